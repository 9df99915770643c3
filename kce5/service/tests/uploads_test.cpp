// The upload-flag check, the match-result and project uploads, and the comparison registration.
#include "kservicejob.h"
#include "kservicetest.h"

#include "calc/kbillcalculator.h"
#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"
#include "service/kcompareregistration.h"
#include "service/kuploads.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace uploads_test {

namespace {

struct Tenant {
    // Writes to the process-wide user record, so g_pUserInfo must already point to an object. The
    // settings last as long as this object does.
    explicit Tenant(const QString &id, bool autoSave = false)
    {
        g_pUserInfo->m_strTenantId = id;
        g_pUserInfo->m_bAutoSave = autoSave;
    }
    // Clears the whole user record rather than putting earlier values back, so two of these must
    // not overlap: the end of the inner one would also wipe the tenant of the outer one.
    ~Tenant() { g_pUserInfo->clear(); }
};

// The log file of the process, in a folder of the test.
struct Log {
    // The folder is a member and therefore exists before this body runs, which is what makes the
    // path usable here.
    Log() { g_strLogPathFileName = folder.filePath("kce5.log"); }
    // The destructor body runs before the folder is removed, so the global path never points into
    // a deleted folder.
    ~Log() { g_strLogPathFileName.clear(); }
    // Counts line ends, so a last line without one is not counted. A file that was never written
    // cannot be opened and counts as 0.
    int lines() const
    {
        QFile file(g_strLogPathFileName);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().count('\n');
    }
    QTemporaryDir folder;
};

// An address where nothing listens.
QString closedAddress()
{
    // Listening without a port number lets the system pick a free one. The server is destroyed on
    // return, which closes the port again, so a later connection to it is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1/kmx/").arg(server.serverPort());
}

// Fills the match result and the records the uploads read.
void fillResults(kst::Job &job)
{
    // The match result must exist already; the records made below are handed to the job's own
    // lists.
    KMatchResult *m = job.data()->matchResult;
    // The quotes make the name differ from its plain form once it is encoded, so a missing
    // conversion would show.
    m->name = QStringLiteral("住宅楼 \"A\"");
    m->province = QStringLiteral("山东");
    m->unitprice = 1500.5;
    m->floorarea = 1200;
    m->bqversion = QStringLiteral("2013");
    m->clientversion = QStringLiteral("5.0");
    m->filetype = QStringLiteral("KCE5");
    m->bqcalcrulename = QStringLiteral("bq");
    m->normcalcrulename = QStringLiteral("norm");
    m->modelid5 = QStringLiteral("t5-house");
    m->modelid6 = QStringLiteral("t6-house");
    // Makes elements e0 and e1 with one relation each, to the items bq0 and bq1. Only bq0 gets a
    // bill record further down; relation rows are still expected for both.
    for (int i = 0; i < 2; ++i) {
        auto *e = new KMatchResultChildRecord;
        e->mciprojpbselementid = QStringLiteral("e%1").arg(i);
        e->mcisingleprojid = m->mcisingleprojid;
        e->pbselementcode = QStringLiteral("010%1").arg(i);
        e->pbselementname = QStringLiteral("土石方");
        e->modeltype = 1;
        e->measurevalue = 10.5 + i;
        e->unitindex = 2.25;
        e->remark = QStringLiteral("FBFX:1");
        m->results << e;
        auto *r = new KMatchBQRelationRecord;
        // A relation reaches its element only through this id, so it has to be the very id the
        // element was given.
        r->mciprojpbselementid = e->mciprojpbselementid;
        r->bqItemUuid = QStringLiteral("bq%1").arg(i);
        m->bqRelations << r;
    }
    auto *item = new KMeasureItemRecord;
    item->uuid = QStringLiteral("m1");
    item->code = QStringLiteral("011701001");
    item->description = QStringLiteral("脚手架");
    item->amount = 300;
    item->levelCode = QStringLiteral("0117");
    job.data()->queryData->measureItems.insert(item->uuid, item);
    auto *bill = new KBQItemRecord;
    bill->uuid = QStringLiteral("bq0");
    bill->bidNodeUuid = QStringLiteral("node-1");
    bill->code = QStringLiteral("010101001001");
    bill->code9 = QStringLiteral("010101001");
    bill->description = QStringLiteral("平整场地");
    bill->quantity = 100;
    job.data()->queryData->billItems.insert(bill->uuid, bill);
}

// Gives the rows of the first table with that name. A missing table and an empty one both give an
// empty array, so tests that care about the difference also check the number of tables.
QJsonArray rowsOf(const QJsonArray &tables, const char *name)
{
    for (const QJsonValue &t : tables)
        if (t.toObject().value("tbname").toString() == QLatin1String(name))
            return t.toObject().value("data").toArray();
    return QJsonArray();
}

// The tables without the fresh ids of the bill relations, as comparable text.
std::string withoutFreshIds(QJsonArray tables)
{
    for (int t = 0; t < tables.size(); ++t) {
        // Reading from a Qt JSON array gives a copy. A changed row must therefore be written back
        // into its rows, the rows into the table and the table into the array, or the removal
        // would be lost.
        QJsonObject table = tables.at(t).toObject();
        QJsonArray rows = table.value("data").toArray();
        for (int r = 0; r < rows.size(); ++r) {
            QJsonObject row = rows.at(r).toObject();
            if (row.contains("bqindexid")) {
                // The id is checked for content before it is dropped, because the comparison that
                // follows can no longer see it.
                EXPECT_FALSE(row.value("bqindexid").toString().isEmpty());
                row.remove("bqindexid");
            }
            rows[r] = row;
        }
        table["data"] = rows;
        tables[t] = table;
    }
    return QJsonDocument(tables).toJson(QJsonDocument::Indented).toStdString();
}

// The text with the relations' fresh ids blanked; each must be a version-4 uuid of its own.
QByteArray withoutFreshIds(QByteArray text, int *count)
{
    // The fixed 4 and the group [89ab] are the version and variant digits of a random uuid. Ids in
    // capitals or in braces do not match.
    static const QRegularExpression id(QStringLiteral(
        "\"bqindexid\":\"([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\""));
    QSet<QString> ids;
    QString s = QString::fromUtf8(text);
    for (auto it = id.globalMatch(s); it.hasNext();)
        ids.insert(it.next().captured(1));
    *count = s.count(QStringLiteral("\"bqindexid\":"));
    // The count takes in every bqindexid key, while the set holds only well-formed, distinct
    // values. One malformed or repeated id therefore makes the two numbers differ.
    EXPECT_EQ(ids.size(), *count);
    return s.replace(id, QStringLiteral("\"bqindexid\":\"\"")).toUtf8();
}

QByteArray unzipped(const QByteArray &zipped, int size)
{
    // qUncompress expects the unpacked size as four bytes, highest first, ahead of the zlib data,
    // and the upload bodies come without them. A size of 300 gives the bytes 0, 0, 1 and 44.
    QByteArray framed(4, '\0');
    for (int i = 0; i < 4; ++i)
        framed[i] = char(uint(size) >> (24 - 8 * i));
    return qUncompress(framed + zipped);
}

} // namespace

