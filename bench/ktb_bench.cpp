// Reading records through the wrapper's handles beside the same reads through the engine's raw
// interfaces: five fields by name for each of 50,000 records. Each side's timed loop keeps every
// value it reads in its slot; outside the timing they are compared with the records as made.
#include "benchratio.h"
#include "ktb/ktb.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include <QStringList>
#include <vector>

namespace {

constexpr int kRecords = 50000;
// The order matters: both timed loops read positions 0 to 2 as text and 3 and 4 as floating point,
// so a change here has to be carried into the slots of Reads and into expectedReads.
const char *const kFields[] = {"Code", "Name", "Unit", "Qty", "Price"};

// One table "Bill" (ID key and the five fields) in database "DB", filled through the engine.
const KTBModel &model()
{
    // The lambda runs on the first call only; later calls hand out the same filled model, so both
    // sides read the same records.
    static const KTBModel made = [] {
        KTBModel m = ktbEngine().createModel(false);
        IKTBModel *im = m.intf();
        // The table's fields are defined in design mode; the mode is switched to operating before
        // the first record is made.
        im->setMode(mDesign);
        IKTBDatabase *db = im->New(QStringLiteral("DB"), QString());
        im->add(db);
        IKTBTables *tables = db->tables();
        IKTBTable *table = tables->New(tkNormalTable);
        table->setName(QStringLiteral("Bill"));
        IKTBTableSchema *schema = table->tableSchema();
        IKTBFieldSchemas *fields = schema->fieldSchemas();
        // The schema was needed only to reach its field list, which has its own Release after the
        // last field is added.
        schema->Release();
        const struct {
            const char *name;
            int kind, type;
        } defs[] = {{"ID", fkPrimaryKey, dtLongInt}, {"Code", fkNormalData, dtString}, {"Name", fkNormalData, dtString},
                    {"Unit", fkNormalData, dtString}, {"Qty", fkNormalData, dtDouble},  {"Price", fkNormalData, dtDouble}};
        for (const auto &d : defs) {
            IKTBFieldSchema *f = fields->add(d.kind);
            f->setFieldName(QString::fromLatin1(d.name));
            f->setDataType(d.type);
            f->Release();
        }
        fields->Release();
        tables->add(table);
        tables->Release();
        db->Release();
        im->setMode(mOperating);
        // Each value follows from i alone, so expectedReads can work it out again. Record 123 gets
        // Code 010101000123, Name "item 123", Qty 184.5 and Price 33.25. The figures are multiples
        // of a quarter, which a double holds exactly, so they can be compared without a tolerance.
        for (int i = 0; i < kRecords; ++i) {
            IKTBRecord *r = table->newRecord();
            r->setAsString(QStringLiteral("Code"), QStringLiteral("010101%1").arg(i, 6, 10, QLatin1Char('0')));
            r->setAsString(QStringLiteral("Name"), QStringLiteral("item %1").arg(i));
            r->setAsString(QStringLiteral("Unit"), QStringLiteral("m3"));
            r->setAsFloat(QStringLiteral("Qty"), 1.5 * i);
            r->setAsFloat(QStringLiteral("Price"), 10.25 + i % 100);
            table->append(r);
            r->Release();
        }
        table->Release();
        return m;
    }();
    return made;
}

const QStringList &names()
{
    // Converted once, so that neither timed loop pays for making the field names.
    static const QStringList list = [] {
        QStringList l;
        for (const char *f : kFields)
            l << QString::fromLatin1(f);
        return l;
    }();
    return list;
}

// The values a side read: three texts and two figures a record.
struct Reads {
    // Sized in full beforehand, so the timed loops assign into existing slots and never grow a
    // vector. Record i has texts 3i to 3i + 2 and figures 2i and 2i + 1: record 2 fills texts 6 to
    // 8 and figures 4 and 5.
    std::vector<QString> texts = std::vector<QString>(size_t(kRecords) * 3);
    std::vector<double> figures = std::vector<double>(size_t(kRecords) * 2);
    int count = 0;
};

std::string readsDigest(const std::vector<QString> &texts, const std::vector<double> &figures, int count)
{
    benchratio::Digest digest;
    // The count goes in as it was read, before the loop below caps it at kRecords, so a table with
    // too many records still gives a different digest.
    digest.integer(count);
    for (size_t i = 0; i < size_t(count) && i < size_t(kRecords); ++i) {
        for (size_t t = 0; t < 3; ++t)
            digest.text(texts[i * 3 + t].toStdString());
        digest.exact(figures[i * 2]).exact(figures[i * 2 + 1]);
    }
    return digest.hex();
}

std::string readsDigest(const Reads &r) { return readsDigest(r.texts, r.figures, r.count); }

// The records as the model was filled.
std::string expectedReads()
{
    // Worked out from the filling formulas, not read back from the model, so an error in storing
    // or reading shows up as a difference. The order within a record must be that of the slots in
    // Reads.
    std::vector<QString> texts;
    std::vector<double> figures;
    for (int i = 0; i < kRecords; ++i) {
        texts.push_back(QStringLiteral("010101%1").arg(i, 6, 10, QLatin1Char('0')));
        texts.push_back(QStringLiteral("item %1").arg(i));
        texts.push_back(QStringLiteral("m3"));
        figures.push_back(1.5 * i);
        figures.push_back(10.25 + i % 100);
    }
    return readsDigest(texts, figures, kRecords);
}

void BM_Wrapper(benchmark::State &state)
{
    const KTBTable table = model().findTable(QStringLiteral("DB"), QStringLiteral("Bill"));
    const QStringList &n = names();
    Reads reads;
    for (auto _ : state) {
        const int count = table.recordCount();
        // The second bound keeps the writes inside the slots should the table report more than
        // kRecords.
        for (int i = 0; i < count && i < kRecords; ++i) {
            const KTBRecord r = table.records(i);
            for (int t = 0; t < 3; ++t)
                reads.texts[size_t(i) * 3 + size_t(t)] = r.asString(n[t]);
            reads.figures[size_t(i) * 2] = r.asFloat(n[3]);
            reads.figures[size_t(i) * 2 + 1] = r.asFloat(n[4]);
        }
        reads.count = count;
        benchmark::DoNotOptimize(reads.figures.data());
    }
    // Each pass overwrites the same slots, so the digest covers the values of the last one.
    benchratio::agree("engine", "read5fields", readsDigest(reads));
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Raw(benchmark::State &state)
{
    IKTBTable *table = model().findTable(QStringLiteral("DB"), QStringLiteral("Bill")).intf();
    const QStringList &n = names();
    Reads reads;
    for (auto _ : state) {
        const int count = table->recordCount();
        for (int i = 0; i < count && i < kRecords; ++i) {
            IKTBRecord *r = table->records(i);
            for (int t = 0; t < 3; ++t)
                reads.texts[size_t(i) * 3 + size_t(t)] = r->asString(n[t]);
            reads.figures[size_t(i) * 2] = r->asFloat(n[3]);
            reads.figures[size_t(i) * 2 + 1] = r->asFloat(n[4]);
            // The raw side gives back each record itself, and this call is part of its measured
            // time.
            r->Release();
        }
        reads.count = count;
        benchmark::DoNotOptimize(reads.figures.data());
    }
    benchratio::agree("raw", "read5fields", readsDigest(reads));
    // An item is a record, not a field: the rate shown is records per second.
    state.SetItemsProcessed(state.iterations() * kRecords);
}

} // namespace

BENCHMARK(BM_Wrapper)->Name("engine:read5fields")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw)->Name("raw:read5fields")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    model(); // built before either side is timed
    // The name must match the one both benchmarks pass to agree.
    benchratio::expect("read5fields", expectedReads());
    return benchratio::main(argc, argv);
}
