// The Qt table adapters: what a cell reads and what writing it leaves in the model, the points
// clicks go to, and the refusals, over small standard-item tables.
#include "katexceptions.h"
#include "katregistry.h"
#include "kattableadapters.h"
#include "kattestapp.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kattableadapters_test {

namespace {

// The command's answer, or "error: " with the message it refused with.
QString run(const std::function<QString()> &command)
{
    // Leaves no message of an earlier command behind that could be popped below as this command's
    // own.
    kat::clearErrorMessages();
    try {
        return command();
    } catch (const EKAT_NotFoundError &) {
        // Cells that do not exist have a prefix of their own, so a test can tell them from other
        // refusals.
        return QStringLiteral("not found: ") + kat::popLastErrorMessage();
    } catch (const QException &) {
        return QStringLiteral("error: ") + kat::popLastErrorMessage();
    }
}

// Makes an item with a check state and no text, the kind of cell that the adapter reads as TRUE or
// FALSE. The model takes ownership once the item is in an appended row.
QStandardItem *checkItem(Qt::CheckState state)
{
    auto *item = new QStandardItem;
    item->setCheckable(true);
    item->setCheckState(state);
    return item;
}

// Name | Qty | Done; row 1 spans the first two columns; row 2 holds a button in Done; the last
// row's Name is read-only.
struct Application {
    // As a base, this runs before the members of Table are constructed, so the Qt application
    // exists when window is made.
    Application() { kattest::initApplication(); }
};

// Members are destroyed in reverse order: first the adapter, then the model, and last the window
// together with the view and the button in it. The adapter therefore does not outlive the view it
// works on.
struct Table : Application {
    Table()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Done")});
        model.appendRow({new QStandardItem(QStringLiteral("Steel")), new QStandardItem(QStringLiteral("3")),
                         checkItem(Qt::Checked)});
        // The text hidden lies under the span set below, so it must not turn up in what the
        // adapter reads.
        model.appendRow({new QStandardItem(QStringLiteral("Merged")), new QStandardItem(QStringLiteral("hidden")),
                         checkItem(Qt::PartiallyChecked)});
        model.appendRow({new QStandardItem(QStringLiteral("Wood")), new QStandardItem(QStringLiteral("5")),
                         new QStandardItem});
        auto *fixed = new QStandardItem(QStringLiteral("Fixed"));
        fixed->setEditable(false);
        auto *labelled = checkItem(Qt::Unchecked);
        // This cell has both a text and a check state, to show which of the two is read.
        labelled->setText(QStringLiteral("ok"));
        model.appendRow({fixed, new QStandardItem(QStringLiteral("1")), labelled});
        model.appendRow({new QStandardItem(QStringLiteral("Nail")), new QStandardItem, checkItem(Qt::Unchecked)});
        window.setGeometry(100, 50, 500, 400);
        view = new QTableView(&window);
        view->setGeometry(10, 10, 460, 360);
        view->setModel(&model);
        // The arguments are row, column, row count and column count: the cell at row 1, column 0
        // also covers column 1.
        view->setSpan(1, 0, 1, 2);
        button = new QPushButton(QStringLiteral("Go"));
        // The index comes from the model, so the view needs the model first. The view takes
        // ownership of the button.
        view->setIndexWidget(model.index(2, 2), button);
        window.show();
        adapter = std::make_unique<KATQTableViewAdapter>(view);
    }
    QWidget window;
    QStandardItemModel model;
    QTableView *view;
    QPushButton *button;
    std::unique_ptr<KATQTableViewAdapter> adapter;
};

} // namespace

TEST(KatTableViewAdapters, CellsReadWhatTheViewShows)
{
    Table t;
    KATQTableViewAdapter &a = *t.adapter;
    struct Case {
        const char *what;
        // Zero-based, with the column before the row, the reverse of QStandardItemModel: 2, 4 is
        // Done in the fifth row, which the model calls item(4, 2).
        int column, row;
        QString expected;
    };
    // A covered cell reads as the owner of its span. A check state is read when the cell has no
    // text, and partly checked counts as TRUE; with a text, the text wins, so the unchecked cell
    // with ok reads ok. A cell that holds a widget reads the widget's caption.
    const Case cases[] = {
        {"plain text", 0, 0, QStringLiteral("Steel")},
        {"span owner", 0, 1, QStringLiteral("Merged")},
        {"covered part of a span", 1, 1, QStringLiteral("Merged")},
        {"empty checked", 2, 0, QStringLiteral("TRUE")},
        {"empty partly checked", 2, 1, QStringLiteral("TRUE")},
        {"empty unchecked", 2, 4, QStringLiteral("FALSE")},
        {"checkable with text", 2, 3, QStringLiteral("ok")},
        {"index widget caption", 2, 2, QStringLiteral("Go")},
        {"empty", 1, 4, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run([&] { return a.cellText(c.column, c.row); }), c.expected);
    }
}

