#pragma once
// Set-up of the calculator tests: a queried sample job with the stand-in's template reply filled
// in as the template step does, and small jobs built record by record.
#include "global/ktemplatetable.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

class KThreadData;
class KQueryKCEData;
class KBidnodeRecord;
class KSingleTemplateData;
class KPbElementRecord;

namespace kct {

// The reply the web-service stand-in gives for the project type (1 bill pricing of sample.KCE5,
// 2 norm pricing of sample-norm.KCE5).
QJsonObject templateReply(int projectType);
// The job's templates and the unit bid nodes' model ids from a reply: kind 6 keyed by the norm
// database id, "@" and the estimate type, the others by the norm database id.
void fillTemplates(KThreadData *job, const QJsonObject &reply);
// The same into a template table and the query's bid nodes.
void fillTemplates(QHash<int, KTemplateTable> &templates, KQueryKCEData *query,
                   const QJsonObject &reply);

// A template element; unit and remark as given.
KPbElementRecord *element(const QString &code, const QString &dimname, const QString &option,
                          const QString &unit = QStringLiteral("元/m2"), const QString &remark = QString(),
                          const QString &measure = QString());
// A template of the kind under the model id (made when absent), for hand-built jobs.
KSingleTemplateData *templateOf(KThreadData *job, int kind, const QString &modelId);
// A unit bid node with every model id set to modelId.
KBidnodeRecord *unit(KQueryKCEData *q, const QString &modelId, int normDbId = 12, int bqEstiStyle = 3);

} // namespace kct
