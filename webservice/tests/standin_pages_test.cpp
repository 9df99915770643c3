#include "kwebservicestandin.h"
#include "ktestsupport.h"
#include "kwstestclient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_pages_test {

namespace {

class StandinPagesShowUploads : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwstest::ensureApplication();
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    }

    // The project's head and two match-result rows, as the pricing flow uploads them for the demo
    // account.
    void uploadMatchResult(const QString &project, const QString &name)
    {
        const QJsonArray tables{
            QJsonObject{{"tbname", "tb_mcisingleproj"},
                        {"data", QJsonArray{QJsonObject{{"mcisingleprojid", project}, {"name", name}, {"tenantid", "t-2001"},
                                                        {"categorycode1", "101"}, {"categorycode2", "101001"}, {"floorarea", 800}}}}},
            QJsonObject{{"tbname", "tb_mciprojpbselement"},
                        {"data", QJsonArray{QJsonObject{{"mcisingleprojid", project}, {"pbselementcode", "0101"},
                                                        {"pbselementname", "土石方工程"}, {"unitindex", 35.5}},
                                            QJsonObject{{"mcisingleprojid", project}, {"pbselementcode", "0105"},
                                                        {"pbselementname", "混凝土工程"}, {"unitindex", 412.25}}}}},
            QJsonObject{{"tbname", "kmxbqindex"}, {"data", QJsonArray()}},
            QJsonObject{{"tbname", "kmxcsxmitem"}, {"data", QJsonArray()}},
        };
        const QByteArray body = kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
        ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do", body, demoHeader()).status, 200);
    }

    // A page as the program asks for it: with the demo account's access token in a header, since
    // a project's pages answer its account alone.
    QByteArray page(const QString &path)
    {
        const kwstest::Reply reply = asDemo(standin.productUrl() + path);
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        return reply.body;
    }

    kwstest::Reply asDemo(const QString &url) { return kwstest::get(url, demoHeader()); }

    // The demo account's access token, as the program sends it.
    kwstest::Headers demoHeader()
    {
        if (demoToken.isEmpty())
            demoToken = accessToken();
        return {{"Authorization", "Bearer " + demoToken.toLatin1()}};
    }

    QString accessToken()
    {
        const QByteArray basic = (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64();
        const kwstest::Reply token = kwstest::post(standin.signOnTokenUrl(),
                                                   "&username=demo&password=" + standin.demoAccount().password.toLatin1(),
                                                   {{"Authorization", "Basic " + basic}});
        return QJsonDocument::fromJson(token.body).object().value("access_token").toString();
    }

    KWebServiceStandin standin;
    QString demoToken;
};

