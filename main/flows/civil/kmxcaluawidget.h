#pragma once
// The window of one civil-works index job: the wait page while the extraction library checks the
// project, the confirmation page, the wait page again while it extracts, and the service's
// examination page, from which the indices are saved to the user's index library. It steers the
// library's task (pause, resume, cancel) and takes part in the main window's close and log-out
// chains.
#include "flows/valuation/kmxvaluationbasewidget.h"

#include <QList>
#include <QPointer>
#include <QString>

class KMXBrokenNetWidget;
class KMXCalConfirmFrame;
class KMXComputingWaitFrame;
class KMXProgressBar;
class KMXValLoadedTitle;
class QNetworkReply;
class QStackedLayout;
class WebFrame;

class KMXCaluaWidget : public KMXValuationBaseWidget {
    Q_OBJECT
public:
    KMXCaluaWidget(const QString &uuid, QWidget *parent = nullptr);
    ~KMXCaluaWidget() override;

    QString uuid() const { return m_strUUID; }
    int currentPage() const;
    bool isRunning() const { return m_bRunning; }
    bool isSaved() const { return m_bSaved; }
    bool isSavedByUser() const { return m_bSavedByUser; }
    KMXCalConfirmFrame *confirmFrame() const { return m_confirmFrame; }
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
    void slot_savedlg_md();
    void setstep(const QString &uuid, int step);
    void slot_closeCal();
    void slot_closeWidget();
    void slot_getFileDataOK(const QString &UUID);
    void slot_closeThread();
    void slot_saveProDialog();
    void slot_cancelpromtclose_md();
    void slot_cancelpromtcontinue_md();
    void slot_cancelpromtconfirm_md();
    void slot_kvqclosepromtclose_md();
    void slot_kvqclosepromtsave_md();
    void slot_kvqclosepromtnosave_md();
    void slot_kvqsaveIndex_md();
    void slot_postSave();
    void slot_startCalThread();
    void slot_closeCheckok(bool checked);
    void slot_closeSaveDlg();
    void slot_saveIndex();
    void slot_saveIndex(const QString &uuid, const QString &warning);
    void slot_zoom_md();
    void slot_popExtractorError(const QString &uuid, int nCode);
    void slot_extractorCheckData(const QString &uuid);
    void slot_updateWebView(const QString uuid);
    void slot_clickedNextBtn(const QString &uuid, int step);
    void slot_openQQ();
    void slot_closeChildCancelDlg(const QString &uuid, QList<QString> listUUID);
    void slot_quitChildCancelDlg(const QString &strUUID, QList<QString> uuidList);
    void slot_disconnectCloseorQuit();

private:
    void showResultTitle();
    // Passes a pending close or log-out chain on; true when there was one.
    bool passChainOn();
    void recordCancel(int type, const QString &reason);
    // Runs a pop-up of this window; the window is deleted only once no pop-up of it runs.
    void runPopup(KMXBrokenNetWidget *box);
    void showSaveFailure();

    KMXCalConfirmFrame *m_confirmFrame = nullptr;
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
};

namespace kflows {
// Registers the civil-works window with the calculation page (once).
void registerCivilWorksWindow();
} // namespace kflows
