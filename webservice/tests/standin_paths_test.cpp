#include "kwebservicestandin.h"
#include "kwstestclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_paths_test {

namespace {

// "a.b[0].c:s": the value at that place exists and is a string (s), number (n), bool (b),
// array (a) or object (o).
QString checkField(const QJsonValue &root, const QString &spec)
{
    const int colon = spec.lastIndexOf(':');
    const QString where = spec.left(colon);
    const QChar type = spec.at(colon + 1);
    QJsonValue v = root;
    for (QString part : where.split('.', Qt::SkipEmptyParts)) {
        QList<int> indexes;
        while (part.endsWith(']')) {
            const int open = part.lastIndexOf('[');
            indexes.prepend(part.mid(open + 1, part.size() - open - 2).toInt());
            part.truncate(open);
        }
        if (!part.isEmpty())
            v = v.toObject().value(part);
        for (int i : indexes)
            v = v.toArray().at(i);
    }
    const bool ok = (type == 's' && v.isString()) || (type == 'n' && v.isDouble()) || (type == 'b' && v.isBool()) ||
                    (type == 'a' && v.isArray()) || (type == 'o' && v.isObject());
    return ok ? QString() : QStringLiteral("%1 is missing or of another type").arg(spec);
}

struct PathCase {
    const char *method;
    const char *path;       // after the product base, as the caller appends it
    QByteArray body;
    const char *expect;     // object, array, text, html, xlsx
    QStringList fields;
    kwstest::Headers headers = {};
};

// An access token of the demo account, as the sign-on issues it.
QByteArray bearerOfDemo(const KWebServiceStandin &standin)
{
    const QByteArray basic = (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64();
    const kwstest::Reply token = kwstest::post(standin.signOnTokenUrl(), "&username=demo&password=" + standin.demoAccount().password.toLatin1(),
                                               {{"Authorization", "Basic " + basic}});
    return "Bearer " + QJsonDocument::fromJson(token.body).object().value("access_token").toString().toLatin1();
}

} // namespace

TEST(StandinProductPaths, EveryPathAnswersWhatItsCallerReads)
{
    kwstest::ensureApplication();
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    const QByteArray zlibTables = kwstest::zlibCompress(R"([{"tbname":"tb_mcisingleproj","data":[{"mcisingleprojid":"p1","name":"x"}]}])");
    kwstest::ZipEntry entry;
    entry.name = "\xA3\xBD^0^\xA3\xBD";
    entry.data = R"([{"tbname":"tb_qtyproj","data":[{"qtyprojid":"q1","description":"y"}]}])";

    const kwstest::Headers bearer{{"Authorization", bearerOfDemo(standin)}};

    const PathCase cases[] = {
        // Reference data.
        {"GET", "api/ndb!init.do", {}, "object",
         {"popupversion:s", "kmxcategoryfeature[0].categorycode:s", "kmxcategoryfeature[0].denominatordesc:s",
          "kmxcategoryfeature[0].unit:s", "kmxarealist[0].areakey:s", "kmxarealist[0].areaname:s",
          "specbqitemcode[0].localbqitemcode:s", "specbqitemcode[0].stdbqitemcode:s", "unitfactor[0].factor:n",
          "unitfactor[0].unit1:s", "unitfactor[0].unit2:s"}},
        {"GET", "api/ndb!categorylist.do", {}, "array",
         {"[0].categorycode1:s", "[0].categorycode2:s", "[0].categoryname:s", "[0].level:n", "[1].categorycode2:s"}},
        {"GET", "api/ndb!keywordlist.do?usessource=0", {}, "array", {"[0].categorycode2:s", "[0].keywords:s"}},
        {"GET", "api/ndb!kmxarealist.do", {}, "array", {"[0].areakey:s", "[0].areaname:s"}},
        {"GET", "api/ndb!comparemodel.do", {}, "array",
         {"[0].pname:s", "[0].pbsname:s", "[0].remark:s", "[0].modeltype:n", "[0].elementcode:s", "[0].pbsname08:s",
          "[0].pbsname13:s", "[0].pbselementcode08:s", "[0].pbselementcode13:s", "[0].ord:n"}},
        {"GET", "/api/ndb!getKmxCategoryFeature.do", {}, "array",
         {"[0].categorycode:s", "[0].denominatordesc:s", "[0].unit:s"}},
        {"GET", "api/ndb!AllUnitFactor.do?", {}, "array", {"[0].factor:n", "[0].unit1:s", "[0].unit2:s"}},
        {"GET", "api/ndb!ititemtueProj.do?", {}, "array", {"[0].PopupWinVersion:n"}},
        {"GET", "api/ndb!itemcodemapping.do", {}, "array", {"[0].localbqitemcode:s", "[0].stdbqitemcode:s"}},
        // Templates and examination.
        {"GET", "api/ndb!commonpbsdata.do?estistyle=1&dbid=10,11&matchkey=&projecttype=0", {}, "object",
         {"match.5.1:s", "match.6.11@2:s", "match.7.10:s", "match.8.10:s", "match.9.1:s", "Data.5.t5-house.pbselement:a",
          "Data.5.t5-house.pbselement[0].commonpbsmodelid:s", "Data.5.t5-house.pbselement[0].pbselementcode:s",
          "Data.5.t5-house.pbselement[0].pbselementname:s", "Data.5.t5-house.pbselement[0].measurecode:s",
          "Data.5.t5-house.pbselement[0].unit:s", "Data.5.t5-house.pbselement[0].remark:s",
          "Data.5.t5-house.modeldetail[0].pbsmodeltypeid:s", "Data.5.t5-house.modeldetail[0].matchmasterkey:s",
          "Data.5.t5-house.modeldetail[0].matchslavekey:s", "Data.9.t9-measure:o"}},
        {"GET", "mci/mci-examine!startExamine.do?refcodecategory=101&cciprojcategoryid=101001&mcisingleprojid=p1&tenantid=t-2001",
         {}, "object", {"result:s"}},
        {"GET", "mci/mci-review!qpCheckStep1.do?tenantid=t-2001&mcisingleprojid=p1", {}, "object", {"result:s", "nums:n"}},
        {"GET", "mci/userbq!check.do?mcisingleprojid=p1", {}, "object", {"score:n"}},
        {"GET", "/api/ndb!sureetl.do?", {}, "object", {"result:b"}},
        {"GET", "qty/proj-examine!aginExamine.do?qtyprojid=q1&isClient=true&providedbykvnflag=false&tenantid=t-2001"
                "&qtyproj.qtyprojcategoryid=101001", {}, "object", {"success:b"}},
        // Uploads.
        {"POST", "api/ndb!insertZlibObjs.do", zlibTables, "object", {"result:s"}},
        {"POST", "api/ndb!insertObjs.do?", kwstest::zipArchive(entry), "object", {}},
        {"POST", "api/ndb!insertSingleProj.do?", R"(UpdateContent={"Data":[]})", "object", {"result:s"}},
        {"POST", "api/write-table!write.do?",
         R"(UpdateContent={"TableName":"tb_kmxFeedback","Data":[{"contactway":"a","content":"b","tenantid":"","kmxFeedbackid":"{1}"}]})",
         "object", {"Result:s"}},
        {"POST", "api/ndb!projRawData.do?", zlibTables, "object", {}},
        // An account's setting goes with its token.
        {"POST", "api/ndb!KMXUserSetting.do", "tenantid=t-2001&popupwindowstyle=1&autosaveproject=0", "object", {}, bearer},
        // A made-up tenant: an account's registers only with its token.
        {"POST", "api/ndb!insertCompareProjids.do?", "tenantid=t-9&compareid=c1&projids=a_b", "object",
         {"result:s", "url:s", "msg:s"}},
        // Extraction.
        {"GET", "api/read-table!readQtyModel.do", {}, "object",
         {"group[0].elementtypeid:s", "group[0].description:s", "group[0].elementgroupname:s", "scope[0].description:s",
          "scope[0].elementtypeid:s", "scope[0].qtycode:s", "scope[0].propcode:s", "scope[0].propvalues:s"}},
        {"GET", "api/read-table!readQtyElement.do", {}, "object", {"qtymodel[0]:o", "qtyelement[0]:o", "floorqtycode[0]:o"}},
        {"GET", "qty/qty-model!loadScopeCondition.do?", {}, "object",
         {"Scope[0].key:s", "Scope[0].value:s", "Condition[0].key:s", "Condition[0].value:s"}},
        {"GET", "krb/krb-proj!krbModelData.do", {}, "array",
         {"[0].type[0].elementtypeid:n", "[0].type[0].elementtypepid:n", "[0].type[0].elementgroupid:n",
          "[0].type[0].description:s", "[0].group[0].elementgroupid:n", "[0].group[0].description:s"}},
        {"GET", "krb/krb-proj!krbElementData.do", {}, "array",
         {"[0].krbElement[0].modelid:s", "[0].krbElement[0].elementcode:s", "[0].krbElement[0].denominatorratio:n",
          "[0].krbElement[0].complutestyle:n", "[0].krbFeature[0].level:n", "[0].krbFeature[0].appendchild:b",
          "[0].krbFeature[0].ord:n", "[0].krbExtProperty[0].propertyname:s", "[0].krbExtProperty[0].fieldname:s",
          "[0].krbExtProperty[0].conditionfilter:s"}},
        {"GET", "krb/krb-proj!updateSection.do?krbprojid=k1&tenantid=t-2001", {}, "text", {}},
        // Pages and downloads.
        {"GET", "mci/mci-examine!examine.do?refcodecategory=101&cciprojcategoryid=101001&mcisingleprojid=p1&tenantid=t-2001"
                "&clientVersion=1.0.0.1&showPromt=true", {}, "html", {}},
        {"GET", "mci/mci-review!reExamine.do?tenantid=t-2001&mcisingleprojid=p1&frameid=p1", {}, "html", {}},
        {"GET", "mci/userbq!tradelist.do?mcisingleprojid=p1", {}, "html", {}},
        {"GET", "/mci/mci-review!initSaveDialogInfo.do?mcisingleprojid=p1&jjzb=1&frameid=p1&sv=jjzb", {}, "html", {}},
        {"GET", "qty/proj-examine!toProjExamineForClient2.do?&qtyprojid=q1&tenantid=t-2001&commonprojcategoryid=101001",
         {}, "html", {}},
        {"GET", "krb/krb-proj!rfmframe.do?krbprojid=k1&tenantid=t-2001&clientVersion=1.0.0.1", {}, "html", {}},
        {"GET", "/personal/navigation!nav.do?tenantid=t-2001", {}, "html", {}},
        {"GET", "personal/personal!querypages.do?username=ZGVtbw==", {}, "html", {}, bearer},
        {"GET", "/personal/personal!querypage1.do", {}, "html", {}},
        {"GET", "mci/mci-compare!compareResult.do?tenantid=t-2001&compareid=c1", {}, "html", {}},
        {"GET", "html/applyskill/aide.html", {}, "html", {}},
        {"GET", "", {}, "html", {}},
        {"GET", "helpcenter.html", {}, "html", {}},
        {"GET", "member/index.html", {}, "html", {}},
        {"GET", "html/zhushou/UserAgreement.htm", {}, "html", {}},
        {"GET", "html/zhushou/UserExperience.htm", {}, "html", {}},
        {"GET", "/mci/userbq!exportExcel.do?mcisingleprojid=p1", {}, "xlsx", {}},
        {"GET", "/mci/mci-review!exprotReviewReprot.do?tenantid=t-2001&mcisingleprojid=p1", {}, "xlsx", {}},
    };
    for (const PathCase &c : cases) {
        const QString url = standin.productUrl() + QString::fromUtf8(c.path);
        const kwstest::Reply reply = kwstest::request(c.method, url, c.body, c.headers);
        const std::string what = std::string(c.method) + " " + c.path;
        ASSERT_EQ(reply.error, QNetworkReply::NoError) << what;
        ASSERT_EQ(reply.status, 200) << what << ": " << reply.body.left(200).constData();
        const QString expect = QString::fromLatin1(c.expect);
        if (expect == "object" || expect == "array") {
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &parse);
            ASSERT_EQ(parse.error, QJsonParseError::NoError) << what;
            ASSERT_EQ(doc.isObject(), expect == "object") << what;
            const QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
            for (const QString &field : c.fields)
                EXPECT_EQ(checkField(root, field), QString()) << what;
            if (doc.isObject() && doc.object().value("result").isString()) {
                EXPECT_EQ(doc.object().value("result").toString(), QString("success")) << what;
            }
        } else if (expect == "text") {
            EXPECT_FALSE(reply.body.isEmpty()) << what;
        } else if (expect == "html") {
            EXPECT_TRUE(reply.contentType.startsWith("text/html")) << what;
            EXPECT_TRUE(reply.body.contains("<html")) << what;
        } else {
            EXPECT_EQ(reply.contentType, QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")) << what;
            EXPECT_TRUE(reply.body.startsWith("PK\x03\x04")) << what;
        }
    }

    // The personal page is the account's only with its access token in a header.
    EXPECT_EQ(kwstest::get(standin.productUrl() + "personal/personal!querypages.do?username=ZGVtbw==").status, 401);

    // The account service's plain pages, reached as the shell builds their addresses.
    for (const char *page : {"/register", "/forgetInit", "/login", "//tokenLogin?token=x&target_url=y/security/pwdmodify",
                             "/tokenLogin?token=x&target_url=y/info", "/info", "/security/pwdmodify"}) {
        const kwstest::Reply reply = kwstest::get(standin.accountUrl() + page);
        EXPECT_EQ(reply.status, 200) << page;
        EXPECT_TRUE(reply.contentType.startsWith("text/html")) << page;
    }
    // The pages that carry the page functions the programs call.
    for (const char *page : {"mci/mci-examine!examine.do?mcisingleprojid=p1", "mci/mci-review!reExamine.do?mcisingleprojid=p1",
                             "qty/proj-examine!toProjExamineForClient2.do?&qtyprojid=q1", "krb/krb-proj!rfmframe.do?krbprojid=k1"}) {
        const QByteArray body = kwstest::get(standin.productUrl() + page).body;
        for (const char *function : {"function GetPopUrl()", "function firstInJJ(", "function refreshBaseInfo(",
                                     "function saveProjectForKMXClient(", "QtWindow.slot_popQtWin()"})
            EXPECT_TRUE(body.contains(function)) << page << " " << function;
    }
}

} // namespace standin_paths_test
