// The design surface as a user works in it: a template with an odd/even page header and a body
// over Orders and Lines; header clicks, a border drag, typing in a cell, the ellipsis to the
// expression editor with its completion, and OK. Each edit is one undo step.
#include "krtdesigncommand.h"
#include "ktestsupport.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtexprdesignwindow.h"
#include "krtsurfacetestkit.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "modal/kmodal.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace krtdesignsurfaceui_test {

// Sends one left-button mouse event and returns only after the target has handled it. The point is
// in the target's own coordinates and the global position is derived from it. The last argument is
// the button state the event reports: Left while a press or move holds the button, NoButton for
// the release.
void send(QWidget *to, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Drags the header's border right of the section by dx pixels, as the mouse does.
void dragBorder(QHeaderView *header, int section, int dx)
{
    // The border is grabbed at the section's last pixel: a section at 160 that is 80 wide gives
    // 160 + 80 - 1 = 239. This is a viewport position, so the events go to the header's viewport
    // and not to the header itself.
    const int border = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const int y = header->height() / 2;
    send(header->viewport(), QEvent::MouseButtonPress, QPoint(border, y), Qt::LeftButton);
    // The drag moves in two stages, for dx 20 first to +10 and then to +20, and must still end up
    // as a single resize step.
    send(header->viewport(), QEvent::MouseMove, QPoint(border + dx / 2, y), Qt::LeftButton);
    send(header->viewport(), QEvent::MouseMove, QPoint(border + dx, y), Qt::LeftButton);
    send(header->viewport(), QEvent::MouseButtonRelease, QPoint(border + dx, y), Qt::NoButton);
}

// Clicks the middle of a section, well away from its borders, so that the header takes it as a
// selection and not as the start of a resize.
void clickSection(QHeaderView *header, int section)
{
    const int middle = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(middle, header->height() / 2));
}

