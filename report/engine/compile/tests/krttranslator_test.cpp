// The compiler: its passes over the design grid, the plan of list cells, its errors, and the
// template it leaves behind.
#include "krtbands.h"
#include "krtreportitem.h"
#include "krtcompilefixture.h"
#include "krtextendmatrix.h"
#include "krtmetadata.h"
#include "krtregions.h"
#include <gtest/gtest.h>

namespace krttranslator_test {

using krtcompilefixture::Compile;

// The notations of the plan, first to extend first.
QStringList planOf(Compile &run)
{
    CKRTTranslator t(run.store, run.parameters, nullptr);
    t.compile(run.design, false);
    KComPtr<CKRTExtendMatrix> x(new CKRTExtendMatrix(run.design));
    t.buildCompilePlan(x);
    QStringList out;
    for (CKRTExtendCell *c : t.compilePlan())
        out << c->notation();
    return out;
}

TEST(ReportCompiler, AGridWithoutColumnsCompilesToNothing)
{
    Compile run(0, 3);
    CKRTTranslator t(run.store, run.parameters, nullptr);
    EXPECT_EQ(t.compile(run.design, true), 0);
    EXPECT_FALSE(t.extend(run.design));
    Compile none(3, 0);
    EXPECT_EQ(CKRTTranslator(none.store, none.parameters, nullptr).compile(none.design, false), 0);
}

TEST(ReportCompiler, ListCellsComeAfterTheirMastersAndTheCellsTheyName)
{
    Compile run(4, 3);
    // A1 hangs on A2; C1 reads the list of B2: both come later although they stand higher.
    run.set("A1", "Lines.Qty[]");
    run.at("A1")->setDesignLeftMasterCell(QStringLiteral("A2"));
    run.set("A2", "Orders.ID[]");
    run.set("C1", "B2[]");
    run.set("B2", "Orders.City[]");
    const QStringList plan = planOf(run);
    ASSERT_EQ(plan.size(), 4) << plan.join(",").toStdString();
    EXPECT_LT(plan.indexOf("A2"), plan.indexOf("A1"));
    EXPECT_LT(plan.indexOf("B2"), plan.indexOf("C1"));
}

TEST(ReportCompiler, OnlyOneLevelOfPlainMastersIsFollowed)
{
    Compile run(6, 4);
    // A2 lists orders and hangs on E1. B2 is plain under A2, C2 plain under B2. D3 reads B2
    // and so comes after A2; E1 reads C2, two plain masters away from A2, and gets no edge
    // from it (one would close a cycle with A2's own master).
    run.set("A2", "Orders.ID[]");
    run.at("A2")->setDesignLeftMasterCell(QStringLiteral("E1"));
    run.set("B2", "1");
    run.set("C2", "2");
    run.at("C2")->setDesignLeftMasterCell(QStringLiteral("B2"));
    run.set("D3", "B2[]");
    run.set("E1", "C2[]");
    QStringList plan;
    EXPECT_EQ(krtcompilefixture::raisedBy([&] { plan = planOf(run); }), QStringLiteral("<nothing raised>"));
    EXPECT_LT(plan.indexOf("E1"), plan.indexOf("A2")) << plan.join(",").toStdString();
    EXPECT_LT(plan.indexOf("A2"), plan.indexOf("D3")) << plan.join(",").toStdString();
}

TEST(ReportCompiler, CyclesAndEmptyReferencesAreReportedAndNothingIsExtended)
{
    const struct {
        const char *at, *expr, *master;
        const char *want;
    } cases[] = {
        // C2 is covered by B2's merge: no extended cell answers it.
        {"B1", "C2+1", "", "单元格[B1]表达式错误，单元格[C2]为空不能引用"},
    };
    for (const auto &c : cases) {
        Compile run(4, 3);
        run.set("A1", "Orders.ID[]");
        if (*c.master)
            run.at("A1")->setDesignLeftMasterCell(QString::fromLatin1(c.master));
        run.design->merge(2, 2, 3, 2);
        run.set(c.at, c.expr);
        const QString raised = run.translate();
        EXPECT_TRUE(raised.contains(QString::fromUtf8(c.want))) << raised.toStdString();
        EXPECT_FALSE(run.grid);
    }
    // A2 hangs on B1, and B1 lists A2: the cycle names one of them.
    Compile run(4, 3);
    run.set("A2", "Orders.ID[]");
    run.at("A2")->setDesignLeftMasterCell(QStringLiteral("B1"));
    run.set("B1", "A2[]");
    const QString raised = run.translate();
    EXPECT_TRUE(raised == QString::fromUtf8("Cell A2:主格循环引用") || raised == QString::fromUtf8("Cell B1:主格循环引用"))
        << raised.toStdString();
}

TEST(ReportCompiler, LateCellsAreFoundInEitherCase)
{
    const struct {
        const char *value, *display;
        bool late;
    } cases[] = {
        {"@number+1", "", true},
        {"@Number", "", true},
        {"Number", "", false},
        {"1", "@行可见", true},
        {"childrows", "", true},
        {"@TreeTotal_C3", "", true},
        {"Orders.City", "", false},
    };
    for (const auto &c : cases) {
        Compile run(2, 2);
        run.set("A1", c.value);
        run.at("A1")->setDisplayValueExpr(QString::fromUtf8(c.display));
        EXPECT_EQ(krtNeedsLateCalculation(run.at("A1")), c.late) << c.value << " " << c.display;
    }
    // The compiler marks the cell and itself.
    Compile run(3, 2);
    run.set("A1", "Orders.ID[]");
    run.set("B1", "@Number");
    CKRTTranslator t(run.store, run.parameters, nullptr);
    t.compile(run.design, false);
    EXPECT_TRUE(run.at("B1")->lateCalculation);
    EXPECT_FALSE(run.at("A1")->lateCalculation);
    EXPECT_TRUE(t.hasLateCells());
}

// A table's list serial number counts its records from 1 whichever name the expression calls it
// by: the Chinese one a user types, or the identifier the expression editor inserts and a saved
// template holds.
TEST(ReportCompiler, TheListSerialNumberCountsUnderEitherName)
{
    for (const char *serial : {"@列表序号", "@TableNumber", "@tablenumber", "@列表序号+10"}) {
        SCOPED_TRACE(serial);
        Compile run(4, 3, true);
        auto *orders = new CKRTTableRegion;
        orders->name = orders->dataSourceName = QStringLiteral("Orders");
        orders->autoTree = false;
        for (CKRTAttachRegion *part : {static_cast<CKRTAttachRegion *>(orders->tableFooter()),
                                       static_cast<CKRTAttachRegion *>(orders->pageTotal()),
                                       static_cast<CKRTAttachRegion *>(orders->pageBreak())})
            part->visible = false;
        run.table()->addRegion(orders);
        run.table()->layoutRegions();
        run.set("B1", "'No'");
        run.set("C1", "'Order'");
        run.set("B2", serial);
        run.set("C2", "Orders.ID");
        ASSERT_EQ(run.translate(), QString());
        // The fixture's four orders in their key order, under the heading, numbered 1 to 4
        // (11 to 14 with the 10 added).
        const int offset = QByteArray(serial).endsWith("+10") ? 10 : 0;
        QStringList want{QStringLiteral("No|Order")};
        for (int i = 1; i <= 4; ++i)
            want << QStringLiteral("%1|%2").arg(i + offset).arg(i);
        EXPECT_EQ(run.rowsOf(2, 3), want);
    }
}

TEST(ReportCompiler, ProgressTexts)
{
    Compile run(3, 2);
    run.set("A1", "Orders.ID[]");
    ASSERT_EQ(run.translate(), QString());
    ASSERT_GE(run.progress.texts.size(), 2);
    EXPECT_EQ(run.progress.texts[0], QString::fromUtf8("编译报表..."));
    EXPECT_TRUE(run.progress.texts.contains(QString::fromUtf8("生成编译计划...")));
}

// A table template over Orders as the engine keeps it, with one broken detail cell.
struct TableTemplate {
    KComPtr<CKRTMetaData> meta{new CKRTMetaData(1)};
    Compile run{1, 1};
    CKRTDesignMatrix *grid = nullptr;
    TableTemplate()
    {
        grid = dynamic_cast<CKRTBand *>(meta->detailBand())->designMatrixObj();
        grid->setColCount(5);
        grid->setRowCount(4);
        auto *orders = new CKRTTableRegion;
        orders->name = orders->dataSourceName = QStringLiteral("Orders");
        orders->autoTree = false;
        for (CKRTAttachRegion *part : {static_cast<CKRTAttachRegion *>(orders->tableHeader()),
                                       static_cast<CKRTAttachRegion *>(orders->tableFooter()),
                                       static_cast<CKRTAttachRegion *>(orders->pageTotal())})
            part->visible = false;
        orders->pageFeedStyle = 1;
        orders->rowCountEachPage = 2;
        auto *table = dynamic_cast<CKRTTableDesignMatrix *>(grid);
        table->addRegion(orders);
        table->layoutRegions();
        grid->designCellByNotation(QStringLiteral("B1"))->setValueExpr(QStringLiteral("Orders.City"));
    }
    QString translate()
    {
        CKRTTranslator t(run.store, run.parameters, meta);
        KComPtr<CKRTExtendMatrix> out;
        const QString raised = krtcompilefixture::raisedBy([&] { t.translate(grid, out); });
        return raised;
    }
};

TEST(ReportCompiler, AFailedRunLeavesTheTemplateAsLoaded)
{
    const struct {
        const char *at, *expr, *want;
    } cases[] = {
        {"C1", "B9+1", "B9"},
        {"C1", "Nope.City", "Nope"},
        {"C1", "C2[]", "主格循环引用"},
        // The merged position C3 has no extended cell: the failure comes after the formats
        // and the merge direction were written into the design cells.
        {"C1", "C3+1", "为空不能引用"},
    };
    for (const auto &c : cases) {
        TableTemplate t;
        t.grid->merge(2, 3, 3, 3);
        CKRTDesignCell *b1 = t.grid->designCellByNotation(QStringLiteral("B1"));
        b1->exprFormatObj()->setExpr(ftFontSize, QStringLiteral("30"));
        b1->exprFormatObj()->setExpr(ftFontName, QStringLiteral("'Serif'"));
        b1->exprFormatObj()->setExpr(ftCellStyle, QStringLiteral("2"));
        b1->exprOptionObj()->setExpr(cotContentMergeDirection, QStringLiteral("1"));
        t.grid->designCellByNotation(QString::fromLatin1(c.at))->setValueExpr(QString::fromLatin1(c.expr));
        if (QString::fromLatin1(c.expr) == QStringLiteral("C2[]")) {
            // C2 lists C1's cells and C1 hangs on it.
            t.grid->designCellByNotation(QStringLiteral("C1"))->setValueExpr(QStringLiteral("Orders.ID[]"));
            t.grid->designCellByNotation(QStringLiteral("C1"))->setDesignLeftMasterCell(QStringLiteral("C2"));
            t.grid->designCellByNotation(QStringLiteral("C2"))->setValueExpr(QStringLiteral("C1[]"));
        }
        const QString before = t.meta->xML();
        const QString raised = t.translate();
        EXPECT_TRUE(raised.contains(QString::fromUtf8(c.want))) << raised.toStdString();
        EXPECT_EQ(t.meta->xML(), before) << c.expr;
        for (int r = 0; r < t.grid->rowCount(); ++r)
            EXPECT_EQ(t.grid->designCellObj(1, r)->valueExpr(), QString()) << r;
    }
    // And a run that succeeds leaves it the same way.
    TableTemplate ok;
    const QString before = ok.meta->xML();
    EXPECT_EQ(ok.translate(), QStringLiteral("<nothing raised>"));
    EXPECT_EQ(ok.meta->xML(), before);
}

} // namespace krttranslator_test
