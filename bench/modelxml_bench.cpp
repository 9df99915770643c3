// XML model documents: saving and loading a model of one table with ten fields of mixed types
// (1M records; KTB_XML_BENCH_RECORDS changes the count) in the plain form (record lines) and the
// compressed form (chunked record blocks), beside a bare QXmlStreamReader pass over the same
// files, which takes each record line's text; over the compressed form the pass also decodes and
// inflates every record block, as the engine must. Each load is checked outside its timing: every record's ten values against the
// records written, and the form by what it inflated (the compressed one its blocks, the plain one
// nothing); each save by the bare pass too (the plain one's record lines, the compressed one's
// blocks) before the engine reads it back. The ratios of the
// streaming reader's load to the bare pass are printed at the end, and for the compressed form
// also to the engine's binary load of the same records.
#include "benchratio.h"
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelstreams2.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbxmlreader.h"
#include "ktbxmlwriter.h"
#include "archive/karchivelimits.h"
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <exception>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

int countFromEnv(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 100000000L ? int(value) : fallback;
}

const int kRecords = countFromEnv("KTB_XML_BENCH_RECORDS", 1000000);

QString codeOf(int i) { return QStringLiteral("C-%1").arg(i); }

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
        r->storeString(list->fieldAt(1), codeOf(i));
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
    QString binary() const { return dir.filePath(QStringLiteral("binary.ktb2")); }
    Files()
    {
        model = buildModel();
        save(plain(), false);
        save(compressed(), true);
        CKTBModelStreamBuilder2().saveFile(binary(), model, true, true);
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

// Empty when the model holds the records written, else what is wrong.
std::string checkModel(CKTBModel *model)
{
    if (model->databaseCount() != 1 || model->databaseAt(0)->tableList()->count() != 1)
        return "the model's tables are missing";
    CKTBTable *t = model->databaseAt(0)->tableList()->tableAt(0);
    if (t->recordCount() != kRecords)
        return "record count " + std::to_string(t->recordCount()) + " instead of " + std::to_string(kRecords);
    CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
    // The schema as built: each field's name, kind, type (the enumeration's as its kind makes it)
    // and precision (the price's 2), and the enumeration's names.
    const struct {
        const char *name;
        int kind, type, precision;
    } defs[] = {{"ID", fkPrimaryKey, dtLongInt, 0},   {"Code", fkNormalData, dtString, 0},  {"Note", fkNormalData, dtText, 0},
                {"Qty", fkNormalData, dtDouble, 0},   {"Price", fkNormalData, dtDecimal, 2}, {"Done", fkNormalData, dtBoolean, 0},
                {"Data", fkNormalData, dtBlob, 0},    {"Kind", fkEnum, -1, 0},               {"When", fkNormalData, dtDateTime, 0},
                {"Big", fkNormalData, dtInt64, 0}};
    if (t->name() != QLatin1String("Bill") || list->count() != 10)
        return "the table is not the one written";
    for (int f = 0; f < 10; ++f) {
        CKTBFieldSchema *fs = list->fieldAt(f);
        if (fs->fieldName() != QLatin1String(defs[f].name) || fs->fieldKind() != defs[f].kind ||
            (defs[f].type >= 0 && fs->dataType() != defs[f].type) || fs->precision() != defs[f].precision)
            return "field " + std::to_string(f) + " reads as " + fs->fieldName().toStdString() + " of kind " + std::to_string(fs->fieldKind()) +
                   ", type " + std::to_string(fs->dataType()) + ", precision " + std::to_string(fs->precision());
    }
    if (dynamic_cast<IKTBEnumFieldSchema *>(list->fieldAt(7))->enumNames() != QLatin1String("A\rB\rC"))
        return "the enumeration's names are not A, B and C";
    const QString note = QStringLiteral("note, with 'quotes' & more");
    for (int i = 0; i < kRecords; ++i) {
        CKTBRecord *r = t->recordAt(i);
        const bool noted = i % 3 == 0;
        if (r->fieldAsInteger(list->fieldAt(0)) != i + 1 || r->fieldAsString(list->fieldAt(1)) != codeOf(i) ||
            r->isFieldNull(list->fieldAt(2)) == noted || (noted && r->fieldAsString(list->fieldAt(2)) != note) ||
            r->fieldAsFloat(list->fieldAt(3)) != i * 0.5 || r->fieldAsFloat(list->fieldAt(4)) != 12.25 ||
            r->fieldAsBoolean(list->fieldAt(5)) != bool(i & 1) || r->fieldAsByteArray(list->fieldAt(6)) != QByteArray("blob") ||
            r->fieldAsInteger(list->fieldAt(7)) != i % 3 || r->fieldAsFloat(list->fieldAt(8)) != 45000.25 ||
            r->fieldAsInt64(list->fieldAt(9)) != int64_t(i) << 20)
            return "record " + std::to_string(i) + " holds other values";
    }
    return std::string();
}

// The bytes the readers inflated during the last load: a compressed form's load must have
// inflated its record blocks, a plain one nothing.
qint64 &inflatedByLoad()
{
    static qint64 bytes = 0;
    return bytes;
}

double load(const QString &path, std::string &wrong, bool binary = false)
{
    const qint64 inflatedBefore = karchive::inflatedSoFar().bytes;
    const auto start = std::chrono::steady_clock::now();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    CKTBModel *model = createModel(false, nullptr);
    // A file that does not load fails the check with its reason, not the program on the exception.
    std::string refused;
    try {
        if (binary)
            CKTBModelStreamBuilder2().loadFromDevice(&file, model, false, -1, false); // the stored mode, as the XML read
        else
            CKTBModelSAXReader::readModel(&file, model, -1, false);
    } catch (const std::exception &e) {
        refused = std::string("the file does not load: ") + e.what();
    } catch (...) {
        refused = "the file does not load";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    inflatedByLoad() = karchive::inflatedSoFar().bytes - inflatedBefore;
    wrong = refused.empty() ? checkModel(model) : refused;
    model->Release();
    return seconds;
}

// The zlib stream inflated into out (reused between blocks); false when it is no zlib stream.
bool inflateBlock(const QByteArray &packed, QByteArray &out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    if (out.size() < 4 * packed.size())
        out.resize(4 * packed.size());
    int status = Z_OK;
    qint64 used = 0;
    while (status == Z_OK) {
        if (used == out.size())
            out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        z.avail_out = uInt(out.size() - used);
        status = inflate(&z, Z_NO_FLUSH);
        used = out.size() - z.avail_out;
    }
    inflateEnd(&z);
    out.resize(int(used));
    return status == Z_STREAM_END;
}

// One token pass that keeps what a load must take from it: over the plain form each record
// line's text (a string list reused from run to run), over the compressed form the text of every
// record block element Base64-decoded and inflated, its bytes folded into a running CRC-32.
// inflated: the number of inflated bytes, or -1 when a block is broken.
struct PassResult {
    std::vector<QString> lines;
    qint64 inflated = 0;
    uLong crc = 0;
};

double barePass(const QString &path, bool decode, PassResult &out)
{
    const auto start = std::chrono::steady_clock::now();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&file);
    reader.setNamespaceProcessing(false);
    size_t lines = 0;
    out.inflated = 0;
    out.crc = crc32(0, nullptr, 0);
    bool inRecord = false, inBlock = false;
    QString text;
    QByteArray plain;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QStringRef name = reader.qualifiedName();
            const bool record = name == QLatin1String("o:Record");
            inRecord = !decode && record;
            inBlock = decode && (record || name == QLatin1String("o:Records"));
            text.clear();
        } else if (t == QXmlStreamReader::Characters && (inRecord || inBlock)) {
            text += reader.text();
        } else if (t == QXmlStreamReader::EndElement && inBlock) {
            inBlock = inRecord = false;
            if (!inflateBlock(QByteArray::fromBase64(text.toLatin1()), plain)) {
                out.inflated = -1;
                break;
            }
            out.crc = crc32(out.crc, reinterpret_cast<const Bytef *>(plain.constData()), uInt(plain.size()));
            out.inflated += plain.size();
        } else if (t == QXmlStreamReader::EndElement && inRecord) {
            inRecord = false;
            if (lines == out.lines.size())
                out.lines.emplace_back();
            out.lines[lines++] = text;
        }
    }
    out.lines.resize(lines);
    benchmark::DoNotOptimize(out.crc);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The record lines of the plain form as the records were written: ID, code, note (quotes
// doubled) or nothing, quantity, price, done, the blob in Base64, kind, the date of 45000.25, big.
std::string expectedLines()
{
    benchratio::Digest digest;
    digest.integer(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const QString line = QStringLiteral("%1,'%2',%3,%4,12.25,%5,YmxvYg==,%6,2023-03-15 06:00:00,%7")
                                 .arg(i + 1)
                                 .arg(codeOf(i))
                                 .arg(i % 3 == 0 ? QStringLiteral("'note, with ''quotes'' & more'") : QStringLiteral("''"))
                                 .arg(QString::number(i * 0.5, 'g', QLocale::FloatingPointShortest))
                                 .arg(i & 1)
                                 .arg(i % 3)
                                 .arg(qint64(i) << 20);
        digest.text(line.toStdString());
    }
    return digest.hex();
}

std::string linesDigest(const std::vector<QString> &lines)
{
    benchratio::Digest digest;
    digest.integer(static_cast<long long>(lines.size()));
    for (const QString &line : lines)
        digest.text(line.toStdString());
    return digest.hex();
}

// The record blocks of the compressed form found by their tags in the file's bytes, decoded and
// inflated in one call each: their size and CRC-32.
std::string expectedBlocks(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    qint64 size = 0;
    uLong crc = crc32(0, nullptr, 0);
    for (const QByteArray &tag : {QByteArray("o:Record>"), QByteArray("o:Records>")})
        for (int at = bytes.indexOf("<" + tag); at >= 0; at = bytes.indexOf("<" + tag, at + 1)) {
            const int begin = at + tag.size() + 1, end = bytes.indexOf("</" + tag, begin);
            const QByteArray packed = QByteArray::fromBase64(bytes.mid(begin, end - begin));
            std::vector<Bytef> plain(size_t(packed.size()) * 64 + 1024);
            uLongf length = uLongf(plain.size());
            if (end < 0 || uncompress(plain.data(), &length, reinterpret_cast<const Bytef *>(packed.constData()), uLong(packed.size())) != Z_OK)
                return "a block that does not inflate";
            crc = crc32(crc, plain.data(), uInt(length));
            size += qint64(length);
        }
    return std::to_string(size) + " bytes, CRC " + std::to_string(crc);
}

// The inflated size and CRC of the record blocks the compressed file was made with, before any
// timed save writes it again.
std::string &madeBlocks()
{
    static std::string blocks = expectedBlocks(files().compressed());
    return blocks;
}

void BM_Save(benchmark::State &state)
{
    const bool compress = state.range(0) != 0;
    Files &f = files();
    madeBlocks();
    for (auto _ : state)
        f.save(compress ? f.compressed() : f.plain(), compress);
    // The last timed save read by the bare pass, apart from the engine's reader: the plain file's
    // record lines against the lines the records were written as, the compressed file's blocks
    // against those it was made with; then read back by the engine, every record.
    std::string wrong;
    PassResult pass;
    barePass(compress ? f.compressed() : f.plain(), compress, pass);
    if (compress && std::to_string(pass.inflated) + " bytes, CRC " + std::to_string(pass.crc) != madeBlocks())
        wrong = "its blocks are not the blocks of the records";
    else if (!compress && linesDigest(pass.lines) != expectedLines())
        wrong = "its record lines are not the lines of the records";
    if (!wrong.empty()) {
        state.SkipWithError(("the saved file: " + wrong).c_str());
        return;
    }
    load(compress ? f.compressed() : f.plain(), wrong);
    if (!wrong.empty())
        state.SkipWithError(("the saved file: " + wrong).c_str());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Load(benchmark::State &state)
{
    const int form = int(state.range(0));
    Files &f = files();
    std::string wrong;
    for (auto _ : state) {
        const double s = load(form ? f.compressed() : f.plain(), wrong);
        state.SetIterationTime(s);
        // The form the case names was the one loaded: the compressed one inflates its blocks.
        if (wrong.empty() && (form ? inflatedByLoad() < kRecords : inflatedByLoad() != 0))
            wrong = "the load inflated " + std::to_string(inflatedByLoad()) + " bytes, not its form's";
        if (!wrong.empty())
            break;
    }
    if (!wrong.empty()) {
        state.SkipWithError(("engine: " + wrong).c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel(form ? "compressed" : "plain");
}

// The same records from the engine's binary model file, checked as the XML loads are.
void BM_BinaryLoad(benchmark::State &state)
{
    Files &f = files();
    std::string wrong;
    for (auto _ : state) {
        state.SetIterationTime(load(f.binary(), wrong, true));
        if (!wrong.empty()) {
            state.SkipWithError(("binary load: " + wrong).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel("binary model file");
}

void BM_BareQXmlStreamReader(benchmark::State &state)
{
    const int form = int(state.range(0));
    Files &f = files();
    PassResult result;
    for (auto _ : state) {
        const double s = barePass(form ? f.compressed() : f.plain(), form != 0, result);
        state.SetIterationTime(s);
    }
    // What the last timed pass took from the file.
    if (form)
        benchratio::agree("qxmlstreamreader", "load/1 blocks", std::to_string(result.inflated) + " bytes, CRC " + std::to_string(result.crc));
    else
        benchratio::agree("qxmlstreamreader", "load/0 lines", linesDigest(result.lines));
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel(form ? "compressed, blocks decoded and inflated" : "plain, each record's line taken");
}

BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
// Three loads each: a single run would stand for a noisy machine's worst moment.
BENCHMARK(BM_Load)->Name("engine:load")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQXmlStreamReader)->Name("qxmlstreamreader:load")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryLoad)->Name("binaryload:load")->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("load/0 lines", expectedLines());
    benchratio::expect("load/1 blocks", expectedBlocks(files().compressed()));
    return benchratio::main(argc, argv);
}
