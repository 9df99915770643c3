// Query statements over one table of (ID, Cat, Qty, Price) in the engine, beside SQLite in
// memory with the same rows and statements; the ratios between the two are the figures to beat.
// Both sides read every value of every result row in the timed loop and check the rows against
// figures computed from the source rows; a wrong result fails the benchmark. Cat mixes letter
// cases and is compared without case on both sides (the engine's text fields ignore case, the
// SQLite column is declared COLLATE NOCASE).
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
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#ifdef KTB_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

enum Kind { Filter, Group, Distinct, FilterOrder, Computed, ComputedFilter, CountGroup, ByCode, ByCatQty };

struct Statement {
    Kind kind;
    const char *text; // the same text runs on both sides
};

const Statement kStatements[] = {
    {Filter, "select * from T where Qty > 900"},
    {Group, "select Cat, Sum(Qty) As S, Count(*) As N from T group by Cat"},
    {Distinct, "select distinct Cat from T"},
    {FilterOrder, "select Cat, Qty from T where Qty > 500 order by Qty"},
    // Computed columns: every field they name is read once per source record.
    {Computed, "select Qty * 2 + Price As V from T"},
    {ComputedFilter, "select Qty + 1 As V from T where Qty > 500"},
    {CountGroup, "select Cat, Count(Qty) As N from T group by Cat"},
    // Lookups by value: an equality, and an equality with a range of another field.
    {ByCode, "select * from L where Code = 'K4711'"},
    {ByCatQty, "select * from L where (Cat = 'c7') and (Qty >= 200) and (Qty <= 260)"},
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

struct Row {
    int id;
    std::string cat;
    int qty;
    double price;
};

template <class Visit> void forEachRow(int rows, Visit visit)
{
    RowSource source;
    for (int i = 0; i < rows; ++i) {
        const uint32_t n = source.next();
        Row row;
        row.id = i;
        row.cat = ((n >> 7) & 1 ? "C" : "c") + std::to_string(n % 50);
        row.qty = int(source.next() % 1000);
        row.price = double(source.next() % 10000) / 100.0;
        visit(row);
    }
}

// The rows of L: codes repeat every 100,000 rows, categories every 50.
struct LookupRow {
    int id;
    std::string code;
    std::string cat;
    int qty;
    double price;
};

template <class Visit> void forEachLookupRow(int rows, Visit visit)
{
    RowSource source;
    source.state = 196;
    for (int i = 0; i < rows; ++i) {
        LookupRow row;
        row.id = i;
        row.code = "K" + std::to_string(source.next() % 100000);
        row.cat = "c" + std::to_string(source.next() % 50);
        row.qty = int(source.next() % 1000);
        row.price = double(source.next() % 10000) / 100.0;
        visit(row);
    }
}

bool lookupMatches(Kind kind, const LookupRow &r)
{
    return kind == ByCode ? r.code == "K4711" : r.cat == "c7" && r.qty >= 200 && r.qty <= 260;
}

std::string folded(const char *text, size_t size)
{
    std::string out(text, size);
    for (char &c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// What a result amounts to: every value of every row enters it.
struct Digest {
    int64_t rows = 0;
    int64_t sumId = 0;
    int64_t sumQty = 0;
    double sumPrice = 0;
    int64_t textBytes = 0;
    bool ordered = true;
    int64_t lastQty = -1;
    std::map<std::string, std::pair<int64_t, int64_t>> groups; // folded Cat -> (sum, count)

    void qty(int64_t q)
    {
        sumQty += q;
        ordered = ordered && q >= lastQty;
        lastQty = q;
    }
    void group(std::string key, int64_t sum, int64_t count)
    {
        auto &g = groups[std::move(key)];
        g.first += sum;
        g.second += count;
    }
};

// The figures each statement must give, from the source rows.
Digest expected(Kind kind, int rows)
{
    Digest d;
    forEachRow(rows, [&](const Row &r) {
        const std::string key = folded(r.cat.data(), r.cat.size());
        switch (kind) {
        case Filter:
            if (r.qty > 900) {
                ++d.rows;
                d.sumId += r.id;
                d.sumQty += r.qty;
                d.sumPrice += r.price;
                d.textBytes += int64_t(r.cat.size());
            }
            break;
        case Group:
            d.group(key, r.qty, 1);
            break;
        case Distinct:
            d.group(key, 0, 0);
            break;
        case FilterOrder:
            if (r.qty > 500) {
                ++d.rows;
                d.sumQty += r.qty;
                d.textBytes += int64_t(r.cat.size());
            }
            break;
        case Computed:
            ++d.rows;
            d.sumPrice += r.qty * 2 + r.price;
            break;
        case ComputedFilter:
            if (r.qty > 500) {
                ++d.rows;
                d.sumQty += r.qty + 1;
            }
            break;
        case CountGroup:
            d.group(key, 0, 1);
            break;
        default:
            break;
        }
    });
    if (kind == Group || kind == Distinct || kind == CountGroup)
        d.rows = int64_t(d.groups.size());
    if (kind == ByCode || kind == ByCatQty)
        forEachLookupRow(rows, [&](const LookupRow &r) {
            if (!lookupMatches(kind, r))
                return;
            ++d.rows;
            d.sumId += r.id;
            d.sumQty += r.qty;
            d.sumPrice += r.price;
            d.textBytes += int64_t(r.code.size() + r.cat.size());
        });
    return d;
}

// Empty when the price sum is the one the statement must give, else what differs. A scan of the
// table adds the same doubles in the table's order on every side, so its sum must be the same
// double. A lookup's rows come in its index's order: two sums of the same n positive values in
// other orders differ by at most n * epsilon of their sum (twice that is allowed; 3e-8 for the
// 1,250 rows found among a million), so a price changed by a cent still fails.
std::string priceMismatch(Kind kind, const Digest &got, const Digest &want)
{
    const bool tableOrder = kind != ByCode && kind != ByCatQty;
    const double allowed = tableOrder ? 0.0 : 2.0 * double(want.rows) * DBL_EPSILON * std::fabs(want.sumPrice);
    if (std::fabs(got.sumPrice - want.sumPrice) <= allowed)
        return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "price sum %.17g instead of %.17g (%s)", got.sumPrice, want.sumPrice,
                  tableOrder ? "both added in the table's order" : "beyond the rounding of another order");
    return text;
}

// Empty when the digest is what the statement must give, else what differs.
std::string mismatch(Kind kind, const Digest &got, const Digest &want)
{
    if (got.rows != want.rows)
        return "row count " + std::to_string(got.rows) + " instead of " + std::to_string(want.rows);
    switch (kind) {
    case Filter:
    case ByCode:
    case ByCatQty:
        if (got.sumId != want.sumId || got.sumQty != want.sumQty || got.textBytes != want.textBytes)
            return "values differ from the source rows";
        return priceMismatch(kind, got, want);
    case Group:
    case Distinct:
    case CountGroup:
        if (got.groups != want.groups)
            return "groups differ from the source rows";
        break;
    case FilterOrder:
        if (got.sumQty != want.sumQty || got.textBytes != want.textBytes)
            return "values differ from the source rows";
        if (!got.ordered)
            return "rows are not in the order asked for";
        break;
    case Computed:
        return priceMismatch(kind, got, want);
    case ComputedFilter:
        if (got.sumQty != want.sumQty)
            return "values differ from the source rows";
        break;
    }
    return std::string();
}

const Digest &expectedFor(Kind kind, int rows)
{
    static std::map<std::pair<int, int>, Digest> cache;
    auto it = cache.find({int(kind), rows});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(int(kind), rows), expected(kind, rows)).first;
    return it->second;
}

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
        CKTBTable *t = addTable(db, "T",
                                {{"ID", fkPrimaryKey, dtLongInt},
                                 {"Cat", fkNormalData, dtString},
                                 {"Qty", fkNormalData, dtLongInt},
                                 {"Price", fkNormalData, dtDouble}});
        CKTBTable *lookups = addTable(db, "L",
                                      {{"ID", fkPrimaryKey, dtLongInt},
                                       {"Code", fkNormalData, dtString},
                                       {"Cat", fkNormalData, dtString},
                                       {"Qty", fkNormalData, dtLongInt},
                                       {"Price", fkNormalData, dtDouble}});
        model->setMode(mLoading);
        CKTBTableSchema *schema = t->schema();
        CKTBFieldSchema *id = schema->fieldSchemaAt(0), *cat = schema->fieldSchemaAt(1), *qty = schema->fieldSchemaAt(2),
                        *price = schema->fieldSchemaAt(3);
        forEachRow(rows, [&](const Row &row) {
            CKTBRecord *r = t->createRecord();
            r->storeInteger(id, row.id);
            r->storeString(cat, QString::fromStdString(row.cat));
            r->storeInteger(qty, row.qty);
            r->storeFloat(price, row.price, false);
            t->attachRecord(-1, r);
            r->Release();
        });
        loadLookups(lookups, rows);
        model->setMode(mOperating);
    }
    ~EngineData() { model->Release(); }

    struct FieldDef {
        const char *name;
        int kind, type;
    };
    // A table of the given fields, added to db; the database keeps the only reference.
    static CKTBTable *addTable(CKTBDatabase *db, const char *name, std::initializer_list<FieldDef> defs)
    {
        CKTBTable *t = db->tableList()->newTable(0);
        t->setName(QString::fromLatin1(name));
        CKTBFieldSchemas *fields = t->schema()->fieldSchemaList();
        for (const FieldDef &def : defs) {
            CKTBFieldSchema *fs = fields->insertField(fields->count(), def.kind);
            fs->setFieldName(QString::fromLatin1(def.name));
            fs->setDataType(def.type);
        }
        db->tableList()->add(t);
        t->Release();
        return t;
    }

    static void loadLookups(CKTBTable *t, int rows)
    {
        CKTBTableSchema *schema = t->schema();
        CKTBFieldSchema *id = schema->fieldSchemaAt(0), *code = schema->fieldSchemaAt(1), *cat = schema->fieldSchemaAt(2),
                        *qty = schema->fieldSchemaAt(3), *price = schema->fieldSchemaAt(4);
        forEachLookupRow(rows, [&](const LookupRow &row) {
            CKTBRecord *r = t->createRecord();
            r->storeInteger(id, row.id);
            r->storeString(code, QString::fromStdString(row.code));
            r->storeString(cat, QString::fromStdString(row.cat));
            r->storeInteger(qty, row.qty);
            r->storeFloat(price, row.price, false);
            t->attachRecord(-1, r);
            r->Release();
        });
    }
};

