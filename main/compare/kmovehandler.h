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
    // Installs itself on dragArea (nothing when it is null); the parent owns it.
    KMoveHandler(QObject *dragArea, QObject *parent);

    void setTarget(QWidget *window) { m_target = window; }
    QWidget *target() const { return m_target; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *m_dragArea;
    QPointer<QWidget> m_target;
    bool m_dragging = false;
    QPoint m_offset;
};
