#include "service/kuploads.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"
#include "service/kcentrerelay.h"
#include "service/kjsontext.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrl>

namespace {

const char *const kUploadFailed = "读取服务器模板错误";

void logLine(const QString &line)
{
    writeTxtFile(g_strLogPathFileName, QStringList{line});
}

KThreadData *threadData(const QString &uuid)
{
    return g_pMapThreadData ? g_pMapThreadData->value(uuid, nullptr) : nullptr;
}

// The account of a job whose data are gone: no session's, no tenant, no token.
const KJobAccount &noAccount()
{
    static const KJobAccount none;
    return none;
}

const KJobAccount &accountOf(const KThreadData *data) { return data ? data->account : noAccount(); }

QJsonObject table(const char *name, const QJsonArray &rows)
{
    return QJsonObject{{QStringLiteral("tbname"), QLatin1String(name)}, {QStringLiteral("data"), rows}};
}

void relayJob(QObject *request)
{
    kcentre::relay(request, SIGNAL(sig_sendCalStepNum(QString, int, int)), SIGNAL(sig_sendCalStepNum(QString, int, int)));
    kcentre::relay(request, SIGNAL(sig_error(QString, QString, int)),
                   SIGNAL(sig_popOpenKCE5FileError(QString, QString, int)));
}

QJsonObject elementRow(const KMatchResultChildRecord *e, const QString &projectId, const QString &categoryCode2,
                       bool withRemark)
{
    QJsonObject row{{"mciprojpbselementid", e->mciprojpbselementid},
                    {"mcisingleprojid", projectId},
                    {"pbselementcode", e->pbselementcode},
                    {"tradeflag", e->tradeflag},
                    {"pbselementname", e->pbselementname},
                    {"measurecode", e->measurecode},
                    {"measurevalue", e->measurevalue},
                    {"denominator", e->denominator},
                    {"denominatorvalue", e->denominatorvalue},
                    {"unit", e->unit},
                    {"unitindex", e->unitindex},
                    {"percent", e->percent},
                    {"modeltype", e->modeltype},
                    {"othervalue1", e->othervalue1},
                    {"othervalue2", e->othervalue2},
                    {"commonprojcategoryid", categoryCode2}};
    if (withRemark)
        row.insert(QStringLiteral("remark"), e->remark);
    return row;
}

// The rows below as text, keys in the sorted order of the QJsonObject forms above.
void writeElement(kce5::KJsonText &w, const KMatchResultChildRecord *e, const QString &categoryCode2)
{
    w.beginObject();
    w.field("commonprojcategoryid", categoryCode2);
    w.field("denominator", e->denominator);
    w.field("denominatorvalue", e->denominatorvalue);
    w.field("mciprojpbselementid", e->mciprojpbselementid);
    w.field("mcisingleprojid", e->mcisingleprojid);
    w.field("measurecode", e->measurecode);
    w.field("measurevalue", e->measurevalue);
    w.field("modeltype", e->modeltype);
    w.field("othervalue1", e->othervalue1);
    w.field("othervalue2", e->othervalue2);
    w.field("pbselementcode", e->pbselementcode);
    w.field("pbselementname", e->pbselementname);
    w.field("percent", e->percent);
    w.field("remark", e->remark);
    w.field("tradeflag", e->tradeflag);
    w.field("unit", e->unit);
    w.field("unitindex", e->unitindex);
    w.endObject();
}

void beginTable(kce5::KJsonText &w)
{
    w.beginObject();
    w.key(QLatin1String("data"));
    w.beginArray();
}

void endTable(kce5::KJsonText &w, const char *name)
{
    w.endArray();
    w.field("tbname", QString::fromLatin1(name));
    w.endObject();
}

} // namespace

// ---- KUploadDataFlagChecker ----

KUploadDataFlagChecker::KUploadDataFlagChecker(QObject *parent)
    : QObject(parent)
{
}

