// The report table-view kit: the indent calculator, tree-cell painting coordinates, header
// texts, the row tree of an expanded matrix, and the table of a small report collapsing and
// expanding under the mouse.
#include "krtdatasourcemodel.h"
#include "ktestsupport.h"
#include "krtextendtableview.h"
#include "krtviewertestkit.h"
#include "krtengineloader.h"
#include "krtmemorydatasource.h"
#include "krtviewerwidget.h"
#include <QComboBox>
#include <QAbstractItemModelTester>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace krttableviewkit_test {

using krtviewertestkit::Grid;

// Painting recorded as device coordinates of lines and rectangles.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform = state.transform();
    }
    void drawLines(const QLine *l, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.append(transform.map(l[i]));
    }
    void drawLines(const QLineF *l, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.append(transform.map(l[i]).toLine());
    }
    void drawRects(const QRect *r, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.append(transform.mapRect(r[i]));
    }
    void drawRects(const QRectF *r, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.append(transform.mapRect(r[i]).toRect());
    }
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    Type type() const override { return QPaintEngine::User; }

    QTransform transform;
    QVector<QLine> lines;
    QVector<QRect> rects;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 200;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }
    mutable RecordingEngine engine;
};

// The delegate tells where it was asked to paint the text.
class SpyDelegate : public KRTDefaultItemDelegate {
public:
    using KRTDefaultItemDelegate::KRTDefaultItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        textRects.append(option.rect);
        KRTDefaultItemDelegate::paint(painter, option, index);
    }
    mutable QVector<QRect> textRects;
};

// A tree whose answers the test sets per row.
struct FixedTreePrivate : KRTBaseTableViewPrivate {
    QVector<int> levels;
    QVector<bool> open;
    bool hasParent(int row) const override { return level(row) > 0; }
    bool hasChildren(int row) const override { return row + 1 < levels.size() && levels[row + 1] == levels[row] + 1; }
    bool hasBrother(int, int) const override { return false; }
    bool expanded(int row) const override { return open.value(row, true); }
    int findParent(int row) const override
    {
        for (int n = row - 1; n >= 0; --n)
            if (levels[n] == levels[row] - 1)
                return n;
        return -1;
    }
    int level(int row) const override { return levels.value(row, -1); }
};

struct PaintedCell {
    QVector<QLine> lines;
    QVector<QRect> rects;
    QRect text;
};

// Paints the tree cell of the row into rect and records it.
PaintedCell paintTreeCell(const QVector<int> &levels, int row, const QRect &rect, int columnWidth, int style = 1)
{
    krtviewertestkit::app();
    auto *p = new FixedTreePrivate;
    p->levels = levels;
    KRTBaseTableView view(*p, nullptr);
    QStandardItemModel model(levels.size(), 1);
    for (int r = 0; r < levels.size(); ++r)
        model.setItem(r, 0, new QStandardItem(QStringLiteral("row %1").arg(r)));
    view.setModel(&model);
    view.setIsTree(true);
    view.setColumnWidth(0, columnWidth);
    p->treeColumn = 0;
    p->treeDecorationStyle = style;
    auto *delegate = new SpyDelegate(&view);
    view.setItemDelegate(delegate);
    // Straight into the recorder: a picture's playback turns lines into polygons.
    RecordingDevice device;
    {
        QPainter painter(&device);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = rect;
        p->drawCell(&painter, option, model.index(row, 0));
    }
    return {device.engine.lines, device.engine.rects, delegate->textRects.value(0)};
}

TEST(KrtTableViewKit, IndentOfEachStyle)
{
    const struct {
        int style, level, indent;
    } cases[] = {{1, 0, 17}, {2, 0, 17}, {3, 0, 12}, {0, 0, 0}, {1, 2, 37}, {3, 2, 32}, {0, 5, 0}};
    for (const auto &c : cases) {
        KRTTreeIndentCalculator calculator(c.style);
        EXPECT_EQ(calculator.indent(c.level), c.indent) << "style " << c.style << " level " << c.level;
        EXPECT_TRUE(calculator.indentEnabled());
    }
    KRTTreeIndentCalculator calculator(1);
    void *out = nullptr;
    ASSERT_EQ(calculator.QueryInterface(IID_IKRTTreeIndentCalculator, &out), S_OK);
    EXPECT_EQ(static_cast<IKRTTreeIndentCalculator *>(out)->indent(1), 27);
    EXPECT_EQ(calculator.QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);

    // The view hands out its calculator with its current decoration style.
    krtviewertestkit::app();
    KRTBaseTableView view;
    view.basePrivate()->treeDecorationStyle = 3;
    ASSERT_NE(view.indentCalculator(), nullptr);
    EXPECT_EQ(view.indentCalculator()->indent(0), 12);
}

