/*
 * Reads and writes the field descriptions of a table, driven by one property table that converts
 * each setting to and from text. Writing collapses fields: all * fields become one attribute on
 * the collection, and fields with equal settings share an element whose FieldName lists them.
 * Reading undoes this by making one field per listed name. The version on the owning table
 * collection selects the form to read: below 2.0.5 a missing element means a default, while from
 * 2.0.5 on the presence of an element also tells which properties a field that is not new
 * overrides.
 */
#include "ktbsubmodelfilefields.h"
#include "kconvert.h"
#include "kdomhelpers.h"
#include "ktbextprops.h"
#include "ktbmodelenums.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodeltables.h"
#include "ktextfuncs.h"
#include <QHash>
#include <QVector>
#include <vector>

namespace {

using Field = KTBSubModelFieldInfo;

// Used only to pick the text that zeroText() gives; the conversion itself lies in the get and set
// of each entry.
enum class PropType { Text, Bool, Int, Enum };

// One property of a field description in its text form. Defaults are texts of that form;
// absent == nullptr leaves the property unchanged when the presence form misses it.
struct FieldProp {
    const char *name;
    PropType type;
    // Plain function pointers, filled from lambdas without captures, so an entry needs no object
    // of its own.
    QString (*get)(const Field *);
    void (*set)(Field *, const QString &);
    // writeDefault is the text left out when a new field is written; readDefault stands in for a
    // missing element in the forms before 2.0.5.
    const char *writeDefault;
    const char *readDefault;
    const char *absent;
    bool textTypesOnly; // written only for dtString and dtText fields
};

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
// Only the word True, in any letter case, counts as true; 1 or an empty text gives false.
bool isTrueText(const QString &text) { return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }
int intOf(const QString &text) { return strToIntDef(text, 0); }

// Text properties default to empty in both directions and stay unchanged when the presence form
// has no element for them.
#define K_TEXT(N, G, S)                                                                            \
    {N, PropType::Text, [](const Field *f) { return f->G(); },                                     \
     [](Field *f, const QString &t) { f->S(t); }, "", "", nullptr, false}
// WD, RD, AB and TT fill writeDefault, readDefault, absent and textTypesOnly, in that order.
#define K_BOOL(N, G, S, WD, RD, AB, TT)                                                            \
    {N, PropType::Bool, [](const Field *f) { return boolText(f->G()); },                           \
     [](Field *f, const QString &t) { f->S(isTrueText(t)); }, WD, RD, AB, TT}

// The position of an entry matters: the two index constants and kPresenceOrder refer to it, and it
// is also the order in which the elements are written. The names serve both as element names,
// after the a: prefix, and as the keys in usedPropNames().
const FieldProp kProps[] = {
    K_TEXT("AliasName", aliasName, setAliasName),
    K_TEXT("DisplayName", displayName, setDisplayName),
    K_TEXT("Expression", expression, setExpression),
    {"ExtPropDefs", PropType::Text, [](const Field *f) { return f->extPropDefs()->text(); },
     [](Field *f, const QString &t) { f->extPropDefs()->setText(t); }, "", "", nullptr, false},
    {"DataType", PropType::Enum, [](const Field *f) { return dataTypeToStr(f->dataType()); },
     [](Field *f, const QString &t) { f->setDataType(strToDataType(t)); }, "dtString", "dtString", "dtString", false},
    {"Precision", PropType::Int, [](const Field *f) { return QString::number(f->precision()); },
     [](Field *f, const QString &t) { f->setPrecision(uint8_t(intOf(t))); }, "0", "0", nullptr, false},
    K_BOOL("IsIndexField", isIndexField, setIsIndexField, "False", "False", nullptr, false),
    {"FieldKind", PropType::Enum, [](const Field *f) { return fieldKindToStr(f->fieldKind()); },
     [](Field *f, const QString &t) { f->setFieldKind(strToFieldKind(t)); }, "fkNormalData", "fkNormalData",
     "fkNormalData", false},
    {"StrLength", PropType::Int, [](const Field *f) { return QString::number(f->strLength()); },
     [](Field *f, const QString &t) { f->setStrLength(uint16_t(intOf(t))); }, "0", "0", "0", true},
    K_BOOL("TrimSpace", trimSpace, setTrimSpace, "True", "True", "True", true),
    K_BOOL("CaseSensitive", caseSensitive, setCaseSensitive, "False", "False", nullptr, true),
    K_BOOL("IgnoreZero", ignoreZero, setIgnoreZero, "False", "False", nullptr, false),
    K_BOOL("IsUnique", isUnique, setIsUnique, "False", "False", nullptr, false),
    K_TEXT("IsUniqueErrMsg", isUniqueErrMsg, setIsUniqueErrMsg),
    K_BOOL("Required", required, setRequired, "False", "False", nullptr, false),
    K_TEXT("RequiredErrMsg", requiredErrMsg, setRequiredErrMsg),
    K_TEXT("Constraint", constraint, setConstraint),
    K_TEXT("ConstraintErrMsg", constraintErrMsg, setConstraintErrMsg),
    {"LookupKind", PropType::Enum, [](const Field *f) { return lookupKindToStr(f->lookupKind()); },
     [](Field *f, const QString &t) { f->setLookupKind(strToLookupKind(t)); }, "lkNone", "", "lkNone", false},
    K_TEXT("LookupList", lookupList, setLookupList),
    K_TEXT("LookupSQL", lookupSQL, setLookupSQL),
    K_TEXT("LookupTableName", lookupTableName, setLookupTableName),
    K_TEXT("LookupDescription", lookupDescription, setLookupDescription),
    K_TEXT("LookupResult", lookupResult, setLookupResult),
    K_TEXT("LookupCondition", lookupCondition, setLookupCondition),
    K_TEXT("LookupNullStr", lookupNullStr, setLookupNullStr),
    K_TEXT("DefaultExpr", defaultExpr, setDefaultExpr),
    K_TEXT("ReadonlyExpr", readonlyExpr, setReadonlyExpr),
    K_BOOL("Aggregate", aggregate, setAggregate, "False", "False", nullptr, false),
    {"Relationship", PropType::Enum, [](const Field *f) { return masterDetailRelationToStr(f->relationship()); },
     [](Field *f, const QString &t) { f->setRelationship(strToMasterDetailRelation(t)); }, "mdrOneToMany", "",
     "mdrOneToMany", false},
    K_TEXT("MasterTableName", masterTableName, setMasterTableName),
    K_TEXT("EnumNames", enumNames, setEnumNames),
};

#undef K_TEXT
#undef K_BOOL

// A new property needs its index in kPresenceOrder as well. That array is sized by this count, so
// a missing initializer becomes 0: entry 0 would be read twice and the new one not at all. An
// insertion ahead of IsIndexField or FieldKind also shifts the constants below.
constexpr int kPropCount = int(sizeof(kProps) / sizeof(kProps[0]));
constexpr int kIndexFieldProp = 6;
constexpr int kFieldKindProp = 7;

// The presence form looks the properties up in this order: Expression before the names.
const int kPresenceOrder[kPropCount] = {2,  0,  1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

QString s(const char *latin1) { return QString::fromLatin1(latin1); }
QString elementName(const char *propName) { return QLatin1String("a:") + QLatin1String(propName); }

int32_t versionOf(const char *text) { return evaluateVersion(QString::fromLatin1(text)); }
int32_t version202() { static const int32_t v = versionOf("2.0.2"); return v; }
int32_t version204() { static const int32_t v = versionOf("2.0.4"); return v; }
int32_t version205() { static const int32_t v = versionOf("2.0.5"); return v; }
int32_t version206() { static const int32_t v = versionOf("2.0.6"); return v; }

const char *zeroText(PropType type)
{
    switch (type) {
    case PropType::Text:
        return "";
    case PropType::Bool:
        return "False";
    case PropType::Int:
        return "0";
    case PropType::Enum:
        break;
    }
    return nullptr; // an enumeration name is never empty: always written
}

bool isTextType(KTBDataType type) { return type == dtString || type == dtText; }

// Equal for descriptions with the same settings, so only members of one bucket need comparing.
uint settingsHash(const Field *field)
{
    // The field name is left out, because fields that are to share one element differ in just
    // that. The used names are combined with an exclusive or, which gives the same result in
    // whatever order they come.
    uint hash = qHash(field->isNewField());
    for (const FieldProp &prop : kProps)
        hash = hash * 31u + qHash(prop.get(field));
    uint names = 0;
    for (const QString &name : field->usedPropNames()->names())
        names ^= qHash(name); // the set's order may differ between equal sets
    return hash ^ names;
}

} // namespace

int32_t subModelFieldFormVersion(KTBSubModelFieldInfos *fields)
{
    // Asks the table collection and not the configuration, as the collection may carry a version
    // of its own. A list without a table or collection above it is read in the current form.
    KTBSubModelTableInfo *table = fields ? fields->owner() : nullptr;
    KTBSubModelTableInfos *tables = table ? table->owner() : nullptr;
    return tables ? tables->version() : subModelCfgCurrentVersion();
}

void KTBSubModelCfgXML::writeFieldInfos(const QDomElement &element, KTBSubModelFieldInfos *fields)
{
    // The first pass only collects hashes, buckets and the positions of * fields; the second
    // writes. An entry in written is set once a field is covered, be it by its own element, a
    // shared one or the AllFields attribute.
    const int n = fields->count();
    std::vector<char> written(size_t(n), 0);
    QHash<uint, QVector<int>> buckets;
    QVector<uint> hashes(n);
    QVector<int> stars;
    for (int i = 0; i < n; ++i) {
        const Field *field = fields->item(i);
        hashes[i] = settingsHash(field);
        buckets[hashes[i]].append(i);
        if (field->fieldName() == QLatin1String("*"))
            stars.append(i);
    }

    QDomElement collection = element;
    for (int i = 0; i < n; ++i) {
        if (written[size_t(i)])
            continue;
        written[size_t(i)] = 1;
        Field *field = fields->item(i);
        const QString name = field->fieldName();
        if (name == QLatin1String("*")) {
            // One attribute stands for all * fields, so the later ones are marked as written and
            // get no element.
            collection.setAttribute(s("AllFields"), s("True"));
            for (int j : stars)
                if (j > i)
                    written[size_t(j)] = 1;
            continue;
        }
        QDomElement member = addChild(element, s("o:FieldInfo"));
        writeFieldInfo(member, field);
        QString names = name;
        bool grouped = false;
        // Bucket indexes ascend, so names keep their list order within a group. For A, B and C
        // where A and C have equal settings, the element of A gets the FieldName A;C and B follows
        // with its own. The hash only narrows the candidates; sameSettings decides.
        for (int j : buckets.value(hashes[i])) {
            if (j <= i || written[size_t(j)])
                continue;
            const Field *other = fields->item(j);
            if (field->sameSettings(other)) {
                written[size_t(j)] = 1;
                names += QLatin1Char(';');
                names += other->fieldName();
                grouped = true;
            }
        }
        // Replaces the single name that writeFieldInfo has stored on the element.
        if (grouped)
            member.setAttribute(s("FieldName"), names);
    }
}

void KTBSubModelCfgXML::writeFieldInfo(const QDomElement &element, KTBSubModelFieldInfo *field)
{
    const QString name = field->fieldName();
    writeStrToXMLAttr(element, s("FieldName"), name, QString());
    // A name containing a *, such as T.*, is written as a name only, without any settings.
    if (name.contains(QLatin1Char('*')))
        return;
    if (field->isNewField())
        writeBoolToXMLAttr(element, s("IsNewField"), true, false);

    const bool isNew = field->isNewField();
    const bool textType = isTextType(field->dataType());
    const KTBSubModelFieldPropNames *used = field->usedPropNames();
    for (const FieldProp &prop : kProps) {
        // StrLength, TrimSpace and CaseSensitive are left out for the other data types, so a
        // length of 50 on such a field is not stored.
        if (prop.textTypesOnly && !textType)
            continue;
        const QString value = prop.get(field);
        // A new field leaves out what equals writeDefault: a DataType of dtString is not written,
        // and readFieldInfo supplies it again through absent. Any other field writes only
        // properties listed in usedPropNames().
        if (isNew) {
            if (value == QLatin1String(prop.writeDefault))
                continue;
        } else {
            if (!used->contains(s(prop.name)))
                continue;
            // Enumerations have no zero text, so a listed FieldKind is written even as
            // fkNormalData, and its presence marks it as used again on reading.
            const char *zero = zeroText(prop.type);
            if (zero && value == QLatin1String(zero))
                continue;
        }
        addChild(element, elementName(prop.name)).appendChild(element.ownerDocument().createTextNode(value));
    }
}

void KTBSubModelCfgXML::readFieldInfos(const QDomElement &element, KTBSubModelFieldInfos *fields)
{
    fields->clear();
    // The * field always comes first after reading, whatever position it had when it was written.
    if (isTrueText(element.attribute(s("AllFields"))))
        fields->add(s("*"));
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.hasAttribute(s("FieldName"))) {
            for (const QString &part : splitString(child.attribute(s("FieldName")), QStringLiteral(";"))) {
                Field *field = fields->add(QString());
                // The element is read again for each listed name, so every field gets the full
                // settings. readFieldInfo stores the whole list, for example A;C, as the name, and
                // the single name must therefore be assigned after it.
                readFieldInfo(child, field);
                field->setFieldName(part);
            }
        } else {
            readFieldInfo(child, fields->add(QString()));
        }
    }
}

