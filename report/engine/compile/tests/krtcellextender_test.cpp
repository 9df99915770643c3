// Extension: instances per item, slave copies, least extend counts, removed and null rows,
// copies of list cells extended in their turn, and cancellation.
#include "krtcellextender.h"
#include "krtcompilefixture.h"
#include "krtextendmatrix.h"
#include <gtest/gtest.h>

namespace krtcellextender_test {

using krtcompilefixture::Compile;

// Nums(N) with the numbers 1..count.
void addNumbers(Compile &run, int count)
{
    auto *nums = new KRTMemoryDataSource(QStringLiteral("Nums"));
    nums->addField(QStringLiteral("N"), rfkPrimaryKey, rdtInteger);
    for (int i = 1; i <= count; ++i)
        nums->addRecord({i});
    run.store->add(nums, QString(), QString());
    nums->Release();
}

TEST(ReportExtension, EachItemGetsARowAndTheLeftSlavesAreCopied)
{
    Compile run(4, 3);
    run.set("A1", "Orders.ID[ID<4]");
    run.set("B1", "Orders.City");
    run.set("C2", "'after'");
    ASSERT_EQ(run.translate(), QString());
    EXPECT_EQ(run.rowsOf(1, 3), QStringList({"1|Beijing|", "2|Shanghai|", "3|Beijing|", "||after"}));
    // Instances 1 and 2 of A1 each carry a copy of B1.
    CKRTExtendInstanceIndex *b1 = run.grid->instanceIndexOf(run.at("B1"));
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(run.cell(2, r)->leftMasterCell(), run.cell(1, r)) << r;
        EXPECT_EQ(b1->leftSlavesOf(run.cell(1, r)).size(), 1) << r;
    }
    EXPECT_EQ(run.grid->instanceIndexOf(run.at("A1"))->instanceCount(run.cell(1, 1)), 2);
}

TEST(ReportExtension, LeastExtendCounts)
{
    const struct {
        int items;
        const char *least;
        int rows;
    } cases[] = {
        {3, "'5'", 5}, {6, "'4*'", 8}, {8, "'4*'", 8}, {3, "", 3}, {3, "'x'", 3}, {3, "'2'", 3}, {0, "", 1}, {0, "'0'", 0},
    };
    for (const auto &c : cases) {
        Compile run(3, 3);
        addNumbers(run, 8);
        run.set("A1", QStringLiteral("Nums.N[N<=%1]").arg(c.items).toUtf8().constData());
        run.set("B1", "Nums.N*10");
        run.set("B2", "'end'");
        run.at("A1")->exprOptionObj()->setExpr(cotLeastExtendCount, QString::fromLatin1(c.least));
        ASSERT_EQ(run.translate(), QString()) << c.items << " " << c.least;
        SCOPED_TRACE(QStringLiteral("%1 items, least %2").arg(c.items).arg(c.least).toStdString());
        // The rows of the list and the row after it.
        ASSERT_EQ(run.grid->rowCount(), 1 + c.rows + 1);
        EXPECT_EQ(run.text(2, c.rows + 1), QStringLiteral("end"));
        for (int r = 1; r <= c.rows; ++r) {
            const bool item = r <= c.items;
            EXPECT_EQ(run.cell(1, r)->isNull(), !item) << r;
            EXPECT_EQ(run.cell(2, r)->isNull(), !item) << r;
            EXPECT_EQ(run.text(2, r), item ? QString::number(r * 10) : QString()) << r;
        }
    }
}

TEST(ReportExtension, CopiedListCellsAreExtendedInTheirTurn)
{
    // Orders 1 and 2, each with its lines below it: order 2's Lines cell is a copy made when
    // the orders were extended, and is extended after every cell of the plan.
    Compile run(3, 3);
    run.set("A1", "Orders.ID[ID<3]");
    run.set("B1", "Orders.City");
    run.set("A2", "Lines.Qty[OrderID=Orders.ID]");
    run.at("A2")->setDesignLeftMasterCell(QStringLiteral("A1"));
    run.set("B2", "Lines.Qty*2");
    ASSERT_EQ(run.translate(), QString());
    EXPECT_EQ(run.rowsOf(1, 2), QStringList({"1|Beijing", "2|4", "3|6", "2|Shanghai", "5|10"}));
    // The copy hangs on order 2.
    EXPECT_EQ(run.cell(1, 5)->leftMasterCell(), run.cell(1, 4));
}