TEST(KrtTableViewKit, ALevelOneTreeCellDrawsItsConnectorsBoxAndText)
{
    // Row 1 (level 1) has a child on row 2.
    const PaintedCell cell = paintTreeCell({0, 1, 2}, 1, QRect(QPoint(0, 0), QPoint(99, 19)), 100);
    EXPECT_TRUE(cell.lines.contains(QLine(8, -2, 8, 9)));
    EXPECT_TRUE(cell.lines.contains(QLine(8, 9, 12, 9)));
    // The box is drawn inside (12, 3)-(24, 15), centred on (18, 9).
    const QRect box(QPoint(12, 3), QPoint(24, 15));
    bool boxDrawn = false;
    for (const QRect &r : cell.rects)
        boxDrawn = boxDrawn || (box.contains(r) && r.center() == QPoint(18, 9));
    EXPECT_TRUE(boxDrawn);
    // Expanded: the line down to the child.
    EXPECT_TRUE(cell.lines.contains(QLine(18, 16, 18, 20)));
    EXPECT_EQ(cell.text.left(), 26);
    EXPECT_EQ(cell.text.right(), 99);

    // A leaf at level 1 draws the stub across instead of a box.
    const PaintedCell leaf = paintTreeCell({0, 1}, 1, QRect(QPoint(0, 0), QPoint(99, 19)), 100);
    EXPECT_TRUE(leaf.lines.contains(QLine(12, 9, 25, 9)));
}

TEST(KrtTableViewKit, AnIndentWiderThanTheColumnShiftsTheText)
{
    // Level 2 indents 37 pixels into a 30-pixel column.
    const PaintedCell cell = paintTreeCell({0, 1, 2}, 2, QRect(QPoint(0, 0), QPoint(29, 19)), 30);
    EXPECT_EQ(cell.text.left(), 29 + 7);
    // Nothing of the decoration is drawn right of the column.
    for (const QLine &l : cell.lines)
        EXPECT_LE(qMax(l.x1(), l.x2()), 29 + 8) << l.x1() << "," << l.y1() << "-" << l.x2() << "," << l.y2();
}

TEST(KrtTableViewKit, PlainCellsOffTheTreeOrWithoutIt)
{
    // A level-0 row without children, and every row with the tree switched off, paint plainly:
    // the text gets the whole cell.
    EXPECT_EQ(paintTreeCell({0, 0}, 0, QRect(0, 0, 100, 20), 100).text, QRect(0, 0, 100, 20));
    // Style 0 draws no decoration, but the indent still comes from the calculator's stored style.
    EXPECT_EQ(paintTreeCell({0, 1}, 1, QRect(0, 0, 100, 20), 100, 0).text.left(), 27);
}

// A title-row layout: title rows 0 .. f-1 of "t<row>" texts, then data rows.
struct Titled {
    Grid g;
    std::unique_ptr<KRTDataSourceModel> model{new KRTDataSourceModel};
    KRTExtendGridDataSource *source = new KRTExtendGridDataSource;
    Titled(int fixed, bool titles, int rows = 6) : g(3, rows)
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 3; ++c)
                g.setText(c, r, r < fixed ? QStringLiteral("t%1").arg(r) : QStringLiteral("d%1").arg(r));
        g.grid->setFixedRows(fixed);
        model->setDataSource(source);
        source->setShowTitle(titles);
        source->setMatrix(g.matrix());
    }
    QStringList vertical()
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->headerData(r, Qt::Vertical).toString();
        return out;
    }
};

TEST(KrtTableViewKit, HeaderNumbering)
{
    const struct {
        int fixed;
        bool titles;
        QStringList first;
    } cases[] = {
        {3, false, {"", "", "1", "2"}},
        {1, false, {"1", "2", "3"}},
        {0, false, {"2", "3", "4"}},
        {3, true, {"1", "2", "3"}},
    };
    for (const auto &c : cases) {
        Titled t(c.fixed, c.titles);
        EXPECT_EQ(t.vertical().mid(0, c.first.size()), c.first) << "fixed " << c.fixed << " titles " << c.titles;
    }
}

