/*
 * Finds tables and records by path, key text, field values or condition, copies field values
 * between records, and walks references between tables. A table path is either a name or an owner
 * table followed by record ID and field pairs; ktbCommandTablePath writes such paths and
 * resolveTablePath reads them back, trying one level of nesting before deeper ones. copyFieldValue
 * carries over the status byte first and then a value, converted according to the categories of
 * the two types. The walks hand records or tables to a visitor, and a nested table without a
 * direct answer passes the question on to the record that holds it.
 */
#include "ktbrecordlookups.h"
#include "ki18n.h"
#include "kconvert.h"
#include "ktextfuncs.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include <cstring>
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QUuid>
#include <memory>
#include "ktbconditionparser.h"
#include "ktbcontext.h"
#include "ktbparserfactory.h"
#include "ktbtempproviders.h"
#include "ktbsymbolrefs.h"

namespace {
namespace Msg {
// Two placeholder styles are in use here: %s texts are filled by format or ktbErrorFmt, %1 and %2
// texts by QString::arg. A text must keep the style of the call that uses it.
constexpr const char *DatabaseNameInvalid = "Database name[%s] invalid";
constexpr const char *EmbeddedNameInvalid = "Embedded table name [%s] is invalid";
constexpr const char *EmbeddedRecordInvalid = "Embedded table name [%s] includes invalid record ID[%s]";
// The numbers, not their positions, decide what goes where: the path fills %1 and the field %2,
// although the field is read first.
constexpr const char *NestedFieldIllegal = "The field [%2] in the nested table [%1] is illegal";
constexpr const char *InvalidEditField = "Invalid Edit Field Name[%1] of Table[%2]";
} // namespace Msg

// The key of the text in the primary key's own kind, invalid when the text cannot be one.
QVariant keyFromText(CKTBFieldSchema *pk, const QString &text)
{
    // Blanks around the text do not count: " 42 " gives the key 42 for an integer field, while
    // "4x" gives an invalid one.
    const QString t = text.trimmed();
    if (!pk)
        return QVariant();
    bool ok = false;
    switch (dataTypeCategory(static_cast<KTBDataType>(pk->dataType()))) {
    case dcInteger: {
        const int v = t.toInt(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case dcInt64:
        // The unsigned type is parsed separately, because its upper half does not fit a signed
        // 64-bit number.
        if (pk->dataType() == dtUInt64) {
            const qulonglong v = t.toULongLong(&ok);
            return ok ? QVariant(v) : QVariant();
        } else {
            const qlonglong v = t.toLongLong(&ok);
            return ok ? QVariant(v) : QVariant();
        }
    case dcGUID: {
        const QUuid id(t);
        // QUuid turns text it cannot parse into a null id, so null is the sign of failure here.
        return id.isNull() ? QVariant() : QVariant::fromValue(id);
    }
    // Any other kind of key takes the trimmed text as it is, leaving conversion to the lookup.
    default: return QVariant(t);
    }
}

QString tableName(CKTBTable *table) { return table->name(); }

// Finds the record an ID in a path means, or null when the text is no key or no record has it. For
// a tkPropTable the text is ignored and the first record is taken.
CKTBRecord *recordOfKeyText(CKTBTable *table, const QString &text)
{
    if (table->tableKind() == tkPropTable)
        return table->recordCount() > 0 ? table->recordAt(0) : nullptr;
    const QVariant key = keyFromText(table->schema() ? table->schema()->primaryKeyFieldSchema() : nullptr, text);
    return key.isValid() ? table->findRecordByKey(key) : nullptr;
}

// The rest of a path below a table, from parts[from]: "<ID>,<field>" once per level, each ID
// that of a record of the table reached and each field one of its nested-table fields. An ID
// may hold commas itself, so each reading that finds a record is followed; null when none
// reaches the path's end.
CKTBTable *followNestedPath(CKTBTable *table, const QStringList &parts, int from)
{
    // All parts are used up, so the table reached is the answer.
    if (from == parts.size())
        return table;
    // end is the position tried for the field, and the parts before it, joined by commas again,
    // form the ID. For "a", "b", "Lines" it first tries ID "a" with field "b", then ID "a,b" with
    // field "Lines". Starting at from + 1 gives each ID at least one part.
    for (int end = from + 1; end < parts.size(); ++end) {
        CKTBRecord *record = recordOfKeyText(table, parts.mid(from, end - from).join(QLatin1Char(',')));
        if (!record || !table->schema())
            continue;
        CKTBFieldSchema *fs = table->schema()->fieldSchemaList()->findField(parts[end].trimmed());
        CKTBTable *nested = fs ? record->nestedTable(fs) : nullptr;
        // A reading that finds a record but leads nowhere further down does not end the search;
        // the loop goes on to a longer ID.
        if (CKTBTable *found = nested ? followNestedPath(nested, parts, end + 1) : nullptr)
            return found;
    }
    return nullptr;
}
} // namespace

// Gives a path that resolveTablePath can follow. A table whose owner record is not itself in a
// nested table keeps its full name; for others the path is built recursively from the outermost
// level. If the owner's path is "Orders,1,Items", the owner's ID 7 and the field Parts, the result
// is "Orders,1,Items,7,Parts".
QString ktbCommandTablePath(CKTBTable *table)
{
    QString name;
    if (!table)
        return name;
    table->fullName(name);
    CKTBRecord *owner = table->ownerRecord();
    CKTBTable *ownerTable = owner ? owner->ownerTable() : nullptr;
    if (!ownerTable || ownerTable->tableKind() != tkNestedTable)
        return name;
    // A table nested deeper names its owner by the owner's own path, which finds it again.
    const QString field = name.mid(name.lastIndexOf(QLatin1Char(',')) + 1);
    return ktbCommandTablePath(ownerTable) + QLatin1Char(',') + owner->idValue().toString() + QLatin1Char(',') + field;
}

// An empty database name means the model's first database, and an empty path the first table of
// the database. The error calls must not return: the lines after them use the pointers without
// another test.
CKTBTable *resolveTablePath(CKTBModel *model, const QString &databaseName, const QString &tablePath)
{
    CKTBDatabase *db = nullptr;
    if (databaseName.isEmpty())
        db = model && model->databaseCount() > 0 ? model->databaseAt(0) : nullptr;
    else
        db = model ? model->findDatabase(databaseName) : nullptr;
    if (!db)
        ktbErrorFmt(getKTBi18nStr(Msg::DatabaseNameInvalid), databaseName, KTBCode::Unnumbered);
    CKTBTables *tables = db->tableList();
    if (tablePath.isEmpty())
        return tables->tableAt(0);
    const int first = tablePath.indexOf(QLatin1Char(','));
    if (first < 0) {
        CKTBTable *table = tables->findTable(tablePath);
        if (!table)
            ktbErrorFmt(getKTBi18nStr(KTBMsg::TableNameInvalid), tablePath, KTBCode::Unnumbered);
        return table;
    }
    const QString ownerName = tablePath.left(first);
    CKTBTable *owner = tables->findTable(ownerName);
    if (!owner)
        ktbErrorFmt(getKTBi18nStr(KTBMsg::TableNameInvalid), ownerName, KTBCode::Unnumbered);
    const int last = tablePath.lastIndexOf(QLatin1Char(','));
    // A single comma gives an owner and one more part, but a nested table needs both an ID and a
    // field.
    if (last == first)
        ktbErrorFmt(getKTBi18nStr(Msg::EmbeddedNameInvalid), tablePath, KTBCode::Unnumbered);
    // Everything between the first and the last comma is read as one ID, so an ID may hold commas:
    // in "Orders,a,b,Lines" it is "a,b".
    const QString idPart = tablePath.mid(first + 1, last - first - 1);
    CKTBRecord *record = recordOfKeyText(owner, idPart);
    // A table nested deeper: its owner record's path, that record's ID and the field.
    auto deeper = [&]() -> CKTBTable * {
        const QStringList parts = tablePath.split(QLatin1Char(','));
        // Five parts are the least for two levels: owner, ID, field, ID, field. The walk starts at
        // index 1 because the owner is already found.
        return parts.size() >= 5 ? followNestedPath(owner, parts, 1) : nullptr;
    };
    // In "Orders,1,Items,7,Parts" the single-level reading looks for the ID "1,Items,7". With an
    // integer key that is no number, so the deeper reading takes over.
    if (!record) {
        if (CKTBTable *nested = deeper())
            return nested;
        // Filled in two steps: the first puts in the path and leaves a literal "%s" where the ID
        // belongs, and the second replaces that.
        QString text = format(getKTBi18nStr(Msg::EmbeddedRecordInvalid), tablePath, QStringLiteral("%s"));
        ktbError(format(text, idPart, QStringLiteral("%s")), KTBCode::Unnumbered);
    }
    const QString fieldName = tablePath.mid(last + 1).trimmed();
    CKTBFieldSchema *fs = fieldName.isEmpty() || !owner->schema()
                              ? nullptr
                              : owner->schema()->fieldSchemaList()->findField(fieldName);
    CKTBTable *nested = fs ? record->nestedTable(fs) : nullptr;
    // The long ID may happen to exist while the last part is not a nested-table field of the
    // owner, so the deeper reading is tried here as well.
    if (!nested)
        nested = deeper();
    if (!nested)
        ktbError(getKTBi18nStr(Msg::NestedFieldIllegal).arg(tablePath, fieldName), KTBCode::Unnumbered);
    return nested;
}

// Returns the first record, in list order, whose named fields all equal the given values, or null.
// A list of values goes with names separated by semicolons, one for each value; a single value
// goes with fieldNames as one name, which is not split. The unnamed flag has no effect.
CKTBRecord *locateRecordByValues(CKTBTable *table, CKTBRecordObjectList *records, bool,
                                 const QString &fieldNames, const QVariant &value)
{
    QStringList names;
    QVariantList values;
    if (value.userType() == QMetaType::QVariantList) {
        values = value.toList();
        names = splitOutsideBrackets(fieldNames, QLatin1Char(';'));
        if (names.count() != values.count())
            ktbError(getKTBi18nStr(KTBMsg::FieldValueCountMismatch), KTBCode::FieldValueCountMismatch);
    } else {
        names << fieldNames;
        values << value;
    }
    QVector<CKTBFieldSchema *> schemas;
    // All names are resolved before the scan, so an unknown field is reported even when the list
    // holds no records.
    for (const QString &name : names) {
        CKTBFieldSchema *fs = table->schema()->fieldSchemaList()->findField(name.trimmed());
        if (!fs)
            ktbError(getKTBi18nStr(Msg::InvalidEditField).arg(name.trimmed(), tableName(table)),
                     KTBCode::InvalidEditFieldName);
        schemas << fs;
    }
    // The indexed lookup belongs to the index files; the scan gives the same first match.
    for (int i = 0; i < records->count(); ++i) {
        CKTBRecord *record = (*records)[i];
        bool all = true;
        // Stops at the first field that differs, so later fields are compared just for records
        // that match so far.
        for (int k = 0; k < schemas.count() && all; ++k)
            all = record->compareVariant(schemas[k], values[k]) == 0;
        if (all)
            return record;
    }
    return nullptr;
}

// Searches from start, itself included, to the end of the list, without wrapping around. A missing
// or empty list gives null before start is checked; otherwise start must lie within the list.
CKTBRecord *locateRecordByCondition(CKTBTable *table, CKTBRecordObjectList *records, const QString &condition,
                                    int32_t start)
{
    if (!records || records->count() == 0)
        return nullptr;
    if (start < 0 || start >= records->count())
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
    // A blank condition matches everything, so the record at start is the first match.
    if (condition.trimmed().isEmpty())
        return (*records)[start];
    // Created before beginHold, so a condition that fails to parse leaves no hold open.
    std::unique_ptr<CKTBConditionParser> parser(CKTBParserFactory::createConditionParser(condition, true, false, table));
    CKTBContext *context = table ? table->context() : nullptr;
    CKTBTempProviderList *held = context ? context->tempProviders() : nullptr;
    if (held)
        held->beginHold();
    CKTBRecord *found = nullptr;
    for (int i = start; i < records->count() && !found; ++i) {
        CKTBRecord *record = (*records)[i];
        // Catching inside the loop lets the search go on with the next record, and also makes sure
        // that endHold below is reached after a failed test.
        try {
            if (record->matches(parser.get()))
                found = record;
        } catch (...) {
            // A record whose test fails counts as not matching.
        }
    }
    if (held)
        held->endHold();
    return found;
}

// Does nothing if any argument is null. The target takes over the source's status byte in every
// other case, and a value where the two types allow it.
void copyFieldValue(CKTBRecord *source, CKTBRecord *target, CKTBFieldSchema *sf, CKTBFieldSchema *tf)
{
    if (!source || !target || !sf || !tf)
        return;
    const uint8_t status = source->statusByte(sf);
    target->setStatusByte(tf, status);
    const bool srcNull = status & KTBSlot::Null;
    const bool srcInvalid = status & KTBSlot::Invalid;
    const KTBDataType sType = static_cast<KTBDataType>(sf->dataType());
    const KTBDataType tType = static_cast<KTBDataType>(tf->dataType());
    // An expression field holds text besides its value. From another expression the text alone is
    // copied; from a plain field the value's string form becomes the text, and the value is stored
    // too when the types are compatible and it is not null.
    if (tf->fieldKind() == fkExpr) {
        if (sf->fieldKind() == fkExpr) {
            target->storeExpressionText(tf, source->expressionText(sf));
            return;
        }
        if (srcInvalid)
            return;
        target->storeExpressionText(tf, source->fieldAsString(sf));
        if (isDataTypeCompatible(sType, tType) && !srcNull)
            target->storeVariant(tf, source->fieldAsVariant(sf));
        return;
    }
    // For a null or invalid source the status byte copied above already says everything, and there
    // is no value to read.
    if (srcNull || srcInvalid)
        return;
    if ((status & KTBSlot::DataNull) && sf->fieldKind() == fkNullExprData && tf->fieldKind() == fkNullExprData)
        return;
    const KTBDataCategory sc = dataTypeCategory(sType);
    switch (dataTypeCategory(tType)) {
    case dcInteger:
        if (sc == dcInteger)
            target->storeInteger(tf, source->fieldAsInteger(sf));
        break;
    case dcFloat:
    case dcDateTime:
        // Integers, floats and dates all pass through the floating form, so they can be copied
        // into each other's fields here.
        if (sc == dcInteger || sc == dcFloat || sc == dcDateTime)
            target->storeFloat(tf, source->fieldAsFloat(sf), false);
        break;
    // Text accepts a source of any category through its string form; the target's type decides
    // which of the two stores is used.
    case dcText:
        if (tType == dtText)
            target->storeText(tf, source->fieldAsString(sf));
        else
            target->storeString(tf, source->fieldAsString(sf));
        break;
    case dcBoolean:
        if (sc == dcBoolean)
            target->storeBoolean(tf, source->fieldAsBoolean(sf) ? 1 : 0);
        break;
    case dcTable: {
        if (sc != dcTable)
            break;
        CKTBTable *from = source->nestedTable(sf);
        CKTBTable *to = target->nestedTable(tf);
        if (!from || !to)
            break;
        // The target's earlier records are dropped first, so the copy replaces them instead of
        // adding to them.
        to->clear();
        to->appendFrom(from);
        break;
    }
    case dcInt64:
        if (tType == dtInt64 && sType == dtInt64)
            target->storeInt64(tf, source->fieldAsInt64(sf));
        else if (tType == dtUInt64 && sType == dtUInt64)
            target->storeUInt64(tf, source->fieldAsUInt64(sf));
        else if (tType == dtUInt64 && sType == dtLongInt)
            target->storeUInt64(tf, uint64_t(int64_t(source->fieldAsInteger(sf))));
        break;
    case dcBlob:
        if (tType == dtBlob)
            target->storeBlob(tf, source->fieldAsByteArray(sf));
        else
            target->storeString(tf, source->fieldAsString(sf));
        break;
    case dcGUID:
        if (sc == dcGUID) {
            target->storeGUID(tf, source->fieldAsGUID(sf));
        } else if (sc == dcInteger || sc == dcInt64) {
            int64_t v = sc == dcInteger ? int64_t(source->fieldAsInteger(sf)) : source->fieldAsInt64(sf);
            // Zero is replaced by -2, so no integer yields a GUID made up of zero bytes.
            if (v == 0)
                v = -2;
            GUID g;
            static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
            // The eight bytes of the number fill both halves of the GUID, so equal integers give
            // equal GUIDs. memcpy avoids reading the struct through a pointer of another type.
            std::memcpy(reinterpret_cast<char *>(&g), &v, 8);
            std::memcpy(reinterpret_cast<char *>(&g) + 8, &v, 8);
            target->storeGUID(tf, g);
        } else {
            ktbError(getKTBi18nStr(KTBMsg::OperationDisabledForType), KTBCode::OperationDisabledForType);
        }
        break;
    default: break;
    }
}

// Both records must be non-null, as they are used here to look up the schemas; a position without
// a schema is then ignored by copyFieldValue.
void copyFieldValueAt(CKTBRecord *source, CKTBRecord *target, uint8_t sourcePosition, uint8_t targetPosition)
{
    copyFieldValue(source, target, source->schemaAt(sourcePosition), target->schemaAt(targetPosition));
}

// ---- reference walks ----

namespace {
// Every record of the table whose records hold nested tables of nested, and for each its nested
// table (only targetTable when given).
bool forNestedTables(CKTBTableSchema *nested, CKTBTable *targetTable, const std::function<bool(CKTBTable *)> &visit)
{
    CKTBFieldSchema *owner = nested->ownerFieldSchemaObject();
    bool goOn = true;
    // goOn carries the visitor's last answer out of the lambda: returning it ends the walk over
    // the holders, and the caller learns whether the walk was cut short.
    CKTBRecord::visitTableRecords(owner->tableSchemaObject(), nullptr, [&](CKTBRecord *holder) {
        CKTBTable *table = holder->nestedTable(owner);
        if (table && (!targetTable || table == targetTable))
            goOn = visit(table);
        return goOn;
    });
    return goOn;
}

// Returns false once the visitor asks to stop, which lets forNestedTables end its outer walk too.
// A null table counts as empty. The record count is read again on each round, so records added or
// removed by the visitor affect the loop.
bool visitAllOf(CKTBTable *table, const std::function<bool(CKTBRecord *)> &visitor)
{
    for (int i = 0; table && i < table->recordCount(); ++i)
        if (!visitor(table->recordAt(i)))
            return false;
    return true;
}

// A copy of ref that starts on the schema of the nested table's owner record.
std::unique_ptr<CKTBRefInfo> rebased(CKTBRefInfo *ref, CKTBRecord *holder)
{
    std::unique_ptr<CKTBRefInfo> copy(new CKTBRefInfo);
    copy->setSchema(holder->tableSchema());
    // The steps keep their order and fields; what changes is the schema they start from, since the
    // walk will begin at the holder instead of the nested table.
    for (int32_t i = 0; i < ref->stepCount(); ++i)
        copy->addStep(ref->pathField(i));
    return copy;
}
} // namespace

// Visits the records of targetSchema that ref leads to from the record, limited to targetTable
// when that is given.
void visitRefRecords(CKTBRecord *record, CKTBRefInfo *ref, CKTBTableSchema *targetSchema, CKTBTable *targetTable,
                     std::function<bool(CKTBRecord *)> visitor)
{
    if (!record || !ref || !targetSchema)
        return;
    // A reference without steps to the record's own schema means the record itself, so no walk is
    // needed. The visitor's answer is not used, as there is nothing left to stop.
    if (record->tableSchema() == targetSchema && ref->stepCount() == 0) {
        if (!targetTable || targetTable == record->ownerTable())
            visitor(record);
        return;
    }
    record->walkRefRecords(ref, targetSchema, targetTable, visitor);
}

// The same for a whole table, with the cases tried from near to far: the table's own records, then
// the holder of a nested table, then the target's single table, and last every nested table of the
// target schema. Each case returns, so their order decides which one applies.
void visitTableRefRecords(CKTBTable *table, CKTBRefInfo *ref, CKTBTableSchema *targetSchema, CKTBTable *targetTable,
                          std::function<bool(CKTBRecord *)> visitor)
{
    if (!table || !ref || !targetSchema)
        return;
    if (table->schema() == targetSchema && ref->stepCount() == 0) {
        if (!targetTable || targetTable == table)
            visitAllOf(table, visitor);
        return;
    }
    if (table->tableKind() == tkNestedTable) {
        CKTBRecord *holder = table->ownerRecord();
        // A nested table without an owner record has no starting point, so nothing is visited.
        if (!holder)
            return;
        if (ref->stepCount() > 0) {
            // The copy is owned here and stays alive until the walk, which gets a bare pointer,
            // has returned.
            std::unique_ptr<CKTBRefInfo> copy = rebased(ref, holder);
            holder->walkRefRecords(copy.get(), targetSchema, targetTable, visitor);
        } else if (!targetTable || targetTable == holder->ownerTable()) {
            visitor(holder);
        }
        return;
    }
    // A schema without an owner field belongs to a table that is not nested. Its one table is
    // visited in full, and the steps of ref are not consulted.
    if (!targetSchema->ownerFieldSchemaObject()) {
        CKTBTable *target = targetSchema->tableObject();
        if (!targetTable || targetTable == target)
            visitAllOf(target, visitor);
        return;
    }
    // Reached when the target is nested and the starting table is not: the visitor sees the
    // records of each matching nested table, and its false ends both loops.
    forNestedTables(targetSchema, targetTable, [&](CKTBTable *nested) { return visitAllOf(nested, visitor); });
}

// Hands over tables where visitRefRecords hands over records; a null argument makes it do nothing.
void visitRefTables(CKTBRecord *record, CKTBRefInfo *ref, CKTBTableSchema *targetSchema,
                    std::function<bool(CKTBTable *)> visitor)
{
    if (record && ref && targetSchema)
        record->walkRefTables(ref, targetSchema, visitor);
}

// The table counterpart of visitTableRefRecords, without a filter by target table.
void visitTableRefTables(CKTBTable *table, CKTBRefInfo *ref, CKTBTableSchema *targetSchema,
                         std::function<bool(CKTBTable *)> visitor)
{
    if (!table || !ref || !targetSchema)
        return;
    if (table->schema() == targetSchema && ref->stepCount() == 0) {
        visitor(table);
        return;
    }
    // Tested before the nested case, unlike in visitTableRefRecords: a target that is not nested
    // has one table whatever the starting point, so no holder is needed to find it.
    if (!targetSchema->ownerFieldSchemaObject()) {
        if (CKTBTable *target = targetSchema->tableObject())
            visitor(target);
        return;
    }
    if (table->tableKind() == tkNestedTable) {
        if (CKTBRecord *holder = table->ownerRecord()) {
            // The steps are re-based on the holder's schema for the same reason as in
            // visitTableRefRecords, and the copy must outlive the call below.
            std::unique_ptr<CKTBRefInfo> copy = rebased(ref, holder);
            holder->walkRefTables(copy.get(), targetSchema, visitor);
        }
        return;
    }
    // No starting record narrows the search, so every nested table of the target schema is offered
    // until the visitor returns false.
    forNestedTables(targetSchema, nullptr, visitor);
}
