/*
 * Holds the definition of one table and takes it through its periods: mode 0 for design, then the
 * compiled modes 1 and 2. Setters call checkDesignPeriod first and changed last, so edits are
 * refused once the schema is compiled. setMode drives the rest: it compiles expressions, rules and
 * the record layout, and on entering mode 2 registers this schema with its masters and friend
 * tables. Leaving a mode undoes these steps in reverse. Field lists, index lists and caches are
 * shared state that the compile steps fill in a fixed order.
 */
#include "ktbtableschema.h"
#include <atomic>
#include "kconvert.h"
#include "ki18n.h"
#include "ktbdefinitionlists.h"
#include "ktbeventcontainers.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbconditionparser.h"
#include "ktbconstants.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbrefchecks.h"
#include "ktbruledefs.h"
#include "ktbsymbolrefs.h"
#include "ktbmodelparser.h"
#include "ktbparserfactory.h"
#include "ktbnames.h"
#include "ktbschemalists.h"
#include "ktbtable.h"
#include <algorithm>
#include <memory>

namespace {
constexpr const char *kMasterKeyUnique = "Master key field is unique";
constexpr const char *kMasterKeyNotDefined = "Master key not defined";
constexpr const char *kInvalidKeyStart =
    "Invalid start value[%d] of master key ID; start value must be equal to or greater than 0";
constexpr const char *kFieldNotDefined = "Field not defined";
constexpr const char *kExpressionEmpty = "\u65e0\u6548\u8868\u8fbe\u5f0f\uff0c\u8868\u8fbe\u5f0f\u4e0d\u80fd\u4e3a\u7a7a";

QString unifyLineBreaks(QString text)
{
    // CR LF has to be replaced first; replacing LF first would turn it into two CRs. "a\r\nb\nc"
    // becomes "a\rb\rc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

// Splits "space : name" at the first ':'; without one the name space is empty.
void splitFullName(const QString &text, QString &nameSpace, QString &name)
{
    const QString trimmed = text.trimmed();
    // Further colons stay in the name: " s : a:b " gives name space "s" and name "a:b".
    const int colon = trimmed.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        nameSpace.clear();
        name = trimmed;
    } else {
        nameSpace = trimmed.left(colon).trimmed();
        name = trimmed.mid(colon + 1).trimmed();
    }
}

// Takes out one occurrence and accepts a missing item, which unlinkMasters relies on when a
// master's list no longer has the entry.
template <class T> void removeFirst(std::vector<T> &items, const T &item)
{
    auto it = std::find(items.begin(), items.end(), item);
    if (it != items.end())
        items.erase(it);
}
} // namespace

void CKTBTableSchemaExtPropDefs::beforeChange()
{
    // Property definitions without an owner can be changed at any time; otherwise the table
    // schema's mode decides, and a refusal raises before the change.
    if (m_owner)
        m_owner->checkDesignPeriod();
}

// The schema holds one count on each child object, given back in releaseMembers.
// m_paramMacroFields is the exception: it is owned outright and deleted there, so a new member
// needs the matching line in the right style.
CKTBTableSchema::CKTBTableSchema(CKTBTableSchemaOwner *owner) : m_owner(owner)
{
    m_extPropDefs = new CKTBTableSchemaExtPropDefs(this);
    m_extPropDefs->AddRef();
    m_fieldSchemas = new CKTBFieldSchemas(this);
    m_fieldSchemas->AddRef();
    m_constDefs = new CKTBTableConstDefs(this);
    m_constDefs->AddRef();
    m_customMacroDefs = new CKTBCustomMacroDefs(this);
    m_customMacroDefs->AddRef();
    m_keyValueMacroSchema = new CKTBKeyValueMacroSchema(this);
    m_keyValueMacroSchema->AddRef();
    m_insertRuleDefs = new CKTBRuleDefs(this);
    m_insertRuleDefs->AddRef();
    m_deleteRuleDefs = new CKTBRuleDefs(this);
    m_deleteRuleDefs->AddRef();
    m_moveRuleDefs = new CKTBRuleDefs(this);
    m_moveRuleDefs->AddRef();
    m_modifyRuleDefs = new CKTBModifyRuleDefs(this);
    m_modifyRuleDefs->AddRef();
    m_readonlyRuleDefs = new CKTBReadonlyRuleDefs(this);
    m_readonlyRuleDefs->AddRef();
    m_paramMacroFields = new CKTBFieldSchemaObjectList(false);
    m_recordEvents = new CKTBRecordEventContainer();
    m_recordEvents->AddRef();
    m_fieldEvents = new CKTBFieldEventContainer();
    m_fieldEvents->AddRef();
}

CKTBTableSchema::~CKTBTableSchema()
{
    // uncompile still walks the fields and macro definitions, so it has to run before
    // releaseMembers lets them go.
    uncompile();
    releaseMembers();
    m_owner = nullptr;
}

void CKTBTableSchema::releaseMembers()
{
    kSafeRelease(m_fieldEvents);
    kSafeRelease(m_recordEvents);
    kSafeRelease(m_extPropDefs);
    kSafeRelease(m_constDefs);
    kSafeRelease(m_keyValueMacroSchema);
    kSafeRelease(m_customMacroDefs);
    kSafeRelease(m_fieldSchemas);
    kSafeRelease(m_insertRuleDefs);
    kSafeRelease(m_deleteRuleDefs);
    kSafeRelease(m_moveRuleDefs);
    kSafeRelease(m_modifyRuleDefs);
    kSafeRelease(m_readonlyRuleDefs);
    // These vectors hold plain pointers, so emptying them releases nothing.
    m_referencedTables.clear();
    m_foreignKeys.clear();
    m_selfForeignKeys.clear();
    m_detailForeignKeys.clear();
    delete m_paramMacroFields;
    m_paramMacroFields = nullptr;
    kSafeRelease(m_masterTableSchemas);
    delete m_referencingSchemas;
    m_referencingSchemas = nullptr;
    clearFriendTables();
}

HRESULT CKTBTableSchema::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBTableSchema) {
        *out = static_cast<IKTBTableSchema *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBTableSchema::checkDesignPeriod()
{
    // Mode 0 is the design period. The setters call this before they touch a member, so a refused
    // change leaves the schema as it was.
    if (m_mode != 0)
        ktbTableSchemaError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), this, KTBCode::DesignPeriodOnly);
}

// Names

