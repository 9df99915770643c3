/*
 * Turns KQY script text into statement objects and checks the names, data types and paths used in
 * scripts. Parse and ParseInto both go through ParseStatements: the text is cut at its top-level
 * semicolons, the leading words of a piece give a numeric kind, the kind picks a registered class,
 * and that class's Create parses the piece. The keyword and class lookups read shared tables
 * filled by a single start-up run, which they trigger themselves before reading. Positions in text
 * are 1-based, and pos gives the place in the source of the first character handed in. Malformed
 * statements end in an EKQYException carrying such a position.
 */
#include "kqy/kqyparser.h"

#include "kqy/kqycommentstatement.h"
#include "kqy/kqycontrolstatements.h"
#include "kqy/kqycursorstatements.h"
#include "kqy/kqydatabasestatements.h"
#include "kqy/kqydeclarestatements.h"
#include "kqy/kqyexprstatement.h"
#include "kqy/kqyfieldstatements.h"
#include "kqy/kqyfunctions.h"
#include "kqy/kqygetstatement.h"
#include "kqy/kqyincludes.h"
#include "kqy/kqyindexviewstatements.h"
#include "kqy/kqyrulestatements.h"
#include "kqy/kqyscan.h"
#include "kqy/kqyschemastatements.h"
#include "kqy/kqyselect.h"
#include "kqy/kqystatements.h"
#include "kqy/kqytablestatements.h"
#include "kqy/kqytrystatements.h"
#include "shared/ktbutils.h"
#include "vasto/vastofileutils.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <memory>
#include <mutex>

namespace {

// The word tables stay null until the start-up has run. The first two and fieldAttributes serve
// only as sets of words, while statementKeys also yields a value, the statement kind.
struct KeywordTables {
    std::unique_ptr<TStrKeyHash> select;
    std::unique_ptr<TStrKeyHash> get;
    std::unique_ptr<TStrKeyHash> statementKeys;
    std::unique_ptr<TStrKeyHash> fieldAttributes;
    // Indexed by the low seven bits of a statement kind, hence 128 slots. A slot is
    // value-initialised until a class is registered, so its content alone does not show whether it
    // is in use; registered does.
    std::array<TKQYStatementClass, 128> classes{};
    std::array<bool, 128> registered{};
};

// Built once by the start-up, read-only afterwards, freed with the module.
KeywordTables g_tables;
// Guards the fill of g_tables, so that threads arriving together wait for one run to finish
// instead of reading half-filled tables.
std::once_flag g_startupOnce;

const char *const kStatementKeys[] = {
    "", "Include", "Uses", "//", "/*", ":=", "Select", "Insert Into", "Delete From", "Update", "IF", "While", "For",
    "Break", "Continue", "Exit", "Define", "Declare @", "Declare Parameter", "Declare Cursor", "Declare Function",
    "Declare Procedure", "Declare View", "Declare Macro", "Declare SubModel", "Open", "Close", "Deallocate", "Fetch",
    "Use", "Create Database", "Create Table", "Create Field", "Create Index", "Create View", "Create Function",
    "Create Procedure", "Create Insert Rule", "Create Delete Rule", "Create Modify Rule", "Create Constraint Rule",
    "Drop Database", "Drop Table", "Drop Field", "Drop Index", "Drop View", "Drop Function", "Drop Procedure",
    "Alter Field", "BeginTrans", "Commit", "Rollback", "Try", "Raise", "Execute SQL", "Execute Procedure", "Get",
    "Rename Table", "Rename Field"};
// Catches an added or dropped key at compile time, though not a swap of two keys, which would
// exchange their kinds unnoticed.
static_assert(sizeof(kStatementKeys) / sizeof(kStatementKeys[0]) == 59, "59 statement keys");

// Used for membership tests only, so the order of these words carries no meaning, unlike that of
// kStatementKeys.
const char *const kSelectWords[] = {"Select", "Distinct", "Top", "From", "Join", "Inner", "Left", "Right", "Full", "Cross",
                                    "On", "As", "Into", "Where", "Group", "Order", "By", "Having", "Union", "All"};
const char *const kGetWords[] = {"Get", "Distinct", "Top", "From", "As", "Into", "Where", "Order", "By", "Filter",
                                 "Master", ":", "DisplayName", "PrimaryKeyMinVal", "Not", "CommandEnable",
                                 "ApplyUpdateEnable", "IsPropTable", "Intersection"};
const char *const kFieldAttributes[] = {
    "IsNewField", "AliasName", "DisplayName", "FieldKind", "CalcExpr", "NullExpr", "DataType", "Precision",
    "StrLength", "TrimSpace", "CaseSensitive", "IgnoreZero", "IsUnique", "IsUniqueErrMsg", "Required",
    "RequiredErrMsg", "LookupKind", "LookupList", "LookupSQL", "LookupTableName", "LookupDescription", "LookupResult",
    "LookupCondition", "LookupNullStr", "DefaultExpr", "ReadonlyExpr", "Aggregate", "Relationship", "MasterTableName",
    "Constraint", "ConstraintErrMsg", "IsIndexField", "EnumNames"};

// Pairs a type's script name with the engine's number for it. Several script types share one
// number, as String, Char, Text and Blob do with 12, so the engine number cannot be turned back
// into a script type.
struct DataTypeRow {
    const char *name;
    uint8_t engineType;
};
// The row number is the script data type itself: DataTypeOf returns it, and DataTypeText and
// EngineDataType index by it. The rows must therefore stay in the order of the kqy... type
// constants.
const DataTypeRow kDataTypes[kKQYDataTypeCount] = {
    {"Integer", 10}, {"String", 12}, {"Char", 12}, {"Float", 11}, {"Decimal", 11}, {"Boolean", 13},
    {"Datetime", 14}, {"Currency", 11}, {"Int64", 17}, {"IntegerList", 20}, {"StringList", 22},
    {"CharList", 22}, {"FloatList", 21}, {"DecimalList", 21}, {"BooleanList", 23}, {"DatetimeList", 24},
    {"CurrencyList", 21}, {"Int64List", 27}, {"Text", 12}, {"Blob", 12}, {"TimeStamp", 11},
    {"Table", kKXPTableDataType}, {"Cursor", kKXPCursorDataType}, {"Exception", 0}, {"Symbol", 0}};

// Stores each word with its array position as the value. N is taken from the array, so a new word
// needs no count here; the callers pass twice the number of words as bucket count, for example 40
// for the 20 select words.
template <size_t N>
std::unique_ptr<TStrKeyHash> buildTable(const char *const (&words)[N], quint32 buckets)
{
    auto table = std::make_unique<TStrKeyHash>(buckets, false);
    for (size_t i = 0; i < N; ++i)
        table->Add(QByteArray(words[i]), qintptr(i));
    return table;
}

// The table comes in as a reference to the unique_ptr, because a caller names it before
// KQYParserStartup has run: a pointer read at the call could still be null. The test is on the
// entry found, not on its value, so "Select" with value 0 counts as present. Words are encoded to
// GBK bytes since the table is keyed by bytes.
bool inTable(const std::unique_ptr<TStrKeyHash> &table, const QString &word)
{
    KQYParserStartup();
    return table && table->FindValue(kgbk::encode(word)) != nullptr;
}

// Counts every control character up to the space as blank, so tabs and line breaks are included.
// HasCodeBeforeOnLine has to look for line breaks before it applies the same limit.
bool isBlankChar(QChar c)
{
    return c.unicode() <= 32;
}

// One token with its place in the scanned text. The end is inclusive here, while TKQYLineScope
// ends one past its last character, hence the "+ 1" where one is made from the other.
struct ScannedToken {
    int kind;
    int start; // 1-based
    int end;   // 1-based, inclusive
    QString text;
};

// Runs the tokenizer to its end and keeps the tokens, so that callers can look ahead to the
// following one. The options decide whether a bracketed group or a BEGIN block arrives as one
// token or in parts. The End token is not stored, so blank text gives an empty vector.
std::vector<ScannedToken> scanTokens(const QString &text, uint8_t options)
{
    std::vector<ScannedToken> tokens;
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, options);
    for (;;) {
        QString token = parser->nextToken();
        const int kind = parser->tokenKind();
        if (kind == VastoToken::End)
            break;
        // Kind and place belong to the token fetched last, so they have to be read before the next
        // nextToken call.
        tokens.push_back({kind, parser->tokenStart(), parser->tokenEnd(), std::move(token)});
    }
    return tokens;
}

