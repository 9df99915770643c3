#pragma once
// The data of one project taking part in a comparison: its file, where it was unpacked, the
// model read, and the records the comparison steps fill in turn. The data source owns the
// records and every template map handed to it.
#include "kdokce5file_global.h"
#include "global/ktemplatetable.h"

#include <QHash>
#include <QList>
#include <QString>

class KKCEFileData;
class KQueryKCEData;
class KMatchResult;
class KSingleTemplateData;

class KDOKCE5FILE_EXPORT KKCEDataSource {
public:
    virtual ~KKCEDataSource();
};

class KDOKCE5FILE_EXPORT KCompareDataSource : public KKCEDataSource {
public:
    using TemplateMap = KTemplateTable;

    KCompareDataSource();
    ~KCompareDataSource() override;
    KCompareDataSource(const KCompareDataSource &) = delete;
    KCompareDataSource &operator=(const KCompareDataSource &) = delete;

    QString getProjID() const { return m_strProjID; }
    void setFileName(const QString &fileName) { m_strFileName = fileName; }
    QString getFileName() const { return m_strFileName; }
    void setUnzipDirectory(QString directory) { m_strUnzipDirectory = directory; }
    QString getUnzipDirectory() const { return m_strUnzipDirectory; }
    void setKTBFile(QString file) { m_strKTBFile = file; }
    QString getKTBFile() const { return m_strKTBFile; }

    // Why the last step failed, beyond its code: the unit and the data it names (kfilefaults.h).
    void setFaultDetail(const QString &detail) { m_strFaultDetail = detail; }
    QString faultDetail() const { return m_strFaultDetail; }

    KKCEFileData *getFileData() const { return m_pFileData; }
    KQueryKCEData *getQueryData() const { return m_pQueryData; }
    KMatchResult *getMatchResult() const { return m_pMatchResult; }

    // Takes the map and its records; a map the kind had before is freed with its records.
    void addTemplate(int kind, TemplateMap *templates);
    // Null when the kind has none.
    TemplateMap *getTemplateData(int kind) const { return m_mapTemplates.value(kind, nullptr); }
    QList<int> templateKeys() const { return m_mapTemplates.keys(); }

private:
    static void freeTemplates(TemplateMap *templates);

    QString m_strProjID;
    QString m_strFileName;
    QString m_strUnzipDirectory;
    QString m_strKTBFile;
    QString m_strFaultDetail;
    KKCEFileData *m_pFileData = nullptr;
    KQueryKCEData *m_pQueryData = nullptr;
    QHash<int, TemplateMap *> m_mapTemplates;
    KMatchResult *m_pMatchResult = nullptr;
};
