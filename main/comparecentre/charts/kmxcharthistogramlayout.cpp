/*
 * Turns the numbers of a data source into bars and names on the host widget. rebuild() reads the
 * source, creates the items and keeps the values, then places everything; relayout() only places,
 * working from the kept values. m_items holds the names first and the numbers after them, so with
 * n bars, bar k is at k and n + k, and the casts and indexes below depend on that order.
 */
#include "kmxcharthistogramlayout.h"

#include "ikmxhistogramdatasource.h"
#include "kmxhistogramitem.h"
#include "kvncommon/kvnfiguretext.h"

#include <QWidget>

#include <cmath>

namespace {

const int kFullBar = 170;
const int kFoot = 30;

// Anything but a finite number is a bar without a value.
double readValue(IKMXHistogramDataSource *source, int i)
{
    // NaN and infinities become -1, the mark for a missing value, so a source returning exactly -1
    // is shown as having none too.
    const double v = source->value(i);
    return std::isfinite(v) ? v : -1.0;
}

double widthFraction(int bars)
{
    return bars == 2 ? 0.6 : 0.8;
}

int ceilToInt(double v)
{
    return int(std::ceil(v));
}

} // namespace

KMXChartHistogramLayout::KMXChartHistogramLayout(QWidget *view, int chartTop)
    : m_view(view), m_chartTop(chartTop)
{
    fillChartPalette(m_palette);
}

KMXChartHistogramLayout::~KMXChartHistogramLayout()
{
    clearItems();
    if (m_ownsSource)
        delete m_source;
}

void KMXChartHistogramLayout::setDataSource(IKMXHistogramDataSource *source, bool owns)
{
    // Setting the same source again only changes who owns it. Nothing is read from a new source
    // before rebuild().
    if (source != m_source && m_ownsSource)
        delete m_source;
    m_source = source;
    m_ownsSource = owns;
}

KMXHistogramNameItem *KMXChartHistogramLayout::nameItem(int bar) const
{
    if (bar < 0 || bar >= barCount())
        return nullptr;
    return static_cast<KMXHistogramNameItem *>(m_items.at(bar));
}

KMXHistogramNumberItem *KMXChartHistogramLayout::numberItem(int bar) const
{
    if (bar < 0 || bar >= barCount())
        return nullptr;
    return static_cast<KMXHistogramNumberItem *>(m_items.at(barCount() + bar));
}

void KMXChartHistogramLayout::clearItems()
{
    for (int i = m_items.size() - 1; i >= 0; --i)
        delete m_items.at(i);
    m_items.clear();
    m_values.clear();
}

void KMXChartHistogramLayout::slotGeometry(int &left, int &slotWidth) const
{
    const int width = m_view ? m_view->width() : 0;
    const int n = barCount();
    left = 55;
    // 55 pixels stay free on both sides: a view 510 wide with 4 bars gives slots of 100. No bars
    // would mean a division by zero, hence the separate case.
    slotWidth = n == 0 ? width - 110 : (width - 110) / n;
}

void KMXChartHistogramLayout::rebuild()
{
    clearItems();
    if (!m_source || !m_view)
        return;
    const int n = qMax(0, m_source->count());
    QVector<KMXHistogramItem *> names;
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names.append(new KMXHistogramNameItem(m_view, m_source->name(i)));
    m_values.reserve(n);
    QVector<KMXHistogramItem *> numbers;
    numbers.reserve(n);
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        auto *item = new KMXHistogramNumberItem(m_view);
        item->setColor(m_palette.at(i % m_palette.size()));
        const double v = readValue(m_source, i);
        item->setNumber(v == -1.0 ? QStringLiteral("—") : figureText(v, 3));
        numbers.append(item);
        m_values.append(v);
        // The first value is taken whatever it is, so the largest can be negative; the maximum is
        // then not positive and layoutBars() draws feet only.
        if (i == 0 || v > largest)
            largest = v;
    }
    m_items = names + numbers;
    if (n > 0) {
        m_largest = largest;
        m_maximum = largest * 1.1;
    }
    layoutNames();
    layoutBars();
}

void KMXChartHistogramLayout::relayout()
{
    if (!m_source)
        return;
    layoutNames();
    layoutBars();
}

void KMXChartHistogramLayout::layoutNames()
{
    int left = 0;
    int slot = 0;
    slotGeometry(left, slot);
    const int n = barCount();
    if (n <= 0)
        return;
    const double f = widthFraction(n);
    const int y = m_chartTop + 210;
    for (int i = 0; i < n; ++i) {
        // The item is centred in its slot: a slot of 100 with fraction 0.8 leaves 10 pixels on
        // each side of a width of 80.
        m_items.at(i)->setGeometry(ceilToInt(left + slot * (1 - f) * 0.5), y, ceilToInt(f * slot), 32);
        left += slot;
    }
}

void KMXChartHistogramLayout::layoutBars()
{
    int left = 0;
    int slot = 0;
    slotGeometry(left, slot);
    const int n = barCount();
    const double f = widthFraction(n);
    for (int k = 0; k < n; ++k) {
        const double v = m_values.at(k);
        // No positive maximum, no value or a value below 0: the bare foot. When 1.1 times the
        // largest value overflows, the ratio is taken against the largest value first.
        double ratio = 0;
        if (m_maximum > 0 && v != -1.0 && v > 0) {
            ratio = std::isfinite(m_maximum) ? v / m_maximum : (v / m_largest) / 1.1;
            ratio = qBound(0.0, ratio, 1.0);
        }
        const int h = ceilToInt(ratio * kFullBar);
        // The bottom edge stays at m_chartTop + 200 for every height. With a largest value of 100
        // the maximum is 110, so 50 gives 77.3, rounded up to 78: top at 92 and height 108 below
        // m_chartTop.
        m_items.at(n + k)->setGeometry(ceilToInt(left + slot * (1 - f) * 0.5), m_chartTop + kFullBar - h,
                                       ceilToInt(f * slot), h + kFoot);
        left += slot;
    }
}
