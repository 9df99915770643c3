// A civil-works extraction through the library's exports: the generated civil package, the real
// engine and civil adapters, the service's filters, rules and definitions, and the seven tables
// and the examination at the web-service stand-in.
#include "kmxcivilservice.h"
#include "kmxlibraryexports.h"
#include "kmxreportreceiver.h"
#include "kwebservicestandin.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvqendtoend_test {

namespace {

// The directory is static because the runtime path must outlast this call. The lambda can name it
// without a capture for the same reason.
void civilApp()
{
    static QTemporaryDir runtime;
    ktest::application<QCoreApplication>(
        "extractor_library_tests", [] { qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8()); });
}

// Runs the check and then the extraction for one project id, and returns the final message codes
// the window received. An empty list means that a call was refused, that 5215 did not come, or
// that no final came in time, so comparing with a one-code list covers these cases too.
QList<int> extract(KMXLibraryExports &mx, KMXReportReceiver &window, const QByteArray &url, const char *id)
{
    const QByteArray title = window.title().toLatin1();
    const QByteArray path = KMX_FIXTURES "/civil.KVQ9";
    if (!mx.ProjectCheck(title.constData(), url.constData(), id, "KVQ", path.constData()) || !window.waitFor(5215))
        return {};
    // The check's messages are dropped before the extraction starts. Clearing after StartExtractor
    // could lose an early message of the extraction itself.
    window.clear();
    if (!mx.StartExtractor(kmxcivil::facts(id).constData()))
        return {};
    KMXReportReceiver::spinUntil([&] { return !window.finals().isEmpty(); }, ktest::kEventWaitMs);
    KMXReportReceiver::spin(100); // no time bound: shows that no second final report follows
    return window.finals();
}

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

// Two runs share one service, one loaded library and one window. InitializeData comes before the
// first and UnInitilizeData after the second, and each run has its own project id so that the
// first run's uploads can be picked out by id.
TEST(ExtractorCivilEndToEnd, ExtractsComputesUploadsAndExamines)
{
    civilApp();
    KWebServiceStandin service;
    ASSERT_TRUE(service.start());
    KMXLibraryExports mx;
    ASSERT_TRUE(mx.load());
    KMXReportReceiver window(QStringLiteral("KMXCivilEndToEnd-%1").arg(QCoreApplication::applicationPid()));
    mx.InitializeData();
    const QByteArray url = service.productUrl().toUtf8();

    EXPECT_EQ(extract(mx, window, url, "e2e-c"), QList<int>({5217}));
    // The EXPECT above does not stop the test, and last() needs an element, hence the guard.
    if (!window.reports().isEmpty()) {
        EXPECT_EQ(window.reports().last().json, (QJsonObject{{"projid", "e2e-c"}}))
            << QJsonDocument(window.reports().last().json).toJson().constData();
    }
    const auto uploads = service.uploads("e2e-c");
    // ASSERT, because first() below needs an element. A size of 1 also shows that all seven tables
    // travel in one post.
    ASSERT_EQ(uploads.size(), 1);
    const QJsonArray doc = uploads.first().document.array();
    ASSERT_EQ(doc.size(), 7);
    QStringList names;
    // A null table keeps its place in the list as "null", so a failure shows which position was
    // empty.
    for (const QJsonValue &v : doc)
        names << (v.isNull() ? QStringLiteral("null") : v.toObject().value("tbname").toString());
    EXPECT_EQ(names, QStringList({"tb_projqtyelement", "tb_sctqtyelement", "tb_pivottable", "tb_pivottablecell",
                                  "tb_pivotbillcell", "tb_qtyproj", "tb_ownqtyproj"}));
    QStringList summary;
    // Each row becomes one string, so values and row order are compared together. arg(double)
    // writes six significant digits, which hides rounding noise: 0.5 prints as "0.5".
    for (const QJsonValue &v : doc.at(0).toObject().value("data").toArray()) {
        const QJsonObject o = v.toObject();
        summary << QStringLiteral("%1-%2 %3 %4 %5").arg(o.value("qtymodelid").toString(), o.value("qtyelementcode").toString())
                       .arg(o.value("measurevalue").toDouble())
                       .arg(o.value("unitqty").toDouble())
                       .arg(o.value("percent").toDouble());
    }
    // (480 + 210 + 255 + 255) / 2400 = 0.5; the raft's 480 / 2400 = 0.2, 480 / 1200 = 0.4 of the
    // concrete; (150 + 210) / 2400 = 0.15; (1000 + 80) / 900 = 1.2.
    EXPECT_EQ(summary, QStringList({"m1-01 1200 0.5 1", "m1-0101 480 0.2 0.4", "m1-02 360 0.15 1", "m1-03 1080 1.2 1"}));
    const QJsonObject pivot = doc.at(2).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(pivot.value("rowcount").toInt(), 5);
    EXPECT_EQ(pivot.value("colcount").toInt(), 6);
    // 5 rows by 6 columns would make 30 places, so this count does not follow from the two above.
    EXPECT_EQ(doc.at(3).toObject().value("data").toArray().size(), 28);
    // Positions 5 and 6 are tb_qtyproj and tb_ownqtyproj in the name list checked above.
    const QJsonObject project = doc.at(5).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(project.value("qtyprojid"), "e2e-c");
    EXPECT_EQ(project.value("bqcalcrulename"), u("北京2012清单规则"));
    EXPECT_EQ(project.value("province"), u("北京"));
    const QJsonObject owner = doc.at(6).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(owner.value("tenantid"), "t9");
    const auto exams = service.requests("qty/proj-examine!aginExamine.do");
    ASSERT_EQ(exams.size(), 1);
    EXPECT_EQ(exams.first().queryValue("qtyprojid"), "e2e-c");
    EXPECT_EQ(exams.first().queryValue("qtyproj.qtyprojcategoryid"), "10100101");

    // A refused post ends the task with error 3 and nothing is examined.
    service.clearRequests();
    // The fault is set only now, so the first run's upload could succeed. The requests were
    // cleared because the first run's examination would make the isEmpty check below fail.
    service.scriptFault("api/ndb!insertObjs.do", KWsFault::Http500);
    EXPECT_EQ(extract(mx, window, url, "e2e-c2"), QList<int>({5213}));
    EXPECT_EQ(window.reports().last().json.value("errorid").toInt(), 3);
    EXPECT_TRUE(service.requests("qty/proj-examine!aginExamine.do").isEmpty());
    mx.UnInitilizeData();
    service.stop();
}

} // namespace kvqendtoend_test
