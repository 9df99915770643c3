#pragma once
// The records read from a job's pricing models into its query container (KQueryKCEData). Fields
// are public and read and written directly. Every record but the bid-node record names the bid
// node it belongs to in bidNodeUuid. The container owns the records it holds.
#include "kjobobject.h"

#include <QString>

// One unit project (table "BidNode", or the single unit itself).
class KGLOBAL_EXPORT KBidnodeRecord : public KJobObject {
public:
    KBidnodeRecord();
    ~KBidnodeRecord() override;

    QString uuid;
    QString parentId;
    QString nodeName;
    int nodeType = 2;
    double amount = 0.0;
    QString bidNodeId;
    // Model ids of the index kinds 8, 7, 6, 5 and 9 (set by the template step).
    QString modelId8;
    QString modelId7;
    QString modelId6;
    QString modelId5;
    QString modelId9;
    int normDbId = 0;
    int bqEstiStyle = 0;
    int tradeId = 0;
    int bqTradeId = 0;
    int estiType = 0;
};

// A bill title ("FBFX:BQItemTitle").
class KGLOBAL_EXPORT KBQItemTitleRecord : public KJobObject {
public:
    KBQItemTitleRecord();
    ~KBQItemTitleRecord() override;

    QString uuid;
    // -1 for a top title.
    int parentTitleId = -1;
    // Running number of a top title in its job; -1 for every other title.
    int rootSeq = -1;
    QString parentTitleUuid;
    QString bidNodeUuid;
    QString description;
    double amount = 0.0;
};

// A bill item ("FBFX:BQItem").
class KGLOBAL_EXPORT KBQItemRecord : public KJobObject {
public:
    KBQItemRecord();
    ~KBQItemRecord() override;

    QString uuid;
    QString bidNodeUuid;
    QString code;
    QString unit;
    double quantity = 0.0;
    double amount = 0.0;
    QString code9;
    QString description;
    QString spec;
    int bqItemType = 0;
    double rate = 0.0;
};

// A measure item ("CSXM:MeasureItem", plus one root per unit). The reader keys it by the uuid it
// gets here, a fresh one for every record.
class KGLOBAL_EXPORT KMeasureItemRecord : public KJobObject {
public:
    KMeasureItemRecord();
    ~KMeasureItemRecord() override;

    QString uuid;
    QString bidNodeUuid;
    // "PID"; -99 for the root, -1 for top items.
    int parentId = -1;
    QString code;
    QString unit;
    double quantity = 0.0;
    double amount = 0.0;
    QString description;
    double rate = 0.0;
    double normAmount = 0.0;
    QString levelCode;
    int measureItemId = 0;
    QString spec;
};

// A resource ("Resource").
class KGLOBAL_EXPORT KResourceRecord : public KJobObject {
public:
    KResourceRecord();
    ~KResourceRecord() override;

    QString uuid;
    QString resId;
    QString bidNodeUuid;
    int costTypeId = 0;
    QString dbId;
    QString dbItemId;
    QString code;
    QString description;
    QString unit;
    double quantity = 0.0;
    double marketRate = 0.0;
    double detailQuantity = 0.0;
};

// A norm item ("CSXM:NormItem", "FBFX:NormItem").
class KGLOBAL_EXPORT KNormalItemRecord : public KJobObject {
public:
    KNormalItemRecord();
    ~KNormalItemRecord() override;

    QString uuid;
    QString bidNodeUuid;
    // 2 norm of a measure item, 1 norm of a bill item.
    int ownerKind = 0;
    QString parentUuid;
    QString resourceUuid;
    QString dbId;
    QString dbItemId;
    QString code;
    double amount = 0.0;
    double quantity = 0.0;
    QString unit;
    QString bqCode9;
    QString description;
    QString specialCode;
    double rate = 0.0;
    double usage = 0.0;
};

// A labour, material or machine row ("CSXM:LMMDetail", "FBFX:LMMDetail").
class KGLOBAL_EXPORT KLMMDetailRecord : public KJobObject {
public:
    KLMMDetailRecord();
    ~KLMMDetailRecord() override;

    QString uuid;
    QString bidNodeUuid;
    QString resourceUuid;
    QString normItemUuid;
    double quantity = 0.0;
    double labourRate = 0.0;
    bool isLabour = false;
    QString bqCode9;
    double usage = 0.0;
    double marketAmount = 0.0;
    double budgetAmount = 0.0;
};

// A summary row ("Summary", "TradeSummary").
class KGLOBAL_EXPORT KSummaryRecord : public KJobObject {
public:
    KSummaryRecord();
    ~KSummaryRecord() override;

    QString uuid;
    QString bidNodeUuid;
    QString grossRateTypeId;
    double amount = 0.0;
    QString costCode;
    QString description;
};

// A project index ("ProjectIndexInfo").
class KGLOBAL_EXPORT KIndexInfo : public KJobObject {
public:
    KIndexInfo();
    ~KIndexInfo() override;

    QString uuid;
    QString bidNodeUuid;
    int indexInfoId = 0;
    QString name;
    QString value;
};

// A norm title ("FBFX:NormItemTitle").
class KGLOBAL_EXPORT KNormalItemTitleRecord : public KJobObject {
public:
    KNormalItemTitleRecord();
    ~KNormalItemTitleRecord() override;

    QString uuid;
    QString normItemTitleId;
    QString bidNodeUuid;
    // -1 for a top title.
    int parentId = -1;
    QString bidNodeId;
    QString description;
    double normAmount = 0.0;
};
