// The generated pricing files: good containers pass the zip test and every model in them opens
// through the engine with the tables and rows the later tests rely on; the broken ones exist.
#include "kpricingtest.h"
#include "ktestsupport.h"

#include "global/kglobalfuncs.h"
#include "ktb/ktbhandles.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kfixtures_test {

namespace {

using namespace kpricing;

// Asks the system's unzip program instead of QuaZip, so the archive is judged by a reader other
// than the one unzipFlat uses. The result is its exit code, 0 for an archive without errors, or -1
// when the program cannot be started or is not done within kEventWaitMs.
int unzipTest(const QString &zip)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), zip});
    if (!p.waitForFinished(ktest::kEventWaitMs))
        return -1;
    return p.exitCode();
}

// A table that is not in the model gives -1, which keeps it apart from a table that is there with
// 0 rows. The tests rely on that to state that a table must be absent.
int rows(const KTBModel &model, const char *table)
{
    const KTBTable t = model.findTable(QStringLiteral("BusinessDB"), QString::fromUtf8(table));
    return t.isNull() ? -1 : t.recordCount();
}

// ASSERT_TRUE needs a function returning void, so a failed load is only recorded here and the
// caller goes on with the model as it came out.
KTBModel open(const QString &path)
{
    KTBModel model;
    EXPECT_TRUE(getKTBModel(model, path)) << qPrintable(path);
    return model;
}

TEST(PricingFixturesOpen, GoodContainersPassTheZipTestAndTheirModelsOpen)
{
    kpt::app();
    for (const char *zip : {kSample, kSampleNorm, kSampleSingle, kKind4, kLowerCase})
        EXPECT_EQ(unzipTest(kpt::fixture(zip)), 0) << zip;

    const QString dir = kpt::freshDir(QStringLiteral("fixtures-sample"));
    QStringList names;
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kSample), dir, &names));
    // The list keeps the entry names as stored, folder and order included, while the files land
    // directly in dir. That is why Bid.KTB is opened below without its KTBFiles/ prefix.
    EXPECT_EQ(names, (QStringList{QStringLiteral("KTBFiles/Bid.KTB"), QStringLiteral("KTBFiles/KCE_1003.KTB"),
                                  QStringLiteral("KTBFiles/KCE_1004.KTB")}));

    const KTBModel bid = open(dir + QStringLiteral("Bid.KTB"));
    ASSERT_EQ(rows(bid, "BidNode"), 4);
    const KTBTable nodes = bid.findTable(QStringLiteral("BusinessDB"), QStringLiteral("BidNode"));
    EXPECT_TRUE(nodes.records(0).isNull(QStringLiteral("PID")));
    EXPECT_EQ(int(nodes.records(2).asInt64(QStringLiteral("ID"))), kUnitARecordId);
    EXPECT_EQ(nodes.records(2).asString(QStringLiteral("BidNodeID")), QString::fromUtf8(kUnitANodeId));
    EXPECT_EQ(nodes.records(3).asFloat(QStringLiteral("Amount")), kUnitBAmount);
    EXPECT_EQ(rows(bid, "Option"), 1);

    // Unit A is binary, unit B XML: both open and carry the tables of a unit.
    struct Unit {
        const char *file;
        int bills, titles;
    } units[] = {{"KCE_1003.KTB", 3, 4}, {"KCE_1004.KTB", 2, 3}};
    for (const Unit &u : units) {
        SCOPED_TRACE(u.file);
        const KTBModel unit = open(dir + QString::fromUtf8(u.file));
        EXPECT_EQ(rows(unit, "FBFX:BQItem"), u.bills);
        EXPECT_EQ(rows(unit, "FBFX:BQItemTitle"), u.titles);
        EXPECT_EQ(rows(unit, "CSXM:MeasureItem"), 3);
        EXPECT_EQ(rows(unit, "Resource"), 2);
        EXPECT_EQ(rows(unit, "CSXM:NormItem"), 1);
        EXPECT_EQ(rows(unit, "FBFX:NormItem"), 2);
        EXPECT_EQ(rows(unit, "FBFX:LMMDetail"), 3);
        EXPECT_EQ(rows(unit, "CSXM:LMMDetail"), 1);
        EXPECT_EQ(rows(unit, "Summary"), 2);
        EXPECT_EQ(rows(unit, "TradeSummary"), 1);
        EXPECT_EQ(rows(unit, "ProjectIndexInfo"), 1);
        EXPECT_EQ(rows(unit, "ProjectInfo"), 2);
        // Here -1 means the units of the plain sample must not have this table at all; the norm
        // variant has it with 2 rows.
        EXPECT_EQ(rows(unit, "FBFX:NormItemTitle"), -1);
        const KTBTable trade = unit.findTable(QStringLiteral("BusinessDB"), QStringLiteral("TradeSummary"));
        // SummaryDetail is a column whose cell holds a table of its own, so it is read through its
        // TradeSummary row, not with findTable.
        EXPECT_EQ(trade.records(0).asTable(QStringLiteral("SummaryDetail")).recordCount(), 1);
        const KTBTable info = unit.findTable(QStringLiteral("BusinessDB"), QStringLiteral("ProjectIndexInfo"));
        EXPECT_EQ(info.records(0).asString(QStringLiteral("Index")), QString::fromUtf8(kIndexInfoValue));
    }
    const KTBModel xmlUnit = open(kpt::fixture(kUnitXml));
    EXPECT_EQ(rows(xmlUnit, "FBFX:BQItem"), 2);
}

