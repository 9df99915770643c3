// Query statements over one table of (ID, Cat, Qty, Price) in the engine, beside SQLite in
// memory with the same rows and statements; the ratios between the two are the figures to beat.
#include "benchratio.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#ifdef KTB_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

struct Statement {
    const char *engine;
    const char *sqlite;
};

const Statement kStatements[] = {
    {"select * from T where Qty > 900", "select * from T where Qty > 900"},
    {"select Cat, Sum(Qty) As S, Count(*) As N from T group by Cat",
     "select Cat, Sum(Qty) As S, Count(*) As N from T group by Cat"},
    {"select distinct Cat from T", "select distinct Cat from T"},
    {"select Cat, Qty from T where Qty > 500 order by Qty", "select Cat, Qty from T where Qty > 500 order by Qty"},
};

// The rows of both stores: a fixed pseudo-random sequence.
struct RowSource {
    uint32_t state = 12345;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

struct EngineData {
    CKTBModel *model = nullptr;
    explicit EngineData(int rows)
    {
        model = createModel(false, nullptr);
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        CKTBDatabase *db = dynamic_cast<CKTBDatabase *>(d);
        d->Release();
        CKTBTable *t = db->tableList()->newTable(0);
        t->setName(QStringLiteral("T"));
        CKTBFieldSchemas *fields = t->schema()->fieldSchemaList();
        const struct {
            const char *name;
            int kind, type;
        } defs[] = {{"ID", fkPrimaryKey, dtLongInt},
                    {"Cat", fkNormalData, dtString},
                    {"Qty", fkNormalData, dtLongInt},
                    {"Price", fkNormalData, dtDouble}};
        for (const auto &def : defs) {
            CKTBFieldSchema *fs = fields->insertField(fields->count(), def.kind);
            fs->setFieldName(QString::fromLatin1(def.name));
            fs->setDataType(def.type);
        }
        db->tableList()->add(t);
        t->Release();
        model->setMode(mLoading);
        CKTBTableSchema *schema = t->schema();
        CKTBFieldSchema *cat = schema->fieldSchemaAt(1), *qty = schema->fieldSchemaAt(2), *price = schema->fieldSchemaAt(3);
        RowSource source;
        for (int i = 0; i < rows; ++i) {
            CKTBRecord *r = t->createRecord();
            r->storeString(cat, QStringLiteral("C%1").arg(source.next() % 50));
            r->storeInteger(qty, int32_t(source.next() % 1000));
            r->storeFloat(price, double(source.next() % 10000) / 100.0, false);
            t->attachRecord(-1, r);
            r->Release();
        }
        model->setMode(mOperating);
    }
    ~EngineData() { model->Release(); }
};

#ifdef KTB_BENCH_SQLITE
struct SqliteData {
    sqlite3 *db = nullptr;
    explicit SqliteData(int rows)
    {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "create table T (ID integer primary key, Cat text, Qty integer, Price real)", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "insert into T values (?, ?, ?, ?)", -1, &insert, nullptr);
        RowSource source;
        for (int i = 0; i < rows; ++i) {
            const std::string cat = "C" + std::to_string(source.next() % 50);
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_text(insert, 2, cat.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, int(source.next() % 1000));
            sqlite3_bind_double(insert, 4, double(source.next() % 10000) / 100.0);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    ~SqliteData() { sqlite3_close(db); }
};
#endif

template <class T> T &shared(int rows)
{
    static std::map<int, std::unique_ptr<T>> cache;
    std::unique_ptr<T> &slot = cache[rows];
    if (!slot)
        slot.reset(new T(rows));
    return *slot;
}

void BM_Engine(benchmark::State &state)
{
    const Statement &s = kStatements[state.range(1)];
    EngineData &data = shared<EngineData>(int(state.range(0)));
    const QString text = QString::fromLatin1(s.engine);
    int64_t rows = 0;
    for (auto _ : state) {
        IKTBTable *result = data.model->executeSQL(text, false);
        rows = result ? result->recordCount() : 0;
        if (result)
            result->Release();
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(s.engine);
}

#ifdef KTB_BENCH_SQLITE
void BM_Sqlite(benchmark::State &state)
{
    const Statement &s = kStatements[state.range(1)];
    SqliteData &data = shared<SqliteData>(int(state.range(0)));
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(data.db, s.sqlite, -1, &statement, nullptr);
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(statement);
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(s.sqlite);
}
#endif

void statementArgs(benchmark::internal::Benchmark *b)
{
    for (int rows : {100000, 1000000})
        for (int s = 0; s < int(sizeof(kStatements) / sizeof(kStatements[0])); ++s)
            b->Args({rows, s});
}

BENCHMARK(BM_Engine)->Name("engine:query")->Apply(statementArgs)->Unit(benchmark::kMillisecond);
#ifdef KTB_BENCH_SQLITE
BENCHMARK(BM_Sqlite)->Name("sqlite:query")->Apply(statementArgs)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