void CKTBTableSchema::setNameSpace(const QString &value)
{
    checkDesignPeriod();
    const QString text = value.trimmed();
    if (!text.isEmpty()) {
        try {
            checkIdentifier(text, QString::fromLatin1(KTBMsg::NameSpace));
        } catch (const KTBException &e) {
            // The check's message is raised again as an error of this schema, so the caller learns
            // which table it concerns. An empty name space skips the check and is allowed.
            ktbTableSchemaError(e.message(), this, KTBCode::Unnumbered);
        }
    }
    m_nameSpace = text;
    changed();
}

void CKTBTableSchema::setName(const QString &value)
{
    checkDesignPeriod();
    const QString text = value.trimmed();
    if (!text.isEmpty()) {
        try {
            checkName(text, QString::fromLatin1(KTBMsg::TableName));
        } catch (const KTBException &e) {
            ktbTableSchemaError(e.message(), this, KTBCode::Unnumbered);
        }
    }
    m_name = text;
    changed();
}

QString CKTBTableSchema::fullName()
{
    // through the virtual getters: a nested schema derives both parts
    const QString space = nameSpace();
    return space.isEmpty() ? name() : space + QLatin1Char(':') + name();
}

void CKTBTableSchema::setFullName(const QString &value)
{
    QString space, name;
    splitFullName(value, space, name);
    const QString oldSpace = m_nameSpace;
    // The parts are set one after the other so that each passes its own check. A text without ':'
    // clears the name space. When setName then refuses the name, the old name space is put back
    // directly, without another check.
    setNameSpace(space);
    try {
        setName(name);
    } catch (...) {
        m_nameSpace = oldSpace; // a failed setter leaves both parts as they were
        throw;
    }
}

void CKTBTableSchema::setAliasName(const QString &value)
{
    checkDesignPeriod();
    const QString text = value.trimmed();
    if (!text.isEmpty()) {
        try {
            checkIdentifier(text, QString::fromLatin1(KTBMsg::TableAlias));
        } catch (const KTBException &e) {
            ktbTableSchemaError(e.message(), this, KTBCode::Unnumbered);
        }
    }
    m_aliasName = text;
    changed();
}

QString CKTBTableSchema::fullAliasName()
{
    // A schema without an alias has no full alias either, even when it has a name space.
    if (m_aliasName.isEmpty())
        return QString();
    return m_nameSpace.isEmpty() ? m_aliasName : m_nameSpace + QLatin1Char(':') + m_aliasName;
}

void CKTBTableSchema::setFullAliasName(const QString &value)
{
    QString space, alias;
    splitFullName(value, space, alias);
    const QString oldSpace = m_nameSpace;
    // Alias and name share one name space, so setting "s:a" here also changes what fullName
    // returns, and an alias without ':' clears the name space for both.
    setNameSpace(space);
    try {
        setAliasName(alias);
    } catch (...) {
        m_nameSpace = oldSpace;
        throw;
    }
}

void CKTBTableSchema::setDisplayName(const QString &value)
{
    checkDesignPeriod();
    const QString text = value.trimmed();
    checkStringLength(text);
    m_displayName = text;
    changed();
}

void CKTBTableSchema::setCatalog(const QString &value)
{
    checkDesignPeriod();
    const QString text = value.trimmed();
    checkStringLength(text);
    m_catalog = text;
    changed();
}

void CKTBTableSchema::setRemark(const QString &value)
{
    checkDesignPeriod();
    // Trimmed before the line breaks are unified, so breaks at either end are dropped. setExtData,
    // in contrast, keeps surrounding blanks.
    m_remark = unifyLineBreaks(value.trimmed());
    changed();
}

void CKTBTableSchema::setExtData(const QString &value)
{
    checkDesignPeriod();
    static const QStringList lineBreaksOnly = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\n\n"),
                                               QStringLiteral("\r\r"), QStringLiteral("\r")};
    // A value of nothing but one or two line breaks counts as empty. The size test spares long
    // texts the list search, since the longest entry has two characters. Other values keep their
    // content with breaks unified to CR.
    if (value.size() <= 2 && lineBreaksOnly.contains(value))
        m_extData.clear();
    else
        m_extData = unifyLineBreaks(value);
    changed();
}

IKTBExtPropDefs *CKTBTableSchema::extPropDefs()
{
    // The added reference is the caller's to release; the same holds for the other getters here
    // that return an interface pointer.
    m_extPropDefs->AddRef();
    return m_extPropDefs;
}

void CKTBTableSchema::setCommandEnable(bool value)
{
    checkDesignPeriod();
    m_commandEnable = value;
    changed();
}

void CKTBTableSchema::setApplyUpdateEnabled(bool value)
{
    checkDesignPeriod();
    m_applyUpdateEnabled = value;
    changed();
}

void CKTBTableSchema::setKeyValueMacroFriendTableNames(const QString &value)
{
    checkDesignPeriod();
    m_keyValueMacroFriendTableNames = value.trimmed();
    changed();
}

void CKTBTableSchema::setRowRefEnable(bool value)
{
    checkDesignPeriod();
    m_rowRefEnable = value;
    changed();
}

// Primary key

CKTBFieldSchema *CKTBTableSchema::firstPrimaryKeyField() const
{
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        if (field->fieldKind() == fkPrimaryKey)
            return field;
    }
    return nullptr;
}

void CKTBTableSchema::checkPrimaryKey()
{
    // A layout copy keeps the records of a schema that passed its own kind's check (a temporary
    // table's may have no key), which this check would refuse.
    if (m_layoutOnly) {
        m_primaryKeyCache = firstPrimaryKeyField();
        return;
    }
    // Emptied before the search, so an error below does not leave an older key in the cache.
    m_primaryKeyCache = nullptr;
    CKTBFieldSchema *key = nullptr;
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        if (field->fieldKind() != fkPrimaryKey)
            continue;
        // The loop goes on after the first key just to catch a second one; no key at all is an
        // error as well. firstPrimaryKeyField makes neither check.
        if (key)
            ktbTableSchemaError(getKTBi18nStr(kMasterKeyUnique), this, 5008);
        key = field;
    }
    if (!key)
        ktbTableSchemaError(getKTBi18nStr(kMasterKeyNotDefined), this, 5043);
    m_primaryKeyCache = key;
}

CKTBFieldSchema *CKTBTableSchema::primaryKeyFieldSchema()
{
    // The cache is trusted outside the design period. While setMode is still compiling, m_mode is
    // 0, so callers get a fresh search through the fields.
    return m_mode != 0 ? m_primaryKeyCache : firstPrimaryKeyField();
}

