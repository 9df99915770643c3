/*
 * Reads the records of a rebar result store by floor. Opening builds five tables over the shared
 * page manager and transfer. A query hands one of them a search over its key tree and a decode
 * function, and ReadRecords fills the caller's vector from both. The decoders take their values
 * from the transfer strictly one after another, so the sequence of reads is the record layout. A
 * query needs an open store and asserts this before it touches a table.
 */
#include "krbedopagemanager.h"
#include "kqtyerrors.h"
#include <climits>

namespace {

// Makes a distinct class for each table that only inherits the constructors of the base. The
// closing semicolon is left to the place of use.
#define KRB_TABLE(name)                                                                                                \
    class name : public TKOLMFileBaseTable {                                                                           \
    public:                                                                                                            \
        using TKOLMFileBaseTable::TKOLMFileBaseTable;                                                                  \
    }
KRB_TABLE(TKRBReportEntTable);
KRB_TABLE(TKRBBarQtyTable);
KRB_TABLE(TKRBEmbedBarTable);
KRB_TABLE(TKRBPredictPartsTable);
KRB_TABLE(TKRBMachineAnchorTable);
#undef KRB_TABLE

// The values carry no names, so swapping two reads or changing a width shifts everything after it.
// Texts stay in the bytes they were stored in; the merge later decodes Params from GBK.
void decodeBar(TKOLMQtyDataTransfer &in, TKRBBarQtyRecord &b)
{
    b.IsNModel = in.ReadByte();
    b.OwnerID = in.ReadInt32();
    b.BarNum = in.ReadText();
    b.DiameterID = in.ReadInt32();
    b.DiameterName = in.ReadText();
    b.Diameter = in.ReadDouble();
    b.BarLevel = in.ReadInt32();
    b.Count = in.ReadInt32();
    b.Joint = in.ReadInt32();
    b.Wastage = in.ReadDouble();
    b.SingleWeight = in.ReadDouble();
    b.JointType = in.ReadInt32();
    b.BarLB = in.ReadInt32();
    b.BarType = in.ReadInt32();
    b.EntType = in.ReadInt32();
    b.BarNumIndex = in.ReadInt32();
    b.PrecastType = in.ReadInt32();
    b.BarPicID = in.ReadInt32();
    b.Params = in.ReadText();
    b.SingleLength = in.ReadInt32();
    b.Expr = in.ReadText();
    b.FloorID = in.ReadInt32();
    b.ReportFloorID = in.ReadInt32();
}

// Value7 is a single byte between 32-bit integers; reading it as an integer would misplace the
// seven fields behind it.
void decodeEntity(TKOLMQtyDataTransfer &in, TKRBEntReportQtyRecord &e)
{
    e.EntityID = in.ReadInt32();
    e.EntName = in.ReadText();
    e.Value3 = in.ReadInt32();
    e.EntTypeName = in.ReadText();
    e.EntTypeIndex = in.ReadInt32();
    e.EntCount = in.ReadInt32();
    e.Value7 = in.ReadByte();
    e.Value8 = in.ReadInt32();
    e.Value9 = in.ReadInt32();
    e.FloorIndex = in.ReadInt32();
    e.StdFloorCount = in.ReadInt32();
    e.SumInfo = in.ReadText();
    e.DetailType = in.ReadText();
    e.Text14 = in.ReadText();
}

// The only record without text: ten integers and two doubles, the doubles in the fifth and
// eleventh places.
void decodeAnchor(TKOLMQtyDataTransfer &in, TKRBMachineAnchorTableItem &a)
{
    a.EntityID = in.ReadInt32();
    a.Value2 = in.ReadInt32();
    a.Value3 = in.ReadInt32();
    a.Value4 = in.ReadInt32();
    a.Diameter = in.ReadDouble();
    a.FloorID = in.ReadInt32();
    a.FloorRecordID = in.ReadInt32();
    a.Value8 = in.ReadInt32();
    a.Value9 = in.ReadInt32();
    a.Value10 = in.ReadInt32();
    a.Value11 = in.ReadDouble();
    a.Value12 = in.ReadInt32();
}

// Every record of one floor: keys from (floor, lowest) to (floor, highest).
auto floorRange(int32_t floorID)
{
    // The floor is captured by value, because the search runs inside ReadRecords after this
    // function has returned.
    return [floorID](TBPTree &tree) {
        // For floor 2 the bounds are (2, INT_MIN) and (2, INT_MAX), so the second key of a record
        // does not matter and floors 1 and 3 stay outside.
        const TIDCodeKey low(floorID, INT_MIN), high(floorID, INT_MAX);
        return tree.FindRange(low.Bytes, high.Bytes, true, true);
    };
}

} // namespace

TKRBReportQtyManager::~TKRBReportQtyManager()
{
    // Closed here and not left to the base: once the base destructor runs, a virtual call no
    // longer reaches this class's CloseTables.
    Close();
}

void TKRBReportQtyManager::OpenTables()
{
    // The last argument differs for each table, rising by 8 from 0 to 32, and stays below the 48
    // that GlobalDataSize answers.
    m_tables[kEntities].reset(new TKRBReportEntTable(PageManager(), Transfer(), 0));
    m_tables[kBars].reset(new TKRBBarQtyTable(PageManager(), Transfer(), 8));
    m_tables[kEmbedBars].reset(new TKRBEmbedBarTable(PageManager(), Transfer(), 16));
    m_tables[kPredictParts].reset(new TKRBPredictPartsTable(PageManager(), Transfer(), 24));
    m_tables[kAnchors].reset(new TKRBMachineAnchorTable(PageManager(), Transfer(), 32));
}

void TKRBReportQtyManager::CloseTables()
{
    // Leaves null pointers behind, so a second call does nothing.
    for (auto &table : m_tables)
        table.reset();
}

std::vector<TKRBBarQtyRecord> TKRBReportQtyManager::BarsOfFloor(int32_t floorID)
{
    // Checked first, because the table pointers are null until OpenTables has run.
    KQTY_ASSERT(IsOpen());
    std::vector<TKRBBarQtyRecord> bars;
    // A floor without bars is no error and gives an empty vector.
    m_tables[kBars]->ReadRecords(bars, floorRange(floorID), *Transfer(), decodeBar);
    return bars;
}

std::vector<TKRBMachineAnchorTableItem> TKRBReportQtyManager::AnchorsOfFloor(int32_t floorID)
{
    KQTY_ASSERT(IsOpen());
    std::vector<TKRBMachineAnchorTableItem> anchors;
    m_tables[kAnchors]->ReadRecords(anchors, floorRange(floorID), *Transfer(), decodeAnchor);
    return anchors;
}

bool TKRBReportQtyManager::EntityOf(int32_t floorID, int32_t entityID, TKRBEntReportQtyRecord &record)
{
    KQTY_ASSERT(IsOpen());
    std::vector<TKRBEntReportQtyRecord> found;
    // Both halves of the key must match: (2, 11) does not find entity 11 of floor 1.
    const TIDCodeKey key(floorID, entityID);
    m_tables[kEntities]->ReadRecords(
        found, [&](TBPTree &tree) { return tree.FindEqual(key.Bytes); }, *Transfer(), decodeEntity);
    if (found.empty())
        return false;
    // Reached only after a hit, which is what keeps the caller's record intact otherwise. Further
    // records under the same key are dropped.
    record = std::move(found.front());
    return true;
}
