/*
 * Turns the bill items, fee summaries, labour details and bid nodes of one job into index results,
 * with one calc method per kind of index. Most of them group the items by the model id of their
 * bid node, match item codes against the keys of the template elements, and add a result for each
 * element with a figure. Elements for other codes wait until the rest have taken their items.
 * Indexed item groups are shared between the calc methods, while costs by title come from a
 * recursive walk. Without query data a calc method adds nothing and returns 0.
 */
#include "calc/kbillcalculator.h"
#include "kvncommon/kvnfiguretext.h"

#include "calc/kcodeprefixindex.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSet>

#include <memory>
#include <vector>

namespace {

const QString kBillCode = QStringLiteral("清单编码");
const QString kOtherCode = QStringLiteral("其他编码");
const QString kProjectInfo = QStringLiteral("工程信息");
const QString kFeeItem = QStringLiteral("费用项");

// Splitting an empty value gives one empty key, not an empty list, so callers that treat elements
// without keys differently test dimoptionvalue itself.
QStringList keysOf(const KPbElementRecord *e) { return e->dimoptionvalue.split(QLatin1Char(',')); }

// The element's unit before the first "/", lower-cased.
QString unitHead(const QString &unit) { return unit.section(QLatin1Char('/'), 0, 0).toLower(); }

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
    // With the marker, "XDBID:3,7" gives "3" and "7"; without it, "ABCD3,7" gives the same two
    // ids.
    const int at = otherdim.lastIndexOf(QLatin1String("DBID:"));
    const QString list = at >= 0 ? otherdim.mid(at + 5) : otherdim.mid(4);
    return list.split(QLatin1Char(','));
}

// The width is a minimum: 7 becomes "007", but 1000 stays "1000" and makes the code one character
// longer.
QString threeDigits(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

} // namespace

namespace kce5 {

// The bill items of one model with their code index and their lower-case units numbered, so an
// element's conversion factors are looked up once per unit instead of once per item.
struct ItemGroup {
    // Positions in the index, in unitOf and in the source list are the same: unitOf[i] is the
    // number of the unit of list[i], and units turns that number back into text.
    kce5::KCodePrefixIndex index;
    std::vector<int> unitOf;
    QStringList units;

    explicit ItemGroup(const QList<KBQItemRecord *> &list) : index(list)
    {
        // By the unit as written too, so each spelling is lower-cased once, not once per item.
        QHash<QString, int> numbers, written;
        // Two maps are used: `written` goes from the spelling to the number, `numbers` from the
        // lower-case text. Items in "M2", "m2" and "t" give units {"m2", "t"} and unitOf {0, 0,
        // 1}.
        unitOf.reserve(size_t(list.size()));
        for (const KBQItemRecord *item : list) {
            auto known = written.constFind(item->unit);
            if (known == written.constEnd()) {
                const QString unit = item->unit.toLower();
                auto it = numbers.constFind(unit);
                if (it == numbers.constEnd()) {
                    // The size is read before the append below, so it is the position the new unit
                    // is about to take.
                    it = numbers.insert(unit, units.size());
                    units.append(unit);
                }
                known = written.insert(item->unit, it.value());
            }
            unitOf.push_back(known.value());
        }
    }
};

} // namespace kce5

// The indexed item groups of a calculator. The steps of one job mostly take the same items (one
// model id for several index kinds), and sorting their codes was much of the calculation: a group
// is made once and taken again for the same items while their codes and units are unchanged.
struct KBillCalculator::ItemGroups {
    // The codes and units are copies taken when the group was indexed. The record pointers alone
    // would not show that a record was edited afterwards.
    struct Entry {
        QList<KBQItemRecord *> items;
        std::vector<QString> codes, units;
        std::unique_ptr<kce5::ItemGroup> group;
    };
    // Each group sits behind its own pointer, so a reference returned by `of` stays valid when
    // this vector grows. Entries are not dropped here and last as long as the calculator's
    // ItemGroups.
    std::vector<Entry> entries;

