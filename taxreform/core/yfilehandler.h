#pragma once
// The pricing-file handler: unzips each pricing file of a project into its work folder, copies the
// item and unit projects into the conversion model's "BidNode" table, writes the "ProjectInfo"
// record and loads the province's configuration. Progress goes out from 1 to 100.
#include "ktb/ktb.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class YGZProject;
class YGZProgressDelegate;

class YFileHandler : public QObject {
    Q_OBJECT
public:
    struct UnreadableFile {
        QString file;
        QString reason;
    };
    // A unit project of a bid file whose model is missing or does not load.
    struct UnreadableUnit {
        QString file;      // the pricing file
        QString unitName;  // as the bid names it
        QString modelName; // its model's file name inside the pricing file
        QString reason;    // why, as the user reads it (unitModelFault)
    };

    explicit YFileHandler(YGZProject *project, QObject *parent = nullptr);
    ~YFileHandler() override;

    YGZProgressDelegate *progressDelegate() const { return m_progress; }
    void handleFiles(const QStringList &files);
    // The files of the last run that gave nothing or only part of their content, with the reason:
    // a damaged file is never taken for an empty project.
    QList<UnreadableFile> unreadableFiles() const { return m_unreadable; }
    // The unit projects of the last run that cannot be read: a conversion without them would
    // show a project total that lacks them.
    QList<UnreadableUnit> unreadableUnits() const { return m_unreadableUnits; }
    // The unit projects of the last run that were read, of every file.
    int readableUnitCount() const { return m_readableUnits; }
    // The user's lines for them: what, one line per unit, what to do; `othersRead` when other
    // units were read, so that the conversion may go on without these.
    static QStringList unreadableUnitLines(const QList<UnreadableUnit> &units, bool othersRead);
    // Loads a unit project's model: false with the reason the user reads when the file is
    // missing, empty or damaged, or (with forConversion, as the calculation reads it) lacks a
    // table every conversion reads; such a whole model stays loaded.
    static bool loadUnitModel(KTBModel &unit, const QString &path, QString *reason, bool forConversion = false);
    // The tables a unit model lacks that the conversion reads, as the user reads it; empty when
    // it has them.
    static QString unitModelLacks(const KTBModel &unit);
    // Whether the BidNode table holds a unit project (a node that is no single project).
    static bool hasUnitProjects(const KTBTable &nodes);
    // Why a file cannot be converted, as the user reads it, and what the user can do about it.
    static QString unreadableMissing();
    static QString unreadableEmpty();
    static QString unreadableNotPricing();
    static QString unreadableQuantity();
    static QString unreadableArchive();
    static QString unreadableNoProjectData();
    static QString unreadableProjectData();
    // The project data of the file (its bid model or its one unit model) cannot be used, why.
    static QString unreadableProjectData(const QString &why);
    static QString adviceFor(const QString &reason);

protected:
    QString unzipFile(const QString &file, bool &isBid);
    QString projectNameOf(KTBModel bidModel);
    void copyItemNodes(KTBTable source, KTBTable &target, QHash<int, int> &ids);
    void readUnitNodes(KTBTable source, KTBTable &target, QHash<int, int> &ids, const QString &bidFolder,
                       QList<double> &floorAreas);
    void readUnitOptions(KTBModel &unitModel, KTBRecord &node);
    static QString provinceOfRegion(const QString &region);
    void reportProgress(double value);
    void stepProgress(double local);

private:
    void checkProvinceConfig(const QString &province, const QString &name, const QString &folder);
    void addUnreadable(const QString &file, const QString &reason);

    double m_stepWidth = 0;
    double m_stepBase = 0;
    YGZProject *m_project = nullptr;
    QString m_workFolder;
    KTBModel m_ygzModel;
    YGZProgressDelegate *m_progress = nullptr;
    QList<UnreadableFile> m_unreadable;
    QList<UnreadableUnit> m_unreadableUnits;
    int m_readableUnits = 0;
    QString m_currentFile;
    bool m_quantityArchive = false; // the current file holds a quantity product's page stores
};
