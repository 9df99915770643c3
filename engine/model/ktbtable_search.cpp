// Searching, sorting and expressions of a table: binary search over the current sort order,
// record selection by condition through the in-memory indexes, sorting with its command.
#include "ktbtable.h"
#include "kconvert.h"
#include "ktbcommandcenter.h"
#include "ktbconditionparser.h"
#include "ktbcontainers.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbkeyvalues.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbparserfactory.h"
#include "ktbrecord.h"
#include "ktbrecordcommands.h"
#include "ktbrecordlist.h"
#include "ktbsqlexecutor.h"
#include "ktbrecordlookups.h"
#include "ktbrecordparser.h"
#include "ktbrecordsorter.h"
#include "ktbsymbolrefs.h"
#include "ktbtableschema.h"
#include "ktbviews.h"
#include "ktbtempproviders.h"
#include "kxpbindings.h"
#include "kxpengineinterfaces.h"
#include "kxpdata.h"
#include "kxpinterfaces.h"
#include <cstring>
#include "kxpfunction.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "ktbvariables.h"
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {
// The records a multi-index selection has gathered; kept aside so that no mark outlives it.
struct GatheredMarks {
    // A record counts as marked once it is a key of this hash; the stored bool is not read.
    QHash<CKTBRecord *, bool> marks;
    bool test(CKTBRecord *r) const { return marks.contains(r); }
    void set(CKTBRecord *r) { marks.insert(r, true); }
};

// An absent bound (null pointer) becomes an invalid QVariant, so scanIndex can read both bounds of
// a condition part without checking which of them its kind uses.
QVariant keyValueOf(CKXPCustomData *data)
{
    return data ? static_cast<IKXPData *>(data)->asVariant() : QVariant();
}
} // namespace

// ---- binary search over the sort order ----

int32_t CKTBTable::compare(CKTBRecord *record, const QVariant &values)
{
    // Compares by the current sort fields, so the answer changes meaning with each sort and has no
    // key to compare by once a handler sort has cleared them.
    return compareRecordToKeyValues(m_sortFields, record, values);
}

// Binary search is meaningful only while m_sortFields describes the real order of m_records, so a
// table without sort fields raises instead of searching. The values must match the sort key in
// number: with two sort fields a list of two is needed, while with one field either a bare value
// or a list of one is accepted.
bool CKTBTable::findIndex(const QVariant &values, int32_t &index, int32_t mode)
{
    const int keys = m_sortFields.count();
    if (keys == 0)
        raise(KTBMsg::ViewsNotSorted, KTBCode::ViewsNotSorted);
    if (values.userType() == QMetaType::QVariantList) {
        if (values.toList().count() != keys)
            raise(KTBMsg::FieldValueCountMismatch, KTBCode::FieldValueCountMismatch);
    } else if (keys != 1) {
        raise(KTBMsg::FieldValueCountMismatch, KTBCode::FieldValueCountMismatch);
    }
    // The values are checked before the empty table is handled, so unsuitable key values are
    // treated the same way whether or not the table holds records.
    checkSortKeyValues(m_sortFields, values);
    const int32_t count = m_records.count();
    if (count == 0) {
        // In an empty table nothing can be found, and position 0 is reported with the false
        // result.
        index = 0;
        return false;
    }
    return findSortedRecord(m_records, m_sortFields, values, mode, index);
}

// findIndex may set a position even when it returns false, as it does for an empty table, so the
// position is passed on only on success and -1 stands for "not found".
int32_t CKTBTable::indexOfKey(const QVariant &values, int32_t mode)
{
    int32_t index = -1;
    return findIndex(values, index, mode) ? index : -1;
}

// ---- locate and lookup ----

IKTBRecord *CKTBTable::locate(const QString &fieldName, const QVariant &value)
{
    // The search returns a plain pointer. A reference is added for the caller, who must release
    // it; when nothing matches the result is null and no reference is taken.
    CKTBRecord *r = locateRecordByValues(this, &m_records, true, fieldName, value);
    if (r)
        r->AddRef();
    return r;
}

IKTBRecord *CKTBTable::locate(const QString &fieldNames, const QVariantList &values)
{
    // The list is wrapped into a single QVariant so that one or several fields go through the same
    // search; the reference rule is that of the single-field form.
    CKTBRecord *r = locateRecordByValues(this, &m_records, true, fieldNames, QVariant(values));
    if (r)
        r->AddRef();
    return r;
}

QVariant CKTBTable::lookup(const QString &fieldName, const QVariant &value, const QString &resultFieldName)
{
    // The record is only read inside this call, so no reference is taken, unlike in locate.
    // Without a matching record the result is an invalid QVariant.
    CKTBRecord *r = locateRecordByValues(this, &m_records, true, fieldName, value);
    return r ? r->value(resultFieldName) : QVariant();
}

QVariant CKTBTable::lookup(const QString &fieldNames, const QVariantList &values, const QString &resultFieldName)
{
    CKTBRecord *r = locateRecordByValues(this, &m_records, true, fieldNames, QVariant(values));
    return r ? r->value(resultFieldName) : QVariant();
}

// ---- sorting ----

bool CKTBTable::hasRowRefMacros()
{
    // Row reference macros matter only when the feature is on and the context keeps a registry of
    // them. Both sort methods ask this first and refuse to reorder a table that has an entry
    // there.
    if (!rowRefEnabled() || !m_context || !m_context->rowRefMacros())
        return false;
    return m_context->rowRefMacros()->find(this) != nullptr;
}

// The sort fields are replaced before the records move, because sortRecords takes its keys from
// m_sortFields. If parsing or sorting throws, the fields are cleared, so a later findIndex raises
// instead of searching an order that may not hold.
void CKTBTable::sort(const QString &fieldNames)
{
    if (hasRowRefMacros())
        raise(KTBMsg::RowReferenceNoSort, KTBCode::RowReferenceNoSort);
    try {
        parseSortFields(fieldNames, this, m_sortFields);
        // With no record or a single one there is nothing to move, yet the sort fields stay set,
        // so findIndex works on the table afterwards.
        if (m_records.count() > 1)
            sortRecords(nullptr);
    } catch (...) {
        m_sortFields.clear();
        throw;
    }
}

// An order made by a handler cannot be described by key fields. They are therefore cleared on
// success as well as on failure, and findIndex then raises until the table is sorted by fields
// again. A null handler moves nothing and just drops the sort fields.
void CKTBTable::sort(IKTBCompareRecordEvent *compareEvent)
{
    if (hasRowRefMacros())
        raise(KTBMsg::RowReferenceNoSort, KTBCode::RowReferenceNoSort);
    try {
        if (compareEvent && m_records.count() > 1)
            sortRecords(compareEvent);
    } catch (...) {
        m_sortFields.clear();
        throw;
    }
    m_sortFields.clear();
}