KUploadDataFlagChecker::~KUploadDataFlagChecker() = default;

void KUploadDataFlagChecker::getDataFlag()
{
    if (!m_pManager)
        m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply =
        kwebreq::get(m_pManager, kwebreq::request(g_strServerUrl + QStringLiteral("/api/ndb!sureetl.do?")), this);
    connect(reply, &QNetworkReply::finished, this, &KUploadDataFlagChecker::slot_ReceiveData);
}

bool KUploadDataFlagChecker::answer(const kwebreq::Reply &reply)
{
    if (reply.transportFailure())
        return false;
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok || !document.isObject())
        return false;
    const QJsonValue result = document.object().value(QStringLiteral("result"));
    return result.isBool() && result.toBool();
}

void KUploadDataFlagChecker::slot_ReceiveData()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    const kwebreq::Reply read = kwebreq::read(reply);
    if (reply)
        reply->deleteLater();
    Q_EMIT sig_NeedUploadData(answer(read));
}

void KUploadDataFlagChecker::slot_Error()
{
    Q_EMIT sig_NeedUploadData(false);
}

// ---- KMatchingCalcResults ----

KMatchingCalcResults::KMatchingCalcResults(const QString &uuid, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
    kcentre::relay(this, SIGNAL(sig_matchCalcResultOK(QString)), SIGNAL(sig_matchCalcResultOK(QString)));
    relayJob(this);
}

KMatchingCalcResults::~KMatchingCalcResults() = default;

void KMatchingCalcResults::done()
{
    if (!parent())
        deleteLater();
}

QJsonObject KMatchingCalcResults::createSingleProject(KMatchResult *m)
{
    m_strCategoryCode2 = m->categorycode2;
    QString unit;
    const QString denominator = categoryInfo(m->categorycode1, unit);
    const bool save = m_pThreadData->account.autoSave;
    m_pThreadData->autoSave = save;
    return QJsonObject{{"mcisingleprojid", m->mcisingleprojid},
                       {"tenantid", m_pThreadData->account.tenantId},
                       {"projstatus", save ? 2 : 1},
                       {"denominator", denominator},
                       {"denominatorunit", unit},
                       {"categorycode1", m->categorycode1},
                       {"categorycode2", m->categorycode2},
                       {"bqcalcrulename", m->bqcalcrulename},
                       {"normcalcrulename", m->normcalcrulename},
                       {"name", changeHttpCode(m->name)},
                       {"province", changeHttpCode(m->province)},
                       {"unitprice", m->unitprice},
                       {"floorarea", m->floorarea},
                       {"bqversion", m->bqversion},
                       {"projecttype", m->projecttype},
                       {"clientversion", m->clientversion},
                       {"datasource", 0},
                       {"entersource", 1},
                       {"usecompare", 0},
                       {"modelid5", m->modelid5},
                       {"modelid6", m->modelid6},
                       {"filetype", m->filetype}};
}

void KMatchingCalcResults::createPbsElement(QJsonArray &rows, KMatchResult *m)
{
    for (const KMatchResultChildRecord *e : qAsConst(m->results))
        if (e)
            rows.append(elementRow(e, e->mcisingleprojid, m_strCategoryCode2, true));
}

void KMatchingCalcResults::createBQRelation(QJsonArray &rows, const QList<KMatchBQRelationRecord *> &relations)
{
    for (const KMatchBQRelationRecord *r : relations)
        if (r)
            rows.append(QJsonObject{{"bqindexid", setCommonUuid()},
                                    {"mciprojpbselementid", r->mciprojpbselementid},
                                    {"bqitemid", r->bqItemUuid}});
}

