// The stand-in's pages grow with their own project's rows alone: each page reads each of its rows
// a bounded number of times, another account's upload however large adds nothing to an account's
// page, and a request being handled holds up no other client's page.
#include "kwebservicestandin.h"
#include "kwstestclient.h"
#include "kwsview.h"
#include "ktestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_scale_test {

const QString kDemoTenant = QStringLiteral("t-2001");
const QString kFirmTenant = QStringLiteral("t-3001");

kwstest::Headers bearer(const QString &token)
{
    return {{"Authorization", "Bearer " + token.toLatin1()}};
}

QString logIn(KWebServiceStandin &standin, const QString &user, const QString &password)
{
    const QByteArray basic = (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64();
    const kwstest::Reply token = kwstest::post(standin.signOnTokenUrl(), "username=" + user.toUtf8() + "&password=" + password.toUtf8(),
                                               {{"Authorization", "Basic " + basic}});
    EXPECT_EQ(token.status, 200) << user.toStdString();
    return QJsonDocument::fromJson(token.body).object().value("access_token").toString();
}

QJsonObject table(const char *name, const QJsonArray &rows)
{
    return QJsonObject{{"tbname", name}, {"data", rows}};
}

int upload(KWebServiceStandin &standin, const QJsonArray &tables, const QString &token)
{
    const QByteArray body = kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
    return kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do", body, bearer(token)).status;
}

// The code of the n-th index of a tree four levels deep, eight under each: "01", "0103",
// "010305", ... Every eighth comes twice.
QString treeCode(int n)
{
    QString code;
    for (int level = 0, rest = n; level < 4; ++level, rest /= 8) {
        code += QStringLiteral("%1").arg(rest % 8 + 1, 2, 10, QLatin1Char('0'));
        if (rest < 8)
            break;
    }
    return code;
}

// A pricing project of n indices in each group, n bill items over 40 units and n measures, some
// outside their ranges and some faulted by the check; `rows` is what it holds in all.
QJsonArray pricingProject(const QString &id, const QString &tenant, int n, int *rows)
{
    QJsonArray indices, units, items, measures;
    for (int i = 0; i < n; ++i) {
        indices.append(QJsonObject{{"mcisingleprojid", id}, {"pbselementcode", treeCode(i % (n - n / 8))},
                                   {"pbselementname", i % 3 ? QStringLiteral("土石方工程") : QStringLiteral("挖土方")},
                                   {"unit", i % 3 ? QStringLiteral("元/m2") : QStringLiteral("m3/m2")},
                                   {"unitindex", i % 5 ? 120.5 : 9000.0}, {"measurevalue", 1000 + i}, {"modeltype", i % 7}});
        items.append(QJsonObject{{"kceprojid", id}, {"kcestructnodeid", QStringLiteral("u%1").arg(i % 40)},
                                 {"code", QStringLiteral("0101%1").arg(i, 8, 10, QLatin1Char('0'))}, {"description", "挖基础土方"},
                                 {"unit", "m3"}, {"quantity", 10}, {"rate", i % 9 ? 12.5 : 13}, {"amount", 125}});
        measures.append(QJsonObject{{"kceprojid", id}, {"elementcode", treeCode(i)}, {"code", i % 4 ? QStringLiteral("0117") : QString()},
                                    {"description", "脚手架"}, {"quantity", 1}, {"rate", 50}, {"amount", i % 4 ? 50 : 0}});
    }
    for (int u = 0; u < 40; ++u)
        units.append(QJsonObject{{"kceprojid", id}, {"kcestructnodeid", QStringLiteral("u%1").arg(u)}, {"nodename", QStringLiteral("单位工程%1").arg(u)}});
    *rows = 1 + 3 * n + 40;
    return QJsonArray{table("tb_mcisingleproj", QJsonArray{QJsonObject{{"mcisingleprojid", id}, {"name", "大工程"}, {"tenantid", tenant},
                                                                       {"categorycode1", "101"}, {"floorarea", 1200}}}),
                      table("tb_mciprojpbselement", indices), table("user_kcestructnode", units), table("user_kcebqitem", items),
                      table("kmxcsxmitem", measures)};
}

// A civil-works project of n quantities, n structure parts and a floor table of n cells.
QJsonArray civilProject(const QString &id, const QString &tenant, int n, int *rows)
{
    QJsonArray quantities, parts, pivots, cells;
    for (int i = 0; i < n; ++i) {
        quantities.append(QJsonObject{{"qtyprojid", id}, {"qtyelementcode", treeCode(i)}, {"qtyelementname", "混凝土"},
                                      {"unit", "m3/m2"}, {"unitqty", i % 5 ? 0.42 : 2.0}, {"measurevalue", 500 + i}});
        parts.append(QJsonObject{{"qtyprojid", id}, {"qtyelementname", "柱"}, {"concretequantity", 10 + i}, {"concreteunitqty", 0.4},
                                 {"unit", "m3/m2"}});
        cells.append(QJsonObject{{"qtyprojid", id}, {"pivottableid", QStringLiteral("v%1").arg(i % 4)}, {"row", i / 40},
                                 {"col", i % 10}, {"value", QString::number(i)}});
    }
    for (int v = 0; v < 4; ++v)
        pivots.append(QJsonObject{{"qtyprojid", id}, {"pivottableid", QStringLiteral("v%1").arg(v)}});
    *rows = 1 + 3 * n + 4;
    return QJsonArray{table("tb_qtyproj", QJsonArray{QJsonObject{{"qtyprojid", id}, {"description", "一号楼"}, {"tenantid", tenant},
                                                                 {"categorycode1", "101"}, {"projectsize", 1200}}}),
                      table("tb_projqtyelement", quantities), table("tb_sctqtyelement", parts), table("tb_pivottable", pivots),
                      table("tb_pivottablecell", cells)};
}

// A rebar project of n indices over the calculators' groups, member categories among them.
QJsonArray rebarProject(const QString &id, const QString &tenant, int n, int *rows)
{
    QJsonArray elements;
    for (int i = 0; i < n; ++i)
        elements.append(QJsonObject{{"krbprojid", id}, {"elementcode", i % 3 ? treeCode(i) : treeCode(i % 8)}, {"modelid", 1 + i % 5},
                                    {"elementname", i % 5 == 3 ? QStringLiteral("12") : QStringLiteral("钢筋总量")}, {"unit", "kg/m2"},
                                    {"unitindex", i % 4 ? 50 : 90}, {"measurevalue", 100 + i}});
    *rows = 2 + n;
    return QJsonArray{table("KRBProj", QJsonArray{QJsonObject{{"krbprojid", id}, {"name", "钢筋工程"}, {"tenantid", tenant}}}),
                      table("KRBProjInfo", QJsonArray{QJsonObject{{"krbprojid", id}, {"categorycode1", "101"}, {"floorarea", 1200}}}),
                      table("KRBProjElement", elements)};
}

// What a page cost the pages' work.
struct Read {
    int status = 0;
    QByteArray body;
    qint64 reads = 0;
};

Read readPage(const QString &url, const QString &token)
{
    Read out;
    const qint64 before = kwsview::rowReads();
    const kwstest::Reply reply = kwstest::get(url, bearer(token));
    out.reads = kwsview::rowReads() - before;
    out.status = reply.status;
    out.body = reply.body;
    return out;
}

// Every page of a project reads each of its rows a bounded number of times, for a project of
// every kind and of a size at which a walk of its rows inside a walk of its rows would show.
TEST(StandinHoldsUnderLoad, EveryPageReadsEachOfItsRowsABoundedNumberOfTimes)
{
    kwstest::ensureApplication();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const QString demo = logIn(standin, "demo", "demo-pass-1");
    const int n = 6000;
    int pricingRows = 0, civilRows = 0, rebarRows = 0;
    ASSERT_EQ(upload(standin, pricingProject("p-big", kDemoTenant, n, &pricingRows), demo), 200);
    ASSERT_EQ(upload(standin, civilProject("q-big", kDemoTenant, n, &civilRows), demo), 200);
    ASSERT_EQ(upload(standin, rebarProject("k-big", kDemoTenant, n, &rebarRows), demo), 200);
    // What a page may read per row: a page builds its project at most three times (for itself,
    // for the check's score and for the review's count, which it asks of their own paths), and a
    // build reads each field it shows or checks and steps past each code a few times.
    const qint64 perRow = 3 * 32;
    const QString product = standin.productUrl();
    const struct {
        const char *page;
        int rows;
    } pages[] = {
        {"mci/mci-examine!examine.do?mcisingleprojid=p-big", pricingRows},
        {"mci/mci-review!reExamine.do?mcisingleprojid=p-big", pricingRows},
        {"mci/userbq!tradelist.do?mcisingleprojid=p-big", pricingRows},
        {"mci/mci-review!initSaveDialogInfo.do?mcisingleprojid=p-big", pricingRows},
        {"mci/userbq!exportExcel.do?mcisingleprojid=p-big", pricingRows},
        {"qty/proj-examine!toProjExamineForClient2.do?qtyprojid=q-big", civilRows},
        {"krb/krb-proj!rfmframe.do?krbprojid=k-big", rebarRows},
        {"personal/personal!querypages.do", pricingRows + civilRows + rebarRows},
    };
    for (const auto &p : pages) {
        const Read read = readPage(product + p.page, demo);
        EXPECT_EQ(read.status, 200) << p.page;
        EXPECT_GT(read.reads, qint64(p.rows)) << p.page;
        EXPECT_LE(read.reads, perRow * p.rows) << p.page << ": " << read.reads << " reads of " << p.rows << " rows";
    }
}

// A test's handler that holds its request until the test lets it go.
struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    KWsReply wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        return KWsReply::json(QJsonObject{{"result", "success"}});
    }
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ktest::kEventWaitMs), [this] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// One account's upload of 800,000 rows adds nothing to another account's pages: they answer as
// before it, reading exactly what they read before it; and while one client's request is being
// handled, another account's page is answered.
TEST(StandinHoldsUnderLoad, AnAccountsUploadOf800000RowsHoldsUpNoOtherAccountsPage)
{
    kwstest::ensureApplication();
    KWebServiceStandin standin;
    Hold hold;
    standin.addRoute(KWsService::Product, "hold.do", "GET", [&hold](const KWsRecordedRequest &) { return hold.wait(); });
    ASSERT_TRUE(standin.start());
    const QString demo = logIn(standin, "demo", "demo-pass-1");
    const QString firm = logIn(standin, "firm", "firm-pass-2");
    int firmRows = 0;
    ASSERT_EQ(upload(standin, pricingProject("p-firm", kFirmTenant, 40, &firmRows), firm), 200);
    const QString product = standin.productUrl();
    const QStringList firmPages{product + "personal/personal!querypages.do", product + "mci/mci-examine!examine.do?mcisingleprojid=p-firm"};
    QList<Read> before;
    for (const QString &page : firmPages) {
        before << readPage(page, firm);
        ASSERT_EQ(before.last().status, 200) << page.toStdString();
    }

    // Under the sanitizers a tenth of it: their allocators make each row cost many times more.
    const int rows = ktest::underSanitizer() ? 80000 : 800000;
    {
        // Written as text: the test holds no document of its own beside the stand-in's.
        QByteArray text = R"([{"tbname":"tb_mciprojpbselement","data":[)";
        for (int i = 0; i < rows; ++i)
            text += (i ? ",{" : "{") + QByteArray(R"("mcisingleprojid":"p-demo-big","pbselementcode":")") + treeCode(i).toLatin1() + "\"}";
        text += "]}]";
        const QByteArray body = kwstest::zlibCompress(text);
        text.clear();
        ASSERT_EQ(kwstest::post(product + "api/ndb!insertZlibObjs.do", body, bearer(demo)).status, 200);
    }
    ASSERT_EQ(standin.rows("p-demo-big").size(), rows);

    for (int i = 0; i < firmPages.size(); ++i) {
        const Read after = readPage(firmPages[i], firm);
        EXPECT_EQ(after.status, 200) << firmPages[i].toStdString();
        EXPECT_EQ(after.body, before[i].body) << firmPages[i].toStdString();
        EXPECT_EQ(after.reads, before[i].reads) << firmPages[i].toStdString();
    }

    // A request held in its handler, which lets it go only once the other account's page came.
    QByteArray heldReply;
    const quint16 port = standin.port();
    std::thread held([&heldReply, port] {
        heldReply = kwstest::raw(port, "GET /kmx/hold.do HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", ktest::kEventWaitMs)
                        .received;
    });
    ASSERT_TRUE(hold.waitEntered());
    const Read during = readPage(firmPages[0], firm);
    hold.release();
    held.join();
    EXPECT_EQ(during.status, 200);
    EXPECT_EQ(during.body, before[0].body);
    EXPECT_TRUE(heldReply.startsWith("HTTP/1.1 200 ")) << heldReply.left(80).constData();
}

} // namespace standin_scale_test
