// The expression spin box through the real engine: typed arithmetic and Return set the value,
// errors come out as parserError, and its function is registered once in the default engine.
// Then the demo window of the whole kit, with such a box in it. The box registers into the
// process's default engine, so this file is a program of its own.
#include "../../tests/kitfixturethemes.h"
#include "uiextends/korvanbasicwidgets.h"
#include "uiextends/korvancompositebuttons.h"
#include "uiextends/korvancustomtrees.h"
#include "uiextends/korvanexpressionspinbox.h"
#include "uiextends/korvanprogresstabslider.h"
#include "uiextends/korvanseparateline.h"
#include "uiextends/kvncustomtableview.h"

#include "styles/kvnbasestyle.h"
#include "themeengine/kvnthemeengine.h"

#include "ktb/ktbengine.h"
#include "ktb/ktbexceptions.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "../../tests/kitfixturethemes.h"
#include "ktestsupport.h"

#include <gtest/gtest.h>

namespace kitexpressionspinbox_test {

// Makes the application on the first call and returns the same one afterwards. The style factory
// and the Blue theme are set up once, after the application exists. Each test calls this before it
// creates a widget, because Qt allows no widget without an application.
QApplication &app()
{
    static QApplication *instance = [] {
        QApplication *made = &ktest::application<QApplication>("uiextends_kitexpressionspinbox_test");
        initRegistStyleFactory();
        setCurrentTheme(QStringLiteral("Blue"));
        return made;
    }();
    return *instance;
}

// The box's line edit, as the user types into it.
QLineEdit *edit(QAbstractSpinBox *box) { return box->findChild<QLineEdit *>(); }

// A box with room for large values, shown and focused.
struct Box {
    KorvanExpressionDoubleSpinBox box;
    Box()
    {
        // The range has to come before the value: a spin box clamps to its limits, and the
        // standard maximum of 99.99 would cut off the large results.
        box.setRange(-1e12, 1e12);
        // The box rounds to this many places, so the expected results in the tests have at most
        // two decimals, as 123456789.25 does.
        box.setDecimals(2);
        // None of the expression results expected in the tests is 7, so a box that ignored its
        // input cannot pass by accident, and the error test can look for 7 afterwards.
        box.setValue(7);
        box.show();
        box.activateWindow();
        box.setFocus();
    }
    // Replaces the text by typing it, as a user would (the standard spin-box handling may take
    // a number typed so far as the value), then presses the key.
    void type(const QString &text)
    {
        // Empties the edit with a real key press. With an empty text the last step types nothing,
        // which leaves the edit blank.
        edit(&box)->selectAll();
        QTest::keyClick(edit(&box), Qt::Key_Backspace);
        QTest::keyClicks(edit(&box), text);
    }
    void enter(const QString &text, Qt::Key key = Qt::Key_Return)
    {
        type(text);
        // The closing key goes to the spin box and not to its line edit, so the box's own key
        // handling starts the evaluation.
        QTest::keyClick(&box, key);
    }
};

// How many functions of the name the default engine's centre holds.
int functionCount(const QString &name)
{
    // Both the list and each item fetched from it are released here after use. Going through all
    // entries, and not looking the name up, is what makes a second registration visible as a count
    // of 2.
    IKXPFunctionList *list = ktbEngine().defaultKXPEngine().functionCenter().intf()->functions();
    int count = 0;
    for (int32_t i = 0; i < list->count(); ++i) {
        IKXPFunction *function = list->items(i);
        if (function && function->name() == name)
            ++count;
        // Released for every item that is not null, whether or not its name matched, and only
        // after the name has been read.
        if (function)
            function->Release();
    }
    list->Release();
    return count;
}

// Evaluates in the default engine without a box and does not catch what the engine throws; the
// error test relies on the exception to learn the expected code and message.
double evaluate(const QString &expression)
{
    const KXPParser parser = ktbEngine().defaultKXPEngine().createParser();
    parser.setExpression(expression);
    parser.evaluate();
    return parser.result().asFloat();
}

// 10/4 has to give 2.5 and not a whole number, and its row uses the keypad's Enter in place of
// Return. One box serves all rows, so each starts from the value the row before it left.
TEST(KitExpressionSpinBoxEngine, TypedArithmeticAndReturnSetTheValue)
{
    app();
    Box b;
    const struct {
        const char *text;
        Qt::Key key;
        double value;
    } cases[] = {
        {"2*(3+4)", Qt::Key_Return, 14},
        {"10/4", Qt::Key_Enter, 2.5},
        {"-(1.5+2)*2", Qt::Key_Return, -7},
        // Past single precision: the user's digits stay as typed.
        {"123456789", Qt::Key_Return, 123456789},
        {"123456789+0.25", Qt::Key_Return, 123456789.25},
    };
    for (const auto &c : cases) {
        // A new spy for each row keeps the count to the errors of that one expression.
        QSignalSpy errors(&b.box, &KorvanExpressionDoubleSpinBox::parserError);
        b.enter(QString::fromLatin1(c.text), c.key);
        // Compared exactly on purpose. Passing through single precision would turn 123456789 into
        // 123456792, while 123456789.25 is exact in a double.
        EXPECT_EQ(b.box.value(), c.value) << c.text;
        EXPECT_EQ(errors.count(), 0) << c.text;
    }
}

TEST(KitExpressionSpinBoxEngine, ErrorsAndEmptyTextLeaveTheValue)
{
    app();
    Box b;
    b.type(QString());
    // The spies start after the edit has been emptied, so they record what Return does and nothing
    // from the clearing.
    QSignalSpy errors(&b.box, &KorvanExpressionDoubleSpinBox::parserError);
    // This spy stays connected through the second half of the test, so it also sees changes made
    // while "(1+2" is typed; the loop at the end checks them all.
    QSignalSpy values(&b.box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    QTest::keyClick(&b.box, Qt::Key_Return);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(b.box.value(), 7);

    // Every character here is one the box accepts, so the unclosed bracket gets past the validator
    // and it is the engine that has to reject it.
    b.type(QStringLiteral("(1+2"));
    QTest::keyClick(&b.box, Qt::Key_Return);
    ASSERT_EQ(errors.count(), 1);
    // The engine's own code and message.
    int code = 0;
    QString message;
    try {
        evaluate(QStringLiteral("(1+2"));
    } catch (const KVNException &e) {
        code = e.code();
        message = e.message();
    }
    // If the engine had not thrown, the message would still be empty and the comparisons below
    // would have nothing to compare with.
    EXPECT_FALSE(message.isEmpty());
    // The signal carries the code first and the message second, and both have to arrive as the
    // engine gave them.
    EXPECT_EQ(errors.at(0).at(0).toInt(), code);
    EXPECT_EQ(errors.at(0).at(1).toString(), message);
    EXPECT_EQ(b.box.value(), 7);
    // Return makes the standard handling repeat the value; it never carried another one.
    for (const QList<QVariant> &value : values)
        EXPECT_EQ(value.at(0).toDouble(), 7);
}

TEST(KitExpressionSpinBoxEngine, HostileInputGivesAnErrorOrAValue)
{
    app();
    Box b;
    // A 1 inside 2000 pairs of brackets, 4001 characters in all, tries the depth of nesting. The
    // sum built next tries length: 1 plus 5000 times "+1" makes 5001 in 10001 characters.
    const QString deep = QString(2000, QLatin1Char('(')) + QLatin1Char('1') + QString(2000, QLatin1Char(')'));
    QString longSum = QStringLiteral("1");
    for (int i = 0; i < 5000; ++i)
        longSum += QStringLiteral("+1");
    const struct {
        QString text;
        double value; // when the engine gives one
    } cases[] = {
        {QStringLiteral("1/0"), qQNaN()}, {QStringLiteral("5%0"), qQNaN()}, {deep, 1}, {longSum, 5001},
        {QStringLiteral("+-*/"), qQNaN()}, {QStringLiteral("1..2"), qQNaN()}, {QStringLiteral(")("), qQNaN()},
    };
    // Either outcome is accepted, one error with the value untouched or a result, because the
    // engine may set limits of its own. A result is compared only where the row gives one; NaN
    // means that none is expected.
    for (const auto &c : cases) {
        // Long texts arrive pasted; the validator sees them whole.
        edit(&b.box)->clear();
        edit(&b.box)->insert(c.text);
        // Makes sure the whole text was taken; a refused or shortened paste would leave the case
        // testing something else.
        ASSERT_EQ(edit(&b.box)->text(), c.text);
        // Read after the paste, since the standard handling may already have changed the value
        // while the text went in.
        const double before = b.box.value();
        QSignalSpy errors(&b.box, &KorvanExpressionDoubleSpinBox::parserError);
        QTest::keyClick(&b.box, Qt::Key_Return);
        // Only the first 20 characters go into a failure message; the long cases would fill the
        // output.
        const std::string shown = c.text.left(20).toStdString();
        // One Return may report at most one error, even for a text with many faults.
        EXPECT_LE(errors.count(), 1) << shown;
        if (errors.count() == 1) {
            EXPECT_EQ(b.box.value(), before) << shown;
        } else if (!qIsNaN(c.value)) {
            EXPECT_EQ(b.box.value(), c.value) << shown;
        }
    }
}

TEST(KitExpressionSpinBoxEngine, OnlyTheArithmeticCharactersCanBeTyped)
{
    app();
    Box b;
    edit(&b.box)->clear();
    // The line edit checks the text after each key and drops a key that makes it invalid. The
    // letters and the space vanish one by one, and the characters around them stay in order.
    QTest::keyClicks(edit(&b.box), QStringLiteral("a1b(2)+x3*4/5.6%7-8 e"));
    EXPECT_EQ(edit(&b.box)->text(), QStringLiteral("1(2)+3*4/5.6%7-8"));
    // The minus stands last in the brackets, so it means itself and not a range, and the star
    // after them lets the edit be empty.
    EXPECT_EQ(b.box.regExpression(), QStringLiteral("[0-9()+*/.%-]*$"));
    EXPECT_EQ(b.box.height(), 26);

    // Another pattern replaces the first validator; the line edit holds only the new one.
    b.box.setRegExpression(QStringLiteral("[0-9]*$"));
    edit(&b.box)->clear();
    // Under the new pattern the plus is refused and the digits are kept, so "1+2" becomes "12".
    QTest::keyClicks(edit(&b.box), QStringLiteral("1+2"));
    EXPECT_EQ(edit(&b.box)->text(), QStringLiteral("12"));
    // Counts the validators owned directly by the line edit. If the setter left the former one
    // alive, each new pattern would add another until the box is destroyed.
    EXPECT_EQ(edit(&b.box)->findChildren<QValidator *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST(KitExpressionSpinBoxEngine, TheFunctionIsRegisteredOnceAndAdds)
{
    app();
    const QString name = QStringLiteral("KXPExpressionDoubleSpinBoxFunction");
    // Either 0 or 1 is right at this point: another test in this process may have created a box
    // before, while a run of this test alone starts with none.
    EXPECT_LE(functionCount(name), 1);
    {
        KorvanExpressionDoubleSpinBox first;
        // Creating a box is enough to register the function; the next two boxes have to find it
        // there and add nothing.
        EXPECT_EQ(functionCount(name), 1);
        KorvanExpressionDoubleSpinBox second;
        KorvanExpressionDoubleSpinBox third;
        EXPECT_EQ(functionCount(name), 1);
    }
    // Kept for the process once the boxes are gone, and found by any parser of the engine.
    EXPECT_EQ(functionCount(name), 1);
    EXPECT_DOUBLE_EQ(evaluate(QStringLiteral("KXPExpressionDoubleSpinBoxFunction(1.5, 2.5)")), 4.0);
    // The sum of 1 and 2 is multiplied afterwards, which shows that the function's result can be
    // used as an operand: 3 * 2 = 6.
    EXPECT_DOUBLE_EQ(evaluate(QStringLiteral("KXPExpressionDoubleSpinBoxFunction(1, 2) * 2")), 6.0);
    // A later box works as the first did.
    Box b;
    b.enter(QStringLiteral("3*(1+1)"));
    EXPECT_EQ(b.box.value(), 6);
    EXPECT_EQ(functionCount(name), 1);
}

TEST(KitDemoWindow, ShowsTheKitInBlueWithEditedCellsAndAnEvaluatedBox)
{
    app();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Widget kit"));
    auto *grid = new QGridLayout(&window);
    grid->setHorizontalSpacing(14);

    // Left: the form widgets.
    auto *form = new QGridLayout;
    // A label is placed at the current row and its field at row++, so both share a row and the
    // counter moves on with the field.
    int row = 0;
    form->addWidget(new KorvanSeparateLine(QStringLiteral("Project")), row++, 0, 1, 2);
    auto *name = new KorvanLineEdit;
    name->setText(QStringLiteral("Tower B, storey 3"));
    form->addWidget(new QLabel(QStringLiteral("Name")), row, 0);
    form->addWidget(name, row++, 1);
    auto *kind = new KorvanComboBox;
    kind->addItems({QStringLiteral("Concrete works"), QStringLiteral("Masonry")});
    form->addWidget(new QLabel(QStringLiteral("Trade")), row, 0);
    form->addWidget(kind, row++, 1);
    auto *expression = new KorvanExpressionDoubleSpinBox;
    expression->setRange(0, 1e9);
    form->addWidget(new QLabel(QStringLiteral("Quantity")), row, 0);
    form->addWidget(expression, row++, 1);
    auto *count = new KorvanSpinBox;
    count->setValue(3);
    form->addWidget(new QLabel(QStringLiteral("Storeys")), row, 0);
    form->addWidget(count, row++, 1);
    auto *checks = new QHBoxLayout;
    auto *check = new KorvanCheckBox(QStringLiteral("Include tax"));
    check->setChecked(true);
    checks->addWidget(check);
    checks->addWidget(new KWBRadioButton(QStringLiteral("Metric")));
    form->addLayout(checks, row++, 1);
    auto *bar = new KorvanProgressBar;
    bar->setValue(60);
    form->addWidget(new QLabel(QStringLiteral("Progress")), row, 0);
    form->addWidget(bar, row++, 1);
    auto *slider = new KorvanSlider;
    slider->setValue(40);
    form->addWidget(new QLabel(QStringLiteral("Zoom")), row, 0);
    form->addWidget(slider, row++, 1);
    form->addWidget(new KorvanSeparateLine(QStringLiteral("Actions")), row++, 0, 1, 2);
    auto *browse = new KorvanHasButtonLineEdit(QStringLiteral("/projects/tower"));
    form->addWidget(browse, row++, 0, 1, 2);
    auto *search = new KorvanSearchBox;
    search->setPlaceholderText(QStringLiteral("Search items"));
    form->addWidget(search, row++, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    auto *split = new KorvanSplitButton;
    split->addItems({QStringLiteral("Export"), QStringLiteral("Print")});
    buttons->addWidget(split);
    buttons->addWidget(new KorvanMultifunctionButton(KorvanMultifunctionButton::ProgressiveDisclosureRight,
                                                     QStringLiteral("More")));
    buttons->addWidget(new KorvanVArrowsButton(QStringLiteral("Level 1")));
    form->addLayout(buttons, row++, 0, 1, 2);
    auto *tabs = new KorvanTabWidget;
    tabs->addTab(new QLabel(QStringLiteral("  Quantities of the third storey")), QStringLiteral("Quantities"));
    tabs->addTab(new QLabel(QStringLiteral("  Rates")), QStringLiteral("Rates"));
    form->addWidget(tabs, row++, 0, 1, 2);
    // The counter is now one past the last used row. Giving that empty row the stretch makes it
    // take the spare height, so the form stays packed at the top.
    form->setRowStretch(row, 1);
    // Spans the two rows that hold the trees in the second column; the table goes below both.
    grid->addLayout(form, 0, 0, 2, 1);

    // Right: the trees and the table.
    QStandardItemModel treeModel;
    treeModel.setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Unit")});
    auto *works = new QStandardItem(QStringLiteral("Concrete works"));
    works->appendRow({new QStandardItem(QStringLiteral("Foundations")), new QStandardItem(QStringLiteral("m3"))});
    works->appendRow({new QStandardItem(QStringLiteral("Slabs")), new QStandardItem(QStringLiteral("m3"))});
    // The parent row gets an empty second item so that its unit column exists too.
    treeModel.appendRow({works, new QStandardItem});
    treeModel.appendRow({new QStandardItem(QStringLiteral("Masonry")), new QStandardItem(QStringLiteral("m2"))});
    auto *treeView = new KorvanCustomTreeView;
    // The view does not own the model. The models are declared after the window and so are
    // destroyed before it, which Qt's views handle by falling back to an empty model.
    treeView->setModel(&treeModel);
    treeView->expandAll();
    treeView->setDashLine(true);
    treeView->setColumnWidth(0, 200);
    auto *treeWidget = new KorvanCustomTreeWidget(nullptr, 10);
    treeWidget->setHeaderLabels({QStringLiteral("Storey"), QStringLiteral("Area")});
    // Naming the tree or an item as the parent inserts the new item there and hands over its
    // ownership, so the children below need no variable.
    auto *storey = new QTreeWidgetItem(treeWidget, {QStringLiteral("Storey 3"), QStringLiteral("820")});
    new QTreeWidgetItem(storey, {QStringLiteral("Core"), QStringLiteral("96")});
    new QTreeWidgetItem(storey, {QStringLiteral("Offices"), QStringLiteral("724")});
    treeWidget->expandAll();
    treeWidget->setColumnWidth(0, 200);

    KVNCustomTableViewModel tableModel;
    tableModel.setColumnCount(3);
    tableModel.setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Rate")});
    const QList<QStringList> rows = {{"Walls", "5", "120.00"}, {"Slabs", "12", "95.50"}, {"Columns", "8", "210.00"}};
    for (const QStringList &r : rows) {
        auto *item = new QStandardItem(r[0]);
        // Only the first column is locked. It gives the background rule cells to colour, and
        // leaves the quantity open to the edit made later.
        item->setEditable(false);
        tableModel.appendRow({item, new QStandardItem(r[1]), new QStandardItem(r[2])});
    }
    auto *table = new KVNCustomTableView;
    // The model has to be set before the rules below, because the view passes them on to its model
    // and sets nothing while it has none of the right class.
    table->setModel(&tableModel);
    table->setIsChangedNotEditableBackColor(true);
    table->setIsChangedEditedTextColor(true);
    table->setIsAlternateBackColor(true);
    table->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(treeView, 0, 1);
    grid->addWidget(treeWidget, 1, 1);
    grid->addWidget(table, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    window.resize(720, 640);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));

    // The user evaluates a sum in the box and changes a quantity in the table.
    expression->setFocus();
    edit(expression)->selectAll();
    QTest::keyClicks(edit(expression), QStringLiteral("2*(3+4)"));
    QTest::keyClick(expression, Qt::Key_Return);
    EXPECT_EQ(expression->value(), 14);
    const QModelIndex qty = tableModel.index(0, 1);
    table->setCurrentIndex(qty);
    table->edit(qty);
    // The cast also gives null when the open editor is not a line edit, so the assert covers both
    // that case and an edit that never started.
    auto *editor = qobject_cast<QLineEdit *>(table->currentEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("6"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from the event loop once the editor has seen the key.
    QCoreApplication::processEvents();
    EXPECT_EQ(tableModel.data(qty).toString(), QStringLiteral("6"));
    // The cell went from "5" to "6", and this change of value is what turns its text red.
    EXPECT_EQ(tableModel.data(qty, Qt::ForegroundRole), QVariant(QColor(QStringLiteral("#ff0000"))));
    // "Slabs" in the second row was made not editable, so it answers with the background of locked
    // cells although nobody touched it.
    EXPECT_EQ(tableModel.data(tableModel.index(1, 0), Qt::BackgroundRole), QVariant(QColor(0xEB, 0xEB, 0xEB)));
    EXPECT_TRUE(treeView->styleSheet().contains(QLatin1String("#1f4e9c")));
    EXPECT_TRUE(table->styleSheet().contains(QLatin1String("#1f4e9c")));
    // Selection and current cell are dropped before the picture is taken, so that their highlight
    // does not cover the cell colours.
    table->clearSelection();
    table->setCurrentIndex(QModelIndex());

    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!dir.isEmpty())
        EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("kit-demo-window.png"))));
}

} // namespace kitexpressionspinbox_test
