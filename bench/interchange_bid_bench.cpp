// gDoXMLFileToKTB on a generated bid of 20 unit works and 10^5 bills
// (KTB_INTERCHANGE_BID_BENCH_BILLS changes the count), and gExportKTBToXML of the folder it
// writes, through the library as the pricing-file library loads it; beside the engine loading
// the 21 model files. The peak memory of each call, measured in a child process, is reported.
// Outside the timing the bills of the models written, of the models the peer loaded in its last
// timed run and of the document exported are each compared with the bills the bid was written
// with, and the tables of the models the peer loaded with those of the models written; each
// measured child's models, document or loads too, its peak at least the bytes of the bills' codes
// its work holds.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "ktbengineutils.h"
#include "ktbfacade.h"
#include "text/kgbkcodec.h"
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int countFromEnv(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 100000000L ? int(value) : fallback;
}

const int kBills = countFromEnv("KTB_INTERCHANGE_BID_BENCH_BILLS", 100000);
const int kUnitWorks = 20;

using DoXMLFileToKTB = int32_t (*)(const char *, const char *);
using ExportKTBToXML = int32_t (*)(const char *, const char *, const char *, const char *);

const char *const kBillNames[] = {"平整场地", "挖一般土方", "回填方", "现浇混凝土基础", "砌块墙", "钢筋制作安装"};

double billQty(int k) { return 1 + (k % 997) * 1.25; }
double billPrice(int k) { return 10 + (k % 113) * 0.37; }

// One bill as both sides hold it: code, name, unit, quantity and price, and its norms' codes and
// quantities; the bills of a bid go into a bag, as the sides keep their unit works apart in
// another order.
benchratio::Digest billDigest(const QString &code, const QString &name, const QString &unit, double qty, double price,
                              const std::vector<std::pair<QString, double>> &norms)
{
    benchratio::Digest d;
    d.text(code.toStdString()).text(name.toStdString()).text(unit.toStdString()).number(qty).number(price);
    d.integer(static_cast<long long>(norms.size()));
    for (const auto &norm : norms)
        d.text(norm.first.toStdString()).number(norm.second);
    return d;
}

// The bills of the models as loaded: each model's Bill table and the Norm rows under each bill.
void addModelBills(IKTBModel *model, benchratio::Bag &bag)
{
    KTBTablePtr bills, norms;
    for (int d = 0; d < model->databaseCount() && !bills; ++d) {
        KTBDatabasePtr database = adoptIntf(model->databases(d));
        bills = ktbf::tableByName(database.get(), QStringLiteral("Bill"));
        norms = ktbf::tableByName(database.get(), QStringLiteral("Norm"));
    }
    if (!bills)
        return;
    std::map<QString, std::vector<std::pair<QString, double>>> normsOf; // bill code
    for (int i = 0; norms && i < norms->recordCount(); ++i) {
        KTBRecordPtr norm = ktbf::recordAt(norms.get(), i);
        KTBRecordPtr bill = ktbf::masterRecordOf(ktbf::fieldByName(norm.get(), QStringLiteral("BillID")).get());
        normsOf[bill ? ktbf::fieldByName(bill.get(), QStringLiteral("Code"))->asString() : QString()].emplace_back(
            ktbf::fieldByName(norm.get(), QStringLiteral("Code"))->asString(),
            ktbf::fieldByName(norm.get(), QStringLiteral("Qty"))->asFloat());
    }
    for (int i = 0; i < bills->recordCount(); ++i) {
        KTBRecordPtr bill = ktbf::recordAt(bills.get(), i);
        const auto text = [&](const char *name) { return ktbf::fieldByName(bill.get(), QString::fromLatin1(name))->asString(); };
        const auto number = [&](const char *name) { return ktbf::fieldByName(bill.get(), QString::fromLatin1(name))->asFloat(); };
        bag.add(billDigest(text("Code"), text("Name"), text("Unit"), number("Qty"), number("Price"), normsOf[text("Code")]));
    }
}

