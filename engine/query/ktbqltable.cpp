#include "ktbqltable.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbqlerrors.h"
#include "ktbqlscanner.h"
#include "ktbqlselect.h"
#include "ktextfuncs.h"

namespace {
const QLatin1String CRLF("\r\n");

QString blanks(int n) { return QString(qMax(n, 0), QLatin1Char(' ')); }

struct WordReader {
    explicit WordReader(const QString &t) : text(t) {}
    const QString &next()
    {
        word = scanWord(text, end, start, end, KTBScan::Forward | KTBScan::SkipComments);
        return word;
    }
    bool is(const char *keyword) const { return sameText(word, QLatin1String(keyword)); }

    const QString &text;
    QString word;
    int start = 0;
    int end = 0;
};

// The names of a remove statement: everything behind its two keywords, cut at top-level commas.
QStringList namesBehindKeywords(const QString &text)
{
    WordReader r(text);
    r.next();
    r.next();
    return splitOutsideBrackets(trim(text.mid(r.end)), QLatin1Char(','));
}

// One member from the reader's current word ("Create"); leaves the reader on the word that
// ended it: a free "Union", or the end of the text.
CSQLCreateTableInfo *parseCreateTableMember(WordReader &r)
{
    std::unique_ptr<CSQLCreateTableInfo> member(new CSQLCreateTableInfo);
    if (!r.is("Create"))
        sqlError(SQLError::InvalidCreateTable);
    r.next();
    if (r.is("PropTable"))
        member->tableKind = tkPropTable;
    else if (r.is("Table"))
        member->tableKind = tkNormalTable;
    else
        sqlError(SQLError::InvalidCreateTable);
    member->setQualifiedName(r.next());
    int fieldsStart = r.end;
    r.next();
    if (r.word == QLatin1String(":")) {
        const QString group = r.next();
        if (group.size() < 2 || group.at(0) != QLatin1Char('[') || group.at(group.size() - 1) != QLatin1Char(']'))
            sqlError(SQLError::AttributeBrackets);
        member->attributes.parse(trim(group.mid(1, group.size() - 2)));
        applyTableAttributes(member.get());
        fieldsStart = r.end;
        r.next();
    }
    if (r.is("Select")) {
        // The select runs to the end of the statement: nothing follows it.
        member->select.reset(new CSQLSelectInfos);
        buildSelectGroup(member->select.get(), r.text.mid(r.start));
        r.start = r.end = r.text.size();
        r.word.clear();
        return member.release();
    }
    while (!r.word.isEmpty() && !(r.is("Union") && isStandaloneOperand(r.text, r.start, r.end)))
        r.next();
    const int fieldsEnd = r.word.isEmpty() ? r.text.size() : r.start;
    const QString fieldText = stripOuterParens(trim(r.text.mid(fieldsStart, fieldsEnd - fieldsStart)));
    const QStringList items = splitOutsideBrackets(fieldText, QLatin1Char(','));
    member->fields.reserve(items.size());
    for (const QString &item : items)
        member->fields.add(item, QString());
    return member.release();
}
} // namespace

// Create table member

CSQLCreateTableInfo::CSQLCreateTableInfo() = default;
CSQLCreateTableInfo::~CSQLCreateTableInfo() = default;
int CSQLCreateTableInfo::kind() const { return stCreateTable; }

QString CSQLCreateTableInfo::toString(int indent) const
{
    const QString pad = blanks(indent);
    QString result = pad + QLatin1String(tableKind == tkPropTable ? "Create PropTable " : "Create Table ") + qualifiedName();
    if (!attributes.isEmpty())
        result += QLatin1String(":[") + attributes.text() + QLatin1Char(']');
    result += CRLF;
    if (!displayName.isEmpty())
        result += pad + QLatin1String("DisplayName ") + displayName + CRLF;
    if (!aliasName.isEmpty())
        result += pad + QLatin1String("AliasName ") + aliasName + CRLF;
    if (!catalog.isEmpty())
        result += pad + QLatin1String("Catalog ") + catalog + CRLF;
    if (!extData.isEmpty())
        result += pad + QLatin1String("ExtData ") + extData + CRLF;
    if (primaryKeyMinVal != QVariant(1))
        result += pad + QLatin1String("PrimaryKeyMinVal ") + primaryKeyMinVal.toString() + CRLF;
    if (commandDisable)
        result += pad + QLatin1String("CommandDisable ") + CRLF;
    if (rowRefEnable)
        result += pad + QLatin1String("RowRefEnable ") + CRLF;
    if (!keyValueMacroFriendTableNames.isEmpty())
        result += pad + QLatin1String("KeyValueMacroFriendTableNames ") + keyValueMacroFriendTableNames + QLatin1Char(' ') + CRLF;
    if (!fields.isEmpty())
        result += fields.toString(indent + 2);
    else if (select)
        result += select->toString(indent);
    return result;
}

void CSQLCreateTableInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    CSQLTableInfo::check(model, variables);
    if (!fields.isEmpty())
        fields.check(model, variables, qualifiedName());
    if (select)
        select->check(model, variables);
}