void KMatchingCalcResults::createCSXMItem(QJsonArray &rows, const KOrderedHash<QString, KMeasureItemRecord *> &items)
{
    for (const KMeasureItemRecord *i : items)
        if (i)
            rows.append(QJsonObject{{"itemid", i->uuid},
                                    {"projid", m_strUUID},
                                    {"elementcode", i->levelCode},
                                    {"code", i->code},
                                    {"description", changeHttpCode(i->description)},
                                    {"unit", i->unit},
                                    {"amount", i->amount},
                                    {"NormAmount", i->normAmount},
                                    {"rate", i->rate},
                                    {"quantity", i->quantity},
                                    {"spec", i->spec}});
}

QJsonArray KMatchingCalcResults::document()
{
    m_pThreadData = threadData(m_strUUID);
    if (!m_pThreadData || !m_pThreadData->matchResult || !m_pThreadData->queryData)
        return QJsonArray();
    KMatchResult *match = m_pThreadData->matchResult;
    const QJsonObject project = createSingleProject(match);
    QJsonArray elements, relations, items;
    createPbsElement(elements, match);
    createBQRelation(relations, match->bqRelations);
    createCSXMItem(items, m_pThreadData->queryData->measureItems);
    return QJsonArray{table("tb_mcisingleproj", QJsonArray{project}), table("tb_mciprojpbselement", elements),
                      table("kmxbqindex", relations), table("kmxcsxmitem", items)};
}

QByteArray KMatchingCalcResults::body(bool zipped)
{
    m_pThreadData = threadData(m_strUUID);
    if (!m_pThreadData || !m_pThreadData->matchResult || !m_pThreadData->queryData)
        return QByteArray();
    KMatchResult *m = m_pThreadData->matchResult;
    m_strCategoryCode2 = m->categorycode2;
    QString unit;
    const QString denominator = categoryInfo(m->categorycode1, unit);
    const bool save = m_pThreadData->account.autoSave;
    m_pThreadData->autoSave = save;

    kce5::KJsonText w(zipped);
    w.beginArray();
    beginTable(w);
    w.beginObject();
    w.field("bqcalcrulename", m->bqcalcrulename);
    w.field("bqversion", m->bqversion);
    w.field("categorycode1", m->categorycode1);
    w.field("categorycode2", m->categorycode2);
    w.field("clientversion", m->clientversion);
    w.field("datasource", 0);
    w.field("denominator", denominator);
    w.field("denominatorunit", unit);
    w.field("entersource", 1);
    w.field("filetype", m->filetype);
    w.field("floorarea", m->floorarea);
    w.field("mcisingleprojid", m->mcisingleprojid);
    w.field("modelid5", m->modelid5);
    w.field("modelid6", m->modelid6);
    w.field("name", changeHttpCode(m->name));
    w.field("normcalcrulename", m->normcalcrulename);
    w.field("projecttype", m->projecttype);
    w.field("projstatus", save ? 2 : 1);
    w.field("province", changeHttpCode(m->province));
    w.field("tenantid", m_pThreadData->account.tenantId);
    w.field("unitprice", m->unitprice);
    w.field("usecompare", 0);
    w.endObject();
    endTable(w, "tb_mcisingleproj");

    beginTable(w);
    for (const KMatchResultChildRecord *e : qAsConst(m->results))
        if (e)
            writeElement(w, e, m_strCategoryCode2);
    endTable(w, "tb_mciprojpbselement");

    beginTable(w);
    for (const KMatchBQRelationRecord *r : qAsConst(m->bqRelations))
        if (r) {
            w.beginObject();
            w.field("bqindexid", setCommonUuid());
            w.field("bqitemid", r->bqItemUuid);
            w.field("mciprojpbselementid", r->mciprojpbselementid);
            w.endObject();
        }
    endTable(w, "kmxbqindex");

    beginTable(w);
    for (const KMeasureItemRecord *i : qAsConst(m_pThreadData->queryData->measureItems))
        if (i) {
            w.beginObject();
            w.field("NormAmount", i->normAmount);
            w.field("amount", i->amount);
            w.field("code", i->code);
            w.field("description", changeHttpCode(i->description));
            w.field("elementcode", i->levelCode);
            w.field("itemid", i->uuid);
            w.field("projid", m_strUUID);
            w.field("quantity", i->quantity);
            w.field("rate", i->rate);
            w.field("spec", i->spec);
            w.field("unit", i->unit);
            w.endObject();
        }
    endTable(w, "kmxcsxmitem");
    w.endArray();
    return w.finish();
}