QString CKTBTableSchema::primaryKeyFieldName()
{
    CKTBFieldSchema *key = primaryKeyFieldSchema();
    return key ? key->fieldName() : QString();
}

int32_t CKTBTableSchema::primaryKeyFieldIndex()
{
    CKTBFieldSchema *key = primaryKeyFieldSchema();
    return key ? key->index() : -1;
}

// Answers the start value of the key and brings the stored value into the type of the key field.
// The result is written back to m_primaryKeyMinVal, so a GUID created on the first read is the one
// returned later. In the design period a missing or second key raises through checkPrimaryKey.
QVariant CKTBTableSchema::primaryKeyMinVal()
{
    CKTBFieldSchema *key = m_primaryKeyCache;
    if (!key || m_mode == 0) {
        // In the design period the fields may still change, so the check's result is used
        // here but not kept.
        checkPrimaryKey();
        key = m_primaryKeyCache;
        if (m_mode == 0)
            m_primaryKeyCache = nullptr;
    }
    if (tableKind() != tkPropTable && key) {
        const int32_t category = key->valueCategory();
        QVariant &v = m_primaryKeyMinVal;
        const bool isGuid = v.isValid() && variantTypeIsGUID(v.userType());
        // Nothing stored yet: whole-number keys start at 0, text and GUID keys get a new GUID.
        if (!v.isValid()) {
            if (category == dcInteger)
                v = QVariant(int32_t(0));
            else if (category == dcInt64)
                v = QVariant(qulonglong(0));
            else if (category == dcText)
                v = QVariant(createGUIDStr()); // kept as text, so later reads keep it
            else if (category == dcGUID)
                v = GUIDToVariant(createGUID());
        } else if (category == dcGUID) {
            // A stored value that is no GUID cannot be converted, so a new one replaces it.
            if (!isGuid)
                v = GUIDToVariant(createGUID());
        } else if (category == dcInt64) {
            // Numbers are converted, not replaced: a stored int 5 becomes 5 as an unsigned 64-bit
            // value when the key is a 64-bit field.
            if (v.userType() != QMetaType::ULongLong)
                v = QVariant(v.toULongLong());
        } else if (category == dcInteger) {
            if (v.userType() != QMetaType::Int)
                v = QVariant(v.toInt());
        } else if (category == dcText) {
            // A stored GUID keeps its identity and is turned into its text; a number such as 5 is
            // replaced by a new GUID text. A value that is already text stays.
            if (v.userType() != QMetaType::QString)
                v = QVariant(isGuid ? GUIDToStr(variantToGUID(v)) : createGUIDStr());
        }
    }
    // Reached without a value when there is no key, the table is a property table, or the key's
    // category is none of the four above.
    if (!m_primaryKeyMinVal.isValid())
        m_primaryKeyMinVal = QVariant(int32_t(0));
    return m_primaryKeyMinVal;
}

// Text that is no number reads as 0 here; use primaryKeyMinVal for GUID and text keys.
int32_t CKTBTableSchema::primaryKeyMinValue() { return primaryKeyMinVal().toInt(); }

void CKTBTableSchema::setPrimaryKeyMinValue(int32_t value)
{
    checkDesignPeriod();
    // -1 asks for a new GUID as the start value, and anything lower is refused. primaryKeyMinVal
    // later adapts the stored value to the key field, for example to text.
    if (value < -1)
        ktbTableSchemaErrorFmtInt(getKTBi18nStr(kInvalidKeyStart), value, this, 5015);
    if (value == -1)
        m_primaryKeyMinVal = GUIDToVariant(createGUID());
    else
        m_primaryKeyMinVal = QVariant(value);
    changed();
}

// Fields and lists

int32_t CKTBTableSchema::fieldCount() const { return m_fieldSchemas ? m_fieldSchemas->CKTBSchemaDefs::count() : 0; }

CKTBFieldSchema *CKTBTableSchema::fieldSchemaAt(int32_t index) const { return m_fieldSchemas->fieldAt(index); }

IKTBFieldSchemas *CKTBTableSchema::fieldSchemas()
{
    m_fieldSchemas->AddRef();
    return m_fieldSchemas;
}

namespace {
// Converts to the interface and counts through it. The object must not be null, so these getters
// work until releaseMembers has run.
template <class I, class T> I *handOut(T *object)
{
    I *result = object;
    result->AddRef();
    return result;
}
} // namespace

IKTBCustomMacroDefs *CKTBTableSchema::customMacroDefs() { return handOut<IKTBCustomMacroDefs>(m_customMacroDefs); }
IKTBKeyValueMacroDef *CKTBTableSchema::keyValueMacroDef() { return handOut<IKTBKeyValueMacroDef>(m_keyValueMacroSchema); }
IKTBConstDefs *CKTBTableSchema::constDefs() { return handOut<IKTBConstDefs>(m_constDefs); }
IKTBRuleDefs *CKTBTableSchema::insertRuleDefs() { return handOut<IKTBRuleDefs>(m_insertRuleDefs); }
IKTBRuleDefs *CKTBTableSchema::deleteRuleDefs() { return handOut<IKTBRuleDefs>(m_deleteRuleDefs); }
IKTBRuleDefs *CKTBTableSchema::moveRuleDefs() { return handOut<IKTBRuleDefs>(m_moveRuleDefs); }
IKTBRuleDefs *CKTBTableSchema::modifyRuleDefs() { return handOut<IKTBRuleDefs>(m_modifyRuleDefs); }
IKTBReadonlyRuleDefs *CKTBTableSchema::readonlyRuleDefs() { return handOut<IKTBReadonlyRuleDefs>(m_readonlyRuleDefs); }

IKTBRecordEventContainer *CKTBTableSchema::recordEvents()
{
    m_recordEvents->AddRef();
    return m_recordEvents;
}

IKTBFieldEventContainer *CKTBTableSchema::fieldEvents()
{
    m_fieldEvents->AddRef();
    return m_fieldEvents;
}

bool CKTBTableSchema::checkExpressionType(const QString &text, int32_t dataType)
{
    // An empty expression is answered with false, not an error. Syntax or reference errors raise
    // from the parser or from checkReferences, and the unique_ptr frees the parser in that case.
    if (text.trimmed().isEmpty())
        return false;
    std::unique_ptr<CKTBParser> parser(CKTBParserFactory::createSchemaExprParser(text, true, false, this, nullptr));
    checkReferences(parser.get(), this, true, true, true, true);
    return isExprTypeAssignable(parser->dataType(), static_cast<KTBDataType>(dataType));
}

