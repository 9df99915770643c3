// A full-range query over a quantity table of a million records (an int, a short text and a
// double each) with every block read and decoded, beside SQLite scanning the same rows from its
// table (inserted in key order, so the scan gives them in that order). Both sides must give the
// same rows. Goal: at most three times SQLite's time.
#include "benchratio.h"
#include "kolmqtybasemanager.h"
#include "kpagestorebuilder.h"
#include <QBuffer>
#include <climits>
#include <string>
#include <vector>
#ifdef KTB_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

constexpr int kRecords = 1000000;

struct Row {
    int32_t number = 0;
    std::string text;
    double value = 0;
};

// Five records share each ID, with codes -2 to 2: i = 7 gives ID 1 and code 0. Ascending (ID,
// code) order is therefore the order of i, which rowsAsWritten relies on when it expects record i
// at position i.
int32_t idOf(int i) { return i / 5; }
int32_t codeOf(int i) { return i % 5 - 2; }
// The texts repeat every 9973 records, so record 9973 has "Q0" again. Both stores and the check
// derive the text from here, so a change reaches all three.
std::string textOf(int i) { return "Q" + std::to_string(i % 9973); }

// True when the rows are the records written, in key order.
bool rowsAsWritten(const std::vector<Row> &rows)
{
    // Checked first, so that the loop never indexes past a short result.
    if (rows.size() != size_t(kRecords))
        return false;
    // Exact comparison of the doubles works because a multiple of 0.25 this small has no rounding:
    // the last one is 249999.75.
    for (int i = 0; i < kRecords; ++i)
        if (rows[size_t(i)].number != i || rows[size_t(i)].value != i * 0.25 || rows[size_t(i)].text != textOf(i))
            return false;
    return true;
}

class Store : public TKOLMQtyBaseManager {
public:
    Store()
    {
        kfixture::PageStoreBuilder builder(16);
        std::vector<kfixture::TableRow> rows;
        rows.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            const std::string text = textOf(i);
            // The fields go in as int, text, double; the reader in engineScan must take them in
            // that same order.
            rows.push_back(kfixture::TableRow{
                idOf(i), codeOf(i),
                kfixture::encodeFields({kfixture::QtyValue::int32(i), kfixture::QtyValue::str(QByteArray(text.c_str())),
                                        kfixture::QtyValue::dbl(i * 0.25)})});
        }
        // The table number 8 must match the one OpenTables passes.
        builder.addTable(8, rows);
        m_file = builder.build();
        QBuffer in(&m_file);
        in.open(QIODevice::ReadOnly);
        Open(&in);
    }
    // Closing here, while the object is still a Store, lets a virtual call reach its CloseTables;
    // in the base destructor the override would be out of reach.
    ~Store() override { Close(); }
    std::unique_ptr<TKOLMFileBaseTable> table;

protected:
    void OpenTables() override { table.reset(new TKOLMFileBaseTable(PageManager(), Transfer(), 8)); }
    void CloseTables() override { table.reset(); }

private:
    QByteArray m_file;
};

void engineScan(benchmark::State &state)
{
    // Static, so the million records are built once, before the timed loop, however often the
    // benchmark function is called.
    static Store store;
    // The bounds lie outside every key written (IDs 0 to 199999, codes -2 to 2), so no record
    // falls beyond the range.
    const TIDCodeKey low(INT_MIN, INT_MIN), high(INT_MAX, INT_MAX);
    std::vector<Row> rows;
    for (auto _ : state) {
        store.table->ReadRecords(
            rows, [&](TBPTree &tree) { return tree.FindRange(low.Bytes, high.Bytes, true, true); },
            store.table->Transfer(), [](TKOLMQtyDataTransfer &in, Row &row) {
                row.number = in.ReadInt32();
                row.text = in.ReadText();
                row.value = in.ReadDouble();
            });
        benchmark::DoNotOptimize(rows.data());
    }
    // Runs after the timing and sees the rows as the last iteration left them; rows piled up over
    // several iterations would fail the count.
    if (!rowsAsWritten(rows))
        state.SkipWithError("wrong rows");
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
// The part after the colon, "scan", is what printRatios matches with the SQLite side's name.
BENCHMARK(engineScan)->Name("engine:scan")->Unit(benchmark::kMillisecond);

#ifdef KTB_BENCH_SQLITE
void sqliteScan(benchmark::State &state)
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d, "create table t (id integer, code integer, n integer, s text, d real)", nullptr, nullptr, nullptr);
        // One transaction around all the inserts spares a commit for each row.
        sqlite3_exec(d, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(d, "insert into t values (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            const std::string text = textOf(i);
            sqlite3_bind_int(insert, 1, idOf(i));
            sqlite3_bind_int(insert, 2, codeOf(i));
            sqlite3_bind_int(insert, 3, i);
            // SQLite takes its own copy, since the binding outlasts this turn's string: a reset
            // does not clear bindings.
            sqlite3_bind_text(insert, 4, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 5, i * 0.25);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(d, "commit", nullptr, nullptr, nullptr);
        return d;
    }();
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "select n, s, d from t", -1, &select, nullptr);
    std::vector<Row> rows;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later iterations do not grow it again.
        rows.clear();
        while (sqlite3_step(select) == SQLITE_ROW) {
            Row row;
            row.number = sqlite3_column_int(select, 0);
            // The column's memory is valid only until the next step, so the text is copied out
            // here.
            row.text.assign(reinterpret_cast<const char *>(sqlite3_column_text(select, 1)), size_t(sqlite3_column_bytes(select, 1)));
            row.value = sqlite3_column_double(select, 2);
            rows.push_back(std::move(row));
        }
        // Rewinds the statement, so that the next iteration starts at the first row again.
        sqlite3_reset(select);
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(select);
    if (!rowsAsWritten(rows))
        state.SkipWithError("wrong rows");
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(sqliteScan)->Name("sqlite:scan")->Unit(benchmark::kMillisecond);
#endif

} // namespace

// A "wrong rows" error from either side is collected by the reporter and makes the exit code 1.
int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
