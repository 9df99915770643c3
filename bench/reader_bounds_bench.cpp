// What the readers of outside XML cost at 20 MB and 200 MB: the report template, the report
// bundle (plain, the template inside it), the result-page container and a list of them, the unit
// settings (also just below their 8 MB cap), an XML fee file read by the model engine and the same
// model XML through the model's XML file entry (loadXmlFile); the report files each in three
// shapes: many cells, many formats (every cell its own), many records (a bundle's data); each
// loaded in a fresh child
// process (time and peak resident growth over the child's start, "peak_MB", and that peak over the
// file's size, "x_size"), beside a bare stream-reader pass over the same text. The child's answer
// (a digest of every cell, page cell, format, fee line, settings value or byte read, or the
// refusal) is checked against what the file was made to hold.
// Goal: at most 10x the size in memory, the 20 MB template within 2 s.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "krtbands.h"
#include "krtcellexprformat.h"
#include "krtcomptr.h"
#include "krtdesignmatrix.h"
#include "krtmetadata.h"
#include "krtpagecontainer.h"
#include "krtreportitem.h"
#include "kfixturedescription.h"
#include "vasto/kintfptr.h"
#include "krtlargefiles.h"
#include "krtreportbuilder.h"
#include "ktb/ktb.h"
#include "ktb/ktbtypes.h"
#include "ktbmodelinterfaces.h"
#include "kuvmgr.h"
#include "kxpengine/kxpengine.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray settingsText(qint64 size)
{
    QFile f(QStringLiteral(KTB_SOURCE_DIR "/units/tests/fixtures/UnitConfig.xml"));
    f.open(QIODevice::ReadOnly);
    const QByteArray whole = f.readAll();
    const int from = whole.indexOf("<Config ");
    const int to = whole.lastIndexOf("</Config>") + 9;
    return whole.left(from) + whole.mid(from, to - from).repeated(int(size / (to - from)) + 1) + whole.mid(to);
}