// Reads every value of the result through the record's typed reads. Not inlined, so that callgrind
// can count it by name.
__attribute__((noinline)) void digestEngine(Kind kind, CKTBTable *result, Digest &d)
{
    CKTBFieldSchemas *fields = result->schema()->fieldSchemaList();
    auto field = [fields](const char *name) { return fields->findField(QString::fromLatin1(name)); };
    const int n = result->recordCount();
    d.rows = n;
    switch (kind) {
    case Filter: {
        CKTBFieldSchema *id = field("ID"), *cat = field("Cat"), *qty = field("Qty"), *price = field("Price");
        for (int i = 0; i < n; ++i) {
            CKTBRecord *r = result->recordAt(i);
            d.sumId += r->fieldAsInteger(id);
            d.textBytes += r->fieldAsString(cat).size();
            d.sumQty += r->fieldAsInteger(qty);
            d.sumPrice += r->fieldAsFloat(price);
        }
        break;
    }
    case ByCode:
    case ByCatQty: {
        CKTBFieldSchema *id = field("ID"), *code = field("Code"), *cat = field("Cat"), *qty = field("Qty"),
                        *price = field("Price");
        for (int i = 0; i < n; ++i) {
            CKTBRecord *r = result->recordAt(i);
            d.sumId += r->fieldAsInteger(id);
            d.textBytes += r->fieldAsString(code).size() + r->fieldAsString(cat).size();
            d.sumQty += r->fieldAsInteger(qty);
            d.sumPrice += r->fieldAsFloat(price);
        }
        break;
    }
    case Group: {
        CKTBFieldSchema *cat = field("Cat"), *s = field("S"), *c = field("N");
        for (int i = 0; i < n; ++i) {
            CKTBRecord *r = result->recordAt(i);
            const QByteArray text = r->fieldAsString(cat).toUtf8();
            d.group(folded(text.constData(), size_t(text.size())), r->fieldAsInt64(s), r->fieldAsInteger(c));
        }
        break;
    }
    case Distinct: {
        CKTBFieldSchema *cat = field("Cat");
        for (int i = 0; i < n; ++i) {
            const QByteArray text = result->recordAt(i)->fieldAsString(cat).toUtf8();
            d.group(folded(text.constData(), size_t(text.size())), 0, 0);
        }
        break;
    }
    case FilterOrder: {
        CKTBFieldSchema *cat = field("Cat"), *qty = field("Qty");
        for (int i = 0; i < n; ++i) {
            CKTBRecord *r = result->recordAt(i);
            d.textBytes += r->fieldAsString(cat).size();
            d.qty(r->fieldAsInteger(qty));
        }
        break;
    }
    case Computed: {
        CKTBFieldSchema *v = field("V");
        for (int i = 0; i < n; ++i)
            d.sumPrice += result->recordAt(i)->fieldAsFloat(v);
        break;
    }
    case ComputedFilter: {
        CKTBFieldSchema *v = field("V");
        for (int i = 0; i < n; ++i)
            d.sumQty += result->recordAt(i)->fieldAsInt64(v);
        break;
    }
    case CountGroup: {
        CKTBFieldSchema *cat = field("Cat"), *c = field("N");
        for (int i = 0; i < n; ++i) {
            CKTBRecord *r = result->recordAt(i);
            const QByteArray text = r->fieldAsString(cat).toUtf8();
            d.group(folded(text.constData(), size_t(text.size())), 0, r->fieldAsInteger(c));
        }
        break;
    }
    }
}

