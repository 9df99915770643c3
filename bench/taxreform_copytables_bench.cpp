// The copy of a unit's business tables into the regional special model (20,000 resources and
// 5,000 bill items that point at them: schemas re-created in reference order, records copied, the
// resource codes' derived field filled), beside a plain appendFrom of the same tables into an
// empty model of their schemas. Outside the timing both copies' records are compared with the
// unit's.
#include "benchratio.h"
#include "core/ygzproject.h"
#include "core/ygzspecialcost.h"
#include "kfixturedescription.h"
#include "ktaxreformfixtures.h"
#include <QCoreApplication>
#include <vector>

namespace {

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void ensureApplication()
{
    static int argc = 1;
    static char arg0[] = "bench_taxreform_copytables";
    static char *argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    qInstallMessageHandler(quietMessages);
}

// The unit's tables; %1 and %2 the numbers of resources and bill items.
const char *const kUnit = R"({"models": {"unit": {"databases": [{"name": "BusinessDB", "tables": [
  {"name": "Resource", "fields": [{"name": "ResourceID", "kind": "key"}, {"name": "code", "type": "string"},
    {"name": "Description", "type": "string", "unicode": true}, {"name": "CostTypeID", "type": "integer"},
    {"name": "BQMarketAmount", "type": "double"}],
   "generate": {"count": %1, "first": 1, "values": {"code": "R%06d@1", "Description": {"cycle": ["人工", "钢筋", "水泥"]},
     "CostTypeID": {"cycle": [1, 2, 3]}, "BQMarketAmount": {"step": 1.5}}}},
  {"name": "BQItem", "fields": [{"name": "BQItemID", "kind": "key"}, {"name": "ResID", "kind": "foreign", "master": "Resource"},
    {"name": "Code", "type": "string"}, {"name": "Quantity", "type": "double"}],
   "generate": {"count": %2, "first": 1, "values": {"Code": "0101%06d", "ResID": {"from": 0, "step": 3}, "Quantity": {"step": 0.5}}}}]}]},
 "rs": {"databases": [{"name": "DB", "tables": [
  {"name": "ScriptStore", "fields": [{"name": "ScriptStoreID", "kind": "key"}, {"name": "TableName", "type": "string"}],
   "columns": ["TableName"], "rows": [["BQItem,Resource"]]}]}]}},
 "outputs": [{"path": "Bench/RegionalSpecial.KTB", "model": "rs"}]})";

QString unitText(int resources, int items) { return QString::fromUtf8(kUnit).arg(resources).arg(items); }

struct CopySetUp {
    ktaxreform::ApplicationFolder app;
    YGZProject project;
    KTBModel business;
    KTBModel empty;

    CopySetUp()
    {
        ensureApplication();
        app.write(unitText(1, 1));
        YGZProject::setApplicationFolder(app.path());
        project.setFiles({QStringLiteral("bench.KCE5")});
        project.prepareWorkFolder();
        project.loadProvinceConfig(project.configFolderPath(QStringLiteral("Bench")));
        QString error;
        business = kfixture::modelFromText(unitText(20000, 5000), QStringLiteral("unit"), &error);
        if (business.isNull())
            std::fprintf(stderr, "no unit model: %s\n", qPrintable(error));
        empty = kfixture::modelFromText(unitText(0, 0), QStringLiteral("unit"), &error);
    }
};

CopySetUp &setUp()
{
    static CopySetUp s;
    return s;
}

// The copied tables' records in order, every field the unit gave them.
std::string tablesDigest(const KTBModel &model, const QString &database)
{
    benchratio::Digest digest;
    const struct {
        const char *table;
        std::vector<const char *> fields;
    } tables[] = {{"Resource", {"ResourceID", "code", "Description", "CostTypeID", "BQMarketAmount"}},
                  {"BQItem", {"BQItemID", "ResID", "Code", "Quantity"}}};
    for (const auto &t : tables) {
        const KTBTable table = model.findTable(database, QString::fromLatin1(t.table));
        if (table.isNull())
            return std::string("no table ") + t.table;
        digest.integer(table.recordCount());
        for (int i = 0; i < table.recordCount(); ++i) {
            const KTBRecord record = table.records(i);
            for (const char *field : t.fields)
                digest.text(record.asString(QString::fromLatin1(field)).toStdString());
        }
    }
    return digest.hex();
}

void engineCopyTables(benchmark::State &state)
{
    CopySetUp &s = setUp();
    for (auto _ : state) {
        YGZ::YGZSpecialCost cost;
        cost.setBusinessModel(s.business);
        cost.setProject(&s.project);
        QStringList tables;
        cost.collectScriptTables(tables);
        benchmark::DoNotOptimize(cost.copyTables(tables));
        state.PauseTiming();
        benchratio::agree("engine", "copytables", tablesDigest(s.project.regionalSpecialModel(), QStringLiteral("DB")));
        state.ResumeTiming();
    }
}
BENCHMARK(engineCopyTables)->Name("engine:copytables")->Unit(benchmark::kMillisecond)->Iterations(3);

void appendCopyTables(benchmark::State &state)
{
    CopySetUp &s = setUp();
    for (auto _ : state) {
        for (const char *name : {"Resource", "BQItem"}) {
            const KTBTable target = s.empty.findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(name));
            target.clear();
        }
        s.empty.setMode(1);
        for (const char *name : {"Resource", "BQItem"})
            s.empty.findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(name))
                .appendFrom(s.business.findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(name)));
        s.empty.setMode(2);
    }
    benchratio::agree("append", "copytables", tablesDigest(s.empty, QStringLiteral("BusinessDB")));
    // Both copies hold the unit's records.
    benchratio::agree("unit", "copytables", tablesDigest(s.business, QStringLiteral("BusinessDB")));
}
BENCHMARK(appendCopyTables)->Name("append:copytables")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
