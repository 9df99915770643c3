/*
 * Implements the state and rules that the field kinds share, the primary key kind, a general class
 * for kinds without a registered one, and the factory that creates a field by kind. A typical
 * setter asks the owning table schema whether changes are allowed, normalises the value, stores it
 * and reports the change back to the schema. Name and alias changes also drop the list's name
 * index. The data type drives the value category, the type code and from that the storage size, so
 * these are updated together. compile() and uncompile() reset the working state, and derived kinds
 * build on them.
 */
#include "ktbfieldschema.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbeventcontainers.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbtableschema.h"
#include "ktbdatafieldschema.h"
#include "ktbenumfieldschema.h"
#include "ktbforeignkeyschema.h"
#include <atomic>

namespace {
constexpr const char *kFieldNameInvalid = "Table[%s] field name[%s] invalid, %s";
constexpr const char *kFieldNameRepeated = "Field name %s is repeated";
constexpr const char *kKeyDataTypeInvalid = "Data type of foreign key field [%s] valid";
constexpr const char *kDataTypeUnknown = "Data type [%s] of field [%s] invalid";
constexpr const char *kRowRefFieldNameDigit =
    "Row reference is allowed in current table; the end of field name cannot be any number";
constexpr const char *kPlaceholder = "%s";

// Bytes of a value in a record buffer by storage type code: the value plus one byte.
constexpr int32_t kStorageSizes[23] = {5, 2, 2, 3, 3, 3, 5, 9, 9, 9, 6, 6, 7, 7, 7, 9, 13, 13, 1, 9, 9, 17, 21};

bool isStringType(int32_t type) { return type == dtString || type == dtText; }

QString unifyLineBreaks(QString text)
{
    // The pair must go first: replacing single line feeds first would turn "\r\n" into two
    // carriage returns. "a\r\nb\nc" becomes "a\rb\rc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

// The key kinds take these types; a 64-bit key is always unsigned.
bool keyDataType(int32_t &type, bool allowSmallInt)
{
    // Converted before the test, because dtInt64 is not in the accepted list itself. The parameter
    // is a reference, so the caller goes on with the unsigned type.
    if (type == dtInt64)
        type = dtUInt64;
    return type == dtString || type == dtLongInt || type == dtGUID || type == dtUInt64 ||
           (allowSmallInt && type == dtSmallInt);
}
} // namespace

// Puts changes to the extended properties under the same design-period rule as the field's own
// setters.
void CKTBFieldSchemaExtPropDefs::beforeChange()
{
    if (m_owner)
        m_owner->checkDesignPeriod();
}

// The field holds one reference on each helper object it creates here, and the destructor gives
// them back in reverse order.
CKTBFieldSchema::CKTBFieldSchema(CKTBSchemaDefs *list) : CKTBSchemaDef(list)
{
    m_extPropDefs = new CKTBFieldSchemaExtPropDefs(this);
    m_extPropDefs->AddRef();
    m_fieldEvents = new CKTBFieldEventContainer();
    m_fieldEvents->AddRef();
    m_rowRefMacroSymbol = new CKTBRowRefMacroSymbol(this);
    m_rowRefMacroSymbol->AddRef();
    m_conditionMacroSymbol = new CKTBConditionMacroSymbol(this);
    m_conditionMacroSymbol->AddRef();
    m_valueCategory = dataTypeCategory(static_cast<KTBDataType>(m_dataType));
}

CKTBFieldSchema::~CKTBFieldSchema()
{
    kSafeRelease(m_userObject);
    kSafeRelease(m_conditionMacroSymbol);
    kSafeRelease(m_rowRefMacroSymbol);
    kSafeRelease(m_fieldEvents);
    kSafeRelease(m_extPropDefs);
}

HRESULT CKTBFieldSchema::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBFieldSchema) {
        *out = static_cast<IKTBFieldSchema *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBSchemaDef::_QueryInterface(iid, out);
}

CKTBTableSchema *CKTBFieldSchema::tableSchemaObject() const { return ownerTableSchema(); }

