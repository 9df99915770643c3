/*
 * Paints report cells, with a row-tree decoration beside the content in the tree column. drawCell
 * asks the tree queries about the row, takes the indent from the calculator, paints the indent
 * strip and passes the narrowed rectangle to the delegate. The private part owns the calculator;
 * the view updates its style before lending it out. The delegate's background pass also runs for
 * the strip alone and signals receivers that paint on top.
 */
#include "krtbasetableview.h"
#include <QPainter>
#include <QStyle>

// ---------------------------------------------------------------------------------------------
// KRTTreeIndentCalculator

KRTTreeIndentCalculator::KRTTreeIndentCalculator(int style)
    : m_style(style)
{
}

bool KRTTreeIndentCalculator::indentEnabled()
{
    return true;
}

// At level 2, style 3 gives 32 and the line and box styles give 37. drawCell places the box centre
// 9 pixels before the indent's end, so a change here moves lines and boxes too.
int32_t KRTTreeIndentCalculator::indent(int32_t level)
{
    if (m_style == 3)
        return 10 * level + 12;
    if (m_style == 0)
        return 0;
    return 10 * level + 17;
}

HRESULT KRTTreeIndentCalculator::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTTreeIndentCalculator) {
        *out = static_cast<IKRTTreeIndentCalculator *>(this);
        AddRef();
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

// ---------------------------------------------------------------------------------------------
// KRTBaseTableViewPrivate

KRTBaseTableViewPrivate::KRTBaseTableViewPrivate()
    : m_indents(new KRTTreeIndentCalculator(treeDecorationStyle))
{
}

KRTBaseTableViewPrivate::~KRTBaseTableViewPrivate()
{
    // Pointers lent out by indentCalculator() die here, whatever their reference count.
    delete m_indents;
}

KRTBaseTableView *KRTBaseTableViewPrivate::tableView() const
{
    return static_cast<KRTBaseTableView *>(view());
}

// With these defaults no row is decorated, so drawCell paints plain cells until a subclass
// overrides them.
bool KRTBaseTableViewPrivate::hasParent(int) const { return false; }
bool KRTBaseTableViewPrivate::hasChildren(int) const { return false; }
bool KRTBaseTableViewPrivate::hasBrother(int, int) const { return false; }
bool KRTBaseTableViewPrivate::expanded(int) const { return false; }
int KRTBaseTableViewPrivate::findParent(int) const { return -1; }
int KRTBaseTableViewPrivate::level(int) const { return -1; }

int KRTBaseTableViewPrivate::dataAlignment(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::TextAlignmentRole)
        return 0;
    const QVariant value = index.data(Qt::TextAlignmentRole);
    // A missing alignment becomes left and vertically centred, whereas a value that doesn't
    // convert to a number gives 0, no flags.
    if (!value.isValid())
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return int(quint16(value.toUInt()));
}

namespace {

// The delegate's background pass for a part of the cell, when the delegate has one.
void drawDelegateBackground(QAbstractItemDelegate *delegate, QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    // The cast gives null for a null or foreign delegate, which then gets no separate pass.
    if (auto *ours = qobject_cast<KorvanDefaultItemDelegate *>(delegate))
        ours->drawBackground(painter, option, index);
}

} // namespace

