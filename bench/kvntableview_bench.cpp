// One painted frame of a large report grid (50,000 x 20 cells, 5,000 merged areas, a tree
// column) in the maker's table view, beside a plain QTableView over a QStandardItemModel with
// the same texts and spans; and the rebuild of the merged areas from the model. Outside the
// timing both frames must show the same rows, columns, texts and merged areas; each frame's
// picture must show, in every cell wholly in view, the ink of that cell's text as the view's font
// draws it alone (so a frame that paints another text, or none, fails); and the rebuilt areas
// must be the areas given to the peer.
#include "kvntableview/korvantableview.h"

#include "benchpicture.h"
#include "benchqtapp.h"
#include "benchratio.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <utility>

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

// What a frame shows: the rows and columns in view, the texts of their cells and the merged areas
// among them (spanOf gives an area's rows and columns at its top left cell), and whether anything
// was painted at all.
template <typename SpanOf>
std::string frameDigest(QTableView &view, const QImage &image, SpanOf spanOf)
{
    benchratio::Digest digest;
    const QSize size = view.viewport()->size();
    const int top = view.rowAt(0), bottom = view.rowAt(size.height() - 1);
    const int left = view.columnAt(0), right = view.columnAt(size.width() - 1);
    digest.integer(top).integer(bottom).integer(left).integer(right);
    for (int r = top; r <= bottom && r >= 0; ++r)
        for (int c = left; c <= right && c >= 0; ++c)
            digest.text(view.model()->index(r, c).data().toString().toStdString());
    for (int i = 0; i < kAreas; ++i)
        if (areaTop(i) + 1 >= top && areaTop(i) <= bottom) {
            const QPair<int, int> span = spanOf(areaTop(i), areaLeft(i));
            digest.integer(span.first).integer(span.second);
        }
    const QRgb first = image.pixel(0, 0);
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y)
        for (int x = 0; x < image.width() && !painted; ++x)
            painted = image.pixel(x, y) != first;
    digest.integer(painted);
    return digest.hex();
}

// One frame in the middle of the grid.
template <typename SpanOf, typename Indent>
void paintFrame(benchmark::State &state, const char *side, QTableView &view, SpanOf spanOf, Indent indent)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    benchratio::agree(side, "frame", frameDigest(view, image, spanOf));
    // Each cell in view against its text drawn alone: a frame of 900 pixels' height and 1,600's
    // width holds some 400 of them.
    const auto span = [](int r, int c) {
        for (int i = std::max(0, r / (kRows / kAreas) - 1); i < kAreas && areaTop(i) <= r; ++i)
            if (r - areaTop(i) < 2 && c - areaLeft(i) >= 0 && c - areaLeft(i) < 2)
                return r == areaTop(i) && c == areaLeft(i) ? std::make_pair(2, 2) : std::make_pair(0, 0);
        return std::make_pair(1, 1);
    };
    const auto text = [](int r, int c) { return QStringLiteral("%1.%2").arg(r).arg(c); };
    benchratio::agree(side, "frame: picture", benchpicture::verdict(benchpicture::check(view, image, span, text, indent), 300));
    benchratio::expect("frame: picture", "every cell in view shows its text");
}

void oursFrame(benchmark::State &state)
{
    app();
    static Ours ours;
    paintFrame(
        state, "engine", ours.view,
        [](int row, int column) { return qMakePair(ours.view.rowSpan(row, column), ours.view.columnSpan(row, column)); },
        // The tree column's cell draws its level's lines and box in an indent of 10 pixels a
        // level and 17 more before its text.
        [](int row, int column) { return column == ours.tree->treeColumn ? 10 * ours.tree->level(row) + 17 : 0; });
}

void peerFrame(benchmark::State &state)
{
    app();
    static Peer peer;
    paintFrame(
        state, "qtableview", peer.view,
        [](int row, int column) { return qMakePair(peer.view.rowSpan(row, column), peer.view.columnSpan(row, column)); },
        [](int, int) { return 0; });
}

void oursBind(benchmark::State &state)
{
    app();
    static Ours ours;
    for (auto _ : state) {
        ours.view.bindMergeCell();
        benchmark::DoNotOptimize(ours.view.spans().spans().size());
    }
    // The areas rebuilt from the merge identities are the areas the peer is given.
    benchratio::Digest rebuilt, given;
    QVector<KSpan> spans = ours.view.spans().spans();
    std::sort(spans.begin(), spans.end(), [](const KSpan &a, const KSpan &b) {
        return std::make_pair(a.top, a.left) < std::make_pair(b.top, b.left);
    });
    for (const KSpan &span : spans)
        rebuilt.integer(span.top).integer(span.left).integer(span.height()).integer(span.width());
    for (int i = 0; i < kAreas; ++i)
        given.integer(areaTop(i)).integer(areaLeft(i)).integer(2).integer(2);
    benchratio::agree("engine", "bindMergeCell", rebuilt.hex());
    benchratio::agree("given", "bindMergeCell", given.hex());
}

} // namespace

BENCHMARK(oursFrame)->Name("engine:frame")->Unit(benchmark::kMillisecond);
BENCHMARK(peerFrame)->Name("qtableview:frame")->Unit(benchmark::kMillisecond);
BENCHMARK(oursBind)->Name("engine:bindMergeCell")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
