// The viewing side of the report widget: navigation, zoom, one or two pages, the pattern view,
// printing and export of the result pages.
#include "krtreportwidget.h"
#include "krtextendtableview.h"
#include "kvncommon/kvncommonfuncs.h"
#include "modal/kmodal.h"
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QStringList>
#include <QVBoxLayout>
#include <memory>

namespace {

// The wrappers hand widgets over as integer handles. A zero handle becomes a null pointer, which
// the callers test before use.
QWidget *viewWidgetOf(quintptr handle) { return reinterpret_cast<QWidget *>(handle); }

// The exporter's keys and values are read in lower case; the path keeps its letters, since file
// names here tell letter case apart.
QString lowerExportText(const QString &text)
{
    // Works on "key=value" pieces split at semicolons: "Path=/Out/A.PDF;Type=PDF" becomes
    // "path=/Out/A.PDF;type=pdf".
    QStringList pieces = text.split(QLatin1Char(';'));
    for (QString &piece : pieces) {
        const int equal = piece.indexOf(QLatin1Char('='));
        // Blanks around the key and its letter case don't matter in this test, so " Path =" also
        // keeps its value as written.
        if (equal >= 0 && piece.left(equal).trimmed().compare(QLatin1String("path"), Qt::CaseInsensitive) == 0)
            piece = piece.left(equal).toLower() + piece.mid(equal);
        else
            piece = piece.toLower();
    }
    return pieces.join(QLatin1Char(';'));
}

} // namespace

// ---- navigation ----

void KRTReportWidget::emitPageState(bool nextFirst)
{
    // Both button states go out either way; the flag only picks the order. Moves towards the end
    // announce canNextPage first, moves towards the start canPrePage first.
    if (nextFirst) {
        Q_EMIT canNextPage(!m_preview.lastPage());
        Q_EMIT canPrePage(!m_preview.firstPage());
    } else {
        Q_EMIT canPrePage(!m_preview.firstPage());
        Q_EMIT canNextPage(!m_preview.lastPage());
    }
    // The preview counts pages from 0, the signal from 1: index 0 is sent as "1".
    Q_EMIT currentPageIndex(intToStr(m_preview.pageIndex() + 1));
}

// Before the first build there is no preview to move: the slots do nothing then.
void KRTReportWidget::prePage()
{
    if (m_preview.isNull())
        return;
    m_preview.pagePre();
    emitPageState(false);
}

void KRTReportWidget::nextPage()
{
    if (m_preview.isNull())
        return;
    m_preview.pageNext();
    emitPageState(true);
}

void KRTReportWidget::firstPage()
{
    if (m_preview.isNull())
        return;
    m_preview.pageFirst();
    emitPageState(false);
}

void KRTReportWidget::lastPage()
{
    if (m_preview.isNull())
        return;
    m_preview.pageLast();
    emitPageState(true);
}

void KRTReportWidget::setPageIndex(QString index)
{
    if (m_preview.isNull())
        return;
    // The text counts from 1, the preview from 0: "3" moves to index 2 and is announced as "3".
    // The fallback given for text that is no number is 1.
    const int page = strToIntDef(index, 1);
    m_preview.setPageIndex(page - 1);
    Q_EMIT canNextPage(!m_preview.lastPage());
    Q_EMIT canPrePage(!m_preview.firstPage());
    Q_EMIT currentPageIndex(intToStr(page));
}

// Announces a page without moving the preview. The number comes from the caller, counted from 0 (4
// is sent as "5"), while the button states are read from the preview.
void KRTReportWidget::curPageIndex(int index)
{
    if (m_preview.isNull())
        return;
    Q_EMIT canPrePage(!m_preview.firstPage());
    Q_EMIT canNextPage(!m_preview.lastPage());
    Q_EMIT currentPageIndex(intToStr(index + 1));
}

void KRTReportWidget::curZoomScale(int scale) { Q_EMIT zoomScale(intToStr(scale)); }

// Without a preview both this and isLastPage answer true, so a host sees no page to go to in
// either direction. The null test must stay first, as it keeps the call off an empty handle.
bool KRTReportWidget::isFirstPage() { return m_preview.isNull() || m_preview.firstPage(); }

bool KRTReportWidget::isLastPage() { return m_preview.isNull() || m_preview.lastPage(); }

// ---- zoom ----

void KRTReportWidget::setZoomScale(QString scale)
{
    if (m_preview.isNull())
        return;
    const int value = strToIntDef(scale, 100);
    m_preview.zoomTo(uint16_t(value));
    Q_EMIT zoomScale(intToStr(value));
}

void KRTReportWidget::zoomTo(uint16_t scale)
{
    if (m_preview.isNull())
        return;
    m_preview.zoomTo(scale);
    Q_EMIT zoomScale(intToStr(scale));
}