#ifdef KTB_BENCH_SQLITE
struct SqliteData {
    sqlite3 *db = nullptr;
    explicit SqliteData(int rows)
    {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "create table T (ID integer primary key, Cat text collate nocase, Qty integer, Price real)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "insert into T values (?, ?, ?, ?)", -1, &insert, nullptr);
        forEachRow(rows, [&](const Row &row) {
            sqlite3_bind_int(insert, 1, row.id);
            sqlite3_bind_text(insert, 2, row.cat.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, row.qty);
            sqlite3_bind_double(insert, 4, row.price);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        });
        sqlite3_finalize(insert);
        sqlite3_exec(db, "create table L (ID integer primary key, Code text, Cat text, Qty integer, Price real)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "insert into L values (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        forEachLookupRow(rows, [&](const LookupRow &row) {
            sqlite3_bind_int(insert, 1, row.id);
            sqlite3_bind_text(insert, 2, row.code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, row.cat.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, row.qty);
            sqlite3_bind_double(insert, 5, row.price);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        });
        sqlite3_finalize(insert);
        sqlite3_exec(db, "create index L_Code on L (Code)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "create index L_CatQty on L (Cat, Qty)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    ~SqliteData() { sqlite3_close(db); }
};

// Steps through the rows and reads every column of each; not inlined either.
__attribute__((noinline)) void digestSqlite(Kind kind, sqlite3_stmt *statement, Digest &d)
{
    // The text is asked for first, so that the byte count is that of its UTF-8 form.
    auto textBytes = [statement](int column) {
        benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
        return int64_t(sqlite3_column_bytes(statement, column));
    };
    auto text = [statement](int column) {
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return std::string(t ? t : "", size_t(sqlite3_column_bytes(statement, column)));
    };
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++d.rows;
        switch (kind) {
        case Filter:
            d.sumId += sqlite3_column_int(statement, 0);
            d.textBytes += textBytes(1);
            d.sumQty += sqlite3_column_int(statement, 2);
            d.sumPrice += sqlite3_column_double(statement, 3);
            break;
        case ByCode:
        case ByCatQty:
            d.sumId += sqlite3_column_int(statement, 0);
            d.textBytes += textBytes(1) + textBytes(2);
            d.sumQty += sqlite3_column_int(statement, 3);
            d.sumPrice += sqlite3_column_double(statement, 4);
            break;
        case Group: {
            const std::string cat = text(0);
            d.group(folded(cat.data(), cat.size()), sqlite3_column_int64(statement, 1), sqlite3_column_int(statement, 2));
            break;
        }
        case Distinct: {
            const std::string cat = text(0);
            d.group(folded(cat.data(), cat.size()), 0, 0);
            break;
        }
        case FilterOrder:
            d.textBytes += textBytes(0);
            d.qty(sqlite3_column_int(statement, 1));
            break;
        case Computed:
            d.sumPrice += sqlite3_column_double(statement, 0);
            break;
        case ComputedFilter:
            d.sumQty += sqlite3_column_int64(statement, 0);
            break;
        case CountGroup: {
            const std::string cat = text(0);
            d.group(folded(cat.data(), cat.size()), 0, sqlite3_column_int(statement, 1));
            break;
        }
        }
    }
}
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
    const int rows = int(state.range(0));
    EngineData &data = shared<EngineData>(rows);
    const QString text = QString::fromLatin1(s.text);
    Digest d;
    // The engine builds a lookup on its first use, as SQLite built its index with the table.
    if (s.kind == ByCode || s.kind == ByCatQty)
        if (IKTBTable *first = data.model->executeSQL(text, false))
            first->Release();
    for (auto _ : state) {
        d = Digest();
        IKTBTable *result = data.model->executeSQL(text, false);
        if (result) {
            digestEngine(s.kind, dynamic_cast<CKTBTable *>(result), d);
            result->Release();
        }
    }
    const std::string wrong = mismatch(s.kind, d, expectedFor(s.kind, rows));
    if (!wrong.empty())
        state.SkipWithError(("engine: " + wrong).c_str());
    state.counters["rows"] = double(d.rows);
    state.SetLabel(s.text);
}

#ifdef KTB_BENCH_SQLITE
void BM_Sqlite(benchmark::State &state)
{
    const Statement &s = kStatements[state.range(1)];
    const int rows = int(state.range(0));
    SqliteData &data = shared<SqliteData>(rows);
    Digest d;
    for (auto _ : state) {
        d = Digest();
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(data.db, s.text, -1, &statement, nullptr);
        digestSqlite(s.kind, statement, d);
        sqlite3_finalize(statement);
    }
    const std::string wrong = mismatch(s.kind, d, expectedFor(s.kind, rows));
    if (!wrong.empty())
        state.SkipWithError(("sqlite: " + wrong).c_str());
    state.counters["rows"] = double(d.rows);
    state.SetLabel(s.text);
}
#endif

void statementArgs(benchmark::internal::Benchmark *b)
{
    for (int rows : {100000, 1000000})
        for (int s = 0; s < int(sizeof(kStatements) / sizeof(kStatements[0])); ++s)
            b->Args({rows, s});
}

// Four runs each (KTB_BENCH_REPETITIONS); the median stands for the pair.
BENCHMARK(BM_Engine)->Name("engine:query")->Apply(statementArgs)->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
#ifdef KTB_BENCH_SQLITE
BENCHMARK(BM_Sqlite)->Name("sqlite:query")->Apply(statementArgs)->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
