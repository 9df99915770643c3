/*
 * Ties the title bar, grid lines and bar layout of a column chart to one data source. After
 * setDataSource the caller runs reloadData, which reads the texts, rebuilds the items and lays
 * everything out; a resize only repeats the laying out.
 */
#include "kmxhistogramview.h"

#include "ikmxhistogramdatasource.h"
#include "kmxchartgridlines.h"
#include "kmxcharthistogramlayout.h"
#include "kmxcharttitlebar.h"

KMXHistogramView::KMXHistogramView(QWidget *parent, int chartTop)
    : QWidget(parent),
      m_titleBar(std::make_unique<KMXChartTitleBar>(this, chartTop)),
      m_gridLines(std::make_unique<KMXChartGridLines>(this, 5, chartTop, 50)),
      m_layout(std::make_unique<KMXChartHistogramLayout>(this, chartTop)),
      m_chartTop(chartTop)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
}

KMXHistogramView::~KMXHistogramView()
{
    // The layout's items and the labels go while the view still holds them.
    m_layout.reset();
    m_gridLines.reset();
    m_titleBar.reset();
    if (m_ownsSource)
        delete m_source;
}

void KMXHistogramView::setDataSource(IKMXHistogramDataSource *source, bool owns)
{
    // Setting the same source again must not delete it. Before the first call the owned source is
    // null, and deleting that does nothing.
    if (source != m_source && m_ownsSource)
        delete m_source;
    m_source = source;
    m_ownsSource = owns;
    // Passes false because the view alone decides when the source is deleted.
    m_layout->setDataSource(source, false);
}

void KMXHistogramView::reloadData()
{
    if (!m_source)
        return;
    m_titleBar->setTitle(m_source->title());
    m_titleBar->setUnit(m_source->unit());
    // The items must exist before relayout below can place them.
    m_layout->rebuild();
    m_titleBar->layout(width());
    m_gridLines->layout();
    m_layout->relayout();
}

void KMXHistogramView::legendEntryClicked(int /*index*/)
{
}

void KMXHistogramView::resizeEvent(QResizeEvent *event)
{
    m_titleBar->layout(width());
    m_gridLines->layout();
    if (m_source)
        m_layout->relayout();
    QWidget::resizeEvent(event);
}
