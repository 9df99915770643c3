// The preview as a host shows it: made by the engine library under the host's window on a real
// X server, fed a page file, paged and zoomed, and read back from the server's screen.
#include "ikrtengine.h"
#include "ktestsupport.h"
#include "krtcomptr.h"
#include "krtpreviewevents.h"
#include "krtpreviewtestkit.h"
#include "lib/klibraryloader.h"
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace krtpreviewxvfb_test {

using namespace krtpreviewtestkit;

IKRTEngine *engine()
{
    return loadedEngine();
}

struct Pages : IKRTNotifyEvent {
    int calls = 0;
    void notify(quintptr) override { ++calls; }
};

int whitePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += image.pixel(x, y) == qRgb(255, 255, 255);
    return n;
}

TEST(ReportPreviewXvfb, ThePreviewShowsPagedPagesInAWindowOfTheXServer)
{
    app();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test runs on the X server it starts";
    ASSERT_NE(engine(), nullptr);

    // Three pages written as a page file and read by the engine's own container.
    QTemporaryDir dir;
    const QString file = dir.filePath("orders.krp");
    {
        Container made;
        for (int p = 0; p < 3; ++p) {
            CKRTPrevMatrix *g = addGrid(addPage(made.p), 3, 4, 160, 28);
            g->setLeft(100);
            g->setTop(100);
            g->cellAt(1, 1)->setValue(QString::fromUtf8("第%1页").arg(p + 1));
            g->cellAt(2, 2)->setValue("12.50");
        }
        made->saveToFile(file, KRTFileFormat(0));
    }
    IKRTPageContainer *container = engine()->createPageContainer();
    container->AddRef();
    container->loadFromFile(file);
    ASSERT_EQ(container->pageCount(), 3);

    QWidget window;
    window.setWindowTitle(QStringLiteral("ReportPreviewXvfb"));
    window.resize(1000, 800);
    IKRTPreview *preview = engine()->createPreview(quintptr(&window));
    ASSERT_NE(preview, nullptr);
    preview->AddRef();
    auto *widget = reinterpret_cast<QWidget *>(preview->toWidget());
    ASSERT_EQ(widget->parentWidget(), &window);
    widget->resize(window.size());
    Pages pages;
    preview->setOnPageChanged(&pages);
    KComPtr<IKRTPageContainers>(preview->pageContainers(), true)->add(container);
    preview->preview();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));

    preview->zoom(KRTZoomType(3));
    EXPECT_EQ(preview->scale(), (1000 - 50) * 100 / 797);
    preview->setScale(50);
    preview->pageNext();
    EXPECT_EQ(preview->pageIndex(), 1);
    EXPECT_GE(pages.calls, 2);
    // The X server shows the page once the window has painted it: waited for on the screen.
    QImage screen;
    EXPECT_TRUE(ktest::waitFor([&] {
        screen = window.screen()->grabWindow(window.winId()).toImage();
        return whitePixels(screen) > 30000;
    }));
    const QString shots = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!shots.isEmpty())
        screen.save(QDir(shots).filePath("preview-xvfb.png"));
    ASSERT_EQ(screen.size(), QSize(1000, 800));
    // The paper at 50 % is white on the scroll area's grey.
    EXPECT_GT(whitePixels(screen), 30000);
    EXPECT_LT(whitePixels(screen), 200000 - 20000);

    preview->setOnPageChanged(nullptr);
    preview->Release();
    container->Release();
}

} // namespace krtpreviewxvfb_test
