// The grid base: counts, bounds, inserts, deletes, moves, merges and the XML form, and a grid
// with pooled formats and options saved, loaded and saved again.
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krterrors.h"
#include "krtgridfixture.h"
#include "krtmatrix.h"
#include "kvnxml/kvnxml.h"
#include <QBuffer>
#include <QDomDocument>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace krtmatrix_test {

// The two texts differ in more than the word for row or column, so each is spelt out in full and a
// comparison tells which kind of bound was broken.
const QString kRowError = QString::fromUtf8("获取行信息时发生存取访问越界！");
const QString kColError = QString::fromUtf8("获取列信息时发生访问越界！");

// Holds one reference on a counted grid for the test's lifetime.
template <class T> struct Held {
    T *grid;
    // Takes a reference of its own at once, so a grid passed straight from new is let go by the
    // Release in the destructor.
    explicit Held(T *made) : grid(made) { grid->AddRef(); }
    ~Held() { grid->Release(); }
    T *operator->() const { return grid; }
};

// Declare the pools before the grid that is given their addresses: locals are destroyed in reverse
// order, so the grid is then released while its pools still exist.
struct Pools {
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
};

// Here an empty string means that nothing was raised, so a test that expects an error without
// naming it checks that the result is not empty.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

// The grid as a whole file, written by the library's document writer.
QByteArray savedFile(CKRTMatrix *grid)
{
    QDomDocument doc = createXMLDocument(false, false);
    QDomElement e = doc.createElement("Grid");
    doc.appendChild(e);
    grid->saveToXMLNode(e);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    saveXMLDocument(doc, &buffer);
    return buffer.data();
}

// An indent of -1 writes no white space between elements. The text serves as a snapshot of the
// whole grid and is compared only with others taken in the same run.
QString savedText(CKRTMatrix *grid)
{
    QDomDocument doc;
    QDomElement e = doc.createElement("Grid");
    doc.appendChild(e);
    grid->saveToXMLNode(e);
    return doc.toString(-1);
}

TEST(ReportGrid, ANewGridHasRowsAndColumnsOfTheDefaultSizesAndNoCells)
{
    Pools pools;
    // The constructor takes columns before rows, so 3, 2 is a grid of 3 columns and 2 rows;
    // cellObj likewise takes the column first.
    Held<CKRTMatrix> m(new CKRTMatrix(&pools.formats, &pools.options, 3, 2));
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->colCount(), 3);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(m->rowHeights(r), 18);
        EXPECT_EQ(m->rowObj(r)->index(), r);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m->cellObj(c, r), nullptr);
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(m->colWidths(c), 100);
    EXPECT_EQ(raised([&] { m->setColCount(-1); }), QString::fromUtf8("列大小必须非负数"));
    EXPECT_EQ(raised([&] { m->setRowCount(-1); }), QString::fromUtf8("行大小必须非负数"));
    // Index 2 is the first one past a grid of 2 rows, as column 3 is for the 3 columns in the next
    // check.
    EXPECT_EQ(raised([&] { m->rowHeights(2); }), kRowError);
    EXPECT_EQ(raised([&] { m->setColTags(3, 1); }), kColError);
    // Dropping the last row does not touch the columns, so rows added later would find 3 columns
    // still set.
    m->setRowCount(0);
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(m->colCount(), 3);
    void *out = nullptr;
    // A successful QueryInterface hands over a reference. Without the Release that follows, the
    // grid would outlive its holder.
    ASSERT_EQ(m->QueryInterface(IID_IKRTMatrix, &out), S_OK);
    static_cast<IKRTMatrix *>(out)->Release();
}

