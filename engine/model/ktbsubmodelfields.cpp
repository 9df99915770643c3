#include "ktbsubmodelfields.h"
#include "kbinaryio.h"
#include "ktbextprops.h"
#include "ktextfuncs.h"
#include <memory>
#include <tuple>

namespace {
bool isStringType(KTBDataType type)
{
    return type == dtString || type == dtText;
}

QString removeBlanks(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}
} // namespace

// ---- KTBSubModelFieldPropNames

void KTBSubModelFieldPropNames::add(const QString &name)
{
    m_names.insert(trim(name));
}

bool KTBSubModelFieldPropNames::contains(const QString &name) const
{
    return m_names.contains(trim(name));
}

void KTBSubModelFieldPropNames::remove(const QString &name)
{
    m_names.remove(trim(name));
}

QStringList KTBSubModelFieldPropNames::names() const
{
    return QStringList(m_names.begin(), m_names.end());
}

QString KTBSubModelFieldPropNames::toText() const
{
    return names().join(QLatin1Char(';'));
}

void KTBSubModelFieldPropNames::setFromText(const QString &text)
{
    m_names.clear();
    for (const QString &part : text.split(QLatin1Char(';'))) {
        if (!part.isEmpty())
            add(part);
    }
}

void KTBSubModelFieldPropNames::assign(const KTBSubModelFieldPropNames &other)
{
    if (&other != this)
        m_names = other.m_names;
}

void KTBSubModelFieldPropNames::saveToStream(QIODevice *device) const
{
    writeStrToStream(device, toText(), false);
}

void KTBSubModelFieldPropNames::loadFromStream(QIODevice *device)
{
    setFromText(readSubModelStr(device));
}

// ---- KTBSubModelFieldInfo

KTBSubModelFieldInfo::KTBSubModelFieldInfo(KTBSubModelFieldInfos *owner) : m_owner(owner)
{
    m_extPropDefs = new CKTBExtPropDefs;
    m_extPropDefs->AddRef();
}

KTBSubModelFieldInfo::~KTBSubModelFieldInfo()
{
    kSafeRelease(m_extPropDefs);
}

bool KTBSubModelFieldInfo::isConsidered(const char *propName) const
{
    return m_isNewField || m_usedPropNames.contains(QLatin1String(propName));
}

void KTBSubModelFieldInfo::setFieldName(const QString &text) { m_fieldName = removeBlanks(text); }
void KTBSubModelFieldInfo::setAliasName(const QString &text) { m_aliasName = trim(text); }
void KTBSubModelFieldInfo::setDisplayName(const QString &text) { m_displayName = trim(text); }
void KTBSubModelFieldInfo::setExpression(const QString &text) { m_expression = trim(text); }
void KTBSubModelFieldInfo::setIsUniqueErrMsg(const QString &text) { m_isUniqueErrMsg = trim(text); }
void KTBSubModelFieldInfo::setRequiredErrMsg(const QString &text) { m_requiredErrMsg = trim(text); }
void KTBSubModelFieldInfo::setConstraint(const QString &text) { m_constraint = trim(text); }
void KTBSubModelFieldInfo::setConstraintErrMsg(const QString &text) { m_constraintErrMsg = trim(text); }
void KTBSubModelFieldInfo::setLookupList(const QString &text) { m_lookupList = trim(text); }
void KTBSubModelFieldInfo::setLookupSQL(const QString &text) { m_lookupSQL = trim(text); }
void KTBSubModelFieldInfo::setLookupTableName(const QString &text) { m_lookupTableName = trim(text); }
void KTBSubModelFieldInfo::setLookupDescription(const QString &text) { m_lookupDescription = trim(text); }
void KTBSubModelFieldInfo::setLookupResult(const QString &text) { m_lookupResult = trim(text); }
void KTBSubModelFieldInfo::setLookupCondition(const QString &text) { m_lookupCondition = trim(text); }
void KTBSubModelFieldInfo::setLookupNullStr(const QString &text) { m_lookupNullStr = trim(text); }
void KTBSubModelFieldInfo::setDefaultExpr(const QString &text) { m_defaultExpr = trim(text); }
void KTBSubModelFieldInfo::setReadonlyExpr(const QString &text) { m_readonlyExpr = trim(text); }
void KTBSubModelFieldInfo::setMasterTableName(const QString &text) { m_masterTableName = trim(text); }
void KTBSubModelFieldInfo::setEnumNames(const QString &text) { m_enumNames = trim(text); }

void KTBSubModelFieldInfo::setStrLength(uint16_t value)
{
    m_strLength = (m_dataType == dtString && value == 255) ? 0 : value;
}

