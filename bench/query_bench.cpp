// Query statements over one table of (ID, Cat, Qty, Price) in the engine, beside SQLite in
// memory with the same rows and statements; the ratios between the two are the figures to beat.
// Both sides read every value of every result row in the timed loop into a cheap digest of each
// row (its values' bits), and the rows and groups are compared with those the source rows give;
// a wrong result fails the benchmark. Cat mixes letter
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

// A kind picks the branch that works out the expected rows, the one that reads the engine's result
// and the one that reads SQLite's. A new kind needs a branch in expected, digestEngine and
// digestSqlite, and a new lookup or grouping kind also has to join the conditions after the switch
// in expected.
enum Kind { Filter, Group, Distinct, FilterOrder, Computed, ComputedFilter, CountGroup, ByCode, ByCatQty };

struct Statement {
    Kind kind;
    const char *text; // the same text runs on both sides
};

// The limits in these texts are repeated as plain C++ conditions in expected and lookupMatches, so
// both places must change together. Quantities run from 0 to 999: Qty > 900 keeps 99 of the 1,000
// possible values, about a tenth of the rows, and Qty > 500 keeps 499, about half.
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
    // The start value is fixed, so the engine's loader, SQLite's loader and the expected figures
    // can each generate the rows separately and still see the same ones.
    uint32_t state = 12345;
    uint32_t next()
    {
        // Unsigned arithmetic wraps modulo 2^32. The shift then drops the lowest eight bits, which
        // repeat in short cycles in a generator of this form and would show up in the remainders
        // taken from it.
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

// Hands the rows to visit one at a time instead of storing them, so a million rows cost no extra
// memory. Row lives only for the call, so a visitor must copy what it wants to keep.
template <class Visit> void forEachRow(int rows, Visit visit)
{
    RowSource source;
    for (int i = 0; i < rows; ++i) {
        const uint32_t n = source.next();
        Row row;
        row.id = i;
        // One draw gives both the letter's case (bit 7) and the number (the remainder by 50): 178
        // gives C28 and 28 gives c28, which are one group without case. There are thus at most 50
        // groups under up to 100 spellings.
        row.cat = ((n >> 7) & 1 ? "C" : "c") + std::to_string(n % 50);
        // Each draw advances the sequence, so the draws must stay in this order, in separate
        // statements. Swapping quantity and price would change the data.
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
    // A seed of its own gives L a sequence different from T's, though both use the same generator.
    source.state = 196;
    for (int i = 0; i < rows; ++i) {
        LookupRow row;
        row.id = i;
        // The number has no leading zeros, so exactly one draw value, 4711, makes the code the
        // lookup asks for. How many rows carry it is left to chance, about one in 100,000.
        row.code = "K" + std::to_string(source.next() % 100000);
        row.cat = "c" + std::to_string(source.next() % 50);
        row.qty = int(source.next() % 1000);
        row.price = double(source.next() % 10000) / 100.0;
        visit(row);
    }
}

// The plain, case-sensitive comparison is enough here because the rows of L are generated only
// with a capital K and a small c. The quantity range includes both ends, 61 values, so about 122
// of 100,000 rows match the second lookup.
bool lookupMatches(Kind kind, const LookupRow &r)
{
    return kind == ByCode ? r.code == "K4711" : r.cat == "c7" && r.qty >= 200 && r.qty <= 260;
}

// Brings both spellings of a category to one key: c28 and C28 both become C28. The cast to
// unsigned char is needed because toupper is undefined for negative values other than EOF.
std::string folded(const char *text, size_t size)
{
    std::string out(text, size);
    for (char &c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A text's characters (ASCII here) into a row's digest, eight to a word, alike from the engine's
// 16-bit characters and SQLite's bytes.
template <class Char> void mixText(benchratio::Mix &mix, const Char *text, size_t size)
{
    // The length goes in first, so that a short text padded with zeros differs from a longer one
    // and neighbouring columns cannot run into each other. C28 gives the words 3 and 0x383243; an
    // empty text gives only the word 0.
    mix.word(size);
    for (size_t at = 0; at < size; at += 8) {
        unsigned long long w = 0;
        for (size_t k = 0; k < 8 && at + k < size; ++k)
            w |= (unsigned long long)(static_cast<unsigned char>(text[at + k])) << (8 * k);
        mix.word(w);
    }
}
// Must produce the same words as the template above, or equal texts would get different digests on
// the two sides. Only the low byte of each character is kept, which loses nothing as long as the
// texts are ASCII.
inline void mixText(benchratio::Mix &mix, const QString &text)
{
    const QChar *c = text.constData();
    mix.word(size_t(text.size()));
    for (int at = 0; at < text.size(); at += 8) {
        unsigned long long w = 0;
        for (int k = 0; k < 8 && at + k < text.size(); ++k)
            w |= (unsigned long long)(c[at + k].unicode() & 0xff) << (8 * k);
        mix.word(w);
    }
}

// What a result amounts to: every value of every row, each row's values in a digest of its own
// (the figures as their bits, the texts as they are) and the rows as a bag, since a lookup gives
// its rows in its index's order; groups by their folded key; and whether the rows came in the
// order asked for.
struct Digest {
    int64_t rows = 0;
    // A sum modulo 2^64 does not depend on the order of the rows, yet a row that comes twice
    // counts twice, where an exclusive or would cancel it out.
    unsigned long long bag = 0;
    bool ordered = true;
    // Lies below the smallest quantity, 0, so the first row passes the order check.
    int64_t lastQty = -1;
    std::map<std::string, std::pair<int64_t, int64_t>> groups; // folded Cat -> (sum, count)

    void row(const benchratio::Mix &values) { bag += values.value(); }
    void qty(int64_t q)
    {
        ordered = ordered && q >= lastQty;
        lastQty = q;
    }
    // Adds to an existing entry, which lets expected feed in one source row at a time while the
    // result readers feed in finished groups. Two result groups that differ only in case would
    // merge here, but the row count, taken from the result itself, would still be one too high.
    void group(std::string key, int64_t sum, int64_t count)
    {
        auto &g = groups[std::move(key)];
        g.first += sum;
        g.second += count;
    }
};

// The row digests both sides make, from a row's values in the order of its columns.
struct RowMix {
    benchratio::Mix mix;
    // The comma expression drops what mix.word returns and gives back this object, so calls can be
    // chained in column order. That order matters: the expected row and both readers must mix the
    // columns in the same sequence.
    RowMix &integer(int64_t v) { return mix.word(uint64_t(v)), *this; }
    RowMix &figure(double v) { return mix.exact(v), *this; }
    // A computed figure at its own precision, cents: the engine works it out in decimals, SQLite
    // in binary, and both are the same figure.
    RowMix &cents(double v) { return mix.word(uint64_t(std::llround(v * 100))), *this; }
    // Takes a figure that is already in cents. With quantity 3 and price 1.25, expected passes 3 *
    // 200 + 125 = 725, and a result of 7.25 reaches the same 725 through the overload above.
    // Without this one the whole number would be multiplied by 100 again.
    RowMix &cents(long long v) { return mix.word(uint64_t(v)), *this; }
    template <class Char> RowMix &text(const Char *t, size_t n) { return mixText(mix, t, n), *this; }
    RowMix &text(const QString &t) { return mixText(mix, t), *this; }
    RowMix &text(const std::string &t) { return mixText(mix, t.data(), t.size()), *this; }
};

// The rows each statement must give, from the source rows.
Digest expected(Kind kind, int rows)
{
    Digest d;
    forEachRow(rows, [&](const Row &r) {
        const std::string key = folded(r.cat.data(), r.cat.size());
        switch (kind) {
        case Filter:
            if (r.qty > 900) {
                ++d.rows;
                d.row(RowMix().integer(r.id).text(r.cat).integer(r.qty).figure(r.price).mix);
            }
            break;
        case Group:
            d.group(key, r.qty, 1);
            break;
        // Zero sum and count enter the key alone, so the comparison of the maps checks only which
        // categories are there. CountGroup leaves the sum at zero in the same way.
        case Distinct:
            d.group(key, 0, 0);
            break;
        case FilterOrder:
            if (r.qty > 500) {
                ++d.rows;
                d.row(RowMix().text(r.cat).integer(r.qty).mix);
            }
            break;
        case Computed:
            ++d.rows;
            d.row(RowMix().cents(r.qty * 200 + std::llround(r.price * 100)).mix);
            break;
        case ComputedFilter:
            if (r.qty > 500) {
                ++d.rows;
                d.row(RowMix().integer(r.qty + 1).mix);
            }
            break;
        case CountGroup:
            d.group(key, 0, 1);
            break;
        // The two lookups ask about L, not T, so they take nothing from this pass and are worked
        // out in the second one below.
        default:
            break;
        }
    });
    // Grouping kinds count no rows while they read the source; the number of distinct folded keys
    // is the number of rows the statement must return.
    if (kind == Group || kind == Distinct || kind == CountGroup)
        d.rows = int64_t(d.groups.size());
    if (kind == ByCode || kind == ByCatQty)
        forEachLookupRow(rows, [&](const LookupRow &r) {
            if (!lookupMatches(kind, r))
                return;
            ++d.rows;
            d.row(RowMix().integer(r.id).text(r.code).text(r.cat).integer(r.qty).figure(r.price).mix);
        });
    return d;
}

// Empty when the digest is what the statement must give, else what differs.
std::string mismatch(Kind kind, const Digest &got, const Digest &want)
{
    // Only the first difference is reported. Kinds that give plain rows leave the groups empty on
    // both sides and grouping kinds leave the bag at zero, so all the comparisons can run for any
    // kind.
    if (got.rows != want.rows)
        return "row count " + std::to_string(got.rows) + " instead of " + std::to_string(want.rows);
    if (got.bag != want.bag)
        return "rows whose values differ from the source rows'";
    if (got.groups != want.groups)
        return "groups differ from the source rows";
    if (kind == FilterOrder && !got.ordered)
        return "rows are not in the order asked for";
    return std::string();
}

const Digest &expectedFor(Kind kind, int rows)
{
    // Repetitions and both sides share one expected digest per kind and row count. References into
    // a std::map stay valid when entries are added, so the returned one outlives later calls.
    // There is no lock: the benchmarks are expected to run on one thread.
    static std::map<std::pair<int, int>, Digest> cache;
    auto it = cache.find({int(kind), rows});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(int(kind), rows), expected(kind, rows)).first;
    return it->second;
}

// Builds both tables in a fixed order of modes: the tables and fields in mDesign, the rows in
// mLoading, and then mOperating, in which the statements run.
struct EngineData {
    CKTBModel *model = nullptr;
    explicit EngineData(int rows)
    {
        model = createModel(false, nullptr);
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        // The concrete class is needed for tableList in addTable. The pointer is still used after
        // d is released, so it relies on the model holding the database from add onwards.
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
        // Fields are taken by position, so these indexes must follow the order of the list given
        // to addTable above.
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
        // Has to run before the switch to mOperating, so that L is filled in the same loading
        // phase as T.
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
        // Gives up the reference from newTable once the table is in the list. The returned pointer
        // is borrowed: callers use it while the model lives and do not release it.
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
            // Ends the loop's own hold on the record; from here on the table it was attached to
            // has to keep it.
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
    // The count comes from the result and not from the groups gathered below, which is what
    // exposes a category returned twice in different cases.
    d.rows = n;
    switch (kind) {
    case Filter: {
        // The fields are looked up by name once, before the loop, so that the timed reading does
        // not search for them again on each row.
        CKTBFieldSchema *id = field("ID"), *cat = field("Cat"), *qty = field("Qty"), *price = field("Price");
        for (int i = 0; i < n; ++i) {
            CKTBRecord *r = result->recordAt(i);
            d.row(RowMix().integer(r->fieldAsInteger(id)).text(r->fieldAsString(cat)).integer(r->fieldAsInteger(qty))
                      .figure(r->fieldAsFloat(price)).mix);
        }
        break;
    }
    case ByCode:
    case ByCatQty: {
        CKTBFieldSchema *id = field("ID"), *code = field("Code"), *cat = field("Cat"), *qty = field("Qty"),
                        *price = field("Price");
        for (int i = 0; i < n; ++i) {
            CKTBRecord *r = result->recordAt(i);
            d.row(RowMix().integer(r->fieldAsInteger(id)).text(r->fieldAsString(code)).text(r->fieldAsString(cat))
                      .integer(r->fieldAsInteger(qty)).figure(r->fieldAsFloat(price)).mix);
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
            const int64_t q = r->fieldAsInteger(qty);
            d.row(RowMix().text(r->fieldAsString(cat)).integer(q).mix);
            d.qty(q);
        }
        break;
    }
    case Computed: {
        // Qty * 2 + Price has a fraction, so it is read as a double and compared in cents. Qty + 1
        // below is whole and is read as an integer, with no rounding.
        CKTBFieldSchema *v = field("V");
        for (int i = 0; i < n; ++i)
            d.row(RowMix().cents(result->recordAt(i)->fieldAsFloat(v)).mix);
        break;
    }
    case ComputedFilter: {
        CKTBFieldSchema *v = field("V");
        for (int i = 0; i < n; ++i)
            d.row(RowMix().integer(result->recordAt(i)->fieldAsInt64(v)).mix);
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
        // One transaction around all the inserts and the index builds spares SQLite a commit per
        // row.
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "insert into T values (?, ?, ?, ?)", -1, &insert, nullptr);
        forEachRow(rows, [&](const Row &row) {
            sqlite3_bind_int(insert, 1, row.id);
            // SQLITE_TRANSIENT makes SQLite copy the text. A binding outlives sqlite3_reset, while
            // row.cat is gone as soon as the visit returns.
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
        // Building the indexes after the rows are in sorts them once instead of updating them on
        // each insert. Cat comes before Qty in the second one, so the equality picks one stretch
        // of the index and the quantity range narrows it.
        sqlite3_exec(db, "create index L_Code on L (Code)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "create index L_CatQty on L (Cat, Qty)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    ~SqliteData() { sqlite3_close(db); }
};

// Steps through the rows and reads every column of each; not inlined either.
__attribute__((noinline)) void digestSqlite(Kind kind, sqlite3_stmt *statement, Digest &d)
{
    auto textOf = [statement](int column) {
        return reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    };
    // The text is asked for first, so that the byte count is that of its UTF-8 form.
    auto bytesOf = [statement](int column) { return size_t(sqlite3_column_bytes(statement, column)); };
    auto text = [&](int column) {
        // The pointer is fetched in a statement of its own because the order in which arguments
        // are evaluated is not fixed. A NULL column gives a null pointer and zero bytes, and so an
        // empty string.
        const char *t = textOf(column);
        return std::string(t ? t : "", bytesOf(column));
    };
    // Anything but SQLITE_ROW ends the loop, an error as well as the end of the rows; a result cut
    // short then shows as a wrong row count.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++d.rows;
        switch (kind) {
        case Filter: {
            RowMix row;
            row.integer(sqlite3_column_int(statement, 0));
            // The pointer belongs to the statement and holds only until the next step, so the text
            // is mixed in before the loop goes on. Columns count from 0 here, while the bound
            // parameters above count from 1.
            const char *cat = textOf(1);
            row.text(cat, bytesOf(1)).integer(sqlite3_column_int(statement, 2)).figure(sqlite3_column_double(statement, 3));
            d.row(row.mix);
            break;
        }
        case ByCode:
        case ByCatQty: {
            RowMix row;
            row.integer(sqlite3_column_int(statement, 0));
            const char *code = textOf(1);
            row.text(code, bytesOf(1));
            const char *cat = textOf(2);
            row.text(cat, bytesOf(2)).integer(sqlite3_column_int(statement, 3)).figure(sqlite3_column_double(statement, 4));
            d.row(row.mix);
            break;
        }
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
        case FilterOrder: {
            RowMix row;
            const char *cat = textOf(0);
            row.text(cat, bytesOf(0));
            const int64_t q = sqlite3_column_int(statement, 1);
            d.row(row.integer(q).mix);
            d.qty(q);
            break;
        }
        case Computed:
            d.row(RowMix().cents(sqlite3_column_double(statement, 0)).mix);
            break;
        case ComputedFilter:
            d.row(RowMix().integer(sqlite3_column_int64(statement, 0)).mix);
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

// Keeps one data set per type and row count until the program ends, so repetitions and statements
// share it and the load falls outside the timed loops. The unique_ptr keeps the data from being
// copied, which would release the model or close the database twice.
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
        // Each pass starts from an empty digest, as the bag and the groups only ever add up. What
        // is checked after the loop is therefore the last pass. If executeSQL returns null, the
        // digest stays at zero rows.
        d = Digest();
        IKTBTable *result = data.model->executeSQL(text, false);
        if (result) {
            digestEngine(s.kind, dynamic_cast<CKTBTable *>(result), d);
            result->Release();
        }
    }
    // The check, and the first working out of the expected rows, come after the timed loop and so
    // do not count in the figures.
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
        // The statement is prepared anew in each pass because the engine, too, is handed the plain
        // text each time; parsing and planning count on both sides.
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

// Gives two sizes times nine statements, 18 pairs for each side. The order within a pair is fixed
// by the benchmarks, which read the row count from range(0) and the statement's index from
// range(1). A statement added to the table is picked up by itself.
void statementArgs(benchmark::internal::Benchmark *b)
{
    for (int rows : {100000, 1000000})
        for (int s = 0; s < int(sizeof(kStatements) / sizeof(kStatements[0])); ++s)
            b->Args({rows, s});
}

// Four runs each (KTB_BENCH_REPETITIONS); the median stands for the pair.
BENCHMARK(BM_Engine)->Name("engine:query")->Apply(statementArgs)->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
#ifdef KTB_BENCH_SQLITE
// Uses the same arguments, repetitions and unit as the engine's registration, and the same name
// after the colon, so that each engine run has its SQLite counterpart.
BENCHMARK(BM_Sqlite)->Name("sqlite:query")->Apply(statementArgs)->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
#endif

} // namespace

// No expected results are registered before the run, since each benchmark checks its own last
// result through mismatch.
int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
