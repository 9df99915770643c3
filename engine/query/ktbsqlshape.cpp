// Result shaping in place: grouping with aggregates, having, distinct, order by, top; the
// union of later members into the first result; the copy of a result into a new table.
#include "ki18n.h"
#include "kconvert.h"
#include "knumeric.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbqlselect.h"
#include "ktbqltable.h"
#include "ktbrecord.h"
#include "ktbrecordkeys.h"
#include "ktbrecordlookups.h"
#include "ktbrecordsorter.h"
#include "ktbsqlrun.h"
#include "ktbsymbolrefs.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktextfuncs.h"
#include "kxpinterfaces.h"
#include <algorithm>
#include <limits>
#include <memory>

namespace {
constexpr const char *kDiffStructure = "Two tables differ in structure";
constexpr const char *kTypeMismatch = "Data type does not match";
constexpr const char *kUnionComputed =
    "Union operation does not support calculation field, expression field, nested table field";
constexpr const char *kAggregateOverflow = "Aggregate of field [%s] exceeds the range of its data type";

// The plain-copy and plain-count shortcuts turn these kinds down, and a union raises when the
// result has a field of one of them.
bool isComputedKind(int kind) { return kind == fkExpr || kind == fkCalc || kind == fkNullExprData; }

// Accepts null. Distinct and union both leave such a key out: its value is neither compared nor
// copied from a union member.
bool isAutoKey(CKTBFieldSchema *field) { return field && field->fieldKind() == fkPrimaryKey && field->autoIncrement(); }

// The running aggregate of one column over one group. Integers are summed and compared as
// integers, so 64-bit values keep every digit.
struct Accumulator {
    // As add() and write() handle it: 1 is the sum, 2 the average, 3 the maximum, 4 the minimum
    // and 5 the count of non-null values. Columns with 0 get no accumulator.
    int aggregate = 0;
    // Set from the data type of the result column; with unsignedType it decides which of u, i and
    // the floating members holds the running value.
    int category = dcFloat;
    // Set for dtUInt64 alone. That type also falls under dcInt64, so each branch tests this flag
    // before integral().
    bool unsignedType = false;
    bool allNull = true;
    int64_t count = 0;
    // For floating columns this is the first value or the extreme held so far; a sum or average
    // goes on in total instead.
    double d = 0;
    KDecimalSum total; // a Float sum, as the figures' decimals combine
    int64_t i = 0;
    uint64_t u = 0;
    // Sticky: once set, no more values are added. It is only noted here and reported by write(),
    // where the column name is known.
    bool overflow = false;

    bool integral() const { return category == dcInteger || category == dcInt64; }

    // Resets everything, so one accumulator can serve group after group, then seeds it with the
    // group's first record. A null there leaves count at 0 and allNull set.
    void start(CKTBRecord *record, CKTBFieldSchema *field)
    {
        allNull = true;
        count = 0;
        d = 0;
        total = KDecimalSum();
        i = 0;
        u = 0;
        overflow = false;
        if (record->isFieldNull(field))
            return;
        allNull = false;
        count = 1;
        take(record, field);
        // Only floating columns have set d at this point; for integer columns total stays zero,
        // and asDouble() reads i or u instead.
        total = KDecimalSum(d);
    }

    void take(CKTBRecord *record, CKTBFieldSchema *field)
    {
        if (unsignedType)
            u = record->fieldAsUInt64(field);
        else if (integral())
            i = record->fieldAsInt64(field);
        else
            d = record->fieldAsFloat(field);
    }

    // Count over an evaluated expression: only whether each value is null matters.
    void startCounted(bool null, int32_t value)
    {
        // The counterpart of start() for a value that was evaluated but not stored in any record,
        // so the same full reset is needed.
        allNull = true;
        count = 0;
        d = 0;
        total = KDecimalSum();
        i = 0;
        u = 0;
        overflow = false;
        if (null)
            return;
        allNull = false;
        count = 1;
        // write() puts out count for a Count column, not this value; it only reaches asDouble(),
        // from which the column's accumulator is set.
        i = value;
    }

    void addCounted(bool null)
    {
        if (null)
            return;
        ++count;
        allNull = false;
    }

    // Nulls change nothing, so count is the number of non-null values. A Count column needs no
    // more than that and falls through to default.
    void add(CKTBRecord *record, CKTBFieldSchema *field)
    {
        if (record->isFieldNull(field))
            return;
        ++count;
        allNull = false;
        switch (aggregate) {
        case 1:
        case 2:
            // Sums run in 64 bits even for narrower columns. Two values of 2,000,000,000 in a
            // 32-bit column make 4,000,000,000 without setting overflow here; write() then rejects
            // the total against the column's own range.
            if (unsignedType)
                overflow = overflow || __builtin_add_overflow(u, record->fieldAsUInt64(field), &u);
            else if (integral())
                overflow = overflow || __builtin_add_overflow(i, record->fieldAsInt64(field), &i);
            else
                total.add(record->fieldAsFloat(field));
            break;
        case 3:
        case 4: {
            int relation;
            if (unsignedType)
                relation = compareUInt64(u, record->fieldAsUInt64(field));
            else if (integral())
                relation = compareInt64(i, record->fieldAsInt64(field));
            else
                relation = compareValue(d, record->fieldAsFloat(field), 1e-12);
            // The relation is that of the held value to the new one: below zero replaces a
            // maximum, above zero a minimum. A tie keeps the value already held.
            if ((aggregate == 3 && relation < 0) || (aggregate == 4 && relation > 0))
                take(record, field);
            break;
        }
        default:
            break;
        }
    }