TEST(KrtTableViewKit, TitleRowsFoldIntoTheColumnHeader)
{
    Titled t(3, true, 6);
    EXPECT_EQ(t.model->headerData(1, Qt::Horizontal).toString(), "t0|t1");
    EXPECT_EQ(t.model->rowCount(), 6 - 2);
    // Grid row 0 is the last title row.
    EXPECT_EQ(t.model->index(0, 1).data().toString(), "t2");
    EXPECT_EQ(t.source->dataIndex(0), 2);
    EXPECT_EQ(t.source->visibleRow(2), 2);
    EXPECT_EQ(t.model->headerData(3, Qt::Horizontal), QVariant());
    Titled plain(3, false, 6);
    EXPECT_EQ(plain.model->headerData(1, Qt::Horizontal), QVariant());
    EXPECT_EQ(plain.model->rowCount(), 6);

    // In the view the titles become the two levels of the column header.
    krtviewertestkit::app();
    KRTExtendTableView view;
    view.setExtendMatrix(t.g.matrix(), true);
    auto *header = qobject_cast<KorvanMultiHeaderView *>(view.horizontalHeader());
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->isHidden());
    EXPECT_EQ(header->levelCount(), 2);
    ASSERT_NE(header->titleCellAt(1, 1), nullptr);
    EXPECT_EQ(header->titleCellAt(1, 1)->text, "t1");
    EXPECT_EQ(view.extendRow(view.model()->index(0, 1)), 2);
    EXPECT_EQ(view.visualRow(5), 5);
    view.setExtendMatrix(t.g.matrix(), false);
    EXPECT_TRUE(header->isHidden());
    EXPECT_EQ(view.model()->rowCount(), 6);
}

TEST(KrtTableViewKit, ModelRolesAndRefusedEdits)
{
    krtviewertestkit::app();
    Grid g(3, 3, {{1, 1, 2, 2}});
    g.setText(1, 1, QStringLiteral("merged"));
    g.grid->setRowHeights(2, 31);
    g.grid->setColWidths(2, 77);
    KRTDataSourceModel model;
    auto *source = new KRTExtendGridDataSource;
    model.setDataSource(source);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    source->setMatrix(g.matrix());
    EXPECT_EQ(resets.count(), 1);
    // The covered position answers the merged cell.
    EXPECT_EQ(model.index(2, 2).data().toString(), "merged");
    EXPECT_NE(model.index(2, 2).data(268).toInt(), 0);
    EXPECT_EQ(model.index(2, 2).data(268), model.index(1, 1).data(268));
    EXPECT_EQ(model.index(0, 0).data(268).toInt(), 0);
    EXPECT_EQ(model.index(2, 0).data(259).toInt(), 31);
    EXPECT_EQ(model.index(0, 2).data(260).toInt(), 77);
    for (int role : {6, 7, 8, 9, 262, 265, 266, 274})
        EXPECT_TRUE(model.index(1, 1).data(role).isValid()) << role;
    EXPECT_FALSE(model.index(1, 1).data(261).isValid());
    EXPECT_FALSE(model.index(1, 1).data(Qt::EditRole).isValid());
    EXPECT_FALSE(model.setData(model.index(1, 1), QStringLiteral("x")));
    EXPECT_FALSE(model.setHeaderData(0, Qt::Horizontal, QStringLiteral("x")));
    EXPECT_FALSE(model.index(9, 0).isValid());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    source->setMatrix(g.matrix());
    EXPECT_EQ(resets.count(), 2);
}

