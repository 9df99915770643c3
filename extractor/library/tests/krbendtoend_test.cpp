// A rebar extraction through the library's exports: the generated rebar package, the real
// engine and adapter, the service's definitions and the upload at the web-service stand-in.
#include "kmxlibraryexports.h"
#include "kmxreportreceiver.h"
#include "kwebservicestandin.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <iterator>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbendtoend_test {

namespace {

QCoreApplication &rebarApp()
{
    static QTemporaryDir runtime;
    return ktest::application<QCoreApplication>(
        "extractor_library_tests", [] { qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8()); });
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
                             R"(","name":"rebar e2e","floorarea":3600.5,"underarea":1800.25,"categorycode":"0102",)"
                             R"("floor":[{"ID":1,"area":"1800.25"},{"ID":2,"area":"1800.25"}],)"
                             R"("tenantid":"t 1","version":"9","autosave":true})";
    if (!mx.StartExtractor(facts.constData()))
        return {};
    KMXReportReceiver::spinUntil([&] { return !window.finals().isEmpty(); }, ktest::kEventWaitMs);
    KMXReportReceiver::spin(100); // no time bound: shows that no second final report follows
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
    EXPECT_EQ(info.value("floorarea").toDouble(), 3600.5);
    EXPECT_GT(info.value("abovegroundfloorcount").toInt() + info.value("belowgroundfloorcount").toInt(), 0);
    // The indices, by hand from the sample's bars (count * single weight, no wastage) and the
    // service's definitions: per floor 柱 720*23.118 + 6000*1.234 (foundation) or 600*23.118 +
    // 5000*1.234 (ground), 梁 1500*14.796 + 9000*0.79 or 1300*14.796 + 8000*0.79, 板 3000*5.328 +
    // 4000*3.702 or 2600*5.328 + 3000*3.702; the floors hold 1800.25 m2 each, the project 3600.5.
    // A unit index is the weight over the area at four decimals, a share the weight over its parent's.
    struct Expected {
        int model;
        const char *code;
        const char *name;
        double weight;
        double index;
        double share;
    };
    const Expected expected[] = {
        {1, "001001", "柱钢筋", 44089.76, 12.2455, 0},   // 24048.96 + 20040.8
        {1, "001002", "梁钢筋", 54858.8, 15.2364, 0},    // 29304 + 25554.8
        {1, "001003", "板钢筋", 55750.8, 15.4842, 0},    // 30792 + 24958.8
        {1, "001", "钢筋总量", 154699.36, 42.9661, 0},   // the three kinds
        {2, "001001", "首层", 70554.4, 39.1914, 0},      // the floors by elevation, highest first
        {2, "001001001", "柱钢筋", 20040.8, 11.1322, 0}, // over the floor's own area
        {2, "001001002", "梁钢筋", 25554.8, 14.1951, 0},
        {2, "001001003", "板钢筋", 24958.8, 13.8641, 0},
        {2, "001002", "基础层", 84144.96, 46.7407, 0},
        {2, "001002001", "柱钢筋", 24048.96, 13.3587, 0},
        {2, "001002002", "梁钢筋", 29304, 16.2777, 0},
        {2, "001002003", "板钢筋", 30792, 17.1043, 0},
        {2, "001", "钢筋总量", 154699.36, 42.9661, 0},
        {3, "001", "钢筋总量", 154699.36, 42.9661, 0},
        {3, "001001", "柱钢筋", 44089.76, 12.2455, 0.285},  // 44089.76 / 154699.36
        {3, "001002", "梁钢筋", 54858.8, 15.2364, 0.3546},
        {3, "001003", "板钢筋", 55750.8, 15.4842, 0.3604},
        {4, "001", "8", 13430, 3.73, 0},            // 9000*0.79 + 8000*0.79
        {4, "002", "10", 39488, 10.9674, 0},        // 柱 and 板 bars of 10 on both floors
        {4, "003", "12", 29836.8, 8.2868, 0},       // 3000*5.328 + 2600*5.328
        {4, "004", "20", 41428.8, 11.5064, 0},      // 1500*14.796 + 1300*14.796
        {4, "005", "25", 30515.76, 8.4754, 0},      // 720*23.118 + 600*23.118
        // Joints: one on each 25 mm column bar and each 20 mm beam bar, counted per kind.
        {5, "001", "柱钢筋接头", 1320, 0.3666, 0},  // 720 + 600; 1320 / 3600.5 = 0.36662
        {5, "002", "梁钢筋接头", 2800, 0.7777, 0},  // 1500 + 1300; 2800 / 3600.5 = 0.77767
    };
    // The rows come in each calculator's table order, not the definitions' one: found by model and code.
    const QJsonArray elements = doc.at(2).toObject().value("data").toArray();
    ASSERT_EQ(elements.size(), int(std::size(expected)));
    QHash<QString, QJsonObject> byCode;
    for (const QJsonValue &v : elements)
        byCode.insert(QString::number(v.toObject().value("modelid").toInt()) + '/' + v.toObject().value("elementcode").toString(),
                      v.toObject());
    double diameters = 0;
    for (const Expected &x : expected) {
        const QString key = QString::number(x.model) + '/' + QLatin1String(x.code);
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(byCode.contains(key));
        const QJsonObject e = byCode.value(key);
        EXPECT_EQ(e.value("elementname").toString().toStdString(), x.name);
        // The amount's kg (or joints) over the area's m2.
        EXPECT_EQ(e.value("unit").toString().toStdString(), x.model == 5 ? "个/m2" : "kg/m2");
        EXPECT_NEAR(e.value("measurevalue").toDouble(), x.weight, 1e-6);
        EXPECT_NEAR(e.value("unitindex").toDouble(), x.index, 1e-9);
        EXPECT_NEAR(e.value("percent").toDouble(), x.share, 1e-9);
        if (x.model == 4)
            diameters += e.value("measurevalue").toDouble();
    }
    EXPECT_NEAR(diameters, 154699.36, 1e-6); // the diameter groups sum to the total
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