// Covers the reading of the reply first, with canned replies, and then the number of answers over
// a real connection: each call must be answered once, also when it fails.
TEST(ServiceUploads, FlagCheck)
{
    kst::app();
    struct Case {
        const char *body;
        int status;
        bool expected;
    };
    // Only the JSON value true under "result" with status 200 counts as yes. The text "true", the
    // number 1, a bare true and an empty body all count as no.
    const Case cases[] = {
        {R"({"result": true})", 200, true}, {R"({"result": false})", 200, false}, {"{}", 200, false},
        {R"({"result": "true"})", 200, false}, {R"({"result": 1})", 200, false}, {"true", 200, false},
        {R"({"result": true})", 500, false}, {"", 200, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(KUploadDataFlagChecker::answer(kwebreq::Reply::ok(c.body, c.status)), c.expected);
    }

    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    KUploadDataFlagChecker checker;
    QSignalSpy answers(&checker, &KUploadDataFlagChecker::sig_NeedUploadData);
    service->addReply(QJsonObject{{"path", "api/ndb!sureetl.do"}, {"body", QJsonObject{{"result", true}}}});
    // The delay keeps the first request open while the second call is made, so the two overlap and
    // still have to give two answers.
    service->scriptFault("api/ndb!sureetl.do", KWsFault::Delay, 1, 300);
    checker.getDataFlag();
    checker.getDataFlag();
    ASSERT_TRUE(kst::waitFor([&] { return answers.count() == 2; }));
    // The path is pinned with its double slash: the server address ends in one and this request's
    // path starts with another.
    EXPECT_EQ(service->requests("api/ndb!sureetl.do").front().rawPath, "/kmx//api/ndb!sureetl.do");

    service->scriptFault("api/ndb!sureetl.do", KWsFault::Http500);
    checker.getDataFlag();
    const QString server = g_strServerUrl;
    // The address is swapped for a single call and put back before any waiting, which works
    // because the call takes the address when it is made, not when it connects.
    g_strServerUrl = closedAddress();
    checker.getDataFlag();
    g_strServerUrl = server;
    ASSERT_TRUE(kst::waitFor([&] { return answers.count() == 4; }));
    kst::spin(100); // no time bound: shows that no fifth answer follows
    ASSERT_EQ(answers.count(), 4);
    // Two different failures, status 500 and a refused connection, both come out as "no upload
    // needed" instead of staying silent.
    EXPECT_FALSE(answers.at(2).at(0).toBool());
    EXPECT_FALSE(answers.at(3).at(0).toBool());
}

TEST(ServiceUploads, MatchResultTables)
{
    kst::app();
    {
        // Nothing matched: still four tables, three of them empty.
        Tenant tenant("t-1", true);
        kst::Job job;
        // Set to the opposite of the user's setting, so that the check at the end of this block
        // shows the flag being taken over by document().
        job.data()->autoSave = false;
        KMatchingCalcResults upload(job.uuid());
        const QJsonArray tables = upload.document();
        ASSERT_EQ(tables.size(), 4);
        const char *names[] = {"tb_mcisingleproj", "tb_mciprojpbselement", "kmxbqindex", "kmxcsxmitem"};
        // The tables come in a fixed order, and only the project table has a row when nothing was
        // matched.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tables.at(i).toObject().value("tbname").toString(), names[i]);
            EXPECT_EQ(tables.at(i).toObject().value("data").toArray().size(), i == 0 ? 1 : 0);
        }
        // With automatic saving on, the project status is 2; the second half of this test runs
        // with it off and expects 1.
        EXPECT_EQ(rowsOf(tables, "tb_mcisingleproj").at(0).toObject().value("projstatus").toInt(), 2);
        EXPECT_TRUE(job.data()->autoSave);
    }
    Tenant tenant("t-1", false);
    kst::Job job;
    fillResults(job);
    job.data()->autoSave = true;
    KMatchingCalcResults upload(job.uuid());
    const QJsonArray tables = upload.document();
    const QJsonObject project = rowsOf(tables, "tb_mcisingleproj").at(0).toObject();
    EXPECT_EQ(project.value("projstatus").toInt(), 1);
    // Building the document has a side effect on the job: its flag was true a moment ago and now
    // follows the user's setting.
    EXPECT_FALSE(job.data()->autoSave);
    EXPECT_EQ(project.value("name").toString(), changeHttpCode(job.data()->matchResult->name));
    EXPECT_EQ(project.value("denominator").toString(), "建筑面积");
    // The project type must be a JSON number, not text.
    EXPECT_TRUE(project.value("projecttype").isDouble());
    const QJsonArray elements = rowsOf(tables, "tb_mciprojpbselement");
    ASSERT_EQ(elements.size(), 2);
    for (const QJsonValue &e : elements) {
        // The elements repeat the project's second category code under a field name of their own.
        EXPECT_EQ(e.toObject().value("commonprojcategoryid").toString(), project.value("categorycode2").toString());
        EXPECT_EQ(e.toObject().value("remark").toString(), "FBFX:1");
    }
    const QJsonArray relations = rowsOf(tables, "kmxbqindex");
    ASSERT_EQ(relations.size(), 2);
    EXPECT_NE(relations.at(0).toObject().value("bqindexid").toString(), relations.at(1).toObject().value("bqindexid").toString());
    const QJsonArray items = rowsOf(tables, "kmxcsxmitem");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).toObject().value("projid").toString(), job.uuid());
    // Two ids are in use and must not be mixed up: the measure item rows point to the job's uuid,
    // while the project row has the match result's mcisingleprojid.
    EXPECT_NE(job.uuid(), project.value("mcisingleprojid").toString());

    // The answer text is not read: status 200 is a success whatever the body says.
    struct Case {
        kwebreq::Reply reply;
        bool ok;
    };
    const Case cases[] = {{kwebreq::Reply::ok(R"({"result":"success"})"), true},
                          {kwebreq::Reply::ok(R"({"result":"fail"})"), true},
                          {kwebreq::Reply::ok("<html/>"), true},
                          {kwebreq::Reply::ok(""), true},
                          {kwebreq::Reply::ok(R"({"result":"success"})", 500), false},
                          {kwebreq::Reply::failed(), false}};
    for (const Case &c : cases) {
        // One upload object serves all the replies; the spies are made anew each time, so their
        // counts start from zero.
        QSignalSpy ok(&upload, &KMatchingCalcResults::sig_matchCalcResultOK);
        QSignalSpy progress(&upload, &KMatchingCalcResults::sig_sendCalStepNum);
        QSignalSpy error(&upload, &KMatchingCalcResults::sig_error);
        upload.evaluate(c.reply);
        EXPECT_EQ(ok.count(), c.ok ? 1 : 0);
        EXPECT_EQ(progress.count(), c.ok ? 1 : 0);
        // Each reply gives either the success signal with one progress step, or one error with
        // code 8, never both.
        ASSERT_EQ(error.count(), c.ok ? 0 : 1);
        if (!c.ok)
            EXPECT_EQ(error.at(0).at(2).toInt(), 8);
    }
}

