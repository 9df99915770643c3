#include "compare/kcompareexceldatasource.h"

#include "compare/kcomparemodelmanager.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include "kxlsxbook.h"

#include <cmath>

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

QString fixed(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    return QString::number(value, 'f', 2);
}

} // namespace

KCompareExcelDatasource::KCompareExcelDatasource(const QString &windowId)
{
    if (g_pMapCompareThreadData)
        m_pFileTable = g_pMapCompareThreadData->value(windowId, nullptr);
}

KCompareExcelDatasource::~KCompareExcelDatasource() = default;

KMatchResult *KCompareExcelDatasource::matchOfColumn(int column) const
{
    if (!m_pFileTable || column < 0 || column >= m_lstColumns.size())
        return nullptr;
    KThreadData *data = m_pFileTable->value(m_lstColumns.at(column), nullptr);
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
    m_strNameBase.clear();
    m_lstColumns.clear();
    m_lstPriceRows.clear();
    m_lstQuantityRows.clear();
    m_lstTradeList.clear();
    m_lstQuantityTrades.clear();
    m_mapPriceValues.clear();
    m_mapQuantityValues.clear();
    m_mapUnits.clear();

    m_lstTradeList = model()->getTradeList();
    m_lstPriceRows << QString::fromUtf8(kWhole);
    const QHash<QString, KThreadData *> files = m_pFileTable->snapshot();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        KMatchResult *match = it.value() ? it.value()->matchResult : nullptr;
        if (!match || match->results.isEmpty())
            continue;
        m_strNameBase = match->name;
        const int k = m_lstColumns.size();
        m_lstColumns << it.key();
        m_mapPriceValues[k].insert(QString::fromUtf8(kWhole), match->unitprice);
        QSet<QString> path{QString::fromUtf8(kRoot)};
        walk(match, k, QString::fromUtf8(kRoot), path);

        const int scheme = match->bqEstiStyle;
        QMap<QString, double> &quantities = m_mapQuantityValues[k];
        for (const KMatchResultChildRecord *record : qAsConst(match->results)) {
            if (!record || record->modeltype != 2)
                continue;
            const QString trade = model()->getTradeName(record->pbselementname, 2, scheme);
            if (trade.isEmpty())
                continue;
            if (!m_lstQuantityTrades.contains(trade))
                m_lstQuantityTrades << trade;
            if (!quantities.contains(trade))
                quantities.insert(trade, record->unitindex);
            const QString standard = model()->getStandElementName(record->pbselementname, 2, scheme);
            const int codeLength = record->pbselementcode.size();
            if (standard.isEmpty() || codeLength == 3 || codeLength == 9)
                continue;
            if (!m_lstQuantityRows.contains(standard))
                m_lstQuantityRows << standard;
            if (!m_mapUnits.contains(standard))
                m_mapUnits.insert(standard, record->unit);
            if (!quantities.contains(standard))
                quantities.insert(standard, record->unitindex);
        }
    }
    m_lstPriceRows = sortedByOrder(m_lstPriceRows, 1);

    const QStringList trades = sortedByOrder(m_lstQuantityTrades, 2);
    const QStringList elements = sortedByOrder(m_lstQuantityRows, 2);
    m_lstQuantityTrades = trades;
    m_lstQuantityRows.clear();
    for (const QString &trade : trades) {
        m_lstQuantityRows << trade;
        for (const QString &element : elements)
            if (model()->getTradeNameByStdName(element, 2) == trade)
                m_lstQuantityRows << element;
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
    QMap<QString, double> &values = m_mapPriceValues[column];
    for (const QString &child : qAsConst(children)) {
        // A model that makes a title its own descendant would never end.
        if (path.contains(child))
            continue;
        bool found = false;
        QHash<QString, QPair<double, bool>> cache;
        const double sum = sumUnder(match, model()->getElementCode(child), &found, cache);
        if (found) {
            if (!m_lstPriceRows.contains(child))
                m_lstPriceRows << child;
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
                sum += record->measurevalue;
                any = true;
            } else {
                bool below = false;
                // The element code is one group longer than the code, so this ends.
                sum += sumUnder(match, nameCode, &below, cache);
                any = true;
            }
        } else if (nameCode == code && !children) {
            sum += record->measurevalue;
            any = true;
        }
    }
    cache.insert(code, qMakePair(sum, any));
    *found = any;
    return sum;
}

QString KCompareExcelDatasource::getExcelName()
{
    return m_strNameBase + QStringLiteral("对比结果");
}

int KCompareExcelDatasource::sheetCount()
{
    return 2;
}

QString KCompareExcelDatasource::sheetName(int sheet)
{
    if (sheet == 0)
        return QStringLiteral("价指标");
    if (sheet == 1)
        return QStringLiteral("量指标");
    return QString();
}

