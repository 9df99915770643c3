// Containers that inflate to a gigabyte of blanks behind the head of a model document, of the
// streaming reader's version and of the document reader's: how long the load takes to refuse
// them and how far it grows the resident memory (the bomb rule: within 2 s and 300 MB). Every
// load, timed or measured, must refuse its bomb for its expansion, having inflated no more than
// the expansion limit (64 MiB and the head's pieces), and the measured one within the 300 MB.
// Beside them a good container of the same form, a model of 20,000 records whose document
// inflates past a megabyte, must load whole: a guard that refuses every container fails.
#include "../engine/persist/tests/ktbbombimages.h"
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbxmlwriter.h"
#include "archive/karchivelimits.h"
#include "kvnexception.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <zlib.h>

namespace {

IKTBEngine *engine()
{
    static IKTBEngine *made = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        return e;
    }();
    return made;
}

const QByteArray kHeads[] = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel KTBModelNode=\"True\" DataFormatVersion=\"2.5.12\" "
    "BizVersion=\"\" SimpleDataIntf=\"False\">",
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel DataFormatVersion=\"2.0.0\">",
};

QString bombFile(int head)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb%1.ktb").arg(head));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(ktbbombs::container(ktbbombs::zerosBomb(1024, kHeads[head], ' ')));
    }
    return path;
}

constexpr int kGoodRecords = 20000;

QString codeOf(int i) { return QStringLiteral("C-%1").arg(i); }

// A good model: one table Bill of an ID, a code and a quantity, its records i + 1, C-i and i / 4.
QByteArray goodDocument()
{
    CKTBModel *model = dynamic_cast<CKTBModel *>(engine()->createModel(false, nullptr));
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    CKTBDatabase *db = dynamic_cast<CKTBDatabase *>(d);
    d->Release();
    CKTBTable *t = db->tableList()->newTable(tkNormalTable);
    t->setName(QStringLiteral("Bill"));
    CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
    const struct {
        const char *name;
        int kind, type;
    } defs[] = {{"ID", fkPrimaryKey, dtLongInt}, {"Code", fkNormalData, dtString}, {"Qty", fkNormalData, dtDouble}};
    for (const auto &def : defs) {
        CKTBFieldSchema *fs = list->insertField(-1, def.kind);
        fs->setFieldName(QString::fromLatin1(def.name));
        fs->setDataType(def.type);
    }
    db->tableList()->add(t);
    t->Release();
    model->setMode(mLoading);
    for (int i = 0; i < kGoodRecords; ++i) {
        CKTBRecord *r = t->createRecord();
        t->attachRecord(-1, r);
        r->Release();
        r->storeInteger(list->fieldAt(0), i + 1);
        r->storeString(list->fieldAt(1), codeOf(i));
        r->storeFloat(list->fieldAt(2), i / 4.0, false);
    }
    model->setMode(mOperating);
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    CKTBModelXMLWriter().saveToDevice(&text, model, false, false);
    model->Release();
    return text.data();
}

// The good document deflated by zlib itself and framed as the container writer frames it.
const QByteArray &goodDocumentText()
{
    static const QByteArray text = goodDocument();
    return text;
}

QString goodFile()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("good.ktb"));
    if (!QFile::exists(path)) {
        const QByteArray &text = goodDocumentText();
        QByteArray image(int(compressBound(uLong(text.size()))), '\0');
        uLongf length = uLongf(image.size());
        compress2(reinterpret_cast<Bytef *>(image.data()), &length, reinterpret_cast<const Bytef *>(text.constData()),
                  uLong(text.size()), 9);
        image.resize(int(length));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(ktbbombs::container(image));
    }
    return path;
}

// What a load gave: empty when the model was loaded, else the refusal's text; and the bytes the
// readers inflated meanwhile.
struct Outcome {
    std::string refusal;
    qint64 inflated = 0;
    CKTBModel *model = nullptr;
    ~Outcome()
    {
        if (model)
            model->Release();
    }
};