    kce5::ItemGroup &of(const QList<KBQItemRecord *> &items)
    {
        // The lists are compared before the texts. Equal lists have equal length, which is what
        // lets `unchanged` use the same positions in the stored codes and units.
        for (Entry &e : entries)
            if (e.items == items && unchanged(e, items))
                return *e.group;
        Entry e;
        e.items = items;
        e.codes.reserve(size_t(items.size()));
        e.units.reserve(size_t(items.size()));
        for (const KBQItemRecord *item : items) {
            e.codes.push_back(item->code);
            e.units.push_back(item->unit);
        }
        // The index is built from the same items whose texts were just copied, so the copies and
        // the index describe one state.
        e.group = std::make_unique<kce5::ItemGroup>(items);
        entries.push_back(std::move(e));
        return *entries.back().group;
    }

    // Expects `items` to be as long as the stored lists; it does not check this itself.
    static bool unchanged(const Entry &e, const QList<KBQItemRecord *> &items)
    {
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i)->code != e.codes[size_t(i)] || items.at(i)->unit != e.units[size_t(i)])
                return false;
        return true;
    }
};

namespace {

// The conversion factors to one unit head for the units of a group, found when first asked: 1 for
// the head itself, else the conversion table's entry "unit-head", 0 without one.
class Factors {
public:
    // Keeps a reference to the group, so it must not outlive it. Both vectors have one slot per
    // distinct unit, not per item.
    Factors(const kce5::ItemGroup &group, const QString &head)
        : m_group(group), m_head(head), m_factors(size_t(group.units.size()), 0.0),
          m_known(size_t(group.units.size()), 0)
    {
    }
    double at(int position)
    {
        // Takes the position of an item in the group and goes through its unit number, so a
        // thousand items in one unit cost one table lookup.
        const size_t unit = size_t(m_group.unitOf[size_t(position)]);
        // A separate mark is needed because 0 is a valid stored answer, meaning no conversion;
        // testing the factor itself would repeat the failed lookup for every item.
        if (!m_known[unit]) {
            const QString &lower = m_group.units.at(int(unit));
            // For the unit "100m2" and the head "m2" the key is "100m2-m2"; if the table holds 100
            // there, a quantity of 2 counts as 200.
            m_factors[unit] = lower == m_head ? 1.0 : g_mapUnitConversion.value(lower + QLatin1Char('-') + m_head, 0.0);
            m_known[unit] = 1;
        }
        return m_factors[unit];
    }

private:
    const kce5::ItemGroup &m_group;
    const QString m_head;
    std::vector<double> m_factors;
    std::vector<char> m_known;
};

} // namespace

KBillCalculator::KBillCalculator(QObject *parent) : KCalculator(parent), m_groups(std::make_unique<ItemGroups>()) {}

// Defined here, where ItemGroups is a complete type, as the unique_ptr needs that to delete it.
KBillCalculator::~KBillCalculator() = default;

