/*
 * Creates the line labels once as children of the host and, on each layout(), stretches them to
 * its current width.
 */
#include "kmxchartgridlines.h"

#include <QLabel>

KMXChartGridLines::KMXChartGridLines(QWidget *parent, int count, int top, int spacing)
    : m_count(qMax(0, count)), m_top(top), m_spacing(spacing), m_parent(parent)
{
    for (int i = 0; i < m_count; ++i) {
        auto *line = new QLabel(parent);
        line->setStyleSheet(QStringLiteral("background-color: rgb(229, 233, 236)"));
        m_lines.append(line);
    }
}

KMXChartGridLines::~KMXChartGridLines()
{
    for (int i = m_lines.size() - 1; i >= 0; --i)
        delete m_lines.at(i).data();
}

void KMXChartGridLines::layout()
{
    if (!m_parent)
        return;
    // Coordinates are inclusive: a host 300 wide with a margin of 20 ends its lines at 279. Equal
    // y values in both corners give a height of one pixel.
    const int right = m_parent->width() - 1 - m_rightMargin;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (!m_lines.at(i))
            continue;
        const int y = m_top + i * m_spacing;
        m_lines.at(i)->setGeometry(QRect(QPoint(m_leftMargin, y), QPoint(right, y)));
    }
}