const char kFeeModel[] = R"({"models": {"fee": {"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary",
  "fields": [{"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "rows": [[1, "1", "RGF", "人工费", "", 1, null, "", false]]}]}]}}})";

// A fee file as the model engine writes it (plain XML), its one fee line written again with
// keys of its own up to the size; the count of lines goes to *lines.
QByteArray feeText(qint64 size, int *lines)
{
    QString error;
    const KTBModel model = kfixture::modelFromText(QString::fromUtf8(kFeeModel), QStringLiteral("fee"), &error);
    const QString path = folder().filePath(QStringLiteral("fee-one.FY"));
    KTBModelPersistent(model).saveAs(path, ffPlainXml);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray one = f.readAll();
    const int from = one.indexOf("<o:Record>");
    const int to = one.indexOf('\n', from) + 1;
    const QByteArray tail = one.mid(one.indexOf("</o:Record>", from) + 11, to - one.indexOf("</o:Record>", from) - 11);
    const QByteArray head = one.left(from + 10);
    const QByteArray pad = one.mid(one.lastIndexOf('\n', from) + 1, from - one.lastIndexOf('\n', from) - 1);
    QByteArray body;
    body.reserve(int(size + 4096));
    int n = 0;
    while (body.size() < size) {
        const QByteArray code = QByteArray::number(n + 1);
        body += pad + "<o:Record>" + QByteArray::number(n) + ",&apos;" + code + "&apos;,&apos;F" + code +
                "&apos;,&apos;\xE8\xB4\xB9\xE7\x94\xA8" + code + "&apos;,&apos;RGF+CLF&apos;,1,0." + code +
                ",&apos;&apos;,0</o:Record>" + tail;
        ++n;
    }
    *lines = n;
    return one.left(from - pad.size()) + body + one.mid(to);
}

// What a file was made to hold: fee lines, or a bundle's template rows.
std::map<std::string, int> &madeCount()
{
    static std::map<std::string, int> counts;
    return counts;
}

// The SHA-1 of each file's text as it was made.
std::map<std::string, QByteArray> &madeDigest()
{
    static std::map<std::string, QByteArray> digests;
    return digests;
}

int madeCountOf(const char *reader, int mb) { return madeCount()[std::string(reader) + std::to_string(mb)]; }

const QString &fileOf(const char *reader, int mb)
{
    static std::map<std::string, QString> files;
    const std::string key = std::string(reader) + std::to_string(mb);
    auto found = files.find(key);
    if (found != files.end())
        return found->second;
    const qint64 size = qint64(mb) << 20;
    const std::string kind(reader);
    int lines = 0;
    const QByteArray text = kind == "template"           ? krtfixture::largeTemplateTextOfSize(size, false, &lines)
                            : kind == "template_formats" ? krtfixture::largeTemplateTextOfSize(size, true, &lines)
                            : kind == "container"        ? krtfixture::largeContainerText(size)
                            : kind == "container_formats" ? krtfixture::largeContainerText(size, true, &lines)
                            : kind == "container_list"   ? krtfixture::largeContainerListText(size)
                            : kind == "bundle"           ? krtfixture::largeBundleText(size, false, &lines)
                            : kind == "bundle_formats"   ? krtfixture::largeBundleText(size, true, &lines)
                            : kind == "bundle_records"   ? krtfixture::largeRecordsBundleText(size, &lines)
                            : kind == "fee"              ? feeText(size, &lines)
                                                         : settingsText(size);
    if (kind == "container" || kind == "container_list")
        lines = text.count("<Page>");
    madeCount()[key] = lines;
    madeDigest()[key] = QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
    const QString path = folder().filePath(QString::fromStdString(key) + QStringLiteral(".xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return files[key] = path;
}

// The reader's file of that size cut at 60 % of its length, as a copy broken off part-way leaves it.
const QString &cutFileOf(const char *reader, int mb)
{
    static std::map<std::string, QString> files;
    const std::string key = std::string(reader) + std::to_string(mb);
    auto found = files.find(key);
    if (found != files.end())
        return found->second;
    QFile whole(fileOf(reader, mb));
    whole.open(QIODevice::ReadOnly);
    const QByteArray text = whole.read(whole.size() * 6 / 10);
    const QString path = folder().filePath(QString::fromStdString(key) + QStringLiteral("-cut.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return files[key] = path;
}

void writeCounters(benchmark::State &state, const QString &path, const benchmem::ChildCost &cost)
{
    const double mb = double(QFileInfo(path).size()) / 1048576.0;
    state.counters["peak_MB"] = cost.peakMB;
    state.counters["x_size"] = cost.peakMB / mb;
    state.counters["file_MB"] = mb;
    state.counters["cpu_s"] = cost.cpuSeconds;
    // A child that ended before it measured (a crash, an exit) reports nothing: no figure to show.
    if (cost.peakMB < 0 || cost.cpuSeconds < 0)
        state.SkipWithError("the child's peak and time were not measured");
}

void report(benchmark::State &state, const QString &path, const std::function<void()> &work)
{
    benchmem::ChildCost cost;
    for (auto _ : state) {
        // A refused file raises; its cost counts all the same.
        cost = benchmem::costInChild([&work] {
            try {
                work();
            } catch (...) {
            }
        });
        state.SetIterationTime(cost.seconds);
    }
    writeCounters(state, path, cost);
}

QString answerFile() { return folder().filePath(QStringLiteral("answer.txt")); }

// The child's answer, written where the parent finds it.
void answer(const QByteArray &text)
{
    QFile f(answerFile());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

// What a load answered, or its refusal's message, written for the parent to read.
void answerOf(const std::function<QByteArray()> &work)
{
    QByteArray text;
    try {
        text = work();
    } catch (const KVNException &e) {
        text = "refused: " + e.message().toUtf8();
    }
    answer(text);
}

QByteArray writtenAnswer()
{
    QFile f(answerFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no answer>");
}

// As report, and the child's answer, as `reading` reads it, must be the expected one: a reader
// that reads less is no faster reader.
void reportChecked(benchmark::State &state, const QString &path, const std::function<QByteArray()> &work,
                   const QByteArray &expected,
                   const std::function<QByteArray(const QByteArray &)> &reading = [](const QByteArray &a) { return a; })
{
    QFile::remove(answerFile());
    report(state, path, [&work] { answerOf(work); });
    const QByteArray got = reading(writtenAnswer());
    if (!got.startsWith(expected)) {
        std::fprintf(stderr, "%s: the reader answered \"%s\", not \"%s\"\n", qPrintable(path),
                     got.left(200).constData(), expected.constData());
        state.SkipWithError("the reader's answer is not what the file holds");
    }
}


// Every detail cell's value, row by row, as a digest.
QByteArray cellsDigest(CKRTDesignMatrix *grid)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->colCount(); ++c)
            hash.addData(grid->designCellObj(c, r)->valueExpr().toUtf8() + '\n');
    return "cells " + QByteArray::number(qint64(grid->rowCount()) * grid->colCount()) + " digest " + hash.result().toHex();
}

// What the template was made to hold: 60 cells a row, cell (c, r) "=Orders.Amount<c> * <r>".
QByteArray madeCellsDigest(int rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 60; ++c)
            hash.addData("=Orders.Amount" + QByteArray::number(c) + " * " + QByteArray::number(r) + '\n');
    return "cells " + QByteArray::number(60LL * rows) + " digest " + hash.result().toHex();
}

void BM_template(benchmark::State &state)
{
    const QString path = fileOf("template", int(state.range(0)));
    const int rows = madeCountOf("template", int(state.range(0)));
    reportChecked(
        state, path,
        [&] {
            CKRTMetaData t;
            t.loadFromFile(path);
            return cellsDigest(t.detailBandObj()->designMatrixObj());
        },
        // A grid of more cells than a file may ask for is refused, after the whole file is read.
        60LL * rows > 1048576 ? QByteArray("refused: ") : madeCellsDigest(rows));
}

// What the formats template was made to hold: the template's cells, cell (c, r) with its own
// bold format of font colour 60 r + c and no other item, "<value>|<item>|<item>|..." a line (every
// format item in order, the colour's and boldness's set, the others empty), as a digest.
QByteArray madeFormatCellsHash(int rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 60; ++c) {
            QByteArray line = "=Orders.Amount" + QByteArray::number(c) + " * " + QByteArray::number(r);
            for (int item = ftAllowRePrint; item <= ftVertAlignment; ++item)
                line += '|' + (item == ftFontColor ? QByteArray::number(60 * r + c) : item == ftFontIsBold ? QByteArray("True") : QByteArray());
            hash.addData(line + '\n');
        }
    return hash.result().toHex();
}

// The same cells as the saved text holds them: each detail cell's value and every attribute of
// its format, by name ("<value>|FontColor=\"<60 r + c>\" FontIsBold=\"True\"" a line).
QByteArray madeSavedFormatsHash(int rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 60; ++c)
            hash.addData("=Orders.Amount" + QByteArray::number(c) + " * " + QByteArray::number(r) + "|FontColor=\"" +
                         QByteArray::number(60 * r + c) + "\" FontIsBold=\"True\"\n");
    return hash.result().toHex();
}

QByteArray madeFormatCellsDigest(int rows, int formats)
{
    return "formats " + QByteArray::number(formats) + " cells " + QByteArray::number(60LL * rows) + " digest " +
           madeFormatCellsHash(rows);
}

// Every cell's own format is in the pool and on its cell.
void BM_template_formats(benchmark::State &state)
{
    const QString path = fileOf("template_formats", int(state.range(0)));
    const int rows = madeCountOf("template_formats", int(state.range(0)));
    const int last = 60 * rows - 1;
    reportChecked(
        state, path,
        [&] {
            CKRTMetaData t;
            t.loadFromFile(path);
            CKRTDesignMatrix *grid = t.detailBandObj()->designMatrixObj();
            QCryptographicHash hash(QCryptographicHash::Sha1);
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->colCount(); ++c) {
                    CKRTDesignCell *cell = grid->designCellObj(c, r);
                    QByteArray line = cell->valueExpr().toUtf8();
                    for (int item = ftAllowRePrint; item <= ftVertAlignment; ++item)
                        line += '|' + cell->exprFormatObj()->expr(KRTFormatType(item)).toUtf8();
                    hash.addData(line + '\n');
                }
            return "formats " + QByteArray::number(t.exprFormatPool()->count()) + " cells " +
                   QByteArray::number(qint64(grid->rowCount()) * grid->colCount()) + " digest " + hash.result().toHex();
        },
        madeFormatCellsDigest(rows, last + 2));
}

// A format's attributes by name, whatever order they are written in.
QByteArray formatText(const QXmlStreamAttributes &attributes)
{
    QStringList pairs;
    for (const QXmlStreamAttribute &a : attributes)
        pairs << a.qualifiedName().toString() + QStringLiteral("=\"") + a.value().toString() + QLatin1Char('"');
    pairs.sort();
    return pairs.join(QLatin1Char(' ')).toUtf8();
}

// A template file as a second reader sees it: the count of formats, the formats of the page bands'
// cells, and every detail cell's value with its format's font colour and boldness (a cell names its
// format by its place in the list, from 1).
struct TemplateFormats {
    int formats = 0;
    QByteArray bands;
    qint64 cells = 0;
    QByteArray digest;
    QByteArray error;
};

TemplateFormats templateFormats(const QByteArray &text)
{
    QXmlStreamReader r(text);
    QVector<QXmlStreamAttributes> formats;
    QVector<QXmlStreamAttributes> cells;
    QVector<QXmlStreamAttributes> bandCells;
    bool detail = false;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (r.name() == QLatin1String("Detail"))
                detail = true;
            else if (r.name() == QLatin1String("CellFormat"))
                formats << r.attributes();
            else if (r.name() == QLatin1String("Cell"))
                (detail ? cells : bandCells) << r.attributes();
        } else if (token == QXmlStreamReader::EndElement && r.name() == QLatin1String("Detail")) {
            detail = false;
        }
    }
    TemplateFormats answer;
    if (r.hasError()) {
        answer.error = "not well-formed: " + r.errorString().toUtf8();
        return answer;
    }
    const auto formatOf = [&formats](const QXmlStreamAttributes &cell) {
        const int at = cell.value(QLatin1String("CellFormat")).toInt() - 1;
        return at >= 0 && at < formats.size() ? formats[at] : QXmlStreamAttributes();
    };
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QXmlStreamAttributes &cell : cells) {
        const QXmlStreamAttributes format = formatOf(cell);
        hash.addData(cell.value(QLatin1String("Value")).toUtf8() + '|' + formatText(format) + '\n');
    }
    QCryptographicHash bands(QCryptographicHash::Sha1);
    for (const QXmlStreamAttributes &cell : bandCells)
        bands.addData(formatText(formatOf(cell)) + '\n');
    answer.formats = formats.size();
    answer.bands = QByteArray::number(bandCells.size()) + ' ' + bands.result().toHex();
    answer.cells = cells.size();
    answer.digest = hash.result().toHex();
    return answer;
}

