// The report workbook export of 500,000 cells (two pages of 50,000 rows of 5 columns: numbers
// and texts, one sheet each as a sheet ends at row 65534), against libxlsxwriter writing the same cells with one format; and PDF pages per second,
// against QPdfWriter drawing the pages' pictures, painted by the benchmark itself from the pages'
// cells apart from the engine's painter. Each pair prints its ratio line;
// peak_MB is the growth of the peak resident size in a fresh child process, whose workbook is
// read back as every timed one's is.
// report_pdf: the Orders report over 20,000 orders paged once, its pages to PDF against
// QPdfWriter drawing the same pictures; report_export: the whole export (the run, then the PDF)
// against the run alone. What each timed run wrote is checked after its timing: every cell of
// both sides' workbooks at its address against the cells written, and of both sides' PDFs the
// page count, every page's size and each page as poppler renders it, the same on both sides (the
// engine's painter against the benchmark's, so an edit of the painter shows); the
// export's PDF must hold the pages its run made.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "benchworkbook.h"
#include "krtcomptr.h"
#include "krtdatastore.h"
#include "krtmetadata.h"
#include "krtorderslinesreport.h"
#include "krtpagebuilder.h"
#include "krtparameters.h"
#include "krtexport.h"
#include "krtpagecontainer.h"
#include <QGuiApplication>
#include <QMap>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QVector>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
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

std::string wrongWorkbookCells(const QString &book);

// The peak of a workbook written in a child: measured, and of a child that wrote the whole
// workbook (its cells read back as every timed one's are). A writer may stream, so no least size
// bounds it from below.
void checkPeak(benchmark::State &state, const std::string &side, const QString &book, const benchmem::ChildCost &cost)
{
    state.counters["peak_MB"] = cost.peakMB;
    if (cost.peakMB < 0)
        state.SkipWithError(("the peak of " + side + " workbook was not measured").c_str());
    const std::string wrong = wrongWorkbookCells(book);
    benchratio::require(wrong.empty(), "workbook: " + side + " measured workbook " + wrong);
}

void BM_EngineWorkbook(benchmark::State &state)
{
    bigContainer();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("engine.xlsx"));
    for (auto _ : state)
        writeWorkbook(path);
    const std::string wrong = wrongWorkbookCells(path);
    benchratio::require(wrong.empty(), "workbook: the engine's workbook " + wrong);
    const QString measured = dir.filePath(QStringLiteral("engine-measured.xlsx"));
    checkPeak(state, "the engine's", measured, benchmem::costInChild([&] { writeWorkbook(measured); }));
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
    const std::string wrong = wrongWorkbookCells(QString::fromUtf8(path));
    benchratio::require(wrong.empty(), "workbook: xlsxwriter's workbook " + wrong);
    const QByteArray measured = dir.filePath(QStringLiteral("peer-measured.xlsx")).toUtf8();
    checkPeak(state, "xlsxwriter's", QString::fromUtf8(measured), benchmem::costInChild([&] { peerWorkbook(x, measured); }));
}

using benchbook::columnName;
using benchbook::sheetCells;

// What the workbook must hold: each page its sheet, the page's cell (c, r) of its rows and
// columns from 1 at column c, row r of the sheet (the first cell at A1), a number as a number;
// no other cell. Empty when it holds that, else the first cell that differs.
std::string wrongWorkbookCells(const QString &book)
{
    const QMap<QString, QString> cells = sheetCells(book);
    int expected = 0;
    for (int n = 0; n < kPages; ++n)
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const QString key = QStringLiteral("%1!%2%3").arg(n + 1).arg(columnName(c)).arg(r + 1);
                const QString text = cellText(c, r);
                const QString want = c % 2 ? QStringLiteral("number ") + QString::number(text.toDouble(), 'g', 15)
                                           : QStringLiteral("text ") + text;
                ++expected;
                if (cells.value(key, QStringLiteral("<empty>")) != want)
                    return "holds at " + key.toStdString() + " [" + cells.value(key, QStringLiteral("<empty>")).toStdString() +
                           "], not [" + want.toStdString() + "]";
            }
    if (cells.size() != expected)
        return "holds " + std::to_string(cells.size()) + " filled cells, not " + std::to_string(expected);
    return std::string();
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

