#pragma once
// Script text to statements: comment removal, cutting at ";", statement kinds and the keyword
// tables every statement parser uses.
#include <QString>
#include <QStringList>

class CSQLInfo;
class CSQLInfoList;

// Kind codes answered by CSQLInfo::kind.
enum SQLStatementKind : int {
    stExpression = 0,
    stSelect = 1,
    stInsert = 2,
    stDelete = 3,
    stUpdate = 4,
    stFor = 5,
    stBreak = 6,
    stContinue = 7,
    stIf = 8,
    stDeclareVar = 9,
    stAssignVar = 10,
    stCreateTable = 11,
    stCreateView = 12,
    stRemoveTable = 13,
    stRemoveDatabase = 14,
};

// Position p selects kind p + 1.
extern const char *const kSQLStatementKeywords[14];
extern const char *const kSQLSelectKeywords[13];

// Text name of a kind ("stSelect"); empty outside 0..14.
QString sqlStatementKindName(int kind);
// Index of the select keyword the trimmed word equals ignoring case, or -1.
int sqlSelectKeywordIndex(const QString &word);

// Removes "/* ... */" and "// ..." comments (the latter up to the next CR LF, which is kept).
// Quoted literals are kept whole, comment markers in them included.
QString stripSQLComments(const QString &text);
QStringList splitSQLStatements(const QString &text);
int sqlStatementKind(const QString &statement);

// New objects owned by the caller; parse errors (KTBException) pass through after everything
// built so far is destroyed.
CSQLInfo *parseSQLStatement(const QString &statement);
CSQLInfoList *parseSQLScript(const QString &text);

// The value as a quoted literal of the language: between single quotes, each quote doubled.
// Callers that put outside text into a statement use this instead of plain substitution.
QString sqlQuotedLiteral(const QString &value);

// Bounds the nesting of statements inside statements (for and if bodies, nested selects):
// parsers that descend into a part of their own text hold one while they do.
class CSQLNestingGuard {
public:
    enum : int { MaxDepth = 64 };
    CSQLNestingGuard();  // raises KTBException (code -1) beyond MaxDepth
    ~CSQLNestingGuard();
    CSQLNestingGuard(const CSQLNestingGuard &) = delete;
    CSQLNestingGuard &operator=(const CSQLNestingGuard &) = delete;
};