void CKTBTable::sortRecords(IKTBCompareRecordEvent *compareEvent)
{
    // Only a running model records commands; a sort while loading just reorders.
    const bool recorded = commandsRecorded() && !replaying() && m_mode == mdOperating;
    // The ids have to be read before the sort: afterwards m_records holds just the new order, and
    // the command needs both.
    QVariantList oldOrder;
    if (recorded) {
        oldOrder.reserve(m_records.count());
        for (int i = 0; i < m_records.count(); ++i)
            oldOrder << m_records[i]->idValue();
    }
    // The flag is computed once, so that the begin, the notification and the end of the observer
    // lock all follow the same decision even if the table's state changes during the sort.
    const bool operating = m_mode == mdOperating && m_context;
    if (operating)
        m_context->beginLockObserver();
    try {
        // The vector keeps its references: only the order changes.
        if (compareEvent)
            sortRecordsByHandler(m_records.data(), m_records.count(), compareEvent);
        else
            sortRecordsByKeys(m_records.data(), m_records.count(), m_sortFields);
        // Position numbers are brought in line with the new order before the index files and the
        // view observers are told, since code they run may read record numbers.
        renumberRecords(0);
        if (m_indexFiles && m_mode == mdOperating)
            m_indexFiles->sortChanged();
        if (operating)
            notifyViewObservers();
    } catch (...) {
        // The lock count must be balanced on the failing path too, or the context would stay
        // locked for its observers after a compare handler throws.
        if (operating)
            m_context->endLockObserver();
        throw;
    }
    if (operating)
        m_context->endLockObserver();
    // The command is built after the observer lock has ended and from ids instead of pointers. For
    // records with ids 1, 2, 3 sorted descending by id it receives the orders 1, 2, 3 and 3, 2, 1.
    if (recorded) {
        QVariantList newOrder;
        newOrder.reserve(m_records.count());
        for (int i = 0; i < m_records.count(); ++i)
            newOrder << m_records[i]->idValue();
        // The sort command is built here rather than through the registry, so that a table
        // of a model outside the engine records its sorts too.
        CKTBTableSortCommand *sortCommand = new CKTBTableSortCommand(ownerModel());
        IKTBCommand *command = sortCommand;
        {
            // This reference keeps the command alive across addCommand and is released on the
            // normal and the failing path alike, so after this block the command lives on only
            // through references held elsewhere.
            command->AddRef();
            CKTBDatabase *db = ownerDatabase();
            sortCommand->setDatabaseName(db ? db->name() : QString());
            // A nested table goes by its path, which finds the owner record's table again.
            sortCommand->setTableName(tableKind() == tkNestedTable ? ktbCommandTablePath(this) : name());
            sortCommand->setOrders(oldOrder, newOrder);
            try {
                m_context->commandCenter()->addCommand(command);
            } catch (...) {
                command->Release();
                throw;
            }
            command->Release();
        }
    }
}

// ---- selection by condition ----

bool CKTBTable::recordMatches(CKTBRecord *record, CKTBConditionParser *parser)
{
    // Fields of the record's own table are fed straight in; references along paths and other
    // kinds are resolved per record by the record's evaluation.
    const int32_t n = parser->refInfoCount();
    // The first pass only tests whether the short way is possible. A single reference of another
    // kind, along a path or into another schema sends the whole condition to the record's own
    // evaluation; parameters do not count against it.
    for (int32_t i = 0; i < n; ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        if (ref && ref->kind() == rkParam)
            continue;
        if (!ref || ref->kind() != rkField || ref->stepCount() != 0 || ref->schema() != m_schema)
            return record->matches(parser);
    }
    // The values come from the record's slots; no field object is made for them.
    CKTBFieldSchema *few[8];
    // Up to eight references use the array on the stack; the vector is allocated for longer
    // conditions only. This runs once per examined record, so an allocation here would be repeated
    // for each of them.
    std::vector<CKTBFieldSchema *> many;
    CKTBFieldSchema **fields = few;
    if (n > 8) {
        many.resize(size_t(n));
        fields = many.data();
    }
    for (int32_t i = 0; i < n; ++i) {
        // The entry at position i belongs to the parser's reference i, so the order must not
        // change. Parameters keep a null entry in their place.
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        // A macro condition fills its '?' parameters from its own values.
        fields[i] = ref && ref->kind() == rkParam ? nullptr : static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
    }
    // A condition without references, such as "1 = 1", has nothing to take from the record and is
    // evaluated alone.
    IKXPData *result = n > 0 ? parser->evaluateOnRecord(record, fields) : parser->evaluate(nullptr);
    // A missing or null result counts as no match, so a comparison that yields null rejects the
    // record.
    return result && !result->isNull() && result->asBoolean();
}

CKTBRecordObjectList *CKTBTable::collectMatchingRecords(CKTBConditionParser *parser, bool ownsItems,
                                                        bool sortByPosition)
{
    // The list is held by a unique_ptr so that it is freed if evaluating the condition throws; on
    // success ownership passes to the caller through release().
    std::unique_ptr<CKTBRecordObjectList> list(new CKTBRecordObjectList(ownsItems));
    if (!parser) {
        // Without a condition the records are taken in table order, so sortByPosition has nothing
        // to do on this path.
        for (int i = 0; i < m_records.count(); ++i)
            list->append(m_records[i]);
        return list.release();
    }
    int32_t visited = 0;
    // The hold spans the whole selection rather than one record, and is ended on both the normal
    // and the failing path to keep the calls paired.
    CKTBTempProviderList *held = m_context ? m_context->tempProviders() : nullptr;
    if (held)
        held->beginHold();
    try {
        // The visitor captures nothing; it gets the list through the context pointer. It also
        // leaves its stop argument alone, so the run covers all the candidates. The last argument
        // permits the lookups by value.
        visitMatchingRecords(
            parser, nullptr,
            [](CKTBRecord *record, void *context, bool &) { static_cast<CKTBRecordObjectList *>(context)->append(record); },
            list.get(), visited, true);
    } catch (...) {
        if (held)
            held->endHold();
        throw;
    }
    if (held)
        held->endHold();
    // An index scan delivers records in key order, and "less than" scans even walk backwards, so
    // table order has to be restored here for callers that ask for it.
    if (sortByPosition)
        list->sortByRecNo();
    return list.release();
}

namespace {
// One comparison of a condition answered from the record: "integer field <comparison> integer
// constant" (either way round), or a text field's equality with a text constant, over the
// table's own field. A null value goes through the expression, whose answer then depends on the
// null rules of the comparison.
struct KQuickTerm {
    // None marks a comparison this shortcut cannot answer; quickTermOf rejects it, so a term that
    // reaches match carries one of the others.
    enum Op { None, Greater, Less, GreaterEqual, LessEqual, Equal, NotEqual };
    CKTBFieldSchema *field = nullptr;
    Op op = None;
    // True when the constant stood on the left, as in "5 < Qty". The operator is kept as written
    // and match exchanges the operands instead.
    bool swapped = false;
    int32_t constant = 0;
    bool text = false;
    QString textConstant;

    // The offset and the type are copied from the field schema so that the check of each record
    // needs no call into the schema.
    int32_t offset = 0;
    int type = 0;

    // The slot's integer, read in place; false where the checked reads must decide (no value
    // block, a null or an invalid value).
    bool slotValue(CKTBRecord *record, int32_t &value) const
    {
        const uint8_t *values = record->values();
        if (!values)
            return false;
        // A slot starts with one byte of flags and its value follows at once, so the value is
        // generally not aligned. That is why it is copied with memcpy rather than read through a
        // cast pointer.
        const uint8_t *s = values + offset;
        if (s[0] & (KTBSlot::Null | KTBSlot::Invalid))
            return false;
        switch (type) {
        case dtShortInt:
        case dtSmallInt: {
            int16_t v;
            std::memcpy(&v, s + 1, 2);
            value = v;
            return true;
        }
        // The byte is unsigned, giving 0 to 255, while the 16-bit cases differ in sign: the same
        // two bytes give -1 as dtSmallInt and 65535 as dtWord.
        case dtByte: value = s[1]; return true;
        case dtWord: {
            uint16_t v;
            std::memcpy(&v, s + 1, 2);
            value = v;
            return true;
        }
        // The remaining types are taken as four bytes. This relies on quickTermOf admitting just
        // fields of the dcInteger category; a wider type let in there would be cut short here.
        default: std::memcpy(&value, s + 1, 4); return true;
        }
    }

