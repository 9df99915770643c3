/*
 * Computes a compared project's indices by matching template elements against its bills, fees,
 * resources and labour records, and appends the figures as KMatchResultChildRecord rows to the
 * match result. The public steps share the query data and match result taken from the source at
 * construction, and stop with 6 before changing anything when either is null. Except in kind 7, a
 * step narrows the records to the bid nodes whose model id equals the template's key, then sums
 * what an element's comma-separated keys select. Rows are told apart by modeltype: kind 5 writes
 * 2, kind 6 writes 1, kind 7 writes 0, kind 9 writes 6, main material 3 and labour 4.
 * fillProjectSummary has to follow calcKind6Indices, because it reads the type 1 rows.
 */
#include "calc/kcomparesteps.h"
#include "kvncommon/kvnfiguretext.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSet>

#include <algorithm>

namespace kce5 {

namespace {

// The first four texts are compared with an element's dimname to choose how its value is found, so
// they must equal the template data character for character. kDenominator is only written into
// results.
const QString kBillCode = QStringLiteral("清单编码");
const QString kOtherCode = QStringLiteral("其他编码");
const QString kFeeItem = QStringLiteral("费用项");
const QString kProjectInfo = QStringLiteral("工程信息");
const QString kDenominator = QStringLiteral("建筑面积");

// Empty text gives a list with one empty part, not an empty list, and every code starts with an
// empty part. Callers that match by prefix depend on this distinction.
QStringList parts(const QString &text) { return text.split(QLatin1Char(',')); }

// "IsTrade:n" and "FBFX:n": exactly two parts, a number that does not parse gives 0.
void applyRemark(KMatchResultChildRecord *r, const QString &remark)
{
    // Both numbers are cleared first, so an empty remark, an unknown name or a text such as
    // "FBFX:3:4" leaves them at 0.
    r->tradeflag = 0;
    r->fbfxNumber = 0;
    if (remark.isEmpty())
        return;
    const QStringList p = remark.split(QLatin1Char(':'));
    if (p.size() != 2)
        return;
    if (p.at(0) == QLatin1String("IsTrade"))
        r->tradeflag = p.at(1).toInt();
    else if (p.at(0) == QLatin1String("FBFX"))
        r->fbfxNumber = p.at(1).toInt();
}

// A bid node carries a separate model id for each kind from 5 to 9. Another kind yields an empty
// string, which in nodeList would match only an empty model id.
QString modelIdOf(const KBidnodeRecord *node, int kind)
{
    switch (kind) {
    case 5: return node->modelId5;
    case 6: return node->modelId6;
    case 7: return node->modelId7;
    case 8: return node->modelId8;
    case 9: return node->modelId9;
    default: return QString();
    }
}

} // namespace

KCompareSource::~KCompareSource() = default;

// The direct comparison is case-sensitive while the table key is lower-cased: "M3" to "m3" is not
// taken as equal and needs an entry "m3-m3".
bool convertsTo(const QString &from, const QString &to)
{
    return from == to || g_mapUnitConversion.value((from + QLatin1Char('-') + to).toLower(), 0.0) != 0.0;
}

// A missing factor makes the result 0 rather than an error, so a sum silently gains nothing from
// such a quantity. Callers that must tell this from a real 0 ask convertsTo first.
double convertQuantity(double quantity, const QString &from, const QString &to)
{
    if (from == to)
        return quantity;
    return g_mapUnitConversion.value((from + QLatin1Char('-') + to).toLower(), 0.0) * quantity;
}

// For example "m3/m2" gives "m3", the unit a quantity is converted to before it is divided by the
// floor area.
QString unitBeforeLastSlash(const QString &unit)
{
    const int slash = unit.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? unit.left(slash) : unit;
}

// The source is held by reference and must outlive this object. Query data and match result are
// fetched once here, so a source that later returns other pointers is not noticed.
KCompareSteps::KCompareSteps(KCompareSource &source, const KCompareOptions &options)
    : m_source(source), m_options(options), m_query(source.queryData()), m_match(source.matchResult())
{
}

bool KCompareSteps::ready() const { return m_query && m_match; }

// Roads and bridges (categories 012 and 013) are measured per metre, the rest per square metre.
QString KCompareSteps::perUnitOfArea() const
{
    return m_match->categorycode1 == QLatin1String("012") || m_match->categorycode1 == QLatin1String("013") ? QStringLiteral("/m")
                                                                                                          : QStringLiteral("/m2");
}

// Collects the uuids of the bid nodes assigned to one template, without duplicates and in record
// order. Steps then test a record's bidNodeUuid against this list; an empty list means no record
// of the template qualifies.
QStringList KCompareSteps::nodeList(int kind, const QString &modelId) const
{
    QStringList nodes;
    for (const KBidnodeRecord *node : qAsConst(m_query->bidNodeRecords))
        if (modelIdOf(node, kind) == modelId && !nodes.contains(node->uuid))
            nodes.append(node->uuid);
    return nodes;
}

void KCompareSteps::log(const QStringList &lines) const
{
    if (m_options.log)
        writeTxtFile(g_strLogPathFileName, lines);
}

// Copies what it needs from the element, so the element may be a temporary. The value is stored as
// given, even 0, which leaves it to callers to drop empty figures. With a value of 500 and a floor
// area of 2000 unitindex becomes 0.25; without a positive floor area it is not set.
void KCompareSteps::appendResult(KPbElementRecord *e, double value, int type, Totals &totals)
{
    auto *r = new KMatchResultChildRecord;
    r->pbselementcode = e->pbselementcode;
    r->pbselementname = e->pbselementname;
    r->measurecode = e->measurecode;
    r->unit = e->unit;
    r->measurevalue = value;
    r->denominator = kDenominator;
    r->denominatorvalue = m_match->floorarea;
    if (m_match->floorarea > 0)
        r->unitindex = value / m_match->floorarea;
    // The first value stored under a code stays the base for its children's percentages; a later
    // element with the same code still gets a row but does not replace it.
    if (!totals.contains(e->pbselementcode))
        totals.insert(e->pbselementcode, value);
    r->mciprojpbselementid = setCommonUuid();
    r->modeltype = type;
    r->mcisingleprojid = m_source.projectId();
    if (type == 6 || type == 1)
        applyRemark(r, e->remark);
    m_match->results.append(r);
}

// A code grows by three characters per level, so the parent is found by cutting the last three:
// "001002" with value 30 under "001" with total 120 gets 0.25. It has to run after the step has
// filled totals, since a parent may stand after its children in the template.
void KCompareSteps::calcPercent(const Totals &totals, int type)
{
    for (KMatchResultChildRecord *r : qAsConst(m_match->results)) {
        if (r->modeltype != type)
            continue;
        if (r->pbselementcode.size() <= 3) {
            r->percent = 1.0;
            continue;
        }
        const auto it = totals.constFind(r->pbselementcode.left(r->pbselementcode.size() - 3));
        // Without a recorded parent, or with a parent total that is not above 0, the percentage is
        // left as it was, which also avoids a division by zero.
        if (it != totals.constEnd() && it.value() > 0)
            r->percent = r->measurevalue / it.value();
    }
}

// Quantity indices, in three passes per template: bill-code elements are measured, bills left over
// are listed under the other-code elements, and heading rows are added for the groups that
// received something.
int KCompareSteps::calcKind5Indices()
{
    if (!ready())
        return 6;
    KTemplateTable *templates = m_source.templates(5);
    if (!templates)
        return 0;
    for (auto t = templates->cbegin(); t != templates->cend(); ++t) {
        const QStringList nodes = nodeList(5, t.key());
        // The template's bills in file order, and those a bill-code element measured.
        QList<const KBQItemRecord *> bills;
        for (const KBQItemRecord *item : qAsConst(m_query->billItems))
            if (nodes.contains(item->bidNodeUuid))
                bills.append(item);
        QSet<QString> measured;
        Totals totals;
        QStringList tops, groups;
        QList<KPbElementRecord *> withKeys, withoutKeys;
        // Top-level codes, up to three characters long, are gathered before the main loop because
        // joinGroup needs the full list, wherever the top-level elements stand in the template.
        for (const KPbElementRecord *e : qAsConst(t.value()->elements))
            if (e->pbselementcode.size() <= 3 && !tops.contains(e->pbselementcode))
                tops.append(e->pbselementcode);
        // Notes the top-level group a code belongs to, once per group: with tops "001" and "003",
        // the code "003002" adds "003". A code under no known top adds nothing.
        auto joinGroup = [&](const QString &code) {
            for (const QString &top : qAsConst(tops))
                if (code.startsWith(top)) {
                    if (!groups.contains(top))
                        groups.append(top);
                    break;
                }
        };
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            // Other-code elements are only set aside here. What they list depends on measured,
            // which is complete only after the last bill-code element.
            if (e->dimname == kOtherCode) {
                (e->dimoptionvalue.isEmpty() ? withoutKeys : withKeys).append(e);
                continue;
            }
            // An empty key list would split into one empty part that begins every code, so without
            // this test the element would measure all the template's bills.
            if (e->dimname != kBillCode || e->dimoptionvalue.isEmpty())
                continue;
            e->dimoptionvalue = e->dimoptionvalue.simplified();
            // The template unit is a per-area unit; only the part before the slash describes the
            // quantity, and the bills are converted to that.
            const QString target = unitBeforeLastSlash(e->unit);
            FigureTotal sum;
            for (const QString &part : parts(e->dimoptionvalue))
                for (const KBQItemRecord *item : qAsConst(bills))
                    if (item->code.startsWith(part)) {
                        // A bill whose unit does not convert is not measured here: it stays for
                        // the other-code elements.
                        if (!convertsTo(item->unit, target))
                            continue;
                        sum += convertQuantity(item->quantity, item->unit, target);
                        // The bill counts as measured as soon as it is added, whether or not the
                        // element's sum ends above 0, so it will not appear again among the
                        // other-code rows.
                        measured.insert(item->uuid);
                    }
            if (sum.value() > 0) {
                joinGroup(e->pbselementcode);
                appendResult(e, sum.value(), 2, totals);
            }
        }
        // Runs before this template's other-code rows and headings are appended, so this call does
        // not give them a percentage.
        calcPercent(totals, 2);
        addOtherQuantityRows(withKeys, withoutKeys, bills, measured, groups, joinGroup);
        // Headings carry only code and name, with no measured value. Walking the elements rather
        // than groups keeps them in template order, and codes in groups that belong to no element
        // are ignored.
        for (const KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (!groups.contains(e->pbselementcode))
                continue;
            auto *r = new KMatchResultChildRecord;
            r->pbselementcode = e->pbselementcode;
            r->pbselementname = e->pbselementname;
            r->mciprojpbselementid = setCommonUuid();
            r->modeltype = 2;
            r->mcisingleprojid = m_source.projectId();
            m_match->results.append(r);
        }
    }
    return 0;
}