    // Gives the running value, not the final one: for an average this is still the undivided sum,
    // which write() divides.
    double asDouble() const
    {
        if (unsignedType)
            return double(u);
        if (integral())
            return double(i);
        return aggregate == 1 || aggregate == 2 ? total.value() : d;
    }

    // Puts the final figure into the record and sets the null mark on each path, because the
    // target may still carry the mark of the group's first row. The name serves only the error
    // message.
    void write(CKTBRecord *record, CKTBFieldSchema *field, const QString &name)
    {
        switch (aggregate) {
        // A count is never null, so a group whose values are all null gets 0. Counts beyond the
        // 32-bit maximum are stored as that maximum.
        case 5:
            record->storeInteger(field, int32_t(qMin<int64_t>(count, std::numeric_limits<int32_t>::max())));
            record->setNull(field, false);
            return;
        // Divides by the number of non-null values, not of rows: 10, null and 20 give 30 / 2 = 15.
        // A group of nulls alone gives null.
        case 2:
            if (allNull) {
                record->setNull(field, true);
                return;
            }
            record->storeFloat(field, count ? asDouble() / double(count) : 0.0, false);
            record->setNull(field, false);
            return;
        default:
            break;
        }
        if ((aggregate == 1 && allNull) || ((aggregate == 3 || aggregate == 4) && count == 0)) {
            record->setNull(field, true);
            return;
        }
        const int type = field->dataType();
        const int targetCategory = dataTypeCategory(KTBDataType(type));
        if (overflow)
            ktbErrorFmt(getKTBi18nStr(kAggregateOverflow), name, KTBCode::Unnumbered);
        if (targetCategory == dcInteger) {
            // An unsigned value above the signed maximum is cut to that maximum rather than
            // turning negative in the cast, so the range test below still rejects it.
            const int64_t v = unsignedType ? int64_t(qMin<uint64_t>(u, uint64_t(std::numeric_limits<int64_t>::max())))
                                           : integral() ? i : iround(asDouble());
            // The 32-bit limits are tested first, so the narrowing cast for the type's own limits
            // loses nothing: 300 passes the first two tests unchanged and is then judged by the
            // type.
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max() ||
                isIntegerOutOfRange(KTBDataType(type), int32_t(v)))
                ktbErrorFmt(getKTBi18nStr(kAggregateOverflow), name, KTBCode::Unnumbered);
            record->storeInteger(field, int32_t(v));
        } else if (targetCategory == dcInt64) {
            if (type == dtUInt64)
                record->storeUInt64(field, unsignedType ? u : integral() ? uint64_t(i) : uint64_t(iround(asDouble())));
            else
                record->storeInt64(field, unsignedType ? int64_t(u) : integral() ? i : iround(asDouble()));
        } else {
            record->storeFloat(field, asDouble(), false);
        }
        record->setNull(field, false);
    }
};

// Sort directions are stripped from the names, since equality within a group does not depend on
// them. A name without a field is left out silently.
std::vector<CKTBFieldSchema *> fieldsByName(CKTBTable *table, const QStringList &names)
{
    std::vector<CKTBFieldSchema *> out;
    for (const QString &name : names) {
        QString bare = trim(name);
        parseSortDirection(bare);
        if (CKTBFieldSchema *field = table->schema()->fieldSchemaList()->findField(trim(bare)))
            out.push_back(field);
    }
    return out;
}

// Sorting leaves the sort order on the table; grouping and distinct only borrow it.
void sortBy(CKTBTable *table, const QString &text, bool keep)
{
    // The table's records are reordered either way; without keep only the list of sort keys is
    // emptied afterwards.
    table->sort(text);
    if (!keep)
        table->sortFields().clear();
}

// A separate list of the same record pointers, with no reference taken. Callers shorten it and
// hand it back through setRecords().
QVector<CKTBRecord *> recordsOf(CKTBTable *table)
{
    QVector<CKTBRecord *> out;
    out.reserve(table->recordCount());
    for (int i = 0; i < table->recordCount(); ++i)
        out.append(table->recordAt(i));
    return out;
}

// The compared fields of distinct and union: all but a generated key.
std::vector<CKTBFieldSchema *> comparedFields(CKTBTable *table, QStringList &names)
{
    // The names are appended in step with the returned fields, so the caller passes an empty list
    // and can use the two side by side.
    std::vector<CKTBFieldSchema *> out;
    CKTBTableSchema *schema = table->schema();
    for (int i = 0; i < schema->fieldCount(); ++i) {
        CKTBFieldSchema *field = schema->fieldSchemaAt(i);
        if (isAutoKey(field))
            continue;
        out.push_back(field);
        names << field->fieldName();
    }
    return out;
}

// The records of a table in classes of records equal on some fields, as a sort on those fields
// would find them in runs: first hashed into groups of identical key values, then the groups
// (few, as a rule) sorted on the keys and runs of groups that still compare equal merged.
struct RowClasses {
    std::vector<int> classOf; // by record position
    std::vector<int> heads;   // by class, in key order: the position of its first record
    std::vector<int> sizes;   // by class
};