TEST(ReportGrid, InsertAndDeleteBoundsAreCheckedBeforeAnythingChanges)
{
    Pools pools;
    Held<KRTGridTestMatrix> m(new KRTGridTestMatrix(&pools.formats, &pools.options, 2, 3));
    // The saved XML stands for the grid's state, so a refused call that changed a count or a size
    // before raising is caught by one comparison.
    const QString before = savedText(m.grid);
    // The grid has 2 columns and 3 rows. Inserting is allowed at index 3, which appends, but not
    // at 4. Deleting 2 rows from row 2 would need rows 2 and 3, and row 3 does not exist. An empty
    // error text means that some message must come, whatever it says.
    const struct {
        const char *what;
        std::function<void()> call;
        QString error;
    } cases[] = {
        {"insertRows past the end", [&] { m->insertRows(m->rowCount() + 1, 1); }, kRowError},
        {"deleteRows at the end", [&] { m->deleteRows(m->rowCount(), 0); }, kRowError},
        {"deleteRows beyond", [&] { m->deleteRows(2, 2); }, kRowError},
        {"insertCols before the start", [&] { m->insertCols(-1, 1); }, kColError},
        {"deleteCols beyond", [&] { m->deleteCols(1, 2); }, kColError},
        {"moveRow outside", [&] { m->moveRow(0, 3); }, kRowError},
        {"moveCol outside", [&] { m->moveCol(2, 0); }, kColError},
        {"more columns than the grid allows", [&] { m->setColCount(CKRTMatrix::maxColCount + 1); }, QString()},
    };
    for (const auto &c : cases) {
        const QString message = raised(c.call);
        if (c.error.isEmpty())
            EXPECT_FALSE(message.isEmpty()) << c.what;
        else
            EXPECT_EQ(message, c.error) << c.what;
        EXPECT_EQ(savedText(m.grid), before) << c.what;
    }
    // Columns are more lenient than rows: a zero count at the very end returns quietly, while
    // deleteRows at rowCount raises even for zero rows. A negative row count from a valid row
    // deletes nothing.
    m->deleteCols(m->colCount(), 0);
    m->deleteRows(0, -1);
    EXPECT_EQ(savedText(m.grid), before);

    // The new row goes in before row 1, so the former rows 1 and 2 become 2 and 3. Rows and their
    // cells must both report the new places.
    m->insertRows(1, 1);
    ASSERT_EQ(m->rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(m->rowObj(r)->index(), r);
        EXPECT_EQ(m->testCell(1, r)->row(), r);
        EXPECT_EQ(m->testCell(1, r)->col(), 1);
    }
    // Inserting at rowCount appends: 4 rows and 2 more make 6.
    m->insertRows(m->rowCount(), 2);
    EXPECT_EQ(m->rowCount(), 6);
    // A column put in front moves the cells of column 1 to column 2. In the notation column 2 is B
    // and row 5 is 5, so the letters do not start with A at index 0.
    m->insertCols(0, 1);
    EXPECT_EQ(m->testCell(2, 5)->col(), 2);
    EXPECT_EQ(m->testCell(2, 5)->notation(), "B5");
}

TEST(ReportGrid, MergeMovesAndTheOneItemForms)
{
    Pools pools;
    Held<KRTGridTestMatrix> m(new KRTGridTestMatrix(&pools.formats, &pools.options, 5, 6));
    // The arguments are left, top, right and bottom, with both ends included: columns 1 to 3 and
    // rows 2 to 4 give spans of 3 and 3. Only the top left cell carries them.
    m->merge(1, 2, 3, 4);
    EXPECT_EQ(m->cellObj(1, 2)->rowSpan(), 3);
    EXPECT_EQ(m->cellObj(1, 2)->colSpan(), 3);
    EXPECT_EQ(m->cellObj(2, 3)->rowSpan(), 1) << "covered cells keep their spans";
    m->unMerge(1, 2, 3, 4);
    EXPECT_EQ(m->cellObj(1, 2)->rowSpan(), 1);
    EXPECT_EQ(m->cellObj(1, 2)->colSpan(), 1);

    // Keeping the pointer shows that moveCol carries the cell object itself to its new column and
    // does not copy its content.
    CKRTCell *moved = m->cellObj(0, 1);
    m->setColWidths(0, 40);
    m->moveCol(0, 3);
    EXPECT_EQ(m->cellObj(3, 1), moved);
    EXPECT_EQ(m->colWidths(3), 40);
    EXPECT_EQ(m->testCell(3, 1)->col(), 3);
    // Row 5 is the last of 6. Moving it to the top pushes the others down by one, so the row now
    // at 5 was numbered 4 before and must have been renumbered.
    m->setRowHeights(5, 30);
    m->moveRow(5, 0);
    EXPECT_EQ(m->rowHeights(0), 30);
    EXPECT_EQ(m->rowObj(5)->index(), 5);

    // The single-item forms cancel out: 5 columns less one plus one, 6 rows less one plus one.
    // After deleteCol there are 4 columns, so insertCol(4) appends. The row of height 30 is the
    // one deleted, and the new row 0 has the default height of 18.
    m->deleteCol(0);
    m->deleteRow(0);
    m->insertCol(4);
    m->insertRow(0);
    EXPECT_EQ(m->colCount(), 5);
    EXPECT_EQ(m->rowCount(), 6);
    EXPECT_EQ(m->rowHeights(0), 18);

    CKRTCell *replaced = m->cellObj(2, 2);
    replaced->formatObj()->setFontSize(14);
    // The new cell is built with the same pools and grid as the cell it replaces, and assign runs
    // while the old cell is still in place. After setCell the test no longer uses the old pointer.
    KRTGridTestCell *fresh = new KRTGridTestCell(&pools.formats, &pools.options, m.grid);
    fresh->assign(*replaced);
    m->setCell(2, 2, fresh);
    EXPECT_EQ(m->cellObj(2, 2), fresh);
    EXPECT_EQ(fresh->formatObj()->fontSize(), 14);
    // Two records in all: the one with size 14 and the one for the cells left as they were. The
    // copied cell has not added a third.
    EXPECT_EQ(pools.formats.count(), 2);
}