// Checks the project tables, the reading of the reply, and that the workflow moves on after an
// upload that went wrong, while a missing job is reported as an error.
TEST(ServiceUploads, ProjectData)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    {
        kst::Job job;
        // With this tag the object only builds its document. Without it the constructor starts the
        // upload by itself, as the blocks below rely on when they call nothing further.
        KUploadDatas upload(job.uuid(), kwebreq::NoRequest{});
        const QJsonArray tables = upload.document();
        ASSERT_EQ(tables.size(), 2);
        EXPECT_EQ(rowsOf(tables, "user_kcestructnode").size(), 2);
        EXPECT_TRUE(rowsOf(tables, "user_kcebqitem").isEmpty());
        for (const QJsonValue &row : rowsOf(tables, "user_kcestructnode"))
            EXPECT_EQ(row.toObject().value("kceprojid").toString(), job.uuid());

        struct Case {
            kwebreq::Reply reply;
            int progress;
        };
        // Unlike the match result upload, this one reads the answer: without "success" in it there
        // is no progress step.
        const Case cases[] = {{kwebreq::Reply::ok(R"({"result":"success"})"), 1},
                              {kwebreq::Reply::ok(R"({"result":"fail"})"), 0},
                              {kwebreq::Reply::ok(""), 0},
                              {kwebreq::Reply::failed(), 0}};
        for (const Case &c : cases) {
            Log log;
            QSignalSpy progress(&upload, &KUploadDatas::sig_sendCalStepNum);
            QSignalSpy next(&upload, &KUploadDatas::sig_sendSartProblem);
            upload.evaluate(c.reply);
            EXPECT_EQ(progress.count(), c.progress);
            // The next step of the workflow is started after every reply, failed ones included, so
            // a refused upload does not hold up the job.
            EXPECT_EQ(next.count(), 1);
            // The log is new for each reply, and one line is written per reply, on success too.
            EXPECT_EQ(log.lines(), 1);
        }
    }
    {
        // No job: error 8 through the centre, one log line, no request.
        Log log;
        QSignalSpy errors(centre.board(), SIGNAL(sig_popOpenKCE5FileError(QString, QString, int)));
        // The upload object deletes itself when it is done. The QPointer turns null at that
        // moment, which is the only sign of the end the test waits for.
        QPointer<KUploadDatas> upload = new KUploadDatas(QStringLiteral("no-such-job"));
        ASSERT_TRUE(kst::waitFor([&] { return upload.isNull(); }));
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(2).toInt(), 8);
        EXPECT_EQ(log.lines(), 1);
        EXPECT_TRUE(service->requests("api/ndb!insertZlibObjs.do").isEmpty());
    }
    {
        // A refused connection: the workflow goes on once.
        kst::Job job;
        QSignalSpy next(centre.board(), SIGNAL(sig_getProblemDatas(QString)));
        const QString server = g_strServerUrl;
        // The constructor must take the address at once, since the global is put back on the line
        // after it.
        g_strServerUrl = closedAddress();
        QPointer<KUploadDatas> upload = new KUploadDatas(job.uuid());
        g_strServerUrl = server;
        ASSERT_TRUE(kst::waitFor([&] { return upload.isNull() && next.count() >= 1; }, ktest::kEventWaitMs));
        ASSERT_TRUE(ktest::afterPostedEvents()); // a second step queued behind the first has had its turn
        EXPECT_EQ(next.count(), 1);
    }
}

// A job's bills go to the service in the order its models hold them, the same on every run: 64
// bills whose uuids a hash would scatter, in the document and in the body sent.
TEST(BillsInFileOrder, TheUploadListsTheJobsBillsAsTheyWereRead)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    kst::Job job;
    // All the bills are attached to one unit, so their order cannot be explained by a grouping by
    // unit.
    KBidnodeRecord *node = job.node(10);
    QStringList read;
    for (int i = 0; i < 64; ++i) {
        auto *b = new KBQItemRecord;
        b->uuid = setCommonUuid();
        b->bidNodeUuid = node->uuid;
        // The code holds the reading position, padded to eight digits: the sixth bill, with i = 5,
        // gets 010100000005.
        b->code = QStringLiteral("0101%1").arg(i, 8, 10, QLatin1Char('0'));
        job.data()->queryData->billItems.insert(b->uuid, b);
        read << b->code;
    }
    // A bill read again keeps its place.
    KBQItemRecord *again = job.data()->queryData->billItems.value(job.data()->queryData->billItems.keys().at(3));
    // Inserts the record again under the uuid it already has. The fourth bill must stay fourth,
    // neither moving to the end nor appearing twice.
    job.data()->queryData->billItems.insert(again->uuid, again);
    KUploadDatas upload(job.uuid(), kwebreq::NoRequest{});
    // The order is checked in the document and in the unzipped body, because either could lose it
    // without the other showing it.
    const QJsonArray sent[] = {upload.document(), QJsonDocument::fromJson(upload.body(false)).array()};
    for (const QJsonArray &tables : sent) {
        QStringList codes;
        for (const QJsonValue &row : rowsOf(tables, "user_kcebqitem"))
            codes << row.toObject().value("code").toString();
        EXPECT_EQ(codes, read);
    }
}

