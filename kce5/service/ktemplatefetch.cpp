/*
 * Asks the server which templates fit the resources and bid nodes of a job or a comparison, and
 * stores the answer. Both fetch classes use the ktemplate functions in the same order: collect()
 * gathers the keys, an address function builds the query, judge() sorts out bad replies,
 * applyMatch() writes template ids into the nodes, and readData() builds the template tables.
 * prepare() has to come before evaluate(), because it sets the project type and the node list that
 * evaluate() works on. The job fetch puts the tables into the thread data, the comparison fetch
 * passes them to its data source.
 */
#include "service/ktemplatefetch.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"

#include "process/kfilefaults.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSet>

namespace {

const char *const kPath = "api/ndb!commonpbsdata.do";

void addDistinct(QStringList &list, const QString &value)
{
    // Keeps the order of first appearance, so the same data gives the same address each time.
    if (!list.contains(value))
        list << value;
}

QString pair(const char *name, const QStringList &values)
{
    return QLatin1String(name) + QLatin1Char('=') + kwebreq::encodeList(values);
}

// Kinds other than 5 to 9 fall through without effect.
void setTemplateId(KBidnodeRecord *node, const QString &kind, const QString &id)
{
    if (kind == QLatin1String("5"))
        node->modelId5 = id;
    else if (kind == QLatin1String("6"))
        node->modelId6 = id;
    else if (kind == QLatin1String("7"))
        node->modelId7 = id;
    else if (kind == QLatin1String("8"))
        node->modelId8 = id;
    else if (kind == QLatin1String("9"))
        node->modelId9 = id;
}

void freeTemplates(KTemplateTable &templates)
{
    // One record may stand under several keys of a table; remembering the freed pointers prevents
    // a second delete. The table is emptied but not deleted itself, which is left to the caller.
    QSet<KSingleTemplateData *> seen;
    for (KSingleTemplateData *record : qAsConst(templates))
        if (record && !seen.contains(record)) {
            seen.insert(record);
            delete record;
        }
    templates.clear();
}

// A single id of any kind is enough to count as matched.
bool hasTemplate(const KBidnodeRecord *node)
{
    return !node->modelId5.isEmpty() || !node->modelId6.isEmpty() || !node->modelId7.isEmpty()
           || !node->modelId8.isEmpty() || !node->modelId9.isEmpty();
}

} // namespace

