// Menus seen through the locator and driven by their adapters: the walk with and without an open
// pop-up, triggering without mouse input, and the pop-up commands.
#include "katfailure_test.h"
#include "katinterfaces.h"
#include "katlocate_test.h"

#include <kinput.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace katmenuadapters_test {

namespace {

using katlocate_test::found;
using katlocate_test::locateOne;

// Counts every mouse press the application sees and every system input it sends.
struct MouseWatch : QObject, kinput::SystemInput {
    int presses = 0;
    int systemInput = 0;
    QPoint pointer;
    QList<Qt::MouseButton> buttons;
    MouseWatch()
    {
        qApp->installEventFilter(this);
        kinput::setSystemInput(this);
    }
    ~MouseWatch() override { kinput::setSystemInput(nullptr); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
    void key(int, bool) override { ++systemInput; }
    void button(Qt::MouseButton b, bool) override
    {
        ++systemInput;
        buttons << b;
    }
    void movePointer(const QPoint &p) override
    {
        ++systemInput;
        pointer = p;
    }
};

struct Application {
    Application() { kattest::initApplication(); }
};

struct Fixture : Application {
    Fixture()
    {
        window.setGeometry(100, 50, 400, 300);
        file = window.menuBar()->addMenu(QStringLiteral("&File"));
        open = file->addAction(QStringLiteral("&Open"));
        autosave = file->addAction(QStringLiteral("Autosave"));
        autosave->setCheckable(true);
        autosave->setChecked(true);
        file->addAction(QStringLiteral("Hidden"))->setVisible(false);
        recent = file->addMenu(QStringLiteral("Recent"));
        recent->addAction(QStringLiteral("a.txt"));
        recent->addAction(QStringLiteral("old.txt"))->setVisible(false);
        // A menu bar inside the menu bar, with a menu of its own.
        auto *inner = new QMenuBar(window.menuBar());
        inner->addMenu(QStringLiteral("Inner"))->addAction(QStringLiteral("Deep"));
        context.addAction(QStringLiteral("Copy"));
        window.show();
    }
    ~Fixture()
    {
        context.hide();
        file->hide();
    }
    QMainWindow window;
    QMenu *file;
    QMenu *recent;
    QAction *open;
    QAction *autosave;
    QMenu context;
};

TEST(KatMenuAdapters, TheWalkListsShownActionsAndAnOpenPopupListsItsItems)
{
    Fixture f;
    // No pop-up: the visible actions of the menu, the submenu as an action of its own.
    const katlocate_test::Found walk = found(QStringLiteral("File/"));
    EXPECT_TRUE(walk.captions.contains(QStringLiteral("Open")));
    EXPECT_TRUE(walk.captions.contains(QStringLiteral("Recent")));
    EXPECT_FALSE(walk.captions.contains(QStringLiteral("Hidden")));
    EXPECT_EQ(found(QStringLiteral("File/Recent/")).captions, QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(found(QStringLiteral("Inner/Deep")).captions, QStringList{QStringLiteral("Deep")});

    // With the menu popped up, the root lists its items only; a submenu item lists every action.
    f.file->popup(QPoint(120, 80));
    ASSERT_EQ(QApplication::activePopupWidget(), f.file);
    const katlocate_test::Found items = found(QString());
    EXPECT_TRUE(items.captions.contains(QStringLiteral("Open")));
    EXPECT_FALSE(items.captions.contains(QStringLiteral("Hidden")));
    EXPECT_FALSE(items.captions.contains(QStringLiteral("File")));
    EXPECT_EQ(QSet<QString>(items.types.begin(), items.types.end()), QSet<QString>{QStringLiteral("PopupMenu")});
    const katlocate_test::Found sub = found(QStringLiteral("Recent/"));
    EXPECT_EQ(sub.captions, (QStringList{QStringLiteral("a.txt"), QStringLiteral("old.txt")}));
}

TEST(KatMenuAdapters, ClickTriggersOnceWithoutMouseInputAndOutsideAPopupHidesIt)
{
    Fixture f;
    QSignalSpy triggered(f.open, &QAction::triggered);
    {
        MouseWatch watch;
        std::unique_ptr<IControlAdapter> adapter = locateOne(QStringLiteral("File/Open"));
        ASSERT_TRUE(adapter);
        EXPECT_STREQ(adapter->metaObject()->className(), "KATQActionAdapter");
        // With and without the argument alike.
        ASSERT_TRUE(QMetaObject::invokeMethod(adapter.get(), "click"));
        EXPECT_EQ(triggered.count(), 1);
        ASSERT_TRUE(QMetaObject::invokeMethod(adapter.get(), "click", Q_ARG(bool, false)));
        EXPECT_EQ(triggered.count(), 2);
        EXPECT_EQ(watch.presses, 0);
        EXPECT_EQ(watch.systemInput, 0);
    }

    // An action of another menu than the open pop-up: triggered, and the pop-up goes.
    f.context.popup(QPoint(150, 150));
    ASSERT_TRUE(f.context.isVisible());
    std::unique_ptr<IControlAdapter> direct(kat::createControlAdapter(f.open));
    static_cast<IButton *>(direct.get())->click();
    EXPECT_EQ(triggered.count(), 3);
    EXPECT_FALSE(f.context.isVisible());

    // An item of the open pop-up is clicked where it is drawn, with the system's mouse.
    f.file->popup(QPoint(120, 80));
    ASSERT_TRUE(f.file->isVisible());
    MouseWatch watch;
    static_cast<IButton *>(direct.get())->click();
    const QRect item = f.file->actionGeometry(f.open);
    EXPECT_EQ(watch.pointer, f.file->mapToGlobal(QPoint((item.left() + item.right()) / 2, (item.top() + item.bottom()) / 2)));
    EXPECT_EQ(watch.buttons, (QList<Qt::MouseButton>{Qt::LeftButton, Qt::LeftButton}));
}

TEST(KatMenuAdapters, CheckedAndCloseAnswerByActionAndPopup)
{
    Fixture f;
    std::unique_ptr<IControlAdapter> autosave(kat::createControlAdapter(f.autosave));
    std::unique_ptr<IControlAdapter> open(kat::createControlAdapter(f.open));
    EXPECT_TRUE(static_cast<IMenu *>(autosave.get())->checked());
    EXPECT_FALSE(static_cast<IMenu *>(open.get())->checked());

    std::unique_ptr<IControlAdapter> menu(kat::createControlAdapter(f.file));
    ASSERT_STREQ(menu->metaObject()->className(), "KATQMenuAdapter");
    auto *asMenu = static_cast<IMenu *>(menu.get());
    EXPECT_EQ(kattest::failure([&] { asMenu->close(); }), QStringLiteral("This method applies only to PopupMenu"));

    // Esc goes to the topmost pop-up, whichever menu was found.
    f.context.popup(QPoint(150, 150));
    ASSERT_TRUE(f.context.isVisible());
    EXPECT_EQ(kattest::failure([&] { asMenu->close(); }), QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.context.isVisible());
}

TEST(KatMenuAdapters, OddMenuPathsFindWhatTheirStepsReach)
{
    Fixture f;
    const struct {
        const char *path;
        int count;
    } cases[] = {
        // An empty step descends once more: below the menu's actions lie only the submenu's.
        {"File//Open", 0},
        {"File//a.txt", 1},
        {"File/Recent/", 1},
        // The leading marker is not part of a caption; a marker elsewhere is.
        {"&File", 0},
        {"File/&Open", 0},
        {"File/Open/", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(found(QString::fromUtf8(c.path)).objects.size(), c.count);
    }
}

} // namespace

} // namespace katmenuadapters_test