// Rows are numbered only when asked for: through inserts, deletes and moves in the middle, each
// asked in an order that leaves part of the grid unnumbered, every row and cell answers its place.
TEST(ReportGrid, RowsKnowTheirIndexThroughEveryChange)
{
    Pools pools;
    Held<KRTGridTestMatrix> m(new KRTGridTestMatrix(&pools.formats, &pools.options, 3, 40));
    // A plain list of row pointers, given each change separately, tells where every row object
    // ought to be without relying on the grid's own numbering.
    std::vector<CKRTRow *> model;
    for (int r = 0; r < m->rowCount(); ++r)
        model.push_back(m->rowObj(r));
    // The pointers of new rows can only come from the grid, so they are read back after the insert
    // and put into the list one by one at the same places. The rows around them remain an
    // independent check.
    const auto inserted = [&](int at, int count) {
        m->insertRows(at, count);
        for (int k = 0; k < count; ++k)
            model.insert(model.begin() + at + k, m->rowObj(at + k));
    };
    // Asks a single row and one of its cells, so that the rest of the grid may still hold old
    // numbers when the next step changes it.
    const auto asked = [&](int row) {
        EXPECT_EQ(model[size_t(row)]->index(), row);
        EXPECT_EQ(m->testCell(1, row)->row(), row);
    };
    // The steps build on each other and their order matters: 40 rows grow to 41, 44 and 47, fall
    // to 43 with the delete, keep that count through both moves and end at 45. A new step must
    // keep the indexes used after it within range.
    struct Step {
        const char *name;
        std::function<void()> change;
    } steps[] = {
        {"one row in the middle, a row below asked", [&] { inserted(20, 1); asked(35); }},
        {"rows inserted above the asked one, then below it", [&] { inserted(10, 1); asked(12); inserted(30, 2); asked(5); }},
        {"a block at the top", [&] { inserted(0, 3); }},
        {"rows deleted in the middle",
         [&] {
             asked(40);
             m->deleteRows(15, 4);
             model.erase(model.begin() + 15, model.begin() + 19);
         }},
        {"a row moved down",
         [&] {
             m->moveRow(2, 30);
             // The row at 2 goes to 30 and rows 3 to 30 each move up by one, which is a left
             // rotation of the range from 2 up to, but not including, 31.
             std::rotate(model.begin() + 2, model.begin() + 3, model.begin() + 31);
         }},
        {"a row moved up",
         [&] {
             asked(25);
             m->moveRow(33, 1);
             // The opposite direction: the row at 33 becomes the first of the range from 1 to 33
             // and the others each move down by one.
             std::rotate(model.begin() + 1, model.begin() + 33, model.begin() + 34);
         }},
        {"rows appended", [&] { inserted(m->rowCount(), 2); }},
    };
    for (const Step &step : steps) {
        step.change();
        // This must stop the test at once, because the loop below uses the grid's row count to
        // index the list.
        ASSERT_EQ(m->rowCount(), int(model.size())) << step.name;
        // From the bottom, so the first question renumbers the whole stale stretch at once.
        for (int r = m->rowCount() - 1; r >= 0; --r) {
            ASSERT_EQ(m->rowObj(r), model[size_t(r)]) << step.name;
            EXPECT_EQ(model[size_t(r)]->index(), r) << step.name;
            EXPECT_EQ(m->testCell(2, r)->row(), r) << step.name;
        }
    }
}