int32_t CKTBTableSchema::expressionDataType(const QString &text)
{
    if (text.trimmed().isEmpty())
        ktbError(getKTBi18nStr(kExpressionEmpty), KTBCode::Unnumbered);
    std::unique_ptr<CKTBParser> parser(CKTBParserFactory::createSchemaExprParser(text, true, false, this, nullptr));
    IKXPNode *root = parser->rootNode();
    // The root node's type is preferred; the parser's own type serves when there is no root.
    // References are not checked here, unlike in checkExpressionType.
    return exprTypeToDataType(root ? root->dataType() : parser->dataType());
}

// Owner links

// Only a nested table's schema has an owner other than a table, and it names its field schema.
CKTBTable *CKTBTableSchema::tableObject()
{
    return m_owner && !ownerFieldSchemaObject() ? static_cast<CKTBTable *>(m_owner) : nullptr;
}

CKTBDatabase *CKTBTableSchema::database() { return m_owner ? m_owner->database() : nullptr; }

CKTBModel *CKTBTableSchema::modelObject() { return m_owner ? m_owner->model() : nullptr; }

IKTBModel *CKTBTableSchema::model()
{
    CKTBModel *model = modelObject();
    if (!model)
        return nullptr;
    IKTBModel *result = model;
    result->AddRef();
    return result;
}

IKTBTable *CKTBTableSchema::table()
{
    CKTBTable *table = tableObject();
    if (!table)
        return nullptr;
    IKTBTable *result = table;
    result->AddRef();
    return result;
}

IKTBFieldSchema *CKTBTableSchema::ownerFieldSchema()
{
    CKTBFieldSchema *field = ownerFieldSchemaObject();
    if (field)
        field->AddRef();
    return field;
}

IKTBTableSchemaList *CKTBTableSchema::masterTableSchemas()
{
    // The chain is refused in the design period, and a null result is possible afterwards when no
    // list was set.
    if (m_mode == 0)
        ktbTableSchemaError(getKTBi18nStr(KTBMsg::NotInDesignPeriod), this, KTBCode::NotInDesignPeriod);
    if (m_masterTableSchemas)
        m_masterTableSchemas->AddRef();
    return m_masterTableSchemas;
}

void CKTBTableSchema::setMasterTableSchemas(CKTBTableSchemaList *list)
{
    // Counted before the old list is released, so setting the same list again does not destroy it.
    if (list)
        list->AddRef();
    kSafeRelease(m_masterTableSchemas);
    m_masterTableSchemas = list;
}

// Builds a new list on each call, returned with one reference for the caller. The source is
// m_detailForeignKeys, which detail schemas fill in linkMasters, so a detail shows up once it has
// entered mode 2.
IKTBForeignKeyFieldSchemaList *CKTBTableSchema::detailForeignKeys()
{
    CKTBForeignKeyFieldSchemaList *list = new CKTBForeignKeyFieldSchemaList();
    list->AddRef();
    for (CKTBFieldSchema *field : m_detailForeignKeys) {
        IKTBForeignKeyFieldSchema *key = nullptr;
        if (field->QueryInterface(IID_IKTBForeignKeyFieldSchema, reinterpret_cast<void **>(&key)) == S_OK && key) {
            list->add(key);
            // Gives back the count that QueryInterface added; without this each call would leak
            // one reference per key.
            key->Release();
        }
    }
    return list;
}

// Lookups

CKTBTableSchema *CKTBTableSchema::resolveTableSchema(const QString &text)
{
    // Tries the cheapest and nearest meaning first: this table's full name, its alias, the owner's
    // tables, and last a reference path. A name that fits several of these therefore means the
    // earliest one. Names are compared without regard to case.
    if (text.compare(fullName(), Qt::CaseInsensitive) == 0)
        return this;
    if (!m_aliasName.isEmpty() && text.compare(fullAliasName(), Qt::CaseInsensitive) == 0)
        return this;
    if (m_owner) {
        if (CKTBTableSchema *schema = m_owner->findTableSchema(QString(), text))
            return schema;
    }
    // The reference is temporary; its schema pointer is read before the unique_ptr deletes it, and
    // no count is added to the schema.
    std::unique_ptr<CKTBRefInfo> reference(resolveRefInfo(text, false, false));
    return reference ? reference->schema() : nullptr;
}

bool CKTBTableSchema::isDirectDetailOf(CKTBTableSchema *schema)
{
    if (!schema)
        return false;
    // A nested table is a detail of the table that holds its field, even without a foreign key.
    // Otherwise one foreign key to the schema is enough, so a table with a key to itself is its
    // own detail.
    if (CKTBFieldSchema *owner = ownerFieldSchemaObject())
        if (owner->tableSchemaObject() == schema)
            return true;
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        if (field->fieldKind() == fkForeignKey && field->masterTableSchema() == schema)
            return true;
    }
    return false;
}

bool CKTBTableSchema::isInMasterChain(const QString &tableName)
{
    // An empty name is answered here, because resolveTableSchema would match it to a schema whose
    // own name is empty.
    if (tableName.isEmpty() || !m_masterTableSchemas)
        return false;
    CKTBTableSchema *schema = resolveTableSchema(tableName);
    return schema && m_masterTableSchemas->indexOf(schema) >= 0;
}

bool CKTBTableSchema::isDetailOf(const QString &tableName)
{
    CKTBTableSchema *schema = resolveTableSchema(tableName);
    return schema && isDirectDetailOf(schema);
}

bool CKTBTableSchema::isMasterOf(const QString &tableName)
{
    CKTBTableSchema *schema = resolveTableSchema(tableName);
    // The same test as isDetailOf with the roles exchanged.
    return schema && schema->isDirectDetailOf(this);
}

IKTBFieldSchema *CKTBTableSchema::foreignKeyTo(const QString &tableName)
{
    CKTBTableSchema *schema = resolveTableSchema(tableName);
    if (!schema)
        return nullptr;
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        // The first matching key in field order wins when several point to the same table. It is
        // returned with a reference added.
        if (field->fieldKind() == fkForeignKey && field->masterTableSchema() == schema) {
            field->AddRef();
            return field;
        }
    }
    return nullptr;
}

