#pragma once
// What the preview tests share: the application (offscreen unless told otherwise, the project's
// CJK font), result pages built as the page builder leaves them, and pixel probes.
#include "krtpagecontainer.h"
#include "krtprevmatrix.h"
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>

namespace krtpreviewtestkit {

inline QApplication &app()
{
    static int argc = 1;
    static char arg0[] = "krtpreview_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *instance = [] {
        qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF);
        qputenv("QT_FONT_DPI", "96");
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

inline void saveShot(const QImage &image, const char *name)
{
    const QString folder = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(QLatin1String(name)));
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
