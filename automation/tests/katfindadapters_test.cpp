// What the find adapters answer the locator: captions, names and matches, the virtual parts of
// widgets, and which objects each finder lists below its widget.
#include "katfindadapters.h"
#include "ktestsupport.h"
#include "katinput.h"
#include "katregistry.h"
#include "kattestapp.h"
#include "katvirtual.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <memory>

class KFindTestTable : public QTableWidget {
    Q_OBJECT
};

namespace katfindadapters_test {

namespace {

class List : public ILocator {
public:
    ~List() override { deleteAll(); }
    int add(IFindAdapter *adapter) override
    {
        if (!adapter || entries.contains(adapter))
            return -1;
        entries.append(adapter);
        return 0;
    }
    int count() const override { return entries.size(); }
    IFindAdapter *at(int index) const override { return entries.value(index); }
    void deleteAll() override
    {
        qDeleteAll(entries);
        entries.clear();
    }
    QList<QObject *> objects() const
    {
        QList<QObject *> result;
        for (IFindAdapter *a : entries)
            result << a->object();
        return result;
    }
    QList<IFindAdapter *> entries;
};

std::unique_ptr<IFindAdapter> adapterOf(QObject *object)
{
    return std::unique_ptr<IFindAdapter>(kat::createFindAdapter(object));
}

// The children a widget's finder lists.
QList<QObject *> childrenOf(QObject *object, List &list)
{
    adapterOf(object)->children(&list);
    return list.objects();
}

TEST(KatFindAdapterTable, CaptionsNamesAndMatches)
{
    kattest::initApplication();
    QAction action(QStringLiteral("&Open"), nullptr);
    QWidget tipped;
    tipped.setToolTip(QStringLiteral("&Open"));
    QPushButton save(QStringLiteral("Save"));
    QWidget named;
    named.setObjectName(QStringLiteral("onlyName"));
    QWidget stored;
    QLabel dialogTitle;
    dialogTitle.setWindowTitle(QStringLiteral("&&Twice"));

    struct Case {
        QObject *object;
        QString storedName;
        QString text;
        bool partial;
        bool matches;
    };
    const Case cases[] = {
        {&action, {}, QStringLiteral("Open"), false, true},
        {&action, {}, QStringLiteral("&Open"), false, false},
        {&tipped, {}, QStringLiteral("&Open"), false, true},
        {&tipped, {}, QStringLiteral("Open"), false, false},
        {&save, {}, QStringLiteral(" Save "), false, true},
        {&save, {}, QStringLiteral("save"), true, false},
        {&save, {}, QStringLiteral("ave"), true, true},
        {&save, {}, QString(), true, true},
        {&stored, QStringLiteral("Main|Sub"), QStringLiteral("Main"), false, true},
        {&stored, QStringLiteral("Main|Sub"), QStringLiteral("Main|Sub"), false, true},
        {&stored, QStringLiteral("Main|Sub"), QStringLiteral("Main|"), false, true},
        {&stored, QStringLiteral("Main|Sub"), QStringLiteral("Sub"), false, false},
        {&stored, QStringLiteral("Main|Sub"), QStringLiteral("Main|Sub|X"), false, false},
        {&stored, QStringLiteral("Main|Sub"), QStringLiteral("Sub"), true, true},
        {&named, {}, QStringLiteral("onlyName"), false, true},
        {&named, {}, QStringLiteral("only"), false, false},
    };
    for (const Case &c : cases) {
        // Actions get their own finder later; the general rules apply to any object.
        std::unique_ptr<IFindAdapter> adapter(c.object->isWidgetType() ? kat::createFindAdapter(c.object)
                                                                       : new KATQFindAdapter(c.object));
        ASSERT_TRUE(adapter) << c.object->metaObject()->className();
        adapter->setName(c.storedName);
        QString text = c.text;
        EXPECT_EQ(adapter->match(text, c.partial), c.matches) << qPrintable(c.text) << " partial " << c.partial;
        EXPECT_EQ(text, c.text.trimmed());
    }
    EXPECT_EQ(KATQFindAdapter(&action).caption(), QStringLiteral("Open"));
    EXPECT_EQ(adapterOf(&tipped)->caption(), QStringLiteral("&Open"));
    EXPECT_EQ(adapterOf(&dialogTitle)->caption(), QStringLiteral("&Twice"));
    EXPECT_EQ(adapterOf(&save)->className(), QStringLiteral("QPushButton"));
    EXPECT_EQ(adapterOf(&save)->property(QStringLiteral("flat")), QStringLiteral("false"));
    EXPECT_EQ(adapterOf(&save)->property(QStringLiteral("noSuchProperty")), QString());
}

TEST(KatFindAdapterTable, VirtualPartsAndOwnership)
{
    kattest::initApplication();
    QWidget window;
    window.setGeometry(100, 50, 400, 300);
    QStandardItemModel model(20, 3);
    auto *view = new QTableView(&window);
    view->setModel(&model);
    view->setGeometry(10, 10, 300, 150);
    auto *tool = new QToolButton(&window);
    tool->setGeometry(10, 200, 80, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));

    KATQTableViewCell first(view, 0, 0);
    KATQTableViewCell below(view, 19, 0);
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(below.isVisible()) << "scrolled out of the viewport";
    view->setRowHidden(0, true);
    EXPECT_FALSE(first.isVisible()) << "hidden row";
    view->setRowHidden(0, false);
    const QRect r = first.rect();
    EXPECT_EQ(r.width(), view->columnWidth(0) + 1);
    EXPECT_EQ(r.height(), view->rowHeight(0) + 1);
    EXPECT_EQ(r.topLeft(), view->mapToGlobal(QPoint(view->verticalHeader()->width(), view->horizontalHeader()->height())));

