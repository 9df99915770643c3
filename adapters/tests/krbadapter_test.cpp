// The rebar adapter through its export, over floor tables of the engine and the data-service
// stand-in beside the program.
#include "kadapterlibs.h"
#include "kfloortable.h"
#include "kqtyfixtures.h"
#include "ktestsupport.h"
#include "text/kgbkcodec.h"
#include <QBuffer>
#include <QSettings>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbadapter_test {

using namespace kfixture;
using kadaptertest::errorOf;
using kadaptertest::Floor;
using kadaptertest::FloorTable;
using kadaptertest::Library;

namespace {

std::string gbk(const char *utf8)
{
    return kgbk::encode(QString::fromUtf8(utf8)).toStdString();
}

RebarBar bar(int32_t floor, int32_t key, int32_t owner, int32_t count = 1)
{
    RebarBar b;
    b.floorId = b.reportFloorId = floor;
    b.keyCode = key;
    b.ownerId = owner;
    b.count = count;
    b.barNum = "N" + QByteArray::number(floor) + "." + QByteArray::number(key);
    b.barNumIndex = key;
    b.diameterId = 4;
    b.diameterName = "C12";
    b.diameter = 12;
    b.barLevel = 3;
    b.barLB = 5;
    b.singleLength = 2500;
    b.params = "L=2500";
    b.expr = "2500";
    return b;
}

RebarEntity entity(int32_t floor, int32_t id, const char *name)
{
    RebarEntity e;
    e.floorId = floor;
    e.entityId = id;
    e.name = kgbk::encode(QString::fromUtf8(name));
    e.value3 = id * 10;
    e.typeName = "KZ";
    e.typeIndex = 2;
    e.count = 4;
    e.floorIndex = floor;
    e.stdFloorCount = 1;
    e.sumInfo = "S";
    e.detailType = "D";
    e.text14 = "T";
    return e;
}

RebarAnchor anchor(int32_t floor, int32_t key, int32_t owner, double diameter, int32_t floorRecord)
{
    RebarAnchor a;
    a.floorId = floor;
    a.keyCode = key;
    a.entityId = owner;
    a.diameter = diameter;
    a.floorRecordId = floorRecord;
    a.value4 = 4;
    a.value9 = 9;
    a.value10 = 10;
    a.value11 = 11.5;
    a.value12 = 12;
    return a;
}

struct Rebar {
    Library library{kadaptertest::rebarPath()};
    TGetKRBQtyRecords get = library.symbol<TGetKRBQtyRecords>("GetKRBQtyRecords");

    std::string run(const QByteArray &store, IKTBTable *floors, int32_t merge, TKRBTotalDetailRecord &result) const
    {
        QByteArray bytes = store;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        return errorOf([&] { get(&result, &in, nullptr, floors, merge); });
    }
};

std::vector<std::string> barNums(const TKRBTotalDetailRecord &result)
{
    std::vector<std::string> out;
    for (const TKRBBarQtyDetailRecord &r : result.Bars)
        out.push_back(r.BarNum);
    return out;
}

} // namespace

