// One painted frame of a large report grid (50,000 x 20 cells, 5,000 merged areas, a tree
// column) in the maker's table view, beside a plain QTableView over a QStandardItemModel with
// the same texts and spans; and the rebuild of the merged areas from the model.
#include "kvntableview/korvantableview.h"

#include "benchqtapp.h"
#include "benchratio.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

constexpr int kRows = 50000;
constexpr int kColumns = 20;
constexpr int kAreas = 5000;

QApplication &app() { return benchqt::widgetApp("bench_kvntableview"); }

// Areas of 2 x 2 cells every 10 rows, in column pairs that move along.
int areaTop(int i) { return i * (kRows / kAreas); }
int areaLeft(int i) { return (i * 2) % (kColumns - 1); }

// The texts and merge identities of the grid, answered without storing a million items.
class ReportModel : public QAbstractTableModel {
public:
    QVector<int> ids = QVector<int>(kRows * kColumns, 0);
    ReportModel()
    {
        for (int i = 0; i < kAreas; ++i)
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c)
                    ids[(areaTop(i) + r) * kColumns + areaLeft(i) + c] = i + 1;
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1.%2").arg(index.row()).arg(index.column());
        if (role == KVNRoleMergeId)
            return ids[index.row() * kColumns + index.column()];
        return QVariant();
    }
};

class TreePrivate : public KorvanTableViewPrivate {
public:
    int level(int row) const override { return isTree ? row % 3 : -1; }
};

struct Ours {
    ReportModel model;
    TreePrivate *tree = new TreePrivate;
    KorvanTableView view{*tree, nullptr};
    Ours()
    {
        tree->treeColumn = 1;
        view.setModel(&model);
        view.setIsTree(true);
        view.resize(1600, 900);
    }
};

struct Peer {
    QStandardItemModel model{kRows, kColumns};
    QTableView view;
    Peer()
    {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
        view.setModel(&model);
        for (int i = 0; i < kAreas; ++i)
            view.setSpan(areaTop(i), areaLeft(i), 2, 2);
        view.resize(1600, 900);
    }
};

// One frame in the middle of the grid.
void paintFrame(benchmark::State &state, QAbstractScrollArea &view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void oursFrame(benchmark::State &state)
{
    app();
    static Ours ours;
    paintFrame(state, ours.view);
}

void peerFrame(benchmark::State &state)
{
    app();
    static Peer peer;
    paintFrame(state, peer.view);
}

void oursBind(benchmark::State &state)
{
    app();
    static Ours ours;
    for (auto _ : state) {
        ours.view.bindMergeCell();
        benchmark::DoNotOptimize(ours.view.spans().spans().size());
    }
}

} // namespace

BENCHMARK(oursFrame)->Name("engine:frame")->Unit(benchmark::kMillisecond);
BENCHMARK(peerFrame)->Name("qtableview:frame")->Unit(benchmark::kMillisecond);
BENCHMARK(oursBind)->Name("engine:bindMergeCell")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
