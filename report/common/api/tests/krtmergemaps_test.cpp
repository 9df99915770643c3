// The merge map of an expanded matrix: which merged cell covers each position.
#include "krtfakes.h"
#include "krtmergemaps.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace krtmergemaps_test {

// A cell with a fixed place and span; arguments come as column before row throughout.
struct Cell : KRTFakeExtendCell {
    int c, r, cols, rows;
    Cell(int c, int r, int cols, int rows) : c(c), r(r), cols(cols), rows(rows) {}
    int32_t col() override { return c; }
    int32_t row() override { return r; }
    int32_t colSpan() override { return cols; }
    int32_t rowSpan() override { return rows; }
};

// Cells only at the top-left positions of their ranges, as the engine keeps them.
struct Grid : KRTFakeExtendMatrix {
    int cols, rows;
    std::map<std::pair<int, int>, std::unique_ptr<Cell>> at;
    Grid(int cols, int rows) : cols(cols), rows(rows) {}
    // The grid owns the cell. A second add at the same position destroys the first one, so
    // pointers returned for it earlier become invalid.
    Cell *add(int c, int r, int colSpan, int rowSpan)
    {
        auto &slot = at[{c, r}];
        slot.reset(new Cell(c, r, colSpan, rowSpan));
        return slot.get();
    }
    int32_t colCount() override { return cols; }
    int32_t rowCount() override { return rows; }
    IKRTExtendCell *cells(int32_t c, int32_t r) override
    {
        // Null is the answer for a position covered by a merged cell as well as for an empty one,
        // so the map has to derive coverage from the spans.
        auto it = at.find({c, r});
        return it == at.end() ? nullptr : it->second.get();
    }
};

TEST(KrtMergeMaps, OneIdPerMergedCellOverItsWholeRange)
{
    Grid grid(5, 4);
    Cell *merged = grid.add(1, 1, 3, 2); // columns 1-3, rows 1-2
    grid.add(0, 0, 1, 1);
    Cell *wide = grid.add(0, 3, 2, 1);
    krt::KRTMergeMaps map{KRTExtendMatrix(&grid)};
    const int id = map.mergeIDs(1, 1);
    // Zero is reserved for positions without a merged cell, so a real id must differ from it.
    ASSERT_NE(id, 0);
    EXPECT_EQ(map.mergeCell(id), merged);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(testing::Message() << "column " << c << ", row " << r);
            const bool inside = c >= 1 && c <= 3 && r >= 1 && r <= 2;
            const bool inWide = r == 3 && c <= 1;
            if (inside)
                EXPECT_EQ(map.mergeIDs(c, r), id);
            else if (inWide)
                EXPECT_EQ(map.mergeCell(map.mergeIDs(c, r)), wide);
            else
                EXPECT_EQ(map.mergeIDs(c, r), 0); // the 1 x 1 cell at (0, 0) as well
        }
    }
    EXPECT_NE(map.mergeIDs(0, 3), id);
    EXPECT_EQ(map.mergeCell(0), nullptr);
    EXPECT_EQ(map.mergeCell(99), nullptr);
}

TEST(KrtMergeMaps, OutsideTheTableIsOutOfRange)
{
    // A grid without rows has no valid position even with three columns; in the 2 x 2 grid, index
    // 2 is the first one past the end.
    Grid empty(0, 0), noRows(3, 0), noCols(0, 3), small(2, 2);
    const struct {
        Grid *grid;
        int c, r;
    } cases[] = {{&empty, 0, 0}, {&noRows, 0, 0}, {&noCols, 0, 0}, {&small, 2, 0}, {&small, 0, 2}, {&small, -1, 0}};
    for (const auto &k : cases) {
        // Construction must succeed on an empty grid; just the lookup raises.
        krt::KRTMergeMaps map{KRTExtendMatrix(k.grid)};
        EXPECT_THROW(map.mergeIDs(k.c, k.r), std::out_of_range) << k.c << "," << k.r;
    }
    krt::KRTMergeMaps map{KRTExtendMatrix(&empty)};
    EXPECT_EQ(map.colCount() * map.rowCount(), 0);
}

TEST(KrtMergeMaps, AMergeReachingPastTheEndIsClipped)
{
    Grid grid(3, 3);
    // The span claims columns 1-5 and rows 1-9; in a 3 x 3 grid, columns and rows 1-2 remain.
    // Position (2, 2) is therefore covered and (0, 2), left of the cell, is not.
    Cell *cell = grid.add(1, 1, 5, 9);
    krt::KRTMergeMaps map{KRTExtendMatrix(&grid)};
    EXPECT_EQ(map.mergeCell(map.mergeIDs(2, 2)), cell);
    EXPECT_EQ(map.mergeIDs(0, 2), 0);
}

} // namespace krtmergemaps_test
