/*
 * Calculates the indices of a job in one pass, from the norm items, summaries, resources and bid
 * nodes of its query data. calculate binds the job data and calls the steps; the template steps
 * select their bid nodes by model id, match items against the template details and append records
 * to the shared match result. Local maps from element code to value then serve to fill in missing
 * parents and to work out percents. fillProjectSummary comes last because it reads the records of
 * the earlier steps.
 */
#include "calc/kcalnormal.h"
#include "kvncommon/kvnfiguretext.h"

#include "calc/kcalculator.h"
#include "calc/kcomparesteps.h"
#include "calc/knormtitles.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

namespace {

QString modelIdOf(const KBidnodeRecord *node, int kind)
{
    switch (kind) {
    case 5: return node->modelId5;
    case 6: return node->modelId6;
    case 8: return node->modelId8;
    default: return node->modelId7;
    }
}

// Details are matched by model type id and keep the template's order. calcKind8Indices depends on
// that order, as the first detail to name a key claims it.
QList<const KKMXModelDetailRecord *> detailsOf(const KSingleTemplateData *t, const KPbElementRecord *e)
{
    QList<const KKMXModelDetailRecord *> out;
    for (const KKMXModelDetailRecord *d : t->modelDetailList)
        if (d->pbsmodeltypeid == e->dimoptionvalue)
            out.append(d);
    return out;
}

} // namespace

KCalNormal::KCalNormal(const QString &uuid, QObject *parent) : KCalNormal(uuid, nullptr, parent) {}

// Null thread data is allowed: calculate then looks the job up by uuid when it runs.
KCalNormal::KCalNormal(const QString &uuid, KThreadData *threadData, QObject *parent)
    : QObject(parent), m_givenThreadData(threadData), m_uuid(uuid)
{
    // Progress is passed on signal to signal. The text signatures are matched at run time, so a
    // change to the signal must be made in these strings and on the notice board object too.
    if (QObject *centre = kglobal::noticeBoardObject())
        connect(this, SIGNAL(sig_sendCalStepNum(QString,int,int)), centre, SIGNAL(sig_sendCalStepNum(QString,int,int)));
}

KCalNormal::~KCalNormal() = default;

QString KCalNormal::unitText(const QString &unit) const
{
    const QString per = QLatin1Char('/') + m_denominatorUnit;
    if (unit.endsWith(QLatin1String("/m2")))
        return QString(unit).replace(QLatin1String("/m2"), per);
    return unit + per;
}

int KCalNormal::calculate()
{
    m_threadData = m_givenThreadData ? m_givenThreadData : g_pMapThreadData->value(m_uuid);
    if (!m_threadData)
        return 6;
    if (!m_threadData->matchResult)
        m_threadData->matchResult = new KMatchResult;
    m_matchResult = m_threadData->matchResult;
    // Must precede the steps: it also fills m_denominatorUnit, from which they build their units.
    m_denominator = categoryInfo(m_matchResult->categorycode1, m_denominatorUnit);
    const struct {
        int (KCalNormal::*call)();
        int percent;
    } order[] = {{&KCalNormal::calcKind6Indices, 23},  {&KCalNormal::calcKind5Indices, 36},
                 {&KCalNormal::calcLabourIndices, 40}, {&KCalNormal::calcKind7Indices, 49},
                 {&KCalNormal::calcKind8Indices, 58},  {&KCalNormal::calcCostIndices, 62}};
    // Progress is sent after a step and before its code is checked, so a failing step still
    // reports its percent.
    for (const auto &step : order) {
        const int r = (this->*step.call)();
        Q_EMIT sig_sendCalStepNum(m_uuid, 2, step.percent);
        if (r > 0)
            return r;
    }
    const int r = fillProjectSummary();
    return r > 0 ? r : 0;
}

QStringList KCalNormal::nodeList(int kind, const QString &modelId) const
{
    QStringList nodes;
    if (!m_threadData->queryData)
        return nodes;
    for (const KBidnodeRecord *node : qAsConst(m_threadData->queryData->bidNodeRecords))
        if (modelIdOf(node, kind) == modelId && !nodes.contains(node->uuid))
            nodes.append(node->uuid);
    return nodes;
}