TEST(KatTableViewAdapters, PrimitivesRefuseWithTheirMessages)
{
    Table t;
    KATQTableViewAdapter &a = *t.adapter;
    struct Case {
        const char *what;
        std::function<QString()> command;
        QString expected;
    };
    // An index of -1 stands for a header, which can be neither current nor part of a region.
    // Refusals arrive as exceptions, so the empty string after a call is returned just when
    // nothing was refused. A cell without a background of its own reports white, while an
    // attribute that is not known gives an empty text and no error.
    const Case cases[] = {
        {"header made current", [&] { a.setCurrentCell(-1, 0); return QString(); }, QStringLiteral("error: 不支持选中表头")},
        {"header in a region", [&] { a.selectCellRegion(0, 0, 1, -1); return QString(); },
         QStringLiteral("error: Can not select header")},
        {"header row selected", [&] { a.selectHeaderRow(0); return QString(); }, QStringLiteral("error: 不支持选择表头0")},
        {"read-only cell", [&] { a.setCellText(0, 3, QStringLiteral("x")); return QString(); },
         QStringLiteral("error: This cell can not be edited")},
        {"back colour without data", [&] { return a.cellAttribute(0, 0, QStringLiteral("BackColor")); },
         QStringLiteral("#FFFFFF")},
        {"other attribute", [&] { return a.cellAttribute(0, 0, QStringLiteral("forecolor")); }, QString()},
        {"drop-down list", [&] { return a.cellDropdownList(0, 0); }, QStringLiteral("error: Control not support this method")},
        {"row level", [&] { return QString::number(a.rowLevel(0)); }, QStringLiteral("error: Control not support this method")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.command), c.expected);
    }
    t.model.item(0, 0)->setBackground(QColor(Qt::red));
    // The attribute's name is matched without regard to case: BackColor in the table above and
    // backcolor here both reach the colour.
    EXPECT_EQ(a.cellAttribute(0, 0, QStringLiteral("backcolor")), QStringLiteral("#FF0000"));
}

TEST(KatTableViewAdapters, MovedSectionsAreAddressedWhereTheUserSeesThem)
{
    Table t;
    KATQTableViewAdapter &a = *t.adapter;
    // Writing a cell goes through an editor opened by a double click, so this trigger has to be on
    // for setRowValue() below.
    t.view->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Rows now show as Wood, Steel, Merged, Fixed, Nail, and after the next line columns show as
    // Done, Name, Qty. The model keeps its own order.
    t.view->verticalHeader()->moveSection(2, 0);
    t.view->horizontalHeader()->moveSection(2, 0);
    // Column 2 and row 1, counted from 1 as shown, are Name and the first row on screen, so the
    // answer is Wood although the model holds it in row 2, column 0.
    EXPECT_EQ(a.getCellValue(QStringLiteral("2"), QStringLiteral("1")), QStringLiteral("Wood"));
    EXPECT_EQ(a.getRows(QStringLiteral("Name=Wood")), QStringLiteral("---\r\n- 1"));
    EXPECT_EQ(a.getRows(QStringLiteral("Name=Steel")), QStringLiteral("---\r\n- 2"));
    // The pairs are parted by semicolons, and junk, which has no colon, is passed over without an
    // error. The first shown row is model row 2, so its Qty becomes 8 and model row 0 keeps its 3.
    EXPECT_EQ(run([&] { a.setRowValue(QStringLiteral("1"), QStringLiteral("Qty:8;junk")); return QString(); }), QString());
    EXPECT_EQ(t.model.item(2, 1)->text(), QStringLiteral("8"));
    EXPECT_EQ(t.model.item(0, 1)->text(), QStringLiteral("3"));
    // The answer is row before column, the opposite of the order in which getCellValue() takes
    // them.
    EXPECT_EQ(a.findCell(QStringLiteral("Wood")), QStringLiteral("1:2"));
}

