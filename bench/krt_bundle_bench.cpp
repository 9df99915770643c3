// Saving and loading a report bundle of one source with 100,000 records of 10 fields, beside
// the model library saving and loading the same temporary table alone. Goal: at most 1.5x the
// peer each way. Outside the timing the records of each side's last timed save, loaded back, and
// of its last timed load are compared with the records the source was made of, value by value;
// the engine's also by the store's shape: its one item's name and its source's name, display
// name and every field's name, kind and type. The engine's save is also read as its zip holds it
// (unzip and Qt's stream reader), apart from the engine: the source's names and every field's
// name, kind and type as its text stores them.
#include "benchratio.h"
#include "krtengineloader.h"
#include "krtktbdatasource.h"
#include "krtmemorydatasource.h"
#include "krtreportbuilder.h"
#include "ktb/ktb.h"
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <exception>
#include <memory>
#include <string>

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

// Every record's ten values in order, each as its type holds it.
class RecordsDigest {
public:
    explicit RecordsDigest(int records) { m_digest.integer(records); }
    void id(int value) { m_digest.integer(value); }
    void text(const QString &value) { m_digest.text(value.toStdString()); }
    void number(double value) { m_digest.exact(value); }
    std::string hex() const { return m_digest.hex(); }

private:
    benchratio::Digest m_digest;
};

std::string tableDigest(const KTBTable &table)
{
    RecordsDigest digest(table.recordCount());
    for (int i = 0; i < table.recordCount(); ++i) {
        const KTBRecord record = table.records(i);
        digest.id(record.asInteger(QStringLiteral("ID")));
        for (int f = 1; f < kFields; ++f) {
            const QString name = QStringLiteral("F%1").arg(f);
            if (f % 3 == 0)
                digest.text(record.asString(name));
            else if (f % 3 == 1)
                digest.number(record.asFloat(name));
            else
                digest.id(record.asInteger(name));
        }
    }
    return digest.hex();
}

// The records as the source was made: ID r + 1, then by field a text, a quarter figure or a whole.
std::string expectedRecords()
{
    RecordsDigest digest(kRecords);
    for (int r = 0; r < kRecords; ++r) {
        digest.id(r + 1);
        for (int f = 1; f < kFields; ++f) {
            if (f % 3 == 0)
                digest.text(QStringLiteral("项目%1").arg(r % 977));
            else if (f % 3 == 1)
                digest.number(r * 0.25 + f);
            else
                digest.id(r % 1000 + f);
        }
    }
    return digest.hex();
}

// The store as the bundle holds it: one item named Items over the source Items (its display name
// its name), its fields ID, whole, then F1 to F9, by field a figure, a whole or a text; all data
// fields, as a bundle keeps the key of a model's table alone.
std::string expectedShape()
{
    std::string shape = "1 item|Items|Items|Items|";
    shape += "ID:" + std::to_string(int(rfkData)) + ':' + std::to_string(int(rdtInteger)) + ';';
    for (int f = 1; f < kFields; ++f)
        shape += "F" + std::to_string(f) + ':' + std::to_string(int(rfkData)) + ':' +
                 std::to_string(int(f % 3 == 0 ? rdtString : f % 3 == 1 ? rdtFloat : rdtInteger)) + ';';
    return shape;
}

std::string storeShape(CKRTReportBuilder &builder)
{
    KRTDataStore store = builder.dataStore();
    if (store.count() < 1)
        return "no item";
    KRTTable item = store.items(0);
    KRTDataSource source = item.dataSource();
    std::string shape = std::to_string(store.count()) + " item|" + item.name().toStdString() + '|' +
                        source.name().toStdString() + '|' + source.displayName().toStdString() + '|';
    for (int f = 0; f < source.fieldSchemaCount(); ++f) {
        KRTFieldSchema field = source.fieldSchemas(f);
        shape += field.fieldName().toStdString() + ':' + std::to_string(int(field.fieldKind())) + ':' +
                 std::to_string(int(field.dataType())) + ';';
    }
    return shape;
}

