// The report table over a large expanded matrix (50,000 x 20 cells in a tree of 4 levels, 5,000
// merged areas): setExtendMatrix with the first painted frame, one frame scrolled to the middle
// and expandAll; beside a plain QTableView over a QStandardItemModel with the same texts and
// spans. The matrix answers its cells on the fly, so the kit is what is measured. Outside the
// timing each side's last timed frame is held to the matrix: the rows and columns in view, every
// text they show and the merged areas among them, and the picture: each cell in view shows the
// ink of its text as the view's font draws it alone; and after expandAll every row is open.
#include "krtextendtableview.h"
#include "krtfakes.h"

#include "benchqtapp.h"
#include "benchpicture.h"
#include "benchratio.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 50000;
constexpr int kColumns = 20;
constexpr int kAreas = 5000;

QApplication &app() { return benchqt::widgetApp("bench_krt_tableview_kit"); }

// Areas of 2 x 2 cells every 10 rows, in column pairs that move along (column 0 stays free).
int areaTop(int i) { return i * (kRows / kAreas) + 1; }
int areaLeft(int i) { return 1 + (i * 2) % (kColumns - 2); }

class BenchCell : public KRTFakeExtendCell {
public:
    int c = 0, r = 0, span = 1;
    int32_t col() override { return c; }
    int32_t row() override { return r; }
    int32_t colSpan() override { return span; }
    int32_t rowSpan() override { return span; }
    IKRTCellFormat *format() override { return nullptr; }
    QString displayValue() override { return QStringLiteral("%1.%2").arg(r).arg(c); }
};

class BenchMatrix : public KRTFakeExtendMatrix {
public:
    BenchCell any;
    std::vector<std::unique_ptr<BenchCell>> merged;
    std::vector<int> mergedAt = std::vector<int>(size_t(kRows) * kColumns, -1); // -2 covered
    std::vector<char> open = std::vector<char>(kRows, 1);
    BenchMatrix()
    {
        for (int i = 0; i < kAreas; ++i) {
            auto cell = std::make_unique<BenchCell>();
            cell->c = areaLeft(i);
            cell->r = areaTop(i);
            cell->span = 2;
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c)
                    mergedAt[size_t(cell->r + r) * kColumns + size_t(cell->c + c)] = r == 0 && c == 0 ? i : -2;
            merged.push_back(std::move(cell));
        }
    }
    int32_t colCount() override { return kColumns; }
    int32_t rowCount() override { return kRows; }
    int32_t colWidths(int32_t c) override { return c == 0 ? 0 : 80; }
    int32_t rowHeights(int32_t) override { return 20; }
    int32_t rowLevels(int32_t r) override { return r == 0 ? 0 : (r - 1) % 4; }
    int32_t fixedRows() override { return 1; }
    bool colVisibles(int32_t) override { return true; }
    bool rowVisibles(int32_t) override { return true; }
    bool rowExpanded(int32_t r) override { return open[size_t(r)] != 0; }
    void setRowExpanded(int32_t r, bool on) override { open[size_t(r)] = on; }
    IKRTExtendCell *cells(int32_t c, int32_t r) override
    {
        const int at = mergedAt[size_t(r) * kColumns + size_t(c)];
        if (at >= 0)
            return merged[size_t(at)].get();
        if (at == -2)
            return nullptr;
        any.c = c;
        any.r = r;
        return &any;
    }
};

BenchMatrix &matrix()
{
    static BenchMatrix m;
    return m;
}

QStandardItemModel &peerModel()
{
    static QStandardItemModel *model = [] {
        auto *m = new QStandardItemModel(kRows, kColumns);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                m->setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
        return m;
    }();
    return *model;
}

// The peer's grid has the matrix's geometry (rows 20 high, columns 80 wide, column 0 without
// width), so that both paint the same cells.
void shapeLikeTheMatrix(QTableView &view)
{
    view.verticalHeader()->setDefaultSectionSize(20);
    view.horizontalHeader()->setDefaultSectionSize(80);
    view.setColumnWidth(0, 0);
}

void render(QAbstractScrollArea &view, QImage &image)
{
    view.viewport()->render(&image);
    benchmark::DoNotOptimize(image.bits());
}

// What a frame shows against the matrix: at least 30 rows in view from the row expected on top
// (the first, or one in the middle after the scroll), every cell of the rows and columns in view
// showing "row.column" (the cells a merged area covers aside), every merged area among them 2 x 2,
// and something painted. The two sides' viewports differ by a few pixels, so each side is held to
// the matrix rather than to the other's rows.
// The picture of a frame: every cell wholly in view shows its text. The kit draws its tree in
// column 1: each row but the first (of level 0 and no children) an indent of 10 pixels a level
// and 17 more before its text; its fixed first row stands over the scrolled ones.
std::string pictureResult(QTableView &view, const QImage &image, bool kit)
{
    const auto span = [](int r, int c) {
        const int at = matrix().mergedAt[size_t(r) * kColumns + size_t(c)];
        return at == -2 ? std::make_pair(0, 0) : at >= 0 ? std::make_pair(2, 2) : std::make_pair(1, 1);
    };
    const auto text = [](int r, int c) { return QStringLiteral("%1.%2").arg(r).arg(c); };
    const auto indent = [kit](int r, int c) { return kit && c == 1 && r > 0 ? 10 * ((r - 1) % 4) + 17 : 0; };
    return benchpicture::verdict(benchpicture::check(view, image, span, text, indent, kit ? 20 : 0), 300);
}

