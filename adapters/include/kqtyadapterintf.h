#pragma once
// What the quantity-file adapters and the extraction library share: the rows the adapters
// return, the one error class that crosses the library boundary, and the adapter exports.
//
// Texts are GBK byte strings. The arrays belong to the caller once an export returns; both sides
// are built with the same compiler and run-time library, so they free them as ordinary values.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class QIODevice;
struct IKTBTable;

#define KQTY_ADAPTER_API __attribute__((visibility("default")))

// Raised by every adapter failure: page-store messages, assertion failures (named by their
// condition), failed outside-service calls (with their result code).
class KQTY_ADAPTER_API EQtyAdapterError : public std::exception {
public:
    explicit EQtyAdapterError(std::string message, int32_t code = 0) : m_message(std::move(message)), m_code(code) {}
    // The message as UTF-8.
    const char *what() const noexcept override { return m_message.c_str(); }
    const std::string &message() const noexcept { return m_message; }
    // The result code of a failed outside call; 0 for every other failure.
    int32_t code() const noexcept { return m_code; }

private:
    std::string m_message;
    int32_t m_code;
};

// One entity report quantity of a civil-works project.
struct TKVQQtyRecord {
    int32_t ElementID = 0;
    int32_t HostElementID = 0;
    std::string Code;
    double Value = 0;
    uint8_t IsBillQty = 0;
    uint8_t IsHostElement = 0;
};
typedef std::vector<TKVQQtyRecord> TKVQQtyRecordDynArray;

// The part streams of a civil-works project: the i-th stream is part i (at most eight are read).
typedef std::vector<QIODevice *> TKVQStreamList;

// One bar of a rebar project, joined with its entity and its floor.
struct TKRBBarQtyDetailRecord {
    uint8_t IsNModel = 0;
    int32_t OwnerID = 0;
    std::string BarNum;
    int32_t DiameterID = 0;
    std::string DiameterName;
    double Diameter = 0;
    int32_t BarLevel = 0;
    int32_t BarCount = 0;
    int32_t Joint = 0;
    double Wastage = 0;
    double SingleWeight = 0;
    int32_t JointType = 0;
    int32_t BarLB = 0;
    int32_t ReportBarLB = 0;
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
    // From the entity record.
    std::string EntName;
    std::string EntTypeName;
    int32_t EntTypeIndex = 0;
    int32_t EntCount = 0;
    int32_t FloorIndex = 0;
    int32_t StdFloorCount = 0;
    std::string SumInfo;
    std::string DetailType;
    std::string EntText14; // the entity's last text, unnamed in the row
    // From the floor table.
    std::string FloorName;
    int32_t StartFloorNo = 0;
    uint8_t Visible = 1;
};
typedef std::vector<TKRBBarQtyDetailRecord> TKRBBarQtyDetailRecordDynArray;

// One machine anchor of a rebar project. Fields named AnchorN / EntityN carry value N of the
// anchor or entity record, which have no names of their own.
struct TKRBMachineAnchorCollectRecord {
    std::string FloorName;   // floor table "Description" by the anchor's floor record ID
    int32_t FloorIndex = 0;  // entity 10
    int32_t Entity3 = 0;
    std::string EntTypeName; // entity 4
    int32_t EntTypeIndex = 0; // entity 5
    int32_t Anchor12 = 0;
    int32_t Anchor10 = 0;
    double Anchor11 = 0;
    int32_t DiameterID = -1; // from the diameter dictionary, -1 when none matches
    std::string DiameterName; // that entry's description
    double Diameter = 0;     // anchor 5
    int32_t Anchor4 = 0;
    int32_t Anchor9 = 0;
    int32_t StdFloorCount = 0; // entity 11
};
typedef std::vector<TKRBMachineAnchorCollectRecord> TKRBMachineAnchorCollectRecordDynArray;

struct TKRBTotalDetailRecord {
    TKRBMachineAnchorCollectRecordDynArray Anchors;
    TKRBBarQtyDetailRecordDynArray Bars;
};

// The exports, looked up by name. Each raises EQtyAdapterError on failure.
extern "C" {
// KVQAdapter/<kind>/libKVQAdapter*.so: rows of the parts given as streams (read from their
// start; the streams stay the caller's).
typedef void (*TGetQtyStreamRecords)(const TKVQStreamList *streams, TKVQQtyRecordDynArray *rows);
// The same for the parts found beside a project file (GBK file name); nothing is written.
typedef void (*TGetAllQtyRecords)(const char *projectFileName, TKVQQtyRecordDynArray *rows);
// KRBAdapter/libKRBAdapter12.so: bar and anchor rows of a collect-result store per floor of the
// project's floor table; the anchor stream is not read; a non-zero merge flag merges equal bars.
typedef void (*TGetKRBQtyRecords)(TKRBTotalDetailRecord *result, QIODevice *collectResult, QIODevice *anchors,
                                  IKTBTable *floorTable, int32_t merge);
}
