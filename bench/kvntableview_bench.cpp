// One painted frame of a large report grid (50,000 x 20 cells, 5,000 merged areas, a tree
// column) in the maker's table view, beside a plain QTableView over a QStandardItemModel with
// the same texts and spans; and the rebuild of the merged areas from the model. Outside the
// timing both frames must show the same rows, columns, texts and merged areas; each frame's
// picture must show, in every cell wholly in view, the ink of that cell's text as the view's font
// draws it alone (so a frame that paints another text, or none, fails); and the rebuilt areas
// must be the areas given to the peer.
#include "kvntableview/korvantableview.h"

#include "benchqtapp.h"
#include "benchratio.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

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

// The text's ink in a part of a picture: the pixels darker than mid grey, as rows of marks from
// the first inked row and column to the last; empty without ink.
QStringList inkOf(const QImage &image, const QRect &part)
{
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    QStringList rows;
    for (int y = top; y <= bottom; ++y) {
        QString row;
        for (int x = left; x <= right; ++x)
            row += qGray(image.pixel(x, y)) < 128 ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

// A text's ink as the font draws it alone, black on white: what its cell must show.
QStringList inkOfText(const QString &text, const QFont &font)
{
    QImage alone(400, 120, QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(20, 80), text);
    }
    return inkOf(alone, alone.rect());
}

// Each cell wholly in the picture (a merged area as its top left cell, the cells it covers left
// out) whose text fits in it, against its text drawn alone: "<n> cells show their texts", or the
// first that does not. The cell's text starts right of its indent, where a tree column draws its
// lines and boxes (indent gives it; 0 elsewhere), and one pixel inside its borders.
template <typename Indent>
std::string pictureCheck(QTableView &view, const QImage &image, Indent indent)
{
    std::vector<std::pair<int, int>> covered(size_t(kRows) * kColumns, {1, 1}); // rows and columns of a cell; 0 0 when covered
    for (int i = 0; i < kAreas; ++i)
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                covered[size_t((areaTop(i) + r) * kColumns + areaLeft(i) + c)] = r == 0 && c == 0 ? std::make_pair(2, 2) : std::make_pair(0, 0);
    int cells = 0;
    for (int r = 0; r < kRows; ++r) {
        if (view.isRowHidden(r))
            continue;
        const int y = view.rowViewportPosition(r);
        if (y < 0 || y >= image.height())
            continue;
        for (int c = 0; c < kColumns; ++c) {
            const auto span = covered[size_t(r * kColumns + c)];
            if (span.first == 0)
                continue;
            int height = 0, width = 0;
            for (int k = 0; k < span.first; ++k)
                height += view.rowHeight(r + k);
            for (int k = 0; k < span.second; ++k)
                width += view.columnWidth(c + k);
            const int x = view.columnViewportPosition(c);
            const QRect cell(x, y, width, height);
            if (x < 0 || !image.rect().contains(cell.adjusted(0, 0, -1, -1)))
                continue;
            const QRect text = cell.adjusted(1 + indent(r, c), 1, -2, -2);
            const QString want = QStringLiteral("%1.%2").arg(r).arg(c);
            // A text wider than its cell, with the margins on either side, is cut.
            if (QFontMetrics(view.font()).horizontalAdvance(want) + 8 > text.width())
                continue;
            if (inkOf(image, text) != inkOfText(want, view.font()))
                return "cell " + std::to_string(r) + "," + std::to_string(c) + " does not show " + want.toStdString();
            ++cells;
        }
    }
    return std::to_string(cells) + " cells show their texts";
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
    // The cells of a frame of 900 pixels' height and 1,600's width: some 400 of them.
    const std::string picture = pictureCheck(view, image, indent);
    const bool whole = picture.find(" cells show their texts") != std::string::npos && std::stoi(picture) >= 300;
    benchratio::agree(side, "frame: picture", whole ? "every cell in view shows its text" : picture);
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