    // 1 or 0, or -1 for the expression to decide.
    int match(CKTBRecord *record) const
    {
        if (text) {
            // Texts compare exactly; what a null or invalid value gives is the expression's.
            if (record->isInvalid(field) || record->isFieldNull(field))
                return -1;
            const QString value = record->fieldAsString(field);
            // A null string is again left to the expression, because QString compares a null
            // string equal to an empty one.
            if (value.isNull())
                return -1;
            return value == textConstant ? 1 : 0;
        }
        int32_t value = 0;
        // The unchecked read failed for one of three reasons. A null goes to the expression; an
        // invalid value or a missing value block is read through fieldAsInteger, and the
        // comparison then goes on as usual.
        if (!slotValue(record, value)) {
            if (record->isFieldNull(field))
                return -1;
            value = record->fieldAsInteger(field);
        }
        // For "5 < Qty" with Qty 7 the term is swapped, so a is 5 and b is 7, and Less gives 1.
        // Without the exchange it would test 7 < 5.
        const int32_t a = swapped ? constant : value, b = swapped ? value : constant;
        switch (op) {
        case Greater: return a > b;
        case Less: return a < b;
        case GreaterEqual: return a >= b;
        case LessEqual: return a <= b;
        case Equal: return a == b;
        case NotEqual: return a != b;
        default: return -1;
        }
    }
};

// The comparisons joined by "And" that make up the whole condition, each a quick term; empty
// when any part is something else.
struct KQuickCondition {
    std::vector<KQuickTerm> terms;

    bool any() const { return !terms.empty(); }
    // 1 or 0, or -1 for the expression to decide (any term that cannot tell).
    int match(CKTBRecord *record) const
    {
        // A single comparison is answered directly, without the loop.
        if (terms.size() == 1)
            return terms.front().match(record);
        int result = 1;
        for (const KQuickTerm &t : terms) {
            const int m = t.match(record);
            // One undecided term leaves the whole condition to the expression, even if an earlier
            // term gave 0. For the same reason the loop does not stop at the first 0: terms 0 and
            // -1 give -1, terms 1 and 0 give 0.
            if (m < 0)
                return -1;
            result &= m;
        }
        return result;
    }
};

// The members of the comparison operators, by the class names they register under.
KQuickTerm::Op quickOpOf(const QString &className, bool &text)
{
    // The class name is compared rather than the operator's symbol because it also fixes the
    // operand types: equality of integers and equality of texts are separate entries. An operator
    // missing from this table, such as a text inequality, yields None and is evaluated as an
    // expression.
    static const struct {
        const char *name;
        KQuickTerm::Op op;
        bool text;
    } ops[] = {{"CKXPGreaterThanIOperator", KQuickTerm::Greater, false},
               {"CKXPLessThanIOperator", KQuickTerm::Less, false},
               {"CKXPGreaterEqualIOperator", KQuickTerm::GreaterEqual, false},
               {"CKXPLessEqualIOperator", KQuickTerm::LessEqual, false},
               {"CKXPEqualIOperator", KQuickTerm::Equal, false},
               {"CKXPNotEqualIOperator", KQuickTerm::NotEqual, false},
               {"CKXPEqualSOperator", KQuickTerm::Equal, true}};
    for (const auto &entry : ops)
        if (className == QLatin1String(entry.name)) {
            text = entry.text;
            return entry.op;
        }
    return KQuickTerm::None;
}

// The result type is tested as well as the name: an "And" that does not yield a boolean is no join
// of conditions and must not be split.
bool isAndOfBooleans(CKXPCustomNode *node)
{
    if (!node || node->nodeType() != ntBinaryOperator || node->dataType() != edtBoolean)
        return false;
    auto *bin = static_cast<CKXPBinaryOperatorNode *>(node);
    return bin->binaryOperatorObj() &&
           bin->binaryOperatorObj()->name().compare(QLatin1String("And"), Qt::CaseInsensitive) == 0;
}

// Recognises one comparison and fills q from it. On false q may be partly filled and must be
// dropped, as quickConditionOf does.
bool quickTermOf(CKTBTableSchema *schema, CKTBConditionParser *parser, CKXPCustomNode *root, KQuickTerm &q)
{
    auto *node = root && root->nodeType() == ntBinaryOperator ? dynamic_cast<CKXPBinaryOperatorNode *>(root) : nullptr;
    if (!node || !node->binaryOperatorObj())
        return false;
    CKXPCustomNode *left = node->leftNodeObj(), *right = node->rightNodeObj();
    if (!left || !right)
        return false;
    // With constants on both sides swapped is true and the right node is taken as the variable;
    // the node type test below then rejects the pair.
    const bool swapped = left->nodeType() == ntConst;
    CKXPCustomNode *variable = swapped ? right : left, *constant = swapped ? left : right;
    if (variable->nodeType() != ntVariable || constant->nodeType() != ntConst || constant->isNull())
        return false;
    CKTBRefVarInfo *ref = parser->nodeRef(static_cast<IKXPNode *>(variable));
    // The field must belong to this table's schema and be reached without steps, since match reads
    // it at a fixed offset in the record itself.
    if (!ref || ref->kind() != rkField || ref->stepCount() != 0 || ref->schema() != schema)
        return false;
    CKTBFieldSchema *field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
    if (!field || field->fieldKind() == fkEnum || field->fieldKind() == fkNestedTable)
        return false;
    bool text = false;
    const KQuickTerm::Op op = quickOpOf(node->binaryOperatorObj()->className(), text);
    if (op == KQuickTerm::None)
        return false;
    // Three types have to agree: that of the field, that of the variable node and that of the
    // constant. Were just the constant checked, a conversion done inside the expression would be
    // skipped by the direct comparison.
    if (text) {
        if ((field->dataType() != dtString && field->dataType() != dtText) || variable->dataType() != edtString ||
            constant->dataType() != edtString)
            return false;
        q.textConstant = constant->asString();
    } else {
        // Fields of the dcInt64 category are turned away here, as the constant and the value read
        // from the slot are both 32 bits wide.
        if (dataTypeCategory(KTBDataType(field->dataType())) != dcInteger || variable->dataType() != edtInteger ||
            constant->dataType() != edtInteger)
            return false;
        q.constant = constant->asInteger();
    }
    q.field = field;
    q.offset = field->recordOffset();
    q.type = field->dataType();
    q.op = op;
    q.swapped = swapped;
    q.text = text;
    return true;
}

KQuickCondition quickConditionOf(CKTBTableSchema *schema, CKTBConditionParser *parser)
{
    KQuickCondition q;
    if (!parser || parser->refInfoCount() < 1)
        return q;
    // The tree is walked with an explicit stack. The right operand is pushed first so that the
    // left one is taken first: "A > 1 And B = 2 And C < 3" gives its terms in the order A, B, C.
    std::vector<CKXPCustomNode *> pending{CKXPCustomNode::fromInterface(parser->rootNode())};
    while (!pending.empty()) {
        CKXPCustomNode *node = pending.back();
        pending.pop_back();
        if (isAndOfBooleans(node)) {
            pending.push_back(node->rightNodeObj());
            pending.push_back(node->leftNodeObj());
            continue;
        }
        KQuickTerm term;
        // One part that is no quick term discards those already found. A shorter list would accept
        // records that the left-out part rejects, because match is taken as the final answer.
        if (!quickTermOf(schema, parser, node, term))
            return KQuickCondition();
        q.terms.push_back(std::move(term));
    }
    return q;
}

// The state of one run, shared between visitMatchingRecords, scanIndex and candidateStep. visited
// counts the records examined, accepted those handed to the visitor, and a visitor ends the run by
// setting stop.
struct KSelection {
    CKTBTable *table;
    CKTBConditionParser *parser;
    const KTBPreVisit *preVisit;
    const KTBVisit *visit;
    void *context;
    int32_t visited = 0;
    int32_t accepted = 0;
    bool stop = false;
    KQuickCondition quick;
};
} // namespace