bool isCommentKind(int kind)
{
    return kind == VastoToken::LineComment || kind == VastoToken::BlockComment;
}

} // namespace

QString KQYText(const char *text)
{
    return QCoreApplication::translate("KQY", text);
}

// Fills "%s" and "%d" alike with the next string argument. Only the format is scanned, so a "%s"
// inside an argument, such as a quoted piece of script, is copied as it is and does not use up
// another argument. With the arguments exhausted, further placeholders stay in the text: "%s-%d"
// with the single argument "a" gives "a-%d".
QString KQYFormat(const QString &format, const QStringList &args)
{
    QString out;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size() &&
            (format.at(i + 1) == QLatin1Char('s') || format.at(i + 1) == QLatin1Char('d')) && next < args.size()) {
            out += args.at(next++);
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

// Control does not come back from here, which the checks below rely on: they carry on after a
// failed test without a return of their own.
void RaiseKQYError(const QString &message, int pos)
{
    throw EKQYException(message, pos);
}

void RaiseKQYErrorFmt(const QString &format, const QStringList &args, int pos)
{
    throw EKQYException(KQYFormat(format, args), pos);
}

// ---- start-up

void InitSelectKeywords()
{
    // A second fill counts as a programming error, as it would free a table that lookups may be
    // reading. The other three table fills keep the same rule.
    if (g_tables.select)
        KQYAssertionFailure(__LINE__);
    g_tables.select = buildTable(kSelectWords, 40);
}

void InitGetKeywords()
{
    if (g_tables.get)
        KQYAssertionFailure(__LINE__);
    g_tables.get = buildTable(kGetWords, 38);
}

void InitStatementKeys()
{
    if (g_tables.statementKeys)
        KQYAssertionFailure(__LINE__);
    g_tables.statementKeys = buildTable(kStatementKeys, 118);
}

void InitFieldAttributeNames()
{
    if (g_tables.fieldAttributes)
        KQYAssertionFailure(__LINE__);
    g_tables.fieldAttributes = buildTable(kFieldAttributes, 66);
}

// Later registrations win: two kinds that agree in their low seven bits share a slot, and the
// second replaces the first. The whole Kind is kept with the entry, so StatementClassOf can tell
// such kinds apart.
void RegisterStatementClass(const TKQYStatementClass &statementClass)
{
    const int index = statementClass.Kind & 0x7F;
    g_tables.classes[size_t(index)] = statementClass;
    g_tables.registered[size_t(index)] = true;
}

// A statement class missing here cannot be created by the parser even if its key is in
// kStatementKeys, since StatementClassOf then finds no entry for its kind. A new statement needs
// both.
void RegisterStatementClasses()
{
    RegisterStatementClass(KQYStatementClassOf<TKQYExprStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYLineCommentStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYRangeCommentStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYAssignVarStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDefineConstStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeclareVarStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeclareParameterStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYBreakStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYContinueStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYSelectStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYInsertStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeleteStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYUpdateStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYIfThenStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYWhileStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYForStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeclareFunctionStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeclareProcedureStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateFunctionStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateProcedureStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDropFunctionStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDropProcedureStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYIncludeStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYUsesStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeclareSubModelStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeclareCursorStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYOpenCursorStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCloseCursorStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeallocateCursorStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYFetchCursorStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeclareMacroStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateDatabaseStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateTableStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDropTableStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYGetTableStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYExitStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYBeginTransStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCommitStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYRollbackStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYUseStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDropDatabaseStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYExecuteSQLStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYExecuteProcedureStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYRenameTableStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYRenameFieldStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYTryExceptStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYRaiseStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateIndexStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDropIndexStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDeclareViewStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateViewStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDropViewStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateFieldStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYDropFieldStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYAlterFieldStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateInsertRuleStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateDeleteRuleStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateModifyRuleStatement>());
    RegisterStatementClass(KQYStatementClassOf<TKQYCreateConstraintRuleStatement>());
}

// Callable from anywhere and any number of times; once the first run has finished, later calls
// return at once. Nothing run inside the lambda may use a lookup that calls this function, because
// entering call_once again on the same flag from within it would deadlock.
void KQYParserStartup()
{
    std::call_once(g_startupOnce, [] {
        InitSelectKeywords();
        InitGetKeywords();
        InitStatementKeys();
        InitFieldAttributeNames();
        RegisterStatementClasses();
    });
}

namespace {
// The unit's start when the library loads.
struct StartParserUnit {
    // Must stay below g_tables and g_startupOnce: objects in one source file are initialised from
    // top to bottom, and this constructor fills the tables. The lookups still call the start-up
    // themselves, for callers that run earlier.
    StartParserUnit() { KQYParserStartup(); }
} g_startParserUnit;
} // namespace

// Gives null for a kind without a class. The full kind is compared as well as the slot: kind 134
// lands in slot 6 (134 & 127), and is refused unless the class stored there carries 134 itself.
// The pointer leads into g_tables, so the caller must not delete it.
const TKQYStatementClass *StatementClassOf(uint8_t kind)
{
    KQYParserStartup();
    const size_t index = kind & 0x7F;
    if (!g_tables.registered[index] || g_tables.classes[index].Kind != kind)
        return nullptr;
    return &g_tables.classes[index];
}

bool IsSelectKeyword(const QString &word)
{
    return inTable(g_tables.select, word);
}

bool IsGetKeyword(const QString &word)
{
    return inTable(g_tables.get, word);
}

bool IsFieldAttributeName(const QString &word)
{
    return inTable(g_tables.fieldAttributes, word);
}

// An unknown key gives 0, so a caller cannot tell it from the empty first entry.
uint8_t StatementKeyKind(const QString &key)
{
    KQYParserStartup();
    const TStrKeyHash::TEntry *e = g_tables.statementKeys->FindValue(kgbk::encode(key));
    return e ? uint8_t(e->Value) : 0;
}

// ---- cutting and recognising

std::vector<TKQYLineScope> SplitStatements(const QString &text, TKQYLineScope *unterminated)
{
    // Each scope runs from From up to, but not including, To, and leaves out the semicolon: "a;
    // b;" gives {1,2} and {4,5}. A comment standing before a statement becomes a scope of its own,
    // while one inside a statement stays part of it.
    std::vector<TKQYLineScope> scopes;
    if (unterminated)
        *unterminated = TKQYLineScope();
    QString s = KQYTrimRight(text);
    if (s.isEmpty())
        return scopes;
    bool added = false;
    if (s.at(s.size() - 1) != QLatin1Char(';')) {
        // The line break keeps a closing "//" comment from swallowing the added semicolon. Only
        // the tail of the text changes, so the positions found still fit the caller's text. The
        // last To may lie past its end, as in "a", which gives {1,4}; QString::mid stops at the
        // end, so the cut is still right.
        s += QLatin1String("\r\n;");
        added = true;
    }
    // With groups and blocks taken as single tokens, a semicolon inside parentheses, brackets or
    // BEGIN ... END never shows up as a delimiter and so does not cut the statement.
    const std::vector<ScannedToken> tokens =
        scanTokens(s, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::Blocks);
    // The next scope starts at the next token, not right behind the semicolon, so blanks between
    // statements belong to neither. After the last token it is one past the end, which the check
    // for leftover text reads as nothing left.
    auto nextStart = [&](size_t i) { return i + 1 < tokens.size() ? tokens[i + 1].start : s.size() + 1; };
    bool atStart = true;
    int start = tokens.empty() ? 1 : tokens.front().start;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const ScannedToken &t = tokens[i];
        if (isCommentKind(t.kind)) {
            // atStart stays true across a comment, so several comments in a row each get a scope
            // before the statement begins.
            if (atStart) {
                scopes.push_back({t.start, t.end + 1});
                start = nextStart(i);
            }
        } else if (t.kind == VastoToken::Delimiter && t.text == QLatin1String(";")) {
            scopes.push_back({start, t.start});
            start = nextStart(i);
            atStart = true;
        } else {
            atStart = false;
        }
    }
    // An unclosed group, quote, block or comment swallows the terminator: the text after the
    // last ";" is reported to the caller instead of being dropped.
    const int original = added ? s.size() - 3 : s.size();
    // For "Select (1" the open group takes in the added semicolon, no scope is made, start stays 1
    // and the caller gets {1,10}, the nine characters it passed in.
    if (unterminated && start <= original && !KQYTrim(s.mid(start - 1, original - start + 1)).isEmpty())
        *unterminated = {start, original + 1};
    // When the text ends in a comment, the added semicolon closes a statement with nothing in it;
    // that one is dropped. Empty statements written in the script itself, as in "a;;", keep their
    // scope.
    if (added && !scopes.empty()) {
        const TKQYLineScope &last = scopes.back();
        if (KQYTrim(s.mid(last.From - 1, last.To - last.From)).isEmpty())
            scopes.pop_back();
    }
    return scopes;
}