// What a model holds beyond its bills: each table's name and record count, by database.
void addModelTables(const QString &file, IKTBModel *model, benchratio::Bag &bag)
{
    benchratio::Digest d;
    d.text(file.toStdString());
    for (int i = 0; i < model->databaseCount(); ++i) {
        KTBDatabasePtr database = adoptIntf(model->databases(i));
        KIntfPtr<IKTBTables> tables = adoptIntf(database->tables());
        d.text(database->name().toStdString()).integer(tables->count());
        for (int t = 0; t < tables->count(); ++t) {
            KTBTablePtr table = adoptIntf(tables->items(t));
            d.text(table->name().toStdString()).integer(table->recordCount());
        }
    }
    bag.add(d);
}

// The bills and the tables of the models a side loaded.
struct ModelsSeen {
    benchratio::Bag bills, tables;
};

// With a state, inside its timed loop, and the timing paused. Not inlined, so that
// callgrind_road.sh can leave it out of loadAll's count.
__attribute__((noinline)) void seeModel(benchmark::State *state, const QString &file, IKTBModel *model, ModelsSeen &seen)
{
    if (state)
        state->PauseTiming();
    addModelBills(model, seen.bills);
    addModelTables(file, model, seen.tables);
    if (state)
        state->ResumeTiming();
}

// The bills of an exported document: Bill elements with their Norm children.
std::string exportedDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "no exported document";
    QXmlStreamReader xml(&file);
    benchratio::Bag bag;
    QXmlStreamAttributes bill;
    std::vector<std::pair<QString, double>> norms;
    bool inBill = false;
    const auto close = [&] {
        bag.add(billDigest(bill.value(QLatin1String("Code")).toString(), bill.value(QLatin1String("Name")).toString(),
                           bill.value(QLatin1String("Unit")).toString(), bill.value(QLatin1String("Qty")).toDouble(),
                           bill.value(QLatin1String("Price")).toDouble(), norms));
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Bill")) {
            bill = xml.attributes(), norms.clear(), inBill = true;
        } else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Norm") && inBill) {
            norms.emplace_back(xml.attributes().value(QLatin1String("Code")).toString(),
                               xml.attributes().value(QLatin1String("Qty")).toDouble());
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("Bill")) {
            close(), inBill = false;
        }
    }
    if (xml.hasError())
        return "the exported document does not read: " + xml.errorString().toStdString();
    return bag.hex();
}

// The bills as the bid was written.
std::string sourceDigest()
{
    benchratio::Bag bag;
    const std::vector<std::pair<QString, double>> none, one{{QStringLiteral("A1-1"), 1.5}};
    for (int k = 0; k < kBills / kUnitWorks * kUnitWorks; ++k)
        bag.add(billDigest(QStringLiteral("0101%1").arg(10000000 + k), QString::fromUtf8(kBillNames[k % 6]), QStringLiteral("m3"),
                           billQty(k), billPrice(k), k % 10 == 0 ? one : none));
    return bag.hex();
}

struct Fixture {
    QTemporaryDir dir;
    QString xml, models, exported;
    QLibrary library{QStringLiteral(XML2KTB_LIBRARY)};
    DoXMLFileToKTB doXMLFileToKTB = nullptr;
    ExportKTBToXML exportKTBToXML = nullptr;
    qint64 bytes = 0;

