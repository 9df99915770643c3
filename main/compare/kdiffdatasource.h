#pragma once
// The data of one comparison window: a private working copy of the comparison model and one
// comparison controller per project. The pages reach the model and the controllers through it;
// the window calls its steps between the pages. Everything runs in the GUI thread.
#include "global/korderedhash.h"
#include "ktb/ktbhandles.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

class KCompareController;
class KKCEFileData;

class KDiffDataSource : public QObject {
    Q_OBJECT
public:
    // By controller id, in the order the controllers were made (the projects' order).
    using ControllerMap = KOrderedHash<QString, KCompareController *>;
    using Rows = std::vector<std::vector<QString>>;

    explicit KDiffDataSource(QObject *parent = nullptr);
    // The same with another template in place of the program's "kmxdata/kmx.ktb".
    KDiffDataSource(QObject *parent, const QString &templatePath);
    ~KDiffDataSource() override;

    QString id() const { return m_id; }
    // The per-user data folder + "/KMX/" + id, fixed at construction.
    QString workFolder() const { return m_workFolder; }
    QString workModelPath() const;
    static QString templateModelPath();

    // Creates the work folder, copies the template there (an existing copy stays) and loads it.
    void prepareWorkModel();
    // Why the model is not there to work on, naming the file looked for; empty when it is.
    QString modelError() const { return m_modelError; }
    // Shares the model.
    KTBModel model() const { return m_model; }
    // Project id to controller; the data source owns the controllers.
    ControllerMap &controllers() { return m_controllers; }
    // Writes the working model in the plain XML form.
    void save();

    void clearOpenFiles();
    // One OpenFiles record per path whose file exists.
    void addOpenFiles(const QStringList &paths);
    // The paths of the last addOpenFiles that got no record.
    QStringList skippedFiles() const { return m_skippedFiles; }
    // The projects of every file that opened without error, into BidNode.
    void writeOpenedProjects();
    void writeProjectTree(KCompareController *controller);
    void writeBidNode(KCompareController *controller, const QString &key, int &newId, int parentId);
    // One controller per project record of BidNode, in place of those of the open step.
    void prepareCalculation();
    void addBidNodeData(KKCEFileData *fileData, const KTBRecord &record);
    void deleteControllers();
    // Every controller in key order; a floor area not above 0 becomes 1 first.
    void forEachController(const std::function<void(KCompareController *)> &function);
    void cancelAll(const std::function<void(KCompareController *)> &function = {});
    // CtrlUUID of every project record, in table order: the user's projects, failed or not.
    QStringList projectIds() const;
    // The projects whose last calculation failed: they hold no figures, so the results, the
    // chart and the workbook leave them out; the editing page still shows them.
    // The pricing file a calculation's project came from (by its controller id), "" when unknown.
    QString projectFile(const QString &controllerId) const { return m_projectFiles.value(controllerId); }
    void setFailedProjects(const QStringList &ids) { m_failed = ids; }
    QStringList failedProjects() const { return m_failed; }
    // projectIds() less the failed ones: the projects the results show.
    QStringList resultProjectIds() const;
    void writeMatchResults();
    void writeTemplates();
    void writeBillItems();

    // Rows of (CtrlUUID, NodeName) of the projects the results show, in table order.
    void projectList(Rows &out) const;
    // Rows of (PbsElementName, PbsElementCode).
    void tradeList(Rows &out) const;
    void childList(const QString &code, Rows &out) const;
    Rows childList(QString code) const;

    // Centres a short name in at least eight characters.
    static QString padName(const QString &name);

private:
    KTBTable table(const QString &name) const;

    QString m_id;
    QString m_workFolder;
    QString m_templatePath;
    QString m_modelError;
    QStringList m_skippedFiles;
    KTBModel m_model;
    ControllerMap m_controllers;
    QStringList m_failed;
    QHash<QString, QString> m_projectFiles;
};