// Sums amounts per template element. Project information and fees are looked up by model and key,
// bill codes through the index, and whatever no bill-code element took is left to the other-code
// elements at the end of each template.
int KBillCalculator::calcKind6Indices()
{
    if (!hasTemplates(6) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    QHash<QString, QList<KBQItemRecord *>> items;
    QHash<QString, KBQItemRecord *> remaining;
    for (KBQItemRecord *item : q->billItems) {
        // Entered before the model is checked, so items whose bid node has no model of this kind
        // can still reach the other-code elements. The map is shared by all templates: an item
        // taken under one is gone for the next.
        remaining.insert(item->uuid, item);
        const auto model = m_modelIds6.constFind(item->bidNodeUuid);
        if (model != m_modelIds6.constEnd())
            items[model.value()].append(item);
    }
    QHash<QString, QList<KSummaryRecord *>> summaries;
    for (KSummaryRecord *s : q->summaries) {
        // The key joins model and fee type, so model "12" and type "3" are found under "12-3"; the
        // project information below is keyed the same way.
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
        // A model without bill items is skipped whole, including its project information and fee
        // elements.
        const auto group = items.constFind(model);
        if (group == items.constEnd())
            continue;
        // Figures by element code, collected for computePercents once the template is done.
        QHash<QString, double> totals;
        QList<KPbElementRecord *> withKeys, withoutKeys;
        kce5::KCodePrefixIndex &index = m_groups->of(*group).index;
        // Items of the group already taken from `remaining`, so later matches skip the hash.
        std::vector<char> taken(size_t(group->size()), 0);
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            FigureTotal sum;
            const QStringList keys = keysOf(e);
            // Other-code elements are only queued here, because `remaining` is not final until
            // every bill-code element of the template has run.
            if (e->dimname == kOtherCode) {
                (e->dimoptionvalue.isEmpty() ? withoutKeys : withKeys).append(e);
            } else if (e->dimname == kProjectInfo) {
                for (const QString &key : keys)
                    for (const KIndexInfo *info : infos.value(model + QLatin1Char('-') + key))
                        sum += indexValue(info->value);
                // Added even when the sum is 0, as for fee items below; bill-code elements need a
                // positive sum.
                addElementResult(e, sum.value(), 1);
                totals.insert(e->pbselementcode, sum.value());
            } else if (e->dimname == kBillCode) {
                const bool detail = e->hasDetail();
                // Keys are summed one after another, so an item that matches two keys of one
                // element adds its amount twice.
                for (const QString &key : keys)
                    for (int at : index.matches(key)) {
                        KBQItemRecord *item = group->at(at);
                        sum += item->amount;
                        // An item counts as taken as soon as a key matches it, even if the
                        // element's sum ends at 0 and gives no result.
                        if (!taken[size_t(at)]) {
                            remaining.remove(item->uuid);
                            taken[size_t(at)] = 1;
                        }
                        if (detail)
                            addBillRelation(item, e);
                    }
                // Relations to the items were already added above, so an element can have
                // relations without having a result.
                if (sum.value() > 0) {
                    addElementResult(e, sum.value(), 1);
                    totals.insert(e->pbselementcode, sum.value());
                }
            } else if (e->dimname == kFeeItem) {
                for (const QString &key : keys)
                    for (const KSummaryRecord *s : summaries.value(model + QLatin1Char('-') + key))
                        sum += s->amount;
                addElementResult(e, sum.value(), 1);
                totals.insert(e->pbselementcode, sum.value());
            }
        }
        // Elements with keys go first, since they remove the items they match; those without keys
        // then sum what is left. Percents come last because both calls add to the totals.
        addOtherCodeResults(withKeys, &totals, &remaining);
        addOtherCodeResults(withoutKeys, &totals, &remaining);
        computePercents(totals, 1);
    }
    return 0;
}

// An element with keys only relates the items it matches and gets the value 0. An element without
// keys also sums the amounts of everything remaining, so two such elements both receive the full
// sum.
void KBillCalculator::addOtherCodeResults(const QList<KPbElementRecord *> &elements, QHash<QString, double> *totals,
                                          QHash<QString, KBQItemRecord *> *remaining)
{
    // Uuids matched by elements with keys, removed from `remaining` in one go after the loop.
    QSet<QString> noted;
    // The remaining items in hash order with their index, made for the first element with keys;
    // nothing leaves `remaining` before the end of the list, so every element with keys relates
    // every remaining item it matches, also one that an earlier element of the list related.
    QList<KBQItemRecord *> inOrder;
    std::unique_ptr<kce5::KCodePrefixIndex> index;
    for (KPbElementRecord *e : elements) {
        // Elements without detail are passed over completely: no relation, no result and no total.
        if (!e->hasDetail())
            continue;
        FigureTotal value;
        if (!e->dimoptionvalue.isEmpty()) {
            if (!index) {
                // The index returns positions in this list, so the list must not change while the
                // index is in use.
                inOrder = remaining->values();
                index = std::make_unique<kce5::KCodePrefixIndex>(inOrder);
            }
            index->forEachAny(keysOf(e), [&](int at) {
                KBQItemRecord *item = inOrder.at(at);
                noted.insert(item->uuid);
                addBillRelation(item, e);
            });
        } else {
            for (KBQItemRecord *item : qAsConst(*remaining)) {
                value += item->amount;
                addBillRelation(item, e);
            }
        }
        // Depends on whether items remain, not on whether this element matched one, so an element
        // with keys and no match still gets a 0 result.
        if (!remaining->isEmpty()) {
            addElementResult(e, value.value(), 1);
            totals->insert(e->pbselementcode, value.value());
        }
    }
    for (const QString &uuid : qAsConst(noted))
        remaining->remove(uuid);
}

