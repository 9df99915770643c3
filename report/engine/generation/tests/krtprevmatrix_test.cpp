// The result grid: counts and inserts, fixed rows and columns, merges, fitting, the XML form
// and the clipboard form.
#include "krterrors.h"
#include "krtimage.h"
#include "krtprevmatrix.h"
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace krtprevmatrix_test {

// Turns a report error into its message, so that a test can compare the text. The marker stands
// for a call that returned normally; exceptions of another type pass through to the test
// framework.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &error) {
        return error.message();
    }
    return QStringLiteral("<nothing raised>");
}

// Lists hidden rows too, so positions in the result match row indexes.
std::vector<int> heights(CKRTPrevMatrix &m)
{
    std::vector<int> out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.push_back(m.rowHeights(r));
    return out;
}

// A small red picture in the cells' stored text form.
QString pictureText()
{
    // The picture goes through a temporary file because the holder is filled with loadFromFile;
    // its text form is what cells take in setData and setBackImage.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    CKRTImage holder;
    const QString path = QDir::temp().filePath(QStringLiteral("krtprevmatrix_test.png"));
    image.save(path);
    holder.loadFromFile(path);
    QFile::remove(path);
    return holder.text();
}

TEST(ReportPrevMatrix, CountsInsertsAndFixedParts)
{
    CKRTPrevCellFormats pool;
    CKRTPrevMatrix m(&pool);
    // The fixed count is cut to leave at least one free column: with no columns 5 becomes 0, and
    // with three columns below it becomes 2.
    m.setFixedCols(5);
    EXPECT_EQ(m.fixedCols(), 0);
    m.setColCount(3);
    m.setRowCount(2);
    m.setFixedCols(5);
    EXPECT_EQ(m.fixedCols(), 2);
    // An insert position equal to the count appends, so 3 is valid with three columns. With four
    // columns 4 would still be valid, and 5 raises the column error.
    EXPECT_EQ(m.insertCol(3), 3);
    EXPECT_EQ(m.colCount(), 4);
    EXPECT_EQ(raised([&] { m.insertCol(5); }), QString::fromUtf8("获取列信息时发生访问越界！"));
    // Cells are addressed by column, then row. Column 0 exists but row 2 of two rows does not, so
    // the row message is expected.
    EXPECT_EQ(raised([&] { m.cellAt(0, 2); }), QString::fromUtf8("获取行信息时发生存取访问越界！"));
    EXPECT_EQ(m.maxMergeID(), 0);

    // Inserting and moving keep each cell with its column.
    m.cellAt(0, 1)->setValue("a");
    // The new column pushes "a" from column 0 to column 1. The moves below name the final index:
    // of five columns, 4 is the last.
    m.insertCol(0);
    EXPECT_EQ(m.cellAt(1, 1)->value(), "a");
    m.moveCol(1, 4);
    EXPECT_EQ(m.cellAt(4, 1)->value(), "a");
    m.moveRow(1, 0);
    EXPECT_EQ(m.cellAt(4, 0)->value(), "a");

    m.setColCount(0);
    EXPECT_EQ(m.colCount(), 0);
    // With no columns left the total is still 1, the single grid line that closes an empty grid.
    // The fixed count drops along with the columns.
    EXPECT_EQ(m.totalSize(0), 1);
    EXPECT_EQ(m.fixedCols(), 0);
}

