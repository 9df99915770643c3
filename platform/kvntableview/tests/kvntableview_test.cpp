// The table views driven offscreen by mouse and keys: merged areas from the model, the paint
// order of the private part's hooks, selection order, headers and the cell editors.
#include "kvntableview/korvanitemdelegate.h"
#include "ktestsupport.h"
#include "kvntableview/korvantableview.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnwidget/kvnpickers.h"

#include "kvntestapp.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kvntableview_test {

namespace {

// A grid of texts "r,c" with merge identities set per cell.
std::unique_ptr<QStandardItemModel> grid(int rows, int columns)
{
    // setItem() hands each new item to the model, which deletes it.
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c)));
    return model;
}

// Bounds are inclusive, and an id of 0 takes cells out of their area. The cells must already hold
// items, since item() returns null for an empty one.
void setIds(QStandardItemModel &model, int top, int left, int bottom, int right, int id)
{
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            model.item(r, c)->setData(id, KVNRoleMergeId);
}

// Every cell is covered by at most one area.
bool noCellTwice(const KVNTableView &view, int rows, int columns)
{
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            int covering = 0;
            // contains() takes the column first, and its bool adds 0 or 1 to the count.
            for (const KSpan &span : view.spans().spans())
                covering += span.contains(c, r);
            if (covering > 1)
                return false;
        }
    }
    return true;
}

int distinct(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end()).size();
}

// Writes an area as "top,left,bottom,right", rows first, while spanAt() is asked column first. So
// spanAt(4, 3) in the tests means row 3, column 4.
QString spanText(const KSpan *span)
{
    return span ? QStringLiteral("%1,%2,%3,%4").arg(span->top).arg(span->left).arg(span->bottom).arg(span->right)
                : QStringLiteral("none");
}

// Key presses and editor focus depend on an active window, so callers stop the test when this
// returns false.
bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, ktest::kEventWaitMs);
}

void saveShot(QWidget *widget, const char *name)
{
    // Pictures are written only when the environment variable names a folder; a plain run leaves
    // no files.
    const QString folder = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(QLatin1String(name)));
}

// Records the order in which the view's paint loop reaches the hooks.
class RecordingPrivate : public KorvanTableViewPrivate {
public:
    // Set by RecordingView's constructor, since the private part exists before the view does. It
    // must be set before the first paint, because the hooks use it unchecked.
    QStringList *log = nullptr;
    void drawAndClipSpans(const QRegion &area, QPainter *painter, const QStyleOptionViewItem &option, QBitArray *drawn,
                          int firstRow, int lastRow, int firstColumn, int lastColumn) override
    {
        // Logging on both sides of the base call brackets the cells painted inside it, so the test
        // can tell an area's cell from those the main loop draws later.
        log->append(QStringLiteral("spans"));
        KorvanTableViewPrivate::drawAndClipSpans(area, painter, option, drawn, firstRow, lastRow, firstColumn, lastColumn);
        log->append(QStringLiteral("spans done"));
    }
    void drawCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override
    {
        log->append(QStringLiteral("cell %1,%2").arg(index.row()).arg(index.column()));
        KorvanTableViewPrivate::drawCell(painter, option, index);
    }
};

class RecordingView : public KorvanTableView {
public:
    QStringList log;
    explicit RecordingView(RecordingPrivate &p)
        : KorvanTableView(p, nullptr)
    {
        // The log is a member of the derived view, so it can be handed over only in the body,
        // after the base is built and the member exists.
        p.log = &log;
    }

protected:
    void drawCellBorderLine(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index) override
    {
        log.append(QStringLiteral("border %1,%2").arg(index.row()).arg(index.column()));
        KorvanTableView::drawCellBorderLine(painter, rect, region, index);
    }
};

// The demo grid: a tree of cost items by level in column 1, with merged notes and a title.
class DemoPrivate : public KorvanTableViewPrivate {
public:
    QVector<int> levels;
    // Gives -1 while the tree is switched off or for a row without a level. The tree hooks tested
    // below draw children, brothers and parents from these numbers.
    int level(int row) const override { return isTree && row >= 0 && row < levels.size() ? levels[row] : -1; }
};

class DemoDelegate : public KorvanDefaultItemDelegate {
public:
    using KorvanDefaultItemDelegate::KorvanDefaultItemDelegate;
    // The cells whose combo box was filled, in order of the calls, so the test can check which
    // index reached the hook.
    QList<QModelIndex> combos;
    int editStyle(const QModelIndex &index, bool &flag) const override
    {
        switch (index.column()) {
        case 0:
            return esNone;
        case 2:
            return esLineButtonEx;
        case 3:
            // For the drop-down style the flag chooses the editor: with it set a plain QComboBox
            // opens, without it a KVNWindowComboBoxEx, as the edit style test shows.
            flag = true;
            return esDropDownList;
        default:
            return esNormal;
        }
    }
    void initComboBox(QComboBox *box, const QModelIndex &index) const override
    {
        // The hook is const but has to record its call. The cast is allowed because the delegate
        // object itself is made non-const in Demo.
        const_cast<DemoDelegate *>(this)->combos.append(index);
        box->addItems({QStringLiteral("m3"), QStringLiteral("m2"), QStringLiteral("t")});
    }
    // Closes the editor's own paste, so Ctrl+V does nothing in column 2; the view's editorPaste()
    // still works, and the test relies on that difference.
    void initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const override
    {
        Q_UNUSED(index)
        edit->closePaste();
    }
};

