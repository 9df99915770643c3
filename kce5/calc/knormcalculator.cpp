/*
 * Turns the records of a norm-priced query into index results, one step per template kind. A step
 * groups the query's records under text keys, walks the elements of its templates, sums the
 * records that each element's model details or dimension values look up, and adds the sums as
 * results. Norm titles need no template: KNormTitleSteps numbers them as a tree and works out
 * their percents once they have all been added. A step without templates or query data returns 0,
 * which counts as success.
 */
#include "calc/knormcalculator.h"
#include "kvncommon/kvnfiguretext.h"
#include "calc/knormtitles.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <algorithm>

namespace {

// One level of a title code, so 7 gives "007". For counters below 1000 a root code has three
// characters and each level adds three more, which is how computeTitlePercents tells a root from a
// child.
QString threeDigits(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// Grouping and lookup must build the key with the same parts in the same order. Model "N-x-y",
// database 12 and item 1 give "N-x-y-12-1".
QString normKey(const QString &model, const QString &master, const QString &slave)
{
    return model + QLatin1Char('-') + master + QLatin1Char('-') + slave;
}

// Norm items by model id, database id and database item id, for the model ids of a kind.
QHash<QString, QList<const KNormalItemRecord *>> groupNorms(const KQueryKCEData *q, const QHash<QString, QString> &models)
{
    // The lists point at the query's own records, so they must not be used after the query is
    // gone. A norm item whose unit has no model id of this kind drops out; items under one key are
    // all kept.
    QHash<QString, QList<const KNormalItemRecord *>> groups;
    for (const KNormalItemRecord *n : q->normItems) {
        const auto model = models.constFind(n->bidNodeUuid);
        if (model != models.constEnd())
            groups[normKey(model.value(), n->dbId, n->dbItemId)].append(n);
    }
    return groups;
}

// Children of a norm title by unit and parent id; the nesting depth is capped against
// malformed title tables whose parents form a loop.
constexpr int kMaxTitleDepth = 64;

// The separator keeps the two ids apart: unit "1" with parent "23" cannot meet unit "12" with
// parent "3". With the unit in the key, equal title ids in two units do not share children.
QString childKey(const QString &bidNodeId, const QString &parentId) { return bidNodeId + QLatin1Char('\x1f') + parentId; }

} // namespace

KNormCalculator::KNormCalculator(QObject *parent) : KCalculator(parent) {}

KNormCalculator::~KNormCalculator() = default;

// Writes results of kind 1. A 定额编号 element sums the amounts of the norm items its details name by
// database and item id; a 费用项 element sums summary amounts by fee rate type. Other measure codes
// give nothing in this loop.
int KNormCalculator::calcKind6Indices()
{
    if (!hasTemplates(6) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    const auto norms = groupNorms(q, m_modelIds6);
    // Summaries are keyed by model id and rate type alone, so a 费用项 detail is looked up by its
    // slave key and its master key is not read.
    QHash<QString, QList<const KSummaryRecord *>> summaries;
    for (const KSummaryRecord *s : q->summaries) {
        const auto model = m_modelIds6.constFind(s->bidNodeUuid);
        if (model != m_modelIds6.constEnd())
            summaries[model.value() + QLatin1Char('-') + s->grossRateTypeId].append(s);
    }
    const auto templates = templatesOf(6);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const QString &model = t.key();
        KSingleTemplateData *templ = t.value();
        QHash<QString, double> parents, values;
        QHash<QString, FigureTotal> parentTotals; // each parent's amount gathered as one total
        for (KPbElementRecord *e : qAsConst(templ->elements)) {
            // An element without model details is passed over before its measure code is read, so
            // even a 费用项 element gets no zero result then.
            const auto details = templ->modelDetails.constFind(e->dimoptionvalue);
            if (details == templ->modelDetails.constEnd())
                continue;
            FigureTotal sum;
            if (e->measurecode == QStringLiteral("定额编号")) {
                for (const KKMXModelDetailRecord *d : *details)
                    for (const KNormalItemRecord *n : norms.value(normKey(model, d->matchmasterkey, d->matchslavekey)))
                        sum += n->amount;
                // Only a positive sum is written and counted towards the parent. After each child
                // the parent's entry is overwritten with the running total: children of 10 and 20
                // leave 30, not 20.
                if (sum.value() > 0) {
                    const QString parent = kce5::parentCode(e->pbselementcode);
                    FigureTotal &total = parentTotals[parent];
                    total += sum.value();
                    parents[parent] = total.value();
                    values.insert(e->pbselementcode, sum.value());
                    addElementResult(e, sum.value(), 1);
                }
            } else if (e->measurecode == QStringLiteral("费用项")) {
                for (const KKMXModelDetailRecord *d : *details)
                    for (const KSummaryRecord *s : summaries.value(model + QLatin1Char('-') + d->matchslavekey))
                        sum += s->amount;
                // A fee is written even when it sums to 0, and it is not added to the parent
                // amounts.
                values.insert(e->pbselementcode, sum.value());
                addElementResult(e, sum.value(), 1);
            }
        }
        // The values go in by pointer, so this call can still change them; the percents have to be
        // computed afterwards.
        addLevelResults(templ, parents, &values, 3, 1);
        computePercents(values, 1);
    }
    return 0;
}

// Writes results of kind 2: the quantities of the matched norm items, converted to the element's
// unit.
int KNormCalculator::calcKind5Indices()
{
    if (!hasTemplates(5) || !m_threadData->queryData)
        return 0;
    const auto norms = groupNorms(m_threadData->queryData, m_modelIds5);
    const auto templates = templatesOf(5);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        KSingleTemplateData *templ = t.value();
        QStringList parents;
        // Holds the first element of each code that had no details or no positive sum.
        // addZeroResults receives these together with the parents of the codes that did get a
        // result.
        QHash<QString, KPbElementRecord *> unmatched;
        for (KPbElementRecord *e : qAsConst(templ->elements)) {
            const auto details = templ->modelDetails.constFind(e->dimoptionvalue);
            if (details == templ->modelDetails.constEnd()) {
                if (!unmatched.contains(e->pbselementcode))
                    unmatched.insert(e->pbselementcode, e);
                continue;
            }
            FigureTotal sum;
            for (const KKMXModelDetailRecord *d : *details)
                for (const KNormalItemRecord *n : norms.value(normKey(t.key(), d->matchmasterkey, d->matchslavekey))) {
                    // Equal units need no table entry. Otherwise the lower-cased pair is looked
                    // up, so "M3" against "m3" needs an entry "m3-m3". A pair without an entry has
                    // factor 0 and adds nothing.
                    const double factor =
                        n->unit == e->unit
                            ? 1.0
                            : g_mapUnitConversion.value((n->unit + QLatin1Char('-') + e->unit).toLower(), 0.0);
                    sum += factor * n->quantity;
                }
            if (sum.value() > 0) {
                addElementResult(e, sum.value(), 2);
                const QString parent = kce5::parentCode(e->pbselementcode);
                if (!parents.contains(parent))
                    parents.append(parent);
            } else if (!unmatched.contains(e->pbselementcode)) {
                unmatched.insert(e->pbselementcode, e);
            }
        }
        addZeroResults(parents, unmatched);
    }
    return 0;
}