// Every way of finding candidates ends here, so the condition is decided in one place and a source
// may offer too many records but must not leave one out. The selection comes as void * because
// KSelection is local to this file.
void CKTBTable::candidateStep(void *selection, CKTBRecord *record)
{
    KSelection &s = *static_cast<KSelection *>(selection);
    if (s.stop)
        return;
    ++s.visited;
    // The caller's function may be empty, as in collectMatchingRecords. A record skipped here has
    // already been counted as visited, but the condition is not evaluated for it.
    if (s.preVisit && *s.preVisit) {
        bool skip = false;
        (*s.preVisit)(record, s.context, skip);
        if (skip)
            return;
    }
    // The quick answer 1 accepts and 0 rejects without evaluating the expression; -1, also used
    // when there are no quick terms, leads to recordMatches. Without a parser every record that
    // gets here is accepted.
    int quick = s.quick.any() ? s.quick.match(record) : -1;
    if (!s.parser || quick == 1 || (quick < 0 && recordMatches(record, s.parser))) {
        (*s.visit)(record, s.context, s.stop);
        // The record on which the visitor asks to stop has been delivered, so it is counted too.
        ++s.accepted;
    }
}

// ---- lookups by value built on first use ----

// Per key field (and range field), the records by value. Records whose value a key cannot stand
// for (null, invalid, text beyond ASCII) are kept apart and are candidates of every lookup: the
// condition itself decides them, as a scan would.
struct KTBFieldLookup {
    // All records sharing one key value. Without a range field just the first vector is filled;
    // with one, each record goes either into range or, if its range value gives no key, into
    // loose.
    struct Bucket {
        std::vector<CKTBRecord *> records;                   // without a range field, in table order
        std::vector<std::pair<int64_t, CKTBRecord *>> range; // by range value, then table order
        std::vector<CKTBRecord *> loose;                     // range value without a key
    };
    CKTBFieldSchema *key = nullptr;
    // Null when the lookup has no range. The pair of key and rangeField identifies a lookup, so
    // one key field may have several of them.
    CKTBFieldSchema *rangeField = nullptr;
    bool text = false;
    // One of the two maps is in use, chosen by text: folded strings for text keys, 64-bit integers
    // for numbers.
    QHash<QString, Bucket> texts;
    std::unordered_map<int64_t, Bucket> numbers;
    // Records whose key field itself gives no key, in contrast to the loose list of a bucket,
    // where the key is known and just the range value is not.
    std::vector<CKTBRecord *> loose;
};

// A compiled condition kept for its text. It binds nothing but constants, operators and the
// table's own fields by their bare names, so compiling the text again gives the same while the
// schema's period, the engine and the bindings of names stand; the records play no part.
struct KTBKeptCondition {
    QString text;
    std::unique_ptr<CKTBConditionParser> parser;
    CKTBTableSchema *schema = nullptr;
    // The period, the binding generation, the schema and the engine are noted before compiling and
    // compared on reuse; a difference in any of them makes the parser unusable.
    uint64_t period = 0;
    uint64_t bindings = 0;
    // Serves as a mark for comparison; no reference is held through it.
    IKXPEngine *engine = nullptr;
};

struct KTBFieldLookups {
    // Equals the table's change count when the lookups were last known to fit the records. They
    // hold raw record pointers, so they must be dropped as soon as the two differ.
    uint64_t stamp = 0; // of the lookups; the kept conditions outlive changes of the records
    std::vector<std::unique_ptr<KTBFieldLookup>> lookups;
    std::vector<KTBKeptCondition> conditions; // most recently used last
};

// The struct is defined in this file, so code that sees just its declaration frees it through this
// function. A null pointer is allowed, as delete ignores it.
void ktbDropFieldLookups(KTBFieldLookups *lookups) { delete lookups; }

namespace {
std::atomic<bool> g_lookupsEnabled{true};
std::atomic<bool> g_keptConditionsEnabled{true};
// One mutex for all tables, guarding m_fieldLookups and what it holds. It is not recursive:
// selectRecords has to release it before running a condition, because lookupCandidates locks it
// again on the same thread.
std::mutex g_lookupsMutex;
// With 31 records a table is scanned; from 32 on a lookup may be built.
constexpr int kLookupMinRecords = 32;
constexpr size_t kKeptConditions = 16;

bool keptConditionsEnabled() { return g_keptConditionsEnabled.load(std::memory_order_relaxed); }

// Moves the parser of a kept condition equal to what wanted stands for into wanted; stale
// conditions of the text go.
void takeKeptCondition(KTBFieldLookups &kept, KTBKeptCondition &wanted)
{
    // putKeptCondition admits one entry per text, so the search ends at the first equal text. The
    // entry is erased in both cases: its parser has been moved out, or it is stale. Returning at
    // once also avoids using the loop after the erase.
    for (size_t i = 0; i < kept.conditions.size(); ++i) {
        KTBKeptCondition &c = kept.conditions[i];
        if (c.text != wanted.text)
            continue;
        if (c.schema == wanted.schema && c.period == wanted.period && c.bindings == wanted.bindings &&
            c.engine == wanted.engine)
            wanted.parser = std::move(c.parser);
        kept.conditions.erase(kept.conditions.begin() + std::ptrdiff_t(i));
        return;
    }
}

// Taking a condition removes it and putting it back appends it, so the front is the one unused for
// longest and goes first when sixteen are held. If the text is already present nothing is moved,
// and the caller's parser is freed with the caller's object.
void putKeptCondition(KTBFieldLookups &kept, KTBKeptCondition &&condition)
{
    for (const KTBKeptCondition &c : kept.conditions)
        if (c.text == condition.text)
            return; // compiled meanwhile by another run
    if (kept.conditions.size() >= kKeptConditions)
        kept.conditions.erase(kept.conditions.begin());
    kept.conditions.push_back(std::move(condition));
}

// Accepts letters, digits, underscores and any character beyond ASCII. "Order_1" passes; "A.B" or
// a name with a space does not, and the empty name is refused too.
bool bareName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 0x7F))
            return false;
    return true;
}

// True when the condition binds nothing a later compile of its text could bind otherwise (see
// KTBKeptCondition): no function, variable, parameter, macro or path.
bool keepableCondition(CKTBConditionParser *parser, CKTBTableSchema *schema)
{
    if (!parser)
        return false;
    // Each reference must be a plain field of the given schema. Parameters and script variables
    // fail here, as their kind is not rkField.
    for (int32_t i = 0, n = parser->refInfoCount(); i < n; ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        if (!ref || ref->kind() != rkField || ref->stepCount() != 0 || ref->schema() != schema ||
            !static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema() || !bareName(ref->name()))
            return false;
    }
    // The references alone do not show every construct, so the tree is checked as well. Constants,
    // field variables and operators are allowed, and any other node type, or a missing operand,
    // makes the condition unfit to keep.
    std::vector<CKXPCustomNode *> pending{CKXPCustomNode::fromInterface(parser->rootNode())};
    while (!pending.empty()) {
        CKXPCustomNode *node = pending.back();
        pending.pop_back();
        if (!node)
            return false;
        switch (node->nodeType()) {
        case ntConst: break;
        case ntVariable: {
            CKTBRefVarInfo *ref = parser->nodeRef(static_cast<IKXPNode *>(node));
            if (!ref || ref->kind() != rkField)
                return false;
            break;
        }
        case ntLeftUnaryOperator:
        // Both kinds of unary operator hold their operand as the left node.
        case ntRightUnaryOperator: pending.push_back(node->leftNodeObj()); break;
        case ntBinaryOperator:
            pending.push_back(node->leftNodeObj());
            pending.push_back(node->rightNodeObj());
            break;
        default: return false;
        }
    }
    return true;
}