// Member order matters here: the private part must exist before the view that takes it, and the
// header and delegate need the view as their parent. The model is declared first, so it is
// destroyed after the view that shows it. Header and delegate are made with new because the view,
// as their parent, deletes them.
struct Demo {
    QStandardItemModel model{9, 5};
    DemoPrivate *tree = new DemoPrivate;
    KorvanTableView view{*tree, nullptr};
    KorvanMultiHeaderView *header = new KorvanMultiHeaderView(Qt::Horizontal, &view);
    DemoDelegate *delegate = new DemoDelegate(&view);

    Demo()
    {
        // A row's level is its depth, and the rows after it with a greater level are its
        // descendants: 1.1.1 and 1.1.2 at level 2 belong to 1.1 at level 1. The nine rows fill the
        // model's nine.
        const struct {
            int level;
            const char *code, *name, *unit, *amount;
        } rows[] = {
            {0, "1", "建筑工程", "", "1,250,000"}, {1, "1.1", "土方工程", "m3", "86,400"},
            {2, "1.1.1", "挖一般土方", "m3", "52,100"}, {2, "1.1.2", "回填方", "m3", "34,300"},
            {1, "1.2", "砌筑工程", "m3", "212,000"}, {2, "1.2.1", "实心砖墙", "m3", "212,000"},
            {0, "2", "安装工程", "", "480,000"}, {1, "2.1", "给排水工程", "m", "180,000"},
            {1, "2.2", "电气工程", "m", "300,000"},
        };
        int r = 0;
        for (const auto &row : rows) {
            tree->levels.append(row.level);
            // The unit text goes into columns 2 and 3 alike, so the drop-down cell in column 3
            // starts with a unit too.
            const QString texts[] = {QString::fromUtf8(row.code), QString::fromUtf8(row.name), QString::fromUtf8(row.unit),
                                     QString::fromUtf8(row.unit), QString::fromUtf8(row.amount)};
            for (int c = 0; c < 5; ++c) {
                auto *item = new QStandardItem(texts[c]);
                item->setData(24, KVNRoleRowHeight);
                item->setFont(QFont(QStringLiteral("宋体"), 10));
                if (c == 4)
                    item->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
                if (row.level == 0)
                    item->setBackground(QColor(232, 240, 250));
                model.setItem(r, c, item);
            }
            ++r;
        }
        const int widths[] = {60, 170, 90, 70, 100};
        // Column widths are put on the first row's cells alone, while the row height above goes on
        // every cell.
        for (int c = 0; c < 5; ++c)
            model.item(0, c)->setData(widths[c], KVNRoleColumnWidth);
        // The top-level rows' unit and quantity cells are one area each; so are the notes of 1.1.
        setIds(model, 0, 2, 0, 3, 101);
        // Each area gets a number of its own, because cells sharing an identity belong to one
        // area.
        setIds(model, 6, 2, 6, 3, 102);
        setIds(model, 2, 3, 3, 3, 103);
        model.item(4, 4)->setData(QStringLiteral("含砂浆"), KVNRoleComment);
        // A bar splits a label into header levels, and neighbours with the same leading text share
        // a title: the first two labels sit under one title, the next two under another, and the
        // last, without a bar, fills both levels.
        model.setHorizontalHeaderLabels({QStringLiteral("项目|编码"), QStringLiteral("项目|名称"), QStringLiteral("工程量|单位"),
                                         QStringLiteral("工程量|数量"), QStringLiteral("金额")});
        tree->treeColumn = 1;
        view.setHorizontalHeader(header);
        view.setItemDelegate(delegate);
        // The model comes in after its items carry their sizes and merge ids, because the view
        // takes these up when the model is set. Later changes of the ids need bindMergeCell().
        view.setModel(&model);
        view.setIsTree(true);
        view.setIsCustomStyle(true);
        view.setGridLineColor(QColor(160, 160, 160));
        view.setDrawBoundLine(true);
        view.verticalHeader()->hide();
        // The titles are built from the model's labels, so this has to follow both the header's
        // installation and setModel().
        header->initTitles();
        view.resize(520, 280);
    }
};

} // namespace