// The row store keeps free room where it last changed: long runs of inserts, deletes and moves
// close together and far apart, with the store growing past its room several times, leave every
// row where a plain list of them says, and each answers its index.
TEST(ReportGrid, RowsStayInOrderThroughLongRunsOfMixedChanges)
{
    // The grid is made without pools, as nothing here touches formats or options.
    Held<KRTGridTestMatrix> m(new KRTGridTestMatrix(nullptr, nullptr, 2, 3));
    std::vector<CKRTRow *> model;
    for (int r = 0; r < m->rowCount(); ++r)
        model.push_back(m->rowObj(r));
    // The fixed seed gives the same changes on every run, so the step named in a failure can be
    // reached again.
    unsigned seed = 12345;
    const auto next = [&](int below) {
        // Unsigned arithmetic wraps by definition, which the generator relies on. The lowest eight
        // bits are dropped below because the low bits of such a sequence repeat after short
        // cycles.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(below));
    };
    // The place of the last change. Each step moves it by -2 to 2 and clamps it to 0 up to the row
    // count, or, one time in four, picks a place anywhere.
    int at = 1;
    for (int step = 0; step < 3000; ++step) {
        const int n = m->rowCount();
        // Mostly near the last change, as the extension works; sometimes anywhere.
        at = next(4) == 0 ? next(n + 1) : std::clamp(at + next(5) - 2, 0, n);
        // Of ten kinds, 0 to 4 insert, 5 to 7 delete and 8 and 9 move. With fewer than 4 rows it
        // always inserts: a delete takes at most 3, so at least one row is always left for the
        // questions below.
        const int kind = next(10);
        if (kind < 5 || n < 4) {
            // Kind 0 inserts up to 40 rows at once and the other inserts 1 to 3, which mixes large
            // blocks with single edits.
            const int count = 1 + next(kind == 0 ? 40 : 3);
            m->insertRows(at, count);
            for (int k = 0; k < count; ++k)
                model.insert(model.begin() + at + k, m->rowObj(at + k));
        } else if (kind < 8) {
            // The place may equal the row count, which is fine for an insert but names no row to
            // delete. The count is then held to the rows that remain: from the last row it can
            // only be 1.
            const int from = std::min(at, n - 1);
            const int count = 1 + next(std::min(3, n - from));
            m->deleteRows(from, count);
            model.erase(model.begin() + from, model.begin() + from + count);
        } else {
            // When both places are the same, the second rotation starts at its own middle and
            // changes nothing, so no separate case is needed.
            const int from = std::min(at, n - 1), to = next(n);
            m->moveRow(from, to);
            if (from < to)
                std::rotate(model.begin() + from, model.begin() + from + 1, model.begin() + to + 1);
            else
                std::rotate(model.begin() + to, model.begin() + from, model.begin() + from + 1);
        }
        ASSERT_EQ(m->rowCount(), int(model.size())) << "step " << step;
        // Asking only one row per step lets stale numbers pile up elsewhere, which a full check
        // each time would hide.
        const int asked = next(int(model.size()));
        ASSERT_EQ(model[size_t(asked)]->index(), asked) << "step " << step;
        ASSERT_EQ(m->testCell(1, asked)->row(), asked) << "step " << step;
        // Comparing every row is costly on a grid of this size, so it is done at every 500th step
        // and after the last one.
        if (step % 500 == 0 || step == 2999) {
            for (int r = 0; r < m->rowCount(); ++r)
                ASSERT_EQ(m->rowObj(r), model[size_t(r)]) << "step " << step << " row " << r;
        }
    }
    // Guards the test itself: if the grid had stayed small, its store would hardly have had to
    // grow.
    EXPECT_GT(m->rowCount(), 1000);
    // A change of columns has to reach every row wherever the store keeps it: 2 columns and one
    // inserted make 3, and the move leaves the count alone.
    m->insertCols(1, 1);
    m->moveCol(0, 2);
    for (int r = 0; r < m->rowCount(); ++r)
        ASSERT_EQ(m->rowObj(r)->cellCount(), 3);
}