// The map, when given, keeps the first value of a code. A second element with the same code still
// adds its own record, but percents and parent sums go by the first.
void KCalNormal::addResult(KPbElementRecord *e, Values *map, double value, int type)
{
    auto *r = new KMatchResultChildRecord;
    r->measurevalue = value;
    r->pbselementcode = e->pbselementcode;
    r->pbselementname = e->pbselementname;
    r->measurecode = e->measurecode;
    r->unit = unitText(e->unit);
    r->denominator = m_denominator;
    r->denominatorvalue = m_matchResult->floorarea;
    if (m_matchResult->floorarea > 0)
        r->unitindex = value / m_matchResult->floorarea;
    if (map && !map->contains(e->pbselementcode))
        map->insert(e->pbselementcode, value);
    r->mciprojpbselementid = setCommonUuid();
    r->modeltype = type;
    r->mcisingleprojid = m_uuid;
    m_matchResult->results.append(r);
}

// Gives a parent without a value the sum of the map entries whose codes start with its own: 30 and
// 20 under "001001001" record 50 there. The parent must not be in the map yet, or its own value
// would count too. Without a template element nothing is recorded.
void KCalNormal::addParentResult(const Elements &elements, Values &map, const QString &parent, int type)
{
    KPbElementRecord *e = elements.value(parent);
    if (!e)
        return;
    FigureTotal sum;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().startsWith(parent))
            sum += it.value();
    addResult(e, nullptr, sum.value(), type);
    map.insert(parent, sum.value());
}

// Records a placeholder of kind 2 with code, name and denominator but no unit or measured value.
// The 0 put into the map marks the code as done, so the next sibling does not add it again.
void KCalNormal::addZeroParentResult(const Elements &elements, Values &map, const QString &parent)
{
    KPbElementRecord *e = elements.value(parent);
    if (!e)
        return;
    auto *r = new KMatchResultChildRecord;
    r->pbselementcode = parent;
    r->pbselementname = e->pbselementname;
    r->denominator = m_denominator;
    r->denominatorvalue = m_matchResult->floorarea;
    map.insert(parent, 0.0);
    r->mciprojpbselementid = setCommonUuid();
    r->modeltype = 2;
    r->mcisingleprojid = m_uuid;
    m_matchResult->results.append(r);
}

// From "001002003" the walk tries "001002" and then "001". It ends there because parentCode is
// empty for three characters or fewer.
void KCalNormal::addZeroAncestors(Values &map, const Elements &elements, const QString &code)
{
    // Stops at the first ancestor that has a value; one without an element is passed over.
    for (QString c = kce5::parentCode(code); !c.isEmpty() && !map.contains(c); c = kce5::parentCode(c))
        addZeroParentResult(elements, map, c);
}

// A value of 25 under a parent of 100 gives 0.25, and codes of up to three characters are the
// whole, 1.0. A parent that is absent or 0 leaves the percent as it was, which is why
// calcKind6Indices fills in parents before calling this.
void KCalNormal::computeCodePercents(const Values &map, int type)
{
    for (KMatchResultChildRecord *r : qAsConst(m_matchResult->results)) {
        if (r->modeltype != type)
            continue;
        if (r->pbselementcode.size() <= 3) {
            r->percent = 1.0;
            continue;
        }
        const auto it = map.constFind(kce5::parentCode(r->pbselementcode));
        if (it != map.constEnd() && it.value() > 0)
            r->percent = r->measurevalue / it.value();
    }
}