TEST(KrtTableViewKit, AlignmentAndDelegateBackground)
{
    krtviewertestkit::app();
    KRTBaseTableView view;
    QStandardItemModel model(1, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("a")));
    auto *aligned = new QStandardItem(QStringLiteral("b"));
    aligned->setTextAlignment(Qt::AlignRight | Qt::AlignBottom);
    model.setItem(0, 1, aligned);
    view.setModel(&model);
    EXPECT_EQ(view.basePrivate()->dataAlignment(model.index(0, 0), Qt::TextAlignmentRole), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(view.basePrivate()->dataAlignment(model.index(0, 1), Qt::TextAlignmentRole), int(Qt::AlignRight | Qt::AlignBottom));
    EXPECT_EQ(view.basePrivate()->dataAlignment(model.index(0, 1), Qt::DisplayRole), 0);
    EXPECT_EQ(view.basePrivate()->dataAlignment(QModelIndex(), Qt::TextAlignmentRole), 0);

    KRTDefaultItemDelegate delegate;
    QSignalSpy before(&delegate, &KRTDefaultItemDelegate::onBeforeDrawCellBackImage);
    QSignalSpy after(&delegate, &KRTDefaultItemDelegate::onAfterDrawCellBackImage);
    QImage image(50, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    for (const QRect &empty : {QRect(0, 0, 0, 10), QRect(0, 0, 10, 0)}) {
        option.rect = empty;
        delegate.drawBackground(&painter, option, model.index(0, 0));
    }
    EXPECT_EQ(before.count() + after.count(), 0);
    option.rect = QRect(1, 2, 10, 10);
    delegate.drawBackground(&painter, option, model.index(0, 0));
    ASSERT_EQ(before.count(), 1);
    ASSERT_EQ(after.count(), 1);
    EXPECT_EQ(before.at(0).at(1).toRect(), QRect(1, 2, 10, 10));
}

// The row tree of a view over levels given per matrix row (row 0 is a title row of level 0).
struct TreeView {
    QApplication &application = krtviewertestkit::app();
    Grid g;
    KRTExtendTableView view;
    TreeView(const QVector<int> &levels, const QVector<Grid::Merge> &merges = {}, int cols = 3)
        : g(cols, levels.size(), merges)
    {
        krtviewertestkit::app();
        g.setLevels(levels);
        for (int r = 0; r < levels.size(); ++r)
            for (int c = 1; c < cols; ++c)
                g.setText(c, r, QStringLiteral("r%1c%2").arg(r).arg(c));
        view.setExtendMatrix(g.matrix(), false);
    }
    struct Hooks : KRTExtendTableViewPrivate {
        using KRTExtendTableViewPrivate::findParent;
        using KRTExtendTableViewPrivate::hasBrother;
        using KRTExtendTableViewPrivate::hasChildren;
        using KRTExtendTableViewPrivate::expanded;
    };
    Hooks *hooks() { return static_cast<Hooks *>(view.extendPrivate()); }
    QVector<int> hidden()
    {
        QVector<int> out;
        for (int r = 0; r < view.model()->rowCount(); ++r)
            if (view.isRowHidden(r))
                out << r;
        return out;
    }
};

TEST(KrtTableViewKit, TreeHooks)
{
    //          rows: 0  1  2  3  4  5  6  7
    TreeView t({0, 0, 1, 2, 2, 1, 0, 1});
    auto *h = t.hooks();
    EXPECT_EQ(h->findParent(0), -1);
    EXPECT_EQ(h->findParent(3), 2);
    EXPECT_EQ(h->findParent(5), 1);
    EXPECT_EQ(h->findParent(7), 6);
    EXPECT_TRUE(h->hasChildren(1));
    EXPECT_FALSE(h->hasChildren(7)); // the last row
    EXPECT_TRUE(h->hasBrother(2, 1));  // row 5 follows at level 1
    EXPECT_TRUE(h->hasBrother(3, 1));  // row 4
    EXPECT_FALSE(h->hasBrother(4, 1)); // row 5 is shallower
    EXPECT_FALSE(h->hasBrother(5, 1)); // row 6 is shallower
    EXPECT_FALSE(h->hasBrother(1, 1)); // level 0

    // A zero-height sibling does not count; rows of the row's own merged cell are skipped.
    TreeView z({0, 0, 1, 1, 1, 0}, {{1, 2, 1, 3}});
    z.g.grid->setRowHeights(4, 0);
    z.view.setExtendMatrix(z.g.matrix(), false);
    EXPECT_FALSE(z.hooks()->hasBrother(2, 1)); // row 3 is its merge, row 4 has no height
    EXPECT_TRUE(z.hooks()->hasBrother(2, 2));  // column 2 is not merged: row 3 is a sibling
}

// Every row takes its matrix height: on a new view, where rows are made at the height most of
// them share, and when the matrix comes again with other heights, a row hidden under a
// collapsed one included.
TEST(KrtTableViewKit, RowsTakeTheirMatrixHeights)
{
    const QVector<int> first = {20, 20, 35, 20, 0, 20, 20, 7};
    TreeView t({0, 0, 1, 1, 0, 1, 1, 0});
    for (int r = 0; r < first.size(); ++r)
        t.g.grid->setRowHeights(r, first[r]);
    KRTExtendTableView fresh;
    fresh.setExtendMatrix(t.g.matrix(), false);
    const auto heights = [](KRTExtendTableView &v) {
        QVector<int> out;
        for (int r = 0; r < v.model()->rowCount(); ++r)
            out << v.rowHeight(r);
        return out;
    };
    EXPECT_EQ(heights(fresh), first);
    // Shown again: most rows now 35, row 5 hidden under its collapsed parent keeps its own.
    const QVector<int> second = {35, 35, 20, 35, 35, 12, 35, 35};
    for (int r = 0; r < second.size(); ++r)
        t.g.grid->setRowHeights(r, second[r]);
    t.g.grid->setRowExpanded(4, false);
    fresh.setExtendMatrix(t.g.matrix(), false);
    ASSERT_TRUE(fresh.isRowHidden(5));
    fresh.expandAll();
    EXPECT_EQ(heights(fresh), second);
}

TEST(KrtTableViewKit, FirstVisibleColumn)
{
    TreeView t({0, 0, 1});
    EXPECT_EQ(t.view.firstVisibleColumn(), 1);
    for (int c = 0; c < 3; ++c)
        t.g.grid->setColVisibles(c, false);
    t.view.setExtendMatrix(t.g.matrix(), false);
    EXPECT_EQ(t.view.firstVisibleColumn(), 1);
}

TEST(KrtTableViewKit, MalformedMatricesPaint)
{
    krtviewertestkit::app();
    // Levels that jump, a merge past the end, rows all of height 0.
    TreeView jumps({0, 3, 0, 5, 1, 7});
    TreeView zero({0, 1, 2, 1});
    for (int r = 0; r < 4; ++r)
        zero.g.grid->setRowHeights(r, 0);
    zero.view.setExtendMatrix(zero.g.matrix(), false);
    Grid past(3, 3);
    past.grid->cells(1, 1)->setRowSpan(9);
    past.grid->cells(1, 1)->setColSpan(9);
    KRTExtendTableView pastView;
    pastView.setExtendMatrix(past.matrix(), false);
    for (KRTExtendTableView *v : {&jumps.view, &zero.view, &pastView}) {
        v->resize(300, 200);
        v->expandAll();
        v->collapseAll();
        v->expandAll();
        EXPECT_FALSE(v->grab().isNull());
    }
}

// The areas bound from the merge map are those the base view's scan of role 268 over every
// cell finds, in its order, whatever rows are hidden, folded into the header or overlapped.
TEST(KrtTableViewKit, MergedAreasMatchAScanOfEveryCell)
{
    krtviewertestkit::app();
    const struct {
        const char *name;
        QVector<Grid::Merge> merges;
        QVector<int> hiddenRows;
        int fixed;
        bool titles;
        int spanRow, spanCol, span; // a cell's spans set after expansion (0: none)
        int areas;
    } cases[] = {
        {"plain", {{1, 1, 3, 2}, {1, 4, 2, 4}, {4, 6, 4, 8}}, {}, 0, false, 0, 0, 0, 3},
        // The right merge starts on a hidden row, so the left one is met first.
        {"hidden rows", {{3, 2, 4, 3}, {1, 3, 2, 5}}, {2, 4}, 0, false, 0, 0, 0, 2},
        {"wholly hidden", {{1, 2, 2, 3}, {1, 6, 2, 7}}, {2, 3}, 0, false, 0, 0, 0, 1},
        {"titles", {{1, 0, 3, 0}, {1, 1, 2, 3}, {3, 5, 4, 6}}, {}, 3, true, 0, 0, 0, 2},
        {"past the end", {{1, 1, 2, 2}}, {}, 0, false, 8, 3, 9, 2},
        // A 3 x 3 cell met first, then a merge written over two of its columns.
        {"overlapping", {{2, 1, 3, 3}}, {}, 0, false, 1, 1, 3, 2},
    };
    for (const auto &c : cases) {
        Grid g(5, 10, c.merges);
        for (int r : c.hiddenRows)
            g.grid->setRowVisibles(r, false);
        g.grid->setFixedRows(c.fixed);
        if (c.span) {
            g.grid->cells(c.spanCol, c.spanRow)->setRowSpan(c.span);
            g.grid->cells(c.spanCol, c.spanRow)->setColSpan(c.span);
        }
        KRTExtendTableView view;
        view.setExtendMatrix(g.matrix(), c.titles);
        const QVector<KSpan> bound = view.spans().spans();
        view.KVNTableView::bindMergeCell();
        EXPECT_EQ(bound, view.spans().spans()) << c.name;
        EXPECT_EQ(bound.size(), c.areas) << c.name;
        // Spans cleared by hand come back with the next refresh.
        view.clearSpans();
        view.refresh();
        EXPECT_EQ(bound, view.spans().spans()) << c.name;
    }
}

// The small report: the orders of a data store of the real engine, grouped by city (level 0,
// the group cell merged over two columns), each order (level 1) over its lines (level 2).
struct SmallReport {
    QApplication &application = krtviewertestkit::app();
    KRTDataStore store;
    std::unique_ptr<Grid> g;
    KRTExtendTableView view;
    QVector<int> groups; // grid rows of the city groups
    SmallReport()
    {
        KRTEngine engine = krtEngine();
        EXPECT_FALSE(engine.isNull());
        store = engine.createDataStore();
        store.add(KRTDataSource(krtfixture::orders(), true), QStringLiteral("Orders"), QString());
        store.add(KRTDataSource(krtfixture::lines(), true), QStringLiteral("Lines"), QString());
        KRTDataSource orders = store.itemByName(QStringLiteral("Orders")).dataSource();
        KRTDataSource lines = store.itemByName(QStringLiteral("Lines")).dataSource();
        auto field = [](KRTDataSource &source, int record, const char *name) {
            return source.records(record).asString(source.fieldSchemasByName(QLatin1String(name)));
        };
        struct Row {
            int level;
            QStringList texts;
        };
        QVector<Row> rows{{0, {"Item", "City", "Amount"}}};
        QStringList cities;
        for (int i = 0; i < orders.recordCount(); ++i)
            if (!cities.contains(field(orders, i, "City")))
                cities << field(orders, i, "City");
        for (const QString &name : cities) {
            groups << rows.size();
            rows.append({0, {name.isEmpty() ? QStringLiteral("(no city)") : name, QString(), QString()}});
            for (int i = 0; i < orders.recordCount(); ++i) {
                if (field(orders, i, "City") != name)
                    continue;
                const QString id = field(orders, i, "ID");
                rows.append({1, {QStringLiteral("Order ") + id, name, field(orders, i, "Amount")}});
                for (int j = 0; j < lines.recordCount(); ++j)
                    if (field(lines, j, "OrderID") == id)
                        rows.append({2, {QStringLiteral("Qty ") + field(lines, j, "Qty"), QString(), QString()}});
            }
        }
        QVector<Grid::Merge> merges;
        for (int r : groups)
            merges.append({1, r, 2, r});
        g.reset(new Grid(4, rows.size(), merges));
        for (int r = 0; r < rows.size(); ++r) {
            g->grid->setRowLevels(r, rows[r].level);
            for (int c = 0; c < 3; ++c)
                g->setText(c + 1, r, rows[r].texts[c]);
            g->grid->setRowHeights(r, 22);
        }
        g->grid->setColWidths(1, 140);
        g->grid->setFixedRows(1);
        view.setExtendMatrix(g->matrix(), false);
        view.resize(420, 320);
        view.show();
    }
    QPoint boxOf(int row)
    {
        return view.extendPrivate()->itemDecorationRect(row).center();
    }
    void click(int row) { QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, boxOf(row)); }
    QVector<int> hidden()
    {
        QVector<int> out;
        for (int r = 0; r < view.model()->rowCount(); ++r)
            if (view.isRowHidden(r))
                out << r;
        return out;
    }
    QString text(int row, int col) { return view.model()->index(row, col).data().toString(); }
};