TEST(KvnTableViewUi, MergedAreasFollowTheModelsIdentities)
{
    kvntestapp::app();
    auto model = grid(6, 5);
    KVNTableView view;
    setIds(*model, 1, 1, 2, 2, 7);
    view.setModel(model.get());
    EXPECT_EQ(spanText(view.spanAt(2, 2)), QStringLiteral("1,1,2,2"));
    EXPECT_EQ(spanText(view.spanAt(1, 1)), QStringLiteral("1,1,2,2"));
    EXPECT_EQ(view.rowSpan(1, 1), 2);
    // Asked at the area's last cell, the span is still that of the whole area, not 1.
    EXPECT_EQ(view.columnSpan(2, 2), 2);
    EXPECT_EQ(view.QTableView::rowSpan(1, 1), 2); // Qt's own spans follow
    EXPECT_EQ(view.spanAt(3, 3), nullptr);
    // The rectangle covers rows and columns 0 to 1 and touches the area at cell 1,1 alone, which
    // is enough to find it.
    EXPECT_EQ(view.spansInRect(0, 0, 2, 2).size(), 1);
    EXPECT_TRUE(view.spansInRect(3, 3, 2, 2).isEmpty());

    // The ids move: the old area goes, the new one comes.
    setIds(*model, 1, 1, 2, 2, 0);
    setIds(*model, 3, 0, 3, 4, 7);
    // The ids changed after the model was set, so the areas are read again on request.
    view.bindMergeCell();
    EXPECT_EQ(view.spanAt(2, 2), nullptr);
    EXPECT_EQ(view.QTableView::rowSpan(1, 1), 1);
    EXPECT_EQ(spanText(view.spanAt(4, 3)), QStringLiteral("3,0,3,4"));
    EXPECT_EQ(view.spans().spans().size(), 1);

    // Areas of two identities that would overlap: the first keeps its cells, the second is left
    // out; an identity on one cell makes no area.
    model = grid(6, 5);
    setIds(*model, 0, 0, 1, 1, 1);
    // Takes cell 1,1 away from identity 1, whose three remaining cells still have 0,0 to 1,1 as
    // their bounding rectangle. Identity 2 spans 1,1 to 3,3, so the two rectangles meet at 1,1 and
    // the later one is dropped whole.
    setIds(*model, 1, 1, 3, 3, 2); // crosses identity 1, now (0,0), (0,1), (1,0)
    model->item(5, 4)->setData(3, KVNRoleMergeId);
    view.setModel(model.get());
    EXPECT_TRUE(noCellTwice(view, 6, 5));
    EXPECT_EQ(view.spans().spans().size(), 1);
    EXPECT_EQ(spanText(view.spanAt(0, 0)), QStringLiteral("0,0,1,1"));
    EXPECT_EQ(view.spanAt(3, 3), nullptr);
    EXPECT_EQ(view.spanAt(4, 5), nullptr);

    // Spans given in code are clipped to the model, sizes to 0 .. 16777215.
    view.clearSpans();
    // From row 4 and column 3 a hundred cells each way run past the 6 by 5 grid, so the area ends
    // at its last row 5 and last column 4.
    view.setSpan(4, 3, 100, 100);
    EXPECT_EQ(spanText(view.spanAt(4, 5)), QStringLiteral("4,3,5,4"));
    // The end is worked out before the start is clipped: -3 + 5 - 1 = 1, so rows and columns 0 to
    // 1 remain, not five of each.
    view.setSpan(-3, -3, 5, 5);
    EXPECT_EQ(spanText(view.spanAt(0, 0)), QStringLiteral("0,0,1,1"));
    view.setSpan(0, 0, 2147483647, 2147483647); // over both: left out
    EXPECT_TRUE(noCellTwice(view, 6, 5));
    view.setRowHeight(1, -5, true);
    EXPECT_EQ(view.rowHeight(1), 0);
    view.setRowHeight(2, 1 << 30, true);
    // The header's own maximum section size may be lower than 16777215, so the smaller of the two
    // is expected.
    EXPECT_EQ(view.rowHeight(2), qMin(16777215, view.verticalHeader()->maximumSectionSize()));
    EXPECT_GT(view.rowHeight(2), 1000000);
    view.setColumnWidth(0, -1);
    EXPECT_EQ(view.columnWidth(0), 0);
    view.setRowHeight(99, 10, true); // outside the model: ignored
    view.setColumnWidth(-1, 10);
}

