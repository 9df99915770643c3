/*
 * Implements a field that refers to another table's primary key by table name. Setters only store
 * the name and options; resolve turns the name into a table schema and checks that its key has the
 * same data type. Compile and both rename handlers work from that resolved pointer and do nothing
 * of their own while it is null, so resolve has to run before them. Changing the master's name
 * alone leaves the pointer as it was until the next resolve.
 */
#include "ktbforeignkeyschema.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbdatabase.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbtableschema.h"

namespace {
constexpr const char *kKeyTypeInvalid = "Data type of foreign key field [%s] valid";
constexpr const char *kMasterNameNull = "Master table name cannot be null";
constexpr const char *kMasterNameInvalid = "Master table name[%s] invalid";
constexpr const char *kMasterNoKey = "Table[%s] has no main key; cannot be defined as master table";
constexpr const char *kKeyTypeDiffers =
    "The foreign key [%s] has different data type with The Main table [%s]`s foreign key field [%s]";
const QString kS = QStringLiteral("%s");
} // namespace

// Uses storeDataType because it sets the type together with its value category and storage size
// while skipping the checks that setDataType makes.
CKTBForeignKeyFieldSchema::CKTBForeignKeyFieldSchema(CKTBSchemaDefs *list)
    : KTBFieldSchemaFacet<IKTBForeignKeyFieldSchema, CKTBDataFieldSchema>(list)
{
    storeDataType(dtLongInt);
    m_precision = 0;
}

HRESULT CKTBForeignKeyFieldSchema::_QueryInterface(REFIID iid, void **out)
{
    // The cast selects the interface's own subobject, and the AddRef gives the caller a reference
    // it must release.
    if (iid == IID_IKTBForeignKeyFieldSchema) {
        *out = static_cast<IKTBForeignKeyFieldSchema *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBDataFieldSchema::_QueryInterface(iid, out);
}

// Accepts four types: string, long integer, GUID and unsigned 64-bit. A dtInt64 request is turned
// into dtUInt64 before the test, so it passes and dataType() later answers dtUInt64.
void CKTBForeignKeyFieldSchema::setDataType(int32_t value)
{
    int32_t type = value == dtInt64 ? dtUInt64 : value;
    if (type != dtString && type != dtLongInt && type != dtGUID && type != dtUInt64)
        ktbFieldSchemaError(format(getKTBi18nStr(kKeyTypeInvalid), m_fieldName, kS), self(), KTBCode::Unnumbered);
    CKTBDataFieldSchema::setDataType(type);
}

void CKTBForeignKeyFieldSchema::setIsUnique(bool value)
{
    checkDesignPeriod();
    m_isUnique = value;
    changed();
}

// Makes no design-period check of its own, unlike setIsUnique.
void CKTBForeignKeyFieldSchema::setIsUniqueErrMsg(const QString &value)
{
    m_isUniqueErrMsg = value.trimmed();
    changed();
}

void CKTBForeignKeyFieldSchema::setConstraintErrMsg(const QString &value)
{
    m_constraintErrMsg = value.trimmed();
    changed();
}

void CKTBForeignKeyFieldSchema::setMasterTableName(const QString &value)
{
    checkDesignPeriod();
    m_masterTableName = value.trimmed();
    changed();
}

void CKTBForeignKeyFieldSchema::setAggregate(bool value)
{
    checkDesignPeriod();
    m_aggregate = value;
    changed();
}

void CKTBForeignKeyFieldSchema::setRelationship(int32_t value)
{
    checkDesignPeriod();
    m_relationship = value;
    changed();
}

// Returns a counted reference, or null before a successful resolve. Callers that only need to look
// at the master can use masterTableSchemaObject, which lends it uncounted.
IKTBTableSchema *CKTBForeignKeyFieldSchema::masterTableSchema()
{
    if (m_masterTableSchema)
        m_masterTableSchema->AddRef();
    return m_masterTableSchema;
}

void CKTBForeignKeyFieldSchema::resolve(bool flag)
{
    CKTBDataFieldSchema::resolve(flag);
    if (!flag)
        resolveMaster();
}

// Each failed check must leave through ktbFieldSchemaError, since the lines after it use the
// master and its key without testing them again.
void CKTBForeignKeyFieldSchema::resolveMaster()
{
    CKTBFieldSchema *me = self();
    const QString name = m_masterTableName.trimmed();
    if (name.isEmpty())
        ktbFieldSchemaError(getKTBi18nStr(kMasterNameNull), me, 8031);
    CKTBTableSchema *schema = tableSchemaObject();
    CKTBTableSchemaOwner *owner = schema ? schema->owner() : nullptr;
    CKTBTableSchema *master = nullptr;
    if (owner) {
        if (!name.contains(QLatin1Char('.'))) {
            master = owner->findTableSchema(QString(), name);
        } else {
            QStringList steps = CKTBTableSchema::splitPath(name);
            QString databaseName;
            // A leading step that names a database is consumed first, so it wins over a table of
            // the same name. With a database Sales, "Sales.Orders" leaves one step and finds
            // Orders there; without one, both steps remain and Sales is taken as the holding
            // table.
            if (owner->hasDatabase(steps.first()))
                databaseName = steps.takeFirst();
            if (steps.size() == 1) {
                master = owner->findTableSchema(databaseName, steps.first());
            } else if (steps.size() == 2) {
                // A nested table's key to its own rows: holding table and nested-table field.
                CKTBTableSchema *holder = owner->findTableSchema(databaseName, steps.first());
                // The two-step form is accepted only when this schema is itself the nested table
                // held by that field, matched by field name or non-empty alias. The master is then
                // this schema, not the holder.
                CKTBFieldSchema *nestedField = schema->ownerFieldSchemaObject();
                if (holder && nestedField && nestedField->tableSchemaObject() == holder &&
                    (nestedField->fieldName().compare(steps.at(1), Qt::CaseInsensitive) == 0 ||
                     (!nestedField->aliasName().isEmpty() &&
                      nestedField->aliasName().compare(steps.at(1), Qt::CaseInsensitive) == 0)))
                    master = schema;
            }
        }
    }
    // A nested table's key to its own rows may also name the table by its whole path, as older
    // documents do for nested tables at any depth.
    if (!master && schema && schema->ownerFieldSchemaObject()) {
        const QString own = schema->name();
        const QString space = schema->nameSpace();
        if (name.compare(own, Qt::CaseInsensitive) == 0 ||
            (!space.isEmpty() && name.compare(space + QLatin1Char(':') + own, Qt::CaseInsensitive) == 0))
            master = schema;
    }
    if (!master)
        ktbFieldSchemaError(format(getKTBi18nStr(kMasterNameInvalid), m_masterTableName, kS), me, 8032);
    CKTBFieldSchema *key = master->primaryKeyFieldSchema();
    if (!key)
        ktbFieldSchemaError(format(getKTBi18nStr(kMasterNoKey), m_masterTableName, kS), me, 8033);
    if (key->dataType() != dataType()) {
        QString message = getKTBi18nStr(kKeyTypeDiffers);
        message = format(message, m_fieldName, kS);
        message = format(message, m_masterTableName, kS);
        message = format(message, key->fieldName(), kS);
        ktbFieldSchemaError(message, me, 8039);
    }
    // Assigned only after every check has passed, so a failed resolve keeps the previous value. No
    // reference is added here.
    m_masterTableSchema = master;
}

void CKTBForeignKeyFieldSchema::compile()
{
    CKTBDataFieldSchema::compile();
    CKTBTableSchema *schema = tableSchemaObject();
    // A key to its own table is left out, so a table is not listed as referencing itself.
    if (schema && m_masterTableSchema && m_masterTableSchema != schema)
        schema->referencedTables().insert(m_masterTableSchema);
}

// Copies the master's name but not the resolved pointer, so this key must be resolved in its own
// schema.
void CKTBForeignKeyFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    CKTBDataFieldSchema::assignFrom(other);
    auto *key = dynamic_cast<CKTBForeignKeyFieldSchema *>(other);
    if (!key || key == this)
        return;
    m_isUnique = key->m_isUnique;
    m_isUniqueErrMsg = key->m_isUniqueErrMsg;
    m_aggregate = key->m_aggregate;
    m_relationship = key->m_relationship;
    m_masterTableName = key->m_masterTableName;
    m_constraintErrMsg = key->m_constraintErrMsg;
}