// Looks left from the 1-based position at, which is itself not examined. Any character above the
// space counts, a lone semicolon or the end of another comment included. The start of the text is
// treated like a line break.
bool HasCodeBeforeOnLine(const QString &text, int at)
{
    for (int i = at - 1; i >= 1 && i <= text.size(); --i) {
        const QChar c = text.at(i - 1);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
        if (c.unicode() > 32)
            return true;
    }
    return false;
}

// Line breaks count as blanks too, so the result is a distance on one line only if
// HasCodeBeforeOnLine was true for the same position.
int BlanksBefore(const QString &text, int at)
{
    int n = 0;
    for (int i = at - 1; i >= 1 && i <= text.size() && isBlankChar(text.at(i - 1)); --i)
        ++n;
    return n;
}

uint8_t TKQYParser::StatementKind(const QString &text)
{
    if (text.startsWith(QLatin1String("//")))
        return 3;
    if (text.startsWith(QLatin1String("/*")))
        return 4;
    TIntf<TVastoTextParser> parser =
        KQYTokenizer(text, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::SkipComments);
    // Past the end this gives an empty word, so a text that is cut short simply builds a key that
    // matches nothing.
    auto next = [&] {
        const QString token = parser->nextToken();
        return parser->tokenKind() == VastoToken::End ? QString() : token;
    };
    auto is = [](const QString &word, const char *key) { return word.compare(QLatin1String(key), Qt::CaseInsensitive) == 0; };
    const QString w1 = next();
    QString key;
    if (is(w1, "Declare")) {
        QString w2 = next();
        if (w2.startsWith(QLatin1Char('@'))) {
            key = QStringLiteral("Declare @");
        } else {
            // An optional "Text" after Declare is skipped, so "Declare Text Cursor" is looked up
            // as "Declare Cursor".
            if (is(w2, "Text"))
                w2 = next();
            key = w1 + QLatin1Char(' ') + w2;
        }
    } else if (is(w1, "Insert")) {
        // "Insert" without "Into" is not a statement key, so the shorter key makes the lookup give
        // 0. "Delete" without "From" works the same way.
        key = is(next(), "Into") ? QStringLiteral("Insert Into") : QStringLiteral("Insert");
    } else if (is(w1, "Delete")) {
        key = is(next(), "From") ? QStringLiteral("Delete From") : QStringLiteral("Delete");
    } else if (is(w1, "Create")) {
        const QString w2 = next();
        const QString w3 = next();
        // Three words are needed only for the rule statements. "Create Insert Rule" keeps all
        // three, "Create Table T" is cut to "Create Table", and "Create Insert X" becomes "Create
        // Insert", which is no key.
        if ((is(w2, "Insert") || is(w2, "Delete") || is(w2, "Modify") || is(w2, "Constraint")) && is(w3, "Rule"))
            key = w1 + QLatin1Char(' ') + w2 + QLatin1String(" Rule");
        else
            key = w1 + QLatin1Char(' ') + w2;
    } else if (is(w1, "Drop") || is(w1, "Execute") || is(w1, "Alter") || is(w1, "Rename")) {
        key = w1 + QLatin1Char(' ') + next();
    } else if (w1.startsWith(QLatin1Char('@'))) {
        // The tokenizer hands over ":" and "=" as two tokens, so "@x := 1" is recognised from
        // three. Anything else after a leading variable leaves the key empty and gives kind 0.
        const QString a = next();
        const QString b = next();
        key = a == QLatin1String(":") && b == QLatin1String("=") ? QStringLiteral(":=") : QString();
    } else {
        key = w1;
    }
    if (key.isEmpty())
        return 0;
    return StatementKeyKind(key);
}

