#pragma once
// A line edit with an icon at its left and a grey hint standing in the empty field; the password
// hint makes it a password field while it has the focus.
#include <QLineEdit>

class QLabel;

class KMXIconLineEdit : public QLineEdit {
    Q_OBJECT
public:
    KMXIconLineEdit(const QString &hint, const QString &icon, const QString &focusIcon, QWidget *parent = nullptr);

    void setHeight(int height);
    // Text that is the user's (a remembered value), not the hint; empty text brings the hint back.
    void setUserText(const QString &text);
    // Whether the text shown is the hint rather than the user's.
    bool isShowingHint() const { return m_bShowHint; }
    QLabel *iconLabel() const { return m_iconLabel; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum Look { Idle, Focused, Left };
    void applyLook(Look look);
    void showIcon(const QString &path);

    QLabel *m_iconLabel = nullptr;
    QString m_strHint;
    QString m_strIcon;
    QString m_strFocusIcon;
    bool m_bShowHint = false;
};
