// Both kinds of package as the extraction library meets them: generated at build time through
// the engine, the fixture toolkit and the adapters' page-store writer, opened by their file
// managers from the library's own folder with the real engine library and the real adapters.
#include "packages/kmxpackagefiles.h"

#include "kmxpackagefixtures.h"
#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "text/kgbkcodec.h"
#include "utils/vastofileutils.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
const QString kPackages = QStringLiteral(KMX_FIXTURES);

int floorCount(IKTBModel *model)
{
    IKTBTable *floors = model ? model->findTable("Business", "Floor") : nullptr;
    if (!floors)
        return -1;
    const int count = floors->recordCount();
    floors->Release();
    return count;
}
} // namespace

TEST(ExtractorPackagesEndToEnd, GeneratedPackagesOpenWithTheRealAdapters)
{
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    ASSERT_EQ(storage->ModuleFolder(), ModuleFolder());
    ASSERT_TRUE(QFile::exists(storage->EngineLibraryPath()));

    TKRBFileManager rebar(kPackages + "/project.KRB");
    ASSERT_TRUE(rebar.Opened());
    ASSERT_TRUE(rebar.RowsFound());
    EXPECT_EQ(floorCount(rebar.ProjectModel()), 2);
    const auto &bars = rebar.Rows().Bars;
    ASSERT_EQ(bars.size(), size_t(2 * kmxpackages::kBarsPerFloor));
    EXPECT_EQ(bars.front().BarNum, kmxpackages::barNumber(1, 0).toStdString());
    EXPECT_EQ(bars.front().FloorName, kgbk::encode(QStringLiteral("基础层")).toStdString());
    EXPECT_EQ(bars.front().StartFloorNo, -1);
    EXPECT_EQ(bars.back().BarNum, kmxpackages::barNumber(2, kmxpackages::kBarsPerFloor - 1).toStdString());
    EXPECT_EQ(bars.back().FloorName, kgbk::encode(QStringLiteral("首层")).toStdString());
    EXPECT_EQ(bars.back().EntName, "KZ2");
    EXPECT_TRUE(rebar.Rows().Anchors.empty());

    // The newer part form is read by the adapter that sorts last; the older one makes it raise,
    // and the adapter before it reads the parts.
    std::vector<std::string> expected;
    for (int part : kmxpackages::kCivilParts) {
        for (int i = 0; i < kmxpackages::kRowsPerPart; ++i)
            expected.push_back(kmxpackages::civilCode(part, i).toStdString());
    }
    for (const char *name : {"/project.KVQ9", "/project_older.KVQ9"}) {
        SCOPED_TRACE(name);
        TKVQFileManager civil(kPackages + name);
        ASSERT_TRUE(civil.Opened());
        EXPECT_EQ(floorCount(civil.ProjectModel()), 2);
        EXPECT_EQ(civil.EntryStreams().Count(), 4);
        std::vector<std::string> codes;
        for (const TKVQQtyRecord &row : civil.QtyRows())
            codes.push_back(row.Code);
        EXPECT_EQ(codes, expected);
        ASSERT_FALSE(civil.QtyRows().empty());
        EXPECT_EQ(civil.QtyRows().back().Value, 5000 + kmxpackages::kRowsPerPart - 1);
    }
}
