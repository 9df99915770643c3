// The report table over a large expanded matrix (50,000 x 20 cells in a tree of 4 levels, 5,000
// merged areas): setExtendMatrix with the first painted frame, one frame scrolled to the middle
// and expandAll; beside a plain QTableView over a QStandardItemModel with the same texts and
// spans. The matrix answers its cells on the fly, so the kit is what is measured.
#include "krtextendtableview.h"
#include "krtfakes.h"

#include "benchqtapp.h"
#include "benchratio.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>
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

void oursFirstPaint(benchmark::State &state)
{
    app();
    BenchMatrix &m = matrix();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        KRTExtendTableView view;
        view.resize(1600, 900);
        view.setExtendMatrix(KRTExtendMatrix(&m), false);
        render(view, image);
        // The same grid as the peer's: every row, every merged area.
        if (view.model()->rowCount() != kRows || view.spans().spans().size() != kAreas)
            state.SkipWithError("the view does not show the whole matrix");
    }
}

void peerFirstPaint(benchmark::State &state)
{
    app();
    QStandardItemModel &model = peerModel();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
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
    }
}

void scrolledFrame(benchmark::State &state, QAbstractScrollArea &view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    for (auto _ : state)
        render(view, image);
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
    scrolledFrame(state, *view);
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
    scrolledFrame(state, *view);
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
}

} // namespace

BENCHMARK(oursFirstPaint)->Name("engine:firstPaint")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(peerFirstPaint)->Name("qtableview:firstPaint")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(oursFrame)->Name("engine:frame")->Unit(benchmark::kMillisecond);
BENCHMARK(peerFrame)->Name("qtableview:frame")->Unit(benchmark::kMillisecond);
BENCHMARK(oursExpandAll)->Name("engine:expandAll")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