TEST(KRBAdapter, BarRowsFollowTheFloorTableAndJoinTheirEntityAndFloor)
{
    Rebar rebar;
    ASSERT_NE(rebar.get, nullptr) << dlerror();
    // Floors 2 and 1 in table order; floor 9 has bars but is not in the table.
    FloorTable floors({{2, QString::fromUtf8("二层"), 2}, {1, QString::fromUtf8("首层"), 1}});
    ASSERT_NE(floors.table(), nullptr);
    RebarBar crossFloor = bar(1, 3, 100);
    crossFloor.reportFloorId = 2;
    RebarBar noFloor = bar(1, 4, 101);
    noFloor.reportFloorId = 77;
    const QByteArray store = rebarStore(
        {bar(1, 1, 100), bar(1, 2, 999), bar(1, 5, 100), crossFloor, noFloor, bar(2, 1, 200), bar(9, 1, 100)},
        {entity(1, 100, "柱一"), entity(1, 101, "梁"), entity(2, 200, "板")}, {});

    TKRBTotalDetailRecord result;
    ASSERT_EQ(rebar.run(store, floors.table(), 0, result), "");
    EXPECT_TRUE(result.Anchors.empty());
    EXPECT_EQ(barNums(result), (std::vector<std::string>{"N2.1", "N1.1", "N1.2", "N1.3", "N1.4", "N1.5"}));
    ASSERT_EQ(result.Bars.size(), 6u);
    const TKRBBarQtyDetailRecord &first = result.Bars[0];
    EXPECT_EQ(first.EntName, gbk("板"));
    EXPECT_EQ(first.FloorName, gbk("二层"));
    EXPECT_EQ(first.StartFloorNo, 2);
    EXPECT_EQ(first.DiameterName, "C12");
    EXPECT_EQ(first.Diameter, 12);
    EXPECT_EQ(first.BarLevel, 3);
    EXPECT_EQ(first.Params, "L=2500");
    EXPECT_EQ(first.Expr, "2500");
    EXPECT_EQ(first.EntTypeName, "KZ");
    EXPECT_EQ(first.EntTypeIndex, 2);
    EXPECT_EQ(first.EntCount, 4);
    EXPECT_EQ(first.FloorIndex, 2);
    EXPECT_EQ(first.EntText14, "T");
    for (const TKRBBarQtyDetailRecord &r : result.Bars) {
        EXPECT_EQ(r.ReportBarLB, r.BarLB);
        EXPECT_EQ(r.BarLB, 5);
        EXPECT_EQ(r.Visible, 1);
    }
    const TKRBBarQtyDetailRecord &unknownOwner = result.Bars[2];
    EXPECT_EQ(unknownOwner.OwnerID, 999);
    EXPECT_EQ(unknownOwner.EntName, ""); // not the entity of the bar before it
    EXPECT_EQ(unknownOwner.EntCount, 0);
    EXPECT_EQ(result.Bars[3].EntName, gbk("柱一"));
    EXPECT_EQ(result.Bars[3].FloorName, gbk("二层")); // reported on floor 2
    EXPECT_EQ(result.Bars[3].StartFloorNo, 2);
    EXPECT_EQ(result.Bars[4].EntName, gbk("梁"));
    EXPECT_EQ(result.Bars[4].FloorName, "");
    EXPECT_EQ(result.Bars[4].StartFloorNo, 0);
    EXPECT_EQ(result.Bars[5].EntName, gbk("柱一"));
    EXPECT_EQ(result.Bars[5].FloorName, gbk("首层"));

    FloorTable none({});
    TKRBTotalDetailRecord empty;
    empty.Bars.resize(3);
    ASSERT_EQ(rebar.run(store, none.table(), 0, empty), "");
    EXPECT_TRUE(empty.Bars.empty());
    EXPECT_TRUE(empty.Anchors.empty());
}

TEST(KRBAdapter, TheMergeFlagMergesEqualBarsOfAFloor)
{
    Rebar rebar;
    FloorTable floors({{1, "F1", 1}});
    RebarBar joint = bar(1, 4, 100, 8);
    joint.joint = 1;
    const QByteArray store = rebarStore({bar(1, 1, 100, 2), bar(1, 2, 100, 3), joint}, {entity(1, 100, "柱")}, {});
    TKRBTotalDetailRecord merged, plain;
    ASSERT_EQ(rebar.run(store, floors.table(), 1, merged), "");
    ASSERT_EQ(rebar.run(store, floors.table(), 0, plain), "");
    EXPECT_EQ(plain.Bars.size(), 3u);
    ASSERT_EQ(merged.Bars.size(), 2u);
    EXPECT_EQ(merged.Bars[0].BarCount, 5);
    EXPECT_EQ(merged.Bars[0].BarNumIndex, 2);
    EXPECT_EQ(merged.Bars[0].BarNum, gbk("钢筋"));
    EXPECT_EQ(merged.Bars[0].EntName, gbk("柱"));
    EXPECT_EQ(merged.Bars[1].BarCount, 8);
    EXPECT_EQ(merged.Bars[1].BarNum, "N1.4");
}