// The measure code decides the source: norm items for one kind of element, summaries by rate type
// for the other. Both end up as results of kind 1, the kind fillProjectSummary reads.
int KCalNormal::calcKind6Indices()
{
    if (!m_matchResult)
        return 6;
    const KQueryKCEData *q = m_threadData->queryData;
    if (!q || !m_threadData->templates.contains(6))
        return 0;
    const auto templates = m_threadData->templates.value(6);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const QStringList nodes = nodeList(6, t.key());
        Values values;
        Elements elements;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            FigureTotal sum;
            bool fee = false;
            for (const KKMXModelDetailRecord *d : detailsOf(t.value(), e)) {
                if (e->measurecode == QStringLiteral("定额编号")) {
                    for (const KNormalItemRecord *n : qAsConst(q->normItems))
                        if (n->ownerKind == 1 && nodes.contains(n->bidNodeUuid) && n->dbId == d->matchmasterkey &&
                            n->dbItemId == d->matchslavekey)
                            sum += n->amount;
                } else if (e->measurecode == QStringLiteral("费用项")) {
                    // Marks that a fee element has a detail, which gets it recorded even at 0. A
                    // norm element needs a sum above 0.
                    fee = true;
                    for (const KSummaryRecord *s : qAsConst(q->summaries))
                        if (nodes.contains(s->bidNodeUuid) && s->grossRateTypeId == d->matchslavekey)
                            sum += s->amount;
                }
            }
            if (!elements.contains(e->pbselementcode))
                elements.insert(e->pbselementcode, e);
            if (sum.value() > 0 || fee)
                addResult(e, &values, sum.value(), 1);
        }
        // The keys are copied because addParentResult inserts into the map during the loop. The
        // first child of a missing parent fills it in, and its siblings then find it present.
        const QStringList codes = values.keys();
        for (const QString &code : codes) {
            const QString parent = kce5::parentCode(code);
            if (code.size() >= 12 && !values.contains(parent))
                addParentResult(elements, values, parent, 1);
        }
        computeCodePercents(values, 1);
    }
    return 0;
}

// Records quantities as kind 2 in the element's own unit. Missing ancestors get placeholders here,
// not sums as in calcKind6Indices, and no percents are set.
int KCalNormal::calcKind5Indices()
{
    if (!m_matchResult)
        return 6;
    const KQueryKCEData *q = m_threadData->queryData;
    if (!q || !m_threadData->templates.contains(5))
        return 0;
    const auto templates = m_threadData->templates.value(5);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const QStringList nodes = nodeList(5, t.key());
        Values values;
        Elements elements;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            const QString target = kce5::unitBeforeLastSlash(e->unit);
            FigureTotal sum;
            for (const KKMXModelDetailRecord *d : detailsOf(t.value(), e))
                for (const KNormalItemRecord *n : qAsConst(q->normItems)) {
                    if (!nodes.contains(n->bidNodeUuid) || n->dbId != d->matchmasterkey || n->dbItemId != d->matchslavekey)
                        continue;
                    // Equal units need no table entry. Otherwise the lower-cased "from-to" pair is
                    // looked up: a factor of 100 turns 3 into 300, and an unknown pair adds 0.
                    if (n->unit == target)
                        sum += n->quantity;
                    else
                        sum += g_mapUnitConversion.value((n->unit + QLatin1Char('-') + target).toLower(), 0.0) * n->quantity;
                }
            if (!elements.contains(e->pbselementcode))
                elements.insert(e->pbselementcode, e);
            if (sum.value() > 0)
                addResult(e, &values, sum.value(), 2);
        }
        const QStringList codes = values.keys();
        for (const QString &code : codes) {
            const QString parent = kce5::parentCode(code);
            // For "001002003" the placeholder "001002" is made first, and the walk goes on from
            // there to "001".
            if (code.size() >= 6 && !values.contains(parent)) {
                addZeroParentResult(elements, values, parent);
                addZeroAncestors(values, elements, parent);
            }
        }
    }
    return 0;
}