    KATQVirtualCell plain(view, 0, 0);
    EXPECT_FALSE(plain.isVisible());
    EXPECT_FALSE(plain.rect().isValid());

    KATDropdownButton arrow(tool);
    const QRect whole = kat::controlRect(tool);
    EXPECT_EQ(arrow.rect().right(), whole.right());
    EXPECT_EQ(arrow.rect().width(), 11);
    tool->setEnabled(false);
    EXPECT_FALSE(arrow.isEnabled());

    // A virtual control's adapter deletes it, unless told it no longer owns it.
    QPointer<KATQtVirtualControl> owned = new KATQtVirtualControl(tool);
    delete kat::createFindAdapter(owned);
    EXPECT_TRUE(owned.isNull());
    QPointer<KATQtVirtualControl> kept = new KATQtVirtualControl(tool);
    {
        auto adapter = adapterOf(kept);
        EXPECT_TRUE(adapter->isVirtual());
        adapter->setOwnsObject(false);
    }
    EXPECT_FALSE(kept.isNull());
    delete kept;
}


TEST(KatWidgetFinders, ChildrenNamesAndTheRoot)
{
    kattest::initApplication();
    QWidget window;
    window.setGeometry(100, 50, 500, 400);
    auto *hidden = new QWidget(&window);
    auto *underHidden = new QPushButton(QStringLiteral("gone"), hidden);
    hidden->hide();
    auto *plain = new QWidget(&window);
    auto *inPlain = new QPushButton(QStringLiteral("inner"), plain);
    auto *table = new KFindTestTable;
    table->setParent(&window);
    table->setGeometry(0, 40, 480, 200);
    table->setColumnCount(3);
    table->setRowCount(6);
    const char *const captions[] = {"Name", "Price", "Qty"};
    for (int c = 0; c < 3; ++c)
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(QLatin1String(captions[c])));
    table->setColumnHidden(1, true);
    for (int c = 0; c < 3; ++c)
        table->setColumnWidth(c, 60);
    auto *cellButton = new QPushButton(QStringLiteral("in cell"));
    table->setCellWidget(4, 2, cellButton);
    auto *list = new QListWidget(&window);
    list->setGeometry(0, 250, 100, 100);
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->item(1)->setHidden(true);
    auto *calendar = new QCalendarWidget(&window);
    calendar->setGeometry(150, 250, 300, 140);
    calendar->setSelectedDate(QDate(2016, 3, 5));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));

    List below;
    const QList<QObject *> found = childrenOf(&window, below);
    EXPECT_FALSE(found.contains(hidden));
    EXPECT_FALSE(found.contains(underHidden));
    EXPECT_FALSE(found.contains(plain));
    EXPECT_TRUE(found.contains(inPlain));
    EXPECT_TRUE(found.contains(table));

    auto tableAdapter = adapterOf(table);
    EXPECT_TRUE(tableAdapter->inherits("KATQTableWidgetFindAdapter"));
    EXPECT_EQ(tableAdapter->name(), QStringLiteral("Name|Qty"));
    List cells;
    tableAdapter->children(&cells);
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells.at(0)->object(), cellButton);
    EXPECT_EQ(cells.at(0)->name(), QStringLiteral("2,5"));
    // The cell's adapter owns the cell.
    EXPECT_EQ(adapterOf(new KATQTableViewCell(table, 4, 2))->className(), QStringLiteral("Cell"));
    EXPECT_EQ(adapterOf(list)->name(), QStringLiteral("a|c"));
    EXPECT_EQ(adapterOf(calendar)->name(), QStringLiteral("2016/03/05"));

    // The root lists the program's visible windows with their content, or only an open pop-up's.
    auto root = adapterOf(qApp);
    List top;
    root->children(&top);
    EXPECT_TRUE(top.objects().contains(&window));
    EXPECT_TRUE(top.objects().contains(inPlain));
    QMenu menu;
    QAction *item = menu.addAction(QStringLiteral("Item"));
    auto *menuButton = new QPushButton(QStringLiteral("in menu"), &menu);
    menu.popup(QPoint(120, 80));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, ktest::kEventWaitMs));
    List popupOnly;
    root->children(&popupOnly);
    // The menu's items first, then its shown child widgets.
    EXPECT_EQ(popupOnly.objects(), (QList<QObject *>{item, menuButton}));
    menu.close();
}

TEST(KatWidgetFinders, GroupBoxesCheckOnlyWhenCheckable)
{
    kattest::initApplication();
    QGroupBox checkable(QStringLiteral("Options"));
    checkable.setCheckable(true);
    checkable.setChecked(false);
    QGroupBox plain(QStringLiteral("Plain"));
    for (QGroupBox *box : {&checkable, &plain}) {
        std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(box));
        ASSERT_TRUE(adapter && adapter->inherits("KATQGroupBoxAdapter"));
        auto *group = static_cast<IGroupBox *>(adapter.get());
        group->setChecked(true);
        EXPECT_EQ(group->checked(), box == &checkable);
        EXPECT_EQ(box->isChecked(), box == &checkable);
    }
}

} // namespace

} // namespace katfindadapters_test

#include "katfindadapters_test.moc"
