// Calculation after extension: equal-content merging, breaks and hidden lines from options,
// row levels and visible levels, page-total lines, and formats from expressions and options.
#include "krtcompilefixture.h"
#include "krtextendmatrix.h"
#include "krtmetadata.h"
#include <gtest/gtest.h>

namespace krtcalculate_test {

using krtcompilefixture::Compile;

TEST(ReportCalculation, EqualNeighboursMergeAcrossOrDown)
{
    // Expected spans of A1 per direction: 1 merges A1:C1 into three columns, 2 merges A1:A2 into
    // two rows because A3 does not exist in the grid, and 0 leaves the cell alone.
    const struct {
        int direction;
        int colSpan, rowSpan;
    } cases[] = {{1, 3, 1}, {2, 1, 2}, {0, 1, 1}};
    for (const auto &c : cases) {
        // Sizes count the header line at index 0, so 4 by 3 leaves columns A to C and rows 1 and 2
        // for cells.
        Compile run(4, 3);
        for (const char *at : {"A1", "B1", "C1", "A2"}) {
            run.set(at, "'x'");
            run.at(at)->exprOptionObj()->setExpr(cotContentMergeDirection, QString::number(c.direction));
        }
        ASSERT_EQ(run.translate(), QString());
        SCOPED_TRACE(c.direction);
        EXPECT_EQ(run.cell(1, 1)->colSpan(), c.colSpan);
        EXPECT_EQ(run.cell(1, 1)->rowSpan(), c.rowSpan);
        // The spans above belong to the first cell of a run; the cells it covers stay in the grid
        // and answer isMerged.
        EXPECT_EQ(run.cell(2, 1)->isMerged(), c.direction == 1);
        EXPECT_EQ(run.cell(3, 1)->isMerged(), c.direction == 1);
        EXPECT_EQ(run.cell(1, 2)->isMerged(), c.direction == 2);
    }
    // A different text ends the run.
    Compile run(4, 2);
    for (const char *at : {"A1", "B1", "C1"})
        run.at(at)->exprOptionObj()->setExpr(cotContentMergeDirection, QStringLiteral("1"));
    run.set("A1", "'x'");
    run.set("B1", "'y'");
    // B1 differs from A1 but equals C1, so a new run starts at B1 and spans two columns while A1
    // keeps a span of 1.
    run.set("C1", "'y'");
    ASSERT_EQ(run.translate(), QString());
    EXPECT_EQ(run.cell(1, 1)->colSpan(), 1);
    EXPECT_EQ(run.cell(2, 1)->colSpan(), 2);
}

TEST(ReportCalculation, BreaksAndHiddenLinesCoverTheCellsSpan)
{
    Compile run(4, 8);
    // The options sit on B5 alone, but a break after a merged cell belongs after its last line:
    // row 6 and column 3, not row 5 and column 2.
    run.design->merge(2, 5, 3, 6); // B5:C6
    run.set("B5", "'big'");
    run.at("B5")->exprOptionObj()->setExpr(cotBreakAfterRow, QStringLiteral("True"));
    run.at("B5")->exprOptionObj()->setExpr(cotBreakAfterCol, QStringLiteral("True"));
    run.set("A2", "1");
    // The option is an expression, not a literal: 1>2 gives False, and the merge of A2:A3 below
    // carries the hiding on to row 3.
    run.at("A2")->exprOptionObj()->setExpr(cotRowVisible, QStringLiteral("1>2"));
    run.design->merge(1, 2, 1, 3); // A2:A3
    run.set("C1", "1");
    run.at("C1")->exprOptionObj()->setExpr(cotColVisible, QStringLiteral("False"));
    ASSERT_EQ(run.translate(), QString());
    for (int r = 1; r < 8; ++r) {
        EXPECT_EQ(run.grid->rowPageBreaks(r), r == 6) << r;
        EXPECT_EQ(run.grid->rowVisibles(r), r != 2 && r != 3) << r;
    }
    for (int c = 1; c < 4; ++c) {
        // Column 3 is both hidden by C1 and the last column of B5:C6, so hiding a column must not
        // take its page break away.
        EXPECT_EQ(run.grid->colPageBreaks(c), c == 3) << c;
        EXPECT_EQ(run.grid->colVisibles(c), c != 3) << c;
    }
}

TEST(ReportCalculation, RowLevelsAndVisibleLevels)
{
    Compile run(3, 6);
    // Indexed by row, with entry 0 unused. Row 5 asks for level 2 but ends at 0, because the merge
    // A4:A5 leaves it row 4's level.
    const char *levels[] = {"", "0", "1", "1", "0", "2"};
    for (int r = 1; r < 6; ++r)
        run.design->setRowLevelExpr(r, QString::fromLatin1(levels[r]));
    // Row 1 is a parent hidden by its option; row 5 has no cell in column 1 and copies row 4.
    run.set("A1", "1");
    run.at("A1")->exprOptionObj()->setExpr(cotRowVisible, QStringLiteral("False"));
    run.design->merge(1, 4, 1, 5);
    ASSERT_EQ(run.translate(), QString());
    const int level[] = {0, 0, 1, 1, 0, 0};
    // Rows 2 and 3 have level 1 under hidden row 1, so their visible level drops by one to 0; the
    // other rows are at 0 already.
    const int visible[] = {0, 0, 0, 0, 0, 0};
    for (int r = 1; r < 6; ++r) {
        EXPECT_EQ(run.grid->rowLevels(r), level[r]) << r;
        // Hidden row 1 is not counted: row 1 gives 0, row 2 gives 1, and row 5 gives 4.
        EXPECT_EQ(run.grid->rowVisibleLevels(r), visible[r]) << r;
        // Visible rows counted so far.
        EXPECT_EQ(run.grid->visibleRowNumber(r), r - 1) << r;
    }
}

TEST(ReportCalculation, AHiddenParentLowersItsChildren)
{
    Compile run(2, 6);
    // The extended grid is built straight from the design, without a translate run, so levels and
    // visibility are exactly what the test sets.
    KComPtr<CKRTExtendMatrix> x(new CKRTExtendMatrix(run.design));
    const int level[] = {0, 0, 1, 2, 2, 0};
    for (int r = 1; r < 6; ++r) {
        x->setRowLevels(r, level[r]);
        // Starts at the full level, so the 1 expected for rows 3 and 4 can only come from
        // calculateVisibleLevels lowering 2 by one.
        x->setRowVisibleLevels(r, level[r]);
    }
    x->setRowVisibles(2, false);
    CKRTTranslator(run.store, run.parameters, nullptr).calculateVisibleLevels(x);
    // Rows 3 and 4 are the children of hidden row 2; row 5 is not.
    const int want[] = {0, 0, 1, 1, 1, 0};
    for (int r = 1; r < 6; ++r)
        EXPECT_EQ(x->rowVisibleLevels(r), want[r]) << r;
    // Five rows less hidden row 2 makes 4.
    EXPECT_EQ(x->visibleRowNumber(5), 4);
}

TEST(ReportCalculation, PageTotalLinesNeverShow)
{
    Compile run(4, 4);
    run.set("A1", "Orders.ID[]");
    // The four orders extend row 1 into rows 1 to 4, which pushes this page-total row down to row
    // 5 of the extended grid.
    run.design->setRowType(2, rtPageTotal);
    run.set("A2", "'total'");
    run.design->setColIsPageTotals(3, true);
    ASSERT_EQ(run.translate(), QString());
    for (int r = 1; r < run.grid->rowCount(); ++r)
        EXPECT_EQ(run.grid->rowVisibles(r), r != 5) << r;
    EXPECT_FALSE(run.grid->colVisibles(3));
    EXPECT_TRUE(run.grid->colVisibles(2));
    EXPECT_FALSE(run.grid->rowVisibles(0));
    EXPECT_FALSE(run.grid->colVisibles(0));
}

TEST(ReportCalculation, FormatsFromExpressionsAndNumericAutoWrap)
{
    for (bool wrap : {false, true}) {
        Compile run(4, 2);
        KComPtr<CKRTMetaData> meta(new CKRTMetaData(0));
        {
            KComPtr<IKRTOptions> options(meta->options(), true);
            options->items(otNumericAutoWrap)->setAsBoolean(wrap);
        }
        run.set("A1", "Orders.ID[]");
        run.set("B1", "Orders.Amount");
        run.set("C1", "Orders.City");
        // Evaluated for each extended cell against its own order; only the first order's amount is
        // above 100, so only row 1 turns bold.
        run.at("B1")->exprFormatObj()->setExpr(ftFontIsBold, QStringLiteral("Orders.Amount>100"));
        // Applied to the design cell once, before extension.
        run.at("C1")->exprFormatObj()->setExpr(ftFontSize, QStringLiteral("7+5"));
        // The fixture's own translate passes null metadata, so a translator is made here to hand
        // over the option set above.
        CKRTTranslator t(run.store, run.parameters, meta);
        ASSERT_EQ(krtcompilefixture::raisedBy([&] { t.translate(run.design, run.grid); }), QStringLiteral("<nothing raised>"));
        SCOPED_TRACE(wrap);
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(run.cell(2, r)->formatObj()->fontIsBold(), r == 1) << r;
            // The wrap option changes the style of the numeric Amount cells only; the City texts
            // in column 3 keep style 0 either way.
            EXPECT_EQ(int(run.cell(2, r)->formatObj()->cellStyle()), wrap ? 1 : 0) << r;
            EXPECT_EQ(int(run.cell(3, r)->formatObj()->cellStyle()), 0) << r;
            EXPECT_EQ(run.cell(3, r)->formatObj()->fontSize(), 12) << r;
        }
    }
}

