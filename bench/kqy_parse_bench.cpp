// The query library's parse and check of a 1 MB script of expression statements, beside SQLite
// preparing the same number of statements of like size; and the parse and write-back of a 1 MB
// script that mixes every statement kind, beside SQLite preparing a like mix. Outside the timing
// every statement each side's last timed run made is compared with the statement it was given:
// the engine's statements as they write back (spaces aside, letters in one case), the script
// written back read again, and SQLite's each statement prepared with the columns it gives.
#include "benchratio.h"
#include "kqy/kqycommentstatement.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"

#include <sqlite3.h>

#include <cstring>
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
    for (auto _ : state) {
        statements.reset(TKQYParser::Parse(text));
        statements->Check(QString(), nullptr, nullptr);
        benchmark::DoNotOptimize(statements->Count());
    }
    benchratio::agree("engine", "parse", statementsDigest(*statements));
    state.SetLabel(std::to_string(statementCount()) + " statements");
}

// The statements SQLite prepares: each must compile; the timed loop keeps each one's number of
// result columns (-1 when it did not compile) for the check.
void prepareAll(sqlite3 *db, const std::vector<std::string> &statements, std::vector<int> &columns)
{
    for (size_t i = 0; i < statements.size(); ++i) {
        const std::string &sql = statements[i];
        sqlite3_stmt *s = nullptr;
        columns[i] = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr) == SQLITE_OK && s ? sqlite3_column_count(s) : -1;
        sqlite3_finalize(s);
    }
}

std::string columnsDigest(const std::vector<int> &columns)
{
    benchratio::Digest digest;
    for (int c : columns)
        digest.integer(c);
    return std::to_string(columns.size()) + " statements " + digest.hex();
}

void BM_Sqlite(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table t (qty real, price real, n integer)", nullptr, nullptr, nullptr);
    std::vector<std::string> statements;
    for (int i = 0; i < statementCount(); ++i)
        statements.push_back("select abs(qty * 1.5) + random() * price - (" + std::to_string(i % 13) +
                             " + n) / 7 from t where n = " + std::to_string(i % 97));
    std::vector<int> columns(statements.size());
    for (auto _ : state) {
        prepareAll(db, statements, columns);
        benchmark::DoNotOptimize(columns.data());
    }
    // Each a query of one column.
    benchratio::agree("sqlite", "parse: sqlite", columnsDigest(columns));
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
    for (auto _ : state) {
        statements.reset(TKQYParser::Parse(text));
        written = statements->GetText(0);
        benchmark::DoNotOptimize(written.size());
    }
    // The last timed run's statements, and its script written back read again: the same
    // statements, and it writes back as itself.
    benchratio::agree("engine", "parseall", statementsDigest(*statements));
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
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table t (qty real, price real, n integer)", nullptr, nullptr, nullptr);
    const int mix = int(sizeof(kSqliteMix) / sizeof(kSqliteMix[0]));
    std::vector<std::string> statements;
    for (int i = 0; i < mixedCount(); ++i)
        statements.push_back(kSqliteMix[i % mix]);
    std::vector<int> columns(statements.size());
    for (auto _ : state) {
        prepareAll(db, statements, columns);
        benchmark::DoNotOptimize(columns.data());
    }
    benchratio::agree("sqlite", "parseall: sqlite", columnsDigest(columns));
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

// What each case must give: every statement as it was written into the script (in the writer's
// form, spaces aside); SQLite's
// queries one column each, its other statements none.
void expectStatements()
{
    std::vector<QString> expressions, mixed;
    for (int i = 0; i < statementCount(); ++i)
        expressions.push_back(expression(i));
    benchratio::expect("parse", textsDigest(expressions));
    benchratio::expect("parse: sqlite", columnsDigest(std::vector<int>(size_t(statementCount()), 1)));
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
    std::vector<int> columns;
    for (int i = 0; i < mixedCount(); ++i)
        columns.push_back(std::strncmp(kSqliteMix[i % mix], "select", 6) == 0 ? 1 : 0);
    benchratio::expect("parseall: sqlite", columnsDigest(columns));
}

int main(int argc, char **argv)
{
    expectStatements();
    return benchratio::main(argc, argv);
}