// Reads a workbook with a real spreadsheet client: every cell text of the first sheet.
QStringList workbookCells(const QByteArray &bytes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("book.xlsx"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    file.close();
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import sys, openpyxl\n"
                                            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                            "for row in ws.iter_rows(values_only=True):\n"
                                            "    for v in row:\n"
                                            "        if v is not None: print(v)\n",
                                      file.fileName()});
    python.waitForFinished(ktest::kEventWaitMs);
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(StandinPagesShowUploads, ExaminePageShowsTheRowsOfItsProjectOnly)
{
    uploadMatchResult("p1", "一号住宅楼");
    const QByteArray p1 = page("mci/mci-examine!examine.do?refcodecategory=101&cciprojcategoryid=101001&mcisingleprojid=p1"
                               "&tenantid=t-2001&clientVersion=1.0.0.1&showPromt=true");
    EXPECT_EQ(p1.count("class=\"kws-row\""), 3);  // the project row and its two elements
    EXPECT_TRUE(p1.contains("土石方工程"));
    EXPECT_TRUE(p1.contains("混凝土工程"));
    EXPECT_TRUE(p1.contains("412.25"));
    EXPECT_TRUE(p1.contains("<b id=\"kws-name\">一号住宅楼</b>"));
    // The check scores what it read: no bill item, nothing wrong, 100 points.
    EXPECT_TRUE(p1.contains("<span id=\"kws-score\">100</span>"));
    EXPECT_FALSE(p1.contains("class=\"kws-empty\""));

    const QByteArray p2 = page("mci/mci-examine!examine.do?mcisingleprojid=p2");
    EXPECT_TRUE(p2.contains("class=\"kws-empty\""));
    EXPECT_EQ(p2.count("class=\"kws-row\""), 0);

    // The score follows the check path's reply, refined by a test as a later issue would.
    ASSERT_TRUE(standin.addReply(QJsonObject{{"path", "mci/userbq!check.do"}, {"body", QJsonObject{{"score", 0}}},
                                             {"cases", QJsonArray{QJsonObject{{"query", QJsonObject{{"mcisingleprojid", "p1"}}},
                                                                              {"body", QJsonObject{{"score", 93}}}}}}}));
    EXPECT_TRUE(page("mci/userbq!tradelist.do?mcisingleprojid=p1").contains("<span id=\"kws-score\">93</span>"));
    // The review counts the indices its page lists: none of p1's has a unit a range knows.
    EXPECT_TRUE(page("mci/mci-review!reExamine.do?tenantid=t-2001&mcisingleprojid=p1").contains("<span id=\"kws-nums\">0</span>"));
    EXPECT_TRUE(page("personal/personal!querypages.do?username=x").contains("一号住宅楼"));
}

// A small pricing upload: one index below its reference range, one inside it, one of a group the
// stand-in has no name for, and fields it has no name for.
TEST_F(StandinPagesShowUploads, IndicesAreNamedCheckedAgainstTheirRangeAndTheirCodesLeftOut)
{
    const auto element = [](const char *code, const char *name, int group, double perM2, double total) {
        return QJsonObject{{"mcisingleprojid", "p9"}, {"modeltype", group},   {"pbselementcode", code},
                           {"pbselementname", name},  {"unit", "元/m2"},      {"unitindex", perM2},
                           {"measurevalue", total},    {"denominator", "建筑面积"}, {"denominatorvalue", 1000},
                           {"othervalue1", "x-unnamed-value"}};
    };
    const QJsonArray tables{
        QJsonObject{{"tbname", "tb_mcisingleproj"},
                    {"data", QJsonArray{QJsonObject{{"mcisingleprojid", "p9"}, {"name", "九号楼"}, {"tenantid", "t-2001"}, {"categorycode1", "101"},
                                                    {"categorycode2", "101001"}, {"floorarea", 1000}, {"denominator", "建筑面积"},
                                                    {"denominatorunit", "m2"}, {"modelid5", "x-unnamed-model"}}}}},
        // 1,200,000 元 over 1,000 m2: 1200.00 元/m2, below the 1500 a building's cost is checked against;
        // 100,000 元: 100.00 元/m2, inside 50–300.
        QJsonObject{{"tbname", "tb_mciprojpbselement"},
                    {"data", QJsonArray{element("001", "工程造价", 1, 1200, 1200000), element("001001", "土石方工程", 1, 100, 100000),
                                        element("009", "无名组指标", 42, 5, 5000)}}},
    };
    ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do",
                            kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact)), demoHeader()).status, 200);
    struct Case {
        QString path;
        QStringList shown;
        QStringList hidden;
    };
    const QStringList codes{"tb_mci", "modeltype", "pbselementcode", "othervalue1", "x-unnamed-value", "x-unnamed-model", "无名组指标"};
    const QList<Case> cases{
        {"mci/mci-examine!examine.do?mcisingleprojid=p9",
         {"九号楼", "居住建筑-住宅", "1000 m2", "单项工程造价指标", ">工程造价<", ">1200.00<", ">1200000.00<", ">100.00<",
          "1500.00～3500.00", "50.00～300.00", "建筑面积 1000"},
         codes},
        {"mci/mci-review!reExamine.do?tenantid=t-2001&mcisingleprojid=p9",
         {"<span id=\"kws-nums\">1</span>", ">工程造价<", "单方指标应在 1500.00～3500.00 元/m2 之间，本工程低于下限"},
         codes + QStringList{"土石方工程"}},
        {"mci/mci-review!initSaveDialogInfo.do?mcisingleprojid=p9", {"九号楼", "主要指标：工程造价 1200.00 元/m2"}, codes},
        {"personal/personal!querypages.do?username=x",
         {"最近计算，尚未保存", "九号楼", "建筑面积 1000 m2", "工程造价 1200.00 元/m2"},
         codes + QStringList{"p9<"}},
    };
    for (const Case &c : cases) {
        const QString body = QString::fromUtf8(page(c.path));
        for (const QString &text : c.shown)
            EXPECT_TRUE(body.contains(text)) << c.path.toStdString() << " lacks " << text.toStdString();
        for (const QString &text : c.hidden)
            EXPECT_FALSE(body.contains(text)) << c.path.toStdString() << " shows " << text.toStdString();
    }
}