TKQYStatements *TKQYParser::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    // The unique_ptr holds the list until parsing is through, so an exception frees it along with
    // the statements already in it. On success the caller owns the result.
    std::unique_ptr<TKQYStatements> statements(TKQYObject::Create<TKQYStatements>(nullptr, map, 0, QString()));
    SetPosition(statements.get(), map, QString(), pos);
    ParseStatements(text, statements.get(), map, pos);
    return statements.release();
}

void TKQYParser::ParseInto(const QString &text, TKQYStatements *statements, TKQYMapInfos *map, int pos)
{
    // The old content goes before the new text is parsed. If parsing throws, the list is left with
    // the statements inserted before the failing one, not with its former ones.
    statements->Clear();
    SetPosition(statements, map, QString(), pos);
    ParseStatements(text, statements, map, pos);
}

// Writes the statement, parses that text and compares the second writing with the first. The
// written text must cut into exactly one scope with nothing left open, must not look like a BEGIN
// ... END block, which would be unwrapped into its parts, and must give the same kind.
bool ReadsBackAsItself(TKQYStatement *statement, TKQYObject *owner)
{
    const QString written = statement->GetText(0);
    TKQYLineScope rest;
    int from = 0, to = 0;
    if (SplitStatements(written + QLatin1Char(';'), &rest).size() != 1 || rest.To > rest.From ||
        IsBeginEndBlock(written, from, to) || TKQYParser::StatementKind(written) != statement->Kind())
        return false;
    const TKQYStatementClass *statementClass = StatementClassOf(statement->Kind());
    // The second statement is a trial, created without a map and freed on both ways out. An
    // EKQYException only means "does not read back"; any other exception passes through to the
    // caller.
    try {
        std::unique_ptr<TKQYStatement> again(statementClass->Create(owner, nullptr, 0, written));
        return again->GetText(0) == written;
    } catch (const EKQYException &) {
        return false;
    }
}

