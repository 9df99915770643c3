/*
 * Draws a scrolling grid of items and handles clicks on them. Items are plain objects, not
 * widgets; getDrawItemRect turns an index into a cell, and both painting and clicking rely on it.
 * Scrolling goes by whole rows through m_firstRow.
 */
#include "ribbon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace Qtitan {

namespace {

const int kItemWidth = 56;
const int kItemHeight = 28;

} // namespace

RibbonGallery::RibbonGallery(QWidget *parent) : QWidget(parent) {}

RibbonGallery::~RibbonGallery() { qDeleteAll(m_items); }

RibbonGalleryItem *RibbonGallery::addItem(const QString &caption, const QColor &colour)
{
    // The gallery owns the item until its destructor. Changing it later through its setters does
    // not repaint the gallery.
    auto *item = new RibbonGalleryItem;
    item->m_caption = caption;
    item->m_colour = colour;
    item->m_index = m_items.size();
    m_items << item;
    update();
    return item;
}

RibbonGalleryItem *RibbonGallery::getItem(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void RibbonGallery::setColumnCount(int columns)
{
    // At least one column, because the row arithmetic divides by this.
    m_columns = qMax(1, columns);
    updateGeometry();
    update();
}

// Counts full rows only, but at least one: a height of 70 gives 2.
int RibbonGallery::shownRows() const { return qMax(1, height() / kItemHeight); }

// Rounds up: 7 items in 3 columns take 3 rows.
int RibbonGallery::rowCount() const { return (m_items.size() + m_columns - 1) / m_columns; }

void RibbonGallery::ensureVisible(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const int row = index / m_columns;
    if (row < m_firstRow)
        m_firstRow = row;
    else if (row >= m_firstRow + shownRows())
        m_firstRow = row - shownRows() + 1;
    update();
}

QRect RibbonGallery::getDrawItemRect(int index) const
{
    if (index < 0 || index >= m_items.size())
        return QRect();
    // Negative for rows scrolled off the top, which puts the cell above the widget. Hidden items
    // keep their cells.
    const int row = index / m_columns - m_firstRow;
    const int column = index % m_columns;
    return QRect(column * kItemWidth, row * kItemHeight, kItemWidth, kItemHeight);
}

// The index is not checked; -1 marks no item. No signal is sent.
void RibbonGallery::setCheckedIndex(int index)
{
    m_checked = index;
    update();
}

QSize RibbonGallery::sizeHint() const { return QSize(m_columns * kItemWidth, 2 * kItemHeight); }

void RibbonGallery::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    for (int i = 0; i < m_items.size(); ++i) {
        const RibbonGalleryItem *item = m_items.at(i);
        const QRect r = getDrawItemRect(i);
        if (!item->isVisible() || !r.intersects(rect()))
            continue;
        painter.fillRect(r.adjusted(2, 2, -2, -2), item->isEnabled() ? item->colour() : QColor(0xe0, 0xe0, 0xe0));
        painter.setPen(i == m_checked ? QPen(QColor(0xd0, 0x80, 0x10), 2) : QPen(QColor(0x90, 0x90, 0x90)));
        // drawRect reaches one pixel further than fillRect, hence -3 against -2.
        painter.drawRect(r.adjusted(2, 2, -3, -3));
        painter.setPen(Qt::black);
        painter.drawText(r, Qt::AlignCenter, item->caption());
    }
    painter.setPen(QColor(0xc8, 0xc8, 0xc8));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void RibbonGallery::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_items.size(); ++i) {
        const RibbonGalleryItem *item = m_items.at(i);
        if (item->isVisible() && item->isEnabled() && getDrawItemRect(i).contains(event->pos())) {
            // Checked first, so slots already see the new checkedIndex.
            setCheckedIndex(i);
            Q_EMIT itemClicked(i);
            return;
        }
    }
}

void RibbonGallery::wheelEvent(QWheelEvent *event)
{
    // The last row that may come first: 3 rows with 2 shown give 1.
    const int last = qMax(0, rowCount() - shownRows());
    m_firstRow = qBound(0, m_firstRow + (event->angleDelta().y() < 0 ? 1 : -1), last);
    update();
}

} // namespace Qtitan
