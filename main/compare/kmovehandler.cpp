/*
 * Drags the target window by keeping the distance between the pointer and the window's corner the
 * same as it was at the press.
 */
#include "kmovehandler.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

KMoveHandler::KMoveHandler(QObject *watched, QObject *parent)
    : QObject(parent)
    , m_pWatched(watched)
{
    if (watched)
        watched->installEventFilter(this);
}

bool KMoveHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pWatched || !m_pTarget)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *e = static_cast<QMouseEvent *>(event);
        m_bDragging = true;
        // Pressed at (250, 130) with the window at (200, 100), the offset is (50, 30); a move to
        // (300, 180) then puts the window at (250, 150).
        m_ptOffset = e->globalPos() - m_pTarget->pos();
        break;
    }
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        // A release outside the watched widget leaves dragging set; no button held, no move.
        if (m_bDragging && e->buttons() != Qt::NoButton)
            m_pTarget->move(e->globalPos() - m_ptOffset);
        event->accept();
        break;
    }
    case QEvent::MouseButtonRelease:
        m_bDragging = false;
        event->accept();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