// The cast is unchecked, so a field must be created with a CKTBFieldSchemas list or with null.
CKTBFieldSchemas *CKTBFieldSchema::fieldSchemaList() const { return static_cast<CKTBFieldSchemas *>(m_list); }

// A field without a table schema has no period to respect and can be changed freely.
void CKTBFieldSchema::checkDesignPeriod()
{
    if (CKTBTableSchema *schema = tableSchemaObject())
        schema->checkDesignPeriod();
}

void CKTBFieldSchema::changed()
{
    if (CKTBTableSchema *schema = tableSchemaObject())
        schema->changed();
}

void CKTBFieldSchema::refuse()
{
    ktbFieldSchemaError(getKTBi18nStr(KTBMsg::OperationNotAllowed), this, KTBCode::OperationNotAllowed);
}

// Adds a reference for the caller, as extPropDefs(), fieldEvents() and userObject() do. Engine
// code that wants no reference uses tableSchemaObject().
IKTBTableSchema *CKTBFieldSchema::tableSchema()
{
    CKTBTableSchema *schema = tableSchemaObject();
    if (schema)
        schema->AddRef();
    return schema;
}

IKTBExtPropDefs *CKTBFieldSchema::extPropDefs()
{
    m_extPropDefs->AddRef();
    return m_extPropDefs;
}

IKTBFieldEventContainer *CKTBFieldSchema::fieldEvents()
{
    m_fieldEvents->AddRef();
    return m_fieldEvents;
}

IUnknown *CKTBFieldSchema::userObject()
{
    if (m_userObject)
        m_userObject->AddRef();
    return m_userObject;
}

void CKTBFieldSchema::setUserObject(IUnknown *value)
{
    // The new object is referenced before the old one is released, so setting the same object
    // again cannot drop its last reference. The member is switched before the release, so code run
    // by that release already sees the new value.
    if (value)
        value->AddRef();
    IUnknown *old = m_userObject;
    m_userObject = value;
    if (old)
        old->Release();
}

void CKTBFieldSchema::assign(IKTBFieldSchema *source)
{
    if (!source)
        return;
    // A kind's second interface is another sub-object: ask for the primary one before the cast.
    IKTBFieldSchema *primary = nullptr;
    if (source->QueryInterface(IID_IKTBFieldSchema, reinterpret_cast<void **>(&primary)) != S_OK || !primary)
        return;
    // The query added a reference that is not needed here, since the caller keeps the source alive
    // during the call. The cast that follows requires the interface to be implemented by a
    // CKTBFieldSchema.
    primary->Release();
    assignFrom(static_cast<CKTBFieldSchema *>(primary));
}

// An empty name is accepted and skips the check. References to the old name elsewhere are not
// touched; rename() is the method that carries them along.
void CKTBFieldSchema::setFieldName(const QString &value)
{
    checkDesignPeriod();
    const QString name = value.trimmed();
    if (!name.isEmpty()) {
        try {
            checkName(name, QString::fromLatin1(KTBMsg::FieldName));
        } catch (const KTBException &e) {
            CKTBTableSchema *schema = tableSchemaObject();
            // The message takes its parts in the order of its placeholders: table, field name as
            // given, and the cause reported by the check.
            QString message = getKTBi18nStr(kFieldNameInvalid);
            message = format(message, schema ? schema->fullName() : QString(), QString::fromLatin1(kPlaceholder));
            message = format(message, value, QString::fromLatin1(kPlaceholder));
            message = format(message, e.message(), QString::fromLatin1(kPlaceholder));
            ktbFieldSchemaError(message, this, 77);
        }
    }
    m_fieldName = name;
    // The index maps names to positions, so it would go on finding the field under its old name.
    if (m_list)
        m_list->dropNameIndex();
    changed();
}

void CKTBFieldSchema::setAliasName(const QString &value)
{
    checkDesignPeriod();
    const QString alias = value.trimmed();
    if (!alias.isEmpty()) {
        try {
            checkIdentifier(alias, QString::fromLatin1(KTBMsg::FieldAlias));
        } catch (const KTBException &e) {
            ktbFieldSchemaError(e.message(), this, KTBCode::Unnumbered);
        }
    }
    m_aliasName = alias;
    // Aliases are found through the list as well, so the index is dropped here too.
    if (m_list)
        m_list->dropNameIndex();
    changed();
}

