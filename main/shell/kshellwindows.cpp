#include "kshellwindows.h"

#include "kmxaccountdialogs.h"
#include "kmxuserloadwidget.h"
#include "kshellservices.h"
#include "pages/kyjcenterwidget.h"
#include "widgets/kmxbrokennetwidget.h"

#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

namespace kshell {

namespace {
ModalAnswerer g_answerer;
UrlOpener g_urlOpener;
} // namespace

void setModalAnswerer(ModalAnswerer answerer) { g_answerer = std::move(answerer); }
void setUrlOpener(UrlOpener opener) { g_urlOpener = std::move(opener); }

int runModal(QWidget *window)
{
    if (!window)
        return 0;
    if (g_answerer)
        return g_answerer(window);
    if (auto *dialog = qobject_cast<QDialog *>(window))
        return dialog->exec();
    // A plain window: modal until it is hidden or destroyed.
    QPointer<QWidget> guard(window);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    QEventLoop loop;
    while (guard && guard->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

bool openInBrowser(const QUrl &url)
{
    if (g_urlOpener)
        return g_urlOpener(url);
    return QDesktopServices::openUrl(url);
}

QWidget *createCentreWidget()
{
    return new KYJCenterWidget;
}

QWidget *createAccountPopup(QWidget *parent)
{
    return new KMXUserInfoDialog(parent);
}

QWidget *createLoginWindow()
{
    return new KMXUserLoadWidget;
}

QWidget *createSettingsMenu(QWidget *parent)
{
    Q_UNUSED(parent);
    reportMissing(QStringLiteral("KMXSetDialog"), QStringLiteral("the settings menu"));
    return nullptr;
}

void runSettingsWindow()
{
    reportMissing(QStringLiteral("KMXSettingWidget"), QStringLiteral("the settings window"));
}

void runFeedbackDialog()
{
    reportMissing(QStringLiteral("KMXIderaWidget"), QStringLiteral("the feedback dialog"));
}

void runContactDialog()
{
    reportMissing(QStringLiteral("KMXTouchWidget"), QStringLiteral("the contact dialog"));
}

void runOfflineDialog(int source)
{
    runModal(new KMXOfflineDlg(source));
}

void raiseFlowWindow(const QString &kind)
{
    reportMissing(QStringLiteral("raise flow window (%1)").arg(kind), QStringLiteral("the quantity flow window"));
}

void showNetworkDownNotice(QWidget *owner, const QPoint &buttonsAt)
{
    auto *notice = new KMXBrokenNetWidget;
    notice->setTitle(QStringLiteral("断网通知"));
    notice->setButtonCount(2);
    notice->setButtonPos(buttonsAt.x(), buttonsAt.y());
    notice->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/tryagain.png);}QPushButton:hover{border-image:url(:/images/Resources/tryagain-hover.png);}"));
    notice->m_secondBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/closepro.png);}QPushButton:hover{border-image:url(:/images/Resources/closepro-hover.png);}"));
    notice->m_firstBtn->setFixedSize(107, 35);
    notice->m_secondBtn->setFixedSize(107, 35);
    notice->m_secondBtn->setCursor(Qt::PointingHandCursor);
    if (owner)
        notice->move(owner->x() + owner->width() / 2 - 177, owner->y() + owner->height() / 2 - 110);
    runModal(notice);
}

} // namespace kshell
