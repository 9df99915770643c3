#include "kdiffexceldatasource.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kmatchresult.h"

namespace {

const char *const kWhole = "总平米造价";
const char *const kRoot = "分部分项";
// Codes grow by three characters a level; no comparison model goes this deep, so a longer walk
// can only come from a broken one.
constexpr int kDeepest = 64;

KCompareModelManager *model()
{
    return KCompareModelManager::getInstance();
}

QString withoutLastGroup(const QString &code)
{
    return code.size() < 3 ? QString() : code.left(code.size() - 3);
}

} // namespace

KDiffExcelDatasource::KDiffExcelDatasource() : KCompareWorkbookSource(kWhole) {}

KMatchResult *KDiffExcelDatasource::matchOfColumn(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    return m_matchResults.value(m_columns.at(column).toInt(), nullptr);
}

bool KDiffExcelDatasource::modelHasChild(const QString &name)
{
    const auto known = m_modelHasChild.constFind(name);
    if (known != m_modelHasChild.cend())
        return known.value();
    const bool answer = model()->hasChild(name);
    m_modelHasChild.insert(name, answer);
    return answer;
}

void KDiffExcelDatasource::clearItems()
{
    clearWorkbook();
    m_modelHasChild.clear();
    m_path.clear();
}

void KDiffExcelDatasource::reload()
{
    if (m_matchResults.isEmpty())
        return;
    clearItems();
    m_trades = model()->getTradeList();
    m_priceRows << QString::fromUtf8(kWhole);
    for (int index = 0; index < m_matchResults.size(); ++index) {
        KMatchResult *match = m_matchResults.at(index);
        if (!match || match->results.isEmpty())
            continue;
        m_nameBase = match->name;
        const int column = m_columns.size();
        m_columns << QString::number(index);
        const int category = match->bqEstiStyle;
        Values prices;
        prices.insert(QString::fromUtf8(kWhole), match->unitprice);
        addFbfxIndexValue(match->results, match->floorarea, category, prices);
        m_priceValues.insert(column, prices);

        Values quantities;
        for (const KMatchResultChildRecord *record : qAsConst(match->results)) {
            if (!record || record->modeltype != 2)
                continue;
            const QString trade = model()->getTradeName(record->pbselementname, 2, category);
            if (trade.isEmpty())
                continue;
            if (!m_quantityTrades.contains(trade))
                m_quantityTrades << trade;
            const QString standard = model()->getStandElementName(record->pbselementname, 2, category);
            const int length = record->pbselementcode.size();
            if (standard.isEmpty() || length == 3 || length == 9)
                continue;
            if (!m_quantityRows.contains(standard))
                m_quantityRows << standard;
            if (!m_units.contains(standard))
                m_units.insert(standard, record->unit);
            if (!quantities.contains(standard))
                quantities.insert(standard, record->unitindex);
        }
        m_quantityValues.insert(column, quantities);
    }
    m_priceRows = sort(m_priceRows, 1);
    sortKvq();
}

void KDiffExcelDatasource::addFbfxIndexValue(const Records &records, double floorArea, int category, Values &values)
{
    m_path.clear();
    m_hasChild.clear();
    m_sums.clear();
    m_path.insert(QString::fromUtf8(kRoot));
    addSubIndex(QString::fromUtf8(kRoot), records, floorArea, category, values);
}

void KDiffExcelDatasource::addSubIndex(const QString &name, const Records &records, double floorArea, int category, Values &values)
{
    if (m_path.size() > kDeepest)
        return;
    for (const QString &child : getChildList(name, records, category)) {
        // A name already on the way down would lead round the cycle for ever.
        if (m_path.contains(child))
            continue;
        bool found = false;
        const double value = calcIndexValue(model()->getElementCode(child), records, floorArea, category, values, found);
        if (found) {
            if (!m_priceRows.contains(child))
                m_priceRows << child;
            values.insert(child, value);
        }
        m_path.insert(child);
        addSubIndex(child, records, floorArea, category, values);
        m_path.remove(child);
    }
}