// With keys b, a, b the groups are numbered 0, 1, 0 and first seen at positions 0 and 1. Sorting
// puts a before b, so heads is {1, 0}, sizes is {1, 2} and classOf is {1, 0, 1}. The caller passes
// an empty RowClasses, as heads and sizes are only appended to.
template <class RecordAt>
bool classifyRecords(int n, RecordAt recordAt, const std::vector<CKTBFieldSchema *> &fields,
                     const std::vector<bool> &descending, RowClasses &out)
{
    KTBRecordKeys keys(fields, descending);
    KTBKeyGroups groups(keys);
    std::vector<int> groupOf(size_t(n > 0 ? n : 0)), groupHead;
    for (int i = 0; i < n; ++i) {
        const int g = groups.add(recordAt(i));
        // Nothing has been written to out yet, so a caller told false can turn to another way with
        // its RowClasses still empty.
        if (g < 0)
            return false;
        groupOf[size_t(i)] = g;
        // Group numbers are handed out in order of first appearance, so a number equal to the
        // list's size means a new group, and this position is its first record.
        if (g == int(groupHead.size()))
            groupHead.push_back(i);
    }
    std::vector<int> classOfGroup(groupHead.size());
    int runHead = -1;
    for (int g : sortedKeyRows(keys)) {
        // Groups are compared with the first group of the run, not with their neighbour. Equal
        // groups must come out in number order for the head to be the earliest record of the
        // class, which rests on the key sort being stable.
        if (runHead < 0 || keys.compare(runHead, g) != 0) {
            runHead = g;
            out.heads.push_back(groupHead[size_t(g)]);
            out.sizes.push_back(0);
        }
        classOfGroup[size_t(g)] = int(out.heads.size()) - 1;
    }
    out.classOf.resize(size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        const int c = classOfGroup[size_t(groupOf[size_t(i)])];
        out.classOf[size_t(i)] = c;
        // Sizes count records, not groups; this is why they start at 0 above and are filled only
        // once each record's class is known.
        ++out.sizes[size_t(c)];
    }
    return true;
}

// False when a key has no extracted form; the caller then sorts the records as such.
bool classifyRows(CKTBTable *table, const QString &keyNames, RowClasses &out)
{
    if (table->hasRowRefMacros())
        return false;
    // The names are parsed against this table, so directions given in them carry over to the order
    // of the classes.
    KStringObjectList sortKeys;
    parseSortFields(keyNames, table, sortKeys); // raises for a bad name as the sort would
    std::vector<CKTBFieldSchema *> fields;
    std::vector<bool> descending;
    if (!keyFieldsOf(sortKeys, fields, descending))
        return false;
    return classifyRecords(
        table->recordCount(), [table](int i) { return table->recordAt(i); }, fields, descending, out);
}

// Tags each record with its position and keeps of each class of equal records the first, and
// every later one for which mayGo says no, in first-appearance order.
template <class MayGo> void dropEqualRuns(CKTBTable *table, MayGo mayGo)
{
    QStringList names;
    const std::vector<CKTBFieldSchema *> fields = comparedFields(table, names);
    const int n = table->recordCount();
    // With a single record, or with a generated key as the only field, there is nothing to compare
    // and the table stays as it is.
    if (n < 2 || fields.empty())
        return;
    // The tags serve two ends: mayGo can tell earlier rows from later ones by them, and the
    // sorting path below uses them to restore the order of first appearance.
    for (int i = 0; i < n; ++i)
        table->recordAt(i)->setTag(i);
    RowClasses classes;
    if (classifyRows(table, names.join(QLatin1Char(';')), classes)) {
        QVector<CKTBRecord *> kept;
        kept.reserve(int(classes.heads.size()));
        for (int i = 0; i < n; ++i) {
            CKTBRecord *record = table->recordAt(i);
            // For a union with two earlier rows, records A, A, A, B keep positions 0 (the head), 1
            // (its tag is below 2, so mayGo refuses) and 3; only position 2 goes.
            if (classes.heads[size_t(classes.classOf[size_t(i)])] == i || !mayGo(record))
                kept.append(record);
        }
        // The loop ran by position, so the kept records are already in order of first appearance
        // and no sort back is needed.
        if (kept.count() != n)
            table->setRecords(kept);
        // Matches what the sorting path leaves behind: no sort keys on the table, whichever way
        // was taken.
        table->sortFields().clear();
        for (int i = 0; i < table->recordCount(); ++i)
            table->recordAt(i)->setTag(0);
        return;
    }
    // Reached when the keys could not be extracted. The sort brings equal records together, so
    // comparing each with the first of its run is enough.
    sortBy(table, names.join(QLatin1Char(';')), false);
    QVector<CKTBRecord *> kept;
    kept.reserve(n);
    CKTBRecord *runFirst = nullptr;
    for (int i = 0; i < n; ++i) {
        CKTBRecord *record = table->recordAt(i);
        if (runFirst && recordsEqualOnFields(runFirst, record, fields) && mayGo(record))
            continue;
        // A record that mayGo refused does not become the new head; runFirst moves only when the
        // compared values differ, so the rest of the run is still measured against the same
        // record.
        if (!runFirst || !recordsEqualOnFields(runFirst, record, fields))
            runFirst = record;
        kept.append(record);
    }
    if (kept.count() != n)
        table->setRecords(kept);
    // The records are now in key order. Their tags still hold the old positions, so this sort
    // brings the first-appearance order back, and only then may the tags be cleared.
    sortBy(table, QStringLiteral("@Tag"), false);
    for (int i = 0; i < table->recordCount(); ++i)
        table->recordAt(i)->setTag(0);
}