// Records days and cost as kind 4, using the kind-6 templates and the same norm item filter as
// calcKind6Indices, so labour and money cover the same items. The local maps are keyed by full
// element codes, while the records carry the codes without their first three characters.
int KCalNormal::calcLabourIndices()
{
    if (!m_matchResult)
        return 6;
    const KQueryKCEData *q = m_threadData->queryData;
    if (!q || !m_threadData->templates.contains(6))
        return 0;
    KLabourTotals labourTotals;
    // Gathered once per norm item, as the loops below look items up repeatedly. Lines of 2 days at
    // 150 and 3 days at 200 give 5 days and 900.
    for (const KLMMDetailRecord *d : qAsConst(q->lmmDetails))
        if (d->isLabour) {
            auto &p = labourTotals[d->normItemUuid];
            p.first += d->quantity;
            p.second += d->labourRate * d->quantity;
        }
    const QHash<QString, QPair<double, double>> labour = labourFigures(labourTotals);
    const double area = m_matchResult->floorarea;
    const auto templates = m_threadData->templates.value(6);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const QStringList nodes = nodeList(6, t.key());
        Values days, costs;
        Elements elements;
        FigureTotal totalDays, totalCost;
        // Copies field values only, so the local total further down can be passed as the element.
        // It does not touch days or costs; the caller enters those under the full code.
        auto append = [&](const QString &code, const KPbElementRecord *e, double d, double c) {
            auto *r = new KMatchResultChildRecord;
            r->measurevalue = d;
            r->othervalue1 = c;
            if (d > 0)
                r->othervalue2 = c / d;
            r->pbselementcode = code;
            r->pbselementname = e->pbselementname;
            r->measurecode = e->measurecode;
            r->unit = unitText(e->unit);
            r->denominator = m_denominator;
            r->denominatorvalue = area;
            // A floor area of 0 leaves the unit index as made, as every other result does.
            if (area > 0)
                r->unitindex = d / area;
            r->mciprojpbselementid = setCommonUuid();
            r->modeltype = 4;
            r->mcisingleprojid = m_uuid;
            m_matchResult->results.append(r);
        };
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            FigureTotal d, c;
            if (e->measurecode == QStringLiteral("定额编号"))
                for (const KKMXModelDetailRecord *detail : detailsOf(t.value(), e))
                    for (const KNormalItemRecord *n : qAsConst(q->normItems)) {
                        if (n->ownerKind != 1 || !nodes.contains(n->bidNodeUuid) || n->dbId != detail->matchmasterkey ||
                            n->dbItemId != detail->matchslavekey)
                            continue;
                        const auto p = labour.constFind(n->uuid);
                        if (p != labour.constEnd()) {
                            d += p->first;
                            c += p->second;
                        }
                    }
            if (!elements.contains(e->pbselementcode))
                elements.insert(e->pbselementcode, e);
            if (d.value() <= 0)
                continue;
            const QString code = e->pbselementcode.mid(3);
            // Nine characters after the cut mean a twelve-character element. Only this level feeds
            // the total, so days recorded for its parents or children are not added on top.
            if (code.size() == 9) {
                totalDays += d.value();
                totalCost += c.value();
            }
            append(code, e, d.value(), c.value());
            // The first element of a code wins in both maps. They must hold the same keys, because
            // the parent sums below read the cost with the key found in days.
            if (!days.contains(e->pbselementcode)) {
                days.insert(e->pbselementcode, d.value());
                costs.insert(e->pbselementcode, c.value());
            }
        }
        const QStringList codes = days.keys();
        for (const QString &code : codes) {
            const QString parent = kce5::parentCode(code);
            if (code.size() < 12 || days.contains(parent))
                continue;
            const KPbElementRecord *e = elements.value(parent);
            if (!e)
                continue;
            // Parent "001001002" gathers "001001002001" at 4 days and "001001002002" at 6, and is
            // recorded as "001002" with 10.
            FigureTotal d, c;
            for (auto it = days.cbegin(); it != days.cend(); ++it)
                if (it.key().startsWith(parent)) {
                    d += it.value();
                    c += costs.value(it.key());
                }
            append(parent.mid(3), e, d.value(), c.value());
            days.insert(parent, d.value());
            costs.insert(parent, c.value());
        }
        // Has to be entered before computeDayPercents, which divides by it. The local element's
        // empty unit does no harm, since that call sets the unit of the kind-4 records anew.
        if (totalDays.value() > 0) {
            KPbElementRecord total;
            total.pbselementname = QStringLiteral("总计");
            total.measurecode = QStringLiteral("综合合价");
            append(QStringLiteral("001"), &total, totalDays.value(), totalCost.value());
            days.insert(QStringLiteral("001"), totalDays.value());
        }
        computeDayPercents(days);
    }
    return 0;
}