// As the pricing flow's index page lists them: one quantity row per bill no bill-code element
// measured, numbered from 001 under its other-code element. Elements with keys go first and take
// the bills their keys begin; those without keys list the rest. A listing element is a group over
// its rows.
void KCompareSteps::addOtherQuantityRows(const QList<KPbElementRecord *> &withKeys, const QList<KPbElementRecord *> &withoutKeys,
                                         const QList<const KBQItemRecord *> &bills, const QSet<QString> &measured,
                                         QStringList &groups, const std::function<void(const QString &)> &joinGroup)
{
    // Besides bills no key matched, this holds those whose unit could not be converted, since the
    // caller did not mark them as measured.
    QList<const KBQItemRecord *> left;
    for (const KBQItemRecord *item : bills)
        if (!measured.contains(item->uuid))
            left.append(item);
    // Registers both the top-level code and the element itself, so the caller writes a heading for
    // each. For a top-level element the two are the same code and it is added once.
    auto group = [&](const KPbElementRecord *e) {
        joinGroup(e->pbselementcode);
        if (!groups.contains(e->pbselementcode))
            groups.append(e->pbselementcode);
    };
    QSet<QString> listed;
    for (const KPbElementRecord *e : withKeys) {
        const QStringList keys = parts(e->dimoptionvalue);
        // Numbering restarts for each element, because the number is only unique below that
        // element's code.
        int number = 1;
        bool matched = false;
        for (const KBQItemRecord *item : qAsConst(left))
            for (const QString &key : keys) {
                if (!item->code.startsWith(key))
                    continue;
                // Set before the detail test: an element without detail still becomes a heading
                // when a bill matches, but writes no rows and leaves its bills unlisted for the
                // elements without keys.
                matched = true;
                if (e->hasDetail()) {
                    addOtherQuantityRow(item, e->pbselementcode, number++);
                    listed.insert(item->uuid);
                }
            }
        if (matched)
            group(e);
    }
    for (const KPbElementRecord *e : withoutKeys) {
        if (!e->hasDetail())
            continue;
        int number = 1;
        // Skips bills that already have a row under an element with keys. With bills A, B and C
        // left and A listed there, this element gets B as 001 and C as 002.
        for (const KBQItemRecord *item : qAsConst(left))
            if (!listed.contains(item->uuid))
                addOtherQuantityRow(item, e->pbselementcode, number++);
        if (!left.isEmpty())
            group(e);
    }
}