// A civil upload's day as the extraction writes it ("yyyy-M-d H:mm:ss", the hour of one digit
// before ten): its page and 我的指标 show the day as every page does, never the text cut after ten
// characters ("2027-1-1 2").
TEST_F(StandinPagesShowUploads, CivilDayShownAsADayWhateverItsDigits)
{
    const struct {
        const char *id, *made, *shown;
    } cases[] = {{"c1", "2027-1-1 2:45:12", "2027-01-01"},
                 {"c2", "2026-12-31 23:59:59", "2026-12-31"},
                 {"c3", "2026-3-9", "2026-03-09"},
                 {"c4", "2026-10-05 9:05:00", "2026-10-05"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.made);
        const QJsonArray tables{
            QJsonObject{{"tbname", "tb_qtyproj"},
                        {"data", QJsonArray{QJsonObject{{"qtyprojid", c.id}, {"description", QStringLiteral("土建") + c.id},
                                                        {"tenantid", "t-2001"}, {"categorycode1", "101"},
                                                        {"categorycode2", "101001"}, {"projectsize", 3000},
                                                        {"createdate", c.made}}}}},
            QJsonObject{{"tbname", "tb_projqtyelement"},
                        {"data", QJsonArray{QJsonObject{{"qtyprojid", c.id}, {"qtyelementcode", "01"},
                                                        {"qtyelementname", "混凝土"}, {"unitindex", 0.42}}}}}};
        ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do",
                                kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact)), demoHeader()).status,
                  200);
        const QString shown = QStringLiteral(">") + QString::fromUtf8(c.shown) + QStringLiteral("<");
        const QString examine = QString::fromUtf8(
            page(QStringLiteral("qty/proj-examine!toProjExamineForClient2.do?qtyprojid=") + c.id + QStringLiteral("&tenantid=t-2001")));
        EXPECT_TRUE(examine.contains(shown)) << examine.toStdString();
        const QString cut = QString::fromUtf8(c.made).left(10);
        if (cut != QString::fromUtf8(c.shown))
            EXPECT_FALSE(examine.contains(cut)) << examine.toStdString();
        const kwstest::Reply saved = kwstest::post(standin.productUrl() + "api/ndb!saveIndexLibrary.do",
                                                   QByteArray("projid=") + c.id + "&tenantid=t-2001", demoHeader());
        ASSERT_TRUE(saved.body.contains("success")) << saved.body.constData();
        const QString mine = QString::fromUtf8(page(QStringLiteral("personal/personal!querypages.do?username=ZGVtbw%3D%3D")));
        EXPECT_TRUE(mine.contains(shown)) << mine.toStdString();
    }
}