    Fixture()
    {
        if (!library.load())
            std::abort();
        doXMLFileToKTB = reinterpret_cast<DoXMLFileToKTB>(library.resolve("gDoXMLFileToKTB"));
        exportKTBToXML = reinterpret_cast<ExportKTBToXML>(library.resolve("gExportKTBToXML"));
        xml = dir.path() + QStringLiteral("/bid.xml");
        models = dir.path() + QStringLiteral("/models/");
        exported = dir.path() + QStringLiteral("/exported.xml");
        QDir().mkpath(models);
        QFile f(xml);
        f.open(QIODevice::WriteOnly);
        QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<JingJiBiao Kind=\"0\" Name=\"生成的工程\" Code=\"ZB\" BuildArea=\"1\">\r\n";
        for (int s = 0; s < 2; ++s) {
            text += "  <Section Kind=\"1\" ID=\"S" + QByteArray::number(s) + "\" Name=\"标段\">\r\n";
            for (int u = 0; u < kUnitWorks / 2; ++u) {
                const int unit = s * (kUnitWorks / 2) + u;
                text += "    <UnitWork Kind=\"2\" ID=\"U" + QByteArray::number(unit) + "\" Name=\"单位工程\">\r\n";
                text += "      <ProjectInfo ProjectName=\"单位工程\" Designer=\"设计院\"/>\r\n";
                for (int b = 0; b < kBills / kUnitWorks; ++b) {
                    const int k = unit * (kBills / kUnitWorks) + b;
                    text += "      <Bill Code=\"0101" + QByteArray::number(10000000 + k) + "\" Name=\"" + kBillNames[k % 6] + "\" Unit=\"m3\" Qty=\"" +
                            QByteArray::number(billQty(k)) + "\" Price=\"" + QByteArray::number(billPrice(k)) + "\"";
                    text += k % 10 == 0 ? QByteArray("><Norm Code=\"A1-1\" Name=\"定额\" Qty=\"1.5\"/></Bill>\r\n") : QByteArray("/>\r\n");
                }
                text += "    </UnitWork>\r\n";
                if (text.size() > (1 << 20)) {
                    f.write(text);
                    text.clear();
                }
            }
            text += "  </Section>\r\n";
        }
        text += "</JingJiBiao>\r\n";
        f.write(text);
        bytes = f.size();
        f.close();
        if (toModels() != 0)
            std::abort();
    }

