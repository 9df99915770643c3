// XML model documents: saving and loading a model of one table with ten fields of mixed types
// (1M records; KTB_XML_BENCH_RECORDS changes the count) in the plain form (record lines) and the
// compressed form (chunked record blocks), beside a bare QXmlStreamReader pass over the same
// files. The ratios of the streaming reader's load to the bare pass are printed at the end.
#include "benchratio.h"
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbxmlreader.h"
#include "ktbxmlwriter.h"
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

namespace {

int countFromEnv(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 100000000L ? int(value) : fallback;
}

const int kRecords = countFromEnv("KTB_XML_BENCH_RECORDS", 1000000);

CKTBModel *buildModel()
{
    CKTBModel *model = createModel(false, nullptr);
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    CKTBDatabase *db = dynamic_cast<CKTBDatabase *>(d);
    d->Release();
    CKTBTable *t = db->tableList()->newTable(tkNormalTable);
    t->setName(QStringLiteral("Bill"));
    struct Def {
        const char *name;
        int kind;
        int type;
    } defs[] = {{"ID", fkPrimaryKey, dtLongInt}, {"Code", fkNormalData, dtString}, {"Note", fkNormalData, dtText},
                {"Qty", fkNormalData, dtDouble}, {"Price", fkNormalData, dtDecimal}, {"Done", fkNormalData, dtBoolean},
                {"Data", fkNormalData, dtBlob},  {"Kind", fkEnum, dtLongInt},       {"When", fkNormalData, dtDateTime},
                {"Big", fkNormalData, dtInt64}};
    CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
    for (const Def &def : defs) {
        CKTBFieldSchema *fs = list->insertField(-1, def.kind);
        fs->setFieldName(QString::fromLatin1(def.name));
        if (def.kind == fkEnum)
            dynamic_cast<IKTBEnumFieldSchema *>(fs)->setEnumNames(QStringLiteral("A\rB\rC"));
        else
            fs->setDataType(def.type);
    }
    list->fieldAt(4)->setPrecision(2);
    db->tableList()->add(t);
    t->Release();
    model->setMode(mLoading);
    for (int i = 0; i < kRecords; ++i) {
        CKTBRecord *r = t->createRecord();
        t->attachRecord(-1, r);
        r->Release();
        r->storeInteger(list->fieldAt(0), i + 1);
        r->storeString(list->fieldAt(1), QStringLiteral("C-%1").arg(i));
        if (i % 3 == 0)
            r->storeText(list->fieldAt(2), QStringLiteral("note, with 'quotes' & more"));
        r->storeFloat(list->fieldAt(3), i * 0.5, false);
        r->storeFloat(list->fieldAt(4), 12.25, false);
        r->storeBoolean(list->fieldAt(5), i & 1);
        r->storeBlob(list->fieldAt(6), QByteArray("blob"));
        r->storeInteger(list->fieldAt(7), i % 3);
        r->storeFloat(list->fieldAt(8), 45000.25, false);
        r->storeInt64(list->fieldAt(9), int64_t(i) << 20);
    }
    model->setMode(mOperating);
    return model;
}

struct Files {
    QTemporaryDir dir;
    CKTBModel *model = nullptr;
    QString plain() const { return dir.filePath(QStringLiteral("plain.xml")); }
    QString compressed() const { return dir.filePath(QStringLiteral("compressed.xml")); }
    Files()
    {
        model = buildModel();
        save(plain(), false);
        save(compressed(), true);
    }
    ~Files() { model->Release(); }
    void save(const QString &path, bool compress) const
    {
        CKTBModelXMLWriter(compress, compress).saveToFile(path, model, compress, false);
    }
};

Files &files()
{
    static Files f;
    return f;
}

double load(const QString &path)
{
    const auto start = std::chrono::steady_clock::now();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    CKTBModel *model = createModel(false, nullptr);
    CKTBModelSAXReader::readModel(&file, model, -1, false);
    model->Release();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double barePass(const QString &path)
{
    const auto start = std::chrono::steady_clock::now();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&file);
    reader.setNamespaceProcessing(false);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Save(benchmark::State &state)
{
    const bool compress = state.range(0) != 0;
    Files &f = files();
    for (auto _ : state)
        f.save(compress ? f.compressed() : f.plain(), compress);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Load(benchmark::State &state)
{
    const int form = int(state.range(0));
    Files &f = files();
    for (auto _ : state) {
        const double s = load(form ? f.compressed() : f.plain());
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel(form ? "compressed" : "plain");
}

void BM_BareQXmlStreamReader(benchmark::State &state)
{
    const int form = int(state.range(0));
    Files &f = files();
    for (auto _ : state) {
        const double s = barePass(form ? f.compressed() : f.plain());
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Name("engine:load")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQXmlStreamReader)->Name("qxmlstreamreader:load")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