// A cell that names one field takes its record's value as the expression tree reads it: every
// type, null values, an empty text, and a cell outside any list (the table's first record).
TEST(ReportCalculation, AFieldCellHoldsWhatItsExpressionReads)
{
    Compile run(9, 3);
    auto *things = new KRTMemoryDataSource(QStringLiteral("Things"));
    things->addField(QStringLiteral("K"), rfkPrimaryKey, rdtInteger);
    things->addField(QStringLiteral("I"), rfkData, rdtInteger);
    things->addField(QStringLiteral("F"), rfkData, rdtFloat);
    things->addField(QStringLiteral("S"), rfkData, rdtString);
    things->addField(QStringLiteral("B"), rfkData, rdtBoolean);
    things->addField(QStringLiteral("D"), rfkData, rdtDateTime);
    things->addField(QStringLiteral("L"), rfkData, rdtInt64);
    things->addField(QStringLiteral("U"), rfkData, rdtUInt64);
    // The 64-bit values lie beyond the 32-bit range, so a cell that narrowed them would show a
    // different number.
    things->addRecord({1, 7, 2.5, QStringLiteral("x"), true, 45000.25, qlonglong(9000000000LL), qulonglong(18000000000ULL)});
    // Mixes nulls with an empty text and a False, which must not be confused with null even where
    // the display is equally blank.
    things->addRecord({2, QVariant(), QVariant(), QStringLiteral(""), false, QVariant(), QVariant(), QVariant()});
    things->addRecord({3, -4, -0.125, QStringLiteral("  y "), QVariant(), 0.0, qlonglong(-1), qulonglong(0)});
    run.store->add(things, QString(), QString());
    // Gives up the reference held since creation; the store has to keep the source alive for the
    // run, as the fixture does with its own sources.
    things->Release();
    run.set("A1", "Things.K[]");
    const char *fields[] = {"I", "F", "S", "B", "D", "L", "U"};
    for (int i = 0; i < 7; ++i) {
        const QString expr = QStringLiteral("Things.") + QLatin1String(fields[i]);
        // Fields go to B1 through H1, next to the list in A1. The temporary byte array lives until
        // the whole statement ends, so the address pointer stays valid during the call.
        run.at(QStringLiteral("%1%2").arg(QChar('B' + i)).arg(1).toLatin1().constData())->setValueExpr(expr);
    }
    // Row 2 is outside the list. Three records push it to row 4, where it reads x from the first
    // record.
    run.set("B2", "Things.S");
    ASSERT_EQ(run.translate(), QString());
    ASSERT_EQ(run.grid->rowCount(), 5);
    EXPECT_EQ(run.rowsOf(2, 4), QStringList({"7|2.5|x", "||", "-4|-0.125|  y ", "x||"}));
    EXPECT_TRUE(run.cell(2, 2)->isNull());
    EXPECT_TRUE(run.cell(3, 2)->isNull());
    EXPECT_EQ(run.rowsOf(7, 8), QStringList({"9000000000|18000000000", "|", "-1|0", "|"}));
    // Each value against the tree's own answer for the same cell.
    for (int r = 1; r <= 4; ++r)
        for (int c = 2; c <= 8; ++c) {
            CKRTExtendCell *cell = run.cell(c, r);
            if (!cell || cell->designCellObj()->valueExpr().isEmpty())
                continue;
            SCOPED_TRACE(cell->notation().toStdString());
            CKRTExprParser *tree = cell->designCellObj()->valueParserObj();
            // The parser belongs to the design cell and is shared by its extended copies, so the
            // current cell must be set before each evaluation; otherwise the answer would be for
            // another record.
            tree->setCurrentCell(cell);
            CKRTDataReader *read = tree->evaluateText(QString());
            ASSERT_TRUE(read && read->dataObj());
            // Null state is compared first, since a null and an empty text could both turn into
            // the same blank string.
            EXPECT_EQ(cell->isNull(), read->isNull());
            if (!read->isNull())
                EXPECT_EQ(cell->asVariant().toString(), read->asVariant().toString());
        }
}

} // namespace krtcalculate_test
