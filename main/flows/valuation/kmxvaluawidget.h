#pragma once
// The window of one pricing-file job: it follows the job from the analysis through the bid-node
// tree, the confirmation of the project facts and the calculation to the web result pages, saves
// the project to the user's index library, and takes part in the chained closing of all flow
// windows. It talks to the job only through the message centre and ignores other jobs' reports.
#include "flows/valuation/kmxvaluationbasewidget.h"

#include <QList>
#include <QPointer>
#include <QString>

class KMXBrokenNetWidget;
class KMXComputingWaitFrame;
class KMXProgressBar;
class KMXSaveComfirmDlg;
class KMXValLoadedTitle;
class KMXValuaConfirmFrame;
class KMXValuaResultTitle;
class KMXValuaResultwidget;
class KMXValuaTreeFrame;
class KThreadData;
class QPushButton;
class QStackedLayout;
class QWebView;
class WebFrame;

class KMXValuaWidget : public KMXValuationBaseWidget {
    Q_OBJECT
public:
    explicit KMXValuaWidget(const QString &uuid, QWidget *parent = nullptr);
    ~KMXValuaWidget() override;

    QString uuid() const { return m_strUuid; }
    // The page the stack shows now (null once the job was closed).
    QWidget *currentPage() const;
    bool isRunning() const { return m_bRunning; }
    bool isSaved() const { return m_bSaved; }
    bool isAutoSaved() const { return m_bAutoSaved; }
    bool resultsShown() const { return m_bResultsShown; }
    bool autoSaveChoice() const { return m_bAutoSaveChoice; }

    // The members, null after the job was closed.
    KMXValuaTreeFrame *treePage() const;
    KMXValuaConfirmFrame *confirmPage() const;
    KMXComputingWaitFrame *waitPage() const;
    WebFrame *firstWebFrame() const;
    WebFrame *secondWebFrame() const;
    QWebView *tradeListView() const;
    KMXValuaResultwidget *resultPage() const;
    KMXValuaResultTitle *resultTitle() const;
    KMXValLoadedTitle *loadedTitle() const;
    KMXProgressBar *progressBar() const;
    KMXSaveComfirmDlg *saveDialog() const;
    QPushButton *returnButton() const;
    QStackedLayout *pageStack() const;

Q_SIGNALS:
    void sig_quit(const QString &uuid);
    void sig_webChanged(int page, const QString &address);
    void sig_updateWeb();
    void sig_closeChildCancelDlg(const QString &uuid, QList<QString> rest);
    void sig_quitChildCancelDlg(const QString &uuid, QList<QString> rest);
    void sig_closeMainWindows();
    void sig_quitUser();
    void sig_clickNextBtn(const QString &uuid, int step);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
    void sig_nextGetQueryData(const QString &uuid);
    void sig_startGetTemplate(const QString &uuid);
    void sig_calStartThread(const QString &uuid);
    void sig_stopCalculation(const QString &uuid);

public Q_SLOTS:
    void slot_getFileDataOK(const QString &uuid);
    void slot_getQueryDataOK(const QString &uuid);
    void slot_updateWebView(const QString &uuid);
    void slot_clickedNextBtn(const QString &uuid, int step);
    void slot_closeCal();
    void slot_closeWidget();
    void slot_popOpenKCE5FileError(const QString &uuid, const QString &file, int code);
    void slot_openQQ();
    void slot_closeThread();
    void slot_saveIndex();
    void slot_saveIndex(const QString &uuid, const QString &result);
    void slot_saveAutoProDialog();
    void slot_saveProDialog();
    void slot_seeMyPro();
    void slot_quitChildCancelDlg(const QString &uuid, QList<QString> rest);
    void slot_closeChildCancelDlg(const QString &uuid, QList<QString> rest);
    void slot_closeCheckok(bool checked);
    void slot_closeSaveDlg();
    void slot_ProjSaveok(const QString &uuid);
    void slot_startCalThread();
    void slot_changeCalculation(const QString &uuid, int step);
    void slot_postSave();
    void slot_updateUI(bool ok);
    void slot_setResultType(const QString &uuid, int type);
    void slot_changedWebView(const QString &uuid, int type);
    void slot_saveprojcontine_md();
    void slot_savesuccessdlgclose_md();
    void slot_closesaveproj_md();
    void slot_cancelprojdlgclose_md();
    void slot_cancelprojdlgcontinue_md();
    void slot_cancelprojdlgconfirm_md();
    void slot_savepromtdlgclose_md();
    void slot_savepromtdlgsave_md();
    void slot_savepromtdlgnosave_md();
    void slot_saveIndex_md();
    void slot_goBackFirst();
    void slot_valuaNoSave(const QString &uuid);
    void slot_disconnectCloseorQuit();
    void slot_zoom_md();
    void slot_loadFinished(bool bSuccess);
    // The login again over the windows after it expired: renewed, what the service refused goes
    // again; not, the window says what stopped and offers to try again.
    void slot_loginAgain(bool renewed);

private:
    void buildWindow();
    void connectAll();
    void showStep(QWidget *page);
    void showResult();
    KThreadData *jobData() const;
    void replaceWaitPage(const QString &text);
    void continueChain();
    void writeCancelRecord(int reasonKind, const QString &reason);
    // A one-button message box centred on the window; the caller styles it, then runs it.
    KMXBrokenNetWidget *messageBox(const QString &title, const QStringList &lines);
    void centreAndRun(KMXBrokenNetWidget *box);
    void showSaveSuccess();
    void showSaveFailed(const QPoint &buttonAt);
    void showSavePrompt();
    void showStopBox(bool closeVariant);
    void postAutoSaveSetting();
    // A step the service did not answer (or refused the login for): back on the page whose
    // 下一步 started it, with what the user entered there, and a box that says what failed with
    // 重试 and 关闭; closing it leaves the window on that page.
    void showStepFailure(int step, const QStringList &lines);
    // The step again, as its page's 下一步 starts it, under the session's login as it is now.
    void retryStep(int step);
    // The confirmation page once the categories are there; they are asked for again first.
    void showConfirmation();

