// The header table and frozen-column settings on plain item models.
#include "comparetestsupport.h"
#include "kresulttablesettings.h"
#include "resulttestsupport.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kresulttablesettings_test {

namespace {

// Sizes the model and gives each cell its position as text, so row 3, column 1 reads "3,1". The
// model takes ownership of the items.
void fill(QStandardItemModel &model, int rows, int columns)
{
    model.clear();
    model.setRowCount(rows);
    model.setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c)));
}

// Two stacked tables in one host, bound to both settings. The App base is built before the
// members, so the application exists when host, a widget, is constructed. The settings are
// declared last and so destroyed first, while the tables, which host deletes as its children,
// still live.
struct Pair : kresulttest::App {
    QWidget host;
    QStandardItemModel dataModel, headerModel;
    QTableView *table = new QTableView(&host);
    QTableView *header = new QTableView(&host);
    KMultiHeaderSetting multi;
    KFrozenTableSetting frozen;

    explicit Pair(int frozenColumns, int columns = 8)
    {
        kcomparetest::ensureApp();
        fill(dataModel, 40, columns);
        fill(headerModel, 1, columns);
        table->setModel(&dataModel);
        header->setModel(&headerModel);
        // The default eight columns of 100 pixels make 800 in a 300-pixel view, and 40 rows do not
        // fit the table's height, so both directions have something to scroll.
        host.resize(300, 300);
        table->setGeometry(0, 30, 300, 270);
        header->setGeometry(0, 0, 300, 30);
        for (int c = 0; c < columns; ++c) {
            table->setColumnWidth(c, 100);
            header->setColumnWidth(c, 100);
        }
        // The pages bind a frozen setting to the header table too, which scrolls it per pixel.
        header->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // The starting widths are in place before either setting is bound, so a width changed
        // later in a test has to be carried over by the settings.
        multi.setTables(table, header);
        frozen.setTableView(table, frozenColumns);
        // Scroll bars get their ranges from a layout, which needs a shown window and its pending
        // events handled.
        host.show();
        QCoreApplication::processEvents();
    }
    QTableView *overlay() const { return frozen.frozenTableView(); }
};

} // namespace

TEST(ResultTableSettings, OverlaySharesModelAndSelectionAndKeepsItsColumns)
{
    Pair pair(2);
    QTableView *overlay = pair.overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), pair.table);
    EXPECT_EQ(overlay->model(), pair.table->model());
    EXPECT_EQ(overlay->selectionModel(), pair.table->selectionModel());
    EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(pair.table->verticalHeader()->isHidden());
    EXPECT_TRUE(pair.table->horizontalHeader()->isHidden());
    EXPECT_EQ(pair.table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(overlay->width(), 200);
    EXPECT_FALSE(overlay->isColumnHidden(1));
    EXPECT_TRUE(overlay->isColumnHidden(2));
    // Only the main table is told to select; the overlay sees row 3 through the shared selection
    // model.
    pair.table->selectRow(3);
    EXPECT_TRUE(overlay->selectionModel()->isRowSelected(3, QModelIndex()));

    // A reset that adds columns shows them in the overlay until refresh.
    pair.dataModel.setColumnCount(10);
    EXPECT_FALSE(overlay->isColumnHidden(9));
    pair.frozen.refresh();
    EXPECT_TRUE(overlay->isColumnHidden(9));
    EXPECT_FALSE(overlay->isColumnHidden(0));

    // A frozen column's width carries over and widens the overlay; a later column's does not.
    pair.table->setColumnWidth(1, 150);
    EXPECT_EQ(overlay->columnWidth(1), 150);
    // Column 0 is still 100 wide, so the frozen part is 100 + 150 = 250.
    EXPECT_EQ(overlay->width(), 250);
    pair.table->setColumnWidth(4, 40);
    EXPECT_EQ(overlay->width(), 250);
    EXPECT_NE(overlay->columnWidth(4), 40);
    // ... and the header table follows every column.
    EXPECT_EQ(pair.header->columnWidth(1), 150);
    EXPECT_EQ(pair.header->columnWidth(4), 40);
}

TEST(ResultTableSettings, ScrollingFollowsOneWaySidewaysAndBothWaysVertically)
{
    Pair pair(1, 12);
    QScrollBar *tableH = pair.table->horizontalScrollBar(), *headerH = pair.header->horizontalScrollBar();
    // A scroll bar clamps values to its range, so the range is checked first; otherwise 90 might
    // never be reached.
    ASSERT_GT(tableH->maximum(), 100);
    tableH->setValue(90);
    EXPECT_EQ(headerH->value(), 90);
    headerH->setValue(10);
    EXPECT_EQ(tableH->value(), 90);

    QScrollBar *tableV = pair.table->verticalScrollBar(), *overlayV = pair.overlay()->verticalScrollBar();
    // Scrolling by row would end below 40 here, so a maximum above 100 holds only when the table
    // scrolls by pixel.
    ASSERT_GT(tableV->maximum(), 100);
    tableV->setValue(75);
    EXPECT_EQ(overlayV->value(), 75);
    overlayV->setValue(33);
    EXPECT_EQ(tableV->value(), 33);
}

// Zero frozen columns still give an overlay object, of width 0, whereas a setting that was never
// bound returns null and accepts refresh().
TEST(ResultTableSettings, NoFrozenColumnMeansAnEmptyOverlayAndNothingBeforeBinding)
{
    Pair pair(0);
    EXPECT_EQ(pair.overlay()->width(), 0);
    KFrozenTableSetting unbound;
    EXPECT_EQ(unbound.frozenTableView(), nullptr);
    unbound.refresh();
}

// The inner scope destroys the view before the setting. The setting must then return null, not a
// stale pointer, and refresh() must cope without a table.
TEST(ResultTableSettings, ASettingOutlivingItsViewsIsHarmless)
{
    kcomparetest::ensureApp();
    QStandardItemModel model;
    fill(model, 3, 3);
    KFrozenTableSetting frozen;
    {
        QTableView view;
        view.setModel(&model);
        frozen.setTableView(&view, 1);
    }
    EXPECT_EQ(frozen.frozenTableView(), nullptr);
    frozen.refresh();
}

} // namespace kresulttablesettings_test