// A job's units and measure items go to the service in the order its models hold them, the same on
// every run: 48 of each whose uuids a hash would scatter, in the documents and in the bodies sent.
TEST(UploadsInFileOrder, UnitsAndMeasureItemsAsTheyWereRead)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    kst::Job job;
    KQueryKCEData *query = job.data()->queryData;
    // The job's own two units were read first.
    job.node(10)->nodeName = QStringLiteral("单位 10");
    job.node(11)->nodeName = QStringLiteral("单位 11");
    // The expected list begins with the two units the job is created with; the loop then adds its
    // own behind them.
    QStringList units{QStringLiteral("单位 10"), QStringLiteral("单位 11")}, items;
    for (int i = 0; i < 48; ++i) {
        auto *n = new KBidnodeRecord;
        n->uuid = setCommonUuid();
        // The names run from 100 to 147, so none of them equals the names of the first two units.
        n->nodeName = QStringLiteral("单位 %1").arg(100 + i);
        query->bidNodeRecords.insert(n->uuid, n);
        units << n->nodeName;
        auto *m = new KMeasureItemRecord;
        m->uuid = setCommonUuid();
        m->code = QStringLiteral("0117%1").arg(i, 8, 10, QLatin1Char('0'));
        query->measureItems.insert(m->uuid, m);
        items << m->code;
    }
    // A record read again keeps its place.
    query->measureItems.insert(query->measureItems.keys().at(5), query->measureItems.value(query->measureItems.keys().at(5)));
    // Lists one field of a table in row order, so that comparing two lists also compares the
    // order.
    auto listed = [](const QJsonArray &tables, const char *table, const char *field) {
        QStringList out;
        for (const QJsonValue &row : rowsOf(tables, table))
            out << row.toObject().value(QLatin1String(field)).toString();
        return out;
    };
    KUploadDatas project(job.uuid(), kwebreq::NoRequest{});
    for (const QJsonArray &tables : {project.document(), QJsonDocument::fromJson(project.body(false)).array()})
        EXPECT_EQ(listed(tables, "user_kcestructnode", "nodename"), units);
    // The measure items are part of the match result upload, not of the project upload checked
    // just above.
    KMatchingCalcResults match(job.uuid());
    for (const QJsonArray &tables : {match.document(), QJsonDocument::fromJson(match.body(false)).array()})
        EXPECT_EQ(listed(tables, "kmxcsxmitem", "code"), items);
}

// The bodies are their documents as Qt would write them (fields, order, escapes, numbers), zipped
// or not; the relations get fresh ids.
TEST(ServiceUploads, BodiesAreTheirDocumentsAsText)
{
    kst::app();
    // A tenant id with quotes checks the escaping of values that come from the user record and not
    // from the job.
    Tenant tenant(QStringLiteral("t-\"1\""), true);
    kst::Job job;
    fillResults(job);
    KMatchResult *m = job.data()->matchResult;
    // Mixes a tab, quotes, a line break, a backslash, a control character, a character outside the
    // basic plane and a lone high surrogate. Each has its own rule when text becomes JSON in
    // UTF-8.
    m->name = QStringLiteral("A\t\"B\"\n\\ \x01 ") + QString::fromUcs4(U"\U0001F600") + QChar(0xd800);
    // Too large for a 64-bit integer, so the number has to be written by the rules for doubles.
    m->unitprice = 1e20;
    // JSON has no form for NaN or infinity, and Qt writes null for them; the body must do the
    // same.
    m->floorarea = std::numeric_limits<double>::quiet_NaN();
    // This is 2 to the power of 53 plus 1, which a double cannot hold; the stored value is
    // 9007199254740992.
    m->results.at(0)->measurevalue = 9007199254740993.0;
    m->results.at(0)->percent = std::numeric_limits<double>::infinity();
    m->results.at(1)->remark = QStringLiteral("FBFX:1\x1f\u2028");
    // Negative zero and a very small number test the sign and the switch to exponent form.
    m->results.at(1)->othervalue1 = -0.0;
    m->results.at(1)->othervalue2 = 1e-7;
    for (KMeasureItemRecord *i : qAsConst(job.data()->queryData->measureItems))
        i->description = QStringLiteral("脚手架 \"/\" \x7f");
    for (KBQItemRecord *b : qAsConst(job.data()->queryData->billItems)) {
        b->spec = QString(QChar(0xdc00)) + QStringLiteral("\r\b\f");
        // This is 2 to the power of 64, one above the largest unsigned 64-bit integer.
        b->amount = 18446744073709551616.0;
        // One third has no finite decimal form, so the digits written must be exactly those Qt
        // chooses.
        b->rate = 1.0 / 3;
    }
    (*job.data()->queryData->bidNodeRecords.begin())->nodeName = QStringLiteral("单位\\工程");

    KMatchingCalcResults match(job.uuid());
    const QByteArray expected = QJsonDocument(match.document()).toJson(QJsonDocument::Compact);
    int relations = 0, sent = 0;
    const QByteArray text = match.body(false);
    // Both texts hold two relations with ids made separately, so the ids are blanked before the
    // comparison; the counts checked below show that neither side lost a relation.
    EXPECT_EQ(withoutFreshIds(text, &sent), withoutFreshIds(expected, &relations));
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(relations, 2);
    const QByteArray zipped = match.body();
    // Fresh ids change the characters but not the length of a uuid, so the size of the first text
    // also fits the zipped one.
    EXPECT_EQ(withoutFreshIds(unzipped(zipped, text.size()), &sent), withoutFreshIds(expected, &relations));
    EXPECT_TRUE(job.data()->autoSave);

    KUploadDatas project(job.uuid(), kwebreq::NoRequest{});
    const QByteArray projectText = QJsonDocument(project.document()).toJson(QJsonDocument::Compact);
    // The project tables have no fresh ids, so here the bytes can be compared as they are.
    EXPECT_EQ(project.body(false), projectText);
    EXPECT_EQ(unzipped(project.body(), projectText.size()), projectText);

    // For an unknown job the body is empty, not a document with empty tables.
    KMatchingCalcResults none(QStringLiteral("no-such-job"));
    EXPECT_TRUE(none.body().isEmpty());
    EXPECT_TRUE(KUploadDatas(QStringLiteral("no-such-job"), kwebreq::NoRequest{}).body().isEmpty());
}