bool isTextField(CKTBFieldSchema *fs) { return fs->dataType() == dtString || fs->dataType() == dtText; }
// Keys are signed 64-bit integers, so dtUInt64 is left out: its values above 9223372036854775807
// have no such key.
bool isNumberField(CKTBFieldSchema *fs)
{
    const KTBDataCategory c = dataTypeCategory(KTBDataType(fs->dataType()));
    return (c == dcInteger || c == dcInt64) && fs->dataType() != dtUInt64;
}

bool lookupField(CKTBFieldSchema *fs)
{
    if (!fs)
        return false;
    // Fields of any other kind get no lookup; a comparison on them adds no term and is left to the
    // condition.
    const int kind = fs->fieldKind();
    if (kind != fkNormalData && kind != fkPrimaryKey && kind != fkForeignKey)
        return false;
    return isTextField(fs) || isNumberField(fs);
}

// The ASCII text folded to lower case; false for any other character, whose equality may follow
// rules of case a key cannot follow.
bool asciiKey(const QString &text, QString &key)
{
    // On false the key is only partly folded and must not be used. "ABC" and "abc" share the key
    // "abc"; that just widens the candidates, since the condition still decides each record.
    key = text;
    for (QChar &c : key) {
        const ushort u = c.unicode();
        if (u > 0x7F)
            return false;
        if (u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
    }
    return true;
}

// The record's key; false for a record every lookup must offer.
bool recordKey(CKTBRecord *r, CKTBFieldSchema *fs, bool text, QString &textKey, int64_t &number)
{
    // Null and invalid values are refused before any conversion, so a null number is not filed
    // under 0, where a lookup for another value would miss it. For text fields number is left
    // untouched, and for numbers textKey is.
    if (r->isInvalid(fs) || r->isFieldNull(fs))
        return false;
    if (text)
        return asciiKey(r->fieldAsString(fs), textKey);
    number = r->fieldAsInt64(fs);
    return true;
}

// Files each record in exactly one place: the lookup's loose list, or one of the three vectors of
// its bucket. lookupCandidates relies on this to join the groups without looking for duplicates.
void buildLookup(KTBFieldLookup &l, const CKTBRecordObjectList &records)
{
    QString textKey, rangeText;
    int64_t number = 0, rangeValue = 0;
    for (int i = 0; i < records.count(); ++i) {
        CKTBRecord *r = records[i];
        if (!recordKey(r, l.key, l.text, textKey, number)) {
            l.loose.push_back(r);
            continue;
        }
        KTBFieldLookup::Bucket &b = l.text ? l.texts[textKey] : l.numbers[number];
        if (!l.rangeField)
            b.records.push_back(r);
        else if (recordKey(r, l.rangeField, false, rangeText, rangeValue))
            b.range.emplace_back(rangeValue, r);
        else
            b.loose.push_back(r);
    }
    // The order compares the range value alone. With a stable sort, records of equal value stay in
    // table order, as they were appended.
    auto byValue = [](const std::pair<int64_t, CKTBRecord *> &a, const std::pair<int64_t, CKTBRecord *> &b) {
        return a.first < b.first;
    };
    if (l.rangeField) {
        // Iterating a QHash yields the bucket itself while the standard map yields a pair, hence
        // the different access in the two loops.
        for (auto &entry : l.texts)
            std::stable_sort(entry.range.begin(), entry.range.end(), byValue);
        for (auto &entry : l.numbers)
            std::stable_sort(entry.second.range.begin(), entry.second.range.end(), byValue);
    }
}

struct KLookupTerm {
    CKTBFieldSchema *field = nullptr;
    // The codes are those of lookupOpOf, whose 0 means that the operator cannot be used for a
    // lookup.
    int op = 0; // 1 =, 2 >, 3 <, 4 >=, 5 <=
    bool text = false;
    QString textValue;
    int64_t number = 0;
};

// Goes by the operator's symbol, which says nothing of the operand types; lookupCandidates checks
// those itself. An operator such as "<>" gives 0.
int lookupOpOf(CKXPCustomNode *node)
{
    if (!node || node->nodeType() != ntBinaryOperator)
        return 0;
    auto *bin = static_cast<CKXPBinaryOperatorNode *>(node);
    const QString name = bin->binaryOperatorObj() ? bin->binaryOperatorObj()->name() : QString();
    if (name == QLatin1String("=") || name == QLatin1String("=="))
        return 1;
    if (name == QLatin1String(">"))
        return 2;
    if (name == QLatin1String("<"))
        return 3;
    if (name == QLatin1String(">="))
        return 4;
    if (name == QLatin1String("<="))
        return 5;
    return 0;
}

bool isAndNode(CKXPCustomNode *node)
{
    if (!node || node->nodeType() != ntBinaryOperator || node->dataType() != edtBoolean)
        return false;
    auto *bin = static_cast<CKXPBinaryOperatorNode *>(node);
    return bin->binaryOperatorObj() &&
           bin->binaryOperatorObj()->name().compare(QLatin1String("And"), Qt::CaseInsensitive) == 0;
}
} // namespace

void ktbSetFieldLookupsEnabled(bool enabled) { g_lookupsEnabled.store(enabled); }
void ktbSetKeptConditionsEnabled(bool enabled) { g_keptConditionsEnabled.store(enabled); }

