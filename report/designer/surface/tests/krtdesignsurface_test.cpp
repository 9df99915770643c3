// The design surface over a real template: which bands the grids show, header clicks, the
// formula bar, sizes, insertions, and the undo stack across band reloads.
#include "krtdesigncommand.h"
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtexprdesignwindow.h"
#include "krtsurfacetestkit.h"
#include "modal/kmodal.h"
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace krtdesignsurface_test {

using krtsurfacetestkit::Template;

// Fixture for the tests below: a template with body, page header and page footer, a store with
// orders and lines, and a shown, loaded widget over them. Edits made through the widget can be
// read back from t.report, and the text of message boxes collects in messages instead of waiting
// for a click.
struct Surface {
    explicit Surface(KRTPageDisplayType header = pdtNone, KRTPageDisplayType footer = pdtNone)
    {
        // A message box must never wait for a user here.
        kmodal::setModalAnswerer([this](QWidget *window) {
            // Only message boxes leave a trace; another modal window is also answered with Ok but
            // adds nothing to messages.
            if (auto *box = qobject_cast<QMessageBox *>(window))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        // The display types go into the template before the widget loads it, because loading
        // decides from them which bands the grids show.
        t.report.pageBands().pageHeader().setDisplayType(header);
        t.report.pageBands().pageFooter().setDisplayType(footer);
        w.setMetaData(t.report);
        w.setDataStore(krtsurfacetestkit::ordersAndLines());
        w.resize(900, 700);
        w.show();
        // A non-fatal check, since gtest's ASSERT macros cannot be used in a constructor; a failed
        // load is reported and the test goes on.
        EXPECT_TRUE(w.loadMetaData());
    }
    // The answerer is global and its lambda holds this, so it is taken out here, before the
    // members it writes to are destroyed.
    ~Surface() { kmodal::setModalAnswerer(nullptr); }
    // Gives null when the grid has no model, as with a page band that is not loaded, so callers
    // check before use.
    KRTDesignDataSourceModel *modelOf(KRTDesignTableView *view)
    {
        return dynamic_cast<KRTDesignDataSourceModel *>(view->model());
    }
    // Rows of the band a grid shows: each page band has 2 + its type rows.
    int rows(KRTDesignTableView *view) { return view->model() ? view->model()->rowCount() : -1; }
    // Takes the row first, as model indexes do, while the matrix's cells() takes the column first:
    // makeCurrent(view, 3, 2) and cells(2, 3) mean the same cell.
    void makeCurrent(KRTDesignTableView *view, int row, int column)
    {
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, column));
    }
    // The command pushed last, or null on an empty stack or for a command of another class. It
    // goes by count, not by the stack's index, so after an undo it still gives the undone command.
    const KRTDesignCommand *top()
    {
        return w.undoStack()->count() ? dynamic_cast<const KRTDesignCommand *>(w.undoStack()->command(w.undoStack()->count() - 1))
                                      : nullptr;
    }
    QStringList messages;
    Template t;
    // Declared last so that it is destroyed first, while the template it shows still exists.
    KRTDesignWidget w;
};

TEST(KrtDesignSurface, NewSurfaceShowsTheBodyAndPageDesignShowsNoGridYet)
{
    // This test builds a bare widget before any Surface, and a QWidget needs the application
    // object to exist first.
    krtsurfacetestkit::app();
    KRTDesignWidget fresh;
    // Without a template there is nothing to load, and a default constructed band is refused in
    // the same way: both loads return false.
    EXPECT_FALSE(fresh.loadMetaData());
    EXPECT_FALSE(fresh.loadHeaderMetaData(KRTPageBand()));
    Surface s;
    // isHidden() reads the widget's own flag, whatever its parents do, while isVisible(), used for
    // the grids further down, also needs every parent to be shown.
    EXPECT_TRUE(s.w.headerArea()->isHidden());
    EXPECT_TRUE(s.w.footerArea()->isHidden());
    EXPECT_FALSE(s.w.bodyView()->isHidden());
    s.w.setPageDesign(true);
    EXPECT_FALSE(s.w.headerArea()->isHidden());
    EXPECT_FALSE(s.w.footerArea()->isHidden());
    // Display type 0: no band loaded, no grid shown.
    for (KRTDesignTableView *v : {s.w.headerView(), s.w.headerExView(), s.w.footerView(), s.w.footerExView()}) {
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(v->model(), nullptr);
    }
    EXPECT_EQ(s.w.headerDisplayBox()->count(), 5);
    EXPECT_EQ(s.w.headerDisplayBox()->itemText(2), QStringLiteral("Odd Even"));
    // The item data carries the display type, here equal to the item's index.
    EXPECT_EQ(s.w.headerDisplayBox()->itemData(4).toInt(), 4);
}

TEST(KrtDesignSurface, DisplayTypesChooseTheBandsOfBothGrids)
{
    // Rows -1: hidden and not loaded. A band of type b has 2 + b rows.
    struct Case {
        bool footer;
        int type;
        int mainRows, extensionRows;
    };
    // The row count tells which band landed in which grid: type 3 gives 6 = 2 + 4 in the main grid
    // and 5 = 2 + 3 in the extension. Header and footer part only at type 4, where the band of
    // type 3 goes to the header's extension grid but to the footer's main grid.
    const Case cases[] = {
        {false, 1, 2, -1}, {false, 2, 3, 4}, {false, 3, 6, 5}, {false, 4, -1, 5},
        {true, 1, 2, -1},  {true, 2, 3, 4},  {true, 3, 6, 5},  {true, 4, 5, -1},
    };
    for (const Case &c : cases) {
        // A new surface for each case, so no grid still holds a band loaded by the case before.
        Surface s;
        s.w.setPageDesign(true);
        QComboBox *box = c.footer ? s.w.footerDisplayBox() : s.w.headerDisplayBox();
        KRTDesignTableView *main = c.footer ? s.w.footerView() : s.w.headerView();
        KRTDesignTableView *ext = c.footer ? s.w.footerExView() : s.w.headerExView();
        // The change of index is what loads the bands, as a user's choice in the box would; the
        // test calls no load itself.
        box->setCurrentIndex(c.type);
        const std::string at = std::string(c.footer ? "footer " : "header ") + std::to_string(c.type);
        EXPECT_EQ(main->isVisible() ? s.rows(main) : -1, c.mainRows) << at;
        EXPECT_EQ(ext->isVisible() ? s.rows(ext) : -1, c.extensionRows) << at;
        // The choice must also reach the template, not just the grids.
        KRTPageBands bands = s.t.report.pageBands();
        EXPECT_EQ(int((c.footer ? bands.pageFooter() : bands.pageHeader()).displayType()), c.type) << at;
    }
}

TEST(KrtDesignSurface, LoadingFollowsTheTemplatesDisplayTypes)
{
    // Here the types come from the template and the box has to follow, the reverse of the test
    // above. Odd and even give bands of 3 and 4 rows; first only gives the footer's main grid 5
    // rows.
    Surface s(pdtOddEven, pdtFirstOnly);
    s.w.setPageDesign(true);
    EXPECT_EQ(s.w.headerDisplayBox()->currentIndex(), 2);
    EXPECT_EQ(s.rows(s.w.headerView()), 3);
    EXPECT_EQ(s.rows(s.w.headerExView()), 4);
    EXPECT_EQ(s.rows(s.w.footerView()), 5);
    EXPECT_FALSE(s.w.footerExView()->isVisible());
    // Out of range user data changes nothing.
    s.w.headerDisplayBox()->addItem(QStringLiteral("bad"), 9);
    // The slot takes an item index: the added item sits at 5, behind the five regular ones, and
    // its data is 9. The template must stay at type 2.
    s.w.headerDisplayTypeChanged(5);
    EXPECT_EQ(int(s.t.report.pageBands().pageHeader().displayType()), 2);
}

int sectionMiddle(QHeaderView *header, int section)
{
    // The viewport position already counts scrolling, so the result can be used directly as a
    // mouse coordinate in the header's viewport.
    return header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
}

void clickSection(QHeaderView *header, int section)
{
    // The middle of the section keeps the click off its edges, where a header starts a resize
    // instead of a selection.
    const QPoint at = header->orientation() == Qt::Horizontal ? QPoint(sectionMiddle(header, section), header->height() / 2)
                                                              : QPoint(header->width() / 2, sectionMiddle(header, section));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

TEST(KrtDesignSurface, HeaderClicksSetTheSelectionKinds)
{
    // Odd and even for the header loads both of its grids, so the extension grid can be clicked
    // too; the footer needs only its main grid.
    Surface s(pdtOddEven, pdtSame);
    s.w.setPageDesign(true);
    struct Case {
        KRTDesignTableView *view;
        Qt::Orientation orientation;
        int section;
        KRTReportDesignSelectType kind;
        bool extension;
    };
    const Case cases[] = {
        {s.w.bodyView(), Qt::Horizontal, 1, rdstDetailColumn, false},
        {s.w.bodyView(), Qt::Vertical, 3, rdstDetailRow, false},
        {s.w.headerExView(), Qt::Horizontal, 2, rdstHeaderColumn, true},
        {s.w.headerView(), Qt::Vertical, 1, rdstHeaderRow, false},
        {s.w.footerView(), Qt::Horizontal, 1, rdstFooterColumn, false},
    };
    for (const Case &c : cases) {
        // All clicks go to one surface, so each must replace the selection left by the one before,
        // including its extension flag.
        clickSection(c.orientation == Qt::Horizontal ? c.view->horizontalHeader() : c.view->verticalHeader(), c.section);
        const KRTReportDesignSelectData &sel = s.w.designSelectData();
        EXPECT_EQ(sel.selectType(), c.kind);
        // Only the index along the clicked header is compared; the other one has no expected value
        // here.
        EXPECT_EQ(c.orientation == Qt::Horizontal ? sel.columnIndex() : sel.rowIndex(), c.section);
        EXPECT_EQ(sel.extensionGrid(), c.extension);
    }
    s.w.bodyView()->selectAll();
    EXPECT_EQ(s.w.designSelectData().selectType(), rdstReport);
}

TEST(KrtDesignSurface, CurrentCellFillsNameBoxAndFormulaBar)
{
    Surface s;
    // Column 2, row 3, which the name box shows as B3. The matrix stores the expression without
    // the equals sign; the formula bar adds it for display and takes it off again on the way back.
    s.t.report.detailBand().designMatrix().cells(2, 3).setValueExpr(QStringLiteral("Orders.Qty"));
    s.makeCurrent(s.w.bodyView(), 3, 2);
    EXPECT_EQ(s.w.nameBox()->text(), QStringLiteral("B3"));
    EXPECT_EQ(s.w.formulaBox()->text(), QStringLiteral("=Orders.Qty"));
    EXPECT_EQ(s.w.currentView(), s.w.bodyView());
    // Filling the formula bar for a new current cell changes its text too, but that must not be
    // recorded as an edit.
    EXPECT_EQ(s.w.undoStack()->count(), 0);
    // Typing in the formula bar edits the cell, one step per change.
    s.w.formulaBox()->setText(QStringLiteral("=Orders.Price"));
    EXPECT_EQ(s.t.report.detailBand().designMatrix().cells(2, 3).valueExpr(), QStringLiteral("Orders.Price"));
    ASSERT_NE(s.top(), nullptr);
    EXPECT_EQ(s.top()->records().first().kind, int(dckCellValue));
}

TEST(KrtDesignSurface, BodyColumnResizeRecordsOneStep)
{
    Surface s;
    QHeaderView *header = s.w.bodyView()->horizontalHeader();
    ASSERT_EQ(header->sectionSize(2), 80);
    // Resizing the section stands for a user dragging the column's edge; the new width has to
    // reach both the matrix and the undo stack.
    header->resizeSection(2, 100);
    ASSERT_EQ(s.w.undoStack()->count(), 1);
    const KRTDesignCommandInfo &record = s.top()->records().first();
    EXPECT_EQ(record.kind, int(dckResize));
    EXPECT_EQ(record.column, 2);
    EXPECT_EQ(s.t.report.detailBand().designMatrix().colWidths(2), 100);
    // An equal size passes nothing.
    header->resizeSection(2, 100);
    EXPECT_EQ(s.w.undoStack()->count(), 1);
    s.w.undoStack()->undo();
    EXPECT_EQ(s.t.report.detailBand().designMatrix().colWidths(2), 80);
    // The width slot records too, once.
    s.w.setBodyColunmWidth(3, 120);
    // Still one, not two: the resize of column 2 was undone, and pushing a new command drops the
    // undone ones from a QUndoStack.
    EXPECT_EQ(s.w.undoStack()->count(), 1);
    EXPECT_EQ(header->sectionSize(3), 120);
    EXPECT_EQ(s.t.report.detailBand().designMatrix().colWidths(3), 120);
}

TEST(KrtDesignSurface, UndoAfterBandReload)
{
    Surface s(pdtSame);
    s.w.setPageDesign(true);
    KRTDesignTableView *header = s.w.headerView();
    KRTDesignDataSourceModel *model = s.modelOf(header);
    ASSERT_NE(model, nullptr);
    model->setData(model->index(1, 1), QStringLiteral("=@PageIndex"));
    ASSERT_EQ(s.w.undoStack()->count(), 1);
    // Reloading the band replaces the model and matrix the command points at.
    s.w.headerDisplayBox()->setCurrentIndex(2);
    // The way through type 2 is needed, since setting the index the box already has would emit no
    // change and reload nothing.
    s.w.headerDisplayBox()->setCurrentIndex(1);
    // The reload empties the stack, so the undo that follows does nothing and the typed expression
    // stays in the template.
    EXPECT_EQ(s.w.undoStack()->count(), 0);
    s.w.undoStack()->undo();
    KRTDesignMatrix band = s.t.report.pageBands().pageHeader().pageBand(pbtSamePage).designMatrix();
    EXPECT_EQ(band.cells(1, 1).valueExpr(), QStringLiteral("@PageIndex"));
    // The new model records and undoes as before.
    model = s.modelOf(header);
    model->setData(model->index(1, 2), QStringLiteral("=1"));
    ASSERT_EQ(s.w.undoStack()->count(), 1);
    s.w.undoStack()->undo();
    EXPECT_EQ(band.cells(2, 1).valueExpr(), QString());
}

TEST(KrtDesignSurface, MacroInsertionStoresAnExpressionAsOneStep)
{
    Surface s;
    KRTDesignTableView *body = s.w.bodyView();
    s.makeCurrent(body, 2, 2);
    // An editor opened just before must not write its older text over the insertion.
    body->edit(body->currentIndex());
    // Makes sure an editor really is open; otherwise the later check that it is gone would prove
    // nothing.
    ASSERT_NE(body->currentEditor(), nullptr);
    QAction macro(QString::fromUtf8("页码"));
    s.w.onClickRightMouseMenuMarco(&macro);
    // Qt's item views close an editor with deleteLater(), so the pending deletions are run here
    // before the test looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KRTDesignMatrix matrix = s.t.report.detailBand().designMatrix();
    // The action's text is stored behind an @ as an expression; the equals sign belongs only to
    // the formula bar.
    EXPECT_EQ(matrix.cells(2, 2).valueExpr(), QString::fromUtf8("@页码"));
    EXPECT_EQ(s.w.formulaBox()->text(), QString::fromUtf8("=@页码"));
    EXPECT_EQ(body->currentEditor(), nullptr);
    ASSERT_EQ(s.w.undoStack()->count(), 1);
    EXPECT_EQ(s.top()->records().first().kind, int(dckCellValue));
    // A field appends to the expression there.
    QMenu orders(QStringLiteral("Orders"));
    // The action holds just the field name; the data source in Orders.Qty comes from the title of
    // the menu it sits in.
    QAction *qty = orders.addAction(QStringLiteral("Qty"));
    s.makeCurrent(body, 3, 2);
    s.w.formulaBox()->setText(QStringLiteral("=1+"));
    s.w.onClickRightMouseMenuField(qty);
    EXPECT_EQ(matrix.cells(2, 3).valueExpr(), QStringLiteral("1+Orders.Qty"));
    // The typed text and the inserted field are separate steps, so one undo takes away Orders.Qty
    // and leaves 1+.
    s.w.undoStack()->undo();
    EXPECT_EQ(matrix.cells(2, 3).valueExpr(), QStringLiteral("1+"));
}

// Every value of a built page's body grid.
QStringList builtBodyTexts(KRTMetaData report, KRTDataStore store)
{
    KRTEngine engine = krtEngine();
    KRTPageContainer pages = engine.createPageContainer();
    KRTPageBuilder builder = engine.createPageBuilder();
    builder.setMetaData(report);
    builder.setDataStore(store);
    builder.setParameters(report.metaParameters());
    builder.setPageContainer(pages);
    // A failed build is reported without leaving the function; the page count check below then
    // keeps pages(0) from being read when there is no page.
    EXPECT_TRUE(builder.execute(KRTExtendMatrix()));
    QStringList texts;
    if (pages.pageCount() < 1)
        return texts;
    // Only the first page is read, row by row, with the column first in cells(); null cells are
    // skipped, so positions in the list are not grid positions.
    KRTPrevMatrix grid = pages.pages(0).grids(2);
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.colCount(); ++c)
            if (!grid.cells(c, r).isNull())
                texts << grid.cells(c, r).value();
    return texts;
}

TEST(KrtDesignSurface, MacroInsertionShowsThePageNumber)
{
    Surface s;
    s.makeCurrent(s.w.bodyView(), 1, 1);
    QAction macro(QString::fromUtf8("页码"));
    s.w.onClickRightMouseMenuMarco(&macro);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();
    const QStringList texts = builtBodyTexts(s.t.report, s.w.dataStore());
    // The first page must print its number, 1. The second check catches the macro being stored as
    // plain text, which would print the formula itself.
    EXPECT_TRUE(texts.contains(QStringLiteral("1"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QString::fromUtf8("=@页码"))) << texts.join('|').toStdString();
}

TEST(KrtDesignSurface, DeleteLaterSlotClearsCellsAndKeepsTheWidget)
{
    Surface s;
    KRTDesignMatrix matrix = s.t.report.detailBand().designMatrix();
    matrix.cells(2, 2).setValueExpr(QStringLiteral("'x'"));
    s.makeCurrent(s.w.bodyView(), 2, 2);
    QPointer<KRTDesignWidget> alive(&s.w);
    // What a window's action connected by name runs.
    QAction action;
    // The connection must be by name: Qt looks the slot up in the object's own class first and so
    // finds the widget's deleteLater(), while a pointer to QObject::deleteLater would destroy the
    // widget.
    QObject::connect(&action, SIGNAL(triggered()), &s.w, SLOT(deleteLater()));
    action.trigger();
    // Had the call been the ordinary deleteLater(), this would carry out the deletion and the
    // QPointer would turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive.isNull());
    // A cleared cell holds one space.
    EXPECT_EQ(matrix.cells(2, 2).valueExpr(), QStringLiteral("' '"));
    EXPECT_EQ(s.w.undoStack()->count(), 1);
    s.w.undoStack()->undo();
    EXPECT_EQ(matrix.cells(2, 2).valueExpr(), QStringLiteral("'x'"));
}

TEST(KrtDesignSurface, ExpressionThatDoesNotCompileShowsTheEnginesError)
{
    Surface s;
    QStringList shown;
    // Replaces the answerer set by the fixture, so the boxes of this test go to shown and
    // s.messages stays empty.
    kmodal::setModalAnswerer([&shown](QWidget *window) {
        if (auto *box = qobject_cast<QMessageBox *>(window))
            shown << box->text();
        return int(QMessageBox::Ok);
    });
    s.makeCurrent(s.w.bodyView(), 2, 2);
    s.w.formulaBox()->setFocus();
    s.w.formulaBox()->setText(QStringLiteral("=Orders.Qty"));
    // The valid expression comes first as a control: Return checks the formula, and a box here
    // would mean that correct input is refused.
    QTest::keyClick(s.w.formulaBox(), Qt::Key_Return);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    s.w.formulaBox()->setText(QStringLiteral("=(1+"));
    QTest::keyClick(s.w.formulaBox(), Qt::Key_Return);
    // Exactly one box for the unclosed bracket; the size is asserted because first() needs an
    // element.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown.first().isEmpty());
}

// An expression typed into a cell or the formula bar that does not compile is refused once, in a
// message that names its cell once; the formula bar finishing its editing again while the message
// is open (it loses the focus to it) shows nothing more.
TEST(ReportErrorTexts, AnExpressionThatDoesNotCompileIsShownOnceWithItsCell)
{
    Surface s;
    KRTDesignTableView *body = s.w.bodyView();
    s.makeCurrent(body, 1, 1);
    body->edit(body->currentIndex());
    ASSERT_NE(body->currentEditor(), nullptr);
    auto *editor = qobject_cast<QLineEdit *>(body->currentEditor());
    // The cell's editor may be a line edit itself or a widget that contains one; the keys have to
    // go to the line edit.
    if (!editor)
        editor = body->currentEditor()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("=Nope.Field"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's delegates queue the commit after Return, so the events are run before the message is
    // read.
    QCoreApplication::processEvents();
    // Comparing the whole joined text also checks the count: a second box would add a line, and a
    // cell named twice would change the prefix.
    EXPECT_EQ(s.messages.join(QLatin1Char('\n')).toStdString(), "Cell A1:数据源[Nope]不存在");

    s.messages.clear();
    kmodal::setModalAnswerer([&s](QWidget *window) {
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            s.messages << box->text();
            // QLineEdit emits this when it loses the focus; emitting it while the box is still
            // being answered makes the formula bar's handler run a second time inside the first.
            Q_EMIT s.w.formulaBox()->editingFinished();
        }
        return int(QMessageBox::Ok);
    });
    s.makeCurrent(body, 2, 2);
    s.w.formulaBox()->setFocus();
    // Both operands are known here, but + does not join a string and a page number, so the error
    // names the function rather than a data source.
    s.w.formulaBox()->setText(QStringLiteral("='Page '+@PageIndex"));
    QTest::keyClick(s.w.formulaBox(), Qt::Key_Return);
    EXPECT_EQ(s.messages.join(QLatin1Char('\n')).toStdString(), "Cell B2:Function [+] parameter does not match");
}

TEST(KrtDesignSurface, ExpressionEditorOpensOnTheCurrentCellAndOkIsOneStep)
{
    Surface s;
    QPushButton *fx = s.w.findChild<QPushButton *>(QStringLiteral("fxButton"));
    ASSERT_NE(fx, nullptr);
    // Without a current cell nothing opens.
    s.w.bodyView()->setCurrentIndex(QModelIndex());
    QTest::mouseClick(fx, Qt::LeftButton);
    EXPECT_EQ(s.w.exprDesignWindow(), nullptr);
    // Written straight to the matrix, past the undo stack, so the one step counted below can only
    // come from the editor's Ok.
    s.t.report.detailBand().designMatrix().cells(1, 1).setValueExpr(QStringLiteral("Orders.Qty"));
    s.makeCurrent(s.w.bodyView(), 1, 1);
    QTest::mouseClick(fx, Qt::LeftButton);
    auto *editor = qobject_cast<KRTExprDesignWindow *>(s.w.exprDesignWindow());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->size(), QSize(780, 560));
    EXPECT_EQ(editor->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(editor->isWindow());
    EXPECT_EQ(editor->editText(), QStringLiteral("=Orders.Qty"));
    // The click on the button returned with the window open, so the test can type into it; the
    // text reaches the cell only through Ok.
    editor->editor()->setPlainText(QStringLiteral("=Orders.Price"));
    QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    EXPECT_EQ(s.t.report.detailBand().designMatrix().cells(1, 1).valueExpr(), QStringLiteral("Orders.Price"));
    EXPECT_EQ(s.w.undoStack()->count(), 1);
    // Escape writes nothing.
    QTest::mouseClick(fx, Qt::LeftButton);
    // Fetched again after the second click rather than reusing the earlier pointer, which belongs
    // to the window that Ok closed.
    editor = qobject_cast<KRTExprDesignWindow *>(s.w.exprDesignWindow());
    ASSERT_NE(editor, nullptr);
    editor->editor()->setPlainText(QStringLiteral("=1"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    // The count is still the one step from Ok, so leaving with Escape recorded nothing.
    EXPECT_EQ(s.w.undoStack()->count(), 1);
}

} // namespace krtdesignsurface_test