    int m_nResultKind = -1;
    QPointer<KMXValuaTreeFrame> m_treeFrame;
    QPointer<KMXValuaConfirmFrame> m_confirmFrame;
    QPointer<KMXComputingWaitFrame> m_waitFrame;
    QPointer<WebFrame> m_firstWeb;
    QPointer<WebFrame> m_secondWeb;
    QString m_strUuid;
    QPointer<QStackedLayout> m_pageStack;
    QPointer<KMXProgressBar> m_progressBar;
    QPointer<KMXValLoadedTitle> m_loadedTitle;
    bool m_bSaved = false;
    bool m_bCloseChain = false;
    QString m_strNextCloseUuid;
    QList<QString> m_lstRemaining;
    bool m_bQuitChain = false;
    QString m_strNextQuitUuid;
    bool m_bAutoSaveChoice = false;
    QPointer<QPushButton> m_returnBtn;
    QPointer<KMXSaveComfirmDlg> m_saveDlg;
    bool m_bRunning = true;
    bool m_bCloseAfterSave = false;
    QPointer<KMXValuaResultwidget> m_resultWidget;
    QPointer<QWebView> m_tradeView;
    QPointer<KMXValuaResultTitle> m_resultTitle;
    bool m_bResultsShown = false;
    bool m_bAutoSaved = false;
    bool m_bSaveAllowed = true;
    bool m_bStackReindexed = false;
    // The step the job is at: 1 from the tree page's 下一步, 2 from the confirmation page's.
    int m_nStep = 0;
    // A step whose request the service refused for the login, held until the login is back.
    int m_nRefusedStep = 0;
};

namespace kflows {
// Registers the pricing flow window with the calculation page (once).
void registerPricingFlowWindow();
} // namespace kflows