// Builds a temporary element so that the row takes the same path through appendResult as a
// template element. The quantity stays in the bill's own unit, to which the per-length or per-area
// suffix is added.
void KCompareSteps::addOtherQuantityRow(const KBQItemRecord *item, const QString &code, int number)
{
    KPbElementRecord row;
    // Padding to three digits fits the three characters per code level: code "003" with number 7
    // gives "003007".
    row.pbselementcode = code + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    row.pbselementname = item->description;
    row.measurecode = QStringLiteral("清单工程量");
    row.unit = item->unit + perUnitOfArea();
    // A throwaway map, so that these rows do not enter the totals percentages are based on.
    Totals none;
    appendResult(&row, item->quantity, 2, none);
    // Relies on appendResult having just put this row at the end of the results; nothing may be
    // appended between the two lines.
    m_match->results.last()->remark = QStringLiteral("other");
}

// Sums the amounts, not quantities, of the nodes' bills whose code begins with one of the keys.
// Bills are removed from taken on a match, even when their amount is 0.
double KCompareSteps::sumBillAmount(KPbElementRecord *e, const QStringList &nodes, QSet<QString> *taken) const
{
    FigureTotal sum;
    for (const QString &part : parts(e->dimoptionvalue))
        for (const KBQItemRecord *item : qAsConst(m_query->billItems))
            if (nodes.contains(item->bidNodeUuid) && item->code.startsWith(part)) {
                sum += item->amount;
                if (taken)
                    taken->remove(item->uuid);
            }
    return sum.value();
}

