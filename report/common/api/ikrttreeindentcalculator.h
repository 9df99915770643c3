#pragma once
// The tree indent of a report row's level, shared by the screen tables and the page builder so
// that printed pages and the screen indent tree rows alike. The caller owns the object.
#include "com/kcombase.h"
#include <cstdint>

// {7C6AAD8D-6766-4D90-A6E7-48B44D62C76D}
constexpr GUID IID_IKRTTreeIndentCalculator = {0x7C6AAD8D, 0x6766, 0x4D90, {0xA6, 0xE7, 0x48, 0xB4, 0x4D, 0x62, 0xC7, 0x6D}};

struct IKRTTreeIndentCalculator : IUnknown {
    virtual bool indentEnabled() = 0;
    // Pixels a tree cell's text starts right of the cell's left edge at the level.
    virtual int32_t indent(int32_t level) = 0;

protected:
    ~IKRTTreeIndentCalculator() = default;
};
