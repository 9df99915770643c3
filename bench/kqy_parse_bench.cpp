// The query library's parse and check of a 1 MB script of expression statements, beside SQLite
// preparing the same number of statements of like size; and the parse and write-back of a 1 MB
// script that mixes every statement kind, beside SQLite preparing a like mix. Outside the timing
// every statement each side's last timed run made is compared with the statement it was given:
// the engine's statements as they write back (spaces aside, letters in one case), the script
// written back read again, and SQLite's prepared statements each run once over a table of known
// rows, what it gives or does (its value, the rows it changed and the rows it leaves, the schema
// or the transaction it leaves, each write undone after it) against what was worked out from its
// text.
#include "benchratio.h"
#include "kqy/kqycommentstatement.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"

#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <map>
#include <memory>

namespace {

constexpr int kScriptBytes = 1 << 20;

QString expression(int i)
{
    return QStringLiteral("Abs(Qty%1 * 1.5) + Rand() * [Unit Price] - Identity(%2, 3) / 7").arg(i % 97).arg(i % 13);
}

int statementCount()
{
    static const int count = [] {
        int bytes = 0, n = 0;
        while (bytes < kScriptBytes)
            bytes += expression(n++).size() + 3;
        return n;
    }();
    return count;
}

const QString &script()
{
    static const QString text = [] {
        QString s;
        s.reserve(kScriptBytes + 128);
        for (int i = 0; i < statementCount(); ++i)
            s += expression(i) + QStringLiteral(";\r\n");
        return s;
    }();
    return text;
}

// A statement's text with its spaces left out and its letters in upper case: the writer lays a
// statement out in its own way.
std::string bare(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c.toUpper();
    return out.toStdString();
}

// Each statement of a list (comments aside) as it writes back, bare, in order.
std::string statementsDigest(const TKQYStatements &statements)
{
    benchratio::Digest digest;
    int count = 0;
    for (int i = 0; i < statements.Count(); ++i)
        if (!dynamic_cast<const TKQYCommentStatement *>(statements.Statement(i))) {
            digest.text(bare(statements.Statement(i)->GetText(0)));
            ++count;
        }
    return std::to_string(count) + " statements " + digest.hex();
}

std::string textsDigest(const std::vector<QString> &texts)
{
    benchratio::Digest digest;
    for (const QString &text : texts)
        digest.text(bare(text));
    return std::to_string(texts.size()) + " statements " + digest.hex();
}

void BM_Engine(benchmark::State &state)
{
    const QString &text = script();
    TKQYParser::ExpressionEngine();
    std::unique_ptr<TKQYStatements> statements;
    // A script the library refuses fails the check with its refusal, not the program on it.
    std::string refused;
    for (auto _ : state) {
        try {
            statements.reset(TKQYParser::Parse(text));
            statements->Check(QString(), nullptr, nullptr);
        } catch (const std::exception &e) {
            refused = std::string("the script is refused: ") + e.what();
        } catch (...) {
            refused = "the script is refused";
        }
        if (!refused.empty()) {
            state.SkipWithError(refused.c_str());
            break;
        }
        benchmark::DoNotOptimize(statements->Count());
    }
    benchratio::agree("engine", "parse", refused.empty() ? statementsDigest(*statements) : refused);
    state.SetLabel(std::to_string(statementCount()) + " statements");
}

// The statements SQLite prepares, each kept for the check (null when it did not compile); the
// statements of the run before are finalized first, as the engine's side frees its statements
// of the run before.
void prepareAll(sqlite3 *db, const std::vector<std::string> &statements, std::vector<sqlite3_stmt *> &prepared)
{
    for (size_t i = 0; i < statements.size(); ++i) {
        sqlite3_finalize(prepared[i]);
        prepared[i] = nullptr;
        const std::string &sql = statements[i];
        sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &prepared[i], nullptr);
    }
}

void finalizeAll(std::vector<sqlite3_stmt *> &prepared)
{
    for (sqlite3_stmt *&s : prepared)
        sqlite3_finalize(s), s = nullptr;
}

// A statement of the check's own, which must run.
void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        benchratio::require(false, std::string("SQLite refused the check's ") + sql + ": " + sqlite3_errmsg(db));
}

// The table both SQLite cases read: a row for each n of 0 to 96, qty n and price 0, so that a
// statement's value is a figure worked out from its text (random() * price is 0); in all its
// qty and its n are 4656 each.
sqlite3 *knownTable()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    exec(db, "create table t (qty real, price real, n integer)");
    for (int n = 0; n <= 96; ++n)
        exec(db, ("insert into t values (" + std::to_string(n) + ", 0, " + std::to_string(n) + ")").c_str());
    return db;
}

