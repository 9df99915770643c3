// Each account sees only its own: what one account uploads, saves and computes never reaches
// another's pages, libraries or replies; a firm's members share their firm's.
#include "kwebservicestandin.h"
#include "kwstestclient.h"
#include "ktestsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_accounts_test {

namespace {

const QString kDemoTenant = QStringLiteral("t-2001");
const QString kFirmTenant = QStringLiteral("t-3001");

class EachAccountItsOwn : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwstest::ensureApplication();
        // The fixture's two accounts and a member of the firm: a sub-account of its tenant.
        QFile fixture(QStringLiteral(KWS_FIXTURE_DIR "/accounts.json"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        QJsonObject accounts = QJsonDocument::fromJson(fixture.readAll()).object();
        QJsonArray list = accounts.value("accounts").toArray();
        QJsonObject member = list.at(1).toObject();
        ASSERT_EQ(member.value("user").toString(), QStringLiteral("firm"));
        member.insert("user", "firm-member");
        member.insert("password", "member-pass-3");
        member.insert("globalId", "g-firm-0003");
        member.insert("strId", "firm-member");
        member.insert("id", "u-1003");
        QJsonObject profile = member.value("profile").toObject();
        profile.insert("tenanttype", "子账号");
        member.insert("profile", profile);
        list.append(member);
        accounts.insert("accounts", list);
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("accounts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(accounts).toJson());
        file.close();

        KWebServiceStandin::Options options;
        options.accountsFile = dir.filePath("accounts.json");
        standin = std::make_unique<KWebServiceStandin>(options);
        QString error;
        ASSERT_TRUE(standin->start(&error)) << error.toStdString();
    }

    // The sign-on token of the account, as its login gets it.
    QString logIn(const QString &user, const QString &password)
    {
        const QByteArray basic = (standin->clientKey() + ':' + standin->clientSecret()).toLatin1().toBase64();
        const kwstest::Reply token = kwstest::post(standin->signOnTokenUrl(),
                                                   "username=" + QUrl::toPercentEncoding(user) + "&password=" + QUrl::toPercentEncoding(password),
                                                   {{"Authorization", "Basic " + basic}});
        EXPECT_EQ(token.status, 200) << user.toStdString();
        return QJsonDocument::fromJson(token.body).object().value("access_token").toString();
    }

    // The pricing flow's match result as it uploads it: the project's head under the tenant, and
    // two indices.
    static QByteArray pricingBody(const QString &project, const QString &tenant, const QString &name)
    {
        const QJsonArray tables{
            QJsonObject{{"tbname", "tb_mcisingleproj"},
                        {"data", QJsonArray{QJsonObject{{"mcisingleprojid", project}, {"name", name}, {"tenantid", tenant},
                                                        {"categorycode1", "101"}, {"categorycode2", "101001"},
                                                        {"floorarea", 1200}, {"denominatorunit", "m2"}}}}},
            QJsonObject{{"tbname", "tb_mciprojpbselement"},
                        {"data", QJsonArray{QJsonObject{{"mcisingleprojid", project}, {"pbselementcode", "0101"},
                                                        {"pbselementname", "土石方工程"}, {"unitindex", 35.5}}}}},
        };
        return kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
    }

    // The same uploaded with the account's token, as the program sends it.
    int uploadPricing(const QString &project, const QString &tenant, const QString &name, const QString &token)
    {
        return kwstest::post(standin->productUrl() + "api/ndb!insertZlibObjs.do", pricingBody(project, tenant, name), bearer(token))
            .status;
    }

    // The bill items of the same project, as the pricing flow sends them: no tenant of their own.
    int uploadBillItems(const QString &project, const QString &token)
    {
        const QJsonArray tables{QJsonObject{{"tbname", "user_kcebqitem"},
                                            {"data", QJsonArray{QJsonObject{{"kcebqitemid", "b1"}, {"kceprojid", project},
                                                                            {"code", "010101001001"}, {"amount", 100}}}}}};
        const QByteArray body = kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
        return kwstest::post(standin->productUrl() + "api/ndb!insertZlibObjs.do", body, bearer(token)).status;
    }

    // A civil-works and a rebar project as the extraction library uploads them: the tenant in
    // their rows, the account's token in the header.
    int uploadCivil(const QString &project, const QString &tenant, const QString &name, const QString &token)
    {
        const QJsonArray tables{
            QJsonObject{{"tbname", "tb_qtyproj"},
                        {"data", QJsonArray{QJsonObject{{"qtyprojid", project}, {"description", name}, {"tenantid", tenant}}}}},
            QJsonObject{{"tbname", "tb_projqtyelement"},
                        {"data", QJsonArray{QJsonObject{{"qtyprojid", project}, {"qtyelementcode", "01"},
                                                        {"qtyelementname", "混凝土"}, {"unitindex", 0.42}}}}}};
        const QByteArray body = kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
        return kwstest::post(standin->productUrl() + "api/ndb!insertZlibObjs.do", body, bearer(token)).status;
    }
    int uploadRebar(const QString &project, const QString &tenant, const QString &name, const QString &token)
    {
        const QJsonArray tables{
            QJsonObject{{"tbname", "KRBProj"}, {"data", QJsonArray{QJsonObject{{"krbprojid", project}, {"name", name}, {"tenantid", tenant}}}}},
            QJsonObject{{"tbname", "KRBProjElement"},
                        {"data", QJsonArray{QJsonObject{{"krbprojid", project}, {"elementcode", "01"},
                                                        {"elementname", "柱"}, {"unitindex", 55.5}}}}}};
        const QByteArray body = kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
        return kwstest::post(standin->productUrl() + "api/ndb!insertZlibObjs.do", body, bearer(token)).status;
    }

    static kwstest::Headers bearer(const QString &token)
    {
        return token.isEmpty() ? kwstest::Headers() : kwstest::Headers{{"Authorization", "Bearer " + token.toLatin1()}};
    }

    // The save page's post, with the page's tenant and the frame's credential.
    int save(const QString &project, const QString &tenant, const QString &token = QString())
    {
        const kwstest::Reply reply = kwstest::post(standin->productUrl() + "api/ndb!saveIndexLibrary.do",
                                                   "projid=" + project.toLatin1() + (tenant.isEmpty() ? QByteArray() : "&tenantid=" + tenant.toLatin1()),
                                                   bearer(token));
        if (reply.status != 200)
            return reply.status;
        return QJsonDocument::fromJson(reply.body).object().value("result").toString() == QLatin1String("success") ? 200 : 409;
    }

    QString personalPage(const QString &token)
    {
        const kwstest::Reply reply = kwstest::get(standin->productUrl() + "personal/personal!querypages.do",
                                                  {{"Authorization", "Bearer " + token.toLatin1()}});
        EXPECT_EQ(reply.status, 200);
        return QString::fromUtf8(reply.body);
    }

    // The rows of the personal page's table under the heading: their cells, as the page shows them.
    static QList<QStringList> rowsUnder(const QString &page, const QString &heading)
    {
        QList<QStringList> rows;
        const int at = page.indexOf(QStringLiteral("<h2>") + heading + QStringLiteral("</h2>"));
        if (at < 0)
            return rows;
        const int end = page.indexOf(QStringLiteral("</table>"), at);
        const QString table = page.mid(at, end < 0 ? -1 : end - at);
        static const QRegularExpression row(QStringLiteral("<tr class=\"kws-row\">(.*?)</tr>"));
        static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"));
        for (auto r = row.globalMatch(table); r.hasNext();) {
            QStringList cells;
            const QString inner = r.next().captured(1);
            for (auto c = cell.globalMatch(inner); c.hasNext();)
                cells << c.next().captured(1);
            rows << cells;
        }
        return rows;
    }

    static QStringList names(const QList<QStringList> &rows)
    {
        QStringList out;
        for (const QStringList &r : rows)
            out << r.value(0);
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<KWebServiceStandin> standin;
};

} // namespace

TEST_F(EachAccountItsOwn, SavedAndRecentProjectsStayWithTheirAccountAndAFirmsMembersShareTheFirms)
{
    const QString demo = logIn("demo", "demo-pass-1");
    const QString firm = logIn("firm", "firm-pass-2");
    const QString member = logIn("firm-member", "member-pass-3");
    ASSERT_EQ(uploadPricing("p-demo", kDemoTenant, "示例工程", demo), 200);
    ASSERT_EQ(uploadBillItems("p-demo", demo), 200);
    ASSERT_EQ(uploadPricing("p-demo-2", kDemoTenant, "示例办公楼", demo), 200);
    ASSERT_EQ(uploadPricing("p-firm", kFirmTenant, "企业工程", firm), 200);
    EXPECT_EQ(standin->ownerOf("p-demo"), kDemoTenant);
    EXPECT_EQ(standin->projectIdsOf(kFirmTenant), QStringList{"p-firm"});

    // The page's save names its account; the project goes to that account's library.
    EXPECT_EQ(save("p-demo", kDemoTenant, demo), 200);
    // The member saves the firm's project: the firm's library holds it.
    EXPECT_EQ(save("p-firm", kFirmTenant, member), 200);
    EXPECT_EQ(standin->indexLibrary(kDemoTenant), QStringList{"p-demo"});
    EXPECT_EQ(standin->indexLibrary(kFirmTenant), QStringList{"p-firm"});

    struct Case {
        const char *who;
        QString token;
        QStringList saved;
        QStringList recent;
    };
    const Case cases[] = {
        {"demo", demo, {"示例工程"}, {"示例办公楼"}},
        {"firm", firm, {"企业工程"}, {}},
        {"the firm's member", member, {"企业工程"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        const QString page = personalPage(c.token);
        EXPECT_EQ(names(rowsUnder(page, "已保存的工程")), c.saved);
        EXPECT_EQ(names(rowsUnder(page, "最近计算，尚未保存")), c.recent);
        // Nothing of the other account: neither a name nor an id.
        const QStringList others = c.token == demo ? QStringList{"企业工程", "p-firm"} : QStringList{"示例工程", "示例办公楼", "p-demo"};
        for (const QString &other : others)
            EXPECT_FALSE(page.contains(other)) << other.toStdString();
    }
}

TEST_F(EachAccountItsOwn, AnotherAccountsProjectReadsAsNeverArrivedAndCannotBeSavedOrOverwritten)
{
    const QString demo = logIn("demo", "demo-pass-1");
    const QString firm = logIn("firm", "firm-pass-2");
    ASSERT_EQ(uploadPricing("p-demo", kDemoTenant, "示例工程", demo), 200);

    // The result pages as each account asks for them: another account's project reads as one
    // that never arrived.
    struct Case {
        const char *path;
        QString tenant;
        QString token;
        bool shown;
    };
    const Case pages[] = {
        {"mci/mci-examine!examine.do?mcisingleprojid=%1&tenantid=", kDemoTenant, demo, true},
        {"mci/mci-examine!examine.do?mcisingleprojid=%1&tenantid=", kFirmTenant, firm, false},
        {"mci/mci-review!reExamine.do?mcisingleprojid=%1&tenantid=", kFirmTenant, firm, false},
        {"mci/mci-review!qpCheckStep1.do?mcisingleprojid=%1&tenantid=", kDemoTenant, demo, true},
        {"mci/mci-review!qpCheckStep1.do?mcisingleprojid=%1&tenantid=", kFirmTenant, firm, false},
    };
    for (const Case &c : pages) {
        SCOPED_TRACE(std::string(c.path) + c.tenant.toStdString());
        const QString path = QString::fromLatin1(c.path);
        const kwstest::Reply reply = kwstest::get(standin->productUrl() + path.arg("p-demo") + c.tenant, bearer(c.token));
        const kwstest::Reply never = kwstest::get(standin->productUrl() + path.arg("p-never") + c.tenant, bearer(c.token));
        EXPECT_EQ(reply.status, 200);
        if (reply.contentType.contains("html")) {
            EXPECT_EQ(QString::fromUtf8(reply.body).contains("示例工程"), c.shown);
            EXPECT_EQ(QString::fromUtf8(reply.body).contains("还没有收到这个工程的指标数据"), !c.shown);
        } else {
            EXPECT_EQ(reply.body == never.body, !c.shown) << reply.body.constData();
        }
    }

    // The firm cannot save demo's project, nor send rows under its id.
    EXPECT_EQ(save("p-demo", kFirmTenant, firm), 409);
    EXPECT_TRUE(standin->indexLibrary(kFirmTenant).isEmpty());
    EXPECT_TRUE(standin->indexLibrary(kDemoTenant).isEmpty());
    const int rowsBefore = standin->rows("p-demo").size();
    EXPECT_EQ(uploadPricing("p-demo", kFirmTenant, "改名", firm), 403);
    EXPECT_EQ(standin->rows("p-demo").size(), rowsBefore);
    EXPECT_EQ(standin->ownerOf("p-demo"), kDemoTenant);
    // A save without the account's credential saves nothing, even naming its tenant; with it, the
    // project goes to its own library.
    EXPECT_EQ(save("p-demo", QString()), 409);
    EXPECT_EQ(save("p-demo", kDemoTenant), 401);
    EXPECT_TRUE(standin->indexLibrary(kDemoTenant).isEmpty());
    EXPECT_EQ(save("p-demo", QString(), demo), 200);
    EXPECT_EQ(standin->indexLibrary(kDemoTenant), QStringList{"p-demo"});
}

// Every cell of the workbook's first sheet, as a spreadsheet client reads it.
QStringList workbookCells(const QByteArray &book)
{
    return ktest::pythonOverFile(book, QStringLiteral("import sys, openpyxl\n"
                                                      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                      "for row in ws.iter_rows():\n"
                                                      "    for c in row:\n"
                                                      "        if c.value is not None: print(c.coordinate + ' ' + str(c.value))\n"));
}

// Every address that serves a project's data, as the programs ask for it (the project's or the
// comparison's id in place of %1), answers the project's account alone: demo's projects to demo
// and the firm's to the firm (and its member). To another account, to a request without a
// credential (naming the owner's tenant or not) it is the answer for a project that never
// arrived, byte for byte; a token the service never issued is refused.
TEST_F(EachAccountItsOwn, EveryAddressOfAProjectsDataAnswersItsAccountAloneAndOthersAsIfItNeverArrived)
{
    const QString demo = logIn("demo", "demo-pass-1");
    const QString firm = logIn("firm", "firm-pass-2");
    const QString member = logIn("firm-member", "member-pass-3");
    struct Owner {
        const char *who;
        const char *key;     // in its ids: p-demo, q-demo, ...
        QString tenant;
        QString token;
        const char *names[4];  // its pricing projects, civil-works and rebar ones
    };
    const Owner owners[] = {
        {"demo", "demo", kDemoTenant, demo, {"示例工程", "示例办公楼", "示例土建", "示例钢筋"}},
        {"the firm", "firm", kFirmTenant, firm, {"企业工程", "企业办公楼", "企业土建", "企业钢筋"}},
    };
    for (const Owner &o : owners) {
        const QString key = QString::fromLatin1(o.key);
        const QString n[4] = {QString::fromUtf8(o.names[0]), QString::fromUtf8(o.names[1]), QString::fromUtf8(o.names[2]),
                              QString::fromUtf8(o.names[3])};
        ASSERT_EQ(uploadPricing("p-" + key, o.tenant, n[0], o.token), 200);
        ASSERT_EQ(uploadPricing("p-" + key + "-2", o.tenant, n[1], o.token), 200);
        ASSERT_EQ(uploadCivil("q-" + key, o.tenant, n[2], o.token), 200);
        ASSERT_EQ(uploadRebar("r-" + key, o.tenant, n[3], o.token), 200);
        // The comparison's registration, as the program sends it: the tenant in its form, the
        // account's token in its header.
        const kwstest::Reply registered =
            kwstest::post(standin->productUrl() + "api/ndb!insertCompareProjids.do?",
                          "tenantid=" + o.tenant.toLatin1() + "&compareid=cmp-" + key.toLatin1() + "&projids=p-" + key.toLatin1() + "_p-" +
                              key.toLatin1() + "-2",
                          bearer(o.token));
        ASSERT_EQ(QJsonDocument::fromJson(registered.body).object().value("result").toString(), QStringLiteral("success"));
    }

    enum class Kind { Page, Json, Workbook };
    struct Address {
        const char *path;   // %1: the id, %2: the asker's tenant as the program names it
        const char *id;     // the owner's, "%1" its key
        Kind kind;
        int shows;          // the name the owner's answer shows (-1: a figure, in `figure`)
        const char *figure;
    };
    const Address addresses[] = {
        {"mci/userbq!check.do?mcisingleprojid=%1", "p-%1", Kind::Json, -1, "{\"score\":100}"},
        {"mci/mci-review!qpCheckStep1.do?tenantid=%2&mcisingleprojid=%1", "p-%1", Kind::Json, -1, "\"nums\":0"},
        {"mci/mci-examine!examine.do?refcodecategory=101&cciprojcategoryid=101001&mcisingleprojid=%1&tenantid=%2"
         "&clientVersion=1.0.0.1&showPromt=true&personFlag=1", "p-%1", Kind::Page, 0, nullptr},
        // 查看 on 我的指标 opens the result page by the id alone.
        {"mci/mci-examine!examine.do?mcisingleprojid=%1", "p-%1", Kind::Page, 0, nullptr},
        {"mci/mci-review!reExamine.do?tenantid=%2&mcisingleprojid=%1&frameid=%1", "p-%1", Kind::Page, 0, nullptr},
        {"mci/userbq!tradelist.do?mcisingleprojid=%1", "p-%1", Kind::Page, 0, nullptr},
        {"/mci/mci-review!initSaveDialogInfo.do?mcisingleprojid=%1&jjzb=1&framework=&pricetype=&frameid=%1", "p-%1", Kind::Page, 0, nullptr},
        {"/mci/userbq!exportExcel.do?mcisingleprojid=%1", "p-%1", Kind::Workbook, 0, nullptr},
        {"/mci/mci-review!exprotReviewReprot.do?tenantid=%2&mcisingleprojid=%1", "p-%1", Kind::Workbook, 0, nullptr},
        {"qty/proj-examine!toProjExamineForClient2.do?&qtyprojid=%1&tenantid=%2&commonprojcategoryid=101001&clientVersion=1.0.0.1"
         "&showPromt=true", "q-%1", Kind::Page, 2, nullptr},
        {"krb/krb-proj!rfmframe.do?krbprojid=%1&tenantid=%2&clientVersion=1.0.0.1", "r-%1", Kind::Page, 3, nullptr},
        {"mci/mci-compare!compareResult.do?tenantid=%2&compareid=%1", "cmp-%1", Kind::Page, 1, nullptr},
    };
    struct Asker {
        const char *who;
        QString token;
        QString tenant;  // as the program names its own
    };
    auto ask = [&](const Address &a, const QString &id, const Asker &asker) {
        QString path = QString::fromLatin1(a.path).arg(id, asker.tenant);
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        return kwstest::get(standin->productUrl() + path, bearer(asker.token));
    };
    // What an answer shows, with the id asked for put back as the never-arrived one's.
    auto shown = [](const Address &a, const kwstest::Reply &reply, const QString &id, const QString &never) {
        if (a.kind == Kind::Workbook)
            return workbookCells(reply.body).join(QLatin1Char('\n'));
        return QString::fromUtf8(reply.body).replace(id, never);
    };
    for (const Owner &o : owners) {
        SCOPED_TRACE(o.who);
        const bool demosOwn = o.tenant == kDemoTenant;
        const Asker own{o.who, o.token, o.tenant};
        // The others: the other account, also naming the owner's tenant, and no credential.
        const QList<Asker> others =
            demosOwn ? QList<Asker>{{"the firm", firm, kFirmTenant},
                                    {"the firm naming demo's tenant", firm, kDemoTenant},
                                    {"the firm's member", member, kFirmTenant},
                                    {"no credential", QString(), QString()},
                                    {"no credential, naming demo's tenant", QString(), kDemoTenant}}
                     : QList<Asker>{{"demo", demo, kDemoTenant},
                                    {"demo naming the firm's tenant", demo, kFirmTenant},
                                    {"no credential, naming the firm's tenant", QString(), kFirmTenant}};
        for (const Address &a : addresses) {
            SCOPED_TRACE(a.path);
            const QString id = QString::fromLatin1(a.id).arg(QString::fromLatin1(o.key));
            const QString never = QString::fromLatin1(a.id).arg(QStringLiteral("never"));
            const kwstest::Reply mine = ask(a, id, own);
            ASSERT_EQ(mine.status, 200);
            const QString seesOwn = a.shows < 0 ? QString::fromUtf8(a.figure) : QString::fromUtf8(o.names[a.shows]);
            EXPECT_TRUE(shown(a, mine, id, never).contains(seesOwn)) << shown(a, mine, id, never).toStdString();
            if (!demosOwn) {
                // The firm's member reads the firm's as the firm does.
                const kwstest::Reply members = ask(a, id, {"the firm's member", member, kFirmTenant});
                EXPECT_EQ(members.status, 200);
                EXPECT_TRUE(shown(a, members, id, never).contains(seesOwn));
            }
            for (const Asker &other : others) {
                SCOPED_TRACE(other.who);
                const kwstest::Reply theirs = ask(a, id, other);
                const kwstest::Reply nothing = ask(a, never, other);
                EXPECT_EQ(theirs.status, 200);
                EXPECT_EQ(theirs.status, nothing.status);
                EXPECT_EQ(theirs.contentType, nothing.contentType);
                const QString seen = shown(a, theirs, id, never);
                EXPECT_EQ(seen, shown(a, nothing, never, never));
                if (a.shows >= 0)
                    for (const char *name : o.names)
                        EXPECT_FALSE(seen.contains(QString::fromUtf8(name))) << name;
                else
                    EXPECT_FALSE(seen.contains(seesOwn)) << seen.toStdString();
            }
            // A token the service never issued: the login has expired, whatever the project.
            EXPECT_EQ(ask(a, id, {"made up", QStringLiteral("never-issued"), o.tenant}).status, 401);
            EXPECT_EQ(ask(a, never, {"made up", QStringLiteral("never-issued"), o.tenant}).status, 401);
        }
    }
    // The check's score and the review's count are the fixtures' for a project that never came.
    EXPECT_EQ(ask(addresses[0], "p-never", {"the firm", firm, kFirmTenant}).body, QByteArray("{\"score\":86}"));

    // The save: another account's project and one that never arrived alike, and nothing saved;
    // its own account saves it.
    auto saveReply = [&](const QString &id, const QString &token, const QString &tenant) {
        return kwstest::post(standin->productUrl() + "api/ndb!saveIndexLibrary.do", "projid=" + id.toLatin1() + "&tenantid=" + tenant.toLatin1(),
                             bearer(token));
    };
    struct Save {
        const char *who;
        const char *id;
        QString token;
        QString tenant;
        int status;   // 200: "fail", as for an unknown id
    };
    const Save refused[] = {
        {"the firm, demo's", "p-demo", firm, kDemoTenant, 200},
        {"the firm's member, demo's", "p-demo", member, kFirmTenant, 200},
        // Without a credential an account's tenant is named in vain: the login is asked for.
        {"no credential, demo's", "p-demo", QString(), kDemoTenant, 401},
        {"demo, the firm's", "p-firm", demo, kFirmTenant, 200},
        {"no credential, the firm's", "p-firm", QString(), kFirmTenant, 401},
    };
    for (const Save &s : refused) {
        SCOPED_TRACE(s.who);
        const kwstest::Reply theirs = saveReply(QString::fromLatin1(s.id), s.token, s.tenant);
        EXPECT_EQ(theirs.status, s.status);
        EXPECT_EQ(theirs.body, saveReply(QStringLiteral("p-never"), s.token, s.tenant).body);
        if (s.status == 200)
            EXPECT_EQ(QJsonDocument::fromJson(theirs.body).object().value("result").toString(), QStringLiteral("fail"));
    }
    EXPECT_EQ(saveReply("p-demo", QStringLiteral("never-issued"), kDemoTenant).status, 401);
    EXPECT_TRUE(standin->indexLibrary().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(saveReply("p-demo", demo, kDemoTenant).body).object().value("result").toString(),
              QStringLiteral("success"));
    EXPECT_EQ(QJsonDocument::fromJson(saveReply("p-firm", member, kFirmTenant).body).object().value("result").toString(),
              QStringLiteral("success"));
    EXPECT_EQ(standin->indexLibrary(kDemoTenant), QStringList{"p-demo"});
    EXPECT_EQ(standin->indexLibrary(kFirmTenant), QStringList{"p-firm"});

    // The firm's comparison of demo's id is the firm's own: demo's stays as it was.
    kwstest::post(standin->productUrl() + "api/ndb!insertCompareProjids.do?",
                  "tenantid=" + kFirmTenant.toLatin1() + "&compareid=cmp-demo&projids=p-firm_p-firm-2", bearer(firm));
    const QString demosComparison = QString::fromUtf8(ask(addresses[11], "cmp-demo", {"demo", demo, kDemoTenant}).body);
    EXPECT_TRUE(demosComparison.contains(QStringLiteral("示例办公楼")));
    EXPECT_FALSE(demosComparison.contains(QStringLiteral("企业办公楼")));
    EXPECT_TRUE(QString::fromUtf8(ask(addresses[11], "cmp-demo", {"the firm", firm, kFirmTenant}).body).contains(QStringLiteral("企业办公楼")));
}

// A comparison is registered under the account of the token that comes with it; a form naming
// another tenant registers nothing, and without a token an account's tenant registers nothing,
// nor does a token the service never issued or has revoked (a registration sent after the logout).
TEST_F(EachAccountItsOwn, AComparisonIsRegisteredUnderItsTokensAccountAlone)
{
    const QString demo = logIn("demo", "demo-pass-1");
    const QString firm = logIn("firm", "firm-pass-2");
    ASSERT_EQ(uploadPricing("p-d1", kDemoTenant, "示例一号楼", demo), 200);
    ASSERT_EQ(uploadPricing("p-d2", kDemoTenant, "示例二号楼", demo), 200);
    ASSERT_EQ(uploadPricing("p-f1", kFirmTenant, "企业一号楼", firm), 200);
    ASSERT_EQ(uploadPricing("p-f2", kFirmTenant, "企业二号楼", firm), 200);
    // Demo's first session ends (its token is revoked) and a second one begins.
    standin->revokeTokens(QStringLiteral("demo"));
    const QString demoNow = logIn("demo", "demo-pass-1");
    const QString kNone = QStringLiteral("没有找到这次对比");
    const auto register_ = [&](const QString &compare, const QString &tenant, const QString &ids, const QString &token) {
        return kwstest::post(standin->productUrl() + "api/ndb!insertCompareProjids.do?",
                             "tenantid=" + tenant.toLatin1() + "&compareid=" + compare.toLatin1() + "&projids=" + ids.toLatin1(),
                             bearer(token));
    };
    const auto page = [&](const QString &compare, const QString &tenant, const QString &token) {
        const kwstest::Reply reply = kwstest::get(
            standin->productUrl() + "mci/mci-compare!compareResult.do?tenantid=" + tenant + "&compareid=" + compare, bearer(token));
        EXPECT_EQ(reply.status, 200);
        return QString::fromUtf8(reply.body);
    };
    struct Case {
        const char *name;
        QString named;   // the tenant the form names
        QString token;
        int status;
        bool demosHasIt; // demo's page of the comparison lists demo's two projects
        bool firmsHasIt; // the firm's page lists something of it
    };
    const Case cases[] = {
        {"demo's token naming demo", kDemoTenant, demoNow, 200, true, false},
        // Another tenant named beside the token: kept nowhere, as the answer says.
        {"demo's token naming the firm", kFirmTenant, demoNow, 200, false, false},
        {"no token naming demo", kDemoTenant, QString(), 401, false, false},
        {"a token of demo's ended session", kDemoTenant, demo, 401, false, false},
        {"a token never issued", kDemoTenant, QStringLiteral("never-issued"), 401, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString compare = QStringLiteral("cmp-%1").arg(++n);
        const kwstest::Reply reply = register_(compare, c.named, QStringLiteral("p-d1_p-d2"), c.token);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 200)
            EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value("result").toString(),
                      c.demosHasIt ? QStringLiteral("success") : QStringLiteral("fail"));
        const QString demos = page(compare, kDemoTenant, demoNow);
        EXPECT_EQ(demos.contains(QStringLiteral("示例一号楼")) && demos.contains(QStringLiteral("示例二号楼")), c.demosHasIt) << demos.toStdString();
        EXPECT_EQ(demos.contains(kNone), !c.demosHasIt);
        const QString firms = page(compare, kFirmTenant, firm);
        EXPECT_TRUE(firms.contains(kNone)) << firms.toStdString();
        EXPECT_FALSE(firms.contains(QStringLiteral("示例")));
    }
    // The firm's token registering demo's projects: the firm's comparison, whose page shows
    // nothing of demo's.
    EXPECT_EQ(register_("cmp-f", kFirmTenant, "p-d1_p-f1", firm).status, 200);
    EXPECT_TRUE(page("cmp-f", kDemoTenant, demoNow).contains(kNone));
    const QString firms = page("cmp-f", kFirmTenant, firm);
    EXPECT_TRUE(firms.contains(QStringLiteral("企业一号楼"))) << firms.toStdString();
    EXPECT_FALSE(firms.contains(QStringLiteral("示例一号楼")));
}

// Every route that writes takes the account of its bearer token alone: the owner and a member of
// its firm write under the firm; another account's token, no credential and a token never issued
// write nothing under it, although each names the firm's tenant. Each write is read back as the
// owner reads its data, with the owner's token.
TEST_F(EachAccountItsOwn, EveryWriteRouteTakesTheAccountOfItsTokenAlone)
{
    const QString demo = logIn("demo", "demo-pass-1");
    const QString firm = logIn("firm", "firm-pass-2");
    const QString member = logIn("firm-member", "member-pass-3");
    ASSERT_EQ(uploadPricing("p-f1", kFirmTenant, "企业一号楼", firm), 200);
    ASSERT_EQ(uploadPricing("p-f2", kFirmTenant, "企业二号楼", firm), 200);
    QString firmGlobalId;
    for (const KWebServiceStandin::Account &a : standin->accounts())
        if (a.user == QLatin1String("firm"))
            firmGlobalId = a.globalId;
    ASSERT_FALSE(firmGlobalId.isEmpty());

    const auto name = [](const QString &id) { return QStringLiteral("项目") + id; };
    const auto zlibTables = [&](const QString &id, const QString &tenant) { return pricingBody(id, tenant, name(id)); };
    const auto post = [&](const char *path, const QByteArray &body, const kwstest::Headers &headers) {
        return kwstest::post(standin->productUrl() + QString::fromLatin1(path), body, headers);
    };
    // What the owner's token reads of the project: its name on its result page.
    const auto pricingShown = [&](const QString &id) {
        return QString::fromUtf8(kwstest::get(standin->productUrl() + "mci/mci-examine!examine.do?mcisingleprojid=" + id, bearer(firm)).body)
            .contains(name(id));
    };
    const auto popupStyle = [&] {
        const QByteArray content = QJsonDocument(QJsonObject{{"globalId", firmGlobalId}}).toJson(QJsonDocument::Compact);
        return QJsonDocument::fromJson(post("login!clientLogin.do", "content=" + content, bearer(firm)).body).object().value("popupwindowstyle").toInt();
    };

    struct WriteRoute {
        const char *what;
        // Writes the n-th case's record under the tenant with the headers.
        std::function<kwstest::Reply(const QString &id, int n, const QString &tenant, const kwstest::Headers &)> send;
        // The owner reads the n-th case's record back; null: the service shows it nowhere.
        std::function<bool(const QString &id, int n)> stored;
        int foreignStatus;   // another account's token naming the firm's tenant
    };
    const WriteRoute routes[] = {
        {"the pricing upload",
         [&](const QString &id, int, const QString &t, const kwstest::Headers &h) { return post("api/ndb!insertZlibObjs.do", zlibTables(id, t), h); },
         [&](const QString &id, int) { return pricingShown(id); }, 403},
        {"the analysis data",
         [&](const QString &id, int, const QString &t, const kwstest::Headers &h) { return post("api/ndb!projRawData.do?", zlibTables(id, t), h); },
         [&](const QString &id, int) { return pricingShown(id); }, 403},
        {"the single project",
         [&](const QString &id, int, const QString &t, const kwstest::Headers &h) {
             const QJsonObject indices{{"TableName", "tb_mciprojpbselement"},
                                       {"Data", QJsonArray{QJsonObject{{"mcisingleprojid", id}, {"pbselementcode", "0101"},
                                                                       {"pbselementname", "土石方工程"}, {"unitindex", 20}}}}};
             const QJsonObject single{{"Data", QJsonArray{QJsonObject{{"mcisingleprojid", id}, {"tenantid", t}, {"name", name(id)},
                                                                      {"categorycode1", "102"}, {"categorycode2", "102001"},
                                                                      {"floorarea", 3500}, {"denominatorunit", "m2"},
                                                                      {"pbsarray", indices}}}}};
             return post("api/ndb!insertSingleProj.do?",
                         "UpdateContent=" + QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(single).toJson(QJsonDocument::Compact))), h);
         },
         [&](const QString &id, int) { return pricingShown(id); }, 403},
        {"the extraction library's tables",
         [&](const QString &id, int, const QString &t, const kwstest::Headers &h) {
             kwstest::ZipEntry entry;
             entry.name = "\xA3\xBD^0^\xA3\xBD";
             entry.data = QJsonDocument(QJsonArray{QJsonObject{
                                            {"tbname", "tb_qtyproj"},
                                            {"data", QJsonArray{QJsonObject{{"qtyprojid", id}, {"description", "civil-" + id}, {"tenantid", t}}}}}})
                              .toJson(QJsonDocument::Compact);
             return post("api/ndb!insertObjs.do?", kwstest::zipArchive(entry), h);
         },
         [&](const QString &id, int) {
             return kwstest::get(standin->productUrl() + "qty/proj-examine!toProjExamineForClient2.do?qtyprojid=" + id + "&tenantid=" + kFirmTenant,
                                 bearer(firm)).body.contains(("civil-" + id).toLatin1());
         },
         403},
        {"the feedback",
         [&](const QString &id, int, const QString &t, const kwstest::Headers &h) {
             return post("api/write-table!write.do?",
                         "UpdateContent=" + QUrl::toPercentEncoding(QStringLiteral(R"({"TableName":"tb_kmxFeedback","Data":[{"contactway":"a",)"
                                                                                   R"("content":"b","tenantid":"%1","kmxFeedbackid":"%2"}]})").arg(t, id)),
                         h);
         },
         nullptr, 403},
        {"the save of the firm's project",
         [&](const QString &id, int, const QString &t, const kwstest::Headers &h) {
             // The firm's own project, not saved yet.
             EXPECT_EQ(uploadPricing(id, kFirmTenant, name(id), firm), 200);
             return post("api/ndb!saveIndexLibrary.do", "projid=" + id.toLatin1() + "&tenantid=" + t.toLatin1(), h);
         },
         [&](const QString &id, int) { return names(rowsUnder(personalPage(firm), "已保存的工程")).contains(name(id)); }, 200},
        {"the comparison's registration",
         [&](const QString &id, int, const QString &t, const kwstest::Headers &h) {
             return post("api/ndb!insertCompareProjids.do?", "tenantid=" + t.toLatin1() + "&compareid=" + id.toLatin1() + "&projids=p-f1_p-f2", h);
         },
         [&](const QString &id, int) {
             return !QString::fromUtf8(kwstest::get(standin->productUrl() + "mci/mci-compare!compareResult.do?tenantid=" + kFirmTenant +
                                                        "&compareid=" + id,
                                                    bearer(firm)).body)
                         .contains(QStringLiteral("没有找到这次对比"));
         },
         200},
        {"the user setting",
         [&](const QString &, int n, const QString &t, const kwstest::Headers &h) {
             return post("api/ndb!KMXUserSetting.do", "tenantid=" + t.toLatin1() + "&popupwindowstyle=" + QByteArray::number(100 + n), h);
         },
         [&](const QString &, int n) { return popupStyle() == 100 + n; }, 200},
    };
    struct Writer {
        const char *who;
        kwstest::Headers headers;
        bool writes;   // the record comes under the firm
        int status;    // 0: the route's answer to another account's
    };
    const Writer writers[] = {
        {"the firm's token", bearer(firm), true, 200},
        {"the firm's member's token", bearer(member), true, 200},
        {"demo's token naming the firm's tenant", bearer(demo), false, 0},
        {"no credential naming the firm's tenant", {}, false, 401},
        {"a token never issued naming the firm's tenant", bearer(QStringLiteral("never-issued")), false, 401},
    };
    int n = 0;
    for (const WriteRoute &route : routes) {
        SCOPED_TRACE(route.what);
        for (const Writer &w : writers) {
            SCOPED_TRACE(w.who);
            const QString id = QStringLiteral("w-%1").arg(++n);
            const kwstest::Reply reply = route.send(id, n, kFirmTenant, w.headers);
            EXPECT_EQ(reply.status, w.status ? w.status : route.foreignStatus) << reply.body.constData();
            if (reply.status == 200 && reply.body.contains("\"result\""))
                EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value("result").toString(),
                          w.writes ? QStringLiteral("success") : QStringLiteral("fail"));
            if (route.stored)
                EXPECT_EQ(route.stored(id, n), w.writes);
        }
    }

