// Reading records through the wrapper's handles beside the same reads through the engine's raw
// interfaces: five fields by name for each of 50,000 records.
#include "benchratio.h"
#include "ktb/ktb.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include <QStringList>

namespace {

constexpr int kRecords = 50000;
const char *const kFields[] = {"Code", "Name", "Unit", "Qty", "Price"};

// One table "Bill" (ID key and the five fields) in database "DB", filled through the engine.
const KTBModel &model()
{
    static const KTBModel made = [] {
        KTBModel m = ktbEngine().createModel(false);
        IKTBModel *im = m.intf();
        im->setMode(mDesign);
        IKTBDatabase *db = im->New(QStringLiteral("DB"), QString());
        im->add(db);
        IKTBTables *tables = db->tables();
        IKTBTable *table = tables->New(tkNormalTable);
        table->setName(QStringLiteral("Bill"));
        IKTBTableSchema *schema = table->tableSchema();
        IKTBFieldSchemas *fields = schema->fieldSchemas();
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
    static const QStringList list = [] {
        QStringList l;
        for (const char *f : kFields)
            l << QString::fromLatin1(f);
        return l;
    }();
    return list;
}

void BM_Wrapper(benchmark::State &state)
{
    const KTBTable table = model().findTable(QStringLiteral("DB"), QStringLiteral("Bill"));
    const QStringList &n = names();
    double total = 0;
    int texts = 0;
    for (auto _ : state) {
        double sum = 0;
        int chars = 0;
        const int count = table.recordCount();
        for (int i = 0; i < count; ++i) {
            const KTBRecord r = table.records(i);
            chars += r.asString(n[0]).size() + r.asString(n[1]).size() + r.asString(n[2]).size();
            sum += r.asFloat(n[3]) + r.asFloat(n[4]);
        }
        if (count != kRecords || chars == 0 || sum <= 0)
            state.SkipWithError("wrong reads");
        benchmark::DoNotOptimize(sum);
        total = sum, texts = chars;
    }
    // Both sides read the same characters and the same sum.
    benchratio::agree("engine", "read5fields", std::to_string(texts) + " characters, sum " + std::to_string(total));
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Raw(benchmark::State &state)
{
    IKTBTable *table = model().findTable(QStringLiteral("DB"), QStringLiteral("Bill")).intf();
    const QStringList &n = names();
    double total = 0;
    int texts = 0;
    for (auto _ : state) {
        double sum = 0;
        int chars = 0;
        const int count = table->recordCount();
        for (int i = 0; i < count; ++i) {
            IKTBRecord *r = table->records(i);
            chars += r->asString(n[0]).size() + r->asString(n[1]).size() + r->asString(n[2]).size();
            sum += r->asFloat(n[3]) + r->asFloat(n[4]);
            r->Release();
        }
        if (count != kRecords || chars == 0 || sum <= 0)
            state.SkipWithError("wrong reads");
        benchmark::DoNotOptimize(sum);
        total = sum, texts = chars;
    }
    // Both sides read the same characters and the same sum.
    benchratio::agree("raw", "read5fields", std::to_string(texts) + " characters, sum " + std::to_string(total));
    state.SetItemsProcessed(state.iterations() * kRecords);
}

} // namespace

BENCHMARK(BM_Wrapper)->Name("engine:read5fields")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw)->Name("raw:read5fields")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    model(); // built before either side is timed
    return benchratio::main(argc, argv);
}