std::string storeDigest(CKRTReportBuilder &builder)
{
    const std::string shape = storeShape(builder);
    if (shape != expectedShape())
        return "the store holds " + shape;
    KRTDataSource source = builder.dataStore().items(0).dataSource();
    return tableDigest(dynamic_cast<CKRTKTBDataSource *>(static_cast<IKRTDataSource *>(source))->view().table());
}

// The bundle's source as unzip and Qt's stream reader read its text, apart from the engine: the
// source's name and display name, and each field's name, kind and type as the text stores them
// (every field a data field of the model's kinds: whole 2, figure 7, text 10), as
// "Items|Items|ID:2:2;F1:2:7;...".
std::string expectedBundleText()
{
    std::string text = "Items|Items|ID:2:2;";
    for (int f = 1; f < kFields; ++f)
        text += "F" + std::to_string(f) + ":2:" + (f % 3 == 0 ? "10" : f % 3 == 1 ? "7" : "2") + ';';
    return text;
}

std::string bundleText(const QString &path)
{
    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    list.waitForFinished(-1);
    QByteArray all;
    for (const QString &entry : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, entry});
        unzip.waitForFinished(-1);
        all += unzip.readAllStandardOutput();
    }
    QXmlStreamReader xml(all);
    std::string text;
    QString kind;
    bool inField = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.qualifiedName();
        if (name == QLatin1String("DataSource")) {
            text += xml.attributes().value(QLatin1String("Name")).toString().toStdString() + '|' +
                    xml.attributes().value(QLatin1String("DisplayName")).toString().toStdString() + '|';
        } else if (name == QLatin1String("o:FieldSchema")) {
            kind = xml.attributes().value(QLatin1String("FieldKind")).toString();
            inField = true;
        } else if (inField && name == QLatin1String("a:FieldName")) {
            text += xml.readElementText().toStdString() + ':' + kind.toStdString() + ':';
        } else if (inField && name == QLatin1String("a:DataType")) {
            text += xml.readElementText().toStdString() + ';';
            inField = false;
        }
    }
    return text;
}

// The records of a bundle file as the engine loads it; a file that does not load says so, as a
// check that fails, not as an exception that ends the program without its reason.
std::string bundleDigest()
{
    try {
        CKRTReportBuilder builder;
        builder.loadFromFile(bundlePath());
        return storeDigest(builder);
    } catch (const std::exception &e) {
        return std::string("the bundle does not load: ") + e.what();
    } catch (...) {
        return "the bundle does not load";
    }
}

// The records of the peer's file as the model library loads it.
std::string peerFileDigest()
{
    try {
        const KTBEngine engine = ktbEngine();
        KTBTable table = engine.createTempTable(QString(), engine.createModel(false), KXPEngine());
        QFile file(peerPath());
        file.open(QIODevice::ReadOnly);
        KTBTablePersistent(table).loadFromDevice(&file);
        return tableDigest(table);
    } catch (const std::exception &e) {
        return std::string("the table file does not load: ") + e.what();
    } catch (...) {
        return "the table file does not load";
    }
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
    benchratio::agree("engine", "save: text", bundleText(bundlePath()));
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
    std::unique_ptr<CKRTReportBuilder> loaded;
    for (auto _ : state) {
        loaded = std::make_unique<CKRTReportBuilder>();
        loaded->loadFromFile(bundlePath());
    }
    benchratio::agree("engine", "load", storeDigest(*loaded));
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
    KTBTable table;
    for (auto _ : state) {
        table = engine.createTempTable(QString(), engine.createModel(false), KXPEngine());
        QFile file(peerPath());
        file.open(QIODevice::ReadOnly);
        KTBTablePersistent(table).loadFromDevice(&file);
    }
    benchratio::agree("ktbtable", "load", tableDigest(table));
}
BENCHMARK(BM_peer_load)->Name("ktbtable:load")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("save", expectedRecords());
    benchratio::expect("save: text", expectedBundleText());
    benchratio::expect("load", expectedRecords());
    return benchratio::main(argc, argv);
}