void CKTBFieldSchema::setDisplayName(const QString &value)
{
    checkDesignPeriod();
    checkStringLength(value.trimmed());
    m_displayName = value;
    changed();
}

void CKTBFieldSchema::setHint(const QString &value)
{
    checkDesignPeriod();
    m_hint = value;
    changed();
}

void CKTBFieldSchema::setRemark(const QString &value)
{
    m_remark = unifyLineBreaks(value.trimmed());
    changed();
}

void CKTBFieldSchema::setExtData(const QString &value)
{
    checkDesignPeriod();
    m_extData = value;
    changed();
}

// Derived kinds override this to fix or shift the code. Types that share a code share a storage
// size: dtDouble, dtDecimal and dtDateTime all give 7, and so 9 bytes.
int32_t CKTBFieldSchema::typeCode()
{
    switch (m_dataType) {
    case dtString:
    case dtText:
        return 0;
    case dtBoolean:
        return 1;
    case dtLongInt:
        return 6;
    case dtShortInt:
        return 4;
    case dtByte:
        return 2;
    case dtSmallInt:
        return 5;
    case dtWord:
        return 3;
    case dtDouble:
    case dtDecimal:
    case dtDateTime:
        return 7;
    case dtBlob:
        return 19;
    case dtTable:
        return 18;
    case dtInt64:
    case dtUInt64:
        return 8;
    case dtGUID:
        return 21;
    default:
        return 6;
    }
}

// The bound equals the number of table entries, and a code outside it answers 0. dtGUID has code
// 21 and takes 17 bytes, 16 for the value and one more.
int32_t CKTBFieldSchema::storageSizeOfCode(int32_t code)
{
    return code >= 0 && code < 23 ? kStorageSizes[code] : 0;
}

int32_t CKTBFieldSchema::storageSize() { return storageSizeOfCode(typeCode()); }

// Sets the type for constructors and copies, without the period check, the reset of dependent
// attributes or the change notice of setDataType(). The type is stored first because storageSize()
// may read it through the virtual typeCode(). In a constructor that call cannot reach a class
// derived from the one being built.
void CKTBFieldSchema::storeDataType(int32_t dataType)
{
    m_dataType = dataType;
    m_valueCategory = dataTypeCategory(static_cast<KTBDataType>(dataType));
    m_storageSize = storageSize();
}

// Attributes that depend on the type return to their defaults, so set the type before length,
// precision or trimming. Going from a string of length 20 to dtDecimal leaves length 0 and
// precision 2. Setting the present type again returns early and keeps them.
void CKTBFieldSchema::setDataType(int32_t value)
{
    checkDesignPeriod();
    if (value == m_dataType)
        return;
    // A code outside the type table gives a field whose every value read raises: a damaged file.
    if (value < dtString || value > dtUInt64)
        ktbFieldSchemaError(format(format(getKTBi18nStr(kDataTypeUnknown), QString::number(value),
                                          QString::fromLatin1(kPlaceholder)),
                                   m_fieldName, QString::fromLatin1(kPlaceholder)),
                            this, KTBCode::Unnumbered);
    m_dataType = value;
    m_valueCategory = dataTypeCategory(static_cast<KTBDataType>(value));
    m_strLength = 0;
    m_precision = value == dtDecimal ? 2 : 0;
    m_ignoreZero = false;
    m_trimSpace = true;
    m_caseSensitive = false;
    changed();
    m_storageSize = storageSize();
}

void CKTBFieldSchema::setIsUniCode(bool value)
{
    checkDesignPeriod();
    if (value == m_isUniCode)
        return;
    // A type that is not text forces the flag to false instead of raising an error; setStrLength()
    // likewise stores 0.
    m_isUniCode = isStringType(m_dataType) ? value : false;
    changed();
}

void CKTBFieldSchema::setStrLength(int16_t value)
{
    checkDesignPeriod();
    if (value == m_strLength)
        return;
    m_strLength = isStringType(m_dataType) ? value : 0;
    changed();
}

