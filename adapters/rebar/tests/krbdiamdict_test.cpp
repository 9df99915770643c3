// The diameter dictionary, its data sets, the library loader and the data-folder setting.
#include "comloader.h"
#include "kqtyerrors.h"
#include "krbclientdataset.h"
#include "krbdiamdict.h"
#include "krbsysdatasvr.h"
#include <QDir>
#include <QSettings>
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbdiamdict_test {

namespace {

// Builds what LoadFromPacket expects: a map with the field names and a list of rows. Each row is
// wrapped in a QVariant so that it stays one element; appended bare, its values would run into one
// flat list.
QVariant packet(const QStringList &fields, const QList<QVariantList> &rows)
{
    QVariantList list;
    for (const QVariantList &row : rows)
        list << QVariant(row);
    QVariantMap map;
    map.insert("fields", fields);
    map.insert("rows", list);
    return map;
}

// An empty answer means that nothing was raised. Other exception types pass through and fail the
// test.
std::string errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EQtyAdapterError &e) {
        return e.message();
    }
    return std::string();
}

// A dictionary of four diameters. The IDs 1, 2, 3 and 7 leave a gap, so that a mix-up of index and
// ID shows.
struct Dicts {
    TKRBClientDataSet diameters, grades;
    std::unique_ptr<TKRBDiamDicts> dicts;
    Dicts()
    {
        diameters.LoadFromPacket(packet({"DiamID", "Diameter", "Description"},
                                        {{1, 6.0, QString::fromUtf8("Φ6")},
                                         {2, 12.0, QString::fromUtf8("Φ12")},
                                         {3, 0.00005, "tiny"},
                                         {7, 28.0, "HRB28"}}));
        // For diameter 2 the grades 32, 40 and -1 have no bit in a 32-bit mask and must leave no
        // trace; 31 is the highest that fits.
        grades.LoadFromPacket(packet({"DiamID", "BarLevel"}, {{2, 1}, {2, 3}, {2, 31}, {2, 32}, {2, 40}, {2, -1}, {7, 0}}));
        dicts.reset(new TKRBDiamDicts(&diameters, &grades));
    }
};

} // namespace

TEST(KRBDiamDict, GradeMasksFromTheGradeRowsOfEachDiameter)
{
    Dicts d;
    ASSERT_EQ(d.dicts->Count(), 4);
    // Diameter 2 gets 2 + 8 + 2^31, which is 0x8000000A. Grade 0 of diameter 7 sets the lowest
    // bit, and diameters without grade rows get 0.
    const struct {
        int32_t id;
        uint32_t mask;
    } cases[] = {{1, 0}, {2, (1u << 1) | (1u << 3) | (1u << 31)}, {3, 0}, {7, 1}};
    for (const auto &c : cases) {
        ASSERT_NE(d.dicts->ItemByID(c.id), nullptr) << c.id;
        EXPECT_EQ(d.dicts->ItemByID(c.id)->GradeMask(), c.mask) << c.id;
    }
    // An unknown ID answers null, while an index out of range raises.
    EXPECT_EQ(d.dicts->ItemByID(4), nullptr);
    EXPECT_EQ(d.grades.RecordCount(), 7); // the filter is gone again
    // Items keep the row order of the packet, so the fourth row is index 3.
    EXPECT_EQ(d.dicts->ItemByIndex(3)->DiamID(), 7);
    EXPECT_EQ(errorOf([&] { d.dicts->ItemByIndex(4); }), "Assertion failed: index >= 0 && index < Count()");
    // Owned by the dictionary: references are not counted.
    EXPECT_EQ(d.dicts->AddRef(), ULONG(-1));
    EXPECT_EQ(d.dicts->Release(), ULONG(-1));
    void *out = nullptr;
    EXPECT_EQ(d.dicts->ItemByIndex(0)->QueryInterface(IID_IKRBDiamDict, &out), S_OK);
    // The dictionary does not answer to the interface of its items.
    EXPECT_EQ(d.dicts->QueryInterface(IID_IKRBDiamDict, &out), E_NOINTERFACE);
}

TEST(KRBDiamDict, DiametersMatchWithinARelativeTenThousandthAndDescriptionsIgnoreCase)
{
    Dicts d;
    // At 12 the tolerance is about 0.0012, so 12.0009 matches and 12.002 does not. For the stored
    // 0.00005 a purely relative bound would be 5e-9, yet 0 and 0.00014 are expected to match and
    // 0.0002 is not: near zero the bound stops shrinking. The sign counts.
    const struct {
        float diameter;
        int32_t id;
    } diameters[] = {{12.0f, 2}, {12.0009f, 2}, {11.9991f, 2}, {12.002f, -1}, {6.0f, 1},
                     {0.0f, 3},  {0.00014f, 3}, {0.0002f, -1},  {13.0f, -1}, {-12.0f, -1}};
    for (const auto &c : diameters)
        EXPECT_EQ(d.dicts->IDByDiameter(c.diameter), c.id) << c.diameter;
    // A trailing space is not trimmed. The literal is split after the escape, because the digits
    // of "12" would otherwise be read as part of the hexadecimal number.
    const struct {
        const char *text;
        int32_t id;
    } descriptions[] = {{"hrb28", 7}, {"HRB28", 7}, {"Hrb28 ", -1}, {"\xCE\xA6" "12", 2}, {"", -1}};
    for (const auto &c : descriptions)
        EXPECT_EQ(d.dicts->IDByDescription(QString::fromUtf8(c.text)), c.id) << c.text;
}

