#include "calc/kbillcalculator.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QMap>
#include <QSet>

namespace {

const QString kBillCode = QStringLiteral("清单编码");
const QString kOtherCode = QStringLiteral("其他编码");
const QString kProjectInfo = QStringLiteral("工程信息");
const QString kFeeItem = QStringLiteral("费用项");

QStringList keysOf(const KPbElementRecord *e) { return e->dimoptionvalue.split(QLatin1Char(',')); }

// The element's unit before the first "/", lower-cased.
QString unitHead(const QString &unit) { return unit.section(QLatin1Char('/'), 0, 0).toLower(); }

double factorOf(const KBQItemRecord *item, const QString &head)
{
    const QString unit = item->unit.toLower();
    if (unit == head)
        return 1.0;
    return g_mapUnitConversion.value(unit + QLatin1Char('-') + head, 0.0);
}

// A number of a project index row: "1,234.5" is 1234.5, anything else 0.
double indexValue(const QString &text)
{
    bool ok = false;
    const double v = QString(text).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// The norm database ids of an otherdim: after its last "DBID:", else without its first four
// characters.
QStringList databaseIds(const QString &otherdim)
{
    const int at = otherdim.lastIndexOf(QLatin1String("DBID:"));
    const QString list = at >= 0 ? otherdim.mid(at + 5) : otherdim.mid(4);
    return list.split(QLatin1Char(','));
}

QString threeDigits(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

} // namespace

KBillCalculator::KBillCalculator(QObject *parent) : KCalculator(parent) {}

KBillCalculator::~KBillCalculator() = default;

int KBillCalculator::calcKind6Indices()
{
    if (!hasTemplates(6) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    QHash<QString, QList<KBQItemRecord *>> items;
    QHash<QString, KBQItemRecord *> remaining;
    for (KBQItemRecord *item : q->billItems) {
        remaining.insert(item->uuid, item);
        const auto model = m_modelIds6.constFind(item->bidNodeUuid);
        if (model != m_modelIds6.constEnd())
            items[model.value()].append(item);
    }
    QHash<QString, QList<KSummaryRecord *>> summaries;
    for (KSummaryRecord *s : q->summaries) {
        const auto model = m_modelIds6.constFind(s->bidNodeUuid);
        if (model != m_modelIds6.constEnd())
            summaries[model.value() + QLatin1Char('-') + s->grossRateTypeId].append(s);
    }
    QHash<QString, QList<KIndexInfo *>> infos;
    for (KIndexInfo *info : q->indexInfos) {
        const auto model = m_modelIds6.constFind(info->bidNodeUuid);
        if (model != m_modelIds6.constEnd())
            infos[model.value() + QLatin1Char('-') + QString::number(info->indexInfoId)].append(info);
    }
    const auto templates = templatesOf(6);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const QString &model = t.key();
        const auto group = items.constFind(model);
        if (group == items.constEnd())
            continue;
        QHash<QString, double> totals;
        QList<KPbElementRecord *> withKeys, withoutKeys;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            double sum = 0;
            const QStringList keys = keysOf(e);
            if (e->dimname == kOtherCode) {
                (e->dimoptionvalue.isEmpty() ? withoutKeys : withKeys).append(e);
            } else if (e->dimname == kProjectInfo) {
                for (const QString &key : keys)
                    for (const KIndexInfo *info : infos.value(model + QLatin1Char('-') + key))
                        sum += indexValue(info->value);
                addElementResult(e, sum, 1);
                totals.insert(e->pbselementcode, sum);
            } else if (e->dimname == kBillCode) {
                for (const QString &key : keys)
                    for (KBQItemRecord *item : *group)
                        if (item->code.startsWith(key)) {
                            sum += item->amount;
                            remaining.remove(item->uuid);
                            if (e->hasDetail())
                                addBillRelation(item, e);
                        }
                if (sum > 0) {
                    addElementResult(e, sum, 1);
                    totals.insert(e->pbselementcode, sum);
                }
            } else if (e->dimname == kFeeItem) {
                for (const QString &key : keys)
                    for (const KSummaryRecord *s : summaries.value(model + QLatin1Char('-') + key))
                        sum += s->amount;
                addElementResult(e, sum, 1);
                totals.insert(e->pbselementcode, sum);
            }
        }
        addOtherCodeResults(withKeys, &totals, &remaining);
        addOtherCodeResults(withoutKeys, &totals, &remaining);
        computePercents(totals, 1);
    }
    return 0;
}

void KBillCalculator::addOtherCodeResults(const QList<KPbElementRecord *> &elements, QHash<QString, double> *totals,
                                          QHash<QString, KBQItemRecord *> *remaining)
{
    QSet<QString> noted;
    for (KPbElementRecord *e : elements) {
        if (!e->hasDetail())
            continue;
        double value = 0;
        if (!e->dimoptionvalue.isEmpty()) {
            const QStringList keys = keysOf(e);
            for (KBQItemRecord *item : qAsConst(*remaining))
                for (const QString &key : keys)
                    if (item->code.startsWith(key)) {
                        if (!noted.contains(item->uuid)) {
                            noted.insert(item->uuid);
                            addBillRelation(item, e);
                        }
                        break;
                    }
        } else {
            for (KBQItemRecord *item : qAsConst(*remaining)) {
                value += item->amount;
                addBillRelation(item, e);
            }
        }
        if (!remaining->isEmpty()) {
            addElementResult(e, value, 1);
            totals->insert(e->pbselementcode, value);
        }
    }
    for (const QString &uuid : qAsConst(noted))
        remaining->remove(uuid);
}

int KBillCalculator::calcKind5Indices()
{
    if (!hasTemplates(5) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    QMap<QString, KBQItemRecord *> unmatched;
    // Every item in file order; matched ones leave `unmatched`, ones listed under an element with
    // keys are remembered aside, so no removal walks the whole list.
    QStringList unmatchedList;
    QSet<QString> listedUnderKeys;
    QHash<QString, QList<KBQItemRecord *>> items;
    for (KBQItemRecord *item : q->billItems) {
        unmatched.insert(item->uuid, item);
        unmatchedList.append(item->uuid);
        const auto model = m_modelIds5.constFind(item->bidNodeUuid);
        if (model != m_modelIds5.constEnd())
            items[model.value()].append(item);
    }
    const auto templates = templatesOf(5);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const auto group = items.constFind(t.key());
        if (group == items.constEnd())
            continue;
        QStringList parents;
        QHash<QString, KPbElementRecord *> plain;
        QList<KPbElementRecord *> withKeys, withoutKeys;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->dimname == kOtherCode) {
                (e->dimoptionvalue.isEmpty() ? withoutKeys : withKeys).append(e);
            } else if (!e->dimoptionvalue.isEmpty() && !e->dimname.isEmpty()) {
                if (e->dimname != kBillCode)
                    continue;
                const QString head = unitHead(e->unit);
                const QStringList keys = keysOf(e);
                double sum = 0;
                for (KBQItemRecord *item : *group)
                    for (const QString &key : keys) {
                        if (!item->code.startsWith(key))
                            continue;
                        const double factor = factorOf(item, head);
                        if (factor == 0)
                            continue;
                        sum += factor * item->quantity;
                        unmatched.remove(item->uuid);
                        if (e->hasDetail())
                            addBillRelation(item, e);
                    }
                if (sum > 0) {
                    addElementResult(e, sum, 2);
                    const QString parent = kce5::parentCode(e->pbselementcode);
                    if (!parents.contains(parent))
                        parents.append(parent);
                }
            } else {
                plain.insert(e->pbselementcode, e);
            }
        }
        for (KPbElementRecord *e : qAsConst(withKeys)) {
            int number = 1;
            bool matched = false;
            const QStringList keys = keysOf(e);
            for (KBQItemRecord *item : qAsConst(unmatched))
                for (const QString &key : keys) {
                    if (!item->code.startsWith(key))
                        continue;
                    matched = true;
                    if (e->hasDetail()) {
                        addBillRelation(item, e);
                        addOtherItemResult(item, e->pbselementcode, number++);
                        listedUnderKeys.insert(item->uuid);
                    }
                }
            if (matched)
                addElementResult(e, 0.0, 2);
        }
        for (KPbElementRecord *e : qAsConst(withoutKeys)) {
            if (!e->hasDetail())
                continue;
            int number = 1;
            for (const QString &uuid : qAsConst(unmatchedList))
                if (KBQItemRecord *item = listedUnderKeys.contains(uuid) ? nullptr : unmatched.value(uuid)) {
                    addBillRelation(item, e);
                    addOtherItemResult(item, e->pbselementcode, number++);
                }
            if (!unmatched.isEmpty())
                addElementResult(e, 0.0, 2);
        }
        addZeroResults(parents, plain);
    }
    return 0;
}

