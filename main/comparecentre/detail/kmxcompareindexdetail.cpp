/*
 * Shows a trade's details on two stacked pages: bars of its divisions on page 0, and a histogram
 * of one chosen quantity index on page 1. selectItem loads both pages and returns to page 0. Each
 * page has its own switch, which only reports a click; onSwitcherChanged then flips the stack,
 * whose current index is the only record of which page is showing. On page 1, choosing an index
 * runs onSelectIndex, which passes the name to the histogram's source and redraws from it.
 */
#include "kmxcompareindexdetail.h"

#include "kmxcomparehistogramsources.h"
#include "kmxcomparemask.h"
#include "kmxindexitem.h"

#include "comparecentre/charts/kmxchartgridlines.h"
#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxcharttitlebar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>

namespace {

// Used both on a resize and when an item is loaded, so that the index list keeps the same top in
// either case.
const int kIndexListTop = 396;

} // namespace

// ---- KMXCompareSwitch ----

KMXCompareSwitch::KMXCompareSwitch(QWidget *parent)
    : QLabel(parent)
{
    setFixedSize(170, 25);
    m_pLeft = new QLabel(QStringLiteral("价指标"), this);
    m_pLeft->setStyleSheet(QStringLiteral("color:rgb(102,102,102);"));
    m_pRight = new QLabel(QStringLiteral("量指标"), this);
    m_pRight->setStyleSheet(QStringLiteral("color:rgb(102,102,102);"));
    m_pTrack = new QPushButton(this);
    m_pTrack->setFlat(true);
    m_pTrack->setText(QString());
    m_pTrack->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/switch_back.png);"));
    m_pTrack->setFixedSize(51, 25);
    m_pTrack->setCursor(Qt::PointingHandCursor);
    connect(m_pTrack, &QPushButton::clicked, this, &KMXCompareSwitch::switchStatus);
    m_pKnob = new QLabel(m_pTrack);
    // A style sheet without a selector also reaches child widgets, so the knob needs its own
    // border-image to avoid drawing the track's picture.
    m_pKnob->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/switch_button.png);"));
    m_pKnob->setFixedSize(20, 20);
    m_pKnob->move(2, 2);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pLeft);
    layout->addWidget(m_pTrack);
    layout->addWidget(m_pRight);
    // Takes up the spare width, which keeps the captions and the track together at the left.
    layout->addStretch();
}

KMXCompareSwitch::~KMXCompareSwitch()
{
    delete m_pLeft.data();
    delete m_pRight.data();
    // The knob is a child of the track and is deleted before it.
    delete m_pKnob.data();
    delete m_pTrack.data();
}

QLabel *KMXCompareSwitch::knob() const
{
    return m_pKnob;
}

QPushButton *KMXCompareSwitch::track() const
{
    return m_pTrack;
}

QLabel *KMXCompareSwitch::leftCaption() const
{
    return m_pLeft;
}

QLabel *KMXCompareSwitch::rightCaption() const
{
    return m_pRight;
}

void KMXCompareSwitch::setKnob(bool right)
{
    if (!m_pKnob || !m_pTrack)
        return;
    // The position is relative to the track and leaves 2 pixels at either end: on the right 51 -
    // 20 - 2 = 29, on the left 2.
    m_pKnob->move(right ? m_pTrack->width() - m_pKnob->width() - 2 : 2, 2);
}

void KMXCompareSwitch::switchStatus()
{
    // The argument is the same for every click and tells nothing about the side. The knob does not
    // move here either; that is left to whoever handles the signal.
    Q_EMIT statusChanged(0);
}

// ---- KMXCompareFbfxWindow ----

KMXCompareFbfxWindow::KMXCompareFbfxWindow(QWidget *parent, const QString &compareWinId, bool clickable)
    : KMXCompareBarWidget(parent, compareWinId, clickable)
    , m_strCompareWinId(compareWinId)
{
    m_pSwitch = new KMXCompareSwitch(this);
    m_pSwitch->setKnob(false);
}

KMXCompareFbfxWindow::~KMXCompareFbfxWindow()
{
    delete m_pSwitch;
}

void KMXCompareFbfxWindow::showTrade(const QString &item)
{
    // The base class sets a general title and lays out the title bar, so it has to run first: the
    // texts set afterwards replace its own and are measured and centred again at the known width.
    KMXCompareBarWidget::showTrade(item);
    titleBar()->setTitle(item + QStringLiteral("分部指标对比"));
    titleBar()->setUnit(QStringLiteral("(元/m2)"));
}

void KMXCompareFbfxWindow::resizeEvent(QResizeEvent *event)
{
    // The switch is 170 pixels wide, so this leaves 30 free at the right edge.
    m_pSwitch->move(width() - 200, 20);
    KMXCompareBarWidget::resizeEvent(event);
}

void KMXCompareFbfxWindow::paintEvent(QPaintEvent *event)
{
    KMXCompareMask::showPriceGuide(m_strCompareWinId);
    KMXCompareBarWidget::paintEvent(event);
}

// ---- KMXCompareKVQWindow ----

