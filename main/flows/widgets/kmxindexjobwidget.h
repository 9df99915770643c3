#pragma once
// The window of one index job (civil works, rebar): the wait page while the extraction library
// checks the project, the confirmation page, the wait page again while it extracts, and the
// service's result page, from which the project is saved to the user's index library. It steers
// the library's task (pause, resume, cancel) and takes part in the main window's close and quit
// chains. Each flow's window gives what differs: its titles, usage events, result address and
// the look of the library's errors.
#include "flows/valuation/kmxvaluationbasewidget.h"
#include "flows/quantity/kquantityflow.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

class KMXBrokenNetWidget;
class KMXComputingWaitFrame;
class KMXIndexConfirmFrame;
class KMXProgressBar;
class KMXValLoadedTitle;
class QNetworkReply;
class QStackedLayout;
class WebFrame;

class KMXIndexJobWidget : public KMXValuationBaseWidget {
    Q_OBJECT
public:
    // What one flow's window does its own way. An empty event name records nothing.
    struct Flavour {
        QString windowTitle;
        QString title;
        // The progress bar's mode and the result title's flow kind.
        int flowKind = 0;
        // The product number of the cancel records.
        int cancelProduct = 0;
        KMXIndexConfirmFrame *(*makeConfirmFrame)(const QString &uuid, QWidget *parent) = nullptr;
        // The library's "file data ready" shows the confirmation page.
        bool confirmOnFileData = false;
        QString nextStepEvent;
        QString zoomEvent;
        QString saveButtonEvent;
        // Recorded when a save starts, before anything else.
        QString saveEvent;
        QString savedContinueEvent;
        QString savedCloseEvent;
        QString cancelEvent;
        QString cancelCloseEvent;
        QString cancelContinueEvent;
        QString cancelConfirmEvent;
        // Closing while the job runs records the cancel prompt's events too.
        bool runningCloseRecordsCancel = false;
        QString closeEvent;
        QString closePromptSecondLine;
        QString closePromptCloseEvent;
        QString closePromptSaveEvent;
        QString closePromptNoSaveEvent;
        bool saveFailureAppModal = false;
    };

    ~KMXIndexJobWidget() override;

    QString uuid() const { return m_strUUID; }
    int currentPage() const;
    bool isRunning() const { return m_bRunning; }
    bool isSaved() const { return m_bSaved; }
    bool isSavedByUser() const { return m_bSavedByUser; }
    KMXComputingWaitFrame *waitFrame() const { return m_waitFrame; }
    WebFrame *webFrame() const { return m_webFrame; }
    KMXProgressBar *progressBar() const { return m_progressBar; }
    KMXValLoadedTitle *titleFrame() const { return m_titleFrame; }
    KMXBrokenNetWidget *savePrompt() const;

Q_SIGNALS:
    void sig_stopCalculation(const QString &uuid);
    void sig_quitUser();
    void sig_quitChildCancelDlg(const QString &uuid, QList<QString> rest);
    void sig_closeChildCancelDlg(const QString &uuid, QList<QString> rest);
    void sig_quit(const QString &uuid);
    void sig_closeMainWindows();
    void sig_closeMainWindowsRequest();
    void sig_stopCaltoExtractor(const QString &uuid);
    void sig_calStartThread(const QString &uuid);
    void sig_pauseExtractor(const QString uuid);
    void sig_cancelExtractor(const QString uuid);
    void sig_resumExtractor(const QString uuid);
    void sig_updateWeb();

public Q_SLOTS:
    void setstep(const QString &uuid, int step);
    void slot_closeCal();
    void slot_closeWidget();
    void slot_getFileDataOK(const QString &UUID);
    void slot_closeThread();
    void slot_saveProDialog();
    void slot_postSave();
    void slot_startCalThread();
    void slot_closeCheckok(bool checked);
    void slot_closeSaveDlg();
    void slot_saveIndex();
    void slot_saveIndex(const QString &uuid, const QString &warning);
    void slot_popExtractorError(const QString &uuid, int nCode);
    void slot_extractorCheckData(const QString &uuid);
    void slot_updateWebView(const QString &uuid);
    void slot_clickedNextBtn(const QString &uuid, int step);
    void slot_openQQ();
    void slot_closeChildCancelDlg(const QString &uuid, QList<QString> listUUID);
    void slot_quitChildCancelDlg(const QString &strUUID, QList<QString> uuidList);
    void slot_disconnectCloseorQuit();
    // The login again after it expired: renewed, a refused extraction goes again; not, the
    // window says what stopped and offers to try again.
    void slot_loginAgain(bool renewed);

protected:
    KMXIndexJobWidget(const QString &uuid, const Flavour &flavour, QWidget *parent);

    // The service's result page of the job; none: the page is not shown.
    virtual QUrl resultAddress(const QString &uuid) const = 0;
    // Whether the program was started for this flow's product, whose job ends with the window.
    virtual bool startedForThisFlow() const = 0;
    virtual kflows::ExtractorErrorLook errorLook(int code) const = 0;

    KMXIndexConfirmFrame *m_confirmFrame = nullptr;

private:
    void record(const QString &event);
    void showResultTitle();
    // Passes a pending close or log-out chain on; true when there was one.
    bool passChainOn();
    void recordCancel(int type, const QString &reason);
    void connectCancelEvents(KMXBrokenNetWidget *box);
    // Runs a pop-up of this window; the window is deleted only once no pop-up of it runs.
    void runPopup(KMXBrokenNetWidget *box);
    void showSaveFailure();
    // The extraction the service did not answer (or refused the login for): back on the
    // confirmation page with what the user entered, and a box that says what failed with 重试
    // and 关闭; closing it leaves the window on that page.
    void showExtractionFailure(const QStringList &lines);
    // The confirmation page's start: the first goes to the library as it is, a later one as a retry.
    void startExtraction(const QString &uuid, const QString &json);
    // The extraction again with the start the user confirmed, under the login as it is now.
    void restartExtraction();
    // A retried extraction's check has reported: its start goes.
    bool startRetriedExtraction();

    const Flavour m_flavour;
    KMXComputingWaitFrame *m_waitFrame = nullptr;
    WebFrame *m_webFrame = nullptr;
    QStackedLayout *m_stackLayout = nullptr;
    QString m_strUUID;
    KMXProgressBar *m_progressBar = nullptr;
    KMXValLoadedTitle *m_titleFrame = nullptr;
    // The close prompt deletes itself when closed.
    QPointer<KMXBrokenNetWidget> m_savePrompt;
    bool m_bCloseRequest = false;
    bool m_bQuitRequest = false;
    QString m_strCloseNextUUID;
    QList<QString> m_lstChildUUID;
    QString m_strQuitNextUUID;
    bool m_bAutoSaveTicked = false;
    bool m_bCloseAfterSave = false;
    bool m_bRunning = true;
    bool m_bSavedByUser = false;
    bool m_bSaved = false;
    bool m_bSaveAfterPost = true;

    QPointer<QNetworkReply> m_settingReply;
    QList<QPointer<KMXBrokenNetWidget>> m_popups;
    int m_nPopupDepth = 0;
    bool m_bClosed = false;
    bool m_bDeleteWhenIdle = false;
    // The start the confirmation page last sent, once it has.
    QString m_strStart;
    // An extraction refused for the login, held until the login is back.
    bool m_bLoginRefused = false;
    // A retried extraction waits for its check.
    bool m_bRetrying = false;
    // An extraction has been started: the library has forgotten the task once it ends.
    bool m_bStarted = false;
};
