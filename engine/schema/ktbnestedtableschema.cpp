/*
 * Gives a table field a whole table schema as its value, so tables can nest. The field object
 * creates and owns the inner schema and is also its owner object, so lookups of databases, tables,
 * model and context made by the inner schema go to the field, which passes them to the owner of
 * the table schema holding it. The inner schema keeps a plain pointer back to the field and takes
 * its names from there and its catalog, namespace and table from the holding schema. Compile,
 * resolve, assign and rename steps on the field are carried on into the inner schema.
 */
#include "ktbnestedtableschema.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"

namespace {
constexpr const char *kFieldNameConflict = "Field name[%s] conflicts with table name of nested table";
constexpr const char *kFieldAliasConflict = "Field alias[%s] conflicts with table name of nested table";
const QString kS = QStringLiteral("%s");
} // namespace

// Nested-table field schema

CKTBNestedTableFieldSchema::CKTBNestedTableFieldSchema(CKTBSchemaDefs *list)
    : KTBFieldSchemaFacet<CKTBNestedTableFieldSchemaPart, CKTBNestedTableFieldSchemaCore>(list)
{
    m_nestedSchema = new CKTBNestedTableSchema(this);
    // This reference is the field's own and is given back in the destructor.
    m_nestedSchema->AddRef();
    storeDataType(dtTable);
    m_valueCategory = 6;
}

CKTBNestedTableFieldSchema::~CKTBNestedTableFieldSchema()
{
    if (m_nestedSchema) {
        m_nestedSchema->Release();
        m_nestedSchema = nullptr;
    }
}

HRESULT CKTBNestedTableFieldSchema::_QueryInterface(REFIID iid, void **out)
{
    // Only this interface is answered here; other ids go to the base class. The pointer handed out
    // carries a reference for the caller.
    if (iid == IID_IKTBNestedTableFieldSchema) {
        *out = static_cast<IKTBNestedTableFieldSchema *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBFieldSchema::_QueryInterface(iid, out);
}

// No reference is added, unlike nestedTableSchemaInterface(), whose caller must release the
// result.
CKTBTableSchema *CKTBNestedTableFieldSchema::nestedTableSchemaObject() const { return m_nestedSchema; }

IKTBTableSchema *CKTBNestedTableFieldSchema::nestedTableSchemaInterface()
{
    IKTBTableSchema *schema = m_nestedSchema;
    schema->AddRef();
    return schema;
}

IKTBTableSchema *CKTBNestedTableFieldSchema::tableSchema() { return nestedTableSchemaInterface(); }

// Null while the field has no holding table schema; the lookups below then answer false or null.
// If the holder is itself a nested schema, its owner is the outer nested field, so a lookup climbs
// one level per call.
CKTBTableSchemaOwner *CKTBNestedTableFieldSchema::holderOwner() const
{
    CKTBTableSchema *holder = tableSchemaObject();
    return holder ? holder->owner() : nullptr;
}

bool CKTBNestedTableFieldSchema::isDatabaseName(const QString &name)
{
    CKTBTableSchemaOwner *owner = holderOwner();
    return owner ? owner->isDatabaseName(name) : false;
}

bool CKTBNestedTableFieldSchema::hasDatabase(const QString &name)
{
    CKTBTableSchemaOwner *owner = holderOwner();
    return owner ? owner->hasDatabase(name) : false;
}

// An empty name counts as the field's own. With field name "Lines" and alias "Items", "LINES" and
// "items" match too, while an empty alias is never compared.
bool CKTBNestedTableFieldSchema::isOwnName(const QString &name)
{
    if (name.isEmpty())
        return true;
    if (name.compare(m_fieldName, Qt::CaseInsensitive) == 0)
        return true;
    return !m_aliasName.isEmpty() && name.compare(m_aliasName, Qt::CaseInsensitive) == 0;
}

CKTBDatabase *CKTBNestedTableFieldSchema::database()
{
    CKTBTableSchema *holder = tableSchemaObject();
    return holder ? holder->database() : nullptr;
}

CKTBModel *CKTBNestedTableFieldSchema::model()
{
    CKTBTableSchemaOwner *owner = holderOwner();
    return owner ? owner->model() : nullptr;
}

CKTBDatabase *CKTBNestedTableFieldSchema::findDatabase(const QString &name)
{
    CKTBTableSchemaOwner *owner = holderOwner();
    return owner ? owner->findDatabase(name) : nullptr;
}

CKTBTableSchema *CKTBNestedTableFieldSchema::findTableSchema(const QString &databaseName, const QString &tableName)
{
    CKTBTableSchemaOwner *owner = holderOwner();
    return owner ? owner->findTableSchema(databaseName, tableName) : nullptr;
}

CKTBContext *CKTBNestedTableFieldSchema::contextObject()
{
    CKTBTableSchemaOwner *owner = holderOwner();
    return owner ? owner->contextObject() : nullptr;
}

void CKTBNestedTableFieldSchema::compile()
{
    CKTBFieldSchema::compile();
    CKTBFieldSchema *self = this;
    // The search uses an empty database name and goes through the holder's owner, so a field
    // without a holder finds nothing and reports no conflict.
    if (findTableSchema(QString(), m_fieldName))
        ktbFieldSchemaError(format(getKTBi18nStr(kFieldNameConflict), m_fieldName, kS), self, 8034);
    if (!m_aliasName.isEmpty() && findTableSchema(QString(), m_aliasName))
        ktbFieldSchemaError(format(getKTBi18nStr(kFieldAliasConflict), m_aliasName, kS), self, 8035);
    m_nestedSchema->compileNested();
}

void CKTBNestedTableFieldSchema::resolve(bool flag)
{
    CKTBFieldSchema::resolve(flag);
    m_nestedSchema->compileLists(flag);
}

void CKTBNestedTableFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    CKTBFieldSchema::assignFrom(other);
    // The base copy wrote the other's data type; this kind keeps its own.
    storeDataType(dtTable);
    m_valueCategory = 6;
    // A source of another field kind has no inner schema to copy, so only the base attributes are
    // taken over and the present inner schema stays. Assigning to itself also stops here.
    auto *source = dynamic_cast<CKTBNestedTableFieldSchema *>(other);
    if (!source || source == this)
        return;
    m_nestedSchema->assign(static_cast<IKTBTableSchema *>(source->m_nestedSchema));
}