void KRTReportWidget::zoomFullPage()
{
    if (m_preview.isNull())
        return;
    // The preview works out the scale for a whole page itself, so the number can be read only
    // after the zoom.
    m_preview.zoom(ztWholePage);
    Q_EMIT zoomScale(intToStr(m_preview.scale()));
}

// Both layouts check for a preview first: before the first build there is none to touch.
void KRTReportWidget::singlePage()
{
    if (m_preview.isNull())
        return;
    // The layout changes before the zoom. The scale is then announced twice: the 100 asked for,
    // then what the preview reports, so listeners end on the preview's own figure.
    m_preview.setDoubleDispaly(false);
    m_preview.zoomTo(100);
    Q_EMIT zoomScale(intToStr(100));
    Q_EMIT zoomScale(intToStr(m_preview.scale()));
}

void KRTReportWidget::doublePage()
{
    if (m_preview.isNull())
        return;
    m_preview.setDoubleDispaly(true);
    m_preview.zoomTo(100);
    Q_EMIT zoomScale(intToStr(100));
    // The width passed on is half of what remains of the widget after 110 is taken off: a widget
    // 1110 wide gives 500. Fitting may change the scale, so it is read again afterwards.
    m_preview.setFitWidthForDoubleDisplay((width() - 110) / 2);
    Q_EMIT zoomScale(intToStr(m_preview.scale()));
}

// ---- pattern view ----

void KRTReportWidget::findPattern(const QString &path)
{
    // Starts from an empty template and reloads it. An opened bundle wins over a new report, and
    // the path argument counts only when neither flag is set.
    m_metaData = KRTMetaData();
    m_findPatternMode = true;
    if (m_openedFromBundle)
        doOpenXrfFile(m_curXrfFile);
    else if (m_isNewReport)
        createMetaData(QString());
    else
        createMetaData(path);
    if (m_pageBuilder.isNull())
        return;
    // The builder needs the reloaded template before initExtendGrid, which expands whatever
    // template the builder holds. The parameters are the template's own, not those the host set.
    m_pageBuilder.setMetaData(m_metaData);
    m_pageBuilder.setParameters(m_metaData.metaParameters());
    if (!m_patternView)
        m_patternView = new KRTExtendTableView(this);
    initExtendGrid();
    // The view is created once and reused, so later calls find it in the layout and don't add it
    // again.
    if (m_layout->indexOf(m_patternView) < 0)
        m_layout->addWidget(m_patternView);
    // The pages are hidden, not destroyed; printPattern shows the same widget again.
    if (!m_preview.isNull())
        if (QWidget *pages = viewWidgetOf(m_preview.toWidget()))
            pages->hide();
    m_patternView->show();
}

void KRTReportWidget::initExtendGrid()
{
    if (!m_patternView || m_pageBuilder.isNull())
        return;
    KRTExtendMatrix matrix;
    m_pageBuilder.extend(matrix);
    // The old grid leaves the view inside setExtendMatrix: its template goes only after that.
    const KRTMetaData previous = m_patternMetaData;
    // Taken from the builder rather than m_metaData, because the builder's template is the one the
    // new cells point into. The old one is released when this method returns.
    m_patternMetaData = m_pageBuilder.metaData();
    m_patternView->setExtendMatrix(matrix, true);
    if (m_metaData.isNull())
        return;
    KRTDesignMatrix design = m_metaData.detailBand().designMatrix();
    // The view's fixed counts are one below the design's: 3 fixed rows in the design give 2 here.
    m_patternView->setFixedRowCount(design.fixedRows() - 1);
    m_patternView->setFixedColCount(design.fixedCols() - 1);
}

// Prepares the pattern view from the builder's current template. Unlike findPattern it reloads
// nothing, leaves the mode flag alone and doesn't hide the pages.
void KRTReportWidget::createExtendView()
{
    if (m_pageBuilder.isNull())
        return;
    if (!m_patternView)
        m_patternView = new KRTExtendTableView(this);
    initExtendGrid();
    if (m_layout->indexOf(m_patternView) < 0)
        m_layout->addWidget(m_patternView);
}

void KRTReportWidget::printPattern()
{
    m_findPatternMode = false;
    if (m_patternView)
        m_patternView->hide();
    if (!m_preview.isNull())
        if (QWidget *pages = viewWidgetOf(m_preview.toWidget()))
            pages->show();
}

// ---- printing ----

void KRTReportWidget::setPrintOrientation(QPrinter::Orientation orientation) { m_printOrientation = orientation; }