void KBillCalculator::addOtherItemResult(KBQItemRecord *item, const QString &code, int number)
{
    KPbElementRecord element;
    element.dimname = kOtherCode;
    element.dimoptionvalue = item->code;
    element.measurecode = QStringLiteral("清单工程量");
    element.pbselementcode = QStringLiteral("%1%2").arg(code, threeDigits(number));
    element.pbselementname = item->description;
    element.unit = item->unit;
    element.remark = QStringLiteral("other");
    addElementResult(&element, item->quantity, 2);
}

int KBillCalculator::calcLabourIndices()
{
    if (!hasTemplates(6) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    QHash<QString, QList<KBQItemRecord *>> items;
    for (KBQItemRecord *item : q->billItems) {
        const auto model = m_modelIds6.constFind(item->bidNodeUuid);
        if (model != m_modelIds6.constEnd())
            items[model.value()].append(item);
    }
    QHash<QString, QList<const KNormalItemRecord *>> normsOfItem;
    for (const KNormalItemRecord *n : q->normItems)
        if (n->ownerKind == 1)
            normsOfItem[n->parentUuid].append(n);
    QHash<QString, QPair<double, double>> labour;
    for (const KLMMDetailRecord *d : q->lmmDetails)
        if (d->isLabour) {
            auto &p = labour[d->normItemUuid];
            p.first += d->quantity;
            p.second += d->labourRate * d->quantity;
        }
    const auto templates = templatesOf(6);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const auto group = items.constFind(t.key());
        if (group == items.constEnd())
            continue;
        QHash<QString, double> totals;
        QHash<QString, QPair<double, double>> levelTwo;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->dimname != kBillCode)
                continue;
            double days = 0, cost = 0;
            const QStringList keys = keysOf(e);
            for (const KBQItemRecord *item : *group) {
                const auto norms = normsOfItem.constFind(item->uuid);
                if (norms == normsOfItem.constEnd())
                    continue;
                for (const QString &key : keys) {
                    if (!item->code.startsWith(key))
                        continue;
                    for (const KNormalItemRecord *n : *norms) {
                        const auto p = labour.constFind(n->uuid);
                        if (p != labour.constEnd()) {
                            days += p->first;
                            cost += p->second;
                        }
                    }
                    break;
                }
            }
            if (days > 0 || cost > 0) {
                addLabourResult(e, days, cost);
                const QString key = e->pbselementcode.mid(3);
                totals.insert(key, days);
                if (key.size() == 9) {
                    auto &p = levelTwo[key.left(6)];
                    p.first += days;
                    p.second += cost;
                }
            }
        }
        addLabourResults(t.value(), levelTwo, &totals);
        computePercents(totals, 4);
    }
    return 0;
}

