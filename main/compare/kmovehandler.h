#pragma once
// Lets the user drag a frameless window by one of its widgets: an event filter on that widget
// that moves the target window with the mouse. Every event is passed on.
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

class KMoveHandler : public QObject {
    Q_OBJECT
public:
    // Installs itself on the watched object (nothing when it is null); the parent owns it.
    KMoveHandler(QObject *watched, QObject *parent);

    // The window that moves; set before the first press.
    void setTarget(QWidget *window) { m_pTarget = window; }
    QWidget *target() const { return m_pTarget; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *m_pWatched;
    bool m_bDragging = false;
    QPoint m_ptOffset;
    QPointer<QWidget> m_pTarget;
};