// The schema: every object's type and name, by name.
std::string schemaOf(sqlite3 *db)
{
    std::string schema;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "select type, name from sqlite_master order by name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        schema += std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) + ":" +
                  reinterpret_cast<const char *>(sqlite3_column_text(s, 1)) + ",";
    sqlite3_finalize(s);
    return schema;
}

// The rows the table holds (t, or t2 once renamed): their count and the sums of qty and n, so
// that a write that changes another row or another value than its text says shows.
std::string rowsOf(sqlite3 *db)
{
    for (const char *table : {"t", "t2"}) {
        sqlite3_stmt *s = nullptr;
        const std::string sql = std::string("select count(*), sum(qty), sum(n) from ") + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            continue;
        }
        std::string out = "no rows";
        if (sqlite3_step(s) == SQLITE_ROW)
            out = std::to_string(sqlite3_column_int64(s, 0)) + " rows, qty " + std::to_string(std::llround(sqlite3_column_double(s, 1))) +
                  ", n " + std::to_string(sqlite3_column_int64(s, 2));
        sqlite3_finalize(s);
        return out;
    }
    return "no table";
}

// What one prepared statement gives and does, run once: its columns, the first column of each
// row it gives in twice its value (the figures are halves), the rows it changed, the rows the
// table holds after it, the schema after it and whether a transaction is open after it. Anything
// but a transaction's own statement runs in a savepoint rolled back after it, so that every
// statement finds the table as made.
std::string runOnce(sqlite3 *db, sqlite3_stmt *s)
{
    if (!s)
        return "not prepared;";
    const std::string sql = sqlite3_sql(s);
    const bool transaction = sql == "begin" || sql == "commit" || sql == "rollback";
    if (sql == "commit" || sql == "rollback")
        exec(db, "begin");
    if (!transaction)
        exec(db, "savepoint undo");
    const int changesBefore = sqlite3_total_changes(db);
    std::string out = std::to_string(sqlite3_column_count(s)) + " columns";
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW)
        out += " " + std::to_string(std::llround(2 * sqlite3_column_double(s, 0)));
    if (step != SQLITE_DONE)
        out += std::string(" failed: ") + sqlite3_errmsg(db);
    sqlite3_reset(s);
    out += ", " + std::to_string(sqlite3_total_changes(db) - changesBefore) + " changed, " + rowsOf(db) + ", " + schemaOf(db);
    if (!transaction)
        exec(db, "rollback to undo"), exec(db, "release undo");
    out += sqlite3_get_autocommit(db) ? " no transaction;" : " in a transaction;";
    if (sql == "begin")
        exec(db, "rollback");
    return out;
}

std::string resultsDigest(const std::vector<std::string> &results);

// Each prepared statement run once, then finalized. A change of the schema (a statement that
// makes an object, and its undoing) marks every statement of the connection for recompiling, so
// the statements that change it run last, when the others are gone.
std::string runAndFinalize(sqlite3 *db, std::vector<sqlite3_stmt *> &prepared)
{
    std::vector<std::string> results(prepared.size());
    std::vector<char> done(prepared.size(), 0);
    for (const bool schema : {false, true})
        for (size_t i = 0; i < prepared.size(); ++i) {
            const std::string sql = prepared[i] ? sqlite3_sql(prepared[i]) : "";
            if (done[i] || (sql.compare(0, 7, "create ") == 0 || sql.compare(0, 6, "alter ") == 0) != schema)
                continue;
            done[i] = 1;
            results[i] = runOnce(db, prepared[i]);
            sqlite3_finalize(prepared[i]);
            prepared[i] = nullptr;
        }
    return resultsDigest(results);
}

std::string resultsDigest(const std::vector<std::string> &results)
{
    benchratio::Digest digest;
    for (const std::string &result : results)
        digest.text(result);
    return std::to_string(results.size()) + " statements " + digest.hex() + " (the first: " +
           (results.empty() ? std::string() : results.front()) + ")";
}

std::string sqliteExpression(int i)
{
    return "select abs(qty * 1.5) + random() * price - (" + std::to_string(i % 13) + " + n) / 7 from t where n = " +
           std::to_string(i % 97);
}

