#pragma once
// What the rebar adapter uses of the rebar product's data-service library "KRBDataSvr": its class
// IDs and interface IDs, and the bar-information service with the three operations called on it
// at their slots (the others are kept as placeholders so that the slots stay where they are).
//
// A data packet is a QVariant holding a QVariantMap: "fields" (QStringList of field names) and
// "rows" (QVariantList of rows, each a QVariantList of values in field order).
#include "com/kclassfactory.h"

class QVariant;

namespace krbdatasvr {

// The five services of the library: {class ID, interface ID}.
constexpr GUID CLSID_CalcRuleDataSvr = {0x4312FDAF, 0xEE7D, 0x4631, {0x80, 0x22, 0x05, 0x49, 0x2F, 0xB7, 0x2F, 0x4D}};
constexpr GUID IID_IKRBCalcRuleDataSvr = {0xC15BE822, 0x062F, 0x4885, {0x88, 0x9D, 0x09, 0x1A, 0x77, 0x3F, 0x42, 0xDF}};
constexpr GUID CLSID_DataSvr2 = {0x3EEE99DD, 0xAFBD, 0x462C, {0x8E, 0x09, 0x03, 0xD9, 0x06, 0xD2, 0x35, 0x7B}};
constexpr GUID IID_DataSvr2 = {0x6203FC67, 0xFD65, 0x4A38, {0x96, 0xE4, 0x38, 0xE4, 0xF9, 0xFC, 0x66, 0x07}};
constexpr GUID CLSID_DataSvr3 = {0xCD576C47, 0xDCD8, 0x4D20, {0x82, 0x2E, 0x93, 0x53, 0x64, 0x9A, 0x4A, 0xAA}};
constexpr GUID IID_DataSvr3 = {0xD11BD7A4, 0x0368, 0x440C, {0xB0, 0x78, 0x69, 0xAF, 0x6D, 0x49, 0xA1, 0xED}};
constexpr GUID CLSID_DataSvr4 = {0x6D3ED90D, 0xF5A1, 0x480A, {0x9B, 0xBF, 0x99, 0xAF, 0x60, 0xFD, 0x11, 0xA7}};
constexpr GUID IID_DataSvr4 = {0xF3292305, 0x656C, 0x4E35, {0xB1, 0xAB, 0x04, 0xBC, 0xFE, 0x66, 0x6E, 0xB8}};
constexpr GUID CLSID_BarInfoDataSvr = {0x252F298E, 0x55D1, 0x4482, {0x81, 0xBB, 0x10, 0x92, 0x9F, 0x96, 0xC1, 0x2F}};
constexpr GUID IID_IKRBBarInfoDataSvr = {0xDB203ACC, 0x4124, 0x455E, {0x81, 0x5E, 0x58, 0x0C, 0x2F, 0x3D, 0x3E, 0xCA}};

} // namespace krbdatasvr

// Slots counted from the three root operations at 0 to 2.
struct IKRBBarInfoDataSvr : public IUnknown {
    virtual HRESULT Reserved03() = 0;
    virtual HRESULT Reserved04() = 0;
    virtual HRESULT Reserved05() = 0;
    virtual HRESULT Reserved06() = 0;
    virtual HRESULT Reserved07() = 0;
    virtual HRESULT Reserved08() = 0;
    virtual HRESULT Reserved09() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    // Slot 15: the diameter-grade packet, fields "DiamID" and "BarLevel".
    virtual HRESULT GetDiamGradeData(QVariant *packet) = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT Reserved19() = 0;
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT Reserved22() = 0;
    // Slot 23: the diameter packet, fields "DiamID", "Diameter" and "Description".
    virtual HRESULT GetDiameterData(QVariant *packet) = 0;
    virtual HRESULT Reserved24() = 0;
    virtual HRESULT Reserved25() = 0;
    virtual HRESULT Reserved26() = 0;
    virtual HRESULT Reserved27() = 0;
    // Slot 28: opens the bar-information database at a path (UTF-16, zero-terminated).
    virtual HRESULT OpenDatabase(const char16_t *path) = 0;

protected:
    ~IKRBBarInfoDataSvr() = default;
};
