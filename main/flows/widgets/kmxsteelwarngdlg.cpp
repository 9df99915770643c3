/*
 * Builds a small warning box with an icon, one text and a confirm button, and resizes it around
 * the text it is given. The constructor lays it out for the short default text; setText measures
 * the new text and adds the same growth to label, body and window. The confirm button accepts the
 * dialog, the close button rejects it.
 */
#include "kmxsteelwarngdlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KMXSteelWarngDlg::KMXSteelWarngDlg(QWidget *parent) : KYJBaseWindow(parent)
{
    setFixedSize(260, 140);
    hideMinButton();
    setMaxButtonVisible(false);
    setSetButtonVisible(false);
    // Title bar 32, body 70, button 28 and bottom margin 10 add up to the window's 140.
    setTitleBarHeight(32);
    setTitle(QStringLiteral("温馨提示"));

    auto *body = new QFrame;
    body->setFixedSize(260, 70);
    m_body = body;
    auto *icon = new QLabel(body);
    icon->setObjectName(QStringLiteral("warnIcon"));
    icon->setGeometry(25, 20, 30, 30);
    icon->setStyleSheet(QStringLiteral("QLabel#warnIcon{border-image: url(:/images/Resources/n_icon.png);}"));
    m_textLabel = new QLabel(QStringLiteral("请在文本框内输入数字"), body);
    // Room for two lines: a floor's name may stand in the text.
    m_textLabel->setGeometry(60, 12, 190, 48);
    m_textLabel->setWordWrap(true);
    m_textLabel->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(102, 102, 102);"));
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_confirmButton = new QPushButton;
    m_confirmButton->setObjectName(QStringLiteral("confirmBtn"));
    m_confirmButton->setFixedSize(72, 28);
    m_confirmButton->setCursor(Qt::PointingHandCursor);
    m_confirmButton->setStyleSheet(QStringLiteral(
        "QPushButton#confirmBtn{border-image: url(:/images/Resources/confiromok.png);}"
        "QPushButton#confirmBtn:hover{border-image: url(:/images/Resources/confiromok-hover.png);}"
        "QPushButton#confirmBtn:pressed{border-image: url(:/images/Resources/confiromok-hover.png);}"));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 10, 10);
    buttons->addStretch();
    buttons->addWidget(m_confirmButton);

    auto *layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->addWidget(body);
    layout->addLayout(buttons);
    setCentralLayout(layout);

    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_closeBtn, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {
// These two repeat the label size set in the constructor; growth is measured from them, so both
// places must change together.
constexpr int kTextWidth = 190;
constexpr int kTextHeight = 48;
constexpr int kWidestText = 360;
} // namespace

void KMXSteelWarngDlg::setText(const QString &text)
{
    m_textLabel->setText(text);
    // The box is 260 x 140 for its own short text; a longer one (a floor's name and the reason)
    // widens it, then wraps into as many lines as it needs: nothing is cut.
    m_textLabel->ensurePolished();
    // Polishing has applied the style sheet's 10pt by now; before it, font() could still be the
    // default and the widths wrong.
    const QFontMetrics metrics(m_textLabel->font());
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line) + 12);
    // A widest line of 250 gives 250 + 12 = 262 and a window 72 wider, 332; one of 500 is held at
    // 360 and wraps, which may add height.
    const int width = qBound(kTextWidth, widest, kWidestText);
    const int height = qMax(kTextHeight, m_textLabel->heightForWidth(width));
    m_textLabel->setGeometry(60, 12, width, height);
    // Never negative, and zero for a short text, so a box grown earlier returns to 260 x 140.
    const QSize grown(width - kTextWidth, height - kTextHeight);
    m_body->setFixedSize(QSize(260, 70) + grown);
    setFixedSize(QSize(260, 140) + grown);
}
