#pragma once
// Whether every name of a tree in a narrow pane can be read whole where it is shown: no sideways
// scroll, each row inside the visible width and as tall as the lines its text needs there, by
// the font's own widths.
#include <QFontMetrics>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

namespace kwrappednamescheck {

inline void collectUnreadable(const QTreeWidget *tree, QTreeWidgetItem *item, QStringList &out)
{
    const QRect rect = tree->visualItemRect(item);
    const QFontMetrics metrics(tree->font());
    const int advance = metrics.horizontalAdvance(item->text(0));
    const int width = rect.width();
    // Fewer lines than the text's width over the row's is not possible, whatever the breaks.
    const int lines = width > 0 ? (advance + width - 1) / width : 1;
    if (width <= 0 || rect.right() >= tree->viewport()->width() || rect.height() < lines * metrics.height())
        out << QStringLiteral("%1: row %2 x %3 at x %4, text %5 px wide, viewport %6")
                   .arg(item->text(0))
                   .arg(width)
                   .arg(rect.height())
                   .arg(rect.left())
                   .arg(advance)
                   .arg(tree->viewport()->width());
    if (item->isExpanded())
        for (int i = 0; i < item->childCount(); ++i)
            collectUnreadable(tree, item->child(i), out);
}

// The names that cannot be read whole, with what was measured; empty when all can.
inline QStringList unreadableNames(const QTreeWidget *tree)
{
    QStringList out;
    if (tree->horizontalScrollBar()->isVisible())
        out << QStringLiteral("a sideways scroll bar");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collectUnreadable(tree, tree->topLevelItem(i), out);
    return out;
}

} // namespace kwrappednamescheck
