/*
 * Parses insert, update and delete statements into objects, writes them back as text and checks
 * them against the model. The parsers walk the text word by word: a Word carries the end offset
 * from which the next read starts, and readTableReference moves it past the table. A parser keeps
 * its object in a unique_ptr until the final release, so a raised error frees what was built. The
 * checks run the table check of the base class first and then pass the same variables on to the
 * parts that are present.
 */
#include "ktbqlmodify.h"
#include "ktbliststrings.h"
#include "ktbnames.h"
#include "ktbqlcontrol.h"
#include "ktbqlerrors.h"
#include "ktbmessages.h"
#include "ki18n.h"
#include "ktextfuncs.h"

namespace {

const int kWordFlags = KTBScan::Forward | KTBScan::SkipComments;
const QLatin1String kCrLf("\r\n");

// start and end are offsets into the scanned text, not into a remainder, so text.mid(w.end) is
// what follows the word. An empty text means that no word was left.
struct Word {
    QString text;
    int start = 0;
    int end = 0;
};

Word readWord(const QString &text, int from)
{
    Word w;
    w.text = scanWord(text, from, w.start, w.end, kWordFlags);
    return w;
}

bool isWord(const QString &word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// Negative indents count as zero.
QString blanks(int n) { return QString(qMax(n, 0), QLatin1Char(' ')); }

// The table reference starting at w; w becomes the word after it.
void readTableReference(CSQLTableInfo *statement, const QString &text, Word &w)
{
    // The parser gets the fields of w to update in place, so callers can test w for the next
    // keyword straight away.
    parseSQLTableReference(statement, text, w.start, w.end, w.text);
}

// The inside of a list written as one parenthesised group; label names the list in the error.
QString parenthesisedList(const QString &text, int label)
{
    // The whole text must be one group, because the caller splits what is inside the outer
    // parentheses at its top level.
    if (!isParenthesizedWhole(text))
        sqlErrorFmt(SQLError::ParensMissing, sqlLabel(label));
    return stripOuterParens(text);
}

} // namespace

CSQLInsertInfo::CSQLInsertInfo() = default;
CSQLInsertInfo::~CSQLInsertInfo() = default;

int CSQLInsertInfo::kind() const { return stInsert; }

QString CSQLInsertInfo::toString(int indent) const
{
    const QString pad = blanks(indent);
    const QString table = qualifiedName();
    // Without a table name the "into" is left out too, matching the parser, which takes "into" as
    // optional.
    QString s = pad + (table.isEmpty() ? QStringLiteral("insert ") : QLatin1String("insert into ") + table + QLatin1Char(' '));
    // The select form has neither a name list nor values, so it ends here.
    if (select)
        return s + kCrLf + select->toString(indent);
    const QString values = fields ? fields->valuesText() : QString();
    if (!noFieldNames)
        s += QLatin1Char('(') + (fields ? fields->namesText() : QString()) + QLatin1Char(')');
    return s + kCrLf + pad + QLatin1String("values(") + values + QLatin1Char(')');
}

void CSQLInsertInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    CSQLTableInfo::check(model, variables);
    // The fields are checked against the qualified table name, which they don't hold themselves.
    if (fields)
        fields->check(model, variables, qualifiedName());
    if (select)
        select->check(model, variables);
}

CSQLDeleteInfo::CSQLDeleteInfo() = default;
CSQLDeleteInfo::~CSQLDeleteInfo() = default;

int CSQLDeleteInfo::kind() const { return stDelete; }

QString CSQLDeleteInfo::toString(int indent) const
{
    const QString table = qualifiedName();
    QString s = blanks(indent) + (table.isEmpty() ? QStringLiteral("delete") : QLatin1String("delete from ") + table);
    if (where)
        s += QLatin1String(" where ") + where->text;
    return s;
}

void CSQLDeleteInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    CSQLTableInfo::check(model, variables);
    if (where)
        where->check(model, variables);
}

CSQLUpdateInfo::CSQLUpdateInfo() = default;
CSQLUpdateInfo::~CSQLUpdateInfo() = default;

int CSQLUpdateInfo::kind() const { return stUpdate; }

QString CSQLUpdateInfo::toString(int indent) const
{
    const QString pad = blanks(indent);
    const QString table = qualifiedName();
    QString s = pad + QLatin1String("update ") + table + kCrLf + pad + QLatin1String("set ");
    // "set " takes up four columns, so the list is laid out at indent + 4 and the leading blanks
    // of its first line are cut off. With indent 2 the list is asked for at 6 and its first 6
    // characters are dropped; later lines keep their indent.
    if (setList)
        s += setList->assignString(indent + 4).mid(qMax(indent, 0) + 4);
    if (where)
        s += kCrLf + pad + QLatin1String("where ") + where->text;
    return s;
}

void CSQLUpdateInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    CSQLTableInfo::check(model, variables);
    if (setList)
        setList->check(model, variables);
    if (where)
        where->check(model, variables);
}

