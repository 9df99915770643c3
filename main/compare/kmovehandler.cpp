#include "kmovehandler.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

KMoveHandler::KMoveHandler(QObject *dragArea, QObject *parent)
    : QObject(parent)
    , m_dragArea(dragArea)
{
    if (dragArea)
        dragArea->installEventFilter(this);
}

bool KMoveHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_dragArea || !m_target)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *e = static_cast<QMouseEvent *>(event);
        m_dragging = true;
        m_offset = e->globalPos() - m_target->pos();
        break;
    }
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        if (m_dragging && e->buttons() != Qt::NoButton)
            m_target->move(e->globalPos() - m_offset);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