TEST(ReportGrid, DefaultsLeaveNoRowsOrColsInTheFile)
{
    Pools pools;
    Held<CKRTViewMatrix> m(new KRTGridTestMatrix(&pools.formats, &pools.options, 2, 2));
    QDomDocument doc;
    QDomElement e = doc.createElement("Grid");
    m->saveToXMLNode(e);
    EXPECT_EQ(e.attribute("RowCount"), "2");
    EXPECT_EQ(e.attribute("ColCount"), "2");
    EXPECT_EQ(e.attributes().count(), 2) << "fixed counts of 1 are not written";
    EXPECT_FALSE(e.hasChildNodes());

    // One height that differs from the default of 18 is enough to bring a Rows element with a
    // single Row in it. Row 1 keeps the default and is not written.
    m->setRowHeights(0, 25);
    QDomElement sized = doc.createElement("Grid");
    m->saveToXMLNode(sized);
    const QDomElement rows = sized.firstChildElement("Rows");
    ASSERT_EQ(rows.childNodes().count(), 1);
    const QDomElement row = rows.firstChildElement();
    EXPECT_EQ(row.tagName(), "Row");
    // Height is the only attribute, so row 0 is written without its place; on loading, a Row with
    // no ID is taken as row 0.
    EXPECT_EQ(row.attributes().count(), 1);
    EXPECT_EQ(row.attribute("Height"), "25");
    EXPECT_TRUE(sized.firstChildElement("Cols").isNull());

    Held<CKRTViewMatrix> back(new KRTGridTestMatrix(&pools.formats, &pools.options, 0, 0));
    // A fixed count of 0 in the file loads as 1, the same value the absent column count gives.
    sized.setAttribute("FixedRowCount", "0");
    back->loadFromXMLNode(sized);
    EXPECT_EQ(back->rowHeights(0), 25);
    EXPECT_EQ(back->rowHeights(1), 18);
    EXPECT_EQ(back->fixedRows(), 1);
    EXPECT_EQ(back->fixedCols(), 1);
}

TEST(ReportGridRoundTrip, AGridWithMergesSizesFormatsAndOptionsSavesLoadsAndSavesAgainByteForByte)
{
    Pools pools;
    Held<KRTGridTestMatrix> m(new KRTGridTestMatrix(&pools.formats, &pools.options, 5, 4));
    // Two merges of different shape: columns 1 to 2 over rows 1 to 2, then columns 3 to 4 on row 0
    // alone.
    m->merge(1, 1, 2, 2);
    m->merge(3, 0, 4, 0);
    m->setColWidths(2, 64);
    m->setRowHeights(3, 30);
    m->setFixedCols(2);
    // Four cells get equal settings through separate calls, so they must end up sharing one pooled
    // format.
    for (int c = 1; c < 5; ++c) {
        CKRTCell *cell = m->cellObj(c, 3);
        cell->formatObj()->setFontIsBold(true);
        cell->formatObj()->setBackColor(0xFFEEDDCCu);
        cell->optionObj()->setCanSort(false);
    }
    m->cellObj(0, 0)->formatObj()->setFontName("Noto Sans CJK SC");
    m->cellObj(0, 0)->formatObj()->setHorzAlignment(haCenter);
    m->cellObj(4, 2)->optionObj()->setLeastExtendCount("3");
    // The bold cells, cell (0, 0) and the untouched cells make three. Formats that existed only
    // between two setter calls, such as bold without the back colour, must not be counted any
    // more.
    EXPECT_EQ(pools.formats.count(), 3);

    const QByteArray first = savedFile(m.grid);
    // Fresh pools make sure that whatever the loaded grid shows came from the file and not from
    // records the first grid had left. The new grid starts at 1 by 1, so loading has to resize it
    // too.
    Pools other;
    Held<KRTGridTestMatrix> back(new KRTGridTestMatrix(&other.formats, &other.options, 1, 1));
    QBuffer file;
    file.setData(first);
    file.open(QIODevice::ReadOnly);
    const QDomDocument doc = loadXMLDocument(&file);
    ASSERT_FALSE(doc.documentElement().isNull());
    back->loadFromXMLNode(doc.documentElement());
    // Saving the loaded grid again must give the same bytes; this covers everything the file
    // holds, and the checks that follow say which part went wrong.
    EXPECT_EQ(savedFile(back.grid), first);

    EXPECT_EQ(back->rowCount(), 4);
    EXPECT_EQ(back->colWidths(2), 64);
    EXPECT_EQ(back->fixedCols(), 2);
    EXPECT_EQ(back->cellObj(1, 1)->colSpan(), 2);
    EXPECT_TRUE(back->testCell(2, 2)->isMerged());
    // Cell (2, 2) lies inside the first merge, so asking for its merged cell leads to the top left
    // one at (1, 1).
    EXPECT_EQ(back->mergedCellObj(2, 2), back->cellObj(1, 1));
    EXPECT_EQ(other.formats.count(), 3) << "the loaded cells share pooled records again";
    EXPECT_EQ(back->cellObj(1, 3)->formatObj()->record(), back->cellObj(4, 3)->formatObj()->record());
    EXPECT_EQ(back->cellObj(4, 2)->optionObj()->leastExtendCount(), "3");
    EXPECT_EQ(back->testCell(0, 0)->formatObj()->horzAlignment(), haCenter);
}

