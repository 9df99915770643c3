// The shared page-control and list-view bases over a small list of pages or items.
#include "katexceptions.h"
#include "katfailure_test.h"
#include "katvirtualadapters.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace katvirtualadapters_test {

namespace {

struct Page {
    QString text;
    bool selectable = true;
};

class KatTestPages : public KATVirtualPageControlAdapter {
public:
    explicit KatTestPages(QList<Page> pages) : KATVirtualPageControlAdapter(nullptr), pages(std::move(pages)) {}
    QMetaObject interfaceMetaObject() const override { return IPageControl::staticMetaObject; }
    QList<Page> pages;
    int current = 0;

protected:
    int pageCount() override { return pages.size(); }
    QString pageText(int index) override { return pages.at(index).text; }
    bool isPageSelectable(int index) override { return pages.at(index).selectable; }
    int currentPage() override { return current; }
    void setCurrentPage(int index) override { current = index; }
    void removePage(int index) override { pages.removeAt(index); }
};

struct Item {
    QString text;
    bool shown = true;
    bool checked = false;
};

class KatTestList : public KATVirtualListViewAdapter {
public:
    explicit KatTestList(QList<Item> items) : KATVirtualListViewAdapter(nullptr), items(std::move(items)) {}
    QMetaObject interfaceMetaObject() const override { return IListView::staticMetaObject; }
    QList<Item> items;
    int current = -1;
    int clicked = -1;

protected:
    int itemCount() override { return items.size(); }
    void selectListItem(int index) override { current = index; }
    QString itemText(int index) override { return index < 0 ? QString() : items.at(index).text; }
    int currentItem() override { return current; }
    bool isItemShown(int index) override { return items.at(index).shown; }
    void setItemChecked(int index, bool checked) override { items[index].checked = checked; }
    bool isItemChecked(int index) override { return items.at(index).checked; }
    void clickItem(int index) override { clicked = index; }
    void clickItemAt(int index, double, double) override { clicked = index; }
    void doubleClickItem(int index) override { clicked = index; }
    void activateView() override {}
};

using kattest::failure;

} // namespace

TEST(KatSharedAdapters, PageControlSelectsAndClosesByCaption)
{
    KatTestPages pages({{QStringLiteral("A"), false}, {QStringLiteral("B")}, {QStringLiteral("B")}, {QStringLiteral("C")}});
    pages.select(QStringLiteral("B"));
    EXPECT_EQ(pages.current, 2);
    EXPECT_EQ(failure([&] { pages.select(QStringLiteral("Z")); }), QStringLiteral("PageControl中没有找到:Z"));
    EXPECT_EQ(pages.current, 2);
    EXPECT_EQ(failure([&] { pages.select(QStringLiteral("A")); }), QStringLiteral("PageControl中没有找到:A"));
    EXPECT_EQ(failure([&] { pages.selectbyIndex(0); }), QStringLiteral("超出范围，只能选择1到4的项"));
    pages.selectbyIndex(1);
    EXPECT_EQ(pages.selected(), QStringLiteral("A"));

    // The second B moves into the removed one's place, behind the scan.
    pages.close(QStringLiteral("B"));
    ASSERT_EQ(pages.getCount(), 3);
    EXPECT_EQ(pages.pages.at(1).text, QStringLiteral("B"));
    EXPECT_EQ(failure([&] { pages.close(QStringLiteral("Z")); }), QStringLiteral("Can not find Zin PageControl"));
}

TEST(KatSharedAdapters, ListViewCountsShownItemsAndPrefersTheExactText)
{
    KatTestList list({{QStringLiteral("hidden"), false},
                      {QStringLiteral("Apple pie")},
                      {QStringLiteral(" Apple\r\n")},
                      {QStringLiteral("Pear")}});
    EXPECT_EQ(list.getCount(), 3);
    list.selectbyIndex(2);
    EXPECT_EQ(list.current, 2);
    EXPECT_EQ(failure([&] { list.selectbyIndex(4); }), QStringLiteral("没有找到相应的节点"));
    list.select(QStringLiteral("Apple"));
    EXPECT_EQ(list.current, 2);
    list.select(QStringLiteral("pie"));
    EXPECT_EQ(list.current, 1);
    EXPECT_EQ(failure([&] { list.select(QStringLiteral("Plum")); }), QStringLiteral("Can not find node: Plum"));
    EXPECT_EQ(failure([&] { list.click(QString()); }), QStringLiteral("Maybe you need to input a NodeName"));

    EXPECT_EQ(list.checked(), QString());
    list.setChecked(QStringLiteral("Pear||Apple pie"), true);
    EXPECT_EQ(list.checked(), QStringLiteral("Apple pie|Pear"));
}

} // namespace katvirtualadapters_test