TEST(KvnTableViewUi, PaintLoopDrawsAreasFirstThenCellsThenEveryCellsLines)
{
    kvntestapp::app();
    auto model = grid(3, 3);
    setIds(*model, 0, 0, 1, 1, 5);
    auto *recording = new RecordingPrivate;
    RecordingView view(*recording);
    view.setModel(model.get());
    view.resize(400, 200);
    // grab() paints the widget without showing it, so the log holds the painting of this call and
    // needs no active window.
    view.grab();
    const QStringList &log = view.log;
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), QStringLiteral("spans"));
    // The area is painted once, by its first cell, inside the areas' hook.
    EXPECT_EQ(log.mid(1, 2), QStringList({QStringLiteral("cell 0,0"), QStringLiteral("spans done")}));
    EXPECT_EQ(log.count(QStringLiteral("cell 1,1")), 0);
    // Nine cells less the four merged ones leave five, plus one drawing for the area itself.
    EXPECT_EQ(log.filter(QStringLiteral("cell ")).size(), 1 + 5);
    // Border lines come after all cells, once per visible cell, merged ones too.
    const int firstBorder = log.indexOf(QRegExp(QStringLiteral("border .*")));
    // The last cell entry stands directly before the first border entry, so no cell is painted
    // over lines already drawn.
    EXPECT_EQ(log.lastIndexOf(QRegExp(QStringLiteral("cell .*"))), firstBorder - 1);
    EXPECT_EQ(log.filter(QStringLiteral("border ")).size(), 9);
    // Nine entries and nine different ones together show that no cell is missed and none repeated;
    // either count alone would let one of these pass.
    EXPECT_EQ(distinct(log.filter(QStringLiteral("border "))), 9);

    // With a fixed row and column the passes still reach every cell's lines once.
    view.setFixedRowCount(1);
    view.setFixedColCount(1);
    // Emptied so that the counts below belong to the paint with fixed parts alone.
    view.log.clear();
    view.grab();
    EXPECT_EQ(distinct(view.log.filter(QStringLiteral("border "))), 9);
    EXPECT_EQ(view.log.filter(QStringLiteral("border ")).size(), 9);

    // What the lines look like: a 3-pixel red grid, none inside the merged area.
    view.setFixedRowCount(0);
    view.setFixedColCount(0);
    view.setIsCustomStyle(true);
    const QColor red(255, 0, 0);
    view.setGridLineColor(red);
    view.setGridLineWidth(3);
    QImage shot = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(model->index(2, 2));
    // A cell's visual rectangle leaves out its grid line of 3 pixels, which lies just past the
    // right and bottom edges. So right + 1 to right + 3 are line pixels, and right + 2, probed
    // next, is the middle one.
    EXPECT_EQ(cell.width(), view.columnWidth(2) - 3);
    EXPECT_EQ(shot.pixelColor(cell.right() + 2, cell.center().y()), red);
    EXPECT_EQ(shot.pixelColor(cell.center().x(), cell.bottom() + 3), red);
    EXPECT_NE(shot.pixelColor(cell.right() - 2, cell.center().y()), red);
    const QRect area = view.visualRect(model->index(0, 0));
    EXPECT_EQ(area, QRect(0, 0, view.columnWidth(0) + view.columnWidth(1) - 3, view.rowHeight(0) + view.rowHeight(1) - 3));
    // Where the line between columns 0 and 1 would run if the cells were not merged: for a width
    // of 100 it would take pixels 97 to 99, and 98 is probed.
    const int innerLine = view.columnWidth(0) - 2;
    EXPECT_NE(shot.pixelColor(innerLine, area.center().y()), red);
    EXPECT_NE(shot.pixelColor(area.center().x(), view.rowHeight(0) - 2), red);
    EXPECT_EQ(shot.pixelColor(area.right() + 2, area.center().y()), red);
    EXPECT_EQ(shot.pixelColor(area.center().x(), area.bottom() + 2), red);
    // Switching off the vertical lines must leave the horizontal ones, so the same two points are
    // probed again.
    view.setShowVerticalGridLine(false);
    shot = view.viewport()->grab().toImage();
    EXPECT_NE(shot.pixelColor(cell.right() + 2, cell.center().y()), red);
    EXPECT_EQ(shot.pixelColor(cell.center().x(), cell.bottom() + 3), red);
}

// A cell's background as its model gives it: a colour fills the cell, an invalid colour (a cell
// without a format) or no brush leaves the view's own base, as an invalid text colour leaves the
// text's.
TEST(KvnTableViewUi, ACellsBackgroundIsItsColourAndNoneWithoutOne)
{
    kvntestapp::app();
    // Each case is one column of a single row, so one picture shows them side by side.
    const struct {
        const char *what;
        QVariant background;
        bool filled;
    } cases[] = {{"a colour", QColor(255, 0, 0), true},
                 {"an invalid colour", QColor(), false},
                 {"no brush", QBrush(Qt::NoBrush), false},
                 {"none", QVariant(), false}};
    const int count = int(sizeof cases / sizeof cases[0]);
    auto model = grid(1, count);
    // A QVariant holding an invalid QColor is itself valid, so that case does reach the model;
    // only the empty variant leaves the role unset.
    for (int c = 0; c < count; ++c)
        if (cases[c].background.isValid())
            model->item(0, c)->setData(cases[c].background, Qt::BackgroundRole);
    KorvanTableView view;
    view.setModel(model.get());
    view.resize(600, 100);
    const QImage shot = view.viewport()->grab().toImage();
    // The expected colour comes from the viewport's palette, so the check does not depend on the
    // style the tests run under.
    const QColor base = view.viewport()->palette().color(QPalette::Base);
    for (int c = 0; c < count; ++c) {
        // Right of the cell's text, inside its borders.
        const QRect cell = view.visualRect(model->index(0, c));
        const QColor shown = shot.pixelColor(cell.right() - 3, cell.center().y());
        EXPECT_EQ(shown, cases[c].filled ? cases[c].background.value<QColor>() : base) << cases[c].what;
    }
}