// Sums quantities converted to each element's unit. Items no bill-code element could use are then
// listed one by one, first under other-code elements with keys, then under those without.
int KBillCalculator::calcKind5Indices()
{
    if (!hasTemplates(5) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    // Every item in file order with two marks: matched by an element (no longer unmatched) and
    // listed under an element with keys. The other-code elements number the unmatched ones in file
    // order: the uuids are made afresh on every reading, so their order would renumber the rows of
    // every run.
    std::vector<KBQItemRecord *> fileOrder;
    fileOrder.reserve(size_t(q->billItems.size()));
    QHash<QString, QList<KBQItemRecord *>> items;
    QHash<QString, std::vector<int>> fileIndexes; // beside `items`: each item's place in file order
    for (KBQItemRecord *item : q->billItems) {
        const auto model = m_modelIds5.constFind(item->bidNodeUuid);
        if (model != m_modelIds5.constEnd()) {
            items[model.value()].append(item);
            // The size is read before the push_back below and is therefore this item's own place.
            // Items without a model of this kind also get a place, so they can be listed as
            // unmatched.
            fileIndexes[model.value()].push_back(int(fileOrder.size()));
        }
        fileOrder.push_back(item);
    }
    // The marks and the count cover the whole job and are not reset between templates, so a match
    // under one template keeps the item out of the lists of later ones.
    std::vector<char> matchedItem(fileOrder.size(), 0), listedUnderKeys(fileOrder.size(), 0);
    size_t unmatchedCount = fileOrder.size();
    const auto templates = templatesOf(5);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const auto group = items.constFind(t.key());
        if (group == items.constEnd())
            continue;
        // Translates a position in the group into a place in file order. If the model owns the
        // items at places 1 and 3, fileIndex is {1, 3} and group position 1 means place 3.
        const std::vector<int> &fileIndex = fileIndexes[t.key()];
        QStringList parents;
        QHash<QString, KPbElementRecord *> plain;
        QList<KPbElementRecord *> withKeys, withoutKeys;
        // From here on `items` is the indexed group and hides the map of the same name outside the
        // loop.
        kce5::ItemGroup &items = m_groups->of(*group);
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->dimname == kOtherCode) {
                (e->dimoptionvalue.isEmpty() ? withoutKeys : withKeys).append(e);
            } else if (!e->dimoptionvalue.isEmpty() && !e->dimname.isEmpty()) {
                // An element with keys under another dimension gets no result and is not kept in
                // `plain` either.
                if (e->dimname != kBillCode)
                    continue;
                Factors factors(items, unitHead(e->unit));
                const bool detail = e->hasDetail();
                FigureTotal sum;
                items.index.forEachByCode(keysOf(e), [&](int at, int) {
                    // A factor of 0 means the item's unit cannot be turned into the element's. The
                    // item then adds nothing and stays unmatched, so it can appear under the
                    // other-code elements.
                    const double factor = factors.at(at);
                    if (factor == 0)
                        return;
                    KBQItemRecord *item = group->at(at);
                    // With a factor of 100, a quantity of 2.5 adds 250.
                    sum += factor * item->quantity;
                    char &matched = matchedItem[size_t(fileIndex[size_t(at)])];
                    // Several elements may match the same item, but the count must drop only once
                    // for it.
                    if (!matched) {
                        matched = 1;
                        --unmatchedCount;
                    }
                    if (detail)
                        addBillRelation(item, e);
                });
                if (sum.value() > 0) {
                    addElementResult(e, sum.value(), 2);
                    const QString parent = kce5::parentCode(e->pbselementcode);
                    // Several elements can share a parent, which is listed once. Only parents of
                    // elements with a positive sum get in.
                    if (!parents.contains(parent))
                        parents.append(parent);
                }
            } else {
                // Elements lacking keys or a dimension name are kept by code and handed to
                // addZeroResults together with the parents.
                plain.insert(e->pbselementcode, e);
            }
        }
        // The unmatched items stay as they are from here to the end of the template: they are
        // indexed once for the elements with keys.
        QList<KBQItemRecord *> unmatchedItems;
        std::vector<int> unmatchedFileIndex;
        std::unique_ptr<kce5::KCodePrefixIndex> unmatchedIndex;
        if (!withKeys.isEmpty()) {
            // Takes unmatched items of the whole job, not just of this template's model, and keeps
            // file order so that the numbering is the same on every run.
            for (size_t at = 0; at < fileOrder.size(); ++at)
                if (!matchedItem[at]) {
                    unmatchedItems.append(fileOrder[at]);
                    unmatchedFileIndex.push_back(int(at));
                }
            unmatchedIndex = std::make_unique<kce5::KCodePrefixIndex>(unmatchedItems);
        }
        for (KPbElementRecord *e : qAsConst(withKeys)) {
            // Numbers restart at 1 for each element; the element's code in front tells the rows
            // apart.
            int number = 1;
            bool matched = false;
            const bool detail = e->hasDetail();
            unmatchedIndex->forEachByCode(keysOf(e), [&](int at, int) {
                KBQItemRecord *item = unmatchedItems.at(at);
                matched = true;
                // Without detail the item is not marked as listed, so an element without keys can
                // still pick it up, although this element gets its 0 result.
                if (detail) {
                    addBillRelation(item, e);
                    addOtherItemResult(item, e->pbselementcode, number++);
                    listedUnderKeys[size_t(unmatchedFileIndex[size_t(at)])] = 1;
                }
            });
            if (matched)
                addElementResult(e, 0.0, 2);
        }
        // The items every element without keys lists, the same for each of them.
        QList<KBQItemRecord *> leftOver;
        // A flag is used instead of testing the list, since an empty list is also a finished
        // answer. The list is made after the loop above, which sets the last listedUnderKeys
        // marks.
        bool leftOverMade = false;
        for (KPbElementRecord *e : qAsConst(withoutKeys)) {
            if (!e->hasDetail())
                continue;
            if (!leftOverMade) {
                for (size_t at = 0; at < fileOrder.size(); ++at)
                    if (!listedUnderKeys[at] && !matchedItem[at])
                        leftOver.append(fileOrder[at]);
                leftOverMade = true;
            }
            int number = 1;
            for (KBQItemRecord *item : qAsConst(leftOver)) {
                addBillRelation(item, e);
                addOtherItemResult(item, e->pbselementcode, number++);
            }
            // Asks whether the job has unmatched items at all. The 0 result is therefore added
            // even when elements with keys have already listed every one of them and leftOver is
            // empty.
            if (unmatchedCount > 0)
                addElementResult(e, 0.0, 2);
        }
        addZeroResults(parents, plain);
    }
    return 0;
}