void CKTBForeignKeyFieldSchema::fieldRenamed(CKTBTableSchema *schema, const QString &oldName,
                                             const QString &newName)
{
    CKTBDataFieldSchema::fieldRenamed(schema, oldName, newName);
    // The key follows a rename of its master's primary key when it carries the same name.
    if (!schema || schema != m_masterTableSchema)
        return;
    CKTBFieldSchema *key = schema->primaryKeyFieldSchema();
    // Testing both names makes this work whether the master's key already carries the new name or
    // still the old one. If ID becomes CustomerID, a foreign key called ID follows, while one
    // called CustID stays.
    const bool wasKey = key && (key->fieldName().compare(oldName, Qt::CaseInsensitive) == 0 ||
                                key->fieldName().compare(newName, Qt::CaseInsensitive) == 0);
    if (wasKey && m_fieldName.compare(oldName, Qt::CaseInsensitive) == 0)
        rename(newName);
}

void CKTBForeignKeyFieldSchema::tableRenamed(const QString &oldName, const QString &newName)
{
    CKTBDataFieldSchema::tableRenamed(oldName, newName);
    CKTBTableSchema *master = m_masterTableSchema;
    if (!master)
        return;
    QString tail = m_masterTableName;
    // Only the part after the last dot is compared, so "Sales.Orders" matches a rename of Orders.
    const int dot = tail.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        tail = tail.mid(dot + 1);
    if (tail.compare(oldName, Qt::CaseInsensitive) != 0 && master->name().compare(oldName, Qt::CaseInsensitive) != 0)
        return;
    CKTBTableSchema *own = tableSchemaObject();
    // Within one database the bare new name is enough; otherwise the master's database name is put
    // in front so that resolve still finds it.
    if (own && master->database() == own->database())
        m_masterTableName = newName;
    else
        m_masterTableName = joinQualifiedName(master->database() ? master->database()->name() : QString(), newName);
}

CKTBFieldSchema *createForeignKeyFieldSchema(CKTBSchemaDefs *list) { return new CKTBForeignKeyFieldSchema(list); }
