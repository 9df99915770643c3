#pragma once
// A table's change stamp, for whoever keeps what it built from the table's records.
#include "com/kcombase.h"

#include <cstdint>

// {5C1E7A3D-94B2-4F0E-8D61-2A7F3B9C0E45}
constexpr GUID IID_IKTBTableChanges = {0x5C1E7A3D, 0x94B2, 0x4F0E, {0x8D, 0x61, 0x2A, 0x7F, 0x3B, 0x9C, 0x0E, 0x45}};

// The pair differs from every earlier pair of the same table after any insertion, deletion, move
// or value write of its records and any mode change, and no two tables share a first number.
struct IKTBTableChanges : IUnknown {
    virtual void changeStamp(uint64_t &table, uint64_t &changes) = 0;

protected:
    ~IKTBTableChanges() = default;
};