// Builds a made-up element for one item, so the item gets a result row of its own. The quantity
// stays in the item's own unit, with no conversion.
void KBillCalculator::addOtherItemResult(KBQItemRecord *item, const QString &code, int number)
{
    // Lives only during this call, so addElementResult must not keep its address.
    KPbElementRecord element;
    element.dimname = kOtherCode;
    element.dimoptionvalue = item->code;
    element.measurecode = QStringLiteral("清单工程量");
    // The code "0105" with number 2 gives "0105002".
    element.pbselementcode = QStringLiteral("%1%2").arg(code, threeDigits(number));
    element.pbselementname = item->description;
    element.unit = item->unit;
    element.remark = QStringLiteral("other");
    addElementResult(&element, item->quantity, 2);
}

// Carries labour upwards in steps: detail lines are summed per norm item, norm figures are
// attached to their bill item, and each bill-code element then sums the items its keys match.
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
    KLabourTotals labourTotals;
    for (const KLMMDetailRecord *d : q->lmmDetails)
        if (d->isLabour) {
            // The pair holds quantity and cost. Lines of 2 at rate 100 and 3 at rate 120 give (5,
            // 560). A new entry starts at (0, 0).
            auto &p = labourTotals[d->normItemUuid];
            p.first += d->quantity;
            p.second += d->labourRate * d->quantity;
        }
    const QHash<QString, QPair<double, double>> labour = labourFigures(labourTotals);
    // Per bill item, the labour pairs of its norm items in their order. Only norms with labour
    // are kept: the others add nothing, and most norms of a large job have none.
    QHash<QString, std::vector<QPair<double, double>>> pairsOfItem;
    if (!labour.isEmpty())
        for (const KNormalItemRecord *n : q->normItems)
            if (n->ownerKind == 1) {
                const auto p = labour.constFind(n->uuid);
                if (p != labour.constEnd())
                    pairsOfItem[n->parentUuid].push_back(*p);
            }
    const auto templates = templatesOf(6);
    for (auto t = templates.cbegin(); t != templates.cend(); ++t) {
        const auto group = items.constFind(t.key());
        if (group == items.constEnd())
            continue;
        QHash<QString, double> totals;
        QHash<QString, QPair<double, double>> labourOfCode;
        // Sums of the elements one level down, collected under the code of the level above and
        // turned into figures after the loop.
        KLabourTotals levelTwo;
        kce5::KCodePrefixIndex &index = m_groups->of(*group).index;
        // Per item of the group, its labour pairs, found once.
        std::vector<const std::vector<QPair<double, double>> *> pairsOf(size_t(group->size()), nullptr);
        if (!pairsOfItem.isEmpty())
            for (int i = 0; i < group->size(); ++i) {
                const auto pairs = pairsOfItem.constFind(group->at(i)->uuid);
                // Points into pairsOfItem, so that map must not change while these pointers are in
                // use.
                if (pairs != pairsOfItem.constEnd())
                    pairsOf[size_t(i)] = &pairs.value();
            }
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->dimname != kBillCode)
                continue;
            FigureTotal days, cost;
            index.forEachAny(keysOf(e), [&](int at) {
                // Null means the item has no norm with labour.
                if (!pairsOf[size_t(at)])
                    return;
                for (const QPair<double, double> &p : *pairsOf[size_t(at)]) {
                    days += p.first;
                    cost += p.second;
                }
            });
            // One positive figure is enough, so labour with quantity but rate 0 still gives a
            // result.
            if (days.value() > 0 || cost.value() > 0) {
                addLabourResult(e, days.value(), cost.value());
                // Drops the first three characters: "001002003004" becomes "002003004". That has 9
                // characters, so its figures are also added to "002003" in levelTwo.
                const QString key = e->pbselementcode.mid(3);
                totals.insert(key, days.value());
                labourOfCode.insert(key, qMakePair(days.value(), cost.value()));
                if (key.size() == 9) {
                    auto &p = levelTwo[key.left(6)];
                    p.first += days.value();
                    p.second += cost.value();
                }
            }
        }
        // Receives the totals by pointer and can add to them, so it has to run before the percents
        // are computed.
        addLabourResults(t.value(), labourFigures(levelTwo), &totals, labourOfCode);
        computePercents(totals, 4);
    }
    return 0;
}