void loadInto(const QString &path, Outcome &out)
{
    out.model = dynamic_cast<CKTBModel *>(engine()->createModel(false, nullptr));
    const qint64 before = karchive::inflatedSoFar().bytes;
    try {
        out.model->loadFromFile(path);
    } catch (const KVNException &e) {
        out.refusal = e.message().toStdString();
        if (out.refusal.empty())
            out.refusal = "refused without a reason";
    }
    out.inflated = karchive::inflatedSoFar().bytes - before;
}

bool refused(const QString &path)
{
    Outcome out;
    loadInto(path, out);
    return !out.refusal.empty();
}

// Empty when a refusal is the bomb's: for its expansion, having inflated no more than the limit.
std::string bombRefusal(const Outcome &out)
{
    if (out.refusal.empty())
        return "the bomb loaded";
    if (out.refusal.find("expan") == std::string::npos && out.refusal.find("bomb") == std::string::npos)
        return "the bomb was refused for another reason: " + out.refusal;
    if (out.inflated > (qint64(64) << 20) + (qint64(1) << 20))
        return "refusing the bomb inflated " + std::to_string(out.inflated) + " bytes, past the 64 MiB limit";
    return std::string();
}

// Empty when the good container loaded whole: its document inflated and every record read.
std::string goodLoad(const Outcome &out)
{
    if (!out.refusal.empty())
        return "the good container was refused: " + out.refusal;
    if (out.inflated < goodDocumentText().size())
        return "the good container's " + std::to_string(goodDocumentText().size()) + " bytes were not inflated (" +
               std::to_string(out.inflated) + ")";
    CKTBModel *model = out.model;
    if (model->databaseCount() != 1 || model->databaseAt(0)->tableList()->count() != 1)
        return "the good model's table is missing";
    CKTBTable *t = model->databaseAt(0)->tableList()->tableAt(0);
    CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
    if (t->name() != QLatin1String("Bill") || list->count() != 3 || t->recordCount() != kGoodRecords)
        return "the good model holds another table";
    for (int i = 0; i < kGoodRecords; ++i) {
        CKTBRecord *r = t->recordAt(i);
        if (r->fieldAsInteger(list->fieldAt(0)) != i + 1 || r->fieldAsString(list->fieldAt(1)) != codeOf(i) ||
            r->fieldAsFloat(list->fieldAt(2)) != i / 4.0)
            return "good record " + std::to_string(i) + " holds other values";
    }
    return std::string();
}

void BM_Refuse(benchmark::State &state)
{
    const QString path = bombFile(int(state.range(0)));
    std::string wrong;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Outcome out;
        loadInto(path, out);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (wrong.empty())
            wrong = bombRefusal(out);
    }
    if (!wrong.empty())
        state.SkipWithError(wrong.c_str());
}

void BM_Good(benchmark::State &state)
{
    const QString path = goodFile();
    std::string wrong;
    for (auto _ : state) {
        Outcome out;
        loadInto(path, out);
        if (wrong.empty())
            benchratio::paused(state, [&] { wrong = goodLoad(out); });
    }
    if (!wrong.empty())
        state.SkipWithError(wrong.c_str());
}

void BM_RefusePeak(benchmark::State &state)
{
    const QString path = bombFile(int(state.range(0)));
    // A child that loads the bomb ends without its figures.
    double mb = 0;
    for (auto _ : state)
        mb = benchmem::peakGrowthMB([&] {
            if (!refused(path))
                _exit(3);
        });
    state.counters["ratio_MB"] = mb;
    if (mb < 0)
        state.SkipWithError("the bomb loaded in the measuring child");
    // The bomb rule's bound: a refusal grows the resident memory by 300 MB at the most, far below
    // the gigabyte the bomb inflates to.
    else if (mb > 300)
        state.SkipWithError(("refusing the bomb grew the memory by " + std::to_string(mb) + " MB, past 300").c_str());
}

} // namespace

// Argument 0: the streaming reader's head; 1: the document reader's.
BENCHMARK(BM_Refuse)->Name("bomb:refuse")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Good)->Name("good:load")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefusePeak)->Name("bomb:peak")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
// A failed refusal fails the program.
int main(int argc, char **argv) { return benchratio::main(argc, argv); }
