/*
 * Fills and places the labels that make up one bar of a histogram: its name on one or two lines,
 * and the coloured bar with its number. The labels are children of the view but are held through
 * QPointer, so once the view has destroyed them they read as null and setGeometry returns without
 * doing anything. The name's wrapping and the bar's colour are worked out anew in each setGeometry
 * call.
 */
#include "kmxhistogramitem.h"

#include "kmxcharttext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>

namespace {

QLabel *nameLine(QWidget *view, const QString &toolTip)
{
    auto *label = new QLabel(view);
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(kmxchart::uiFont(12));
    label->setToolTip(toolTip);
    return label;
}

} // namespace

KMXHistogramNameItem::KMXHistogramNameItem(QWidget *view, const QString &name)
    : m_first(nameLine(view, name)), m_second(nameLine(view, name)), m_name(name)
{
    // Hidden explicitly, so that showing the view does not show an empty second line; setGeometry
    // shows it when a name is split.
    m_second->hide();
}

KMXHistogramNameItem::~KMXHistogramNameItem()
{
    delete m_first.data();
    delete m_second.data();
}

void KMXHistogramNameItem::setGeometry(int x, int y, int width, int /*height*/)
{
    if (!m_first || !m_second)
        return;
    m_first->setGeometry(x, y, width, 16);
    m_first->show();
    const QFontMetrics firstMetrics(m_first->font());
    // The name must be narrower than width to stay on one line: at width 60, a name of 59 pixels
    // stays whole and one of 60 is split.
    if (firstMetrics.horizontalAdvance(m_name) < width) {
        m_first->setText(m_name);
        m_first->setAlignment(Qt::AlignCenter);
        m_second->hide();
        return;
    }
    const kmxchart::NameSplit split = kmxchart::splitName(firstMetrics, m_name, width);
    m_first->setText(split.first);
    m_first->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QFontMetrics secondMetrics(m_second->font());
    if (secondMetrics.horizontalAdvance(split.rest) > width) {
        m_second->setText(kmxchart::cutRest(secondMetrics, split.rest, width));
        m_second->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        m_second->setText(split.rest);
        m_second->setAlignment(Qt::AlignCenter);
    }
    m_second->setGeometry(x, y + 16, width, 16);
    m_second->show();
}

// The bar is created before the number, following the order of the members, so the number is
// stacked above it and stays visible.
KMXHistogramNumberItem::KMXHistogramNumberItem(QWidget *view)
    : m_bar(new QLabel(view)), m_number(new QLabel(view))
{
    m_number->setAlignment(Qt::AlignCenter);
    QPalette palette = m_number->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    m_number->setPalette(palette);
    m_number->setFont(kmxchart::uiFont(12));
}

KMXHistogramNumberItem::~KMXHistogramNumberItem()
{
    delete m_bar.data();
    delete m_number.data();
}

void KMXHistogramNumberItem::setNumber(const QString &text)
{
    if (m_number)
        m_number->setText(text);
}

void KMXHistogramNumberItem::setGeometry(int x, int y, int width, int height)
{
    if (!m_bar || !m_number)
        return;
    QString style = QStringLiteral(
        "background:#000000; border: 2px solid #000000;border-top-left-radius: 2px; "
        "border-top-right-radius: 2px; border-bottom-left-radius: 0px; "
        "border-bottom-right-radius: 0px;");
    // Replaces both places in the style, background and border. A colour given to setColor later
    // shows only after the next setGeometry.
    style.replace(QStringLiteral("#000000"), kmxchart::colourName(m_colour));
    m_bar->setStyleSheet(style);
    m_bar->setGeometry(x, y, width, height);
    m_bar->show();
    m_number->setGeometry(x, y + 4, width, 20);
    m_number->show();
}
