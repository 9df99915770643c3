#pragma once
// The comparison centre's first page: one process row per project file while its job opens and
// analyses it, the user's confirmation of names and floor areas, removal on request, and the
// word to the centre once every file has been handled and whether the comparison may start.
#include "global/korderedhash.h"

#include <QFrame>
#include <QHash>
#include <QStringList>
#include <QList>
#include <QPair>
#include <QString>

class KMXProcessPanel;
class QLabel;

class KMXFirstPanelWidget : public QFrame {
    Q_OBJECT
public:
    enum State { Opening = 0, Failed = 1, Removed = 2, Opened = 3 };

    KMXFirstPanelWidget(const QString &windowId, QWidget *parent);
    ~KMXFirstPanelWidget() override;

    void updateProgress(const QString &projectId, int step, int percent);
    // The opened projects as (job id, confirmed name), in the order they were added; their names,
    // areas and the category go into their match results.
    QList<QPair<QString, QString>> collectConfirmedProjects(const QString &categoryCode1, const QString &categoryCode2);
    void setPanelFocus();
    KMXProcessPanel *panel() const { return m_pPanel; }
    QLabel *warningLabel() const { return m_pWarningLabel; }
    // The state of every row's project, in the order the projects were added.
    KOrderedHash<QString, int> states() const { return m_states; }
    QString areaCaption() const { return m_strAreaCaption; }
    QString unit() const { return m_strUnit; }

Q_SIGNALS:
    void sig_quitCompareSingleThread(const QString &strCompareWinID, const QString &strCompareThreadID);
    void sig_compareAllAnalysisEnd(const QString &strCompareWinID);
    void sig_compareok(bool bOk);
    void sig_changedWarningText(bool bShow);
    void sig_addProject();
    void sig_endCompareDlg(const QString &strUUid);

public Q_SLOTS:
    void slot_selectProName(const QString &strUUID, const QString &strName, const QString &strParentName);
    void slot_startCompareProjThread(const QString &strUUid, const QString &strthreadid, const QString &strfilename,
                                     int nSelectFileNum);
    void slot_CompareProjThread(const QString &strUUid, const QString &strthreadid, const QString &strfilename);
    void slot_popOpenCompareFileError(const QString &strWinUuid, const QString &strThreadUUID, int nStepCode, int nErrorType);
    void slot_deleteChildThread(const QString &strProjID);
    void slot_isValid(bool bIsValid);
    void slot_confirmDelete(const QString &strUUid, const QString &strthreadid);
    void slot_confirmNewSelect(const QString &strUUid, const QString &strthreadid);
    void slot_close(const QString &struuid, const QString &strthread);

private:
    void setState(const QString &id, int state);
    int count(int state) const;
    // The process panel, the warning label and their connections; the constructor's last step.
    void setupProcessPanel();
    void addRow(const QString &id, const QString &fileName);
    void place(QWidget *dialog);
    // Once no file is still opening: one box names each file that failed and offers another.
    void tellUntold(const QString &lastId);

    KMXProcessPanel *m_pPanel = nullptr;
    QLabel *m_pWarningLabel = nullptr;
    QString m_strWindowId;
    QString m_strAreaCaption = QStringLiteral("建筑面积");
    QString m_strUnit = QStringLiteral("m2");
    KOrderedHash<QString, int> m_states;
    // The file each row opens, and the files whose open failed since the user last heard of it:
    // "name：reason", in order.
    QHash<QString, QString> m_fileNames;
    QStringList m_untold;
};