TEST(ReportGridBadInput, ElementsFromFilesRaiseAndLeaveTheGridAsItWas)
{
    // Only the start of a message is compared, since the rest may vary. 99999999999 does not fit a
    // 32-bit int and is refused like "x". A grid of 2000 by 1000 is too large although each count
    // alone is below the refused ones: 2,000,000 cells exceed what the product may be.
    const struct {
        const char *xml;
        const char *error; // the start of the message
    } cases[] = {
        {"<Grid RowCount=\"x\" ColCount=\"2\"/>", "属性 RowCount"},
        {"<Grid RowCount=\"-1\"/>", "行大小必须非负数"},
        {"<Grid ColCount=\"-4\"/>", "列大小必须非负数"},
        {"<Grid RowCount=\"1048577\" ColCount=\"1\"/>", "表格过大"},
        {"<Grid RowCount=\"1\" ColCount=\"16385\"/>", "表格过大"},
        {"<Grid RowCount=\"2000\" ColCount=\"1000\"/>", "表格过大"},
        {"<Grid RowCount=\"99999999999\"/>", "属性 RowCount"},
        {"<Grid RowCount=\"3\"><Rows><Row ID=\"5\" Height=\"9\"/></Rows></Grid>", "获取行信息时发生存取访问越界！"},
        {"<Grid RowCount=\"3\"><Rows><Row ID=\"-1\"/></Rows></Grid>", "获取行信息时发生存取访问越界！"},
        {"<Grid ColCount=\"2\" RowCount=\"1\"><Cols><Col ID=\"a\"/></Cols></Grid>", "属性 ID"},
        {"<Grid ColCount=\"2\" RowCount=\"1\"><Cols><Col ID=\"2\"/></Cols></Grid>", "获取列信息时发生访问越界！"},
        {"<Grid ColCount=\"2\" RowCount=\"1\"><Cells><Cell Row=\"q\"/></Cells></Grid>", "属性 Row"},
        {"<Grid FixedRowCount=\"z\"/>", "属性 FixedRowCount"},
    };
    Pools pools;
    Held<KRTGridTestMatrix> m(new KRTGridTestMatrix(&pools.formats, &pools.options, 3, 2));
    // A merge and a format give the grid something to lose, so a failed load that had already
    // cleared it would change the snapshot.
    m->merge(1, 0, 2, 1);
    m->cellObj(1, 0)->formatObj()->setTopMargin(5);
    const QString before = savedText(m.grid);
    for (const auto &c : cases) {
        // Parsing stands outside raised, so the message compared can only come from the grid's own
        // loading.
        QDomDocument doc = krtParseGridDocument(c.xml);
        const QString message = raised([&] { m->loadFromXMLNode(doc.documentElement()); });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.error))) << c.xml << " raised " << message.toStdString();
        EXPECT_EQ(savedText(m.grid), before) << c.xml;
    }
    // These texts are not well formed and must be refused by the parser, before any grid sees
    // them.
    for (const char *damaged : {"<Grid RowCount=\"2\"><Rows><Row ID=\"1\" Hei", "", "not xml", "<Grid></Grod>"})
        EXPECT_FALSE(raised([&] { krtParseGridDocument(damaged); }).isEmpty()) << damaged;
}

} // namespace krtmatrix_test
