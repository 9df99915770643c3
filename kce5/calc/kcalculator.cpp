/*
 * Runs the index calculation of one job and turns its figures into records on the job's match
 * result. setJob binds the job data and must come before run, which empties the old results, calls
 * the steps in a fixed order and ends with fillProjectSummary, which reads what they recorded. The
 * virtual steps come from the calculator that createCalculator picks by valuation type; the add
 * functions here build the records for them. Codes grow by three characters a level, so a parent's
 * code is the child's without its last three.
 */
#include "calc/kcalculator.h"
#include "kvncommon/kvnfiguretext.h"

#include "calc/kbillcalculator.h"
#include "calc/knormcalculator.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSet>

KCalculator::KCalculator(QObject *parent) : QObject(parent), m_progressDelegate(new CalcProgressDelegate) {}

// The delegate is made without a parent, so QObject does not delete it and this must.
KCalculator::~KCalculator() { delete m_progressDelegate; }

void KCalculator::setJob(const QString &uuid, KThreadData *threadData)
{
    m_uuid = uuid;
    m_threadData = threadData;
    m_matchResult = nullptr;
    // A match result made here is stored in the job data and outlives this calculator. Without job
    // data m_matchResult stays null, and run then returns 6.
    if (threadData) {
        if (!threadData->matchResult)
            threadData->matchResult = new KMatchResult;
        m_matchResult = threadData->matchResult;
        m_denominator = categoryInfo(m_matchResult->categorycode1, m_denominatorUnit);
    }
    m_progressDelegate->uuid = uuid;
    m_progressDelegate->step = 2;
    // Needs m_threadData from above. It is virtual, so it is called here and not in the
    // constructor, where an override would not run.
    collectModelIds();
}

int KCalculator::run()
{
    if (!m_threadData || !m_matchResult)
        return 6;
    // The lists hold raw pointers, so the records are deleted before the lists are cleared.
    // Pointers to results of an earlier run are invalid from here on.
    qDeleteAll(m_matchResult->results);
    m_matchResult->results.clear();
    qDeleteAll(m_matchResult->bqRelations);
    m_matchResult->bqRelations.clear();
    struct Step {
        int percent;
        int (KCalculator::*call)();
    };
    const Step steps[] = {{20, &KCalculator::calcKind6Indices}, {25, &KCalculator::calcKind5Indices},
                          {36, &KCalculator::calcLabourIndices}, {45, &KCalculator::calcKind7Indices},
                          {58, &KCalculator::calcKind8Indices}, {65, &KCalculator::calcCostIndices},
                          {72, &KCalculator::calcKind9Indices}};
    // Progress is reported before a step starts, so a failing step leaves its own percent as the
    // last one sent. Records made up to then stay in the match result.
    for (const Step &s : steps) {
        m_progressDelegate->report(s.percent);
        const int r = (this->*s.call)();
        if (r > 0)
            return r;
    }
    m_progressDelegate->report(80);
    const int r = fillProjectSummary();
    if (r > 0)
        return r;
    m_progressDelegate->report(90);
    return r;
}

int KCalculator::collectModelIds()
{
    m_modelIds5.clear();
    m_modelIds6.clear();
    m_modelIds8.clear();
    m_modelIds9.clear();
    if (!m_threadData || !m_threadData->queryData)
        return 0;
    for (const KBidnodeRecord *node : qAsConst(m_threadData->queryData->bidNodeRecords)) {
        m_modelIds5.insert(node->uuid, node->modelId5);
        m_modelIds6.insert(node->uuid, node->modelId6);
        m_modelIds8.insert(node->uuid, node->modelId8);
        m_modelIds9.insert(node->uuid, node->modelId9);
    }
    return 0;
}

KTemplateTable KCalculator::templatesOf(int kind) const
{
    return m_threadData ? m_threadData->templates.value(kind) : KTemplateTable();
}

bool KCalculator::hasTemplates(int kind) const { return m_threadData && m_threadData->templates.contains(kind); }

QString KCalculator::unitText(const QString &unit) const
{
    // With the denominator unit "m", both "t/m2" and "t" become "t/m": an existing denominator is
    // replaced, not followed by a second one.
    const QString per = QLatin1Char('/') + m_denominatorUnit;
    if (unit.endsWith(QLatin1String("/m2")))
        return QString(unit).replace(QLatin1String("/m2"), per);
    return unit + per;
}