namespace {

// verify: whether each statement must read back as itself. Only the outermost list asks: the
// written text of a statement holds that of every statement nested in it, so asking again at
// each level would only repeat the work, twice over per level.
void parseStatementPieces(const QString &source, TKQYStatements *statements, TKQYMapInfos *map, int pos, bool verify)
{
    TKQYNestingGuard guard(pos);
    // A list that is one BEGIN ... END block (a branch written back) is that block's list, at
    // the same level.
    QString text = source;
    // Unwraps nested blocks one at a time and moves pos along. "BEGIN a; END" gives from 7 and to
    // 8, so the text becomes "a;" and pos grows by 6, to where "a" stands in the source. An empty
    // block gives from greater than to, hence an empty text, which ends the loop.
    for (int from = 0, to = 0; IsBeginEndBlock(text, from, to);) {
        text = from <= to ? text.mid(from - 1, to - from + 1) : QString();
        pos += from - 1;
    }
    TKQYLineScope unterminated;
    const std::vector<TKQYLineScope> scopes = SplitStatements(text, &unterminated);
    if (unterminated.To > unterminated.From) {
        const QString rest = text.mid(unterminated.From - 1, unterminated.To - unterminated.From);
        // The statement's own parse names what is missing (the END of a TRY, say); only a text
        // it takes as it stands is refused whole.
        const uint8_t kind = TKQYParser::StatementKind(rest);
        // Created only for the exception it may throw, with a null map; if it succeeds, the object
        // is freed at once and the general error below is raised. Comments are left out because
        // their class would have no more precise message to give.
        if (const TKQYStatementClass *statementClass = StatementClassOf(kind); statementClass && kind != 3 && kind != 4) {
            const QString piece = statementClass->KeepsComments ? rest : KQYRemoveComments(rest);
            std::unique_ptr<TKQYStatement>(statementClass->Create(statements, nullptr, pos + unterminated.From - 1, piece));
        }
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(rest)}, pos + unterminated.From - 1 + LeadingBlankCount(rest));
    }
    // Points to the scope handled last, a BEGIN block included, so that the test for trailing
    // comments compares neighbours in this list.
    const TKQYLineScope *previous = nullptr;
    for (const TKQYLineScope &scope : scopes) {
        // A comment trails code only when the statement or comment before it in this list ends
        // on its line: a character that belongs to no statement is not written back, and the
        // comment would no longer trail anything when the text is read again.
        bool trails = false;
        if (previous) {
            const QString before = text.mid(previous->From - 1, previous->To - previous->From);
            const QString between = text.mid(previous->To - 1, scope.From - previous->To);
            // In "a; // x" the earlier scope is {1,2} and the comment starts at 4. The text
            // between them is "; ", without a line break, and code stands to its left, so the
            // comment trails with one blank before it.
            trails = !between.contains(QLatin1Char('\r')) && !between.contains(QLatin1Char('\n')) &&
                     !before.endsWith(QLatin1Char('\n')) && !before.endsWith(QLatin1Char('\r')) &&
                     HasCodeBeforeOnLine(text, scope.From);
        }
        previous = &scope;
        QString piece = text.mid(scope.From - 1, scope.To - scope.From);
        int from = 0, to = 0;
        // A block standing among other statements adds its statements to the same list. With pos
        // 1, the block at 11 and its content at 7 within it, the inner text starts at 1 + 11 + 7 -
        // 2 = 17. verify is handed on as it is, because these statements still belong to the
        // outermost list.
        if (IsBeginEndBlock(piece, from, to)) {
            parseStatementPieces(from <= to ? piece.mid(from - 1, to - from + 1) : QString(), statements, map,
                                 pos + scope.From + from - 2, verify);
            continue;
        }
        const uint8_t kind = TKQYParser::StatementKind(piece);
        const TKQYStatementClass *statementClass = StatementClassOf(kind);
        // Taken before comments are removed from the piece, so it is the statement's start in the
        // source.
        const int at = pos + scope.From - 1;
        if (!statementClass)
            RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(piece)}, at + LeadingBlankCount(piece));
        if (kind != 3 && kind != 4 && !statementClass->KeepsComments)
            piece = KQYRemoveComments(piece);
        std::unique_ptr<TKQYStatement> statement(statementClass->Create(statements, map, at, piece));
        // What a statement writes must read back as that same statement: a comment taken out, or
        // parentheses put around a list, may otherwise expose a bracket or quote that the cut
        // did not see (groups do not look into comments or into groups of another kind).
        if (verify && kind != 3 && kind != 4 && !ReadsBackAsItself(statement.get(), statements))
            RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(piece)}, at + LeadingBlankCount(piece));
        if (kind == 3 || kind == 4) {
            statement->SetCodeBefore(trails, trails ? BlanksBefore(text, scope.From) : 0);
        }
        // release comes after Insert, so that the statement still has an owner if Insert throws.
        statements->Insert(-1, statement.get());
        statement.release();
    }
}

} // namespace

