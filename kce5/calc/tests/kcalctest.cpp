/*
 * Builds the input of the calculator tests in two ways. A recorded JSON reply can be turned into
 * template tables and model ids on the units of an existing query, or a test can put together
 * single elements, templates and units by hand. The helpers allocate plain records; templateOf and
 * unit also enter theirs in the job or query, while an element belongs to the caller until it is
 * appended to a template.
 */
#include "kcalctest.h"

#include "global/kglobalfuncs.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kct {

// The fixture stores the project type as text, hence the comparison with a string. A missing file
// or case marks the test as failed but does not stop it; the caller then gets an empty object.
QJsonObject templateReply(int projectType)
{
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-commonpbsdata.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("cases")).toArray();
    for (const QJsonValue &c : cases)
        if (c.toObject().value(QLatin1String("query")).toObject().value(QLatin1String("projecttype")).toString() ==
            QString::number(projectType))
            return c.toObject().value(QLatin1String("body")).toObject();
    ADD_FAILURE() << "no reply case for project type " << projectType;
    return QJsonObject();
}

void fillTemplates(KThreadData *job, const QJsonObject &reply) { fillTemplates(job->templates, job->queryData, reply); }

// The query must already hold its units, because the last loop writes model ids to the nodes it
// finds. The reply is nested as kind, then model id, then the element and detail lists.
void fillTemplates(QHash<int, KTemplateTable> &templates, KQueryKCEData *query,
                   const QJsonObject &reply)
{
    const QJsonObject data = reply.value(QLatin1String("Data")).toObject();
    for (auto kind = data.begin(); kind != data.end(); ++kind) {
        const QJsonObject models = kind.value().toObject();
        for (auto m = models.begin(); m != models.end(); ++m) {
            auto *t = new KSingleTemplateData;
            t->templateId = m.key();
            const QJsonObject body = m.value().toObject();
            for (const QJsonValue &v : body.value(QLatin1String("pbselement")).toArray()) {
                const QJsonObject o = v.toObject();
                auto *e = new KPbElementRecord;
                e->commonpbsmodelid = o.value(QLatin1String("commonpbsmodelid")).toString();
                e->pbselementcode = o.value(QLatin1String("pbselementcode")).toString();
                e->pbselementname = o.value(QLatin1String("pbselementname")).toString();
                e->measurecode = o.value(QLatin1String("measurecode")).toString();
                e->dimname = o.value(QLatin1String("dimname")).toString();
                e->dimoptionvalue = o.value(QLatin1String("dimoptionvalue")).toString();
                e->otherdim = o.value(QLatin1String("otherdim")).toString();
                e->unit = o.value(QLatin1String("unit")).toString();
                e->setRemark(o.value(QLatin1String("remark")).toString());
                t->elements.append(e);
            }
            for (const QJsonValue &v : body.value(QLatin1String("modeldetail")).toArray()) {
                const QJsonObject o = v.toObject();
                auto *d = new KKMXModelDetailRecord;
                d->pbsmodeltypeid = o.value(QLatin1String("pbsmodeltypeid")).toString();
                d->matchmasterkey = o.value(QLatin1String("matchmasterkey")).toString();
                d->matchslavekey = o.value(QLatin1String("matchslavekey")).toString();
                // One detail record goes into both containers: the list keeps the reply's order,
                // the hash finds details by an element's dimension value.
                t->modelDetailList.append(d);
                t->modelDetails[d->pbsmodeltypeid].append(d);
            }
            templates[kind.key().toInt()].insert(m.key(), t);
        }
    }
    const QJsonObject match = reply.value(QLatin1String("match")).toObject();
    for (KBidnodeRecord *node : query->bidNodeRecords) {
        // Database 12 with estimate type 1 is looked up as "12@1" for kind 6 and as "12" for the
        // other kinds. Without a match the model id becomes an empty string.
        auto id = [&](int kind) {
            QString key = QString::number(node->normDbId);
            if (kind == 6)
                key += QLatin1Char('@') + QString::number(node->estiType);
            return match.value(QString::number(kind)).toObject().value(key).toString();
        };
        node->modelId5 = id(5);
        node->modelId6 = id(6);
        node->modelId7 = id(7);
        node->modelId8 = id(8);
        node->modelId9 = id(9);
    }
}

// The name is derived from the code, so "001" is called "元素001". Fields without a parameter, such
// as otherdim, are left for the test to set.
KPbElementRecord *element(const QString &code, const QString &dimname, const QString &option, const QString &unit,
                          const QString &remark, const QString &measure)
{
    auto *e = new KPbElementRecord;
    e->pbselementcode = code;
    e->pbselementname = QStringLiteral("元素") + code;
    e->dimname = dimname;
    e->dimoptionvalue = option;
    e->unit = unit;
    e->measurecode = measure;
    e->setRemark(remark);
    return e;
}

KSingleTemplateData *templateOf(KThreadData *job, int kind, const QString &modelId)
{
    // A reference into the table, so the assignment below also stores the new template. A second
    // call with the same kind and id returns the same template.
    KSingleTemplateData *&t = job->templates[kind][modelId];
    if (!t) {
        t = new KSingleTemplateData;
        t->templateId = modelId;
    }
    return t;
}

// The node is entered under its uuid before it is returned, so a test may change its other fields
// afterwards but not the uuid.
KBidnodeRecord *unit(KQueryKCEData *q, const QString &modelId, int normDbId, int bqEstiStyle)
{
    auto *node = new KBidnodeRecord;
    node->uuid = setCommonUuid();
    node->modelId5 = node->modelId6 = node->modelId7 = node->modelId8 = node->modelId9 = modelId;
    node->normDbId = normDbId;
    node->bqEstiStyle = bqEstiStyle;
    node->estiType = 1;
    q->bidNodeRecords.insert(node->uuid, node);
    return node;
}

} // namespace kct
