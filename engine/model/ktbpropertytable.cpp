/*
 * Implements a table that holds a single record and offers that record's fields as if they were
 * its own. The accessors by field name go through propertyRecord, which adds the record when it is
 * missing; references go through referencedRecord, which leaves the table as it is. Setters ask
 * checkModifiable before they touch the record. The schema refuses primary keys, aggregate foreign
 * keys and keys back to the table itself, and the table class builds a table together with its
 * schema.
 */
#include "ktbpropertytable.h"
#include "ki18n.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "kvnexception.h"
#include "kxpinterfaces.h"
#include "ktbfieldinterfaces.h"

namespace {
constexpr const char *kMainKeyNotAllowed = "Main key is not allowed to be defined";
constexpr const char *kAggregateNotAllowed = "Aggregate master table is not allowed to be defined";
constexpr const char *kMasterNameInvalid = "Master table name[%s] invalid";
} // namespace

// Property table

HRESULT CKTBPropTable::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBPropTable) {
        *out = static_cast<IKTBPropTable *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBTable::_QueryInterface(iid, out);
}

// The new schema is complete and referenced before the old one is released, so an exception from
// its construction leaves m_schema as it was.
void CKTBPropTable::createSchema()
{
    CKTBTableSchema *schema = new CKTBPropTableSchema(this);
    schema->AddRef();
    if (m_schema)
        m_schema->Release();
    m_schema = schema;
}

// The scratch table belongs to no collection and is returned with one reference, which the caller
// has to release.
CKTBTable *CKTBPropTable::createScratchTable()
{
    CKTBPropTable *scratch = new CKTBPropTable(nullptr);
    scratch->AddRef();
    scratch->createSchema();
    return scratch;
}

bool CKTBPropTable::enterLoadingFromDesign()
{
    // A record made for the old layout reads nothing of the new one.
    if (m_standby) {
        m_standby->Release();
        m_standby = nullptr;
    }
    const bool result = CKTBTable::enterLoadingFromDesign();
    // Loading may leave the table empty, so its single record is added here. The table takes its
    // own reference on insertion; the one from newRecordChecked is released whether the insertion
    // succeeds or throws.
    if (recordCount() == 0) {
        CKTBRecord *record = newRecordChecked();
        try {
            CKTBTable::insertAt(-1, record);
        } catch (...) {
            record->Release();
            throw;
        }
        record->Release();
    }
    return result;
}

// Only the first record gets in; with one present, the call is answered with an error whatever the
// index.
int32_t CKTBPropTable::insertAt(int32_t index, CKTBRecord *record)
{
    if (recordCount() > 0)
        raise(KTBMsg::InsertIntoAttributeTable, KTBCode::InsertIntoAttributeTable);
    return CKTBTable::insertAt(index, record);
}

// Getters come through here as well as setters, so merely reading a field of an empty table adds
// its record. Use referencedRecord where the record count must not change.
CKTBRecord *CKTBPropTable::propertyRecord()
{
    if (recordCount() > 0)
        return recordAt(0);
    CKTBRecord *record = createRecord();
    try {
        append(record);
    } catch (...) {
        record->Release();
        throw;
    }
    record->Release(); // the table holds it now
    return recordAt(0);
}

CKTBPropTable::~CKTBPropTable()
{
    if (m_standby)
        m_standby->Release();
}

// While the table is empty, the answer is a spare record that is created once, kept in m_standby
// and never inserted, so recordCount stays 0. As soon as the table has a record of its own, that
// one is returned instead.
CKTBRecord *CKTBPropTable::referencedRecord()
{
    if (recordCount() > 0)
        return recordAt(0);
    if (!m_standby) {
        try {
            m_standby = createRecord();
        } catch (const KVNException &) {
            // m_standby is still null here, so the next call tries again. Exceptions of other
            // types pass through to the caller.
            return nullptr;
        }
    }
    return m_standby;
}

// Other tables answer with their first record, or null when they are empty. A null table gives
// null as well, since the cast then yields null and the last line tests for it.
CKTBRecord *ktbPropertyTableRecord(CKTBTable *table)
{
    if (auto *props = dynamic_cast<CKTBPropTable *>(table))
        return props->referencedRecord();
    return table && table->recordCount() > 0 ? table->recordAt(0) : nullptr;
}

IKTBField *CKTBPropTable::findFieldByPath(const QString &path) { return propertyRecord()->fieldByPath(path); }
IKTBField *CKTBPropTable::findField(const QString &name) { return propertyRecord()->findField(name); }
int32_t CKTBPropTable::fieldCount() { return propertyRecord()->fieldCount(); }
IKTBField *CKTBPropTable::fields(int32_t index) { return propertyRecord()->fields(index); }

QString CKTBPropTable::asString(const QString &name) { return propertyRecord()->asString(name); }
// checkModifiable stands before propertyRecord here and in the other setters, so a refused write
// does not add a record to an empty table.
void CKTBPropTable::setAsString(const QString &name, const QString &text)
{
    checkModifiable();
    propertyRecord()->setAsString(name, text);
}

QString CKTBPropTable::asWideString(const QString &name) { return propertyRecord()->asText(name); }
void CKTBPropTable::setAsWideString(const QString &name, const QString &text)
{
    checkModifiable();
    propertyRecord()->setAsText(name, text);
}

double CKTBPropTable::asFloat(const QString &name) { return propertyRecord()->asFloat(name); }
void CKTBPropTable::setAsFloat(const QString &name, double value)
{
    checkModifiable();
    propertyRecord()->setAsFloat(name, value);
}

