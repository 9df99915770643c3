// Rims: the per-cell border calculation, the option's range rule and the file form.
#include "krtrimsetting.h"
#include <QDomDocument>
#include <gtest/gtest.h>
#include <stdexcept>

namespace krtrimsetting_test {

// A block of cols × rows entries at (1..cols, 1..rows), row after row, every side 1.
KRTCellRims block(int cols, int rows)
{
    // Each entry is written column first, then row, and the column runs fastest. In a 3 × 2 block
    // entry 3 is therefore column 1 of row 2, which is the order the expected lists below count
    // on.
    KRTCellRims cells;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            cells.push_back(KRTCellRim{c, r, 1, 1, 1, 1});
    return cells;
}

// Prints the four widths in one fixed order, so a failed comparison shows the whole cell at once:
// left and top 2 with right and bottom 1 gives "L2 T2 R1 B1".
std::string sides(const KRTCellRim &e)
{
    return "L" + std::to_string(e.left) + " T" + std::to_string(e.top) + " R" + std::to_string(e.right) + " B" +
           std::to_string(e.bottom);
}

// Owns a setting for one test through a single reference, taken in the constructor and given back
// in the destructor. Copying the fixture would give that reference back twice.
struct RimFixture {
    CKRTRimSetting *setting = new CKRTRimSetting;
    RimFixture() { setting->AddRef(); }
    ~RimFixture() { setting->Release(); }
    CKRTRimOption *add(int left, int top, int right, int bottom, uint8_t width)
    {
        // The new option is already in the setting's list, so the pointer handed back is borrowed
        // and callers do not release it.
        CKRTRimOption *rim = setting->addNewRimOption();
        // A QRect made from two corner points includes both of them, so equal corners such as (1,
        // 1) and (1, 1) mean a range of one cell, not an empty one.
        rim->setRange(QRect(QPoint(left, top), QPoint(right, bottom)));
        rim->setLeft(width);
        rim->setTop(width);
        rim->setRight(width);
        rim->setBottom(width);
        return rim;
    }
};

TEST(ReportRim, OneRimWidensOnlyTheOuterSidesOfItsBlock)
{
    RimFixture f;
    // The range runs far past the 3 × 2 block, so its outer right and bottom sides have to fall on
    // the last column and row that really have cells. Entry 2, column 3 of row 1, gets top and
    // right 2, while the sides between cells stay 1.
    f.add(1, 1, 2147483647, 2147483647, 2);
    const KRTCellRims out = f.setting->calcCellRims(block(3, 2), 3);
    ASSERT_EQ(out.size(), 6u);
    const char *expected[] = {"L2 T2 R1 B1", "L1 T2 R1 B1", "L1 T2 R2 B1",
                              "L2 T1 R1 B2", "L1 T1 R1 B2", "L1 T1 R2 B2"};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(sides(out[i]), expected[i]) << "entry " << i;
}

TEST(ReportRim, ARimOverTheFirstColumnAndTwoDisjointRims)
{
    RimFixture first;
    // With a range one column wide, column 1 is both its first and last column, so left and right
    // widen in both rows. Top widens only in row 1 and bottom only in row 2. The neighbour in
    // column 2 keeps its left side at 1, although it touches the widened right side.
    first.add(1, 1, 1, 2147483647, 2);
    KRTCellRims out = first.setting->calcCellRims(block(3, 2), 3);
    const char *column[] = {"L2 T2 R2 B1", "L1 T1 R1 B1", "L1 T1 R1 B1",
                            "L2 T1 R2 B2", "L1 T1 R1 B1", "L1 T1 R1 B1"};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(sides(out[i]), column[i]) << "entry " << i;

    // Columns 1 and 3 of a 4 × 1 block, widths 3 and 2; column 2 and 4 keep theirs.
    RimFixture two;
    two.add(1, 1, 1, 1, 3);
    two.add(3, 1, 3, 1, 2);
    out = two.setting->calcCellRims(block(4, 1), 4);
    const char *disjoint[] = {"L3 T3 R3 B3", "L1 T1 R1 B1", "L2 T2 R2 B2", "L1 T1 R1 B1"};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(sides(out[i]), disjoint[i]) << "entry " << i;
}

TEST(ReportRim, DisabledRimsAndNoCellsPerRowLeaveTheInputAlone)
{
    RimFixture f;
    // Width 5 differs from the block's 1, so a disabled rim that was applied anyway would show.
    f.add(1, 1, 9, 9, 5)->setEnabled(false);
    const KRTCellRims in = block(2, 2);
    EXPECT_EQ(sides(f.setting->calcCellRims(in, 2)[0]), "L1 T1 R1 B1");
    // Enabled again, so that the next check depends on the zero cells per row alone. With 2 per
    // row, entry 3 would be the rim's last cell here and get right and bottom 5.
    f.setting->optionObj(0)->setEnabled(true);
    EXPECT_EQ(sides(f.setting->calcCellRims(in, 0)[3]), "L1 T1 R1 B1");
    EXPECT_TRUE(f.setting->calcCellRims(KRTCellRims(), 3).empty());
}

TEST(ReportRim, RangeBoundsRiseToOneExceptWhenLoaded)
{
    CKRTRimOption rim;
    // The option lives on the stack. Holding a reference that is never given back keeps a matched
    // AddRef and Release elsewhere from taking the count to zero.
    rim.AddRef();
    // Left 0 and top -5 both rise to 1, while right 4 and bottom 6 are already large enough and
    // stay.
    rim.setRange(QRect(QPoint(0, -5), QPoint(4, 6)));
    QRect r;
    rim.range(r);
    EXPECT_EQ(r.left(), 1);
    EXPECT_EQ(r.top(), 1);
    EXPECT_EQ(r.right(), 4);
    EXPECT_EQ(r.bottom(), 6);

    QDomDocument doc;
    QDomElement e = doc.createElement("TKRTRimOption");
    // Loading takes the bounds as written, so -1 stays -1. RangeTop and the widths are missing on
    // purpose: each then reads 0 and replaces what the option held before, such as the top of 1.
    e.setAttribute("RangeLeft", "-1");
    e.setAttribute("RangeRight", "2147483647");
    e.setAttribute("Caption", "Inner");
    e.setAttribute("Enabled", "true");
    rim.loadFromXMLNode(e);
    rim.range(r);
    EXPECT_EQ(r.left(), -1);
    EXPECT_EQ(r.right(), 2147483647);
    EXPECT_EQ(r.top(), 0);
    EXPECT_EQ(rim.left(), 0) << "an absent width reads 0";
    EXPECT_TRUE(rim.enabled());
    EXPECT_EQ(rim.caption(), "Inner");

    // The clone is not exact: its bounds follow the setter's rule again, so left -1 and top 0 both
    // come back as 1. It arrives with a reference that the caller has to release.
    IKRTRimOption *copy = rim.clone();
    copy->range(r);
    EXPECT_EQ(r.left(), 1);
    EXPECT_EQ(r.top(), 1);
    EXPECT_EQ(copy->caption(), "Inner");
    copy->Release();
}

TEST(ReportRim, SavingKeepsTheCaptionAndLeavesOutZeros)
{
    QDomDocument doc;
    CKRTRimOption rim;
    rim.AddRef();
    rim.setEnabled(false);
    rim.setLeft(0);
    rim.setTop(0);
    rim.setRight(0);
    rim.setBottom(0);
    QDomElement e = doc.createElement("TKRTRimOption");
    // Loading an element without attributes is the way to get bounds of 0, because setRange would
    // raise them to 1.
    rim.loadFromXMLNode(e); // bounds 0, 0, 0, 0
    rim.saveToXMLNode(e);
    // Zero widths, zero bounds and a false Enabled are left out, as they read back the same when
    // absent. The caption is written even when it is empty.
    EXPECT_EQ(e.attributes().count(), 1);
    EXPECT_TRUE(e.hasAttribute("Caption"));

    // A caption the user gave survives a save and a load.
    RimFixture f;
    f.add(2, 3, 5, 7, 4)->setCaption(QString::fromUtf8("表头框"));
    QDomElement list = doc.createElement("RimSetting");
    // An element left from before must vanish: saving replaces the children of the list instead of
    // adding to them, hence the count of 1.
    list.appendChild(doc.createElement("Stale"));
    f.setting->saveToXMLNode(list);
    ASSERT_EQ(list.childNodes().count(), 1);
    const QDomElement saved = list.firstChildElement();
    EXPECT_EQ(saved.tagName(), "TKRTRimOption");
    EXPECT_EQ(saved.attribute("Caption"), QString::fromUtf8("表头框"));
    EXPECT_EQ(saved.attribute("Enabled"), "True");
    EXPECT_EQ(saved.attribute("RangeTop"), "3");

    RimFixture loaded;
    // This option has to be dropped by the load, otherwise the count below would be 3.
    loaded.setting->addNewRimOption();
    // Loading makes an option of a child element whatever its tag. This one has no Enabled
    // attribute and so comes out disabled, unlike an option from addNewRimOption, which starts
    // enabled.
    list.appendChild(doc.createElement("AnyName"));
    loaded.setting->loadFromXMLNode(list);
    ASSERT_EQ(loaded.setting->count(), 2);
    EXPECT_EQ(loaded.setting->optionObj(0)->caption(), QString::fromUtf8("表头框"));
    EXPECT_EQ(loaded.setting->optionObj(0)->left(), 4);
    EXPECT_FALSE(loaded.setting->optionObj(1)->enabled());
}

TEST(ReportRim, TheListAddsRemovesClonesAndChecksPositions)
{
    RimFixture f;
    CKRTRimOption *mine = f.setting->addNewRimOption();
    EXPECT_EQ(mine->caption(), "");
    EXPECT_TRUE(mine->enabled());
    EXPECT_EQ(mine->left(), 2);

    CKRTRimOption *stranger = new CKRTRimOption;
    stranger->AddRef();
    // Removing an option that is not in the list returns -1 and changes nothing; otherwise adding
    // and removing both return the option's position.
    EXPECT_EQ(f.setting->removeRimOption(stranger), -1);
    EXPECT_EQ(f.setting->count(), 1);
    EXPECT_EQ(f.setting->addRimOption(stranger), 1);
    // The list holds a reference of its own beside the test's, and gives it back on removal, so
    // the count goes 1, 2, 1.
    EXPECT_EQ(stranger->refCount(), 2);
    EXPECT_EQ(f.setting->removeRimOption(stranger), 1);
    EXPECT_EQ(stranger->refCount(), 1);
    stranger->Release();

    EXPECT_THROW(f.setting->items(1), std::out_of_range);
    EXPECT_THROW(f.setting->items(-1), std::out_of_range);
    IKRTRimSetting *copy = f.setting->clone();
    ASSERT_EQ(copy->count(), 1);
    // items hands out a reference that must be released, whereas optionObj lends a plain pointer.
    // The pointer differs from mine because clone copies the options too and does not share them.
    IKRTRimOption *item = copy->items(0);
    EXPECT_NE(item, static_cast<IKRTRimOption *>(mine));
    item->Release();
    copy->Release();
}

} // namespace krtrimsetting_test