namespace ktemplate {

// Gives one text per unmatched node, without merging equal ones, because evaluate() compares the
// count with the number of nodes. Meaningful only after applyMatch() has filled in the ids.
QStringList unitsWithoutTemplate(const QList<KBidnodeRecord *> &nodes, int projectType)
{
    QStringList units;
    for (const KBidnodeRecord *node : nodes)
        if (node && !hasTemplate(node))
            units << kce5::unitWithoutTemplateDetail(node->nodeName, node->normDbId,
                                                     projectType != 0 ? node->tradeId : node->bqTradeId);
    return units;
}

// Gathers the distinct keys for the query and, beside them, every non-null bid node. Two nodes
// with normDbId 12 give one entry in dbIds but two in bidNodes, since each node later receives its
// own ids. The nodes are borrowed from the query data, which must outlive their use. A null query
// gives empty lists with the project type set.
Parameters collect(const KQueryKCEData *query, int projectType)
{
    Parameters parameters;
    parameters.projectType = projectType;
    if (!query)
        return parameters;
    for (const KResourceRecord *resource : query->resources)
        if (resource)
            addDistinct(parameters.matchKeys, resource->dbId);
    for (KBidnodeRecord *node : query->bidNodeRecords) {
        if (!node)
            continue;
        // Null nodes are dropped here, and applyMatch() relies on that: it uses the pointers
        // without a check.
        parameters.bidNodes << node;
        addDistinct(parameters.dbIds, QString::number(node->normDbId));
        // The style comes from a different field for each project type, and applyMatch() makes the
        // same choice when it builds its keys. The two have to be changed together.
        addDistinct(parameters.estiStyles, QString::number(projectType != 0 ? node->estiType : node->bqEstiStyle));
    }
    if (projectType == 1) {
        // Norms of the divisional works only, not those of the measure items.
        for (const KNormalItemRecord *norm : query->normItems)
            if (norm && norm->ownerKind != 2)
                addDistinct(parameters.fallbackMatchKeys, norm->dbId);
    }
    return parameters;
}

QString jobAddress(const Parameters &p)
{
    QStringList query{pair("estistyle", p.estiStyles), pair("dbid", p.dbIds), pair("matchkey", p.matchKeys),
                      pair("projecttype", {QString::number(p.projectType)})};
    // Sent for project type 1 even when the list is empty, so the query has five parts for that
    // type and four for the others.
    if (p.projectType == 1)
        query << pair("fbmatchkey", p.fallbackMatchKeys);
    return g_strServerUrl + QLatin1String(kPath) + QLatin1Char('?') + query.join(QLatin1Char('&'));
}

QString compareAddress(const Parameters &p, const QString &categoryCode)
{
    // Same path as the job request, with the category code added. It is encoded as a single value,
    // not as a list.
    QStringList query{pair("estistyle", p.estiStyles), pair("dbid", p.dbIds),
                      QStringLiteral("categorycode=") + kwebreq::encode(categoryCode), pair("matchkey", p.matchKeys)};
    if (p.projectType == 1)
        query << pair("fbmatchkey", p.fallbackMatchKeys);
    query << pair("projecttype", {QString::number(p.projectType)});
    return g_strServerUrl + QLatin1String(kPath) + QLatin1Char('?') + query.join(QLatin1Char('&'));
}

// Returns 0 for a usable reply, 12 when the transfer failed, and 5 when the body is empty, does
// not parse or is not an object. root is written only with 0 and may be null if just the verdict
// is wanted.
int judge(const kwebreq::Reply &reply, QJsonObject *root)
{
    if (reply.transportFailure())
        return 12;
    if (reply.isEmpty())
        return 5;
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok || !document.isObject())
        return 5;
    if (root)
        *root = document.object();
    return 0;
}

// Copies the server's choice of templates into the nodes. "match" holds one object per kind, which
// maps a node key to a template id: {"7": {"12": "T1"}} sets modelId7 to "T1" on each node whose
// normDbId is 12. Other kinds than 5 to 9 are passed over.
void applyMatch(const QJsonObject &root, const QList<KBidnodeRecord *> &nodes, int projectType)
{
    const QJsonValue match = root.value(QStringLiteral("match"));
    if (!match.isObject())
        return;
    const QJsonObject kinds = match.toObject();
    for (auto it = kinds.begin(); it != kinds.end(); ++it) {
        const QString kind = it.key();
        if (!it.value().isObject())
            continue;
        const bool byNormDb = kind == QLatin1String("7") || kind == QLatin1String("8");
        const bool byStyle = kind == QLatin1String("5") || kind == QLatin1String("6") || kind == QLatin1String("9");
        if (!byNormDb && !byStyle)
            continue;
        const QJsonObject ids = it.value().toObject();
        for (KBidnodeRecord *node : nodes) {
            QString key;
            // Kinds 7 and 8 are looked up by normDbId for every project type. Kinds 5, 6 and 9 use
            // normDbId too, except for project type 0, where bqEstiStyle is the key.
            if (byNormDb || projectType != 0)
                key = QString::number(node->normDbId);
            else
                key = QString::number(node->bqEstiStyle);
            // Kind 6 also depends on the style: normDbId 12 with estiType 3 is looked up as
            // "12@3". For project type 0 the key is the plain bqEstiStyle.
            if (kind == QLatin1String("6") && projectType != 0)
                key += QLatin1Char('@') + QString::number(node->estiType);
            const QJsonValue id = ids.value(key);
            // A key without an entry, or with a value that is not a string, leaves the id the node
            // already had.
            if (id.isString())
                setTemplateId(node, kind, id.toString());
        }
    }
}