int32_t CKTBPropTable::asInteger(const QString &name) { return propertyRecord()->asInteger(name); }
void CKTBPropTable::setAsInteger(const QString &name, int32_t value)
{
    checkModifiable();
    propertyRecord()->setAsInteger(name, value);
}

int64_t CKTBPropTable::asInt64(const QString &name) { return propertyRecord()->asInt64(name); }
void CKTBPropTable::setAsInt64(const QString &name, int64_t value)
{
    checkModifiable();
    propertyRecord()->setAsInt64(name, value);
}

uint64_t CKTBPropTable::asUInt64(const QString &name) { return propertyRecord()->asUInt64(name); }
void CKTBPropTable::setAsUInt64(const QString &name, uint64_t value)
{
    checkModifiable();
    propertyRecord()->setAsUInt64(name, value);
}

GUID CKTBPropTable::asGUID(const QString &name) { return propertyRecord()->asGUID(name); }
void CKTBPropTable::setAsGUID(const QString &name, const GUID &value)
{
    checkModifiable();
    propertyRecord()->setAsGUID(name, value);
}

bool CKTBPropTable::asBoolean(const QString &name) { return propertyRecord()->asBoolean(name); }
void CKTBPropTable::setAsBoolean(const QString &name, bool value)
{
    checkModifiable();
    propertyRecord()->setAsBoolean(name, value);
}

QVariant CKTBPropTable::value(const QString &name) { return propertyRecord()->value(name); }
void CKTBPropTable::setValue(const QString &name, const QVariant &value)
{
    checkModifiable();
    propertyRecord()->setValue(name, value);
}

QString CKTBPropTable::expressionText(const QString &name) { return propertyRecord()->expression(name); }
void CKTBPropTable::setExpressionText(const QString &name, const QString &text)
{
    checkModifiable();
    propertyRecord()->setExpression(name, text);
}

IKTBTable *CKTBPropTable::asTable(const QString &path)
{
    IKTBField *field = propertyRecord()->fieldByPath(path);
    if (!field)
        return nullptr;
    // The field was needed only to reach its table, so the reference that came with it is given
    // back before returning.
    IKTBTable *table = field->asTable();
    field->Release();
    return table;
}

bool CKTBPropTable::isNull(const QString &name) { return propertyRecord()->isNull(name); }
void CKTBPropTable::setIsNull(const QString &name, bool value)
{
    checkModifiable();
    propertyRecord()->setIsNull(name, value);
}

bool CKTBPropTable::nullMark(const QString &name) { return propertyRecord()->dataIsNull(name); }
void CKTBPropTable::setNullMark(const QString &name, bool value)
{
    checkModifiable();
    propertyRecord()->setDataIsNull(name, value);
}

bool CKTBPropTable::isInvalid(const QString &name) { return propertyRecord()->isInvalid(name); }

// Property table schema

void CKTBPropTableSchema::checkPrimaryKey()
{
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i)
        if (fieldSchemaAt(i)->fieldKind() == fkPrimaryKey)
            ktbTableSchemaError(getKTBi18nStr(kMainKeyNotAllowed), this, 5044);
}

// Fields other than foreign keys pass, as do keys without a master table name and schemas without
// an owner table. The aggregate test comes first, so an aggregate key to the table itself is
// reported with 5046, not 8032.
void CKTBPropTableSchema::checkForeignKey(CKTBFieldSchema *field)
{
    auto *key = dynamic_cast<CKTBForeignKeyFieldSchema *>(field);
    if (!key)
        return;
    if (key->aggregate())
        ktbTableSchemaError(getKTBi18nStr(kAggregateNotAllowed), this, 5046);
    const QString master = key->masterTableName().trimmed();
    if (!master.isEmpty() && owner() && owner()->isOwnName(master))
        ktbTableSchemaErrorFmt(getKTBi18nStr(kMasterNameInvalid), master, this, 8032);
}

void CKTBPropTableSchema::compileLists(bool flag)
{
    // A key to the table itself would fail its own resolution first (the table has no
    // primary key), hiding the reason; refuse it before the keys resolve.
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = fieldSchemaAt(i);
        if (field->fieldKind() != fkForeignKey)
            continue;
        auto *key = dynamic_cast<CKTBForeignKeyFieldSchema *>(field);
        const QString master = key ? key->masterTableName().trimmed() : QString();
        // Only a key to the table itself is checked this early; the remaining keys are left to
        // beforeCompile.
        if (!master.isEmpty() && owner() && owner()->isOwnName(master))
            checkForeignKey(field);
    }
    CKTBTableSchema::compileLists(flag);
}

// Goes over the whole list of foreign keys, and so also catches an aggregate key to another table,
// which compileLists lets pass.
void CKTBPropTableSchema::beforeCompile()
{
    CKTBTableSchema::beforeCompile();
    for (CKTBFieldSchema *field : foreignKeyFields())
        checkForeignKey(field);
}

// Property table class

CKTBTable *CKTBPropTableClass::createTable(CKTBTables *owner, IKXPEngine *, CKTBTableSchema *)
{
    CKTBPropTable *table = new CKTBPropTable(owner);
    // This temporary reference keeps the table alive while createSchema hands it to its schema. On
    // failure Release gives the table up. On success doRelease takes the reference back and the
    // table is still returned, so unlike with createScratchTable the caller gets no reference of
    // its own.
    table->doAddRef();
    try {
        table->createSchema();
    } catch (...) {
        table->Release();
        throw;
    }
    table->doRelease();
    return table;
}
