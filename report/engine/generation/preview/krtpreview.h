/*
 * Declares the layers between a host and the paged report it shows. CKRTPreviewImpl is the
 * interface object a host holds, and it tracks a CKRTPreview widget through a guarded pointer.
 * CKRTPreview keeps the scale, the current page and a cache of CKRTPaper widgets, and a paper
 * holds the table views of one page. Page index and zoom travel down from host to paper, while
 * mouse and paging notices travel up through Qt signals and IKRTNotifyEvent pointers. Hooks and
 * notify events are stored as bare pointers, so whoever registers one has to keep it alive.
 */
#pragma once
// The preview: result pages as sheets of paper (one table view per grid of a page) in a
// scroll area that pages, zooms, shows one or two pages side by side, and paints single pages
// onto a host's painter for printing.
#include "ikrtengine.h"
#include "kinterfaceobject.h"
#include "krtcomptr.h"
#include "krtpagecontainer.h"
#include "krtpreviewevents.h"
#include "krttableview.h"
#include <QList>
#include <QPointer>
#include <QRecursiveMutex>
#include <QScrollArea>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

// A paper keeps this as a bare pointer set through setZoomHook; it starts as null, which means
// that nobody listens.
class IPaperZoomEvent {
public:
    virtual ~IPaperZoomEvent() = default;
    virtual void paperZoomed(int zoom) = 0;
};

// Registered with setRebuildHook under the same terms as the zoom hook: not owned by the paper,
// and null by default.
class IPaperReBuildEvent {
public:
    virtual ~IPaperReBuildEvent() = default;
    virtual void paperRebuilt(int pageIndex) = 0;
};

class IPaperGridNotifyEvent {
public:
    virtual ~IPaperGridNotifyEvent() = default;
    virtual void gridNotify(int gridIndex) = 0;
};

// One sheet, bound to one page index at a time. It keeps the requested zoom apart from the zoom it
// is shown at, so a paper can be pinned to 100 without forgetting the other value. A new paper has
// no page, so code that uses it must cope with a null page and an empty list of views.
class CKRTPaper : public QWidget {
    Q_OBJECT
public:
    // Papers larger than this at zoom 100 are shown clipped to it.
    static constexpr int maxPaperSide = 16384;

    // The background is handed in rather than made here, which lets several papers share one. A
    // change to its zoom or its watermark therefore concerns the other papers too.
    CKRTPaper(KRTGridBackground *background, QWidget *parent);
    ~CKRTPaper() override;

    void setPageContainer(CKRTPageContainer *container);
    void setPageContainers(CKRTPageContainers *containers);
    void setPageIndex(int index);
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const { return m_pages.count(); }
    // Null until a page has been chosen, so test it before use.
    CKRTPage *page() const { return m_page; }
    // With m_zoom at 150 and the fixed flag on, this gives 100 while zoom() still gives 150. Size
    // calculations need this value; code that saves or restores the user's choice needs zoom().
    int effectiveZoom() const { return m_fixed100 ? 100 : m_zoom; }
    int zoom() const { return m_zoom; }
    void setZoom(int zoom);
    void applyZoom();
    // Only flips the flag. Views that are already sized keep their sizes until the zoom is applied
    // again.
    void setFixed100(bool on) { m_fixed100 = on; }
    bool fixed100() const { return m_fixed100; }
    void setNoFrame(bool on) { m_noFrame = on; }
    bool noFrame() const { return m_noFrame; }
    int paperWidth() const;
    int paperHeight() const;
    int marginPosition(int side) const;
    void drawMarginMarks(QPainter *painter);
    void sizeViewColumns(CKRTPrevMatrix *grid, KRTTableView *view);
    void sizeViewRows(CKRTPrevMatrix *grid, KRTTableView *view);
    // One entry per grid of the shown page; a grid without cells has a view that is not set up.
    const std::vector<KRTTableView *> &views() const { return m_views; }
    KRTGridBackground *background() const { return m_background; }

