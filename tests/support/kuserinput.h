#pragma once
// A user's input to widgets as the tests that play a user give it, on a display or offscreen:
// typing into a field that has the focus as a click gives it, and the check box of a tree item
// clicked where it is drawn. Header only: for the test programs with Qt Widgets and Qt Test.
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

namespace ktest {

// The field's window made active and the field focused as a click focuses it (its hint goes), then
// its text chosen and the keys typed over it: on a display the keys go to the focus of the active
// window.
inline void typeWithFocus(QLineEdit *field, const QString &text)
{
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &in);
    field->selectAll();
    QTest::keyClicks(field, text);
}

// The first item anywhere in the tree whose first column reads `name`; null when there is none.
inline QTreeWidgetItem *treeItem(QTreeWidget *tree, const char *name)
{
    const auto found = tree->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// The item's check box clicked where the style draws it, the item scrolled into view first; no
// item, no click (the states the test checks then say so).
inline void clickCheck(QTreeWidget *tree, QTreeWidgetItem *it)
{
    if (!it)
        return;
    tree->scrollToItem(it);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(it);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

} // namespace ktest
