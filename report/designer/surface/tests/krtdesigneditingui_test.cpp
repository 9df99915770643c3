// The design surface as a user edits in it: mouse drags select ranges, the window's commands
// set formats, frame lines, merges and structure, the copy, paste and delete keys run, and the
// find dialog replaces by typing; every step shows in the template, and undoing them one by one
// gives back the loaded template.
#include "krtdesigntableview.h"
#include "ktestsupport.h"
#include "krtdesignwidget.h"
#include "krtfindandreplacedialog.h"
#include "krtsurfacetestkit.h"
#include "modal/kmodal.h"
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace krtdesigneditingui_test {

void mouse(QWidget *to, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Presses on one cell, moves over the grid and lets go on the other, as a selecting drag does.
void drag(KRTDesignTableView *grid, int fromRow, int fromColumn, int toRow, int toColumn)
{
    QAbstractItemModel *m = grid->model();
    const QPoint from = grid->visualRect(m->index(fromRow, fromColumn)).center();
    const QPoint to = grid->visualRect(m->index(toRow, toColumn)).center();
    mouse(grid->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(grid->viewport(), QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(grid->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
    mouse(grid->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST(KrtDesignEditingUi, DragsCommandsKeysAndFindEachShowThenUndoBackToTheLoadedTemplate)
{
    krtsurfacetestkit::Template t(10, 8);
    QStringList boxes;
    kmodal::setModalAnswerer([&boxes](QWidget *window) {
        if (auto *box = qobject_cast<QMessageBox *>(window))
            boxes << box->text();
        return int(QMessageBox::Ok);
    });
    KRTDesignMatrix body = t.report.detailBand().designMatrix();
    body.cells(1, 1).setValueExpr(QStringLiteral("'Item'"));
    body.cells(2, 1).setValueExpr(QStringLiteral("'Qty'"));
    body.cells(3, 1).setValueExpr(QStringLiteral("'Price'"));
    body.cells(1, 4).setValueExpr(QStringLiteral("Lines.Item"));
    body.cells(2, 4).setValueExpr(QStringLiteral("Orders.Qty"));
    body.cells(3, 4).setValueExpr(QStringLiteral("Orders.Qty*Orders.Price"));
    body.cells(1, 6).setValueExpr(QStringLiteral("'to clear'"));
    body.cells(5, 2).setValueExpr(QStringLiteral("'note'"));

    KRTDesignWidget w;
    w.setMetaData(t.report);
    w.setDataStore(krtsurfacetestkit::ordersAndLines());
    // The designer window's delete action.
    QAction deleteAction(&w);
    deleteAction.setShortcut(QKeySequence::Delete);
    deleteAction.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    w.addAction(&deleteAction);
    QObject::connect(&deleteAction, SIGNAL(triggered()), &w, SLOT(deleteLater()));
    ASSERT_TRUE(w.loadMetaData());
    w.resize(1000, 640);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, ktest::kEventWaitMs));
    KRTDesignTableView *grid = w.bodyView();
    grid->setFocus();
    QUndoStack *stack = w.undoStack();
    const QString loaded = t.report.xML();
    int steps = 0;
    const auto stepped = [&] { return stack->count() == ++steps && stack->index() == steps; };

    // The title row: bold, merged over columns 1 to 3, a bold frame round it, centred.
    drag(grid, 1, 1, 1, 3);
    ASSERT_EQ(grid->selectedIndexes().size(), 3);
    w.setCurrentCellFormat(ftFontIsBold, true);
    EXPECT_EQ(body.cells(2, 1).exprFormat().expr(ftFontIsBold), QStringLiteral("True"));
    EXPECT_TRUE(stepped());
    w.selectedUnite();
    EXPECT_EQ(body.cells(1, 1).colSpan(), 3);
    EXPECT_TRUE(body.cells(3, 1).isMerged());
    ASSERT_NE(grid->spanAt(2, 1), nullptr);
    EXPECT_TRUE(stepped());
    // The frame goes round the merged area; its edges are written on the master.
    w.beginUndoMacro(QStringLiteral("Bold Frame line"));
    w.setSelectedBoldLine(pgltBoldFrame, QStringLiteral("4"));
    w.endUndoMacro();
    KRTCellExprFormat title = body.cells(1, 1).exprFormat();
    for (KRTFormatType side : {ftLeftLineWidth, ftRightLineWidth, ftTopLineWidth, ftBottomLineWidth})
        EXPECT_EQ(title.expr(side), QStringLiteral("4")) << side;
    EXPECT_EQ(body.cells(3, 1).exprFormat().expr(ftRightLineWidth), QString());
    EXPECT_TRUE(stepped());
    w.setCurrentCellFormat(ftHorzAlignment, QStringLiteral("3"));
    EXPECT_EQ(body.cells(1, 1).exprFormat().expr(ftHorzAlignment), QStringLiteral("3"));
    EXPECT_TRUE(stepped());

    // The detail row: all lines, a new row after it, and a column moved right.
    drag(grid, 4, 1, 4, 3);
    w.beginUndoMacro(QStringLiteral("All Frame line"));
    w.setSelectedBoldLine(pgltAllLines, QStringLiteral("1"));
    w.endUndoMacro();
    EXPECT_EQ(body.cells(2, 4).exprFormat().expr(ftTopLineWidth), QStringLiteral("1"));
    EXPECT_TRUE(stepped());
    ASSERT_TRUE(w.afterInsertRow());
    EXPECT_EQ(body.rowCount(), 11);
    EXPECT_EQ(body.cells(2, 6).valueExpr(), QString());
    EXPECT_EQ(body.cells(1, 7).valueExpr(), QStringLiteral("'to clear'"));
    EXPECT_TRUE(stepped());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 5)).center());
    w.selectedRight();
    EXPECT_EQ(body.cells(6, 2).valueExpr(), QStringLiteral("'note'"));
    EXPECT_EQ(grid->currentIndex().column(), 6);
    EXPECT_TRUE(stepped());

    // Copy the detail row with the keys, paste it two rows down, delete a cell with the key.
    drag(grid, 4, 1, 4, 3);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("4\t1\t")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(6, 1)).center());
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(body.cells(1, 6).valueExpr(), QStringLiteral("Lines.Item"));
    EXPECT_EQ(body.cells(2, 6).valueExpr(), QStringLiteral("Orders.Qty"));
    EXPECT_EQ(body.cells(1, 6).exprFormat().expr(ftTopLineWidth), QStringLiteral("1"));
    EXPECT_TRUE(stepped());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(7, 1)).center());
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(body.cells(1, 7).valueExpr(), QStringLiteral("' '"));
    EXPECT_TRUE(stepped());

    // Find and replace by typing into the dialog.
    KRTFindAndReplaceDialog *find = w.createFindAndReplaceDialog(QStringLiteral("Replace"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(find, ktest::kEventWaitMs));
    EXPECT_EQ(find->findAndReplaceTabWidget()->currentWidget(), find->tabReplaceWidget());
    grid->setFocus();
    QTest::keyClicks(find->replaceFindEdit(), QStringLiteral("Qty"));
    QTest::keyClicks(find->replaceWithEdit(), QStringLiteral("Price"));
    QTest::mouseClick(find->replaceAllButton(), Qt::LeftButton);
    // Only the matched part changes; the covered title cell is never found.
    EXPECT_EQ(body.cells(2, 4).valueExpr(), QStringLiteral("Orders.Price"));
    EXPECT_EQ(body.cells(3, 6).valueExpr(), QStringLiteral("Orders.Price*Orders.Price"));
    EXPECT_EQ(body.cells(2, 1).valueExpr(), QStringLiteral("'Qty'"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    const int replaced = stack->count() - steps;
    EXPECT_EQ(replaced, 4);
    steps = stack->count();

    // The shot: the surface with the find dialog over it.
    QCoreApplication::processEvents();
    QPixmap shot = w.grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(shot.width() - find->width() - 20, shot.height() - find->height() - 20, find->grab());
    }
    krtsurfacetestkit::saveShot(shot.toImage(), "krt-design-editing.png");
    find->close();

    // Undo, one step at a time, back to the template as loaded.
    const QString edited = t.report.xML();
    EXPECT_NE(edited, loaded);
    int undone = 0;
    while (stack->canUndo()) {
        stack->undo();
        ++undone;
    }
    EXPECT_EQ(undone, steps);
    EXPECT_EQ(body.rowCount(), 10);
    EXPECT_FALSE(body.cells(3, 1).isMerged());
    EXPECT_EQ(t.report.xML(), loaded);
    // And redo, all the way, to the edited one.
    while (stack->canRedo())
        stack->redo();
    EXPECT_EQ(t.report.xML(), edited);
    kmodal::setModalAnswerer(nullptr);
}

} // namespace krtdesigneditingui_test