int KBillCalculator::calcKind7Indices()
{
    if (!hasTemplates(7) || !m_threadData->queryData)
        return 0;
    QHash<QString, QList<const KBidnodeRecord *>> byBillTrade, byTrade;
    for (const KBidnodeRecord *node : m_threadData->queryData->bidNodeRecords) {
        byBillTrade[QStringLiteral("%1-%2").arg(node->modelId7).arg(node->bqTradeId)].append(node);
        byTrade[QStringLiteral("%1-%2").arg(node->modelId7).arg(node->tradeId)].append(node);
    }
    const auto templates = templatesOf(7);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        QHash<QString, KPbElementRecord *> levelOne;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->pbselementcode.size() > 3)
                continue;
            const auto group = byBillTrade.constFind(t.key() + QLatin1Char('-') + e->dimoptionvalue);
            if (group == byBillTrade.constEnd())
                continue;
            const QStringList ids = databaseIds(e->otherdim);
            double sum = 0;
            for (const KBidnodeRecord *node : *group)
                if (ids.contains(QString::number(node->normDbId)))
                    sum += node->amount;
            if (sum > 0)
                addElementResult(e, sum, 0);
            levelOne.insert(e->pbselementcode, e);
        }
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->pbselementcode.size() <= 3)
                continue;
            const auto group = byTrade.constFind(t.key() + QLatin1Char('-') + e->dimoptionvalue);
            if (group == byTrade.constEnd())
                continue;
            const QStringList ids = databaseIds(e->otherdim);
            const KPbElementRecord *top = levelOne.value(e->pbselementcode.left(3));
            double sum = 0;
            for (const KBidnodeRecord *node : *group)
                if (top && ids.contains(QString::number(node->normDbId)) &&
                    top->dimoptionvalue == QString::number(node->bqTradeId))
                    sum += node->amount;
            if (sum > 0)
                addElementResult(e, sum, 0);
        }
    }
    return 0;
}