// The whole grid in one reply: every shown row of every shown column as the view shows it, the
// row header's texts under the empty name while the header shows, columns by name.
TEST(KatTableViewAdapters, AllValuesHoldEveryShownRowToTheLast)
{
    struct Case {
        const char *what;
        std::function<void(Table &)> arrange;
        QString reply;
    };
    // Columns are sorted by name, not by position, so Done comes before Name and the empty name of
    // the row header stands first. Rows keep the order on screen. The spanned row gives Merged
    // under both Name and Qty.
    const Case cases[] = {
        {"as made",
         [](Table &) {},
         QStringLiteral("---\r\n\"\": \r\n- '1'\r\n- '2'\r\n- '3'\r\n- '4'\r\n- '5'"
                        "\r\n\"Done\": \r\n- 'TRUE'\r\n- 'TRUE'\r\n- 'Go'\r\n- 'ok'\r\n- 'FALSE'"
                        "\r\n\"Name\": \r\n- 'Steel'\r\n- 'Merged'\r\n- 'Wood'\r\n- 'Fixed'\r\n- 'Nail'"
                        "\r\n\"Qty\": \r\n- '3'\r\n- 'Merged'\r\n- '5'\r\n- '1'\r\n- ''")},
        {"row header hidden, a row and a column hidden",
         [](Table &t) {
             t.view->verticalHeader()->hide();
             // Row 2 is Wood and column 2 is Done, so both are missing from the reply, and so is
             // the button's caption Go.
             t.view->setRowHidden(2, true);
             t.view->setColumnHidden(2, true);
         },
         QStringLiteral("---\r\n\"Name\": \r\n- 'Steel'\r\n- 'Merged'\r\n- 'Fixed'\r\n- 'Nail'"
                        "\r\n\"Qty\": \r\n- '3'\r\n- 'Merged'\r\n- '1'\r\n- ''")},
        {"the last row moved to the top, the header hidden",
         [](Table &t) {
             t.view->verticalHeader()->hide();
             // Nail goes from the last position to the first, so its values FALSE, Nail and the
             // empty Qty lead their columns.
             t.view->verticalHeader()->moveSection(4, 0);
         },
         QStringLiteral("---\r\n\"Done\": \r\n- 'FALSE'\r\n- 'TRUE'\r\n- 'TRUE'\r\n- 'Go'\r\n- 'ok'"
                        "\r\n\"Name\": \r\n- 'Nail'\r\n- 'Steel'\r\n- 'Merged'\r\n- 'Wood'\r\n- 'Fixed'"
                        "\r\n\"Qty\": \r\n- ''\r\n- '3'\r\n- 'Merged'\r\n- '5'\r\n- '1'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case, because hidden and moved sections would otherwise carry over
        // to the next one.
        Table t;
        c.arrange(t);
        // GoogleTest prints a std::string as readable text, which helps with replies of this
        // length.
        EXPECT_EQ(run([&] { return t.adapter->getCellAllValue(); }).toStdString(), c.reply.toStdString());
    }
}

TEST(KatTableViewAdapters, WritingGoesThroughTheEditorOrTheCheckState)
{
    Table t;
    KATQTableViewAdapter &a = *t.adapter;
    t.view->setEditTriggers(QAbstractItemView::DoubleClicked);
    // The column is named by its header and the row by a text in it: Qty and Wood meet at model
    // row 2, column 1.
    EXPECT_EQ(run([&] { a.setCellValue(QStringLiteral("Qty"), QStringLiteral("Wood"), QStringLiteral("42")); return QString(); }),
              QString());
    EXPECT_EQ(t.model.item(2, 1)->text(), QStringLiteral("42"));
    EXPECT_EQ(t.view->indexWidget(t.model.index(2, 1)), nullptr) << "the editor stays open";

    // Only EditKeyPressed: no editor opens, nothing is written and nothing fails, but a check
    // value still reaches an empty checkable cell.
    t.view->setEditTriggers(QAbstractItemView::EditKeyPressed);
    EXPECT_EQ(run([&] { a.setCellText(1, 0, QStringLiteral("9")); return QString(); }), QString());
    EXPECT_EQ(t.model.item(0, 1)->text(), QStringLiteral("3"));
    // Starts from unchecked. The word true is taken in any mix of cases and checks the cell, yes
    // is neither word and changes nothing, and false unchecks it again.
    EXPECT_EQ(run([&] { a.setCellText(2, 4, QStringLiteral("tRuE")); return QString(); }), QString());
    EXPECT_EQ(t.model.item(4, 2)->checkState(), Qt::Checked);
    EXPECT_EQ(run([&] { a.setCellText(2, 4, QStringLiteral("yes")); return QString(); }), QString());
    EXPECT_EQ(t.model.item(4, 2)->checkState(), Qt::Checked);
    EXPECT_EQ(run([&] { a.setCellText(2, 4, QStringLiteral("false")); return QString(); }), QString());
    EXPECT_EQ(t.model.item(4, 2)->checkState(), Qt::Unchecked);
}

// The last two arguments are percentages of the cell's width and height, and the result is a
// global position, which is mapped back to the viewport to compare it with the cell's rectangle.
TEST(KatTableViewAdapters, CellPointsSpanTheCellsPixels)
{
    Table t;
    KATQTableViewAdapter &a = *t.adapter;
    const QRect r = t.view->visualRect(t.model.index(2, 1));
    QWidget *viewport = t.view->viewport();
    EXPECT_EQ(viewport->mapFromGlobal(a.cellPoint(1, 2, 0, 0)), r.topLeft());
    // QRect::bottomRight() is the last pixel inside the rectangle, so 100 percent, which is left
    // plus width and top plus height, lies one pixel beyond it in both directions.
    EXPECT_EQ(viewport->mapFromGlobal(a.cellPoint(1, 2, 100, 100)), r.bottomRight() + QPoint(1, 1));
    EXPECT_EQ(viewport->mapFromGlobal(a.cellPoint(1, 2, 50, 50)), r.center());
    EXPECT_EQ(t.view->indexAt(viewport->mapFromGlobal(a.cellPoint(1, 2, 0, 0))), t.model.index(2, 1));
}

TEST(KatTableViewAdapters, ReadOnlyProbeOfATableWidgetKeepsTheApplicationsCellWidget)
{
    kattest::initApplication();
    QTableWidget table(2, 2);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *own = new QPushButton(QStringLiteral("Pick"));
    table.setCellWidget(0, 1, own);
    // QPointer turns null when the button is deleted, so it shows whether the probe destroyed the
    // widget while looking for an editor.
    QPointer<QPushButton> alive(own);
    table.show();
    KATQTableWidgetAdapter a(&table);
    // Column 1, row 0 is the cell with the button. It counts as editable even with all edit
    // triggers off, while the plain cell at 0, 0 does not.
    EXPECT_FALSE(a.isCellReadOnly(1, 0));
    EXPECT_TRUE(alive);
    EXPECT_EQ(table.cellWidget(0, 1), own);
    EXPECT_TRUE(a.isCellReadOnly(0, 0));

    table.setEditTriggers(QAbstractItemView::DoubleClicked);
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("locked")));
    // ItemIsEnabled alone leaves out the editable flag, so this item is read-only although double
    // clicks now open editors.
    table.item(1, 0)->setFlags(Qt::ItemIsEnabled);
    EXPECT_TRUE(a.isCellReadOnly(0, 1));
    EXPECT_FALSE(a.isCellReadOnly(1, 1)) << "a cell without an item is editable";
}

