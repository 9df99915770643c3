#include "kwebservicestandin.h"
#include "kwstestclient.h"

#include "global/kglobalfuncs.h"
#include "storage/kmxdatastorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_upload_test {

namespace {

class StandinUploadDecoding : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwstest::ensureApplication();
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    }

    KWebServiceStandin standin;
};

QJsonObject element(const QString &project, const QString &code, double value)
{
    return QJsonObject{{"mciprojpbselementid", code + "-id"}, {"mcisingleprojid", project}, {"pbselementcode", code},
                       {"pbselementname", "基础 & 主体 100%"}, {"unitindex", value}};
}

// The match-result upload: four tables, the measure items under the job uuid.
QJsonArray matchTables(const QString &project)
{
    return QJsonArray{
        QJsonObject{{"tbname", "tb_mcisingleproj"}, {"data", QJsonArray{QJsonObject{{"mcisingleprojid", project}, {"name", "一号楼"}}}}},
        QJsonObject{{"tbname", "tb_mciprojpbselement"},
                    {"data", QJsonArray{element(project, "01", 1.5), element(project, "02", 2.5)}}},
        QJsonObject{{"tbname", "kmxbqindex"}, {"data", QJsonArray()}},
        QJsonObject{{"tbname", "kmxcsxmitem"}, {"data", QJsonArray{QJsonObject{{"itemid", "i1"}, {"projid", "job-uuid"}}}}},
    };
}

} // namespace

TEST_F(StandinUploadDecoding, ZlibUploadArrivesDecodedUnderItsProject)
{
    const QByteArray json = QJsonDocument(matchTables("p1")).toJson(QJsonDocument::Compact);
    const kwstest::Reply reply = kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do", kwstest::zlibCompress(json));
    ASSERT_EQ(reply.status, 200) << reply.body.constData();

    const auto uploads = standin.uploads("p1");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].encoding, QString("zlib"));
    EXPECT_EQ(uploads[0].document.toJson(QJsonDocument::Compact), json);
    const auto elements = standin.rows("p1", "tb_mciprojpbselement");
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements[1].row.value("pbselementcode").toString(), QString("02"));
    EXPECT_EQ(standin.rows("p1").size(), 3);
    // The measure items carry the job uuid, so the upload is found under it as well.
    EXPECT_EQ(standin.rows("job-uuid").size(), 1);
    EXPECT_TRUE(standin.uploads("p2").isEmpty());
    EXPECT_EQ(standin.requests("api/ndb!insertZlibObjs.do")[0].body.kind, KWsDecodedBody::Kind::Zlib);
}

TEST_F(StandinUploadDecoding, ZipDataOfTheProcessWideServicesInflates)
{
    const QByteArray json = QJsonDocument(matchTables("p3")).toJson(QJsonDocument::Compact);
    ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do", zipData(json)).status, 200);
    const auto uploads = standin.uploads("p3");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].document.toJson(QJsonDocument::Compact), json);
}

TEST_F(StandinUploadDecoding, ZipFromTheExtractionLibraryKeepsItsGbkEntryName)
{
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    storage->SetServerUrl(standin.productUrl().toLatin1());
    storage->SetRequestTimeout(5000);
    const QJsonArray tables{
        QJsonObject{{"tbname", "tb_projqtyelement"},
                    {"data", QJsonArray{QJsonObject{{"qtyprojid", "q1"}, {"qtyelementname", "钢筋"}, {"measurevalue", 12.5}}}}},
        QJsonValue(),
        QJsonObject{{"tbname", "tb_qtyproj"}, {"data", QJsonArray{QJsonObject{{"qtyprojid", "q1"}, {"description", "地下室"}}}}},
    };
    ASSERT_TRUE(storage->PostObjects(tables));
    TKMXDataStorage::FreeInstance();

    const auto records = standin.requests("api/ndb!insertObjs.do");
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].rawPath, QByteArray("/kmx/api/ndb!insertObjs.do"));
    EXPECT_EQ(records[0].body.zipEntryNameBytes, QByteArray("\xA3\xBD^0^\xA3\xBD"));
    const auto uploads = standin.uploads("q1");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].encoding, QString("zip"));
    EXPECT_EQ(uploads[0].zipEntryName, QString::fromUtf8("＝^0^＝"));
    EXPECT_EQ(uploads[0].document.array(), tables);
    EXPECT_EQ(standin.rows("q1", "tb_projqtyelement")[0].row.value("qtyelementname").toString(), QString::fromUtf8("钢筋"));
}