    void setRebuildHook(IPaperReBuildEvent *hook) { m_rebuildHook = hook; }
    void setZoomHook(IPaperZoomEvent *hook) { m_zoomHook = hook; }
    void setCellValueEvent(KRTQueryCellValueEvent *event);
    void setVectorDrawHandler(KRTVectorDrawEvent *handler) { m_vectorDrawHandler = handler; }

Q_SIGNALS:
    void mouseEnter();
    void mouseLeave();
    void mousePress();

public Q_SLOTS:
    void onDrawBackImage(QPainter *painter, QRect rect, QModelIndex index);
    void onDrawCellBackImage(QPainter *painter, const QRect &rect, const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildViews(int zoom);
    void setupView(CKRTPrevMatrix *grid, KRTTableView *view, int zoom);
    void destroyViews();

    IPaperReBuildEvent *m_rebuildHook = nullptr;
    IPaperZoomEvent *m_zoomHook = nullptr;
    bool m_fixed100 = false;
    bool m_noFrame = false;
    // -1 means no page yet; 0 is a real page, so test for a negative value and not for zero.
    int m_pageIndex = -1;
    int m_zoom = 100;
    CKRTPageInfos m_pages;
    CKRTPage *m_page = nullptr;
    const CKRTPageInfo *m_pageEntry = nullptr;
    KRTGridBackground *m_background;
    // A QPointer turns null by itself when its object is destroyed, while the plain pointer above
    // would keep a stale address. Check this one before touching the background in teardown code.
    QPointer<KRTGridBackground> m_backgroundGuard;
    KRTQueryCellValueEvent *m_cellValueEvent = nullptr;
    KRTVectorDrawEvent *m_vectorDrawHandler = nullptr;
    std::vector<KRTTableView *> m_views;
};

// The scroll area that owns the view state. It also implements both paper callbacks, so it can be
// passed as the hook of a paper.
class CKRTPreview : public QScrollArea, public IPaperZoomEvent, public IPaperReBuildEvent {
    Q_OBJECT
public:
    static constexpr int maxCachedPapers = 16;

    explicit CKRTPreview(QWidget *parent);
    ~CKRTPreview() override;

    // Both notices are ignored, but the overrides are needed: the bases declare them pure virtual,
    // and without them the class could not be instantiated.
    void paperZoomed(int) override {}
    void paperRebuilt(int) override {}

