#pragma once
// The process-wide message centre. One object, made on the GUI thread at start-up and kept in
// g_pNoticeBoard, relays named signals between windows and jobs: a sender connects its own signal
// to the centre's signal of the same signature (or calls a centre slot); a receiver connects the
// centre's signal to its slot and ignores signals for another job or window id (the first text
// argument). Connections are automatic, so a sender on a job thread reaches the centre queued and
// the centre re-emits on the GUI thread. The centre keeps no pointers to its listeners.
#include <QList>
#include <QObject>
#include <QString>

#define KNOTICEBOARD_EXPORT __attribute__((visibility("default")))

class KNOTICEBOARD_EXPORT NoticeBoard : public QObject {
    Q_OBJECT
public:
    // Registers itself with Global (kglobal::attachNoticeBoard); the caller stores it in
    // g_pNoticeBoard.
    explicit NoticeBoard(QObject *parent = nullptr);
    ~NoticeBoard() override;

Q_SIGNALS:
    // ---- account and quit ----
    void sig_finalQuitApp();
    void sig_quitApp();
    void sig_closeMainWindows();
    void sig_closeMainWindowsRequest();
    void sig_quitUser();
    void sig_quitLogin();
    void sig_loginSuccess(bool ok);
    // A service refused the session's credential (kglobal::reportRefusedCredential).
    void sig_loginExpired();
    // The account's login again over the window after sig_loginExpired has ended with the
    // session going on: renewed when it logged in (the jobs may send again), false when the user
    // closed it without.
    void sig_loginAgain(bool renewed);
    void sig_loginPlaceOther(int kind);
    void sig_reLoginOk(bool goOn, int kind);
    void sig_KCheckUserIsExist(bool goOn, int kind);
    void sig_girManShow();
    void sig_networkOK(bool ok);
    void sig_testProxyOk(bool ok);
    void sig_loadUserIcon();
    void sig_openLoadDlg();

    // ---- windows ----
    void sig_openValmainwidget(int page);
    void sig_changedTitle(int page);
    void sig_widgetZoom(bool maximised);
    void sig_closePopDialog();
    void sig_closeCheckok(bool ticked);
    void sig_closePopAdDialog();
    void sig_webChanged(int page, const QString &address);
    void sig_firstWebChanged();
    void sig_updateWeb();
    void sig_updateWebView();
    void sig_updateWebView(const QString &uuid);
    void sig_KCE5CloseComfirmDlg(const QString &uuid);
    void sig_KCE5QuitComfirmDlg(const QString &uuid);
    void sig_valuaNoSave(const QString &uuid);
    void sig_changeResultTitleNum(const QString &uuid, const QString &num);
    void sig_compareResultHttp(const QString &uuid, const QString &address);
    void sig_selectProName(const QString &uuid, const QString &name, const QString &parentName);
    void sig_changedAreaNum(double area);
    void sig_killCenterItermFocus();

    // ---- jobs ----
    void sig_OpenKCE5File(int kind);
    void sig_OpenKVQFile(int kind);
    void sig_OpenKRBFile(int kind);
    void sig_openCompare(int kind);
    void sig_GetProjCityOK();
    void sig_GetProjSpecialBQItemOK();
    void sig_openKCE5FileOk(const QString &uuid);
    void sig_openKVQFileOk(const QString &uuid);
    void sig_openKRBFileOk(const QString &uuid);
    void sig_popOpenActionError(int code);
    void sig_getFileDataOK(const QString &uuid);
    void sig_getQueryDataOK(const QString &uuid);
    void sig_nextGetQueryData(const QString &uuid);
    void sig_startGetTemplate(const QString &uuid);
    void sig_getTemplateOk(const QString &uuid);
    void sig_matchCalcResultOK(const QString &uuid);
    void sig_startupLoadData(const QString &uuid);
    void sig_getProblemDatas(const QString &uuid);
    void sig_getCheckDatas(const QString &uuid);
    void sig_calStartThread(const QString &uuid);
    void sig_stopCalculation(const QString &uuid);
    void sig_changeCalculation(const QString &uuid, int step);
    void sig_clickedNextBtn(const QString &uuid, int step);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
    void sig_sendCalStepNum(const QString &uuid, int step);
    void sig_extractorCheckData(const QString &uuid);
    void sig_popExtractorError(const QString &uuid, int code);
    void sig_popOpenKCE5FileError(const QString &uuid, const QString &fileName, int type);
    void sig_saveIndex(const QString &uuid, const QString &result);
    void sig_quit(const QString &uuid);
    void sig_closeChildCancelDlg(const QString &uuid, QList<QString> rest);
    void sig_quitChildCancelDlg(const QString &uuid, QList<QString> rest);

    // ---- comparisons (first argument the comparison window id) ----
    void sig_openCompareFileOk(const QString &winId, const QString &jobId, const QString &fileName, int count);
    void sig_startCompareProjThread(const QString &winId, const QString &jobId, const QString &fileName, int count);
    void sig_startCompareSingleFileOk(const QString &winId, const QString &jobId, const QString &fileName);
    void sig_openCompareSingleFile(const QString &winId);
    void sig_openCompareSingleFileOk(const QString &winId, const QString &jobId, const QString &fileName);
    void sig_openCompareSingleFileFailed(const QString &winId);
    void sig_popOpenCompareFileError(const QString &winId, const QString &jobId, int stepCode, int errorType);
    void sig_nextGetCompareQueryData(const QString &winId, const QString &jobId);
    void sig_startGetCompareTemplate(const QString &winId, const QString &jobId);
    // The step a job stopped at because the service failed (its templates or its upload), again.
    void sig_retryCompareStep(const QString &winId, const QString &jobId);
    void sig_getCompareQueryDataOK(const QString &winId, const QString &jobId);
    void sig_sendCompareCalStepNum(const QString &winId, const QString &jobId, int step, int percent);
    void sig_quitCompareSingleThread(const QString &winId, const QString &jobId);
    void sig_quitCompareThread(const QString &winId);
    void sig_quitCompareTabIsRunningThread(const QString &winId);
    void sig_isRunningTread(const QString &winId, bool running);
    void sig_compareAllAnalysisEnd(const QString &winId);
    void sig_endCopmpareWidget(const QString &winId);
    void sig_startResultWidget(const QString &winId, const QString &address);

public Q_SLOTS:
    // Re-emit their signal with the same arguments.
    void slot_openValmainwidget(int page);
    void slot_sendCalStepNum(const QString &uuid, int step, int percent);
    void slot_clickedNextBtn(const QString &uuid, int step);
    void slot_loginSucess(bool ok);
    void slot_popOpenKCE5FileError(const QString uuid, const QString fileName, int type);
    void slot_selectProName(const QString &uuid, const QString &name, const QString &parentName);
    // Requests to the job opener: sig_OpenKCE5File (kind 0 without argument), sig_OpenKVQFile,
    // sig_OpenKRBFile.
    void slot_OpenKCE5File();
    void slot_OpenKCE5File(int kind);
    void slot_OpenKVQFile(int kind);
    void slot_OpenKRBFile(int kind);
    // A job was opened: sig_openKCE5FileOk for the main window.
    void slot_openKCE5FileOk(const QString uuid);
    // Keeps the login token for getLoginToken.
    void slot_loginToken(const QString &token, int type);
    // Messages of the maker's message client, which this program does not run.
    void slot_getProjConstructMsg();
    void slot_getProgressMsg();
};