void CKTBNestedTableFieldSchema::rememberName()
{
    CKTBFieldSchema::rememberName();
    m_nestedSchema->saveOldFieldNames();
}

void CKTBNestedTableFieldSchema::forgetName()
{
    CKTBFieldSchema::forgetName();
    m_nestedSchema->clearOldFieldNames();
}

void CKTBNestedTableFieldSchema::modeChanged(int32_t mode) { m_nestedSchema->setMode(mode); }

void CKTBNestedTableFieldSchema::fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName)
{
    m_nestedSchema->fieldRenamed(schema, oldName, newName);
}

void CKTBNestedTableFieldSchema::tableRenamed(const QString &oldName, const QString &newName)
{
    m_nestedSchema->tableRenamed(oldName, newName);
}

CKTBFieldSchema *createNestedTableFieldSchema(CKTBSchemaDefs *list) { return new CKTBNestedTableFieldSchema(list); }

// Nested table schema

CKTBNestedTableSchema::CKTBNestedTableSchema(CKTBNestedTableFieldSchema *holder)
    : CKTBTableSchema(static_cast<CKTBTableSchemaOwner *>(holder)), m_holder(holder)
{
}

CKTBTableSchema *CKTBNestedTableSchema::holdingSchema() const { return m_holder->tableSchemaObject(); }

QString CKTBNestedTableSchema::nameSpace()
{
    CKTBTableSchema *p = holdingSchema();
    return p ? p->nameSpace() : QString();
}

// The path is built recursively: field "Lines" in table "Orders" gives "Orders.Lines", and a
// nested field "Taxes" within that gives "Orders.Lines.Taxes". Without a holder it is the field
// name alone.
QString CKTBNestedTableSchema::name()
{
    CKTBTableSchema *p = holdingSchema();
    const QString field = m_holder->fieldName();
    return p ? p->name() + QLatin1Char('.') + field : field;
}

// The alias is the holder's field name, not the field's own alias, so it is the last part of
// name().
QString CKTBNestedTableSchema::aliasName() { return m_holder->fieldName(); }

QString CKTBNestedTableSchema::displayName() { return m_holder->displayName(); }

QString CKTBNestedTableSchema::catalog()
{
    CKTBTableSchema *p = holdingSchema();
    return p ? p->catalog() : QString();
}

bool CKTBNestedTableSchema::commandEnable()
{
    CKTBTableSchema *p = holdingSchema();
    return p ? p->commandEnable() : CKTBTableSchema::commandEnable();
}

// A nested schema has no table of its own; it answers with its holder's, through several levels if
// need be.
CKTBTable *CKTBNestedTableSchema::tableObject()
{
    CKTBTableSchema *p = holdingSchema();
    return p ? p->tableObject() : nullptr;
}

IKTBTable *CKTBNestedTableSchema::table()
{
    CKTBTable *t = tableObject();
    if (!t)
        return nullptr;
    IKTBTable *result = t;
    result->AddRef();
    return result;
}

// The caller receives a reference and must release it.
IKTBFieldSchema *CKTBNestedTableSchema::ownerFieldSchema()
{
    IKTBFieldSchema *field = static_cast<CKTBFieldSchema *>(m_holder);
    field->AddRef();
    return field;
}