CSQLInsertInfo *parseInsertStatement(const QString &text)
{
    std::unique_ptr<CSQLInsertInfo> info(new CSQLInsertInfo);
    // The inner call reads the statement keyword itself; the outer one reads the word after it.
    Word w = readWord(text, readWord(text, 0).end);
    if (isWord(w.text, "Into")) {
        w = readWord(text, w.end);
        readTableReference(info.get(), text, w);
    }
    // The select takes the rest of the text from its own keyword on, so nothing may be read past
    // it here.
    if (isWord(w.text, "Select")) {
        std::unique_ptr<CSQLSelectInfos> select(new CSQLSelectInfos);
        buildSelectGroup(select.get(), text.mid(w.start));
        info->select = std::move(select);
        return info.release();
    }
    QString names;
    // A group in parentheses scans as one word, so "(a, b)" arrives whole as the name list and the
    // next word must be Values.
    if (!isWord(w.text, "Values")) {
        names = w.text;
        w = readWord(text, w.end);
    }
    if (!isWord(w.text, "Values"))
        sqlError(SQLError::InvalidInsert);
    const QString values = trim(text.mid(w.end));
    // A missing name list is allowed and stays empty; one that is written must be in parentheses.
    if (!names.isEmpty())
        names = parenthesisedList(names, SQLError::LabelFieldNameList);
    QStringList nameList;
    QStringList valueList;
    splitTopLevel(names, nameList);
    splitTopLevel(parenthesisedList(values, SQLError::LabelFieldValueList), valueList);
    info->noFieldNames = nameList.isEmpty();
    // Names and values are paired by position below, so the counts must agree: two names with
    // three values raise. Without names there is nothing to compare.
    if (!info->noFieldNames && nameList.size() != valueList.size())
        ktbError(getKTBi18nStr(SQLGeneralMsg::FieldValueCountMismatch), -1);
    if (valueList.isEmpty())
        sqlError(SQLError::InvalidInsert);
    info->fields.reset(new CSQLFieldInfoList);
    // nameList is read only when names were given, as it is empty otherwise; the count check above
    // keeps the index in range.
    for (int i = 0; i < valueList.size(); ++i)
        info->fields->add(info->noFieldNames ? QString() : trim(nameList[i]), valueList[i]);
    return info.release();
}

CSQLUpdateInfo *parseUpdateStatement(const QString &text)
{
    std::unique_ptr<CSQLUpdateInfo> info(new CSQLUpdateInfo);
    Word w = readWord(text, readWord(text, 0).end);
    // When Set follows directly there is no table reference and w already stands on the keyword.
    if (!isWord(w.text, "Set"))
        readTableReference(info.get(), text, w);
    if (!isWord(w.text, "Set"))
        sqlError(SQLError::SetMissing);
    const int setEnd = w.end;
    // Only a free-standing "where" ends the set part: "a = b where" inside a group is one word.
    Word where = readWord(text, setEnd);
    // Stops at the end of the text or at a "where" that passes both tests; other words are stepped
    // over from their end offset.
    while (!where.text.isEmpty() && !(isWord(where.text, "Where") && isStandaloneOperand(text, where.start, where.end)))
        where = readWord(text, where.end);
    QString assignments;
    if (where.text.isEmpty()) {
        assignments = trim(text.mid(setEnd));
    } else {
        assignments = trim(text.mid(setEnd, where.start - setEnd));
        info->where.reset(new CSQLExprInfo(trim(text.mid(where.end))));
    }
    // setList stays null here, though a where clause read above is kept. toString and check
    // therefore test setList first.
    if (assignments.isEmpty())
        return info.release();
    QStringList items;
    splitTopLevel(assignments, items);
    info->setList.reset(new CSQLFieldInfoList);
    for (const QString &item : items) {
        // An empty item between two commas is skipped, not reported.
        if (item.isEmpty())
            continue;
        // The first equal sign divides the item, so "a = b = 1" gives field "a" and value "b = 1".
        // A missing sign gives -1, which leaves both parts empty and raises below.
        const int eq = item.indexOf(QLatin1Char('='));
        const QString field = eq >= 0 ? trim(item.left(eq)) : QString();
        const QString value = eq >= 0 ? trim(item.mid(eq + 1)) : QString();
        if (field.isEmpty() || value.isEmpty())
            sqlErrorFmt(SQLError::InvalidSetEqualMissing, item);
        info->setList->add(field, value);
    }
    return info.release();
}

CSQLDeleteInfo *parseDeleteStatement(const QString &text)
{
    std::unique_ptr<CSQLDeleteInfo> info(new CSQLDeleteInfo);
    Word w = readWord(text, readWord(text, 0).end);
    // A bare "delete" is refused, whereas "delete where x" is accepted with an empty table name.
    if (w.text.isEmpty())
        sqlError(SQLError::InvalidDelete);
    if (isWord(w.text, "From")) {
        w = readWord(text, w.end);
        readTableReference(info.get(), text, w);
    }
    // After the optional table the text must end or go on with Where. When it ends, where stays
    // null, and toString writes no condition.
    if (!w.text.isEmpty()) {
        if (!isWord(w.text, "Where"))
            sqlError(SQLError::WhereMissing);
        info->where.reset(new CSQLExprInfo(trim(text.mid(w.end))));
    }
    return info.release();
}
