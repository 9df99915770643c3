/*
 * Shows the pages of a report as paper widgets in a scrolling window, and paints them to a printer
 * or other painter. The preview gives pages a slot in one long column, and scrolling picks the
 * slots in view, makes or reuses a paper for them from a small cache, and moves the papers into
 * place by hand. A paper builds one table view per grid of its page. The slots depend on scale,
 * page count and display mode, so a change to these has to run computeSlotSize, buildSlots and
 * relayout in that order. The last class wraps the widget as counted interfaces for a host and
 * answers with defaults once the widget is gone.
 */
#include "krtpreview.h"
#include "ikrttemplate.h"
#include "krtprevmatrix.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

// The cursor pictures live in the library's resources; a static core needs them named.
static void krtInitPreviewResources()
{
    // Runs once, on the first call. The function stands outside the unnamed namespace because
    // Q_INIT_RESOURCE declares an external function and can't be used inside a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(krtpreview);
        return true;
    }();
    (void)done;
}

namespace {

// Option numbers of the report template read by the paper.
constexpr int optionBodyLeftLineWidth = 10;
constexpr int optionBodyLineColor = 15;
constexpr int optionPrintTree = 21;

// The handlers last set on any preview. makeOffscreenPaper falls back to them when its own preview
// has none, so a preview made just for printing still gets its cell values and drawings.
KRTQueryCellValueEvent *g_lastCellValueEvent = nullptr;
KRTVectorDrawEvent *g_lastVectorDrawEvent = nullptr;

// Only the handler that is going is forgotten; if another one was set since, it stays.
void forgetGlobalHandler(KRTQueryCellValueEvent *gone, void *)
{
    if (g_lastCellValueEvent == gone)
        g_lastCellValueEvent = nullptr;
}

struct GlobalHandlerWatch {
    GlobalHandlerWatch() { KRTQueryCellValueEvent::addWatcher(&forgetGlobalHandler, nullptr); }
};

void watchGlobalHandler()
{
    // The local static registers the watcher when the first preview is built and not again,
    // however many previews follow.
    static GlobalHandlerWatch watch;
    (void)watch;
}

// Gives null as soon as one link from container to option is missing. A caller that gets an option
// releases it after reading.
IKRTOption *templateOption(CKRTPageContainer *container, int type)
{
    IKRTMetaData *meta = container ? container->metaData() : nullptr;
    IKRTOptions *options = meta ? meta->options() : nullptr;
    return options ? options->items(KRTOptionType(type)) : nullptr;
}

QCursor pictureCursor(const char *path)
{
    // The resources must be registered before the pixmap is loaded, or the path would find no
    // picture. The hot spot is the middle of the picture: (16, 16) for one of 32 by 32.
    krtInitPreviewResources();
    const QPixmap picture(QString::fromLatin1(path));
    return QCursor(picture, picture.width() / 2, picture.height() / 2);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CKRTPaper

CKRTPaper::CKRTPaper(KRTGridBackground *background, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
    , m_backgroundGuard(background)
{
    resize(0, 0);
    if (m_background)
        connect(m_background, &KRTGridBackground::onDrawBackImageEvent, this, &CKRTPaper::onDrawBackImage);
}

CKRTPaper::~CKRTPaper()
{
    // The views go first, while the paper is still whole. After the constructor the plain
    // background pointer is used only behind a test of the guard; keep to that in new code.
    destroyViews();
    if (m_backgroundGuard)
        disconnect(m_background, nullptr, this, nullptr);
}

void CKRTPaper::setPageContainer(CKRTPageContainer *container)
{
    m_pages.clear();
    if (container)
        m_pages.addAllPagesOfContainer(container);
}

void CKRTPaper::setPageContainers(CKRTPageContainers *containers)
{
    // Only the list is filled here. The paper gets its size and views in setPageIndex, which
    // refuses an index outside the list, so the list has to be filled first.
    m_pages.clear();
    if (containers)
        m_pages.addAllPagesOfList(containers);
}

void CKRTPaper::setCellValueEvent(KRTQueryCellValueEvent *event)
{
    m_cellValueEvent = event;
}

void CKRTPaper::setZoom(int zoom)
{
    // A fixed paper stays at 100 whatever is asked. Otherwise the value is held between 20 and
    // 200, so 250 becomes 200. Nothing on screen changes until applyZoom or setPageIndex uses the
    // new value.
    if (m_fixed100) {
        m_zoom = 100;
        return;
    }
    if (zoom != m_zoom)
        m_zoom = qBound(20, zoom, 200);
}

// Passes the zoom on to the background and the views but leaves the paper's own size alone; the
// preview sets that before it calls here.
void CKRTPaper::applyZoom()
{
    const int z = effectiveZoom();
    if (m_backgroundGuard)
        m_background->setZoom(z);
    // Entries are null where the page had no grid.
    for (KRTTableView *view : m_views)
        if (view) {
            view->setZoom(z);
            view->fitToContents();
        }
}

int CKRTPaper::paperWidth() const
{
    // With a page this is the unscaled width from its settings plus 3; without one, a fixed 794
    // stands in, which marginPosition uses too.
    return m_page ? m_page->pageSetting().paperWidth() + 3 : 794;
}

int CKRTPaper::paperHeight() const
{
    return m_page ? m_page->pageSetting().paperHeight() + 3 : 1122;
}

// Gives the scaled place of one margin line: 0 is left, 1 top, 2 right, 3 bottom, and other values
// give 0. Right and bottom are measured back from the far edge before scaling. Without a page, at
// zoom 50, the right margin is (794 - 50) * 50 / 100 = 372.
int CKRTPaper::marginPosition(int side) const
{
    const double z = effectiveZoom();
    auto at = [z](double v) { return int(std::floor(v * z / 100)); };
    if (!m_page) {
        switch (side) {
        case 0:
        case 1:
            return at(50);
        case 2:
            return at(paperWidth() - 50);
        case 3:
            return at(paperHeight() - 50);
        default:
            return 0;
        }
    }
    CKRTPageSetting &s = m_page->pageSetting();
    switch (side) {
    case 0:
        return at(s.leftMargin());
    case 1:
        return at(s.topMargin());
    case 2:
        return at(paperWidth() - s.rightMargin());
    case 3:
        return at(paperHeight() - s.bottomMargin());
    default:
        return 0;
    }
}

void CKRTPaper::drawMarginMarks(QPainter *painter)
{
    if (!m_page)
        return;
    const int a = marginPosition(0);
    const int b = marginPosition(1);
    const int c = marginPosition(2);
    const int d = marginPosition(3);
    // The marks are two strokes at each corner of the margin box, running outward from it, and
    // they scale with the paper: 25 pixels long at zoom 100, 12 at zoom 50.
    const int L = int(std::floor(effectiveZoom() * 25.0 / 100));
    painter->save();
    painter->setPen(QPen(Qt::gray, 1));
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter->drawLine(a, b, a - L, b);
    painter->drawLine(a, b, a, b - L);
    painter->drawLine(c, b, c + L, b);
    painter->drawLine(c, b, c, b - L);
    painter->drawLine(a, d, a - L, d);
    painter->drawLine(a, d, a, d + L);
    painter->drawLine(c, d, c + L, d);
    painter->drawLine(c, d, c, d + L);
    painter->restore();
}

// Column 0 is a border column: it is made as wide as the thickest left line found in any row, so
// that no line is cut off. The other columns take their width from the grid plus 1, so 80 becomes
// 81, while a column of width 0 stays 0 and remains hidden.
void CKRTPaper::sizeViewColumns(CKRTPrevMatrix *grid, KRTTableView *view)
{
    if (!grid || !view || grid->colCount() == 0)
        return;
    int widest = 0;
    for (int r = 0; r < grid->rowCount(); ++r) {
        widest = qMax(widest, grid->leftLines(r));
        // Row 0 is the border row, and a row without height is not seen, so the cells of neither
        // may widen the column.
        if (r >= 1 && grid->rowHeights(r) > 0)
            if (CKRTPrevCell *cell = grid->cellAt(0, r))
                widest = qMax(widest, int(cell->format().leftLineWidth()));
    }
    view->setColumnWidth(0, widest);
    for (int i = 1; i < grid->colCount(); ++i) {
        const int w = grid->colWidths(i);
        view->setColumnWidth(i, w > 0 ? w + 1 : 0);
    }
}

// The same rule as in sizeViewColumns, turned by a quarter: row 0 takes the thickest top line of
// any column, and a row of height 0 stays at 0 instead of becoming 1.
void CKRTPaper::sizeViewRows(CKRTPrevMatrix *grid, KRTTableView *view)
{
    if (!grid || !view || grid->rowCount() == 0)
        return;
    int thickest = 0;
    for (int c = 0; c < grid->colCount(); ++c) {
        thickest = qMax(thickest, grid->topLines(c));
        if (c >= 1 && grid->colWidths(c) > 0)
            if (CKRTPrevCell *cell = grid->cellAt(c, 0))
                thickest = qMax(thickest, int(cell->format().topLineWidth()));
    }
    view->setRowHeight(0, thickest);
    for (int i = 1; i < grid->rowCount(); ++i) {
        const int h = grid->rowHeights(i);
        view->setRowHeight(i, h >= 1 ? h + 1 : 0);
    }
}

// Chooses the page, sizes the paper and builds its views. Zoom, page list and handlers must be set
// before, because they are used here. An index out of range changes nothing, and neither does the
// present index, so calling again with the same one does not rebuild the views.
void CKRTPaper::setPageIndex(int index)
{
    if (index == m_pageIndex || index < 0 || index >= m_pages.count())
        return;
    m_pageIndex = index;
    m_pageEntry = m_pages.infoAt(index);
    m_page = m_pageEntry ? m_pageEntry->page : nullptr;
    if (!m_page)
        return;
    const int z = effectiveZoom();
    CKRTPageSetting &s = m_page->pageSetting();
    // Sizes come from files: a paper is never larger than a widget can be.
    const float w = float(z) * float(qBound(0, s.paperWidth(), int(maxPaperSide))) / 100.0f;
    const float h = float(z) * float(qBound(0, s.paperHeight(), int(maxPaperSide))) / 100.0f;
    // The size is cut down, not rounded: a setting of 793 at zoom 50 gives 396.5 and so 396.
    resize(int(std::floor(w)), int(std::floor(h)));
    if (m_backgroundGuard) {
        // The entry can't be null here, since m_page was taken from it. The background gets
        // unscaled sizes, and its zoom follows in rebuildViews.
        m_background->setWaterMark(m_pageEntry->container ? m_pageEntry->container->waterMark() : nullptr);
        m_background->setPaperWidth(qBound(0, s.paperWidth(), int(maxPaperSide)) + 5);
        m_background->setPaperHeight(qBound(0, s.paperHeight(), int(maxPaperSide)) + 5);
    }
    rebuildViews(z);
}

// The list is emptied together with the views, so no pointer to a deleted view is left. Null
// entries do no harm to delete.
void CKRTPaper::destroyViews()
{
    for (KRTTableView *view : m_views)
        delete view;
    m_views.clear();
}

// Keeps one entry in m_views for each grid of the page, null where the grid is null, so that an
// index means the same in both. print and the raising at the end rely on this: on a page of three
// grids, 0 and 1 lie over grid 2, the body.
void CKRTPaper::rebuildViews(int zoom)
{
    destroyViews();
    if (m_backgroundGuard)
        m_background->clearViews();
    const int n = m_page->gridCount();
    for (int i = 0; i < n; ++i) {
        CKRTPrevMatrix *grid = m_page->gridAt(i);
        KRTTableView *view = nullptr;
        if (grid) {
            view = new KRTTableView(this);
            if (grid->colCount() >= 1 && grid->rowCount() >= 1) {
                connect(view, &KRTTableView::mousePress, this, &CKRTPaper::mousePress);
                view->installEventFilter(this);
                if (i != 2)
                    view->setGridLineWidthKept(0);
                setupView(grid, view, zoom);
                if (m_backgroundGuard)
                    m_background->addView(view);
                view->show();
                // On a page of three grids the first two lie over the body, so they lose their
                // frame and grid lines, which would otherwise be drawn on top of it. This has to
                // come after setupView, which sets a frame line width from the template.
                if (n == 3 && i < 2) {
                    view->setFrameShape(QFrame::NoFrame);
                    view->setDrawTopAndLeftBorderLine(false);
                    view->setDrawBoundLine(false);
                    view->setShowGrid(false);
                }
                if (!view->verticalHeader()->isHidden()) {
                    if (view->verticalScrollBar()->maximum() > 0)
                        view->verticalScrollBar()->setEnabled(false);
                    view->lower();
                }
            } else {
                // An empty grid shows nothing; without this a paper shown later shows the
                // view at its default place and size, a blank box over the page.
                view->hide();
            }
        }
        // Added even when null, to keep the indexes in step with the grids.
        m_views.push_back(view);
    }
    // Raised once all exist, so that they lie above the body made after them.
    if (n == 3)
        for (int i = 0; i < 2; ++i)
            if (m_views[size_t(i)] && m_views[size_t(i)]->isVisibleTo(this))
                m_views[size_t(i)]->raise();
    if (m_backgroundGuard) {
        m_background->setEnabled(false);
        m_background->setZoom(zoom);
        m_background->setEnabled(true);
    }
}

void CKRTPaper::setupView(CKRTPrevMatrix *grid, KRTTableView *view, int zoom)
{
    view->setMatrix(grid);
    // Place and size come from the grid without zoom; setZoom and fitToContents below bring the
    // view to the paper's scale.
    view->setGeometry(grid->left(), grid->top(), grid->totalSize(0), grid->totalSize(1));
    CKRTPageContainer *container = m_pageEntry ? m_pageEntry->container : nullptr;
    // Each option found is released after it is read. Where one is missing, the view keeps its own
    // setting.
    if (IKRTOption *o = templateOption(container, optionBodyLineColor)) {
        view->setGridLineColor(QColor(QRgb(turnRgb(quint32(o->asInteger())))));
        o->Release();
    }
    if (IKRTOption *o = templateOption(container, optionBodyLeftLineWidth)) {
        view->setFrameLineWidth(o->asInteger());
        o->Release();
    }
    if (IKRTOption *o = templateOption(container, optionPrintTree)) {
        view->setPrintTree(o->asBoolean());
        o->Release();
    }
    // Lets the paper paint the cell's back picture. The slot finds out which view is asking
    // through sender().
    connect(view, &KRTTableView::onAfterDrawCellBackImage, this, &CKRTPaper::onDrawCellBackImage);
    view->setZoom(zoom);
    view->fitToContents();
    view->addQueryCellValueEvent(m_cellValueEvent);
}

void CKRTPaper::mousePressEvent(QMouseEvent *event)
{
    // Accepting the event keeps it from travelling on to the parent widget. Only the left button
    // is announced, and the preview answers it by switching the zoom.
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT mousePress();
}

void CKRTPaper::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    const QRect all = rect();
    // White first, then the background, and the frame last so that neither covers it.
    painter.fillRect(all, Qt::white);
    if (m_backgroundGuard)
        m_background->drawBackground(&painter, all);
    if (!m_noFrame) {
        painter.setPen(QPen(Qt::black, 1));
        // The last pixel of a widget 100 wide is 99, so the frame's far lines lie at size minus 1;
        // drawn at the full size they would fall outside.
        const int w = width() - 1;
        const int h = height() - 1;
        painter.drawLine(0, 0, w, 0);
        painter.drawLine(w, 0, w, h);
        painter.drawLine(w, h, 0, h);
        painter.drawLine(0, h, 0, 0);
    }
}

void CKRTPaper::onDrawBackImage(QPainter *, QRect, QModelIndex) {}

// Works only as a slot: called directly, sender() gives null and nothing is drawn. The index is
// checked against the grid before the cell is fetched.
void CKRTPaper::onDrawCellBackImage(QPainter *painter, const QRect &rect, const QModelIndex &index)
{
    auto *view = qobject_cast<KRTTableView *>(sender());
    CKRTPrevMatrix *grid = view ? view->matrix() : nullptr;
    if (!grid || grid->colCount() < 1 || grid->rowCount() < 1 || !index.isValid())
        return;
    if (index.column() >= grid->colCount() || index.row() >= grid->rowCount())
        return;
    CKRTPrevCell *cell = grid->cellAt(index.column(), index.row());
    if (!cell)
        return;
    // QRect::right() is left plus width minus 1, so 1 is added to pass the true edge: a rectangle
    // at 10 with width 20 has right() 29, and 30 is passed.
    cell->drawBackImage(*painter, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1, effectiveZoom() / 100.0);
    if (cell->dataType() == rdtVectorGraphic && m_vectorDrawHandler)
        m_vectorDrawHandler->draw(painter, rect, QVariant(cell->value().toLatin1()));
}

// ---------------------------------------------------------------------------------------------
// CKRTPreview

CKRTPreview::CKRTPreview(QWidget *parent)
    : QScrollArea(parent)
    , m_containers(new CKRTPageContainers)
    , m_background(new KRTGridBackground(this))
    , m_parent(parent)
{
    krtInitPreviewResources();
    watchGlobalHandler();
    // The handler belongs to the host. This watcher tells the preview when one goes, so that it
    // can drop its pointer; the destructor removes the watcher again.
    KRTQueryCellValueEvent::addWatcher(&CKRTPreview::handlerGone, this);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CKRTPreview::scrollValueChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CKRTPreview::horizontalScrollBarValueChanged);
    // Once, not per paper: each paper's enter and leave reach these through the event filter.
    connect(this, &CKRTPreview::mouseEnter, this, &CKRTPreview::doMouseEnter);
    connect(this, &CKRTPreview::mouseLeave, this, &CKRTPreview::doMouseLeave);
    if (parent) {
        // Lets eventFilter see the parent's first paint, which triggers the first layout.
        parent->installEventFilter(this);
        // A parent may take part by declaring these slots. Its class is not known here, so the
        // slots are looked up by their signature and connected by name; without the lookup Qt
        // would print a warning for a parent that lacks them.
        const QMetaObject *meta = parent->metaObject();
        if (meta->indexOfSlot("curPageIndex(int)") >= 0)
            connect(this, SIGNAL(curPageIndex(int)), parent, SLOT(curPageIndex(int)));
        if (meta->indexOfSlot("curZoomScale(int)") >= 0)
            connect(this, SIGNAL(curZoomScale(int)), parent, SLOT(curZoomScale(int)));
    }
    m_pageIndex = 0;
    computeSlotSize();
}

CKRTPreview::~CKRTPreview()
{
    // Must be done before the object goes, or a handler dying later would call handlerGone with a
    // dead context.
    KRTQueryCellValueEvent::removeWatcher(&CKRTPreview::handlerGone, this);
    if (m_parent) {
        m_parent->removeEventFilter(this);
        disconnect(this, nullptr, m_parent, nullptr);
    }
    destroyAllPapers();
}

// Static, because the watcher takes a plain function and hands the preview back as context. The
// cached papers hold the same pointer and have to drop it too. A handler that is not the present
// one changes nothing.
void CKRTPreview::handlerGone(KRTQueryCellValueEvent *gone, void *context)
{
    auto *self = static_cast<CKRTPreview *>(context);
    if (self->m_cellValueEvent == gone) {
        self->m_cellValueEvent = nullptr;
        for (CKRTPaper *paper : qAsConst(self->m_cache))
            paper->setCellValueEvent(nullptr);
    }
}

KRTQueryCellValueEvent *CKRTPreview::lastCellValueEvent() { return g_lastCellValueEvent; }
KRTVectorDrawEvent *CKRTPreview::lastVectorDrawEvent() { return g_lastVectorDrawEvent; }

// Tells the host, if it has set this event, and passes the widget's address. The cast to QWidget
// comes before the cast to a number, so that the receiver can turn the number back into a QWidget
// pointer.
void CKRTPreview::notify(IKRTNotifyEvent *event)
{
    if (event)
        event->notify(quintptr(static_cast<QWidget *>(this)));
}

// Looks through the cache only; null means that no paper is held for the page, not that the page
// doesn't exist.
CKRTPaper *CKRTPreview::paperOfPage(int index) const
{
    for (CKRTPaper *paper : m_cache)
        if (paper->pageIndex() == index)
            return paper;
    return nullptr;
}

void CKRTPreview::setAlignValue(int value)
{
    setAlignment(Qt::Alignment(value));
}

// The first page of the first container decides the shape of the slots for the whole document. A
// result of 1 makes them wide; an empty list gives 0, which makes them upright.
int CKRTPreview::firstOrientation()
{
    if (m_containers->count() == 0)
        return 0;
    auto *first = dynamic_cast<CKRTPageContainer *>(m_containers->items(0));
    if (!first || first->pageCount() == 0)
        return 0;
    return int(first->pageAt(0)->pageSetting().orientation());
}

// Gives the upright size at the present scale and screen resolution. At 96 dots per inch and scale
// 100 the width is 96 * 595 / 72 = 793 and the height 96 * 842 / 72 = 1122. buildSlots swaps the
// two when the pages are wide, so it must run afterwards.
void CKRTPreview::computeSlotSize()
{
    const double d = logicalDpiX();
    m_slotWidth = int(m_scale / 100.0 * d * 595 / 72);
    m_slotHeight = int(m_scale / 100.0 * d * 842 / 72);
}

// Sets out one rectangle per page, of which the code here reads only top and bottom; the left and
// right values are not a page's real place. In double display two neighbouring pages share a row
// and so the same top.
void CKRTPreview::buildSlots()
{
    if (firstOrientation() == 1) {
        if (m_slotWidth < m_slotHeight)
            std::swap(m_slotWidth, m_slotHeight);
    } else if (m_slotHeight < m_slotWidth) {
        std::swap(m_slotWidth, m_slotHeight);
    }
    m_slots.clear();
    // Rounded up, so that an odd last page gets its own row: five pages make three rows.
    const int rows = m_doubleDisplay ? (m_pageCount + 1) / 2 : m_pageCount;
    const qint64 total = qint64(rows) * (m_gap + m_slotHeight);
    // Few pages are centred: rows that take 700 in a window 1000 high start at 150. Otherwise the
    // first slot begins one gap below the top.
    const int top0 = total < height() ? int((height() - total) / 2) : m_gap;
    for (int i = 0; i < m_pageCount; ++i) {
        const int row = m_doubleDisplay ? i / 2 : i;
        const int top = top0 + row * (m_slotHeight + m_gap);
        m_slots.append(QRect(QPoint(0, top), QPoint(1999, top + m_slotHeight)));
    }
}

// Sets the scroll range from the number of rows and brings the papers up to date. The slots must
// already fit the present scale and mode.
void CKRTPreview::relayout()
{
    const int rows = m_doubleDisplay ? (m_pageCount + 1) / 2 : m_pageCount;
    QScrollBar *bar = verticalScrollBar();
    // Computed in 64 bits and then bounded, since many rows times a large slot could pass the
    // range of an int. Rows that fit the window give a negative range, which becomes 0.
    const qint64 range = qint64(rows) * (m_gap + m_slotHeight) + m_gap - height();
    bar->setRange(0, int(qBound<qint64>(0, range, INT_MAX)));
    bar->setPageStep(height());
    // Called by hand, because the bar sends valueChanged only when its value really changes, while
    // the papers need placing after each new layout.
    scrollValueChanged(bar->value());
}

void CKRTPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void CKRTPreview::scrollValueChanged(int value)
{
    // While setPageIndex aims beyond the end of the bar, its wanted position counts instead of the
    // bar's value.
    const int v = m_pendingScroll >= 0 ? m_pendingScroll : value;
    updateVisiblePapers(v);
    if (m_containers->count() == 0)
        return;
    const int h = firstOrientation() == 1 ? int(std::floor(794.0 * m_scale / 100)) - 1
                                          : int(std::floor(1122.0 * m_scale / 100));
    const int stride = qMax(1, h + m_gap);
    // Finds the current page from the distance scrolled. With a stride of 1132, position 2264 is
    // page 2, or page 4 in double display, where a stride holds two pages.
    m_pageIndex = m_doubleDisplay ? 2 * v / stride : v / stride;
    // The last page often can't be scrolled to the top of the window, so it counts as current from
    // half a stride before the end. A pending position beyond the end lands here as well, and
    // setPageIndex then puts its own index back.
    if (verticalScrollBar()->maximum() - v < stride / 2)
        m_pageIndex = m_pageCount - 1;
    Q_EMIT curPageIndex(m_pageIndex);
}

void CKRTPreview::horizontalScrollBarValueChanged(int)
{
    placeVisiblePapers();
}

// Decides which pages are in view, makes sure that they have papers, hides the other papers and
// places the visible ones. The cache is kept in order of use, with the papers last seen at the
// end.
void CKRTPreview::updateVisiblePapers(int position)
{
    int found = -1;
    if (position >= 0 && !m_slots.isEmpty() && position <= m_slots.last().bottom() + m_gap) {
        // The last slot is the answer if no other matches, as when a few centred pages begin below
        // position 0. A gap belongs to the slot under it, so a position between two pages finds
        // the lower one. Negative positions and those past the last slot find nothing.
        found = m_slots.size() - 1;
        for (int i = 0; i < m_slots.size(); ++i)
            if (position >= m_slots[i].top() - m_gap && position <= m_slots[i].bottom()) {
                found = i;
                break;
            }
    }
    m_visiblePages.clear();
    if (found >= 0) {
        // Only slots near the one found are tested, to spare going through a long report: for slot
        // 20 these are 12 to 27. The test itself is whether a slot crosses the window.
        const int from = found < 9 ? 0 : found - 8;
        const int to = qMin(found + 8, m_slots.size());
        const int viewTop = position;
        const int viewBottom = position + viewport()->height();
        for (int i = from; i < to; ++i)
            if (m_slots[i].bottom() >= viewTop && m_slots[i].top() < viewBottom)
                m_visiblePages.append(i);
    }
    // Makes room before new papers are built, dropping up to four from the front, which were in
    // view longest ago. Should a visible page be among them, the loop below builds it again.
    if (m_cache.size() + m_visiblePages.size() > maxCachedPapers)
        for (int k = 0; k < 4 && !m_cache.isEmpty(); ++k)
            destroyPaper(m_cache.takeFirst());
    for (int page : qAsConst(m_visiblePages)) {
        if (CKRTPaper *paper = paperOfPage(page)) {
            // Moving the paper to the end marks it as just used and keeps it from being dropped
            // early.
            m_cache.removeOne(paper);
            m_cache.append(paper);
        } else if (CKRTPaper *made = makePaper(page)) {
            m_cache.append(made);
        }
    }
    // Papers out of view are hidden but kept, so that scrolling back doesn't have to rebuild their
    // views.
    for (CKRTPaper *paper : qAsConst(m_cache))
        if (!m_visiblePages.contains(paper->pageIndex()))
            paper->hide();
    placeVisiblePapers();
}

// Moves the papers within the viewport by hand, taking the scroll offsets off their slot
// positions. Changing the horizontal range can change that bar's value, which calls this method
// again through horizontalScrollBarValueChanged, so the list of visible pages must not be altered
// here.
void CKRTPreview::placeVisiblePapers()
{
    const int W = viewport()->width();
    const int s = horizontalScrollBar()->value();
    const int vpos = verticalScrollBar()->value();
    for (int page : qAsConst(m_visiblePages)) {
        CKRTPaper *paper = paperOfPage(page);
        if (!paper || page >= m_slots.size())
            continue;
        const int y = m_slots[page].top() - vpos;
        const int p = paper->width();
        int x = 0;
        if (!m_doubleDisplay) {
            // Centres a single page. In a window 1000 wide a paper of 800 starts at 100. One of
            // 1200 would start at -100, so it is put at the left edge instead and the bar gets the
            // missing 200 as its range.
            x = W / 2 - p / 2 - s;
            if (x < 0) {
                x = -s;
                horizontalScrollBar()->setRange(0, qMax(0, p - W));
            } else {
                horizontalScrollBar()->setRange(0, 0);
            }
        } else if (page % 2 == 0) {
            // Even pages lie left of the middle. With a window of 2000, papers of 800 and a gap of
            // 10, the left one starts at 1000 - 800 - 10 = 190.
            x = W / 2 - p - m_gap - s;
            if (x < 0) {
                x = -s;
                horizontalScrollBar()->setRange(0, qMax(0, 2 * p - W));
            } else {
                // Both pages fit: no range left over from a larger zoom.
                horizontalScrollBar()->setRange(0, 0);
            }
        } else {
            // Odd pages start at the middle when the left page and the gap fit before it. In a
            // window 1000 wide they don't, so the page follows directly after the left one, at 810
            // for papers of 800 and a gap of 10.
            x = p + m_gap - 1 + s < W / 2 ? W / 2 - s : p + m_gap - s;
        }
        horizontalScrollBar()->setPageStep(W);
        paper->move(x, y);
        paper->show();
    }
}

// Builds the paper for one page as a child of the viewport. List, handlers and zoom go in before
// setPageIndex, which sizes the paper and hands the cell handler to its views. The caller puts the
// paper in the cache, and eventFilter treats as papers only those found there.
CKRTPaper *CKRTPreview::makePaper(int pageIndex)
{
    auto *paper = new CKRTPaper(m_background, viewport());
    paper->setPageContainers(m_containers);
    paper->setRebuildHook(this);
    paper->setZoomHook(this);
    paper->setCellValueEvent(m_cellValueEvent);
    paper->setVectorDrawHandler(m_vectorDrawHandler);
    connect(paper, &CKRTPaper::mousePress, this, &CKRTPreview::doMousePress);
    paper->setZoom(m_scale);
    paper->show();
    paper->setPageIndex(pageIndex);
    paper->installEventFilter(this);
    return paper;
}

void CKRTPreview::destroyPaper(CKRTPaper *paper)
{
    // A paper may be destroyed from inside its own mouse press.
    paper->removeEventFilter(this);
    paper->disconnect(this);
    paper->hide();
    // Deletion waits for the event loop. Until then the paper is hidden and cut off from the
    // preview, so it can't call back into it.
    paper->deleteLater();
}

void CKRTPreview::destroyAllPapers()
{
    // The lists are emptied before the papers go, so that anything hiding a paper sets off finds
    // none of them in the cache.
    const QList<CKRTPaper *> all = m_cache;
    m_cache.clear();
    m_visiblePages.clear();
    for (CKRTPaper *paper : all)
        destroyPaper(paper);
}

// Builds a paper for printing or for a host, outside the cache. It is a child of the preview,
// placed far off the screen but shown, since print tells an empty grid's view by its being hidden.
// The caller should delete it when done; otherwise it lives until the preview goes.
CKRTPaper *CKRTPreview::makeOffscreenPaper(int pageIndex)
{
    auto *paper = new CKRTPaper(m_background, this);
    paper->setPageContainers(m_containers);
    paper->setCellValueEvent(m_cellValueEvent ? m_cellValueEvent : g_lastCellValueEvent);
    paper->setVectorDrawHandler(m_vectorDrawHandler ? m_vectorDrawHandler : g_lastVectorDrawEvent);
    paper->setZoom(m_scale);
    paper->move(-10000, -10000);
    paper->show();
    paper->setPageIndex(pageIndex);
    return paper;
}

void CKRTPreview::print(QPainter *painter, int pageIndex)
{
    if (!painter)
        return;
    // Made anew for this one page and deleted on return. It takes the preview's present scale, so
    // the output has that scale as well.
    std::unique_ptr<CKRTPaper> paper(makeOffscreenPaper(pageIndex));
    const std::vector<KRTTableView *> &views = paper->views();
    // From last to first, so that the body, at index 2, is painted before the two grids that lie
    // over it on screen.
    for (int i = int(views.size()) - 1; i >= 0; --i) {
        KRTTableView *view = views[size_t(i)];
        // The view of an empty grid stays hidden and prints nothing.
        if (!view || view->isHidden())
            continue;
        painter->save();
        painter->translate(view->pos());
        // Only the view's children are drawn, without its window background. The paper is not
        // rendered, so its white fill, background and frame don't reach the painter from here.
        view->render(painter, QPoint(), QRegion(view->rect()), QWidget::DrawChildren);
        if (i == 2) {
            const QRect r = view->rect();
            painter->setPen(QPen(view->gridLineColor(), 1));
            painter->setBrush(Qt::NoBrush);
            // drawRect covers one pixel more than the given width, so a view 100 wide gets its
            // outline from 0 to 98, inside its own area.
            painter->drawRect(r.adjusted(0, 0, -2, -2));
            // Whitens a strip below the body. The grids 0 and 1 are painted later and are not
            // wiped by it.
            painter->fillRect(QRect(r.left(), r.bottom() + 1, r.width() - 2, 150), Qt::white);
        }
        painter->restore();
    }
}

// Drops the papers and goes back to page 0 and a layout of one by one. Containers and slots stay,
// so the next layout or scroll builds papers again.
void CKRTPreview::clear()
{
    m_layOutCols = m_layOutRows = 1;
    m_pageIndex = 0;
    destroyAllPapers();
    notify(m_onPageChanged);
}

void CKRTPreview::preview()
{
    {
        // Recursive, and no host code runs under it: a handler may call back into the preview.
        QMutexLocker locker(&m_lock);
        m_slots.clear();
        // Slots, scrolling and paging work with this stored count, so a change in the containers
        // shows only after another call of preview.
        m_pageCount = m_containers->pageCount();
        computeSlotSize();
        buildSlots();
        relayout();
    }
    notify(m_onPageChanged);
    notify(m_onPreview);
}

int CKRTPreview::pageStride() const
{
    // The cast is needed because firstOrientation isn't const; it only reads. The height must
    // match the one in scrollValueChanged, or the page jumped to and the page reported would drift
    // apart.
    const int h = const_cast<CKRTPreview *>(this)->firstOrientation() == 1 ? int(std::floor(794.0 * m_scale / 100)) - 1
                                                                            : int(std::floor(1122.0 * m_scale / 100));
    return h + m_gap;
}

// Jumps to a page, after holding the index within the document; without pages it becomes 0. The
// new index is stored before the host is told, so that its handler already reads the new page.
void CKRTPreview::setPageIndex(int index)
{
    index = qBound(0, index, qMax(0, m_pageCount - 1));
    QScrollBar *bar = verticalScrollBar();
    if (index != m_pageIndex) {
        m_pageIndex = index;
        notify(m_onPageChanged);
        const qint64 stride = pageStride();
        // In double display two pages share a stride: with a stride of 1132, page 4 lies at 1132 *
        // 4 / 2 = 2264.
        const qint64 pos = index == 0 ? 0 : (m_doubleDisplay ? stride * index / 2 : stride * index);
        const int at = int(qBound<qint64>(0, pos, INT_MAX));
        if (at > bar->maximum()) {
            // The page starts beyond the end of the bar. Its position is kept aside for
            // scrollValueChanged, which would otherwise see the bar's cut-off value. If the bar
            // already stands at its end, setValue would send no signal, so the slot is called
            // directly. The pending value must be reset afterwards, or later scrolling would be
            // ignored.
            m_pendingScroll = at;
            if (bar->value() == bar->maximum())
                scrollValueChanged(bar->value());
            else
                bar->setValue(at);
            m_pendingScroll = -1;
        } else if (bar->value() == at) {
            scrollValueChanged(at);
        } else {
            bar->setValue(at);
        }
        // Scrolling worked out an index of its own and may have chosen the last page; the one
        // asked for wins.
        m_pageIndex = index;
    } else if (index == 0) {
        // Already on page 0, but it may be scrolled down a little, so go back to its top.
        bar->setValue(0);
    }
}

void CKRTPreview::pageFirst()
{
    if (m_pageIndex != 0)
        setPageIndex(0);
}

void CKRTPreview::pagePre()
{
    const int c = m_pageIndex;
    // Double display moves by a pair, and stays put when fewer than two pages lie before this one.
    if (m_doubleDisplay) {
        if (c >= 2)
            setPageIndex(c - 2);
    } else if (c != 0) {
        setPageIndex(c - 1);
    }
}

void CKRTPreview::pageNext()
{
    const int c = m_pageIndex;
    const int N = m_pageCount;
    // With five pages in double display, page 2 goes on to 4, and pages 3 and 4 stay. In single
    // display without pages, 1 is asked for and setPageIndex brings it back to 0.
    if (m_doubleDisplay) {
        if (c < N - 2)
            setPageIndex(c + 2);
    } else if (c + 1 != N) {
        setPageIndex(c + 1);
    }
}

void CKRTPreview::pageUp()
{
    const int c = m_pageIndex;
    if (c == 0)
        return;
    // Moves by one layout full of pages: two columns and three rows make 6, so page 4 goes back to
    // 0.
    const int n = m_layOutCols * m_layOutRows;
    const int target = c - n;
    setPageIndex(target <= 0 ? 0 : target);
}

void CKRTPreview::pageDown()
{
    const int n = m_layOutCols * m_layOutRows;
    const int target = m_pageIndex + n;
    if (target > m_pageCount - 1)
        pageLast();
    else
        setPageIndex(target);
}

// Goes to the first page of the last group, not to the last page itself. With ten pages in groups
// of four that is 8, and with eight pages it is 4. Nothing happens when the group starting at the
// current page already reaches the end.
void CKRTPreview::pageLast()
{
    const int n = qMax(1, m_layOutCols * m_layOutRows);
    const int c = m_pageIndex;
    const int N = m_pageCount;
    if (c + n >= N)
        return;
    const int target = N % n != 0 ? N - N % n : N - n;
    if (c != target)
        setPageIndex(target);
}

// Takes the largest unscaled width and height among the cached papers, separately. With an empty
// cache both are -1.
void CKRTPreview::takePageSizeFromPapers()
{
    int w = -1;
    int h = -1;
    for (CKRTPaper *paper : qAsConst(m_cache)) {
        w = qMax(w, paper->paperWidth());
        h = qMax(h, paper->paperHeight());
    }
    m_pageWidth = w;
    m_pageHeight = h;
}

// Works out a scale in percent for a kind of zoom without applying it; the callers hold it between
// 20 and 200. The page sizes must be fresh from takePageSizeFromPapers.
int CKRTPreview::zoomValue(int type) const
{
    const int W = width();
    const int H = height();
    // Share of the space in percent: a window of 850 leaves 800, which is 100 for a page 800 wide
    // and 50 for one of 1600. A size of 0 gives the present scale instead of a division by zero.
    auto fit = [](int space, int size, int otherwise) { return size == 0 ? otherwise : int(qint64(space) * 100 / size); };
    const int fitWidth = fit(W - 50, m_pageWidth, m_scale);
    switch (type) {
    case 1:
        return int(std::floor(m_scale * 1.25));
    case 2:
        return int(std::floor(m_scale * 0.8));
    case 3:
        return fitWidth;
    case 4:
        return qMin(fitWidth, fit(H - 50, m_pageHeight, m_scale));
    case 5:
        // Fits the whole layout, with 18 added to each page's width and 15 to its height; the
        // tighter direction decides.
        return qMin(fit(W - 50, (m_pageWidth + 18) * m_layOutCols, m_scale),
                    fit(H - 50, (m_pageHeight + 15) * m_layOutRows, m_scale));
    case 6:
        return m_rememberedScale;
    default:
        return m_scale;
    }
}

void CKRTPreview::zoom(int type)
{
    takePageSizeFromPapers();
    m_scale = qBound(20, zoomValue(type), 200);
    applyZoom();
}

void CKRTPreview::setLayOuts(int cols, int rows)
{
    // A count of zero or less leaves the former one in place, so one direction can be changed
    // alone.
    if (cols > 0)
        m_layOutCols = cols;
    if (rows > 0)
        m_layOutRows = rows;
    takePageSizeFromPapers();
    m_scale = qBound(20, zoomValue(5), 200);
    applyZoom();
}

void CKRTPreview::applyZoom()
{
    // Remembers the last scale below 100, to which doMousePress returns from 100. Larger scales
    // are not remembered.
    if (m_scale != m_rememberedScale && m_scale < 100)
        m_rememberedScale = m_scale;
    takePageSizeFromPapers();
    // The cached papers are resized where they are instead of being rebuilt. They all take the
    // largest page size found, and are all shown; relayout then hides those out of view.
    for (CKRTPaper *paper : qAsConst(m_cache)) {
        paper->setFixedSize(qMax(0, int(std::floor(double(m_pageWidth) * m_scale / 100))),
                            qMax(0, int(std::floor(double(m_pageHeight) * m_scale / 100))));
        paper->setZoom(m_scale);
        paper->applyZoom();
        paper->show();
    }
    computeSlotSize();
    buildSlots();
    relayout();
    notify(m_onScaleChanged);
}

// Drops the papers so that relayout builds new ones at the new scale. Unlike applyZoom it neither
// tells the host nor remembers the scale.
void CKRTPreview::setScale(int scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    computeSlotSize();
    buildSlots();
    destroyAllPapers();
    relayout();
}

void CKRTPreview::setDoubleDisplay(bool on)
{
    m_doubleDisplay = on;
    // The papers go before the slots change, and relayout builds those the new arrangement shows.
    destroyAllPapers();
    buildSlots();
    relayout();
}

void CKRTPreview::setFitWidthForDoubleDisplay(int width)
{
    if (m_slotWidth > 0)
        setScale(width * 100 / m_slotWidth);
}

void CKRTPreview::addCellValueEvent(KRTQueryCellValueEvent *event)
{
    m_cellValueEvent = event;
    // Views got their handler when they were built, so the ones that exist have to be given the
    // new one as well.
    for (CKRTPaper *paper : qAsConst(m_cache)) {
        paper->setCellValueEvent(event);
        for (KRTTableView *view : paper->views())
            if (view)
                view->addQueryCellValueEvent(event);
    }
    g_lastCellValueEvent = event;
}

void CKRTPreview::addVectorDrawEvent(KRTVectorDrawEvent *event)
{
    m_vectorDrawHandler = event;
    // The views need no update here: the paper itself calls this handler when it draws a cell.
    for (CKRTPaper *paper : qAsConst(m_cache))
        paper->setVectorDrawHandler(event);
    g_lastVectorDrawEvent = event;
}

void CKRTPreview::doMouseEnter()
{
    setCursor(pictureCursor(m_scale >= 100 ? ":/shrink.png" : ":/magnify.png"));
}

void CKRTPreview::doMouseLeave()
{
    setCursor(Qt::ArrowCursor);
}

// Switches between 100 and the remembered scale. Any scale other than 100, such as 150, goes to
// 100 first. setScale drops the papers, including the one whose press is being handled, which is
// why they are deleted later and not at once.
void CKRTPreview::doMousePress()
{
    if (m_scale == 100) {
        setScale(m_rememberedScale);
        setCursor(pictureCursor(":/magnify.png"));
    } else {
        setScale(100);
        setCursor(pictureCursor(":/shrink.png"));
    }
    Q_EMIT curZoomScale(m_scale);
}

bool CKRTPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Papers outside the cache, such as those made for printing, are not handled here. Enter,
    // leave and wheel end here; the wheel goes to the preview, so that turning it over a paper
    // scrolls the document.
    if (auto *paper = qobject_cast<CKRTPaper *>(watched); paper && m_cache.contains(paper)) {
        switch (event->type()) {
        case QEvent::Enter:
            Q_EMIT mouseEnter();
            return true;
        case QEvent::Leave:
            Q_EMIT mouseLeave();
            return true;
        case QEvent::Wheel:
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        default:
            break;
        }
    }
    // Lays out once, at the first paint of the parent after the containers have something in them.
    // The paint itself is passed on.
    if (watched == m_parent && event->type() == QEvent::Paint && m_needsFirstLayout && m_containers->count() > 0) {
        buildSlots();
        relayout();
        m_needsFirstLayout = false;
    }
    return QScrollArea::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// CKRTPreviewImpl

// Counted on its own and pointing back at the preview without a reference; the preview cuts the
// link when it goes, and a container that outlives it then tells nobody.
class CKRTPreviewImpl::PaperSource : public KInterfaceObject, public IKRTAllocNewPaperEvent {
public:
    explicit PaperSource(CKRTPreviewImpl *owner) : m_owner(owner) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void allocNewPaper(IKRTPageContainer *container) override
    {
        if (m_owner)
            m_owner->allocNewPaper(container);
    }
    void orphan() { m_owner = nullptr; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override
    {
        if (iid != IID_IKRTAllocNewPaperEvent)
            return KInterfaceObject::_QueryInterface(iid, out);
        *out = static_cast<IKRTAllocNewPaperEvent *>(this);
        // The reference belongs to the caller, who has to release it.
        AddRef();
        return S_OK;
    }

private:
    CKRTPreviewImpl *m_owner;
};

CKRTPreviewImpl::CKRTPreviewImpl(QWidget *parent)
    : m_widget(new CKRTPreview(parent)), m_paperSource(new PaperSource(this))
{
    // A reference of our own, given back in the destructor, so the source lives at least as long
    // as this object.
    m_paperSource->AddRef();
    m_widget->setAlignValue(5);
}

CKRTPreviewImpl::~CKRTPreviewImpl()
{
    // The link is cut before the release, because a container may still hold the source and call
    // it later.
    m_paperSource->orphan();
    m_paperSource->Release();
    // Null if the parent window has already deleted the widget, and deleting null does nothing.
    delete m_widget.data();
}

HRESULT CKRTPreviewImpl::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPreview) {
        *out = static_cast<IKRTPreview *>(this);
    } else if (iid == IID_IKRTPreview2) {
        *out = static_cast<IKRTPreview2 *>(this);
    } else if (iid == IID_IKRTDesignHook) {
        *out = static_cast<IKRTDesignHook *>(this);
    } else if (iid == IID_IKRTAllocNewPaperEvent) {
        *out = static_cast<IKRTAllocNewPaperEvent *>(m_paperSource);
        // This interface is answered by a separate object with its own count, so that count is
        // raised and not the one of this object; hence the early return.
        m_paperSource->AddRef();
        return S_OK;
    } else {
        return KInterfaceObject::_QueryInterface(iid, out);
    }
    AddRef();
    return S_OK;
}