// A rebar upload: the diameter calculator names its groups by the bare diameter, which the page
// reads as a bar size; other names and the unit are shown as uploaded.
TEST_F(StandinPagesShowUploads, RebarDiameterGroupsReadAsBarSizes)
{
    const auto element = [](int model, const char *code, const char *name) {
        return QJsonObject{{"krbprojid", "r9"}, {"modelid", model}, {"elementcode", code}, {"elementname", name},
                           {"unit", "kg/m2"}, {"unitindex", 2.5}, {"measurevalue", 2500}, {"denominator", "建筑面积"},
                           {"denominatorvalue", 1000}};
    };
    const QJsonArray tables{
        QJsonObject{{"tbname", "KRBProj"}, {"data", QJsonArray{QJsonObject{{"krbprojid", "r9"}, {"name", "九号钢筋"}}}}},
        QJsonObject{{"tbname", "KRBProjElement"},
                    {"data", QJsonArray{element(4, "001", "12"), element(4, "002", "其他"), element(1, "001001", "12")}}},
    };
    ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do",
                            kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact)), demoHeader()).status, 200);
    const QString body = QString::fromUtf8(page("krb/krb-proj!rfmframe.do?krbprojid=r9"));
    EXPECT_EQ(body.count(QStringLiteral(">Φ12<")), 1) << body.toStdString(); // the other model's "12" stays
    for (const char *text : {">其他<", ">12<", ">kg/m2<"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(text))) << text;
    for (const char *text : {">Φ其他<", "kg/m2/m2"})
        EXPECT_FALSE(body.contains(QString::fromUtf8(text))) << text;
}

TEST_F(StandinPagesShowUploads, UploadedTextsAreEscapedInEveryContext)
{
    const QString hostile = "</script><script>alert(1)</script>\"'&<b>";
    uploadMatchResult(hostile, hostile);
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(hostile));
    const QStringList paths{"mci/mci-examine!examine.do?mcisingleprojid=" + id,
                            "mci/mci-review!initSaveDialogInfo.do?mcisingleprojid=" + id,
                            "mci/mci-review!reExamine.do?mcisingleprojid=" + id, "personal/personal!querypages.do?"};
    for (const QString &path : paths) {
        const QByteArray body = page(path);
        EXPECT_FALSE(body.contains("<script>alert(1)")) << path.toStdString();
        EXPECT_FALSE(body.contains("<b>")) << path.toStdString();
        EXPECT_FALSE(body.contains("\"'&<")) << path.toStdString();
        EXPECT_EQ(body.count("<script>"), 1) << path.toStdString();  // the page's own
        EXPECT_EQ(body.count("</script>"), 1) << path.toStdString();
    }
}

