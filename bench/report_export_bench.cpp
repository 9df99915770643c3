// The report workbook export of 500,000 cells (two pages of 50,000 rows of 5 columns: numbers
// and texts, one sheet each as a sheet ends at row 65534), against libxlsxwriter writing the same cells with one format; and PDF pages per second,
// against QPdfWriter drawing the same page pictures. Each pair prints its ratio line;
// peak_MB is the growth of the peak resident size in a fresh child process.
// report_pdf: the Orders report over 20,000 orders paged once, its pages to PDF against
// QPdfWriter drawing the same pictures; report_export: the whole export (the run, then the PDF)
// against the run alone. Before the timing both sides' workbooks are compared cell by cell and
// both sides' PDFs page by page as poppler renders them; the export's PDF must hold the pages
// its run made.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "krtcomptr.h"
#include "krtdatastore.h"
#include "krtmetadata.h"
#include "krtorderslinesreport.h"
#include "krtpagebuilder.h"
#include "krtparameters.h"
#include "krtexport.h"
#include "krtpagecontainer.h"
#include <QGuiApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QVector>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>
#include <dlfcn.h>
#include <xlsxwriter.h>

namespace {

constexpr int kRows = 50000;
constexpr int kPages = 2;
constexpr int kCols = 5;
constexpr int kPdfPages = 20;

QString cellText(int col, int row) { return col % 2 ? QString::number(row * 7 + col) : QStringLiteral("item %1").arg(row); }

CKRTPageContainer *bigContainer()
{
    static CKRTPageContainer *c = [] {
        auto *p = new CKRTPageContainer;
        p->AddRef();
        p->setName(QStringLiteral("bench"));
        for (int n = 0; n < kPages; ++n) {
            CKRTPage *page = p->appendPage();
            page->appendGrid()->setColCount(1);
            page->appendGrid()->setColCount(1);
            CKRTPrevMatrix *body = page->appendGrid();
            body->setColCount(kCols + 1);
            body->setRowCount(kRows + 1);
            for (int r = 1; r <= kRows; ++r)
                for (int c = 1; c <= kCols; ++c) {
                    CKRTPrevCell *cell = body->cellAt(c, r);
                    cell->setValue(cellText(c - 1, r - 1));
                    cell->setDataType(c % 2 == 0 ? rdtInteger : rdtString);
                }
        }
        return p;
    }();
    return c;
}

CKRTPageContainer *pdfContainer()
{
    static CKRTPageContainer *c = [] {
        auto *p = new CKRTPageContainer;
        p->AddRef();
        for (int n = 0; n < kPdfPages; ++n) {
            CKRTPage *page = p->appendPage();
            page->pageSetting().setPaperWidth(794);
            page->pageSetting().setPaperHeight(1123);
            page->appendGrid()->setColCount(1);
            page->appendGrid()->setColCount(1);
            CKRTPrevMatrix *body = page->appendGrid();
            body->setLeft(40);
            body->setTop(60);
            body->setColCount(6);
            body->setRowCount(40);
            for (int r = 1; r < 40; ++r)
                for (int col = 1; col < 6; ++col) {
                    body->cellAt(col, r)->setValue(cellText(col, r + n));
                    body->cellAt(col, r)->cellFormat()->setBottomLineWidth(1);
                    body->cellAt(col, r)->cellFormat()->setRightLineWidth(1);
                }
        }
        return p;
    }();
    return c;
}

void writeWorkbook(const QString &path)
{
    CKRTXLSWriter writer(bigContainer(), false);
    writer.setOption(QStringLiteral("ignore"));
    writer.setType(QStringLiteral("new"), CKRTXLSWriter::typeNew);
    if (!writer.execute(path))
        std::abort();
}

void BM_EngineWorkbook(benchmark::State &state)
{
    bigContainer();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("engine.xlsx"));
    for (auto _ : state)
        writeWorkbook(path);
    state.counters["peak_MB"] = benchmem::peakGrowthMB([&] { writeWorkbook(path); });
    state.SetLabel(std::to_string(kPages * kRows * kCols) + " cells");
}