KMXCompareKVQWindow::KMXCompareKVQWindow(QWidget *, const QString &compareWinId)
    : QWidget(nullptr)
    , m_strCompareWinId(compareWinId)
{
    m_pSwitch = new KMXCompareSwitch(this);
    // The knob rests at the right on this page and at the left on the division page, so each
    // switch shows the page it belongs to.
    m_pSwitch->setKnob(true);
    m_pIndexSource = std::make_unique<KMXQuantityIndexItemDataSource>();
    m_pIndexItem = std::make_unique<KMXIndexItem>(this);
    m_pIndexItem->setIndexDataSource(m_pIndexSource.get());
    m_pHistogram = std::make_unique<KMXChartHistogramLayout>(this, 80);
    m_pHistogramSource = new KMXHistogramIndexDataSource(compareWinId);
    // The histogram layout is given ownership of the source, so the destructor does not delete it.
    // The pointer kept here is for selectIndex, title and unit, and must not be used once
    // m_pHistogram is gone.
    m_pHistogram->setDataSource(m_pHistogramSource, true);
    m_pTitleBar = std::make_unique<KMXChartTitleBar>(this, 60);
    m_pGridLines = std::make_unique<KMXChartGridLines>(this, 5, 60, 70);
    connect(m_pIndexItem.get(), &KMXIndexItem::selectIndex, this, &KMXCompareKVQWindow::onSelectIndex);
}

KMXCompareKVQWindow::~KMXCompareKVQWindow()
{
    // The selector's nodes and the histogram's items are children of this window: they go while
    // it still holds them.
    m_pIndexItem.reset();
    // Goes after the selector, which was given a plain pointer to it.
    m_pIndexSource.reset();
    delete m_pSwitch;
    m_pHistogram.reset();
    m_pTitleBar.reset();
    m_pGridLines.reset();
}

void KMXCompareKVQWindow::onSelectIndex(QString &indexName)
{
    // Comes first, because the bars, the title and the unit below are all read from the source for
    // the index selected here.
    m_pHistogramSource->selectIndex(indexName);
    m_pHistogram->rebuild();
    m_pHistogram->relayout();
    m_pTitleBar->setTitle(m_pHistogramSource->title());
    m_pTitleBar->setUnit(m_pHistogramSource->unit());
    // Setting the texts measures them again only if the bar was laid out before; this call also
    // covers a selection made before the first resize.
    m_pTitleBar->layout(width());
}

void KMXCompareKVQWindow::resizeEvent(QResizeEvent *event)
{
    m_pIndexItem->layout(kIndexListTop, width());
    m_pSwitch->move(width() - 200, 20);
    m_pHistogram->relayout();
    m_pTitleBar->layout(width());
    m_pGridLines->layout();
    QWidget::resizeEvent(event);
}

// ---- KMXCompareIndexDetail ----

KMXCompareIndexDetail::KMXCompareIndexDetail(QWidget *parent, const QString &compareWinId)
    : QWidget(parent)
    , m_strCompareWinId(compareWinId)
{
    m_pStack = new QStackedLayout(this);
    m_pFbfx = new KMXCompareFbfxWindow(parent, compareWinId, false);
    m_pKVQ = new KMXCompareKVQWindow(this, compareWinId);
    // Adding a page to the stack makes it a child of this widget, whatever parent it was
    // constructed with.
    m_pStack->addWidget(m_pFbfx);
    m_pStack->addWidget(m_pKVQ);
    m_pStack->setCurrentIndex(0);
    connect(m_pFbfx->switcher(), &KMXCompareSwitch::statusChanged, this, &KMXCompareIndexDetail::onSwitcherChanged);
    connect(m_pKVQ->switcher(), &KMXCompareSwitch::statusChanged, this, &KMXCompareIndexDetail::onSwitcherChanged);
}

KMXCompareIndexDetail::~KMXCompareIndexDetail()
{
    delete m_pFbfx;
    delete m_pKVQ;
}

void KMXCompareIndexDetail::onSwitcherChanged(int)
{
    // Both switches arrive here, and the current page decides the direction, not the signal's
    // argument. The knob set is that of the page being left, put at its own resting side for when
    // that page comes back.
    if (m_pStack->currentIndex() == 1) {
        m_pStack->setCurrentIndex(0);
        m_pKVQ->switcher()->setKnob(true);
    } else {
        m_pStack->setCurrentIndex(1);
        m_pFbfx->switcher()->setKnob(false);
    }
}

void KMXCompareIndexDetail::selectItem(const QString &item)
{
    m_pStack->setCurrentIndex(0);
    // An earlier item without quantity indexes may have hidden the switch, so it is shown again
    // before the new item's count is known.
    m_pFbfx->switcher()->setVisible(true);
    m_pFbfx->showTrade(item);
    m_pKVQ->indexDataSource()->load(m_strCompareWinId, item);
    m_pKVQ->indexList()->reloadData();
    // Loading data causes no resize event, so the new list is laid out here at the page's present
    // width.
    m_pKVQ->indexList()->layout(kIndexListTop, m_pKVQ->width());
    // Nothing to flip to.
    if (m_pKVQ->indexDataSource()->count() == 0)
        m_pFbfx->switcher()->setVisible(false);
}

void KMXCompareIndexDetail::paintEvent(QPaintEvent *event)
{
    KMXCompareMask::showQuantityGuide(m_strCompareWinId);
    QWidget::paintEvent(event);
}
