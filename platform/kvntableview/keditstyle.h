#pragma once
// The edit styles of the maker's table views, as the grid's cells are told how to edit.
#include <cstdint>

enum KEditStyle : int32_t {
    esNormal = 1,
    esDate = 8,
    esColor = 12,
    esIncrement = 14,
    esDropDownList = 15,
};
