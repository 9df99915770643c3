#pragma once
// The data analysis job: the raw tables of a project's pricing models sent to the web service,
// five models a request, on a thread of its own. It carries the account it was made under (on
// the GUI thread) and stops, sending nothing more, once that account's session has ended.
#include "kdokce5file_global.h"

#include "global/kglobalrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

class KTBModel;
class KTBTable;

enum eKCEFileType { eKCEFileTop = 1, eKCEFileFolder = 2 };

class KDOKCE5FILE_EXPORT KKCEDataAnalyze : public QObject {
    Q_OBJECT
public:
    explicit KKCEDataAnalyze(QObject *parent = nullptr);
    ~KKCEDataAnalyze() override;

    // Every table of "BusinessDB" with exported records, under "<name space>_<name>" (or the name).
    void DoExtractorModel(KTBModel &model, QJsonObject &json);

private:
    QJsonArray ReadKTBTable(KTBTable &table);
};

class KDOKCE5FILE_EXPORT KDoDataAnalysis : public QObject {
    Q_OBJECT
public:
    explicit KDoDataAnalysis(QString projectId, QObject *parent = nullptr);
    ~KDoDataAnalysis() override;

    void setProjFiles(QStringList files);
    // Starts the run on a new thread; the thread deletes itself when it finishes.
    void StartWork();
    QString workDir() const { return m_workDir; }
    const KJobAccount &account() const { return m_account; }

Q_SIGNALS:
    void sig_finished(const QString &projectId);

public Q_SLOTS:
    // The run (also callable on the caller's thread).
    void slot_StartExtractor();

private:
    eKCEFileType UnZipFile(QString &file, const QString &folder);
    QStringList LoadKTBFiles(QString &file, int index);
    void LoadBidKTB(QString &dir, QStringList &paths);
    void DeleteUnzipFolder(const QString &dir);
    void UploadFileData(QJsonDocument doc);

    QString m_projectId;
    QString m_workDir;
    QStringList m_files;
    KJobAccount m_account;
};
