#pragma once
// The edit styles of the maker's table views, as the grid's cells are told how to edit.
#include <cstdint>

enum KEditStyle : int32_t {
    esNone = 0,
    esNormal = 1,
    // A line editor with an ellipsis button, and the design grid's variant of it.
    esEllipsisButton = 4,
    esLineButtonEx = 5,
    esBoolean = 7,
    esDate = 8,
    esFontName = 11,
    esColor = 12,
    esIncrement = 14,
    esDropDownList = 15,
};