    // Rows for the firm's project that name no account, without a credential: refused, the
    // project as it was. A tenant of no account still writes without one, as tests do.
    const int rowsBefore = standin->rows("p-f1").size();
    EXPECT_EQ(uploadBillItems("p-f1", QString()), 401);
    EXPECT_EQ(standin->rows("p-f1").size(), rowsBefore);
    EXPECT_EQ(post("api/ndb!insertZlibObjs.do", zlibTables("w-madeup", "t-9"), {}).status, 200);
    EXPECT_EQ(standin->ownerOf("w-madeup"), QStringLiteral("t-9"));
}

TEST_F(EachAccountItsOwn, NoRowIsListedWithoutItsNameCategoryAndArea)
{
    const QString demo = logIn("demo", "demo-pass-1");
    // The single-project form, as the comparison's jobs send it: the head is an object of its
    // own beside its index rows.
    const QJsonObject single{
        {"Data", QJsonArray{QJsonObject{{"mcisingleprojid", "p-compared"}, {"tenantid", kDemoTenant}, {"name", "对比工程"},
                                        {"categorycode1", "102"}, {"categorycode2", "102001"}, {"floorarea", 3500},
                                        {"denominator", "建筑面积"}, {"denominatorunit", "m2"},
                                        {"pbsarray", QJsonObject{{"TableName", "tb_mciprojpbselement"},
                                                                 {"Data", QJsonArray{QJsonObject{{"mcisingleprojid", "p-compared"},
                                                                                                 {"pbselementcode", "0101"},
                                                                                                 {"pbselementname", "土石方工程"},
                                                                                                 {"unitindex", 20}}}}}}}}}};
    const QByteArray form = "UpdateContent=" + QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(single).toJson(QJsonDocument::Compact)));
    ASSERT_EQ(kwstest::post(standin->productUrl() + "api/ndb!insertSingleProj.do", form, bearer(demo)).status, 200);
    // Index rows whose project head never came, under the account.
    const QJsonArray fragment{QJsonObject{{"tbname", "tb_mciprojpbselement"},
                                          {"data", QJsonArray{QJsonObject{{"mcisingleprojid", "p-fragment"}, {"tenantid", kDemoTenant},
                                                                          {"pbselementcode", "0101"}, {"unitindex", 1}}}}}};
    ASSERT_EQ(kwstest::post(standin->productUrl() + "api/ndb!insertZlibObjs.do",
                            kwstest::zlibCompress(QJsonDocument(fragment).toJson(QJsonDocument::Compact)), bearer(demo))
                  .status,
              200);

    const QString page = personalPage(demo);
    const QList<QStringList> recent = rowsUnder(page, "最近计算，尚未保存");
    ASSERT_EQ(recent.size(), 1) << page.toStdString();
    // 工程名称, 工程类别, 面积 (the label and the figure with its unit), 日期, 主要指标
    EXPECT_EQ(recent[0].value(0), QStringLiteral("对比工程"));
    EXPECT_EQ(recent[0].value(1), QStringLiteral("公共建筑-办公楼"));
    EXPECT_EQ(recent[0].value(2), QStringLiteral("建筑面积 3500 m2"));
    // Every button opens a named project.
    static const QRegularExpression button(QStringLiteral("<button[^>]*>([^<]*)</button>"));
    QStringList labels;
    for (auto m = button.globalMatch(page); m.hasNext();)
        labels << m.next().captured(1);
    EXPECT_EQ(labels, QStringList{QStringLiteral("查看 对比工程")});
}