// The steps here use mode 0 to change field kinds, mode 1 to write and replace records, and mode 2
// for a having condition and for names that need it. Asking for the current mode does nothing.
void setModeIfNeeded(CKTBTable *table, int mode)
{
    if (table->mode() != mode)
        table->setMode(mode);
}
} // namespace

// Marks by position the first record of each class of equal ones: values x, y, x give true, true,
// false. On a false return the vector is left untouched, so the caller must look at the result
// before using it.
bool sqlFirstOfEqualRecords(const CKTBRecordObjectList &records, const std::vector<CKTBFieldSchema *> &fields,
                            std::vector<bool> &first)
{
    // Tested before any key is built, since the fields come straight from the caller and do not
    // pass through keyFieldsOf() as in the other uses.
    for (CKTBFieldSchema *field : fields)
        if (!KTBRecordKeys::supports(field))
            return false;
    RowClasses classes;
    if (!classifyRecords(
            records.count(), [&records](int i) { return records[i]; }, fields, std::vector<bool>(), classes))
        return false;
    first.assign(size_t(records.count()), false);
    for (int head : classes.heads)
        first[size_t(head)] = true;
    return true;
}

namespace {
// A column filled by a plain copy of a field of the source's own table that reads back unchanged.
bool isOwnPlainCopy(const KTBSelectFieldInfo &info, CKTBTable *source)
{
    CKTBFieldSchema *from = info.sourceField, *to = info.targetField;
    // Type and case sensitivity must agree because the callers sort and group on the source field
    // in place of the target; a difference in either could make the two compare differently.
    return info.kind == 1 && info.rawCopy && from && to && info.sourceSchema == source->schema() &&
           from->dataType() == to->dataType() && from->caseSensitive() == to->caseSensitive() &&
           from->fieldKind() != fkNestedTable && !isComputedKind(from->fieldKind());
}

// The stored field of the source's own table a Count column counts, when its argument is
// nothing but that field; null otherwise. Its counted expression reads only whether the field
// is invalid or null, never its value.
CKTBFieldSchema *countedPlainField(const KTBSelectFieldInfo &info, CKTBTable *source)
{
    CKTBParser *parser = info.expression;
    CKTBFieldSchema *field = plainFieldOf(source->schema(), info.expressionText);
    // The text alone does not settle it: the parsed expression must also refer to exactly one
    // thing, checked below to be this very field.
    if (!parser || !field || parser->refInfoCount() != 1 || field->fieldKind() == fkNestedTable ||
        isComputedKind(field->fieldKind()) || field->dataType() == dtTable)
        return nullptr;
    CKTBRefVarInfo *ref = parser->refVarInfos(0);
    // The kind is tested first, since the cast to a field reference holds only for rkField. A
    // reference with steps, or one into another schema, reaches beyond the record being counted.
    if (!ref || ref->kind() != rkField || ref->stepCount() != 0 || ref->schema() != source->schema() ||
        static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema() != field)
        return nullptr;
    return field;
}
} // namespace

