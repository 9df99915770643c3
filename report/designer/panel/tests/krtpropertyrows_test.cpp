// Property rows over real design cells, the row sources and the panel's item model: what each
// row shows, what its edits write, and which edits become undo steps.
#include "krtdesigncommand.h"
#include "krtdesigndatasourcemodel.h"
#include "krtmemorydatasource.h"
#include "krtpaneltestkit.h"
#include "krtpropsources.h"
#include "krtreportdesignselectdata.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFont>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace krtpropertyrows_test {

using krtpaneltestkit::Template;

// Searches depth first and returns the first row with that caption: the row itself, then its
// children, then its extra children. Looking into the extra children finds rows the current edit
// mode does not show, such as "Dropdown list" in read-only mode. A caption found nowhere gives a
// null pointer, which the tests below dereference unchecked, so a caption must match the row's
// text exactly.
KRTPropertieDataType *findRow(const QList<KRTPropertieDataType *> &rows, const QString &caption)
{
    for (KRTPropertieDataType *row : rows) {
        if (row->caption() == caption)
            return row;
        if (KRTPropertieDataType *inner = findRow(row->children(), caption))
            return inner;
        if (KRTPropertieDataType *inner = findRow(row->extraChildren(), caption))
            return inner;
    }
    return nullptr;
}

// Takes one level of rows and does not descend, so comparing the result with a list checks the
// order and the number of rows as well as their texts.
QStringList captions(const QList<KRTPropertieDataType *> &rows)
{
    QStringList texts;
    for (KRTPropertieDataType *row : rows)
        texts << row->caption();
    return texts;
}

// A cell source over one cell of a fresh template.
struct CellRows {
    CellRows() { load(); }
    // Pairs the one cell with an invalid index, as no item model stands behind it here. Checks
    // that change the cell directly call this again before they read a row; edits made through a
    // row are read back without it.
    void load() { source.setCells({t.at(1, 1)}, {QModelIndex()}); }
    KRTPropertieDataType *row(const char *caption) { return findRow(source.rows(), QString::fromUtf8(caption)); }
    // Returns the cell by value, yet it is a handle: a setter called on the result changes the
    // template, and the next load sees the change.
    KRTDesignCell cell() { return t.at(1, 1); }
    // Declared before the source, so the template is built first and is still there while the
    // source is destroyed.
    Template t;
    KRTPropCellDataSource source;
};