// libxlsxwriter and QuaZip both export the minizip functions; loaded with its own symbols
// first, the peer keeps to its own zip writer.
struct Peer {
    void *lib = dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    template <typename F> F get(const char *name) const { return reinterpret_cast<F>(lib ? dlsym(lib, name) : nullptr); }
    decltype(&workbook_new) workbookNew = get<decltype(&workbook_new)>("workbook_new");
    decltype(&workbook_add_worksheet) addWorksheet = get<decltype(&workbook_add_worksheet)>("workbook_add_worksheet");
    decltype(&workbook_add_format) addFormat = get<decltype(&workbook_add_format)>("workbook_add_format");
    decltype(&workbook_close) workbookClose = get<decltype(&workbook_close)>("workbook_close");
    decltype(&format_set_text_wrap) setWrap = get<decltype(&format_set_text_wrap)>("format_set_text_wrap");
    decltype(&worksheet_write_string) writeString = get<decltype(&worksheet_write_string)>("worksheet_write_string");
    decltype(&worksheet_write_number) writeNumber = get<decltype(&worksheet_write_number)>("worksheet_write_number");
};

void peerWorkbook(const Peer &x, const QByteArray &path)
{
    lxw_workbook *book = x.workbookNew(path.constData());
    lxw_format *f = x.addFormat(book);
    x.setWrap(f);
    for (int n = 0; n < kPages; ++n) {
    lxw_worksheet *sheet = x.addWorksheet(book, n ? "bench2" : "bench");
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const QString text = cellText(c, r);
            if (c % 2)
                x.writeNumber(sheet, lxw_row_t(r), lxw_col_t(c), text.toDouble(), f);
            else
                x.writeString(sheet, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), f);
        }
    }
    x.workbookClose(book);
}

void BM_XlsxwriterWorkbook(benchmark::State &state)
{
    static const Peer x;
    if (!x.lib || !x.writeNumber) {
        state.SkipWithError("libxlsxwriter.so.4 not loadable");
        return;
    }
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("peer.xlsx")).toUtf8();
    for (auto _ : state)
        peerWorkbook(x, path);
    state.counters["peak_MB"] = benchmem::peakGrowthMB([&] { peerWorkbook(x, path); });
}

QByteArray unzipped(const QString &book, const QString &entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, entry});
    unzip.waitForFinished(-1);
    return unzip.readAllStandardOutput();
}

// Every sheet's rows as the texts of their filled cells in order (shared, inline or numbers),
// wherever the writer put the sheet's first cell.
QVector<QVector<QStringList>> sheetRows(const QString &book)
{
    QStringList shared;
    QXmlStreamReader strings(unzipped(book, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("si"))
            shared << strings.readElementText(QXmlStreamReader::IncludeChildElements);
    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), book});
    list.waitForFinished(-1);
    QStringList sheets = QString::fromUtf8(list.readAllStandardOutput())
                             .split(QLatin1Char('\n'))
                             .filter(QRegularExpression(QStringLiteral("^xl/worksheets/sheet[0-9]+\\.xml$")));
    std::sort(sheets.begin(), sheets.end(), [](const QString &a, const QString &b) {
        return QString(a).remove(QRegularExpression(QStringLiteral("\\D"))).toInt() <
               QString(b).remove(QRegularExpression(QStringLiteral("\\D"))).toInt();
    });
    QVector<QVector<QStringList>> out;
    for (const QString &sheet : sheets) {
        QVector<QStringList> rows;
        QXmlStreamReader xml(unzipped(book, sheet));
        QString type;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("row")) {
                rows.append(QStringList());
            } else if (xml.name() == QLatin1String("c")) {
                type = xml.attributes().value(QLatin1String("t")).toString();
            } else if ((xml.name() == QLatin1String("v") || xml.name() == QLatin1String("is")) && !rows.isEmpty()) {
                const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (type == QLatin1String("s"))
                    rows.last() << shared.value(value.toInt());
                else if (type.isEmpty() || type == QLatin1String("n"))
                    rows.last() << QString::number(value.toDouble(), 'g', 15);
                else
                    rows.last() << value;
            }
        }
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const QStringList &r) { return r.isEmpty(); }), rows.end());
        out.append(rows);
    }
    return out;
}

