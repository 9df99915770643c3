#pragma once
// The comparison centre's calculation page: one locked process row per confirmed project follows
// that project's job; once every job has ended and at least two succeeded, the comparison is
// registered with the web service and its result address goes to the message centre. What the
// service failed (the templates, an upload, the registration) is said, once no project is still
// calculating, with 重试 and 关闭: 重试 takes that step again, 关闭 leaves the rows for the centre's
// start button, which takes it again; other failures end in a one-button dialog that closes the
// comparison. The confirmation dialog is the small two-text question of the comparison centre.
#include "shell/widgets/kmxpopupbasewidget.h"

#include "global/kglobalrecords.h"
#include "global/korderedhash.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class KMXProcessPanel;
class QLabel;
class QPushButton;

class KMXHXDBConfirmDlg : public KMXPopupBaseWidget {
    Q_OBJECT
public:
    KMXHXDBConfirmDlg(const QString &windowId, const QString &param, QWidget *parent);

    void setTexts(const QString &title, const QString &description);
    // 1: only the OK button, moved to the middle.
    void setSingleButton(int single);
    // The OK button reads 重试 and the cancel button 关闭.
    void setRetryAndClose();
    // Brings the page's window to the front and keeps the box over it (the box's own place stays).
    void presentOver(QWidget *page);
    QPushButton *okButton() const { return m_pOkButton; }
    QPushButton *cancelButton() const { return m_pCancelButton; }
    QLabel *askTitle() const { return m_pAskTitle; }
    QLabel *askDesc() const { return m_pAskDesc; }

Q_SIGNALS:
    void sig_comfirmClick(const QString &strUUid, const QString &strParam);
    void sig_cancelClick(const QString &strUUid, const QString &strParam);

public Q_SLOTS:
    void slot_okClick();
    void slot_close();

private:
    QPushButton *m_pOkButton;
    QPushButton *m_pCancelButton;
    QString m_strParam;
    QString m_strWindowId;
    QFrame *m_pMainFrame;
    QLabel *m_pAskTitle;
    QLabel *m_pAskDesc;
};

class KMXHXCalculateFrame : public QFrame {
    Q_OBJECT
public:
    // ServiceFailed: stopped where the service failed it, to be taken again.
    enum State { Calculating = 0, Failed = 1, ServiceFailed = 2, Finished = 3 };

    KMXHXCalculateFrame(const QString &windowId, QWidget *parent);
    ~KMXHXCalculateFrame() override;

    // One row per (job id, name), in the order given.
    void startProjects(const QList<QPair<QString, QString>> &projects);
    void updateProgress(const QString &projectId, int step, int percent);
    // In the order the projects were started.
    QStringList finishedProjectIds() const;
    KMXProcessPanel *panel() const { return m_pPanel; }
    // The state of every started project, in the order they were started.
    KOrderedHash<QString, int> states() const { return m_states; }
    // The account the comparison was started under; its registration goes under it.
    const KJobAccount &account() const { return m_account; }
    // What the service failed, again: each project's step it stopped at, else the registration.
    void retry();

Q_SIGNALS:
    void sig_quitCompareSingleThread(const QString &strCompareWinID, const QString &strCompareThreadID);
    void sig_showWarningText();
    void sig_startResultWidget(const QString &strUUid, const QString &address);
    void sig_endCompareDlg(const QString &strUUid);
    void sig_retryCompareStep(const QString &strCompareWinID, const QString &strCompareThreadID);
    // The service's failure box was closed: what failed waits for the user to start it again.
    void sig_retryOffered();
    // What failed goes again.
    void sig_retrying();

public Q_SLOTS:
    void slot_CompareError(const QString &strUUid, int nErrorCode);
    void slot_CompareSuccess(const QString &strUUID, const QString &address);
    void slot_popOpenCompareFileError(const QString &strWinUuid, const QString &strThreadUUID, int nStepCode, int nErrorType);
    void slot_endCompareWidget(const QString &strUUid, const QString &strThreadID);

private:
    void setState(const QString &id, int state);
    int count(int state) const;
    void listenForErrors(bool listen);
    void showFailure(const QString &title, const QString &description);
    // Fewer than two projects calculated: each failed one named with its reason.
    void showTooFew();
    // No project is still calculating: what follows from the states.
    void roundEnded();
    // What the service failed, with 重试 and 关闭.
    void showServiceFailure(const QString &title, const QString &description);
    void startWorker();
    // The project's file name, else the name it was started with.
    QString fileNameOf(const QString &projectId) const;

    KMXProcessPanel *m_pPanel;
    QString m_strWindowId;
    KJobAccount m_account;
    KOrderedHash<QString, int> m_states;
    QHash<QString, QString> m_names;
    // "file：reason" of each project that failed.
    QHash<QString, QString> m_failures;
    // The box's headline of each project the service failed.
    QHash<QString, QString> m_serviceHeadlines;
    // The service did not register the comparison of the finished projects.
    bool m_bRegistrationFailed = false;
    bool m_bServiceBoxShown = false;
};
