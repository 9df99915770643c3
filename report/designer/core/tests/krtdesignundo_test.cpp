// Every kind of design command pushed, undone and redone over a real template; each state is
// read back through the template's wrappers.
#include "krtdesigncommand.h"
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntemplate.h"
#include "krtfunctions.h"
#include <QUndoStack>
#include <memory>
#include <functional>
#include <gtest/gtest.h>

namespace krtdesignundo_test {

using krtdesigntemplate::DesignTemplate;

// The whole grid as the template holds it: sizes, and per cell its texts, format items, font
// size and merged area.
QStringList gridState(KRTDesignMatrix &m)
{
    // A 7x7 grid gives 64 entries: one for the size, seven widths, then a height and seven cells
    // for each of the seven rows. Two states are equal only if every entry matches in order.
    QStringList s;
    s << QStringLiteral("%1x%2").arg(m.rowCount()).arg(m.colCount());
    for (int c = 0; c < m.colCount(); ++c)
        s << QStringLiteral("w%1").arg(m.colWidths(c));
    for (int r = 0; r < m.rowCount(); ++r) {
        s << QStringLiteral("h%1").arg(m.rowHeights(r));
        for (int c = 0; c < m.colCount(); ++c) {
            KRTDesignCell cell = m.cells(c, r);
            QString text = cell.valueExpr() + QLatin1Char('|') + cell.displayValueExpr();
            KRTCellExprFormat f = cell.exprFormat();
            // Covers the format items numbered 0 to 27; an item with a higher number would not be
            // compared.
            for (int i = 0; i < 28; ++i)
                text += QLatin1Char('|') + f.expr(KRTFormatType(i));
            // Font size is also kept as a number apart from its expression, so both are recorded.
            // An undo that restores only one of them then shows up.
            text += QStringLiteral("|size %1").arg(cell.format().fontSize());
            // Written for the origin as well as for covered cells. After merging columns 1-2 and
            // rows 1-2, the origin adds "area 1,1 2x2 0" and each covered cell adds "area 1,1 2x2
            // 1".
            if (cell.isMerged() || cell.colSpan() > 1 || cell.rowSpan() > 1) {
                KRTDesignCell area = m.mergedCells(c, r);
                text += QStringLiteral("|area %1,%2 %3x%4 %5")
                            .arg(area.col())
                            .arg(area.row())
                            .arg(area.colSpan())
                            .arg(area.rowSpan())
                            .arg(cell.isMerged());
            }
            s << text;
        }
    }
    return s;
}

// Each cell names its place, so moved and restored cells show where they came from.
void nameCells(KRTDesignMatrix &m)
{
    // Row 0 and column 0 stay unnamed. The text puts the row first while cells() takes the column
    // first: column 2, row 3 holds 'r3c2'.
    for (int r = 1; r < m.rowCount(); ++r)
        for (int c = 1; c < m.colCount(); ++c)
            m.cells(c, r).setValueExpr(QStringLiteral("'r%1c%2'").arg(r).arg(c));
}

struct Fixture {
    Fixture() : t(7, 7)
    {
        nameCells(t.matrix);
        // std::addressof yields the wrapper's own address even if its class overloads the &
        // operator. The model is given pointers to two members, so a fixture has to stay where it
        // was built.
        model.setDesignMatrix(std::addressof(t.matrix), &stack);
    }
    QString text(int column, int row) { return t.matrix.cells(column, row).valueExpr(); }
    // One merged area exactly: its origin spans it and every other cell is covered by it.
    bool isArea(int left, int top, int right, int bottom)
    {
        // For columns 1-3 and rows 1-3 the origin has to span 3 by 3, and the other eight cells
        // have to be covered and name 1,1 as their area. A smaller area left over inside fails,
        // because its cells would name another origin.
        KRTDesignCell origin = t.matrix.cells(left, top);
        if (origin.colSpan() != right - left + 1 || origin.rowSpan() != bottom - top + 1 || origin.isMerged())
            return false;
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) {
                KRTDesignCell area = t.matrix.mergedCells(c, r);
                if ((c != left || r != top) && (!t.matrix.cells(c, r).isMerged() || area.col() != left || area.row() != top))
                    return false;
            }
        return true;
    }
    bool noAreaIn(int left, int top, int right, int bottom)
    {
        // A cell covered by an area that starts outside the range fails too, since isMerged is
        // checked on its own.
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) {
                KRTDesignCell cell = t.matrix.cells(c, r);
                if (cell.isMerged() || cell.colSpan() != 1 || cell.rowSpan() != 1)
                    return false;
            }
        return true;
    }
    void setFormat(int column, int row, KRTFormatType item, const QString &text)
    {
        t.matrix.cells(column, row).exprFormat().setExpr(item, text);
        // The font size lives in two places, so a prepared cell needs both to agree, as gridState
        // reads both.
        if (item == ftFontSize)
            t.matrix.cells(column, row).format().setFontSize(text.toInt());
    }
    // QUndoStack::push runs the command's redo at once and takes ownership of it, so this already
    // applies the edit.
    void push(const KRTDesignCommandInfo &info) { stack.push(new KRTDesignCommand(&model, info)); }

    // Has to stay the first member: its constructor makes sure that the GUI application exists
    // before the stack and the model are built.
    DesignTemplate t;
    QUndoStack stack;
    KRTDesignDataSourceModel model;
};