// An upload of millions of bill relations (the all-items road of a large project makes them)
// writes every one in its place: its own fresh id, its item and its element, the last as the
// first.
TEST(ServiceUploads, EveryRelationOfMillionsIsWrittenAsItIs)
{
    kst::app();
    Tenant tenant(QStringLiteral("t-1"));
    kst::Job job;
    fillResults(job);
    KMatchResult *m = job.data()->matchResult;
    constexpr int kRelations = 2100000;
    const QString elements[] = {QStringLiteral("e0"), QStringLiteral("e1")};
    // Starts at 2 because fillResults() has already made the relations 0 and 1. The index
    // therefore equals the row, and the element alternates between e0 and e1.
    for (int i = 2; i < kRelations; ++i) {
        auto *r = new KMatchBQRelationRecord;
        r->mciprojpbselementid = elements[i % 2];
        r->bqItemUuid = QString::number(i);
        m->bqRelations << r;
    }
    const QByteArray text = KMatchingCalcResults(job.uuid()).body(false);
    // The relations' table, row by row: {"bqindexid":"<uuid>","bqitemid":"<i>","mciprojpbselementid":"e<i % 2>"}.
    const QByteArray idKey = "{\"bqindexid\":\"", itemKey = "\",\"bqitemid\":\"", elementKey = "\",\"mciprojpbselementid\":\"";
    // The text is searched as bytes from one row to the next instead of being parsed into millions
    // of JSON values.
    int at = text.indexOf(idKey), row = 0;
    QByteArray previousId;
    // The loop's last step looks for one more row after the final relation, which is why the
    // position must be negative once the loop is done.
    for (; at >= 0 && row < kRelations; ++row, at = text.indexOf(idKey, at)) {
        SCOPED_TRACE(row);
        at += idKey.size();
        const int idEnd = text.indexOf('"', at);
        const QByteArray id = text.mid(at, idEnd - at);
        ASSERT_EQ(id.size(), 36);
        // Each id is compared with the one before it only; this catches an id carried over from
        // row to row without keeping millions of them.
        ASSERT_NE(id, previousId);
        previousId = id;
        ASSERT_EQ(text.mid(idEnd, itemKey.size()), itemKey);
        at = idEnd + itemKey.size();
        // The first two items are named by fillResults(), so row 1 expects "bq1", while row 7
        // expects just "7".
        const QByteArray item = row < 2 ? QByteArray("bq") + QByteArray::number(row) : QByteArray::number(row);
        // The closing quote is part of the comparison; without it the item 12 would also be
        // accepted where 123 was written.
        ASSERT_EQ(text.mid(at, item.size() + 1), item + '"');
        at += item.size();
        ASSERT_EQ(text.mid(at, elementKey.size()), elementKey);
        at += elementKey.size();
        // Four bytes cover the element, the closing quote and the end of the object, for example
        // e1"}, so no further field can follow.
        ASSERT_EQ(text.mid(at, 4), QByteArray("e") + QByteArray::number(row % 2) + "\"}");
    }
    EXPECT_EQ(row, kRelations);
    EXPECT_LT(at, 0) << "a relation more than the job holds";
}

// Covers the upload that sends one project as a form field, in its two shapes: KUploadResult for a
// job and KUploadKCEResult as a comparison step.
TEST(ServiceUploads, SingleProjectForm)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    Tenant tenant("t-1");
    {
        // No match result: an empty "Data".
        kst::Job job;
        // The pointer is set to null right after the delete, because the job is still used and
        // later destroyed.
        delete job.data()->matchResult;
        job.data()->matchResult = nullptr;
        KUploadResult upload(job.uuid(), job.data());
        QSignalSpy ok(&upload, &KUploadResult::sig_matchCalcResultOK);
        upload.UploadData();
        ASSERT_TRUE(kst::waitFor([&] { return ok.count() == 1; }));
        const KWsRecordedRequest seen = service->requests("api/ndb!insertSingleProj.do").front();
        // The request is still sent, and its form field holds an object with an empty list rather
        // than nothing.
        EXPECT_EQ(QJsonDocument::fromJson(seen.body.formValue("UpdateContent").toUtf8()).object(),
                  (QJsonObject{{"Data", QJsonArray()}}));
        EXPECT_TRUE(seen.header("content-type").startsWith("application/x-www-form-urlencoded"));
    }
    kst::Job job;
    fillResults(job);
    // Ampersand, plus and percent all have a meaning in form data; left unencoded they would cut
    // or change the document on its way.
    job.data()->matchResult->name = QStringLiteral("A&B+C%");
    KUploadResult upload(job.uuid(), job.data());
    const QJsonObject project = upload.document().value("Data").toArray().at(0).toObject();
    EXPECT_EQ(project.value("province").toString(), "山东");
    EXPECT_EQ(project.value("name").toString(), changeHttpCode("A&B+C%"));
    const QJsonArray elements = project.value("pbsarray").toObject().value("Data").toArray();
    ASSERT_EQ(elements.size(), 2);
    // This form leaves the remark out of its elements, although the records have one and the table
    // upload sends it.
    EXPECT_FALSE(elements.at(0).toObject().contains("remark"));
    EXPECT_EQ(project.value("pbsarray").toObject().value("TableName").toString(), "tb_mciprojpbselement");

    // The document arrives whole, whatever the name holds.
    service->clearRequests();
    QSignalSpy ok(&upload, &KUploadResult::sig_matchCalcResultOK);
    upload.UploadData();
    ASSERT_TRUE(kst::waitFor([&] { return ok.count() == 1; }));
    EXPECT_EQ(QJsonDocument::fromJson(service->requests("api/ndb!insertSingleProj.do").front().body.formValue("UpdateContent").toUtf8())
                  .object(),
              upload.document());

    struct Case {
        const char *name;
        kwebreq::Reply reply;
        // Progress 99 comes first for every reply, before the verdict, so it says nothing about
        // success.
        QStringList events;
        int code;
    };
    const Case cases[] = {
        {"success", kwebreq::Reply::ok(R"({"result":"success"})"), {"99", "ok"}, 0},
        {"refused", kwebreq::Reply::ok(R"({"result":"fail"})"), {"99", "error 8"}, 8},
        {"not an object", kwebreq::Reply::ok("<html/>"), {"99", "error 8"}, 8},
        {"empty", kwebreq::Reply::ok(""), {"99", "error 8"}, 8},
        {"status 204", kwebreq::Reply::ok("{}", 204), {"99", "error 12"}, 12},
        // Without the error signal before it: the reply alone tells.
        {"a network error", kwebreq::Reply::failed(), {"99", "error 12"}, 12},
        {"no reply", kwebreq::Reply(), {"99", "error 12"}, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList events;
        KUploadResult result(job.uuid(), job.data());
        // The lambdas write to the list by reference. The list is declared before the sender and
        // so outlives it.
        QObject::connect(&result, &KUploadResult::sig_sendCalStepNum, [&](const QString &, int, int p) { events << QString::number(p); });
        QObject::connect(&result, &KUploadResult::sig_matchCalcResultOK, [&] { events << "ok"; });
        QObject::connect(&result, &KUploadResult::sig_CompareError,
                         [&](const QString &, int, int type) { events << QStringLiteral("error %1").arg(type); });
        result.evaluate(c.reply);
        EXPECT_EQ(events, c.events);

        // The comparison step reads the same reply with an empty data source: its code depends on
        // the reply alone, and its progress ends at 100 even after a failure.
        KCompareDataSource source;
        KUploadKCEResult step(&source);
        step.evaluate(c.reply);
        EXPECT_EQ(step.error(), c.code);
        EXPECT_EQ(step.progressDelegate()->value(), 100);
    }
    KUploadKCEResult step(nullptr);
    QSignalSpy finished(&step, &KUploadKCEResult::sig_finished);
    step.uploadData();
    EXPECT_EQ(step.error(), 20);
    EXPECT_EQ(finished.count(), 1);
    // Without a data source the step ends before it touches its progress, which keeps its starting
    // value of -1 instead of going to 100.
    EXPECT_EQ(step.progressDelegate()->value(), -1);

    // From a data source: the data source's id on the project and on every element.
    KCompareDataSource source;
    // The element is left blank, so the project id found in the sent document can only come from
    // the data source.
    source.getMatchResult()->results << new KMatchResultChildRecord;
    KUploadKCEResult fromSource(&source);
    QSignalSpy done(&fromSource, &KUploadKCEResult::sig_finished);
    fromSource.uploadData();
    ASSERT_TRUE(kst::waitFor([&] { return done.count() == 1; }));
    EXPECT_EQ(fromSource.error(), 0);
    const QJsonObject sent = fromSource.document().value("Data").toArray().at(0).toObject();
    EXPECT_EQ(sent.value("mcisingleprojid").toString(), source.getProjID());
    EXPECT_EQ(sent.value("pbsarray").toObject().value("Data").toArray().at(0).toObject().value("mcisingleprojid").toString(),
              source.getProjID());
}

