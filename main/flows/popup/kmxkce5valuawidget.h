#pragma once
// The pop-up pricing flow beside the pricing program: one window per job ("KCECalculateWindow",
// on top), with a waiting page and progress, the confirmation page only when the handed facts
// are incomplete, the service's result page and the save of the indices. Every exchange with
// the job goes through the message centre and carries the job's uuid.
#include "kmxkce5valuationbasewidget.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class KCE5WebFrame;
class KMXKCE5BrokenNetWidget;
class KMXKCE5ComputingWaitFrame;
class KMXKCE5ProgressBar;
class KMXKCE5SaveComfirmDlg;
class KMXKCE5ValLoadedTitle;
class KMXKCE5ValuaConfirmFrame;
class QNetworkAccessManager;
class QStackedLayout;

namespace kpopup {
// Registers the window as the pop-up pricing flow window of the calculation page.
void registerPopupPricingWindow();
// The level-2 code whose name is the text (empty when unknown or empty).
QString level2CodeOf(const QString &name);
// The look of a message-box button from its image set ("KCE5-savepro", "qq", ...).
QString boxButtonLook(const QString &set);
} // namespace kpopup

class KMXKCE5ValuaWidget : public KMXKCE5ValuationBaseWidget {
    Q_OBJECT
public:
    explicit KMXKCE5ValuaWidget(const QString &uuid, QWidget *parent = nullptr);
    ~KMXKCE5ValuaWidget() override;

    // All page changes go through here (0 waiting, 1 queries, 2 confirmation, 3 result).
    void showPage(int page);
    int currentPage() const;
    QString uuid() const { return m_strUuid; }
    bool isSaved() const { return m_bSaved; }
    bool isPageSwitchOn() const { return m_bPageSwitchOn; }
    // The result page's address, empty while a value is missing.
    QString resultUrl() const;

Q_SIGNALS:
    void sig_quit(QString uuid);
    void sig_webChanged(int page, QString address);
    void sig_updateWeb();
    void sig_closeChildCancelDlg(QString uuid, QList<QString> rest);
    void sig_quitChildCancelDlg(QString uuid, QList<QString> rest);
    void sig_closeMainWindows();
    void sig_quitUser();
    void sig_clickNextBtn(QString uuid, int step);
    void sig_sendCalStepNum(QString uuid, int step, int percent);
    void sig_nextGetQueryData(QString uuid);
    void sig_startGetTemplate(QString uuid);
    void sig_calStartThread(QString uuid);
    void sig_stopCalculation(QString uuid);

public Q_SLOTS:
    void slot_getFileDataOK(QString uuid);
    void slot_getQueryDataOK(QString uuid);
    void slot_updateWebView(QString uuid);
    void slot_clickedNextBtn(QString uuid, int step);
    void slot_closeCal();
    void slot_closeWidget();
    void slot_popOpenKCE5FileError(QString uuid, QString fileName, int type);
    void slot_openQQ();
    void slot_closeThread();
    void slot_saveIndex();
    void slot_saveIndex(QString uuid, QString result);
    void slot_saveAutoProDialog();
    void slot_saveProDialog();
    void slot_seeMyPro();
    void slot_quitChildCancelDlg(QString uuid, QList<QString> rest);
    void slot_closeChildCancelDlg(QString uuid, QList<QString> rest);
    void slot_closeCheckok(bool ticked);
    void slot_closeSaveDlg();
    void slot_KCE5ProjSaveok(QString uuid);
    void slot_startCalThread();
    void slot_changeCalculation(QString uuid, int step);
    void slot_postSave();
    void slot_updateUI(bool ok);
    // The login again over the windows after it expired: renewed, what the service refused goes
    // again; not, the window says what stopped and offers to try again.
    void slot_loginAgain(bool renewed);

public:
    QFrame *m_pEmptyFrame = nullptr;
    KMXKCE5ValuaConfirmFrame *m_pConfirmFrame = nullptr;
    KMXKCE5ComputingWaitFrame *m_pWaitFrame = nullptr;
    KCE5WebFrame *m_pWebFrame = nullptr;
    QString m_strUuid;
    QStackedLayout *m_pStackLayout = nullptr;
    KMXKCE5ProgressBar *m_pProgressBar = nullptr;
    KMXKCE5ValLoadedTitle *m_pLoadedTitle = nullptr;
    bool m_bSaved = false;
    bool m_bCloseRequested = false;
    QString m_strCloseNext;
    QList<QString> m_lstCancelQueue;
    bool m_bQuitRequested = false;
    QString m_strQuitNext;
    QPointer<KMXKCE5BrokenNetWidget> m_pSavePrompt;
    bool m_bCheckTicked = false;
    QPointer<KMXKCE5SaveComfirmDlg> m_pSaveDialog;
    bool m_bPageSwitchOn = true;
    bool m_bCloseAfterSave = false;

private:
    // A box of this window: title, lines, the pricing program's look on request.
    KMXKCE5BrokenNetWidget *newBox(const QString &title, const QStringList &lines, bool kceLook);
    QLabel *addWarnLabel(KMXKCE5BrokenNetWidget *box, const QString &text, int x, int y, const QString &style);
    // Runs the box modally over this window and frees it.
    void runBox(KMXKCE5BrokenNetWidget *box);
    // Passes a pending close or log-out chain on; false when none was pending.
    bool passChainOn();
    void showBoxA();
    void showBoxB(bool closeVariant);
    // The job's error box; a file's fault names the file (its path) with the reason.
    void showBoxC(int type, const QString &file = QString());
    void showBoxD();
    void showBoxE();
    void showBoxF();
    void setProgressLook(bool resultPage);
    void replaceWaitPage(const QString &text);
    // A step the service did not answer (or refused the login for): the window stays (on the
    // confirmation page when the user filled it in), and a box says what failed with 重试 and 关闭.
    void showStepFailure(int step, const QStringList &lines);
    // The step again, under the session's login as it is now.
    void retryStep(int step);
    // The confirmation once the categories are there; they are asked for again first.
    void showConfirmation();

    QNetworkAccessManager *m_pSettingNetwork = nullptr;
    int m_nModalDepth = 0;
    bool m_bDeletePending = false;
    // The step the job is at (1 the query, 2 the calculation), and whether the user filled in the
    // confirmation page for it.
    int m_nStep = 0;
    bool m_bConfirmShown = false;
    // A step whose request the service refused for the login, held until the login is back.
    int m_nRefusedStep = 0;
};
