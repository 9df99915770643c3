// gDoXMLFileToKTB on a generated bid of 20 unit works and 10^5 bills
// (KTB_INTERCHANGE_BID_BENCH_BILLS changes the count), and gExportKTBToXML of the folder it
// writes, through the library as the pricing-file library loads it; beside the engine loading
// the 21 model files. The peak memory of each call, measured in a child process, is reported.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "ktbengineutils.h"
#include "ktbfacade.h"
#include "text/kgbkcodec.h"
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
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
        const char *names[] = {"平整场地", "挖一般土方", "回填方", "现浇混凝土基础", "砌块墙", "钢筋制作安装"};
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
                    text += "      <Bill Code=\"0101" + QByteArray::number(10000000 + k) + "\" Name=\"" + names[k % 6] + "\" Unit=\"m3\" Qty=\"" +
                            QByteArray::number(1 + (k % 997) * 1.25) + "\" Price=\"" + QByteArray::number(10 + (k % 113) * 0.37) + "\"";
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

    int toModels() { return doXMLFileToKTB(kgbk::encode(xml).constData(), kgbk::encode(models).constData()); }
    int toXML()
    {
        const QString rules = QFileInfo(QStringLiteral(XML2KTB_LIBRARY)).absolutePath() + QStringLiteral("/Rules/");
        return exportKTBToXML(kgbk::encode(models).constData(), kgbk::encode(exported).constData(),
                              kgbk::encode(rules + QStringLiteral("BidExportRule.xml")).constData(),
                              kgbk::encode(rules + QStringLiteral("SubExportRule.xml")).constData());
    }
    void loadAll()
    {
        KTBEnginePtr engine = adoptIntf(GetEngine(QStringLiteral(KTB_ENGINE_LIBRARY)));
        for (const QString &name : QDir(models).entryList(QDir::Files)) {
            KTBModelPtr model = adoptIntf(engine->createModel(false, nullptr));
            queryIntf<IKTBModelPersistent>(model.get(), IID_IKTBModelPersistent)->loadFromFile(models + name, false, 0);
            benchmark::DoNotOptimize(model.get());
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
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
    state.counters["peak_MB"] = benchmem::peakGrowthMB([&] { f.toModels(); });
    label(state);
}

void BM_ToXML(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        if (f.toXML() != 0)
            state.SkipWithError("gExportKTBToXML failed");
    // The document written back holds the first and the last bill read in.
    QFile exported(f.exported);
    exported.open(QIODevice::ReadOnly);
    const QByteArray text = exported.readAll();
    for (int k : {0, kBills - 1})
        if (!text.contains("0101" + QByteArray::number(10000000 + k)))
            state.SkipWithError("a bill is missing from the exported document");
    state.counters["peak_MB"] = benchmem::peakGrowthMB([&] { f.toXML(); });
    label(state);
}

void BM_LoadModels(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.loadAll();
    state.counters["peak_MB"] = benchmem::peakGrowthMB([&] { f.loadAll(); });
    label(state);
}

} // namespace

BENCHMARK(BM_ToModels)->Name("engine:import")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ToXML)->Name("engine:export")->Unit(benchmark::kMillisecond)->Iterations(2);
// One peer run for both directions: two runs of the same work swung the ratios apart.
BENCHMARK(BM_LoadModels)->Name("loadfiles:models")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    benchratio::pairAlso("models", "import");
    benchratio::pairAlso("models", "export");
    return benchratio::main(argc, argv);
}