// Works in two passes over the same elements. Codes of up to 3 characters are summed by bill trade
// first; longer codes are summed by trade and need their level-one element from the first pass,
// wherever it stands in the list.
int KBillCalculator::calcKind7Indices()
{
    if (!hasTemplates(7) || !m_threadData->queryData)
        return 0;
    QHash<QString, QList<const KBidnodeRecord *>> byBillTrade, byTrade;
    for (const KBidnodeRecord *node : m_threadData->queryData->bidNodeRecords) {
        // Model 4 with trade 12 is stored as "4-12"; each node goes into both maps, once under
        // each kind of trade.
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
            FigureTotal sum;
            for (const KBidnodeRecord *node : *group)
                if (ids.contains(QString::number(node->normDbId)))
                    sum += node->amount;
            if (sum.value() > 0)
                addElementResult(e, sum.value(), 0);
            // Recorded even when the sum is 0, but not when the trade has no nodes; in that case
            // the longer codes below it get no result either.
            levelOne.insert(e->pbselementcode, e);
        }
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->pbselementcode.size() <= 3)
                continue;
            const auto group = byTrade.constFind(t.key() + QLatin1Char('-') + e->dimoptionvalue);
            if (group == byTrade.constEnd())
                continue;
            const QStringList ids = databaseIds(e->otherdim);
            // The first three characters name the level-one element, so "001002" looks up "001".
            // It is null if the first pass did not record one, which the condition below tests
            // before using it.
            const KPbElementRecord *top = levelOne.value(e->pbselementcode.left(3));
            FigureTotal sum;
            for (const KBidnodeRecord *node : *group)
                if (top && ids.contains(QString::number(node->normDbId)) &&
                    top->dimoptionvalue == QString::number(node->bqTradeId))
                    sum += node->amount;
            if (sum.value() > 0)
                addElementResult(e, sum.value(), 0);
        }
    }
    return 0;
}