// Groups the selected source records directly and makes one result record per class, in place of
// copying every row and leaving the work to groupResult(). Each false return comes before a record
// is added, so the caller can still take the copying way.
bool CSQLSelectRunner::groupSourceRecords(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member,
                                          CKTBTable *source, const CKTBRecordObjectList &selected)
{
    const QStringList &names = member->groupBy.items;
    if (names.isEmpty() || result->mode() == 2 || result->hasRowRefMacros() || needsOperatingMode(result, &names))
        return false;
    CKTBTableSchema *schema = result->schema();
    // Keys and defaults would be given to every copied row and show in the kept ones.
    if (schema->primaryKeyFieldSchema() || !schema->defaultFieldIndexes().isEmpty() ||
        int(infos.size()) != schema->fieldCount())
        return false;
    // Plain copies include aggregated ones, such as the sum of a stored field; counts holds Count
    // columns over an expression. One column of another sort turns the whole shortcut down.
    std::vector<KTBSelectFieldInfo *> copies, counts;
    for (const auto &info : infos) {
        if (isOwnPlainCopy(*info, source))
            copies.push_back(info.get());
        else if (info->kind == 0 && info->aggregate == 5 && info->expression && info->targetField)
            counts.push_back(info.get());
        else
            return false;
    }
    KStringObjectList sortKeys;
    try {
        // Group names are names of result columns, so they are resolved there first and then
        // traced back to the source fields the columns are copied from.
        parseSortFields(names.join(QLatin1Char(';')), result, sortKeys);
    } catch (const KVNException &) {
        return false; // the grouping of the copied rows raises it in its turn
    }
    std::vector<CKTBFieldSchema *> targets, keyFields;
    std::vector<bool> descending;
    if (!keyFieldsOf(sortKeys, targets, descending))
        return false;
    for (CKTBFieldSchema *target : targets) {
        auto it = std::find_if(copies.begin(), copies.end(),
                               [target](KTBSelectFieldInfo *info) { return info->targetField == target; });
        // A key must be a copied column without an aggregate; otherwise its value would not be
        // known until the groups were.
        if (it == copies.end() || (*it)->aggregate != 0)
            return false;
        keyFields.push_back((*it)->sourceField);
    }
    const int n = selected.count();
    RowClasses classes;
    if (!classifyRecords(
            n, [&selected](int i) { return selected[i]; }, keyFields, descending, classes))
        return false;

    // The counted expressions, row by row as the copy of every row would have evaluated them.
    struct Counted {
        bool null;
        int32_t value;
    };
    // Laid out row by row: the value for row r and count column c is at r * counts.size() + c, so
    // row 2 of three count columns starts at 6.
    std::vector<Counted> counted(size_t(n) * counts.size());
    // Count(*) reads no field and a plain field's count only its invalid and null marks: one
    // evaluation per such state stands for every row in it.
    struct CountedStates {
        CKTBFieldSchema *field = nullptr;
        // Indexed by two bits, 2 for invalid and 1 for null, so a plain field needs at most four
        // evaluations however many rows there are.
        bool known[4] = {};
        Counted value[4] = {};
    };
    std::vector<CountedStates> states(counts.size());
    for (size_t c = 0; c < counts.size(); ++c)
        states[c].field = countedPlainField(*counts[c], source);
    for (int r = 0; r < n; ++r)
        for (size_t c = 0; c < counts.size(); ++c) {
            CountedStates &known = states[c];
            // Stays -1 for an expression that is neither a plain field nor free of references;
            // such a one is evaluated for each row and never remembered.
            int state = -1;
            if (known.field)
                state = (selected[r]->isInvalid(known.field) ? 2 : 0) | (selected[r]->isFieldNull(known.field) ? 1 : 0);
            else if (counts[c]->expression->refInfoCount() == 0)
                state = 0;
            if (state >= 0 && known.known[state]) {
                counted[size_t(r) * counts.size() + c] = known.value[state];
                continue;
            }
            IKXPData *value = sqlEvaluateOnRecord(counts[c]->expression, selected[r]);
            const bool null = !value || value->isNull();
            // A missing result counts as null, and asInteger() is not asked of a null one.
            const Counted result{null, null ? 0 : value->asInteger()};
            counted[size_t(r) * counts.size() + c] = result;
            if (state >= 0) {
                known.known[state] = true;
                known.value[state] = result;
            }
        }

    // Each class starts from its first record and takes the others from the last one back, as
    // the grouping of the copied rows does.
    std::vector<KTBSelectFieldInfo *> columns;
    std::vector<Accumulator> base;
    // Builds a template per aggregated column, copied for each class. The type comes from the
    // target but serves reads of the source too, which works because plain copies have the same
    // type on both sides.
    for (const auto &info : infos) {
        if (!info->aggregate)
            continue;
        Accumulator a;
        a.aggregate = info->aggregate;
        const int type = info->targetField->dataType();
        a.category = dataTypeCategory(KTBDataType(type));
        a.unsignedType = type == dtUInt64;
        base.push_back(a);
        columns.push_back(info.get());
    }
    // The search always finds the column, as it is asked only for kind 0 and every such column was
    // put into counts above.
    auto countedAt = [&](int row, KTBSelectFieldInfo *info) -> const Counted & {
        const size_t c = size_t(std::find(counts.begin(), counts.end(), info) - counts.begin());
        return counted[size_t(row) * counts.size() + c];
    };
    const size_t classCount = classes.heads.size(), width = columns.size();
    std::vector<Accumulator> sums(classCount * width);
    for (size_t k = 0; k < classCount; ++k)
        for (size_t c = 0; c < width; ++c) {
            Accumulator &a = sums[k * width + c];
            a = base[c];
            const int head = classes.heads[k];
            if (columns[c]->kind == 0) {
                const Counted &v = countedAt(head, columns[c]);
                a.startCounted(v.null, v.value);
            } else {
                a.start(selected[head], columns[c]->sourceField);
            }
        }
    for (int r = n - 1; r >= 0; --r) {
        const size_t k = size_t(classes.classOf[size_t(r)]);
        // The head was already taken in by start(); adding it again would count it twice. For
        // values 1, 2, 3 in one class the order is therefore 1, 3, 2, which matters because
        // floating sums can depend on it.
        if (classes.heads[k] == r)
            continue;
        for (size_t c = 0; c < width; ++c) {
            if (columns[c]->kind == 0)
                sums[k * width + c].addCounted(countedAt(r, columns[c]).null);
            else
                sums[k * width + c].add(selected[r], columns[c]->sourceField);
        }
    }
    // Classes are walked in key order, so the result comes out in the order that a sort on the
    // group names would give.
    for (size_t k = 0; k < classCount; ++k) {
        CKTBRecord *head = selected[classes.heads[k]];
        CKTBRecord *record = result->createRecord();
        try {
            for (KTBSelectFieldInfo *info : copies)
                copyFieldValue(head, record, info->sourceField, info->targetField);
            for (size_t c = 0; c < width; ++c) {
                Accumulator &a = sums[k * width + c];
                // In a class of one the copied value is already the sum, average or extreme and is
                // left as copied. A Count column must still be written, since nothing was copied
                // into it.
                if (classes.sizes[k] > 1 || a.aggregate == 5)
                    a.write(record, columns[c]->targetField, columns[c]->name);
                // Each class overwrites these, so the column ends up describing the last group in
                // key order.
                columns[c]->allNull = a.allNull;
                columns[c]->accumulator = a.asDouble();
            }
        } catch (...) {
            // The reference from createRecord() is given up on both ways out: here on a failure,
            // and below once the record is attached.
            record->Release();
            throw;
        }
        result->attachRecord(-1, record);
        record->Release();
    }
    return true;
}