IKTBFieldSchema *CKTBTableSchema::findFieldSchema(const QString &path)
{
    CKTBFieldSchema *field = nullptr;
    if (!path.contains(QLatin1Char('.'))) {
        field = m_fieldSchemas->findField(path);
    } else {
        const QStringList steps = path.split(QLatin1Char('.'));
        CKTBTableSchema *current = this;
        bool ok = true;
        // Each step but the last has to be "~" plus the name of a foreign key, and moves on to
        // that key's master table. For "~Cust.~City.Code", Cust is looked up here, City in Cust's
        // master, and Code in City's master. A step that fails ends the walk and gives null, not
        // an error.
        for (int i = 0; ok && i + 1 < steps.size(); ++i) {
            const QString &step = steps[i];
            CKTBFieldSchema *key = step.startsWith(QLatin1Char('~')) ? current->m_fieldSchemas->findField(step.mid(1)) : nullptr;
            current = key && key->fieldKind() == fkForeignKey ? key->masterTableSchema() : nullptr;
            ok = current != nullptr;
        }
        if (ok)
            field = current->m_fieldSchemas->findField(steps.last());
    }
    if (field)
        field->AddRef();
    return field;
}

bool CKTBTableSchema::isKeyValueMacroCodeField(CKTBFieldSchema *field) { return field && field->markFlag(); }

void CKTBTableSchema::saveOldFieldNames()
{
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i)
        m_fieldSchemas->fieldAt(i)->rememberName();
}

void CKTBTableSchema::clearOldFieldNames()
{
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i)
        m_fieldSchemas->fieldAt(i)->forgetName();
}

// Tests whether this schema's data would fit into other, field by field in order. The answer
// depends on the direction: other may be wider but not narrower. Field names are not compared.
bool CKTBTableSchema::isStructureCompatible(CKTBTableSchema *other)
{
    if (!other || fieldCount() != other->fieldCount())
        return false;
    // A self-referencing key on either side rules the pair out. These lists are filled by
    // compileLists, so they say nothing before it has run.
    if (!m_selfForeignKeys.empty() || !other->m_selfForeignKeys.empty())
        return false;
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *a = m_fieldSchemas->fieldAt(i);
        CKTBFieldSchema *b = other->m_fieldSchemas->fieldAt(i);
        if (a->fieldKind() != b->fieldKind() || a->dataType() != b->dataType())
            return false;
        const int32_t type = a->dataType();
        if (type == dtTable)
            return false;
        // Length 0 means no limit. From 20 to 30 fits, from 30 to 20 does not, and from 0 to 30
        // does not either, while a target of 0 takes any length.
        if ((type == dtString || type == dtText) && b->strLength() != 0 &&
            (a->strLength() == 0 || a->strLength() > b->strLength()))
            return false;
        if (type == dtDecimal && b->precision() < a->precision())
            return false;
    }
    return true;
}

// Editing the whole schema

void CKTBTableSchema::clear()
{
    checkDesignPeriod();
    // Empties the definition lists and leaves names, texts, flags and the key-value macro settings
    // alone; assign overwrites those itself.
    m_fieldSchemas->clear();
    m_customMacroDefs->clear();
    m_constDefs->clear();
    m_insertRuleDefs->clearRules();
    m_deleteRuleDefs->clearRules();
    m_moveRuleDefs->clearRules();
    m_modifyRuleDefs->clearRules();
    m_readonlyRuleDefs->clearRules();
    clearDefinitions();
}

void CKTBTableSchema::assign(IKTBTableSchema *source)
{
    checkDesignPeriod();
    // Stops self-assignment before clear, which would otherwise empty the source as well.
    if (!source || source == static_cast<IKTBTableSchema *>(this))
        return;
    // The source must be a CKTBTableSchema, since the private members are read directly. A foreign
    // implementation of the interface would break this cast.
    CKTBTableSchema *other = static_cast<CKTBTableSchema *>(source);
    clear();
    // Members are written directly, without the setters' checks, and changed is called once at the
    // end. A new member of the schema has to be added here too, or copies will lose it.
    m_nameSpace = other->m_nameSpace;
    m_name = other->m_name;
    m_aliasName = other->m_aliasName;
    m_displayName = other->m_displayName;
    m_catalog = other->m_catalog;
    m_remark = other->m_remark;
    m_extData = other->m_extData;
    m_extPropDefs->assign(other->m_extPropDefs);
    m_commandEnable = other->m_commandEnable;
    m_applyUpdateEnabled = other->m_applyUpdateEnabled;
    m_rowRefEnable = other->m_rowRefEnable;
    m_primaryKeyMinVal = other->m_primaryKeyMinVal;
    m_keyValueMacroFriendTableNames = other->m_keyValueMacroFriendTableNames;
    const int32_t n = other->fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *from = other->m_fieldSchemas->fieldAt(i);
        // The kind has to be known when the field is created; assignFrom then fills in the rest.
        CKTBFieldSchema *to = m_fieldSchemas->insertField(-1, from->fieldKind());
        to->assignFrom(from);
        to->setApplyUpdateEnabled(from->applyUpdateEnabled());
    }
    m_constDefs->assign(other->m_constDefs);
    for (int32_t i = 0; i < other->m_customMacroDefs->CKTBSchemaDefs::count(); ++i) {
        CKTBCustomMacroDef *from = other->m_customMacroDefs->macroAt(i);
        CKTBCustomMacroDef *to = static_cast<CKTBCustomMacroDef *>(
            m_customMacroDefs->CKTBSchemaDefs::items(m_customMacroDefs->CKTBSchemaDefs::insert(-1)));
        to->setCode(from->code());
        to->setAlias(from->alias());
        to->setDescription(from->description());
        to->setExpression(from->expression());
        to->setExtData(from->extData());
        to->setRemark(from->remark());
        to->setUserValue(from->userValue());
        to->setIndex(from->index());
    }
    m_keyValueMacroSchema->setCodeFieldName(other->m_keyValueMacroSchema->codeFieldName());
    m_keyValueMacroSchema->setDescriptionFieldName(other->m_keyValueMacroSchema->descriptionFieldName());
    m_keyValueMacroSchema->setValueFieldName(other->m_keyValueMacroSchema->valueFieldName());
    m_keyValueMacroSchema->setUserValue(other->m_keyValueMacroSchema->userValue());
    // Both arrays must list the rule sets in the same order, and the loop bound 5 must match their
    // length.
    CKTBRuleDefsBase *const mine[] = {m_insertRuleDefs, m_deleteRuleDefs, m_moveRuleDefs, m_modifyRuleDefs,
                                      m_readonlyRuleDefs};
    CKTBRuleDefsBase *const theirs[] = {other->m_insertRuleDefs, other->m_deleteRuleDefs, other->m_moveRuleDefs,
                                        other->m_modifyRuleDefs, other->m_readonlyRuleDefs};
    for (int l = 0; l < 5; ++l) {
        mine[l]->setListTag(theirs[l]->listTag());
        for (int32_t i = 0; i < theirs[l]->ruleCount(); ++i)
            mine[l]->insertRule(-1)->copyTexts(theirs[l]->ruleAt(i));
    }
    assignDefinitions(other);
    changed();
}