QByteArray templateFormatsText(const TemplateFormats &t)
{
    if (!t.error.isEmpty())
        return t.error;
    return "formats " + QByteArray::number(t.formats) + " bands " + t.bands + " cells " + QByteArray::number(t.cells) +
           " digest " + t.digest;
}

// Saving a template of many distinct formats, read once here: each child saves it and answers the
// saved text, which a stream reader reads apart from the engine: every cell must keep its own
// format. "us_per_format" stays the same from 5 to 20 MB while the save grows linearly, and the
// peak over the file's size is the reader's bound.
void BM_template_formats_save(benchmark::State &state)
{
    const int mb = int(state.range(0));
    const QString path = fileOf("template_formats", mb);
    const int rows = madeCountOf("template_formats", mb);
    const auto t = std::make_unique<CKRTMetaData>();
    t->loadFromFile(path);
    // As made: cell (c, r)'s own format, after the one the page bands' cells share, whose cells
    // must keep it.
    QFile made(path);
    made.open(QIODevice::ReadOnly);
    TemplateFormats expected = templateFormats(made.readAll());
    expected.formats = 60 * rows + 1;
    expected.cells = 60LL * rows;
    expected.digest = madeSavedFormatsHash(rows);
    reportChecked(state, path, [&] { return t->fileBytes(); }, templateFormatsText(expected),
                  [](const QByteArray &saved) { return templateFormatsText(templateFormats(saved)); });
    state.counters["us_per_format"] = state.counters["cpu_s"] * 1e6 / (60.0 * rows + 1);
}