void KTBSubModelCfgXML::readFieldInfo(const QDomElement &element, KTBSubModelFieldInfo *field)
{
    const int32_t version = subModelFieldFormVersion(field->owner());

    // Before 2.0.2 a missing a:IsCalcField counts as false and so makes the field detached; in the
    // next form a missing a:DetachCalcRelation does not. The detached flag has an effect only
    // below 2.0.5, where the loop over all properties uses it.
    bool isNew = false;
    bool detached = false;
    if (version < version202()) {
        isNew = readStrFromXMLAttr(element, s("FieldInfoType"), QString()).trimmed().compare(
                    QLatin1String("NewField"), Qt::CaseInsensitive) == 0;
        detached = !readBoolFromXMLNode(element, s("a:IsCalcField"), false);
    } else if (version < version206()) {
        isNew = readBoolFromXMLNode(element, s("a:IsNewField"), false);
        detached = readBoolFromXMLNode(element, s("a:DetachCalcRelation"), false);
    } else {
        isNew = readBoolFromXMLAttr(element, s("IsNewField"), false);
    }
    field->setIsNewField(isNew);
    field->setFieldName(version < version204() ? readStrFromXMLNode(element, s("a:FieldName"), QString())
                                               : readStrFromXMLAttr(element, s("FieldName"), QString()));

    KTBSubModelFieldPropNames *used = field->usedPropNames();
    if (version < version205()) {
        for (int i = 0; i < kPropCount; ++i) {
            const FieldProp &prop = kProps[i];
            // A detached field is forced to fkNormalData, recorded as a used property unless the
            // field is new. A new field that is not detached becomes fkCalc without a look at its
            // element; only the remaining case reads the stored kind.
            if (i == kFieldKindProp) {
                if (detached) {
                    field->setFieldKind(fkNormalData);
                    if (!isNew)
                        used->add(s("FieldKind"));
                } else if (isNew) {
                    field->setFieldKind(fkCalc);
                } else {
                    prop.set(field, readStrFromXMLNode(element, elementName(prop.name), s(prop.readDefault)));
                }
                continue;
            }
            prop.set(field, readStrFromXMLNode(element, elementName(prop.name), s(prop.readDefault)));
            // The used names are loaded right after entry 6 and thus ahead of entry 7, so that a
            // FieldKind added there joins the set that came from the document.
            if (i == kIndexFieldProp)
                used->setFromText(readStrFromXMLNode(element, s("a:UsePropNames"), QString()));
        }
        return;
    }

    // The used names are rebuilt from the elements found. For a new field the set stays empty, as
    // writeFieldInfo does not consult it in that case.
    used->clear();
    for (int i : kPresenceOrder) {
        const FieldProp &prop = kProps[i];
        const QDomElement child = findChildNode(element, elementName(prop.name));
        if (!child.isNull()) {
            prop.set(field, child.text());
            if (!isNew)
                used->add(s(prop.name));
        } else if (prop.absent) {
            // Where absent is null the field keeps the value it already has, which under
            // readFieldInfos is that of a newly added field.
            prop.set(field, s(prop.absent));
        }
    }
}