TEST(PricingFixturesOpen, VariantsCarryTheirOwnTables)
{
    kpt::app();
    const QString norm = kpt::freshDir(QStringLiteral("fixtures-norm"));
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kSampleNorm), norm));
    const KTBModel normA = open(norm + QStringLiteral("KCE_1003.KTB"));
    EXPECT_EQ(rows(normA, "FBFX:NormItemTitle"), 2);
    EXPECT_EQ(normA.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")).records(0).asInt64(QStringLiteral("EstiType")),
              kNormEstiType);

    const QString single = kpt::freshDir(QStringLiteral("fixtures-single"));
    QStringList names;
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kSampleSingle), single, &names));
    EXPECT_EQ(names, QStringList{QStringLiteral("KTBFiles/KCE.KTB")});
    const KTBModel unit = open(single + QStringLiteral("KCE.KTB"));
    EXPECT_EQ(unit.findTable(QStringLiteral("BusinessDB"), QStringLiteral("ProjectAttr"))
                  .locate(QStringLiteral("ProjectAttrID"), 1005)
                  .asString(QStringLiteral("Content")),
              QStringLiteral("1200"));
    EXPECT_EQ(rows(unit, "ProjectInfo"), 3);

    // unzipFlat appends to the list, so without clearing it the name from the single-unit
    // container would still stand first and the comparison would fail.
    names.clear();
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kKind4), kpt::freshDir(QStringLiteral("fixtures-kind4")), &names));
    // All three entries are unpacked here, the nested s/B.KTB too; the processor is expected to
    // take A.KTB and leave out the other two.
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.KTB"), QStringLiteral("CONFIG.KTB"), QStringLiteral("s/B.KTB")}));
    names.clear();
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kLowerCase), kpt::freshDir(QStringLiteral("fixtures-lower")), &names));
    // QStringList::contains is case-sensitive by default, so this holds only for the lower-case
    // spelling.
    EXPECT_TRUE(names.contains(QStringLiteral("KTBFiles/kce_1003.ktb")));
}

TEST(PricingFixturesOpen, BrokenContainersAreAsListed)
{
    kpt::app();
    for (const char *zip : {kNoKtbFiles, kCorruptUnit, kCorruptBid, kMixedEstiType, kNoResource, kEvil, kHuge, kCut,
                            kDuplicate})
        EXPECT_TRUE(QFileInfo(kpt::fixture(zip)).isFile()) << zip;
    // The cut archive must fail unzip's own test as well, whereas kCorruptUnit below still unpacks
    // and fails only when its model is loaded.
    EXPECT_NE(unzipTest(kpt::fixture(kCut)), 0);

    QStringList names;
    // unzipFlat lists a name before it decides whether to write the entry, so names with .. in
    // them appear here although they are not written.
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kEvil), kpt::freshDir(QStringLiteral("fixtures-evil")), &names));
    for (const QString &evil : kEvilNames)
        EXPECT_TRUE(names.contains(evil)) << qPrintable(evil);

    const QString corrupt = kpt::freshDir(QStringLiteral("fixtures-corrupt"));
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kCorruptUnit), corrupt));
    KTBModel model;
    EXPECT_FALSE(getKTBModel(model, corrupt + QStringLiteral("KCE_1003.KTB")));
    // A failed load must leave the model null; the same model is then reused for a path that does
    // not exist.
    EXPECT_TRUE(model.isNull());
    EXPECT_FALSE(getKTBModel(model, corrupt + QStringLiteral("missing.KTB")));

    const QString mixed = kpt::freshDir(QStringLiteral("fixtures-mixed"));
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kMixedEstiType), mixed));
    EXPECT_EQ(open(mixed + QStringLiteral("KCE_1004.KTB"))
                  .findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option"))
                  .records(0)
                  .asInt64(QStringLiteral("EstiType")),
              2);
}

} // namespace

} // namespace kfixtures_test