// Every operation does nothing once the widget went with its parent window.
#define KRT_PREVIEW_OR(value)                                                                                          \
    CKRTPreview *w = m_widget.data();                                                                                  \
    if (!w)                                                                                                            \
    return value

KRTAlign CKRTPreviewImpl::align() { return KRTAlign(5); }
bool CKRTPreviewImpl::firstPage()
{
    // The macro declares w and returns the given value if the widget is gone, so it has to stand
    // before any use of w. Methods without a result leave the argument empty.
    KRT_PREVIEW_OR(true);
    return w->pageIndex() <= 0;
}
int32_t CKRTPreviewImpl::height()
{
    KRT_PREVIEW_OR(0);
    return w->height();
}
bool CKRTPreviewImpl::lastPage()
{
    KRT_PREVIEW_OR(true);
    // Compares with the containers' count at this moment, not with the count stored by preview().
    return w->pageIndex() + 1 == w->containers()->pageCount();
}
int32_t CKRTPreviewImpl::layOutCols()
{
    KRT_PREVIEW_OR(1);
    return w->layOutCols();
}
int32_t CKRTPreviewImpl::layOutRows()
{
    KRT_PREVIEW_OR(1);
    return w->layOutRows();
}
IKRTNotifyEvent *CKRTPreviewImpl::onPageChanged()
{
    KRT_PREVIEW_OR(nullptr);
    return w->onPageChanged();
}
IKRTNotifyEvent *CKRTPreviewImpl::onPreview()
{
    KRT_PREVIEW_OR(nullptr);
    return w->onPreview();
}
IKRTNotifyEvent *CKRTPreviewImpl::onScaleChanged()
{
    KRT_PREVIEW_OR(nullptr);
    return w->onScaleChanged();
}
// The caller takes a reference, as from every interface the engine hands out.
IKRTPageContainers *CKRTPreviewImpl::pageContainers()
{
    KRT_PREVIEW_OR(nullptr);
    CKRTPageContainers *list = w->containers();
    if (list)
        list->AddRef();
    return list;
}
int32_t CKRTPreviewImpl::pageIndex()
{
    KRT_PREVIEW_OR(-1);
    return w->pageIndex();
}
quintptr CKRTPreviewImpl::parentWindow()
{
    KRT_PREVIEW_OR(0);
    return quintptr(w->parentWidget());
}
quintptr CKRTPreviewImpl::toWidget() { return quintptr(static_cast<QWidget *>(m_widget.data())); }
quintptr CKRTPreviewImpl::paper(int32_t index)
{
    KRT_PREVIEW_OR(0);
    // Each call makes a new paper, and the host gets its address as a number. It remains a child
    // of the preview and goes with it if the host has not deleted it before.
    return quintptr(static_cast<QWidget *>(w->makeOffscreenPaper(index)));
}
int32_t CKRTPreviewImpl::scale()
{
    KRT_PREVIEW_OR(100);
    return w->scale();
}
int32_t CKRTPreviewImpl::width()
{
    KRT_PREVIEW_OR(0);
    return w->width();
}
void CKRTPreviewImpl::setAlign(KRTAlign value)
{
    KRT_PREVIEW_OR();
    w->setAlignValue(int(value));
}
void CKRTPreviewImpl::setHeight(int32_t h)
{
    KRT_PREVIEW_OR();
    w->resize(w->width(), h);
}
void CKRTPreviewImpl::setOnPageChanged(IKRTNotifyEvent *e)
{
    KRT_PREVIEW_OR();
    w->setOnPageChanged(e);
}
void CKRTPreviewImpl::setOnPreview(IKRTNotifyEvent *e)
{
    KRT_PREVIEW_OR();
    w->setOnPreview(e);
}
void CKRTPreviewImpl::setOnScaleChanged(IKRTNotifyEvent *e)
{
    KRT_PREVIEW_OR();
    w->setOnScaleChanged(e);
}
void CKRTPreviewImpl::setPageIndex(int32_t index)
{
    KRT_PREVIEW_OR();
    w->setPageIndex(index);
}
void CKRTPreviewImpl::setParentWindow(quintptr handle)
{
    KRT_PREVIEW_OR();
    // The handle must be the address of a QWidget. Qt hides a widget when its parent changes, so
    // it has to be shown again afterwards.
    w->setParent(reinterpret_cast<QWidget *>(handle));
}
void CKRTPreviewImpl::setScale(int32_t s)
{
    KRT_PREVIEW_OR();
    w->setScale(s);
}
void CKRTPreviewImpl::setWidth(int32_t width)
{
    KRT_PREVIEW_OR();
    w->resize(width, w->height());
    if (width != 0)
        w->reapplyZoom();
}
void CKRTPreviewImpl::print(QPainter *painter, int32_t pageIndex)
{
    KRT_PREVIEW_OR();
    w->print(painter, pageIndex);
}
void CKRTPreviewImpl::pageFirst()
{
    KRT_PREVIEW_OR();
    w->pageFirst();
}
void CKRTPreviewImpl::pageLast()
{
    KRT_PREVIEW_OR();
    w->pageLast();
}
void CKRTPreviewImpl::pageUp()
{
    KRT_PREVIEW_OR();
    w->pageUp();
}
void CKRTPreviewImpl::pageDown()
{
    KRT_PREVIEW_OR();
    w->pageDown();
}
void CKRTPreviewImpl::pageNext()
{
    KRT_PREVIEW_OR();
    w->pageNext();
}
void CKRTPreviewImpl::pagePre()
{
    KRT_PREVIEW_OR();
    w->pagePre();
}
void CKRTPreviewImpl::clear()
{
    KRT_PREVIEW_OR();
    w->clear();
}
void CKRTPreviewImpl::preview()
{
    KRT_PREVIEW_OR();
    w->preview();
}
void CKRTPreviewImpl::zoom(KRTZoomType type)
{
    KRT_PREVIEW_OR();
    w->zoom(int(type));
}
void CKRTPreviewImpl::zoomTo(uint16_t s)
{
    KRT_PREVIEW_OR();
    w->setScale(s);
}
void CKRTPreviewImpl::setLayOuts(int32_t cols, int32_t rows)
{
    KRT_PREVIEW_OR();
    w->setLayOuts(cols, rows);
}
void CKRTPreviewImpl::addCellValueEvent(KRTQueryCellValueEvent *handler)
{
    KRT_PREVIEW_OR();
    w->addCellValueEvent(handler);
}
void CKRTPreviewImpl::addVectorDrawEvent(KRTVectorDrawEvent *handler)
{
    KRT_PREVIEW_OR();
    w->addVectorDrawEvent(handler);
}
bool CKRTPreviewImpl::doubleDisplay()
{
    KRT_PREVIEW_OR(false);
    return w->doubleDisplay();
}
void CKRTPreviewImpl::setDoubleDispaly(bool on)
{
    KRT_PREVIEW_OR();
    w->setDoubleDisplay(on);
}
void CKRTPreviewImpl::setFitWidthForDoubleDisplay(int32_t width)
{
    KRT_PREVIEW_OR();
    w->setFitWidthForDoubleDisplay(width);
}
IKRTNotifyEvent *CKRTPreviewImpl::onPaperReBuild()
{
    KRT_PREVIEW_OR(nullptr);
    return w->onPaperReBuild();
}
void CKRTPreviewImpl::setOnPaperReBuild(IKRTNotifyEvent *e)
{
    KRT_PREVIEW_OR();
    w->setOnPaperReBuild(e);
}
IKRTNotifyEvent *CKRTPreviewImpl::onDumpReportFile()
{
    KRT_PREVIEW_OR(nullptr);
    return w->onDumpReportFile();
}
void CKRTPreviewImpl::setOnDumpReportFile(IKRTNotifyEvent *e)
{
    KRT_PREVIEW_OR();
    w->setOnDumpReportFile(e);
}
IKRTNotifyEvent *CKRTPreviewImpl::onDesign()
{
    KRT_PREVIEW_OR(nullptr);
    return w->onDesign();
}
void CKRTPreviewImpl::setOnDesign(IKRTNotifyEvent *e)
{
    KRT_PREVIEW_OR();
    w->setOnDesign(e);
}

void CKRTPreviewImpl::allocNewPaper(IKRTPageContainer *container)
{
    KRT_PREVIEW_OR();
    CKRTPageContainers *list = w->containers();
    // A listed container was refilled: shown again as it is, for adding it and dropping the first
    // would show it twice and lose another one. A new one replaces the first; an empty list
    // keeps it rather than losing it.
    bool listed = false;
    // Compared by address, so the same container is recognised even when its pages have changed.
    for (int i = 0; i < list->count() && !listed; ++i)
        listed = list->items(i) == container;
    if (!listed) {
        // Read before adding, since the count is above zero afterwards in any case. A list with A
        // that gets B holds both for a moment, and then A is deleted.
        const bool replaces = list->count() > 0;
        list->add(container);
        if (replaces)
            list->Delete(0);
    }
    // Needed in both cases: it counts the pages again, lays them out and tells the host.
    w->preview();
}

#undef KRT_PREVIEW_OR