// The settings from DataType to EnumNames, in their order.
#define KTB_FIELD_SETTINGS(f)                                                                       \
    std::tie((f)->m_dataType, (f)->m_precision, (f)->m_isIndexField, (f)->m_fieldKind, (f)->m_strLength, \
             (f)->m_trimSpace, (f)->m_caseSensitive, (f)->m_ignoreZero, (f)->m_isUnique,              \
             (f)->m_isUniqueErrMsg, (f)->m_required, (f)->m_requiredErrMsg, (f)->m_constraint,         \
             (f)->m_constraintErrMsg, (f)->m_lookupKind, (f)->m_lookupList, (f)->m_lookupSQL,          \
             (f)->m_lookupTableName, (f)->m_lookupDescription, (f)->m_lookupResult,                    \
             (f)->m_lookupCondition, (f)->m_lookupNullStr, (f)->m_defaultExpr, (f)->m_readonlyExpr,    \
             (f)->m_aggregate, (f)->m_relationship, (f)->m_masterTableName, (f)->m_enumNames)

bool KTBSubModelFieldInfo::sameSettings(const KTBSubModelFieldInfo *other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // The name sets compare as sets: their texts may list equal sets in different orders.
    return m_isNewField == other->m_isNewField && m_usedPropNames == other->m_usedPropNames
        && m_aliasName == other->m_aliasName && m_displayName == other->m_displayName
        && m_expression == other->m_expression && KTB_FIELD_SETTINGS(this) == KTB_FIELD_SETTINGS(other)
        && m_extPropDefs->text() == other->m_extPropDefs->text();
}

void KTBSubModelFieldInfo::assign(const KTBSubModelFieldInfo *other)
{
    if (!other || other == this)
        return;
    m_isNewField = other->m_isNewField;
    m_usedPropNames.assign(other->m_usedPropNames);
    m_fieldName = other->m_fieldName;
    m_aliasName = other->m_aliasName;
    m_displayName = other->m_displayName;
    m_expression = other->m_expression;
    KTB_FIELD_SETTINGS(this) = KTB_FIELD_SETTINGS(other);
}

#undef KTB_FIELD_SETTINGS

void KTBSubModelFieldInfo::saveToStream(QIODevice *device) const
{
    m_usedPropNames.saveToStream(device);
    writeShortStrToStream(device, m_fieldName, false);
    if (m_fieldName.contains(QLatin1Char('*')))
        return;
    writeToStream(device, m_isNewField);

    auto text = [&](const char *name, const QString &value) {
        if (isConsidered(name))
            writeStrToStream(device, value, false);
    };
    auto flag = [&](const char *name, bool value) {
        if (isConsidered(name))
            writeToStream(device, value);
    };
    auto integer = [&](const char *name, int value) {
        if (isConsidered(name))
            writeToStream(device, value);
    };

    text("AliasName", m_aliasName);
    text("DisplayName", m_displayName);
    text("Expression", m_expression);
    text("ExtPropDefs", m_extPropDefs->text());
    text("DataType", dataTypeToStr(m_dataType));
    integer("Precision", m_precision);
    flag("IsIndexField", m_isIndexField);
    text("FieldKind", fieldKindToStr(m_fieldKind));
    // Without its data type in the stream the reader cannot tell whether the length items
    // follow; they are written then, and the reader expects them.
    if (!isConsidered("DataType") || isStringType(m_dataType)) {
        integer("StrLength", m_strLength);
        flag("TrimSpace", m_trimSpace);
        flag("CaseSensitive", m_caseSensitive);
    }
    flag("IgnoreZero", m_ignoreZero);
    flag("IsUnique", m_isUnique);
    text("IsUniqueErrMsg", m_isUniqueErrMsg);
    flag("Required", m_required);
    text("RequiredErrMsg", m_requiredErrMsg);
    text("Constraint", m_constraint);
    text("ConstraintErrMsg", m_constraintErrMsg);
    text("LookupKind", lookupKindToStr(m_lookupKind));
    text("LookupList", m_lookupList);
    text("LookupSQL", m_lookupSQL);
    text("LookupTableName", m_lookupTableName);
    text("LookupDescription", m_lookupDescription);
    text("LookupResult", m_lookupResult);
    text("LookupCondition", m_lookupCondition);
    text("LookupNullStr", m_lookupNullStr);
    text("DefaultExpr", m_defaultExpr);
    text("ReadonlyExpr", m_readonlyExpr);
    flag("Aggregate", m_aggregate);
    text("Relationship", masterDetailRelationToStr(m_relationship));
    text("MasterTableName", m_masterTableName);
    text("EnumNames", m_enumNames);
}