void BM_Sqlite(benchmark::State &state)
{
    sqlite3 *db = knownTable();
    std::vector<std::string> statements;
    for (int i = 0; i < statementCount(); ++i)
        statements.push_back(sqliteExpression(i));
    std::vector<sqlite3_stmt *> prepared(statements.size(), nullptr);
    for (auto _ : state) {
        prepareAll(db, statements, prepared);
        benchmark::DoNotOptimize(prepared.data());
    }
    benchratio::agree("sqlite", "parse: sqlite", runAndFinalize(db, prepared));
    finalizeAll(prepared);
    sqlite3_close(db);
    state.SetLabel(std::to_string(statementCount()) + " statements");
}

// One statement of each kind in turn (a top-level EXIT and files to include make it a script
// to parse and write back, not one to check).
const char *const kMixedStatements[] = {
    "Abs(1) + 2", "INCLUDE a.kqy", "USES a.kqy", "// a note\r\n@z := 0", "/* a note */ @z := 0", "@a := 1",
    "SELECT A, B FROM T WHERE A > 1", "INSERT INTO #t (a, b) VALUES (1, 2)", "DELETE FROM t WHERE a = 1",
    "UPDATE t SET a = 1 WHERE c = 3", "IF a > 1 THEN @x := 1 ELSE @x := 2", "WHILE @a < 10 DO @a := @a + 1",
    "FOR @i := 1 TO 10 DO @s := @s + @i", "BREAK", "CONTINUE", "EXIT", "DEFINE c = 5",
    "DECLARE @l: IntegerList = 1, 2", "DECLARE PARAMETER @p: String(20)", "DECLARE CURSOR C1 FOR SELECT * FROM T",
    "DECLARE FUNCTION F(@a: Integer): Float", "DECLARE PROCEDURE P(@a: Integer)", "DECLARE VIEW V1 (A, B)",
    "DECLARE TEXT MACRO M(@f: Symbol) BEGIN select @f END", "DECLARE SUBMODEL S1(a, b) BEGIN @x := 1 END", "OPEN C1",
    "CLOSE C1", "DEALLOCATE C1", "FETCH FROM C1 INTO @a, @b", "USE Main", "CREATE DATABASE d (Name = a, FileGrowth = 20)",
    "CREATE TABLE #t (ID: Integer, Code: String(20))", "CREATE FIELD A: Integer, B: String(10) NOT NULL ON T",
    "CREATE INDEX IX1 ON T (A, B DESC) UNIQUE INCLUDE (C)", "CREATE VIEW V1 (A) AS SELECT X FROM T",
    "CREATE FUNCTION G(@v: Float): Integer BEGIN IF @v > 1 THEN EXIT; @r := 1 END", "CREATE PROCEDURE Q BEGIN @a := 1 END",
    "CREATE INSERT RULE R1 ON Orders AS Qty > 0 MESSAGE m",
    "CREATE DELETE RULE R2 ON (SELECT * FROM T) AS NOT EXISTS(SELECT 1 FROM D) MESSAGE x",
    "CREATE MODIFY RULE R3 ON T AS SELECT 1 FROM D FIELDS A, B MESSAGE m",
    "CREATE CONSTRAINT RULE R4 ON T AS EXISTS(SELECT 1 FROM D) MESSAGE m", "DROP DATABASE D1, D2", "DROP TABLE a, b",
    "DROP FIELD A, B ON T", "DROP INDEX T.IX1, IX2", "DROP VIEW V1, V2", "DROP FUNCTION F, G", "DROP PROCEDURE P",
    "ALTER FIELD A AS B: String(20) ON T", "BEGINTRANS", "COMMIT", "ROLLBACK",
    "TRY @a := 1; TRY @b := 2 EXCEPT @c := 3 END EXCEPT RAISE @e END", "RAISE @err", "EXECUTE SQL (@cmd)",
    "EXECUTE PROCEDURE P1 (@a, F(1))", "GET a FROM T INTO @S WHERE a > 1", "RENAME TABLE T1 TO T2",
    "RENAME FIELD A TO B ON T"};
constexpr int kMixedKinds = int(sizeof(kMixedStatements) / sizeof(kMixedStatements[0]));

const char *const kSqliteMix[] = {
    "select abs(qty * 1.5) from t where n = 1", "insert into t (qty, n) values (1, 2)", "delete from t where n = 1",
    "update t set qty = 1 where n = 3", "create index ix1 on t (qty, n desc)", "create view v1 (a) as select qty from t",
    "drop index if exists ix2", "drop view if exists v2", "begin", "commit", "rollback",
    "create table if not exists u (id integer, code text)", "alter table t rename to t2", "drop table if exists u"};

int mixedCount()
{
    static const int count = [] {
        int bytes = 0, n = 0;
        while (bytes < kScriptBytes)
            bytes += int(strlen(kMixedStatements[n++ % kMixedKinds])) + 3;
        return n;
    }();
    return count;
}

