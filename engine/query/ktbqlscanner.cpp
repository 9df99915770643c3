/*
 * Takes a script from raw text to statement objects. parseSQLScript has the comments removed and
 * the text cut at semicolons, then hands the pieces in order to parseSQLStatement, which picks a
 * parser by the leading words. Text that matches no statement keyword becomes an expression, so
 * this step itself rejects nothing as unknown. A nesting count kept per thread limits how deeply
 * parsers can call back into this path.
 */
#include "ktbqlscanner.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "ktbnames.h"
#include "ktbqlerrors.h"
#include "ktbqlcontrol.h"
#include "ktbqlmodify.h"
#include "ktbqlselect.h"
#include "ktbqlstatement.h"
#include "ktbqltable.h"
#include "ktextfuncs.h"
#include <memory>

// The order fixes the kind codes. "@ =" and the two-word entries are compared with a key that
// sqlStatementKind puts together, with one blank between the words, whatever spacing the script
// has.
const char *const kSQLStatementKeywords[14] = {
    "Select", "Insert", "Delete",  "Update",      "For",         "Break",        "Continue",
    "IF",     "Declare", "@ =",    "Create Table", "Create View", "Remove Table", "Remove Database",
};

const char *const kSQLSelectKeywords[13] = {
    "Select", "Distinct", "Top", "From", "Into", "Name", "Where", "Group", "Order", "By", "Having", "Union", "All",
};

namespace {
constexpr int kWordFlags = KTBScan::Forward | KTBScan::SkipComments;

// Indexed by the kind code itself, so expression comes first and there is one entry more than in
// the keyword table.
const char *const kKindNames[15] = {
    "stExpression", "stSelect",     "stInsert",      "stDelete",      "stUpdate",
    "stFor",        "stBreak",      "stContinue",    "stIf",          "stDeclareVar",
    "stAssignVar",  "stCreateTable", "stCreateView", "stRemoveTable", "stRemoveDatabase",
};

// Being thread_local, the count of one thread doesn't use up the limit of another.
thread_local int tNestingDepth = 0;

inline bool sameWord(const QString &word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}
} // namespace

QString sqlStatementKindName(int kind)
{
    return kind >= 0 && kind < 15 ? QString::fromLatin1(kKindNames[kind]) : QString();
}

int sqlSelectKeywordIndex(const QString &word)
{
    const QString w = trim(word);
    for (int i = 0; i < 13; ++i)
        if (sameWord(w, kSQLSelectKeywords[i]))
            return i;
    return -1;
}

// Copies the text in runs: kept marks where the current run begins, and a run is appended when a
// comment starts or the text ends.
QString stripSQLComments(const QString &text)
{
    const int n = text.size();
    QString out;
    out.reserve(n);
    int kept = 0; // start of the run not yet copied
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            // Literals are taken whole, so "//" in a literal is text; an open one runs to the end.
            i += quotedLength(text, i, true) + 2;
            continue;
        }
        if (c != QLatin1Char('/') || i + 1 >= n) {
            ++i;
            continue;
        }
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('*')) {
            out.append(text.constData() + kept, i - kept);
            const int close = text.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return out;
            i = kept = close + 2;
        } else if (next == QLatin1Char('/')) {
            out.append(text.constData() + kept, i - kept);
            int lineEnd = i + 2;
            while (lineEnd < n && text.at(lineEnd) != QLatin1Char('\r') && text.at(lineEnd) != QLatin1Char('\n'))
                ++lineEnd;
            if (lineEnd == n)
                return out;
            i = kept = lineEnd; // the line break (CR LF, CR or LF) stays
        } else {
            ++i;
        }
    }
    if (kept < n)
        out.append(text.constData() + kept, n - kept);
    return out;
}

