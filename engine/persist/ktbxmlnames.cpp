#include "ktbxmlnames.h"
#include "ki18n.h"
#include "ktbexception.h"
#include "ktbmodelenums.h"
#include "kvnexception.h"
#include "ktbtypeinterfaces.h"
#include "kxmldocument.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <initializer_list>

QString ktbXmlRewriteBreaks(const QString &text, KTBXmlBreaks code)
{
    QString out = text;
    switch (code) {
    case KTBXmlBreaks::None: break;
    case KTBXmlBreaks::CrToLfSpace: out.replace(QLatin1Char('\r'), QStringLiteral("\n ")); break;
    case KTBXmlBreaks::CrToCrLf: out.replace(QLatin1Char('\r'), QStringLiteral("\r\n")); break;
    case KTBXmlBreaks::CrLfToLfSpace: out.replace(QStringLiteral("\r\n"), QStringLiteral("\n ")); break;
    case KTBXmlBreaks::LfToCrLf: out.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); break;
    }
    return out;
}

bool ktbXmlReadBool(const QString &text)
{
    return text.trimmed().compare(QLatin1String(KTBXml::TrueText), Qt::CaseInsensitive) == 0;
}

QString ktbXmlLocalName(const QString &qualifiedName)
{
    const int colon = qualifiedName.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

QString ktbXmlEnumNamesText(const QString &names)
{
    QString out = names;
    out.replace(QLatin1Char('\r'), QLatin1Char('|'));
    return out;
}

namespace {

// A nested-table field whose schema the document has not given (yet).
constexpr int kOpenNested = -2;

// Names compare in full, prefix included, ignoring case: a vocabulary name under another prefix
// is none of the vocabulary's, which one reader would take by its local name and another pass by.
bool ktbxnIsOneOf(QStringView name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The children of each fixed level that hold a text (their content is text alone), and those that
// are levels of their own.
KTBXmlLevel ktbxnFixedChild(KTBXmlLevel parent, QStringView name)
{
    using L = KTBXmlLevel;
    switch (parent) {
    case L::Model:
        if (ktbxnIsOneOf(name, {"a:Version", "a:Name", "a:AliasName", "a:DisplayName", "a:ExtData", "a:Remark",
                                "a:RequiredTriggerDLLFiles", "a:Mode"}))
            return L::Text;
        if (ktbxnIsOneOf(name, {"c:ExtPropDefs", "c:ConstDefs"}))
            return L::Definitions;
        if (ktbxnIsOneOf(name, {"c:Databases"}))
            return L::Databases;
        return L::Stray;
    case L::TempTable:
        if (ktbxnIsOneOf(name, {"a:Version"}))
            return L::Text;
        if (ktbxnIsOneOf(name, {"o:TableSchema"}))
            return L::TableSchema;
        if (ktbxnIsOneOf(name, {"o:TableData"}))
            return L::TableData;
        return L::Unknown;
    case L::Database:
        if (ktbxnIsOneOf(name, {"a:Name", "a:AliasName", "a:DisplayName", "a:ExtData", "a:Remark", "a:LogCommand"}))
            return L::Text;
        if (ktbxnIsOneOf(name, {"c:ExtPropDefs", "c:ConstDefs", "c:Scripts"}))
            return L::Definitions;
        if (ktbxnIsOneOf(name, {"c:Tables", "c:DataSets"}))
            return L::Tables;
        return L::Unknown;
    case L::Table:
        if (ktbxnIsOneOf(name, {"o:TableSchema"}))
            return L::TableSchema;
        if (ktbxnIsOneOf(name, {"o:TableData"}))
            return L::TableData;
        return L::Unknown;
    case L::TableSchema:
        if (ktbxnIsOneOf(name, {"a:NameSpace", "a:Name", "a:AliasName", "a:DisplayName", "a:Catalog", "a:Remark",
                                "a:ExtData", "a:CommandEnable", "a:ApplyUpdateEnabled", "a:PrimaryKeyMinVal",
                                "a:RowRefEnable", "a:KeyValueMacroFriendTableNames", "a:RecordMacroFriendTableNames"}))
            return L::Text;
        if (ktbxnIsOneOf(name, {"c:ExtPropDefs", "c:ConstDefs", "c:TableCustomMacroDefs", "c:RecordCustomMacroDefs",
                                "c:InsertRuleDefs", "c:DeleteRuleDefs", "c:MoveRuleDefs", "c:ModifyRuleDefs",
                                "c:ReadonlyRuleDefs", "c:MasterDefs"}))
            return L::Definitions;
        if (ktbxnIsOneOf(name, {"o:KeyValueMacroDef", "o:RecordMacroDef"}))
            return L::Definition;
        if (ktbxnIsOneOf(name, {"c:FieldSchemas"}))
            return L::FieldSchemas;
        return L::Unknown;
    case L::FieldSchemas:
        return ktbxnIsOneOf(name, {"o:FieldSchema"}) ? L::FieldSchema : L::Unknown;
    case L::FieldSchema:
        if (ktbxnIsOneOf(name, {"a:FieldName", "a:AliasName", "a:DisplayName", "a:Hint", "a:Remark",
                                "a:ApplyUpdateEnabled", "a:ExtData", "a:DataType", "a:Precision", "a:IgnoreZero",
                                "a:IsUniCode", "a:StrLength", "a:TrimSpace", "a:CaseSensitive", "a:Required",
                                "a:RequiredErrMsg", "a:LookupKind", "a:LookupList", "a:LookupSQL", "a:LookupTableName",
                                "a:LookupResult", "a:LookupDescription", "a:LookupCondition", "a:LookupNullStr",
                                "a:ReadonlyExpr", "a:DefaultExpr", "a:IsUnique", "a:IsUniqueErrMsg", "a:IsIndexField",
                                "a:Aggregate", "a:MasterTableName", "a:Relationship", "a:Constraint",
                                "a:ConstraintErrMsg", "a:EnumNames", "a:CalcResultApplyUpdateEnabled", "a:NullExpr",
                                "a:CalcExpr", "a:StaticExpr"}))
            return L::Text;
        if (ktbxnIsOneOf(name, {"c:ExtPropDefs"}))
            return L::Definitions;
        if (ktbxnIsOneOf(name, {"o:TableSchema"}))
            return L::TableSchema;
        return L::Unknown;
    case L::Definitions:
        if (ktbxnIsOneOf(name, {"o:ExtPropDef", "o:ConstDef", "o:CustomMacroDef", "o:RuleDef", "o:MasterDef"}))
            return L::Definition;
        return ktbxnIsOneOf(name, {"o:Script"}) ? L::Text : L::Unknown;
    case L::Definition:
        if (ktbxnIsOneOf(name, {"a:Code", "a:Value", "a:Description", "a:AliasCode", "a:ValueExpr", "a:ExtData",
                                "a:Remark", "a:Name", "a:Constraint", "a:ConstraintErrMsg", "a:RecordConstraint",
                                "a:FieldConstraint", "a:CodeFieldName", "a:DescriptionFieldName", "a:ValueFieldName",
                                "a:MasterName", "a:Aggregate"}))
            return L::Text;
        return L::Unknown;
    // A table's data, and a nested table's in a field element: its flag, its block or its list.
    case L::TableData:
    case L::FieldValue:
        if (ktbxnIsOneOf(name, {"a:CompressData", "o:Records"}))
            return L::Text;
        if (ktbxnIsOneOf(name, {"c:Records"}))
            return L::Records;
        return L::Unknown;
    // The nested records a writer spells out after their owner's value line are read; after a
    // record of field elements, which carries its nested tables itself, they are passed by.
    case L::Records:
    case L::LineRecords:
        if (ktbxnIsOneOf(name, {"o:Record"}))
            return parent == L::Records ? L::Record : L::Text;
        if (ktbxnIsOneOf(name, {"o:nestTableRecords"}))
            return parent == L::Records ? L::Free : L::NestTables;
        return L::Unknown;
    case L::NestTables:
        return ktbxnIsOneOf(name, {"o:nestRecords"}) ? L::NestRecords : L::Unknown;
    case L::NestRecords:
        if (ktbxnIsOneOf(name, {"o:nestRecord"}))
            return L::Text;
        return ktbxnIsOneOf(name, {"o:nestTableRecords"}) ? L::NestTables : L::Unknown;
    // One element per field, named by the field.
    case L::Record:
        return L::FieldValue;
    case L::Text:
        return L::Unknown;
    default:
        return L::Free;
    }
}

const char *const kNamesBadDocument = "Invalid XML model document: %s";

[[noreturn]] void ktbxnRefuse(const QString &where)
{
    QString text = getKTBi18nStr(kNamesBadDocument);
    text.replace(text.indexOf(QLatin1String("%s")), 2, where);
    throw KTBException(text, -1);
}

QString ktbxnPlace(const QString &reason, qint64 line, qint64 column)
{
    // One substitution: a reason holding "%1" of the file's own text keeps it and the place.
    return QStringLiteral("%1 (line %2, column %3)").arg(reason, QString::number(line), QString::number(column));
}

} // namespace

KTBXmlLevel ktbXmlChildLevel(KTBXmlLevel parent, QStringView qualifiedName)
{
    switch (parent) {
    case KTBXmlLevel::Free:
    case KTBXmlLevel::Stray:
    case KTBXmlLevel::Unknown:
        return KTBXmlLevel::Free;
    case KTBXmlLevel::Document:
        return KTBXmlLevel::Model; // the root's name is judged before a reader starts
    default:
        break;
    }
    // The readers pass by what else the two collections hold, but not one of their items under
    // another prefix, which no reader would take.
    const int colon = qualifiedName.indexOf(QLatin1Char(':'));
    const QStringView local = colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
    if (parent == KTBXmlLevel::Databases || parent == KTBXmlLevel::Tables) {
        const char *item = parent == KTBXmlLevel::Databases ? "o:Database" : "o:Table";
        if (ktbxnIsOneOf(qualifiedName, {item}))
            return parent == KTBXmlLevel::Databases ? KTBXmlLevel::Database : KTBXmlLevel::Table;
        return ktbxnIsOneOf(local, {item + 2}) ? KTBXmlLevel::Unknown : KTBXmlLevel::Free;
    }
    return ktbxnFixedChild(parent, qualifiedName);
}

namespace {

// The levels whose children are one object's properties, each given once; a table's data holds
// one flag and one block or list (of a second list one reader would read the first, and the
// records of the other would be lost).
bool ktbxnHoldsProperties(KTBXmlLevel level)
{
    switch (level) {
    case KTBXmlLevel::Model:
    case KTBXmlLevel::Database:
    case KTBXmlLevel::Table:
    case KTBXmlLevel::TableSchema:
    case KTBXmlLevel::FieldSchema:
    case KTBXmlLevel::Definition:
    case KTBXmlLevel::TableData:
    case KTBXmlLevel::FieldValue:
        return true;
    default:
        return false;
    }
}

// The streaming reader reads an object's texts in one run that its collections end: after the
// databases of a model, the tables of a database or a schema's first collection, it reads no
// text of that object, which the document reader still finds.
bool ktbxnEndsTexts(KTBXmlLevel parent, KTBXmlLevel level)
{
    switch (parent) {
    case KTBXmlLevel::Model: return level == KTBXmlLevel::Databases;
    case KTBXmlLevel::Database: return level == KTBXmlLevel::Tables;
    // The streaming reader reads a table's data after its schema, and a nested schema after the
    // items of its field.
    case KTBXmlLevel::Table: return level == KTBXmlLevel::TableData;
    case KTBXmlLevel::FieldSchema: return level == KTBXmlLevel::TableSchema;
    case KTBXmlLevel::TableSchema: return level == KTBXmlLevel::Definitions || level == KTBXmlLevel::Definition ||
                                          level == KTBXmlLevel::FieldSchemas;
    default: return false;
    }
}

bool ktbxnIsText(KTBXmlLevel parent, KTBXmlLevel level, QStringView name)
{
    switch (parent) {
    case KTBXmlLevel::Model:
    case KTBXmlLevel::Database:
    case KTBXmlLevel::FieldSchema: return level == KTBXmlLevel::Text || level == KTBXmlLevel::Definitions;
    case KTBXmlLevel::Table: return level == KTBXmlLevel::TableSchema;
    case KTBXmlLevel::TableSchema:
        return level == KTBXmlLevel::Text || ktbxnIsOneOf(name, {"c:ExtPropDefs"});
    default: return false;
    }
}

} // namespace

void KTBXmlNameCheck::judgeOrder(const QXmlStreamReader &reader, KTBXmlLevel parent, KTBXmlLevel level)
{
    const auto refuse = [&reader](const QString &reason) {
        ktbxnRefuse(ktbxnPlace(reason, reader.lineNumber(), reader.columnNumber()));
    };
    Held &held = m_held[size_t(m_depth)];
    const QStringView name = reader.qualifiedName();
    // Of two values one reader takes the first, the other the last.
    for (const QString &seen : held.names)
        if (name.compare(seen, Qt::CaseInsensitive) == 0)
            refuse(QStringLiteral("element \"%1\" is given twice").arg(name.toString()));
    held.names.push_back(name.toString());
    const bool text = ktbxnIsText(parent, level, name);
    if (text && !held.closing.isEmpty())
        refuse(QStringLiteral("element \"%1\" after \"%2\"").arg(name.toString(), held.closing));
    if (!text && held.closing.isEmpty() && ktbxnEndsTexts(parent, level))
        held.closing = name.toString();
}

// A version text as every reader parses it (evaluateVersion); one it refuses is refused with
// the place of the element that gives it.
int KTBXmlNameCheck::versionAt(const QString &text, qint64 line, qint64 column)
{
    try {
        return evaluateVersion(text);
    } catch (const KVNException &e) {
        throw KTBException(ktbxnPlace(e.message(), line, column), e.code());
    }
}

void KTBXmlNameCheck::reset()
{
    m_levels.assign(1, KTBXmlLevel::Document);
    m_held.assign(1, Held());
    m_scopes.assign(1, Scope());
    m_schemas.clear();
    m_depth = 0;
    m_databases = false;
    m_stray.clear();
    m_collecting = false;
    m_collectingFlag = m_collectingMode = m_collectingVersion = false;
    m_collected.clear();
    m_version = -1;
    m_mode = 1;
}

void KTBXmlNameCheck::open(const QXmlStreamReader &reader)
{
    const auto place = [&reader](const QString &reason) {
        return ktbxnPlace(reason, reader.lineNumber(), reader.columnNumber());
    };
    if (m_depth >= kMaxXMLNestingDepth)
        ktbxnRefuse(place(QStringLiteral("elements are nested more than %1 levels deep").arg(kMaxXMLNestingDepth)));
    // The stream reader lets control characters stand in element and attribute names, which XML
    // allows nowhere and the document parser reads otherwise.
    const auto controlled = [](QStringView name) {
        for (const QChar ch : name)
            if (ch.unicode() < 0x20)
                return true;
        return false;
    };
    bool badName = controlled(reader.qualifiedName());
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        badName = badName || controlled(attribute.qualifiedName());
    if (badName)
        ktbxnRefuse(place(QStringLiteral("a name in element \"%1\" holds a control character").arg(reader.qualifiedName().toString())));
    const KTBXmlLevel parent = m_levels[size_t(m_depth)];
    // Records and texts are most of a document: their content costs no name comparison.
    KTBXmlLevel level =
        parent == KTBXmlLevel::Free ? KTBXmlLevel::Free : ktbXmlChildLevel(parent, reader.qualifiedName());
    if (parent == KTBXmlLevel::Document && m_kind != ModelDocument) {
        const bool table = ktbxnIsOneOf(reader.qualifiedName(), {"KTBTempTable"});
        level = table ? KTBXmlLevel::TempTable : m_kind == TableDocument ? KTBXmlLevel::Unknown : KTBXmlLevel::Free;
    }
    if (parent == KTBXmlLevel::Document) {
        // Read as the readers read it, by the one parse of a version; one that is none is refused
        // here with its words and the root's place, as every road then refuses it.
        // An empty version is none, which a:Version gives.
        const QString text = reader.attributes().value(QLatin1String("DataFormatVersion")).toString();
        const bool given = !text.isEmpty();
        const int number = given ? versionAt(text, reader.lineNumber(), reader.columnNumber()) : 0;
        m_packedByDefault = number < ((1 << 16) | (5 << 8) | 11);
        m_version = given ? number : -1;
    }
    const QStringView name = reader.qualifiedName();
    // A database's tables stand under the name the version gives them; under the other one every
    // reader would pass them by.
    if (parent == KTBXmlLevel::Database && level == KTBXmlLevel::Tables && m_version >= 0) {
        const bool old = m_version < ((1 << 16) | (9 << 8) | 17);
        if (old != ktbxnIsOneOf(name, {"c:DataSets"}))
            ktbxnRefuse(place(QStringLiteral("element \"%1\" in a document of a version that names its tables \"%2\"")
                                  .arg(name.toString(), QLatin1String(old ? "c:DataSets" : "c:Tables"))));
    }
    // A record: of field elements or a block's chunk, a value line, a table's block.
    const bool listed = parent == KTBXmlLevel::Records || parent == KTBXmlLevel::LineRecords;
    if ((listed && ktbxnIsOneOf(name, {"o:Record"})) ||
        (parent == KTBXmlLevel::TableData && ktbxnIsOneOf(name, {"o:Records"}))) {
        // A model saved in the design period holds no records: its readers would drop them.
        if (m_mode == 0)
            ktbxnRefuse(place(QStringLiteral("a record in a model whose mode (line %1, column %2) is 0, the design period, "
                                             "which holds no records")
                                  .arg(QString::number(m_modeLine), QString::number(m_modeColumn))));
        // A property table holds one record; the readers would read every other into it.
        Scope &list = m_scopes[size_t(m_depth)];
        if (listed && list.property && ++list.records > 1)
            ktbxnRefuse(place(QStringLiteral("a second record of a property table, which holds one")));
    }
    const bool dataParent = parent == KTBXmlLevel::TableData || parent == KTBXmlLevel::FieldValue;
    if (dataParent && level == KTBXmlLevel::Text && ktbxnIsOneOf(reader.qualifiedName(), {"o:Records"}) &&
        !m_scopes[size_t(m_depth)].packed)
        ktbxnRefuse(place(QStringLiteral("a block of records in table data that is not compressed")));
    if (level == KTBXmlLevel::Records) {
        QStringView format = reader.attributes().value(QLatin1String("Format"));
        if (format.isEmpty())
            format = reader.attributes().value(QLatin1String("a:Level"));
        if (format.trimmed() == QLatin1String("1"))
            level = KTBXmlLevel::LineRecords;
        // The readers read the records of these two layouts and pass by any other list.
        else if (!format.trimmed().isEmpty() && format.trimmed() != QLatin1String("0"))
            ktbxnRefuse(place(QStringLiteral("records of the format \"%1\", which no reader reads").arg(format.toString())));
    }
    if (level == KTBXmlLevel::Unknown)
        ktbxnRefuse(place(QStringLiteral("unknown element \"%1\"").arg(reader.qualifiedName().toString())));
    if (ktbxnHoldsProperties(parent) && level != KTBXmlLevel::Stray)
        judgeOrder(reader, parent, level);
    if (parent == KTBXmlLevel::Model) {
        if (level == KTBXmlLevel::Databases)
            m_databases = true;
        else if (level == KTBXmlLevel::Stray && m_stray.isEmpty())
            m_stray = place(QStringLiteral("unknown element \"%1\" in a model without databases")
                                .arg(reader.qualifiedName().toString()));
    }
    // The schema the element stands in, and the field it is.
    int schema = m_scopes[size_t(m_depth)].schema;
    int field = -1;
    switch (level) {
    case KTBXmlLevel::Table:
    case KTBXmlLevel::TempTable:
        schema = newSchema();
        break;
    case KTBXmlLevel::TableSchema:
        if (parent == KTBXmlLevel::FieldSchema) {
            // A nested table's schema, which its field's elements in the records follow; under a
            // field of another kind it is followed by nothing.
            const int owner = m_scopes[size_t(m_depth)].field;
            const bool nested = schema >= 0 && owner >= 0 && m_schemas[size_t(schema)].nested[size_t(owner)] == kOpenNested;
            const int outer = schema;
            schema = newSchema();
            if (nested)
                m_schemas[size_t(outer)].nested[size_t(owner)] = schema;
        } else if (schema >= 0 && m_schemas[size_t(schema)].complete) {
            // A second schema of a temporary table, which no reader reads.
            schema = newSchema();
        }
        break;
    case KTBXmlLevel::FieldSchema: {
        bool given = false;
        const int stored = reader.attributes().value(QLatin1String(KTBXml::FieldKindAttr)).trimmed().toInt(&given);
        m_fieldKind = given ? stored : -1;
        m_fieldLine = reader.lineNumber();
        m_fieldColumn = reader.columnNumber();
        m_exprGiven = false;
    }
        if (schema >= 0) {
            Schema &s = m_schemas[size_t(schema)];
            bool number = false;
            const int kind = reader.attributes().value(QLatin1String(KTBXml::FieldKindAttr)).trimmed().toInt(&number);
            s.names.emplace_back();
            s.nested.push_back(number && kind == fkNestedTable ? kOpenNested : -1);
            field = int(s.names.size()) - 1;
        }
        break;
    case KTBXmlLevel::FieldValue:
        level = judgeField(reader, m_scopes[size_t(m_depth)], schema, field);
        break;
    case KTBXmlLevel::Text:
        if (parent == KTBXmlLevel::FieldSchema && schema >= 0 && m_scopes[size_t(m_depth)].field >= 0 &&
            ktbxnIsOneOf(reader.qualifiedName(), {"a:FieldName"})) {
            m_collecting = true;
            m_collected.clear();
        } else if (parent == KTBXmlLevel::FieldSchema &&
                   ((m_fieldKind == fkCalc && ktbxnIsOneOf(reader.qualifiedName(), {"a:CalcExpr"})) ||
                    (m_fieldKind == fkNullExprData && ktbxnIsOneOf(reader.qualifiedName(), {"a:NullExpr"})))) {
            m_collecting = true;
            m_collectingExpr = true;
            m_collected.clear();
        } else if (dataParent && ktbxnIsOneOf(reader.qualifiedName(), {"a:CompressData"})) {
            m_collecting = true;
            m_collectingFlag = true;
            m_collected.clear();
            m_flagLine = reader.lineNumber();
            m_flagColumn = reader.columnNumber();
        } else if (parent == KTBXmlLevel::Model && ktbxnIsOneOf(reader.qualifiedName(), {"a:Mode"})) {
            m_collecting = true;
            m_collectingMode = true;
            m_collected.clear();
            m_modeLine = reader.lineNumber();
            m_modeColumn = reader.columnNumber();
        } else if (parent == KTBXmlLevel::Model && m_version < 0 && ktbxnIsOneOf(reader.qualifiedName(), {"a:Version"})) {
            // Without the root's version the element gives it, as the readers read the two.
            m_collecting = true;
            m_collectingVersion = true;
            m_collected.clear();
            m_versionLine = reader.lineNumber();
            m_versionColumn = reader.columnNumber();
        }
        break;
    default:
        break;
    }
    ++m_depth;
    if (m_levels.size() <= size_t(m_depth)) {
        m_levels.push_back(level);
        m_held.emplace_back();
        m_scopes.emplace_back();
    } else {
        m_levels[size_t(m_depth)] = level;
    }
    Scope &scope = m_scopes[size_t(m_depth)];
    scope.schema = schema;
    scope.field = field;
    scope.records = 0;
    // A property table, its data and its record list; a nested table's data is no property table's.
    if (level == KTBXmlLevel::Table)
        scope.property = reader.attributes().value(QLatin1String(KTBXml::TableKindAttr)).trimmed().toInt() == tkPropTable;
    else if (level == KTBXmlLevel::TableData || level == KTBXmlLevel::Records || level == KTBXmlLevel::LineRecords)
        scope.property = parent != KTBXmlLevel::FieldValue && m_scopes[size_t(m_depth) - 1].property;
    else
        scope.property = false;
    // A table's data starts as its document's version has it; a nested table's data in a field
    // element too. Its records inherit what its flag made of it.
    if (level == KTBXmlLevel::TableData || level == KTBXmlLevel::FieldValue)
        scope.packed = m_packedByDefault;
    else if (level == KTBXmlLevel::Records || level == KTBXmlLevel::Record)
        scope.packed = m_scopes[size_t(m_depth) - 1].packed;
    if (level == KTBXmlLevel::Record)
        scope.given.assign(schema >= 0 ? m_schemas[size_t(schema)].names.size() : 0, 0);
    if (ktbxnHoldsProperties(level)) {
        m_held[size_t(m_depth)].names.clear();
        m_held[size_t(m_depth)].closing.clear();
    }
}

int KTBXmlNameCheck::newSchema()
{
    m_schemas.emplace_back();
    return int(m_schemas.size()) - 1;
}

// A record's element names one of its table's fields, once; it holds a nested table's records
// or the field's text alone. A table whose schema the document has not given yet (a temporary
// table's data before its schema) is judged by nothing.
KTBXmlLevel KTBXmlNameCheck::judgeField(const QXmlStreamReader &reader, Scope &record, int &schema, int &field)
{
    if (schema < 0 || !m_schemas[size_t(schema)].complete) {
        schema = -1;
        return KTBXmlLevel::FieldValue;
    }
    const Schema &s = m_schemas[size_t(schema)];
    const QStringView name = reader.qualifiedName();
    const int count = int(s.names.size());
    // Fields mostly stand in their schema's order.
    int at = record.field + 1;
    if (at >= count || name.compare(s.names[size_t(at)], Qt::CaseInsensitive) != 0) {
        at = -1;
        for (int i = 0; i < count && at < 0; ++i)
            if (name.compare(s.names[size_t(i)], Qt::CaseInsensitive) == 0)
                at = i;
    }
    const auto refuse = [&reader](const QString &reason) {
        ktbxnRefuse(ktbxnPlace(reason, reader.lineNumber(), reader.columnNumber()));
    };
    if (at < 0)
        refuse(QStringLiteral("unknown element \"%1\"").arg(name.toString()));
    if (record.given[size_t(at)])
        refuse(QStringLiteral("element \"%1\" is given twice").arg(name.toString()));
    record.given[size_t(at)] = 1;
    record.field = at;
    field = at;
    const int nested = s.nested[size_t(at)];
    if (nested == -1)
        return KTBXmlLevel::Text;
    schema = nested == kOpenNested ? -1 : nested;
    return KTBXmlLevel::FieldValue;
}

void KTBXmlNameCheck::closeWatched()
{
    const Scope &scope = m_scopes[size_t(m_depth)];
    if (m_collectingMode) {
        // A mode is 0, 1 or 2: the readers would read any other text as 0, the design period,
        // and drop the records.
        m_collecting = m_collectingMode = false;
        const QString text = m_collected;
        m_collected.clear();
        bool number = false;
        const int mode = text.trimmed().toInt(&number);
        if (!number || mode < 0 || mode > 2)
            throw KTBException(ktbxnPlace(getKTBi18nStr(KTBXml::InvalidMode).replace(QLatin1String("%s"), text), m_modeLine,
                                          m_modeColumn),
                               -1);
        m_mode = mode;
        return;
    }
    if (m_collectingExpr) {
        m_collecting = m_collectingExpr = false;
        m_exprGiven = !m_collected.trimmed().isEmpty();
        m_collected.clear();
        return;
    }
    if (m_collectingVersion) {
        m_collecting = m_collectingVersion = false;
        m_version = versionAt(m_collected, m_versionLine, m_versionColumn);
        m_collected.clear();
        return;
    }
    if (m_collectingFlag) {
        // The flag decides how the records are read: a text the readers would take for neither
        // truth value is no flag a writer wrote ("True" and "False"; the readers read the first
        // letter, and "1" and "0" as well).
        m_collecting = m_collectingFlag = false;
        const QString flag = m_collected.trimmed();
        m_collected.clear();
        const QChar first = flag.isEmpty() ? QChar() : flag.at(0).toUpper();
        if (first != QLatin1Char('T') && first != QLatin1Char('F') && first != QLatin1Char('1') && first != QLatin1Char('0'))
            ktbxnRefuse(ktbxnPlace(QStringLiteral("a:CompressData holds \"%1\", which is no truth value").arg(flag),
                                   m_flagLine, m_flagColumn));
        m_scopes[size_t(m_depth) - 1].packed = first == QLatin1Char('T') || first == QLatin1Char('1');
        return;
    }
    if (m_collecting) {
        // The field schema's name, as the schema's setter takes it.
        m_collecting = false;
        const Scope &owner = m_scopes[size_t(m_depth) - 1];
        m_schemas[size_t(owner.schema)].names[size_t(owner.field)] = m_collected.trimmed();
        m_collected.clear();
        return;
    }
    if (scope.schema >= 0)
        m_schemas[size_t(scope.schema)].complete = true;
}

void KTBXmlNameCheck::judgeRecordText(const QXmlStreamReader &reader) const
{
    // A compressed record is its block's text; a record of field elements has blanks between them.
    if (m_scopes[size_t(m_depth)].packed || reader.isWhitespace())
        return;
    const QStringView text = reader.text();
    for (const QChar c : text)
        if (!c.isSpace())
            ktbxnRefuse(ktbxnPlace(QStringLiteral("a record of field elements holds the text \"%1\"").arg(text.trimmed().left(40).toString()),
                                   reader.lineNumber(), reader.columnNumber()));
}

void KTBXmlNameCheck::takeCharacters(const QXmlStreamReader &reader)
{
    // Only the name's own characters: an element inside it has been refused.
    m_collected += reader.text();
}

void KTBXmlNameCheck::documentType(const QXmlStreamReader &reader) const
{
    if (m_kind != AnyDocument && ktbXmlDeclaresEntities(reader))
        ktbRefuseDeclaredEntities(reader.lineNumber(), reader.columnNumber());
}

void KTBXmlNameCheck::closeFieldSchema()
{
    // The kinds as they are numbered since 1.8.16; the older documents number them otherwise.
    const bool computed = m_fieldKind == fkCalc || m_fieldKind == fkNullExprData;
    if (computed && !m_exprGiven && m_computedWithout.isEmpty() && m_version >= ((1 << 16) | (8 << 8) | 16))
        m_computedWithout = ktbxnPlace(getKTBi18nStr(m_fieldKind == fkCalc ? kKTBComputedWithoutExpr : kKTBNullExprWithout),
                                       m_fieldLine, m_fieldColumn);
    m_fieldKind = -1;
}

void KTBXmlNameCheck::finish() const
{
    if (!m_databases && !m_stray.isEmpty())
        ktbxnRefuse(m_stray);
    // A model of the operating period compiles its computed fields: one without its expression
    // is refused by every road, here with its place, as the simple-data roads read it as data.
    if (m_mode == 2 && !m_computedWithout.isEmpty())
        throw KTBException(m_computedWithout, -1);
}

bool ktbFirstNonUtf8(QIODevice *device, qint64 from, qint64 upTo, KTBTextPlace &place)
{
    if (!device->seek(from))
        return false;
    qint64 byte = from, line = 1, column = 1;
    int need = 0;       // continuation bytes still to come
    uchar low = 0x80, high = 0xBF; // the range of the next one
    qint64 sequence = 0, sequenceColumn = 1;
    int units = 1;
    char piece[1 << 16];
    const auto next = [&] {
        const qint64 room = upTo < 0 ? qint64(sizeof piece) : std::min<qint64>(qint64(sizeof piece), upTo - byte);
        return room > 0 ? device->read(piece, room) : 0;
    };
    for (qint64 n = next(); n > 0; n = next()) {
        for (qint64 i = 0; i < n; ++i, ++byte) {
            const uchar b = uchar(piece[i]);
            if (need > 0) {
                if (b < low || b > high) {
                    place = {sequence, line, sequenceColumn};
                    return true;
                }
                low = 0x80;
                high = 0xBF;
                if (--need == 0)
                    column += units;
                continue;
            }
            if (b < 0x80) {
                if (b == '\n') {
                    ++line;
                    column = 1;
                } else {
                    ++column;
                }
                continue;
            }
            sequence = byte;
            sequenceColumn = column;
            units = 1;
            if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                // No overlong form, no surrogate.
                low = b == 0xE0 ? 0xA0 : 0x80;
                high = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                units = 2;
                low = b == 0xF0 ? 0x90 : 0x80;
                high = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                place = {byte, line, column};
                return true;
            }
        }
    }
    if (need > 0) {
        place = {sequence, line, sequenceColumn};
        return upTo < 0 || byte < upTo;
    }
    return false;
}

QString ktbNotInEncoding(const QString &encoding, const KTBTextPlace &place)
{
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(getKTBi18nStr(kKTBNotInEncoding).arg(encoding, QString::number(place.byte)), QString::number(place.line),
             QString::number(place.column));
}

QString ktbXmlEncodingDamage(QIODevice *device)
{
    if (!device || device->isSequential())
        return QString();
    const qint64 position = device->pos();
    QByteArray head(3, '\0');
    device->seek(0);
    const bool mark = device->read(head.data(), 3) == 3 && head == "\xEF\xBB\xBF";
    KTBTextPlace place;
    const bool damaged = ktbFirstNonUtf8(device, mark ? 3 : 0, position, place);
    device->seek(position);
    return damaged ? ktbNotInEncoding(QStringLiteral("UTF-8"), place) : QString();
}

void ktbRefuseMalformedDocument(const QXmlStreamReader &reader)
{
    ktbxnRefuse(ktbxnPlace(reader.errorString(), reader.lineNumber(), reader.columnNumber()));
}

namespace {

// An element the pass stands in: its name and where its start tag ends.
struct KTBXmlOpenElement {
    QString name;
    qint64 line = 0, column = 0;
};

// An end tag that is not the open element's: the damage is in either tag, so both places are
// said, the start tag's as well as the end tag's where the parser stopped.
[[noreturn]] void ktbxnRefuseMalformed(const QXmlStreamReader &reader, const std::vector<KTBXmlOpenElement> &open, int depth)
{
    static const QString mismatch = QCoreApplication::translate("QXmlStream", "Opening and ending tag mismatch.");
    if (depth <= 0 || size_t(depth) > open.size() || reader.error() != QXmlStreamReader::NotWellFormedError ||
        reader.errorString() != mismatch)
        ktbRefuseMalformedDocument(reader);
    const KTBXmlOpenElement &element = open[size_t(depth) - 1];
    ktbxnRefuse(ktbxnPlace(ktbxnPlace(reader.errorString(), reader.lineNumber(), reader.columnNumber()) +
                               QStringLiteral(", closing \"%1\"").arg(element.name),
                           element.line, element.column));
}

} // namespace

bool ktbXmlDeclaresEntities(const QXmlStreamReader &reader)
{
    return reader.isDTD() &&
           (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive));
}