void KCalNormal::computeDayPercents(const Values &days)
{
    const QString unit = QStringLiteral("工日") + (m_matchResult->categorycode1 == QLatin1String("012") ||
                                                           m_matchResult->categorycode1 == QLatin1String("013")
                                                       ? QStringLiteral("/m")
                                                       : QStringLiteral("/m2"));
    for (KMatchResultChildRecord *r : qAsConst(m_matchResult->results)) {
        if (r->modeltype != 4)
            continue;
        r->unit = unit;
        const QString &code = r->pbselementcode;
        if (code.size() <= 3) {
            r->percent = 1.0;
        } else if (code.size() <= 6) {
            // The total is stored under "001" itself, not under a full element code, so the search
            // by shortened keys used for deeper codes would not find it.
            const double total = days.value(QStringLiteral("001"));
            if (total > 0)
                r->percent = r->measurevalue / total;
        } else {
            const QString parent = kce5::parentCode(code);
            // Record codes are short but the keys are full. The record "001002003" has the parent
            // "001002", which matches the key "001001002" once its first three characters are cut;
            // 4 of 10 days give 0.4.
            for (auto it = days.cbegin(); it != days.cend(); ++it)
                if (it.key().mid(3) == parent && it.value() > 0)
                    r->percent = r->measurevalue / it.value();
        }
    }
}

// Sums bid node amounts into results of kind 0. Model id, trade and database ids are taken from
// the element, not from the template's key.
int KCalNormal::calcKind7Indices()
{
    if (!m_matchResult)
        return 6;
    const KQueryKCEData *q = m_threadData->queryData;
    if (!q || !m_threadData->templates.contains(7))
        return 0;
    const auto templates = m_threadData->templates.value(7);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        Values values;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->pbselementcode.size() < 4)
                continue;
            // "x:3,5" gives the ids 3 and 5. Without a colon lastIndexOf returns -1, so the whole
            // text is split.
            const int colon = e->otherdim.lastIndexOf(QLatin1Char(':'));
            const QStringList ids = e->otherdim.mid(colon + 1).split(QLatin1Char(','));
            FigureTotal sum;
            for (const KBidnodeRecord *node : qAsConst(q->bidNodeRecords))
                if (node->modelId7 == e->commonpbsmodelid && QString::number(node->tradeId) == e->dimoptionvalue &&
                    ids.contains(QString::number(node->normDbId)))
                    sum += node->amount;
            if (sum.value() > 0)
                addResult(e, &values, sum.value(), 0);
        }
        computeCodePercents(values, 0);
    }
    return 0;
}

