// The row, cell, level and text functions evaluated in a report parser over a small extended
// matrix with tree levels and a store with one table.
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtmemorydatasource.h"
#include "krtparameters.h"
#include "krttable.h"
#include "krttestcells.h"
#include "krttestmatrices.h"
#include <functional>
#include <gtest/gtest.h>

namespace krtrowfuncs_test {

// Evaluates function calls written as expression texts and checks the value, list or message that
// results. Fixture holds what a parser needs: a store with the orders, parameters, a design cell
// and a seven-row LevelGrid. Its run method makes a new parser around them, compiles the text and
// returns the resulting reader; list copies a list result into plain values. A RecordCell is
// passed as the current cell where a function needs a record, and raised turns exceptions into
// text that can be compared.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    } catch (const KVNException &e) {
        return QStringLiteral("<engine> ") + e.message();
    }
    // A visible text instead of an empty one, so a mismatch shows that no exception came.
    return QStringLiteral("<nothing raised>");
}

// Rows with the given tree levels; one cell at column 1 of row 1.
class LevelGrid : public KRTTestExtendMatrix {
public:
    explicit LevelGrid(std::vector<int> levels) : m_levels(std::move(levels)) { m_cell.hold(42); }
    int32_t rowCount() override { return int32_t(m_levels.size()); }
    int32_t colCount() override { return 3; }
    // at throws std::out_of_range for a row outside the levels instead of reading past them.
    int32_t rowLevels(int32_t row) override { return m_levels.at(size_t(row)); }
    // The pointer is to a member, with no reference added, so it is good only while the grid
    // lives. Other positions give null.
    IKRTExtendCell *cells(int32_t col, int32_t row) override { return col == 1 && row == 1 ? &m_cell : nullptr; }

private:
    std::vector<int> m_levels;
    KRTTestExtendCell m_cell;
};

// An extended cell generated from one record.
class RecordCell : public KRTTestExtendCell, public IKRTRecordContextCell {
public:
    explicit RecordCell(CKRTDataWithRecord *record) : m_record(record) {}
    CKRTGroup *contextGroup() override { return nullptr; }
    CKRTDataWithRecord *contextRecord() override { return m_record; }

private:
    KComPtr<CKRTDataWithRecord> m_record;
};

struct Fixture {
    // Members are made before this body runs, so store is ready although it is declared further
    // down.
    Fixture()
    {
        KRTMemoryDataSource *orders = krtfixture::orders();
        store->add(orders, QString(), QString());
        orders->Release();
    }
    // Callers do not release the returned reader. Use it before the next run, which replaces the
    // parser that produced it.
    CKRTDataReader *run(const QString &text, IKRTExtendCell *current = nullptr)
    {
        parser = KComPtr<CKRTExprParser>(new CKRTExprParser);
        parser->setDataStore(store);
        parser->setParameters(parameters);
        parser->setDesignCell(&cell);
        parser->setExtendMatrix(grid);
        parser->setCurrentCell(current);
        parser->setDesignExpr(text);
        parser->compile();
        return parser->evaluateText(QString());
    }
    // A result that is no list gives an empty list too, so an expected empty list does not prove
    // the result's kind.
    QVariantList list(const QString &text)
    {
        CKRTDataReader *r = run(text);
        QVariantList out;
        IKXPListData *items = nullptr;
        if (r->dataObj() && r->dataObj()->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&items)) == S_OK) {
            for (int i = 0; i < items->count(); ++i)
                out << items->variantValues(i);
            items->Release();
        }
        return out;
    }

    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KComPtr<LevelGrid> grid{new LevelGrid({0, 1, 2, 3, 2, 1, 2})};
    KRTTestDesignCell cell{rdtInteger};
    KComPtr<CKRTExprParser> parser;
};

TEST(ReportFunctions, StrToListsSplitKeepingEmptyParts)
{
    Fixture f;
    // A part that is no number becomes 0 and keeps its place.
    EXPECT_EQ(f.list(QStringLiteral("StrToIntList('1;x;3', ';')")), (QVariantList{1, 0, 3}));
    EXPECT_EQ(f.list(QStringLiteral("StrToStrList('a,,b', ',')")), (QVariantList{"a", "", "b"}));
    EXPECT_EQ(f.list(QStringLiteral("StrToStrList('aXbxc', 'x')")), (QVariantList{"aXb", "c"}));
    EXPECT_TRUE(raised([&] { f.run(QStringLiteral("StrToStrList('a,b', '')")); }).contains(QStringLiteral("分隔字符串不能为空")));
}

TEST(ReportFunctions, ChildRowsDirectOrRecursive)
{
    Fixture f;
    // Row 1 has level 1; rows 2..4 (levels 2, 3, 2) lie under it, row 5 (level 1) ends the walk.
    EXPECT_EQ(f.list(QStringLiteral("ChildRows(1, False)")), (QVariantList{2, 4}));
    // Row 3 lies under row 2, so the direct call leaves it out and only the recursive one lists
    // it.
    EXPECT_EQ(f.list(QStringLiteral("ChildRows(1, True)")), (QVariantList{2, 3, 4}));
    // Row 6 is the last of the grid, so no row can lie under it.
    EXPECT_EQ(f.list(QStringLiteral("ChildRows(6, True)")), QVariantList{});
}

TEST(ReportFunctions, CellsReadTheExtendedMatrix)
{
    Fixture f;
    EXPECT_EQ(f.run(QStringLiteral("IntCells(1, 1)"))->asInteger(), 42);
    EXPECT_TRUE(f.run(QStringLiteral("IntCells(2, 1)"))->isNull());
    // The column comes first: column 9 is outside the three columns and reads as null, while row
    // 99 below raises.
    EXPECT_TRUE(f.run(QStringLiteral("IntCells(9, 1)"))->isNull());
    EXPECT_TRUE(raised([&] { f.run(QStringLiteral("IntCells(1, 99)")); }).contains(QStringLiteral("获取行信息时发生存取访问越界！")));
}

TEST(ReportFunctions, LevelOfTheCurrentRecord)
{
    Fixture f;
    EXPECT_EQ(f.run(QStringLiteral("Level('Orders')"))->asInteger(), 0);
    CKRTTable *orders = f.store->tableByName(QStringLiteral("Orders"));
    KComPtr<CKRTDataWithRecord> record(new CKRTDataWithRecord(orders, orders->rootGroupObj()->recordAt(0), nullptr));
    record->setLevel(3);
    RecordCell cell(record);
    EXPECT_EQ(f.run(QStringLiteral("Level('Orders')"), &cell)->asInteger(), 3);
    // Leaves the table without a current record for the runs below.
    orders->setCurRecordObj(nullptr);
    EXPECT_TRUE(raised([&] { f.run(QStringLiteral("Level('Nope')")); }).contains(QStringLiteral("不存在表：Nope")));
    // Inside IIF the call does not ask for the record context.
    f.run(QStringLiteral("IIF(True, Level('Orders'), 1)"));
    EXPECT_FALSE(f.parser->needsRecordContext());
}

} // namespace krtrowfuncs_test