// A page as a reader of the page container draws it, written here apart from the engine's painter
// (so that the peer's PDF holds what the page holds, not what the engine's painter made of it):
// white paper as large as the page and its grids, then each grid's cells from their grid's
// origin, a column or row of no size left out and one pixel between the others, each merged
// area once from its top left cell: its back colour, its text in its font (pixel size of its
// points at 96 dots an inch, bold, italic, underline and strike-out as set) and colour, aligned
// as set and wrapped, inside one pixel left and right and one above and below, then its four
// lines, each of its width along its inner edge. Colours are stored 0x00BBGGRR.
QColor storedColour(uint32_t stored) { return QColor(QRgb(((stored & 0xFF) << 16) | (stored & 0xFF00) | ((stored >> 16) & 0xFF))); }

QImage benchPaintPage(CKRTPageContainer *container, int pageIndex)
{
    CKRTPage *page = container->pageAt(pageIndex);
    int width = page->setting()->paperWidth(), height = page->setting()->paperHeight();
    for (int g = 0; g < page->gridCount(); ++g) {
        CKRTPrevMatrix *grid = page->gridAt(g);
        width = std::max(width, grid->left() + grid->totalSize(0));
        height = std::max(height, grid->top() + grid->totalSize(1));
    }
    QImage image(std::clamp(width, 1, 32000), std::clamp(height, 1, 32000), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int g = 0; g < page->gridCount(); ++g) {
        CKRTPrevMatrix *grid = page->gridAt(g);
        std::vector<int> xs(size_t(grid->colCount()) + 1, 0), ys(size_t(grid->rowCount()) + 1, 0);
        int x = grid->left(), y = grid->top();
        for (int c = 1; c < grid->colCount(); ++c) {
            xs[size_t(c)] = x;
            if (grid->colWidths(c) > 0)
                x += grid->colWidths(c) + 1;
        }
        xs[size_t(grid->colCount())] = x;
        for (int r = 1; r < grid->rowCount(); ++r) {
            ys[size_t(r)] = y;
            if (grid->rowHeights(r) > 0)
                y += grid->rowHeights(r) + 1;
        }
        ys[size_t(grid->rowCount())] = y;
        for (int r = 1; r < grid->rowCount(); ++r)
            for (int c = 1; c < grid->colCount(); ++c) {
                if (grid->colWidths(c) <= 0 || grid->rowHeights(r) <= 0)
                    continue;
                int l, t, right, bottom;
                grid->mergeRect(c, r, l, t, right, bottom);
                if (l != c || t != r)
                    continue;
                const QRect rect(QPoint(xs[size_t(l)], ys[size_t(t)]), QPoint(xs[size_t(right) + 1] - 1, ys[size_t(bottom) + 1] - 1));
                CKRTPrevCell *cell = grid->cellAt(c, r);
                IKRTCellFormat *f = cell->cellFormat();
                p.fillRect(rect, storedColour(f->backColor()));
                QFont font(f->fontName());
                font.setPixelSize(std::max(1, f->fontSize() * 96 / 72));
                font.setBold(f->fontIsBold());
                font.setItalic(f->fontIsItalic());
                font.setUnderline(f->fontIsUnderLine());
                font.setStrikeOut(f->fontIsStrikeOut());
                p.setFont(font);
                p.setPen(storedColour(f->fontColor()));
                const int across[] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
                const int down[] = {Qt::AlignVCenter, Qt::AlignTop, Qt::AlignBottom, Qt::AlignVCenter};
                const int h = int(f->horzAlignment()), v = int(f->vertAlignment());
                p.drawText(rect.adjusted(2, 1, -2, -1),
                           (h >= 0 && h < 4 ? across[h] : Qt::AlignLeft) | (v >= 0 && v < 4 ? down[v] : Qt::AlignVCenter) | Qt::TextWordWrap,
                           cell->value());
                const auto line = [&p](int lineWidth, QPoint a, QPoint b) {
                    if (lineWidth > 0)
                        p.fillRect(QRect(a, b).adjusted(0, 0, a.x() == b.x() ? lineWidth - 1 : 0, a.y() == b.y() ? lineWidth - 1 : 0), Qt::black);
                };
                line(f->leftLineWidth(), rect.topLeft(), rect.bottomLeft());
                line(f->topLineWidth(), rect.topLeft(), rect.topRight());
                line(f->rightLineWidth(), rect.topRight() - QPoint(f->rightLineWidth() - 1, 0), rect.bottomRight() - QPoint(f->rightLineWidth() - 1, 0));
                line(f->bottomLineWidth(), rect.bottomLeft() - QPoint(0, f->bottomLineWidth() - 1),
                     rect.bottomRight() - QPoint(0, f->bottomLineWidth() - 1));
            }
    }
    return image;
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
        const QImage image = benchPaintPage(container, i);
        const double f = qMin(double(painter.viewport().width()) / image.width(), double(painter.viewport().height()) / image.height());
        painter.save();
        painter.scale(f, f);
        painter.drawImage(QPoint(0, 0), image);
        painter.restore();
    }
}