    int toModels() { return toModels(models); }
    int toModels(const QString &folder) { return doXMLFileToKTB(kgbk::encode(xml).constData(), kgbk::encode(folder).constData()); }
    int toXML() { return toXML(exported); }
    int toXML(const QString &out)
    {
        const QString rules = QFileInfo(QStringLiteral(XML2KTB_LIBRARY)).absolutePath() + QStringLiteral("/Rules/");
        return exportKTBToXML(kgbk::encode(models).constData(), kgbk::encode(out).constData(),
                              kgbk::encode(rules + QStringLiteral("BidExportRule.xml")).constData(),
                              kgbk::encode(rules + QStringLiteral("SubExportRule.xml")).constData());
    }
    // The 21 model loads the peer times; with seen, each model is also looked at while it is
    // loaded, the timing paused, and freed as in every run.
    void loadAll(benchmark::State *state = nullptr, ModelsSeen *seen = nullptr)
    {
        KTBEnginePtr engine = adoptIntf(GetEngine(QStringLiteral(KTB_ENGINE_LIBRARY)));
        for (const QString &name : QDir(models).entryList(QDir::Files)) {
            KTBModelPtr model = adoptIntf(engine->createModel(false, nullptr));
            queryIntf<IKTBModelPersistent>(model.get(), IID_IKTBModelPersistent)->loadFromFile(models + name, false, 0);
            benchmark::DoNotOptimize(model.get());
            if (seen)
                seeModel(state, name, model.get(), *seen);
        }
    }
    // The models the engine wrote, read back apart from the work callgrind_road.sh counts by
    // loadAll's name.
    ModelsSeen modelsWritten() { return modelsWritten(models); }
    ModelsSeen modelsWritten(const QString &folder)
    {
        KTBEnginePtr engine = adoptIntf(GetEngine(QStringLiteral(KTB_ENGINE_LIBRARY)));
        ModelsSeen seen;
        for (const QString &name : QDir(folder).entryList(QDir::Files)) {
            KTBModelPtr model = adoptIntf(engine->createModel(false, nullptr));
            queryIntf<IKTBModelPersistent>(model.get(), IID_IKTBModelPersistent)->loadFromFile(folder + name, false, 0);
            seeModel(nullptr, name, model.get(), seen);
        }
        return seen;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}


// The bytes of every bill's code ("0101" and eight digits): what a document or the models of the
// bid hold at the least, however they keep them.
double codeBytes(int bills) { return 12.0 * bills; }

// A peak measured in a child whose work must be the case's whole work: its result (read back
// after the peak, while it lives) against the bills the bid was written with, and the peak at
// least what that result holds.
void checkPeak(benchmark::State &state, const char *side, const std::string &caseName, const benchmem::ChildCost &cost,
               double leastBytes)
{
    state.counters["peak_MB"] = cost.peakMB;
    benchratio::agree(side, caseName + ": measured", cost.result);
    benchratio::expect(caseName + ": measured", sourceDigest());
    const std::string below = benchmem::peakBelow(cost.peakMB, leastBytes);
    if (!below.empty())
        state.SkipWithError(below.c_str());
}

void label(benchmark::State &state)
{
    state.SetLabel(std::to_string(kBills) + " bills, " + std::to_string(fixture().bytes / (1 << 20)) + " MB");
}

void BM_ToModels(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        if (f.toModels() != 0)
            state.SkipWithError("gDoXMLFileToKTB failed");
    // The models it wrote, read back.
    const ModelsSeen written = f.modelsWritten();
    benchratio::agree("engine", "import", written.bills.hex());
    benchratio::agree("engine", "import tables", written.tables.hex());
    // The import holds the whole document while it writes the models.
    const QString folder = f.dir.path() + QStringLiteral("/peak-models/");
    QDir().mkpath(folder);
    checkPeak(state, "engine", "import", benchmem::costInChild([&]() -> benchmem::Description {
                  f.toModels(folder);
                  return [&] { return f.modelsWritten(folder).bills.hex(); };
              }),
              codeBytes(kBills));
    label(state);
}

void BM_ToXML(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        if (f.toXML() != 0)
            state.SkipWithError("gExportKTBToXML failed");
    // The document written back holds every bill read in.
    benchratio::agree("engine", "export", exportedDigest(f.exported));
    // The export builds the whole document before it saves it.
    const QString out = f.dir.path() + QStringLiteral("/peak-exported.xml");
    checkPeak(state, "engine", "export", benchmem::costInChild([&]() -> benchmem::Description {
                  f.toXML(out);
                  return [&] { return exportedDigest(out); };
              }),
              codeBytes(kBills));
    label(state);
}

void BM_LoadModels(benchmark::State &state)
{
    Fixture &f = fixture();
    // What the last timed run loaded is what the check compares.
    ModelsSeen seen;
    benchmark::IterationCount left = state.max_iterations;
    for (auto _ : state)
        f.loadAll(&state, --left == 0 ? &seen : nullptr);
    benchratio::agree("loadfiles", "import", seen.bills.hex());
    benchratio::agree("loadfiles", "import tables", seen.tables.hex());
    // The loads hold one model at a time: one unit work's bills at the least.
    ModelsSeen measured;
    checkPeak(state, "loadfiles", "models", benchmem::costInChild([&]() -> benchmem::Description {
                  f.loadAll(nullptr, &measured);
                  return [&] { return measured.bills.hex(); };
              }),
              codeBytes(kBills / kUnitWorks));
    label(state);
}

} // namespace

BENCHMARK(BM_ToModels)->Name("engine:import")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ToXML)->Name("engine:export")->Unit(benchmark::kMillisecond)->Iterations(2);
// One peer run for both directions: two runs of the same work swung the ratios apart.
BENCHMARK(BM_LoadModels)->Name("loadfiles:models")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    benchratio::expect("import", sourceDigest());
    benchratio::expect("export", sourceDigest());
    benchratio::pairAlso("models", "import");
    benchratio::pairAlso("models", "export");
    return benchratio::main(argc, argv);
}
