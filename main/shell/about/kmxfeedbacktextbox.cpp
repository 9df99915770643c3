#include "kmxfeedbacktextbox.h"

#include <QFrame>

QString widget::promptStyle()
{
    return QStringLiteral("border: 1px solid ;border-color: rgb(184, 184, 184);color: rgb(181, 181, 181);font: 9pt ;font-family:微软雅黑;");
}

QString widget::typingStyle()
{
    return QStringLiteral("border: 1px solid ;border-color: rgb(184, 184, 184);color: rgb(89, 89, 89);font: 9pt ;font-family:微软雅黑;");
}

widget::widget(QFrame *parent) : QTextEdit(parent)
{
    setPlainText(promptText());
    setStyleSheet(promptStyle());
    connect(this, &QTextEdit::textChanged, this, &widget::sig_getFouse);
}

void widget::focusInEvent(QFocusEvent *event)
{
    if (QString::localeAwareCompare(toPlainText(), promptText()) == 0) {
        setPlainText(QString());
        setStyleSheet(typingStyle());
    }
    QTextEdit::focusInEvent(event);
}

void widget::focusOutEvent(QFocusEvent *event)
{
    if (toPlainText().isEmpty()) {
        setPlainText(promptText());
        setStyleSheet(promptStyle());
    }
    QTextEdit::focusOutEvent(event);
}
