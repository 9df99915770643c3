// Toolbars and tab widgets as the locator sees them, and the toolbar's select command.
#include "katfailure_test.h"
#include "katinterfaces.h"
#include "katlocate_test.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kattoolbaradapters_test {

namespace {

using katlocate_test::found;

struct Application {
    Application() { kattest::initApplication(); }
};

struct Fixture : Application {
    Fixture()
    {
        window.setGeometry(100, 50, 500, 400);
        tools = window.addToolBar(QStringLiteral("Tools"));
        tools->setToolTip(QStringLiteral("Tools"));
        open = tools->addAction(QStringLiteral("Open"));
        tools->addSeparator();
        save = tools->addAction(QStringLiteral("Save"));
        tools->addAction(QStringLiteral("Print"))->setVisible(false);
        auto *central = new QWidget;
        pages = new QTabWidget(central);
        pages->setToolTip(QStringLiteral("Pages"));
        pages->setGeometry(10, 10, 300, 150);
        for (const char *text : {"A", "B", "C"}) {
            auto *page = new QWidget;
            new QLabel(QStringLiteral("in ") + QLatin1String(text), page);
            pages->addTab(page, QString::fromLatin1(text));
        }
        pages->setTabEnabled(1, false);
        empty = new QTabWidget(central);
        empty->setToolTip(QStringLiteral("Empty"));
        empty->setGeometry(10, 170, 300, 100);
        bar = new QTabBar(central);
        bar->setToolTip(QStringLiteral("Bar"));
        bar->setGeometry(10, 280, 300, 30);
        bar->addTab(QStringLiteral("P"));
        bar->addTab(QStringLiteral("Q"));
        window.setCentralWidget(central);
        window.show();
    }
    QMainWindow window;
    QToolBar *tools;
    QAction *open;
    QAction *save;
    QTabWidget *pages;
    QTabWidget *empty;
    QTabBar *bar;
};

TEST(KatToolBarAdapters, AToolbarIsNamedAndListedByItsShownButtons)
{
    Fixture f;
    const katlocate_test::Found bar = found(QStringLiteral("Tools"));
    ASSERT_EQ(bar.objects, QList<QObject *>{f.tools});
    EXPECT_EQ(bar.captions, QStringList{QStringLiteral("Open|Save")});
    // Neither the separator nor the hidden button is a child.
    EXPECT_EQ(found(QStringLiteral("Tools/")).captions, (QStringList{QStringLiteral("Open"), QStringLiteral("Save")}));
    EXPECT_EQ(found(QStringLiteral("Tools/Print")).objects.size(), 0);
}

TEST(KatToolBarAdapters, SelectClicksTheFirstButtonContainingTheTextCaseSensitively)
{
    Fixture f;
    QSignalSpy saved(f.save, &QAction::triggered);
    std::unique_ptr<IControlAdapter> adapter = katlocate_test::locateOne(QStringLiteral("Tools"));
    ASSERT_TRUE(adapter);
    auto *bar = qobject_cast<IToolBar *>(adapter.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(kattest::failure([&] { bar->select(QStringLiteral("Sav")); }), QString());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(kattest::failure([&] { bar->select(QStringLiteral("sav")); }), QStringLiteral("Can not find this control"));
    EXPECT_EQ(kattest::failure([&] { bar->popup(QStringLiteral("Save")); }),
              QStringLiteral("【NotImplementMethod】This method of control not implemented\n"));
    EXPECT_EQ(saved.count(), 1);
}

TEST(KatToolBarAdapters, ATabWidgetListsItsEnabledTabsAndTheCurrentPagesDescendants)
{
    Fixture f;
    EXPECT_EQ(found(QStringLiteral("Pages/")).captions,
              (QStringList{QStringLiteral("A"), QStringLiteral("in A"), QStringLiteral("C")}));
    f.pages->setCurrentIndex(2);
    EXPECT_EQ(found(QStringLiteral("Pages/")).captions,
              (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("in C")}));
    // A page is reached by its tab's text.
    EXPECT_EQ(found(QStringLiteral("Pages/A")).objects, QList<QObject *>{f.pages->widget(0)});
    EXPECT_EQ(found(QStringLiteral("Empty/")).objects.size(), 0);
    // Tabs without widgets on their left list nothing.
    EXPECT_EQ(found(QStringLiteral("Bar/")).objects.size(), 0);
}

} // namespace

} // namespace kattoolbaradapters_test