void KMatchingCalcResults::uploadData()
{
    KThreadData *data = threadData(m_strUUID);
    // The session the job was started in has ended: its results go nowhere.
    if (!data || !data->matchResult || !data->queryData || !kglobal::sessionGoesOn(data->account)) {
        done();
        return;
    }
    m_account = data->account;
    const QByteArray body = this->body();
    m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = kwebreq::post(
        m_pManager, kwebreq::request(g_strServerUrl + QStringLiteral("api/ndb!insertZlibObjs.do"), m_account), body, this);
    connect(reply, &QNetworkReply::finished, this, &KMatchingCalcResults::slot_uploadResult);
}

void KMatchingCalcResults::slot_uploadResult()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const kwebreq::Reply read = kwebreq::read(reply);
    reply->deleteLater();
    // A reply that comes (or an abort) after its job or session ended tells no window anything.
    if (!kwebreq::tellsNothing(read, m_account))
        evaluate(read);
    done();
}

void KMatchingCalcResults::evaluate(const kwebreq::Reply &reply)
{
    // The service's answer text is not read: a status of 200 without a network error is the
    // service's acceptance.
    if (!reply.transportFailure()) {
        Q_EMIT sig_matchCalcResultOK(m_strUUID);
        Q_EMIT sig_sendCalStepNum(m_strUUID, 3, 85);
        return;
    }
    Q_EMIT sig_error(m_strUUID, QString::fromUtf8(kUploadFailed), 8);
}

// ---- KUploadDatas ----

KUploadDatas::KUploadDatas(const QString &uuid, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
    kcentre::relay(this, SIGNAL(sig_sendSartProblem(QString)), SIGNAL(sig_getProblemDatas(QString)));
    relayJob(this);
    UploadDatas();
}

KUploadDatas::KUploadDatas(const QString &uuid, kwebreq::NoRequest, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
}

KUploadDatas::~KUploadDatas()
{
    delete m_pReply;
}

void KUploadDatas::done()
{
    if (!parent())
        deleteLater();
}

QJsonObject KUploadDatas::getBidNodeDatas(KBidnodeRecord *n) const
{
    return QJsonObject{{"kcestructnodeid", n->uuid}, {"kceprojid", m_strUUID}, {"nodename", n->nodeName},
                       {"nodetype", n->nodeType},    {"amount", n->amount},    {"normdbid", n->normDbId}};
}

QJsonObject KUploadDatas::getKBQItemRecordDatas(KBQItemRecord *b) const
{
    return QJsonObject{{"kcebqitemid", b->uuid},   {"kceprojid", m_strUUID},     {"kcestructnodeid", b->bidNodeUuid},
                       {"code", b->code},          {"bqitemcode", b->code9},     {"description", b->description},
                       {"spec", b->spec},          {"bqitemtype", b->bqItemType}, {"rate", b->rate},
                       {"amount", b->amount},      {"quantity", b->quantity},    {"unit", b->unit}};
}

QJsonArray KUploadDatas::document() const
{
    KThreadData *data = threadData(m_strUUID);
    if (!data || !data->queryData)
        return QJsonArray();
    QJsonArray nodes, items;
    for (KBidnodeRecord *n : qAsConst(data->queryData->bidNodeRecords))
        if (n)
            nodes.append(getBidNodeDatas(n));
    for (KBQItemRecord *b : qAsConst(data->queryData->billItems))
        if (b)
            items.append(getKBQItemRecordDatas(b));
    return QJsonArray{table("user_kcestructnode", nodes), table("user_kcebqitem", items)};
}

