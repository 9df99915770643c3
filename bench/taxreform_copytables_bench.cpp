// The copy of a unit's business tables into the regional special model (20,000 resources and
// 5,000 bill items that point at them: schemas re-created in reference order, records copied, the
// resource codes' derived field filled), beside a plain appendFrom of the same tables into an
// empty model of their schemas. Outside the timing both copies' records (the engine's with each
// resource's derived code) and the unit's own are compared with the records its description
// makes, worked out apart.
#include "benchratio.h"
#include "core/ygzproject.h"
#include "core/ygzspecialcost.h"
#include "kfixturedescription.h"
#include "ktaxreformfixtures.h"
#include <QCoreApplication>
#include <vector>

namespace {

constexpr int kResources = 20000, kItems = 5000;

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
        business = kfixture::modelFromText(unitText(kResources, kItems), QStringLiteral("unit"), &error);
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

// The copied tables' records in order, every field the unit gave them, each read as its type
// (the figures at their own decimals, one), and with originalCode each resource's derived code.
std::string tablesDigest(const KTBModel &model, const QString &database, bool originalCode)
{
    benchratio::Digest digest;
    const KTBTable resources = model.findTable(database, QStringLiteral("Resource"));
    const KTBTable items = model.findTable(database, QStringLiteral("BQItem"));
    if (resources.isNull() || items.isNull())
        return "no Resource or BQItem table";
    digest.integer(resources.recordCount());
    for (int i = 0; i < resources.recordCount(); ++i) {
        const KTBRecord r = resources.records(i);
        digest.integer(r.asInteger(QStringLiteral("ResourceID"))).text(r.asString(QStringLiteral("code")).toStdString());
        digest.text(r.asString(QStringLiteral("Description")).toStdString()).integer(r.asInteger(QStringLiteral("CostTypeID")));
        digest.fixed(r.asFloat(QStringLiteral("BQMarketAmount")), 1);
        if (originalCode)
            digest.text(r.asString(QStringLiteral("OriginalCode")).toStdString());
    }
    digest.integer(items.recordCount());
    for (int i = 0; i < items.recordCount(); ++i) {
        const KTBRecord r = items.records(i);
        digest.integer(r.asInteger(QStringLiteral("BQItemID"))).integer(r.asInteger(QStringLiteral("ResID")));
        digest.text(r.asString(QStringLiteral("Code")).toStdString()).fixed(r.asFloat(QStringLiteral("Quantity")), 1);
    }
    return digest.hex();
}

// The tables as the unit's description makes them, worked out apart: resource i (1 to 20,000)
// has the key i - 1 (keys count from 0), the code R<i, six digits>@1, the i-th of the three descriptions and cost types in turn and
// a market amount of 1.5 i, and its derived code is its code before the "@"; bill item i (1 to
// 5,000), key i - 1, points at resource 3 i, with the code 0101<i, six digits> and a quantity of 0.5 i.
std::string expectedTables(bool originalCode)
{
    const char *descriptions[] = {"人工", "钢筋", "水泥"};
    benchratio::Digest digest;
    digest.integer(kResources);
    for (int i = 1; i <= kResources; ++i) {
        const std::string number = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')).toStdString();
        digest.integer(i - 1).text("R" + number + "@1").text(descriptions[(i - 1) % 3]).integer((i - 1) % 3 + 1);
        digest.fixed(3 * i / 2.0, 1);
        if (originalCode)
            digest.text("R" + number);
    }
    digest.integer(kItems);
    for (int i = 1; i <= kItems; ++i) {
        const std::string number = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')).toStdString();
        digest.integer(i - 1).integer(3 * i).text("0101" + number).fixed(i / 2.0, 1);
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
        benchratio::agree("engine", "copytables", tablesDigest(s.project.regionalSpecialModel(), QStringLiteral("DB"), true));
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
    benchratio::agree("append", "copytables: plain", tablesDigest(s.empty, QStringLiteral("BusinessDB"), false));
    // The unit itself holds the records its description makes.
    benchratio::agree("unit", "copytables: plain", tablesDigest(s.business, QStringLiteral("BusinessDB"), false));
}
BENCHMARK(appendCopyTables)->Name("append:copytables")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("copytables", expectedTables(true));
    benchratio::expect("copytables: plain", expectedTables(false));
    return benchratio::main(argc, argv);
}