// The record takes the element's own id, the same one addBillRelation writes, so relations and
// results can be joined.
void KCalculator::addElementResult(KPbElementRecord *element, double value, int kind)
{
    auto *r = new KMatchResultChildRecord;
    r->mciprojpbselementid = element->pbselementid;
    r->pbselementcode = element->pbselementcode;
    r->pbselementname = element->pbselementname;
    if (!element->unit.isEmpty()) {
        r->measurecode = element->measurecode;
        r->unit = unitText(element->unit);
    }
    r->measurevalue = value;
    r->denominator = m_denominator;
    r->remark = element->remark;
    r->denominatorvalue = m_matchResult->floorarea;
    // 500 over an area of 2000 gives 0.25. With an area of 0 the index stays as the record was
    // made.
    if (m_matchResult->floorarea > 0)
        r->unitindex = value / m_matchResult->floorarea;
    r->modeltype = kind;
    r->mcisingleprojid = m_uuid;
    if (kind == 6)
        r->tradeflag = element->IsTrade() ? 1 : 0;
    m_matchResult->results.append(r);
}

// Days are the measured value, cost goes to othervalue1 and cost per day to othervalue2: 10 days
// costing 2000 give 200. No pointer to the element is kept, so a local one may be passed, as
// addLabourResults does for its total.
void KCalculator::addLabourResult(KPbElementRecord *element, double value, double secondValue)
{
    auto *r = new KMatchResultChildRecord;
    r->modeltype = 4;
    r->measurevalue = value;
    r->othervalue1 = secondValue;
    if (value > 0)
        r->othervalue2 = secondValue / value;
    // "001001002" is recorded as "001002", so the element's code must carry one level more than
    // the result shows.
    r->pbselementcode = element->pbselementcode.mid(3);
    r->pbselementname = element->pbselementname;
    r->measurecode = element->measurecode;
    r->unit = unitText(QStringLiteral("工日"));
    r->denominator = m_denominator;
    r->denominatorvalue = m_matchResult->floorarea;
    if (m_matchResult->floorarea > 0)
        r->unitindex = value / m_matchResult->floorarea;
    r->mciprojpbselementid = setCommonUuid();
    r->mcisingleprojid = m_uuid;
    m_matchResult->results.append(r);
}

void KCalculator::addBillRelation(KBQItemRecord *item, KPbElementRecord *element)
{
    auto *r = new KMatchBQRelationRecord;
    r->mciprojpbselementid = element->pbselementid;
    r->bqItemUuid = item->uuid;
    m_matchResult->bqRelations.append(r);
}

// Sets each record's share of its parent's total for one kind: 30 under a parent of 120 gives
// 0.25. A code whose parent has no entry gets 1.0, and a parent total of 0 or less leaves the
// percent untouched.
void KCalculator::computePercents(QHash<QString, double> totals, int kind)
{
    for (KMatchResultChildRecord *r : qAsConst(m_matchResult->results)) {
        if (r->modeltype != kind)
            continue;
        const auto it = totals.constFind(kce5::parentCode(r->pbselementcode));
        if (it == totals.constEnd())
            r->percent = 1.0;
        else if (it.value() > 0)
            r->percent = r->measurevalue / it.value();
    }
}

void KCalculator::addZeroResults(const QStringList &keys, QHash<QString, KPbElementRecord *> elements)
{
    for (auto it = elements.cbegin(); it != elements.cend(); ++it)
        if (keys.contains(it.key()))
            addElementResult(it.value(), 0.0, 2);
}

// Pairs are looked up by the element code without its first three characters, and output is filled
// under the same short codes. The labour map is a copy: results added to it here serve the total
// below but do not reach the caller.
void KCalculator::addLabourResults(KSingleTemplateData *templ, QHash<QString, QPair<double, double>> pairs,
                                   QHash<QString, double> *output, QHash<QString, QPair<double, double>> labour)
{
    KPbElementRecord *root = nullptr;
    for (KPbElementRecord *e : qAsConst(templ->elements)) {
        if (e->pbselementcode == QLatin1String("001")) {
            root = e;
            continue;
        }
        if (e->measurecode != QStringLiteral("定额编号"))
            continue;
        const QString key = e->pbselementcode.mid(3);
        const auto it = pairs.constFind(key);
        if (it == pairs.constEnd())
            continue;
        addLabourResult(e, it->first, it->second);
        output->insert(key, it->first);
        labour.insert(key, *it);
    }
    if (!root)
        return;
    KPbElementRecord total;
    total.pbselementid = root->pbselementid;
    total.pbselementname = QStringLiteral("总计");
    total.measurecode = QStringLiteral("定额编号");
    total.pbselementcode = QStringLiteral("001001");
    // The total is the labour of the outermost results: each one no other result of the template
    // contains. With the labour read from the template's leaves (the level-two pairs) that is
    // their sum; a template whose labour elements sit higher up is not left at 0, and no item's
    // labour counts twice.
    FigureTotal first, second;
    for (auto it = labour.cbegin(); it != labour.cend(); ++it) {
        bool inner = false;
        // Tests the ancestor codes from three characters up. With "001002" at 10 and "001002003"
        // at 4, the second finds "001002" and is skipped, so the total is 10, not 14.
        for (int n = 3; n < it.key().size() && !inner; n += 3)
            inner = labour.contains(it.key().left(n));
        if (inner || it.key().isEmpty())
            continue;
        first += it->first;
        second += it->second;
    }
    addLabourResult(&total, first.value(), second.value());
    output->insert(QStringLiteral("001"), first.value());
}