void BM_EngineAll(benchmark::State &state)
{
    static const QString text = [] {
        QString s;
        s.reserve(kScriptBytes + 256);
        for (int i = 0; i < mixedCount(); ++i)
            s += QString::fromLatin1(kMixedStatements[i % kMixedKinds]) + QStringLiteral(";\r\n");
        return s;
    }();
    QString written;
    std::unique_ptr<TKQYStatements> statements;
    std::string refused;
    for (auto _ : state) {
        try {
            statements.reset(TKQYParser::Parse(text));
            written = statements->GetText(0);
        } catch (...) {
            refused = "the script is refused";
            state.SkipWithError(refused.c_str());
            break;
        }
        benchmark::DoNotOptimize(written.size());
    }
    // The last timed run's statements, and its script written back read again: the same
    // statements, and it writes back as itself.
    benchratio::agree("engine", "parseall", refused.empty() ? statementsDigest(*statements) : refused);
    if (!refused.empty())
        return;
    try {
        std::unique_ptr<TKQYStatements> again(TKQYParser::Parse(written));
        benchratio::agree("engine, written back", "parseall", statementsDigest(*again));
        benchratio::require(again->GetText(0) == written, "parseall: the script written back does not write back as itself");
    } catch (...) {
        benchratio::require(false, "parseall: the script written back does not read back");
    }
    state.SetLabel(std::to_string(mixedCount()) + " statements");
}

void BM_SqliteAll(benchmark::State &state)
{
    sqlite3 *db = knownTable();
    const int mix = int(sizeof(kSqliteMix) / sizeof(kSqliteMix[0]));
    std::vector<std::string> statements;
    for (int i = 0; i < mixedCount(); ++i)
        statements.push_back(kSqliteMix[i % mix]);
    std::vector<sqlite3_stmt *> prepared(statements.size(), nullptr);
    for (auto _ : state) {
        prepareAll(db, statements, prepared);
        benchmark::DoNotOptimize(prepared.data());
    }
    benchratio::agree("sqlite", "parseall: sqlite", runAndFinalize(db, prepared));
    finalizeAll(prepared);
    sqlite3_close(db);
    state.SetLabel(std::to_string(mixedCount()) + " statements");
}

} // namespace

BENCHMARK(BM_Engine)->Name("engine:parse")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite)->Name("sqlite:parse")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineAll)->Name("engine:parseall")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteAll)->Name("sqlite:parseall")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);

// The statements the writer lays out in its own form: a loop's body and a block's last statement
// within BEGIN ... END with semicolons, a list in parentheses, UNIQUE after the index name, an
// index without its table after a dot.
const char *writtenForm(const QString &statement)
{
    static const std::map<QString, const char *> forms{
        {QStringLiteral("WHILE @a < 10 DO @a := @a + 1"), "WHILE @a < 10 DO BEGIN @a := @a + 1; END"},
        {QStringLiteral("FOR @i := 1 TO 10 DO @s := @s + @i"), "FOR @i := 1 TO 10 DO BEGIN @s := @s + @i; END"},
        {QStringLiteral("DECLARE @l: IntegerList = 1, 2"), "DECLARE @l: IntegerList = (1, 2)"},
        {QStringLiteral("DECLARE SUBMODEL S1(a, b) BEGIN @x := 1 END"), "DECLARE SUBMODEL S1(a, b) BEGIN @x := 1; END"},
        {QStringLiteral("CREATE INDEX IX1 ON T (A, B DESC) UNIQUE INCLUDE (C)"), "CREATE INDEX IX1 UNIQUE ON T (A, B DESC) INCLUDE (C)"},
        {QStringLiteral("CREATE FUNCTION G(@v: Float): Integer BEGIN IF @v > 1 THEN EXIT; @r := 1 END"),
         "CREATE FUNCTION G(@v: Float): Integer BEGIN IF @v > 1 THEN EXIT; @r := 1; END"},
        {QStringLiteral("CREATE PROCEDURE Q BEGIN @a := 1 END"), "CREATE PROCEDURE Q BEGIN @a := 1; END"},
        {QStringLiteral("DROP INDEX T.IX1, IX2"), "DROP INDEX T.IX1, .IX2"},
        {QStringLiteral("TRY @a := 1; TRY @b := 2 EXCEPT @c := 3 END EXCEPT RAISE @e END"),
         "TRY @a := 1; TRY @b := 2; EXCEPT @c := 3; END; EXCEPT RAISE @e; END"}};
    const auto it = forms.find(statement);
    return it == forms.end() ? nullptr : it->second;
}