void checkSameWorkbooks()
{
    const Peer x;
    if (!x.lib || !x.writeNumber)
        return; // the peer's benchmark reports it
    QTemporaryDir dir;
    const QString engine = dir.filePath(QStringLiteral("engine.xlsx")), peer = dir.filePath(QStringLiteral("peer.xlsx"));
    writeWorkbook(engine);
    peerWorkbook(x, peer.toUtf8());
    const auto engineSheets = sheetRows(engine), peerSheets = sheetRows(peer);
    int cells = 0;
    for (const auto &sheet : engineSheets)
        for (const QStringList &row : sheet)
            cells += row.size();
    benchratio::require(cells == kPages * kRows * kCols,
                        "workbook: the engine's workbook holds " + std::to_string(cells) + " cells");
    QString first;
    for (int s = 0; first.isEmpty() && s < qMax(engineSheets.size(), peerSheets.size()); ++s)
        for (int r = 0; first.isEmpty() && r < qMax(engineSheets.value(s).size(), peerSheets.value(s).size()); ++r)
            if (engineSheets.value(s).value(r) != peerSheets.value(s).value(r))
                first = QStringLiteral("sheet %1 row %2: engine [%3], xlsxwriter [%4]")
                            .arg(s + 1)
                            .arg(r + 1)
                            .arg(engineSheets.value(s).value(r).join(QLatin1Char('|')),
                                 peerSheets.value(s).value(r).join(QLatin1Char('|')));
    benchratio::require(first.isEmpty(), "workbook: the workbooks hold other cells, first at " + first.toStdString());
}

void BM_EnginePdf(benchmark::State &state)
{
    krtexport::setDesktopOpener([](const QString &) {});
    QTemporaryDir dir;
    const QString text = QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(dir.filePath(QStringLiteral("engine.pdf")));
    for (auto _ : state) {
        CKRTExportContext context(text);
        CKRTPdfWriter writer(pdfContainer(), &context);
        writer.run();
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(kPdfPages), benchmark::Counter::kIsIterationInvariantRate);
}

// The same page pictures drawn with QPdfWriter alone.
void BM_QPdfWriterPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("peer.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setResolution(96);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        for (int i = 0; i < kPdfPages; ++i) {
            if (i)
                writer.newPage();
            const QImage image = krtexport::paintPageStandIn(pdfContainer(), i);
            const double f = qMin(double(painter.viewport().width()) / image.width(), double(painter.viewport().height()) / image.height());
            painter.save();
            painter.scale(f, f);
            painter.drawImage(QPoint(0, 0), image);
            painter.restore();
        }
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(kPdfPages), benchmark::Counter::kIsIterationInvariantRate);
}

constexpr int kReportOrders = 20000;

struct OrdersReport {
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    OrdersReport() { krtfixture::fillOrdersLines(store, kReportOrders, false); }

    // One run of the report into a fresh container.
    KComPtr<CKRTPageContainer> run() const
    {
        KComPtr<CKRTMetaData> meta(new CKRTMetaData(ritTable));
        meta->setXML(krtfixture::ordersLinesReportXml(false, true));
        KComPtr<CKRTPageContainer> container(new CKRTPageContainer);
        KComPtr<CKRTPageBuilder> builder(new CKRTPageBuilder);
        builder->setMetaData(static_cast<IKRTMetaData2 *>(meta));
        builder->setDataStore(store);
        builder->setParameters(parameters);
        builder->setPageContainer(container);
        builder->execute(nullptr);
        return container;
    }
};

OrdersReport &ordersReport()
{
    static OrdersReport *r = new OrdersReport;
    return *r;
}

// The report's pages, run once for the PDF pair.
CKRTPageContainer *reportPages()
{
    static KComPtr<CKRTPageContainer> c = ordersReport().run();
    return c;
}

void enginePdf(CKRTPageContainer *container, const QString &path)
{
    krtexport::setDesktopOpener([](const QString &) {});
    CKRTExportContext context(QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(path));
    CKRTPdfWriter writer(container, &context);
    writer.run();
}

void peerPdf(CKRTPageContainer *container, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    for (int i = 0; i < container->pageCount(); ++i) {
        if (i)
            writer.newPage();
        const QImage image = krtexport::paintPageStandIn(container, i);
        const double f = qMin(double(painter.viewport().width()) / image.width(), double(painter.viewport().height()) / image.height());
        painter.save();
        painter.scale(f, f);
        painter.drawImage(QPoint(0, 0), image);
        painter.restore();
    }
}