// Fills out with a superset of the matching records and returns true, or returns false when the
// caller must scan. Needs an operating table of kind 0 with at least 32 records and a condition
// holding a usable equality. The caller still has to test each candidate.
bool CKTBTable::lookupCandidates(CKTBConditionParser *parser, std::vector<CKTBRecord *> &out)
{
    if (!g_lookupsEnabled.load() || !parser || m_mode != mdOperating || tableKind() != 0 ||
        m_records.count() < kLookupMinRecords)
        return false;
    CKXPCustomNode *root = CKXPCustomNode::fromInterface(parser->rootNode());
    // The comparisons joined by "And" at the top: every record the condition accepts passes each.
    std::vector<KLookupTerm> terms;
    std::vector<CKXPCustomNode *> pending{root};
    while (!pending.empty()) {
        CKXPCustomNode *node = pending.back();
        pending.pop_back();
        if (isAndNode(node)) {
            pending.push_back(node->rightNodeObj());
            pending.push_back(node->leftNodeObj());
            continue;
        }
        // A part that cannot be used is passed over rather than ending the attempt, unlike in
        // quickConditionOf. Dropping one part of an "And" can only let more records through, and
        // the condition rejects those later.
        int op = lookupOpOf(node);
        if (!op)
            continue;
        CKXPCustomNode *left = node->leftNodeObj(), *right = node->rightNodeObj();
        if (!left || !right)
            continue;
        // The sides count as swapped whenever the left one is no field reference, so both "5 = Id"
        // and a script variable on the left are turned round.
        const bool swapped = left->nodeType() != ntVariable ||
                             !parser->nodeRef(static_cast<IKXPNode *>(left)) ||
                             parser->nodeRef(static_cast<IKXPNode *>(left))->kind() != rkField;
        CKXPCustomNode *fieldSide = swapped ? right : left, *valueSide = swapped ? left : right;
        if (fieldSide->nodeType() != ntVariable)
            continue;
        CKTBRefVarInfo *ref = parser->nodeRef(static_cast<IKXPNode *>(fieldSide));
        if (!ref || ref->kind() != rkField || ref->stepCount() != 0 || ref->schema() != m_schema)
            continue;
        CKTBFieldSchema *field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
        if (!lookupField(field))
            continue;
        // The comparison is mirrored so that the field stands on the left: "10 < Qty" comes in as
        // 3 and becomes 2, that is Qty > 10. Equality reads the same both ways.
        if (swapped && op != 1)
            op = op == 2 ? 3 : op == 3 ? 2 : op == 4 ? 5 : 4;
        // The value: a constant, or a variable of the script, read once.
        IKXPData *value = nullptr;
        if (valueSide->nodeType() == ntConst) {
            value = static_cast<IKXPData *>(valueSide->dataObj());
        } else if (valueSide->nodeType() == ntVariable) {
            CKTBRefVarInfo *vref = parser->nodeRef(static_cast<IKXPNode *>(valueSide));
            // A variable is usable when its whole value is meant; one with a field part is left to
            // the expression.
            if (!vref || vref->kind() != rkVariable ||
                !static_cast<CKTBRefVariableInfo *>(vref)->fieldPart().isEmpty())
                continue;
            CKTBVariableRegister *variables = m_context ? m_context->variableRegister : nullptr;
            CKTBVariable *variable = variables ? variables->find(vref->name()) : nullptr;
            value = variable ? variable->valueObj() : nullptr;
        }
        // A null has no key, and what comparing with it gives is for the condition to say, so the
        // term is dropped.
        if (!value || value->isNull())
            continue;
        KLookupTerm term;
        term.field = field;
        term.op = op;
        term.text = isTextField(field);
        if (term.text) {
            // Text keys answer equality only; an order of texts follows the locale.
            if (op != 1 || value->dataType() != edtString || !asciiKey(value->asString(), term.textValue))
                continue;
        } else {
            // A constant of another type, such as 2.5, has no integer key, and converting it could
            // move a bound.
            if (value->dataType() != edtInteger && value->dataType() != edtInt64)
                continue;
            term.number = value->asInt64();
        }
        terms.push_back(term);
    }
    // The first equality picks the bucket. Further equalities are not used for narrowing; the
    // condition checks them. Without any, a scan is needed.
    const KLookupTerm *equal = nullptr;
    for (const KLookupTerm &t : terms)
        if (t.op == 1) {
            equal = &t;
            break;
        }
    if (!equal)
        return false;
    // A range on another number field narrows the equal records further.
    CKTBFieldSchema *rangeField = nullptr;
    // Both bounds are inclusive and start at the full range. "Id = 7 And Qty > 10 And Qty <= 20"
    // ends with low 11 and high 20.
    int64_t low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
    for (const KLookupTerm &t : terms) {
        // The first range term fixes the range field. Ranges on a second field, or on the field of
        // the equality, are ignored here and left to the condition.
        if (&t == equal || t.text || t.op == 1 || (rangeField && t.field != rangeField) || t.field == equal->field)
            continue;
        rangeField = t.field;
        switch (t.op) {
        case 2:
            // Adding 1 to the largest value would overflow, so this case goes back to the scan;
            // the "less than" case below guards the smallest value in the same way.
            if (t.number == std::numeric_limits<int64_t>::max())
                return false;
            low = std::max(low, t.number + 1);
            break;
        case 4: low = std::max(low, t.number); break;
        case 3:
            if (t.number == std::numeric_limits<int64_t>::min())
                return false;
            high = std::min(high, t.number - 1);
            break;
        case 5: high = std::min(high, t.number); break;
        }
    }
    std::lock_guard<std::mutex> lock(g_lookupsMutex);
    // The records have changed since the lookups were built, so all of them go. The kept
    // conditions stay, because they do not depend on the records.
    if (m_fieldLookups && m_fieldLookups->stamp != m_changeCount) {
        m_fieldLookups->lookups.clear();
        m_fieldLookups->stamp = m_changeCount;
    }
    if (!m_fieldLookups) {
        m_fieldLookups = new KTBFieldLookups;
        m_fieldLookups->stamp = m_changeCount;
    }
    KTBFieldLookup *lookup = nullptr;
    // Key and range field must both be equal; a lookup without a range does not serve a condition
    // with one, nor the other way round.
    for (const auto &l : m_fieldLookups->lookups)
        if (l->key == equal->field && l->rangeField == rangeField)
            lookup = l.get();
    if (!lookup) {
        std::unique_ptr<KTBFieldLookup> made(new KTBFieldLookup);
        made->key = equal->field;
        made->rangeField = rangeField;
        made->text = equal->text;
        // The lookup is built while the mutex is held, so two threads cannot build the same one,
        // and it is stored only once complete. If reading a value throws, the unique_ptr frees the
        // unfinished lookup.
        buildLookup(*made, m_records);
        lookup = made.get();
        m_fieldLookups->lookups.push_back(std::move(made));
        // Reading the values may have counted as writes (field objects); the lookups hold.
        m_fieldLookups->stamp = m_changeCount;
    }
    // The assignment also clears what the caller left in out. The records without a key come first
    // because no bucket can stand for them.
    out = lookup->loose;
    const KTBFieldLookup::Bucket *bucket = nullptr;
    if (lookup->text) {
        // Both maps are searched without the index operator, which would add an empty bucket for
        // each value that was asked for and not found.
        auto it = lookup->texts.constFind(equal->textValue);
        bucket = it == lookup->texts.constEnd() ? nullptr : &it.value();
    } else {
        auto it = lookup->numbers.find(equal->number);
        bucket = it == lookup->numbers.end() ? nullptr : &it->second;
    }
    if (bucket) {
        out.insert(out.end(), bucket->records.begin(), bucket->records.end());
        out.insert(out.end(), bucket->loose.begin(), bucket->loose.end());
        // Contradicting bounds such as Qty > 20 And Qty < 10 leave low above high, and the range
        // is skipped. The loose records are offered all the same.
        if (low <= high) {
            // Jumps to the first value not below low and walks on until one exceeds high. With the
            // values 5, 11, 15, 25 and the bounds 11 to 20 it takes 11 and 15.
            auto from = std::lower_bound(bucket->range.begin(), bucket->range.end(), low,
                                         [](const std::pair<int64_t, CKTBRecord *> &e, int64_t v) { return e.first < v; });
            for (auto it = from; it != bucket->range.end() && it->first <= high; ++it)
                out.push_back(it->second);
        }
    }
    // In table order, as a scan meets them.
    std::sort(out.begin(), out.end(), [](CKTBRecord *a, CKTBRecord *b) { return a->recNo64() < b->recNo64(); });
    return true;
}