// Level 2 takes the codes of six characters. An element without an entry in values gets no record,
// while an entry of 0 is recorded.
void KCalculator::addLevelResults(KSingleTemplateData *templ, QHash<QString, double> values, QHash<QString, double> *output,
                                  int level, int kind)
{
    for (KPbElementRecord *e : qAsConst(templ->elements)) {
        if (e->pbselementcode.size() != level * 3)
            continue;
        const auto it = values.constFind(e->pbselementcode);
        if (it == values.constEnd())
            continue;
        addElementResult(e, it.value(), kind);
        output->insert(e->pbselementcode, it.value());
    }
}

int KCalculator::calcKind8Indices()
{
    if (!hasTemplates(8) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    QSet<QString> used;
    for (const KLMMDetailRecord *d : q->lmmDetails)
        used.insert(d->resourceUuid);
    QHash<QString, QList<KResourceRecord *>> groups;
    for (KResourceRecord *res : q->resources) {
        const auto model = m_modelIds8.constFind(res->bidNodeUuid);
        if (model == m_modelIds8.constEnd() || !used.contains(res->uuid) || res->unit == QStringLiteral("工日"))
            continue;
        // The code is cut at the first "@" and then at the first ".": "C01.2@3" becomes "C01".
        // Model id, database id and this head form the group key, such as "M-7-C01"; the template
        // key below must be put together in the same order.
        const QString head = res->code.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
        groups[model.value() + QLatin1Char('-') + res->dbId + QLatin1Char('-') + head].append(res);
    }
    const auto templates = templatesOf(8);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        KSingleTemplateData *templ = t.value();
        for (KPbElementRecord *e : qAsConst(templ->elements)) {
            const auto details = templ->modelDetails.constFind(e->dimoptionvalue);
            if (details == templ->modelDetails.constEnd())
                continue;
            FigureTotal sum;
            QSet<QString> keys;
            for (const KKMXModelDetailRecord *d : *details) {
                const QString key = t.key() + QLatin1Char('-') + d->matchmasterkey + QLatin1Char('-') + d->matchslavekey;
                // A detail listed twice for an element must not add its resources twice.
                if (keys.contains(key))
                    continue;
                keys.insert(key);
                for (const KResourceRecord *res : groups.value(key)) {
                    const QString unit = res->unit.toLower();
                    // Both sides of the conversion key lower-cased, as the conversion table is.
                    const double factor = unit == e->unit
                                              ? 1.0
                                              : g_mapUnitConversion.value(unit + QLatin1Char('-') + e->unit.toLower(), 0.0);
                    // A unit pair missing from the conversion table has factor 0, so the resource
                    // adds nothing rather than an unconverted quantity.
                    sum += factor * res->detailQuantity;
                }
            }
            if (sum.value() > 0)
                addElementResult(e, sum.value(), 3);
        }
    }
    return 0;
}

int KCalculator::fillProjectSummary()
{
    if (m_threadData && !m_threadData->fileDatas.isEmpty()) {
        const KKCEFileData *file = m_threadData->fileDatas.cbegin().value();
        m_matchResult->province = file ? file->region : QString();
    }
    m_matchResult->clientversion = g_strVersion;
    m_matchResult->mcisingleprojid = m_uuid;
    if (!m_modelIds5.isEmpty())
        m_matchResult->modelid5 = m_modelIds5.cbegin().value();
    if (!m_modelIds6.isEmpty())
        m_matchResult->modelid6 = m_modelIds6.cbegin().value();
    // Sums the unit indices of the kind-1 results coded "001", so it must follow the steps that
    // record them. Two such results at 1500 and 300 give 1800.
    FigureTotal price;
    for (const KMatchResultChildRecord *r : qAsConst(m_matchResult->results))
        if (r->modeltype == 1 && r->pbselementcode == QLatin1String("001"))
            price += r->unitindex;
    m_matchResult->unitprice = price.value();
    return 0;
}

KCalculator *createCalculator(const QString &uuid)
{
    KThreadData *data = g_pMapThreadData->value(uuid);
    if (!data)
        return nullptr;
    int type = 0;
    if (!data->fileDatas.isEmpty() && data->fileDatas.cbegin().value())
        type = data->fileDatas.cbegin().value()->valuationType;
    KCalculator *calculator = nullptr;
    if (type == 0)
        calculator = new KBillCalculator;
    else if (type == 1)
        calculator = new KNormCalculator;
    else
        return nullptr;
    calculator->setJob(uuid, data);
    return calculator;
}