void BM_EngineReportPdf(benchmark::State &state)
{
    CKRTPageContainer *c = reportPages();
    QTemporaryDir dir;
    for (auto _ : state)
        enginePdf(c, dir.filePath(QStringLiteral("engine.pdf")));
    state.counters["pages_per_s"] = benchmark::Counter(double(c->pageCount()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_QPdfWriterReportPdf(benchmark::State &state)
{
    CKRTPageContainer *c = reportPages();
    QTemporaryDir dir;
    for (auto _ : state)
        peerPdf(c, dir.filePath(QStringLiteral("peer.pdf")));
    state.counters["pages_per_s"] = benchmark::Counter(double(c->pageCount()), benchmark::Counter::kIsIterationInvariantRate);
}

QString pdfOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void BM_EngineReportExport(benchmark::State &state)
{
    OrdersReport &r = ordersReport();
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        KComPtr<CKRTPageContainer> c = r.run();
        enginePdf(c, dir.filePath(QStringLiteral("export.pdf")));
        pages = c->pageCount();
    }
    state.counters["pages"] = pages;
    // The exported file holds every page the run made.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(pdfOutput(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("export.pdf"))}));
    benchratio::agree("engine", "report_export", std::to_string(m.hasMatch() ? m.captured(1).toInt() : -1) + " pages");
}

void BM_PagingReportExport(benchmark::State &state)
{
    OrdersReport &r = ordersReport();
    int pages = 0;
    for (auto _ : state)
        pages = r.run()->pageCount();
    state.counters["pages"] = pages;
    benchratio::agree("paging", "report_export", std::to_string(pages) + " pages");
}

// A digest of each page of the PDF as poppler renders it (grey, 48 dots an inch): the pages are
// pictures, so they hold no text to compare.
std::vector<std::string> renderedPages(const QString &pdf)
{
    QTemporaryDir dir;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-gray"), pdf,
                                              dir.filePath(QStringLiteral("page"))});
    render.waitForFinished(-1);
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("page-*.pgm")}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return QString(a).remove(QRegularExpression(QStringLiteral("\\D"))).toInt() <
               QString(b).remove(QRegularExpression(QStringLiteral("\\D"))).toInt();
    });
    std::vector<std::string> pages;
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        pages.push_back(benchratio::Digest().bytes(bytes.constData(), size_t(bytes.size())).hex());
    }
    return pages;
}

// Both PDFs of the pages have as many pages as the container, and poppler renders each alike.
void checkSamePdfs(const char *which, CKRTPageContainer *c, int expected)
{
    QTemporaryDir dir;
    const QString engine = dir.filePath(QStringLiteral("engine.pdf")), peer = dir.filePath(QStringLiteral("peer.pdf"));
    enginePdf(c, engine);
    peerPdf(c, peer);
    const auto pages = [&](const QString &path) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfOutput(QStringLiteral("pdfinfo"), {path}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const std::string label = which;
    benchratio::require(c->pageCount() == expected && pages(engine) == expected && pages(peer) == expected,
                        label + ": pages: run " + std::to_string(c->pageCount()) + ", engine PDF " +
                            std::to_string(pages(engine)) + ", peer PDF " + std::to_string(pages(peer)) + ", expected " +
                            std::to_string(expected));
    const std::vector<std::string> enginePages = renderedPages(engine), peerPages = renderedPages(peer);
    benchratio::require(int(enginePages.size()) == expected && int(peerPages.size()) == expected,
                        label + ": rendered pages: engine " + std::to_string(enginePages.size()) + ", peer " +
                            std::to_string(peerPages.size()));
    for (size_t i = 0; i < enginePages.size() && i < peerPages.size(); ++i)
        if (!benchratio::require(enginePages[i] == peerPages[i], label + ": page " + std::to_string(i + 1) + " renders otherwise"))
            break;
}

void checkSameReportPdfs()
{
    // A detail row per order and a group row and a total per city, 49 to a page.
    checkSamePdfs("report_pdf", reportPages(), (kReportOrders + 5 * 2 + 48) / 49);
    checkSamePdfs("pdf", pdfContainer(), kPdfPages);
}

} // namespace

BENCHMARK(BM_EngineWorkbook)->Name("engine:workbook")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxwriterWorkbook)->Name("xlsxwriter:workbook")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePdf)->Name("engine:pdf")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPdfWriterPdf)->Name("qpdfwriter:pdf")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineReportPdf)->Name("engine:report_pdf")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPdfWriterReportPdf)->Name("qpdfwriter:report_pdf")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineReportExport)->Name("engine:report_export")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingReportExport)->Name("paging:report_export")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Row heights follow the font resolution: the report's pages as the run benchmark pages them.
    qputenv("QT_FONT_DPI", "96");
    QGuiApplication app(argc, argv);
    checkSameWorkbooks();
    checkSameReportPdfs();
    return benchratio::main(argc, argv);
}