void CKTBFieldSchema::setTrimSpace(bool value)
{
    checkDesignPeriod();
    if (value == m_trimSpace || !isStringType(m_dataType))
        return;
    m_trimSpace = value;
    changed();
}

void CKTBFieldSchema::setCaseSensitive(bool value)
{
    checkDesignPeriod();
    if (value == m_caseSensitive || !isStringType(m_dataType))
        return;
    m_caseSensitive = value;
    changed();
}

void CKTBFieldSchema::setPrecision(uint8_t value)
{
    checkDesignPeriod();
    if (value == m_precision)
        return;
    // Only decimals have a precision. For other types the request is dropped quietly and the
    // member is held at 0, even for a value above 8.
    if (m_dataType != dtDecimal) {
        m_precision = 0;
        return;
    }
    if (value > 8)
        ktbFieldSchemaError(format(getKTBi18nStr(KTBMsg::DecimalDigitsRange), 8), this, KTBCode::DecimalDigitsRange);
    m_precision = value;
    changed();
}

void CKTBFieldSchema::setIgnoreZero(bool value)
{
    checkDesignPeriod();
    if (value == m_ignoreZero)
        return;
    // Only a decimal can keep this flag; for any other type true is stored as false.
    m_ignoreZero = m_dataType == dtDecimal ? value : false;
    changed();
}

void CKTBFieldSchema::setApplyUpdateEnabled(bool value)
{
    checkDesignPeriod();
    m_applyUpdateEnabled = value;
    changed();
}

// These properties do not exist for a plain field, so the base setters refuse them. A kind that
// supports one overrides its setter.
void CKTBFieldSchema::setRequired(bool) { refuse(); }
void CKTBFieldSchema::setRequiredErrMsg(const QString &) { refuse(); }
void CKTBFieldSchema::setIsUnique(bool) { refuse(); }
void CKTBFieldSchema::setIsUniqueErrMsg(const QString &) { refuse(); }
void CKTBFieldSchema::setConstraint(const QString &) { refuse(); }
void CKTBFieldSchema::setConstraintErrMsg(const QString &) { refuse(); }
void CKTBFieldSchema::setIsIndexField(bool) { refuse(); }
void CKTBFieldSchema::setLookupCondition(const QString &) { refuse(); }
void CKTBFieldSchema::setLookupNullStr(const QString &) { refuse(); }
void CKTBFieldSchema::setLookupDescription(const QString &) { refuse(); }
void CKTBFieldSchema::setLookupResult(const QString &) { refuse(); }
void CKTBFieldSchema::setLookupTableName(const QString &) { refuse(); }
void CKTBFieldSchema::setLookupKind(int32_t) { refuse(); }
void CKTBFieldSchema::setLookupList(const QString &) { refuse(); }
void CKTBFieldSchema::setLookupSQL(const QString &) { refuse(); }
void CKTBFieldSchema::setReadonlyExpr(const QString &) { refuse(); }
void CKTBFieldSchema::setDefaultExpr(const QString &) { refuse(); }

// Copies the attributes common to the kinds; overrides call it first and then add or correct their
// own. Values are mostly read through the virtual getters, so the source kind's answer counts,
// such as the fixed type of an enumeration. They are written straight to the members, because the
// type setter would reset length and precision.
void CKTBFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    checkDesignPeriod();
    if (!other || other == this)
        return;
    m_fieldName = other->fieldName();
    m_aliasName = other->aliasName();
    m_displayName = other->displayName();
    m_hint = other->hint();
    m_remark = other->remark();
    m_extData = other->extData();
    // Copies the content into this field's own collection, so the two fields do not share one.
    m_extPropDefs->assign(other->m_extPropDefs);
    storeDataType(other->dataType());
    m_precision = other->precision();
    m_ignoreZero = other->ignoreZero();
    m_isUniCode = other->isUniCode();
    m_strLength = other->strLength();
    m_trimSpace = other->trimSpace();
    m_caseSensitive = other->caseSensitive();
    m_tag = other->tag();
    m_autoIncrement = other->m_autoIncrement;
    if (m_list)
        m_list->dropNameIndex();
    changed();
}