int KCompareExcelDatasource::colCount(int)
{
    return m_lstColumns.size() + 1;
}

int KCompareExcelDatasource::rowCount(int sheet)
{
    return (sheet == 0 ? m_lstPriceRows.size() : m_lstQuantityRows.size()) + 1;
}

int KCompareExcelDatasource::rowHeight(int, int row)
{
    return row == 0 ? 45 : 23;
}

int KCompareExcelDatasource::colWidth(int sheet, int col)
{
    if (col == 0) {
        int longest = 20;
        for (const QString &title : sheet == 0 ? m_lstPriceRows : m_lstQuantityRows)
            longest = qMax(longest, title.size());
        return longest + 10;
    }
    if (col <= m_lstColumns.size()) {
        KMatchResult *match = matchOfColumn(col - 1);
        return (match ? match->name.size() : 0) + 20;
    }
    return 0;
}

QString KCompareExcelDatasource::getCellData(int sheet, int row, int col)
{
    const QString none = QStringLiteral("-");
    if (sheet != 0 && sheet != 1)
        return none;
    if (row == 0) {
        if (col == 0)
            return QStringLiteral("            工程名称\r\n指标项");
        KMatchResult *match = matchOfColumn(col - 1);
        return col <= m_lstColumns.size() && match ? match->name : none;
    }
    const QStringList &rows = sheet == 0 ? m_lstPriceRows : m_lstQuantityRows;
    if (row > rows.size() || col < 0 || col > m_lstColumns.size())
        return none;
    const QString title = rows.at(row - 1);
    if (col == 0) {
        if (sheet == 1 && m_mapUnits.contains(title))
            return title + QLatin1Char('(') + m_mapUnits.value(title) + QLatin1Char(')');
        return title;
    }
    if (sheet == 1 && m_lstQuantityTrades.contains(title))
        return QString();
    const QMap<QString, double> values = (sheet == 0 ? m_mapPriceValues : m_mapQuantityValues).value(col - 1);
    const auto value = values.constFind(title);
    return value == values.cend() ? none : fixed(value.value());
}

bool KCompareExcelDatasource::cellNumber(int sheet, int row, int col, double *value)
{
    if ((sheet != 0 && sheet != 1) || row < 1 || col < 1 || col > m_lstColumns.size())
        return false;
    const QStringList &rows = sheet == 0 ? m_lstPriceRows : m_lstQuantityRows;
    if (row > rows.size())
        return false;
    const QString title = rows.at(row - 1);
    if (sheet == 1 && m_lstQuantityTrades.contains(title))
        return false;
    const QMap<int, QMap<QString, double>> &columns = sheet == 0 ? m_mapPriceValues : m_mapQuantityValues;
    const auto column = columns.constFind(col - 1);
    if (column == columns.cend())
        return false;
    const auto found = column->constFind(title);
    // A value that is not finite stays the text "-".
    if (found == column->cend() || !std::isfinite(found.value()))
        return false;
    *value = found.value();
    return true;
}

void KCompareExcelDatasource::cellFormat(KXlsxFormat *format, KXlsxFont *font, int sheet, int row, int col)
{
    QString title;
    const QStringList &rows = sheet == 0 ? m_lstPriceRows : m_lstQuantityRows;
    if (row >= 1 && row <= rows.size())
        title = rows.at(row - 1);
    int colour = 9;
    int indent = 1;
    if (row == 0) {
        colour = 50;
    } else if (sheet == 0) {
        if (m_lstTradeList.contains(title)) {
            colour = 22;
            indent = 1;
        } else if (title == QString::fromUtf8(kWhole)) {
            colour = 26;
            indent = 0;
        } else {
            indent = 2;
        }
    } else if (sheet == 1) {
        colour = m_lstQuantityTrades.contains(title) ? 22 : 9;
        indent = model()->isTrade(title) ? 0 : 1;
    }
    format->setAlignH(KXlsxFormat::AlignCenter);
    format->setAlignV(KXlsxFormat::VAlignCenter);
    format->setSolidFill(colour);
    format->setThinBorder();
    format->setFont(font);
    if (row == 0) {
        font->setBold();
        if (col == 0) {
            format->setThinDiagonalDown();
            format->setWrap();
        }
    } else if (col == 0) {
        format->setAlignH(KXlsxFormat::AlignLeft);
        format->setAlignV(KXlsxFormat::VAlignCenter);
        format->setIndent(indent);
    } else if (double value = 0; cellNumber(sheet, row, col, &value)) {
        // The two decimals the cell's text shows.
        format->setNumberFormat(QStringLiteral("0.00"));
    }
}