QByteArray KUploadDatas::body(bool zipped) const
{
    KThreadData *data = threadData(m_strUUID);
    if (!data || !data->queryData)
        return QByteArray();
    kce5::KJsonText w(zipped);
    w.beginArray();
    beginTable(w);
    for (const KBidnodeRecord *n : qAsConst(data->queryData->bidNodeRecords))
        if (n) {
            w.beginObject();
            w.field("amount", n->amount);
            w.field("kceprojid", m_strUUID);
            w.field("kcestructnodeid", n->uuid);
            w.field("nodename", n->nodeName);
            w.field("nodetype", n->nodeType);
            w.field("normdbid", n->normDbId);
            w.endObject();
        }
    endTable(w, "user_kcestructnode");
    beginTable(w);
    for (const KBQItemRecord *b : qAsConst(data->queryData->billItems))
        if (b) {
            w.beginObject();
            w.field("amount", b->amount);
            w.field("bqitemcode", b->code9);
            w.field("bqitemtype", b->bqItemType);
            w.field("code", b->code);
            w.field("description", b->description);
            w.field("kcebqitemid", b->uuid);
            w.field("kceprojid", m_strUUID);
            w.field("kcestructnodeid", b->bidNodeUuid);
            w.field("quantity", b->quantity);
            w.field("rate", b->rate);
            w.field("spec", b->spec);
            w.field("unit", b->unit);
            w.endObject();
        }
    endTable(w, "user_kcebqitem");
    w.endArray();
    return w.finish();
}

void KUploadDatas::UploadDatas()
{
    KThreadData *data = threadData(m_strUUID);
    if (data && !kglobal::sessionGoesOn(data->account)) {
        done();
        return;
    }
    if (!data) {
        Q_EMIT sig_error(m_strUUID, QString::fromUtf8(kUploadFailed), 8);
        logLine(QStringLiteral("getParKeword threadData Error."));
        done();
        return;
    }
    if (!data->queryData) {
        Q_EMIT sig_error(m_strUUID, QString::fromUtf8(kUploadFailed), 9);
        logLine(QStringLiteral("getParKeword MatchCalculate Error."));
        done();
        return;
    }
    m_account = data->account;
    const QByteArray body = this->body();
    m_pManager = new QNetworkAccessManager(this);
    m_pReply = kwebreq::post(
        m_pManager, kwebreq::request(g_strServerUrl + QStringLiteral("api/ndb!insertZlibObjs.do"), m_account), body, this);
    connect(m_pReply, &QNetworkReply::finished, this, &KUploadDatas::slot_UploadDatas);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, &KUploadDatas::slot_error);
}

void KUploadDatas::slot_error(QNetworkReply::NetworkError)
{
    if (m_pReply)
        disconnect(m_pReply, &QNetworkReply::finished, this, &KUploadDatas::slot_UploadDatas);
    if (!kwebreq::tellsNothing(sender(), m_account))
        Q_EMIT sig_sendSartProblem(m_strUUID);
    logLine(QStringLiteral("KStartCheck::slot_error Error."));
    done();
}

void KUploadDatas::slot_UploadDatas()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    const kwebreq::Reply read = reply ? kwebreq::read(reply) : kwebreq::Reply();
    if (!kwebreq::tellsNothing(read, m_account))
        evaluate(read);
    done();
}

void KUploadDatas::evaluate(const kwebreq::Reply &reply)
{
    if (reply.isReply && reply.transportFailure()) {
        logLine(QStringLiteral("KStartCheck::slot_error eLinkError."));
    } else if (reply.isReply) {
        if (reply.isEmpty())
            logLine(QStringLiteral("KStartCheck::slot_checkResult isEmpty eCheckError."));
        bool ok = false;
        const QJsonDocument document = kwebreq::parse(reply.body, &ok);
        if (ok && document.isObject()) {
            if (kwebreq::isSuccess(document)) {
                Q_EMIT sig_sendCalStepNum(m_strUUID, 3, 93);
                logLine(QStringLiteral("KStartCheck::slot_checkResult success."));
            } else {
                logLine(QStringLiteral("KStartCheck::slot_checkResult eCheckError Error."));
            }
        }
    }
    Q_EMIT sig_sendSartProblem(m_strUUID);
}