// Gives the field a new name and carries the change through the table schema. An empty name, or
// one that differs only in case, returns without doing anything, so "Price" to "PRICE" has no
// effect.
void CKTBFieldSchema::rename(const QString &newName)
{
    checkDesignPeriod();
    const QString name = newName.trimmed();
    if (name.isEmpty() || name.compare(m_fieldName, Qt::CaseInsensitive) == 0)
        return;
    try {
        checkName(name, QString::fromLatin1(KTBMsg::FieldName));
    } catch (const KTBException &e) {
        ktbError(e.message(), KTBCode::Unnumbered);
    }
    // A field that had no name has no old name to propagate, so it is simply named.
    if (m_fieldName.isEmpty()) {
        setFieldName(name);
        return;
    }
    if (CKTBFieldSchemas *fields = fieldSchemaList()) {
        const int32_t n = fields->CKTBSchemaDefs::count();
        for (int32_t i = 0; i < n; ++i) {
            CKTBFieldSchema *field = fields->fieldAt(i);
            // The new name must not match any alias in the list, this field's own included, nor
            // the name of another field. With a field Qty whose alias is Cost, renaming Price to
            // "cost" is reported as repeated.
            if (field->aliasName().compare(name, Qt::CaseInsensitive) == 0 ||
                (field != this && field->fieldName().compare(name, Qt::CaseInsensitive) == 0))
                ktbErrorFmt(getKTBi18nStr(kFieldNameRepeated), newName, KTBCode::Unnumbered);
        }
    }
    // Runs while the field still carries its old name, which is passed along with the new one.
    // Only then is the name replaced.
    if (CKTBTableSchema *schema = tableSchemaObject())
        schema->propagateFieldRename(this, m_fieldName, name);
    setFieldName(name);
}

void CKTBFieldSchema::compile()
{
    m_markFlag = false;
    // Emptied so that a second compile does not add to the rules of the first.
    m_modifyRules.clear();
    m_readonlyRules.clear();
    CKTBTableSchema *schema = tableSchemaObject();
    if (schema && schema->rowRefEnable() && !m_fieldName.isEmpty()) {
        // Applies only while row references are enabled: "Price2" is then reported as error 8030,
        // while "Price2a" passes. The test covers the digits 0 to 9.
        const QChar last = m_fieldName.at(m_fieldName.size() - 1);
        if (last >= QLatin1Char('0') && last <= QLatin1Char('9'))
            ktbFieldSchemaError(getKTBi18nStr(kRowRefFieldNameDigit), this, 8030);
    }
    m_extPropDefs->buildCodeCache();
}

// Forgets only the nested index; uncompile() forgets the optimal index too. In both members -1
// means that no position is set.
void CKTBFieldSchema::resolve(bool) { m_nestedIndex = -1; }

void CKTBFieldSchema::uncompile()
{
    m_optimalIndex = -1;
    m_nestedIndex = -1;
}

// Primary key

void CKTBPrimaryKeyFieldSchema::setIsUniqueErrMsg(const QString &value)
{
    m_isUniqueErrMsg = value.trimmed();
    changed();
}

void CKTBPrimaryKeyFieldSchema::setDataType(int32_t value)
{
    int32_t type = value;
    // The test may change the local copy: dtInt64 comes back as dtUInt64 and is stored that way. A
    // primary key also takes dtSmallInt, which a foreign key in CKTBKindFieldSchema does not.
    if (!keyDataType(type, true))
        ktbFieldSchemaError(format(getKTBi18nStr(kKeyDataTypeInvalid), m_fieldName, QString::fromLatin1(kPlaceholder)),
                            this, KTBCode::Unnumbered);
    CKTBFieldSchema::setDataType(type);
}

void CKTBPrimaryKeyFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    CKTBFieldSchema::assignFrom(other);
    // Only another primary key hands over its message; after a copy from a different kind the
    // present one stays.
    if (other && other->fieldKind() == fkPrimaryKey)
        m_isUniqueErrMsg = other->isUniqueErrMsg();
}