void ktbRefuseDeclaredEntities(qint64 line, qint64 column)
{
    throw KTBException(ktbxnPlace(getKTBi18nStr(KTBXml::DeclaresEntities), line, column), -1);
}

namespace {

bool ktbxnHoldsMarkup(QIODevice *device)
{
    device->seek(0);
    char piece[4096];
    qint64 n;
    while ((n = device->read(piece, sizeof piece)) > 0)
        if (memchr(piece, '<', size_t(n)))
            return true;
    return false;
}

void ktbxnCheckNames(QIODevice *device, KTBXmlNameCheck::Kind kind, KTBXmlPassFacts *facts = nullptr)
{
    if (!device)
        return;
    KTBXmlPassFacts met;
    int depth = 0;
    device->seek(0);
    QXmlStreamReader reader(device);
    reader.setNamespaceProcessing(false);
    KTBXmlNameCheck check(kind);
    struct Rewind {
        QIODevice *device;
        ~Rewind() { device->seek(0); }
    } rewind{device};
    bool elements = false;
    std::vector<KTBXmlOpenElement> open;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            elements = true;
            met.depth = std::max(met.depth, ++depth);
            // The entries of closed elements are written over, their texts' room kept.
            if (open.size() < size_t(depth))
                open.resize(size_t(depth));
            KTBXmlOpenElement &element = open[size_t(depth) - 1];
            const QStringRef name = reader.qualifiedName();
            element.name.setUnicode(name.unicode(), name.size());
            element.line = reader.lineNumber();
            element.column = reader.columnNumber();
            check.open(reader);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            check.close();
        } else if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference) {
            met.entityReference = met.entityReference || token == QXmlStreamReader::EntityReference;
            check.characters(reader);
        } else if (token == QXmlStreamReader::DTD) {
            met.documentType = true;
            check.documentType(reader);
        }
    }
    // What the streaming reader refuses, every reader refuses, with the same words, also where it
    // stops before the first element (the tree parser passes by bytes before a root it then
    // reads); a text without any markup is no document, which the parser's readers say.
    if (reader.hasError()) {
        const QString damage = ktbXmlEncodingDamage(device);
        if (!damage.isEmpty())
            ktbxnRefuse(damage);
    }
    if (reader.hasError() && (elements || ktbxnHoldsMarkup(device)))
        ktbxnRefuseMalformed(reader, open, depth);
    check.finish();
    if (facts) {
        met.passed = true;
        met.wellFormed = !reader.hasError();
        *facts = met;
    }
}

} // namespace

void ktbCheckModelDocumentNames(QIODevice *device, KTBXmlPassFacts *facts)
{
    ktbxnCheckNames(device, KTBXmlNameCheck::ModelDocument, facts);
}
void ktbCheckTableDocumentNames(QIODevice *device, KTBXmlPassFacts *facts)
{
    ktbxnCheckNames(device, KTBXmlNameCheck::TableDocument, facts);
}
void ktbCheckDocumentNames(QIODevice *device, KTBXmlNameCheck::Kind kind) { ktbxnCheckNames(device, kind); }
void ktbCheckTableDocumentNames(const QByteArray &text, KTBXmlPassFacts *facts)
{
    QByteArray bytes = text;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    ktbCheckTableDocumentNames(&device, facts);
}