TEST(KRBDiamDict, DataSetsRefuseMalformedPacketsAndFilterByEquality)
{
    TKRBClientDataSet set;
    EXPECT_EQ(errorOf([&] { set.LoadFromPacket(QVariant()); }), "数据包没有字段");
    EXPECT_EQ(errorOf([&] { set.LoadFromPacket(packet({"A", "B"}, {{1}})); }), "数据包的记录与字段数不符");
    // Neither failed load may leave the set active.
    EXPECT_FALSE(set.Active());
    // The IDs 1 and 10 show that the filter compares whole values and not beginnings.
    set.LoadFromPacket(packet({"DiamID", "BarLevel"}, {{1, 2}, {10, 3}, {1, 4}}));
    set.SetFilter("DiamID = 1");
    ASSERT_EQ(set.RecordCount(), 2);
    // Rows are counted within the filter, so row 1 is the third one loaded. Field names are found
    // regardless of letter case.
    EXPECT_EQ(set.Value(1, "barlevel").toInt(), 4);
    EXPECT_EQ(errorOf([&] { set.Value(0, "Other"); }), "字段 Other 不存在");
    EXPECT_EQ(errorOf([&] { set.SetFilter("Other = 1"); }), "过滤条件 Other = 1 无效");
    TKRBClientDataSet inactive;
    // The other set is active but has no "Diameter" field, so this message also shows that the
    // check comes before any row is read.
    EXPECT_EQ(errorOf([&] { TKRBDiamDicts dicts(&set, &inactive); }), "Assertion failed: grades != nullptr && grades->Active()");
}

// A missing file and a library lacking the export are reported with the same message.
TEST(KRBDiamDict, TheLoaderNamesALibraryItCannotUse)
{
    const QString missing = QDir::tempPath() + "/no-such-folder/libKRBDataSvr.so";
    EXPECT_EQ(errorOf([&] { TComObjectLoader loader(missing); }),
              QString::fromUtf8("加载 %1 发生异常，找不到函数入口点").arg(missing).toStdString());
    // A library without the class-object export.
    const QString withoutExport = QString(KQTY_BIN_DIR) + "/KVQAdapter/KVQ9/libKVQAdapter66468.so";
    EXPECT_EQ(errorOf([&] { TComObjectLoader loader(withoutExport); }),
              QString::fromUtf8("加载 %1 发生异常，找不到函数入口点").arg(withoutExport).toStdString());
}

TEST(KRBDiamDict, FactoryOperationsRaiseTheResultCodeOfAMissingClass)
{
    TKRBNoRegDataSvrFactory *factory = new TKRBNoRegDataSvrFactory(QString(KQTY_BIN_DIR) + "/libKRBDataSvr.so");
    int32_t code = 0;
    try {
        // The library does not offer this class; 80040111 is the COM code for a class that is not
        // available.
        factory->CreateCalcRuleDataSvr();
    } catch (const EQtyAdapterError &e) {
        code = e.code();
        EXPECT_STREQ(e.what(), "OLE error 80040111");
    }
    // Still 0 if nothing was raised. The cast is needed because the code has its top bit set and
    // is negative as an int32.
    EXPECT_EQ(code, int32_t(0x80040111u));
    // A failed creation leaves the factory usable.
    IKRBBarInfoDataSvr *service = factory->CreateBarInfoDataSvr();
    ASSERT_NE(service, nullptr);
    // Released before the factory, whose last release unloads the library holding the service's
    // code.
    service->Release();
    factory->Release();
}

TEST(KRBDiamDict, TheDataFolderIsASettingBesideTheProgramByDefault)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "KTBSuite", "KRBAdapter");
    // A folder left in the user's ini file would hide the default.
    settings.remove("KRBAdapter/DataFolder");
    settings.sync();
    EXPECT_EQ(TKRBSysDataSvr::DataFolder(), TKRBSysDataSvr::ProgramFolder() + "/KRBData/");
    // Stored without the closing slash, which DataFolder has to add.
    settings.setValue("KRBAdapter/DataFolder", "/srv/rebar/data");
    settings.sync();
    EXPECT_EQ(TKRBSysDataSvr::DataFolder(), QString("/srv/rebar/data/"));
    // Leaves no setting behind for later runs.
    settings.remove("KRBAdapter/DataFolder");
}

} // namespace krbdiamdict_test