// The grid's height is asked for after every row paging adds; whatever changed the rows in
// between, it is the shown rows' heights with one grid line each, summed here from rowHeights.
TEST(ReportPrevMatrix, HeightFollowsEveryChangeOfTheRows)
{
    CKRTPrevCellFormats pool;
    // Starts with three columns and no rows, so the changes also run against an empty grid.
    CKRTPrevMatrix m(&pool, 3, 0);
    QDomDocument doc;
    doc.setContent(QStringLiteral("<Grid/>"));
    QDomElement saved = doc.documentElement();
    // Each change reduces n to an index that is valid at that moment, and the row count guards
    // keep the modulo from dividing by zero. The rowInfo change writes a height without going
    // through setRowHeights, so a total kept between calls would have to notice that path as well.
    // Loading does nothing until a save has given the element its RowCount.
    const std::function<void(int)> changes[] = {
        [&](int n) { m.insertRow(m.rowCount()); (void)n; },
        [&](int n) { m.insertRow(n % (m.rowCount() + 1)); },
        [&](int n) { if (m.rowCount() > 0) m.setRowHeights(n % m.rowCount(), n % 4 == 0 ? 0 : n % 4 == 1 ? -3 : 5 + n % 30); },
        [&](int n) { if (m.rowCount() > 0) m.deleteRow(n % m.rowCount()); },
        [&](int n) { if (m.rowCount() > 1) m.moveRow(n % m.rowCount(), (n / 3) % m.rowCount()); },
        [&](int n) { if (m.rowCount() > 0) m.rowInfo(n % m.rowCount()).height = n % 17; },
        [&](int n) { m.distributeRowHeights(n % 40, 1 + n % 3); },
        [&](int n) { m.autoSize(300, 200 + n % 300); },
        [&](int n) { m.setRowCount(n % 12); },
        [&](int) {
            // A new element for each save keeps the cells of an earlier save out of what is loaded
            // later.
            doc.setContent(QStringLiteral("<Grid/>"));
            saved = doc.documentElement();
            m.saveToXMLNode(saved);
        },
        [&](int) { if (saved.hasAttribute(QStringLiteral("RowCount"))) m.loadFromXMLNode(saved); },
    };
    // A fixed seed makes the sequence the same on each run, so a failing step number can be
    // reproduced.
    unsigned seed = 7;
    for (int step = 0; step < 3000; ++step) {
        // Unsigned arithmetic wraps by definition, which this generator relies on.
        seed = seed * 1103515245u + 12345u;
        // Takes bits 8 to 23, because the lowest bits of such a generator repeat after very few
        // steps. The result lies in 0 to 65535, so the indexes made from it are not negative.
        const int n = int((seed >> 8) & 0xFFFF);
        // The remainder picks one of the 11 changes and n / 7 becomes its argument: n = 100 gives
        // change 1 with argument 14, an insert at 14 modulo the row count plus one.
        const size_t kind = size_t(n) % (sizeof(changes) / sizeof(changes[0]));
        changes[kind](n / 7);
        // Starts at 1 for the line that is there without any row. Rows of 5, 0 and 8 give 1 + 6 +
        // 9 = 16; the hidden row adds neither height nor line.
        int want = 1;
        for (int h : heights(m))
            if (h > 0)
                want += h + 1;
        ASSERT_EQ(m.totalSize(1), want) << "step " << step << " change " << kind;
        // Asked twice, as paging does between changes.
        ASSERT_EQ(m.totalSize(1), want) << "step " << step;
    }
}

// A cell's picture data and page-macro text are kept apart from its plain values; each comes
// back as set, an empty one drops it, and reading the cell from a file clears the macro text.
TEST(ReportPrevMatrix, PictureDataAndMacroTextComeBackAsSet)
{
    CKRTPrevCellFormats pool;
    CKRTPrevMatrix m(&pool, 2, 2);
    CKRTPrevCell *cell = m.cellAt(1, 1);
    EXPECT_TRUE(cell->data().isEmpty());
    EXPECT_TRUE(cell->pageMacroValue().isEmpty());
    const QString picture = pictureText();
    cell->setData(picture);
    // Mixes plain text with a marked macro name, so both parts have to survive storage.
    const QString macro = QStringLiteral("第") + krtpagemacro::marked("页数") + QStringLiteral("页");
    cell->setPageMacroValue(macro);
    EXPECT_FALSE(cell->data().isEmpty());
    EXPECT_EQ(cell->pageMacroValue(), macro);
    // The neighbouring cell must stay empty: what is set belongs to one cell, not to the grid.
    EXPECT_TRUE(m.cellAt(0, 1)->data().isEmpty());
    EXPECT_TRUE(m.cellAt(0, 1)->pageMacroValue().isEmpty());
    // Dropping the picture must leave the macro text alone, as the two are independent of each
    // other.
    cell->setData(QString());
    EXPECT_TRUE(cell->data().isEmpty());
    EXPECT_EQ(cell->pageMacroValue(), macro);

    QDomDocument doc;
    doc.setContent(QStringLiteral("<Cell Value=\"x\"/>"));
    cell->loadFromXML(doc.documentElement(), &pool);
    EXPECT_EQ(cell->value(), QStringLiteral("x"));
    EXPECT_TRUE(cell->pageMacroValue().isEmpty());
    // Set once more because the load above has cleared it; this time the empty string has to do
    // the clearing.
    cell->setPageMacroValue(macro);
    cell->setPageMacroValue(QString());
    EXPECT_TRUE(cell->pageMacroValue().isEmpty());
}