void TKQYParser::ParseStatements(const QString &text, TKQYStatements *statements, TKQYMapInfos *map, int pos)
{
    KQYParserStartup();
    // Depth is read here because parseStatementPieces sets up its own guard first thing; asked in
    // there, the outermost list would no longer be recognised as such.
    parseStatementPieces(text, statements, map, pos, TKQYNestingGuard::Depth() == 0);
}

// ---- validation

QString CheckIdentifierText(const QString &name, const QString &label)
{
    if (name.isEmpty())
        return label + KQYText("不能为空");
    const QString head = KQYFormat(KQYText("[%s]错误，"), {name});
    if (name.size() >= 256)
        return head + label + KQYText("长度必须<=255");
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_'))
            return head + label + KQYText("只能包含字母/数字/下划线");
    }
    // Only ASCII names get this far, so isDigit can match nothing but 0 to 9. "2ab" passes the
    // character check and is refused here.
    if (name.at(0).isDigit())
        return head + label + KQYText("只能由字母/下划线开头");
    if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return head + label + KQYText("与保留字冲突");
    return QString();
}

void CheckIdentifier(const QString &text, const QString &label, int pos)
{
    const QString message = CheckIdentifierText(KQYTrim(text), label);
    // Points at the first visible character: for "  a-b" at position 10 the error is reported at
    // 12.
    if (!message.isEmpty())
        RaiseKQYError(message, pos + LeadingBlankCount(text));
}

void CheckVariableName(const QString &text, int pos)
{
    const QString name = KQYTrim(text);
    if (name.isEmpty())
        RaiseKQYError(KQYText("变量不能为空"), pos);
    const int at = pos + LeadingBlankCount(text);
    if (!name.startsWith(QLatin1Char('@')))
        RaiseKQYErrorFmt(KQYText("非法变量[%s]，变量必须以@打头"), {name}, at);
    // The part after "@" follows the identifier rules, so "@" alone is refused as empty and "@@x"
    // for its second "@".
    const QString message = CheckIdentifierText(name.mid(1), KQYText("变量"));
    if (!message.isEmpty())
        RaiseKQYError(message, at);
}

void CheckFunctionName(const QString &text, int pos)
{
    CheckIdentifier(text, KQYText("函数名"), pos);
}

void CheckDatabaseName(const QString &text, int pos)
{
    CheckIdentifier(text, KQYText("数据库名"), pos);
}

// The flags open up further forms of a table name. A form whose flag is off falls through to the
// plain identifier check, which refuses it because "@", "#", "$" and "(" are not identifier
// characters.
void CheckTableName(const QString &text, int pos, bool allowVariable, bool allowTemp, bool allowFunction, bool allowMacro)
{
    const int at = pos + LeadingBlankCount(text);
    const QString name = kgbk::decode(KTBUtils::StripBrackets(kgbk::encode(KQYTrim(text))));
    // Tested after the brackets are taken off, since a pair of brackets around blanks would
    // otherwise pass as a name.
    if (KQYTrim(name).isEmpty())
        RaiseKQYError(KQYText("表名不能为空"), at);
    auto check = [&](const QString &part, const QString &label) {
        const QString message = CheckIdentifierText(KQYTrim(part), label);
        if (!message.isEmpty())
            RaiseKQYError(message, at);
    };
    if ((allowVariable && name.startsWith(QLatin1Char('@'))) || (allowTemp && name.startsWith(QLatin1Char('#')))) {
        check(name.mid(1), KQYText("表名"));
    } else if (allowMacro && name.startsWith(QLatin1Char('$'))) {
        // Only the macro's name is checked, not its arguments: in "$m[a]" the bracket is at index
        // 2, so mid(1, 1) gives "m". The function form below is cut at its parenthesis in the same
        // way.
        const int bracket = name.indexOf(QLatin1Char('['));
        check(bracket < 0 ? name.mid(1) : name.mid(1, bracket - 1), KQYText("宏代码"));
    } else if (allowFunction && name.contains(QLatin1Char('('))) {
        check(name.left(name.indexOf(QLatin1Char('('))), KQYText("函数名"));
    } else {
        check(name, KQYText("表名"));
    }
}

namespace {
// The length of the star head ("*" or "word.*") at the start of t, 0 when there is none.
int starHeadLength(const QString &t)
{
    if (t.startsWith(QLatin1Char('*')))
        return 1;
    // For "t.*" the star is at index 2 behind a dot, and the head is 3 long. ".*" has its star at
    // index 1 and is refused, because there is no word before the dot.
    const int star = t.indexOf(QLatin1Char('*'));
    if (star < 2 || t.at(star - 1) != QLatin1Char('.'))
        return 0;
    for (int i = 0; i < star - 1; ++i)
        if (isBlankChar(t.at(i)))
            return 0;
    return star + 1;
}

// The names of the excluded group after a star head, or false when the rest is not one.
bool starExceptions(const QString &t, int head, QStringList *names)
{
    const QString rest = KQYTrim(t.mid(head));
    if (rest.isEmpty())
        return true;
    if (!rest.startsWith(QLatin1Char('-')))
        return false;
    const QString group = KQYTrim(rest.mid(1));
    if (!KTBUtils::IsWrappedInBrackets(kgbk::encode(group)))
        return false;
    if (names) {
        const QString inner = group.mid(1, group.size() - 2);
        // An empty part, as after a closing comma, is kept as an empty name, which CheckFieldName
        // then refuses.
        for (const QString &n : inner.split(QLatin1Char(',')))
            names->append(KQYTrim(n));
    }
    return true;
}
} // namespace

// Looks at the form only; whether the excluded names are valid identifiers is checked by
// CheckFieldName.
bool IsStarFieldPattern(const QString &text)
{
    const QString t = KQYTrim(text);
    const int head = starHeadLength(t);
    return head > 0 && starExceptions(t, head, nullptr);
}