TEST_F(StandinPagesShowUploads, TokenLoginPageNeedsAnIssuedLoginToken)
{
    const QString cas = standin.productUrl() + "cas!clientToWebByLoginToken.do?logintoken=";
    EXPECT_EQ(kwstest::get(cas + "made-up&tenantid=t-2001").status, 401);
    EXPECT_EQ(kwstest::get(standin.productUrl() + "/cas!clientToWebByLoginToken.do?jumpUrl=x").status, 401);

    const KWebServiceStandin::Account demo = standin.demoAccount();
    const QByteArray basic = (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64();
    const kwstest::Reply token = kwstest::post(standin.signOnTokenUrl(), "&username=demo&password=" + demo.password.toLatin1(),
                                               {{"Authorization", "Basic " + basic}});
    const QString access = QJsonDocument::fromJson(token.body).object().value("access_token").toString();
    const QByteArray login = kwstest::get(standin.loginTokenUrl() + access).body;
    ASSERT_TRUE(standin.isValidLoginToken(QString::fromLatin1(login)));
    const kwstest::Reply ok = kwstest::get(cas + login + "&tenantid=t-2001&jumpUrl=" + standin.productUrl() + "member/index.html");
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(ok.body.contains("<span id=\"kws-user\">demo</span>"));
    EXPECT_TRUE(ok.body.contains("<a id=\"kws-jump\""));
    // A jump to anywhere but the stand-in is shown, not linked.
    const kwstest::Reply outside = kwstest::get(cas + login + "&jumpUrl=http://example.com/");
    EXPECT_EQ(outside.status, 200);
    EXPECT_FALSE(outside.body.contains("<a id=\"kws-jump\""));
    standin.revokeTokens();
    EXPECT_EQ(kwstest::get(cas + login).status, 401);
}

TEST_F(StandinPagesShowUploads, DownloadsAreWorkbooksOfTheUploadOrAnErrorPage)
{
    uploadMatchResult("p1", "一号住宅楼");
    const QString exportUrl = standin.productUrl() + "/mci/userbq!exportExcel.do?mcisingleprojid=p1";
    const kwstest::Reply book = asDemo(exportUrl);
    ASSERT_EQ(book.status, 200);
    const QStringList cells = workbookCells(book.body);
    EXPECT_TRUE(cells.contains("土石方工程")) << cells.join('|').toStdString();
    EXPECT_TRUE(cells.contains("412.25")) << cells.join('|').toStdString();
    EXPECT_TRUE(cells.first().contains("一号住宅楼"));
    const QStringList review = workbookCells(
        asDemo(standin.productUrl() + "/mci/mci-review!exprotReviewReprot.do?tenantid=t-2001&mcisingleprojid=p1").body);
    EXPECT_TRUE(review.contains("混凝土工程"));

    standin.scriptFault("mci/userbq!exportExcel.do", KWsFault::Http500);
    const kwstest::Reply failed = asDemo(exportUrl);
    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(failed.contentType.startsWith("text/html"));
    EXPECT_FALSE(failed.body.startsWith("PK"));
}

TEST_F(StandinPagesShowUploads, SettingsAndComparisonsAreKept)
{
    // A user setting comes back in the next client login.
    const KWebServiceStandin::Account demo = standin.demoAccount();
    ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!KMXUserSetting.do",
                            "tenantid=" + demo.profile.value("tenantid").toString().toUtf8() + "&popupwindowstyle=2&autosaveproject=1",
                            demoHeader())
                  .status, 200);
    const QByteArray content = QJsonDocument(QJsonObject{{"globalId", demo.globalId}}).toJson(QJsonDocument::Compact);
    const QJsonObject profile =
        QJsonDocument::fromJson(kwstest::post(standin.productUrl() + "login!clientLogin.do", "content=" + content, demoHeader()).body).object();
    EXPECT_EQ(profile.value("popupwindowstyle").toInt(), 2);
    EXPECT_EQ(profile.value("autosaveproject").toInt(), 1);

    uploadMatchResult("a1", "甲工程");
    uploadMatchResult("b2", "乙工程");
    const QJsonObject registered = QJsonDocument::fromJson(
        kwstest::post(standin.productUrl() + "api/ndb!insertCompareProjids.do?", "tenantid=t-2001&compareid=c7&projids=a1_b2",
                      demoHeader()).body).object();
    ASSERT_EQ(registered.value("result").toString(), QString("success"));
    QString url = standin.productUrl() + registered.value("url").toString();
    if (!url.endsWith('?'))
        url += '?';
    const QByteArray result = asDemo(url + "tenantid=t-2001&compareid=c7").body;
    EXPECT_EQ(result.count("class=\"kws-compared\""), 2);
    EXPECT_TRUE(result.contains("甲工程") && result.contains("乙工程"));
    const QJsonObject refused = QJsonDocument::fromJson(
        kwstest::post(standin.productUrl() + "api/ndb!insertCompareProjids.do?", "tenantid=t-2001&compareid=c8&projids=a1",
                      demoHeader()).body).object();
    EXPECT_NE(refused.value("result").toString(), QString("success"));
    EXPECT_FALSE(refused.value("msg").toString().isEmpty());
}

} // namespace standin_pages_test