// Needs no templates for the rows of the titles themselves. Titles with a rootSeq above 0 start a
// tree, those with -1 hang below their parent, and any other value keeps a title out of both
// roles.
int KBillCalculator::calcCostIndices()
{
    if (!m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    // The job's own titles in reading order, with their children: one walk, whatever other jobs
    // of the process read.
    QList<KBQItemTitleRecord *> order;
    // The list is shared by the process; a uuid belonging to another job is not found in this
    // job's titles and drops out as null.
    for (const QString &uuid : g_lstBQNormal.snapshot())
        if (KBQItemTitleRecord *title = q->billItemTitles.value(uuid))
            order.append(title);
    QHash<QString, QList<KBQItemTitleRecord *>> children;
    // Filled in reading order, which decides the number each child gets in its code.
    for (KBQItemTitleRecord *title : qAsConst(order))
        if (title->rootSeq == -1)
            children[title->parentTitleUuid].append(title);
    // A root with rootSeq 2 gets the code "002" and the percent 1.0.
    for (KBQItemTitleRecord *title : qAsConst(order))
        if (title->rootSeq > 0)
            addTitleCostTree(title, threeDigits(title->rootSeq), 1.0, children);
    return 0;
}

// Goes depth first, so the rows of the children are added before the row of their parent. Each
// level appends three digits: the second child of "001" is "001002", and its first child is
// "001002001".
void KBillCalculator::addTitleCostTree(KBQItemTitleRecord *title, const QString &code, double percent,
                                       const QHash<QString, QList<KBQItemTitleRecord *>> &children)
{
    int number = 1;
    const QList<KBQItemTitleRecord *> own = children.value(title->uuid);
    for (KBQItemTitleRecord *child : own) {
        // A title listed as its own child would recurse without end. The skipped entry uses up no
        // number.
        if (child == title)
            continue;
        // A parent of amount 0 leaves its children's percent as made.
        const double share = title->amount > 0 ? child->amount / title->amount : 0.0;
        // The share is relative to the direct parent, not the root: 50 under a parent of 200 gives
        // 0.25.
        addTitleCostTree(child, code + threeDigits(number++), share, children);
    }
    // A title without children and without a positive amount gets no row, while one with children
    // keeps its row even at 0.
    if (!own.isEmpty() || title->amount > 0)
        addCostResult(code, title->amount, title->description, percent);
    if (m_threadData->queryData->bqItemsOfTitle.contains(title->uuid))
        addTitleItemCosts(title->uuid, code, title->amount, title->bidNodeUuid);
}

// Splits the amount of one title over the kind 6 template of its bid node's model. Without such a
// template the title gets no item rows.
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
        // Only codes of exactly 15 characters are used. Their last three are appended to the
        // title's code, so "001002003004005" under the title "001002" gives "001002005".
        if (e->pbselementcode.size() != 15 || e->dimname != kBillCode)
            continue;
        FigureTotal sum;
        for (const QString &key : keysOf(e))
            for (const QString &uuid : itemUuids) {
                const KBQItemRecord *item = q->billItems.value(uuid);
                // The title may list a uuid that has no item, hence the null test. The code must
                // begin with the key, so "0101" takes "010101001".
                if (item && item->bidNodeUuid == bidNodeUuid && item->code.startsWith(key))
                    sum += item->amount;
            }
        // The percent is the share of the title's amount, or 0 when that is not positive, which
        // avoids a division by zero.
        if (sum.value() > 0)
            addCostResult(code + e->pbselementcode.right(3), sum.value(), e->pbselementname,
                          titleAmount > 0 ? sum.value() / titleAmount : 0.0);
    }
}