void BM_container_formats(benchmark::State &state)
{
    const QString path = fileOf("container_formats", int(state.range(0)));
    const int formats = madeCountOf("container_formats", int(state.range(0)));
    reportChecked(
        state, path,
        [&] {
            KComPtr<CKRTPageContainer> c(new CKRTPageContainer);
            c->loadFromFile(path);
            // Each format's font, back colour, margins and lines, in the list's order.
            QCryptographicHash hash(QCryptographicHash::Sha1);
            IKRTCellFormats *list = c->cellFormats();
            for (int i = 0; i < list->count(); ++i) {
                IKRTCellFormat *f = list->items(i);
                hash.addData(QByteArray::number(f->fontColor()) + (f->fontIsBold() ? "|bold|" : "||") +
                             f->fontName().toUtf8() + '|' + QByteArray::number(f->fontSize()) + '|' +
                             QByteArray::number(f->backColor()) + '|' + QByteArray::number(f->leftMargin()) + ' ' +
                             QByteArray::number(f->rightMargin()) + ' ' + QByteArray::number(f->topMargin()) + ' ' +
                             QByteArray::number(f->bottomMargin()) + '|' + QByteArray::number(f->leftLineWidth()) +
                             ' ' + QByteArray::number(f->rightLineWidth()) + ' ' +
                             QByteArray::number(f->topLineWidth()) + ' ' + QByteArray::number(f->bottomLineWidth()) +
                             '\n');
            }
            return "formats " + QByteArray::number(list->count()) + " digest " + hash.result().toHex();
        },
        [formats] {
            // As the file was made: the shared format (no colour: black; not bold), then the cell's
            // own, bold, of font colour 0, 1, 2, ...; each in 宋体 9 on white, margins 2, lines 1.
            // The file writes a colour as 0x00BBGGRR; it is held opaque, as 0xFFRRGGBB.
            const QByteArray rest = "|\xE5\xAE\x8B\xE4\xBD\x93|9|4294967295|2 2 2 2|1 1 1 1\n";
            QCryptographicHash hash(QCryptographicHash::Sha1);
            hash.addData("4278190080||" + rest.mid(1));
            for (uint32_t n = 0; n + 1 < uint32_t(formats); ++n)
                hash.addData(QByteArray::number(0xFF000000u | (n & 0xFFu) << 16 | (n & 0xFF00u) | (n >> 16 & 0xFFu)) +
                             "|bold" + rest);
            return "formats " + QByteArray::number(formats) + " digest " + hash.result().toHex();
        }());
}

// Every page's grids and every cell's value, as a digest.
QByteArray pagesDigest(int pages, const std::function<IKRTPage *(int)> &pageAt)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int p = 0; p < pages; ++p) {
        IKRTPage *page = pageAt(p);
        hash.addData("page " + QByteArray::number(page->gridCount()) + '\n');
        for (int g = 0; g < page->gridCount(); ++g) {
            IKRTPrevMatrix *grid = page->grids(g);
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->colCount(); ++c)
                    hash.addData(grid->cells(c, r)->value().toUtf8() + '\n');
        }
    }
    return "pages " + QByteArray::number(pages) + " digest " + hash.result().toHex();
}

// What the container was made to hold: pages of one grid of 12 rows by 6, cell (c, r) 10 r + c.
QByteArray madePagesDigest(int pages)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int p = 0; p < pages; ++p) {
        hash.addData("page 1\n");
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 6; ++c)
                hash.addData(QByteArray::number(r * 10 + c) + '\n');
    }
    return "pages " + QByteArray::number(pages) + " digest " + hash.result().toHex();
}

// A container of `kind` loaded, every page read through pageAt(container, index).
template <class Container, class PageAt>
void reportPagesLoaded(benchmark::State &state, const char *kind, PageAt pageAt)
{
    const QString path = fileOf(kind, int(state.range(0)));
    reportChecked(
        state, path,
        [&] {
            KComPtr<Container> c(new Container);
            c->loadFromFile(path);
            return pagesDigest(c->pageCount(), [&](int p) { return pageAt(*c, p); });
        },
        madePagesDigest(madeCountOf(kind, int(state.range(0)))));
}

void BM_container_list(benchmark::State &state)
{
    reportPagesLoaded<CKRTPageContainers>(state, "container_list",
                                          [](CKRTPageContainers &c, int p) { return c.pageByIndex(p); });
}

void BM_container(benchmark::State &state)
{
    reportPagesLoaded<CKRTPageContainer>(state, "container", [](CKRTPageContainer &c, int p) { return c.pages(p); });
}

// Above the settings' cap: refused, with nothing kept.
void BM_settings(benchmark::State &state)
{
    const QString path = fileOf("settings", int(state.range(0)));
    reportChecked(
        state, path,
        [&] {
            QString reason;
            if (!KUV::KUVMgr::parseUnitConfigXMLFile(path, false, &reason))
                return "refused: " + reason.toUtf8();
            return "configs " + QByteArray::number(KUV::KUVMgr::curUseUnitConfigContainer()->size());
        },
        "refused: ");
}

QByteArray flagText(bool value) { return value ? "1" : "0"; }