TEST_F(EachAccountItsOwn, AProjectUploadedWithAutomaticSavingIsItsAccountsSavedProjectAndOneWithoutIsRecent)
{
    const QString demo = logIn("demo", "demo-pass-1");
    const QString firm = logIn("firm", "firm-pass-2");
    // The pricing upload's head carries the account's saving setting: 2 saves automatically, 1
    // leaves the saving to the user.
    struct Upload {
        const char *project;
        QString tenant;
        const char *name;
        int projstatus;
        QString token;
    };
    const Upload uploads[] = {
        {"p-firm-auto", kFirmTenant, "企业自动保存工程", 2, firm},
        {"p-demo-manual", kDemoTenant, "示例手动保存工程", 1, demo},
        // Automatic saving with no account named: no one's library.
        {"p-nobody", QString(), "无账号工程", 2, QString()},
    };
    for (const Upload &u : uploads) {
        QJsonObject head{{"mcisingleprojid", u.project}, {"name", u.name}, {"projstatus", u.projstatus},
                         {"categorycode1", "102"}, {"categorycode2", "102001"}, {"floorarea", 3500},
                         {"denominator", "建筑面积"}, {"denominatorunit", "m2"}};
        if (!u.tenant.isEmpty())
            head.insert("tenantid", u.tenant);
        const QJsonArray tables{QJsonObject{{"tbname", "tb_mcisingleproj"}, {"data", QJsonArray{head}}},
                                QJsonObject{{"tbname", "tb_mciprojpbselement"},
                                            {"data", QJsonArray{QJsonObject{{"mcisingleprojid", u.project}, {"pbselementcode", "0101"},
                                                                            {"pbselementname", "土石方工程"}, {"unitindex", 20}}}}}};
        ASSERT_EQ(kwstest::post(standin->productUrl() + "api/ndb!insertZlibObjs.do",
                                kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact)), bearer(u.token))
                      .status,
                  200)
            << u.project;
    }
    EXPECT_EQ(standin->indexLibrary(kFirmTenant), QStringList{"p-firm-auto"});
    EXPECT_TRUE(standin->indexLibrary(kDemoTenant).isEmpty());
    EXPECT_EQ(standin->indexLibrary(), QStringList{"p-firm-auto"});

    // 工程名称, 工程类别, 面积 (the label and the figure with its unit)
    const QStringList firmRow{QStringLiteral("企业自动保存工程"), QStringLiteral("公共建筑-办公楼"), QStringLiteral("建筑面积 3500 m2")};
    const QStringList demoRow{QStringLiteral("示例手动保存工程"), QStringLiteral("公共建筑-办公楼"), QStringLiteral("建筑面积 3500 m2")};
    struct Case {
        const char *who;
        QString token;
        QList<QStringList> saved;
        QList<QStringList> recent;
    };
    const Case cases[] = {
        {"firm", firm, {firmRow}, {}},
        {"demo", demo, {}, {demoRow}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        const QString page = personalPage(c.token);
        QList<QStringList> saved, recent;
        // An empty library is a note, not a table.
        if (!page.contains(QStringLiteral("我的指标库中还没有工程")))
            for (const QStringList &r : rowsUnder(page, "已保存的工程"))
                saved << r.mid(0, 3);
        for (const QStringList &r : rowsUnder(page, "最近计算，尚未保存"))
            recent << r.mid(0, 3);
        EXPECT_EQ(saved, c.saved) << page.toStdString();
        EXPECT_EQ(recent, c.recent) << page.toStdString();
    }
    // Saving the automatically saved project again keeps it once.
    EXPECT_EQ(save("p-firm-auto", kFirmTenant, firm), 200);
    EXPECT_EQ(standin->indexLibrary(kFirmTenant), QStringList{"p-firm-auto"});
}

