/*
 * Declares plain record types and the manager that fills them from an opened store. The members of
 * each record stand in the order in which its decoder reads them. The manager supplies the hooks
 * that create and drop its tables, while the base class holds the page manager and transfer they
 * share.
 */
#pragma once
// The rebar collect-result store: entity, bar and machine-anchor records by floor.
#include "kolmqtybasemanager.h"
#include <memory>
#include <string>
#include <vector>

// Numbers start at 0 and texts empty, so a record built by hand needs only the fields that matter
// to it. Texts are stored bytes, not Unicode strings.
struct TKRBBarQtyRecord {
    uint8_t IsNModel = 0;
    int32_t OwnerID = 0;
    std::string BarNum;
    int32_t DiameterID = 0;
    std::string DiameterName;
    double Diameter = 0;
    int32_t BarLevel = 0;
    int32_t Count = 0;
    int32_t Joint = 0;
    double Wastage = 0;
    double SingleWeight = 0;
    int32_t JointType = 0;
    int32_t BarLB = 0;
    int32_t BarType = 0;
    int32_t EntType = 0;
    int32_t BarNumIndex = 0;
    int32_t PrecastType = 0;
    int32_t BarPicID = 0;
    std::string Params;
    int32_t SingleLength = 0;
    std::string Expr;
    int32_t FloorID = 0;
    int32_t ReportFloorID = 0;
};

// A number in a member name is its place in the record, counted from 1: Value3 is read third,
// Text14 last.
struct TKRBEntReportQtyRecord {
    int32_t EntityID = 0;
    std::string EntName;
    int32_t Value3 = 0;
    std::string EntTypeName;
    int32_t EntTypeIndex = 0;
    int32_t EntCount = 0;
    uint8_t Value7 = 0;
    int32_t Value8 = 0;
    int32_t Value9 = 0;
    int32_t FloorIndex = 0;
    int32_t StdFloorCount = 0;
    std::string SumInfo;
    std::string DetailType;
    std::string Text14;
};

// Numbered like the entity record; Diameter, FloorID and FloorRecordID take places 5 to 7.
struct TKRBMachineAnchorTableItem {
    int32_t EntityID = 0;
    int32_t Value2 = 0;
    int32_t Value3 = 0;
    int32_t Value4 = 0;
    double Diameter = 0;
    int32_t FloorID = 0;
    int32_t FloorRecordID = 0; // record ID of the floor in the project's floor table
    int32_t Value8 = 0;
    int32_t Value9 = 0;
    int32_t Value10 = 0;
    double Value11 = 0;
    int32_t Value12 = 0;
};

class TKRBReportQtyManager : public TKOLMQtyBaseManager {
public:
    ~TKRBReportQtyManager() override;

    // In key order.
    std::vector<TKRBBarQtyRecord> BarsOfFloor(int32_t floorID);
    std::vector<TKRBMachineAnchorTableItem> AnchorsOfFloor(int32_t floorID);
    // The first entity record of that floor and ID into record; false (record unchanged) when none.
    bool EntityOf(int32_t floorID, int32_t entityID, TKRBEntReportQtyRecord &record);

protected:
    void OpenTables() override;
    void CloseTables() override;
    // A store whose global data has another size is refused on opening and the manager stays
    // closed.
    int32_t GlobalDataSize() const override { return 48; }

private:
    // kTableCount must stay last, since it sizes the array; a new table goes before it.
    enum { kEntities, kBars, kEmbedBars, kPredictParts, kAnchors, kTableCount };
    // Owned here, and null while the store is closed.
    std::unique_ptr<TKOLMFileBaseTable> m_tables[kTableCount];
};