// Sums labour rows per norm item first, then per 定额编号 element of the kind 6 templates, and last
// per second-level code. Days and cost are carried as a pair through all three stages.
int KNormCalculator::calcLabourIndices()
{
    if (!hasTemplates(6) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    KLabourTotals labourTotals;
    for (const KLMMDetailRecord *d : q->lmmDetails)
        if (d->isLabour) {
            // The first figure is the quantity, the second the rate times the quantity. Rows of 2
            // at 100 and 3 at 200 give 5 and 800.
            auto &p = labourTotals[d->normItemUuid];
            p.first += d->quantity;
            p.second += d->labourRate * d->quantity;
        }
    const QHash<QString, QPair<double, double>> labour = labourFigures(labourTotals);
    QHash<QString, QStringList> normsByKey;
    for (const KNormalItemRecord *n : q->normItems) {
        // Norm items with another owner kind are left out here, although groupNorms does not look
        // at the owner kind for the other steps.
        if (n->ownerKind != 1)
            continue;
        const auto model = m_modelIds6.constFind(n->bidNodeUuid);
        if (model != m_modelIds6.constEnd())
            normsByKey[QStringLiteral("%1-%2-%3").arg(model.value(), n->dbId, n->dbItemId)].append(n->uuid);
    }
    const auto templates = templatesOf(6);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        KSingleTemplateData *templ = t.value();
        QHash<QString, double> days;
        QHash<QString, QPair<double, double>> labourOfCode;
        KLabourTotals levelTwo;
        for (KPbElementRecord *e : qAsConst(templ->elements)) {
            if (e->measurecode != QStringLiteral("定额编号"))
                continue;
            const auto details = templ->modelDetails.constFind(e->dimoptionvalue);
            if (details == templ->modelDetails.constEnd())
                continue;
            FigureTotal d, cost;
            for (const KKMXModelDetailRecord *detail : *details)
                for (const QString &uuid :
                     normsByKey.value(QStringLiteral("%1-%2-%3").arg(t.key(), detail->matchmasterkey, detail->matchslavekey))) {
                    // A norm item without labour rows has no entry and adds nothing.
                    const auto p = labour.constFind(uuid);
                    if (p != labour.constEnd()) {
                        d += p->first;
                        cost += p->second;
                    }
                }
            if (d.value() > 0 || cost.value() > 0) {
                addLabourResult(e, d.value(), cost.value());
                // The first three characters are cut off: "001002003004" becomes "002003004". That
                // key has nine characters, so its days and cost also go to "002003" in levelTwo.
                const QString key = e->pbselementcode.mid(3);
                days.insert(key, d.value());
                labourOfCode.insert(key, qMakePair(d.value(), cost.value()));
                if (key.size() == 9) {
                    auto &p = levelTwo[key.left(6)];
                    p.first += d.value();
                    p.second += cost.value();
                }
            }
        }
        addLabourResults(templ, labourFigures(levelTwo), &days, labourOfCode);
        computePercents(days, 4);
    }
    return 0;
}

