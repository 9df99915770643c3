// The display grid: A1 addresses printed and parsed, boolean texts, positions and ranges, the
// merged-cell lookup and how deleting rows and columns hands merged blocks on.
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krterrors.h"
#include "krtgridfixture.h"
#include "krtviewmatrix.h"
#include <gtest/gtest.h>

namespace krtviewmatrix_test {

// Owns a matrix together with the two pools it is given. The destructor body releases the matrix
// before the pools, which are members, are destroyed, so the pools outlive it. The arrow operator
// lets tests call the matrix directly.
struct Grid {
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    KRTGridTestMatrix *m;
    Grid(int cols, int rows) : m(new KRTGridTestMatrix(&formats, &options, cols, rows)) { m->AddRef(); }
    ~Grid() { m->Release(); }
    KRTGridTestMatrix *operator->() const { return m; }
};

TEST(ReportNotation, ColumnLettersAndAddresses)
{
    // Letters count from 1 to 26 with no zero digit, so Z is followed by AA. For 1001 that gives 1
    // × 676 + 12 × 26 + 13, which is A, L, M. Column 0 prints "0" and a negative column prints
    // nothing.
    const struct {
        int col;
        const char *text;
    } cols[] = {{1, "A"},    {26, "Z"},     {27, "AA"},   {52, "AZ"}, {53, "BA"},
                {702, "ZZ"}, {703, "AAA"}, {1001, "ALM"}, {0, "0"},  {-3, ""}};
    for (const auto &c : cols)
        EXPECT_EQ(colNotation(c.col), c.text) << c.col;
    EXPECT_EQ(cellNotation(1, 1), "A1");
    // The arguments are row first, but the text has the column first: row 12, column 28 gives
    // AB12.
    EXPECT_EQ(cellNotation(12, 28), "AB12");
    EXPECT_EQ(cellNotation(0, 0), "00");
    EXPECT_EQ(cellNotation(5, 0), "05");
}

TEST(ReportNotation, ParsingAcceptsWhatThePrinterWritesUpToTheGridLimit)
{
    // A leading 0 stands for column 0, so "07" is row 7 of column 0, while "3" has no column and
    // "0" has no row. XFD is 24 × 676 + 6 × 26 + 4 = 16384, the last column accepted; XFE is one
    // more and fails. Blanks are not trimmed, and the overlong numbers and letter runs must fail
    // instead of wrapping round.
    const struct {
        const char *text;
        bool ok;
        int row;
        int col;
    } cases[] = {
        {"b3", true, 3, 2},     {"07", true, 7, 0},      {"00", true, 0, 0},    {"0B2", true, 2, 2},
        {"ALL1", true, 1, 1000}, {"ALM1", true, 1, 1001}, {"XFD7", true, 7, 16384}, {"A0", true, 0, 1},
        {" b3", false, 0, 0},   {"AB", false, 0, 0},     {"3", false, 0, 0},    {"0", false, 0, 0},
        {"A1B2", false, 0, 0},  {"", false, 0, 0},       {"XFE1", false, 0, 0}, {"A1 ", false, 0, 0},
        {"A99999999999", false, 0, 0}, {"AAAAAAAAAAAAAAAA1", false, 0, 0}, {"A-1", false, 0, 0},
    };
    for (const auto &c : cases) {
        int row = -1, col = -1;
        EXPECT_EQ(parseCellNotation(c.text, row, col), c.ok) << c.text;
        EXPECT_EQ(isValidCellNotation(c.text), c.ok) << c.text;
        // The row and column are checked only on success; what they hold after a failed parse is
        // left open.
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(col, c.col) << c.text;
        }
    }
    // Every column a grid can hold reads back from its printed address.
    for (int col = 1; col <= CKRTMatrix::maxColCount; ++col) {
        int row = 0, back = 0;
        // ASSERT ends the test at the first bad column, so one fault does not print a message for
        // every column after it.
        ASSERT_TRUE(parseCellNotation(cellNotation(4, col), row, back)) << col;
        ASSERT_EQ(back, col);
    }
    try {
        // The constructor has no result to return, so it raises where parseCellNotation returns
        // false.
        CKRTCellPos bad("A1B2");
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("非法单元格表达式"));
    }
}

