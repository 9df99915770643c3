// The design grid model over a real band: headers, roles, edits and the records they push.
#include "krtdesigncommand.h"
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntemplate.h"
#include "kvntableview/kvntableroles.h"
#include <QAbstractItemModelTester>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSignalSpy>
#include <QUndoStack>
#include <memory>
#include <gtest/gtest.h>

namespace krtdesignmodel_test {

using krtdesigntemplate::DesignTemplate;

// The model borrows both the matrix and the stack, so it is declared last: members are destroyed
// in reverse order, and it goes before what it points to.
struct BoundModel {
    BoundModel(int rows, int columns, bool withStack = true) : t(rows, columns)
    {
        // std::addressof takes the wrapper's own address, whatever operator& its class may define.
        model.setDesignMatrix(std::addressof(t.matrix), withStack ? &stack : nullptr);
    }
    DesignTemplate t;
    QUndoStack stack;
    KRTDesignDataSourceModel model;
};

QStringList headers(const QAbstractItemModel &m, Qt::Orientation o, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << m.headerData(i, o).toString();
    return texts;
}

TEST(KrtDesignModel, HeadersAndZeroSizedFirstRowAndColumn)
{
    BoundModel b(5, 4);
    b.t.matrix.setRowHeights(1, 25);
    b.t.matrix.setColWidths(1, 70);
    EXPECT_EQ(headers(b.model, Qt::Horizontal, 4), QStringList({"@", "A", "B", "C"}));
    EXPECT_EQ(headers(b.model, Qt::Vertical, 5), QStringList({"0", "1", "2", "3", "4"}));
    // Four columns have the sections 0 to 3, so section 4 gives an invalid variant, not a letter.
    EXPECT_FALSE(b.model.headerData(4, Qt::Horizontal).isValid());
    // index takes the row first, unlike the template's at, which takes the column first. Row 0 and
    // column 0 report size 0 whatever the matrix holds for them.
    EXPECT_EQ(b.model.index(0, 2).data(KVNRoleRowHeight).toInt(), 0);
    EXPECT_EQ(b.model.index(2, 0).data(KVNRoleColumnWidth).toInt(), 0);
    EXPECT_EQ(b.model.index(1, 2).data(KVNRoleRowHeight).toInt(), 25);
    EXPECT_EQ(b.model.index(2, 1).data(KVNRoleColumnWidth).toInt(), 70);
}

TEST(KrtDesignModel, InsertedColumnAppendsItsHeader)
{
    BoundModel b(5, 4);
    b.t.at(2, 1).setValueExpr(QStringLiteral("'moved'"));
    // The new column goes in before column 2, so the old column 2 with its value becomes column 3.
    // The titles follow the position, which is why the list grows by D at its end.
    EXPECT_TRUE(b.model.insertColumn(2));
    EXPECT_EQ(headers(b.model, Qt::Horizontal, 5), QStringList({"@", "A", "B", "C", "D"}));
    EXPECT_EQ(b.t.matrix.colCount(), 5);
    EXPECT_EQ(b.t.at(3, 1).valueExpr(), QStringLiteral("'moved'"));
    // Unbound, the structural edits refuse.
    KRTDesignDataSourceModel unbound;
    EXPECT_FALSE(unbound.insertColumn(1));
    EXPECT_FALSE(unbound.mergeCells(1, 1, 2, 2));
    // Unlike the insert and the merge, a move on an unbound model reports true, though there is
    // nothing to move.
    EXPECT_TRUE(unbound.moveRow(QModelIndex(), 1, QModelIndex(), 2));
    EXPECT_EQ(unbound.rowCount(), 0);
}

TEST(KrtDesignModel, SetDataOfTheShownTextPushesNothing)
{
    BoundModel b(4, 4);
    b.t.at(2, 1).setValueExpr(QStringLiteral("'abc'"));
    const QModelIndex at = b.model.index(1, 2);
    EXPECT_EQ(at.data().toString(), QStringLiteral("abc"));
    // The cell stores the constant in quotes and shows it without them. Typing the shown text
    // leads back to the stored form already there, so setData succeeds without a command.
    EXPECT_TRUE(b.model.setData(at, QStringLiteral("abc")));
    EXPECT_EQ(b.stack.count(), 0);
    EXPECT_TRUE(b.model.setData(at, QStringLiteral("=Orders.Qty")));
    EXPECT_EQ(b.stack.count(), 1);
    // The leading equals sign marks an expression and isn't stored; a text without it would have
    // been stored as a quoted constant.
    EXPECT_EQ(b.t.at(2, 1).valueExpr(), QStringLiteral("Orders.Qty"));
    b.stack.undo();
    EXPECT_EQ(b.t.at(2, 1).valueExpr(), QStringLiteral("'abc'"));
}

TEST(KrtDesignModel, MoveColumnRefusesTheFirstAndReportsTheSpan)
{
    BoundModel b(4, 5);
    b.t.at(3, 1).setValueExpr(QStringLiteral("'third'"));
    QSignalSpy changed(&b.model, &QAbstractItemModel::dataChanged);
    // Column 0 stays in its place, so moving it is refused before any notice goes out.
    EXPECT_FALSE(b.model.moveColumn(QModelIndex(), 0, QModelIndex(), 2));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(b.model.moveColumn(QModelIndex(), 3, QModelIndex(), 1));
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex from = changed.at(0).at(0).value<QModelIndex>();
    const QModelIndex to = changed.at(0).at(1).value<QModelIndex>();
    // A move from column 3 to column 1 shifts all the columns between them, so the one notice
    // spans columns 1 to 3 over rows 0 to 3, the full height of the four-row matrix. The points
    // are given as column, then row.
    EXPECT_EQ(QPoint(from.column(), from.row()), QPoint(1, 0));
    EXPECT_EQ(QPoint(to.column(), to.row()), QPoint(3, 3));
    EXPECT_EQ(b.t.at(1, 1).valueExpr(), QStringLiteral("'third'"));
}

TEST(KrtDesignModel, FontNameRecordsOnlyAChangeAndStoresItQuoted)
{
    BoundModel b(4, 4);
    const QList<QModelIndex> cells{b.model.index(1, 1), b.model.index(1, 2)};
    // This is the font an empty expression already stands for, so nothing changes: no command is
    // pushed and the expression stays empty instead of receiving the default's name.
    b.model.setCellExprFormat(cells, ftFontName, QStringLiteral("宋体"));
    EXPECT_EQ(b.stack.count(), 0);
    EXPECT_EQ(b.t.at(1, 1).exprFormat().expr(ftFontName), QString());
    b.model.setCellExprFormat(cells, ftFontName, QStringLiteral("黑体"));
    // Both cells go into a single command, so one undo takes the whole edit back.
    EXPECT_EQ(b.stack.count(), 1);
    for (int c : {1, 2}) {
        EXPECT_EQ(b.t.at(c, 1).exprFormat().expr(ftFontName), QStringLiteral("'黑体'"));
        EXPECT_EQ(b.t.at(c, 1).format().fontName(), QStringLiteral("黑体"));
    }
    // The expected name also passes through a QFont, so both sides are in the form Qt reports a
    // family in.
    EXPECT_EQ(b.model.index(1, 1).data(Qt::FontRole).value<QFont>().family(), QFont(QStringLiteral("黑体")).family());
}

TEST(KrtDesignModel, DecorationFollowsTheExtendTypeAndTheExpression)
{
    BoundModel b(4, 4);
    const QImage vertical(QStringLiteral(":/resDesigner/retVertical.png"));
    const QImage fixed(QStringLiteral(":/resDesigner/retFixed.png"));
    const QImage horizontal(QStringLiteral(":/resDesigner/retHorizontal.png"));
    // Two null images compare equal, so without this stop a picture that failed to load could let
    // the vertical cases pass.
    ASSERT_FALSE(vertical.isNull());
    // With etDefault the expression decides: "Orders[1]" gets the vertical picture, but brackets
    // inside a quoted constant, or with no name before them, get none. The explicit types show
    // their picture whatever the expression, even an empty one.
    const struct {
        KRTExtendType type;
        const char *expr;
        const QImage *image;
    } cases[] = {
        {etDefault, "Orders[1]", &vertical}, {etDefault, "'a[1]'", nullptr}, {etDefault, "[x]", nullptr},
        {etDefault, "Orders.Qty", nullptr},  {etDefault, "", nullptr},       {etNone, "", &fixed},
        {etDown, "'x'", &vertical},          {etRight, "", &horizontal},
    };
    KRTDesignCell cell = b.t.at(2, 2);
    for (const auto &c : cases) {
        cell.setDesignExtendType(c.type);
        cell.setValueExpr(QString::fromLatin1(c.expr));
        const QVariant got = b.model.index(2, 2).data(Qt::DecorationRole);
        if (!c.image)
            EXPECT_FALSE(got.isValid()) << c.type << " " << c.expr;
        else
            EXPECT_EQ(got.value<QImage>(), *c.image) << c.type << " " << c.expr;
    }
}

TEST(KrtDesignModel, MergedAreaSharesOneIdAndBordersPack)
{
    BoundModel b(6, 6);
    // The arguments are left, top, right, bottom, so this joins columns 2 to 3 of rows 3 to 4.
    EXPECT_TRUE(b.model.mergeCells(2, 3, 3, 4));
    for (int r : {3, 4})
        for (int c : {2, 3})
            EXPECT_EQ(b.model.index(r, c).data(KVNRoleMergeId).toInt(), 30002) << r << "," << c;
    EXPECT_EQ(b.model.index(1, 1).data(KVNRoleMergeId).toInt(), 10001);
    KRTCellFormat f = b.t.at(1, 1).format();
    f.setTopLineWidth(1);
    f.setBottomLineWidth(2);
    f.setLeftLineWidth(0);
    f.setRightLineWidth(1);
    // One byte for each side, in the order top, bottom, left, right from the lowest: 1 + 2 * 256 +
    // 0 * 65536 + 1 * 16777216 = 16777729.
    EXPECT_EQ(b.model.index(1, 1).data(KVNRoleBorderWidths).toUInt(), 16777729u);
    // Only the expression texts are set, with no evaluation into the concrete format, and the
    // margins role follows them.
    b.t.at(1, 1).exprFormat().setExpr(ftTopMargin, QStringLiteral("3"));
    b.t.at(1, 1).exprFormat().setExpr(ftRightMargin, QStringLiteral("x"));
    // Top 3, bottom and left 2 for no text, right 0 for a text that is no number.
    EXPECT_EQ(b.model.index(1, 1).data(KVNRoleCellMargins).toUInt(), 3u + 2u * 256 + 2u * 65536);
}

TEST(KrtDesignModel, SizesAndValuesWithoutAStackChangeAtOnce)
{
    BoundModel b(4, 4, false);
    // With no stack bound there is nothing to push to, so the setters change the matrix
    // themselves, even with recording left on.
    b.model.setColWidth(2, 40, 80);
    b.model.setRowHeight(3, 20, 33);
    b.model.setCellValue(1, 1, dcaDisplayValueExpr, QStringLiteral("合计"));
    // The matrix has only columns 0 to 3; the valid edits around this call have to stand
    // regardless.
    b.model.setColWidth(9, 40, 80);
    EXPECT_EQ(b.t.matrix.colWidths(2), 80);
    EXPECT_EQ(b.t.matrix.rowHeights(3), 33);
    EXPECT_EQ(b.t.at(1, 1).displayValueExpr(), QStringLiteral("'合计'"));
}

TEST(KrtDesignModel, PassesTheItemModelTesterThroughEdits)
{
    BoundModel b(6, 6);
    b.t.at(1, 1).setValueExpr(QStringLiteral("'a'"));
    // In fatal mode the tester ends the run at the first notice or index that breaks the item
    // model contract, so each edit below is also a check of the signals it sends.
    QAbstractItemModelTester tester(&b.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(b.model.insertRow(2));
    EXPECT_TRUE(b.model.insertColumn(3));
    EXPECT_TRUE(b.model.mergeCells(1, 1, 2, 2));
    EXPECT_TRUE(b.model.moveRow(QModelIndex(), 4, QModelIndex(), 3));
    EXPECT_TRUE(b.model.unMergeCells(1, 1, 2, 2));
    b.model.setCellExprFormat({b.model.index(3, 3), b.model.index(1, 2)}, ftBackColor, QStringLiteral("255"));
    // The row, column and merge edits push no command, so this takes back the colour edit and
    // leaves the grid's shape as it is.
    b.stack.undo();
    EXPECT_TRUE(b.model.removeRow(2));
    EXPECT_TRUE(b.model.removeColumn(3));
    EXPECT_FALSE(b.model.removeRow(99));
    // One row and one column went in and one of each came out, and removing row 99 was refused, so
    // both counts are back at 6.
    EXPECT_EQ(b.model.rowCount(), 6);
    EXPECT_EQ(b.model.columnCount(), 6);
}

// The notices of a model as "dataChanged l,t-r,b" and "rowsInserted r", in the order sent.
struct NoticeLog {
    explicit NoticeLog(KRTDesignDataSourceModel &model)
    {
        // The context object is a member, so the connections end with the log. The lambda writes
        // through this, so the log has to stay where it was built.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex &a, const QModelIndex &b) {
                             texts << QStringLiteral("dataChanged %1,%2-%3,%4")
                                          .arg(a.column())
                                          .arg(a.row())
                                          .arg(b.column())
                                          .arg(b.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context,
                         [this](const QModelIndex &, int first) { texts << QStringLiteral("rowsInserted %1").arg(first); });
    }
    QObject context;
    QStringList texts;
};

void pushValue(BoundModel &b, int column, int row, const char *stored)
{
    // The old text is read from the cell before the push, because pushing runs the command's redo
    // at once. The stack then owns the command.
    b.stack.push(new KRTDesignCommand(&b.model, KRTDesignCommandInfo(dckCellValue, dcaValueExpr, column, row,
                                                                     b.t.at(column, row).valueExpr(), stored)));
}

TEST(KrtDesignModel, HeldCellNoticesComeAsOneOverTheirRectangle)
{
    BoundModel b(6, 6);
    NoticeLog log(b.model);
    b.model.holdCellNotices();
    b.model.holdCellNotices();
    b.model.setCellStoredValue(2, 1, dcaValueExpr, QStringLiteral("'a'"));
    b.model.setCellExprFormatStored({b.model.index(4, 3)}, ftBackColor, QStringLiteral("255"));
    b.model.releaseCellNotices();
    // Two holds were taken and only one released, so nothing may have been sent yet.
    EXPECT_TRUE(log.texts.isEmpty());
    b.model.releaseCellNotices();
    // The edits touched column 2, row 1 and column 3, row 4; the notice covers the smallest
    // rectangle around both, including cells that didn't change.
    EXPECT_EQ(log.texts, QStringList({"dataChanged 2,1-3,4"}));
    EXPECT_EQ(b.t.at(2, 1).valueExpr(), QStringLiteral("'a'"));

    // A row put in sends what is held first, while its positions still hold.
    log.texts.clear();
    b.model.holdCellNotices();
    b.model.setCellStoredValue(2, 2, dcaValueExpr, QStringLiteral("'b'"));
    // Row 1 going in pushes the edited cell from row 2 to row 3, so a notice sent after the insert
    // would name the wrong cell. The hold itself goes on, and the next edit is gathered at the new
    // positions.
    EXPECT_TRUE(b.model.insertRow(1));
    b.model.setCellStoredValue(1, 5, dcaValueExpr, QStringLiteral("'c'"));
    b.model.releaseCellNotices();
    // Only the first two and the last notice are compared, which leaves room for others that the
    // insert may send in between.
    EXPECT_EQ(log.texts.mid(0, 2), QStringList({"dataChanged 2,2-2,2", "rowsInserted 1"}));
    EXPECT_EQ(log.texts.last(), QStringLiteral("dataChanged 1,5-1,5"));
}

TEST(KrtDesignModel, StackRunsOfValueAndFormatEditsSendOneNotice)
{
    BoundModel b(6, 6);
    // The macro edits column 1 row 1, column 3 row 2 and column 2 row 4, which span 1,1-3,4. The
    // format edit after it touches column 5 row 5 and column 1 row 2, which span 1,2-5,5.
    b.stack.beginMacro(QStringLiteral("Delete"));
    pushValue(b, 1, 1, "' '");
    pushValue(b, 3, 2, "' '");
    pushValue(b, 2, 4, "' '");
    b.stack.endMacro();
    b.model.setCellExprFormat({b.model.index(5, 5), b.model.index(2, 1)}, ftBackColor, QStringLiteral("255"));
    // Connected only after the pushes, so the log hears just the undo and redo runs below.
    NoticeLog log(b.model);
    // The steps follow the stack: undo meets the format edit first and then the macro, redo the
    // macro first. Each step must send exactly one notice, although the macro runs three commands.
    const struct {
        void (QUndoStack::*step)();
        const char *notice;
    } steps[] = {
        {&QUndoStack::undo, "dataChanged 1,2-5,5"}, {&QUndoStack::undo, "dataChanged 1,1-3,4"},
        {&QUndoStack::redo, "dataChanged 1,1-3,4"}, {&QUndoStack::redo, "dataChanged 1,2-5,5"},
    };
    for (const auto &step : steps) {
        log.texts.clear();
        (b.stack.*step.step)();
        EXPECT_EQ(log.texts, QStringList({step.notice})) << step.notice;
    }
    // Takes both entries back in one call, after which the cells again hold the empty texts they
    // had before the first push.
    b.stack.setIndex(0);
    EXPECT_EQ(b.t.at(3, 2).valueExpr(), QString());
    EXPECT_EQ(b.t.at(5, 5).exprFormat().expr(ftBackColor), QString());

    // A command run by hand, off the stack, is heard at once.
    log.texts.clear();
    KRTDesignCommand byHand(&b.model, KRTDesignCommandInfo(dckCellValue, dcaValueExpr, 4, 4, QString(), "'x'"));
    byHand.redo();
    EXPECT_EQ(log.texts, QStringList({"dataChanged 4,4-4,4"}));
}

} // namespace krtdesignmodel_test