QStringList KDiffExcelDatasource::getChildList(const QString &name, const Records &records, int category)
{
    const QString parentCode = model()->getElementCode(name);
    QStringList children;
    for (const KMatchResultChildRecord *record : records) {
        if (!record || record->modeltype != 1)
            continue;
        const QString trade = model()->getTradeName(record->pbselementname, 1, category);
        if (trade.isEmpty())
            continue;
        QString candidate;
        if (trade == name) {
            candidate = model()->getStandElementName(record->pbselementname, 1, category);
        } else {
            const QString tradeCode = model()->getElementCode(trade);
            if (hasChild(tradeCode, records, category) && withoutLastGroup(tradeCode) == parentCode)
                candidate = trade;
        }
        if (!candidate.isEmpty() && !children.contains(candidate))
            children << candidate;
    }
    return children;
}

bool KDiffExcelDatasource::hasChild(const QString &code, const Records &records, int category)
{
    const auto known = m_hasChild.constFind(code);
    if (known != m_hasChild.cend())
        return known.value();
    const bool answer = hasChildAt(code, records, category, 0);
    m_hasChild.insert(code, answer);
    return answer;
}

bool KDiffExcelDatasource::hasChildAt(const QString &code, const Records &records, int category, int depth)
{
    if (code.isEmpty() || depth > kDeepest)
        return false;
    for (const KMatchResultChildRecord *record : records) {
        if (!record || record->modeltype != 1)
            continue;
        const QString standardCode = model()->getStdCodeByCode(record->pbselementcode, category);
        if (withoutLastGroup(standardCode) != code || standardCode.size() < 3)
            continue;
        const QString standard = model()->getStandElementName(record->pbselementname, 1, category);
        return modelHasChild(standard) ? hasChildAt(standardCode, records, category, depth + 1) : true;
    }
    return false;
}

double KDiffExcelDatasource::calcIndexValue(const QString &code, const Records &records, double floorArea, int category, Values &,
                                            bool &found)
{
    const double total = sumUnder(code, records, category, found, 0);
    return total / floorArea;
}

double KDiffExcelDatasource::sumUnder(const QString &code, const Records &records, int category, bool &found, int depth)
{
    const auto known = m_sums.constFind(code);
    if (known != m_sums.cend()) {
        found = known->second;
        return known->first;
    }
    const double total = sumBelow(code, records, category, found, depth);
    m_sums.insert(code, qMakePair(total, found));
    return total;
}

double KDiffExcelDatasource::sumBelow(const QString &code, const Records &records, int category, bool &found, int depth)
{
    found = false;
    double total = 0;
    if (depth > kDeepest)
        return total;
    for (const KMatchResultChildRecord *record : records) {
        if (!record || record->modeltype != 1)
            continue;
        const QString standard = model()->getStandElementName(record->pbselementname, 1, category);
        const QString standardCode = model()->getElementCode(standard);
        if (standard.isEmpty() || standardCode.isEmpty())
            continue;
        const bool children = modelHasChild(standard);
        if (standardCode.size() >= 3 && withoutLastGroup(standardCode) == code) {
            if (children) {
                bool below = false;
                total += sumUnder(standardCode, records, category, below, depth + 1);
            } else {
                total += record->measurevalue;
            }
            found = true;
        } else if (standardCode == code && !children) {
            total += record->measurevalue;
            found = true;
        }
    }
    return total;
}

QStringList KDiffExcelDatasource::sort(QStringList list, int kind)
{
    QStringList sorted;
    while (!list.isEmpty()) {
        int best = 0;
        int bestOrder = model()->getOrder(list.at(0), kind);
        for (int i = 1; i < list.size(); ++i) {
            const int order = model()->getOrder(list.at(i), kind);
            // Among equal orders the name nearest the end goes first.
            if (order <= bestOrder) {
                best = i;
                bestOrder = order;
            }
        }
        sorted << list.takeAt(best);
    }
    return sorted;
}

void KDiffExcelDatasource::sortKvq()
{
    m_quantityTrades = sort(m_quantityTrades, 2);
    QStringList remaining = sort(m_quantityRows, 2);
    m_quantityRows.clear();
    for (const QString &trade : qAsConst(m_quantityTrades))
        mergeKvqIndex(m_quantityRows, remaining, trade);
}

void KDiffExcelDatasource::mergeKvqIndex(QStringList &rows, QStringList &remaining, const QString &trade)
{
    rows << trade;
    for (int i = 0; i < remaining.size();) {
        const QString name = remaining.at(i);
        if (model()->getTradeNameByStdName(name, 2) == trade) {
            remaining.removeAt(i);
            if (!rows.contains(name))
                rows << name;
        } else {
            ++i;
        }
    }
}
