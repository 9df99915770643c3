/*
 * Gives a tree a delegate that measures and paints each name as wrapped text. sizeHint and paint
 * break lines with the same helper, so the height reserved for a row fits what is drawn, provided
 * both work with the same text width. That width follows from the column, the indentation and the
 * margin, so a change to any of these needs a new layout of the rows.
 */
#include "kwrappednames.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTreeWidget>

#include <QtMath>

namespace {

// Lines of at most width pixels; returns the height they take.
qreal layOutLines(QTextLayout &layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    // createLine returns an invalid line once the text is used up. Each line is placed below the
    // one before: three lines of 15 pixels sit at 0, 15 and 30, and 45 is returned.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height(); // no figure summed: pixels
    }
    layout.endLayout();
    return height;
}

class KWrappedNameDelegate : public QStyledItemDelegate {
public:
    // The tree is the delegate's parent and so deletes it; m_tree stays valid as long as the
    // delegate is in use.
    explicit KWrappedNameDelegate(QTreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize single = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The view asks without a width: the text's room is the column less the indentation.
        const int width = m_tree->header()->sectionSize(index.column()) - indentOf(index) - 2 * textMargin(opt);
        if (width <= 0 || opt.text.isEmpty())
            return single;
        QTextLayout layout(opt.text, opt.font);
        const int height = qCeil(layOutLines(layout, width));
        // Only the height beyond one line is added, which keeps the style's own padding. With a
        // single row of 20 pixels and a font height of 16, three lines of 16 give 20 + (48 - 16) =
        // 52.
        return QSize(single.width(), single.height() + qMax(0, height - opt.fontMetrics.height()));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text taken out, the style draws just the rest of the item, such as background
        // and selection; otherwise its own unwrapped text would lie under the wrapped lines.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const int margin = textMargin(opt);
        // The same margins as in sizeHint, so that the lines break at the same places as when they
        // were measured.
        const QRect box = opt.rect.adjusted(margin, 0, -margin, 0);
        if (text.isEmpty() || box.width() <= 0)
            return;
        QTextLayout layout(text, opt.font);
        const qreal height = layOutLines(layout, box.width());
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        painter->save();
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->setClipRect(opt.rect);
        // Centred in the row; text taller than the row starts at its top, so that its first line
        // is not cut off.
        layout.draw(painter, QPointF(box.left(), box.top() + qMax<qreal>(0, (box.height() - height) / 2)));
        painter->restore();
    }

private:
    int indentOf(const QModelIndex &index) const
    {
        if (index.column() != 0)
            return 0;
        int depth = m_tree->rootIsDecorated() ? 1 : 0;
        // One step for each ancestor, plus one for a decorated root: an item with three ancestors
        // at an indentation of 12 loses 4 * 12 = 48 pixels.
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            ++depth;
        return depth * m_tree->indentation();
    }
    static int textMargin(const QStyleOptionViewItem &opt)
    {
        const QWidget *widget = opt.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    }

    QTreeView *m_tree;
};

} // namespace

namespace kflows {

// Uniform row heights must be off, or the view would give every row the height of the first. The
// stretched column fits the visible width, which is the width sizeHint measures against. The
// relayout is queued so that it runs after the resize that asked for it, not in the middle of it.
void wrapTreeNames(QTreeWidget *tree)
{
    tree->setItemDelegate(new KWrappedNameDelegate(tree));
    tree->setUniformRowHeights(false);
    tree->setWordWrap(true);
    tree->setTextElideMode(Qt::ElideNone);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->header()->setStretchLastSection(true);
    tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    // The rows' heights follow the column's width (the vertical scroll bar coming or going).
    QObject::connect(tree->header(), &QHeaderView::sectionResized, tree, &QAbstractItemView::doItemsLayout, Qt::QueuedConnection);
}

} // namespace kflows
