#pragma once
// The record-list interface: an ordered selection of records handed across the engine's
// interfaces; each entry holds one reference to its record.
#include "com/kcombase.h"
#include <cstdint>

struct IKTBRecord;

// {12090684-D740-B6B1-75AD-6991FA4C8AD4}
constexpr GUID IID_IKTBRecordList = {0x12090684, 0xD740, 0xB6B1, {0x75, 0xAD, 0x69, 0x91, 0xFA, 0x4C, 0x8A, 0xD4}};

// Positions are 0-based; -1 means none. Records handed out carry one reference for the caller.
struct IKTBRecordList : IUnknown {
    virtual int32_t add(IKTBRecord *record) = 0;
    // -1 appends; answers the first position that holds the record afterwards.
    virtual int32_t insert(int32_t index, IKTBRecord *record) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual int32_t remove(IKTBRecord *record) = 0;
    virtual void move(int32_t fromIndex, int32_t toIndex) = 0;
    virtual void clear() = 0;
    virtual int32_t indexOf(IKTBRecord *record) = 0;
    virtual IKTBRecordList *clone() = 0;
    virtual int32_t count() = 0;
    virtual IKTBRecord *records(int32_t index) = 0;

protected:
    ~IKTBRecordList() = default;
};
