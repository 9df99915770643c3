// The index item selector and its quantity-index source.
#include "kmxdetailtestsupport.h"

#include "comparecentre/detail/kmxindexitem.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxindexitem_test {

using namespace detailtest;

namespace {

// The style sheets are compared as whole strings, so even a change of spacing in the widget's own
// text fails these tests.
const QString kLeft = "border-image: url(:/images/Resources/chart_left.png);";
const QString kRight = "border-image: url(:/images/Resources/chart_right.png);";
const QString kLeftOff = "border-image: url(:/images/Resources/disablechart_left.png);";
const QString kRightOff = "border-image: url(:/images/Resources/disablechart_right.png);";
const QString kSelected = "border-image: url(:/images/Resources/compareSelectNode.png);";

// A source whose list the test sets directly; load() does nothing, and text() gives an empty
// string outside the list.
struct Names : KMXIndexItemDataSource {
    QStringList names;
    void load(const QString &, const QString &) override {}
    int count() override { return names.size(); }
    QString text(int i) override { return names.value(i); }
};

struct Selector : ::testing::Test {
    std::unique_ptr<QWidget> host;
    std::unique_ptr<KMXIndexItem> item;
    // The item keeps using this source through a pointer, so it has to outlive the item, which
    // TearDown() destroys first.
    Names names;
    // The codes reported since the last reload(), in order, repeats included.
    QStringList emitted;

    void SetUp() override
    {
        initApplication();
        host = std::make_unique<QWidget>();
        host->resize(640, 500);
        item = std::make_unique<KMXIndexItem>(host.get());
        item->setIndexDataSource(&names);
        QObject::connect(item.get(), &KMXIndexItem::selectIndex, [this](QString &code) { emitted << code; });
    }
    void TearDown() override
    {
        // The item was given the host as its parent argument. Deleting a parent deletes its
        // children, so the host going first could leave this pointer to free the item a second
        // time.
        item.reset();
        host.reset();
    }
    void reload(const QStringList &list)
    {
        names.names = list;
        // Cleared before the reload, because reloading selects the first node and reports it; that
        // report belongs to the new list.
        emitted.clear();
        item->reloadData();
        // The nodes are new after a reload and need placing: 396 is the top of the selector and
        // 640 the width it spreads over.
        item->layout(396, 640);
    }
    // Returns a list rather than one code, so that two nodes selected at once would show up as a
    // failure.
    QStringList selected() const
    {
        QStringList codes;
        for (KMXCompareHxBtn *node : item->nodes())
            if (node->isSelected())
                codes << node->code();
        return codes;
    }
};

} // namespace

TEST_F(Selector, OneNodeDisablesBothArrows)
{
    // A lone node is the first and the last at once, so there is nowhere to step in either
    // direction.
    reload({"混凝土"});
    EXPECT_EQ(selected(), QStringList{"混凝土"});
    EXPECT_EQ(emitted, QStringList{"混凝土"});
    EXPECT_EQ(item->leftArrow()->styleSheet(), kLeftOff);
    EXPECT_EQ(item->rightArrow()->styleSheet(), kRightOff);
    EXPECT_EQ(item->leftArrow()->cursor().shape(), Qt::ArrowCursor);
    item->leftArrow()->click();
    item->rightArrow()->click();
    // The one entry is the reload's own report; the clicks on the disabled arrows added nothing.
    EXPECT_EQ(emitted.size(), 1);
}