// One table entry. setUp may be empty and prepares the grid directly, outside the stack; edit has
// to leave exactly one command on it.
struct Row {
    const char *name;
    std::function<void(Fixture &)> setUp;
    std::function<void(Fixture &)> edit;
    // Checked after the push and again after the redo.
    std::function<void(Fixture &)> done;
};

TEST(KrtDesignUndoTable, EachKindUndoesAndRedoesExactly)
{
    // In the plain records the third and fourth members are column and row; for moves, the two
    // texts are the target row and column. The value rows cover both ways of entering text:
    // "=Orders.Qty" is stored as the expression without its equals sign, while "abc" becomes the
    // constant 'abc'. The width and height rows first set the old size that they pass along, so
    // undo returns to the size the grid really had.
    const Row rows[] = {
        {"insert column 2", nullptr, [](Fixture &f) { f.push({1, 0, 2, 0, QString(), QString()}); },
         [](Fixture &f) {
             // The old columns from 2 on shift right by one, so the last of them, 6, is now 7, and
             // the new column 2 is empty.
             EXPECT_EQ(f.t.matrix.colCount(), 8);
             EXPECT_EQ(f.text(2, 1), QString());
             EXPECT_EQ(f.text(3, 1), QStringLiteral("'r1c2'"));
             EXPECT_EQ(f.text(7, 6), QStringLiteral("'r6c6'"));
         }},
        {"insert row 3", nullptr, [](Fixture &f) { f.push({2, 0, 0, 3, QString(), QString()}); },
         [](Fixture &f) {
             EXPECT_EQ(f.t.matrix.rowCount(), 8);
             EXPECT_EQ(f.text(1, 3), QString());
             EXPECT_EQ(f.text(1, 4), QStringLiteral("'r3c1'"));
         }},
        {"delete column 2",
         [](Fixture &f) {
             // Column 2 carries a display text, a font size and a color, and takes part in two
             // areas: it is the right edge of the first and holds the origin of the second. The
             // display text and the font size sit in covered cells, so undo has to bring back the
             // content of those as well.
             f.t.matrix.cells(2, 4).setDisplayValueExpr(QStringLiteral("'显示'"));
             f.setFormat(2, 1, ftFontSize, QStringLiteral("14"));
             f.setFormat(2, 5, ftBackColor, QStringLiteral("255"));
             f.t.matrix.merge(1, 1, 2, 2);
             f.t.matrix.merge(2, 3, 3, 4);
         },
         [](Fixture &f) { f.push(krt::deleteColumnRecord(&f.model, 2)); },
         [](Fixture &f) {
             EXPECT_EQ(f.t.matrix.colCount(), 6);
             EXPECT_EQ(f.text(2, 6), QStringLiteral("'r6c3'"));
         }},
        {"delete row 3",
         [](Fixture &f) {
             // Row 3 is the last row of the first area and the origin row of the second, so
             // deleting it cuts one area short and takes the origin from the other.
             f.setFormat(4, 3, ftFontIsBold, QStringLiteral("1"));
             f.t.matrix.merge(1, 2, 2, 3);
             f.t.matrix.merge(3, 3, 4, 4);
         },
         [](Fixture &f) { f.push(krt::deleteRowRecord(&f.model, 3)); },
         [](Fixture &f) {
             EXPECT_EQ(f.t.matrix.rowCount(), 6);
             EXPECT_EQ(f.text(5, 3), QStringLiteral("'r4c5'"));
         }},
        {"move row 3 down", nullptr, [](Fixture &f) { f.push({5, 0, 1, 3, QStringLiteral("4"), QStringLiteral("1")}); },
         [](Fixture &f) {
             // Moving one step down swaps the neighbours: row 4 comes up to 3 as row 3 goes down
             // to 4.
             EXPECT_EQ(f.text(2, 3), QStringLiteral("'r4c2'"));
             EXPECT_EQ(f.text(2, 4), QStringLiteral("'r3c2'"));
         }},
        {"move column 2 right", nullptr,
         [](Fixture &f) { f.push({6, 0, 2, 1, QStringLiteral("1"), QStringLiteral("3")}); },
         [](Fixture &f) {
             EXPECT_EQ(f.text(2, 5), QStringLiteral("'r5c3'"));
             EXPECT_EQ(f.text(3, 5), QStringLiteral("'r5c2'"));
         }},
        {"merge over a 2x2 area", [](Fixture &f) { f.t.matrix.merge(2, 2, 3, 3); },
         [](Fixture &f) { f.push(krt::mergeRecord(&f.model, 1, 1, 3, 3)); },
         [](Fixture &f) { EXPECT_TRUE(f.isArea(1, 1, 3, 3)); }},
        {"merge over a 2x2 area at its corner", [](Fixture &f) { f.t.matrix.merge(1, 1, 2, 2); },
         [](Fixture &f) { f.push(krt::mergeRecord(&f.model, 1, 1, 3, 3)); },
         [](Fixture &f) { EXPECT_TRUE(f.isArea(1, 1, 3, 3)); }},
        {"split two areas",
         [](Fixture &f) {
             // Two areas of different shape, 2 by 2 and two columns by three rows, are split by
             // one record, so a single undo has to rebuild both.
             f.t.matrix.merge(1, 1, 2, 2);
             f.t.matrix.merge(3, 3, 4, 5);
         },
         [](Fixture &f) { f.push(krt::splitRecord(&f.model, 1, 1, 4, 5)); },
         [](Fixture &f) { EXPECT_TRUE(f.noAreaIn(1, 1, 4, 5)); }},
        {"font size over three cells",
         [](Fixture &f) {
             // Three different old sizes, so an undo that restores one common value to all cells
             // fails.
             f.setFormat(1, 2, ftFontSize, QStringLiteral("9"));
             f.setFormat(2, 2, ftFontSize, QStringLiteral("12"));
             f.setFormat(3, 2, ftFontSize, QStringLiteral("14"));
         },
         [](Fixture &f) {
             // index() takes the row first and cells() the column first: index(2, 1) is the cell
             // that cells(1, 2) returns below.
             f.model.setCellExprFormat({f.model.index(2, 1), f.model.index(2, 2), f.model.index(2, 3)}, ftFontSize,
                                       QStringLiteral("20"));
         },
         [](Fixture &f) {
             for (int c : {1, 2, 3}) {
                 EXPECT_EQ(f.t.matrix.cells(c, 2).exprFormat().expr(ftFontSize), QStringLiteral("20"));
                 EXPECT_EQ(f.t.matrix.cells(c, 2).format().fontSize(), 20);
             }
         }},
        {"font name over a default and a quoted name",
         [](Fixture &f) { f.setFormat(2, 2, ftFontName, QStringLiteral("'楷体'")); },
         [](Fixture &f) {
             // The name is passed without quotes but stored as a quoted constant. One cell had no
             // name set and the other had '楷体', and undo has to give each its own back.
             f.model.setCellExprFormat({f.model.index(2, 1), f.model.index(2, 2)}, ftFontName, QStringLiteral("黑体"));
         },
         [](Fixture &f) {
             for (int c : {1, 2})
                 EXPECT_EQ(f.t.matrix.cells(c, 2).exprFormat().expr(ftFontName), QStringLiteral("'黑体'"));
         }},
        {"value of an expression", [](Fixture &f) { f.t.matrix.cells(2, 3).setValueExpr(QStringLiteral("'a'+'b'")); },
         [](Fixture &f) { f.model.setCellValue(2, 3, dcaValueExpr, QStringLiteral("=Orders.Qty")); },
         [](Fixture &f) { EXPECT_EQ(f.text(2, 3), QStringLiteral("Orders.Qty")); }},
        {"value of a field", [](Fixture &f) { f.t.matrix.cells(2, 3).setValueExpr(QStringLiteral("Orders.Qty")); },
         [](Fixture &f) { f.model.setCellValue(2, 3, dcaValueExpr, QStringLiteral("abc")); },
         [](Fixture &f) { EXPECT_EQ(f.text(2, 3), QStringLiteral("'abc'")); }},
        {"value of a constant", [](Fixture &f) { f.t.matrix.cells(2, 3).setValueExpr(QStringLiteral("'abc'")); },
         [](Fixture &f) { f.model.setCellValue(2, 3, dcaValueExpr, QStringLiteral("='a'+'b'")); },
         [](Fixture &f) { EXPECT_EQ(f.text(2, 3), QStringLiteral("'a'+'b'")); }},
        {"display value", [](Fixture &f) { f.t.matrix.cells(2, 3).setDisplayValueExpr(QStringLiteral("'旧'")); },
         [](Fixture &f) { f.model.setCellValue(2, 3, dcaDisplayValueExpr, QStringLiteral("新")); },
         [](Fixture &f) { EXPECT_EQ(f.t.matrix.cells(2, 3).displayValueExpr(), QStringLiteral("'新'")); }},
        {"column 4 width", [](Fixture &f) { f.t.matrix.setColWidths(4, 60); },
         [](Fixture &f) { f.model.setColWidth(4, 60, 90); },
         [](Fixture &f) { EXPECT_EQ(f.t.matrix.colWidths(4), 90); }},
        {"row 2 height", [](Fixture &f) { f.t.matrix.setRowHeights(2, 20); },
         [](Fixture &f) { f.model.setRowHeight(2, 20, 30); },
         [](Fixture &f) { EXPECT_EQ(f.t.matrix.rowHeights(2), 30); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        if (row.setUp)
            row.setUp(f);
        // Taken after setUp, whose direct changes are not on the stack and have to survive the
        // undo.
        const QStringList before = gridState(f.t.matrix);
        row.edit(f);
        // An edit over several cells still has to be one command, or the single undo below would
        // revert only part of it. A failure here ends the test, so later rows don't run.
        ASSERT_EQ(f.stack.count(), 1);
        row.done(f);
        const QStringList after = gridState(f.t.matrix);
        // Without this, an edit that does nothing would pass the undo check.
        EXPECT_NE(after, before);
        f.stack.undo();
        EXPECT_EQ(gridState(f.t.matrix), before);
        f.stack.redo();
        row.done(f);
        EXPECT_EQ(gridState(f.t.matrix), after);
    }
}

TEST(KrtDesignUndoTable, UnknownKindsChangeNothing)
{
    // None of these kinds may act, although the first two records carry texts as well as a cell
    // position.
    const KRTDesignCommandInfo records[] = {
        {12, 0, 2, 2, QStringLiteral("1"), QStringLiteral("2")},
        {11, 2, 2, 2, QStringLiteral("60"), QStringLiteral("90")},
        {0, 0, 1, 1, QString(), QString()},
    };
    for (const KRTDesignCommandInfo &info : records) {
        Fixture f;
        const QStringList before = gridState(f.t.matrix);
        // The push is the first redo, so the three checks cover redo, undo and a repeated redo.
        f.push(info);
        EXPECT_EQ(gridState(f.t.matrix), before) << info.kind;
        f.stack.undo();
        EXPECT_EQ(gridState(f.t.matrix), before) << info.kind;
        f.stack.redo();
        EXPECT_EQ(gridState(f.t.matrix), before) << info.kind;
    }
}

TEST(KrtDesignUndoTable, ColumnDeleteMacroUndoesInOneStep)
{
    Fixture f;
    // The area covers columns 3 and 4: the first deletion takes its right column, and the second
    // shifts what is left from column 3 to 2.
    f.t.matrix.merge(3, 1, 4, 2);
    f.setFormat(2, 3, ftFontSize, QStringLiteral("16"));
    const QStringList before = gridState(f.t.matrix);
    f.stack.beginMacro(QStringLiteral("Body deleteColumn"));
    // From right to left, because deleting column 2 first would turn column 4 into 3 and make
    // index 4 mean the old column 5. Each record is built just before its push, so it describes
    // the grid as the previous deletion left it.
    for (int column : {4, 2})
        f.push(krt::deleteColumnRecord(&f.model, column));
    f.stack.endMacro();
    EXPECT_EQ(f.t.matrix.colCount(), 5);
    // Old columns 0, 1, 3, 5 and 6 remain, so old 3 is now 2 and old 5 is now 3.
    EXPECT_EQ(f.text(2, 1), QStringLiteral("'r1c3'"));
    EXPECT_EQ(f.text(3, 1), QStringLiteral("'r1c5'"));
    ASSERT_EQ(f.stack.count(), 1);
    // The stack counts the macro as one command and undoes its parts in reverse order: column 2
    // comes back before column 4.
    f.stack.undo();
    EXPECT_EQ(gridState(f.t.matrix), before);
}

} // namespace krtdesignundo_test