int KBillCalculator::calcCostIndices()
{
    if (!m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    // The job's own titles in reading order, with their children: one walk, whatever other jobs
    // of the process read.
    QList<KBQItemTitleRecord *> order;
    for (const QString &uuid : g_lstBQNormal.snapshot())
        if (KBQItemTitleRecord *title = q->billItemTitles.value(uuid))
            order.append(title);
    QHash<QString, QList<KBQItemTitleRecord *>> children;
    for (KBQItemTitleRecord *title : qAsConst(order))
        if (title->rootSeq == -1)
            children[title->parentTitleUuid].append(title);
    for (KBQItemTitleRecord *title : qAsConst(order))
        if (title->rootSeq > 0)
            addTitleCostTree(title, threeDigits(title->rootSeq), 1.0, children);
    return 0;
}

void KBillCalculator::addTitleCostTree(KBQItemTitleRecord *title, const QString &code, double percent,
                                       const QHash<QString, QList<KBQItemTitleRecord *>> &children)
{
    int number = 1;
    const QList<KBQItemTitleRecord *> own = children.value(title->uuid);
    for (KBQItemTitleRecord *child : own) {
        if (child == title)
            continue;
        // A parent of amount 0 leaves its children's percent as made.
        const double share = title->amount > 0 ? child->amount / title->amount : 0.0;
        addTitleCostTree(child, code + threeDigits(number++), share, children);
    }
    if (!own.isEmpty() || title->amount > 0)
        addCostResult(code, title->amount, title->description, percent);
    if (m_threadData->queryData->bqItemsOfTitle.contains(title->uuid))
        addTitleItemCosts(title->uuid, code, title->amount, title->bidNodeUuid);
}

void KBillCalculator::addTitleItemCosts(const QString &titleUuid, const QString &code, double titleAmount,
                                        const QString &bidNodeUuid)
{
    const KQueryKCEData *q = m_threadData->queryData;
    const QString model = m_modelIds6.value(bidNodeUuid);
    const auto templates = templatesOf(6);
    const auto t = templates.constFind(model);
    if (t == templates.constEnd())
        return;
    const QStringList itemUuids = q->bqItemsOfTitle.value(titleUuid);
    for (const KPbElementRecord *e : qAsConst(t.value()->elements)) {
        if (e->pbselementcode.size() != 15 || e->dimname != kBillCode)
            continue;
        double sum = 0;
        for (const QString &key : keysOf(e))
            for (const QString &uuid : itemUuids) {
                const KBQItemRecord *item = q->billItems.value(uuid);
                if (item && item->bidNodeUuid == bidNodeUuid && item->code.startsWith(key))
                    sum += item->amount;
            }
        if (sum > 0)
            addCostResult(code + e->pbselementcode.right(3), sum, e->pbselementname,
                          titleAmount > 0 ? sum / titleAmount : 0.0);
    }
}

void KBillCalculator::addCostResult(const QString &code, double value, const QString &name, double percent)
{
    auto *r = new KMatchResultChildRecord;
    r->modeltype = 5;
    r->pbselementcode = code;
    r->pbselementname = name;
    r->measurecode = QStringLiteral("综合合价");
    r->measurevalue = value;
    r->unit = unitText(QStringLiteral("元"));
    r->denominator = m_denominator;
    r->denominatorvalue = m_matchResult->floorarea;
    if (m_matchResult->floorarea > 0)
        r->unitindex = value / m_matchResult->floorarea;
    r->mciprojpbselementid = setCommonUuid();
    r->mcisingleprojid = m_uuid;
    r->percent = percent;
    m_matchResult->results.append(r);
}

int KBillCalculator::calcKind9Indices()
{
    if (!hasTemplates(9) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    QHash<QString, QList<const KBQItemRecord *>> items;
    for (const KBQItemRecord *item : q->billItems) {
        const auto model = m_modelIds9.constFind(item->bidNodeUuid);
        if (model != m_modelIds9.constEnd())
            items[model.value()].append(item);
    }
    QHash<QString, QList<const KSummaryRecord *>> summaries;
    for (const KSummaryRecord *s : q->summaries) {
        const auto model = m_modelIds9.constFind(s->bidNodeUuid);
        if (model != m_modelIds9.constEnd())
            summaries[model.value()].append(s);
    }
    const auto templates = templatesOf(9);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const QList<const KBQItemRecord *> group = items.value(t.key());
        const QList<const KSummaryRecord *> sums = summaries.value(t.key());
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->dimoptionvalue.isEmpty())
                continue;
            const QStringList keys = e->dimoptionvalue.simplified().split(QLatin1Char(','));
            const QString head = unitHead(e->unit);
            double sum = 0;
            if (e->measurecode == QStringLiteral("工程量")) {
                for (const KBQItemRecord *item : group)
                    for (const QString &key : keys)
                        if (item->code.startsWith(key))
                            sum += factorOf(item, head) * item->quantity;
            } else if (e->dimname == kBillCode) {
                for (const KBQItemRecord *item : group)
                    for (const QString &key : keys)
                        if (item->code.startsWith(key))
                            sum += item->amount;
            } else if (e->dimname == kFeeItem) {
                for (const KSummaryRecord *s : sums)
                    for (const QString &key : keys)
                        if (key == s->grossRateTypeId)
                            sum += s->amount;
            }
            if (sum > 0)
                addElementResult(e, sum, 6);
        }
    }
    return 0;
}

int KBillCalculator::fillProjectSummary()
{
    const int result = KCalculator::fillProjectSummary();
    m_matchResult->projecttype = 0;
    if (m_threadData->queryData) {
        QStringList versions;
        for (const KBidnodeRecord *node : qAsConst(m_threadData->queryData->bidNodeRecords)) {
            QString text;
            switch (node->bqEstiStyle) {
            case 1: text = QStringLiteral("03清单"); break;
            case 2: text = QStringLiteral("08清单"); break;
            case 3: text = QStringLiteral("13清单"); break;
            default: break;
            }
            if (!versions.contains(text))
                versions.append(text);
        }
        m_matchResult->bqversion = versions.join(QLatin1Char(','));
    }
    return result;
}