TEST(KrtTableViewKitUi, ASmallReportShowsWithMergedGroupsAndTree)
{
    SmallReport s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.view, ktest::kEventWaitMs));
    // Rows: 0 title, 1 Beijing, 2 Order 1, 3-4 its lines, 5 Order 3, 6 its line, 7 Shanghai, ...
    EXPECT_EQ(s.text(1, 1), "Beijing");
    EXPECT_EQ(s.text(1, 2), "Beijing"); // covered by the merged group cell
    EXPECT_EQ(s.text(2, 1), "Order 1");
    EXPECT_EQ(s.text(3, 1), "Qty 2");
    EXPECT_EQ(s.view.columnSpan(1, 1), 2);
    EXPECT_EQ(s.view.extendPrivate()->treeColumn, 1);
    EXPECT_EQ(s.view.rowHeight(2), 22);
    EXPECT_EQ(s.view.model()->headerData(0, Qt::Vertical).toString(), "1");
    EXPECT_TRUE(s.view.horizontalHeader()->isHidden());
    EXPECT_TRUE(s.hidden().isEmpty());
    EXPECT_FALSE(s.view.grab().isNull());
}

TEST(KrtTableViewKitUi, CollapsingHidesExactlyTheDescendants)
{
    SmallReport s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.view, ktest::kEventWaitMs));
    s.click(2); // Order 1
    EXPECT_EQ(s.hidden(), (QVector<int>{3, 4}));
    EXPECT_FALSE(s.g->grid->rowExpanded(2));
    s.click(1); // Beijing
    EXPECT_EQ(s.hidden(), (QVector<int>{2, 3, 4, 5, 6}));
    // Open again: Order 1 stays collapsed, so its lines stay hidden.
    s.click(1);
    EXPECT_EQ(s.hidden(), (QVector<int>{3, 4}));
    s.click(2);
    EXPECT_TRUE(s.hidden().isEmpty());

    // The collapsed flags live in the matrix: another view of it shows the rows hidden.
    s.click(s.groups[1]);
    KRTExtendTableView other;
    other.setExtendMatrix(s.g->matrix(), false);
    QVector<int> hiddenThere;
    for (int r = 0; r < other.model()->rowCount(); ++r)
        if (other.isRowHidden(r))
            hiddenThere << r;
    EXPECT_EQ(hiddenThere, (QVector<int>{8, 9}));
    s.click(s.groups[1]);

    // Collapsed and then one group closed again, for the picture.
    s.click(s.groups[1]);
    krtviewertestkit::saveShot(&s.view, "krt-pattern-view.png");
}