// Works out the final order on the source records, so that the result can be filled already
// sorted. The answer lists positions in selected: keys 30, 10, 20 give {1, 2, 0}. An empty answer
// means the order was not worked out and the result must be sorted itself.
std::vector<int> CSQLSelectRunner::sourceOrder(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member,
                                               CKTBTable *source, const CKTBRecordObjectList &selected)
{
    std::vector<int> order;
    const QStringList &items = member->orderBy.items;
    // Only a select whose rows go straight from the copy to the sort qualifies; grouping, distinct
    // and having each rework the result in between.
    if (items.isEmpty() || !member->groupBy.items.isEmpty() || member->distinct || !trim(member->having).isEmpty() ||
        selected.count() < 2 || result->mode() == 2 || result->hasRowRefMacros() || needsOperatingMode(result, &items))
        return order;
    CKTBTableSchema *schema = result->schema();
    // Keys and defaults are given to each record as it is made, so they follow the order.
    if (schema->primaryKeyFieldSchema() || !schema->defaultFieldIndexes().isEmpty() ||
        int(infos.size()) != schema->fieldCount())
        return order;
    // Every column must be a plain copy, not just the sort keys, and a single aggregate is enough
    // to give up.
    for (const auto &info : infos)
        if (info->aggregate != 0 || !isOwnPlainCopy(*info, source))
            return order;
    KStringObjectList sortKeys;
    try {
        parseSortFields(items.join(QLatin1Char(';')), result, sortKeys);
    } catch (const KVNException &) {
        return order; // the sort of the result raises it in its turn
    }
    std::vector<CKTBFieldSchema *> targets, keyFields;
    std::vector<bool> descending;
    if (!keyFieldsOf(sortKeys, targets, descending))
        return order;
    for (CKTBFieldSchema *target : targets) {
        auto it = std::find_if(infos.begin(), infos.end(), [target](const std::unique_ptr<KTBSelectFieldInfo> &info) {
            return info->targetField == target;
        });
        if (it == infos.end())
            return order;
        keyFields.push_back((*it)->sourceField);
    }
    // The copies hold the same values as their sources and compare alike, so the stable sort
    // of the sources is the stable sort of the rows they become.
    KTBRecordKeys keys(keyFields, descending);
    const int n = selected.count();
    keys.reserve(n);
    try {
        // The keys are read into their own store and order is not touched until the sort, so
        // giving up halfway still returns an empty list.
        for (int i = 0; i < n; ++i)
            if (!keys.append(selected[i]))
                return order;
    } catch (const KVNException &) {
        return order; // a value that cannot be read fails the copy or the sort as before
    }
    order = sortedKeyRows(keys);
    return order;
}