CKTBRecordObjectList *CKTBTable::selectRecords(const QString &conditionText, bool ownsItems, bool sortByPosition)
{
    // The trimmed text is also the key of the kept conditions, so outer spaces make no difference,
    // while spacing inside the text does. A blank text selects all records.
    const QString text = conditionText.trimmed();
    if (text.isEmpty())
        return collectMatchingRecords(nullptr, ownsItems, sortByPosition);
    KTBKeptCondition kept;
    kept.text = text;
    // Conditions are kept for operating tables of kind 0 whose schema is not in mode 0; otherwise
    // the text is compiled for this call and the parser is freed at its end.
    const bool keeps = keptConditionsEnabled() && m_mode == mdOperating && tableKind() == 0 && m_schema &&
                       m_schema->mode() != 0;
    if (keeps) {
        kept.schema = m_schema;
        // The stamps are read before compiling. If one of them moves while the condition is
        // compiled or run, the stored entry carries the older value and is refused at its next
        // use.
        kept.period = m_schema->periodStamp();
        kept.bindings = kxpBindingGeneration();
        if (IKXPEngine *engine = kxpEngine()) {
            kept.engine = engine;
            engine->Release(); // the model's engine outlives the table's lookups
        }
        std::lock_guard<std::mutex> lock(g_lookupsMutex);
        if (m_fieldLookups)
            takeKeptCondition(*m_fieldLookups, kept);
    }
    const bool reused = kept.parser != nullptr;
    // Compiling happens outside the mutex, so other threads are not held up and the same text may
    // be compiled twice at once; putKeptCondition then keeps the first one stored.
    if (!reused)
        kept.parser.reset(createTableConditionParser(this, text, true, true));
    // The condition is out of the kept ones while it runs: a select run from inside it compiles
    // its own.
    std::unique_ptr<CKTBRecordObjectList> list(collectMatchingRecords(kept.parser.get(), ownsItems, sortByPosition));
    // A reused parser has passed the test before. If the run throws, this point is not reached and
    // the parser is freed instead of being put back.
    if (keeps && (reused || keepableCondition(kept.parser.get(), m_schema))) {
        std::lock_guard<std::mutex> lock(g_lookupsMutex);
        // The mutex was released in between and the lookups may still not exist, so the pointer is
        // tested again under the lock.
        if (!m_fieldLookups) {
            m_fieldLookups = new KTBFieldLookups;
            m_fieldLookups->stamp = m_changeCount;
        }
        putKeptCondition(*m_fieldLookups, std::move(kept));
    }
    return list.release();
}

int32_t CKTBTable::visitMatchingRecords(CKTBConditionParser *parser, const KTBPreVisit &preVisit,
                                        const KTBVisit &visit, void *context, int32_t &visitedCount, bool lookups)
{
    // Candidates come from one of four sources: one index, several indexes joined, a lookup by
    // value, or a scan of the table. The quick form of the condition is worked out once here and
    // serves all of them; without a parser it stays empty.
    KSelection s{this, parser, &preVisit, &visit, context, 0, 0, false, quickConditionOf(m_schema, parser)};
    std::vector<CKTBConditionOptimalInfo *> chosen;
    CKTBConditionParser *optimal = parser ? parser->optimalParser() : nullptr;
    const std::vector<CKTBConditionOptimalInfos *> *parts = optimal ? optimal->keyParts() : nullptr;
    // The records of the key parts are joined as a union, so every part needs an index. If one has
    // none, the records that satisfy just that part would be lost, and the indexes are not used at
    // all.
    bool useIndex = parts && !parts->empty();
    if (useIndex)
        for (CKTBConditionOptimalInfos *part : *parts) {
            CKTBConditionOptimalInfo *info = chooseOptimalInfo(part);
            if (!info) {
                useIndex = false;
                break;
            }
            chosen.push_back(info);
        }
    std::vector<CKTBRecord *> candidates;
    if (!useIndex && lookups && lookupCandidates(parser, candidates)) {
        for (size_t i = 0; i < candidates.size() && !s.stop; ++i)
            candidateStep(&s, candidates[i]);
    } else if (!useIndex) {
        // The scan waits on each record's object and then its value block; both are asked for
        // a few records ahead.
        constexpr int kAhead = 8;
        // At i = 0 the object of record 16 and the value block of record 8 are requested. A block
        // is thus requested eight steps after its object, through which it is reached.
        for (int i = 0; i < m_records.count() && !s.stop; ++i) {
            const int n = m_records.count(); // a visitor may change the list
            if (i + 2 * kAhead < n)
                m_records[i + 2 * kAhead]->prefetchObject();
            if (i + kAhead < n)
                m_records[i + kAhead]->prefetchBlock();
            candidateStep(&s, m_records[i]);
        }
    } else if (chosen.size() == 1 && chosen[0]->kind != kpIn) {
        // A single part other than a list of values can be tested straight from the index, which
        // spares the gathering and lets a stop requested by the visitor end the index walk early.
        scanIndex(chosen[0], nullptr, &s);
    } else {
        // Several parts, or a list such as In (3, 3), can reach one record more than once. The
        // records are gathered with marks first and tested afterwards, so the visitor gets each of
        // them once.
        CKTBRecordObjectList gathered(false);
        GatheredMarks marks;
        for (CKTBConditionOptimalInfo *info : chosen)
            scanIndex(info, &gathered, &s, &marks);
        s.stop = false;
        for (int i = 0; i < gathered.count() && !s.stop; ++i)
            candidateStep(&s, gathered[i]);
    }
    visitedCount = s.visited;
    return s.accepted;
}

CKTBTable *CKTBTable::indexTableOf(CKTBConditionOptimalInfo *info)
{
    // Without steps the field belongs to this table. The result is null when no single table can
    // be named, and callers must test for that.
    if (!info->fieldRef || info->fieldRef->stepCount() == 0)
        return this;
    // A field reached through a nested table's schema has no single table holding its index.
    if (tableKind() == 2)
        return nullptr;
    return resolveTable(info->fieldRef);
}

CKTBConditionOptimalInfo *CKTBTable::chooseOptimalInfo(CKTBConditionOptimalInfos *part)
{
    if (!part)
        return nullptr;
    // The passes express the preference: 1 own field with equality or a list, 2 own field with a
    // range, 3 and 4 the same for fields reached by reference. A later pass is tried only if no
    // earlier one found an existing index.
    for (int pass = 1; pass <= 4; ++pass) {
        CKTBConditionOptimalInfo *best = nullptr;
        int32_t bestKeys = -1;
        for (CKTBConditionOptimalInfo *info : part->infos) {
            const bool ownField = !info->fieldRef || info->fieldRef->stepCount() == 0;
            const bool equalKind = info->kind == kpEqual || info->kind == kpIn;
            // Pass 1 or 2 asks for own fields and an odd pass for equality, so in pass 3 an own
            // field or a range is passed over.
            if (ownField != (pass <= 2) || equalKind != (pass % 2 == 1))
                continue;
            if (!ownField && tableKind() == 2)
                continue;
            CKTBTable *holder = ownField ? this : indexTableOf(info);
            CKTBIndexFile *file = holder && holder->indexFileList() && info->fieldSchema
                                      ? holder->indexFileList()->find(info->fieldSchema->index())
                                      : nullptr;
            if (!file)
                continue;
            // Within a pass the index with the most nodes wins, as more keys leave fewer records
            // to each. On a tie the earlier entry stays.
            if (!best || file->nodeCount() > bestKeys) {
                best = info;
                bestKeys = file->nodeCount();
            }
        }
        if (best)
            return best;
    }
    return nullptr;
}