TEST(ReportExtension, AnEmptyListWithoutLeastCountTakesItsSlaveRowsAlong)
{
    // Order 4 has no lines: with "'0'" its line row and the row hanging on it go.
    Compile run(3, 5);
    run.set("A1", "Orders.ID[ID>2]");
    run.set("A2", "Lines.OrderID[OrderID=Orders.ID]");
    run.at("A2")->setDesignLeftMasterCell(QStringLiteral("A1"));
    run.at("A2")->exprOptionObj()->setExpr(cotLeastExtendCount, QStringLiteral("'0'"));
    run.set("B3", "'note'");
    run.at("B3")->setDesignLeftMasterCell(QStringLiteral("A2"));
    run.set("B4", "'end'");
    ASSERT_EQ(run.translate(), QString());
    // Order 3 keeps its line and note; order 4 loses both.
    EXPECT_EQ(run.rowsOf(1, 2), QStringList({"3|", "3|", "|note", "4|", "|end"}));
}

TEST(ReportExtension, TheJobQueueTakesCopiesAfterTheirSourceAndDropsDeletedRows)
{
    Compile run(3, 4);
    KComPtr<CKRTExtendMatrix> x(new CKRTExtendMatrix(run.design));
    CKRTExtendCell *a = x->extCell(1, 1), *b = x->extCell(1, 2), *c = x->extCell(1, 3), *d = x->extCell(2, 3);
    CKRTCellJobQueue q;
    q.addJob(a);
    q.addJob(b);
    q.addCopy(a, c);
    q.addCopy(c, d);
    EXPECT_EQ(q.count(), 4);
    EXPECT_EQ(q.takeNext(), a);
    // Row 3 goes: c and the copy hanging on it leave with it.
    q.removeJobsInRow(3);
    EXPECT_EQ(q.count(), 1);
    EXPECT_EQ(q.takeNext(), b);
    EXPECT_EQ(q.takeNext(), nullptr);
    EXPECT_EQ(q.count(), 0);
    // A copy whose source is already done is still taken.
    CKRTCellJobQueue late;
    late.addJob(a);
    EXPECT_EQ(late.takeNext(), a);
    late.addCopy(a, b);
    EXPECT_EQ(late.takeNext(), b);
}

TEST(ReportExtension, AnErrorWhileExtendingNamesTheCellAndItsDesignCell)
{
    // More instances than a grid may have rows.
    Compile run(3, 3);
    run.set("A1", "Orders.ID[]");
    run.set("A2", "Lines.Qty[]");
    run.at("A2")->setDesignLeftMasterCell(QStringLiteral("A1"));
    run.at("A2")->exprOptionObj()->setExpr(cotLeastExtendCount, QStringLiteral("'2000000'"));
    const QString raised = run.translate();
    EXPECT_TRUE(raised.startsWith(QString::fromUtf8("Extend Cell A2, Design Cell A2:扩展错误:"))) << raised.toStdString();
    EXPECT_TRUE(raised.endsWith(QStringLiteral(" "))) << raised.toStdString();
    EXPECT_FALSE(run.grid);
}

// Sets the cancel flag at the first progress report of extension.
struct Canceller : krtcompilefixture::Progress {
    void progress(QString message, int32_t, int32_t, bool) override
    {
        if (message.startsWith(QString::fromUtf8("扩展单元格")))
            krtrun::setTranslatorCanceled(true);
    }
};

TEST(ReportExtension, CancellingDuringExtensionGivesNoGrid)
{
    Compile run(3, 3);
    run.set("A1", "Orders.ID[]");
    run.set("B1", "Orders.City");
    Canceller cancel;
    CKRTTranslator t(run.store, run.parameters, nullptr);
    t.progressSink = &cancel;
    t.compile(run.design, false);
    KComPtr<CKRTExtendMatrix> x = t.extend(run.design);
    const bool canceled = krtrun::translatorCanceled();
    krtrun::setTranslatorCanceled(false);
    EXPECT_TRUE(canceled);
    EXPECT_FALSE(x);
    // The next run is not affected.
    EXPECT_EQ(run.translate(), QString());
    EXPECT_EQ(run.grid->rowCount(), 6);
}

} // namespace krtcellextender_test