TEST(KRBAdapter, AnchorRowsTakeTheirFloorByRecordIDAndTheirDiameterFromTheDataService)
{
    Rebar rebar;
    FloorTable floors({{1, QString::fromUtf8("首层"), 1}, {2, QString::fromUtf8("二层"), 2}});
    const int32_t floor2 = floors.ids()[1];
    const QByteArray store = rebarStore({bar(1, 1, 100)}, {entity(1, 100, "柱"), entity(2, 200, "墙")},
                                        {anchor(1, 1, 100, 12.0, floor2), anchor(1, 2, 100, 13.0, 9999),
                                         anchor(2, 1, 200, 25.00001, floors.ids()[0]), anchor(5, 1, 100, 6, floor2)});
    TKRBTotalDetailRecord result;
    ASSERT_EQ(rebar.run(store, floors.table(), 0, result), "");
    ASSERT_EQ(result.Bars.size(), 1u);
    ASSERT_EQ(result.Anchors.size(), 3u); // floor 5 is not in the table
    const TKRBMachineAnchorCollectRecord &a = result.Anchors[0];
    EXPECT_EQ(a.FloorName, gbk("二层"));
    EXPECT_EQ(a.DiameterID, 4);
    EXPECT_EQ(a.DiameterName, gbk("Φ12"));
    EXPECT_EQ(a.Diameter, 12.0);
    EXPECT_EQ(a.FloorIndex, 1);
    EXPECT_EQ(a.Entity3, 1000);
    EXPECT_EQ(a.EntTypeName, "KZ");
    EXPECT_EQ(a.EntTypeIndex, 2);
    EXPECT_EQ(a.StdFloorCount, 1);
    EXPECT_EQ(a.Anchor4, 4);
    EXPECT_EQ(a.Anchor9, 9);
    EXPECT_EQ(a.Anchor10, 10);
    EXPECT_EQ(a.Anchor11, 11.5);
    EXPECT_EQ(a.Anchor12, 12);
    EXPECT_EQ(result.Anchors[1].DiameterID, -1);
    EXPECT_EQ(result.Anchors[1].DiameterName, "");
    EXPECT_EQ(result.Anchors[1].FloorName, "");
    EXPECT_EQ(result.Anchors[2].DiameterID, 10);
    EXPECT_EQ(result.Anchors[2].FloorName, gbk("首层"));
    EXPECT_EQ(result.Anchors[2].Entity3, 2000);
}

TEST(KRBAdapter, WithoutItsDataServiceOnlyAStoreWithoutAnchorsIsRead)
{
    // A data folder without the bar-information database.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "KTBSuite", "KRBAdapter");
    settings.setValue("KRBAdapter/DataFolder", ktest::tempDir() + "/nothing-here");
    settings.sync();
    Rebar rebar;
    FloorTable floors({{1, "F1", 1}});
    TKRBTotalDetailRecord result;
    EXPECT_EQ(rebar.run(rebarStore({bar(1, 1, 100)}, {}, {}), floors.table(), 0, result), "");
    EXPECT_EQ(result.Bars.size(), 1u);

    result.Anchors.resize(2);
    result.Bars.clear();
    EXPECT_EQ(rebar.run(rebarStore({bar(1, 1, 100), bar(1, 2, 100)}, {}, {anchor(1, 1, 100, 12, 1)}), floors.table(), 0,
                        result),
              "OLE error 80030002");
    EXPECT_EQ(result.Bars.size(), 2u);   // the bar rows are stored already
    EXPECT_EQ(result.Anchors.size(), 2u); // the anchor rows stay as they were
    settings.remove("KRBAdapter/DataFolder");
}

TEST(KRBAdapter, AStoreItCannotOpenRaisesAndLeavesTheResult)
{
    Rebar rebar;
    FloorTable floors({{1, "F1", 1}});
    QByteArray wrongMagic = rebarStore({bar(1, 1, 100)}, {}, {});
    wrongMagic[3] = 'x';
    const struct {
        const char *label;
        QByteArray store;
        std::string error;
    } cases[] = {
        {"civil part", civilPart({}, true), "全局数据大小错误"},
        {"wrong magic", wrongMagic, "数据库文件版本错误"},
        {"empty", QByteArray(), "数据库文件版本错误"},
    };
    for (const auto &c : cases) {
        TKRBTotalDetailRecord result;
        result.Bars.resize(1);
        EXPECT_EQ(rebar.run(c.store, floors.table(), 0, result), c.error) << c.label;
        EXPECT_EQ(result.Bars.size(), 1u) << c.label;
    }
}

} // namespace krbadapter_test
