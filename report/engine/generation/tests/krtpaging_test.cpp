// Paging an extended matrix: rows fitted into pages, breaks, page headers by display type,
// a single page row, fill rows, page totals, progress, and the calculation thread giving the
// same pages as a calculation done before paging.
#include "krtattribs.h"
#include "krtcellformat.h"
#include "krtorderslinesreport.h"
#include "krtpagingfixture.h"
#include "krtprevformat.h"
#include <QByteArray>

namespace krtpaging_test {

using namespace krtpagingfixture;

// Builds what firstColumn() returns for a page: an empty text for title row 0, then the texts that
// extend() wrote. rowsOf(26, 30) gives six entries, "" and r26c1 to r30c1; with from above to,
// just the "" is left.
QStringList rowsOf(int from, int to)
{
    QStringList out{QString()};
    for (int r = from; r <= to; ++r)
        out << QStringLiteral("r%1c1").arg(r);
    return out;
}

// One row means row 0 alone, which the fixture makes a fixed title row, so there is no data row to
// page. The run still has to succeed and give a page with its bands in place.
TEST(ReportPaging, OnlyRowZeroStillMakesOnePageRowWithHeaderAndFooter)
{
    // Declared before the report so that its hooks stay in place until the report is destroyed.
    // The constructor replaces the global compiler hooks; the destructor restores them and clears
    // the cancel flag, so one test leaves nothing behind for the next.
    MirrorCompiler compiler;
    Report report(3, 1);
    report.meta->pageBandsObj()->headerObj()->setDisplayType(pdtSame);
    report.meta->pageBandsObj()->footerObj()->setDisplayType(pdtSame);
    EXPECT_TRUE(report.run(report.extend()));
    ASSERT_EQ(report.pages(), 1);
    // With one page row the grids come as header 0, footer 1, body 2. The other tests rely on this
    // order when they read the body with grid(k, 2).
    ASSERT_EQ(report.container->pageAt(0)->gridCount(), 3);
    CKRTPrevMatrix *header = report.grid(0, 0);
    CKRTPrevMatrix *footer = report.grid(0, 1);
    EXPECT_EQ(header->rowCount(), 2);
    EXPECT_EQ(footer->rowCount(), 2);
    // Not even the title row is copied when no data row follows it.
    EXPECT_EQ(report.grid(0, 2)->rowCount(), 0);
    // The footer sits on the bottom of the printable area, the body under the header.
    EXPECT_EQ(footer->top(), 480 - footer->totalSize(1));
    EXPECT_EQ(report.grid(0, 2)->top(), header->totalSize(1));
}

TEST(ReportPaging, RowsFillPagesAndBreaksEndThem)
{
    // 25 rows of 18 pixels fit on a page of 480.
    const struct {
        const char *name;
        int rows;
        int tallRow;     // a row of 600 pixels, or 0
        int breakAfter;  // a page break after this row, or 0
        int hiddenRow;   // a hidden row, or 0
        // Expected firstColumn() of each page's body. An empty list means a body grid with no rows
        // at all, while a list starting with "" has the title row, which is repeated on each page
        // that shows data.
        QList<QStringList> pages;
    } cases[] = {
        {"two pages", 30, 0, 0, 0, {rowsOf(1, 25), rowsOf(26, 30)}},
        // The tall row ends even an empty page row and goes on the next without a second test.
        {"a row taller than the page", 3, 1, 0, 0, {{}, rowsOf(1, 1), rowsOf(2, 3)}},
        {"a break after the last row", 3, 0, 3, 0, {rowsOf(1, 3)}},
        {"a break in the middle", 4, 0, 2, 0, {rowsOf(1, 2), rowsOf(3, 4)}},
        {"a hidden row", 3, 0, 0, 2, {QStringList{QString(), "r1c1", "r3c1"}}},
    };
    for (const auto &c : cases) {
        MirrorCompiler compiler;
        Report report(3, c.rows + 1);
        // The height goes on the design grid and so has to be set before extend() builds the
        // matrix. The break and the hidden row below are set on the finished matrix instead.
        if (c.tallRow)
            report.body()->setRowHeights(c.tallRow, 600);
        KComPtr<CKRTExtendMatrix> m = report.extend();
        if (c.breakAfter)
            m->setRowPageBreaks(c.breakAfter, true);
        if (c.hiddenRow)
            m->setRowVisibles(c.hiddenRow, false);
        EXPECT_TRUE(report.run(m)) << c.name;
        QList<QStringList> pages;
        for (int k = 0; k < report.pages(); ++k)
            pages << firstColumn(report.grid(k, 2));
        EXPECT_EQ(pages, c.pages) << c.name;
    }
}

// Thirty data rows make two pages, enough to tell the display types apart. Each of the five header
// bands carries its own text, so the text found on a page shows which band was chosen.
TEST(ReportPaging, PageHeadersFollowTheDisplayType)
{
    // The position is the band type handed to header(t), so the order of these names matters.
    const char *names[] = {"SamePage", "OddPage", "EvenPage", "FirstPage", "OthersPage"};
    // Pages count from 0 here: with pdtOddEven the first page takes the even band and the second
    // the odd one. pdtFirstOnly is expected to show the first-page band on the second page too.
    const struct {
        KRTPageDisplayType type;
        const char *first;
        const char *second;
    } cases[] = {
        {pdtNone, "", ""},
        {pdtSame, "SamePage", "SamePage"},
        {pdtOddEven, "EvenPage", "OddPage"},
        {pdtFirstOthers, "FirstPage", "OthersPage"},
        {pdtFirstOnly, "FirstPage", "FirstPage"},
    };
    for (const auto &c : cases) {
        MirrorCompiler compiler;
        Report report(3, 31);
        for (int t = 0; t < 5; ++t)
            report.header(t)->designCellObj(1, 1)->setValueExpr(QString::fromLatin1(names[t]));
        report.meta->pageBandsObj()->headerObj()->setDisplayType(c.type);
        EXPECT_TRUE(report.run(report.extend()));
        ASSERT_EQ(report.pages(), 2) << c.type;
        for (int k = 0; k < 2; ++k) {
            CKRTPrevMatrix *header = report.grid(k, 0);
            // With pdtNone there is no row 1 to read, so a header of fewer than two rows counts as
            // an empty text.
            const QString shown = header->rowCount() > 1 ? header->cellAt(1, 1)->value() : QString();
            EXPECT_EQ(shown, QString::fromLatin1(k == 0 ? c.first : c.second)) << c.type << " page " << k;
        }
    }
}

TEST(ReportPaging, WithoutVerticalDivisionOnlyTheFirstPageRowIsMadeAndNotPlaced)
{
    MirrorCompiler compiler;
    // Sixty data rows would need three pages at 25 rows each, so a single page shows that paging
    // stopped after the first page row.
    Report report(3, 61);
    report.setting()->setTopMargin(254);
    // The paper grows by the same 254 as the top margin, which keeps the printable height at 480
    // pixels and the count at 25 rows.
    report.setting()->setPaperHeight(1270 + 254);
    report.option(otVertDivide)->setAsBoolean(false);
    EXPECT_TRUE(report.run(report.extend()));
    ASSERT_EQ(report.pages(), 1);
    EXPECT_EQ(firstColumn(report.grid(0, 2)), rowsOf(1, 25));
    // Placing would have moved it down by the top margin of 96 pixels.
    EXPECT_EQ(report.grid(0, 2)->top(), report.grid(0, 0)->totalSize(1));
}

TEST(ReportPaging, FullPaperFillsThePageWithEmptyRows)
{
    // A row takes one pixel more than its height. In the second case three rows of 31 leave 476 -
    // 93 = 383, room for 12 more of 31; in the third 419 holds 10 rows of 41. Without useDefault
    // the fill rows are as high as the data rows, and defaultHeight has no effect.
    const struct {
        bool useDefault;
        int defaultHeight;
        int rowHeight;
        int fillRows;
        int fillHeight;
    } cases[] = {
        // 476 - 3 rows of 19 leaves 419: 22 rows of 18 and 1 pixel over.
        {true, 18, 18, 22, 18},
        {false, 40, 30, 12, 30},
        {true, 40, 18, 10, 40},
    };
    for (const auto &c : cases) {
        MirrorCompiler compiler;
        Report report(3, 4);
        for (int r = 1; r < 4; ++r)
            report.body()->setRowHeights(r, c.rowHeight);
        report.option(otFullPaper)->setAsBoolean(true);
        // Attribute 0 holds the default row height, and attribute 1 says whether fill rows use it.
        report.builder->attribsObj()->setIntValue(0, c.defaultHeight);
        report.builder->attribsObj()->setBoolValue(1, c.useDefault);
        EXPECT_TRUE(report.run(report.extend()));
        ASSERT_EQ(report.pages(), 1);
        CKRTPrevMatrix *body = report.grid(0, 2);
        // The 4 stands for the title row and three data rows, so row 4 is the first fill row.
        ASSERT_EQ(body->rowCount(), 4 + c.fillRows) << c.defaultHeight;
        EXPECT_EQ(body->rowHeights(4), c.fillHeight);
        EXPECT_EQ(body->cellAt(1, 4)->value(), QString());
        // The body never runs past the printable height.
        EXPECT_LE(body->top() + body->totalSize(1), 480 - 1) << c.defaultHeight;
    }
}

TEST(ReportPaging, PageTotalRowsCloseEveryPageAndReserveTheirHeight)
{
    MirrorCompiler compiler;
    // Rows 1..40 are data, row 41 totals them.
    Report report(3, 42);
    report.body()->setRowType(41, rtPageTotal);
    // The total row is linked to each data row it closes.
    for (int r = 1; r <= 40; ++r)
        report.body()->designRowObj(41)->linkedRows << report.body()->designRowObj(r);
    // The inner quotes make this a string literal in the expression. As the expression is not
    // empty, extend() leaves the cell without its usual "r41c1" text.
    report.body()->designCellObj(1, 41)->setValueExpr(QStringLiteral("'total'"));
    report.body()->designCellObj(1, 41)->determineDataType();
    KComPtr<CKRTExtendMatrix> m = report.extend();
    // Has to come after the expressions are set, because bind() reaches just the cells that
    // already have a parser, and before the run, which evaluates the total against this matrix.
    report.bind(m);
    // The compiler hides page-total rows in the matrix.
    m->setRowVisibles(41, false);
    EXPECT_TRUE(report.run(m));
    ASSERT_EQ(report.pages(), 2);
    // Without a total 25 rows would fit. Keeping room for it leaves 24, so the second page starts
    // at row 25.
    QStringList first = rowsOf(1, 24);
    first << QStringLiteral("total");
    QStringList second = rowsOf(25, 40);
    second << QStringLiteral("total");
    EXPECT_EQ(firstColumn(report.grid(0, 2)), first);
    EXPECT_EQ(firstColumn(report.grid(1, 2)), second);
    // Row 25 of the page is the total: title row 0, 24 data rows, then the total.
    EXPECT_EQ(report.grid(0, 2)->rowHeights(25), 18);
}

TEST(ReportPaging, ProgressComesAtTheFirstPageRowAndEveryHundredPages)
{
    MirrorCompiler compiler;
    Report report(3, 206);
    // A height of 106 is about 40 pixels (106 * 96 / 254), which takes one data row, so 205 data
    // rows give 205 pages and paging reports at 0, 100 and 200.
    report.paper(2540, 106, 0);
    ProgressLog log;
    report.builder->setOnProgress(&log);
    EXPECT_TRUE(report.run(report.extend()));
    EXPECT_EQ(report.pages(), 205);
    EXPECT_EQ(log.texts, (QStringList{QString::fromUtf8("扩展页眉页脚..."), QString::fromUtf8("正在分页预览[0]..."),
                                      QString::fromUtf8("正在分页预览[100]..."), QString::fromUtf8("正在分页预览[200]..."),
                                      QString::fromUtf8("计算页眉页脚..."), QString::fromUtf8("报表完成...")}));
    EXPECT_EQ(log.finals, (QList<bool>{false, false, false, false, false, true}));
    // The row count includes title row 0, so it is one more than the pages.
    EXPECT_EQ(log.lastRows, 206);
    EXPECT_EQ(log.lastPages, 205);
}

// The calculation gives rows formats of their own as paging goes (font size and colour by row,
// through an intermediate format that is dropped again); every result cell must carry its
// extended cell's format at the time it was copied, in black and white when printing black.
TEST(ReportPaging, ResultCellsTakeTheFormatOfTheirCellAsCalculated)
{
    for (const bool black : {false, true}) {
        SCOPED_TRACE(black ? "black" : "colour");
        auto calculate = [](CKRTExtendMatrix *m, int row) {
            for (int c = 1; c < m->colCount(); ++c)
                if (CKRTCellFormat *f = m->extCell(c, row) ? m->extCell(c, row)->formatObj() : nullptr) {
                    f->setFontSize(40 + row % 50);
                    f->setFontColor(0xFF000000u + uint32_t(row % 7) * 0x10 + uint32_t(c));
                    // The last size set is the one that must reach the page. Row 52 first gets 42,
                    // then 8 + 52 % 3 = 9; a result cell showing 42 was copied from the
                    // intermediate format.
                    f->setFontSize(8 + row % 3);
                }
        };
        MirrorCompiler compiler(calculate);
        Report report(4, 120);
        report.option(otPrintBlack)->setAsBoolean(black);
        KComPtr<CKRTExtendMatrix> m = report.extend();
        EXPECT_TRUE(report.run(m));
        ASSERT_GE(report.pages(), 4);
        int checked = 0;
        for (int k = 0; k < report.pages(); ++k) {
            CKRTPrevMatrix *grid = report.grid(k, 2);
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->colCount(); ++c) {
                    auto *source = static_cast<CKRTExtendCell *>(grid->cellAt(c, r)->sourceCell());
                    // Title cells and cells without a source are passed over, as calculate() gives
                    // formats from row 1 and column 1 on.
                    if (!source || !source->designCellObj() || source->row() < 1 || source->col() < 1)
                        continue;
                    CKRTPrevCellFormat want;
                    want.copyValuesFrom(source->format());
                    if (black) {
                        want.setBackColor(0xFFFFFFFFu);
                        want.setFontColor(0xFF000000u);
                    }
                    CKRTPrevCellFormat *got = grid->cellAt(c, r)->format().format();
                    EXPECT_TRUE(got->isEqual(want)) << "page " << k << " row " << r << " col " << c;
                    // Checks the number itself. The comparison above would also hold if the
                    // calculation had never run, since both sides would then carry the untouched
                    // format.
                    EXPECT_EQ(got->fontSize(), 8 + source->row() % 3);
                    ++checked;
                }
        }
        // 119 data rows by 3 data columns. A lost or repeated row, or a cell without its source,
        // changes the count and cannot slip through the skip above.
        EXPECT_EQ(checked, 119 * 3);
    }
}

