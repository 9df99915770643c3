#pragma once
// The comparison centre's calculation page: one locked process row per confirmed project follows
// that project's job; once every job has ended and at least two succeeded, the comparison is
// registered with the web service and its result address goes to the message centre. Failures
// end in a one-button dialog that closes the comparison. The confirmation dialog is the small
// two-text question of the comparison centre.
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
    enum State { Calculating = 0, Failed = 1, Finished = 3 };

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

Q_SIGNALS:
    void sig_quitCompareSingleThread(const QString &strCompareWinID, const QString &strCompareThreadID);
    void sig_showWarningText();
    void sig_startResultWidget(const QString &strUUid, const QString &address);
    void sig_endCompareDlg(const QString &strUUid);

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
};
