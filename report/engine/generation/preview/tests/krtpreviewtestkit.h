#pragma once
// What the preview tests share: the application (offscreen unless told otherwise, the project's
// CJK font), the report engine from its library, result pages built as the page builder leaves
// them, and pixel probes.
#include "ikrtengine.h"
#include "ktestsupport.h"
#include "krtpagecontainer.h"
#include "krtprevmatrix.h"
#include "krtwidgettestapp.h"
#include "lib/klibraryloader.h"
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QLibrary>
#include <QString>
#include <QVector>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace krtpreviewtestkit {

// Pages are measured at 96 dpi.
inline QApplication &app() { return krtwidgettestapp::app("krtpreview_tests", {{"QT_FONT_DPI", "96"}}); }

using krtwidgettestapp::saveShot;

// The report engine as the programs have it: from its library in the program folder, loaded once.
inline IKRTEngine *loadedEngine()
{
    using GetEngine = int32_t (*)(IKRTEngine **);
    static IKRTEngine *held = [] {
        QString error;
        static std::unique_ptr<QLibrary> lib =
            klib::loadLibrary(klib::programFolder(), QStringLiteral("KRTEngine.dll"), &error);
        EXPECT_TRUE(lib) << qPrintable(error);
        auto get = lib ? reinterpret_cast<GetEngine>(lib->resolve("_GetKRTEngine")) : nullptr;
        IKRTEngine *e = nullptr;
        if (get)
            get(&e);
        return e;
    }();
    return held;
}

// A counted container held for the test.
struct Container {
    CKRTPageContainer *p;
    Container() : p(new CKRTPageContainer) { p->AddRef(); }
    ~Container() { p->Release(); }
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;
    CKRTPageContainer *operator->() const { return p; }
};

// A grid of cols x rows with every cell given a listed format, as the builder leaves it.
inline CKRTPrevMatrix *addGrid(CKRTPage *page, int cols, int rows, int width = 40, int height = 20)
{
    CKRTPrevMatrix *g = page->appendGrid();
    g->setColCount(cols);
    g->setRowCount(rows);
    for (int c = 0; c < cols; ++c)
        g->setColWidths(c, width);
    for (int r = 0; r < rows; ++r)
        g->setRowHeights(r, height);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            g->cellAt(c, r)->format().assign(nullptr);
    return g;
}

// Line widths of one cell: left, top, right, bottom.
inline void setLines(CKRTPrevMatrix *g, int col, int row, int left, int top, int right, int bottom)
{
    CKRTPrevCellFormatAdapter &f = g->cellAt(col, row)->format();
    f.setLeftLineWidth(uint8_t(left));
    f.setTopLineWidth(uint8_t(top));
    f.setRightLineWidth(uint8_t(right));
    f.setBottomLineWidth(uint8_t(bottom));
}

inline CKRTPage *addPage(CKRTPageContainer *c, int paperWidth = 794, int paperHeight = 1122)
{
    CKRTPage *page = c->appendPage();
    page->pageSetting().setPaperWidth(paperWidth);
    page->pageSetting().setPaperHeight(paperHeight);
    return page;
}

// Pages of one grid each holding its page number, for paging.
inline void addNumberedPages(CKRTPageContainer *c, int count)
{
    for (int i = 0; i < count; ++i) {
        CKRTPrevMatrix *g = addGrid(addPage(c), 2, 2);
        g->cellAt(1, 1)->setValue(QString::number(i + 1));
    }
}

// Papers the preview lets go are deleted later.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pixels that may differ from a golden image (font hinting, anti-aliasing of the frame).
inline constexpr int goldenTolerance = 60;

// Compares with tests/fixtures/report/<name> by ImageMagick; KRT_WRITE_GOLDEN=1 writes the
// golden image instead (to be reviewed by eye before it is committed).
inline void expectGolden(const QImage &image, const QString &name)
{
    const QString golden = QStringLiteral(KRT_FIXTURES) + QLatin1Char('/') + name;
    if (qEnvironmentVariableIsSet("KRT_WRITE_GOLDEN")) {
        ASSERT_TRUE(image.save(golden));
        return;
    }
    ASSERT_TRUE(QFileInfo::exists(golden)) << golden.toStdString();
    QTemporaryDir dir;
    const QString actual = dir.filePath(name);
    ASSERT_TRUE(image.save(actual));
    QProcess compare;
    compare.start(QStringLiteral("compare"), {"-metric", "AE", "-fuzz", "3%", golden, actual, "null:"});
    ASSERT_TRUE(compare.waitForFinished(ktest::kEventWaitMs));
    const QString out = QString::fromLocal8Bit(compare.readAllStandardError()).trimmed();
    bool ok = false;
    const double differing = out.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    ASSERT_TRUE(ok) << "compare said: " << out.toStdString();
    EXPECT_LE(differing, goldenTolerance) << name.toStdString() << ": " << differing << " pixels differ";
}

inline bool isDark(QRgb pixel)
{
    return qGray(pixel) < 100;
}

// How many dark pixels a row (or column) of the image has in [from, to].
inline int darkInRow(const QImage &image, int y, int from, int to)
{
    int n = 0;
    for (int x = qMax(0, from); x <= qMin(image.width() - 1, to); ++x)
        n += isDark(image.pixel(x, y));
    return n;
}

inline int darkInColumn(const QImage &image, int x, int from, int to)
{
    int n = 0;
    for (int y = qMax(0, from); y <= qMin(image.height() - 1, to); ++y)
        n += isDark(image.pixel(x, y));
    return n;
}

} // namespace krtpreviewtestkit
