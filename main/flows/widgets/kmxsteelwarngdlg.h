/*
 * A dialog with one text and one confirm button, resized to the text given to setText.
 */
#pragma once
// The small modal warning "请在文本框内输入数字" of the floor-area table.
#include "widgets/kyjbasewindow.h"

class QFrame;
class QLabel;
class QPushButton;

class KMXSteelWarngDlg : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXSteelWarngDlg(QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_textLabel; }
    void setText(const QString &text);
    QPushButton *confirmButton() const { return m_confirmButton; }

private:
    // Kept because setText resizes it along with the window.
    QFrame *m_body = nullptr;
    QLabel *m_textLabel = nullptr;
    QPushButton *m_confirmButton = nullptr;
};
