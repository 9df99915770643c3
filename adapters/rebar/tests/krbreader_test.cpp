// The collect-result reader and the merge of equal bars.
#include "kqtyerrors.h"
#include "kqtyfixtures.h"
#include "krbedopagemanager.h"
#include "krbmergesamebarrecord.h"
#include "text/kgbkcodec.h"
#include <QBuffer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbreader_test {

using namespace kfixture;

namespace {

// The key also goes into BarNum and BarNumIndex, so that the order of reading can be seen in the
// results.
RebarBar bar(int32_t floor, int32_t key, int32_t owner, int32_t count)
{
    RebarBar b;
    b.floorId = b.reportFloorId = floor;
    b.keyCode = key;
    b.ownerId = owner;
    b.count = count;
    b.barNum = "N" + QByteArray::number(key);
    b.barNumIndex = key;
    b.diameterId = 4;
    b.barLevel = 2;
    b.singleLength = 3000;
    b.params = "L=3000";
    return b;
}

// Fields not set here stay 0 or empty and so agree between all records; a difference comes only
// from the arguments. BarNum repeats the index, so an unmerged bar is recognised by its name.
TKRBBarQtyRecord record(int32_t owner, int32_t joint, const std::string &params, int32_t count, int32_t index)
{
    TKRBBarQtyRecord r;
    r.OwnerID = owner;
    r.Joint = joint;
    r.Params = params;
    r.Count = count;
    r.BarNumIndex = index;
    r.BarNum = "B" + std::to_string(index);
    r.SingleLength = 1200;
    return r;
}

} // namespace

// Writes a store into memory, opens it and queries each kind of record, both where there are some
// and where there are none.
TEST(KRBReader, BarsAnchorsAndEntitiesByFloor)
{
    std::vector<RebarBar> bars;
    // Keys go in from 599 down to 0, so an ascending result cannot be mere insertion order.
    for (int i = 0; i < 600; ++i) // one floor over three leaves
        bars.push_back(bar(2, 599 - i, 10 + i % 3, 1));
    // Bars on the floors directly below and above would show up if the key range of floor 2
    // reached too far.
    bars.push_back(bar(1, 0, 10, 5));
    bars.push_back(bar(3, 0, 10, 6));
    RebarEntity entity;
    entity.floorId = 2;
    entity.entityId = 11;
    entity.name = "\xD6\xF9"; // 柱
    entity.text14 = "last";
    RebarAnchor anchor;
    anchor.floorId = 2;
    anchor.entityId = 11;
    anchor.diameter = 12.5;
    anchor.floorRecordId = 7;
    anchor.value12 = 99;
    QByteArray bytes = rebarStore(bars, {entity}, {anchor});
    // The buffer refers to the bytes without copying them, and the store reads from the buffer.
    // Declared in this order, they are destroyed with the store first.
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TKRBReportQtyManager store;
    store.Open(&in);

    const std::vector<TKRBBarQtyRecord> floor2 = store.BarsOfFloor(2);
    ASSERT_EQ(floor2.size(), 600u);
    for (size_t i = 0; i < floor2.size(); ++i)
        ASSERT_EQ(floor2[i].BarNum, "N" + std::to_string(i)); // key order
    // Key 0 was made in the last round, i = 599, so its owner is 10 + 2 = 12.
    EXPECT_EQ(floor2[0].OwnerID, 10 + 599 % 3);
    EXPECT_EQ(floor2[0].Params, "L=3000");
    EXPECT_EQ(store.BarsOfFloor(1).size(), 1u);
    EXPECT_EQ(store.BarsOfFloor(3).front().Count, 6);
    EXPECT_TRUE(store.BarsOfFloor(4).empty());

    TKRBEntReportQtyRecord found;
    EXPECT_TRUE(store.EntityOf(2, 11, found));
    EXPECT_EQ(found.EntName, "\xD6\xF9");
    EXPECT_EQ(found.Text14, "last");
    // Changed on purpose, so that a failed lookup that overwrites the record would be noticed.
    found.EntName = "kept";
    // Entity 11 exists on floor 2 only.
    EXPECT_FALSE(store.EntityOf(1, 11, found));
    EXPECT_EQ(found.EntName, "kept");

    const std::vector<TKRBMachineAnchorTableItem> anchors = store.AnchorsOfFloor(2);
    ASSERT_EQ(anchors.size(), 1u);
    // 12.5 has an exact binary form, so it can be compared without a tolerance.
    EXPECT_EQ(anchors[0].Diameter, 12.5);
    EXPECT_EQ(anchors[0].FloorRecordID, 7);
    // The last field of the record: it comes out right only if all reads before it took the right
    // widths.
    EXPECT_EQ(anchors[0].Value12, 99);
    EXPECT_TRUE(store.AnchorsOfFloor(1).empty());
}