TEST(ReportPrevMatrix, MergeRangesWalkTheirRowAndColumn)
{
    // The merged block covers columns 0 to 1 and rows 1 to 2. It is asked for from its lower right
    // cell, so the search has to run left and up to find the corner at 0, 1.
    CKRTPrevCellFormats pool;
    CKRTPrevMatrix m(&pool, 3, 3);
    for (int c = 0; c < 2; ++c)
        for (int r = 1; r < 3; ++r)
            m.cellAt(c, r)->setMergeID(7);
    int l, t, r, b;
    m.mergeRect(1, 2, l, t, r, b);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({0, 1, 1, 2}));
    // ID 0 means not merged. The cells below in column 2 hold 0 as well, yet the answer is the
    // cell's own row, not the end of the run of equal IDs.
    EXPECT_EQ(m.mergeBottom(2, 0), 0);
    EXPECT_EQ(m.maxMergeID(), 7);
    // Renumbering changes the 7 of the merged cells to 15 but has to pass over 0; otherwise plain
    // cells such as 2, 2 would turn into a merge.
    m.renumberMergeIDs(-1);
    EXPECT_EQ(m.cellAt(0, 1)->mergeID(), 15);
    EXPECT_EQ(m.cellAt(2, 2)->mergeID(), 0);
}

TEST(ReportPrevMatrix, DistributingSpreadsExactlyTheAmount)
{
    struct Case {
        std::vector<int> sizes;
        int amount, mode;
        std::vector<int> expected;
    };
    // Rows of height 0 take no share, and rounding must lose nothing: 5 over three rows of 20 is
    // given out as 2, 2 and 1. In the mode 1 case the whole 4 goes to the second row, the last one
    // with a height. Mode 9 changes nothing, and neither does an amount of 0 or a grid with only
    // hidden rows.
    const std::vector<Case> cases = {
        {{20, 0, 20, 20}, 5, 2, {22, 0, 22, 21}},
        {{20, 0, 20, 20}, 0, 2, {20, 0, 20, 20}},
        {{10, 30}, 3, 3, {11, 32}},
        {{10, 30, 0}, 4, 1, {10, 34, 0}},
        {{10, 30}, 4, 9, {10, 30}},
        {{0, 0}, 4, 2, {0, 0}},
    };
    for (const Case &c : cases) {
        CKRTPrevCellFormats pool;
        CKRTPrevMatrix m(&pool, 1, int(c.sizes.size()));
        for (int r = 0; r < m.rowCount(); ++r)
            m.setRowHeights(r, c.sizes[size_t(r)]);
        m.distributeRowHeights(c.amount, c.mode);
        EXPECT_EQ(heights(m), c.expected) << "amount " << c.amount << " mode " << c.mode;
    }
}

TEST(ReportPrevMatrix, AutoSizeFillsTheWidthWithOneLinePerColumn)
{
    CKRTPrevCellFormats pool;
    CKRTPrevMatrix m(&pool, 4, 3);
    const int widths[] = {30, 57, 91, 13};
    for (int c = 0; c < 4; ++c)
        m.setColWidths(c, widths[c]);
    m.setFixedCols(1);
    m.autoSize(523, 100);
    // The space to fill counts one line per column without the extra closing line that totalSize
    // adds. The four widths therefore start at 191 and must end at 523 - 4 = 519.
    int sum = 0;
    for (int c = 0; c < 4; ++c)
        sum += m.colWidths(c) + 1;
    EXPECT_EQ(sum, 523);
    EXPECT_EQ(heights(m).size(), 3u);
    // The same rule for rows: three lines leave 97 of the 100 for the heights.
    int rows = 0;
    for (int h : heights(m))
        rows += h + 1;
    EXPECT_EQ(rows, 100);

    // All columns fixed (as a file may state): the columns stay.
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<Grid ColCount='2' RowCount='1' ColWidths='40,50' RowHeights='9' "
                                              "FixedCols='2'><Cell/><Cell/></Grid>")));
    CKRTPrevMatrix all(&pool);
    // The load takes both columns as fixed, although setFixedCols would cut 2 to 1 here. With no
    // free column to stretch, the widths stay at 40 + 50 = 90 despite the 300 asked for; the
    // single row still gets 19 - 1 = 18.
    all.loadFromXMLNode(doc.documentElement());
    all.autoSize(300, 19);
    EXPECT_EQ(all.colWidths(0) + all.colWidths(1), 90);
    EXPECT_EQ(all.rowHeights(0), 18);
}

