// Both kinds of package as the extraction library meets them: generated at build time through
// the engine, the fixture toolkit and the adapters' page-store writer, opened by their file
// managers from the library's own folder with the real engine library and the real adapters.
#include "packages/kmxpackagefiles.h"

#include "kmxpackagefixtures.h"
#include "kwebservicestandin.h"
#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "text/kgbkcodec.h"
#include "vasto/vastofileutils.h"

#include <QFile>
#include <algorithm>
#include <iterator>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxpackagesendtoend_test {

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
    EXPECT_EQ(bars.back().EntName, "B2"); // the ground floor's slab
    // The store's bars in key order are the sample's table: floor, kind, diameter and weight.
    ASSERT_EQ(bars.size(), std::size(kmxpackages::kSampleBars));
    for (size_t i = 0; i < bars.size(); ++i) {
        const kmxpackages::SampleBar &s = kmxpackages::kSampleBars[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(bars[i].FloorID, s.floor);
        EXPECT_EQ(bars[i].EntType, s.kind);
        EXPECT_EQ(bars[i].EntName, kmxpackages::sampleEntityName(s.floor, s.kind).toStdString());
        EXPECT_EQ(bars[i].Diameter, s.diameter);
        EXPECT_EQ(bars[i].BarCount, s.count);
        EXPECT_EQ(bars[i].SingleWeight, s.singleWeight);
    }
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

TEST(ExtractorPackagesEndToEnd, IndexTablesReachTheServiceAsOneEntryOfAsciiJson)
{
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    storage->SetServerUrl(standin.productUrl().toLatin1());
    const QJsonArray tables{
        QJsonObject{{"tbname", "krb_projelement"},
                    {"data", QJsonArray{QJsonObject{{"krbprojid", "P-1"}, {"elementname", "钢筋总量"}, {"unitindex", 42.5}}}}},
        QJsonObject{{"tbname", "krb_proj"}, {"data", QJsonArray{QJsonObject{{"krbprojid", "P-1"}, {"name", "示例"}}}}}};
    ASSERT_TRUE(storage->PostObjects(tables));
    ASSERT_TRUE(standin.waitForRequests("api/ndb!insertObjs.do"));
    const QList<KWsRecordedRequest> posts = standin.requests("api/ndb!insertObjs.do");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].status, 200);
    EXPECT_EQ(posts[0].body.kind, KWsDecodedBody::Kind::Zip);
    EXPECT_EQ(posts[0].body.zipEntryNameBytes, QByteArray("\xA3\xBD\x5E\x30\x5E\xA3\xBD"));
    const QByteArray json = posts[0].body.bytes;
    EXPECT_TRUE(std::all_of(json.begin(), json.end(), [](char c) { return c > 0 && c < 0x7F; }));
    EXPECT_TRUE(json.contains("\\u94a2\\u7b4b")) << json.constData();
    const QList<kws::UploadedRow> rows = standin.rows("P-1", "krb_projelement");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row.value("elementname").toString(), QStringLiteral("钢筋总量"));

    // A refusal of the service is a failed upload.
    standin.scriptFault("api/ndb!insertObjs.do", KWebServiceStandin::Fault::Http500);
    EXPECT_FALSE(storage->PostObjects(tables));
    standin.stop();
    TKMXDataStorage::FreeInstance();
}

} // namespace kmxpackagesendtoend_test