// The civil store serves as a store whose global data does not have the size the rebar manager
// asks for.
TEST(KRBReader, AStoreOfAnotherGlobalSizeDoesNotOpen)
{
    QByteArray civil = civilPart({}, true);
    QBuffer in(&civil);
    in.open(QIODevice::ReadOnly);
    TKRBReportQtyManager store;
    try {
        store.Open(&in);
        // Reached only when opening raised nothing.
        FAIL();
    } catch (const EQtyAdapterError &e) {
        EXPECT_EQ(e.message(), kqty::sGlobalSizeError);
    }
    EXPECT_FALSE(store.IsOpen());
}

// Each case lists bars and the expected result as "BarNum:Count:BarNumIndex". A merged bar carries
// the common name, the sum of the counts and the index of its last member; one left alone keeps
// its own values.
TEST(KRBMerge, EqualNeighboursInSortOrderBecomeOneBar)
{
    const std::string merged = kgbk::encode(QString::fromUtf8("钢筋")).toStdString();
    const std::string longParams(300, 'p');
    // In the case about neighbours, "A", "B" and "a" sort by their codes 65, 66 and 97. "B"
    // therefore stands between the two that SameBar would accept, and nothing merges. In the
    // sorted case the owner-1 counts 2 and 8 give 10.
    const struct {
        const char *label;
        std::vector<TKRBBarQtyRecord> bars;
        std::vector<std::string> result; // BarNum:Count:BarNumIndex in order
    } cases[] = {
        {"no bars", {}, {}},
        {"two equal bars", {record(1, 0, "a", 2, 7), record(1, 0, "a", 3, 9)}, {merged + ":5:9"}},
        {"differ only in Joint", {record(1, 0, "a", 2, 7), record(1, 1, "a", 3, 9)}, {"B7:2:7", "B9:3:9"}},
        {"Params equal ignoring case", {record(1, 0, "Ab", 2, 7), record(1, 0, "aB", 3, 9)}, {merged + ":5:9"}},
        // Sorted by owner first: the two owner-1 bars meet and merge, the stable order keeps
        // the earlier one first.
        {"sorted before merging",
         {record(2, 0, "a", 1, 1), record(1, 0, "a", 2, 2), record(3, 0, "a", 4, 3), record(1, 0, "a", 8, 4)},
         {merged + ":10:4", "B1:1:1", "B3:4:3"}},
        // Params sort case-sensitively, so bars equal ignoring case are neighbours only when
        // nothing sorts between them.
        {"only neighbours merge",
         {record(1, 0, "A", 1, 1), record(1, 0, "B", 2, 2), record(1, 0, "a", 4, 3)},
         {"B1:1:1", "B2:2:2", "B3:4:3"}},
        {"three in a row", {record(1, 0, "x", 1, 1), record(1, 0, "x", 1, 2), record(1, 0, "x", 1, 3)}, {merged + ":3:3"}},
        {"long texts are kept whole", {record(1, 0, longParams, 1, 1)}, {"B1:1:1"}},
    };
    // One merger serves all cases, since Merge keeps nothing from one call to the next.
    const TKRBMergeSameBarRecord merger;
    for (const auto &c : cases) {
        const std::vector<TKRBBarQtyRecord> out = merger.Merge(c.bars);
        std::vector<std::string> described;
        for (const TKRBBarQtyRecord &b : out)
            described.push_back(b.BarNum + ":" + std::to_string(b.Count) + ":" + std::to_string(b.BarNumIndex));
        EXPECT_EQ(described, c.result) << c.label;
    }
    // The described text leaves Params out, so their length is checked on its own.
    EXPECT_EQ(merger.Merge({record(1, 0, longParams, 1, 1)}).front().Params.size(), 300u);
}

TEST(KRBMerge, SortFieldsAreBarFieldNames)
{
    TKRBMergeSameBarRecord merger;
    // Replaces the default list. That one would put owner 1 with index 5 first; now index 3 leads.
    // The owners differ, so the two bars do not merge.
    merger.SetSortFields("BarNumIndex");
    const std::vector<TKRBBarQtyRecord> out = merger.Merge({record(1, 0, "a", 1, 5), record(2, 0, "a", 1, 3)});
    EXPECT_EQ(out.front().BarNumIndex, 3);
    try {
        // The first name is valid, so the message must name the second.
        merger.SetSortFields("OwnerID;Colour");
        FAIL();
    } catch (const EQtyAdapterError &e) {
        EXPECT_EQ(e.message(), "字段 Colour 不存在");
    }
}

} // namespace krbreader_test