TEST(ReportPrevMatrix, XmlKeepsCellsRimLinesAndTree)
{
    CKRTPrevCellFormats pool;
    // The adapter moves to a bold format listed in the pool, which matters because a cell's format
    // is written as an index into that pool.
    CKRTPrevCellFormatAdapter bold(pool.firstFormat());
    bold.setFontIsBold(true);
    CKRTPrevMatrix m(&pool, 2, 2);
    m.setColWidths(1, 80);
    m.setRowHeights(0, 25);
    m.cellAt(1, 1)->setValue("x");
    m.cellAt(1, 1)->setMergeID(3);
    m.cellAt(1, 1)->format().setFormat(bold.format());
    m.cellAt(0, 0)->setBackImage(pictureText());
    m.applyRimLines(2, 3, 1, 2);
    m.setRowLevels(1, 2);
    m.setRowExpanded(1, true);
    m.setBoundLineColor(5);
    m.setLeft(7);

    QDomDocument doc;
    doc.setContent(QStringLiteral("<Grid/>"));
    QDomElement e = doc.documentElement();
    m.saveToXMLNode(e);
    // Column 0 was not set, so its 100 is the default width. The four children are the cells of
    // the 2 by 2 grid.
    EXPECT_EQ(e.attribute("ColWidths"), "100,80");
    EXPECT_EQ(e.childNodes().count(), 4);

    // Shares the pool with m, since the format indexes in the element refer to that pool's list;
    // with another pool they could point at other formats or at none.
    CKRTPrevMatrix back(&pool);
    back.loadFromXMLNode(e);
    EXPECT_EQ(back.colWidths(1), 80);
    EXPECT_EQ(back.rowHeights(0), 25);
    EXPECT_EQ(back.cellAt(1, 1)->value(), "x");
    EXPECT_EQ(back.cellAt(1, 1)->mergeID(), 3);
    EXPECT_TRUE(back.cellAt(1, 1)->format().fontIsBold());
    EXPECT_EQ(back.cellAt(0, 0)->backImage(), m.cellAt(0, 0)->backImage());
    // The four sides are compared together, so a mix-up of sides on writing or reading shows up
    // unless it swaps top and right, which are both 2.
    EXPECT_EQ(std::vector<int>({back.topLines(0), back.leftLines(1), back.bottomLines(1), back.rightLines(0)}),
              std::vector<int>({2, 3, 1, 2}));
    EXPECT_EQ(back.rowLevels(1), 2);
    EXPECT_TRUE(back.rowExpanded(1));
    EXPECT_EQ(back.boundLineColor(), 5);
    EXPECT_EQ(back.left(), 7);

    // A cell read without "BackImage" loses its image.
    e.firstChildElement().removeChild(e.firstChildElement().firstChildElement());
    // QDom elements are handles on one shared tree, so the removal above has changed e itself.
    // Loading into the grid that still holds the image shows that a missing child clears the old
    // value.
    back.loadFromXMLNode(e);
    EXPECT_TRUE(back.cellAt(0, 0)->backImage().isEmpty());

    // One without a picture is no image either, so what is written reads back.
    QDomElement bare = doc.createElement("BackImage");
    // This element has a graphic attribute but no picture data.
    bare.setAttribute("graphic", "TPngImage;a.png");
    e.firstChildElement().appendChild(bare);
    back.loadFromXMLNode(e);
    EXPECT_TRUE(back.cellAt(0, 0)->backImage().isEmpty());
    // Saves into a new element, since e still contains the bare child added above.
    QDomElement again = doc.createElement("Grid");
    back.saveToXMLNode(again);
    EXPECT_TRUE(again.firstChildElement().firstChildElement("BackImage").isNull());
}

