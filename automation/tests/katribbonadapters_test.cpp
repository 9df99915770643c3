// A ribbon window through its adapters: shown positions of pages with hidden ones among them,
// the backstage view closed before a page is chosen, and what the bar, its pages and groups list.
#include "katexceptions.h"
#include "katlocator.h"
#include "katregistry.h"
#include "katribbonadapters.h"
#include "kattestapp.h"

#include "ribbon/ribbon.h"

#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace katribbonadapters_test {

namespace {

class KatRibbonAdapters : public ::testing::Test {
protected:
    void SetUp() override
    {
        kattest::initApplication();
        holder = std::make_unique<QMainWindow>();
        holder->resize(700, 400);
        bar = new Qtitan::RibbonBar(holder.get());
        holder->setMenuWidget(bar);
        holder->show();
    }

    void addPages(int count)
    {
        for (int i = 0; i < count; ++i)
            bar->addPage(QStringLiteral("P%1").arg(i));
    }

    // Everything the bar's find adapter lists, as (finder class, object) pairs.
    QList<QPair<QByteArray, QObject *>> barChildren()
    {
        std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(bar));
        EXPECT_STREQ(finder->metaObject()->className(), "KATQRibbonBarFindAdapter");
        KATCommonLocator list;
        finder->children(&list);
        QList<QPair<QByteArray, QObject *>> out;
        for (int i = 0; i < list.count(); ++i) {
            QObject *object = list.at(i)->object();
            if (auto *part = qobject_cast<KATQtVirtualControl *>(object))
                object = part->widget();
            out << qMakePair(QByteArray(list.at(i)->metaObject()->className()), object);
        }
        list.deleteAll();
        return out;
    }

    int countOf(const QList<QPair<QByteArray, QObject *>> &kids, const char *finder, QObject *object = nullptr)
    {
        int n = 0;
        for (const auto &kid : kids)
            if (kid.first == finder && (!object || kid.second == object))
                ++n;
        return n;
    }

    std::unique_ptr<QMainWindow> holder;
    Qtitan::RibbonBar *bar = nullptr;
};

} // namespace

TEST_F(KatRibbonAdapters, ShownPositionsSkipHiddenPages)
{
    addPages(5);
    bar->getPage(0)->setPageVisible(false);
    KATQRibbonBarAdapter adapter(bar);
    EXPECT_EQ(adapter.getCount(), 4);
    EXPECT_EQ(adapter.pageIndexOf(0), 1);
    adapter.selectbyIndex(1);
    EXPECT_EQ(bar->currentIndexPage(), 1);

    bar->getPage(0)->setPageVisible(true);
    bar->getPage(1)->setPageVisible(false);
    bar->getPage(3)->setPageVisible(false);
    KATQRibbonBarAdapter second(bar);
    EXPECT_EQ(second.getCount(), 3);
    EXPECT_EQ(second.pageIndexOf(2), 4);
    second.select(QStringLiteral("P4"));
    EXPECT_EQ(bar->currentIndexPage(), 4);
    EXPECT_EQ(second.selected(), QStringLiteral("P4"));
    second.close(QStringLiteral("P2"));
    EXPECT_EQ(bar->getPageCount(), 4);
    EXPECT_EQ(bar->getPage(2)->title(), QStringLiteral("P3"));
}

// Pages past the twentieth have flags of their own.
TEST_F(KatRibbonAdapters, PagesBeyondTheTwentiethAreMappedByTheirOwnFlags)
{
    addPages(25);
    bar->getPage(21)->setPageVisible(false);
    KATQRibbonBarAdapter adapter(bar);
    EXPECT_EQ(adapter.getCount(), 24);
    EXPECT_EQ(adapter.pageIndexOf(21), 22);
    adapter.select(QStringLiteral("P22"));
    EXPECT_EQ(bar->currentIndexPage(), 22);
    EXPECT_EQ(adapter.selected(), QStringLiteral("P22"));
    EXPECT_EQ(adapter.pageIndexOf(24), -1);
    EXPECT_EQ(adapter.pageIndexOf(-2147483647 - 1), -1);
}

TEST_F(KatRibbonAdapters, AnOpenBackstageClosesBeforeAPageIsChosen)
{
    addPages(3);
    auto *backstage = new Qtitan::RibbonBackstageView(holder.get());
    backstage->addCommand(QStringLiteral("Save"));
    bar->getSystemButton()->setBackstage(backstage);
    backstage->open();
    ASSERT_TRUE(bar->isBackstageVisible());
    QSignalSpy activated(bar->getPage(2), &Qtitan::RibbonPage::activated);
    KATQRibbonBarAdapter adapter(bar);
    adapter.select(QStringLiteral("P2"));
    EXPECT_FALSE(bar->isBackstageVisible());
    EXPECT_EQ(bar->currentIndexPage(), 2);
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(KatRibbonAdapters, TheBarIsNamedByItsShownPagesAndListsOnlyTheCurrentPagesGroups)
{
    addPages(3);
    bar->getPage(2)->setPageVisible(false);
    Qtitan::RibbonGroup *first = bar->getPage(0)->addGroup(QStringLiteral("Clipboard"));
    Qtitan::RibbonGroup *other = bar->getPage(1)->addGroup(QStringLiteral("View"));
    first->addAction(new QAction(QStringLiteral("Paste"), first), Qt::ToolButtonTextBesideIcon);
    other->addAction(new QAction(QStringLiteral("Zoom"), other), Qt::ToolButtonTextBesideIcon);
    std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(bar));
    EXPECT_EQ(finder->name(), QStringLiteral("P0|P1"));
    const auto kids = barChildren();
    EXPECT_EQ(countOf(kids, "KATQRibbonPageFindAdapter"), 2);
    EXPECT_EQ(countOf(kids, "KATQRibbonGroupFindAdapter", first), 1);
    EXPECT_EQ(countOf(kids, "KATQRibbonGroupFindAdapter", other), 0);
    EXPECT_EQ(countOf(kids, "KATRibbonSystemButtonFindAdapter", bar->getSystemButton()), 1);
}

