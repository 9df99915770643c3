/*
 * Keeps the hint as the field's real text, not as a Qt placeholder, and tracks in m_bShowHint
 * whether that text is the hint. Gaining the focus clears the hint, and leaving the field empty
 * puts it back, so text() can return the hint and callers need isShowingHint() to tell.
 * textChanged also fires as the hint comes and goes.
 */
#include "kmxiconlineedit.h"

#include <QLabel>
#include <QPixmap>

namespace {
// A field is a password field exactly when its hint equals this text; a hint worded otherwise
// leaves the input readable.
const QString kPasswordHint = QStringLiteral("请输入密码");
} // namespace

KMXIconLineEdit::KMXIconLineEdit(const QString &hint, const QString &icon, const QString &focusIcon, QWidget *parent)
    : QLineEdit(parent), m_strHint(hint), m_strIcon(icon), m_strFocusIcon(focusIcon)
{
    m_iconLabel = new QLabel(this);
    // Keeps the text clear of the icon, which spans 10 to 22 from the left.
    setTextMargins(32, 0, 0, 0);
    setHeight(30);
    setText(m_strHint);
    m_bShowHint = true;
    applyLook(Idle);
}

// The hint is grey; what the user typed or a remembered value is in the text colour, with or
// without the focus.
void KMXIconLineEdit::applyLook(Look look)
{
    // Reads m_bShowHint, so set the flag before calling applyLook().
    const QString colour = m_bShowHint ? QStringLiteral("rgb(181, 181, 181)") : QStringLiteral("rgb(89, 89, 89)");
    const QString border = look == Focused ? QStringLiteral("border:1px solid #3c9df6;")
                           : look == Left  ? QStringLiteral("border:1px solid #b5b5b5;")
                                           : QString();
    setStyleSheet(QStringLiteral("QLineEdit{color: %1;font: 10pt ;font-family:微软雅黑;%2}QLineEdit::hover{border:1px solid #3c9df6;}")
                      .arg(colour, border));
}

void KMXIconLineEdit::showIcon(const QString &path)
{
    m_iconLabel->setPixmap(QPixmap(path).scaled(12, 12, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_iconLabel->setFixedSize(12, 12);
    m_iconLabel->move(10, 10);
}

void KMXIconLineEdit::setHeight(int height)
{
    setFixedHeight(height);
    if (!m_strIcon.isEmpty())
        showIcon(m_strIcon);
}

void KMXIconLineEdit::setUserText(const QString &text)
{
    if (text.isEmpty()) {
        setText(m_strHint);
        // The hint must be readable, so masking goes off with it.
        setEchoMode(QLineEdit::Normal);
        m_bShowHint = true;
        applyLook(hasFocus() ? Focused : Left);
        return;
    }
    m_bShowHint = false;
    if (QString::localeAwareCompare(m_strHint, kPasswordHint) == 0)
        setEchoMode(QLineEdit::Password);
    setText(text);
    applyLook(hasFocus() ? Focused : Left);
}

void KMXIconLineEdit::focusInEvent(QFocusEvent *event)
{
    if (m_bShowHint) {
        clear();
        m_bShowHint = false;
    }
    if (QString::localeAwareCompare(m_strHint, kPasswordHint) == 0)
        setEchoMode(QLineEdit::Password);
    showIcon(m_strFocusIcon);
    applyLook(Focused);
    QLineEdit::focusInEvent(event);
}

void KMXIconLineEdit::focusOutEvent(QFocusEvent *event)
{
    showIcon(m_strIcon);
    // Masking ends only for an empty field; a typed password stays masked after the focus has
    // gone.
    if (text().isEmpty()) {
        setText(m_strHint);
        setEchoMode(QLineEdit::Normal);
        m_bShowHint = true;
    }
    applyLook(Left);
    QLineEdit::focusOutEvent(event);
}
