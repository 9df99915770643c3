#pragma once
// Where a new window of the module opens: over the middle of the window it comes from (the
// screen's middle while that one is hidden), whole on that window's screen.
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

inline void ygzPlaceWindowOver(QWidget *window, const QWidget *over)
{
    const QScreen *screen = over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize size = window->size().boundedTo(available.size());
    window->resize(size);
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(over->isVisible() ? over->frameGeometry().center() : available.center());
    placed.moveLeft(qBound(available.left(), placed.left(), available.right() + 1 - size.width()));
    placed.moveTop(qBound(available.top(), placed.top(), available.bottom() + 1 - size.height()));
    window->move(placed.topLeft());
}
