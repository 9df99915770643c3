// Saving and loading a report bundle of one source with 100,000 records of 10 fields, beside
// the model library saving and loading the same temporary table alone. Goal: at most 1.5x the
// peer each way. Outside the timing the records each side's file loads back as are compared.
#include "benchratio.h"
#include "krtengineloader.h"
#include "krtktbdatasource.h"
#include "krtmemorydatasource.h"
#include "krtreportbuilder.h"
#include "ktb/ktb.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kRecords = 100000;
constexpr int kFields = 10;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString bundlePath() { return folder().filePath(QStringLiteral("bench.xrf")); }

KRTDataStore &store()
{
    static KRTDataStore &made = *new KRTDataStore([] {
        KRTDataStore s = krtEngine(QString()).createDataStore();
        auto *source = new KRTMemoryDataSource(QStringLiteral("Items"));
        KRTDataSource held(static_cast<IKRTDataSource *>(source), true); // made with its one reference
        source->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        for (int f = 1; f < kFields; ++f)
            source->addField(QStringLiteral("F%1").arg(f), rfkData, f % 3 == 0 ? rdtString : f % 3 == 1 ? rdtFloat : rdtInteger);
        for (int r = 0; r < kRecords; ++r) {
            QVariantList values{r + 1};
            for (int f = 1; f < kFields; ++f)
                values << (f % 3 == 0 ? QVariant(QStringLiteral("项目%1").arg(r % 977)) : f % 3 == 1 ? QVariant(r * 0.25 + f) : QVariant(r % 1000 + f));
            source->addRecord(values);
        }
        s.add(held, QString(), QString());
        return s;
    }());
    return made;
}

// The temporary table of the loaded bundle: the peer saves and loads it alone.
KTBTable &peerTable()
{
    // Kept to the end of the process: the engine libraries may go before static objects do.
    static CKRTReportBuilder &loaded = *new CKRTReportBuilder;
    static KTBTable &table = *new KTBTable([] {
        CKRTReportBuilder builder;
        builder.setDataStore(store());
        builder.saveToFile(bundlePath());
        loaded.loadFromFile(bundlePath());
        KRTDataSource source = loaded.dataStore().items(0).dataSource();
        return dynamic_cast<CKRTKTBDataSource *>(static_cast<IKRTDataSource *>(source))->view().table();
    }());
    return table;
}

QString peerPath() { return folder().filePath(QStringLiteral("peer.xml")); }

// Every record's ten values as texts, in order.
std::string tableDigest(const KTBTable &table)
{
    benchratio::Digest digest;
    digest.integer(table.recordCount());
    QStringList names{QStringLiteral("ID")};
    for (int f = 1; f < kFields; ++f)
        names << QStringLiteral("F%1").arg(f);
    for (int i = 0; i < table.recordCount(); ++i) {
        const KTBRecord record = table.records(i);
        for (const QString &name : names)
            digest.text(record.asString(name).toStdString());
    }
    return digest.hex();
}

// The records of a bundle file as the engine loads it.
std::string bundleDigest()
{
    CKRTReportBuilder builder;
    builder.loadFromFile(bundlePath());
    KRTDataSource source = builder.dataStore().items(0).dataSource();
    return tableDigest(dynamic_cast<CKRTKTBDataSource *>(static_cast<IKRTDataSource *>(source))->view().table());
}

// The records of the peer's file as the model library loads it.
std::string peerFileDigest()
{
    const KTBEngine engine = ktbEngine();
    KTBTable table = engine.createTempTable(QString(), engine.createModel(false), KXPEngine());
    QFile file(peerPath());
    file.open(QIODevice::ReadOnly);
    KTBTablePersistent(table).loadFromDevice(&file);
    return tableDigest(table);
}

void BM_engine_save(benchmark::State &state)
{
    store();
    for (auto _ : state) {
        CKRTReportBuilder builder;
        builder.setDataStore(store());
        builder.saveToFile(bundlePath());
    }
    benchratio::agree("engine", "save", bundleDigest());
}
BENCHMARK(BM_engine_save)->Name("engine:save")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_peer_save(benchmark::State &state)
{
    const KTBTable &table = peerTable();
    for (auto _ : state) {
        QFile file(peerPath());
        file.open(QIODevice::WriteOnly);
        KTBTablePersistent(table).saveToDevice(&file);
    }
    benchratio::agree("ktbtable", "save", peerFileDigest());
}
BENCHMARK(BM_peer_save)->Name("ktbtable:save")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_engine_load(benchmark::State &state)
{
    peerTable();
    for (auto _ : state) {
        CKRTReportBuilder builder;
        builder.loadFromFile(bundlePath());
        if (builder.dataStore().items(0).dataSource().recordCount() != kRecords)
            state.SkipWithError("records lost");
    }
    benchratio::agree("engine", "load", bundleDigest());
}
BENCHMARK(BM_engine_load)->Name("engine:load")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_peer_load(benchmark::State &state)
{
    {
        QFile file(peerPath());
        file.open(QIODevice::WriteOnly);
        KTBTablePersistent(peerTable()).saveToDevice(&file);
    }
    const KTBEngine engine = ktbEngine();
    for (auto _ : state) {
        KTBTable table = engine.createTempTable(QString(), engine.createModel(false), KXPEngine());
        QFile file(peerPath());
        file.open(QIODevice::ReadOnly);
        KTBTablePersistent(table).loadFromDevice(&file);
        if (table.recordCount() != kRecords)
            state.SkipWithError("records lost");
    }
    benchratio::agree("ktbtable", "load", peerFileDigest());
}
BENCHMARK(BM_peer_load)->Name("ktbtable:load")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
