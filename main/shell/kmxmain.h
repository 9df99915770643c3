#pragma once
// The main window: the base's title bar, the centre widget with its pages, the bottom links,
// the tray icon, the hand-over of files from a second start or the launcher, and the close chain
// over the running jobs.
#include "kmxnmain.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class KMXBrokenNetWidget;
class KWinMsgWindow;
class QAction;
class QMenu;

class KMXMain : public KMXNMain, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit KMXMain(QWidget *parent = nullptr);
    ~KMXMain() override;

    // The title under which a second start and the launcher find this program.
    static QString handOverWindowTitle() { return QStringLiteral("KMXMain"); }
    // The window's own title, to which the extraction library reports.
    static QString mainWindowTitle();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
    // One window message: the hand-over (copy-data, tag 10) and the desktop-search request.
    bool handleWindowMessage(quint32 message, quintptr wParam, quintptr tag, const QByteArray &bytes);

    QMenu *trayMenu() const { return m_trayMenu; }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    QWidget *centreWidget() const { return m_centre; }
    KWinMsgWindow *messageWindow() const { return m_msgWindow.get(); }

    // Whether the window's first show, which opens the file the program was started with, is
    // still to come. The program makes its main window once.
    bool isFirstShowPending() const { return m_bFirstShowPending; }

Q_SIGNALS:
    void sig_quitApp();
    void sig_closeChildCancelDlg(const QString &uuid, QList<QString> rest);

public Q_SLOTS:
    void slot_updataDlg();
    void slot_TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason);
    void slot_Setting_Activated();
    void slot_viewBtnClicked();
    void slot_touchmeClicked();
    void slot_loginPlaceOther(int nLocalSource);
    // A service refused the session's credential: the box over the window the user was in says
    // the login has expired, then the account logs in again over that window, every window of
    // the session keeping what it holds (NoticeBoard::sig_loginAgain says how it went). Only its
    // 退出登录 ends the session at once (no window asks about its results), and the login window
    // says why.
    void slot_loginExpired();
    void slot_reLoginFinished(int outcome);
    void slot_loginSuccess(bool ok);
    void slot_closeMainWindow(bool isok);
    void slot_show();
    void slot_updateWebView();
    void slot_closeWidget();
    void slot_closeWin();
    void slot_closeProgram();

public:
    // The session's end: its comparisons (their jobs and pages), the windows of its jobs
    // (deleted) and every other window it opened, all but the login window that follows; this
    // window hides. then runs once every job of the session has ended (kshell::endSessionJobs).
    void endSession(QWidget *login, std::function<void()> then);
    // The box that says what the end of a session waits for, while it is shown.
    QWidget *sessionEndBox() const;
    bool isEndingSession() const { return m_bEndingSession; }

protected:
    void showEvent(QShowEvent *event) override;
    int homeNavigationState() const override;

private:
    void buildTray();
    void handOver(const QByteArray &bytes);
    QWidget *expiryBoxOwner();
    // The account is logged out without the questions of 退出登录.
    void logOutNow();
    void showSessionEndBox();
    QStringList sessionEndLines() const;

    QWidget *m_centre = nullptr;
    // What the next login window says first.
    QString m_strLoginMessage;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_setAction = nullptr;
    QPushButton *m_touchmeBtn = nullptr;
    QPushButton *m_viewBtn = nullptr;
    std::unique_ptr<KWinMsgWindow> m_msgWindow;
    QPointer<KMXBrokenNetWidget> m_sessionEndBox;
    QPointer<QWidget> m_reLogin;
    bool m_bEndingSession = false;
    bool m_bFirstShowPending = true;
    int m_nSessionEnd = 0;
    int m_nJobsEnding = 0;
};

namespace kshell {
// Opens a handed-over file by its suffix: pricing, civil-works or rebar; nothing for a missing
// file or another suffix.
void openHandedFile(const QString &path);
// The hand-over bytes as the log shows them: the account name and password of a quantity
// program's hand-over masked.
QString handOverLogText(const QByteArray &bytes);
}