// Expressions of the schema

void CKTBTableSchema::checkReferences(CKTBParser *parser, CKTBTableSchema *varSchema, bool recordContext,
                                      bool paramRecordContext, bool allowObjectRefs, bool noKeyMacros)
{
    checkSchemaReferences(parser, this, varSchema, recordContext, paramRecordContext, allowObjectRefs, noKeyMacros);
}

void CKTBTableSchema::collectReferencedTables(CKTBParser *parser) { collectSchemaReferencedTables(this, parser); }

void CKTBTableSchema::checkNameAgainstConstants(const QString &name, const char *message, int32_t code)
{
    ::checkNameAgainstConstants(this, name, message, code, true);
}

// Cuts a reference path at its dots and trims the steps: " a . b " gives "a" and "b". An empty
// step raises with the whole text in the message, so "a..b", "a." and an empty text are refused.
QStringList CKTBTableSchema::splitPath(const QString &text)
{
    const QStringList steps = text.split(QLatin1Char('.'));
    for (const QString &step : steps)
        if (step.trimmed().isEmpty())
            ktbErrorFmt(getKTBi18nStr(KTBMsg::ReferencePathInvalid), text, KTBCode::ReferencePathInvalid);
    QStringList trimmed;
    trimmed.reserve(steps.size());
    for (const QString &step : steps)
        trimmed.append(step.trimmed());
    return trimmed;
}

void CKTBTableSchema::compileExpression(QString &text, int32_t dataType, CKTBFieldSchema *field, bool objectFlag,
                                        CKTBParser *&slot, bool recordFlag)
{
    // The new parser stays in this local until it has passed its checks, so the handlers below
    // know what to free. If parsing or the reference check fails, slot still holds the previous
    // parser.
    CKTBParser *parser = nullptr;
    try {
        if (!text.trimmed().isEmpty()) {
            parser = CKTBParserFactory::createSchemaExprParser(text, objectFlag, false, this, nullptr);
            checkReferences(parser, this, recordFlag, recordFlag, objectFlag, true);
            collectReferencedTables(parser);
        }
        // From here on the previous parser is gone. An empty text ends with a null slot and no
        // error, and a wrong result type also leaves the slot null.
        delete slot;
        slot = nullptr;
        if (!parser)
            return;
        if (!isExprTypeAssignable(parser->dataType(), static_cast<KTBDataType>(dataType)))
            ktbError(getKTBi18nStr(KTBMsg::ExprResultTypeInvalid), 13);
        slot = parser;
        // The text is the caller's and may be replaced by a rewritten form, so the stored
        // expression can differ from what was entered.
        const QString rewritten = parser->rewriteNullKeys();
        if (!rewritten.isEmpty())
            text = rewritten;
    } catch (const KTBException &e) {
        // rewriteNullKeys can raise after slot was set. Clearing slot before the delete keeps it
        // from pointing to the freed parser, which the next compile would delete again.
        if (slot == parser)
            slot = nullptr;
        delete parser;
        // The error keeps its message and code and is reported for the field when one was given,
        // otherwise for the table.
        if (field)
            ktbFieldSchemaError(e.message(), field, e.code());
        ktbTableSchemaError(e.message(), this, e.code());
    } catch (...) {
        if (slot == parser)
            slot = nullptr;
        delete parser;
        throw;
    }
}

void CKTBTableSchema::compileCondition(QString &text, CKTBParser *&slot, bool objectFlag, CKTBTableSchema *varSchema)
{
    delete slot;
    slot = nullptr;
    if (text.trimmed().isEmpty())
        return;
    // Unlike in compileExpression, the parser goes into the slot at once. When a later check
    // raises, the slot still owns it, and the next call or the slot's owner frees it.
    slot = CKTBParserFactory::createSchemaConditionParser(text, objectFlag, false, this, varSchema);
    checkReferences(slot, varSchema, true, true, objectFlag, true);
    collectReferencedTables(slot);
    const QString rewritten = slot->rewriteNullKeys();
    if (!rewritten.isEmpty())
        text = rewritten;
}

// Compilation and mode changes

void CKTBTableSchema::clearRuntimeCaches()
{
    // Drops the lists derived from the fields. The primary key cache and the links that detail
    // schemas put into m_detailForeignKeys are not touched here.
    m_foreignKeys.clear();
    m_selfForeignKeys.clear();
    m_nestedFieldIndexes.clear();
    m_exprFieldIndexes.clear();
    m_defaultFieldIndexes.clear();
    m_insertRuleKeyIndexes.clear();
    m_referencedTables.clear();
    m_paramMacroFields->clear();
    m_paramMacroRefCount = 0;
}

void CKTBTableSchema::compileLists(bool flag)
{
    // Emptied first so that a repeated call does not list a field twice. The foreign keys gathered
    // here are what linkMasters and unlinkMasters walk later.
    m_foreignKeys.clear();
    m_selfForeignKeys.clear();
    m_nestedFieldIndexes.clear();
    m_exprFieldIndexes.clear();
    m_referencedTables.clear();
    m_paramMacroRefCount = 0;
    m_constDefs->compile();
    prepareDefinitions();
    m_fieldSchemas->rebuildNameIndex();
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        // Resolved before its kind is examined, because the foreign-key case compares the field's
        // master table just below.
        field->resolve(flag);
        switch (field->fieldKind()) {
        case fkForeignKey:
            m_foreignKeys.push_back(field);
            if (field->masterTableSchema() == this)
                m_selfForeignKeys.push_back(field);
            break;
        case fkExpr:
        case fkCalc:
        case fkNullExprData:
            m_exprFieldIndexes.append(i);
            break;
        case fkNestedTable:
            // The index counts nested fields, not all fields: with nested tables at positions 1
            // and 3, they get 0 and 1 and the list holds 1, 3. The size has to be read before the
            // append.
            field->setNestedIndex(m_nestedFieldIndexes.size());
            m_nestedFieldIndexes.append(i);
            break;
        default:
            break;
        }
    }
    m_customMacroDefs->rebuildNameIndex();
    // Comes last, so a missing or duplicate key raises when the lists above are already filled.
    checkPrimaryKey();
}

