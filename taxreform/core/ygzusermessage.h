#pragma once
// A message for the user from a page inside the main view (a field left empty, for one): it goes
// up the page's parents to the main view, which shows it as it shows its failures, in the host's
// message box when the host set one.
#include <QEvent>
#include <QStringList>

class QWidget;

class YGZUserMessageEvent : public QEvent {
public:
    explicit YGZUserMessageEvent(const QStringList &lines);
    static QEvent::Type eventType();
    // The first line says what, the next ones what to do.
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// Hands the lines to the first parent of the widget that takes them; without one, the library's
// message box over the widget's window.
void ygzTellUser(QWidget *from, const QStringList &lines);