// Follows the registration of a comparison from the refusal of a single project to the address of
// the result page. One log serves the whole test.
TEST(ServiceCompareRegistration, RequestsAndReplies)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    Tenant tenant("t-1");
    Log log;
    {
        KDoCompareWhole whole;
        whole.SetCompare("c1", {"a"}, kglobal::jobAccount());
        QSignalSpy errors(&whole, &KDoCompareWhole::sig_CompareError);
        whole.StartCompare();
        // A comparison of one project is refused inside StartCompare() with code 18, so nothing
        // has to be waited for.
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(1).toInt(), 18);
    }
    kst::spin(20); // no time bound: shows that the refused compare sends nothing
    EXPECT_TRUE(service->requests("api/ndb!insertCompareProjids.do").isEmpty());
    {
        KDoCompareWhole whole;
        whole.SetCompare("c&2", {"a", "b", "c"}, kglobal::jobAccount());
        QSignalSpy success(&whole, &KDoCompareWhole::sig_CompareSuccess);
        whole.StartCompare();
        ASSERT_TRUE(kst::waitFor([&] { return success.count() == 1; }));
        const KWsRecordedRequest seen = service->requests("api/ndb!insertCompareProjids.do").front();
        // The project ids travel in one field, joined by underscores: a, b and c become a_b_c.
        EXPECT_EQ(seen.body.formValue("projids"), "a_b_c");
        EXPECT_EQ(seen.body.formValue("compareid"), "c&2");
        EXPECT_EQ(seen.body.formValue("tenantid"), "t-1");
        // The form value arrived decoded as c&2; in the page address the same id must be encoded
        // as c%262, or the ampersand would start a new parameter.
        EXPECT_EQ(success.at(0).at(1).toString(),
                  g_strServerUrl + "mci/mci-compare!compareResult.do?tenantid=t-1&compareid=c%262");
    }
    {
        service->addReply(QJsonObject{{"path", "api/ndb!insertCompareProjids.do"},
                                      {"method", "POST"},
                                      {"body", QJsonObject{{"result", "fail"}, {"msg", "not uploaded"}}}});
        KDoCompareWhole whole;
        whole.SetCompare("c3", {"a", "b"}, kglobal::jobAccount());
        QSignalSpy errors(&whole, &KDoCompareWhole::sig_CompareError);
        whole.StartCompare();
        ASSERT_TRUE(kst::waitFor([&] { return errors.count() == 1; }));
        EXPECT_EQ(errors.at(0).at(1).toInt(), 12);
        // The log has been open since the start of the test, so a single line also shows that the
        // refused comparison and the successful one wrote nothing.
        EXPECT_EQ(log.lines(), 1);
    }
    struct Case {
        kwebreq::Reply reply;
        int code;
    };
    // An empty body gives 10, a failed connection or a status such as 204 gives 12, and a reply
    // that can be read but brings no page address gives 19, even when it says success.
    const Case cases[] = {{kwebreq::Reply::ok(""), 10}, {kwebreq::Reply::ok("[]"), 19}, {kwebreq::Reply::ok("{}", 204), 12},
                          {kwebreq::Reply::failed(), 12},
                          {kwebreq::Reply::ok("{\"result\": \"success\"}"), 19},
                          {kwebreq::Reply::ok("{\"result\": \"success\", \"url\": \"\"}"), 19}};
    for (const Case &c : cases) {
        KCompareResult request("c", {"a", "b"}, kglobal::jobAccount());
        QSignalSpy errors(&request, &KCompareResult::sig_uploadError);
        request.evaluate(c.reply);
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toInt(), c.code);
    }
}