TEST_F(KatRibbonAdapters, GroupButtonsAreListedByTheirStyleAndMenu)
{
    addPages(1);
    Qtitan::RibbonGroup *group = bar->getPage(0)->addGroup(QStringLiteral("Insert"));
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    QToolButton *underIcon = group->addAction(new QAction(QStringLiteral("Table"), group), Qt::ToolButtonTextUnderIcon, &menu);
    QToolButton *plain = group->addAction(new QAction(QStringLiteral("Line"), group), Qt::ToolButtonTextBesideIcon);
    plain->setPopupMode(QToolButton::DelayedPopup);
    QToolButton *textOnly = group->addAction(new QAction(QStringLiteral("Text"), group), Qt::ToolButtonTextOnly, &menu);
    QToolButton *beside = group->addAction(new QAction(QStringLiteral("Shape"), group), Qt::ToolButtonTextBesideIcon, &menu);
    const auto kids = barChildren();
    EXPECT_EQ(countOf(kids, "KATTextUnderIconButtonFindAdapter", underIcon), 1);
    EXPECT_EQ(countOf(kids, "KATTextUnderIconIconFindAdapter", underIcon), 1);
    int plainEntries = 0, textOnlyEntries = 0, besideEntries = 0;
    for (const auto &kid : kids) {
        plainEntries += kid.second == plain;
        textOnlyEntries += kid.second == textOnly;
        besideEntries += kid.second == beside;
    }
    EXPECT_EQ(plainEntries, 1);
    EXPECT_EQ(textOnlyEntries, 0);
    EXPECT_EQ(besideEntries, 2) << "the button and its arrow";

    // The halves are clicked at their centres: the text half lies 35 pixels lower.
    KATTextUnderIconTextButton text(underIcon);
    KATTextUnderIconIconButton icon(underIcon);
    EXPECT_EQ(text.clickPoint().y() - icon.clickPoint().y(), 35);
    EXPECT_EQ(text.rect().top() - kat::widgetScreenRect(underIcon).top(), 35);
}

TEST_F(KatRibbonAdapters, AReducedGroupIsReachedThroughItsButton)
{
    addPages(1);
    Qtitan::RibbonPage *page = bar->getPage(0);
    Qtitan::RibbonGroup *group = page->addGroup(QStringLiteral("Styles"));
    group->addAction(new QAction(QStringLiteral("Bold"), group), Qt::ToolButtonTextBesideIcon);
    page->setGroupReduced(0, true);
    const auto kids = barChildren();
    EXPECT_EQ(countOf(kids, "KATQToolButtonFindAdapter", group->reducedButton()), 1);
    EXPECT_EQ(countOf(kids, "KATQRibbonGroupFindAdapter", group), 0);
}

TEST_F(KatRibbonAdapters, GalleryItemsAndBackstageEntriesAreVirtualButtons)
{
    addPages(1);
    Qtitan::RibbonGroup *group = bar->getPage(0)->addGroup(QStringLiteral("Colours"));
    auto *gallery = new Qtitan::RibbonGallery;
    gallery->addItem(QStringLiteral("Red"), Qt::red);
    gallery->addItem(QString(), Qt::blue)->setToolTip(QStringLiteral("Blue tip"));
    gallery->setCheckedIndex(1);
    group->addWidget(gallery, QStringLiteral("Colours"));
    std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(gallery));
    ASSERT_STREQ(finder->metaObject()->className(), "KATQRibbonGalleryFindAdapter");
    KATCommonLocator list;
    ASSERT_EQ(finder->children(&list), 2);
    EXPECT_EQ(list.at(0)->caption(), QStringLiteral("Red"));
    EXPECT_EQ(list.at(1)->caption(), QStringLiteral("Blue tip"));
    for (int i = 0; i < 2; ++i) {
        // As a request does: the control adapter takes the item over.
        list.at(i)->setOwnsObject(false);
        std::unique_ptr<IControlAdapter> item(kat::createControlAdapter(list.at(i)->control()));
        EXPECT_STREQ(item->metaObject()->className(), "KATRibbonGalleryItemAdapter");
        EXPECT_EQ(static_cast<IButton *>(item.get())->checked(), i == 1);
    }
    list.deleteAll();

    auto *backstage = new Qtitan::RibbonBackstageView(holder.get());
    QWidget *pageWidget = new QWidget;
    QWidgetAction *entry = backstage->addPage(QStringLiteral("Recent"), pageWidget);
    backstage->addCommand(QStringLiteral("Exit"));
    bar->getSystemButton()->setBackstage(backstage);
    backstage->open();
    KATBackstageWidgetAction action(entry);
    EXPECT_EQ(action.text(), QStringLiteral("Recent"));
    const auto kids = barChildren();
    EXPECT_EQ(countOf(kids, "KATRibbonBackstageViewFindAdapter", backstage), 1);
    EXPECT_EQ(countOf(kids, "KATBackstageWidgetActionFindAdapter"), 1);
    backstage->close();
}

} // namespace katribbonadapters_test