void KRTReportWidget::preparePrinter(QPrinter &printer)
{
    // The printer stays on Qt's native format: the system's default printer where one exists,
    // PDF where none does. The dialog lets the user print to a PDF file instead.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // The cast relies on the page setting numbering orientations as Qt does, 0 for portrait and 1
    // for landscape. Without a template the printer keeps its own orientation.
    if (!m_metaData.isNull())
        printer.setPageOrientation(QPageLayout::Orientation(m_metaData.pageSetting().orientation()));
}

void KRTReportWidget::print()
{
    if (m_preview.isNull() || m_pageContainer.isNull())
        return;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    QPrintDialog dialog(&printer, this);
    if (kmodal::runModal(&dialog) == QDialog::Accepted)
        plotPic(&printer, &dialog, false);
}

void KRTReportWidget::printCustomPage()
{
    if (m_preview.isNull() || m_pageContainer.isNull())
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    preparePrinter(printer);
    // Set after preparePrinter; changing the size keeps the orientation chosen there.
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, this);
    if (kmodal::runModal(&dialog) == QDialog::Accepted)
        plotPic(&printer, &dialog, true);
}

void KRTReportWidget::printPreview()
{
    if (m_preview.isNull() || m_pageContainer.isNull())
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    preparePrinter(printer);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewDialog dialog(&printer, this, Qt::WindowFlags());
    // Connected before the dialog runs, since it asks for painting when it opens and again when
    // its settings change. Each request draws the whole report anew.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &KRTReportWidget::printALLPage);
    kmodal::runModal(&dialog);
}

void KRTReportWidget::plotPic(QPrinter *printer, QPrintDialog *printDialog, bool customPage)
{
    if (!printer || m_preview.isNull() || m_pageContainer.isNull())
        return;
    const int count = m_pageContainer.pageCount();
    int from = 1;
    int to = count;
    // The dialog counts pages from 1. The range is cut to the pages that exist: 3 to 15 of 10
    // pages prints 3 to 10.
    if (printDialog && printDialog->printRange() == QAbstractPrintDialog::PageRange) {
        from = qMax(printDialog->fromPage(), 1);
        to = qMin(printDialog->toPage(), count);
    }
    // Catches a report without pages (1 to 0) and a range past the end (12 to 10) before the
    // painter starts a print job.
    if (from > to)
        return;
    QPainter painter;
    if (!painter.begin(printer))
        return;
    for (int page = from; page <= to; ++page) {
        // Beginning the painter already opened the first sheet, so a new one is needed only
        // between pages.
        if (page > from)
            printer->newPage();
        if (customPage) {
            m_preview.print(&painter, page - 1);
            continue;
        }
        // The paper widget belongs to this loop and is deleted at the end of each pass, so the
        // widgets of a long report don't pile up.
        std::unique_ptr<QWidget> paper(viewWidgetOf(m_preview.paper(page - 1)));
        if (!paper)
            continue;
        const QPixmap picture = paper->grab();
        // The picture is stretched over the full sheet in device pixels. The sheet's corner is the
        // painter's origin only while the margins are zero, as preparePrinter sets them.
        painter.drawPixmap(printer->paperRect(QPrinter::DevicePixel).toRect(), picture, picture.rect());
    }
    painter.end();
}

// Draws every page through the preview, with no page range. It serves as the paint slot of the
// print preview dialog, which supplies the printer.
void KRTReportWidget::printALLPage(QPrinter *printer)
{
    if (!printer || m_preview.isNull() || m_pageContainer.isNull())
        return;
    QPainter painter;
    if (!painter.begin(printer))
        return;
    const int count = m_pageContainer.pageCount();
    for (int page = 0; page < count; ++page) {
        if (page > 0)
            printer->newPage();
        m_preview.print(&painter, page);
    }
    painter.end();
}

// ---- export ----

bool KRTReportWidget::exportReport(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    // Drops the exporter of an earlier export, so nothing set on it carries over, even when
    // createExport gives up early.
    m_pageExporter = KRTPageExporter();
    if (!createExport())
        return false;
    // Runs outside createExport's try block, so an exception thrown while writing reaches the
    // caller instead of becoming false.
    m_pageExporter.execute(lowerExportText(fileName));
    return true;
}

bool KRTReportWidget::createExport()
{
    if (m_dataStore.isNull() || m_metaData.isNull() || m_pageContainer.isNull())
        return false;
    // A failure while the exporter is created or filled is reported as false, not thrown.
    try {
        m_pageExporter = m_engine.createPageExporter();
        m_pageExporter.setDataStore(m_dataStore);
        m_pageExporter.setMetaData(m_metaData);
        m_pageExporter.setPageContainer(m_pageContainer);
        m_pageExporter.setParameters(m_metaData.metaParameters());
    } catch (...) {
        return false;
    }
    return true;
}