// Every value the settings hold, a line each in the file's order, as a count and a digest.
QByteArray settingsDigest()
{
    using namespace KUV;
    static const char *const switchNames[] = {"UseProjectSetting", "SuppressTrail0", "Suppress0Feet",
                                              "ShowPlusSymbolForPosValue", "UseDigitGroup", "SuppressSpace"};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto line = [&hash](const QStringList &fields) { hash.addData(fields.join(QLatin1Char('|')).toUtf8() + '\n'); };
    const QList<KConfig *> &configs = *KUV::KUVMgr::curUseUnitConfigContainer();
    for (const KConfig *config : configs) {
        line({"Config", config->getDescription(), QString::number(config->getOrderIndex())});
        for (const KMeasure *m : *config->measureContainer()) {
            line({"Measurement", m->getExampleValue(), QString::number(m->getClassifyCode()), m->getDescription(),
                  QString::number(m->getOrderIndex()), QString::number(m->getDefUnitIndex()),
                  QString::number(m->getCurUnitIndex())});
            for (const KUnit *u : *m->unitContainer()) {
                line({"Unit", QString::number(u->getUnitIdentifyCode()), u->getDescription(),
                      QString::number(u->getOrderIndex()), u->getDefUnitSymbolWhenNone(), u->getUnitParserClassName(),
                      QString::number(u->getDefRoundIndex()), QString::number(u->getCurRoundIndex()),
                      QString::number(u->getDefUnitSymbolIndex()), QString::number(u->getCurUnitSymbolIndex())});
                for (const KRound *round : *u->roundContainer())
                    line({"Round", round->description, round->increment, flagText(round->incrementCanEdit),
                          flagText(round->incrementCanVisible), QString::number(round->orderIndex)});
                for (const KUnitSymbol *symbol : *u->unitSymbolContainer())
                    line({"UnitSymbol", symbol->description, QString::number(symbol->orderIndex)});
                const KCheckBoxSetting *switches[] = {u->getUseProjectSetting(), u->getSuppressTrail0(),
                                                      u->getSuppress0Feet(), u->getShowPlusForPosValue(),
                                                      u->getUseDigitGroup(), u->getSuppressSpace()};
                for (int i = 0; i < 6; ++i)
                    line({switchNames[i], flagText(switches[i]->defEnable), flagText(switches[i]->enable),
                          flagText(switches[i]->defChecked), flagText(switches[i]->checked)});
            }
        }
    }
    const QList<KDigitFormat *> &formats = *KUV::KUVMgr::curUseDigitGroupContainer();
    for (const KDigitFormat *format : formats) {
        line({"DigitFormat", QString::number(format->digitFormatIndex), format->decimalFormat,
              format->digitSeparatorFormat, QString::number(format->curDigitGroupIndex)});
        for (const KDigitGroup *group : *format->digitGroups)
            line({"CGroup", group->description, QString::number(group->orderIndex), group->digitGroupParserClassName});
    }
    return "configs " + QByteArray::number(configs.size()) + " current " +
           QByteArray::number(KUV::KUVMgr::getCurConfigIndex()) + " formats " + QByteArray::number(formats.size()) +
           " digest " + hash.result().toHex();
}

// The same lines read from the file by a stream reader of its own: each element's attributes in
// the order written there (the fixture writes them so), a switch's "True" in any case as 1.
QByteArray madeSettingsDigest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&f);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    int configs = 0;
    int formats = 0;
    QByteArray current;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = r.name().toString();
        const QXmlStreamAttributes a = r.attributes();
        QStringList fields{name};
        const auto text = [&a](const char *key) { return a.value(QLatin1String(key)).toString(); };
        const auto flag = [&a](const char *key) {
            return QString::fromLatin1(a.value(QLatin1String(key)).toString().toLower() == QLatin1String("true") ? "1" : "0");
        };
        if (name == QLatin1String("TemplateConfig")) {
            current = text("CurConfigIndex").toUtf8();
            continue;
        }
        if (name == QLatin1String("Config")) {
            ++configs;
            fields << text("Description") << text("OrderIndex");
        } else if (name == QLatin1String("Measurement")) {
            fields << text("ExampleValue") << text("ClassifyCode") << text("Description") << text("OrderIndex")
                   << text("DefUnitIndex") << text("CurUnitIndex");
        } else if (name == QLatin1String("Unit") && a.hasAttribute(QLatin1String("UnitIdentifyCode"))) {
            fields << text("UnitIdentifyCode") << text("Description") << text("OrderIndex")
                   << text("DefUnitSymbolWhenNone") << text("UnitParserClassName") << text("DefRoundIndex")
                   << text("CurRoundIndex") << text("DefUnitSymbolIndex") << text("CurUnitSymbolIndex");
        } else if (name == QLatin1String("Round")) {
            fields << text("Description") << text("Increment") << flag("IncrementCanEdit")
                   << flag("IncrementCanVisible") << text("OrderIndex");
        } else if (name == QLatin1String("UnitSymbol")) {
            fields << text("Description") << text("OrderIndex");
        } else if (a.hasAttribute(QLatin1String("DefEnable"))) {
            fields << flag("DefEnable") << flag("Enable") << flag("DefChecked") << flag("Checked");
        } else if (name == QLatin1String("DigitFormat")) {
            ++formats;
            fields << text("DigitFormatIndex") << text("DecimalFormat") << text("DigitSeparatorFormat");
            // The group's current index stands on the DigitGroup element below.
            r.readNextStartElement();
            fields << r.attributes().value(QLatin1String("CurDigitGroupIndex")).toString();
        } else if (name == QLatin1String("CGroup")) {
            fields << text("Description") << text("OrderIndex") << text("DigitGroupParserClassName");
        } else {
            continue;
        }
        hash.addData(fields.join(QLatin1Char('|')).toUtf8() + '\n');
    }
    return "configs " + QByteArray::number(configs) + " current " + current + " formats " +
           QByteArray::number(formats) + " digest " + hash.result().toHex();
}

// Just below the cap: read whole, every value of every configuration and digit format.
void BM_settings_below_cap(benchmark::State &state)
{
    const QString path = fileOf("settings", int(state.range(0)));
    reportChecked(
        state, path,
        [&] {
            QString reason;
            if (!KUV::KUVMgr::parseUnitConfigXMLFile(path, false, &reason))
                return "refused: " + reason.toUtf8();
            return settingsDigest();
        },
        madeSettingsDigest(path));
}