// Rows 1..250 calculate their cells, row 251 is a page total calculated on every page.
QByteArray pagedBytes(bool threaded)
{
    auto calculate = [](CKRTExtendMatrix *m, int row) {
        for (int c = 1; c < m->colCount(); ++c) {
            CKRTExtendCell *cell = m->extCell(c, row);
            // Column 3 has no expression and keeps the text from extend(); cells marked as
            // assigned are left alone.
            if (cell && !cell->isAssign() && !cell->designCellObj()->valueExpr().isEmpty())
                cell->calcValue(true);
        }
    };
    // A null function leaves the calculateRow hook empty, so the serial run gets no calculation
    // while paging and must do it beforehand.
    MirrorCompiler compiler(threaded ? std::function<void(CKRTExtendMatrix *, int)>(calculate) : nullptr);
    Report report(4, 252);
    for (int r = 1; r <= 250; ++r) {
        report.calculated(1, r, QStringLiteral("@Row"));
        report.calculated(2, r, QStringLiteral("@Row*2+@Col"));
    }
    report.body()->setRowType(251, rtPageTotal);
    for (int r = 1; r <= 250; ++r)
        report.body()->designRowObj(251)->linkedRows << report.body()->designRowObj(r);
    report.calculated(1, 251, QStringLiteral("@Row+1000"));
    KComPtr<CKRTExtendMatrix> m = report.extend();
    report.bind(m);
    m->setRowVisibles(251, false);
    if (!threaded)
        for (int r = 1; r < m->rowCount(); ++r)
            calculate(m, r);
    EXPECT_TRUE(report.run(m));
    // With a total on each page 24 data rows fit: ten pages take 240 and the eleventh the last 10.
    EXPECT_EQ(report.pages(), 11);
    return report.container->fileBytes(ffXML);
}

