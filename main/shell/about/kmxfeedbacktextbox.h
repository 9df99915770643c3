#pragma once
// The feedback text box: a grey prompt while it holds nothing of the user's, cleared on focus
// and put back when the box is left empty; every change of its text is reported.
#include <QTextEdit>

class QFrame;

class widget : public QTextEdit {
    Q_OBJECT
public:
    explicit widget(QFrame *parent = nullptr);

    static QString promptText() { return QStringLiteral("欢迎提出您在使用中遇到的问题或宝贵意见"); }
    static QString promptStyle();
    static QString typingStyle();

Q_SIGNALS:
    void sig_getFouse();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