// Groups the rows already in the result. The first record of each group is reused as the group's
// row: its aggregated fields are overwritten and the other rows are dropped.
void CSQLSelectRunner::groupResult(CKTBTable *result, KTBSelectFieldInfos &infos, CSQLSelectInfo *member)
{
    const QStringList &names = member->groupBy.items;
    if (names.isEmpty())
        return;
    // Raised only while the keys are read and sorted; mode 1 is set again before any record is
    // written.
    if (needsOperatingMode(result, &names))
        setModeIfNeeded(result, 2);
    RowClasses classes;
    const bool hashed = classifyRows(result, names.join(QLatin1Char(';')), classes);
    if (!hashed)
        sortBy(result, names.join(QLatin1Char(';')), false);
    else
        result->sortFields().clear();
    setModeIfNeeded(result, 1);
    const std::vector<CKTBFieldSchema *> groupFields = fieldsByName(result, names);
    std::vector<Accumulator> accumulators;
    std::vector<KTBSelectFieldInfo *> columns;
    for (const auto &info : infos) {
        if (!info->aggregate || !info->targetField)
            continue;
        Accumulator a;
        a.aggregate = info->aggregate;
        const int type = info->targetField->dataType();
        a.category = dataTypeCategory(KTBDataType(type));
        a.unsignedType = type == dtUInt64;
        accumulators.push_back(a);
        columns.push_back(info.get());
    }
    const int n = result->recordCount();
    QVector<CKTBRecord *> kept;
    if (hashed) {
        // Each class starts from its first record and takes the others from the last one back,
        // as a run of the sorted records did.
        const size_t classCount = classes.heads.size(), width = columns.size();
        std::vector<Accumulator> sums(classCount * width);
        for (size_t k = 0; k < classCount; ++k)
            for (size_t c = 0; c < width; ++c) {
                Accumulator &a = sums[k * width + c];
                a = accumulators[c];
                // Here a Count column is read like the others, from its own copied field: the null
                // mark of the copied value decides whether the row counts.
                a.start(result->recordAt(classes.heads[k]), columns[c]->targetField);
            }
        for (int r = n - 1; r >= 0; --r) {
            const size_t k = size_t(classes.classOf[size_t(r)]);
            if (classes.heads[k] == r)
                continue;
            CKTBRecord *record = result->recordAt(r);
            for (size_t c = 0; c < width; ++c)
                sums[k * width + c].add(record, columns[c]->targetField);
        }
        kept.reserve(int(classCount));
        for (size_t k = 0; k < classCount; ++k) {
            CKTBRecord *head = result->recordAt(classes.heads[k]);
            for (size_t c = 0; c < width; ++c) {
                Accumulator &a = sums[k * width + c];
                if (classes.sizes[k] > 1 || a.aggregate == 5)
                    a.write(head, columns[c]->targetField, columns[c]->name);
                columns[c]->allNull = a.allNull;
                columns[c]->accumulator = a.asDouble();
            }
            kept.append(head);
        }
        // Always needed for a result with rows, even if every group has one record, because the
        // hashing way has not yet put the records in key order.
        if (n > 0)
            result->setRecords(kept);
        return;
    }
    kept.reserve(n);
    int f = 0;
    while (f < n) {
        CKTBRecord *head = result->recordAt(f);
        // The group is the stretch from f to l inclusive: for keys a, a, b the first pass ends
        // with l = 1 and the next begins at f = 2.
        int l = f;
        while (l + 1 < n && recordsEqualOnFields(head, result->recordAt(l + 1), groupFields))
            ++l;
        // Every group is summed up, a group of one as well, so a Count there is 0 or 1.
        for (size_t c = 0; c < columns.size(); ++c) {
            Accumulator &a = accumulators[c];
            CKTBFieldSchema *field = columns[c]->targetField;
            a.start(head, field);
            // Runs from the last record back and stops before the head, the same order the hashing
            // way uses, so both give the same figures.
            for (int r = l; r > f; --r)
                a.add(result->recordAt(r), field);
            if (l > f || a.aggregate == 5)
                a.write(head, field, columns[c]->name);
            columns[c]->allNull = a.allNull;
            columns[c]->accumulator = a.asDouble();
        }
        kept.append(head);
        f = l + 1;
    }
    // If no record was dropped, the sort has already left the rows as they should be and the list
    // need not be replaced.
    if (kept.count() != n)
        result->setRecords(kept);
}

void CSQLSelectRunner::filterHaving(CKTBTable *result, CSQLSelectInfo *member)
{
    const QString having = trim(member->having);
    if (having.isEmpty())
        return;
    // The condition is evaluated in mode 2 and the result returned to mode 1 before its records
    // are replaced.
    setModeIfNeeded(result, 2);
    std::unique_ptr<CKTBRecordObjectList> selected(result->selectRecords(having, false, true));
    setModeIfNeeded(result, 1);
    // When every row meets the condition, the records are left alone.
    if (selected->count() >= result->recordCount())
        return;
    QVector<CKTBRecord *> kept;
    kept.reserve(selected->count());
    for (int i = 0; i < selected->count(); ++i)
        kept.append((*selected)[i]);
    result->setRecords(kept);
}

void CSQLSelectRunner::removeDuplicates(CKTBTable *result, CSQLSelectInfo *member)
{
    if (!member->distinct)
        return;
    if (needsOperatingMode(result, nullptr))
        setModeIfNeeded(result, 2);
    setModeIfNeeded(result, 1);
    // No record is protected, so exactly the first of each class of equal ones stays; a generated
    // key does not make two rows differ.
    dropEqualRuns(result, [](CKTBRecord *) { return true; });
}

void CSQLSelectRunner::orderResult(CKTBTable *result, CSQLSelectInfo *member)
{
    const QStringList &items = member->orderBy.items;
    if (items.isEmpty())
        return;
    if (resultOrdered) {
        // Filled in this order already: only the table's sort keys are left to set.
        parseSortFields(items.join(QLatin1Char(';')), result, result->sortFields());
        return;
    }
    if (needsOperatingMode(result, &items))
        setModeIfNeeded(result, 2);
    // Unlike grouping and distinct, this sort leaves its keys on the table, just as the prefilled
    // branch above sets them.
    sortBy(result, items.join(QLatin1Char(';')), true);
}

// Takes the leading rows as they stand, so any ordering has to be done by then.
void CSQLSelectRunner::applyTop(CKTBTable *result, CSQLSelectInfo *member)
{
    const QString top = trim(member->top);
    if (top.isEmpty())
        return;
    const int value = strToInt(top);
    if (value >= result->recordCount())
        return;
    setModeIfNeeded(result, 1);
    QVector<CKTBRecord *> kept = recordsOf(result);
    // A limit of 3 on ten rows keeps the first three; zero or a negative limit empties the result.
    kept.resize(qMax(value, 0));
    result->setRecords(kept);
}

// ---- union ----