void CKTBTable::scanIndex(CKTBConditionOptimalInfo *info, CKTBRecordObjectList *uniqueList, void *selection,
                          void *marks)
{
    // Without uniqueList each record goes straight to candidateStep. With it the records are just
    // gathered, and marks must then be given as well, since it is used without a test.
    KSelection &s = *static_cast<KSelection *>(selection);
    GatheredMarks *seen = static_cast<GatheredMarks *>(marks);
    const bool ownField = !info->fieldRef || info->fieldRef->stepCount() == 0;
    CKTBTable *holder = ownField ? this : indexTableOf(info);
    CKTBIndexFile *file =
        holder && holder->indexFileList() && info->fieldSchema ? holder->indexFileList()->find(info->fieldSchema->index()) : nullptr;
    if (!file)
        return;
    auto handle = [&](CKTBRecord *record) {
        if (uniqueList) {
            if (seen->test(record))
                return;
            seen->set(record);
            uniqueList->append(record);
        } else {
            candidateStep(&s, record);
        }
    };
    // For a field reached by reference the index holds records of the other table. They are
    // collected first and translated into records of this table at the end.
    CKTBRecordObjectList foreign(false);
    auto found = [&](CKTBRecord *record) {
        if (ownField)
            handle(record);
        else
            foreign.append(record);
    };
    auto nodeRecords = [&](const QVariant &value) {
        // The node's records are copied out before any is handed on, so the loop does not depend
        // on the index while a visitor runs.
        std::vector<CKTBRecord *> out;
        file->collectRecords(value, out);
        for (CKTBRecord *r : out) {
            if (s.stop)
                break;
            found(r);
        }
    };
    const QVariant low = keyValueOf(info->lowValue), high = keyValueOf(info->highValue);
    CKTBIndexFileIterator *iterator = new CKTBIndexFileIterator(file);
    iterator->AddRef();
    // The guard releases the iterator on every way out, including an exception from the condition
    // or the visitor.
    struct Release {
        CKTBIndexFileIterator *c;
        ~Release() { c->Release(); }
    } guard{iterator};
    CKTBIndexFileIterator &cursor = *iterator;
    // Null keys stand before every value in the index, yet a null field is compared by the value
    // its reading gives (a null number reads as 0); a lower bound therefore keeps them candidates
    // and the condition decides, as a scan without the index does.
    switch (info->kind) {
    case kpEqual:
        nodeRecords(low);
        break;
    case kpGreater:
    case kpGreaterEqual:
        nodeRecords(QVariant());
        // Modes 2 and 1 set the cursor for a lower bound, with and without the bound itself. If no
        // key lies there, the null keys offered before remain the only candidates.
        if (cursor.locate(low, info->lowInclusive || info->kind == kpGreaterEqual ? 2 : 1))
            for (CKTBRecord *r = cursor.currentRecord(); r && !s.stop; cursor.next(), r = cursor.currentRecord())
                found(r);
        break;
    case kpLess:
    case kpLessEqual:
        // Modes 4 and 3 do the same for an upper bound. The walk goes backwards from there and so
        // reaches the null keys by itself, which is why they are not added separately.
        if (cursor.locate(high, info->highInclusive || info->kind == kpLessEqual ? 4 : 3))
            for (CKTBRecord *r = cursor.currentRecord(); r && !s.stop; cursor.prior(), r = cursor.currentRecord())
                found(r);
        break;
    case kpRange: {
        nodeRecords(QVariant());
        if (!cursor.locate(high, info->highInclusive ? 4 : 3))
            break;
        // The record at the upper end is looked up first and remembered, since the same cursor is
        // then moved to the lower bound. The walk hands out that record too before it stops.
        CKTBRecord *end = cursor.currentRecord();
        if (!end || !cursor.locate(low, info->lowInclusive ? 2 : 1))
            break;
        for (CKTBRecord *r = cursor.currentRecord(); r && !s.stop; cursor.next(), r = cursor.currentRecord()) {
            found(r);
            if (r == end)
                break;
        }
        break;
    }
    case kpIn: {
        // For this kind the low bound carries the whole list of values. Equal values in it offer
        // their records again, so visitMatchingRecords always gathers for it.
        const QVariant list = low;
        const QVariantList items = list.toList();
        for (const QVariant &item : items) {
            if (s.stop)
                break;
            nodeRecords(item);
        }
        break;
    }
    default:
        break;
    }
    // Records found in the other table: the records of this table that reach each of them.
    if (!ownField)
        for (int i = 0; i < foreign.count() && !s.stop; ++i)
            visitRefRecords(foreign[i], info->fieldRef, m_schema, this, [&](CKTBRecord *r) {
                handle(r);
                return !s.stop;
            });
}

// ---- record lists and views ----

CKTBRecordList *CKTBTable::recordsWhere(const QString &condition, IKTBFilterRecordEvent *filterEvent)
{
    // The event is asked only about records the condition has accepted, in table order. The
    // candidate list does not own its records, so freeing it leaves them alone.
    std::unique_ptr<CKTBRecordObjectList> candidates(selectRecords(condition, false, true));
    std::unique_ptr<CKTBRecordList> list(new CKTBRecordList);
    for (int i = 0; i < candidates->count(); ++i) {
        CKTBRecord *record = (*candidates)[i];
        // Acceptance is preset, so a handler that does not touch the argument keeps the record.
        bool accept = true;
        if (filterEvent)
            filterEvent->onFilterRecord(static_cast<IKTBRecord *>(record), accept);
        if (accept)
            list->add(record);
    }
    return list.release();
}

IKTBRecordList *CKTBTable::createRecordList(const QString &condition, IKTBFilterRecordEvent *filterEvent)
{
    CKTBRecordList *list = recordsWhere(condition, filterEvent);
    // recordsWhere returns the list without adding a reference; the one added here belongs to the
    // caller.
    list->AddRef();
    return static_cast<IKTBRecordList *>(list);
}

IKTBView *CKTBTable::createView(const QString &filterText, IKTBFilterRecordEvent *filterEvent)
{
    if (m_mode != mdOperating)
        raise(KTBMsg::OperatingPeriodOnly, KTBCode::OperatingPeriodOnly);
    return CKTBDynamicView::create(this, filterText, filterEvent);
}

IKTBView *CKTBTable::createStaticView(const QString &filterText, IKTBFilterRecordEvent *filterEvent)
{
    if (m_mode != mdOperating)
        raise(KTBMsg::OperatingPeriodOnly, KTBCode::OperatingPeriodOnly);
    // The table itself is passed as the view to draw from, while a dynamic view takes it as a
    // table.
    return CKTBStaticView::create(static_cast<IKTBView *>(this), filterText, filterEvent);
}

IKTBTable *CKTBTable::executeSQL(const QString &text, bool schemaOnly)
{
    if (m_mode != mdOperating)
        raise(KTBMsg::OperatingPeriodOnly, KTBCode::OperatingPeriodOnly);
    if (!ownerModel())
        raise(KTBMsg::OperatingPeriodOnly, KTBCode::OperatingPeriodOnly); // no model runs it
    std::unique_ptr<CSQLExecutor> run(runTableSQLScript(this, text, schemaOnly));
    // The result is taken out of the executor before the executor is destroyed at the end of this
    // method. It is null when the script leaves no result.
    CKTBTable *result = run->takeLastResult();
    return result ? static_cast<IKTBTable *>(result) : nullptr;
}

// ---- expressions ----

IKXPData *CKTBTable::evalExpr(const QString &expression)
{
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    const QString text = expression.trimmed();
    // A blank expression is no error and gives null, so callers must be ready for a null result.
    if (text.isEmpty())
        return nullptr;
    std::unique_ptr<CKTBParser> parser(createTableExprParser(this, text, true, true, true));
    IKXPData *result = nullptr;
    if (parser->refInfoCount() > 0 && m_context) {
        // The update state is set aside while the expression reads fields and is restored on both
        // paths; an exception would otherwise leave the context with the cleared state.
        // Expressions without references do not need this.
        const int saved = m_context->clearUpdate();
        try {
            result = evaluateParser(parser.get());
        } catch (...) {
            m_context->restoreUpdate(saved);
            throw;
        }
        m_context->restoreUpdate(saved);
    } else {
        result = parser->evaluate(nullptr);
    }
    // The result belongs to the parser's tree: keep it alive past the parser.
    if (result)
        result->AddRef();
    // Freed explicitly after the reference was added; in the opposite order the result could be
    // gone with the tree. The caller has to release what it gets.
    parser.reset();
    return result;
}

IKTBRecordParser *CKTBTable::createRecordParser(const QString &expression)
{
    CKTBRecordParser *parser = CKTBRecordParser::create(this, expression);
    if (!parser)
        return nullptr;
    IKTBRecordParser *result = parser;
    // The reference is added through the interface that is returned and belongs to the caller; if
    // no parser was made, null is returned above.
    result->AddRef();
    return result;
}