void CKTBTableSchema::compile()
{
    // Raised outside the try block: nothing has been compiled yet, so there is nothing to undo.
    if (fieldCount() == 0)
        ktbTableSchemaError(getKTBi18nStr(kFieldNotDefined), this, 5041);
    try {
        // The order matters: macro references are counted after the field expressions and macros
        // have their parsers, and the default, friend and parameter lists are read from compiled
        // parts. Any error goes through uncompile, and since setMode changes m_mode last, the
        // schema stays in the design period.
        beforeCompile();
        m_constDefs->compile();
        m_extPropDefs->buildCodeCache();
        m_fieldSchemas->compile();
        const int32_t n = fieldCount();
        for (int32_t i = 0; i < n; ++i)
            countMacroRefs(m_fieldSchemas->fieldAt(i)->exprParser());
        m_keyValueMacroSchema->compile();
        m_customMacroDefs->compile();
        for (int32_t i = 0; i < m_customMacroDefs->CKTBSchemaDefs::count(); ++i)
            countMacroRefs(m_customMacroDefs->macroAt(i)->parser());
        compileRules();
        compileDefinitions();
        m_defaultFieldIndexes.clear();
        for (int32_t i = 0; i < n; ++i)
            if (m_fieldSchemas->fieldAt(i)->defaultParser())
                m_defaultFieldIndexes.append(i);
        buildFriendTables();
        collectParameterisedMacroFields();
        layoutRecord();
        numberOptimalFields();
    } catch (...) {
        uncompile();
        throw;
    }
}

// Undoes compile and must cope with a half-finished one, since it runs from the error path there
// as well as from the destructor. The null tests and fieldCount's answer of 0 cover members that
// are already released.
void CKTBTableSchema::uncompile()
{
    m_optimalFieldCount = 0;
    m_nestedFieldIndexes.clear();
    if (m_keyValueMacroSchema)
        m_keyValueMacroSchema->clearResolved();
    if (m_customMacroDefs)
        for (int32_t i = 0; i < m_customMacroDefs->CKTBSchemaDefs::count(); ++i)
            m_customMacroDefs->macroAt(i)->resetCompiled();
    uncompileDefinitions();
    clearFriendTables();
    m_primaryKeyCache = nullptr;
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i)
        m_fieldSchemas->fieldAt(i)->uncompile();
}

void CKTBTableSchema::countMacroRefs(CKTBParser *parser)
{
    // Fields, macros and rules without an expression have no parser, so null is an ordinary
    // argument here.
    if (parser)
        countConditionMacroRefs(parser);
}

void CKTBTableSchema::compileRules()
{
    m_insertRuleDefs->compileAll();
    m_insertRuleKeyIndexes.clear();
    for (int32_t r = 0; r < m_insertRuleDefs->ruleCount(); ++r) {
        CKTBParser *condition = m_insertRuleDefs->ruleAt(r)->condition();
        countMacroRefs(condition);
        const int32_t refs = condition ? condition->refInfoCount() : 0;
        for (int32_t i = 0; i < refs; ++i) {
            CKTBRefVarInfo *ref = condition->refVarInfos(i);
            // Keeps field references that are reached through a path. For a condition using
            // "~Cust.Name" the first step is what gets recorded, by the index of its field and
            // once only; a plain field of this table has no steps and is skipped.
            if (ref->kind() != rkField || ref->stepCount() == 0 || !ref->pathField(0))
                continue;
            auto *key = dynamic_cast<CKTBFieldSchema *>(ref->pathField(0));
            if (key && !m_insertRuleKeyIndexes.contains(key->index()))
                m_insertRuleKeyIndexes.append(key->index());
        }
    }
    // Delete and move rules need no index lists, just compiled conditions and their macro counts.
    for (CKTBRuleDefs *list : {m_deleteRuleDefs, m_moveRuleDefs}) {
        list->compileAll();
        for (int32_t r = 0; r < list->ruleCount(); ++r)
            countMacroRefs(list->ruleAt(r)->condition());
    }
    m_modifyRuleDefs->compileAll();
    for (int32_t position : m_modifyRuleDefs->fieldRules()) {
        // fieldRules yields positions in the modify rule list, and this same position is what the
        // fields store below. Inserting or moving rules would make them stale.
        CKTBParser *condition = m_modifyRuleDefs->modifyRuleAt(position)->condition();
        countMacroRefs(condition);
        const int32_t refs = condition ? condition->refInfoCount() : 0;
        for (int32_t i = 0; i < refs; ++i) {
            CKTBRefVarInfo *ref = condition->refVarInfos(i);
            if (ref->kind() != rkField)
                continue;
            // The cast is valid because CKTBRefFieldInfo is the class that answers rkField. The
            // contains test keeps a rule from being attached twice when its condition names a
            // field more than once.
            if (CKTBFieldSchema *field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema())
                if (!field->modifyRules().contains(position))
                    field->modifyRules().append(position);
        }
    }
    m_readonlyRuleDefs->compileAll();
    attachReadonlyRules();
}

void CKTBTableSchema::attachReadonlyRules()
{
    const int32_t n = fieldCount();
    for (int32_t r = 0; r < m_readonlyRuleDefs->ruleCount(); ++r) {
        CKTBReadonlyRuleDef *rule = m_readonlyRuleDefs->readonlyRuleAt(r);
        countMacroRefs(rule->condition());
        for (int32_t i = 0; i < n; ++i) {
            CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
            // Every rule is tried against every field, and the field stores the rule's position.
            // Compiling twice does not double the entry.
            if (rule->governs(static_cast<IKTBFieldSchema *>(field)) && !field->readonlyRules().contains(r))
                field->readonlyRules().append(r);
        }
    }
}

void CKTBTableSchema::collectParameterisedMacroFields()
{
    m_paramMacroFields->clear();
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        CKTBParser *parser = field->exprParser();
        const int32_t refs = parser ? parser->refInfoCount() : 0;
        for (int32_t r = 0; r < refs; ++r) {
            CKTBRefVarInfo *ref = parser->refVarInfos(r);
            // The kind has to be tested before the static_cast below, which is valid for macro
            // references and not for other kinds.
            if (ref->kind() != rkConditionMacro)
                continue;
            auto *def = dynamic_cast<CKTBConditionMacroDef *>(static_cast<CKTBRefMacroInfo *>(ref)->definition());
            if (def && def->hasParams()) {
                m_paramMacroFields->append(field);
                // One macro with parameters is enough; going on would list the field again for a
                // second one.
                break;
            }
        }
    }
}

