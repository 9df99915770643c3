// The data viewer as a user drives it: the two halves, their combo boxes, headers and keys,
// over a data store of the real report engine.
#include "krtengineloader.h"
#include "ktestsupport.h"
#include "krtmemorydatasource.h"
#include "krtviewerwidget.h"
#include "krtviewertestkit.h"
#include "kvntableview/korvantableview.h"
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace krtdataviewer_test {

// A source of one text field per name and the given number of records.
KRTMemoryDataSource *table(const QString &name, const QStringList &fields, int records)
{
    // Each value is its field's name followed by the record number from 1, so the second record of
    // field "Code" holds "Code2" and a cell's text tells where it came from.
    auto *source = new KRTMemoryDataSource(name);
    for (const QString &f : fields)
        source->addField(f, rfkData, rdtString);
    for (int r = 0; r < records; ++r) {
        QVariantList values;
        for (const QString &f : fields)
            values << QStringLiteral("%1%2").arg(f).arg(r + 1);
        source->addRecord(values);
    }
    return source;
}

// Field names and record counts come from a table's position, not its name: table 0 has fields F0a
// and F0b and one record, table 1 has F1a and F1b and two. The first column's title therefore
// identifies the table shown.
KRTDataStore store(const QStringList &names)
{
    KRTEngine engine = krtEngine();
    EXPECT_FALSE(engine.isNull());
    KRTDataStore s = engine.createDataStore();
    for (int i = 0; i < names.size(); ++i)
        s.add(KRTDataSource(table(names[i], {QStringLiteral("F%1a").arg(i), QStringLiteral("F%1b").arg(i)}, i + 1)),
              names[i], QString());
    return s;
}

QString shownTable(KorvanTableView *view)
{
    return view->model() ? view->model()->headerData(0, Qt::Horizontal).toString() : QString();
}

struct Viewer {
    // Members are initialised in declaration order, and a widget needs the application to exist,
    // so this must stay above the widget.
    QApplication &application = krtviewertestkit::app();
    KRTViewerWidget w;
    QString top() { return shownTable(w.topTableView()); }
    QString down() { return shownTable(w.downTableView()); }
    void choose(QComboBox *box, int index)
    {
        // As the keyboard chooses: focus the box and step to the entry.
        box->setFocus();
        // The index must be an existing entry: a key press at the end of the list moves nothing,
        // and the loop would not finish.
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }
};

// With no table 1 to show, the lower half falls back to table 0.
TEST(KrtDataViewerUi, OneTableFillsBothHalves)
{
    Viewer v;
    v.w.initData(store({"Orders"}));
    EXPECT_EQ(v.top(), "F0a");
    EXPECT_EQ(v.down(), "F0a");
    EXPECT_EQ(v.w.topComboBox()->itemText(0), "Orders");
    EXPECT_EQ(v.w.downComboBox()->itemText(0), "Orders");
    EXPECT_EQ(v.w.windowTitle(), "Report data source viewer");
    EXPECT_EQ(v.w.minimumSize(), QSize(800, 600));
}

TEST(KrtDataViewerUi, EachHalfChoosesItsOwnTable)
{
    Viewer v;
    v.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.w, ktest::kEventWaitMs));
    v.w.initData(store({"A", "B", "C"}));
    EXPECT_EQ(v.top(), "F0a");
    EXPECT_EQ(v.down(), "F1a");
    EXPECT_EQ(v.w.downComboBox()->currentIndex(), 1);
    // Stepping from 0 to 2 passes entry 1, so the top half loads two tables in turn and ends on
    // F2a. The lower half must not follow.
    v.choose(v.w.topComboBox(), 2);
    EXPECT_EQ(v.top(), "F2a");
    EXPECT_EQ(v.down(), "F1a");
    v.choose(v.w.downComboBox(), 0);
    EXPECT_EQ(v.top(), "F2a");
    EXPECT_EQ(v.down(), "F0a");
    krtviewertestkit::saveShot(&v.w, "krt-data-viewer.png");
}

TEST(KrtDataViewerUi, HeadersAndCellsOfATable)
{
    Viewer v;
    KRTEngine engine = krtEngine();
    KRTDataStore s = engine.createDataStore();
    s.add(KRTDataSource(table("Five", {"Name", "Code", "Unit"}, 5)), QStringLiteral("Five"), QString());
    v.w.initData(s);
    QAbstractItemModel *m = v.w.topTableView()->model();
    ASSERT_EQ(m->rowCount(), 5);
    ASSERT_EQ(m->columnCount(), 3);
    QStringList rows, columns;
    for (int r = 0; r < 5; ++r)
        rows << m->headerData(r, Qt::Vertical).toString();
    for (int c = 0; c < 3; ++c)
        columns << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(rows, QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(columns, QStringList({"Name", "Code", "Unit"}));
    // Row 4 is the fifth record and column 1 the second field, hence "Code5"; row 5 is already
    // past the end.
    EXPECT_EQ(m->index(4, 1).data().toString(), "Code5");
    EXPECT_FALSE(m->index(5, 0).isValid());
    EXPECT_FALSE(m->headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
    // The tester checks the model's consistency on construction and on later changes, and aborts
    // the run at the first violation.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Cells cannot be selected, by a click or at all.
    v.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.w, ktest::kEventWaitMs));
    KorvanTableView *view = v.w.topTableView();
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsSelectable);
    // The click needs a laid-out, exposed window so that the cell's rectangle is where the mouse
    // event lands.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(m->index(1, 1)).center());
    view->selectAll();
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
}

// Both stores give their first two tables the same field names, so the headers can't tell them
// apart; the entry counts and the text "Y" show that the lists were replaced.
TEST(KrtDataViewerUi, ASecondStoreReplacesBothListsAndAnEmptyOneChangesNothing)
{
    Viewer v;
    v.w.initData(store({"A", "B", "C"}));
    v.w.initData(store({"X", "Y"}));
    ASSERT_EQ(v.w.topComboBox()->count(), 2);
    EXPECT_EQ(v.w.topComboBox()->itemText(1), "Y");
    EXPECT_EQ(v.w.downComboBox()->count(), 2);
    EXPECT_EQ(v.top(), "F0a");
    EXPECT_EQ(v.down(), "F1a");
    // A store without tables makes initData return before it touches anything, so the two entries
    // and the lower table remain.
    v.w.initData(krtEngine().createDataStore());
    EXPECT_EQ(v.w.topComboBox()->count(), 2);
    EXPECT_EQ(v.down(), "F1a");
}

TEST(KrtDataViewerUi, EscapeClosesTheWindow)
{
    Viewer v;
    v.w.initData(store({"A"}));
    v.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.w, ktest::kEventWaitMs));
    // An ordinary key comes first to show that it is Escape, not just any key press, that closes
    // the window.
    QTest::keyClick(&v.w, Qt::Key_A);
    EXPECT_TRUE(v.w.isVisible());
    QTest::keyClick(&v.w, Qt::Key_Escape);
    EXPECT_FALSE(v.w.isVisible());
}

} // namespace krtdataviewer_test