// Unlike bill codes, a fee type has to equal a key exactly; a key "1" does not select type "12".
double KCompareSteps::sumFeeAmount(KPbElementRecord *e, const QStringList &nodes) const
{
    FigureTotal sum;
    for (const QString &part : parts(e->dimoptionvalue))
        for (const KSummaryRecord *s : qAsConst(m_query->summaries))
            if (nodes.contains(s->bidNodeUuid) && s->grossRateTypeId == part)
                sum += s->amount;
    return sum.value();
}

// Item values of type 6. An element measured by "工程量" is treated as a quantity whatever its
// dimname; otherwise dimname decides between bill amounts and fee amounts, and other elements give
// no row.
int KCompareSteps::calcKind9Indices()
{
    if (!ready())
        return 6;
    KTemplateTable *templates = m_source.templates(9);
    if (!templates)
        return 0;
    for (auto t = templates->cbegin(); t != templates->cend(); ++t) {
        const QStringList nodes = nodeList(9, t.key());
        Totals totals;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            // Cut on the template element itself, before the quantity branch uses the unit as
            // conversion target and appendResult copies it into the row. A unit that begins with
            // its only slash is left whole rather than emptied.
            if (e->unit.lastIndexOf(QLatin1Char('/')) > 0)
                e->unit = unitBeforeLastSlash(e->unit);
            if (e->measurecode == QStringLiteral("工程量")) {
                // As for kind 5, empty keys would otherwise match every bill of the nodes.
                if (e->dimoptionvalue.isEmpty())
                    continue;
                e->dimoptionvalue = e->dimoptionvalue.simplified();
                FigureTotal sum;
                for (const QString &part : parts(e->dimoptionvalue))
                    for (const KBQItemRecord *item : qAsConst(m_query->billItems))
                        if (nodes.contains(item->bidNodeUuid) && item->code.startsWith(part))
                            sum += convertQuantity(item->quantity, item->unit, e->unit);
                if (sum.value() > 0)
                    appendResult(e, sum.value(), 6, totals);
            } else if (e->dimname == kBillCode) {
                const double sum = sumBillAmount(e, nodes);
                if (sum > 0)
                    appendResult(e, sum, 6, totals);
            } else if (e->dimname == kFeeItem) {
                // Fee rows are written even when the sum is 0, whereas quantity and bill rows need
                // a positive one.
                appendResult(e, sumFeeAmount(e, nodes), 6, totals);
            }
        }
        // Item values get no percentage.
    }
    return 0;
}

