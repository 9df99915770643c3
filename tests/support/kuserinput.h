#pragma once
// A user's input to widgets as the tests that play a user give it, on a display or offscreen:
// typing into a field that has the focus as a click gives it, the check box of a tree item
// clicked where it is drawn, and files chosen in a file dialog. Header only: for the test
// programs with Qt Widgets and Qt Test.
#include "ktestsupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <functional>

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

// The files typed into the dialog's name field, each quoted (so several go at once), and the
// dialog accepted.
inline void acceptFiles(QFileDialog *dialog, const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
}

// The next file dialog answered with these files once it is the active modal window; `seen` is
// shown the dialog first.
inline void answerFileDialog(const QStringList &names, const std::function<void(QFileDialog *)> &seen = nullptr)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, names, seen] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (seen)
            seen(dialog);
        acceptFiles(dialog, names);
    });
    timer->start(20);
}

// A user's double-click on the widget, through its window as the pointer gives it: a press and a
// release where the widget lies, then, once `between` holds (what the first click brought, a page
// shown), a second press and release at the same place of the screen within the double-click
// time, which the window system delivers as a double-click to whatever lies there then. False
// when `between` did not come.
inline bool doubleClickAcross(QWidget *widget, const std::function<bool()> &between)
{
    QWindow *window = widget ? widget->window()->windowHandle() : nullptr;
    if (!window)
        return false;
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    const QPointF local = window->mapFromGlobal(global.toPoint());
    // Past the last click the tests made, so that the first press begins no double-click.
    int at = QTest::lastMouseTimestamp + 2 * QTest::mouseDoubleClickInterval;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons state) {
        qt_handleMouseEvent(window, local, global, state, Qt::LeftButton, type, Qt::NoModifier, ++at);
        QCoreApplication::processEvents();
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    const bool came = ktest::waitFor(between);
    if (came) {
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    QTest::lastMouseTimestamp = at + 2 * QTest::mouseDoubleClickInterval;
    return came;
}

} // namespace ktest
