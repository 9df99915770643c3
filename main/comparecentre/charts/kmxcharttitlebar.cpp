#include "kmxcharttitlebar.h"

#include "kmxcharttext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>

#include <cmath>

namespace {

QLabel *titleBarLabel(QWidget *parent, int pixelSize)
{
    auto *label = new QLabel(parent);
    label->setFont(kmxchart::uiFont(pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

KMXChartTitleBar::KMXChartTitleBar(QWidget *parent, int height)
    : m_title(titleBarLabel(parent, 16)), m_unit(titleBarLabel(parent, 14)), m_height(height)
{
}

KMXChartTitleBar::~KMXChartTitleBar()
{
    delete m_title.data();
    delete m_unit.data();
}

// A text set after the bar was laid out is measured again: the labels keep the widths of the
// texts they were laid out with, and a longer one would be cut or not shown.
void KMXChartTitleBar::setTitle(const QString &text)
{
    if (m_title)
        m_title->setText(text);
    if (m_width >= 0)
        layout(m_width);
}

void KMXChartTitleBar::setUnit(const QString &text)
{
    if (m_unit)
        m_unit->setText(text);
    if (m_width >= 0)
        layout(m_width);
}

void KMXChartTitleBar::layout(int width)
{
    if (!m_title || !m_unit)
        return;
    m_width = width;
    // The title is measured a little larger than it is drawn, which leaves it some air.
    const int titleWidth = QFontMetrics(kmxchart::uiFont(18)).horizontalAdvance(m_title->text());
    const int unitWidth = m_unit->text().isEmpty()
                              ? 0
                              : QFontMetrics(kmxchart::uiFont(14)).horizontalAdvance(m_unit->text());
    const int x = int(std::floor((double(width) - titleWidth - unitWidth) / 2.0));
    const int h = qMax(0, m_height - 2);
    m_title->setGeometry(x, 1, titleWidth, h);
    m_unit->setGeometry(x + titleWidth, 1, unitWidth, h);
}