TEST(ReportPrevMatrix, DamagedGridXmlRaisesAndKeepsTheGrid)
{
    // One defect for each text, in order: a cell too few, a cell too many, one width for three
    // columns, a negative count, a huge grid, two top lines for one column, and a format index the
    // pool does not have. The huge grid would have 10,000,000,000 cells, a product that does not
    // fit in 32 bits.
    const char *const texts[] = {
        "<Grid ColCount='2' RowCount='1' ColWidths='1,2' RowHeights='3'><Cell/></Grid>",
        "<Grid ColCount='1' RowCount='1' ColWidths='1' RowHeights='3'><Cell/><Cell/></Grid>",
        "<Grid ColCount='3' RowCount='1' ColWidths='1' RowHeights='3'><Cell/><Cell/><Cell/></Grid>",
        "<Grid ColCount='-1' RowCount='1'/>",
        "<Grid ColCount='100000' RowCount='100000'/>",
        "<Grid ColCount='1' RowCount='1' ColWidths='1' RowHeights='3' TopLines='1,2'><Cell/></Grid>",
        "<Grid ColCount='1' RowCount='1' ColWidths='1' RowHeights='3'><Cell CellFormatIdx='9'/></Grid>",
    };
    for (const char *text : texts) {
        // A fresh pool lists just its default format, so index 9 is out of range for it.
        CKRTPrevCellFormats pool;
        CKRTPrevMatrix m(&pool, 1, 1);
        m.cellAt(0, 0)->setValue("kept");
        QDomDocument doc;
        // The texts are well-formed XML, so a refusal comes from the grid's own reading and not
        // from the parser.
        ASSERT_TRUE(doc.setContent(QString::fromLatin1(text)));
        EXPECT_NE(raised([&] { m.loadFromXMLNode(doc.documentElement()); }), "<nothing raised>") << text;
        // Some of these errors show only once the cells are read, so the grid's content may be
        // replaced only after the whole element has been accepted.
        EXPECT_EQ(m.cellAt(0, 0)->value(), "kept") << text;
    }
}

TEST(ReportPrevMatrix, ClipboardFormCopiesAndPastesRectangles)
{
    CKRTPrevCellFormats pool;
    CKRTPrevMatrix m(&pool, 3, 3);
    // Each value states its origin as column times 10 plus row: "11" is column 1, row 1, and "20"
    // is column 2, row 0.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.cellAt(c, r)->setValue(QString::number(c * 10 + r));
    m.cellAt(1, 1)->format().setFontSize(20);

    // The corners may be given in any order, and coordinates past the edge are cut to the last
    // column and row, here from 9 to 2.
    EXPECT_EQ(m.copyToText(2, 2, 1, 0), m.copyToText(1, 0, 2, 2));
    EXPECT_EQ(m.copyToText(1, 1, 9, 9), m.copyToText(1, 1, 2, 2));
    const QString all = m.copyToText(0, 0, 2, 2);
    // Index -1 marks a format written inside the cell instead of by pool position, so the text can
    // be pasted into a grid with a different pool.
    EXPECT_TRUE(all.contains("CellFormatIdx=\"-1\""));

    CKRTPrevCellFormats otherPool;
    CKRTPrevMatrix target(&otherPool, 3, 3);
    // Neither a foreign root element nor text that is not XML raises an error; the target simply
    // stays as it was.
    target.pasteFromText(QStringLiteral("<Other><Row><Cell Value='no'/></Row></Other>"), 0, 0, 2, 2);
    target.pasteFromText(QStringLiteral("not xml"), 0, 0, 2, 2);
    EXPECT_EQ(target.cellAt(0, 0)->value(), "");

    // The reversed corners mean columns 0 to 1 and rows 0 to 1. The copied 3 by 3 block is laid
    // from the upper left and cut to that rectangle, so cells 2, 1 and 1, 2 stay empty.
    target.pasteFromText(all, 1, 1, 0, 0);
    EXPECT_EQ(target.cellAt(0, 0)->value(), "0");
    EXPECT_EQ(target.cellAt(1, 1)->value(), "11");
    EXPECT_EQ(target.cellAt(1, 1)->format().fontSize(), 20);
    EXPECT_EQ(target.cellAt(2, 1)->value(), "");
    EXPECT_EQ(target.cellAt(1, 2)->value(), "");

    // Index -1 takes the first format before the inline one applies; an empty inline format is
    // interned in the target's pool.
    target.pasteFromText(QStringLiteral("<Grid><Row><Cell CellFormatIdx='-1' Value='v'/></Row></Grid>"), 2, 2, 2, 2);
    EXPECT_EQ(target.cellAt(2, 2)->value(), "v");
    EXPECT_GE(otherPool.indexOf(target.cellAt(2, 2)->format().format()), 0);
}

} // namespace krtprevmatrix_test
