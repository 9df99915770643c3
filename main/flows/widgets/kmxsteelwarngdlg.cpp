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
    setTitleBarHeight(32);
    setTitle(QStringLiteral("温馨提示"));

    auto *body = new QFrame;
    body->setFixedSize(260, 70);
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

void KMXSteelWarngDlg::setText(const QString &text)
{
    m_textLabel->setText(text);
}
