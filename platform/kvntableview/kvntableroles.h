#pragma once
// The item-data roles the maker's table views paint and size from.
enum KVNTableRole : int {
    KVNRoleRowHeight = 259,
    KVNRoleColumnWidth = 260,
    // A non-empty text draws the comment mark.
    KVNRoleComment = 261,
    // Four 8-bit values: top bits 0-7, bottom 8-15, left 16-23, right 24-31.
    KVNRoleCellMargins = 262,
    KVNRoleDiagonal = 265,
    KVNRoleAntiDiagonal = 266,
    // One identity, one merged area; 0 is no area.
    KVNRoleMergeId = 268,
    // Packed like the margins.
    KVNRoleBorderWidths = 274,
};