void CSQLSelectRunner::checkUnionCompatible(CKTBTable *result, CKTBTable *member)
{
    // Fields are matched by position; their names play no part. All checks run before the first
    // change, so a mismatch leaves the result's structure as it was.
    CKTBTableSchema *r = result->schema();
    CKTBTableSchema *m = member->schema();
    IKTBTable *intf = static_cast<IKTBTable *>(result);
    if (r->fieldCount() != m->fieldCount())
        ktbTableError(getKTBi18nStr(kDiffStructure), intf, 4029);
    for (int i = 0; i < r->fieldCount(); ++i) {
        CKTBFieldSchema *rf = r->fieldSchemaAt(i);
        CKTBFieldSchema *mf = m->fieldSchemaAt(i);
        if (!isDataTypeCompatible(KTBDataType(rf->dataType()), KTBDataType(mf->dataType())))
            ktbTableError(getKTBi18nStr(kTypeMismatch), intf, 17);
        if (isComputedKind(rf->fieldKind()) || rf->fieldKind() == fkNestedTable)
            ktbTableError(getKTBi18nStr(kUnionComputed), intf, 4030);
    }
    // Where the two kinds differ, the result's field becomes plain data so that it can hold the
    // member's values. A generated key is exempt, as its values are not taken from the member.
    std::vector<int> plain;
    for (int i = 0; i < r->fieldCount(); ++i) {
        const int kind = r->fieldSchemaAt(i)->fieldKind();
        if (kind != m->fieldSchemaAt(i)->fieldKind() && kind != fkNormalData && !isAutoKey(r->fieldSchemaAt(i)))
            plain.push_back(i);
    }
    if (plain.empty())
        return;
    const int mode = result->mode();
    // The kinds are changed in mode 0, and the mode the result had before is put back afterwards.
    setModeIfNeeded(result, 0);
    for (int i : plain)
        r->fieldSchemaList()->changeKind(i, fkNormalData);
    result->setMode(mode);
}

void CSQLSelectRunner::appendUnion(CKTBTable *member, CKTBTable *result, bool removeDuplicates)
{
    // An empty member returns before the structure check, so it raises nothing even if its fields
    // differ.
    if (member->recordCount() == 0)
        return;
    checkUnionCompatible(result, member);
    CKTBFieldSchema *key = result->schema()->primaryKeyFieldSchema();
    // With a key that is not generated, duplicates are not looked for, whatever the caller asked.
    removeDuplicates = removeDuplicates && (!key || isAutoKey(key));
    setModeIfNeeded(result, 1);
    setModeIfNeeded(member, 1);
    // Marks the boundary between earlier rows and those of this member; both the duplicate test
    // and the rollback rely on it.
    const int before = result->recordCount();
    CKTBTableSchema *rs = result->schema();
    CKTBTableSchema *ms = member->schema();
    try {
        for (int i = 0; i < member->recordCount(); ++i) {
            CKTBRecord *source = member->recordAt(i);
            CKTBRecord *record = result->createRecord();
            try {
                for (int c = 0; c < rs->fieldCount(); ++c) {
                    CKTBFieldSchema *target = rs->fieldSchemaAt(c);
                    if (isAutoKey(target))
                        continue;
                    copyFieldValue(source, record, ms->fieldSchemaAt(c), target);
                }
            } catch (...) {
                record->Release();
                throw;
            }
            result->attachRecord(-1, record);
            record->Release();
        }
        // Positions become tags in dropEqualRuns(), so a tag of at least before means a row of
        // this member. Equal rows that were already in the result all stay.
        if (removeDuplicates)
            dropEqualRuns(result, [before](CKTBRecord *record) { return record->tag() >= before; });
    } catch (...) {
        // After a failed copy the rows added so far stand behind the earlier ones, so cutting the
        // list back to before removes just those.
        if (result->recordCount() > before) {
            QVector<CKTBRecord *> kept = recordsOf(result);
            kept.resize(before);
            result->setRecords(kept);
        }
        throw;
    }
}

// ---- into a new table ----

CKTBTable *CSQLSelectRunner::copyResultToNewTable(CKTBTable *result, CKTBDatabase *database, const QString &name,
                                                  CSQLCreateTableInfo *statement)
{
    // The database is taken out of mode 0 before the table is made; another mode is left as it is.
    if (database->mode() == 0)
        database->setMode(1);
    setModeIfNeeded(result, 1);
    CKTBTable *table = database->tableList()->newTable(tkNormalTable);
    try {
        table->schema()->assign(static_cast<IKTBTableSchema *>(result->schema()));
        if (statement)
            applyTableProperties(table, statement->attributes);
        // Set after the schema copy and the statement's properties, so the name asked for is the
        // one that stands.
        table->schema()->setName(name);
        // The structure is complete at this point; records are created only after the switch.
        table->changeMode(1);
        for (int i = 0; i < result->recordCount(); ++i) {
            CKTBRecord *record = result->recordAt(i);
            CKTBRecord *copy = table->createRecord();
            for (int c = 0; c < table->schema()->fieldCount(); ++c)
                copyFieldValue(record, copy, result->schema()->fieldSchemaAt(c), table->schema()->fieldSchemaAt(c));
            table->attachRecord(-1, copy);
            copy->Release();
        }
    } catch (...) {
        // The half-filled table is given up, while the result still has all its rows because it is
        // emptied only after the last copy. On success the table is returned without a release.
        table->Release();
        throw;
    }
    result->setRecords(QVector<CKTBRecord *>());
    return table;
}