// Appends one cost row to the match result. The record is allocated here and from then on held by
// the results list, so it must not be deleted by the caller.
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
    // Without a floor area the unit index keeps the record's initial value. With it, a value of
    // 1000000 over 5000 gives 200.
    if (m_matchResult->floorarea > 0)
        r->unitindex = value / m_matchResult->floorarea;
    r->mciprojpbselementid = setCommonUuid();
    r->mcisingleprojid = m_uuid;
    r->percent = percent;
    m_matchResult->results.append(r);
}

// Sums quantities, amounts or fees, depending on the element. All keys are handled in one loop
// without other-code elements, so unmatched items are not reported here.
int KBillCalculator::calcKind9Indices()
{
    if (!hasTemplates(9) || !m_threadData->queryData)
        return 0;
    const KQueryKCEData *q = m_threadData->queryData;
    QHash<QString, QList<KBQItemRecord *>> items;
    for (KBQItemRecord *item : q->billItems) {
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
        // A model without bill items is not skipped: value gives an empty list, and its fee
        // elements can still find summaries.
        const QList<KBQItemRecord *> group = items.value(t.key());
        const QList<const KSummaryRecord *> sums = summaries.value(t.key());
        // Groups are compared by the record pointers they hold, so this copy finds a group that
        // another step indexed from an equal list.
        kce5::ItemGroup &indexed = m_groups->of(group);
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->dimoptionvalue.isEmpty())
                continue;
            const QStringList keys = e->dimoptionvalue.simplified().split(QLatin1Char(','));
            FigureTotal sum;
            // Tested before the dimension name, so an element that measures quantity is always
            // matched by item code, with the converted quantity.
            if (e->measurecode == QStringLiteral("工程量")) {
                Factors factors(indexed, unitHead(e->unit));
                indexed.index.forEachByCode(keys, [&](int at, int) { sum += factors.at(at) * group.at(at)->quantity; });
            } else if (e->dimname == kBillCode) {
                indexed.index.forEachByCode(keys, [&](int at, int) { sum += group.at(at)->amount; });
            } else if (e->dimname == kFeeItem) {
                for (const KSummaryRecord *s : sums)
                    for (const QString &key : keys)
                        if (key == s->grossRateTypeId)
                            sum += s->amount;
            }
            // Elements whose sum is not positive get no row, fees included, unlike in
            // calcKind6Indices.
            if (sum.value() > 0)
                addElementResult(e, sum.value(), 6);
        }
    }
    return 0;
}

// The base class fills the summary first, and its result is returned unchanged; the project type
// is set afterwards so that the value here is the one that stays.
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
            // Each version appears once, in the order first met: styles 3, 2, 3 give "13清单,08清单".
            if (!versions.contains(text))
                versions.append(text);
        }
        m_matchResult->bqversion = versions.join(QLatin1Char(','));
    }
    return result;
}
