// What the locator sees inside a main window and a dock, and the form commands.
#include "katexceptions.h"
#include "katfailure_test.h"
#include "katformadapters.h"
#include "katlocator.h"
#include "katregistry.h"
#include "kattestapp.h"

#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace katformadapters_test {

namespace {

struct Application {
    Application() { kattest::initApplication(); }
};

// A main window with every part, each visible part holding one named button.
struct MainWindow : Application {
    MainWindow()
    {
        window.setGeometry(100, 50, 500, 400);
        window.menuBar()->addMenu(QStringLiteral("File"));
        auto *central = new QWidget(&window);
        button(central, "InCentral");
        window.setCentralWidget(central);
        toolBar = window.addToolBar(QStringLiteral("Tools"));
        toolBar->addWidget(button(nullptr, "InToolBar"));
        hiddenBar = window.addToolBar(QStringLiteral("Hidden"));
        hiddenBar->addWidget(button(nullptr, "InHiddenBar"));
        dock = dockWith("InDock");
        floating = dockWith("InFloating");
        window.statusBar()->addWidget(button(nullptr, "InStatus"));
        // A plain panel of the window's own, listed through its content only.
        panel = new QWidget(&window);
        panel->setGeometry(0, 0, 10, 10);
        button(panel, "InPanel");
        window.show();
        hiddenBar->hide();
        floating->setFloating(true);
        floating->show();
    }
    QPushButton *button(QWidget *parent, const char *name)
    {
        auto *b = new QPushButton(QString::fromLatin1(name), parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    }
    QDockWidget *dockWith(const char *name)
    {
        auto *d = new QDockWidget(QString::fromLatin1(name), &window);
        auto *content = new QWidget(d);
        button(content, name);
        d->setWidget(content);
        window.addDockWidget(Qt::LeftDockWidgetArea, d);
        return d;
    }
    QMainWindow window;
    QToolBar *toolBar;
    QToolBar *hiddenBar;
    QDockWidget *dock;
    QDockWidget *floating;
    QWidget *panel;
};

// Positions of the listed objects, by object name or class.
struct Listing {
    explicit Listing(QObject *root)
    {
        std::unique_ptr<IFindAdapter> adapter(kat::createFindAdapter(root));
        adapter->children(&list);
    }
    ~Listing() { list.deleteAll(); }
    int indexOf(const QObject *object) const
    {
        for (int i = 0; i < list.count(); ++i)
            if (list.at(i)->object() == object)
                return i;
        return -1;
    }
    int indexOf(QWidget *window, const char *name) const { return indexOf(window->findChild<QObject *>(name)); }
    KATCommonLocator list;
};

using kattest::failure;

} // namespace

TEST(KatFormAdapters, MainWindowListsItsVisiblePartsInOrderStatusBarLast)
{
    MainWindow f;
    const Listing listing(&f.window);
    const int menu = listing.indexOf(f.window.menuBar());
    const int central = listing.indexOf(&f.window, "InCentral");
    const int tool = listing.indexOf(&f.window, "InToolBar");
    const int dock = listing.indexOf(f.dock);
    const int inDock = listing.indexOf(&f.window, "InDock");
    const int inPanel = listing.indexOf(&f.window, "InPanel");
    const int status = listing.indexOf(f.window.statusBar());
    const int inStatus = listing.indexOf(&f.window, "InStatus");
    EXPECT_EQ(menu, 0);
    EXPECT_GT(central, menu);
    EXPECT_GT(tool, central);
    EXPECT_GT(dock, tool);
    EXPECT_GT(inDock, dock);
    EXPECT_GT(inPanel, inDock);
    EXPECT_GT(status, inPanel);
    EXPECT_GT(inStatus, status);
    EXPECT_EQ(inStatus, listing.list.count() - 1);
    // Hidden and floating parts are absent, plain containers are walked but not listed.
    EXPECT_EQ(listing.indexOf(f.hiddenBar), -1);
    EXPECT_EQ(listing.indexOf(&f.window, "InHiddenBar"), -1);
    EXPECT_EQ(listing.indexOf(f.floating), -1);
    EXPECT_EQ(listing.indexOf(&f.window, "InFloating"), -1);
    EXPECT_EQ(listing.indexOf(f.panel), -1);
    EXPECT_EQ(listing.indexOf(f.dock->widget()), -1);

    // The floating dock is a window of its own, reached from the root.
    const Listing root(qApp);
    EXPECT_GE(root.indexOf(f.floating), 0);
    std::unique_ptr<IFindAdapter> dockFinder(kat::createFindAdapter(f.dock));
    EXPECT_EQ(dockFinder->className(), QStringLiteral("Form"));
}

TEST(KatFormAdapters, AMenuBarNeverCreatedIsNeitherListedNorMade)
{
    Application app;
    QMainWindow window;
    window.setCentralWidget(new QPushButton(QStringLiteral("Only")));
    window.show();
    const Listing listing(&window);
    EXPECT_EQ(listing.list.count(), 1);
    EXPECT_EQ(window.findChild<QMenuBar *>(), nullptr);
    EXPECT_EQ(window.findChild<QStatusBar *>(), nullptr);

    window.menuBar()->hide();
    const Listing hidden(&window);
    EXPECT_EQ(hidden.indexOf(window.menuBar()), -1);
}

TEST(KatFormAdapters, CloseActsOnWindowsAndDocksOnly)
{
    MainWindow f;
    std::unique_ptr<IControlAdapter> dockAdapter(kat::createControlAdapter(f.dock));
    EXPECT_STREQ(dockAdapter->metaObject()->className(), "KATQDockWidgetAdapter");
    EXPECT_EQ(failure([&] { qobject_cast<IForm *>(dockAdapter.get())->close(); }), QString());
    EXPECT_FALSE(f.dock->isVisible());

    KATQFormAdapter onPanel(f.panel);
    const QString notImplemented = QStringLiteral("【NotImplementMethod】This method of control not implemented\n");
    EXPECT_EQ(failure([&] { onPanel.close(); }), notImplemented);
    EXPECT_EQ(failure([&] { onPanel.active(); }), notImplemented);
    EXPECT_TRUE(f.panel->isVisible());

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Ask"));
    new QLabel(QStringLiteral("Sure?"), &dialog);
    dialog.show();
    std::unique_ptr<IControlAdapter> dialogAdapter(kat::createControlAdapter(&dialog));
    auto *form = qobject_cast<IForm *>(dialogAdapter.get());
    EXPECT_EQ(form->getInfo(), QStringLiteral("Ask\r\nClassName: QLabel Context: Sure?"));
    form->close();
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace katformadapters_test