void applyTableAttributes(CSQLCreateTableInfo *table)
{
    CSQLAttributeList &list = table->attributes;
    for (int i = list.count() - 1; i >= 0; --i) {
        const QString &key = list.at(i).key;
        const QString value = trim(list.at(i).value);
        if (sameText(key, QLatin1String("TableKind"))) {
            table->tableKind = strToTableKind(value);
        } else if (sameText(key, QLatin1String("DisplayName"))) {
            table->displayName = value;
        } else if (sameText(key, QLatin1String("AliasName"))) {
            table->aliasName = value;
        } else if (sameText(key, QLatin1String("Catalog"))) {
            table->catalog = value;
        } else if (sameText(key, QLatin1String("ExtData"))) {
            table->extData = value;
        } else if (sameText(key, QLatin1String("PrimaryKeyMinVal"))) {
            // Statement faults are all KTBException, this one included.
            try {
                table->primaryKeyMinVal = strToInt(value);
            } catch (const KTBException &) {
                throw;
            } catch (const KVNException &e) {
                throw KTBException(e.message(), e.code());
            }
        } else if (sameText(key, QLatin1String("CommandDisable"))) {
            table->commandDisable = strToBoolDef(value, true);
        } else if (sameText(key, QLatin1String("RowRefEnable"))) {
            table->rowRefEnable = strToBoolDef(value, true);
        } else {
            continue;
        }
        list.remove(i);
    }
}

// Create table group

CSQLCreateTableInfos::CSQLCreateTableInfos() : KObjectList<CSQLCreateTableInfo *>(true) {}
CSQLCreateTableInfos::~CSQLCreateTableInfos() = default;
int CSQLCreateTableInfos::kind() const { return stCreateTable; }

QString CSQLCreateTableInfos::toString(int indent) const
{
    QString result;
    for (int i = 0; i < count(); ++i) {
        if (i > 0)
            result += CRLF + blanks(indent) + QLatin1String("union") + CRLF;
        result += at(i)->toString(indent);
    }
    return result;
}

void CSQLCreateTableInfos::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    for (CSQLCreateTableInfo *member : *this) {
        member->check(model, variables);
        if (!sameText(member->databaseName, at(0)->databaseName))
            sqlError(SQLError::CreateTableDatabaseMismatch);
    }
}

CSQLCreateTableInfos *parseCreateTableStatement(const QString &text)
{
    std::unique_ptr<CSQLCreateTableInfos> group(new CSQLCreateTableInfos);
    WordReader r(text);
    r.next();
    for (;;) {
        group->append(parseCreateTableMember(r));
        if (r.word.isEmpty())
            break;
        r.next(); // behind "Union"
    }
    return group.release();
}

// Create view

CSQLCreateViewInfo::CSQLCreateViewInfo() = default;
CSQLCreateViewInfo::~CSQLCreateViewInfo() = default;
int CSQLCreateViewInfo::kind() const { return stCreateView; }

QString CSQLCreateViewInfo::toString(int indent) const
{
    QString result = blanks(indent) + format(QLatin1String("create view from %s"), qualifiedName(), QLatin1String("%s"));
    if (where)
        result += QLatin1String(" where ") + where->text;
    return result;
}

void CSQLCreateViewInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    CSQLTableInfo::check(model, variables);
    if (where)
        where->check(model, variables);
}

CSQLCreateViewInfo *parseCreateViewStatement(const QString &text)
{
    std::unique_ptr<CSQLCreateViewInfo> info(new CSQLCreateViewInfo);
    WordReader r(text);
    r.next(); // "Create"
    r.next(); // "View"
    r.next();
    if (!r.is("From"))
        sqlError(SQLError::FromMissing);
    r.next();
    parseSQLTableReference(info.get(), text, r.start, r.end, r.word);
    if (!r.word.isEmpty()) {
        if (!r.is("Where"))
            sqlError(SQLError::WhereMissing);
        info->where.reset(new CSQLExprInfo(trim(text.mid(r.end))));
    }
    return info.release();
}

// Remove table and remove database

int CSQLRemoveTableInfo::kind() const { return stRemoveTable; }
QString CSQLRemoveTableInfo::toString(int indent) const
{
    return blanks(indent) + QLatin1String("remove table ") + tableNames.join(QLatin1Char(','));
}

int CSQLRemoveDatabaseInfo::kind() const { return stRemoveDatabase; }
QString CSQLRemoveDatabaseInfo::toString(int indent) const
{
    return blanks(indent) + QLatin1String("remove database ") + databaseNames.join(QLatin1Char(','));
}

CSQLRemoveTableInfo *parseRemoveTableStatement(const QString &text)
{
    std::unique_ptr<CSQLRemoveTableInfo> info(new CSQLRemoveTableInfo);
    info->tableNames = namesBehindKeywords(text);
    return info.release();
}

CSQLRemoveDatabaseInfo *parseRemoveDatabaseStatement(const QString &text)
{
    std::unique_ptr<CSQLRemoveDatabaseInfo> info(new CSQLRemoveDatabaseInfo);
    info->databaseNames = namesBehindKeywords(text);
    return info.release();
}
