// The table commands over a fake grid that logs every primitive call: how client addresses turn
// into positions and model indexes, and which primitive each command ends in.
#include "katexceptions.h"
#include "katfakegrid.h"
#include "kattestapp.h"

#include <gtest/gtest.h>

#include <functional>

namespace katgridaddress_test {

namespace {

using katfake::FakeGrid;

QString run(const std::function<QString()> &command)
{
    kat::clearErrorMessages();
    try {
        return command();
    } catch (const QException &) {
        return QStringLiteral("error: ") + kat::popLastErrorMessage();
    }
}

// Name | (hidden) Code | Qty over six rows, the fourth hidden; one header row and one header
// column.
void sample(FakeGrid &g)
{
    g.captions = QStringList{QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Qty")};
    g.cells = {
        {QStringLiteral("Wood"), QStringLiteral("w1"), QStringLiteral("1")},
        {QStringLiteral("Steel"), QStringLiteral("s1"), QStringLiteral("2")},
        {QStringLiteral("Glass"), QStringLiteral("g1"), QStringLiteral("3")},
        {QStringLiteral("Steel"), QStringLiteral("s2"), QStringLiteral("4")},
        {QStringLiteral("St eel"), QStringLiteral("s3"), QStringLiteral("5")},
        {QStringLiteral("Stone"), QStringLiteral("t1"), QStringLiteral("Col:3")},
    };
    g.hiddenColumns = {1};
    g.hiddenRows = {3};
}

} // namespace

TEST(KatGridAddressTable, AddressesEndInTheirPrimitive)
{
    struct Case {
        const char *what;
        std::function<QString(FakeGrid &)> command;
        QString answer;
        QString log; // the primitive calls that change or click, joined by ";"
    };
    const Case cases[] = {
        {"empty row is the header row", [](FakeGrid &g) { g.clickCell(QStringLiteral("1"), QString()); return QString(); },
         QString(), QStringLiteral("clickHeaderCell(0,0,1,0)")},
        {"row 0 and column 0 click the corner", [](FakeGrid &g) { g.clickCell(QStringLiteral("0"), QStringLiteral("0")); return QString(); },
         QString(), QStringLiteral("clickCorner(0,0)")},
        {"column 2 row 0 clicks the second shown column's header",
         [](FakeGrid &g) { g.clickCell(QStringLiteral("2"), QStringLiteral("0")); return QString(); }, QString(),
         QStringLiteral("clickHeaderCell(2,0,1,0)")},
        {"column 0 clicks the row header", [](FakeGrid &g) { g.clickCell(QStringLiteral("0"), QStringLiteral("2")); return QString(); },
         QString(), QStringLiteral("clickHeaderCell(0,1,2,0)")},
        {"a cell at its centre", [](FakeGrid &g) { g.clickCell(QStringLiteral("Qty"), QStringLiteral("4")); return QString(); },
         QString(), QStringLiteral("clickCellAt(2,4,50,50,0)")},
        {"row -1 is past the one header row", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("1"), QStringLiteral("-1")); },
         QStringLiteral("error: Can not find row: -1"), QString()},
        {"expression row", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("Qty"), QStringLiteral("Name=Steel")); },
         QStringLiteral("2"), QString()},
        {"expression row ignores spaces", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("Qty"), QStringLiteral("Na me = St one")); },
         QStringLiteral("Col:3"), QString()},
        {"row text in any shown column", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("Qty"), QStringLiteral("Glass")); },
         QStringLiteral("3"), QString()},
        {"hidden column is not searched", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("Qty"), QStringLiteral("g1")); },
         QStringLiteral("error: Can not find row: g1"), QString()},
        {"Col:3 is a caption", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("Col:3"), QStringLiteral("1")); },
         QStringLiteral("error: Can not find col: Col:3"), QString()},
        {"empty column with a number row", [](FakeGrid &g) { return g.getCellValue(QString(), QStringLiteral("1")); },
         QStringLiteral("error: Can not find col id"), QString()},
        {"unknown column", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("Cost"), QStringLiteral("1")); },
         QStringLiteral("error: Can not find col: Cost"), QString()},
        {"huge row number", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("1"), QStringLiteral("99999999999999")); },
         QString(), QStringLiteral("")},
        {"CNotNeedFind row reads no cell", [](FakeGrid &g) { return g.getCellValue(QStringLiteral("1"), QStringLiteral("CNotNeedFind")); },
         QString(), QString()},
        {"^$ column is the row header", [](FakeGrid &g) { g.clickCell(QStringLiteral("^$"), QStringLiteral("1")); return QString(); },
         QString(), QStringLiteral("clickHeaderCell(1999,0,2,0)")},
        {"counts skip hidden sections",
         [](FakeGrid &g) { return QStringLiteral("%1x%2").arg(g.getColCount()).arg(g.getRowCount()); }, QStringLiteral("2x5"), QString()},
        {"rows of an expression", [](FakeGrid &g) { return g.getRows(QStringLiteral("Name=Steel")); },
         QStringLiteral("---\r\n- 2"), QString()},
        {"rows without =", [](FakeGrid &g) { return g.getRows(QStringLiteral("Steel")); },
         QStringLiteral("error: KAT: Please use 'ColumnName'='CellText'"), QString()},
        {"find cell", [](FakeGrid &g) { return g.findCell(QStringLiteral("3")); }, QStringLiteral("3:2"), QString()},
        {"exist cell", [](FakeGrid &g) { return QString::number(g.existCell(QStringLiteral("Qty"), QStringLiteral("5"))); },
         QStringLiteral("1"), QString()},
        {"exist cell missing", [](FakeGrid &g) { return QString::number(g.existCell(QStringLiteral("Cost"), QStringLiteral("9"))); },
         QStringLiteral("0"), QString()},
        {"row value", [](FakeGrid &g) { g.setRowValue(QStringLiteral("2"), QStringLiteral("Name:Iron;Qty:7;junk;;")); return QString(); },
         QString(), QStringLiteral("setCellText(0,1,Iron);setCellText(2,1,7)")},
        {"row value with an unknown column", [](FakeGrid &g) { g.setRowValue(QStringLiteral("2"), QStringLiteral("Cost:1")); return QString(); },
         QStringLiteral("error: Can not find col: Cost"), QString()},
        {"select rows replaces", [](FakeGrid &g) { g.selectRows(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("True")); return QString(); },
         QString(), QStringLiteral("selectRows(0,1,1)")},
        {"select rows extends", [](FakeGrid &g) { g.selectRows(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("false")); return QString(); },
         QString(), QStringLiteral("selectRows(0,1,0)")},
        {"select rows extends by default", [](FakeGrid &g) { g.selectRows(QStringLiteral("1"), QStringLiteral("2"), QString()); return QString(); },
         QString(), QStringLiteral("selectRows(0,1,0)")},
        {"select the last row", [](FakeGrid &g) { g.selectRow(QStringLiteral("5")); return QString(); },
         QString(), QStringLiteral("selectRow(5)")},
        {"select the header row", [](FakeGrid &g) { g.selectRow(QStringLiteral("0")); return QString(); },
         QString(), QStringLiteral("selectHeaderRow(0)")},
        {"right click without a current cell", [](FakeGrid &g) { g.rightClick(); return QString(); }, QString(), QString()},
        {"right click on the current cell", [](FakeGrid &g) { g.current = {2, 1}; g.rightClick(); return QString(); },
         QString(), QStringLiteral("clickCellAt(2,1,65,65,1)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeGrid g;
        sample(g);
        g.setPartMatch(true);
        EXPECT_EQ(run([&] { return c.command(g); }), c.answer);
        EXPECT_EQ(g.actions().join(QLatin1Char(';')), c.log);
    }
}