std::string frameResult(QTableView &view, const QImage &image, bool middle)
{
    const QSize size = view.viewport()->size();
    const int top = view.rowAt(0), bottom = view.rowAt(size.height() - 1);
    const int left = view.columnAt(0);
    int right = view.columnAt(size.width() - 1);
    if (right < 0)
        right = view.model()->columnCount() - 1;
    const bool placed = middle ? top > kRows / 3 && top < 2 * kRows / 3 : top == 0;
    if (!placed || bottom < top + 30 || left < 0 || left > 1 || right < kColumns - 2)
        return "rows " + std::to_string(top) + " to " + std::to_string(bottom) + ", columns " + std::to_string(left) +
               " to " + std::to_string(right) + " in view";
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            if (matrix().mergedAt[size_t(r) * kColumns + size_t(c)] == -2)
                continue;
            const QString text = view.model()->index(r, c).data().toString();
            if (text != QStringLiteral("%1.%2").arg(r).arg(c))
                return "cell " + std::to_string(r) + "." + std::to_string(c) + " shows \"" + text.toStdString() + "\"";
        }
    for (int i = 0; i < kAreas; ++i)
        if (areaTop(i) + 1 >= top && areaTop(i) <= bottom &&
            (view.rowSpan(areaTop(i), areaLeft(i)) != 2 || view.columnSpan(areaTop(i), areaLeft(i)) != 2))
            return "area " + std::to_string(i) + " is not 2 x 2";
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return "every cell in view right";
    return "nothing painted";
}

void oursFirstPaint(benchmark::State &state)
{
    app();
    BenchMatrix &m = matrix();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    std::string shown, picture;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        KRTExtendTableView view;
        view.resize(1600, 900);
        view.setExtendMatrix(KRTExtendMatrix(&m), false);
        render(view, image);
        // The same grid as the peer's: every row, every merged area.
        if (view.model()->rowCount() != kRows || view.spans().spans().size() != kAreas)
            state.SkipWithError("the view does not show the whole matrix");
        if (last())
            benchratio::paused(state, [&] { shown = frameResult(view, image, false), picture = pictureResult(view, image, true); });
    }
    benchratio::agree("engine", "firstPaint", shown);
    benchratio::agree("engine", "firstPaint: picture", picture);
}

void peerFirstPaint(benchmark::State &state)
{
    app();
    QStandardItemModel &model = peerModel();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    std::string shown, picture;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        QTableView view;
        view.resize(1600, 900);
        view.setModel(&model);
        shapeLikeTheMatrix(view);
        for (int i = 0; i < kAreas; ++i)
            view.setSpan(areaTop(i), areaLeft(i), 2, 2);
        render(view, image);
        if (view.model()->rowCount() != kRows || view.rowSpan(areaTop(0), areaLeft(0)) != 2)
            state.SkipWithError("the peer does not show the whole grid");
        if (last())
            benchratio::paused(state, [&] { shown = frameResult(view, image, false), picture = pictureResult(view, image, false); });
    }
    benchratio::agree("qtableview", "firstPaint", shown);
    benchratio::agree("qtableview", "firstPaint: picture", picture);
}

void scrolledFrame(benchmark::State &state, const char *side, QTableView &view, bool kit)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    for (auto _ : state)
        render(view, image);
    benchratio::agree(side, "frame", frameResult(view, image, true));
    benchratio::agree(side, "frame: picture", pictureResult(view, image, kit));
}

void oursFrame(benchmark::State &state)
{
    app();
    static KRTExtendTableView *view = [] {
        auto *v = new KRTExtendTableView;
        v->resize(1600, 900);
        v->setExtendMatrix(KRTExtendMatrix(&matrix()), false);
        return v;
    }();
    scrolledFrame(state, "engine", *view, true);
}

void peerFrame(benchmark::State &state)
{
    app();
    static QTableView *view = [] {
        auto *v = new QTableView;
        v->setModel(&peerModel());
        shapeLikeTheMatrix(*v);
        for (int i = 0; i < kAreas; ++i)
            v->setSpan(areaTop(i), areaLeft(i), 2, 2);
        v->resize(1600, 900);
        return v;
    }();
    scrolledFrame(state, "qtableview", *view, false);
}

void oursExpandAll(benchmark::State &state)
{
    app();
    KRTExtendTableView view;
    view.resize(1600, 900);
    view.setExtendMatrix(KRTExtendMatrix(&matrix()), false);
    for (auto _ : state) {
        state.PauseTiming();
        view.collapseAll();
        state.ResumeTiming();
        view.expandAll();
    }
    // Every row of the matrix open again, and the view holding them all.
    int open = 0;
    for (char o : matrix().open)
        open += o != 0;
    benchratio::agree("engine", "expandAll", std::to_string(open) + " rows open, " + std::to_string(view.model()->rowCount()) + " rows");
}

} // namespace

BENCHMARK(oursFirstPaint)->Name("engine:firstPaint")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(peerFirstPaint)->Name("qtableview:firstPaint")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(oursFrame)->Name("engine:frame")->Unit(benchmark::kMillisecond);
BENCHMARK(peerFrame)->Name("qtableview:frame")->Unit(benchmark::kMillisecond);
BENCHMARK(oursExpandAll)->Name("engine:expandAll")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    benchratio::expect("firstPaint", "every cell in view right");
    benchratio::expect("frame", "every cell in view right");
    benchratio::expect("firstPaint: picture", "every cell in view shows its text");
    benchratio::expect("frame: picture", "every cell in view shows its text");
    benchratio::expect("expandAll", std::to_string(kRows) + " rows open, " + std::to_string(kRows) + " rows");
    return benchratio::main(argc, argv);
}
