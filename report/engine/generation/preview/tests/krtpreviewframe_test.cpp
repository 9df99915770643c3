// The body grid of a built page as its paper paints it: every line of the grid once, the outer
// frame on the grid's own edges, nothing outside them.
#include "ikrtdata.h"
#include "ikrtengine.h"
#include "ikrttemplate.h"
#include "krtcomptr.h"
#include "krtmemorydatasource.h"
#include "krtpreviewtestkit.h"
#include "krtwrappers.h"
#include "lib/klibraryloader.h"
#include <QLibrary>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace krtpreviewframe_test {

using namespace krtpreviewtestkit;

IKRTEngine *frameEngine()
{
    app();
    return loadedEngine();
}

// A table of `columns` data columns (the grid's columns 0 and 1 are the line column and the
// table's own column, both empty), a header row and one row per record, every text empty so that only lines are dark. Column widths and
// row heights are the template's defaults; the outer rim and the frame keep the defaults too.
QString emptyTableXml(int columns)
{
    const int gridColumns = columns + 2;
    QString cells;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < gridColumns; ++c) {
            QString value;
            if (r == 2 && c >= 2)
                value = QStringLiteral("Items.F%1").arg(c - 1);
            cells += QStringLiteral("<Cell Col=\"%1\" Row=\"%2\" DataType=\"1\" Value=\"%3\"/>").arg(c).arg(r).arg(value);
        }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Report EngineVersion=\"4.1.0\" Version=\"1.0.0\">"
                          "<Pages><PageHeader DisplayType=\"0\"/><PageFooter DisplayType=\"0\"/></Pages>"
                          "<Detail><Grid ColCount=\"%1\" RowCount=\"3\" ReportItemType=\"Table\"><Cells>%2</Cells><Regions>"
                          "<TableRegion Name=\"Items\" DataSourceName=\"Items\" ColCount=\"%1\" RowCount=\"1\" AutoTree=\"False\">"
                          "<TableHeader RowCount=\"1\"/></TableRegion></Regions></Grid></Detail><Option NumericAutoWrap=\"False\"/>"
                          "<PageSetting PaperWidth=\"2100\" PaperHeight=\"2968\" PageMarginBottom=\"150\" PageMarginLeft=\"150\" "
                          "PageMarginRight=\"150\" PageMarginTop=\"150\" PaperNum=\"9\"/></Report>")
        .arg(gridColumns)
        .arg(cells);
}

struct LineRun {
    int from, to;
};

// The runs of dark pixels met along a row (or a column) of the image, from `from` to `to`.
std::vector<LineRun> darkRuns(const QImage &image, bool alongRow, int at, int from, int to)
{
    std::vector<LineRun> runs;
    for (int i = from; i <= to; ++i) {
        const bool dark = isDark(alongRow ? image.pixel(i, at) : image.pixel(at, i));
        if (!dark)
            continue;
        if (!runs.empty() && runs.back().to == i - 1)
            runs.back().to = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

TEST(ReportPaperFrame, TheBodyGridsLinesAreEachDrawnOnceAndNothingOutsideIt)
{
    // With five columns and four records the old fault left a gap of four pixels at the right
    // and of four at the bottom between the last grid line and the frame.
    const int columns = 5, records = 4;
    ASSERT_NE(frameEngine(), nullptr);
    KComPtr<IKRTMetaData> meta(frameEngine()->createMetaData(ritTable));
    KComPtr<IKRTDataStore> store(frameEngine()->createDataStore());
    KComPtr<IKRTParameters> params(frameEngine()->createParameters());
    KComPtr<IKRTPageContainer> container(frameEngine()->createPageContainer());
    KComPtr<IKRTPageBuilder> builder(frameEngine()->createPageBuilder());
    meta->setXML(emptyTableXml(columns));
    auto *items = new KRTMemoryDataSource(QStringLiteral("Items"));
    for (int c = 1; c <= columns; ++c)
        items->addField(QStringLiteral("F%1").arg(c), rfkData, rdtString);
    for (int r = 0; r < records; ++r)
        items->addRecord(QVariantList(QVector<QVariant>(columns, QString()).toList()));
    store->add(items, QString(), QString());
    items->Release();
    builder->setMetaData(meta);
    builder->setDataStore(store);
    builder->setParameters(params);
    builder->setPageContainer(container);
    ASSERT_TRUE(builder->execute(nullptr));
    ASSERT_EQ(container->pageCount(), 1);

    std::unique_ptr<QWidget> host(new QWidget);
    KComPtr<IKRTPreview> preview(frameEngine()->createPreview(quintptr(host.get())));
    KComPtr<IKRTPageContainers>(preview->pageContainers(), true)->add(container);
    preview->preview();
    std::unique_ptr<QWidget> paper(reinterpret_cast<QWidget *>(preview->paper(0)));
    ASSERT_TRUE(paper);
    const QImage page = paper->grab().toImage();
    saveShot(page, "frame-empty-table.png");

    // Where the page builder put the body grid, and how far it reaches.
    KRTPrevMatrix body = KRTPageContainer(static_cast<IKRTPageContainer *>(container)).pages(0).grids(2);
    const int left = body.left(), top = body.top();
    const int width = body.colWidths(1), height = body.rowHeights(1);
    ASSERT_GT(width, 20);
    ASSERT_GT(height, 10);
    // Its extent: a leading line, then every shown column (row) with its one-pixel line.
    int extentX = 1, extentY = 1;
    for (int c = 0; c < body.colCount(); ++c)
        extentX += body.colWidths(c) > 0 ? body.colWidths(c) + 1 : 0;
    for (int r = 0; r < body.rowCount(); ++r)
        extentY += body.rowHeights(r) > 0 ? body.rowHeights(r) + 1 : 0;
    ASSERT_EQ(extentX, 1 + columns * (width + 1));
    ASSERT_EQ(extentY, 1 + (1 + records) * (height + 1));

    // A column through the middle of the first data column: the top edge, a line below the
    // header and each record, the bottom edge; then white down to the page's edge.
    const int downAt = left + width / 2;
    const std::vector<LineRun> across = darkRuns(page, false, downAt, top - 20, page.height() - 20);
    ASSERT_EQ(across.size(), size_t(1 + records + 1)) << "lines met going down at x " << downAt;
    // A row through the middle of the header row: the left edge, a line after each column but
    // the last, the right edge; then white to the page's edge.
    const int rowAt = (across[0].to + across[1].from) / 2;
    const std::vector<LineRun> along = darkRuns(page, true, rowAt, left - 20, page.width() - 20);
    ASSERT_EQ(along.size(), size_t(1 + columns)) << "lines met going right at y " << rowAt;

    // Every column and row takes its size and a one-pixel line, as the builder laid them out;
    // the outer frame lies on the last of those lines, within the grid's own extent.
    for (size_t i = 1; i + 1 < along.size(); ++i)
        EXPECT_EQ(along[i].from, left + int(i) * (width + 1)) << "line after column " << i;
    for (size_t i = 1; i + 1 < across.size(); ++i)
        EXPECT_EQ(across[i].from, top + int(i) * (height + 1)) << "line below row " << i;
    EXPECT_LE(along.back().to, left + extentX - 1);
    EXPECT_GE(along.back().from, left + extentX - 4);
    EXPECT_LE(across.back().to, top + extentY - 1);
    EXPECT_GE(across.back().from, top + extentY - 4);
}

} // namespace krtpreviewframe_test