TEST(KrtDesignSurfaceUi, TourOfClicksResizeTypingAndExpressionEditorOneUndoStepEach)
{
    krtsurfacetestkit::Template t(8, 6);
    QStringList messages;
    // Answers modal windows in place of a user, so that none blocks the run. The texts of message
    // boxes are collected, and the test later expects that there were none.
    kmodal::setModalAnswerer([&messages](QWidget *window) {
        if (auto *box = qobject_cast<QMessageBox *>(window))
            messages << box->text();
        return int(QMessageBox::Ok);
    });
    KRTPageBands bands = t.report.pageBands();
    bands.pageHeader().setDisplayType(pdtOddEven);
    KRTDesignMatrix body = t.report.detailBand().designMatrix();
    // cells takes the column first and the row second: cells(1, 2) is the first cell of row 2, and
    // cells(2, 2) is the one to its right.
    body.cells(1, 1).setValueExpr(QStringLiteral("'Orders'"));
    body.cells(1, 2).setValueExpr(QStringLiteral("Orders.Qty"));
    body.cells(2, 2).setValueExpr(QStringLiteral("Lines.Item"));
    bands.pageHeader().pageBand(pbtOddPage).designMatrix().cells(1, 1).setValueExpr(QStringLiteral("'Odd page'"));
    bands.pageHeader().pageBand(pbtEvenPage).designMatrix().cells(1, 1).setValueExpr(QStringLiteral("'Even page'"));

    krtsurfacetestkit::JsonOrders data;
    KRTDesignWidget w;
    w.setMetaData(t.report);
    w.setDataStore(data.store);
    ASSERT_TRUE(w.loadMetaData());
    w.setPageDesign(true);
    w.resize(1000, 760);
    w.show();
    // Section positions and cell rectangles are read from the laid-out window below, so the clicks
    // have to wait until it is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, ktest::kEventWaitMs));
    KRTDesignTableView *grid = w.bodyView();
    QUndoStack *stack = w.undoStack();

    // Header clicks.
    clickSection(grid->horizontalHeader(), 1);
    EXPECT_EQ(w.designSelectData().selectType(), rdstDetailColumn);
    EXPECT_EQ(w.designSelectData().columnIndex(), 1);
    // This click lands in the page header's grid, and the same selection data must now describe
    // that grid in place of the body.
    clickSection(w.headerExView()->horizontalHeader(), 2);
    EXPECT_EQ(w.designSelectData().selectType(), rdstHeaderColumn);
    EXPECT_TRUE(w.designSelectData().extensionGrid());

    // A border drag: one resize step.
    dragBorder(grid->horizontalHeader(), 3, 20);
    // The two header clicks pushed nothing, so the drag's step is the first one on the stack.
    ASSERT_EQ(stack->count(), 1);
    // Column 3 starts at 80, the width the last undo restores, so the drag gives 80 + 20 = 100.
    EXPECT_EQ(body.colWidths(3), 100);

    // Typing in a cell.
    const QModelIndex typed = grid->model()->index(3, 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(typed).center());
    EXPECT_EQ(w.nameBox()->text(), QStringLiteral("B3"));
    grid->setFocus();
    grid->edit(typed);
    QWidget *cellEditor = grid->currentEditor();
    ASSERT_NE(cellEditor, nullptr);
    // The cell editor is a composite widget, so the keys have to go to the line edit inside it.
    auto *buttonEdit = qobject_cast<KVNAbstractButtonEdit *>(cellEditor);
    ASSERT_NE(buttonEdit, nullptr);
    QTest::keyClicks(buttonEdit->lineEdit(), QStringLiteral("=Orders.Price"));
    QTest::keyClick(buttonEdit->lineEdit(), Qt::Key_Return);
    // The view commits and closes its editor through a queued call.
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletes pending, so they are flushed by hand before the editor
    // is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid->currentEditor(), nullptr);
    // The leading '=' marks the input as an expression and is not stored: "=Orders.Price" is kept
    // as "Orders.Price".
    EXPECT_EQ(body.cells(2, 3).valueExpr(), QStringLiteral("Orders.Price"));
    ASSERT_EQ(stack->count(), 2);
    krtsurfacetestkit::saveShot(&w, "krt-design-surface.png");

    // The ellipsis opens the expression editor on the cell.
    const QModelIndex composed = grid->model()->index(4, 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(composed).center());
    grid->edit(composed);
    // The pointer is fetched anew, because the editor of the first cell has been closed and must
    // not be used again.
    buttonEdit = qobject_cast<KVNAbstractButtonEdit *>(grid->currentEditor());
    ASSERT_NE(buttonEdit, nullptr);
    QTest::mouseClick(buttonEdit->ellipsisButton(), Qt::LeftButton);
    auto *editor = qobject_cast<KRTExprDesignWindow *>(w.exprDesignWindow());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, ktest::kEventWaitMs));
    KTextEdit *text = editor->editor();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("=1+Orders."));
    ASSERT_TRUE(text->isListShown());
    // Q narrows the list to names such as Qty, and Return then takes the current entry, turning
    // "=1+Orders." into "=1+Orders.Qty" without adding a line break.
    QTest::keyClick(text, Qt::Key_Q);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(editor->editText(), QStringLiteral("=1+Orders.Qty"));
    krtsurfacetestkit::saveShot(editor, "krt-expr-editor.png");
    QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The expression editor writes through the same grid cell, so the '=' is dropped here too, and
    // the whole session counts as one undo step.
    EXPECT_EQ(body.cells(3, 4).valueExpr(), QStringLiteral("1+Orders.Qty"));
    EXPECT_EQ(grid->currentEditor(), nullptr);
    ASSERT_EQ(stack->count(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Undo restores each edit in turn.
    stack->undo();
    // Steps come off newest first: the composed cell, the typed cell, then the column width. Both
    // cells were empty before their edit, so an empty expression is the restored state.
    EXPECT_EQ(body.cells(3, 4).valueExpr(), QString());
    stack->undo();
    EXPECT_EQ(body.cells(2, 3).valueExpr(), QString());
    stack->undo();
    EXPECT_EQ(body.colWidths(3), 80);
    // The answerer refers to the local message list, so it is taken out before that list goes out
    // of scope.
    kmodal::setModalAnswerer(nullptr);
}

} // namespace krtdesignsurfaceui_test