void KRTBaseTableViewPrivate::drawCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    KRTBaseTableView *v = tableView();
    QStyleOptionViewItem opt = cellOption(option, index);
    QStyle *style = v->style();
    QAbstractItemDelegate *delegate = v->itemDelegate(index);
    const int row = index.row();
    // The tree column is matched by visual position, so the decoration stays in place when columns
    // are reordered. Rows with neither parent nor children get no indent.
    const bool decorated = horizontalHeader()->visualIndex(index.column()) == treeColumn && isTree && v->printTree()
                           && (hasParent(row) || hasChildren(row));
    if (!decorated) {
        style->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, v);
        if (delegate)
            delegate->paint(painter, opt, index);
    } else {
        const int indent = m_indents->indent(level(row));
        const int S = treeDecorationStyle;
        const int x1 = opt.rect.left(), y1 = opt.rect.top(), x2 = opt.rect.right(), y2 = opt.rect.bottom();
        if (S != 0 && S != 3) {
            const int cx = x1 + indent - 9;
            const int cy = (y1 + y2) / 2;
            const int e = drawBoundLine() ? 0 : 1;
            const QColor gridColour = QColor::fromRgba(uint(style->styleHint(QStyle::SH_Table_GridLineColor, &opt, v)));
            const QPen pen(gridColour, 0, gridPenStyle(), Qt::SquareCap, Qt::BevelJoin);
            const int w = qMin(indent, horizontalHeader()->sectionSize(index.column()));
            const QRect indentRect(QPoint(x1, y1), QPoint(x1 + w - 1, y2));
            QStyleOptionViewItem back = opt;
            back.rect = indentRect;
            style->drawPrimitive(QStyle::PE_PanelItemViewRow, &back, painter, v);
            drawDelegateBackground(itemDelegate(), painter, back, index);

            const QStyle::State remembered = opt.state;
            // The strip was copied with the selection flag still set; the content's row panel is
            // painted without it, and the flag is back before the delegate paints.
            opt.state &= ~QStyle::State_Selected;
            if (S == 1 || S == 2) {
                painter->save();
                painter->setPen(pen);
                // Some lines start above or end below the cell; the clip keeps them inside the
                // strip, and restore brings back the former clip.
                painter->setClipRect(indentRect, Qt::ReplaceClip);
                const bool lines = S == 1;
                // An elbow runs from the parent's centre, 10 pixels left, to the box edge; a later
                // sibling extends it to the bottom.
                if (hasParent(row) && lines) {
                    painter->drawLine(cx - 10, y1 - 2, cx - 10, cy);
                    painter->drawLine(cx - 10, cy, cx - 6, cy);
                    if (hasBrother(row, index.column()))
                        painter->drawLine(cx - 10, y2 + e, cx - 10, cy);
                }
                if (hasChildren(row)) {
                    const bool open = expanded(row);
                    drawNormalStyleTreeDecoration(painter, QRect(QPoint(cx - 6, cy - 6), QPoint(cx + 6, cy + 6)), open, option);
                    if (open && lines)
                        painter->drawLine(cx, cy + 7, cx, y2 + e);
                } else if (hasParent(row) && lines) {
                    painter->drawLine(cx - 6, cy, cx + 7, cy);
                }
                if (lines && level(row) > 0) {
                    // One vertical line per ancestor that has a later sibling. Levels only
                    // fall on the way up, so a malformed tree still ends.
                    int guard = level(row) + 1;
                    for (int r = findParent(row); r >= 0 && guard-- > 0; r = findParent(r)) {
                        const int l = level(r);
                        if (l < 1)
                            break;
                        // For an ancestor at level 1 the line is at x1 + 8, in the column of that
                        // ancestor's own elbow: indent 27, centre x1 + 18, less 10.
                        if (hasBrother(r, index.column())) {
                            const int x = x1 + 10 * l - 2;
                            painter->drawLine(x, y1 - 1, x, y2);
                        }
                    }
                }
                painter->restore();
            }
            // With x1 = 0, x2 = 99 and indent 27, cx is 18 and the content spans 26 to 99. In a
            // column 20 wide, w is 20 and both ends are 26, so the width stays at one pixel
            // instead of going negative.
            opt.rect = QRect(QPoint(cx + 8, y1), QPoint(cx + 8 - w + (x2 - x1 + 1), y2));
            style->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, v);
            opt.state = remembered;
            if (delegate)
                delegate->paint(painter, opt, index);
        } else {
            // Strip and content take their height from the row here, not from the option. Style 0
            // has indent 0, so its strip is empty.
            const int h = v->rowHeight(row);
            QStyleOptionViewItem back = opt;
            back.rect = QRect(QPoint(x1, y1), QPoint(x1 + indent - 1, y1 + h - 1));
            style->drawPrimitive(QStyle::PE_PanelItemViewRow, &back, painter, v);
            drawDelegateBackground(itemDelegate(), painter, back, index);
            opt.rect = QRect(QPoint(x1 + indent, y1), QPoint(x2, y1 + h - 1));
            style->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, v);
            if (delegate)
                delegate->paint(painter, opt, index);
            // The branch fills the last 10 pixels of the indent: at level 1, offsets 12 to 21 of
            // 22.
            if (S == 3)
                drawBranch(painter, QRect(QPoint(x1 + indent - 10, y1), QPoint(x1 + indent - 1, y1 + h - 1)), index,
                           viewItems().value(row));
        }
    }
    // In decorated cells opt.rect is already narrowed, so the marks sit on the content, not the
    // indent.
    if (!index.data(KVNRoleComment).toString().isEmpty())
        drawTriangles(opt.rect, painter);
}

// ---------------------------------------------------------------------------------------------
// KRTBaseTableView

KRTBaseTableView::KRTBaseTableView(QWidget *parent)
    : KRTBaseTableView(*new KRTBaseTableViewPrivate, parent)
{
}

KRTBaseTableView::KRTBaseTableView(KRTBaseTableViewPrivate &d, QWidget *parent)
    : KorvanTableView(d, parent)
{
}

KRTBaseTableView::~KRTBaseTableView() = default;

void KRTBaseTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    Q_UNUSED(index)
    Q_UNUSED(hint)
}

bool KRTBaseTableView::printTree()
{
    return true;
}

IKRTTreeIndentCalculator *KRTBaseTableView::indentCalculator()
{
    KRTBaseTableViewPrivate *p = basePrivate();
    KRTTreeIndentCalculator *calculator = p ? p->indentCalculator() : nullptr;
    if (!calculator)
        return nullptr;
    // The calculator keeps its own copy of the style, so it is set again before each handover.
    calculator->setStyle(p->treeDecorationStyle);
    return calculator;
}

// ---------------------------------------------------------------------------------------------
// KRTDefaultItemDelegate

KRTDefaultItemDelegate::KRTDefaultItemDelegate(QObject *parent)
    : KorvanDefaultItemDelegate(parent)
{
    // Long texts without spaces can break at any character.
    setTextWrapMode(QTextOption::WrapAnywhere);
}

void KRTDefaultItemDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    KorvanDefaultItemDelegate::drawBackground(painter, option, index);
    // Empty rectangles, such as the style 0 strip, send no signals. Both signals follow the base
    // background, and receivers need direct connections because the painter is valid just during
    // the call.
    if (option.rect.width() > 0 && option.rect.height() > 0) {
        Q_EMIT onBeforeDrawCellBackImage(painter, option.rect, index);
        Q_EMIT onAfterDrawCellBackImage(painter, option.rect, index);
    }
}