QStringList splitSQLStatements(const QString &text)
{
    // The added semicolon ends the last statement, so "a; b" is cut into "a" and "b" by the same
    // branch. Comments go first, so a semicolon inside one can't cut a statement.
    const QString script = trim(stripSQLComments(text)) + QLatin1Char(';');
    QStringList statements;
    int previousEnd = 0;
    int position = 0;
    for (;;) {
        int start = 0;
        int end = 0;
        const QString word = scanWord(script, position, start, end, kWordFlags);
        // The second test stops the loop if the scan makes no progress.
        if (word.isEmpty() || end <= position)
            break;
        // A semicolon within a closed literal or group belongs to a longer word and doesn't cut.
        if (word == QLatin1String(";")) {
            // Touching semicolons have nothing between them and add no statement; an empty script,
            // which is just the added ";", gives an empty list.
            if (start != previousEnd)
                statements.append(trim(script.mid(previousEnd, start - previousEnd)));
            previousEnd = end;
        }
        position = end;
    }
    // An open literal or group swallows the closing ";": what it holds is still a statement,
    // for its parser to judge, never dropped unseen.
    if (previousEnd < script.size())
        statements.append(trim(script.left(script.size() - 1).mid(previousEnd)));
    return statements;
}

int sqlStatementKind(const QString &statement)
{
    int start = 0;
    int end = 0;
    QString word = scanWord(statement, 0, start, end, kWordFlags);
    // These keywords need a second word to tell the kinds apart. For an assignment the variable
    // name is replaced by "@", so "@t = 1" becomes "@ =", found at position 9, kind 10. "@t + 1"
    // leaves an empty key and ends up as an expression.
    if (sameWord(word, "Create") || sameWord(word, "Remove")) {
        word += QLatin1Char(' ') + scanWord(statement, end, start, end, kWordFlags);
    } else if (word.startsWith(QLatin1Char('@'))) {
        word = scanWord(statement, end, start, end, kWordFlags) == QLatin1String("=") ? QStringLiteral("@ =")
                                                                                        : QString();
    }
    for (int p = 0; p < 14; ++p)
        if (sameWord(word, kSQLStatementKeywords[p]))
            return p + 1;
    // A second spelling of table creation; it has no table entry because position p there stands
    // for kind p + 1.
    if (sameWord(word, "create proptable"))
        return stCreateTable;
    return stExpression;
}

CSQLInfo *parseSQLStatement(const QString &statement)
{
    // Held until the chosen parser returns or raises, so statements parsed within this one count
    // as deeper.
    CSQLNestingGuard guard;
    switch (sqlStatementKind(statement)) {
    case stSelect: {
        std::unique_ptr<CSQLSelectInfos> group(new CSQLSelectInfos());
        buildSelectGroup(group.get(), statement);
        return group.release();
    }
    case stInsert:
        return parseInsertStatement(statement);
    case stDelete:
        return parseDeleteStatement(statement);
    case stUpdate:
        return parseUpdateStatement(statement);
    case stFor:
        return parseForStatement(statement);
    case stBreak:
        return parseBreakStatement(statement);
    case stContinue:
        return parseContinueStatement(statement);
    case stIf:
        return parseIfStatement(statement);
    case stDeclareVar:
        return parseDeclareStatement(statement);
    case stAssignVar:
        return parseAssignStatement(statement);
    case stCreateTable:
        return parseCreateTableStatement(statement);
    case stCreateView:
        return parseCreateViewStatement(statement);
    case stRemoveTable:
        return parseRemoveTableStatement(statement);
    case stRemoveDatabase:
        return parseRemoveDatabaseStatement(statement);
    // The expression keeps the statement text whole, without parsing it here.
    default:
        return new CSQLExprInfo(statement);
    }
}

CSQLInfoList *parseSQLScript(const QString &text)
{
    const QStringList statements = splitSQLStatements(text);
    std::unique_ptr<CSQLInfoList> list(new CSQLInfoList());
    list->reserve(statements.size());
    // A statement that raises ends the whole script: no partial list is returned.
    for (const QString &statement : statements)
        list->append(parseSQLStatement(statement));
    return list.release();
}

// For example, it's becomes 'it''s', and an empty value becomes two quotes.
QString sqlQuotedLiteral(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : value) {
        out += c;
        if (c == QLatin1Char('\''))
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

CSQLNestingGuard::CSQLNestingGuard()
{
    // Tested before counting up: when a constructor raises, its destructor doesn't run, so a count
    // already raised would stay too high for the thread. 64 guards can be held at once; the 65th
    // raises.
    if (tNestingDepth >= MaxDepth)
        ktbError(getKTBi18nStr(SQLGeneralMsg::NestingTooDeep), KTBCode::Unnumbered);
    ++tNestingDepth;
}

// Runs during unwinding as well, so a parse error leaves the count where it was before the
// statement.
CSQLNestingGuard::~CSQLNestingGuard() { --tNestingDepth; }