// Amount indices of type 1. Bill-code, fee and project-information elements are evaluated in
// template order, the other-code elements afterwards from the bills still in remaining, and
// percentages last, when all totals are known.
int KCompareSteps::calcKind6Indices()
{
    if (!ready())
        return 6;
    KTemplateTable *templates = m_source.templates(6);
    if (!templates)
        return 0;
    for (auto t = templates->cbegin(); t != templates->cend(); ++t) {
        const QStringList nodes = nodeList(6, t.key());
        Totals totals;
        // The template's bills that no bill-code element takes: what its "其他编码" elements count,
        // as the pricing flow's index page counts them.
        QSet<QString> remaining;
        for (const KBQItemRecord *item : qAsConst(m_query->billItems))
            if (nodes.contains(item->bidNodeUuid))
                remaining.insert(item->uuid);
        QList<KPbElementRecord *> withKeys, withoutKeys;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->dimname == kBillCode) {
                // Besides summing, this takes the matched bills out of remaining, so an other-code
                // element cannot count them again.
                const double sum = sumBillAmount(e, nodes, &remaining);
                if (sum > 0)
                    appendResult(e, sum, 1, totals);
            } else if (e->dimname == kOtherCode) {
                (e->dimoptionvalue.isEmpty() ? withoutKeys : withKeys).append(e);
            } else if (e->dimname == kFeeItem) {
                appendResult(e, sumFeeAmount(e, nodes), 1, totals);
            } else if (e->dimname == kProjectInfo) {
                FigureTotal sum;
                for (const KIndexInfo *info : qAsConst(m_query->indexInfos)) {
                    if (!nodes.contains(info->bidNodeUuid))
                        continue;
                    for (const QString &part : parts(e->dimoptionvalue))
                        if (part == QString::number(info->indexInfoId)) {
                            bool ok = false;
                            // Grouping commas and outer blanks are removed before parsing: "
                            // 1,234.50" counts as 1234.5. Text that still is not a number adds 0.
                            const double v = QString(info->value).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
                            sum += ok ? v : 0.0;
                        }
                }
                appendResult(e, sum.value(), 1, totals);
            }
        }
        // The order matters: elements with keys first withdraw their bills from remaining, and
        // those without keys then sum the rest. With A, B and C remaining and a key that begins A,
        // the second call sums B and C.
        addOtherCodeResults(withKeys, totals, remaining);
        addOtherCodeResults(withoutKeys, totals, remaining);
        calcPercent(totals, 1);
    }
    return 0;
}

// An element without keys takes the amounts of every remaining bill; one with keys takes none
// and only claims the bills its keys begin, for the elements after the list. An element gets a
// result while bills remain.
void KCompareSteps::addOtherCodeResults(const QList<KPbElementRecord *> &elements, Totals &totals, QSet<QString> &remaining)
{
    // Claims are collected apart and subtracted after the loop, because remaining is being
    // iterated here and every element of the list is to see the same set.
    QSet<QString> claimed;
    for (KPbElementRecord *e : elements) {
        if (!e->hasDetail())
            continue;
        FigureTotal value;
        if (!e->dimoptionvalue.isEmpty()) {
            const QStringList keys = parts(e->dimoptionvalue);
            for (const QString &uuid : qAsConst(remaining)) {
                const KBQItemRecord *item = m_query->billItems.value(uuid);
                if (item && std::any_of(keys.begin(), keys.end(), [item](const QString &k) { return item->code.startsWith(k); }))
                    claimed.insert(uuid);
            }
        } else {
            for (const KBQItemRecord *item : qAsConst(m_query->billItems))
                if (remaining.contains(item->uuid))
                    value += item->amount;
        }
        if (!remaining.isEmpty())
            appendResult(e, value.value(), 1, totals);
    }
    remaining -= claimed;
}