void BM_bundle_shape(benchmark::State &state, const char *shape)
{
    const QString path = fileOf(shape, int(state.range(0)));
    const long long cells = 60LL * madeCountOf(shape, int(state.range(0)));
    // A template of more cells than a file may ask for is refused, after the whole file is read.
    const bool formats = std::string(shape) == "bundle_formats";
    const int rows = madeCountOf(shape, int(state.range(0)));
    // The pool's count is the template's own; the bundle answers its cells.
    const QByteArray made = formats ? "cells " + QByteArray::number(cells) + " digest " + madeFormatCellsHash(rows)
                                    : madeCellsDigest(rows);
    const QByteArray expected = cells > 1048576 ? QByteArray("refused: ") : made;
    reportChecked(
        state, path,
        [&] {
            CKRTReportBuilder b;
            b.loadFromFile(path);
            KRTDesignMatrix grid = b.metaData().body().designMatrix();
            QCryptographicHash hash(QCryptographicHash::Sha1);
            for (int r = 0; r < grid.rowCount(); ++r)
                for (int c = 0; c < grid.colCount(); ++c) {
                    KRTDesignCell cell = grid.cells(c, r);
                    QByteArray line = cell.valueExpr().toUtf8();
                    if (formats) {
                        KRTCellExprFormat format = cell.exprFormat();
                        for (int item = ftAllowRePrint; item <= ftVertAlignment; ++item)
                            line += '|' + format.expr(KRTFormatType(item)).toUtf8();
                    }
                    hash.addData(line + '\n');
                }
            return "cells " + QByteArray::number(qint64(grid.rowCount()) * grid.colCount()) + " digest " +
                   hash.result().toHex();
        },
        expected);
}

void BM_bundle(benchmark::State &state) { BM_bundle_shape(state, "bundle"); }
void BM_bundle_formats(benchmark::State &state) { BM_bundle_shape(state, "bundle_formats"); }

void BM_bundle_records(benchmark::State &state)
{
    const QString path = fileOf("bundle_records", int(state.range(0)));
    const int records = madeCountOf("bundle_records", int(state.range(0)));
    reportChecked(
        state, path,
        [&] {
            CKRTReportBuilder b;
            b.loadFromFile(path);
            KRTDataSource source = b.dataStore().items(0).dataSource();
            QVector<KRTFieldSchema> fields;
            for (int f = 0; f < source.fieldSchemaCount(); ++f)
                fields << source.fieldSchemas(f);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            for (int r = 0; r < source.recordCount(); ++r) {
                KRTRecord record = source.records(r);
                QByteArray line = QByteArray::number(record.asInteger(fields[0]));
                for (int f = 1; f < fields.size(); ++f)
                    line += '|' + (f % 2 ? record.asString(fields[f]).toUtf8() : QByteArray::number(record.asFloat(fields[f]), 'g', 17));
                hash.addData(line + '\n');
            }
            return "records " + QByteArray::number(source.recordCount()) + " digest " + hash.result().toHex();
        },
        // Record n: n, then 项目1, 0.5, 项目3, 1, 项目5, 1.5, 项目7, 2, 项目9, as each line was written.
        [records] {
            QCryptographicHash hash(QCryptographicHash::Sha1);
            const QByteArray fixed = "|\xE9\xA1\xB9\xE7\x9B\xAE" "1|" + QByteArray::number(0.5, 'g', 17) +
                                     "|\xE9\xA1\xB9\xE7\x9B\xAE" "3|" + QByteArray::number(1.0, 'g', 17) +
                                     "|\xE9\xA1\xB9\xE7\x9B\xAE" "5|" + QByteArray::number(1.5, 'g', 17) +
                                     "|\xE9\xA1\xB9\xE7\x9B\xAE" "7|" + QByteArray::number(2.0, 'g', 17) +
                                     "|\xE9\xA1\xB9\xE7\x9B\xAE" "9\n";
            for (int n = 1; n <= records; ++n)
                hash.addData(QByteArray::number(n) + fixed);
            return "records " + QByteArray::number(records) + " digest " + hash.result().toHex();
        }());
}

// As the tax-reform fee-file loader reads a fee file: a model with commands, parsers built at once.
KTBModel loadFee(const QString &path)
{
    KTBModel model = ktbEngine().createModel(true, KXPEngine());
    model.setDelayBuildParser(false);
    KTBModelPersistent(model).loadFromFile(path, true, true);
    return model;
}

// The model XML through the model's XML file entry, which programs reach through the model's
// persistence interface; false without that interface.
bool loadModelXml(KTBModel &model, const QString &path)
{
    const KIntfPtr<IKTBModelPersistent> persistent = queryIntf<IKTBModelPersistent>(model.intf(), IID_IKTBModelPersistent);
    if (!persistent)
        return false;
    persistent->loadXmlFile(path, false);
    return true;
}

// Every fee line's fields by their types, as a count and a digest; a ratio by all its digits.
QByteArray feeLineText(qint64 id, const QByteArray &sequence, const QByteArray &code, const QByteArray &description,
                       const QByteArray &base, int rateType, double ratio, const QByteArray &remark, bool output)
{
    return QByteArray::number(id) + '|' + sequence + '|' + code + '|' + description + '|' + base + '|' +
           QByteArray::number(rateType) + '|' + QByteArray::number(ratio, 'g', 17) + '|' + remark + '|' +
           (output ? "1" : "0") + '\n';
}

QByteArray feeValuesDigest(const KTBModel &model)
{
    const KTBTable table = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < table.recordCount(); ++r) {
        const KTBRecord x = table.records(r);
        hash.addData(feeLineText(x.asInt64Of(0), x.asStringOf(1).toUtf8(), x.asStringOf(2).toUtf8(),
                                 x.asStringOf(3).toUtf8(), x.asStringOf(4).toUtf8(), x.asIntegerOf(5),
                                 x.isNullOf(6) ? -1.0 : x.asFloatOf(6), x.asStringOf(7).toUtf8(), x.asBooleanOf(8)));
    }
    return "lines " + QByteArray::number(table.recordCount()) + " digest " + hash.result().toHex();
}