TEST(ReportNotation, BooleanTextsPositionsAndRanges)
{
    EXPECT_TRUE(textToBoolean(" true "));
    EXPECT_TRUE(textToBoolean("t"));
    EXPECT_TRUE(textToBoolean("1"));
    EXPECT_FALSE(textToBoolean("0"));
    EXPECT_FALSE(textToBoolean("FALSE"));
    try {
        textToBoolean("yes");
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("非法布尔值"));
    }

    const CKRTCellPos a("C4");
    EXPECT_EQ(a.row, 4);
    EXPECT_EQ(a.col, 3);
    EXPECT_EQ(a.toNotation(), "C4");
    // Row and column are compared separately, so the result may be neither input: (4, 3) and (6,
    // 1) give the minimum (4, 1) and the maximum (6, 3).
    EXPECT_EQ(CKRTCellPos::min(a, CKRTCellPos(6, 1)), CKRTCellPos(4, 1));
    EXPECT_EQ(CKRTCellPos::max(a, CKRTCellPos(6, 1)), CKRTCellPos(6, 3));
    // Two rows and three columns from C4, with both ends included: the last row is 4 + 2 - 1 = 5
    // and the last column 3 + 3 - 1 = 5.
    CKRTCellRange range(a, 2, 3);
    EXPECT_EQ(range.endRow, 5);
    EXPECT_EQ(range.endCol, 5);
    // The union is the smallest range that holds both: rows 1 to 5 and columns 3 to 9, so 5 rows
    // and 7 columns.
    range.unite(CKRTCellRange(CKRTCellPos(1, 4), CKRTCellPos(2, 9)));
    EXPECT_EQ(range.startRow, 1);
    EXPECT_EQ(range.startCol, 3);
    EXPECT_EQ(range.rowCount(), 5);
    EXPECT_EQ(range.colCount(), 7);

    Grid g(4, 4);
    EXPECT_EQ(g->cellObjByNotation(""), nullptr);
    // cellObj takes the column first, so B3 is (2, 3), whereas the notation functions take the row
    // first.
    EXPECT_EQ(g->cellObjByNotation("b3"), g->cellObj(2, 3));
    EXPECT_EQ(g->testCell(2, 3)->notation(), "B3");
    EXPECT_EQ(g->cellObjByNotation("Z1"), nullptr) << "a column past the row's cells";
    // A row past the end raises, while a column past the end only gives a null pointer, so callers
    // have to handle both.
    EXPECT_THROW(g->cellObjByNotation("A9"), KRTException);
    EXPECT_THROW(g->cellObjByNotation("A?"), KRTException);
}

TEST(ReportGridView, MergedCellsAreFoundThroughTheirBlock)
{
    Grid g(4, 4);
    g->merge(1, 1, 2, 2);
    // Covered cells lead to the block's first cell; that cell and cells outside any block lead to
    // themselves.
    EXPECT_EQ(g->mergedCellObj(2, 2), g->cellObj(1, 1));
    EXPECT_EQ(g->mergedCellObj(2, 1), g->cellObj(1, 1));
    EXPECT_EQ(g->mergedCellObj(1, 1), g->cellObj(1, 1));
    EXPECT_EQ(g->mergedCellObj(3, 3), g->cellObj(3, 3));
    EXPECT_EQ(g->fixedRows(), 1);
    EXPECT_EQ(g->fixedCols(), 1);
    EXPECT_TRUE(g->testCell(1, 1)->isLeftMasterOf(g->testCell(1, 1)));
    EXPECT_FALSE(g->testCell(1, 1)->isTopMasterOf(g->testCell(2, 2)));

    void *out = nullptr;
    // A successful query hands out a counted reference, which the Release on view below gives
    // back.
    ASSERT_EQ(g->QueryInterface(IID_IKRTViewMatrix, &out), S_OK);
    IKRTViewMatrix *view = static_cast<IKRTViewMatrix *>(out);
    EXPECT_EQ(view->rowCount(), 4);
    view->setFixedRows(2);
    EXPECT_EQ(view->fixedRows(), 2);
    view->deleteRow(3); // the one-item form reaches the display grid's deletion
    EXPECT_EQ(g->rowCount(), 3);
    view->Release();
    ASSERT_EQ(g->testCell(1, 1)->QueryInterface(IID_IKRTViewCell, &out), S_OK);
    EXPECT_EQ(static_cast<IKRTViewCell *>(out)->notation(), "A1");
    EXPECT_EQ(static_cast<IKRTViewCell *>(out)->colSpan(), 2);
    ASSERT_EQ(g->testCell(1, 1)->QueryInterface(IID_IKRTCell, &out), S_OK);
    EXPECT_EQ(static_cast<IKRTCell *>(out)->rowSpan(), 2);
}