// Counts the data-change notices the base view receives from its model.
class DataChangeCountingView : public KorvanTableView {
public:
    // One change in the model must raise this by exactly one: 0 would mean the view lost its
    // connection, 2 that it was connected twice.
    int changes = 0;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) override
    {
        ++changes;
        KorvanTableView::dataChanged(topLeft, bottomRight, roles);
    }
};

TEST(KvnTableViewUi, SettingTheSameModelAgainKeepsItsNotices)
{
    kvntestapp::app();
    auto model = grid(2, 2);
    DataChangeCountingView view;
    view.setModel(model.get());
    // The repeat is the point of the test: setting a model means dropping the old model's
    // connections and making new ones, and here the old and the new model are the same.
    view.setModel(model.get());
    model->item(1, 1)->setText(QStringLiteral("changed"));
    EXPECT_EQ(view.changes, 1);
}

TEST(KvnTableViewUi, SelectionReadsColumnByColumn)
{
    kvntestapp::app();
    QStandardItemModel model(2, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("a")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("b")));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("c")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("d")));
    KorvanTableView view;
    view.setModel(&model);
    view.resize(300, 150);
    ASSERT_TRUE(showActive(&view));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(model.index(0, 0)).center());
    // Shift extends the selection from the cell clicked before, so the whole 2 by 2 block is
    // selected.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, view.visualRect(model.index(1, 1)).center());
    QStringList texts;
    for (const QModelIndex &index : view.selectedIndexes())
        texts << index.data().toString();
    // Reading row by row would give a, b, c, d; the view is expected to go down column 0 first and
    // then column 1.
    EXPECT_EQ(texts, QStringList({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d")}));
}

TEST(KvnTableViewUi, MultiLevelHeaderMergesEqualLeadingTexts)
{
    kvntestapp::app();
    struct Case {
        const char *name;
        // Titles merge only side by side and under the same parent. In the third case the three B
        // texts are neighbours but stay apart, because A, X and A above them do. A label with
        // fewer parts stretches its last one down: D covers 2 levels, and E in the three-level
        // case covers levels 1 and 2.
        QStringList labels;
        QStringList cells; // "level:first-last:levels:text"
    } cases[] = {
        {"two under one", {"A|B", "A|C"}, {"0:0-1:1:A", "1:0-0:1:B", "1:1-1:1:C"}},
        {"a single text fills the levels", {"A|B", "A|C", "D"}, {"0:0-1:1:A", "0:2-2:2:D", "1:0-0:1:B", "1:1-1:1:C"}},
        {"equal texts apart stay apart", {"A|B", "X|B", "A|B"}, {"0:0-0:1:A", "0:1-1:1:X", "0:2-2:1:A", "1:0-0:1:B", "1:1-1:1:B", "1:2-2:1:B"}},
        {"three levels", {"A|B|C", "A|B|D", "A|E"}, {"0:0-2:1:A", "1:0-1:1:B", "1:2-2:2:E", "2:0-0:1:C", "2:1-1:1:D"}},
        {"one level", {"x", "y"}, {"0:0-0:1:x", "0:1-1:1:y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStandardItemModel model(1, c.labels.size());
        model.setHorizontalHeaderLabels(c.labels);
        KorvanTableView view;
        auto *header = new KorvanMultiHeaderView(Qt::Horizontal, &view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        // Needs the header installed and the model's labels set. The cells come out level by level
        // and from left to right, the order the expected lists follow.
        header->initTitles();
        QStringList got;
        for (const KorvanMultiHeaderView::TitleCell &cell : header->titleCells())
            got << QStringLiteral("%1:%2-%3:%4:%5").arg(cell.level).arg(cell.firstSection).arg(cell.lastSection)
                       .arg(cell.levelCount).arg(cell.text);
        EXPECT_EQ(got, c.cells);
    }
}

TEST(KvnTableViewUi, ADraggedColumnBorderReportsItsResizeOnce)
{
    kvntestapp::app();
    auto model = grid(3, 3);
    KorvanTableView view;
    view.setModel(model.get());
    view.setColumnWidth(1, 80);
    view.resize(400, 200);
    ASSERT_TRUE(showActive(&view));
    auto *header = qobject_cast<KorvanHeaderView *>(view.horizontalHeader());
    ASSERT_NE(header, nullptr);
    // The two spies listen to different signals of one name. The text form finds the one of the
    // most derived class, which reports a finished resize; the pointer below names QHeaderView's
    // own, which fires while the border moves.
    QSignalSpy once(header, SIGNAL(sectionResized(int, int, int)));
    QSignalSpy perPixel(header, &QHeaderView::sectionResized);
    QWidget *target = header->viewport();
    const int y = header->height() / 2;
    // The border is grabbed at the last pixel of column 1: its start plus the width of 80, less 1.
    const int border = header->sectionViewportPosition(1) + 80 - 1;
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(border, y));
    for (int dx = 1; dx <= 20; ++dx) {
        // As in a real drag, the moves name no button as their cause but carry the left one as
        // held down.
        QMouseEvent move(QEvent::MouseMove, QPoint(border + dx, y), target->mapToGlobal(QPoint(border + dx, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(border + 20, y));
    EXPECT_EQ(view.columnWidth(1), 100);
    EXPECT_GT(perPixel.count(), 1);
    ASSERT_EQ(once.count(), 1);
    // The arguments are section, old width and new width. The old width is the one from before the
    // whole drag, not from the last step.
    EXPECT_EQ(once.at(0), QVariantList({1, 80, 100}));
    // The cells followed every step of the drag.
    EXPECT_EQ(view.visualRect(model->index(0, 2)).left(), view.columnVisualPosition(1) + 100);

    // A width set in code is reported at once; dragging a grid line in the cells reports once.
    once.clear();
    // Read beforehand, because column 0 still has a default width that differs between styles.
    const int before = view.columnWidth(0);
    view.setColumnWidth(0, 50);
    ASSERT_EQ(once.count(), 1);
    EXPECT_EQ(once.at(0), QVariantList({0, before, 50}));
    once.clear();
    // Dragging in the cells is switched on first; the press below would otherwise be an ordinary
    // click on a cell.
    view.setAllowResizeCellByDragGridLine(true);
    // The last pixel of column 0, now 50 wide, at a height 5 pixels inside row 1, clear of that
    // row's own lines.
    const QPoint line(view.columnVisualPosition(0) + 49, view.rowVisualPosition(1) + 5);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, line);
    for (int dx = 1; dx <= 10; ++dx) {
        QMouseEvent move(QEvent::MouseMove, line + QPoint(dx, 0), view.viewport()->mapToGlobal(line + QPoint(dx, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, line + QPoint(10, 0));
    ASSERT_EQ(once.count(), 1);
    EXPECT_EQ(once.at(0), QVariantList({0, 50, 60}));
}

TEST(KvnTableViewUi, EditStylesOpenTheirEditors)
{
    kvntestapp::app();
    class Styles : public KorvanDefaultItemDelegate {
    public:
        using KorvanDefaultItemDelegate::KorvanDefaultItemDelegate;
        int editStyle(const QModelIndex &index, bool &flag) const override
        {
            // One style per column. The last two are both drop-down lists and differ in the flag
            // alone, set for column 7 and clear for column 8.
            static const int styles[] = {esNone, esNormal, esEllipsisButton, esLineButtonEx, esBoolean, esFontName, esColor, esDropDownList, esDropDownList};
            flag = index.column() == 7;
            return styles[index.column()];
        }
        void initComboBox(QComboBox *box, const QModelIndex &) const override { box->addItems({QStringLiteral("是"), QStringLiteral("否")}); }
        void initWindowComboBox(KVNWindowComboBoxEx *box, const QModelIndex &index) const override
        {
            // The popup is built from the cell's own text, so the check for "0,8" shows that the
            // hook received the right index.
            box->setPopupWidget(new QLineEdit(index.data().toString()));
        }
    };
    auto model = grid(1, 9);
    KorvanTableView view;
    auto *delegate = new Styles(&view);
    view.setItemDelegate(delegate);
    view.setModel(model.get());
    view.resize(900, 100);
    ASSERT_TRUE(showActive(&view));
    struct Case {
        int column;
        const char *kind; // the editor's class, "" for none
    } cases[] = {
        {0, ""}, {1, "QLineEdit"}, {2, "KVNLineButtonEdit"}, {3, "KVNLineButtonEditEx"}, {4, "QCheckBox"},
        {5, "KFontList"}, {6, "KColorList"}, {7, "QComboBox"}, {8, "KVNWindowComboBoxEx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QModelIndex index = model->index(0, c.column);
        view.setCurrentIndex(index);
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        QWidget *editor = view.currentEditor();
        // An empty class name marks a cell that must refuse to edit, so there is no editor to
        // inspect or close.
        if (!*c.kind) {
            EXPECT_EQ(editor, nullptr);
            EXPECT_FALSE(view.isEditing());
            continue;
        }
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(view.isEditing());
        // className() gives the editor's exact class, where qobject_cast would also accept a
        // derived one.
        EXPECT_STREQ(editor->metaObject()->className(), c.kind);
        if (auto *box = qobject_cast<QComboBox *>(editor); box && c.column == 7) {
            EXPECT_EQ(box->count(), 2);
        }
        if (auto *window = qobject_cast<KVNWindowComboBoxEx *>(editor)) {
            ASSERT_NE(qobject_cast<QLineEdit *>(window->popupWidget()), nullptr);
            EXPECT_EQ(static_cast<QLineEdit *>(window->popupWidget())->text(), QStringLiteral("0,8"));
        }
        // A composite editor passes its focus to a child, so the key goes to that child if there
        // is one. The editor must close here, or it would still be open in the next case.
        QTest::keyClick(editor->focusWidget() ? editor->focusWidget() : editor, Qt::Key_Escape);
        EXPECT_FALSE(view.isEditing());
    }

    // An editor may stay open when the focus leaves it.
    auto *elsewhere = new QLineEdit(&view);
    elsewhere->move(0, 60);
    elsewhere->show();
    for (bool close : {true, false}) {
        SCOPED_TRACE(close);
        view.setCloseEditorOnFocusOut(close);
        view.setCurrentIndex(model->index(0, 1));
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        ASSERT_TRUE(view.isEditing());
        ASSERT_TRUE(view.currentEditor()->hasFocus());
        elsewhere->setFocus();
        ASSERT_TRUE(elsewhere->hasFocus());
        EXPECT_EQ(view.isEditing(), !close);
        // In the round that keeps the editor open, Escape closes it so that the checks below start
        // without one.
        if (view.isEditing())
            QTest::keyClick(view.currentEditor(), Qt::Key_Escape);
    }

    // A receiver of the data-type question turns a cell into symbol text.
    QObject::connect(delegate, &KorvanDefaultItemDelegate::onQueryIndexDataType,
                     [](const QModelIndex &index, KorvanDefaultItemDelegate::KDataType &type) {
                         // The receiver writes its answer through the reference. Leaving it alone
                         // keeps the type it came with, so column 3 stays dtNormal.
                         if (index.column() == 2)
                             type = KorvanDefaultItemDelegate::dtSymbolText;
                     });
    EXPECT_EQ(delegate->dataType(model->index(0, 2)), KorvanDefaultItemDelegate::dtSymbolText);
    EXPECT_EQ(delegate->dataType(model->index(0, 3)), KorvanDefaultItemDelegate::dtNormal);
    // Gives the symbol cell text with a raised part. The grab below paints it and checks that a
    // picture results, not how it looks.
    model->item(0, 2)->setText(QStringLiteral("m<sup>2</sup>"));
    EXPECT_FALSE(view.grab().isNull());
}

TEST(KvnTableViewUi, DemoGridByMouseAndKeys)
{
    kvntestapp::app();
    Demo demo;
    KorvanTableView &view = demo.view;
    QStandardItemModel &model = demo.model;
    ASSERT_TRUE(showActive(&view));

    // Sizes came from the model's roles; the header has two levels with merged titles.
    EXPECT_EQ(view.rowHeight(3), 24);
    EXPECT_EQ(view.columnWidth(1), 170);
    EXPECT_EQ(demo.header->levelCount(), 2);
    ASSERT_NE(demo.header->titleCellAt(0, 1), nullptr);
    EXPECT_EQ(demo.header->titleCellAt(0, 1)->text, QStringLiteral("项目"));
    // Asked at the lower level, a title that fills both levels is still found.
    EXPECT_EQ(demo.header->titleCellAt(1, 4)->text, QStringLiteral("金额"));
    EXPECT_EQ(spanText(view.spanAt(3, 6)), QStringLiteral("6,2,6,3"));
    saveShot(&view, "kvn-demo-grid.png");

    // Tree hooks of the private part.
    KorvanTableViewPrivate *tree = view.privatePart();
    EXPECT_TRUE(tree->hasChildren(1));
    EXPECT_FALSE(tree->hasChildren(2));
    // Row 4 is the next row at level 1 under the same parent, so row 1 has a brother. After row 4
    // come a child at level 2 and then row 6 at level 0, which ends the branch.
    EXPECT_TRUE(tree->hasBrother(1, 1));
    EXPECT_FALSE(tree->hasBrother(4, 1));
    // The parent is the nearest row above with a lower level: 1.1 for row 3, and none, thus -1,
    // for the top-level row 6.
    EXPECT_EQ(tree->findParent(3), 1);
    EXPECT_EQ(tree->findParent(6), -1);
    // This point lies in column 0, while the boxes are in the tree column 1.
    EXPECT_EQ(tree->itemDecorationAt(QPoint(1, 1)), -1);

    // A click on the box of 1.1 collapses it; the rows below move up; a second click expands.
    const QRect box = tree->itemDecorationRect(1);
    ASSERT_EQ(tree->itemDecorationAt(box.center()), 1);
    QSignalSpy collapsed(&view, &KorvanTableView::collapsed);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_EQ(collapsed.count(), 1);
    EXPECT_TRUE(view.isRowHidden(2));
    EXPECT_TRUE(view.isRowHidden(3));
    // Row 4 has the same level as the collapsed row 1, so hiding stops in front of it.
    EXPECT_FALSE(view.isRowHidden(4));
    EXPECT_EQ(view.indexAt(QPoint(box.center().x() + 60, view.rowVisualPosition(4) + 3)).row(), 4);
    // With rows 2 and 3 hidden, row 4 follows directly below row 1, which is 24 high.
    EXPECT_EQ(view.rowVisualPosition(4), view.rowVisualPosition(1) + 24);
    // Collapsing the parent and expanding it again keeps the collapsed child's rows hidden.
    view.privatePart()->collapse(0, true);
    EXPECT_TRUE(view.isRowHidden(5));
    view.privatePart()->expand(0, true);
    EXPECT_FALSE(view.isRowHidden(5));
    // Row 1 was collapsed before its parent and is still marked so; row 5, under the expanded row
    // 4, shows again.
    EXPECT_TRUE(view.isRowHidden(2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, tree->itemDecorationRect(1).center());
    EXPECT_FALSE(view.isRowHidden(2));
    view.collapseAll();
    // With everything collapsed the two top-level rows, 0 and 6, stay visible.
    EXPECT_TRUE(view.isRowHidden(1));
    EXPECT_FALSE(view.isRowHidden(6));
    view.expandAll();
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_FALSE(view.isRowHidden(r)) << r;

    // Keys: move to the unit of 1.1.1, open the drop-down list filled by initComboBox.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(model.index(2, 2)).center());
    EXPECT_EQ(view.currentIndex(), model.index(2, 2));
    QTest::keyClick(view.viewport(), Qt::Key_Right);
    // This is the first cell of the notes area over rows 2 and 3, so the editor opened next covers
    // both rows.
    EXPECT_EQ(view.currentIndex(), model.index(2, 3));
    QTest::keyClick(view.viewport(), Qt::Key_F2);
    auto *combo = qobject_cast<QComboBox *>(view.currentEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(demo.delegate->combos.value(0), model.index(2, 3));
    EXPECT_EQ(combo->count(), 3);
    // Two rows of 24 make 48, less one pixel for the grid line, which the editor leaves free.
    EXPECT_EQ(view.currentEditor()->geometry().height(), 2 * 24 - 1); // the merged notes' area
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits in a queued call
    EXPECT_FALSE(view.isEditing());
    // The third entry that initComboBox() put into the list, chosen by index 2 above.
    EXPECT_EQ(model.index(2, 3).data().toString(), QStringLiteral("t"));

    // The unit column edits with the design line editor: its button reports the cell, Ctrl+V
    // does nothing in it (its paste is closed), the view's editor paste still pastes.
    QApplication::clipboard()->setText(QStringLiteral("粘贴"));
    QTest::keyClick(view.viewport(), Qt::Key_Left);
    EXPECT_EQ(view.currentIndex(), model.index(2, 2));
    QTest::keyClick(view.viewport(), Qt::Key_F2);
    auto *edit = qobject_cast<KVNLineButtonEditEx *>(view.currentEditor());
    ASSERT_NE(edit, nullptr);
    saveShot(&view, "kvn-demo-editing.png");
    QSignalSpy clicked(edit, &KVNAbstractButtonEdit::ellipsisButtonClicked);
    QTest::mouseClick(edit->ellipsisButton(), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    // The signal's first argument is the cell being edited, so one receiver can serve the buttons
    // of many cells.
    EXPECT_EQ(clicked.at(0).at(0).value<QModelIndex>(), model.index(2, 2));
    edit->lineEdit()->setFocus();
    // With the whole text selected, a paste that got through would replace it, so an unchanged
    // "m3" shows that nothing was pasted.
    edit->lineEdit()->selectAll();
    QTest::keyClick(edit->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("m3"));
    EXPECT_TRUE(view.editorPaste());
    // The selection from above still stands, so the pasted text replaces "m3" and is not added to
    // it.
    EXPECT_EQ(edit->text(), QStringLiteral("粘贴"));
    QTest::keyClicks(edit->lineEdit(), QStringLiteral("x"));
    QTest::keyClick(edit->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.index(2, 2).data().toString(), QStringLiteral("粘贴x"));
    EXPECT_FALSE(view.editorPaste()); // no editor open

    // The code column has no editor; the name column edits as plain text.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(model.index(5, 0)).center());
    EXPECT_FALSE(view.isEditing());

    // Fixed title rows stay in place when the rest scrolls.
    view.setFixedRowCount(1);
    // Nine rows of 24 need 216 pixels, so at this height the grid has to scroll.
    view.resize(520, 120);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // Scrolled to the end, the top of the viewport would show a later row if row 0 were not fixed.
    EXPECT_EQ(view.indexAt(QPoint(100, 5)).row(), 0);
    EXPECT_EQ(view.rowVisualPosition(0), 0);
    view.scrollTo(model.index(3, 1));
    // The fixed row covers the top 24 pixels, so a row scrolled into view has to start below them,
    // not merely inside the viewport.
    EXPECT_GE(view.rowVisualPosition(3), 24);
}

} // namespace kvntableview_test