// What feeText wrote: line n holds n, 'n+1', 'Fn+1', '费用n+1', 'RGF+CLF', 1, 0.<n+1>, '', 0.
QByteArray madeFeeDigest(int lines)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int n = 0; n < lines; ++n) {
        const QByteArray code = QByteArray::number(n + 1);
        hash.addData(feeLineText(n, code, "F" + code, "\xE8\xB4\xB9\xE7\x94\xA8" + code, "RGF+CLF", 1,
                                 QByteArray("0." + code).toDouble(), "", false));
    }
    return "lines " + QByteArray::number(lines) + " digest " + hash.result().toHex();
}

void BM_fee(benchmark::State &state)
{
    const QString path = fileOf("fee", int(state.range(0)));
    const int lines = madeCountOf("fee", int(state.range(0)));
    reportChecked(
        state, path,
        [&] {
            return feeValuesDigest(loadFee(path));
        },
        madeFeeDigest(lines));
}

// The fee file's model XML through the model's XML file entry.
void BM_modelxml(benchmark::State &state)
{
    const QString path = fileOf("fee", int(state.range(0)));
    const int lines = madeCountOf("fee", int(state.range(0)));
    reportChecked(
        state, path,
        [&] {
            KTBModel model = ktbEngine().createModel(true, KXPEngine());
            if (!loadModelXml(model, path))
                return QByteArray("no persistence interface");
            return feeValuesDigest(model);
        },
        madeFeeDigest(lines));
}

// The options of the model's XML file entry: the document reader forced (model option 2), and
// the simple-data flag; each must read what loadFromFile reads.
enum class XmlOption { Forced, SimpleData };

// Every fee line's values, as a count and a digest: two loads of one file that answer alike
// read the same data.
QByteArray feeLinesDigest(const KTBModel &model)
{
    const KTBTable table = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < table.recordCount(); ++r) {
        const KTBRecord record = table.records(r);
        QByteArray line;
        for (int f = 0; f < record.fieldCount(); ++f)
            line += (record.isNullOf(f) ? QByteArray("<null>") : record.asStringOf(f).toUtf8()) + '|';
        hash.addData(line + '\n');
    }
    return "lines " + QByteArray::number(table.recordCount()) + " digest " + hash.result().toHex();
}

// The answer of a load in a child, outside any measure: the refusal's message when it refuses.
QByteArray answerInChild(const std::function<QByteArray()> &work)
{
    QFile::remove(answerFile());
    benchmem::costInChild([&work] { answerOf(work); });
    return writtenAnswer();
}

QByteArray loadXmlFileWith(XmlOption option, const QString &path)
{
    KTBModel model = ktbEngine().createModel(true, KXPEngine());
    if (option == XmlOption::Forced)
        model.intf()->setOption(QVariant(2), QVariant(true));
    const KIntfPtr<IKTBModelPersistent> persistent = queryIntf<IKTBModelPersistent>(model.intf(), IID_IKTBModelPersistent);
    if (!persistent)
        return QByteArray("no persistence interface");
    persistent->loadXmlFile(path, option == XmlOption::SimpleData);
    return feeLinesDigest(model);
}

// The fee file, whole or cut at 60 %, through the XML file entry with an option; the answer, the
// lines' digest or the refusal, is the one loadFromFile gives for the same file.
void BM_modelxml_option(benchmark::State &state, XmlOption option, bool cut)
{
    const QString path = cut ? cutFileOf("fee", int(state.range(0))) : fileOf("fee", int(state.range(0)));
    const QByteArray expected = answerInChild([&] {
        KTBModel model = ktbEngine().createModel(true, KXPEngine());
        KTBModelPersistent(model).loadFromFile(path);
        return feeLinesDigest(model);
    });
    if (cut != expected.startsWith("refused: ")) {
        std::fprintf(stderr, "%s: loadFromFile answered \"%s\"\n", qPrintable(path), expected.left(200).constData());
        state.SkipWithError("loadFromFile did not read the file as it was made");
        return;
    }
    reportChecked(state, path, [&] { return loadXmlFileWith(option, path); }, expected);
}

void BM_modelxml_forced(benchmark::State &state) { BM_modelxml_option(state, XmlOption::Forced, false); }
void BM_modelxml_simple(benchmark::State &state) { BM_modelxml_option(state, XmlOption::SimpleData, false); }
void BM_modelxml_forced_cut(benchmark::State &state) { BM_modelxml_option(state, XmlOption::Forced, true); }
void BM_modelxml_simple_cut(benchmark::State &state) { BM_modelxml_option(state, XmlOption::SimpleData, true); }

// The file as the stream reader pulls it, every byte into a digest.
class DigestFile : public QFile {
public:
    explicit DigestFile(const QString &path) : QFile(path) {}
    QCryptographicHash hash{QCryptographicHash::Sha1};

protected:
    qint64 readData(char *data, qint64 size) override
    {
        const qint64 n = QFile::readData(data, size);
        if (n > 0)
            hash.addData(data, int(n));
        return n;
    }
};

// A bare stream-reader pass over the file's elements and attributes; its answer is the digest of
// every byte it read and, for a whole file, that it reached the document's end.
QByteArray streamPass(const QString &path)
{
    DigestFile f(path);
    f.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&f);
    long long attributes = 0;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement)
            attributes += r.attributes().size();
    benchmark::DoNotOptimize(attributes);
    const QByteArray end = r.tokenType() == QXmlStreamReader::EndDocument && !r.hasError() ? "end" : "no end";
    return "read " + f.hash.result().toHex() + " " + end;
}

void BM_stream(benchmark::State &state, const char *reader)
{
    const QString path = fileOf(reader, int(state.range(0)));
    reportChecked(state, path, [&] { return streamPass(path); },
                  "read " + madeDigest()[std::string(reader) + std::to_string(state.range(0))] + " end");
}