void CheckFieldName(TKQYObject *owner, const QString &name, int pos, bool allowStar)
{
    const QString t = KQYTrim(name);
    if (t.isEmpty())
        RaiseKQYError(KQYText("字段名不能为空"), pos);
    if (t.startsWith(QLatin1Char('@'))) {
        // A name starting with "@" passes only if the owner knows it as a symbol, so with a null
        // owner it is refused.
        if (owner && owner->IsSymbol(t))
            return;
        RaiseKQYErrorFmt(KQYText("字段名[%s]非法，不能以@打头"), {t}, pos);
    }
    if (allowStar && IsStarFieldPattern(t)) {
        QStringList names;
        starExceptions(t, starHeadLength(t), &names);
        for (const QString &n : names)
            CheckIdentifier(n, KQYText("字段名"), pos);
        return;
    }
    // Gets the untrimmed name, so that CheckIdentifier can move the error position past leading
    // blanks.
    CheckIdentifier(name, KQYText("字段名"), pos);
}

// The result is the row in kDataTypes. Case is ignored, but blanks are not, so callers have to
// trim the name. An unknown name throws, so no return value stands for "not found".
uint8_t DataTypeOf(const QString &name, int pos)
{
    for (int i = 0; i < kKQYDataTypeCount; ++i)
        if (name.compare(QLatin1String(kDataTypes[i].name), Qt::CaseInsensitive) == 0)
            return uint8_t(i);
    RaiseKQYErrorFmt(KQYText("数据类型[%s]非法"), {name}, pos);
}

uint8_t DataTypeOfName(const QString &name)
{
    return DataTypeOf(name, 0);
}

// Type 4 with size 2 gives "Decimal(2)", and size 0 gives the bare "Decimal". A type outside the
// table has an empty name instead of reading past the last row.
QString DataTypeText(uint8_t type, int size)
{
    const QString name = type < kKQYDataTypeCount ? QLatin1String(kDataTypes[type].name) : QString();
    return size != 0 ? name + QLatin1Char('(') + QString::number(size) + QLatin1Char(')') : name;
}

// Size 0 means that none was written and is accepted for every type. What the size may be depends
// on the type: Integer(3) is refused, Decimal(10) is the largest for decimals, and types without a
// case of their own take no size at all.
void CheckDataTypeSize(uint8_t type, int size, int pos)
{
    const QString text = DataTypeText(type, size);
    switch (type) {
    case kqyInteger:
    case kqyIntegerList:
        if (size != 0 && size != 1 && size != 2 && size != 4)
            RaiseKQYErrorFmt(KQYText("数据类型[%s]扩展信息非法，只允许1、2、4"), {text}, pos);
        return;
    case kqyString:
    case kqyChar:
    case kqyStringList:
    case kqyCharList:
        if (size < 0 || size > 8000)
            RaiseKQYErrorFmt(KQYText("数据类型[%s]扩展信息非法，必须在0和%d之间"), {text, QStringLiteral("8000")}, pos);
        return;
    case kqyDecimal:
    case kqyDecimalList:
        if (size < 0 || size > 10)
            RaiseKQYErrorFmt(KQYText("数据类型[%s]扩展信息非法，必须在0和10之间"), {text}, pos);
        return;
    case kqyException:
        return;
    default:
        if (size != 0)
            RaiseKQYErrorFmt(KQYText("数据类型[%s]扩展信息非法，该类型不支持扩展信息"), {text}, pos);
    }
}

// 0 is the answer both for a type outside the table and for the Exception and Symbol rows.
uint8_t EngineDataType(uint8_t type)
{
    return type < kKQYDataTypeCount ? kDataTypes[type].engineType : 0;
}

bool IsListDataType(uint8_t type)
{
    // Relies on the list types being consecutive, as in rows 9 to 17 of kDataTypes. A new list
    // type has to be placed inside that range to be recognised.
    return type >= kqyIntegerList && type <= kqyInt64List;
}

// The plain search settles most texts cheaply; the tokens are then needed to pass over a "$" in a
// comment or inside a quoted string.
bool HasMacroText(const QString &text)
{
    if (!text.contains(QLatin1Char('$')))
        return false;
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, VastoOption::SkipComments);
    parser->setStopChar('$');
    for (;;) {
        const QString token = parser->nextToken();
        const int kind = parser->tokenKind();
        if (kind == VastoToken::End)
            return false;
        // Number tokens may begin with "$" as well and are no macros, hence the test of the kind.
        if (kind != VastoToken::Integer && kind != VastoToken::Float && token.startsWith(QLatin1Char('$')))
            return true;
    }
}