TEST(ServiceUploadsEndToEnd, AJobUploadsThenTwoProjectsAreCompared)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    Tenant tenant("t-1", true);
    kst::Job job;
    fillResults(job);
    QStringList events;
    // The context object ties the connections to this scope: it is destroyed before the list the
    // lambdas write to and before the centre that sends the signals.
    QObject sink;
    QObject::connect(centre.board(), &NoticeBoard::sig_matchCalcResultOK, &sink, [&](const QString &) { events << "matched"; });
    // The signal has overloads, so the one with two integers must be named explicitly.
    QObject::connect(centre.board(), qOverload<const QString &, int, int>(&NoticeBoard::sig_sendCalStepNum), &sink,
                     [&](const QString &, int step, int percent) { events << QStringLiteral("%1 %2").arg(step).arg(percent); });
    QObject::connect(centre.board(), &NoticeBoard::sig_getProblemDatas, &sink, [&](const QString &) { events << "problems"; });

    // As the workflow runs them: the match result once calculated, the project data once the
    // examination has started.
    QPointer<KMatchingCalcResults> match = new KMatchingCalcResults(job.uuid());
    // The document is taken before the upload starts, because the object deletes itself once the
    // upload is over.
    const QJsonArray matchTables = match->document();
    match->uploadData();
    ASSERT_TRUE(kst::waitFor([&] { return match.isNull(); }));
    QPointer<KUploadDatas> data = new KUploadDatas(job.uuid());
    const QJsonArray dataTables = data->document();
    // Waits for the object's end and for the fourth event, since neither is taken as proof of the
    // other.
    ASSERT_TRUE(kst::waitFor([&] { return data.isNull() && events.size() >= 4; }, ktest::kEventWaitMs)) << events.join(", ").toStdString();
    EXPECT_EQ(events, (QStringList{"matched", "3 85", "3 93", "problems"}));

    const QList<KWebServiceStandin::Upload> uploads = service->uploads(job.data()->matchResult->mcisingleprojid);
    ASSERT_FALSE(uploads.isEmpty());
    EXPECT_EQ(uploads.front().encoding, "zlib");
    EXPECT_EQ(withoutFreshIds(uploads.front().document.array()), withoutFreshIds(matchTables));
    const QList<KWebServiceStandin::Upload> jobUploads = service->uploads(job.uuid());
    // One matching upload among those listed under the job's uuid is enough; the measure item rows
    // of the match result carry that uuid as well.
    bool found = false;
    for (const KWebServiceStandin::Upload &u : jobUploads)
        found = found || withoutFreshIds(u.document.array()) == withoutFreshIds(dataTables);
    EXPECT_TRUE(found);
    // The golden project row.
    const QJsonObject project = rowsOf(matchTables, "tb_mcisingleproj").at(0).toObject();
    // The whole row is compared, so a field added, dropped or given another type fails here even
    // if no other test looks at it.
    QJsonObject expected{{"mcisingleprojid", job.data()->matchResult->mcisingleprojid},
                         {"tenantid", "t-1"}, {"projstatus", 2}, {"denominator", "建筑面积"}, {"denominatorunit", "m2"},
                         {"categorycode1", "101"}, {"categorycode2", "101001"}, {"bqcalcrulename", "bq"},
                         {"normcalcrulename", "norm"}, {"name", changeHttpCode("住宅楼 \"A\"")}, {"province", "山东"},
                         {"unitprice", 1500.5}, {"floorarea", 1200}, {"bqversion", "2013"}, {"projecttype", 0},
                         {"clientversion", "5.0"}, {"datasource", 0}, {"entersource", 1}, {"usecompare", 0},
                         {"modelid5", "t5-house"}, {"modelid6", "t6-house"}, {"filetype", "KCE5"}};
    EXPECT_EQ(project, expected);

    // A second project, then the comparison of both.
    kst::Job other;
    fillResults(other);
    QPointer<KMatchingCalcResults> second = new KMatchingCalcResults(other.uuid());
    second->uploadData();
    ASSERT_TRUE(kst::waitFor([&] { return second.isNull(); }));
    KDoCompareWhole whole;
    // Projects are compared by the id in their uploaded project row, not by the uuid of the job.
    whole.SetCompare("cmp-1", {job.data()->matchResult->mcisingleprojid, other.data()->matchResult->mcisingleprojid},
                     kglobal::jobAccount());
    QSignalSpy success(&whole, &KDoCompareWhole::sig_CompareSuccess);
    whole.StartCompare();
    ASSERT_TRUE(kst::waitFor([&] { return success.count() == 1; }));
    const QString page = success.at(0).at(1).toString();
    EXPECT_TRUE(page.startsWith(g_strServerUrl + "mci/mci-compare!compareResult.do?tenantid=t-1&compareid=cmp-1"));
}

// What the service is sent and says: every reply of status 200 is the service's acceptance,
// anything else error 8 without progress, and the upload arrives whole either way.
TEST(ServiceMatchResultAnyBody, Status200IsAcceptedAndAnythingElseIsError8)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    Tenant tenant("t-1");
    struct Case {
        const char *name;
        QJsonObject reply; // a fixture for the path; empty: the stand-in's own
        bool refused;
        bool ok;
    };
    const QString path = QStringLiteral("api/ndb!insertZlibObjs.do");
    // Builds a fixture for the zipped upload path with a free choice of status, content type and
    // body.
    auto replying = [&](int status, const QByteArray &contentType, const QByteArray &body) {
        return QJsonObject{{"path", path}, {"method", "POST"}, {"upload", "zlib"}, {"status", status},
                           {"contentType", QString::fromLatin1(contentType)}, {"body", QString::fromUtf8(body)}};
    };
    // The case that relies on the service's own answer comes first, before a fixture for the path
    // is added. The last case has none either, but its request never reaches the service.
    const Case cases[] = {
        {"the stand-in's envelope", QJsonObject(), false, true},
        {"a failure envelope", replying(200, "application/json", R"({"result":"fail"})"), false, true},
        {"an HTML page", replying(200, "text/html", "<html><body>ok</body></html>"), false, true},
        {"an empty body", replying(200, "text/plain", ""), false, true},
        {"status 500 with the envelope", replying(500, "application/json", R"({"result":"success"})"), false, false},
        {"a refused connection", QJsonObject(), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service->clearRequests();
        service->clearUploads();
        if (!c.reply.isEmpty()) {
            QString error;
            ASSERT_TRUE(service->addReply(c.reply, &error)) << error.toStdString();
        }
        kst::Job job;
        fillResults(job);
        QStringList events;
        QObject sink;
        QObject::connect(centre.board(), &NoticeBoard::sig_matchCalcResultOK, &sink,
                         [&](const QString &uuid) { events << "matched " + uuid; });
        QObject::connect(centre.board(), qOverload<const QString &, int, int>(&NoticeBoard::sig_sendCalStepNum), &sink,
                         [&](const QString &, int step, int percent) { events << QStringLiteral("%1 %2").arg(step).arg(percent); });
        // A failure is reported through the board as well, with the job's uuid, the text and the
        // code in one entry, so a wrong value in any of them shows up in the list.
        QObject::connect(centre.board(), &NoticeBoard::sig_popOpenKCE5FileError, &sink,
                         [&](const QString &uuid, const QString &text, int code) {
                             events << QStringLiteral("error %1 %2 %3").arg(uuid, text).arg(code);
                         });
        // The address is put back only after the upload object has gone, ahead of the checks that
        // could end the test early.
        const QString server = g_strServerUrl;
        if (c.refused)
            g_strServerUrl = closedAddress();
        QPointer<KMatchingCalcResults> upload = new KMatchingCalcResults(job.uuid());
        upload->uploadData();
        ASSERT_TRUE(kst::waitFor([&] { return upload.isNull(); }));
        g_strServerUrl = server;
        const QStringList expected = c.ok ? QStringList{"matched " + job.uuid(), "3 85"}
                                          : QStringList{QStringLiteral("error %1 读取服务器模板错误 8").arg(job.uuid())};
        // The signals may still be on their way through the centre when the upload object is gone,
        // so the events get a wait of their own before the exact comparison.
        EXPECT_TRUE(kst::waitFor([&] { return events.size() >= expected.size(); }, ktest::kEventWaitMs))
            << events.join(", ").toStdString();
        EXPECT_EQ(events, expected);
        // A refused connection leaves no request to look at, and the checks below read the first
        // one.
        if (c.refused)
            continue;
        const QList<KWsRecordedRequest> seen = service->requests(path);
        ASSERT_EQ(seen.size(), 1);
        EXPECT_FALSE(seen.front().hasQuery);
        EXPECT_EQ(seen.front().body.kind, KWsDecodedBody::Kind::Zlib);
        // Both relations arrive in the status 500 case too, so the error there comes from the
        // status and not from a damaged upload.
        EXPECT_EQ(rowsOf(seen.front().body.json.array(), "kmxbqindex").size(), 2);
    }
}