// Builds one table per kind from the "Data" object. The tables and their records are allocated
// here and belong to the caller. A missing or malformed "Data" gives an empty list.
QList<QPair<int, KTemplateTable *>> readData(const QJsonObject &root, bool withDetailTable)
{
    QList<QPair<int, KTemplateTable *>> result;
    const QJsonValue data = root.value(QStringLiteral("Data"));
    if (!data.isObject())
        return result;
    const QJsonObject kinds = data.toObject();
    for (auto kindIt = kinds.begin(); kindIt != kinds.end(); ++kindIt) {
        bool ok = false;
        int kind = kindIt.key().toInt(&ok, 10);
        // Keys that are not numbers all become kind 0, and "7" and "07" both become 7. Distinct
        // JSON keys can therefore meet in one kind, which is why the end of the loop looks for an
        // earlier table.
        if (!ok)
            kind = 0;
        // Made before the value is examined, so a kind whose value is not an object still appears
        // in the result, with an empty table.
        auto *table = new KTemplateTable;
        if (kindIt.value().isObject()) {
            const QJsonObject templates = kindIt.value().toObject();
            for (auto it = templates.begin(); it != templates.end(); ++it) {
                auto *record = new KSingleTemplateData;
                record->templateId = it.key();
                // Keys of a JSON object are distinct, so nothing is replaced here.
                table->insert(it.key(), record);
                // The record is already in the table, so a template with a malformed body stays
                // known by its id, without elements or details.
                if (!it.value().isObject())
                    continue;
                const QJsonObject body = it.value().toObject();
                const QJsonValue elements = body.value(QStringLiteral("pbselement"));
                if (elements.isArray()) {
                    for (const QJsonValue &value : elements.toArray()) {
                        if (!value.isObject())
                            continue;
                        const QJsonObject e = value.toObject();
                        auto *element = new KPbElementRecord;
                        element->commonpbsmodelid = kwebreq::text(e, QStringLiteral("commonpbsmodelid"));
                        element->dimname = kwebreq::text(e, QStringLiteral("dimname"));
                        element->dimoptionvalue = kwebreq::text(e, QStringLiteral("dimoptionvalue"));
                        element->measurecode = kwebreq::text(e, QStringLiteral("measurecode"));
                        element->otherdim = kwebreq::text(e, QStringLiteral("otherdim"));
                        element->pbselementcode = kwebreq::text(e, QStringLiteral("pbselementcode"));
                        element->pbselementname = kwebreq::text(e, QStringLiteral("pbselementname"));
                        element->unit = kwebreq::text(e, QStringLiteral("unit"));
                        element->setRemark(kwebreq::text(e, QStringLiteral("remark")));
                        record->elements << element;
                    }
                }
                const QJsonValue details = body.value(QStringLiteral("modeldetail"));
                if (details.isArray()) {
                    for (const QJsonValue &value : details.toArray()) {
                        if (!value.isObject())
                            continue;
                        const QJsonObject d = value.toObject();
                        auto *detail = new KKMXModelDetailRecord;
                        detail->matchmasterkey = kwebreq::text(d, QStringLiteral("matchmasterkey"));
                        detail->matchslavekey = kwebreq::text(d, QStringLiteral("matchslavekey"));
                        detail->pbsmodeltypeid = kwebreq::text(d, QStringLiteral("pbsmodeltypeid"));
                        record->modelDetailList << detail;
                        // modelDetails groups the same pointers by pbsmodeltypeid; they are not
                        // copies, so a detail must not be freed through both containers.
                        if (withDetailTable)
                            record->modelDetails[detail->pbsmodeltypeid] << detail;
                    }
                }
            }
        }
        // A kind named twice in the reply: the later table wins.
        for (int i = 0; i < result.size(); ++i) {
            // At most one earlier table can have this kind, since each pass removes the old one
            // before appending. That is also why leaving the loop right after removeAt() is
            // enough.
            if (result[i].first == kind) {
                freeTemplates(*result[i].second);
                delete result[i].second;
                result.removeAt(i);
                break;
            }
        }
        result << qMakePair(kind, table);
    }
    return result;
}

} // namespace ktemplate

// ---- KGetProjTempletPar ----