// ---- The single-project form ----

namespace ksingleproj {

QJsonObject project(KMatchResult *m, const QString &projectId, const KJobAccount &account)
{
    QString unit;
    const QString denominator = categoryInfo(m->categorycode1, unit);
    return QJsonObject{{"mcisingleprojid", projectId},
                       {"tenantid", account.tenantId},
                       {"denominator", denominator},
                       {"denominatorunit", unit},
                       {"categorycode1", m->categorycode1},
                       {"categorycode2", m->categorycode2},
                       {"name", changeHttpCode(m->name)},
                       {"province", m->province},
                       {"unitprice", m->unitprice},
                       {"floorarea", m->floorarea},
                       {"bqversion", m->bqversion},
                       {"clientversion", m->clientversion},
                       {"datasource", 0},
                       {"projecttype", m->projecttype},
                       {"projsource", 0},
                       {"filetype", m->filetype},
                       {"projstatus", account.autoSave ? 2 : 1},
                       {"entersource", 0},
                       {"usecompare", 1}};
}

QJsonObject elements(KMatchResult *m, const QString &projectId)
{
    QJsonArray rows;
    for (const KMatchResultChildRecord *e : qAsConst(m->results))
        if (e)
            rows.append(elementRow(e, projectId.isNull() ? e->mcisingleprojid : projectId, m->categorycode2, false));
    return QJsonObject{{"TableName", "tb_mciprojpbselement"}, {"Data", rows}};
}

QByteArray body(const QJsonObject &document)
{
    // Encoded, so "&", "+" or "%" in a name cannot cut or change the document.
    return "UpdateContent=" + QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)));
}

} // namespace ksingleproj

// ---- KUploadResult ----

KUploadResult::KUploadResult(const QString &uuid, KThreadData *threadData, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
    , m_pThreadData(threadData)
{
}

KUploadResult::~KUploadResult() = default;

QJsonObject KUploadResult::document() const
{
    QJsonArray data;
    KMatchResult *match = m_pThreadData ? m_pThreadData->matchResult : nullptr;
    if (match) {
        QJsonObject project = ksingleproj::project(match, match->mcisingleprojid, accountOf(m_pThreadData));
        project.insert(QStringLiteral("pbsarray"), ksingleproj::elements(match, QString()));
        data.append(project);
    }
    return QJsonObject{{"Data", data}};
}

void KUploadResult::UploadData()
{
    m_account = accountOf(m_pThreadData);
    // The session the comparison was started in has ended: nothing goes out, nothing is told.
    if (!kglobal::sessionGoesOn(m_account))
        return;
    const QJsonObject content = document();
    if (m_pThreadData)
        m_pThreadData->autoSave = m_account.autoSave;
    if (!m_pManager)
        m_pManager = new QNetworkAccessManager(this);
    m_bErrorTold = false;
    QNetworkReply *reply = kwebreq::post(
        m_pManager, kwebreq::request(g_strServerUrl + QStringLiteral("api/ndb!insertSingleProj.do?"), m_account),
        ksingleproj::body(content), this);
    connect(reply, &QNetworkReply::finished, this, &KUploadResult::slot_modelReturn);
    connect(reply, &QNetworkReply::errorOccurred, this, &KUploadResult::slot_uploadError);
}

void KUploadResult::slot_uploadError(QNetworkReply::NetworkError)
{
    m_bErrorTold = true;
    if (!kwebreq::tellsNothing(sender(), m_account)) {
        tellFault(kwebreq::replyFault(kwebreq::state(sender())).reason);
        Q_EMIT sig_CompareError(m_strUUID, 1, 12);
    }
}

void KUploadResult::tellFault(const QString &reason)
{
    // Written before the report leaves this thread: the window reads it on the report.
    if (m_pThreadData)
        m_pThreadData->faultDetail = reason;
}

void KUploadResult::slot_modelReturn()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    const kwebreq::Reply read = kwebreq::read(reply);
    if (reply)
        reply->deleteLater();
    if (!kwebreq::tellsNothing(read, m_account)) {
        evaluate(read);
        return;
    }
    // Its session has ended: no signal comes that its owner frees it on, so it goes itself, with
    // its manager (whose thread would otherwise run on into the program's exit).
    deleteLater();
}