// Two other-code elements with keys 01 and 01,0101 over the items 010101, 010201 and 0301: each
// relates every remaining item it matches (one relation per item), the items leave the remaining
// ones only after the list, and the element without keys takes what is left; the service receives
// one kmxbqindex row per relation.
TEST(KBillCalculatorOtherCodeRelations, EveryElementRelatesItsItemsAndTheServiceGetsEachRow)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    Tenant tenant("t-1");
    kst::Job job;
    KQueryKCEData *q = job.data()->queryData;
    KBidnodeRecord *node = job.node(10);
    // This id links the unit to the kind 6 template created below; the two must be equal for the
    // template's elements to be used.
    node->modelId6 = QStringLiteral("T6");
    QHash<QString, QString> codeOf; // item uuid -> code
    // The amounts 10, 20 and 40 differ in every combination, so a wrong set of items would show in
    // the element's value.
    for (const auto &[code, amount] : {std::pair<const char *, double>{"010101", 10}, {"010201", 20}, {"0301", 40}}) {
        auto *i = new KBQItemRecord;
        i->uuid = setCommonUuid();
        i->bidNodeUuid = node->uuid;
        i->code = QString::fromLatin1(code);
        i->unit = QStringLiteral("m3");
        i->quantity = 1;
        i->amount = amount;
        q->billItems.insert(i->uuid, i);
        codeOf.insert(i->uuid, i->code);
    }
    auto *t = new KSingleTemplateData;
    t->templateId = QStringLiteral("T6");
    job.data()->templates[6].insert(t->templateId, t);
    // Key 01 fits 010101 and 010201. The second element lists 01 and 0101, which both fit 010101,
    // but that item must be related to it only once.
    for (const auto &[code, keys] : {std::pair<const char *, const char *>{"001", "01"}, {"002", "01,0101"}, {"003", ""}}) {
        auto *e = new KPbElementRecord;
        e->pbselementid = QStringLiteral("element-%1").arg(QLatin1String(code));
        e->pbselementcode = QString::fromLatin1(code);
        e->pbselementname = QStringLiteral("其他") + e->pbselementcode;
        e->dimname = QStringLiteral("其他编码");
        e->dimoptionvalue = QString::fromLatin1(keys);
        e->unit = QStringLiteral("元/m2");
        e->setRemark(QStringLiteral("FBFX:1"));
        t->elements.append(e);
    }
    KBillCalculator calculator;
    calculator.setJob(job.uuid(), job.data());
    ASSERT_EQ(calculator.run(), 0);

    using Relation = QPair<QString, QString>; // element code, item code
    // Written in sorted order, by element and then by item, because the relations found are sorted
    // before the comparison.
    const QList<Relation> expected{{"001", "010101"}, {"001", "010201"}, {"002", "010101"},
                                   {"002", "010201"}, {"003", "0301"}};
    // Cuts the eight characters of "element-" off the front, so "element-001" becomes "001".
    auto codeOfElement = [](const QString &id) { return id.mid(int(qstrlen("element-"))); };
    QList<Relation> made;
    for (const KMatchBQRelationRecord *r : qAsConst(job.data()->matchResult->bqRelations))
        made.append({codeOfElement(r->mciprojpbselementid), codeOf.value(r->bqItemUuid)});
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, expected);
    QHash<QString, double> values;
    for (const KMatchResultChildRecord *r : qAsConst(job.data()->matchResult->results))
        if (r->modeltype == 1)
            values.insert(r->pbselementcode, r->measurevalue);
    // Only 0301 is left for the element without keys, which gives it the amount 40. The first two
    // elements keep a value of 0 although they have relations.
    EXPECT_EQ(values, (QHash<QString, double>{{"001", 0.0}, {"002", 0.0}, {"003", 40.0}}));

    QPointer<KMatchingCalcResults> upload = new KMatchingCalcResults(job.uuid());
    upload->uploadData();
    ASSERT_TRUE(kst::waitFor([&] { return upload.isNull(); }));
    const QList<KWebServiceStandin::Upload> uploads = service->uploads(job.data()->matchResult->mcisingleprojid);
    ASSERT_EQ(uploads.size(), 1);
    QList<Relation> rows;
    QSet<QString> ids;
    for (const QJsonValue &row : rowsOf(uploads.front().document.array(), "kmxbqindex")) {
        const QJsonObject o = row.toObject();
        // The uploaded item uuid is turned back into its code. An id unknown to this test would
        // give an empty code and fail the comparison.
        rows.append({codeOfElement(o.value("mciprojpbselementid").toString()), codeOf.value(o.value("bqitemid").toString())});
        ids.insert(o.value("bqindexid").toString());
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, expected);
    // Five relations need five different ids; a repeated one would make the set smaller.
    EXPECT_EQ(ids.size(), expected.size());
}

} // namespace uploads_test
