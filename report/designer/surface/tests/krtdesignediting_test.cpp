// Editing on the design surface over a real template: format items and frame lines, rows and
// columns, moves, merges, the clipboard, find and replace, the context menu and the queries,
// each checked through the template and the undo stack.
#include "krtdesigncommand.h"
#include "ktestsupport.h"
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtfindandreplacedialog.h"
#include "krtsurfacetestkit.h"
#include "modal/kmodal.h"
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QItemSelectionModel>
#include <QRect>
#include <QUndoStack>
#include <QVector>
#include <gtest/gtest.h>
#include <algorithm>

namespace krtdesignediting_test {

using krtsurfacetestkit::Template;

// Fixture for one edit session: the template t, the surface w showing it, and what modal windows
// said. Fill the template through body() before load(), so those writes become the loaded state
// and not undo steps. Member order matters: w is declared after t, so it is destroyed first and
// doesn't outlive the report it shows.
struct Editing {
    explicit Editing(int rows = 6, int columns = 5, KRTPageDisplayType header = pdtNone) : t(rows, columns)
    {
        // Message boxes and menus would otherwise wait for a user. This answers them at once with
        // Ok and notes what they showed: a box as "title|text", a menu as its flattened tree. The
        // lambda holds this, so the destructor has to take it out again.
        kmodal::setModalAnswerer([this](QWidget *window) {
            if (auto *box = qobject_cast<QMessageBox *>(window))
                boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            if (auto *m = qobject_cast<QMenu *>(window))
                menuTitles = menuTree(m);
            return int(QMessageBox::Ok);
        });
        // Set before load(), which reads the display type back through header() to decide whether
        // to switch page design on.
        t.report.pageBands().pageHeader().setDisplayType(header);
    }
    ~Editing() { kmodal::setModalAnswerer(nullptr); }
    // Shows the template in w and has to run before bodyView()'s model is used. A null store is
    // replaced by a fresh one from the engine, so tests that don't care about data pass nothing.
    void load(KRTDataStore store = KRTDataStore())
    {
        w.setMetaData(t.report);
        w.setDataStore(store.isNull() ? krtEngine().createDataStore() : store);
        w.resize(900, 700);
        w.show();
        w.activateWindow();
        // Keyboard focus reaches a grid only once its window is active, and select() relies on
        // setFocus(), so loading waits here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, ktest::kEventWaitMs));
        EXPECT_TRUE(w.loadMetaData());
        if (header() != pdtNone)
            w.setPageDesign(true);
    }
    KRTPageDisplayType header() { return t.report.pageBands().pageHeader().displayType(); }
    // Returned by value, yet it works as a handle: a value set through one call is read back
    // through the next. Its cells(column, row) takes the column first, while model indexes take
    // the row first, so the same cell is cells(3, 2) here and index(2, 3) in the grid.
    KRTDesignMatrix body() { return t.report.detailBand().designMatrix(); }
    // Without an argument this is the body grid's model. Pass headerExView() to look at the header
    // extension instead.
    KRTDesignDataSourceModel *model(KRTDesignTableView *v = nullptr)
    {
        return dynamic_cast<KRTDesignDataSourceModel *>((v ? v : w.bodyView())->model());
    }
    // Focus and selection as a mouse drag from (top, left) to (bottom, right) leaves them.
    void select(int top, int left, int bottom, int right, KRTDesignTableView *v = nullptr)
    {
        v = v ? v : w.bodyView();
        v->setFocus();
        QAbstractItemModel *m = v->model();
        // The current index is set before the range, and the range is then selected with
        // ClearAndSelect, so the top left cell stays current while the selection ends up as
        // exactly the given rectangle.
        v->setCurrentIndex(m->index(top, left));
        v->selectionModel()->select(QItemSelection(m->index(top, left), m->index(bottom, right)),
                                    QItemSelectionModel::ClearAndSelect);
    }
    // Reads the stored expression from the template, not from the grid, so a text constant comes
    // back with its single quotes, as in 'a'. An untouched cell gives an empty string.
    QString value(int column, int row) { return body().cells(column, row).valueExpr(); }
    // Takes the last command by count(), not by index(). QUndoStack counts undone commands too, so
    // after an undo this still returns the undone command until a new push drops it. An empty
    // stack gives null.
    const QUndoCommand *top()
    {
        QUndoStack *s = w.undoStack();
        return s->count() ? s->command(s->count() - 1) : nullptr;
    }
    // "item@row,column" for every format record under the command, sorted.
    static QStringList formatRecords(const QUndoCommand *command)
    {
        QStringList out;
        if (!command)
            return out;
        if (auto *design = dynamic_cast<const KRTDesignCommand *>(command))
            for (const KRTDesignCommandInfo &r : design->records())
                if (r.kind == dckFormatItem)
                    out << QStringLiteral("%1@%2,%3").arg(r.subKind).arg(r.row).arg(r.column);
        for (int i = 0; i < command->childCount(); ++i)
            out << formatRecords(command->child(i));
        // Nested calls sort their own part, but the outermost sort is the one that makes the whole
        // list comparable. It sorts as text, so an expected list has to be sorted the same way.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Flattens a menu depth first. A submenu's own title comes before its entries, which carry it
    // as a prefix: a menu A holding B, which holds C, gives A, A/B, A/B/C.
    static QStringList menuTree(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions()) {
            out << a->text();
            if (a->menu())
                for (const QString &inner : menuTree(a->menu()))
                    out << a->text() + QLatin1Char('/') + inner;
        }
        return out;
    }
    QStringList boxes;
    QStringList menuTitles;
    Template t;
    KRTDesignWidget w;
};

// Builds entries in the same "item@row,column" form as formatRecords(), so the pairs are row
// first. The result keeps the order given; sort it before comparing.
QStringList cellsOf(int item, std::initializer_list<std::pair<int, int>> rowColumns)
{
    QStringList out;
    for (const auto &rc : rowColumns)
        out << QStringLiteral("%1@%2,%3").arg(item).arg(rc.first).arg(rc.second);
    return out;
}

TEST(KrtDesignEditing, FontFlagPassesTrueOrFalse)
{
    Editing e;
    e.load();
    e.select(1, 1, 2, 2);
    e.w.setCurrentCellFormat(ftFontIsBold, true);
    EXPECT_EQ(e.body().cells(2, 2).exprFormat().expr(ftFontIsBold), QStringLiteral("True"));
    // Two rows by two columns, with one format record per cell.
    EXPECT_EQ(Editing::formatRecords(e.top()).size(), 4);
    e.w.setCurrentCellFormat(ftFontIsBold, false);
    EXPECT_EQ(e.body().cells(1, 1).exprFormat().expr(ftFontIsBold), QStringLiteral("False"));
    // Each call is one step however many cells it touches. After both undos the expression is
    // empty again and not "False", so the cell is back to having no bold setting of its own.
    ASSERT_EQ(e.w.undoStack()->count(), 2);
    e.w.undoStack()->undo();
    e.w.undoStack()->undo();
    EXPECT_EQ(e.body().cells(1, 1).exprFormat().expr(ftFontIsBold), QString());
}

// Table of selections against the exact set of line items they may record. The grid has rows 0 to
// 5 and columns 0 to 4, so a selection ending in column 4 has no right neighbour and one ending in
// column 3 has.
TEST(KrtDesignEditing, FrameLineKindsWriteTheirItemsOnTheEdgesAndNeighbours)
{
    struct Case {
        const char *name;
        CKRTPrevGridLineType kind;
        const char *width;
        int top, left, bottom, right;
        bool merge23; // the selection's first cell masters a 2 x 3 area
        QStringList expected;
    };
    // Columns 3 and 4 are selected, and 4 is the last. All four cells take their own right line
    // and there is no neighbour to write.
    const QStringList rightFour = cellsOf(ftRightLineWidth, {{1, 3}, {1, 4}, {2, 3}, {2, 4}});
    // Columns 2 and 3 are selected, so the edge at column 3 is shared with column 4. Besides the
    // four right lines, the cells in column 4 of rows 1 and 2 get the matching left line.
    QStringList shortOfLast = cellsOf(ftRightLineWidth, {{1, 2}, {1, 3}, {2, 2}, {2, 3}});
    shortOfLast << cellsOf(ftLeftLineWidth, {{1, 4}, {2, 4}});
    // The selection is the single master cell, but the frame follows the whole merged area, rows 1
    // to 2 and columns 1 to 3. Its covered cells carry the border too, 10 records in total, and no
    // cell outside the area is written.
    QStringList outer = cellsOf(ftLeftLineWidth, {{1, 1}, {2, 1}});
    outer << cellsOf(ftRightLineWidth, {{1, 3}, {2, 3}}) << cellsOf(ftTopLineWidth, {{1, 1}, {1, 2}, {1, 3}})
          << cellsOf(ftBottomLineWidth, {{2, 1}, {2, 2}, {2, 3}});
    // Removing lines writes six items on each of the four cells, diagonals included, which makes
    // 24. The cells below add two top lines and those to the right two left lines, so 28 records
    // are expected.
    QStringList none;
    for (int item : {ftLeftLineWidth, ftRightLineWidth, ftTopLineWidth, ftBottomLineWidth, ftDiagonalWidth,
                     ftAntiDiagonalWidth})
        none << cellsOf(item, {{1, 1}, {1, 2}, {2, 1}, {2, 2}});
    none << cellsOf(ftTopLineWidth, {{3, 1}, {3, 2}}) << cellsOf(ftLeftLineWidth, {{1, 3}, {2, 3}});
    const Case cases[] = {
        {"right, ending in the last column", pgltRight, "0", 1, 3, 2, 4, false, rightFour},
        {"right, one column short", pgltRight, "0", 1, 2, 2, 3, false, shortOfLast},
        {"outer frame on a merged master", pgltOuterFrame, "1", 1, 1, 1, 1, true, outer},
        {"no frame line", pgltNone, "0", 1, 1, 2, 2, false, none},
        {"bottom with a width", pgltBottom, "2", 1, 1, 1, 1, false, cellsOf(ftBottomLineWidth, {{1, 1}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editing e;
        // merge() takes left, top, right, bottom, all inclusive: columns 1 to 3 and rows 1 to 2.
        // It is done before load() so the grid starts with the area in place.
        if (c.merge23)
            e.body().merge(1, 1, 3, 2);
        e.load();
        e.select(c.top, c.left, c.bottom, c.right);
        // The surrounding macro gathers whatever the call pushes into one command. That is why
        // formatRecords() searches the children and why a single undo takes everything back.
        e.w.beginUndoMacro(QStringLiteral("Frame line"));
        e.w.setSelectedBoldLine(c.kind, QString::fromLatin1(c.width));
        e.w.endUndoMacro();
        QStringList expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Editing::formatRecords(e.top()), expected);
        ASSERT_EQ(e.w.undoStack()->count(), 1);
        e.w.undoStack()->undo();
        EXPECT_EQ(e.body().cells(c.left, c.top).exprFormat().expr(ftRightLineWidth), QString());
    }
}

TEST(KrtDesignEditing, InsertBeforeColumnZeroIsTrueAndInsertsNothing)
{
    Editing e;
    e.load();
    e.select(1, 0, 1, 0);
    // True here means the request was handled, not that a column was added. Column 0 takes no
    // insertion before it, so the count stays at 5 and nothing reaches the undo stack.
    EXPECT_TRUE(e.w.beforeInsertColumn());
    EXPECT_EQ(e.body().colCount(), 5);
    EXPECT_EQ(e.w.undoStack()->count(), 0);
    e.select(2, 2, 2, 2);
    EXPECT_TRUE(e.w.afterInsertRow());
    EXPECT_EQ(e.body().rowCount(), 7);
    EXPECT_TRUE(e.w.afterInsertColumn());
    EXPECT_EQ(e.body().colCount(), 6);
    // Undo runs in reverse, so the column goes first and the row second. Both sizes must be back
    // afterwards.
    e.w.undoStack()->undo();
    e.w.undoStack()->undo();
    EXPECT_EQ(e.body().rowCount(), 6);
    EXPECT_EQ(e.body().colCount(), 5);
}

// Deletes two separate columns on the even page's header. Column 4 is the master of a merged area
// reaching into column 5, so undo has to bring back the area as well as the cell texts.
TEST(KrtDesignEditing, HeaderExtensionColumnsGoHighestFirstInOneMacroAndComeBackWithTheirMerges)
{
    Editing e(6, 5, pdtOddEven);
    KRTDesignMatrix even = e.t.report.pageBands().pageHeader().pageBand(pbtEvenPage).designMatrix();
    krtsurfacetestkit::sizeMatrix(even, 4, 7);
    even.cells(2, 1).setValueExpr(QStringLiteral("'two'"));
    even.cells(4, 2).setValueExpr(QStringLiteral("'four'"));
    even.merge(4, 1, 5, 1);
    e.load();
    const QString before = e.t.report.xML();
    KRTDesignTableView *grid = e.w.headerExView();
    e.select(1, 2, 1, 2, grid);
    // Select adds to the selection without clearing it, leaving columns 2 and 4 chosen, with a
    // gap, from two different rows.
    grid->selectionModel()->select(grid->model()->index(2, 4), QItemSelectionModel::Select);
    e.w.deleteColumn();
    EXPECT_EQ(even.colCount(), 5);
    ASSERT_EQ(e.w.undoStack()->count(), 1);
    const QUndoCommand *macro = e.top();
    EXPECT_EQ(macro->text(), QStringLiteral("Header deleteColumn"));
    ASSERT_EQ(macro->childCount(), 2);
    // A delete step may be the design command itself or wrap it as its first child, so both shapes
    // are accepted. A step that holds neither gives -1, which matches no column.
    const auto deleted = [](const QUndoCommand *step) {
        auto *design = dynamic_cast<const KRTDesignCommand *>(step->childCount() ? step->child(0) : step);
        return design ? design->records().first().column : -1;
    };
    // Going from the highest down keeps the remaining numbers valid. If column 2 went first, the
    // old column 4 would have moved to 3 and the second delete would hit the old column 5.
    EXPECT_EQ(deleted(macro->child(0)), 4);
    EXPECT_EQ(deleted(macro->child(1)), 2);
    e.w.undoStack()->undo();
    EXPECT_EQ(even.colCount(), 7);
    EXPECT_EQ(even.cells(2, 1).valueExpr(), QStringLiteral("'two'"));
    EXPECT_EQ(even.cells(4, 2).valueExpr(), QStringLiteral("'four'"));
    EXPECT_TRUE(even.cells(5, 1).isMerged());
    // designCell() answers with the cell that stands for a position, so the covered column 5
    // reports its master's column, 4.
    EXPECT_EQ(e.model(grid)->designCell(5, 1).col(), 4);
    EXPECT_EQ(e.t.report.xML(), before);
}

TEST(KrtDesignEditing, DeleteWithoutSelectionInColumnZeroTakesTheLastColumn)
{
    Editing e;
    e.body().cells(4, 1).setValueExpr(QStringLiteral("'last'"));
    e.body().cells(3, 1).setValueExpr(QStringLiteral("'kept'"));
    e.load();
    KRTDesignTableView *grid = e.w.bodyView();
    grid->setFocus();
    // The Clear flag makes the cell current while emptying the selection. A plain select()
    // couldn't set this up, as it always leaves a range selected.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(1, 0), QItemSelectionModel::Clear);
    ASSERT_TRUE(grid->selectedIndexes().isEmpty());
    e.w.deleteColumn();
    EXPECT_EQ(e.body().colCount(), 4);
    EXPECT_EQ(e.value(3, 1), QStringLiteral("'kept'"));
    // No macro for a single delete.
    EXPECT_EQ(e.top()->childCount(), 1);
    EXPECT_EQ(e.top()->text(), QString());
}

// With two columns, 0 and 1, column 1 may be deleted, but column 0 has to stay. Once it is alone,
// deleting a row is refused as well, although four rows remain, and neither refusal leaves an undo
// step.
TEST(KrtDesignEditing, TwoColumnModelLetsItsVisibleColumnGoThenRefuses)
{
    Editing e(4, 2);
    e.load();
    e.select(1, 1, 1, 1);
    e.w.deleteColumn();
    EXPECT_EQ(e.body().colCount(), 1);
    e.w.bodyView()->setFocus();
    e.w.deleteColumn();
    e.w.deleteRow();
    EXPECT_EQ(e.body().colCount(), 1);
    EXPECT_EQ(e.body().rowCount(), 4);
    EXPECT_EQ(e.w.undoStack()->count(), 1);
}

// Row 0 and column 0 are not targets for a move: left stops at column 1 and up at row 1. On the
// other side the limits are the last column, 4, and the last row, 5.
TEST(KrtDesignEditing, MovesStopAtTheEdgesAndOtherwiseCarryTheCurrentCell)
{
    struct Case {
        const char *name;
        void (KRTDesignWidget::*move)();
        int row, column;
        int toRow, toColumn; // -1: stays, nothing recorded
    };
    const Case cases[] = {
        {"right on the last column", &KRTDesignWidget::selectedRight, 2, 4, -1, -1},
        {"down on the last row", &KRTDesignWidget::selectedDown, 5, 2, -1, -1},
        {"left on column 1", &KRTDesignWidget::selectedLeft, 2, 1, -1, -1},
        {"up on row 1", &KRTDesignWidget::selectedUp, 1, 2, -1, -1},
        {"right", &KRTDesignWidget::selectedRight, 2, 2, 2, 3},
        {"up", &KRTDesignWidget::selectedUp, 3, 2, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editing e;
        e.body().cells(c.column, c.row).setValueExpr(QStringLiteral("'moving'"));
        e.load();
        e.select(c.row, c.column, c.row, c.column);
        (e.w.*c.move)();
        const QModelIndex now = e.w.bodyView()->currentIndex();
        if (c.toRow < 0) {
            EXPECT_EQ(now.row(), c.row);
            EXPECT_EQ(now.column(), c.column);
            EXPECT_EQ(e.w.undoStack()->count(), 0);
            continue;
        }
        EXPECT_EQ(now.row(), c.toRow);
        EXPECT_EQ(now.column(), c.toColumn);
        // The value travels along with the current index. Undo must put the value back in its
        // starting cell.
        EXPECT_EQ(e.value(c.toColumn, c.toRow), QStringLiteral("'moving'"));
        e.w.undoStack()->undo();
        EXPECT_EQ(e.value(c.column, c.row), QStringLiteral("'moving'"));
    }
}

// The selection, rows and columns 1 to 2, overlaps only a corner of the area at 2 to 3. Uniting
// widens it to the full 1 to 3 in both directions, so the new master at column 1, row 1 spans 3 by
// 3.
TEST(KrtDesignEditing, UniteTakesInAnAreaAndUndoStandsItAgain)
{
    Editing e;
    e.body().merge(2, 2, 3, 3);
    e.load();
    const QString before = e.t.report.xML();
    e.select(1, 1, 2, 2);
    e.w.selectedUnite();
    KRTDesignDataSourceModel *m = e.model();
    EXPECT_EQ(m->designCell(3, 3).col(), 1);
    EXPECT_EQ(m->designCell(3, 3).row(), 1);
    EXPECT_EQ(m->cell(1, 1).colSpan(), 3);
    EXPECT_EQ(m->cell(1, 1).rowSpan(), 3);
    // The grid shows the new area.
    ASSERT_NE(e.w.bodyView()->spanAt(3, 3), nullptr);
    EXPECT_EQ(e.w.bodyView()->spanAt(3, 3)->left, 1);
    e.w.undoStack()->undo();
    EXPECT_EQ(m->designCell(3, 3).col(), 2);
    EXPECT_FALSE(m->cell(2, 1).isMerged());
    EXPECT_EQ(m->cell(2, 2).colSpan(), 2);
    EXPECT_EQ(e.t.report.xML(), before);
    // A rectangle that would cut through the area is refused: its undo could not stand it again.
    QList<QModelIndex> cutting{m->index(3, 1), m->index(3, 2)};
    // Called directly because selectedUnite() would first widen the selection. These two cells in
    // row 3 hold column 2 of the area but not column 3.
    e.w.recordUniteUndo(m, e.w.bodyView(), cutting);
    // The unite undone above is still waiting to be redone. A push would have dropped it and moved
    // the index to 1, so index 0 together with canRedo() shows that nothing was recorded.
    EXPECT_EQ(e.w.undoStack()->index(), 0);
    EXPECT_TRUE(e.w.undoStack()->canRedo());
    EXPECT_EQ(m->cell(2, 2).colSpan(), 2);
    // And the split of that area.
    e.select(2, 2, 3, 3);
    e.w.selectedUnUnite();
    EXPECT_FALSE(m->cell(3, 3).isMerged());
    e.w.undoStack()->undo();
    EXPECT_TRUE(m->cell(3, 3).isMerged());
}

TEST(KrtDesignEditing, CopyWritesColumnsAsLinesAndPasteDropsWhatFallsOutside)
{
    Editing e(4, 5);
    KRTDesignMatrix body = e.body();
    body.cells(1, 1).setValueExpr(QStringLiteral("'a'"));
    body.cells(2, 1).setValueExpr(QStringLiteral("'b'"));
    body.cells(1, 2).setValueExpr(QStringLiteral("'c'"));
    body.cells(2, 2).setValueExpr(QStringLiteral("'d'"));
    e.load();
    e.select(1, 1, 2, 2);
    e.w.copy();
    // The first two fields are the source coordinates. Then each line holds one column from top to
    // bottom: a and c from column 1, b and d from column 2. The single quotes of the stored
    // constants are left out.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\t1\ta\tc\nb\td"));
    e.select(3, 3, 3, 3);
    // With four rows the last is row 3, so the paste has space for a and b only. The values c and
    // d would need row 4; they are dropped and the grid doesn't grow to take them.
    e.w.paste();
    EXPECT_EQ(e.value(3, 3), QStringLiteral("'a'"));
    EXPECT_EQ(e.value(4, 3), QStringLiteral("'b'"));
    EXPECT_EQ(body.rowCount(), 4);
    EXPECT_EQ(body.colCount(), 5);
    ASSERT_EQ(e.w.undoStack()->count(), 1);
    e.w.undoStack()->undo();
    EXPECT_EQ(e.value(3, 3), QString());
    EXPECT_EQ(e.value(4, 3), QString());
}

TEST(KrtDesignEditing, PasteOfOneFieldEmptyEntriesAndClearing)
{
    Editing e;
    KRTDesignMatrix body = e.body();
    body.cells(1, 1).setValueExpr(QStringLiteral("'master'"));
    // Column 1, rows 1 to 2, so the cell in row 2 is covered. Its text is written straight into
    // the matrix afterwards, which makes any later write to it visible.
    body.merge(1, 1, 1, 2);
    body.cells(1, 2).setValueExpr(QStringLiteral("'under'"));
    body.cells(3, 3).setValueExpr(QStringLiteral("'x'"));
    body.cells(4, 3).setValueExpr(QStringLiteral("'y'"));
    e.load();
    // No tab: the whole text goes into the first cell.
    e.select(4, 2, 4, 2);
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    e.w.paste();
    EXPECT_EQ(e.value(2, 4), QStringLiteral("'one\ntwo'"));
    EXPECT_EQ(e.value(2, 5), QString());
    // Empty entries: the covered cell stays, the master gets one space.
    e.select(1, 1, 1, 1);
    // This has the form copy() writes: after the two coordinates come two empty entries, for rows
    // 1 and 2 of column 1.
    e.w.pasteText(QStringLiteral("1\t1\t\t"), true);
    EXPECT_EQ(e.value(1, 1), QStringLiteral("' '"));
    EXPECT_EQ(e.value(1, 2), QStringLiteral("'under'"));
    // A value landing on a covered cell is dropped too, never written through to its master.
    e.select(1, 1, 1, 1);
    // No coordinates here, so p goes to the selected cell itself. The value s lands one column and
    // one row further on, showing that the dropped entry doesn't shift those after it.
    e.w.pasteText(QStringLiteral("p\tr\nq\ts"), false);
    EXPECT_EQ(e.value(1, 1), QStringLiteral("'p'"));
    EXPECT_EQ(e.value(1, 2), QStringLiteral("'under'"));
    EXPECT_EQ(e.value(2, 2), QStringLiteral("'s'"));
    // Clearing writes one space per cell, and undoes as one step.
    const int steps = e.w.undoStack()->count();
    e.select(3, 3, 3, 4);
    // Dragged from the right: the current cell is the block's last.
    e.w.bodyView()->selectionModel()->setCurrentIndex(e.w.bodyView()->model()->index(3, 4),
                                                      QItemSelectionModel::NoUpdate);
    // On this widget deleteLater() clears the selected cells at once; it doesn't schedule the
    // object's deletion as QObject's function of that name does. The tests go on using w after it.
    e.w.deleteLater();
    EXPECT_EQ(e.value(3, 3), QStringLiteral("' '"));
    EXPECT_EQ(e.value(4, 3), QStringLiteral("' '"));
    ASSERT_EQ(e.w.undoStack()->count(), steps + 1);
    // The formula bar shows the text without the stored quotes, so the expression ' ' appears as
    // one space.
    EXPECT_EQ(e.w.formulaBox()->text(), QStringLiteral(" "));
    e.w.undoStack()->undo();
    EXPECT_EQ(e.value(3, 3), QStringLiteral("'x'"));
    // The formula bar follows the current cell back, though the block is heard of as one.
    EXPECT_EQ(e.w.formulaBox()->text(), QStringLiteral("y"));
    // Cut: copy, then clear.
    e.select(3, 3, 3, 3);
    e.w.cut();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3\t3\tx"));
    EXPECT_EQ(e.value(3, 3), QStringLiteral("' '"));
}

// The order of records is compared with selectedIndexes() of the view, taken just before the
// clear. The view leaves out hidden and covered cells by itself, so the expected list needs no
// special handling for them.
TEST(KrtDesignEditing, ClearRecordsTheSelectedCellsInTheViewsOrder)
{
    // One rectangle (a drag), one with a hidden row, one over part of a merged area, a covered
    // cell alone (nothing to clear) and two rectangles (a control-click).
    const struct {
        QVector<QRect> ranges; // columns as x, rows as y
        int hiddenRow;
        QRect merged;
    } cases[] = {
        {{QRect(QPoint(2, 1), QPoint(3, 4))}, -1, QRect()},
        {{QRect(QPoint(1, 1), QPoint(3, 3))}, 2, QRect()},
        {{QRect(QPoint(1, 1), QPoint(3, 3))}, -1, QRect(QPoint(2, 2), QPoint(4, 3))},
        {{QRect(QPoint(3, 3), QPoint(3, 3))}, -1, QRect(QPoint(2, 2), QPoint(4, 3))},
        {{QRect(QPoint(3, 1), QPoint(3, 2)), QRect(QPoint(1, 4), QPoint(2, 5))}, -1, QRect()},
    };
    for (const auto &c : cases) {
        Editing e;
        // A default QRect is null and stands for "no merged area". The others are built from two
        // corner points, so right() and bottom() are inclusive and fit merge() directly.
        if (!c.merged.isNull())
            e.body().merge(c.merged.left(), c.merged.top(), c.merged.right(), c.merged.bottom());
        e.load();
        KRTDesignTableView *v = e.w.bodyView();
        if (c.hiddenRow >= 0)
            v->setRowHidden(c.hiddenRow, true);
        e.select(c.ranges.first().top(), c.ranges.first().left(), c.ranges.first().bottom(),
                 c.ranges.first().right());
        // The first rectangle is selected by select(), which clears what was there. Further ones
        // are added with Select, as a control-click would.
        for (const QRect &r : c.ranges.mid(1))
            v->selectionModel()->select(QItemSelection(v->model()->index(r.top(), r.left()),
                                                       v->model()->index(r.bottom(), r.right())),
                                        QItemSelectionModel::Select);
        QStringList expected;
        for (const QModelIndex &at : v->selectedIndexes())
            expected << QStringLiteral("%1,%2").arg(at.column()).arg(at.row());
        const int steps = e.w.undoStack()->count();
        e.w.deleteLater();
        QStringList recorded;
        // The covered cell is current but not selected. Clearing it and pasting on it must both
        // leave the stack untouched.
        if (expected.isEmpty()) {
            // Neither does a paste reach the covered cell.
            e.w.pasteText(QStringLiteral("z"), false);
            EXPECT_EQ(e.w.undoStack()->count(), steps);
            EXPECT_EQ(e.value(3, 3), QString());
            continue;
        }
        const QUndoCommand *macro = e.top();
        ASSERT_TRUE(macro);
        for (int i = 0; i < macro->childCount(); ++i) {
            const auto *design = dynamic_cast<const KRTDesignCommand *>(macro->child(i));
            ASSERT_TRUE(design);
            // One child per cleared cell, and its first record names the cell. The column is
            // written first, as in the expected list.
            recorded << QStringLiteral("%1,%2").arg(design->records().first().column).arg(design->records().first().row);
        }
        EXPECT_EQ(recorded, expected) << expected.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(macro->text(), QStringLiteral("Delete"));
    }
}

// A cleared block steps back and forth through the stack as one step: undo brings back every
// cell's own text, redo clears them again, and a new edit after an undo (which drops the undone
// commands) leaves the rest of the template as it was.
TEST(KrtDesignEditing, ClearOfABlockUndoesRedoesAndGivesWayToTheNextEdit)
{
    Editing e;
    KRTDesignMatrix body = e.body();
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 5; ++r)
            body.cells(c, r).setValueExpr(QStringLiteral("'%1.%2'").arg(c).arg(r));
    // Merging keeps the texts of the covered cells: '2.3', '3.2' and '3.3' are still stored under
    // the master '2.2' and show up in the comparison below.
    body.merge(2, 2, 3, 3);
    e.load();
    e.w.bodyView()->setRowHidden(4, true);
    const QString loaded = e.t.report.xML();
    QStringList cleared;
    // Rows 1 to 5 by columns 1 to 4 are 20 cells. Four lie in the hidden row and three are
    // covered, so 13 are cleared and 7 keep their text.
    e.select(1, 1, 5, 4);
    e.w.deleteLater();
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 5; ++r)
            cleared << e.value(c, r);
    // The covered cells of the area and the hidden row keep their texts.
    EXPECT_EQ(cleared.join(QLatin1Char('|')).toStdString(),
              "' '|' '|' '|'1.4'|' '|' '|' '|'2.3'|'2.4'|' '|' '|'3.2'|'3.3'|'3.4'|' '|' '|' '|' '|'4.4'|' '");
    const QString afterClear = e.t.report.xML();
    // Two rounds, so that a redo which spoiled the saved texts would show in the second undo. The
    // whole template is compared, not just the values.
    for (int round = 0; round < 2; ++round) {
        e.w.undoStack()->undo();
        EXPECT_EQ(e.t.report.xML(), loaded) << round;
        e.w.undoStack()->redo();
        EXPECT_EQ(e.t.report.xML(), afterClear) << round;
    }
    e.w.undoStack()->undo();
    // The clear is undone at this point, so this edit replaces it on the stack. One cell is
    // cleared, and its neighbour in row 2 shows that the old block clear has not come back.
    e.select(1, 1, 1, 1);
    e.w.deleteLater();
    EXPECT_EQ(e.value(1, 1), QStringLiteral("' '"));
    EXPECT_EQ(e.value(1, 2), QStringLiteral("'1.2'"));
    e.w.undoStack()->undo();
    EXPECT_EQ(e.t.report.xML(), loaded);
}

TEST(KrtDesignEditing, ForeignPaste)
{
    Editing e;
    KRTDesignMatrix body = e.body();
    // Cells an unrelated text would take formats from, read as source coordinates.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            body.cells(c, r).exprFormat().setExpr(ftFontIsBold, QStringLiteral("True"));
    body.cells(1, 1).setValueExpr(QStringLiteral("'mine'"));
    e.load();
    const QString before = e.t.report.xML();
    e.select(2, 3, 2, 3);
    QApplication::clipboard()->setText(QStringLiteral("x\ty\nz\tw"));
    // Text from elsewhere is laid out the usual way, with lines as rows and tabs between columns:
    // y goes right of x and z goes below it. The surface's own copies run the other way, one line
    // per column.
    e.w.paste();
    EXPECT_EQ(e.value(3, 2), QStringLiteral("'x'"));
    EXPECT_EQ(e.value(4, 2), QStringLiteral("'y'"));
    EXPECT_EQ(e.value(3, 3), QStringLiteral("'z'"));
    EXPECT_EQ(e.value(4, 3), QStringLiteral("'w'"));
    for (int c : {3, 4})
        for (int r : {2, 3})
            EXPECT_EQ(body.cells(c, r).exprFormat().expr(ftFontIsBold), QString()) << c << "," << r;
    // The designer's own copy still carries its formats, and both undo back to the template.
    e.select(1, 1, 1, 1);
    e.w.copy();
    e.select(4, 4, 4, 4);
    e.w.paste();
    EXPECT_EQ(e.value(4, 4), QStringLiteral("'mine'"));
    EXPECT_EQ(body.cells(4, 4).exprFormat().expr(ftFontIsBold), QStringLiteral("True"));
    // Two undos for two pastes; copy() adds no step. The second paste's value and its format must
    // go back together for the template to match.
    e.w.undoStack()->undo();
    e.w.undoStack()->undo();
    EXPECT_EQ(e.t.report.xML(), before);
}

TEST(KrtDesignEditing, FindMatchesPlainTextSkipsCoveredCellsAndCycles)
{
    Editing e;
    KRTDesignMatrix body = e.body();
    body.cells(2, 1).setValueExpr(QStringLiteral("'xAby'"));
    body.cells(1, 2).setValueExpr(QStringLiteral("'AB'"));
    body.cells(3, 3).setValueExpr(QStringLiteral("'ab'"));
    body.merge(3, 4, 4, 4);
    body.cells(4, 4).setValueExpr(QStringLiteral("'ab hidden'"));
    body.cells(1, 5).setValueExpr(QStringLiteral("'a.b*'"));
    e.load();
    KRTFindAndReplaceDialog *dialog = e.w.createFindAndReplaceDialog(QStringLiteral("Find"));
    e.select(1, 1, 1, 1);
    // Reads the dialog's list anew on each call, as "row,column", so it shows the places of the
    // latest search.
    const auto places = [&] {
        QStringList out;
        for (const FindContent &f : *dialog->findContentVector())
            out << QStringLiteral("%1,%2").arg(f.index.row()).arg(f.index.column());
        return out;
    };
    e.w.showFindText(QStringLiteral("ab"), Qt::CaseInsensitive, false);
    // Places come row by row. The covered 'ab hidden' is absent, and so is 'a.b*', which doesn't
    // contain the plain text ab.
    EXPECT_EQ(places(), QStringList({"1,2", "2,1", "3,3"}));
    // Repeated find-next: 1, 2, 0, 1.
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        e.w.showFindText(QStringLiteral("ab"), Qt::CaseInsensitive, false);
        const QModelIndex at = e.w.bodyView()->currentIndex();
        shown << QStringLiteral("%1,%2").arg(at.row()).arg(at.column());
    }
    EXPECT_EQ(shown, QStringList({"2,1", "3,3", "1,2", "2,1"}));
    // After a successful search the flag is off and the same text just steps through the stored
    // places. Turning it on forces a new search, needed here because only the options change and
    // not the text.
    dialog->setIsIteratorModel(true);
    e.w.showFindText(QStringLiteral("ab"), Qt::CaseInsensitive, true);
    // The whole-cell match compares without the stored quotes: 'AB' and 'ab' qualify, 'xAby' does
    // not.
    EXPECT_EQ(places(), QStringList({"2,1", "3,3"}));
    dialog->setIsIteratorModel(true);
    e.w.showFindText(QStringLiteral("ab"), Qt::CaseSensitive, false);
    EXPECT_EQ(places(), QStringList({"3,3"}));
    dialog->setIsIteratorModel(true);
    e.w.showFindText(QStringLiteral("a.b*"), Qt::CaseSensitive, true);
    EXPECT_EQ(places(), QStringList({"5,1"}));
    EXPECT_TRUE(e.boxes.isEmpty());
    // The flag is not set this time; the changed text alone starts a new search. It finds nothing,
    // so the user is told, and the dialog keeps the last text that was found.
    e.w.showFindText(QStringLiteral("zz"), Qt::CaseSensitive, false);
    EXPECT_EQ(e.boxes, QStringList({"Find|Not find zz"}));
    EXPECT_EQ(dialog->findString(), QStringLiteral("a.b*"));
}

TEST(KrtDesignEditing, ReplaceWarnsOnEqualTextsAndFindNextWrapsAfterAReplace)
{
    Editing e;
    KRTDesignMatrix body = e.body();
    for (int r = 1; r <= 3; ++r)
        body.cells(1, r).setValueExpr(QStringLiteral("'ab%1'").arg(r));
    e.load();
    KRTFindAndReplaceDialog *dialog = e.w.createFindAndReplaceDialog(QStringLiteral("Replace"));
    e.select(1, 1, 1, 1);
    e.w.replaceText(QStringLiteral("ab"), Qt::CaseSensitive, false, QStringLiteral("ab"));
    EXPECT_EQ(e.boxes, QStringList({"Replace|The contents of Replaced are the same"}));
    EXPECT_EQ(e.w.undoStack()->count(), 0);
    // Walk to the last place, replace it, then find-next moves on.
    e.w.showFindText(QStringLiteral("ab"), Qt::CaseSensitive, false);
    e.w.showFindText(QStringLiteral("ab"), Qt::CaseSensitive, false);
    e.w.showFindText(QStringLiteral("ab"), Qt::CaseSensitive, false);
    // The first search shows row 1 and the next two step on to row 3, the last place.
    EXPECT_EQ(e.w.bodyView()->currentIndex().row(), 3);
    e.w.replaceText(QStringLiteral("ab"), Qt::CaseSensitive, false, QStringLiteral("AB"));
    EXPECT_EQ(e.value(1, 3), QStringLiteral("'AB3'"));
    // AB3 no longer matches the case-sensitive search, so rows 1 and 2 remain. As the replaced
    // place was the last one, the current cell wraps to the first.
    EXPECT_EQ(e.w.bodyView()->currentIndex().row(), 1);
    e.w.showFindText(QStringLiteral("ab"), Qt::CaseSensitive, false);
    EXPECT_EQ(e.w.bodyView()->currentIndex().row(), 2);
    // Replace all: one step per place, and the next find searches anew.
    const int steps = e.w.undoStack()->count();
    e.w.replaceAllText(QStringLiteral("ab"), Qt::CaseSensitive, false, QStringLiteral("q"));
    EXPECT_EQ(e.value(1, 1), QStringLiteral("'q1'"));
    EXPECT_EQ(e.value(1, 2), QStringLiteral("'q2'"));
    // Only the two remaining places count. Replacing all is not gathered into a macro, so each
    // place can be undone separately.
    EXPECT_EQ(e.w.undoStack()->count(), steps + 2);
    EXPECT_EQ(dialog->findString(), QString());
    EXPECT_TRUE(dialog->findContentVector()->isEmpty());
}

TEST(KrtDesignEditing, ReplaceAllOverThreePlacesIsThreeSteps)
{
    Editing e;
    for (int r = 1; r <= 3; ++r)
        e.body().cells(2, r).setValueExpr(QStringLiteral("'n'"));
    e.load();
    KRTFindAndReplaceDialog *dialog = e.w.createFindAndReplaceDialog(QStringLiteral("Replace"));
    e.select(1, 1, 1, 1);
    // No search comes before this call, so replacing all has to find its places itself. Afterwards
    // the stored search text is empty again.
    e.w.replaceAllText(QStringLiteral("n"), Qt::CaseSensitive, true, QStringLiteral("m"));
    EXPECT_EQ(e.w.undoStack()->count(), 3);
    EXPECT_EQ(dialog->findString(), QString());
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(e.value(2, r), QStringLiteral("'m'"));
}

// Replaces without a search beforehand, starting from another cell. The cases cover part of a
// text, a whole cell with its quotes kept, an unquoted expression, and a search text with brackets
// and a plus, which are taken literally.
TEST(KrtDesignEditing, PartialReplace)
{
    struct Case {
        const char *stored, *find, *replacement;
        bool whole;
        const char *expected;
    };
    const Case cases[] = {
        {"'xAby'", "ab", "Q", false, "'xQy'"},
        {"'xAby'", "xaby", "Q", true, "'Q'"},
        {"Orders.Qty*2", "Qty", "Price", false, "Orders.Price*2"},
        {"'(a+b) and (a+b)'", "(a+b)", "c", false, "'c and c'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        Editing e;
        e.body().cells(2, 2).setValueExpr(QString::fromUtf8(c.stored));
        e.load();
        e.w.createFindAndReplaceDialog(QStringLiteral("Replace"));
        e.select(1, 1, 1, 1);
        e.w.replaceText(QString::fromUtf8(c.find), Qt::CaseInsensitive, c.whole, QString::fromUtf8(c.replacement));
        EXPECT_EQ(e.value(2, 2), QString::fromUtf8(c.expected));
        // The last case has two matches in a single cell. Both are replaced in one step, so one
        // undo is enough.
        ASSERT_EQ(e.w.undoStack()->count(), 1);
        e.w.undoStack()->undo();
        EXPECT_EQ(e.value(2, 2), QString::fromUtf8(c.stored));
    }
}

TEST(KrtDesignEditing, CopyAndPasteKeysRunTheSurfacesClipboardNotTheGrids)
{
    Editing e;
    e.body().cells(1, 1).setValueExpr(QStringLiteral("'k'"));
    e.load();
    e.select(1, 1, 1, 1);
    QTest::keyClick(e.w.bodyView(), Qt::Key_C, Qt::ControlModifier);
    // The leading coordinates prove that the surface's copy() handled the key, since they belong
    // to the format it writes.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\t1\tk"));
    e.select(3, 2, 3, 2);
    QTest::keyClick(e.w.bodyView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.value(2, 3), QStringLiteral("'k'"));
    EXPECT_EQ(e.w.undoStack()->count(), 1);
}

TEST(KrtDesignEditing, RightClickMenuOffersFieldsAndMacros)
{
    for (bool withData : {false, true}) {
        SCOPED_TRACE(withData ? "Orders and Lines" : "empty store");
        Editing e;
        e.load(withData ? krtsurfacetestkit::ordersAndLines() : KRTDataStore());
        e.select(1, 1, 1, 1);
        // A right-click on the body grid, as the platform reports it.
        QWidget *viewport = e.w.bodyView()->viewport();
        // visualRect() is in the viewport's coordinates, and the viewport is also where the event
        // is sent, so the global position is mapped from there.
        const QPoint at = e.w.bodyView()->visualRect(e.w.bodyView()->currentIndex()).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &click);
        const QStringList menu = e.menuTitles;
        // The tree is noted by the modal answerer while the menu is open. If no menu opened the
        // list is empty, and this check stops the test before first() is called on it.
        ASSERT_GE(menu.size(), 2);
        EXPECT_EQ(menu.first(), QString::fromUtf8("插入字段"));
        const QStringList fields = menu.filter(QRegularExpression(QString::fromUtf8("^插入字段/")));
        if (withData)
            EXPECT_EQ(fields, QStringList({QString::fromUtf8("插入字段/Orders"), QString::fromUtf8("插入字段/Orders/Qty"),
                                           QString::fromUtf8("插入字段/Orders/Price"), QString::fromUtf8("插入字段/Lines"),
                                           QString::fromUtf8("插入字段/Lines/Item"),
                                           QString::fromUtf8("插入字段/Lines/Amount")}));
        else
            EXPECT_EQ(fields, QStringList({QString::fromUtf8("插入字段/ ")}));
        // The pattern takes the entries inside the submenu and leaves out its title. The size
        // check that follows also protects first() and last().
        const QStringList macros = menu.filter(QRegularExpression(QString::fromUtf8("^插入宏变量/")));
        ASSERT_EQ(macros.size(), 17);
        EXPECT_EQ(macros.first(), QString::fromUtf8("插入宏变量/当前值"));
        EXPECT_EQ(macros.last(), QString::fromUtf8("插入宏变量/页码"));
    }
}

TEST(KrtDesignEditing, QueriesGiveMastersTheCurrentIndexAndResetKeepsTheCell)
{
    Editing e;
    e.body().merge(1, 1, 2, 1);
    e.load();
    // The grid leaves the covered cell out of its selection; the master stands for the area.
    e.select(1, 1, 1, 3);
    QList<KRTDesignCell> cells = e.w.currentCellList();
    // Three columns were selected but two cells come back: the master for columns 1 and 2, with a
    // span of 2, and the plain cell in column 3.
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0].col(), 1);
    EXPECT_EQ(cells[0].colSpan(), 2);
    EXPECT_EQ(cells[1].col(), 3);
    KRTDesignTableView *grid = e.w.bodyView();
    // Nothing is selected after this, only current. selectedIndexList() then falls back to the
    // current index, so it still gives one entry.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(3, 3), QItemSelectionModel::Clear);
    const QList<QModelIndex> indexes = e.w.selectedIndexList();
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(indexes.first(), grid->model()->index(3, 3));
    EXPECT_TRUE(e.w.resetView());
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(3, 3));
    // Column 3 is written as the letter C, counting from A for column 1, followed by the row
    // number.
    EXPECT_EQ(e.w.nameBox()->text(), QStringLiteral("C3"));
}

} // namespace krtdesignediting_test