void BM_stream_template(benchmark::State &state) { BM_stream(state, "template"); }
void BM_stream_container(benchmark::State &state) { BM_stream(state, "container"); }
void BM_stream_settings(benchmark::State &state) { BM_stream(state, "settings"); }
void BM_stream_bundle(benchmark::State &state) { BM_stream(state, "bundle"); }
void BM_stream_fee(benchmark::State &state) { BM_stream(state, "fee"); }
void BM_stream_template_formats(benchmark::State &state) { BM_stream(state, "template_formats"); }
void BM_stream_container_formats(benchmark::State &state) { BM_stream(state, "container_formats"); }
void BM_stream_container_list(benchmark::State &state) { BM_stream(state, "container_list"); }
void BM_stream_bundle_formats(benchmark::State &state) { BM_stream(state, "bundle_formats"); }
void BM_stream_bundle_records(benchmark::State &state) { BM_stream(state, "bundle_records"); }

// Each reader on its file cut at 60 %: refused, with the reason the reader gives for a cut file.
// The same loads as the whole files' lines, their answer the refusal.
void BM_cut(benchmark::State &state, const char *reader)
{
    const int mb = int(state.range(0));
    const std::string kind(reader);
    // The model's XML file entry reads the fee file.
    const QString path = cutFileOf(kind == "modelxml_loadXmlFile" ? "fee" : reader, mb);
    const std::function<void()> load = [&] {
        if (krtfixture::loadReportFile(QString::fromStdString(kind), path))
            return;
        if (kind == "fee") {
            loadFee(path);
        } else if (kind == "modelxml_loadXmlFile") {
            KTBModel model = ktbEngine().createModel(true, KXPEngine());
            loadModelXml(model, path);
        } else {
            QString reason;
            if (!KUV::KUVMgr::parseUnitConfigXMLFile(path, false, &reason))
                throw KVNException(reason);
        }
    };
    reportChecked(
        state, path,
        [&] {
            load();
            return QByteArray("loaded");
        },
        "refused: ");
}

void BM_stream_cut(benchmark::State &state, const char *reader)
{
    const QString path = cutFileOf(std::string(reader) == "modelxml_loadXmlFile" ? "fee" : reader, int(state.range(0)));
    // The cut file's bytes, read apart from the pass: it reads them all and finds no end.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray expected = "read " + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex() + " no end";
    f.close();
    reportChecked(state, path, [&] { return streamPass(path); }, expected);
}

#define KRB_READER(fn, name)                                                                                    \
    BENCHMARK(fn)->Name(name)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()
KRB_READER(BM_template, "engine:template");
KRB_READER(BM_stream_template, "qxmlstream:template");
KRB_READER(BM_template_formats, "engine:template_formats");
KRB_READER(BM_stream_template_formats, "qxmlstream:template_formats");
BENCHMARK(BM_template_formats_save)
    ->Name("engine:template_formats_save")
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
KRB_READER(BM_container, "engine:container");
KRB_READER(BM_stream_container, "qxmlstream:container");
KRB_READER(BM_container_formats, "engine:container_formats");
KRB_READER(BM_stream_container_formats, "qxmlstream:container_formats");
KRB_READER(BM_container_list, "engine:container_list");
KRB_READER(BM_stream_container_list, "qxmlstream:container_list");
KRB_READER(BM_settings, "engine:settings");
KRB_READER(BM_stream_settings, "qxmlstream:settings");
BENCHMARK(BM_settings_below_cap)->Name("engine:settings_below_cap")->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_stream_settings)->Name("qxmlstream:settings_below_cap")->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
KRB_READER(BM_bundle, "engine:bundle");
KRB_READER(BM_stream_bundle, "qxmlstream:bundle");
KRB_READER(BM_bundle_formats, "engine:bundle_formats");
KRB_READER(BM_stream_bundle_formats, "qxmlstream:bundle_formats");
KRB_READER(BM_bundle_records, "engine:bundle_records");
KRB_READER(BM_stream_bundle_records, "qxmlstream:bundle_records");
KRB_READER(BM_fee, "engine:fee");
KRB_READER(BM_modelxml, "engine:modelxml_loadXmlFile");
KRB_READER(BM_stream_fee, "qxmlstream:fee");
KRB_READER(BM_modelxml_forced, "engine:modelxml_loadXmlFile_forced");
KRB_READER(BM_modelxml_simple, "engine:modelxml_loadXmlFile_simple");
KRB_READER(BM_modelxml_forced_cut, "engine:modelxml_loadXmlFile_forced_cut");
KRB_READER(BM_modelxml_simple_cut, "engine:modelxml_loadXmlFile_simple_cut");

#define KRB_CUT(reader)                                                                                         \
    BENCHMARK_CAPTURE(BM_cut, reader, #reader)                                                                  \
        ->Name("engine:" #reader "_cut")                                                                        \
        ->Arg(20)                                                                                               \
        ->Arg(200)                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                         \
        ->Iterations(1)                                                                                         \
        ->UseManualTime();                                                                                      \
    BENCHMARK_CAPTURE(BM_stream_cut, reader, #reader)                                                           \
        ->Name("qxmlstream:" #reader "_cut")                                                                    \
        ->Arg(20)                                                                                               \
        ->Arg(200)                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                         \
        ->Iterations(1)                                                                                         \
        ->UseManualTime()
KRB_CUT(template);
KRB_CUT(template_formats);
KRB_CUT(container);
KRB_CUT(container_formats);
KRB_CUT(container_list);
KRB_CUT(settings);
KRB_CUT(bundle);
KRB_CUT(bundle_formats);
KRB_CUT(bundle_records);
KRB_CUT(fee);
KRB_CUT(modelxml_loadXmlFile);
BENCHMARK_CAPTURE(BM_cut, settings_below_cap, "settings")
    ->Name("engine:settings_below_cap_cut")
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_stream_cut, settings_below_cap, "settings")
    ->Name("qxmlstream:settings_below_cap_cut")
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