QString pdfOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void checkPdf(const std::string &side, const std::string &caseName, const QString &pdf, int expectedPages);

// The pages of a container to PDF by one side, timed; what the last run wrote is checked after.
void timePdf(benchmark::State &state, const char *side, const char *caseName, CKRTPageContainer *c, int expectedPages,
             void (*write)(CKRTPageContainer *, const QString &))
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(side)));
    for (auto _ : state)
        write(c, path);
    checkPdf(side, caseName, path, expectedPages);
    state.counters["pages_per_s"] = benchmark::Counter(double(c->pageCount()), benchmark::Counter::kIsIterationInvariantRate);
}

// A detail row per order and a group row and a total per city, 49 to a page.
constexpr int kReportPages = (kReportOrders + 5 * 2 + 48) / 49;

void BM_EnginePdf(benchmark::State &state) { timePdf(state, "engine", "pdf", pdfContainer(), kPdfPages, enginePdf); }
// The same page pictures drawn with QPdfWriter alone.
void BM_QPdfWriterPdf(benchmark::State &state) { timePdf(state, "qpdfwriter", "pdf", pdfContainer(), kPdfPages, peerPdf); }
void BM_EngineReportPdf(benchmark::State &state)
{
    timePdf(state, "engine", "report_pdf", reportPages(), kReportPages, enginePdf);
}
void BM_QPdfWriterReportPdf(benchmark::State &state)
{
    timePdf(state, "qpdfwriter", "report_pdf", reportPages(), kReportPages, peerPdf);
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

// A PDF of the expected number of pages, each of them A4 (the pages' paper: 794 x 1123 pixels
// at 96 dots an inch, 210 x 297 mm; the report's paper number 9), else a check fails; the digest of
// its pages as poppler renders them goes to the case, where it must match the other side's.
void checkPdf(const std::string &side, const std::string &caseName, const QString &pdf, int expectedPages)
{
    const std::string label = caseName + ": " + side + "'s PDF";
    const QString info = pdfOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                               QString::number(expectedPages + 1), pdf});
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    const int pages = count.hasMatch() ? count.captured(1).toInt() : -1;
    benchratio::require(pages == expectedPages, label + " has " + std::to_string(pages) + " pages, not " + std::to_string(expectedPages));
    // A4 is 595.276 x 841.890 points.
    QRegularExpressionMatchIterator sizes =
        QRegularExpression(QStringLiteral("Page\\s+(\\d+) size:\\s+([0-9.]+) x ([0-9.]+) pts")).globalMatch(info);
    int sized = 0;
    bool a4 = true;
    while (sizes.hasNext()) {
        const QRegularExpressionMatch m = sizes.next();
        ++sized;
        // The first page of another size is named.
        if (a4)
            a4 = benchratio::require(std::abs(m.captured(2).toDouble() - 595.276) < 0.5 && std::abs(m.captured(3).toDouble() - 841.89) < 0.5,
                                     label + ": page " + m.captured(1).toStdString() + " is " + m.captured(2).toStdString() + " x " +
                                         m.captured(3).toStdString() + " points, not A4");
    }
    benchratio::require(sized == std::min(pages, expectedPages + 1),
                        label + ": " + std::to_string(sized) + " page sizes for " + std::to_string(pages) + " pages");
    const std::vector<std::string> rendered = renderedPages(pdf);
    benchratio::require(int(rendered.size()) == expectedPages,
                        label + ": poppler renders " + std::to_string(rendered.size()) + " pages");
    benchratio::Digest all;
    for (const std::string &page : rendered)
        all.text(page);
    benchratio::agree(side, caseName, all.hex());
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
    // The whole export's file and the run alone hold every page the report makes.
    benchratio::expect("report_export", std::to_string(kReportPages) + " pages");
    return benchratio::main(argc, argv);
}
