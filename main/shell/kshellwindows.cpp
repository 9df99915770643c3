#include "kshellwindows.h"

#include "about/kmxaboutme.h"
#include "about/kmxiderawidget.h"
#include "about/kmxtouchwidget.h"
#include "settings/kmxsetdialog.h"
#include "settings/kmxsettingwidget.h"
#include "kmxaccountdialogs.h"
#include "kmxuserloadwidget.h"
#include "kshellservices.h"
#include "pages/kyjcenterwidget.h"
#include "quantitystart/kmxminiwindow.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "modal/kmodal.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <memory>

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
    kmodal::placeOverTheAsker(window);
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
    const bool started = QDesktopServices::openUrl(url);
    // The address may carry a login token: the log keeps it without its query.
    if (!started)
        writeLog(QStringLiteral("openInBrowser: no web browser could be started for ") + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment));
    return started;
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
    return new KMXSetDialog(parent);
}

void runSettingsWindow()
{
    // Closing only hides the window; it goes once its run is over.
    std::unique_ptr<KMXSettingWidget> window(new KMXSettingWidget);
    runModal(window.get());
}

void runFeedbackDialog()
{
    std::unique_ptr<KMXIderaWidget> window(new KMXIderaWidget);
    runModal(window.get());
}

void runContactDialog()
{
    std::unique_ptr<KMXTouchWidget> window(new KMXTouchWidget);
    runModal(window.get());
}

void runAboutDialog()
{
    std::unique_ptr<KMXAboutMe> window(new KMXAboutMe);
    runModal(window.get());
}

void runOfflineDialog(int source)
{
    runModal(new KMXOfflineDlg(source));
}

void raiseFlowWindow(const QString &kind)
{
    bringFlowWindowForward(kind);
}

namespace {

// A box of lines with its one confirming button, over the middle of its owner; the button's answer.
int runConfirmBox(QWidget *owner, KMXBrokenNetWidget *box)
{
    box->setTextPos(30, 20);
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/confirm-load.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/confirm-load-hover.png);}"));
    box->m_firstBtn->move(120, 100);
    if (owner) {
        const QPoint at = owner->mapToGlobal(QPoint(0, 0));
        box->move(at.x() + owner->width() / 2 - box->width() / 2, at.y() + owner->height() / 2 - box->height() / 2);
    }
    return runModal(box);
}

} // namespace

int showMessage(QWidget *owner, const QString &title, const QStringList &lines)
{
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(title);
    box->setTextList(lines);
    return runConfirmBox(owner, box);
}

int showSavedFile(QWidget *owner, const QString &title, const QString &path)
{
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(title);
    const QFileInfo file(path);
    const QString whole = QDir::toNativeSeparators(file.absoluteFilePath());
    // The box's text frame less the margin on both sides; its style sheet gives the lines their font.
    const int room = box->m_textFrame->width() - 2 * 30;
    box->m_markLabel->ensurePolished();
    box->m_secondLabel->ensurePolished();
    box->setTextList({box->m_markLabel->fontMetrics().elidedText(file.fileName(), Qt::ElideMiddle, room),
                      box->m_secondLabel->fontMetrics().elidedText(
                          QStringLiteral("文件夹：") + QDir::toNativeSeparators(file.absolutePath()), Qt::ElideMiddle, room)});
    box->m_markLabel->setToolTip(whole);
    box->m_secondLabel->setToolTip(whole);
    return runConfirmBox(owner, box);
}

QString fileWriteReason(const QString &path, const QString &systemError)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.exists())
        return QStringLiteral("文件夹不存在：") + folderName;
    if (!folder.isDir())
        return QStringLiteral("不是文件夹：") + folderName;
    if (file.isDir())
        return QStringLiteral("同名的文件夹已存在");
    if (!folder.isWritable())
        return QStringLiteral("文件夹不可写：") + folderName;
    if (file.exists() && !file.isWritable())
        return QStringLiteral("文件只读，不能覆盖");
    if (!systemError.isEmpty())
        return QStringLiteral("文件无法写入（") + systemError + QStringLiteral("）");
    return QStringLiteral("文件无法写入");
}

int showUnsavedFile(QWidget *owner, const QString &title, const QString &headline, const QString &path, const QString &reason)
{
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(title);
    const QFileInfo file(path);
    const int room = box->m_textFrame->width() - 2 * 30;
    box->m_markLabel->ensurePolished();
    box->m_secondLabel->ensurePolished();
    box->setTextList({box->m_markLabel->fontMetrics().elidedText(headline + file.fileName(), Qt::ElideMiddle, room),
                      box->m_secondLabel->fontMetrics().elidedText(reason, Qt::ElideMiddle, room)});
    box->m_markLabel->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
    box->m_secondLabel->setToolTip(reason);
    return runConfirmBox(owner, box);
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