TEST(ReportGridView, DeletingRowsHandsABlockOnOrShortensIt)
{
    {
        Grid g(4, 4);
        g->merge(1, 1, 2, 2);
        // The block loses its first row and with it the cell that carried the spans. The cell
        // below moves up to row 1 and takes over what is left, 1 row by 2 columns, so column 2
        // must now lead to it.
        g->deleteRow(1);
        KRTGridTestCell *heir = g->testCell(1, 1);
        EXPECT_EQ(heir->rowSpan(), 1);
        EXPECT_EQ(heir->colSpan(), 2);
        EXPECT_FALSE(heir->isMerged());
        EXPECT_EQ(heir->row(), 1);
        EXPECT_EQ(g->mergedCellObj(2, 1), heir);
    }
    {
        Grid g(4, 4);
        g->merge(1, 1, 2, 2);
        // Here the deleted row holds only covered cells, so the first cell stays and just loses
        // one row. The rows below are renumbered, and the old row 3 now has index 2.
        g->deleteRow(2);
        EXPECT_EQ(g->cellObj(1, 1)->rowSpan(), 1);
        EXPECT_EQ(g->cellObj(1, 1)->colSpan(), 2);
        EXPECT_EQ(g->rowObj(2)->index(), 2);
    }
    {
        // Two covered rows deleted at once: the last row of the block stands alone.
        Grid g(3, 5);
        g->merge(1, 1, 1, 3);
        g->deleteRows(1, 2);
        EXPECT_EQ(g->cellObj(1, 1)->rowSpan(), 1);
        EXPECT_FALSE(g->testCell(1, 1)->isMerged());
    }
}

TEST(ReportGridView, DeletingAColumnShrinksABlockOnce)
{
    Grid g(5, 3);
    g->merge(1, 1, 3, 2);
    // Column 2 crosses the block in two rows, but its width must drop once, from 3 to 2, not once
    // for each row. The old column 4 becomes column 3, both in its cells and in the column object.
    g->deleteCol(2);
    EXPECT_EQ(g->cellObj(1, 1)->colSpan(), 2);
    EXPECT_EQ(g->cellObj(1, 1)->rowSpan(), 2);
    EXPECT_EQ(g->testCell(3, 1)->col(), 3);
    EXPECT_EQ(g->colObj(3)->position, 3);

    Grid first(5, 3);
    first.m->merge(1, 1, 3, 2);
    // Now the first cell itself goes, so its right neighbour moves to column 1 and inherits the
    // remaining 2 × 2 block as its unmerged first cell.
    first.m->deleteCol(1);
    EXPECT_EQ(first.m->cellObj(1, 1)->colSpan(), 2) << "the cell right of the block's first takes it over";
    EXPECT_EQ(first.m->cellObj(1, 1)->rowSpan(), 2);
    EXPECT_FALSE(first.m->testCell(1, 1)->isMerged());
}

} // namespace krtviewmatrix_test
