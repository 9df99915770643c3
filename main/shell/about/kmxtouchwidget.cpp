#include "kmxtouchwidget.h"

#include "kmxclicklabel.h"
#include "kmxcontactinfo.h"
#include "kshellwindows.h"

#include "global/kglobalfuncs.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLabel *placed(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    // Pixels: the labels sit at fixed places, whatever font stands in.
    label->setStyleSheet(QStringLiteral("font-size:12px;font-family:微软雅黑;color: rgb(89, 89, 89);"));
    label->adjustSize();
    label->move(x, y);
    return label;
}

} // namespace

namespace kshell {

void openHelpCentre()
{
    doUserBehavior(QStringLiteral("connect_help"), QString());
    openInBrowser(QUrl(getPopNewLink(QStringLiteral("/helpcenter.html"))));
}

void openSupportChat()
{
    doUserBehavior(QStringLiteral("connect_openqq"), QString());
    const KMXContactInfo contact = KMXContactInfo::read();
    if (!contact.chatLink.isEmpty() && openInBrowser(QUrl(contact.chatLink)))
        return;
    openInBrowser(QUrl(contact.webChatLink));
}

} // namespace kshell

KMXContactFrame::KMXContactFrame(QWidget *parent) : QFrame(parent)
{
    kshell::initAboutResources();
    setObjectName(QStringLiteral("contactFrame"));
    setStyleSheet(QStringLiteral("QFrame#contactFrame{background-color: rgb(255, 255, 255);}"));
    setMinimumSize(364, 202);
    const KMXContactInfo contact = KMXContactInfo::read();
    placed(this, contact.company, 13, 8);
    placed(this, QStringLiteral("联系电话 : %1（工作日） %2（节假日）").arg(contact.workdayHotline, contact.holidayHotline), 13, 34);
    placed(this, QStringLiteral("联系地址 : ") + contact.address, 13, 60);
    placed(this, contact.addressContinued, 72, 88);
    placed(this, QStringLiteral("电子邮件 : ") + contact.email, 13, 116);
    placed(this, QStringLiteral("营销 Q Q : "), 13, 144);
    m_chatLabel = new KMXClickLabel(this);
    m_chatLabel->setObjectName(QStringLiteral("chatLabel"));
    m_chatLabel->setFixedSize(92, 22);
    m_chatLabel->move(78, 140);
    m_chatLabel->setStyleSheet(QStringLiteral("border-image:url(:/images/Resources/qq177.png);"));
    m_chatLabel->setCursor(Qt::PointingHandCursor);
    m_chatLabel->setToolTip(contact.supportAccount);
    auto *code = new QLabel(this);
    code->setObjectName(QStringLiteral("codeLabel"));
    code->setFixedSize(108, 108);
    code->move(248, 80);
    code->setStyleSheet(QStringLiteral("border-image:url(:/images/Resources/weixin.png);"));
    placed(this, QStringLiteral("更多问题详见"), 13, 173);
    m_helpLabel = new KMXClickLabel(this);
    m_helpLabel->setObjectName(QStringLiteral("helpLabel"));
    m_helpLabel->setText(QStringLiteral("帮助中心"));
    m_helpLabel->setStyleSheet(QStringLiteral("color: rgb(44, 130, 196);font-size:12px;font-family:微软雅黑;"));
    m_helpLabel->setCursor(Qt::PointingHandCursor);
    m_helpLabel->adjustSize();
    m_helpLabel->move(90, 173);
    connect(m_chatLabel, QOverload<>::of(&KMXClickLabel::sig_clicked), this, &KMXContactFrame::sig_chatClicked);
    connect(m_helpLabel, QOverload<>::of(&KMXClickLabel::sig_clicked), this, &KMXContactFrame::sig_helpClicked);
}

KMXTouchWidget::KMXTouchWidget(QWidget *parent) : KYJBaseWindow(parent)
{
    kshell::initAboutResources();
    setFixedSize(376, 246);
    setTitleBarHeight(32);
    setStyleSheet(QStringLiteral("color: rgb(89, 89, 89);"));
    hideMinButton();
    setMaxButtonVisible(false);
    setSetButtonVisible(false);
    setTitle(QStringLiteral("联系我们"));
    m_contact = new KMXContactFrame;
    auto *layout = new QVBoxLayout;
    layout->addWidget(m_contact);
    setCentralLayout(layout);
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_contact, &KMXContactFrame::sig_chatClicked, this, &KMXTouchWidget::slot_OpenQQ);
    connect(m_contact, &KMXContactFrame::sig_helpClicked, this, &KMXTouchWidget::slot_helpMe);
}

KMXTouchWidget::~KMXTouchWidget() = default;

void KMXTouchWidget::slot_helpMe()
{
    kshell::openHelpCentre();
}

void KMXTouchWidget::slot_OpenQQ()
{
    kshell::openSupportChat();
}
