/*
 * Joins the section resizes of one mouse gesture into a single report per section, and paints
 * horizontal headers whose titles have several levels. Press and release open and close the
 * gesture; in between, the steps are gathered in m_dragged and sent out on release. For the
 * levels, initTitles splits the model's header texts into merged cells, and sizeHint, paintEvent
 * and titleCellAt work from that stored result, so it must run again when titles or sections
 * change.
 */
#include "korvanheaderview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

KorvanHeaderView::KorvanHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setSectionsClickable(true);
    // Listens to QHeaderView's own signal, which fires at every step of a drag; the filtered one
    // is emitted under the name KorvanHeaderView::sectionResized.
    connect(this, &QHeaderView::sectionResized, this, &KorvanHeaderView::onBaseResized);
}

KorvanHeaderView::~KorvanHeaderView() = default;

void KorvanHeaderView::onBaseResized(int section, int oldSize, int newSize)
{
    // A resize outside a gesture, such as one made by code, is passed on at once.
    if (!m_pressed) {
        Q_EMIT KorvanHeaderView::sectionResized(section, oldSize, newSize);
        return;
    }
    // The first old size is kept and only the new size moves on: steps 100 to 110 and 110 to 130
    // leave the pair 100, 130.
    auto it = m_dragged.find(section);
    if (it == m_dragged.end())
        m_dragged.insert(section, qMakePair(oldSize, newSize));
    else
        it->second = newSize;
}

void KorvanHeaderView::mousePressEvent(QMouseEvent *event)
{
    // Opened before the base handles the press, so that a resize it causes is already gathered.
    beginResizeGesture();
    QHeaderView::mousePressEvent(event);
}

void KorvanHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base goes first, so a last resize during the release still belongs to the gesture.
    QHeaderView::mouseReleaseEvent(event);
    endResizeGesture();
}

void KorvanHeaderView::beginResizeGesture()
{
    m_pressed = true;
    m_dragged.clear();
}

void KorvanHeaderView::endResizeGesture()
{
    // The flag and the map are reset before anything is emitted: a listener that resizes a section
    // in reply is then reported at once and cannot disturb the loop, which runs over a copy.
    m_pressed = false;
    const auto dragged = m_dragged;
    m_dragged.clear();
    for (auto it = dragged.begin(); it != dragged.end(); ++it) {
        // A section dragged back to its starting size reports nothing.
        if (it->first != it->second)
            Q_EMIT KorvanHeaderView::sectionResized(it.key(), it->first, it->second);
    }
}

KorvanMultiHeaderView::KorvanMultiHeaderView(Qt::Orientation orientation, QWidget *parent)
    : KorvanHeaderView(orientation, parent)
{
}

// Titles "A|B", "A|C" and "D" give two levels: A over sections 0 and 1 with B and C below it, and
// D over both levels of section 2.
void KorvanMultiHeaderView::initTitles()
{
    m_cells.clear();
    m_levels = 0;
    QAbstractItemModel *source = model();
    if (!source) {
        updateGeometry();
        return;
    }
    const int sections = count();
    QVector<QStringList> parts(sections);
    for (int s = 0; s < sections; ++s) {
        // Splitting an empty text still gives one empty part, so each section has at least one
        // level.
        parts[s] = source->headerData(s, orientation(), Qt::DisplayRole).toString().split(QLatin1Char('|'));
        m_levels = qMax(m_levels, parts[s].size());
    }
    // Level by level, a run of sections whose texts agree up to this level is one cell.
    for (int level = 0; level < m_levels; ++level) {
        int s = 0;
        while (s < sections) {
            const QStringList &p = parts[s];
            // This title ended higher up; the cell of its last part already reaches down here.
            if (level >= p.size()) {
                ++s;
                continue;
            }
            const bool last = level == p.size() - 1;
            int e = s;
            while (e + 1 < sections) {
                const QStringList &q = parts[e + 1];
                // A title that ends at this level cannot share a cell with one that goes on, since
                // their heights differ.
                if (level >= q.size() || (level == q.size() - 1) != last)
                    break;
                bool same = true;
                // The levels above must agree too, or equal texts under different parents would
                // merge.
                for (int l = 0; l <= level && same; ++l)
                    same = q[l] == p[l];
                if (!same)
                    break;
                ++e;
            }
            TitleCell cell;
            cell.level = level;
            // The last part of a title fills the levels left below it.
            cell.levelCount = last ? m_levels - level : 1;
            cell.firstSection = s;
            cell.lastSection = e;
            cell.text = p[level];
            m_cells.append(cell);
            s = e + 1;
        }
    }
    updateGeometry();
    viewport()->update();
}

// The pointer leads into m_cells and is valid only until the next initTitles; null means no cell
// covers the place.
const KorvanMultiHeaderView::TitleCell *KorvanMultiHeaderView::titleCellAt(int level, int section) const
{
    for (const TitleCell &cell : m_cells) {
        if (section >= cell.firstSection && section <= cell.lastSection && level >= cell.level
            && level < cell.level + cell.levelCount)
            return &cell;
    }
    return nullptr;
}

int KorvanMultiHeaderView::levelHeight() const
{
    return qMax(fontMetrics().height() + 6, 20);
}

QSize KorvanMultiHeaderView::sizeHint() const
{
    QSize hint = QHeaderView::sizeHint();
    if (m_levels > 1 && orientation() == Qt::Horizontal)
        hint.setHeight(levelHeight() * m_levels);
    return hint;
}

void KorvanMultiHeaderView::paintEvent(QPaintEvent *event)
{
    // Vertical headers, and those without titles yet, are painted by the base.
    if (m_levels == 0 || orientation() != Qt::Horizontal) {
        QHeaderView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    // At least one pixel, for a viewport with fewer pixels than levels.
    const int rowHeight = qMax(1, viewport()->height() / m_levels);
    for (const TitleCell &cell : m_cells) {
        int first = cell.firstSection;
        int last = cell.lastSection;
        // Hidden sections are trimmed from both ends, and a cell with none visible is skipped.
        while (first <= last && isSectionHidden(first))
            ++first;
        while (last >= first && isSectionHidden(last))
            --last;
        if (first > last)
            continue;
        const int x1 = sectionViewportPosition(first);
        const int x2 = sectionViewportPosition(last) + sectionSize(last);
        const int y1 = cell.level * rowHeight;
        // Cells on the bottom level take the remainder of the division: at 65 pixels and three
        // levels of 21, the last row is 23 high.
        const int y2 = cell.level + cell.levelCount >= m_levels ? viewport()->height() : y1 + cell.levelCount * rowHeight;
        const QRect rect(x1, y1, x2 - x1, y2 - y1);
        if (!rect.intersects(event->rect()))
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = first;
        option.text = cell.text;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}