KGetProjTempletPar::KGetProjTempletPar(const QString &uuid, KThreadData *threadData, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
    , m_pThreadData(threadData)
{
}

KGetProjTempletPar::~KGetProjTempletPar() = default;

// Returns false, with the members unchanged, when the thread data, its query data or the first
// file is missing. The first file alone decides the project type for the whole job.
bool KGetProjTempletPar::prepare()
{
    if (!m_pThreadData || !m_pThreadData->queryData || m_pThreadData->fileDatas.isEmpty())
        return false;
    KKCEFileData *file = m_pThreadData->fileDatas.begin().value();
    if (!file)
        return false;
    m_nProjectType = file->estiType;
    const ktemplate::Parameters parameters = ktemplate::collect(m_pThreadData->queryData, m_nProjectType);
    m_lstBidNodes = parameters.bidNodes;
    m_strAddress = ktemplate::jobAddress(parameters);
    return true;
}

void KGetProjTempletPar::getData()
{
    if (!prepare())
        return;
    // A job whose session is over sends no request but still reports sig_finished, so that whoever
    // waits for the end is released.
    if (!kglobal::sessionGoesOn(m_pThreadData->account)) {
        Q_EMIT sig_finished();
        return;
    }
    Q_EMIT sig_sendCalStepNum(m_strUUID, 2, 2);
    // Made on first use and thus in the thread that runs this call, which has to be the thread
    // this object lives in: a network manager works only in its own thread.
    if (!m_pManager)
        m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = kwebreq::get(m_pManager, kwebreq::request(m_strAddress), this);
    connect(reply, &QNetworkReply::finished, this, &KGetProjTempletPar::slot_ModelData);
    // The last number rises along the way: 2 before the request, 5 once it is sent, 10 when the
    // templates are stored.
    Q_EMIT sig_sendCalStepNum(m_strUUID, 2, 5);
}

void KGetProjTempletPar::slot_ModelData()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const kwebreq::Reply read = kwebreq::read(reply);
    // The content is already held in read, and the deletion waits for the event loop, so the steps
    // below do not need the reply object.
    reply->deleteLater();
    // The job or its session has ended (its thread aborted the fetch): nothing is told.
    if (kwebreq::tellsNothing(read, m_pThreadData ? m_pThreadData->account : KJobAccount())) {
        Q_EMIT sig_finished();
        return;
    }
    evaluate(read);
}

// Each way out ends with sig_finished, sent after the error or success signals, so a receiver that
// tears the job down on it has been told the outcome first. Without thread data nothing is stored,
// yet a good reply still reports success.
void KGetProjTempletPar::evaluate(const kwebreq::Reply &reply)
{
    QJsonObject root;
    const int code = ktemplate::judge(reply, &root);
    if (code != 0) {
        // Written before the report leaves this thread: the window reads it on the report.
        if (m_pThreadData)
            m_pThreadData->faultDetail = kwebreq::replyFault(reply).reason;
        Q_EMIT sig_error(m_strUUID, QStringLiteral("读取服务器模板错误"), code);
        Q_EMIT sig_getCompareError(m_strUUID, 1, 5);
        Q_EMIT sig_finished();
        return;
    }
    if (m_pThreadData) {
        // Must come before the search for unmatched units, which looks at the ids written here.
        ktemplate::applyMatch(root, m_lstBidNodes, m_nProjectType);
        // A unit no template matched gets no indices: with none matched nothing would be
        // computed, so the job stops naming them; else the page says its results are partial.
        const QStringList missing = ktemplate::unitsWithoutTemplate(m_lstBidNodes, m_nProjectType);
        m_pThreadData->unitsWithoutTemplate = missing;
        // With three nodes, one missing lets the job go on with partial results, while three
        // missing stop it. A job without any nodes has nothing missing and is not stopped here.
        if (!missing.isEmpty() && missing.size() == m_lstBidNodes.size()) {
            m_pThreadData->faultDetail = missing.join(QLatin1Char('\n'));
            // A file is named only when the job has exactly one; with several the fault cannot be
            // tied to a single file.
            const QString file = m_pThreadData->fileDatas.size() == 1 ? m_pThreadData->fileDatas.begin().key() : QString();
            Q_EMIT sig_error(m_strUUID, file, kce5::kFaultNoTemplate);
            Q_EMIT sig_getCompareError(m_strUUID, 1, kce5::kFaultNoTemplate);
            Q_EMIT sig_finished();
            return;
        }
        // Read only after the check above, so the early return has no tables to free.
        auto tables = ktemplate::readData(root, true);
        for (auto &entry : tables) {
            // The thread data owns its templates: a replaced kind's records go.
            auto old = m_pThreadData->templates.find(entry.first);
            // Anything that still points at a record of the old kind is invalid from here on.
            if (old != m_pThreadData->templates.end())
                freeTemplates(old.value());
            // The insert copies the table, whose entries are bare record pointers. The records
            // therefore pass to the thread data, and only the emptied-out holder made by
            // readData() is deleted.
            m_pThreadData->templates.insert(entry.first, *entry.second);
            delete entry.second;
        }
    }
    Q_EMIT sig_sendCalStepNum(m_strUUID, 2, 10);
    Q_EMIT sig_getTemplateOk(m_strUUID);
    Q_EMIT sig_finished();
}