TEST(ReportPaging, ThreadedRowCalculationMatchesSerial)
{
    const QByteArray serial = pagedBytes(false);
    // Row 251 plus 1000, the value of the total row. It makes sure the serial result was
    // calculated, so that two equally blank reports cannot pass as a match.
    ASSERT_TRUE(serial.contains("1251"));
    EXPECT_EQ(pagedBytes(true), serial);
}

// The Orders/Lines report over 250 orders, its calculation left to the paging thread's
// companion or done whole before paging.
QByteArray ordersLinesBytes(bool threaded)
{
    // No Report is made here, whose constructor would do this, and the fonts used in paging need
    // the application to exist first.
    pagingApp();
    KComPtr<CKRTMetaData> meta(new CKRTMetaData(ritTable));
    meta->setXML(krtfixture::ordersLinesReportXml());
    KComPtr<CKRTDataStore> store(new CKRTDataStore);
    krtfixture::fillOrdersLines(store, 250);
    KComPtr<CKRTParameters> params(new CKRTParameters);
    KComPtr<CKRTPageContainer> container(new CKRTPageContainer);
    KComPtr<CKRTPageBuilder> builder(new CKRTPageBuilder);
    builder->setMetaData(static_cast<IKRTMetaData2 *>(meta));
    builder->setDataStore(store);
    builder->setParameters(params);
    builder->setPageContainer(container);
    if (threaded) {
        // Given no matrix, the builder extends the template itself during the run; the other
        // branch extends first and hands the finished matrix over. No MirrorCompiler is in place
        // here, so the hooks are the ones installed outside the fixture.
        EXPECT_TRUE(builder->execute(nullptr));
    } else {
        IKRTExtendMatrix *out = nullptr;
        builder->extend(&out);
        KComPtr<IKRTExtendMatrix> whole(out);
        EXPECT_TRUE(builder->execute(whole));
    }
    EXPECT_EQ(container->pageCount(), 11);
    return container->fileBytes(ffXML);
}

TEST(ReportPaging, ThreadedRunMatchesSerial)
{
    const QByteArray serial = ordersLinesBytes(false);
    // Looks for a known value in the serial output before comparing, since two empty reports would
    // be equal as well.
    ASSERT_TRUE(serial.contains("3105"));
    EXPECT_EQ(ordersLinesBytes(true), serial);
}

} // namespace krtpaging_test