// Trade indices of type 0, taken from the bid nodes' own amounts. Top-level elements match a
// node's bqTradeId; deeper ones match its tradeId and also need the parent's trade to fit, so they
// come in a second pass.
int KCompareSteps::calcKind7Indices()
{
    if (!ready())
        return 6;
    KTemplateTable *templates = m_source.templates(7);
    if (!templates)
        return 0;
    // Reduces otherdim in place to the text after its last colon, then looks for the node's
    // normDbId among the parts: "x:1,2" becomes "1,2" and admits 1 and 2. Repeating the cut
    // changes nothing. An empty otherdim admits no node.
    auto admits = [](KPbElementRecord *e, const KBidnodeRecord *node) {
        const int colon = e->otherdim.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0)
            e->otherdim = e->otherdim.mid(colon + 1);
        return parts(e->otherdim).contains(QString::number(node->normDbId));
    };
    for (auto t = templates->cbegin(); t != templates->cend(); ++t) {
        Totals totals;
        QHash<QString, KPbElementRecord *> parents;
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->pbselementcode.size() >= 4)
                continue;
            FigureTotal sum;
            for (const KBidnodeRecord *node : qAsConst(m_query->bidNodeRecords))
                if (node->modelId7 == e->commonpbsmodelid && QString::number(node->bqTradeId) == e->dimoptionvalue &&
                    admits(e, node))
                    sum += node->amount;
            if (sum.value() > 0)
                appendResult(e, sum.value(), 0, totals);
            // Recorded even when the element's sum is 0 and it has no row, since its children
            // still need its trade id. The first element with a code wins.
            if (!parents.contains(e->pbselementcode))
                parents.insert(e->pbselementcode, e);
        }
        for (KPbElementRecord *e : qAsConst(t.value()->elements)) {
            if (e->pbselementcode.size() <= 3)
                continue;
            // Code "001002" looks up "001". Without a parent the condition below fails for every
            // node and the element gets no row.
            const KPbElementRecord *parent = parents.value(e->pbselementcode.left(e->pbselementcode.size() - 3));
            FigureTotal sum;
            for (const KBidnodeRecord *node : qAsConst(m_query->bidNodeRecords))
                if (node->modelId7 == e->commonpbsmodelid && QString::number(node->tradeId) == e->dimoptionvalue &&
                    admits(e, node) && parent && parent->dimoptionvalue == QString::number(node->bqTradeId))
                    sum += node->amount;
            if (sum.value() > 0)
                appendResult(e, sum.value(), 0, totals);
        }
        calcPercent(totals, 0);
    }
    return 0;
}

// Main material quantities of type 3. Elements are joined to material keys through the template's
// detail list, resources are added up per key, and the keys of one option are then summed into a
// row.
int KCompareSteps::calMainMaterial()
{
    if (!ready())
        return 6;
    KTemplateTable *templates = m_source.templates(8);
    if (!templates)
        return 0;
    log({QStringLiteral("start calMainMaterial>>>>")});
    QString categoryUnit;
    const QString categoryName = categoryInfo(m_match->categorycode1, categoryUnit);
    for (auto t = templates->cbegin(); t != templates->cend(); ++t) {
        log({QStringLiteral("find Bidnode.")});
        const QStringList nodes = nodeList(8, t.key());
        log({QStringLiteral("find SingleTemplate.")});
        // The first element with an option takes all its keys not yet claimed, so for a given
        // option byOption and byKey lead to the same element. That keeps the conversion unit below
        // consistent with the unit written into the row.
        QHash<QString, KPbElementRecord *> byOption, byKey;
        QHash<QString, double> quantity;
        QHash<QString, FigureTotal> quantityTotals; // each key's quantity gathered as one total
        QHash<QString, QStringList> keysByOption;
        QStringList options;
        for (KPbElementRecord *e : qAsConst(t.value()->elements))
            for (const KKMXModelDetailRecord *d : qAsConst(t.value()->modelDetailList)) {
                if (d->pbsmodeltypeid != e->dimoptionvalue)
                    continue;
                if (!byOption.contains(e->dimoptionvalue))
                    byOption.insert(e->dimoptionvalue, e);
                const QString key = d->matchmasterkey + QLatin1Char('-') + d->matchslavekey;
                // A key belongs to the first option that names it, so a resource is not counted
                // under two options.
                if (byKey.contains(key))
                    continue;
                byKey.insert(key, e);
                quantity.insert(key, 0.0);
                // Has to be tested before the key is appended below, which creates the entry;
                // options thus holds each option once, in template order.
                if (!keysByOption.contains(e->dimoptionvalue))
                    options.append(e->dimoptionvalue);
                keysByOption[e->dimoptionvalue].append(key);
            }
        log({QStringLiteral("find Resourse.")});
        bool headerWritten = false;
        for (const KResourceRecord *res : qAsConst(m_query->resources)) {
            if (!nodes.contains(res->bidNodeUuid))
                continue;
            // Strips one suffix so that variants of a material share a key: "0101.3" and "0101@2"
            // both become "0101". A dot takes precedence, and "@" is looked at only in codes
            // without one.
            QString base = res->code;
            if (base.contains(QLatin1Char('.')))
                base = base.left(base.lastIndexOf(QLatin1Char('.')));
            else if (base.contains(QLatin1Char('@')))
                base = base.left(base.lastIndexOf(QLatin1Char('@')));
            const QString key = res->dbId + QLatin1Char('-') + base;
            const KPbElementRecord *e = byKey.value(key);
            if (!e)
                continue;
            // Each line once, in the order the growing list would show them.
            if (!headerWritten) {
                log({QStringLiteral("getMatchResultChildData_Material ResID: ^^^^^^^^^^^^^^")});
                headerWritten = true;
            }
            log({key, res->uuid, res->description});
            if (res->detailQuantity <= 0)
                continue;
            // Without a unit factor this is 0 and the resource is left out by the test that
            // follows.
            const double q = convertQuantity(res->detailQuantity, res->unit, unitBeforeLastSlash(e->unit));
            if (q > 0) {
                FigureTotal &total = quantityTotals[key];
                total += q;
                quantity[key] = total.value();
            }
        }
        log({QStringLiteral("calculate Quantity.")});
        for (const QString &option : qAsConst(options)) {
            FigureTotal sum;
            for (const QString &key : keysByOption.value(option))
                sum += quantity.value(key);
            if (sum.value() <= 0)
                continue;
            const KPbElementRecord *e = byOption.value(option);
            auto *r = new KMatchResultChildRecord;
            r->pbselementcode = e->pbselementcode;
            r->pbselementname = e->pbselementname;
            r->measurecode = e->measurecode;
            r->measurevalue = sum.value();
            // Unlike the rows of appendResult, the denominator here is the project category's name
            // and the unit gets the category's suffix. No total is recorded, as this step computes
            // no percentages.
            r->denominator = categoryName;
            r->unit = e->unit + categoryUnit;
            r->denominatorvalue = m_match->floorarea;
            if (m_match->floorarea > 0)
                r->unitindex = sum.value() / m_match->floorarea;
            r->mciprojpbselementid = setCommonUuid();
            r->modeltype = 3;
            r->mcisingleprojid = m_source.projectId();
            m_match->results.append(r);
        }
        log({QStringLiteral("end calMainMaterial<<<<")});
    }
    return 0;
}

