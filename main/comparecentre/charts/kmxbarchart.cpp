/*
 * Shows a table of horizontal bars, one row per source row and one column per series, made of
 * child widgets. setDataSource stores the source and remakes the two frame lines but reads no
 * figures; rebuild reads the source into items and records each series' range; layoutItems turns
 * those ranges into pixel positions and lengths. Layout runs by itself only on a resize, so a
 * rebuild at unchanged size needs a layoutItems call after it. Layout works from what rebuild
 * stored and does not ask the source again.
 */
#include "kmxbarchart.h"

#include "kmxbarchartdatasource.h"
#include "kmxbarchartitem.h"

#include <QLabel>

#include <cmath>

namespace {

const QString kLineStyle = QStringLiteral("background-color: rgb(229,232,237)");

// The bar length of v in a column of width S, scaled against the series' smallest and largest
// values. A series whose divisor is not above 0 (negative values) draws the 40-pixel minimum, and
// no length leaves the column.
int barLength(double v, double low, double high, int slot)
{
    // low is at most 0 and high at least 0, because rebuild starts both from 0; without negative
    // values the divisor is therefore the largest value. With slot 210 and high 500, 250 gives 100
    // pixels, 500 gives 200, and 50 gives 20, which is raised to 40.
    const double divisor = high + low; // no figure summed: the scale of bars drawn in pixels
    const int longest = qMax(40, slot - 10);
    if (!(divisor > 0))
        return 40;
    const double length = v / divisor * (slot - 10);
    // Written as a negated comparison so that a NaN would also end at the minimum.
    if (!(length > 40))
        return 40;
    if (length >= longest)
        return longest;
    return int(length);
}

} // namespace

KMXBarChart::KMXBarChart(QWidget *parent, bool clickable) : QWidget(parent), m_clickable(clickable)
{
    // The chart's style-sheet background is drawn by the style, not by hand.
    setAttribute(Qt::WA_StyledBackground);
}

KMXBarChart::~KMXBarChart()
{
    clear();
    if (m_ownsSource)
        delete m_source;
}

// A null source is ignored and the former one stays. Passing the current source again does not
// delete it, only updates who owns it. The bars are cleared here and stay empty until rebuild.
void KMXBarChart::setDataSource(KMXBarChartDataSource *source, bool owns)
{
    if (!source)
        return;
    if (source != m_source && m_ownsSource)
        delete m_source;
    m_ownsSource = owns;
    m_source = source;
    clear();
    delete m_topLine.data();
    delete m_columnLine.data();
    m_topLine = new QLabel(this);
    m_topLine->setStyleSheet(kLineStyle);
    m_columnLine = new QLabel(this);
    m_columnLine->setStyleSheet(kLineStyle);
    setStyleSheet(QStringLiteral("background-color: rgb(247,248,250)"));
}

KMXBarChartItem *KMXBarChart::bar(int row, int series) const
{
    if (row < 0 || series < 0 || series >= m_builtSeries)
        return nullptr;
    // value() gives null for a row past the end, so only the series needs an upper check: too
    // large a series would otherwise land in the next row's bars.
    return m_bars.value(row * m_builtSeries + series);
}

// Deletes the items at once and empties the ranges too, so that the next rebuild does not scale
// against old figures.
void KMXBarChart::clear()
{
    for (int i = m_rowNames.size() - 1; i >= 0; --i)
        delete m_rowNames.at(i);
    m_rowNames.clear();
    for (int i = m_bars.size() - 1; i >= 0; --i)
        delete m_bars.at(i);
    m_bars.clear();
    for (int i = m_rowLines.size() - 1; i >= 0; --i)
        delete m_rowLines.at(i).data();
    m_rowLines.clear();
    m_smallest.clear();
    m_largest.clear();
    m_builtSeries = 0;
    m_seriesColours.clear();
}