// Places the fields one behind the other without padding. Storage sizes 4, 8 and 4 give offsets 0,
// 4 and 12 and a record size of 16. Nested tables get a layout of their own, separate from the
// slot they take here.
void CKTBTableSchema::layoutRecord()
{
    m_recordSize = 0;
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        field->setRecordOffset(m_recordSize);
        const int32_t size = field->storageSize();
        field->setStorageSize(size);
        m_recordSize += size;
        const int32_t kind = field->fieldKind();
        if (kind == fkNestedTable) {
            if (CKTBTableSchema *nested = field->nestedTableSchema())
                nested->layoutRecord();
        } else if (kind == fkExpr) {
            // m_recordSize already includes this field, so this is the last 4 bytes of its own
            // slot. An expression field at offset 4 with size 12 ends at 16 and gets 12. The line
            // must stay behind the addition.
            field->setAuxiliaryOffset(m_recordSize - 4);
        }
    }
}

// The way in for layout-only schemas, which skip compile. It therefore repeats the empty-table
// check and compiles the enum items itself, going down into nested tables, before the offsets are
// assigned.
void CKTBTableSchema::layoutRecordChecked()
{
    if (fieldCount() == 0)
        ktbTableSchemaError(getKTBi18nStr(kFieldNotDefined), this, 5041);
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        const int32_t kind = field->fieldKind();
        if (kind == fkNestedTable) {
            if (CKTBTableSchema *nested = field->nestedTableSchema())
                nested->layoutRecordChecked();
        } else if (kind == fkEnum) {
            field->compileEnumItems();
        }
    }
    layoutRecord();
}

void CKTBTableSchema::collectNestedFields()
{
    m_nestedFieldIndexes.clear();
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        if (field->fieldKind() != fkNestedTable)
            continue;
        // Goes down first, so the inner tables are numbered too. The numbering matches the one in
        // compileLists and starts at 0 in each table.
        if (CKTBTableSchema *nested = field->nestedTableSchema())
            nested->collectNestedFields();
        field->setNestedIndex(m_nestedFieldIndexes.size());
        m_nestedFieldIndexes.append(i);
    }
}

void CKTBTableSchema::numberOptimalFields()
{
    m_optimalFieldCount = 0;
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        // Fields with such nodes are numbered without gaps and the others get -1. If the first and
        // third of three fields have them, the indexes are 0, -1, 1 and the count is 2.
        field->setOptimalIndex(field->optimalFuncNodes() ? m_optimalFieldCount++ : -1);
    }
}

// Enters this schema in lists held by other schemas, as plain pointers. Nothing here tests for
// duplicates, so it may run once per stay in mode 2, and unlinkMasters has to follow before this
// schema or its fields go away.
void CKTBTableSchema::linkMasters()
{
    for (CKTBTableSchema *friendSchema : friendTableSchemas()) {
        // The list is created on first use and deleted by unlinkMasters when its last entry goes,
        // so null means that nobody refers to the schema.
        if (!friendSchema->m_referencingSchemas)
            friendSchema->m_referencingSchemas = new std::vector<CKTBTableSchema *>();
        friendSchema->m_referencingSchemas->push_back(this);
    }
    for (CKTBFieldSchema *key : m_foreignKeys)
        if (CKTBTableSchema *master = key->masterTableSchema())
            master->m_detailForeignKeys.push_back(key);
}

void CKTBTableSchema::unlinkMasters()
{
    for (CKTBTableSchema *friendSchema : friendTableSchemas()) {
        // The friend may have left mode 2 earlier and deleted its whole list, so there is nothing
        // left to take out.
        if (!friendSchema->m_referencingSchemas)
            continue;
        removeFirst(*friendSchema->m_referencingSchemas, this);
        if (friendSchema->m_referencingSchemas->empty()) {
            delete friendSchema->m_referencingSchemas;
            friendSchema->m_referencingSchemas = nullptr;
        }
    }
    delete m_referencingSchemas;
    m_referencingSchemas = nullptr;
    m_detailForeignKeys.clear();
    for (CKTBFieldSchema *key : m_foreignKeys) {
        CKTBTableSchema *master = key->masterTableSchema();
        // A master outside mode 2 has already emptied its detail list in its own unlinkMasters.
        // For a key to this same table m_mode is still 2, but the list was cleared above and
        // removeFirst finds nothing.
        if (master && master->m_mode == 2)
            removeFirst(master->m_detailForeignKeys, key);
    }
}

uint64_t CKTBTableSchema::nextPeriodStamp()
{
    static std::atomic<uint64_t> stamps{0};
    // One counter serves all schemas in the process, so two period changes do not share a stamp,
    // and the first one is 1. Relaxed ordering is enough, as nothing but the number itself is
    // passed between threads.
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CKTBTableSchema::setMode(int32_t newMode)
{
    if (newMode == m_mode)
        return;
    // Taken before the work starts, so the stamp changes even when the compile below raises and
    // the mode stays.
    m_periodStamp = nextPeriodStamp();
    const int32_t from = m_mode;
    if (from == 0 && m_layoutOnly) {
        // A layout-only schema gets its record offsets and nothing else: no expressions are
        // compiled and no masters are linked.
        layoutRecordChecked();
    } else if (from == 0) {
        compile();
        if (newMode == 2)
            linkMasters();
    } else if (from == 1) {
        // Modes 1 and 2 are both compiled; they differ in the links to other schemas. Going from 1
        // to 2 adds the links, and going from 1 to 0 drops the compiled state.
        if (newMode == 2)
            linkMasters();
        else
            uncompile();
    } else {
        // Has to come before uncompile, which clears the friend tables that unlinkMasters walks to
        // find its entries. Going from 2 to 1 keeps the compiled state.
        unlinkMasters();
        if (newMode == 0)
            uncompile();
    }
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = m_fieldSchemas->fieldAt(i);
        // The nested schema has to know that it is layout-only before its field is told of the new
        // mode.
        if (m_layoutOnly && field->fieldKind() == fkNestedTable && field->nestedTableSchema())
            field->nestedTableSchema()->setLayoutOnly(true);
        field->modeChanged(newMode);
    }
    // Written last on purpose of the steps above: while compiling they still see the design
    // period, and unlinkMasters still sees mode 2. If one of them raises, the old mode stands.
    m_mode = newMode;
}
