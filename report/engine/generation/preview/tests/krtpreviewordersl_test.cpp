// The Orders/Lines report as a host previews it: run by the engine library's page builder,
// handed to the preview the engine makes under the host's window, paged, zoomed, shown two up
// and printed, compared with reviewed golden pictures.
#include "ikrtdata.h"
#include "ikrtengine.h"
#include "ikrttemplate.h"
#include "krtcomptr.h"
#include "krtorderslinesreport.h"
#include "krtpreviewtestkit.h"
#include "lib/klibraryloader.h"
#include <QLibrary>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace krtpreviewordersl_test {

using namespace krtpreviewtestkit;

IKRTEngine *engine()
{
    app();
    return loadedEngine();
}

TEST(ReportPreviewOrdersLines, ThePagedReportPagesZoomsAndPrintsAsReviewed)
{
    ASSERT_NE(engine(), nullptr);
    KComPtr<IKRTMetaData> meta(engine()->createMetaData(ritTable));
    KComPtr<IKRTDataStore> store(engine()->createDataStore());
    KComPtr<IKRTParameters> params(engine()->createParameters());
    KComPtr<IKRTPageContainer> container(engine()->createPageContainer());
    KComPtr<IKRTPageBuilder> builder(engine()->createPageBuilder());
    meta->setXML(krtfixture::ordersLinesReportXml());
    krtfixture::fillOrdersLines(store, 250);
    builder->setMetaData(meta);
    builder->setDataStore(store);
    builder->setParameters(params);
    builder->setPageContainer(container);
    ASSERT_TRUE(builder->execute(nullptr));
    ASSERT_EQ(container->pageCount(), 11);

    std::unique_ptr<QWidget> host(new QWidget);
    host->resize(1100, 800);
    KComPtr<IKRTPreview> preview(engine()->createPreview(quintptr(host.get())));
    ASSERT_FALSE(preview.isNull());
    auto *widget = reinterpret_cast<QWidget *>(preview->toWidget());
    ASSERT_EQ(widget->parentWidget(), host.get());
    widget->resize(host->size());
    KComPtr<IKRTPageContainers>(preview->pageContainers(), true)->add(container);
    preview->preview();
    host->show();

    // Paging over the eleven pages.
    EXPECT_TRUE(preview->firstPage());
    preview->pageLast();
    EXPECT_EQ(preview->pageIndex(), 10);
    EXPECT_TRUE(preview->lastPage());
    preview->pagePre();
    EXPECT_EQ(preview->pageIndex(), 9);
    preview->pageFirst();
    EXPECT_EQ(preview->pageIndex(), 0);

    // The first page at 100, off screen as the exporters render it.
    std::unique_ptr<QWidget> paper(reinterpret_cast<QWidget *>(preview->paper(0)));
    ASSERT_TRUE(paper);
    const QImage page = paper->grab().toImage();
    saveShot(page, "orders-paper-100.png");
    expectGolden(page, QStringLiteral("preview_orders_paper_100.png"));
    paper.reset();

    // Fit width, then two pages side by side at half size.
    const int pageWidth = container->pages(0)->setting()->paperWidth() + 3;
    preview->zoom(KRTZoomType(3));
    EXPECT_EQ(preview->scale(), qBound(20, (1100 - 50) * 100 / pageWidth, 200));
    preview->setDoubleDispaly(true);
    preview->setScale(50);
    preview->pageNext();
    EXPECT_EQ(preview->pageIndex(), 2);
    preview->pageFirst();
    const QImage twoUp = widget->grab().toImage();
    saveShot(twoUp, "orders-double-50.png");
    expectGolden(twoUp, QStringLiteral("preview_orders_double_50.png"));

    // Printing page 2 onto the host's painter: the body's frame and its texts.
    QImage sheet(page.size(), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        preview->print(&painter, 1);
    }
    saveShot(sheet, "orders-print-2.png");
    int ink = 0;
    for (int y = 0; y < sheet.height(); ++y)
        ink += darkInRow(sheet, y, 0, sheet.width() - 1);
    EXPECT_GT(ink, 2000);
}

} // namespace krtpreviewordersl_test