// A table of independent checks on the rows of a single cell, without item model or undo stack.
// Two ways of writing are told apart: applyCellValue takes what the value column would hold,
// applyCellExpr takes expression text and reports whether the row accepted it.
TEST(KrtPropertyRows, WhatRowsShowAndWrite)
{
    const struct {
        const char *name;
        std::function<void(CellRows &)> check;
    } cases[] = {
        {"a data type outside the table shows Default",
         [](CellRows &f) {
             // The cast makes a type number that has no entry in the row's table, so the row has
             // to fall back to a caption instead of showing nothing.
             f.cell().setDesignDataType(KRTDataType(10));
             f.load();
             EXPECT_EQ(f.row("Data type")->value().toString(), QStringLiteral("Default"));
             // 15 is also the style of the border width row while it offers its list of choices,
             // so the fallback keeps the row a choice.
             EXPECT_EQ(f.row("Data type")->valueEditStyle(), 15);
         }},
        {"an empty font name shows and writes the default font",
         [](CellRows &f) {
             f.cell().format().setFontName(QString());
             f.load();
             EXPECT_EQ(f.row("Font name")->value().toString(), QStringLiteral("宋体"));
             // The empty text is replaced by the default font before it is quoted. The cell
             // therefore stores a real font literal and not a pair of quotes around nothing.
             EXPECT_TRUE(f.row("Font name")->applyCellExpr(QString(), f.cell()));
             EXPECT_EQ(f.cell().exprFormat().expr(ftFontName), QStringLiteral("'宋体'"));
         }},
        {"font sizes are the eighteen in order after repeated loads",
         [](CellRows &f) {
             // With the load in the constructor this makes three. If a load appended to the
             // options instead of replacing them, the list would hold 54 sizes and not 18.
             f.load();
             f.load();
             QStringList sizes;
             for (const QVariant &v : f.row("Font size")->options())
                 sizes << v.toString();
             EXPECT_EQ(sizes.join(QLatin1Char(' ')),
                       QStringLiteral("6 7 8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72"));
         }},
        {"empty option expressions show the option's flag or true",
         [](CellRows &f) {
             f.cell().option().setBreakAfterCol(true);
             // The flag is set to false on purpose: "Cell visible" must still show true below,
             // because with an empty expression it does not follow the flag. "Break after col"
             // does follow its flag, in both directions.
             f.cell().option().setCellVisible(false);
             f.load();
             EXPECT_EQ(f.row("Break after col")->value(), QVariant(true));
             f.cell().option().setBreakAfterCol(false);
             f.load();
             EXPECT_EQ(f.row("Break after col")->value(), QVariant(false));
             for (const char *caption : {"Cell visible", "Row visible", "Col visible", "Allows sorting"})
                 EXPECT_EQ(f.row(caption)->value(), QVariant(true)) << caption;
         }},
        {"the drop-down edit mode shows five edit-style rows, other modes three",
         [](CellRows &f) {
             // The group row is fetched once and asked again after each mode change. The row
             // object stays the same; currentChildren picks the rows that belong to the present
             // mode.
             KRTPropertieDataType *group = f.row("Edit style");
             f.row("Edit Mode")->applyCellValue(QStringLiteral("Drop down list"), f.cell());
             EXPECT_EQ(f.cell().editStyle(), cesDropDownList);
             EXPECT_EQ(captions(group->currentChildren()),
                       QStringList({"Edit Mode", "Dropdown list", "List vaule", "Save table", "Save field"}));
             f.row("Edit Mode")->applyCellValue(QStringLiteral("Simple"), f.cell());
             EXPECT_EQ(captions(group->currentChildren()), QStringList({"Edit Mode", "Save table", "Save field"}));
         }},
        {"a border width offers 0 to 3 without an expression and a plain editor with one",
         [](CellRows &f) {
             f.cell().format().setLeftLineWidth(2);
             f.load();
             KRTPropertieDataType *left = f.row("Left line width");
             EXPECT_EQ(left->valueEditStyle(), 15);
             EXPECT_EQ(left->value().toInt(), 2);
             EXPECT_EQ(left->options(), QList<QVariant>({0, 1, 2, 3}));
             // The expression now wins over the width 2 stored in the format: the row shows the
             // expression text, and its style goes from 15, the list, to 1. The pointer taken
             // before the reload is still used, so a reload must keep the row objects.
             f.cell().exprFormat().setExpr(ftLeftLineWidth, QStringLiteral("Orders.Qty"));
             f.load();
             EXPECT_EQ(left->valueEditStyle(), 1);
             EXPECT_EQ(left->value().toString(), QStringLiteral("Orders.Qty"));
         }},
        {"a colour is written as red + 256 green + 65536 blue",
         [](CellRows &f) {
             EXPECT_TRUE(f.row("Font color")->applyCellExpr(QColor(1, 2, 3), f.cell()));
             // 1 + 256 * 2 + 65536 * 3 = 1 + 512 + 196608 = 197121. The next check turns that
             // number back into the colour without a reload, so red must be the lowest byte on
             // both ways.
             EXPECT_EQ(f.cell().exprFormat().expr(ftFontColor), QStringLiteral("197121"));
             EXPECT_EQ(f.row("Font color")->value().value<QColor>(), QColor(1, 2, 3));
         }},
        {"read-only refuses every expression edit of an edit-style row",
         [](CellRows &f) {
             // The mode is set through applyCellValue, which read-only does not block. That is
             // what lets the same row leave read-only again further down, although its
             // applyCellExpr is refused like that of the other four rows.
             f.row("Edit Mode")->applyCellValue(QStringLiteral("ReadOnly"), f.cell());
             for (const char *caption : {"Edit Mode", "Save table", "Save field", "Dropdown list", "List vaule"})
                 EXPECT_FALSE(f.row(caption)->applyCellExpr(QStringLiteral("T"), f.cell())) << caption;
             f.row("Edit Mode")->applyCellValue(QStringLiteral("Simple"), f.cell());
             EXPECT_TRUE(f.row("Save table")->applyCellExpr(QStringLiteral("T"), f.cell()));
         }},
        {"a text outside a table is written as 0",
         [](CellRows &f) {
             // An unknown caption is not rejected: it is stored as number 0. For the data type
             // this lands in the cell's type, for the alignment in the format expression as the
             // text "0".
             f.row("Data type")->applyCellValue(QStringLiteral("no such type"), f.cell());
             EXPECT_EQ(int(f.cell().designDataType()), 0);
             f.row("Horz alignment")->applyCellValue(QStringLiteral("sideways"), f.cell());
             EXPECT_EQ(f.cell().exprFormat().expr(ftHorzAlignment), QStringLiteral("0"));
         }},
        {"a stored alignment outside its table shows the first entry",
         [](CellRows &f) {
             // Reading is as tolerant as writing: a stored text with no match in the table shows
             // the first caption, and the stored expression is not needed to make sense of it.
             f.cell().exprFormat().setExpr(ftVertAlignment, QStringLiteral("x9"));
             f.load();
             EXPECT_EQ(f.row("Vert alignment")->value().toString(), QStringLiteral("Default"));
         }},
        {"a cell without its parts leaves every row as built and refuses its writes",
         [](CellRows &f) {
             KRTPropCellDataSource empty;
             // A default-made cell handle has none of the parts the rows read and write, so each
             // row has to test for them before use.
             empty.setCells({KRTDesignCell()}, {QModelIndex()});
             // A std::function and not auto, because the lambda calls itself by this name and must
             // capture it by reference. Walking children and extra children reaches the rows
             // hidden in the current mode too.
             const std::function<void(const QList<KRTPropertieDataType *> &)> each =
                 [&](const QList<KRTPropertieDataType *> &rows) {
                     for (KRTPropertieDataType *row : rows) {
                         SCOPED_TRACE(row->caption().toStdString());
                         // There is no result to check here; the call only has to return without
                         // touching the absent parts.
                         row->applyCellValue(QStringLiteral("x"), KRTDesignCell());
                         // Rows whose expression writes nothing accept; the others need the cell.
                         if (!QList<int>({0, 3, 4, 5}).contains(row->propertyId())) {
                             EXPECT_FALSE(row->applyCellExpr(QStringLiteral("x"), KRTDesignCell()));
                         }
                         each(row->children());
                         each(row->extraChildren());
                     }
                 };
             each(empty.rows());
             // Style 0 is what the row was built with. Loading from the empty cell must stop
             // before it gives the row another style.
             EXPECT_EQ(findRow(empty.rows(), QStringLiteral("Font name"))->valueEditStyle(), 0);
             Q_UNUSED(f)
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in each round, so edits and the edit mode of one check cannot reach the next.
        CellRows f;
        c.check(f);
    }
}

// A value edit of the font writes two places in different forms: the format gets the bare name,
// the expression gets the name in quotes. Reading back strips the quotes, so a further edit starts
// from the bare name and the quotes do not pile up.
TEST(KrtPropertyRows, FontNameQuotedOnce)
{
    CellRows f;
    KRTPropertieDataType *font = f.row("Font name");
    font->applyCellValue(QStringLiteral("黑体"), f.cell());
    EXPECT_EQ(f.cell().exprFormat().expr(ftFontName), QStringLiteral("'黑体'"));
    EXPECT_EQ(f.cell().format().fontName(), QStringLiteral("黑体"));
    EXPECT_EQ(font->value().toString(), QStringLiteral("黑体"));
}

// Runs the report through the page builder with an "Orders" source whose IDs run from 1 to the
// given number, and returns the row count of the extended matrix. A result of -1 means that
// extending gave no matrix, which keeps it apart from a matrix with no rows.
int extendedRows(KRTMetaData report, int orders)
{
    KRTDataStore store = krtEngine().createDataStore();
    auto *source = new KRTMemoryDataSource(QStringLiteral("Orders"));
    source->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
    for (int i = 1; i <= orders; ++i)
        source->addRecord({i});
    // The name given here is the one the cell's expression uses to reach the records, so both have
    // to stay the same.
    store.add(KRTDataSource(source), QStringLiteral("Orders"), QString());
    KRTPageBuilder builder = krtEngine().createPageBuilder();
    builder.setMetaData(report);
    builder.setDataStore(store);
    builder.setParameters(krtEngine().createParameters());
    builder.setPageContainer(krtEngine().createPageContainer());
    KRTExtendMatrix extended;
    builder.extend(extended);
    return extended.isNull() ? -1 : extended.rowCount();
}

// Follows the count from the row through the cell option into a built report. It is entered as the
// number 5 and kept as the text "5", which the builder must still understand as a number.
TEST(KrtPropertyRows, LeastExtendCountIsANumber)
{
    CellRows f;
    // IDs start at 1, so the filter keeps every record and the cell extends once per order.
    f.cell().setValueExpr(QStringLiteral("Orders.ID[ID>0]"));
    KRTPropertieDataType *least = f.row("Least extend count");
    // Measured before the count is set. The template's other rows are in this number too, which is
    // why the final check compares a difference and not a fixed row count.
    const int plain = extendedRows(f.t.report, 2);
    least->applyCellValue(5, f.cell());
    EXPECT_EQ(least->value().toString(), QStringLiteral("5"));
    EXPECT_EQ(f.cell().option().leastExtendCount(), QStringLiteral("5"));
    // Two orders fill five rows: three more than without the count.
    EXPECT_EQ(extendedRows(f.t.report, 2), plain + 3);
}

// The edit mode belongs to one source and is not shared between sources. Read-only is set last, on
// b; were the mode shared, a would then lose its five rows and refuse the "Save table" expression.
TEST(KrtPropertyRows, EditModePerSource)
{
    CellRows a, b;
    a.row("Edit Mode")->applyCellValue(QStringLiteral("Drop down list"), a.cell());
    b.row("Edit Mode")->applyCellValue(QStringLiteral("ReadOnly"), b.cell());
    EXPECT_EQ(a.source.currentEditMode(), int(cesDropDownList));
    EXPECT_EQ(a.row("Edit style")->currentChildren().size(), 5);
    EXPECT_TRUE(a.row("Save table")->applyCellExpr(QStringLiteral("T"), a.cell()));
    EXPECT_FALSE(b.row("Save table")->applyCellExpr(QStringLiteral("T"), b.cell()));
}

// ---- row sources and the panel's model

struct ModelFixture {
    // The design model and the property model get the same stack, so the tests can count undo
    // steps in one place. The tester is attached last and ends the run at the first broken model
    // rule, which also covers the row inserts and removals made by edit mode changes.
    ModelFixture() : t(6, 5)
    {
        design.setDesignMatrix(std::addressof(t.matrix), &stack);
        model.setEditContext(&design, &stack);
        tester.reset(new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    // A point holds the column in x and the row in y. The template takes column then row, but a Qt
    // index takes row then column, hence the swapped arguments.
    void selectCells(const QList<QPoint> &columnRows)
    {
        QList<KRTDesignCell> cells;
        QList<QModelIndex> indexes;
        for (const QPoint &p : columnRows) {
            cells << t.at(p.x(), p.y());
            indexes << design.index(p.y(), p.x());
        }
        // A result of 1 means the selector kept its rows and just loaded new values, so refreshing
        // is enough. With another result the rows may be different ones, and the model has to take
        // the source anew.
        if (selector.selectCells(cells, indexes) == 1)
            model.refreshValues();
        else
            model.setDataSource(&selector);
    }
    // The model index of a row by caption (top level or child), in the given column.
    QModelIndex at(const QString &caption, int column)
    {
        // Looks at two levels and compares the caption in column 0; children hang below the column
        // 0 index of their parent. Tests call this again for each access instead of keeping an
        // index, since an edit can add or remove rows.
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex top = model.index(r, 0);
            if (top.data().toString() == caption)
                return model.index(r, column);
            for (int c = 0; c < model.rowCount(top); ++c)
                if (model.index(c, 0, top).data().toString() == caption)
                    return model.index(c, column, top);
        }
        return QModelIndex();
    }
    // Members are destroyed from the last to the first: tester, model, selector, design model,
    // stack, template. Each goes before the ones it was given pointers to, so this order of
    // declarations matters.
    Template t;
    QUndoStack stack;
    KRTDesignDataSourceModel design;
    KRTPropSourceSelector selector;
    KRTPropertieDataSourceModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Gives null for an empty stack and for a command of another type, so callers assert the result
// before they read records. It takes the newest command on the stack, also when that one has been
// undone.
const KRTDesignCommand *lastCommand(QUndoStack &stack)
{
    return stack.count() ? dynamic_cast<const KRTDesignCommand *>(stack.command(stack.count() - 1)) : nullptr;
}

// Moving from cell to cell keeps the row objects and reloads their values; moving to another kind
// of selection changes the rows, and the model must be given the source again.
TEST(KrtPropertyPanelModel, SourcesReuseReloadAndRebuild)
{
    ModelFixture f;
    f.t.at(1, 1).setValueExpr(QStringLiteral("'first'"));
    f.t.at(2, 1).setValueExpr(QStringLiteral("'second'"));
    f.selectCells({{1, 1}});
    // Column 0 holds the caption, column 1 the value and column 2 the expression, which is how the
    // column arguments in these tests are to be read.
    EXPECT_EQ(f.model.columnCount(), 3);
    const QList<KRTPropertieDataType *> first = f.selector.rows();
    ASSERT_EQ(captions(first).mid(0, 5),
              QStringList({"Data Value", "Display Value", "Extended attribute", "Display format string", "Data type"}));
    EXPECT_EQ(f.at("Data Value", 2).data().toString(), QStringLiteral("'first'"));
    EXPECT_EQ(f.selector.sourceFor(esptCell)->setCells({f.t.at(2, 1)}, {f.design.index(1, 2)}), 1);
    f.model.refreshValues();
    // Compares pointers, not captions: the very same row objects must now show the second cell.
    EXPECT_EQ(f.selector.rows(), first);
    EXPECT_EQ(f.at("Data Value", 2).data().toString(), QStringLiteral("'second'"));

    KRTReportDesignSelectData selection;
    selection.setMetaData(f.t.report);
    selection.setSelectType(rdstDetailRow, 1, -1);
    // The result is 0 because the row source replaces the cell source, so refreshing values would
    // not do here.
    EXPECT_EQ(f.selector.selectData(&selection, esptRow), 0);
    f.model.setDataSource(&f.selector);
    EXPECT_EQ(captions(f.selector.rows()), QStringList({"Row high", "Row Level", "Expand", "Row Category"}));
    EXPECT_EQ(f.model.rowCount(), 4);
    selection.setSelectType(rdstReport, -1, -1);
    f.selector.selectData(&selection, esptReport);
    EXPECT_EQ(captions(f.selector.rows()), QStringList({"Name", "Allows sorting", "Horizontal alignment "}));
    // 9 is no known kind of selection. The selector then has no rows to offer and the model must
    // become empty, not keep the report's rows.
    EXPECT_EQ(f.selector.selectData(&selection, EnShowPropType(9)), 0);
    f.model.setDataSource(&f.selector);
    EXPECT_EQ(f.model.rowCount(), 0);
}

// Edits go through setData as the panel makes them. Whether one becomes an undo step depends on
// the property, on whether the value changed and on how many cells are selected.
TEST(KrtPropertyPanelModel, CellEditsAndTheirUndoRecords)
{
    const struct {
        const char *name;
        std::function<void(ModelFixture &)> check;
    } cases[] = {
        {"a data value equal to the design form records nothing but is written",
         [](ModelFixture &f) {
             f.t.at(1, 1).setValueExpr(QStringLiteral("'a'"));
             f.selectCells({{1, 1}});
             // setData returns true although no command is made, so its result tells nothing about
             // undo. The stack count is what shows it.
             EXPECT_TRUE(f.model.setData(f.at("Data Value", 2), QStringLiteral("'a'")));
             EXPECT_EQ(f.stack.count(), 0);
             EXPECT_EQ(f.t.at(1, 1).valueExpr(), QStringLiteral("'a'"));
             EXPECT_TRUE(f.model.setData(f.at("Data Value", 2), QStringLiteral("'b'")));
             EXPECT_EQ(f.stack.count(), 1);
             f.stack.undo();
             EXPECT_EQ(f.t.at(1, 1).valueExpr(), QStringLiteral("'a'"));
         }},
        {"a format edit over three cells is one command with three records, even unchanged",
         [](ModelFixture &f) {
             for (int c = 1; c <= 3; ++c)
                 f.t.at(c, 2).exprFormat().setExpr(ftFontSize, QStringLiteral("9"));
             f.selectCells({{1, 2}, {2, 2}, {3, 2}});
             // The cells already hold 9, yet the edit is recorded, with one record per cell. The
             // case after this one shows the difference: with a single cell an unchanged value is
             // dropped.
             EXPECT_TRUE(f.model.setData(f.at("Font size", 1), QStringLiteral("9")));
             ASSERT_EQ(f.stack.count(), 1);
             ASSERT_TRUE(lastCommand(f.stack));
             EXPECT_EQ(lastCommand(f.stack)->records().size(), 3);
             f.model.setData(f.at("Font size", 1), QStringLiteral("12"));
             for (int c = 1; c <= 3; ++c)
                 EXPECT_EQ(f.t.at(c, 2).exprFormat().expr(ftFontSize), QStringLiteral("12")) << c;
             // One undo has to bring back all three cells, which shows that the edit is one step
             // and not three.
             f.stack.undo();
             for (int c = 1; c <= 3; ++c)
                 EXPECT_EQ(f.t.at(c, 2).exprFormat().expr(ftFontSize), QStringLiteral("9")) << c;
         }},
        {"an unchanged format value over one cell records none",
         [](ModelFixture &f) {
             f.t.at(1, 1).exprFormat().setExpr(ftFontSize, QStringLiteral("9"));
             f.selectCells({{1, 1}});
             f.model.setData(f.at("Font size", 1), QStringLiteral("9"));
             EXPECT_EQ(f.stack.count(), 0);
         }},
        {"a font arrives as its family name and undo gives the old font back",
         [](ModelFixture &f) {
             f.t.at(1, 1).exprFormat().setExpr(ftFontName, QStringLiteral("'宋体'"));
             f.selectCells({{1, 1}, {2, 1}});
             EXPECT_TRUE(f.model.setData(f.at("Font name", 1), QFont(QStringLiteral("黑体"))));
             ASSERT_TRUE(lastCommand(f.stack));
             // The record keeps the bare family name while the cells hold it in quotes. Redo
             // therefore has to add the quotes again, and exactly once, as the last check of this
             // case shows.
             EXPECT_EQ(lastCommand(f.stack)->records().first().newText, QStringLiteral("黑体"));
             EXPECT_EQ(f.at("Font name", 1).data(Qt::EditRole).toString(), QStringLiteral("黑体"));
             for (int c = 1; c <= 2; ++c)
                 EXPECT_EQ(f.t.at(c, 1).exprFormat().expr(ftFontName), QStringLiteral("'黑体'")) << c;
             f.stack.undo();
             EXPECT_EQ(f.t.at(1, 1).exprFormat().expr(ftFontName), QStringLiteral("'宋体'"));
             f.stack.redo();
             EXPECT_EQ(f.t.at(2, 1).exprFormat().expr(ftFontName), QStringLiteral("'黑体'"));
         }},
        {"a border width is recorded under its own format key",
         [](ModelFixture &f) {
             f.selectCells({{1, 1}});
             f.model.setData(f.at("Left line width", 2), QStringLiteral("2"));
             ASSERT_TRUE(lastCommand(f.stack));
             // The record's subKind says which format key undo writes back. After the undo the
             // width's expression must be empty again, and the expression under ftAllowRePrint
             // must not have been touched.
             EXPECT_EQ(lastCommand(f.stack)->records().first().subKind, int(ftLeftLineWidth));
             EXPECT_EQ(f.t.at(1, 1).exprFormat().expr(ftLeftLineWidth), QStringLiteral("2"));
             EXPECT_EQ(f.t.at(1, 1).format().leftLineWidth(), 2);
             f.stack.undo();
             EXPECT_EQ(f.t.at(1, 1).exprFormat().expr(ftLeftLineWidth), QString());
             EXPECT_EQ(f.t.at(1, 1).exprFormat().expr(ftAllowRePrint), QString());
         }},
        {"integer to float records 2 to 3",
         [](ModelFixture &f) {
             f.t.at(1, 1).setDesignDataType(rdtInteger);
             f.selectCells({{1, 1}});
             f.model.setData(f.at("Data type", 1), QStringLiteral("Float"));
             ASSERT_TRUE(lastCommand(f.stack));
             // The record holds the type numbers as text, 2 for integer and 3 for float, and not
             // the captions seen in the panel.
             EXPECT_EQ(lastCommand(f.stack)->records().first().oldText, QStringLiteral("2"));
             EXPECT_EQ(lastCommand(f.stack)->records().first().newText, QStringLiteral("3"));
             EXPECT_EQ(f.t.at(1, 1).designDataType(), rdtFloat);
         }},
        {"a refused expression edit leaves the expression empty and the value alone",
         [](ModelFixture &f) {
             f.selectCells({{1, 1}});
             f.model.setData(f.at("Edit Mode", 1), QStringLiteral("ReadOnly"));
             const QVariant value = f.at("Save table", 1).data(Qt::EditRole);
             // The model answers true even though the row refuses the expression in read-only
             // mode. The refusal shows in the empty expression column and the unchanged value
             // column.
             EXPECT_TRUE(f.model.setData(f.at("Save table", 2), QStringLiteral("T")));
             EXPECT_EQ(f.at("Save table", 2).data().toString(), QString());
             EXPECT_EQ(f.at("Save table", 1).data(Qt::EditRole), value);
         }},
        {"the drop-down edit mode shows five rows under the group, back three",
         [](ModelFixture &f) {
             f.selectCells({{1, 1}});
             const QModelIndex group = f.at("Edit style", 0);
             f.model.setData(f.at("Edit Mode", 1), QStringLiteral("Drop down list"));
             // The group is looked up again after the edit. Going from three rows to five and back
             // also makes the model announce inserted and removed rows, which the tester watches.
             EXPECT_EQ(f.model.rowCount(f.at("Edit style", 0)), 5);
             f.model.setData(f.at("Edit Mode", 1), QStringLiteral("Simple"));
             EXPECT_EQ(f.model.rowCount(f.at("Edit style", 0)), 3);
             Q_UNUSED(group)
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f;
        c.check(f);
    }
}

// Row properties are written through the selection straight into the report. No command is made,
// so the stack stays empty after three edits.
TEST(KrtPropertyPanelModel, RowEditsWriteTheSelectionWithoutUndo)
{
    ModelFixture f;
    KRTReportDesignSelectData selection;
    selection.setMetaData(f.t.report);
    selection.setSelectType(rdstDetailRow, 2, -1);
    f.selector.selectData(&selection, esptRow);
    f.model.setDataSource(&f.selector);
    EXPECT_TRUE(f.model.setData(f.at("Row high", 1), QStringLiteral("40")));
    EXPECT_EQ(f.t.matrix.rowHeights(2), 40);
    // Text that is not a number is not refused: the height becomes 0 and the earlier 40 is lost.
    f.model.setData(f.at("Row high", 1), QStringLiteral("abc"));
    EXPECT_EQ(f.t.matrix.rowHeights(2), 0);
    f.model.setData(f.at("Expand", 2), QStringLiteral("true"));
    EXPECT_EQ(selection.rowExpand(), QStringLiteral("true"));
    EXPECT_EQ(f.stack.count(), 0);
}

} // namespace krtpropertyrows_test
