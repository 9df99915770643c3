#include "compare/kcompareexceldatasource.h"
#include "kvncommon/kvnfiguretext.h"

#include "compare/kcomparemodelmanager.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

namespace {

const char *const kWhole = "工程总造价";
const char *const kRoot = "分部分项";

KCompareModelManager *model()
{
    return KCompareModelManager::getInstance();
}

// Codes are built of three-character groups; a code shorter than a group has no parent.
bool parentCode(const QString &code, QString *parent)
{
    if (code.size() < 3)
        return false;
    *parent = code.left(code.size() - 3);
    return true;
}

bool hasParent(const QString &code, const QString &parent)
{
    QString p;
    return parentCode(code, &p) && p == parent;
}

} // namespace

KCompareExcelDatasource::KCompareExcelDatasource(const QString &windowId) : KCompareWorkbookSource(kWhole)
{
    if (g_pMapCompareThreadData)
        m_pFileTable = g_pMapCompareThreadData->value(windowId, nullptr);
}

KCompareExcelDatasource::~KCompareExcelDatasource() = default;

KMatchResult *KCompareExcelDatasource::matchOfColumn(int column) const
{
    if (!m_pFileTable || column < 0 || column >= m_columns.size())
        return nullptr;
    KThreadData *data = m_pFileTable->value(m_columns.at(column), nullptr);
    return data ? data->matchResult : nullptr;
}

QStringList KCompareExcelDatasource::sortedByOrder(QStringList titles, int modelType)
{
    QStringList sorted;
    while (!titles.isEmpty()) {
        int best = 0;
        int bestOrder = model()->getOrder(titles.at(0), modelType);
        for (int i = 1; i < titles.size(); ++i) {
            const int order = model()->getOrder(titles.at(i), modelType);
            // Among equal orders the later title goes first.
            if (order <= bestOrder) {
                best = i;
                bestOrder = order;
            }
        }
        sorted << titles.takeAt(best);
    }
    return sorted;
}

void KCompareExcelDatasource::reload()
{
    if (!m_pFileTable)
        return;
    clearWorkbook();

    m_trades = model()->getTradeList();
    m_priceRows << QString::fromUtf8(kWhole);
    // One column per project, in the order the projects were added.
    const auto files = m_pFileTable->snapshot();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        KMatchResult *match = it.value() ? it.value()->matchResult : nullptr;
        if (!match || match->results.isEmpty())
            continue;
        m_nameBase = match->name;
        const int k = m_columns.size();
        m_columns << it.key();
        m_priceValues[k].insert(QString::fromUtf8(kWhole), match->unitprice);
        QSet<QString> path{QString::fromUtf8(kRoot)};
        walk(match, k, QString::fromUtf8(kRoot), path);

        const int scheme = match->bqEstiStyle;
        Values &quantities = m_quantityValues[k];
        for (const KMatchResultChildRecord *record : qAsConst(match->results)) {
            if (!record || record->modeltype != 2)
                continue;
            const QString trade = model()->getTradeName(record->pbselementname, 2, scheme);
            if (trade.isEmpty())
                continue;
            if (!m_quantityTrades.contains(trade))
                m_quantityTrades << trade;
            if (!quantities.contains(trade))
                quantities.insert(trade, record->unitindex);
            const QString standard = model()->getStandElementName(record->pbselementname, 2, scheme);
            const int codeLength = record->pbselementcode.size();
            if (standard.isEmpty() || codeLength == 3 || codeLength == 9)
                continue;
            if (!m_quantityRows.contains(standard))
                m_quantityRows << standard;
            if (!m_units.contains(standard))
                m_units.insert(standard, record->unit);
            if (!quantities.contains(standard))
                quantities.insert(standard, record->unitindex);
        }
    }
    m_priceRows = sortedByOrder(m_priceRows, 1);

    const QStringList trades = sortedByOrder(m_quantityTrades, 2);
    const QStringList elements = sortedByOrder(m_quantityRows, 2);
    m_quantityTrades = trades;
    m_quantityRows.clear();
    for (const QString &trade : trades) {
        m_quantityRows << trade;
        for (const QString &element : elements)
            if (model()->getTradeNameByStdName(element, 2) == trade)
                m_quantityRows << element;
    }
}