// Writes results of kind 0: the amounts of the units whose trade is the element's dimension value
// and whose norm database is listed in otherdim. Codes of three characters or fewer are skipped.
int KNormCalculator::calcKind7Indices()
{
    if (!hasTemplates(7) || !m_threadData->queryData)
        return 0;
    QHash<QString, QList<const KBidnodeRecord *>> byTrade;
    for (const KBidnodeRecord *node : m_threadData->queryData->bidNodeRecords)
        byTrade[QStringLiteral("%1-%2").arg(node->modelId7).arg(node->tradeId)].append(node);
    const auto templates = templatesOf(7);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->pbselementcode.size() <= 3)
                continue;
            // The rightmost n - p - 5 characters: the text after the last "DBID:" (without the
            // marker, all but the first four characters).
            const QString &other = e->otherdim;
            // For "DBID:12,15" this is 10 - 0 - 5 = 5, which leaves "12,15". Without the marker
            // lastIndexOf gives -1, so "xxxx12" has 6 + 1 - 5 = 2 and leaves "12". At zero or
            // below the list holds one null string, which no database number equals.
            const int take = other.size() - other.lastIndexOf(QLatin1String("DBID:")) - 5;
            const QStringList ids = take > 0 ? other.right(take).split(QLatin1Char(',')) : QStringList{QString()};
            FigureTotal sum;
            for (const KBidnodeRecord *node : byTrade.value(t.key() + QLatin1Char('-') + e->dimoptionvalue))
                if (ids.contains(QString::number(node->normDbId)))
                    sum += node->amount;
            if (sum.value() > 0)
                addElementResult(e, sum.value(), 0);
        }
    }
    return 0;
}

// A hash has no fixed order, so the numbering rests on this sort. Ids compare as numbers, putting
// "9" before "10"; text that is no number counts as 0. The id text and then the uuid settle ties,
// so that equal ids still come out in one order.
QList<KNormalItemTitleRecord *> KNormCalculator::titleOrder(const QHash<QString, KNormalItemTitleRecord *> &titles)
{
    QList<KNormalItemTitleRecord *> order = titles.values();
    std::sort(order.begin(), order.end(), [](const KNormalItemTitleRecord *a, const KNormalItemTitleRecord *b) {
        if (a->bidNodeId != b->bidNodeId)
            return a->bidNodeId < b->bidNodeId;
        const qlonglong ia = a->normItemTitleId.toLongLong(), ib = b->normItemTitleId.toLongLong();
        if (ia != ib)
            return ia < ib;
        if (a->normItemTitleId != b->normItemTitleId)
            return a->normItemTitleId < b->normItemTitleId;
        return a->uuid < b->uuid;
    });
    return order;
}

int KNormCalculator::calcCostIndices()
{
    if (!m_matchResult)
        return 6;
    if (!m_threadData->queryData)
        return 0;
    // A new object for each run: run() appends to m_children and m_codes keeps the first value of
    // a code, so neither may carry over from an earlier run.
    kce5::KNormTitleSteps(m_matchResult, unitText(QStringLiteral("元")), m_denominator, m_uuid).run(m_threadData->queryData);
    return 0;
}