TEST(KrtTableViewKitUi, ExpandingUnderCollapsedAncestorsOpensThemOutermostFirst)
{
    SmallReport s;
    s.view.collapseAll();
    EXPECT_EQ(s.hidden(), (QVector<int>{2, 3, 4, 5, 6, 8, 9, 11}));
    s.view.expand(2, true); // Order 1, under the collapsed Beijing
    EXPECT_TRUE(s.g->grid->rowExpanded(1));
    EXPECT_TRUE(s.g->grid->rowExpanded(2));
    // Beijing opened (its orders shown), Order 1 opened (its lines), Order 3 stays closed.
    EXPECT_EQ(s.hidden(), (QVector<int>{6, 8, 9, 11}));
    s.view.expandAll();
    EXPECT_TRUE(s.hidden().isEmpty());
}

// The item view's protected states, for setting them from outside.
struct ViewStates : KVNTableView {
    static constexpr State None = NoState;
    static constexpr State Editing = EditingState;
    static constexpr State Dragging = DraggingState;
};

TEST(KrtTableViewKitUi, ABoxClickWhileEditingStillToggles)
{
    SmallReport s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.view, ktest::kEventWaitMs));
    KRTExtendTableViewPrivate *p = s.view.extendPrivate();
    p->setViewState(ViewStates::Editing);
    s.click(2);
    EXPECT_EQ(s.hidden(), (QVector<int>{3, 4}));
    // Any other busy state swallows the click.
    p->setViewState(ViewStates::Dragging);
    s.click(2);
    EXPECT_EQ(s.hidden(), (QVector<int>{3, 4}));
    p->setViewState(ViewStates::None);
    s.click(2);
    EXPECT_TRUE(s.hidden().isEmpty());
}

TEST(KrtDataViewerUi, BrowsesTheStoreOfTheShownReport)
{
    SmallReport s;
    KRTViewerWidget viewer;
    viewer.initData(s.store);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer, ktest::kEventWaitMs));
    EXPECT_EQ(viewer.topComboBox()->currentText(), "Orders");
    EXPECT_EQ(viewer.downComboBox()->currentText(), "Lines");
    QAbstractItemModel *orders = viewer.topTableView()->model();
    ASSERT_EQ(orders->rowCount(), 4);
    EXPECT_EQ(orders->headerData(4, Qt::Horizontal).toString(), "City");
    EXPECT_EQ(orders->index(0, 4).data().toString(), s.text(1, 1)); // Beijing, the report's first group
    EXPECT_EQ(viewer.downTableView()->model()->index(2, 1).data().toString(), "5");
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isVisible());
}

} // namespace krttableviewkit_test