TEST_F(EachAccountItsOwn, AnAccountWhoseSessionsEndedIsRefusedUntilItLogsInAgain)
{
    const QString demo = logIn("demo", "demo-pass-1");
    const QString firm = logIn("firm", "firm-pass-2");
    ASSERT_EQ(uploadPricing("p-demo", kDemoTenant, "示例工程", demo), 200);
    standin->revokeTokens("demo");
    // Its uploads, saves and pages are refused, with the ended session's token or none; the firm
    // goes on.
    EXPECT_EQ(uploadPricing("p-demo-2", kDemoTenant, "示例办公楼", demo), 401);
    EXPECT_EQ(uploadPricing("p-demo-2", kDemoTenant, "示例办公楼", QString()), 401);
    EXPECT_EQ(save("p-demo", kDemoTenant), 401);
    EXPECT_EQ(kwstest::get(standin->productUrl() + "mci/mci-examine!examine.do?mcisingleprojid=p-demo&tenantid=" + kDemoTenant).status, 401);
    EXPECT_EQ(uploadPricing("p-firm", kFirmTenant, "企业工程", firm), 200);
    // A new login opens a session again.
    const QString again = logIn("demo", "demo-pass-1");
    EXPECT_EQ(uploadPricing("p-demo-2", kDemoTenant, "示例办公楼", again), 200);
    EXPECT_EQ(save("p-demo", kDemoTenant, again), 200);
}