// ---- KGetKCETemplete ----

KGetKCETemplete::KGetKCETemplete(KCompareDataSource *dataSource, QObject *)
    : QObject(nullptr)
    , m_pDataSource(dataSource)
    , m_pDelegate(new KCompareProgressDelegate)
{
}

KGetKCETemplete::~KGetKCETemplete()
{
    // The delegate is created in the constructor and belongs to this object, while the data source
    // is only borrowed. The constructor ignores its parent argument, so no parent deletes this
    // object.
    delete m_pDelegate;
}

bool KGetKCETemplete::prepare()
{
    // Cleared before the checks, so a failed call leaves no bid nodes from an earlier run for
    // evaluate() to write to.
    m_strMatchKeys.clear();
    m_strDbIds.clear();
    m_strEstiStyles.clear();
    m_lstBidNodes.clear();
    if (!m_pDataSource || !m_pDataSource->getFileData() || !m_pDataSource->getQueryData()
        || !m_pDataSource->getMatchResult())
        return false;
    m_nProjectType = m_pDataSource->getFileData()->estiType;
    m_strCategoryCode = m_pDataSource->getMatchResult()->categorycode1;
    const ktemplate::Parameters parameters = ktemplate::collect(m_pDataSource->getQueryData(), m_nProjectType);
    m_lstBidNodes = parameters.bidNodes;
    // These joined texts are kept beside the request; the address below is built from the lists
    // themselves.
    m_strMatchKeys = parameters.matchKeys.join(QLatin1Char(','));
    m_strDbIds = parameters.dbIds.join(QLatin1Char(','));
    m_strEstiStyles = parameters.estiStyles.join(QLatin1Char(','));
    m_strAddress = ktemplate::compareAddress(parameters, m_strCategoryCode);
    return true;
}

void KGetKCETemplete::getTempletData()
{
    if (!prepare()) {
        // Nothing to ask for: fail like the other comparison steps.
        m_nError = 20;
        m_pDelegate->setValue(100);
        Q_EMIT sig_finished();
        return;
    }
    // The progress goes to 30 before the request, 60 once it is sent and 100 when the reply has
    // been handled, whether it was good or bad.
    m_pDelegate->setValue(30);
    if (!m_pManager)
        m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = kwebreq::get(m_pManager, kwebreq::request(m_strAddress), this);
    connect(reply, &QNetworkReply::finished, this, &KGetKCETemplete::slot_getModelData);
    m_pDelegate->setValue(60);
}

void KGetKCETemplete::slot_getModelData()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const kwebreq::Reply read = kwebreq::read(reply);
    reply->deleteLater();
    evaluate(read);
}

// Takes over a good reply and reports the end in every case. Unlike the job fetch it does not look
// for units without a template, so a reply that matches nothing still ends with code 0.
void KGetKCETemplete::evaluate(const kwebreq::Reply &reply)
{
    QJsonObject root;
    const int code = ktemplate::judge(reply, &root);
    if (code == 0 && m_pDataSource) {
        ktemplate::applyMatch(root, m_lstBidNodes, m_nProjectType);
        // Without the detail table modelDetails stays unfilled and the details are reached through
        // modelDetailList only. The table pointers are handed on and not freed here.
        for (const auto &entry : ktemplate::readData(root, false))
            m_pDataSource->addTemplate(entry.first, entry.second);
    }
    // Set before sig_finished so that a receiver finds the result in place: 0 for success, 5 or 12
    // from judge(), or 20 from getTempletData() when no request could be made.
    m_nError = code;
    m_pDelegate->setValue(100);
    Q_EMIT sig_finished();
}
