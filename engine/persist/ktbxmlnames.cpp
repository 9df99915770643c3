#include "ktbxmlnames.h"
#include "ki18n.h"
#include "ktbexception.h"
#include "kxmldocument.h"
#include <QIODevice>
#include <QXmlStreamReader>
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

bool ktbxnIsOneOf(QStringView local, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (local.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The children of each fixed level that hold a text (their content is free), and those that are
// levels of their own.
KTBXmlLevel ktbxnFixedChild(KTBXmlLevel parent, QStringView local)
{
    using L = KTBXmlLevel;
    switch (parent) {
    case L::Model:
        if (ktbxnIsOneOf(local, {"Version", "Name", "AliasName", "DisplayName", "ExtData", "Remark",
                                 "RequiredTriggerDLLFiles", "Mode"}))
            return L::Free;
        if (ktbxnIsOneOf(local, {"ExtPropDefs", "ConstDefs"}))
            return L::Definitions;
        if (ktbxnIsOneOf(local, {"Databases"}))
            return L::Databases;
        return L::Stray;
    case L::Database:
        if (ktbxnIsOneOf(local, {"Name", "AliasName", "DisplayName", "ExtData", "Remark", "LogCommand"}))
            return L::Free;
        if (ktbxnIsOneOf(local, {"ExtPropDefs", "ConstDefs", "Scripts"}))
            return L::Definitions;
        if (ktbxnIsOneOf(local, {"Tables", "DataSets"}))
            return L::Tables;
        return L::Unknown;
    case L::Table:
        if (ktbxnIsOneOf(local, {"TableSchema"}))
            return L::TableSchema;
        if (ktbxnIsOneOf(local, {"TableData"}))
            return L::Free;
        return L::Unknown;
    case L::TableSchema:
        if (ktbxnIsOneOf(local, {"NameSpace", "Name", "AliasName", "DisplayName", "Catalog", "Remark", "ExtData",
                                 "CommandEnable", "ApplyUpdateEnabled", "PrimaryKeyMinVal", "RowRefEnable",
                                 "KeyValueMacroFriendTableNames", "RecordMacroFriendTableNames"}))
            return L::Free;
        if (ktbxnIsOneOf(local, {"ExtPropDefs", "ConstDefs", "TableCustomMacroDefs", "RecordCustomMacroDefs",
                                 "InsertRuleDefs", "DeleteRuleDefs", "MoveRuleDefs", "ModifyRuleDefs",
                                 "ReadonlyRuleDefs", "MasterDefs"}))
            return L::Definitions;
        if (ktbxnIsOneOf(local, {"KeyValueMacroDef", "RecordMacroDef"}))
            return L::Definition;
        if (ktbxnIsOneOf(local, {"FieldSchemas"}))
            return L::FieldSchemas;
        return L::Unknown;
    case L::FieldSchemas:
        return ktbxnIsOneOf(local, {"FieldSchema"}) ? L::FieldSchema : L::Unknown;
    case L::FieldSchema:
        if (ktbxnIsOneOf(local, {"FieldName", "AliasName", "DisplayName", "Hint", "Remark", "ApplyUpdateEnabled",
                                 "ExtData", "DataType", "Precision", "IgnoreZero", "IsUniCode", "StrLength",
                                 "TrimSpace", "CaseSensitive", "Required", "RequiredErrMsg", "LookupKind",
                                 "LookupList", "LookupSQL", "LookupTableName", "LookupResult", "LookupDescription",
                                 "LookupCondition", "LookupNullStr", "ReadonlyExpr", "DefaultExpr", "IsUnique",
                                 "IsUniqueErrMsg", "IsIndexField", "Aggregate", "MasterTableName", "Relationship",
                                 "Constraint", "ConstraintErrMsg", "EnumNames", "CalcResultApplyUpdateEnabled",
                                 "NullExpr", "CalcExpr", "StaticExpr"}))
            return L::Free;
        if (ktbxnIsOneOf(local, {"ExtPropDefs"}))
            return L::Definitions;
        if (ktbxnIsOneOf(local, {"TableSchema"}))
            return L::TableSchema;
        return L::Unknown;
    case L::Definitions:
        if (ktbxnIsOneOf(local, {"ExtPropDef", "ConstDef", "CustomMacroDef", "RuleDef", "MasterDef"}))
            return L::Definition;
        return ktbxnIsOneOf(local, {"Script"}) ? L::Free : L::Unknown;
    case L::Definition:
        if (ktbxnIsOneOf(local, {"Code", "Value", "Description", "AliasCode", "ValueExpr", "ExtData", "Remark", "Name",
                                 "Constraint", "ConstraintErrMsg", "RecordConstraint", "FieldConstraint",
                                 "CodeFieldName", "DescriptionFieldName", "ValueFieldName", "MasterName",
                                 "Aggregate"}))
            return L::Free;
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
    return QStringLiteral("%1 (line %2, column %3)").arg(reason).arg(line).arg(column);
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
    const int colon = qualifiedName.indexOf(QLatin1Char(':'));
    const QStringView local = colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
    // The readers pass by what else the two collections hold.
    if (parent == KTBXmlLevel::Databases)
        return ktbxnIsOneOf(local, {"Database"}) ? KTBXmlLevel::Database : KTBXmlLevel::Free;
    if (parent == KTBXmlLevel::Tables)
        return ktbxnIsOneOf(local, {"Table"}) ? KTBXmlLevel::Table : KTBXmlLevel::Free;
    return ktbxnFixedChild(parent, local);
}

void KTBXmlNameCheck::reset()
{
    m_levels.assign(1, KTBXmlLevel::Document);
    m_depth = 0;
    m_databases = false;
    m_stray.clear();
}

void KTBXmlNameCheck::open(const QXmlStreamReader &reader)
{
    const auto place = [&reader](const QString &reason) {
        return ktbxnPlace(reason, reader.lineNumber(), reader.columnNumber());
    };
    if (m_depth >= kMaxXMLNestingDepth)
        ktbxnRefuse(place(QStringLiteral("elements are nested more than %1 levels deep").arg(kMaxXMLNestingDepth)));
    const KTBXmlLevel parent = m_levels[size_t(m_depth)];
    // Records and texts are most of a document: their content costs no name comparison.
    const KTBXmlLevel level =
        parent == KTBXmlLevel::Free ? KTBXmlLevel::Free : ktbXmlChildLevel(parent, reader.qualifiedName());
    if (level == KTBXmlLevel::Unknown)
        ktbxnRefuse(place(QStringLiteral("unknown element \"%1\"").arg(reader.qualifiedName().toString())));
    if (parent == KTBXmlLevel::Model) {
        if (level == KTBXmlLevel::Databases)
            m_databases = true;
        else if (level == KTBXmlLevel::Stray && m_stray.isEmpty())
            m_stray = place(QStringLiteral("unknown element \"%1\" in a model without databases")
                                .arg(reader.qualifiedName().toString()));
    }
    ++m_depth;
    if (m_levels.size() <= size_t(m_depth))
        m_levels.push_back(level);
    else
        m_levels[size_t(m_depth)] = level;
}

void KTBXmlNameCheck::finish() const
{
    if (!m_databases && !m_stray.isEmpty())
        ktbxnRefuse(m_stray);
}

void ktbCheckModelDocumentNames(QIODevice *device)
{
    if (!device)
        return;
    device->seek(0);
    QXmlStreamReader reader(device);
    reader.setNamespaceProcessing(false);
    KTBXmlNameCheck check;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            check.open(reader);
        else if (token == QXmlStreamReader::EndElement)
            check.close();
    }
    device->seek(0);
    // A document read to its end is judged whole; one the stream reader stops in is the parser's.
    if (!reader.hasError())
        check.finish();
}