// Kinds without their own class

namespace {
int32_t initialDataType(int32_t kind)
{
    switch (kind) {
    case fkForeignKey:
    case fkEnum:
        return dtLongInt;
    case fkNormalData:
        return dtString;
    case fkExpr:
    case fkCalc:
    case fkNullExprData:
        return dtDecimal;
    case fkNestedTable:
        return dtTable;
    default:
        return dtLongInt;
    }
}
} // namespace

// m_fieldKind is set in the initialiser list because storeDataType() reaches this class's
// typeCode(), which reads it. A decimal start type gets precision 2, the same default that
// setDataType() uses.
CKTBKindFieldSchema::CKTBKindFieldSchema(CKTBSchemaDefs *list, int32_t fieldKind)
    : CKTBFieldSchema(list), m_fieldKind(fieldKind)
{
    const int32_t type = initialDataType(fieldKind);
    storeDataType(type);
    m_precision = type == dtDecimal ? 2 : 0;
}

void CKTBKindFieldSchema::setDataType(int32_t value)
{
    // Enumerations and nested tables keep their type.
    if (m_fieldKind == fkEnum || m_fieldKind == fkNestedTable) {
        // The value is ignored, but an attempt outside the design period is still checked like any
        // other change.
        checkDesignPeriod();
        return;
    }
    int32_t type = value;
    if (m_fieldKind == fkForeignKey && !keyDataType(type, false))
        ktbFieldSchemaError(format(getKTBi18nStr(kKeyDataTypeInvalid), m_fieldName, QString::fromLatin1(kPlaceholder)),
                            this, KTBCode::Unnumbered);
    CKTBFieldSchema::setDataType(type);
}

bool CKTBKindFieldSchema::isEditable() { return true; }

// The two kinds with a fixed type have a fixed code: 6 gives 5 bytes of storage and 18 gives 1
// byte.
int32_t CKTBKindFieldSchema::typeCode()
{
    if (m_fieldKind == fkEnum)
        return 6;
    if (m_fieldKind == fkNestedTable)
        return 18;
    return CKTBFieldSchema::typeCode();
}

namespace {
// Indexed directly by field kind; static storage starts each slot as null. The slots are atomic
// because a creator may be installed on one thread while another creates fields.
std::atomic<KTBFieldSchemaCreator> g_kindCreators[8];
} // namespace

// A kind outside fkExpr to fkNestedTable is ignored without an error, which also keeps the index
// inside the array. The remaining kinds are fixed in createFieldSchemaOfKind() and cannot be
// replaced.
void setFieldSchemaCreator(int32_t fieldKind, KTBFieldSchemaCreator creator)
{
    if (fieldKind >= fkExpr && fieldKind <= fkNestedTable)
        g_kindCreators[fieldKind].store(creator);
}

KTBFieldSchemaCreator fieldSchemaCreator(int32_t fieldKind)
{
    return fieldKind >= fkExpr && fieldKind <= fkNestedTable ? g_kindCreators[fieldKind].load() : nullptr;
}

// Answers null for an unknown kind, so the caller must test the result. No reference is added here
// to the objects created directly.
CKTBFieldSchema *createFieldSchemaOfKind(CKTBSchemaDefs *list, int32_t fieldKind)
{
    switch (fieldKind) {
    case fkPrimaryKey:
        return new CKTBPrimaryKeyFieldSchema(list);
    case fkForeignKey:
        return createForeignKeyFieldSchema(list);
    case fkNormalData:
        return createNormalDataFieldSchema(list);
    case fkEnum:
        return createEnumFieldSchema(list);
    case fkExpr:
    case fkCalc:
    case fkNullExprData:
    case fkNestedTable:
        // Loaded once into a local, so the pointer tested is the one called. With an empty slot
        // the general class takes over, which knows the kind's start type but compiles no
        // expressions of its own.
        if (KTBFieldSchemaCreator creator = g_kindCreators[fieldKind].load())
            return creator(list);
        return new CKTBKindFieldSchema(list, fieldKind);
    default:
        return nullptr;
    }
}