void KUploadResult::evaluate(const kwebreq::Reply &reply)
{
    Q_EMIT sig_sendCalStepNum(m_strUUID, 3, 99);
    if (reply.transportFailure()) {
        // No reply, a network error or a status other than 200: told once, here or by the error
        // signal before it; the comparison waits for one or the other.
        if (!m_bErrorTold) {
            m_bErrorTold = true;
            tellFault(kwebreq::replyFault(reply).reason);
            Q_EMIT sig_CompareError(m_strUUID, 1, 12);
        }
        return;
    }
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (ok && kwebreq::isSuccess(document)) {
        Q_EMIT sig_matchCalcResultOK(m_strUUID);
    } else {
        tellFault(kwebreq::commandFault(reply).reason);
        Q_EMIT sig_CompareError(m_strUUID, 1, 8);
    }
}

// ---- KUploadKCEResult ----

KUploadKCEResult::KUploadKCEResult(KCompareDataSource *dataSource, QObject *)
    : QObject(nullptr)
    , m_pDataSource(dataSource)
    , m_pDelegate(new KCompareProgressDelegate)
{
}

KUploadKCEResult::~KUploadKCEResult()
{
    delete m_pDelegate;
}

QJsonObject KUploadKCEResult::document() const
{
    QJsonArray data;
    KMatchResult *match = m_pDataSource ? m_pDataSource->getMatchResult() : nullptr;
    if (match) {
        QJsonObject project = ksingleproj::project(match, m_pDataSource->getProjID(), m_account);
        project.insert(QStringLiteral("pbsarray"), ksingleproj::elements(match, m_pDataSource->getProjID()));
        data.append(project);
    }
    return QJsonObject{{"Data", data}};
}

void KUploadKCEResult::uploadData()
{
    if (!m_pDataSource) {
        m_nError = 20;
        Q_EMIT sig_finished();
        return;
    }
    // The session the comparison was opened in has ended: nothing is sent.
    if (!kglobal::sessionGoesOn(m_account)) {
        m_nError = 12;
        Q_EMIT sig_finished();
        return;
    }
    if (!m_pManager)
        m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = kwebreq::post(
        m_pManager, kwebreq::request(g_strServerUrl + QStringLiteral("api/ndb!insertSingleProj.do?"), m_account),
        ksingleproj::body(document()), this);
    connect(reply, &QNetworkReply::finished, this, &KUploadKCEResult::slot_modelReturn);
    m_pDelegate->setValue(50);
}

void KUploadKCEResult::slot_modelReturn()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    const kwebreq::Reply read = kwebreq::read(reply);
    if (reply)
        reply->deleteLater();
    evaluate(read);
}

void KUploadKCEResult::evaluate(const kwebreq::Reply &reply)
{
    if (reply.transportFailure()) {
        // A failed upload is no success.
        m_nError = 12;
    } else {
        bool ok = false;
        const QJsonDocument document = kwebreq::parse(reply.body, &ok);
        m_nError = ok && kwebreq::isSuccess(document) ? 0 : 8;
    }
    m_pDelegate->setValue(100);
    Q_EMIT sig_finished();
}