TEST_F(StandinUploadDecoding, UpdateContentRawAndPercentEncoded)
{
    // A project object with its element table, texts holding '&', '%' and '='.
    const QJsonObject project{{"mcisingleprojid", "p7"}, {"name", "A&B=C 100%"},
                              {"pbsarray", QJsonObject{{"TableName", "tb_mciprojpbselement"},
                                                       {"Data", QJsonArray{element("p7", "01", 3.0)}}}}};
    const QByteArray json = QJsonDocument(QJsonObject{{"Data", QJsonArray{project}}}).toJson(QJsonDocument::Compact);
    const QString url = standin.productUrl() + "api/ndb!insertSingleProj.do?";
    const QByteArray bodies[] = {"UpdateContent=" + json, "UpdateContent=" + json.toPercentEncoding()};
    for (const QByteArray &body : bodies) {
        standin.clearUploads();
        const kwstest::Reply reply = kwstest::post(url, body);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value("result").toString(), QString("success"));
        const auto uploads = standin.uploads("p7");
        ASSERT_EQ(uploads.size(), 1) << body.left(40).constData();
        EXPECT_EQ(uploads[0].encoding, QString("form"));
        EXPECT_EQ(uploads[0].document.toJson(QJsonDocument::Compact), json);
        const auto elements = standin.rows("p7", "tb_mciprojpbselement");
        ASSERT_EQ(elements.size(), 1);
        EXPECT_EQ(elements[0].row.value("pbselementname").toString(), QString::fromUtf8("基础 & 主体 100%"));
    }
    EXPECT_FALSE(standin.requests("api/ndb!insertSingleProj.do")[0].body.jsonWasEncoded);
    EXPECT_TRUE(standin.requests("api/ndb!insertSingleProj.do")[1].body.jsonWasEncoded);
}

TEST_F(StandinUploadDecoding, BodiesThatDoNotDecodeGet400AndAreNotKept)
{
    const QByteArray json = QJsonDocument(matchTables("p9")).toJson(QJsonDocument::Compact);
    QByteArray truncated = kwstest::zlibCompress(json);
    truncated.chop(8);
    QByteArray corrupt = kwstest::zlibCompress(json);
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x5A);
    kwstest::ZipEntry twoNames;
    twoNames.name = "a.json";
    twoNames.data = json;
    QByteArray wrongCrc = kwstest::zipArchive(twoNames);
    wrongCrc[14] = char(wrongCrc[14] ^ 1);  // the local header's checksum...
    const int cd = wrongCrc.indexOf(QByteArray("PK\x01\x02", 4));
    wrongCrc[cd + 16] = char(wrongCrc[cd + 16] ^ 1);  // ...and the directory's
    kwstest::ZipEntry lying = twoNames;
    lying.declaredCompressed = 1 << 20;

    const struct {
        const char *what;
        const char *path;
        QByteArray body;
    } cases[] = {
        {"plain JSON where zlib is expected", "api/ndb!insertZlibObjs.do", json},
        {"truncated zlib", "api/ndb!insertZlibObjs.do", truncated},
        {"corrupt zlib", "api/ndb!insertZlibObjs.do", corrupt},
        {"zlib of text that is no JSON", "api/ndb!insertZlibObjs.do", kwstest::zlibCompress("mcisingleprojid=p9")},
        {"empty body", "api/ndb!insertZlibObjs.do", QByteArray()},
        {"zlib where a zip is expected", "api/ndb!insertObjs.do", kwstest::zlibCompress(json)},
        {"zip with a wrong checksum", "api/ndb!insertObjs.do", wrongCrc},
        {"zip whose entry runs past its end", "api/ndb!insertObjs.do", kwstest::zipArchive(lying)},
        {"UpdateContent that is no JSON", "api/ndb!insertSingleProj.do", "UpdateContent=%7Bmcisingleprojid"},
    };
    for (const auto &c : cases) {
        const kwstest::Reply reply = kwstest::post(standin.productUrl() + c.path, c.body);
        EXPECT_EQ(reply.status, 400) << c.what;
        EXPECT_TRUE(QJsonDocument::fromJson(reply.body).object().value("error").toString().startsWith("body does not decode"))
            << c.what << ": " << reply.body.constData();
        EXPECT_EQ(standin.requests().last().body.kind, KWsDecodedBody::Kind::Undecodable) << c.what;
    }
    EXPECT_TRUE(standin.projectIds().isEmpty());
}

TEST_F(StandinUploadDecoding, ZipDeclaringHugeEntriesIsRefusedWithoutLargeAllocation)
{
    kwstest::ZipEntry entry;
    entry.name = "\xA3\xBD^0^\xA3\xBD";
    entry.data = QByteArray(1000, 'x');
    const long before = kwstest::peakRssKb();
    const struct {
        const char *what;
        qint64 declared;
    } cases[] = {
        {"4 GiB", 0xFFFFFFF0LL},
        {"zip64 marker", 0xFFFFFFFFLL},
        {"200 MiB from a few bytes", 200LL << 20},
    };
    for (const auto &c : cases) {
        entry.declaredSize = c.declared;
        const kwstest::Reply reply = kwstest::post(standin.productUrl() + "api/ndb!insertObjs.do?", kwstest::zipArchive(entry));
        EXPECT_EQ(reply.status, 400) << c.what;
        const QString error = standin.requests().last().body.error;
        EXPECT_TRUE(error.contains("declared") || error.contains("zip64")) << c.what << ": " << error.toStdString();
    }
    EXPECT_LT(kwstest::peakRssKb() - before, 100 * 1024);

    // A deflate bomb within its declared size stops at the inflate cap.
    KWebServiceStandin::Options options;
    options.decodeLimits.maxInflatedBytes = 1 << 20;
    KWebServiceStandin small(options);
    ASSERT_TRUE(small.start());
    const QByteArray bomb = kwstest::zlibCompress(QByteArray(8 << 20, '['));
    EXPECT_EQ(kwstest::post(small.productUrl() + "api/ndb!insertZlibObjs.do", bomb).status, 400);
    EXPECT_TRUE(small.requests().last().body.error.contains("cap")) << small.requests().last().body.error.toStdString();
}

} // namespace standin_upload_test