// Labour figures of type 4: measurevalue holds the days, othervalue1 their cost and othervalue2
// the cost per day. Labour is first added up per norm item, then reached from an element through
// its bills and their norm items.
int KCompareSteps::calRGGR()
{
    if (!ready())
        return 6;
    KTemplateTable *templates = m_source.templates(6);
    log({QStringLiteral("start calRGGR>>>>")});
    log({QStringLiteral("find KLMMDetailRecord...")});
    KLabourTotals labour;
    for (const KLMMDetailRecord *d : qAsConst(m_query->lmmDetails))
        if (d->isLabour) {
            // Two details of 2 days at 100 and 3 days at 120 give 5 days and a cost of 560, from
            // which a row of its own would show a rate of 112.
            auto &pair = labour[d->normItemUuid];
            pair.first += d->quantity;
            pair.second += d->labourRate * d->quantity;
        }
    QHash<QString, double> days, amounts;
    for (auto it = labour.cbegin(); it != labour.cend(); ++it) {
        days.insert(it.key(), it.value().first.value());
        amounts.insert(it.key(), it.value().second.value());
    }
    if (!templates)
        return 0;
    // Indexes norm items by their parent so each bill finds its own directly; only those with
    // ownerKind 1 are taken.
    QHash<QString, QList<const KNormalItemRecord *>> normsOfItem;
    for (const KNormalItemRecord *n : qAsConst(m_query->normItems))
        if (n->ownerKind == 1)
            normsOfItem[n->parentUuid].append(n);
    const QString suffix = perUnitOfArea();
    for (auto t = templates->cbegin(); t != templates->cend(); ++t) {
        log({QStringLiteral("find bidNode.")});
        const QStringList nodes = nodeList(6, t.key());
        Totals totals;
        FigureTotal dayTotal, amountTotal;
        log({QStringLiteral("find SingleTemplateData.")});
        const QList<KPbElementRecord *> &elements = t.value()->elements;
        for (int i = 0; i < elements.size(); ++i) {
            KPbElementRecord *e = elements.at(i);
            if (e->dimname != kBillCode)
                continue;
            log({QStringLiteral("getMatchResultChildData_RGGR，No:") + QString::number(i) + QStringLiteral("........Sum:") +
                 QString::number(elements.size())});
            log({QStringLiteral("find KBQItemRecord...")});
            FigureTotal d, a;
            for (const QString &part : parts(e->dimoptionvalue))
                for (const KBQItemRecord *item : qAsConst(m_query->billItems)) {
                    if (!nodes.contains(item->bidNodeUuid) || !item->code.startsWith(part))
                        continue;
                    for (const KNormalItemRecord *n : normsOfItem.value(item->uuid)) {
                        d += days.value(n->uuid);
                        a += amounts.value(n->uuid);
                    }
                }
            log({QStringLiteral("set Value_RGGR...")});
            // Also protects the division for othervalue2 below.
            if (d.value() <= 0)
                continue;
            auto *r = new KMatchResultChildRecord;
            // Results drop the first code level: "001002003" becomes "002003". Only codes that are
            // six characters long after the cut enter the grand total, so a parent row is not
            // added on top of its children.
            r->pbselementcode = e->pbselementcode.mid(3);
            if (r->pbselementcode.size() == 6) {
                dayTotal += d.value();
                amountTotal += a.value();
            }
            r->pbselementname = e->pbselementname;
            r->measurecode = e->measurecode;
            r->unit = e->unit;
            r->measurevalue = d.value();
            r->othervalue1 = a.value();
            r->othervalue2 = a.value() / d.value();
            r->denominator = kDenominator;
            r->denominatorvalue = m_match->floorarea;
            if (m_match->floorarea > 0)
                r->unitindex = d.value() / m_match->floorarea;
            if (!totals.contains(r->pbselementcode))
                totals.insert(r->pbselementcode, d.value());
            r->mciprojpbselementid = setCommonUuid();
            r->modeltype = 4;
            r->mcisingleprojid = m_source.projectId();
            m_match->results.append(r);
        }
        log({QStringLiteral("append SumItem.")});
        // The grand total gets code "001" and therefore 100 percent. Its days also become the base
        // for rows whose cut code is "001" plus three characters, unless a row with that code was
        // recorded before.
        if (dayTotal.value() > 0) {
            auto *r = new KMatchResultChildRecord;
            r->pbselementcode = QStringLiteral("001");
            r->pbselementname = QStringLiteral("总计");
            r->measurecode = QStringLiteral("综合合价");
            r->measurevalue = dayTotal.value();
            r->othervalue1 = amountTotal.value();
            r->othervalue2 = amountTotal.value() / dayTotal.value();
            r->denominator = kDenominator;
            r->denominatorvalue = m_match->floorarea;
            if (m_match->floorarea > 0)
                r->unitindex = dayTotal.value() / m_match->floorarea;
            if (!totals.contains(r->pbselementcode))
                totals.insert(r->pbselementcode, dayTotal.value());
            r->mciprojpbselementid = setCommonUuid();
            r->modeltype = 4;
            r->mcisingleprojid = m_source.projectId();
            m_match->results.append(r);
        }
        log({QStringLiteral("calculate PercentAndModUnit.")});
        // Replaces the unit copied from the template, and gives the total row its unit, before the
        // step ends: days per metre or per square metre, depending on the project category.
        for (KMatchResultChildRecord *r : qAsConst(m_match->results))
            if (r->modeltype == 4)
                r->unit = QStringLiteral("工日") + suffix;
        calcPercent(totals, 4);
        log({QStringLiteral("end calRGGR<<<<")});
    }
    return 0;
}