void KMXBarChart::rebuild()
{
    clear();
    if (!m_source)
        return;
    const int rows = m_source->rowCount();
    if (rows < 1)
        return;
    const int series = qMax(0, m_source->seriesCount());
    m_builtSeries = series;
    for (int s = 0; s < series; ++s)
        m_seriesColours.append(m_source->seriesColor(s));
    for (int r = 0; r < rows; ++r) {
        auto *name = new ProjectNameItem(this);
        name->setText(m_source->rowName(r));
        m_rowNames.append(name);
        auto *line = new QLabel(this);
        line->setStyleSheet(kLineStyle);
        m_rowLines.append(line);
        for (int s = 0; s < series; ++s) {
            // take() gives 0 for a series not seen yet, so 0 always belongs to the range: values
            // 30 and 80 record 0 and 80.
            double low = m_smallest.take(s);
            double high = m_largest.take(s);
            bool hasValue = false;
            double v = m_source->value(r, s, &hasValue);
            // Anything but a finite number is a cell without a value.
            if (!std::isfinite(v)) {
                // Zero leaves the range as it is; an infinity kept here would flatten every other
                // bar of the series.
                v = 0;
                hasValue = false;
            }
            low = qMin(low, v);
            high = qMax(high, v);
            m_smallest.insert(s, low);
            m_largest.insert(s, high);
            const QString seriesName = m_source->seriesName(s);
            KMXBarChartItem *item = nullptr;
            // hasValue matters only for a zero, where it separates a real 0 from an empty cell.
            if (v != 0) {
                auto *index = new IndexItem(this);
                index->setValue(seriesName, v);
                if (m_clickable)
                    connect(index, &IndexItem::clicked, this, &KMXBarChart::onClicked);
                item = index;
            } else {
                auto *zero = new IndexZeroItem(this);
                zero->setName(seriesName);
                zero->setHasValue(hasValue);
                if (m_clickable)
                    connect(zero, &IndexZeroItem::clicked, this, &KMXBarChart::onClicked);
                item = zero;
            }
            if (m_clickable)
                item->setClickable(true);
            m_bars.append(item);
        }
    }
}

void KMXBarChart::layoutItems()
{
    // Nothing is placed before there is a source.
    if (!m_source || !m_topLine || !m_columnLine)
        return;
    const int w = width();
    const int h = height();
    m_topLine->setGeometry(QRect(QPoint(0, 0), QPoint(w - 1, 0)));
    m_columnLine->setGeometry(QRect(QPoint(110, 0), QPoint(110, h - 1)));
    const int rows = m_rowNames.size();
    if (rows == 0)
        return;
    // Whole-pixel division: height 305 with 4 rows gives 76 each and leaves 1 pixel at the bottom.
    const int rowHeight = h / rows;
    int y = 0;
    for (int r = 0; r < rows; ++r) {
        m_rowNames.at(r)->setGeometry(0, y, 110, rowHeight - 1);
        m_rowNames.at(r)->setColor(102, 102, 102);
        y += rowHeight;
        if (QLabel *line = m_rowLines.value(r)) {
            line->setGeometry(QRect(QPoint(0, y), QPoint(w - 1, y)));
            // A child made after its parent is visible stays hidden until shown.
            line->show();
        }
    }
    const int series = m_builtSeries;
    if (series == 0)
        return;
    // The names take the first 110 pixels: width 710 with 3 series gives slots of 200, starting at
    // 110, 310 and 510.
    const int slot = (w - 110) / series;
    for (int r = 0; r < rows; ++r) {
        const int top = 10 + r * rowHeight;
        for (int s = 0; s < series; ++s) {
            // Same row-by-row order in which rebuild appended the bars.
            KMXBarChartItem *item = m_bars.at(r * series + s);
            const int length = barLength(item->value(), m_smallest.value(s), m_largest.value(s), slot);
            item->setGeometry(110 + s * slot, top, length, qMax(0, rowHeight - 20));
            // Stored colours are drawn with their components reversed: blue first.
            const QColor c = m_seriesColours.at(s);
            item->setColor(c.blue(), c.green(), c.red());
        }
    }
}

void KMXBarChart::onClicked(const QString &name)
{
    Q_EMIT itemClicked(name);
}

void KMXBarChart::resizeEvent(QResizeEvent *event)
{
    layoutItems();
    QWidget::resizeEvent(event);
}