TEST_F(Selector, TheArrowsStepThroughThreeNodes)
{
    reload({"甲", "乙", "丙"});
    EXPECT_EQ(item->nodes().at(0)->button()->styleSheet(), kSelected);
    EXPECT_EQ(item->leftArrow()->styleSheet(), kLeftOff);
    EXPECT_EQ(item->rightArrow()->styleSheet(), kRight);
    item->rightArrow()->click();
    EXPECT_EQ(selected(), QStringList{"乙"});
    EXPECT_EQ(item->leftArrow()->styleSheet(), kLeft);
    EXPECT_EQ(item->leftArrow()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(item->rightArrow()->styleSheet(), kRight);
    item->rightArrow()->click();
    EXPECT_EQ(selected(), QStringList{"丙"});
    EXPECT_EQ(item->rightArrow()->styleSheet(), kRightOff);
    // Already at the last node: the step neither wraps round to 甲 nor reports 丙 again, as the
    // three entries show.
    item->rightArrow()->click();
    EXPECT_EQ(emitted, (QStringList{"甲", "乙", "丙"}));
    item->leftArrow()->click();
    EXPECT_EQ(selected(), QStringList{"乙"});
    EXPECT_EQ(item->rightArrow()->styleSheet(), kRight);

    // The selected node clicked again reports its index again.
    item->nodes().at(1)->button()->click();
    EXPECT_EQ(emitted, (QStringList{"甲", "乙", "丙", "乙", "乙"}));
    EXPECT_EQ(item->selectedIndex(), 1);
}

TEST_F(Selector, AReloadStartsFromTheFirstNodeWithBothArrowsAsNew)
{
    reload({"甲", "乙", "丙"});
    // Selecting the last node by its own button switches the right arrow off, which gives the
    // reload a state to undo.
    item->nodes().at(2)->button()->click();
    ASSERT_EQ(item->rightArrow()->styleSheet(), kRightOff);
    reload({"丁", "戊", "己"});
    EXPECT_EQ(selected(), QStringList{"丁"});
    EXPECT_EQ(item->rightArrow()->styleSheet(), kRight);
    // Stepping to 戊 shows that the position was reset too; a position kept at index 2 would have
    // had no next node.
    item->rightArrow()->click();
    EXPECT_EQ(selected(), QStringList{"戊"});
    // And an empty list leaves arrows and line only, reporting nothing.
    reload({});
    EXPECT_TRUE(item->nodes().isEmpty());
    EXPECT_TRUE(emitted.isEmpty());
}

TEST_F(Selector, NodesSpreadEvenlyAlongTheLine)
{
    reload({"甲", "乙", "丙", "丁", "戊"});
    for (int i = 0; i < 5; ++i) {
        const KMXCompareHxBtn *node = item->nodes().at(i);
        // Left edges at 120, 220, 320, 420 and 520: the first lies as far from 0 as the last does
        // from the width of 640.
        EXPECT_EQ(node->button()->x(), 120 + 100 * i);
        // 396 + 29 = 425 is the line's y. A button 9 high starting 4 above it covers 421 to 429,
        // so the line runs through its middle.
        EXPECT_EQ(node->button()->y(), 396 + 29 - 4);
        EXPECT_EQ(node->button()->size(), QSize(10, 9));
        // Half the label's width is taken from the button's centre, which is 5 to the right of its
        // left edge, so names of any length stay centred.
        EXPECT_EQ(node->label()->x(), node->button()->x() - node->label()->width() / 2 + 5);
        EXPECT_EQ(node->label()->y(), node->button()->y() + 20);
    }
    // The left arrow ends at 20 + 15 = 35, where the line starts, and the line ends at 35 + 570 =
    // 605, where the right arrow starts. Both arrows cover 418 to 432, centred on 425.
    EXPECT_EQ(item->leftArrow()->geometry(), QRect(20, 418, 15, 15));
    EXPECT_EQ(item->rightArrow()->geometry(), QRect(605, 418, 15, 15));
    EXPECT_EQ(item->line()->geometry(), QRect(35, 425, 570, 1));
}

namespace {

// Quantity elements of one trade with codes of the "08" scheme.
QJsonArray quantityModel()
{
    // The orders differ from the sequence of the entries, so a source that ignored them would
    // fail; 面砖 belongs to another trade.
    return QJsonArray{element("分部分项", "主体结构", "Q01", "01", 1, 2), element("主体结构", "混凝土", "Q01001", "010501", 5, 2),
                      element("主体结构", "钢筋", "Q01002", "010502", 3, 2), element("主体结构", "模板", "Q01003", "010503", 3, 2),
                      element("主体结构", "砌体", "Q01004", "010504", 1, 2), element("装饰", "面砖", "Q02001", "020101", 1, 2)};
}

} // namespace

TEST(QuantityIndexSource, NamesOfTheTradeBySixCharacterCodesInModelOrder)
{
    loadModel(quantityModel());
    Jobs jobs;
    // 混凝土 comes twice and must be listed once. 面砖 has a six-character code of the right kind but
    // lies under 装饰, so it stays out.
    jobs.add("甲工程", 1, {record(2, "010501", "混凝土", 1), record(2, "01050", "砌体", 1), record(2, "0105041", "砌体", 1),
                           record(1, "010504", "砌体", 1), record(2, "010502", "钢筋", 1), record(2, "020101", "面砖", 1),
                           record(2, "010503", "模板", 1), record(2, "010501", "混凝土", 2)});
    // A project without records and one without a match result must be passed over without
    // disturbing the names found in 甲工程.
    jobs.add("乙工程", 1, {});
    jobs.addWithoutResult();
    KMXQuantityIndexItemDataSource source;
    source.load(jobs.window(), "主体结构");
    QStringList names;
    for (int i = 0; i < source.count(); ++i)
        names << source.text(i);
    // 砌体 has only codes of 5 and 7 characters and a price record; 钢筋 and 模板 share order 3,
    // and the one found later comes first.
    EXPECT_EQ(names, (QStringList{"模板", "钢筋", "混凝土"}));
    EXPECT_EQ(source.text(3), "");
    EXPECT_EQ(source.text(-1), "");

    // An unknown comparison keeps what was loaded; a known one without such indices empties it.
    source.load("no-such-window", "主体结构");
    EXPECT_EQ(source.count(), 3);
    source.load(jobs.window(), "安装");
    EXPECT_EQ(source.count(), 0);
    // The manager is shared by the whole process, and without a fixture the test has to free its
    // model itself.
    KCompareModelManager::freeInstance();
}

} // namespace kmxindexitem_test
