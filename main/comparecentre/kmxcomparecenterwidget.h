#pragma once
// The working page of one comparison in the main window: the project category, the first panel
// while the files are read and confirmed, the calculation frame once started, and the start
// button that later registers the successful projects. A second, standalone form opens files
// itself through comparison controllers and shows them in a process panel.
#include "icompareprocesspaneldatasource.h"

#include "compare/kcompareprogress.h"

#include <QString>
#include <QVector>
#include <QWidget>

class KCompareController;
class KCompareProcessPanel;
class KMXFirstPanelWidget;
class KMXHXCalculateFrame;
class KMXProtyLineFrame;
class QLabel;
class QPushButton;
class QStackedLayout;

// Marks the standalone centre as ready to open files; it carries nothing.
class KMXHXDBDataSource {
public:
    virtual ~KMXHXDBDataSource();
};

// The process panel's view of the standalone centre's projects.
class KCompareProcessPanelDataSourceHXDB : public ICompareProcessPanelDataSource {
public:
    struct Entry {
        QString projectId;
        int status = 0;
        int percent = 0;
    };

    int count() override;
    QString projectId(int index) override;
    int status(const QString &projectId) override;
    QString fileName(const QString &projectId) override;
    int percent(const QString &projectId) override;
    QString errorText(const QString &projectId) override;
    void projectInfo(const QString &projectId, QString &name, double &floorArea) override;
    bool captions(QString &areaCaption, QString &unit) override;

    void addProject(const QString &projectId);
    // Null when the id has no entry.
    Entry *findEntry(const QString &projectId);
    // Not owned; null in the comparison form.
    void setControllers(QVector<KCompareController *> *controllers) { m_pControllers = controllers; }

private:
    KCompareController *controller(const QString &projectId) const;

    QVector<Entry> m_entries;
    QVector<KCompareController *> *m_pControllers = nullptr;
};

namespace kcentre {
// The level-1 and level-2 category codes of a selector text "<level 1>-<level 2>[-...]": each
// name is looked up in its map; an empty level-1 code falls back to the level-2 code's first
// three characters.
void categoryCodes(const QString &text, QString &level1Code, QString &level2Code);
// The file the standalone centre opens: setting "Compare/SampleFile" of the configuration file,
// by default the generated sample pricing file.
QString sampleFile();
} // namespace kcentre

class KMXCompareCenterWidget : public QWidget, public ICompareProgressObserver {
    Q_OBJECT
public:
    KMXCompareCenterWidget(const QString &compareWinId, QWidget *parent);
    explicit KMXCompareCenterWidget(QWidget *parent);
    ~KMXCompareCenterWidget() override;

    void setHXDBDataSource(KMXHXDBDataSource *dataSource) { m_pHXDBDataSource = dataSource; }
    void onProgressValueChanged(const QString &projectId, int value) override;

    QString compareWinId() const { return m_strCompareWinID; }
    QPushButton *startButton() const { return m_startCompareBtn; }
    QPushButton *addProjectButton() const { return m_addProjjBtn; }
    QLabel *warningText() const { return warningLabel; }
    KMXFirstPanelWidget *firstPanel() const { return m_pFirstPanel; }
    KMXHXCalculateFrame *calculateFrame() const { return m_pCalculateFrame; }
    KMXProtyLineFrame *categorySelector() const { return m_pCategoryFrame; }
    KCompareProcessPanel *processPanel() const { return m_pProcessPanel; }
    KCompareProcessPanelDataSourceHXDB *processDataSource() { return &m_processDataSource; }
    const QVector<KCompareController *> &controllers() const { return m_controllers; }
    int currentPage() const;

Q_SIGNALS:
    void sig_addProject(const QString &struuid);
    void sig_changeTitleName(const QString &strUUid);
    void sig_startGetCompareTemplate(const QString &strCompareWinID, const QString &strCompareThreadID);
    void sig_changeName(const QString &strUUid);
    void sig_showWarningLabel(const QString &strUUid);

public Q_SLOTS:
    void slot_addFile();
    void slot_openFinished(int n);
    void slot_sendCompareCalStepNum(const QString &strWinUuid, const QString &threadUuid, int step, int percent);
    void slot_addProject();
    void slot_compareAllAnalysisEnd(const QString &strCompareWinID);
    void slot_compareOK(bool isCompareOK);
    void slot_startCompareBtn();
    void slot_showWarningLabel();
    void slot_projIsOk(const QString &struuid, bool bok);
    void slot_ClassificationShow();
    void slot_changedWarningText(bool bok);
    void slot_calculateWarning();
    void slot_seeCompareResult();
    void slot_killCenterItemFocus();
    // The service's failure box was closed: 开始对比 takes the failed step again.
    void slot_offerRetry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The frame, the bottom strip and the category row shared by both forms.
    void buildLayout(const QString &categoryText, bool placeholder);
    void enableStart();
    void blockStart();
    void closeCategoryList();

    QStackedLayout *m_pStackedLayout = nullptr;
    QString m_strCompareWinID;
    QPushButton *m_startCompareBtn = nullptr;
    QPushButton *m_addProjjBtn = nullptr;
    KMXFirstPanelWidget *m_pFirstPanel = nullptr;
    KMXHXCalculateFrame *m_pCalculateFrame = nullptr;
    bool m_bAnalysisEnded = false;
    KMXProtyLineFrame *m_pCategoryFrame = nullptr;
    QLabel *warningLabel = nullptr;
    bool m_bCompareOK = false;
    bool m_bCategoryListShown = false;
    KMXHXDBDataSource *m_pHXDBDataSource = nullptr;
    KCompareProcessPanel *m_pProcessPanel = nullptr;
    KCompareProcessPanelDataSourceHXDB m_processDataSource;
    QVector<KCompareController *> m_controllers;
    // The start button takes the failed step again.
    bool m_bRetryOffered = false;
};