// Fills the project-level fields and derives the unit price from rows that already exist, so the
// type 1 indices have to be computed first.
int KCompareSteps::fillProjectSummary(int valuationFlag, const QString &province)
{
    if (!ready())
        return 6;
    m_match->clientversion = g_strVersion;
    m_match->mcisingleprojid = m_source.projectId();
    m_match->province = province;
    m_match->projecttype = valuationFlag;
    // The bill version is derived only for valuation flag 0. Distinct styles are kept in node
    // order: several give both versions, a single 2 gives the 08 text and any other single style
    // the 13 text. bqEstiStyle takes the first one met.
    if (valuationFlag == 0) {
        QList<int> styles;
        for (const KBidnodeRecord *node : qAsConst(m_query->bidNodeRecords))
            if (!styles.contains(node->bqEstiStyle))
                styles.append(node->bqEstiStyle);
        // Without bid nodes the version stays empty and the style 0.
        if (styles.size() > 1)
            m_match->bqversion = QStringLiteral("08清单,13清单");
        else if (styles.size() == 1)
            m_match->bqversion = styles.first() == 2 ? QStringLiteral("08清单") : QStringLiteral("13清单");
        if (!styles.isEmpty())
            m_match->bqEstiStyle = styles.first();
    }
    // Starts from the unit price already in the match result and adds the unitindex of the type 1
    // rows with code "001", so calling this again adds them again.
    FigureTotal unitprice(m_match->unitprice);
    for (const KMatchResultChildRecord *r : qAsConst(m_match->results))
        if (r->modeltype == 1 && r->pbselementcode == QLatin1String("001"))
            unitprice += r->unitindex;
    m_match->unitprice = unitprice.value();
    return 0;
}

} // namespace kce5