TEST(KatTableViewAdapters, GridLayoutItemsAreClickedByOneBasedCell)
{
    kattest::initApplication();
    QWidget window;
    window.setGeometry(100, 50, 300, 200);
    auto *grid = new QGridLayout(&window);
    QPushButton *buttons[2][3];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            grid->addWidget(buttons[r][c] = new QPushButton(QString::number(r * 3 + c)), r, c);
    window.show();
    // Places the buttons at once instead of with a later event, so the clicks below find them at
    // their final positions.
    grid->activate();
    KATQGridLayoutAdapter a(grid);
    QSignalSpy topLeft(buttons[0][0], &QPushButton::clicked);
    // The two spies watch opposite corners of the grid, so a click that lands on the wrong cell
    // would show in the counts.
    QSignalSpy other(buttons[1][2], &QPushButton::clicked);
    // The column comes first: 4, 1 goes past the three columns and 1, 3 past the two rows. Both
    // get the same message with the two ranges, and neither may click anything.
    EXPECT_EQ(run([&] { a.clickLayoutItem(4, 1); return QString(); }),
              QStringLiteral("not found: col should be between 1 and 3, row should be between 1 and 2"));
    EXPECT_EQ(run([&] { a.clickLayoutItem(1, 3); return QString(); }),
              QStringLiteral("not found: col should be between 1 and 3, row should be between 1 and 2"));
    EXPECT_EQ(topLeft.count(), 0);
    EXPECT_EQ(run([&] { a.clickLayoutItem(1, 1); return QString(); }), QString());
    EXPECT_EQ(topLeft.count(), 1);
    // Column 3, row 2, counted from 1, is buttons[1][2]. With the arguments taken the other way
    // round, row 3 would be out of range.
    EXPECT_EQ(run([&] { a.clickLayoutItem(3, 2); return QString(); }), QString());
    EXPECT_EQ(other.count(), 1);
}

} // namespace kattableadapters_test