// The client login answers an account's profile (its tenant, tenant kind, categories and
// settings) to that account's own token alone: a global id is in every avatar's address.
TEST_F(EachAccountItsOwn, TheClientLoginAnswersAnAccountsProfileToItsOwnTokenAlone)
{
    const QString firm = logIn("firm", "firm-pass-2");
    const QString member = logIn("firm-member", "member-pass-3");
    const QString revoked = logIn("demo", "demo-pass-1");
    QString firmGlobalId;
    for (const KWebServiceStandin::Account &a : standin->accounts())
        if (a.user == QLatin1String("firm"))
            firmGlobalId = a.globalId;
    const QString demoGlobalId = standin->demoAccount().globalId;
    // Revoking every token of the demo account and logging in again leaves one token valid.
    standin->revokeTokens("demo");
    const QString again = logIn("demo", "demo-pass-1");
    ASSERT_FALSE(standin->isValidAccessToken(revoked));
    const QByteArray basic = (standin->clientKey() + ':' + standin->clientSecret()).toLatin1().toBase64();

    const struct {
        const char *who;
        QString globalId;
        kwstest::Headers headers;
        int status;
    } cases[] = {
        {"no credential", demoGlobalId, {}, 401},
        {"a token never issued", demoGlobalId, bearer("0123456789abcdef0123456789abcdef"), 401},
        {"a revoked token of the account", demoGlobalId, bearer(revoked), 401},
        {"the clients' credentials", demoGlobalId, {{"Authorization", "Basic " + basic}}, 401},
        {"another account's token", demoGlobalId, bearer(firm), 403},
        {"a member of the firm for the firm's own account", firmGlobalId, bearer(member), 403},
        {"the firm for its member's account", "g-firm-0003", bearer(firm), 403},
        {"a global id no account has", "g-none", bearer(again), 403},
        {"the account's own token", demoGlobalId, bearer(again), 200},
        {"the firm's own token", firmGlobalId, bearer(firm), 200},
    };
    for (const auto &c : cases) {
        const QByteArray content = QJsonDocument(QJsonObject{{"globalId", c.globalId}}).toJson(QJsonDocument::Compact);
        const kwstest::Reply reply = kwstest::post(standin->productUrl() + "login!clientLogin.do", "content=" + content, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.who << ": " << reply.body.constData();
        const QJsonObject profile = QJsonDocument::fromJson(reply.body).object();
        if (c.status == 200) {
            EXPECT_EQ(profile.value("globalId").toString(), c.globalId) << c.who;
            EXPECT_EQ(profile.value("tenantid").toString(), c.globalId == demoGlobalId ? kDemoTenant : kFirmTenant) << c.who;
        } else {
            for (const char *field : {"tenantid", "tenanttype", "kcecategory", "popupwindowstyle", "autosaveproject"})
                EXPECT_FALSE(profile.contains(field)) << c.who << ": " << field;
            EXPECT_FALSE(reply.body.contains(kDemoTenant.toLatin1()) || reply.body.contains(kFirmTenant.toLatin1()))
                << c.who << ": " << reply.body.constData();
        }
    }
}

// A login token's page links its jump only when the jump stays a path of the stand-in, after
// every decoding a browser may apply; anything else it names and does not link.
TEST_F(EachAccountItsOwn, ALoginTokensJumpGoesOnlyToAPathOfTheStandin)
{
    const QString demo = logIn("demo", "demo-pass-1");
    const QByteArray login = kwstest::get(standin->loginTokenUrl() + demo).body;
    ASSERT_TRUE(standin->isValidLoginToken(QString::fromLatin1(login)));
    const QString own = QStringLiteral("http://127.0.0.1:%1/").arg(standin->port());
    const struct {
        const char *what;
        QString jump;      // as it stands in the address (one decoding by the form)
        QString linked;    // the link's target; empty: not linked
    } cases[] = {
        {"a relative path, as the program sends it", "member/index.html", "/kmx/member/index.html"},
        {"a path of the stand-in", "/kmx/member/index.html?a=1", "/kmx/member/index.html?a=1"},
        {"the stand-in's own address", own + "kmx/member/index.html", "/kmx/member/index.html"},
        {"its own address, the scheme in capitals", "HTTP://127.0.0.1:" + QString::number(standin->port()) + "/kmx/a.html", "/kmx/a.html"},
        {"a path with encoded text", "/kmx/a.html%3Fname%3D%25E4%25B8%2580", "/kmx/a.html?name=一"},
        {"a backslash after the slash", "/%5Cevil.example/x", QString()},
        {"a backslash in the path", "/kmx/..%5C..%5Cevil.example", QString()},
        {"two backslashes", "%5C%5Cevil.example/x", QString()},
        {"a host without a scheme", "//evil.example/x", QString()},
        {"a host, the slashes encoded", "%2F%2Fevil.example/x", QString()},
        {"a host, encoded twice", "/%252F%252Fevil.example", QString()},
        {"a host, encoded three times", "%25252F%25252Fevil.example", QString()},
        {"another host", "http://evil.example/", QString()},
        {"another host after the stand-in's address", "http://127.0.0.1:" + QString::number(standin->port()) + "@evil.example/", QString()},
        {"another scheme to the stand-in", "https://127.0.0.1:" + QString::number(standin->port()) + "/kmx/", QString()},
        {"a script", "javascript:alert(1)", QString()},
        {"a script, encoded", "javascript%3Aalert(1)", QString()},
        {"data", "data:text/html,<b>x</b>", QString()},
        {"a tab a browser drops", "/%09/evil.example", QString()},
        {"a line break a browser drops", "%0A//evil.example", QString()},
        {"a blank before the host", "%20//evil.example", QString()},
        {"a zero byte", "/kmx/a%00b", QString()},
        {"an invisible mark", "/%E2%80%8B/evil.example", QString()},
    };
    const QString cas = standin->productUrl() + "cas!clientToWebByLoginToken.do?logintoken=" + QString::fromLatin1(login) + "&jumpUrl=";
    static const QRegularExpression link(QStringLiteral("<a id=\"kws-jump\" href=\"([^\"]*)\""));
    for (const auto &c : cases) {
        const kwstest::Reply reply = kwstest::get(cas + QString::fromLatin1(QUrl::toPercentEncoding(c.jump)));
        ASSERT_EQ(reply.status, 200) << c.what;
        const QString page = QString::fromUtf8(reply.body);
        const QRegularExpressionMatch found = link.match(page);
        if (c.linked.isEmpty()) {
            EXPECT_FALSE(found.hasMatch()) << c.what << ": " << found.captured(1).toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("<span id=\"kws-jump\">"))) << c.what;
        } else {
            ASSERT_TRUE(found.hasMatch()) << c.what << ": " << page.toStdString();
            EXPECT_EQ(found.captured(1), c.linked.toHtmlEscaped()) << c.what;
        }
    }
}

} // namespace standin_accounts_test
