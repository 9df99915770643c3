// The rebar adapter export: bar rows and machine-anchor rows of a collect-result store, floor by
// floor of the project's floor table.
#include "kqtyadapterintf.h"
#include "kqtyerrors.h"
#include "krbedopagemanager.h"
#include "krbmergesamebarrecord.h"
#include "krbsysdatasvr.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "text/kgbkcodec.h"
#include <map>

namespace {

// A record handed out by the engine, released after use.
class TRecordRef {
public:
    explicit TRecordRef(IKTBRecord *record) : m_record(record) {}
    ~TRecordRef()
    {
        if (m_record)
            m_record->Release();
    }
    TRecordRef(const TRecordRef &) = delete;
    TRecordRef &operator=(const TRecordRef &) = delete;
    IKTBRecord *operator->() const { return m_record; }
    explicit operator bool() const { return m_record != nullptr; }

private:
    IKTBRecord *m_record;
};

std::string gbk(const QString &text)
{
    return kgbk::encode(text).toStdString();
}

struct TFloor {
    std::string Description;
    int32_t StartFloorNo = 0;
};

// Floors looked up during one call: by "FloorID" for report floors, by record ID for anchors.
class TFloorLookup {
public:
    explicit TFloorLookup(IKTBTable *table) : m_table(table) {}
    const TFloor &ByFloorID(int32_t floorID)
    {
        auto found = m_byFloorID.find(floorID);
        if (found == m_byFloorID.end()) {
            TFloor floor;
            TRecordRef record(m_table->locate(QStringLiteral("FloorID"), QVariant(floorID)));
            if (record) {
                floor.Description = gbk(record->asString(QStringLiteral("Description")));
                floor.StartFloorNo = record->asInteger(QStringLiteral("StartFloorNo"));
            }
            found = m_byFloorID.emplace(floorID, floor).first;
        }
        return found->second;
    }
    const std::string &DescriptionByID(int32_t recordID)
    {
        auto found = m_byRecordID.find(recordID);
        if (found == m_byRecordID.end()) {
            TRecordRef record(m_table->findByID(recordID));
            found = m_byRecordID.emplace(recordID, record ? gbk(record->asString(QStringLiteral("Description"))) : std::string()).first;
        }
        return found->second;
    }

private:
    IKTBTable *m_table;
    std::map<int32_t, TFloor> m_byFloorID;
    std::map<int32_t, std::string> m_byRecordID;
};

// The entity record the rows of a floor take their entity fields from: looked up for the first
// row of a floor and whenever the entity changes. An entity that is not there gives empty fields
// rather than those of the entity before it.
class TEntityCursor {
public:
    explicit TEntityCursor(TKRBReportQtyManager &manager) : m_manager(manager) {}
    const TKRBEntReportQtyRecord &Of(bool firstOfFloor, int32_t floorID, int32_t entityID)
    {
        if (firstOfFloor || entityID != m_entity.EntityID) {
            if (!m_manager.EntityOf(floorID, entityID, m_entity)) {
                m_entity = TKRBEntReportQtyRecord();
                m_entity.EntityID = entityID;
            }
        }
        return m_entity;
    }

private:
    TKRBReportQtyManager &m_manager;
    TKRBEntReportQtyRecord m_entity;
};

TKRBBarQtyDetailRecord barRow(const TKRBBarQtyRecord &b, const TKRBEntReportQtyRecord &e, const TFloor &floor)
{
    TKRBBarQtyDetailRecord r;
    r.IsNModel = b.IsNModel;
    r.OwnerID = b.OwnerID;
    r.BarNum = b.BarNum;
    r.DiameterID = b.DiameterID;
    r.DiameterName = b.DiameterName;
    r.Diameter = b.Diameter;
    r.BarLevel = b.BarLevel;
    r.BarCount = b.Count;
    r.Joint = b.Joint;
    r.Wastage = b.Wastage;
    r.SingleWeight = b.SingleWeight;
    r.JointType = b.JointType;
    r.BarLB = b.BarLB;
    r.ReportBarLB = b.BarLB;
    r.BarType = b.BarType;
    r.EntType = b.EntType;
    r.BarNumIndex = b.BarNumIndex;
    r.PrecastType = b.PrecastType;
    r.BarPicID = b.BarPicID;
    r.Params = b.Params;
    r.SingleLength = b.SingleLength;
    r.Expr = b.Expr;
    r.FloorID = b.FloorID;
    r.ReportFloorID = b.ReportFloorID;
    r.EntName = e.EntName;
    r.EntTypeName = e.EntTypeName;
    r.EntTypeIndex = e.EntTypeIndex;
    r.EntCount = e.EntCount;
    r.FloorIndex = e.FloorIndex;
    r.StdFloorCount = e.StdFloorCount;
    r.SumInfo = e.SumInfo;
    r.DetailType = e.DetailType;
    r.EntText14 = e.Text14;
    r.FloorName = floor.Description;
    r.StartFloorNo = floor.StartFloorNo;
    r.Visible = 1;
    return r;
}

TKRBMachineAnchorCollectRecord anchorRow(const TKRBMachineAnchorTableItem &a, const TKRBEntReportQtyRecord &e,
                                         const std::string &floorName)
{
    TKRBMachineAnchorCollectRecord r;
    r.FloorName = floorName;
    r.FloorIndex = e.FloorIndex;
    r.Entity3 = e.Value3;
    r.EntTypeName = e.EntTypeName;
    r.EntTypeIndex = e.EntTypeIndex;
    r.Anchor12 = a.Value12;
    r.Anchor10 = a.Value10;
    r.Anchor11 = a.Value11;
    r.Diameter = a.Diameter;
    r.Anchor4 = a.Value4;
    r.Anchor9 = a.Value9;
    r.StdFloorCount = e.StdFloorCount;
    IKRBDiamDicts *dicts = TKRBSysDataSvr::Instance().DiamDicts();
    r.DiameterID = dicts->IDByDiameter(float(a.Diameter));
    if (IKRBDiamDict *dict = r.DiameterID == -1 ? nullptr : dicts->ItemByID(r.DiameterID))
        r.DiameterName = gbk(dict->Description());
    return r;
}

void collect(TKRBTotalDetailRecord &result, QIODevice *collectResult, IKTBTable *floors, bool merge)
{
    TKRBReportQtyManager manager;
    manager.Open(collectResult);
    TFloorLookup lookup(floors);
    TEntityCursor entity(manager);
    const TKRBMergeSameBarRecord merger;
    const int32_t floorCount = floors->recordCount();

    TKRBBarQtyDetailRecordDynArray bars;
    for (int32_t i = 0; i < floorCount; ++i) {
        TFloor floor;
        int32_t floorID = 0;
        {
            TRecordRef record(floors->records(i));
            KQTY_ASSERT(record);
            floor.Description = gbk(record->asString(QStringLiteral("Description")));
            floor.StartFloorNo = record->asInteger(QStringLiteral("StartFloorNo"));
            floorID = record->asInteger(QStringLiteral("FloorID"));
        }
        std::vector<TKRBBarQtyRecord> floorBars = manager.BarsOfFloor(floorID);
        if (merge)
            floorBars = merger.Merge(floorBars);
        for (size_t j = 0; j < floorBars.size(); ++j) {
            const TKRBBarQtyRecord &bar = floorBars[j];
            const TKRBEntReportQtyRecord &owner = entity.Of(j == 0, bar.FloorID, bar.OwnerID);
            const TFloor &reportFloor = bar.ReportFloorID == bar.FloorID ? floor : lookup.ByFloorID(bar.ReportFloorID);
            bars.push_back(barRow(bar, owner, reportFloor));
        }
    }
    result.Bars = std::move(bars);

    TKRBMachineAnchorCollectRecordDynArray anchors;
    for (int32_t i = 0; i < floorCount; ++i) {
        int32_t floorID = 0;
        {
            TRecordRef record(floors->records(i));
            KQTY_ASSERT(record);
            floorID = record->asInteger(QStringLiteral("FloorID"));
        }
        const std::vector<TKRBMachineAnchorTableItem> floorAnchors = manager.AnchorsOfFloor(floorID);
        for (size_t j = 0; j < floorAnchors.size(); ++j) {
            const TKRBMachineAnchorTableItem &anchor = floorAnchors[j];
            const TKRBEntReportQtyRecord &owner = entity.Of(j == 0, anchor.FloorID, anchor.EntityID);
            anchors.push_back(anchorRow(anchor, owner, lookup.DescriptionByID(anchor.FloorRecordID)));
        }
    }
    result.Anchors = std::move(anchors);
}

} // namespace

extern "C" KQTY_ADAPTER_API void GetKRBQtyRecords(TKRBTotalDetailRecord *result, QIODevice *collectResult,
                                                   QIODevice * /*anchors: not read*/, IKTBTable *floorTable,
                                                   int32_t merge)
{
    KQTY_ASSERT(result != nullptr && collectResult != nullptr && floorTable != nullptr);
    kqty::guardExport([&] { collect(*result, collectResult, floorTable, merge != 0); });
}