namespace kce5 {

KNormTitleSteps::KNormTitleSteps(KMatchResult *match, const QString &unit, const QString &denominator,
                                 const QString &projectId)
    : m_match(match), m_unit(unit), m_denominator(denominator), m_projectId(projectId)
{
}

// The children are grouped before any root is numbered, because the numbering descends from each
// root at once. They are appended in sorted order, so each list is already in numbering order.
void KNormTitleSteps::run(const KQueryKCEData *query)
{
    const QList<KNormalItemTitleRecord *> order = KNormCalculator::titleOrder(query->normItemTitles);
    for (KNormalItemTitleRecord *title : order)
        if (title->parentId != -1)
            m_children[childKey(title->bidNodeId, QString::number(title->parentId))].append(title);
    FigureTotal total;
    int counter = 1;
    for (KNormalItemTitleRecord *title : order) {
        if (title->parentId != -1)
            continue;
        // Each root counts towards the total and uses up a number, even one whose amount gives no
        // result.
        total += title->normAmount;
        const QString code = threeDigits(counter++);
        addTitleResult(title, code);
        numberChildTitles(title->normItemTitleId, title->bidNodeId, code, 1);
    }
    computeTitlePercents(total.value());
}

void KNormTitleSteps::numberChildTitles(const QString &parentId, const QString &bidNodeId, const QString &prefix, int depth)
{
    if (depth > kMaxTitleDepth)
        return;
    int counter = 1;
    for (KNormalItemTitleRecord *title : m_children.value(childKey(bidNodeId, parentId))) {
        const QString code = QStringLiteral("%1%2").arg(prefix, threeDigits(counter++));
        addTitleResult(title, code);
        numberChildTitles(title->normItemTitleId, title->bidNodeId, code, depth + 1);
    }
}

void KNormTitleSteps::addTitleResult(KNormalItemTitleRecord *title, const QString &code)
{
    const double value = title->normAmount;
    // The amount is recorded before the check below, so that a title of 0 is still known to
    // computeTitlePercents as a parent.
    if (!m_codes.contains(code))
        m_codes.insert(code, value);
    if (value <= 0)
        return;
    auto *r = new KMatchResultChildRecord;
    r->measurevalue = value;
    r->pbselementcode = code;
    r->pbselementname = title->description;
    r->unit = m_unit;
    r->denominator = m_denominator;
    r->denominatorvalue = m_match->floorarea;
    // Without a floor area the unit index keeps its initial value; dividing would give infinity.
    if (m_match->floorarea > 0)
        r->unitindex = value / m_match->floorarea;
    r->mciprojpbselementid = setCommonUuid();
    r->modeltype = 5;
    r->mcisingleprojid = m_projectId;
    m_match->results.append(r);
}

// Runs last, since the total of the roots is known only then. A child of 10 under a parent of 40
// gets 0.25. Where the parent or the total is not above 0 the percent is left as it was.
void KNormTitleSteps::computeTitlePercents(double total)
{
    for (KMatchResultChildRecord *r : qAsConst(m_match->results)) {
        if (r->modeltype != 5)
            continue;
        if (r->pbselementcode.size() > 3) {
            const auto it = m_codes.constFind(kce5::parentCode(r->pbselementcode));
            if (it != m_codes.constEnd() && it.value() > 0)
                r->percent = r->measurevalue / it.value();
        } else if (total > 0) {
            r->percent = r->measurevalue / total;
        }
    }
}

} // namespace kce5

// Norm pricing adds nothing for kind 9; 0 lets the run go on.
int KNormCalculator::calcKind9Indices() { return 0; }

int KNormCalculator::fillProjectSummary()
{
    // The base class goes first so that the project type and version set below are the ones that
    // stay.
    const int result = KCalculator::fillProjectSummary();
    m_matchResult->projecttype = 1;
    if (hasTemplates(6)) {
        QStringList versions;
        const auto templates = templatesOf(6);
        for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
            // The version is the text after the first dash, so "N-x-y" gives "x-y"; a key without
            // a dash is taken whole. Without kind 6 templates the version is left alone.
            const int dash = t.key().indexOf(QLatin1Char('-'));
            const QString text = dash >= 0 ? t.key().mid(dash + 1) : t.key();
            if (!versions.contains(text))
                versions.append(text);
        }
        m_matchResult->bqversion = versions.join(QLatin1Char(','));
    }
    return result;
}