// The known table's rows as made: 97 of them, qty and n 0 to 96 each.
const std::string kTableAsMade = "97 rows, qty 4656, n 4656";

// What SQLite's statements of the mix give and do over the known table, by hand: the query
// its one row (qty 1 of n = 1, times 1.5: twice that is 3), each write its one row and the rows
// it leaves (a row of qty 1 and n 2 more, the row of n = 1 less, the row of n = 3 at qty 1), each
// object made or renamed in the schema, each transaction's statement the transaction it leaves.
const std::map<std::string, std::string> &mixResults()
{
    static const std::map<std::string, std::string> results{
        {"select abs(qty * 1.5) from t where n = 1", "1 columns 3, 0 changed, " + kTableAsMade + ", table:t, no transaction;"},
        {"insert into t (qty, n) values (1, 2)", "0 columns, 1 changed, 98 rows, qty 4657, n 4658, table:t, no transaction;"},
        {"delete from t where n = 1", "0 columns, 1 changed, 96 rows, qty 4655, n 4655, table:t, no transaction;"},
        {"update t set qty = 1 where n = 3", "0 columns, 1 changed, 97 rows, qty 4654, n 4656, table:t, no transaction;"},
        {"create index ix1 on t (qty, n desc)", "0 columns, 0 changed, " + kTableAsMade + ", index:ix1,table:t, no transaction;"},
        {"create view v1 (a) as select qty from t", "0 columns, 0 changed, " + kTableAsMade + ", table:t,view:v1, no transaction;"},
        {"drop index if exists ix2", "0 columns, 0 changed, " + kTableAsMade + ", table:t, no transaction;"},
        {"drop view if exists v2", "0 columns, 0 changed, " + kTableAsMade + ", table:t, no transaction;"},
        {"begin", "0 columns, 0 changed, " + kTableAsMade + ", table:t, in a transaction;"},
        {"commit", "0 columns, 0 changed, " + kTableAsMade + ", table:t, no transaction;"},
        {"rollback", "0 columns, 0 changed, " + kTableAsMade + ", table:t, no transaction;"},
        {"create table if not exists u (id integer, code text)", "0 columns, 0 changed, " + kTableAsMade + ", table:t,table:u, no transaction;"},
        {"alter table t rename to t2", "0 columns, 0 changed, " + kTableAsMade + ", table:t2, no transaction;"},
        {"drop table if exists u", "0 columns, 0 changed, " + kTableAsMade + ", table:t, no transaction;"}};
    return results;
}

// What each case must give: every statement as it was written into the script (in the writer's
// form, spaces aside); SQLite's expressions one column and the row of n = i % 97, qty n, whose
// value is 1.5 n less (i % 13 + n) / 7 in whole numbers, and its mix what mixResults says.
void expectStatements()
{
    std::vector<QString> expressions, mixed;
    for (int i = 0; i < statementCount(); ++i)
        expressions.push_back(expression(i));
    benchratio::expect("parse", textsDigest(expressions));
    std::vector<std::string> values;
    for (int i = 0; i < statementCount(); ++i) {
        const long long n = i % 97, k = i % 13;
        values.push_back("1 columns " + std::to_string(3 * n - 2 * ((k + n) / 7)) + ", 0 changed, " + kTableAsMade + ", table:t, no transaction;");
    }
    benchratio::expect("parse: sqlite", resultsDigest(values));
    for (int i = 0; i < mixedCount(); ++i) {
        // A comment before a statement is a statement of its own, which the check leaves out.
        QString text = QString::fromLatin1(kMixedStatements[i % kMixedKinds]);
        if (text.startsWith(QLatin1String("//")))
            text = text.mid(text.indexOf(QLatin1String("\r\n")) + 2);
        else if (text.startsWith(QLatin1String("/*")))
            text = text.mid(text.indexOf(QLatin1String("*/")) + 2);
        const char *form = writtenForm(text);
        mixed.push_back(form ? QString::fromLatin1(form) : text);
    }
    benchratio::expect("parseall", textsDigest(mixed));
    const int mix = int(sizeof(kSqliteMix) / sizeof(kSqliteMix[0]));
    std::vector<std::string> results;
    for (int i = 0; i < mixedCount(); ++i)
        results.push_back(mixResults().at(kSqliteMix[i % mix]));
    benchratio::expect("parseall: sqlite", resultsDigest(results));
}

int main(int argc, char **argv)
{
    expectStatements();
    return benchratio::main(argc, argv);
}
