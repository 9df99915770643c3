// A rebar extraction through the library's exports: the generated rebar package, the real
// engine and adapter, the service's definitions and the upload at the web-service stand-in.
#include "kmxlibraryexports.h"
#include "kmxreportreceiver.h"
#include "kwebservicestandin.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbendtoend_test {

namespace {

QCoreApplication &rebarApp()
{
    static int argc = 1;
    static char arg0[] = "extractor_library_tests";
    static char *argv[] = {arg0, nullptr};
    static QTemporaryDir runtime;
    static QCoreApplication *a = [] {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        return new QCoreApplication(argc, argv);
    }();
    return *a;
}

// Checks the package, then extracts it with the confirmed facts; the final reports.
QList<int> extract(KMXLibraryExports &mx, KMXReportReceiver &window, const QByteArray &url, const char *id)
{
    const QByteArray title = window.title().toLatin1();
    const QByteArray path = KMX_FIXTURES "/project.KRB";
    if (!mx.ProjectCheck(title.constData(), url.constData(), id, "KRB", path.constData()) || !window.waitFor(5215))
        return {};
    window.clear();
    const QByteArray facts = QByteArray(R"({"projid":")") + id +
                             R"(","name":"rebar e2e","floorarea":1800.25,"underarea":300,"categorycode":"0102",)"
                             R"("tenantid":"t 1","version":"9","autosave":true})";
    if (!mx.StartExtractor(facts.constData()))
        return {};
    KMXReportReceiver::spinUntil([&] { return !window.finals().isEmpty(); }, 60000);
    KMXReportReceiver::spin(100);
    return window.finals();
}

} // namespace

TEST(ExtractorRebarEndToEnd, ExtractsComputesAndUploadsTheThreeTables)
{
    rebarApp();
    KWebServiceStandin service;
    ASSERT_TRUE(service.start());
    KMXLibraryExports mx;
    ASSERT_TRUE(mx.load());
    KMXReportReceiver window(QStringLiteral("KMXRebarEndToEnd-%1").arg(QCoreApplication::applicationPid()));
    mx.InitializeData();
    const QByteArray url = service.productUrl().toUtf8();

    EXPECT_EQ(extract(mx, window, url, "e2e-r"), QList<int>({5217}));
    if (!window.reports().isEmpty())
        EXPECT_EQ(window.reports().last().json, (QJsonObject{{"projid", "e2e-r"}}))
            << QJsonDocument(window.reports().last().json).toJson().constData();
    EXPECT_EQ(service.requests("krb/krb-proj!krbModelData.do").size(), 1);
    EXPECT_EQ(service.requests("krb/krb-proj!krbElementData.do").size(), 1);
    const auto uploads = service.uploads("e2e-r");
    ASSERT_FALSE(uploads.isEmpty());
    const QJsonArray doc = uploads.last().document.array();
    ASSERT_EQ(doc.size(), 3);
    EXPECT_EQ(doc.at(0).toObject().value("tbname"), "KRBProj");
    const QJsonObject project = doc.at(0).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(project.value("name"), "rebar e2e");
    EXPECT_EQ(project.value("projstatus").toInt(), 2);
    const QJsonObject info = doc.at(1).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(info.value("categorycode1"), "010");
    EXPECT_EQ(info.value("floorarea").toDouble(), 1800.25);
    EXPECT_GT(info.value("abovegroundfloorcount").toInt() + info.value("belowgroundfloorcount").toInt(), 0);
    const QJsonArray elements = doc.at(2).toObject().value("data").toArray();
    ASSERT_FALSE(elements.isEmpty());
    bool total = false;
    for (const QJsonValue &v : elements) {
        const QJsonObject e = v.toObject();
        EXPECT_NE(e.value("measurevalue").toDouble(), 0);
        total |= e.value("modelid").toInt() == 2 && e.value("elementcode") == "001";
    }
    EXPECT_TRUE(total); // the floor calculator's total item
    const auto updates = service.requests("krb/krb-proj!updateSection.do");
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.first().queryValue("tenantid"), "t 1");

    // A refused post ends the task with error 3.
    service.clearRequests();
    service.scriptFault("api/ndb!insertObjs.do", KWsFault::Http500);
    EXPECT_EQ(extract(mx, window, url, "e2e-r2"), QList<int>({5213}));
    EXPECT_EQ(window.reports().last().json.value("errorid").toInt(), 3);
    EXPECT_EQ(service.requests("krb/krb-proj!updateSection.do").size(), 1);

    // No definitions from the service: error 3, and the element request is not sent.
    service.clearRequests();
    ASSERT_TRUE(service.addReply(QJsonObject{{"path", "krb/krb-proj!krbModelData.do"}, {"body", QJsonArray()}}));
    EXPECT_EQ(extract(mx, window, url, "e2e-r3"), QList<int>({5213}));
    EXPECT_EQ(window.reports().last().json.value("errorid").toInt(), 3);
    EXPECT_TRUE(service.requests("krb/krb-proj!krbElementData.do").isEmpty());
    EXPECT_TRUE(service.uploads("e2e-r3").isEmpty());
    mx.UnInitilizeData();
    service.stop();
}

} // namespace krbendtoend_test