TEST(KatGridAddressTable, ExactMatchComparesWholeTexts)
{
    FakeGrid g;
    sample(g);
    g.setPartMatch(false);
    EXPECT_EQ(run([&] { return g.getCellValue(QStringLiteral("Qty"), QStringLiteral("Nam=Steel")); }),
              QStringLiteral("2")) << "an unknown caption searches every shown column";
    EXPECT_EQ(run([&] { return g.getCellValue(QStringLiteral("Qty"), QStringLiteral("Name=Stee")); }),
              QStringLiteral("error: Can not find row: Name=Stee"));
    g.setPartMatch(true);
    EXPECT_EQ(run([&] { return g.getCellValue(QStringLiteral("Qty"), QStringLiteral("Name=Stee")); }), QStringLiteral("2"));
    // The hidden Steel row is not counted in the numbers after it.
    EXPECT_EQ(g.getRows(QStringLiteral("Name=St")), QStringLiteral("---\r\n- 2\r\n- 4\r\n- 5"));
}

TEST(KatGridAddressTable, NoHeaderRowMakesTheEmptyRowUnknown)
{
    FakeGrid g;
    sample(g);
    g.headerRows = 0;
    EXPECT_EQ(run([&] { return g.getCellValue(QStringLiteral("1"), QString()); }), QStringLiteral("error: Can not find row: "));
}

TEST(KatGridAddressTable, SelectRowStaysInsideTheRows)
{
    FakeGrid g;
    sample(g);
    // Two hidden rows: the last shown row lies at a position above the shown count.
    g.hiddenRows = {1, 3};
    EXPECT_EQ(run([&] { g.selectRow(QStringLiteral("4")); return QString(); }), QString());
    EXPECT_EQ(g.actions().join(QLatin1Char(';')), QStringLiteral("selectRow(5)"));
    g.log.clear();
    EXPECT_EQ(run([&] { g.selectRow(QStringLiteral("5")); return QString(); }), QStringLiteral("error: Can not find row: 5"));
    EXPECT_EQ(run([&] { g.selectRow(QStringLiteral("-1")); return QString(); }), QStringLiteral("error: Can not find row: -1"));
    EXPECT_TRUE(g.actions().isEmpty());
}

TEST(KatGridAddressTable, MovedSectionsAreReadAndWrittenWhereShown)
{
    FakeGrid g;
    sample(g);
    g.hiddenRows.clear();
    g.hiddenColumns.clear();
    // Rows shown in the order 5, 0, 1, 2, 3, 4; columns Qty, Name, Code.
    g.rowOrder = {5, 0, 1, 2, 3, 4};
    g.columnOrder = {2, 0, 1};
    g.setPartMatch(false);
    EXPECT_EQ(g.getCellValue(QStringLiteral("2"), QStringLiteral("1")), QStringLiteral("Stone"));
    EXPECT_EQ(g.getRows(QStringLiteral("Name=Steel")), QStringLiteral("---\r\n- 3\r\n- 5"));
    g.setRowValue(QStringLiteral("1"), QStringLiteral("Name:Slate"));
    EXPECT_EQ(g.actions().join(QLatin1Char(';')), QStringLiteral("setCellText(0,5,Slate)"));
    g.rowHeaders = QStringList{QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"),
                    QStringLiteral("r4"), QStringLiteral("r5")};
    EXPECT_EQ(g.getRowbyNo(QStringLiteral("r5")), 1);
}

} // namespace katgridaddress_test