void KTBSubModelFieldInfo::readFrom(QIODevice *device)
{
    m_usedPropNames.loadFromStream(device);
    m_fieldName = readSubModelShortStr(device);
    if (m_fieldName.contains(QLatin1Char('*')))
        return;
    m_isNewField = readSubModelBool(device);

    // A property that is not in the stream takes the empty value of its kind.
    auto text = [&](const char *name) { return isConsidered(name) ? readSubModelStr(device) : QString(); };
    auto flag = [&](const char *name) { return isConsidered(name) && readSubModelBool(device); };
    auto integer = [&](const char *name) { return isConsidered(name) ? readSubModelInt(device) : 0; };

    m_aliasName = text("AliasName");
    m_displayName = text("DisplayName");
    m_expression = text("Expression");
    m_extPropDefs->setText(text("ExtPropDefs"));
    const bool dataTypeInStream = isConsidered("DataType");
    QString name = text("DataType");
    if (!name.isEmpty())
        m_dataType = strToDataType(name);
    m_precision = uint8_t(integer("Precision"));
    m_isIndexField = flag("IsIndexField");
    name = text("FieldKind");
    if (!name.isEmpty())
        m_fieldKind = strToFieldKind(name);
    if (!dataTypeInStream || isStringType(m_dataType)) {
        setStrLength(uint16_t(integer("StrLength")));
        m_trimSpace = flag("TrimSpace");
        m_caseSensitive = flag("CaseSensitive");
    }
    m_ignoreZero = flag("IgnoreZero");
    m_isUnique = flag("IsUnique");
    m_isUniqueErrMsg = text("IsUniqueErrMsg");
    m_required = flag("Required");
    m_requiredErrMsg = text("RequiredErrMsg");
    m_constraint = text("Constraint");
    m_constraintErrMsg = text("ConstraintErrMsg");
    name = text("LookupKind");
    if (!name.isEmpty())
        m_lookupKind = strToLookupKind(name);
    m_lookupList = text("LookupList");
    m_lookupSQL = text("LookupSQL");
    m_lookupTableName = text("LookupTableName");
    m_lookupDescription = text("LookupDescription");
    m_lookupResult = text("LookupResult");
    m_lookupCondition = text("LookupCondition");
    m_lookupNullStr = text("LookupNullStr");
    m_defaultExpr = text("DefaultExpr");
    m_readonlyExpr = text("ReadonlyExpr");
    m_aggregate = flag("Aggregate");
    name = text("Relationship");
    if (!name.isEmpty())
        m_relationship = strToMasterDetailRelation(name);
    m_masterTableName = text("MasterTableName");
    m_enumNames = text("EnumNames");
}

void KTBSubModelFieldInfo::loadFromStream(QIODevice *device)
{
    // Read aside and taken over whole, so a bad stream leaves this description as it was.
    KTBSubModelFieldInfo loaded(m_owner);
    loaded.assign(this);
    loaded.readFrom(device);
    assign(&loaded);
    std::swap(m_extPropDefs, loaded.m_extPropDefs);
}

// ---- KTBSubModelFieldInfos

KTBSubModelFieldInfos::~KTBSubModelFieldInfos()
{
    m_items.clear();
}

KTBSubModelFieldInfo *KTBSubModelFieldInfos::insert(int32_t index, const QString &name)
{
    auto info = std::make_unique<KTBSubModelFieldInfo>(this);
    info->setFieldName(name);
    m_items.insert(index, info.get());
    return info.release();
}

int32_t KTBSubModelFieldInfos::indexOfField(const QString &name) const
{
    int32_t index = 0;
    for (const KTBSubModelFieldInfo *info : m_items) {
        if (sameText(info->fieldName(), name))
            return index;
        ++index;
    }
    return -1;
}

KTBSubModelFieldInfo *KTBSubModelFieldInfos::findField(const QString &name) const
{
    const int32_t index = indexOfField(name);
    return index >= 0 ? m_items.item(index) : nullptr;
}

void KTBSubModelFieldInfos::saveToStream(QIODevice *device) const
{
    writeToStream(device, int(m_items.count()));
    for (const KTBSubModelFieldInfo *info : m_items)
        info->saveToStream(device);
}

void KTBSubModelFieldInfos::loadFromStream(QIODevice *device)
{
    const int32_t count = readSubModelCount(device);
    KTBSubModelList<KTBSubModelFieldInfo> loaded;
    for (int32_t i = 0; i < count; ++i) {
        auto info = std::make_unique<KTBSubModelFieldInfo>(this);
        loaded.insert(-1, info.get());
        info.release()->readFrom(device);
    }
    m_items.swap(loaded);
}