// Works in three passes: collect the resource keys of each option, add up the matching resources
// per key, then record one kind-3 result per option. The options list keeps the order of first
// appearance, which the hash does not.
int KCalNormal::calcKind8Indices()
{
    if (!m_matchResult)
        return 6;
    const KQueryKCEData *q = m_threadData->queryData;
    if (!q || !m_threadData->templates.contains(8))
        return 0;
    const auto templates = m_threadData->templates.value(8);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const QStringList nodes = nodeList(8, t.key());
        Elements firstOfOption, ofKey;
        Values quantity;
        QHash<QString, FigureTotal> quantityTotals; // each key's quantity gathered as one total
        QHash<QString, QStringList> keysOfOption;
        QStringList options;
        for (KPbElementRecord *e : qAsConst(t.value()->elements))
            for (const KKMXModelDetailRecord *d : detailsOf(t.value(), e)) {
                if (!firstOfOption.contains(e->dimoptionvalue))
                    firstOfOption.insert(e->dimoptionvalue, e);
                const QString key = d->matchmasterkey + QLatin1Char('-') + d->matchslavekey;
                // The first element to name a key owns it and its unit is the target for
                // conversion. Repeats are dropped, so a resource counts towards one option only
                // within a template.
                if (ofKey.contains(key))
                    continue;
                ofKey.insert(key, e);
                quantity.insert(key, 0.0);
                if (!keysOfOption.contains(e->dimoptionvalue))
                    options.append(e->dimoptionvalue);
                keysOfOption[e->dimoptionvalue].append(key);
            }
        for (const KResourceRecord *res : qAsConst(q->resources)) {
            if (!nodes.contains(res->bidNodeUuid))
                continue;
            // The code is cut at the last dot, or at the last "@" if it has no dot: "C01.02.3"
            // becomes "C01.02" and "C01@3" becomes "C01". The rest must equal a detail's
            // matchslavekey.
            QString spec = res->code;
            if (spec.contains(QLatin1Char('.')))
                spec = spec.left(spec.lastIndexOf(QLatin1Char('.')));
            else if (spec.contains(QLatin1Char('@')))
                spec = spec.left(spec.lastIndexOf(QLatin1Char('@')));
            const QString key = res->dbId + QLatin1Char('-') + spec;
            const KPbElementRecord *e = ofKey.value(key);
            if (!e)
                continue;
            const QString target = kce5::unitBeforeLastSlash(e->unit);
            double value = res->detailQuantity;
            if (res->unit != target) {
                const QString conversion = (res->unit + QLatin1Char('-') + target).toLower();
                if (!g_mapUnitConversion.contains(conversion))
                    continue;
                value *= g_mapUnitConversion.value(conversion);
            }
            if (value > 0) {
                // quantityTotals carries the running total and quantity its current figure. Keys
                // that no resource matches keep the 0 from the first pass.
                FigureTotal &total = quantityTotals[key];
                total += value;
                quantity[key] = total.value();
            }
        }
        for (const QString &option : qAsConst(options)) {
            FigureTotal sum;
            for (const QString &key : keysOfOption.value(option))
                sum += quantity.value(key);
            if (sum.value() > 0)
                addResult(firstOfOption.value(option), nullptr, sum.value(), 3);
        }
    }
    return 0;
}

// Leaves the work to KNormTitleSteps, which gets the denominator set by calculate. Without query
// data the step does nothing and still succeeds.
int KCalNormal::calcCostIndices()
{
    if (!m_matchResult)
        return 6;
    if (m_threadData->queryData)
        kce5::KNormTitleSteps(m_matchResult, unitText(QStringLiteral("元")), m_denominator, m_uuid)
            .run(m_threadData->queryData);
    return 0;
}

int KCalNormal::fillProjectSummary()
{
    if (m_threadData->fileDatas.isEmpty() || !m_threadData->fileDatas.cbegin().value())
        return 6;
    const KKCEFileData *file = m_threadData->fileDatas.cbegin().value();
    m_matchResult->clientversion = g_strVersion;
    m_matchResult->mcisingleprojid = m_uuid;
    m_matchResult->province = file->region;
    m_matchResult->projecttype = file->valuationType;
    if (m_matchResult->projecttype == 1) {
        QStringList texts;
        const auto templates = m_threadData->templates.value(6);
        for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
            // Only the first dash splits the key: "a-b-c" gives "b-c", and a key without a dash is
            // taken whole.
            const int dash = t.key().indexOf(QLatin1Char('-'));
            texts.append(dash >= 0 ? t.key().mid(dash + 1) : t.key());
        }
        m_matchResult->bqversion = texts.join(QLatin1Char(','));
    }
    FigureTotal unitprice(m_matchResult->unitprice);
    for (const KMatchResultChildRecord *r : qAsConst(m_matchResult->results))
        if (r->modeltype == 1 && r->pbselementcode == QLatin1String("001"))
            unitprice += r->unitindex;
    m_matchResult->unitprice = unitprice.value();
    return 0;
}
