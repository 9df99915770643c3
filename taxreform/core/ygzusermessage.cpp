/*
 * Offers a message to each parent of a widget in turn and falls back to a message box when none
 * accepts it.
 */
#include "ygzusermessage.h"
#include "modal/kmodal.h"
#include <QCoreApplication>
#include <QWidget>

YGZUserMessageEvent::YGZUserMessageEvent(const QStringList &lines) : QEvent(eventType()), m_lines(lines)
{
    // A new QEvent starts out accepted; without this line the first parent would count as having
    // taken a message it ignored.
    setAccepted(false);
}

QEvent::Type YGZUserMessageEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void ygzTellUser(QWidget *from, const QStringList &lines)
{
    if (!from)
        return;
    for (QWidget *w = from->parentWidget(); w; w = w->parentWidget()) {
        YGZUserMessageEvent event(lines);
        QCoreApplication::sendEvent(w, &event);
        if (event.isAccepted())
            return;
    }
    QWidget *window = from->window();
    kmodal::messageBox(window, QMessageBox::Warning, window ? window->windowTitle() : QString(), lines.join(QLatin1Char('\n')));
}