// On true, from and to enclose the content between BEGIN and END without outer blanks, 1-based and
// both inclusive. An empty block gives from greater than to: "BEGIN END" sets 7 and 6. Callers
// must check this before they cut. On false both are 0.
bool IsBeginEndBlock(const QString &text, int &from, int &to)
{
    from = to = 0;
    // Most texts show at their first word that they are no block; only those are scanned
    // (deeply nested scripts ask once per level).
    const int lead = LeadingBlankCount(text);
    if (lead < text.size()) {
        const QChar c = text.at(lead);
        const bool comment = c == QLatin1Char('/') || c == QLatin1Char('{');
        // Eight characters is the shortest length that can hold both words. A text starting with a
        // comment cannot be ruled out here, as the block may follow it.
        if (!comment && (text.size() - lead < 8 || text.midRef(lead, 5).compare(QLatin1String("Begin"), Qt::CaseInsensitive) != 0))
            return false;
    }
    // Comments around the block are dropped with the statement's other comments.
    const std::vector<ScannedToken> tokens =
        scanTokens(text, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::Blocks | VastoOption::SkipComments);
    // Exactly one token means that nothing stands before or after the block; "BEGIN a; END b" is
    // therefore not one.
    if (tokens.size() != 1 || tokens.front().kind != VastoToken::BeginBlock)
        return false;
    const ScannedToken &block = tokens.front();
    const QString word = text.mid(block.end - 3, 3);
    // An unclosed block runs to the end of the text, which may end in a word such as "Friend".
    const QChar before = text.at(block.end - 4);
    // "BEGIN x; Friend" ends in the right three letters, but the "i" before them is neither blank
    // nor delimiter, so it is not taken for a closed block. "a;END" is accepted, as the semicolon
    // is a delimiter.
    if (block.end - block.start + 1 < 8 || word.compare(QLatin1String("End"), Qt::CaseInsensitive) != 0 ||
        !(isBlankChar(before) || VastoTextParserDefaults::Delimiters().contains(before)))
        return false;
    int first = block.start + 5;
    int last = block.end - 3;
    while (first <= last && isBlankChar(text.at(first - 1)))
        ++first;
    while (last >= first && isBlankChar(text.at(last - 1)))
        --last;
    from = first;
    to = last;
    return true;
}

// Accepts paths such as "~Dept.Name:[x]": each part but the last is "~" and an identifier, and the
// last is an identifier with an optional ":[" tail, which is cut off, giving "Name". A text
// without a dot is not a path. fieldName is cleared first, so it is empty whenever the result is
// false.
bool ParseReferencePath(const QString &text, QString &fieldName)
{
    fieldName.clear();
    if (text.isEmpty() || !text.contains(QLatin1Char('.')))
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    const QString label = KQYText("字段名");
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString part = KQYTrim(parts.at(i));
        if (!part.startsWith(QLatin1Char('~')) || !CheckIdentifierText(part.mid(1), label).isEmpty())
            return false;
    }
    QString last = parts.last();
    const int cut = last.indexOf(QLatin1String(":["));
    if (cut >= 0)
        last = last.left(cut);
    last = KQYTrim(last);
    if (!CheckIdentifierText(last, label).isEmpty())
        return false;
    fieldName = last;
    return true;
}

QString ExpandIncludePath(const QString &baseDir, const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    // Backslashes become slashes first, so that the path functions split the name the same way on
    // every platform. "..\lib\a" from folder "/s/main" becomes "/s/main/../lib/a" and is cleaned
    // to "/s/lib/a".
    QString path = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Absolute and %macro% names stay: a script names its shared library that way. A relative
    // name is taken from the including script's folder, a parent folder included: the scripts
    // are the user's own files. The result is only ever opened as a regular file.
    if (!path.startsWith(QLatin1Char('%')) && !QDir::isAbsolutePath(path))
        path = baseDir.isEmpty() ? QDir::cleanPath(path) : QDir(baseDir).filePath(path);
    path = ExpandPathMacros(path);
    // With an empty baseDir a relative name is completed from the process's current directory.
    // cleanPath works on the text alone, so the file need not exist.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString FoldLines(const QString &text, int indent, int width)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    const int crs = text.count(QLatin1Char('\r'));
    // Estimates the folded length by taking off a line break and its indent for each carriage
    // return. The blank put in its place is not counted: with indent 2, "aa\r\n  bb" is estimated
    // at 8 - 4 = 4 and becomes the 5 characters "aa bb". Text that is too wide comes back with its
    // lines unchanged.
    if (width < text.size() - crs * (indent + 2))
        return text;
    QString out = text;
    // The deeper indent has to go first. Replacing the shorter one first would match those lines
    // too and leave two extra blanks in them. Breaks followed by a smaller indent stay.
    out.replace(QLatin1String("\r\n") + SpaceStr(indent + 2), QLatin1String(" "));
    out.replace(QLatin1String("\r\n") + SpaceStr(indent), QLatin1String(" "));
    return out;
}

// Turns a bracketed name into one plain word of the same length, so "[Unit Price]" becomes
// "_Unit_Price_". Since no character is added or removed, positions in the result are valid for
// the original text too.
QString MaskBracketedNames(const QString &text)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out = text;
    const std::vector<ScannedToken> tokens = scanTokens(text, VastoOption::Brackets);
    for (const ScannedToken &t : tokens) {
        if (t.kind != VastoToken::BracketGroup || t.text.size() < 3 || !t.text.endsWith(QLatin1Char(']')))
            continue;
        const QString inner = KQYTrim(t.text.mid(1, t.text.size() - 2));
        // These contents are values or lists, not names, and stay as they are: "[1]", "[a,b]",
        // "['x']" or "[Null]".
        if (inner.isEmpty() || inner.contains(QLatin1Char('\'')) || inner.contains(QLatin1Char(',')) ||
            inner.contains(QLatin1Char('[')) || inner.at(0).isDigit() || QStringLiteral("+-.\"{").contains(inner.at(0)) ||
            inner.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0 ||
            inner.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            inner.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            continue;
        // The range takes in both brackets, which become underscores as well. Letters of any
        // script are kept, not only ASCII ones.
        for (int i = t.start - 1; i < t.end; ++i) {
            const QChar c = out.at(i);
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
                out[i] = QLatin1Char('_');
        }
    }
    return out;
}

// Only a byte order mark selects UTF-8, and its three bytes are left out of the result. Bytes
// without one are read as GBK, so a UTF-8 script needs the mark for its non-ASCII text to be read
// correctly.
QString DecodeScriptBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return kgbk::decode(bytes);
}

