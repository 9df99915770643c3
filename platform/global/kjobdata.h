#pragma once
// The data of one index job: KThreadData (registered under the job uuid in g_pMapThreadData or
// g_pMapCompareThreadData) with its opened files and their project trees, the query container,
// the index templates and the match result. Fields are public and read and written directly.
//
// Ownership: a KThreadData owns everything it holds (file data, bid nodes, the query container
// with its records, templates, the match result). Deleting it frees each of them exactly once,
// also a record that sits in two of its hashes. Delete the KThreadData only, not its parts first.
#include "kglobalrecords.h"
#include "kjobobject.h"
#include "korderedhash.h"
#include "ktemplatetable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class KBidnodeRecord;
class KBQItemRecord;
class KBQItemTitleRecord;
class KNormalItemRecord;
class KNormalItemTitleRecord;
class KLMMDetailRecord;
class KResourceRecord;
class KSummaryRecord;
class KMeasureItemRecord;
class KIndexInfo;
class KSingleTemplateData;
class KMatchResult;

// Records by uuid, walked in the order they were first inserted (a file's order), the same on
// every run: what is listed from them (the bills of a check page, of a workbook, of an upload)
// would otherwise change from run to run with a QHash's order.
template <class T>
using KInsertionHash = KOrderedHash<QString, T *>;

// One node of a pricing file's project tree.
class KGLOBAL_EXPORT KBidNodeData : public KJobObject {
public:
    KBidNodeData();
    ~KBidNodeData() override;

    int recordId = 0;
    // "PID"; -1 when null (always for a single unit).
    int parentId = -1;
    QString bidNodeId;
    QString nodeName;
    // 0 the project, 2 a unit project.
    int nodeType = 0;
    // Chosen in the tree frame; only checked nodes are queried.
    bool checked = false;
    double floorArea = 0.0;
    QString modelPath;
};

// One opened pricing file. Owns its bid nodes.
class KGLOBAL_EXPORT KKCEFileData : public KJobObject {
public:
    KKCEFileData();
    ~KKCEFileData() override;

    // True once made.
    bool valid = true;
    // 1 single unit project, 2 bid project with unit projects.
    int fileKind = 0;
    QString fileName;
    // The province.
    QString region;
    int estiType = 0;
    // 0 bill pricing, 1 norm pricing.
    int valuationType = 0;
    QString projectName;
    double buildArea = 0.0;
    // In the BidNode table's order: the first one names the project on the confirmation page.
    KInsertionHash<KBidNodeData> bidNodes;
    int projectType = 0;

    // The nodes in the file's order, the same on every run (the hash's order is not): by record
    // id, then by node id, numbers by their value.
    QList<KBidNodeData *> nodesInFileOrder() const;
};

// The query container of a job: every record read from its models, by record uuid. Owns them.
class KGLOBAL_EXPORT KQueryKCEData : public KJobObject {
public:
    KQueryKCEData();
    ~KQueryKCEData() override;

    // The units in the order the file lists them.
    KInsertionHash<KBidnodeRecord> bidNodeRecords;
    // In the order the models hold them.
    KInsertionHash<KBQItemRecord> billItems;
    QHash<QString, KBQItemTitleRecord *> billItemTitles;
    QHash<QString, KNormalItemRecord *> normItems;
    QHash<QString, KNormalItemTitleRecord *> normItemTitles;
    QHash<QString, KLMMDetailRecord *> lmmDetails;
    // Resource uuid to the sum of its positive detail quantities.
    QHash<QString, double> detailQuantityByResource;
    // In the order the models hold them.
    KInsertionHash<KResourceRecord> resources;
    // The labour resources (unit holding "工日", cost type 1), the same records as in resources.
    QHash<QString, KResourceRecord *> labourResources;
    QHash<QString, KSummaryRecord *> summaries;
    // In the order the models hold them.
    KInsertionHash<KMeasureItemRecord> measureItems;
    QHash<QString, KIndexInfo *> indexInfos;
    // Bill title uuid to the uuids of its bill items.
    QHash<QString, QStringList> bqItemsOfTitle;
};

// The data of one job.
class KGLOBAL_EXPORT KThreadData : public KJobObject {
public:
    // The query container and an empty match result are there from the start.
    KThreadData();
    ~KThreadData() override;

    QString uuid;
    // By pricing-file path with forward slashes.
    QHash<QString, KKCEFileData *> fileDatas;
    KQueryKCEData *queryData = nullptr;
    // Index kind (5 to 9), then model id.
    QHash<int, KTemplateTable> templates;
    KMatchResult *matchResult = nullptr;
    bool indexSaved = false;
    // Cleared when the flow window closes the job.
    bool jobActive = true;
    int problemCount = 0;
    int checkScore = 0;
    // The user's automatic-save setting as the uploads sent it.
    bool autoSave = false;
    // The account the job was started under; its requests carry it. Set on the GUI thread
    // before the job's thread starts.
    KJobAccount account;
    // Why the job stopped, beyond its error code, in words a user reads: the unit and the data
    // that could not be read. Written by the job's thread before it reports the error.
    QString faultDetail;
    // The units the service has no index template for, one sentence each ("单位工程 X 没有…"):
    // they got no indices, so the results of the others are partial.
    QStringList unitsWithoutTemplate;

    // The file data of the path (back-slashes read as "/"); null when absent.
    KKCEFileData *getKCEFileData(const QString &path) const;
};