void KCompareExcelDatasource::walk(KMatchResult *match, int column, const QString &parent, QSet<QString> &path)
{
    const int scheme = match->bqEstiStyle;
    const QString parentCodeText = model()->getElementCode(parent);
    QStringList children;
    for (const KMatchResultChildRecord *record : qAsConst(match->results)) {
        if (!record || record->modeltype != 1)
            continue;
        const QString trade = model()->getTradeName(record->pbselementname, 1, scheme);
        if (trade.isEmpty())
            continue;
        QString candidate;
        if (trade == parent) {
            candidate = model()->getStandElementName(record->pbselementname, 1, scheme);
        } else {
            const QString tradeCode = model()->getElementCode(trade);
            if (holdsData(match, tradeCode) && hasParent(tradeCode, parentCodeText))
                candidate = trade;
        }
        if (!candidate.isEmpty() && !children.contains(candidate))
            children << candidate;
    }
    Values &values = m_priceValues[column];
    for (const QString &child : qAsConst(children)) {
        // A model that makes a title its own descendant would never end.
        if (path.contains(child))
            continue;
        bool found = false;
        QHash<QString, QPair<double, bool>> cache;
        const double sum = sumUnder(match, model()->getElementCode(child), &found, cache);
        if (found) {
            if (!m_priceRows.contains(child))
                m_priceRows << child;
            // Without a floor area there is no index.
            values.insert(child, match->floorarea != 0.0 ? sum / match->floorarea : qQNaN());
        }
        path.insert(child);
        walk(match, column, child, path);
        path.remove(child);
    }
}

bool KCompareExcelDatasource::holdsData(KMatchResult *match, const QString &code) const
{
    if (code.isEmpty())
        return false;
    const int scheme = match->bqEstiStyle;
    for (const KMatchResultChildRecord *record : qAsConst(match->results)) {
        if (!record || record->modeltype != 1)
            continue;
        const QString standardCode = model()->getStdCodeByCode(record->pbselementcode, scheme);
        if (!hasParent(standardCode, code))
            continue;
        const QString name = model()->getStandElementName(record->pbselementname, 1, scheme);
        // The standard code is longer than the code, so this ends.
        return model()->hasChild(name) ? holdsData(match, standardCode) : true;
    }
    return false;
}

double KCompareExcelDatasource::sumUnder(KMatchResult *match, const QString &code, bool *found,
                                         QHash<QString, QPair<double, bool>> &cache) const
{
    const auto cached = cache.constFind(code);
    if (cached != cache.cend()) {
        *found = cached->second;
        return cached->first;
    }
    const int scheme = match->bqEstiStyle;
    double sum = 0.0;
    bool any = false;
    for (const KMatchResultChildRecord *record : qAsConst(match->results)) {
        if (!record || record->modeltype != 1)
            continue;
        const QString name = model()->getStandElementName(record->pbselementname, 1, scheme);
        const QString nameCode = model()->getElementCode(name);
        if (name.isEmpty() || nameCode.isEmpty())
            continue;
        const bool children = model()->hasChild(name);
        if (hasParent(nameCode, code)) {
            if (!children) {
                sum = figureSum(sum, record->measurevalue);
                any = true;
            } else {
                bool below = false;
                // The element code is one group longer than the code, so this ends.
                sum = figureSum(sum, sumUnder(match, nameCode, &below, cache));
                any = true;
            }
        } else if (nameCode == code && !children) {
            sum = figureSum(sum, record->measurevalue);
            any = true;
        }
    }
    cache.insert(code, qMakePair(sum, any));
    *found = any;
    return sum;
}