    CKRTPageContainers *containers() const { return m_containers; }
    int scale() const { return m_scale; }
    int rememberedScale() const { return m_rememberedScale; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const { return m_pageCount; }
    int layOutCols() const { return m_layOutCols; }
    int layOutRows() const { return m_layOutRows; }
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    bool doubleDisplay() const { return m_doubleDisplay; }
    int align() const { return m_align; }
    int slotWidth() const { return m_slotWidth; }
    int slotHeight() const { return m_slotHeight; }
    const QList<CKRTPaper *> &papers() const { return m_cache; }
    const QVector<int> &visiblePages() const { return m_visiblePages; }
    CKRTPaper *paperOfPage(int index) const;

    IKRTNotifyEvent *onPageChanged() const { return m_onPageChanged; }
    IKRTNotifyEvent *onPreview() const { return m_onPreview; }
    IKRTNotifyEvent *onScaleChanged() const { return m_onScaleChanged; }
    // The notify setters store the pointer and take no reference. Set null again before a handler
    // goes away, or the preview is left with a dangling pointer.
    void setOnPageChanged(IKRTNotifyEvent *e) { m_onPageChanged = e; }
    void setOnPreview(IKRTNotifyEvent *e) { m_onPreview = e; }
    void setOnScaleChanged(IKRTNotifyEvent *e) { m_onScaleChanged = e; }
    IKRTNotifyEvent *onPaperReBuild() const { return m_onPaperReBuild; }
    IKRTNotifyEvent *onDumpReportFile() const { return m_onDumpReportFile; }
    IKRTNotifyEvent *onDesign() const { return m_onDesign; }
    void setOnPaperReBuild(IKRTNotifyEvent *e) { m_onPaperReBuild = e; }
    void setOnDumpReportFile(IKRTNotifyEvent *e) { m_onDumpReportFile = e; }
    void setOnDesign(IKRTNotifyEvent *e) { m_onDesign = e; }

    void setAlignValue(int value);
    void setPageIndex(int index);
    void setScale(int scale);
    void zoom(int type);
    void setLayOuts(int cols, int rows);
    void setDoubleDisplay(bool on);
    void setFitWidthForDoubleDisplay(int width);
    void clear();
    void preview();
    void pageFirst();
    void pageLast();
    void pageUp();
    void pageDown();
    void pageNext();
    void pagePre();
    void addCellValueEvent(KRTQueryCellValueEvent *event);
    void addVectorDrawEvent(KRTVectorDrawEvent *event);
    void print(QPainter *painter, int pageIndex);
    // A new paper showing the page, off screen; the caller owns it.
    CKRTPaper *makeOffscreenPaper(int pageIndex);
    // Re-applies the zoom after the width changed.
    void reapplyZoom() { applyZoom(); }

    // The last handlers registered with any preview, for papers made without one.
    static KRTQueryCellValueEvent *lastCellValueEvent();
    static KRTVectorDrawEvent *lastVectorDrawEvent();

Q_SIGNALS:
    void mouseLeave();
    void mouseEnter();
    void curPageIndex(int index);
    void curZoomScale(int scale);

public Q_SLOTS:
    void scrollValueChanged(int value);
    void horizontalScrollBarValueChanged(int value);
    void doMouseEnter();
    void doMouseLeave();
    void doMousePress();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void computeSlotSize();
    void buildSlots();
    void updateVisiblePapers(int position);
    void placeVisiblePapers();
    CKRTPaper *makePaper(int pageIndex);
    void destroyPaper(CKRTPaper *paper);
    void destroyAllPapers();
    void takePageSizeFromPapers();
    int zoomValue(int type) const;
    void applyZoom();
    void notify(IKRTNotifyEvent *event);
    int firstOrientation();
    int pageStride() const;
    // Static because a watcher is a plain function plus a context pointer; the context carries the
    // object, as in KRTGridDataSource::handlerGone. It gives the preview the chance to forget a
    // handler that is being destroyed.
    static void handlerGone(KRTQueryCellValueEvent *gone, void *context);

    KComPtr<CKRTPageContainers> m_containers;
    int m_scale = 100;
    int m_rememberedScale = 83;
    // Starts at 0 even though m_pageCount is 0 as well, so the index alone does not prove that a
    // page exists. Compare it with m_pageCount first.
    int m_pageIndex = 0;
    int m_layOutCols = 1;
    int m_layOutRows = 1;
    // -1 until a paper has been made.
    int m_pageWidth = -1;
    // Shares the -1 start of the width. Code that divides by the page size or scales it has to
    // rule that value out.
    int m_pageHeight = -1;
    bool m_doubleDisplay = false;
    bool m_needsFirstLayout = true;
    IKRTNotifyEvent *m_onPageChanged = nullptr;
    IKRTNotifyEvent *m_onPreview = nullptr;
    IKRTNotifyEvent *m_onScaleChanged = nullptr;
    IKRTNotifyEvent *m_onPaperReBuild = nullptr;
    IKRTNotifyEvent *m_onDumpReportFile = nullptr;
    IKRTNotifyEvent *m_onDesign = nullptr;
    int m_align = 5;
    KRTGridBackground *m_background;
    // Recursive, so a method that holds the lock may call another one that takes it on the same
    // thread. With a plain mutex such nested calls would deadlock.
    QRecursiveMutex m_lock;
    int m_slotWidth = 0;
    int m_slotHeight = 0;
    int m_pageCount = 0;
    int m_pendingScroll = -1;
    int m_gap = 10;
    QList<CKRTPaper *> m_cache;
    QVector<int> m_visiblePages;
    QVector<QRect> m_slots;
    KRTQueryCellValueEvent *m_cellValueEvent = nullptr;
    KRTVectorDrawEvent *m_vectorDrawHandler = nullptr;
    // Becomes null when the parent widget is deleted first, so it needs a test before each use.
    QPointer<QWidget> m_parent;
};

// {ADF01D2B-EDAE-461A-8611-F6238C8CF3AF}
constexpr GUID IID_IKRTDesignHook = {0xADF01D2B, 0xEDAE, 0x461A, {0x86, 0x11, 0xF6, 0x23, 0x8C, 0x8C, 0xF3, 0xAF}};
// The protected, non-virtual destructor stops callers from deleting the object through this
// interface; its lifetime goes through AddRef and Release.
struct IKRTDesignHook : IUnknown {
    virtual void designHook() = 0;

protected:
    ~IKRTDesignHook() = default;
};

// The reference-counted face of the preview. Its life and that of the widget are separate: a host
// may still hold this object after the window has taken the widget away, so methods must expect
// widget() to return null.
class CKRTPreviewImpl : public KInterfaceObject,
                        public IKRTPreview,
                        public IKRTPreview2,
                        public IKRTDesignHook,
                        public IKRTAllocNewPaperEvent {
public:
    explicit CKRTPreviewImpl(QWidget *parent);
    ~CKRTPreviewImpl() override;
    // Several bases declare the IUnknown methods. Routing them to KInterfaceObject gives the
    // object one reference count, whichever interface a caller holds.
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    CKRTPreview *widget() const { return m_widget.data(); }

    KRTAlign align() override;
    bool firstPage() override;
    int32_t height() override;
    bool lastPage() override;
    int32_t layOutCols() override;
    int32_t layOutRows() override;
    IKRTNotifyEvent *onPageChanged() override;
    IKRTNotifyEvent *onPreview() override;
    IKRTNotifyEvent *onScaleChanged() override;
    IKRTPageContainers *pageContainers() override;
    int32_t pageIndex() override;
    quintptr parentWindow() override;
    // Widgets cross the interface as quintptr, which is wide enough for a pointer on 32-bit and
    // 64-bit builds. The receiver has to cast back to the right type, as the compiler can't check
    // it.
    quintptr toWidget() override;
    quintptr paper(int32_t index) override;
    int32_t scale() override;
    // Themes are not kept: the answer is an empty string whatever setTheme was given.
    QString theme() override { return QString(); }
    int32_t width() override;
    void setAlign(KRTAlign value) override;
    void setHeight(int32_t h) override;
    void setOnPageChanged(IKRTNotifyEvent *e) override;
    void setOnPreview(IKRTNotifyEvent *e) override;
    void setOnScaleChanged(IKRTNotifyEvent *e) override;
    void setPageIndex(int32_t index) override;
    void setParentWindow(quintptr handle) override;
    void setScale(int32_t s) override;
    void setTheme(const QString &) override {}
    void setWidth(int32_t w) override;
    // This call, the string form of print and setPrinter just answer false. Pages are printed
    // through the overload that takes a QPainter.
    bool printContext(QString &) override { return false; }
    void print(QPainter *painter, int32_t pageIndex) override;
    bool print(const QString &) override { return false; }
    bool setPrinter(int *) override { return false; }
    void pageFirst() override;
    void pageLast() override;
    void pageUp() override;
    void pageDown() override;
    void pageNext() override;
    void pagePre() override;
    void clear() override;
    void preview() override;
    void zoom(KRTZoomType type) override;
    void zoomTo(uint16_t s) override;
    void setLayOuts(int32_t cols, int32_t rows) override;
    void addCellValueEvent(KRTQueryCellValueEvent *handler) override;
    void addVectorDrawEvent(KRTVectorDrawEvent *handler) override;
    bool doubleDisplay() override;
    // The spelling has to stay as it is, because override must match the name declared in the
    // interface.
    void setDoubleDispaly(bool on) override;
    void setFitWidthForDoubleDisplay(int32_t w) override;

    IKRTNotifyEvent *onPaperReBuild() override;
    void setOnPaperReBuild(IKRTNotifyEvent *e) override;
    IKRTNotifyEvent *onDumpReportFile() override;
    void setOnDumpReportFile(IKRTNotifyEvent *e) override;
    IKRTNotifyEvent *onDesign() override;
    void setOnDesign(IKRTNotifyEvent *e) override;
    void editPage(int32_t) override {}

    void designHook() override {}
    void allocNewPaper(IKRTPageContainer *container) override;

protected:
    // An interface added to the base list must be answered here as well, or hosts that ask for it
    // by IID can't reach it.
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    class PaperSource;
    // The widget may go with its parent window before the object does.
    QPointer<CKRTPreview> m_widget;
    // What the preview hands out as its new-paper event: the containers it lists hold that,
    // and it must not hold the preview, or preview and pages would keep each other alive.
    PaperSource *m_paperSource = nullptr;
};
