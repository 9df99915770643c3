#include "kmxcomparebarwidget.h"

#include "kmxcomparemask.h"
#include "kmxtradedatasource.h"

#include "comparecentre/charts/kmxbarchart.h"
#include "comparecentre/charts/kmxchartlegend.h"
#include "comparecentre/charts/kmxcharttitlebar.h"
#include "comparecentre/charts/kmxtradecolorfilterdatasource.h"

#include <QRect>

KMXCompareBarWidget::KMXCompareBarWidget(QWidget *parent, const QString &windowId, bool clickable)
    : QWidget(parent)
    , m_strWindowId(windowId)
{
    m_pChart = new KMXBarChart(this, clickable);
    m_pTradeSource = std::make_unique<KMXTradeDataSource>(windowId);
    m_pFilter = std::make_unique<KMXTradeColorFilterDataSource>(m_pTradeSource.get());
    m_pTitleBar = std::make_unique<KMXChartTitleBar>(this, 60);
    m_pTitleBar->setUnit(QStringLiteral("(元/m2)"));
    m_pLegend = new KMXChartLegend(this, this);
    m_pLegend->setDelegate(this);
    m_pChart->setDataSource(m_pFilter.get(), false);
    connect(m_pChart, &KMXBarChart::itemClicked, this, &KMXCompareBarWidget::itemSelected);
    m_pLegend->setDataSource(m_pTradeSource.get(), false);
}

KMXCompareBarWidget::~KMXCompareBarWidget()
{
    // Legend and chart first: they read the sources, which go last.
    delete m_pLegend;
    m_pLegend = nullptr;
    delete m_pChart;
    m_pChart = nullptr;
    m_pTitleBar.reset();
    m_pFilter.reset();
    m_pTradeSource.reset();
}

void KMXCompareBarWidget::showTrade(const QString &trade)
{
    m_pTitleBar->setTitle(QStringLiteral("造价专业指标对比"));
    m_pTradeSource->loadTrade(trade);
    m_pFilter->reset();
    m_pLegend->reloadData();
    m_pChart->rebuild();
    m_pChart->show();
    // Laid out at once at the widget's size, also the first time: a widget that had its resize
    // while hidden gets none when it is shown, and the new items would show where they were made.
    layoutParts();
    m_pChart->layoutItems();
}

void KMXCompareBarWidget::legendEntryClicked(int index)
{
    m_pFilter->setShown(index, !m_pFilter->isShown(index));
    m_pChart->rebuild();
    m_pChart->layoutItems();
    m_pChart->show();
}

void KMXCompareBarWidget::layoutParts()
{
    m_pLegend->layout();
    m_pChart->setGeometry(QRect(QPoint(20, 110), QPoint(width() - 21, height() - 1)));
    m_pTitleBar->layout(width());
}

void KMXCompareBarWidget::resizeEvent(QResizeEvent *event)
{
    layoutParts();
    QWidget::resizeEvent(event);
}

void KMXCompareBarWidget::paintEvent(QPaintEvent *event)
{
    KMXCompareMask::showPriceGuide(m_strWindowId);
    QWidget::paintEvent(event);
}
