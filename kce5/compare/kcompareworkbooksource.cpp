#include "compare/kcompareworkbooksource.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kmatchresult.h"

#include "kxlsxbook.h"
#include "kvncommon/kvnfiguretext.h"

#include <cmath>

namespace {

// A figure shows two decimals, as text and as a number cell alike.
constexpr int kDecimals = 2;
const char *const kRoot = "分部分项";
// Codes grow by three characters a level; no comparison model goes this deep, so a longer walk
// can only come from a broken one.
constexpr int kDeepest = 64;

KCompareModelManager *model()
{
    return KCompareModelManager::getInstance();
}

// Codes are built of three-character groups; a code shorter than a group has no parent.
QString withoutLastGroup(const QString &code)
{
    return code.size() < 3 ? QString() : code.left(code.size() - 3);
}

} // namespace

KCompareWorkbookSource::KCompareWorkbookSource(const char *wholeRow) : m_wholeRow(QString::fromUtf8(wholeRow)) {}

QString KCompareWorkbookSource::getExcelName()
{
    return m_nameBase + QStringLiteral("对比结果");
}

int KCompareWorkbookSource::sheetCount()
{
    return 2;
}

QString KCompareWorkbookSource::sheetName(int sheet)
{
    if (sheet == 0)
        return QStringLiteral("价指标");
    if (sheet == 1)
        return QStringLiteral("量指标");
    return QString();
}

int KCompareWorkbookSource::colCount(int)
{
    return m_columns.size() + 1;
}

int KCompareWorkbookSource::rowCount(int sheet)
{
    return (sheet == 0 ? m_priceRows.size() : m_quantityRows.size()) + 1;
}

int KCompareWorkbookSource::rowHeight(int, int row)
{
    return row == 0 ? 45 : 23;
}

int KCompareWorkbookSource::colWidth(int sheet, int col)
{
    if (col == 0) {
        int longest = 20;
        for (const QString &label : sheet == 0 ? m_priceRows : m_quantityRows)
            longest = qMax(longest, label.size());
        return longest + 10;
    }
    if (col <= m_columns.size()) {
        KMatchResult *match = matchOfColumn(col - 1);
        return (match ? match->name.size() : 0) + 20;
    }
    return 0;
}

QString KCompareWorkbookSource::rowLabel(int sheet, int row) const
{
    const QStringList &rows = sheet == 0 ? m_priceRows : m_quantityRows;
    return row >= 1 && row <= rows.size() ? rows.at(row - 1) : QString();
}

QString KCompareWorkbookSource::getCellData(int sheet, int row, int col)
{
    const QString none = QStringLiteral("-");
    if ((sheet != 0 && sheet != 1) || row < 0 || col < 0 || col > m_columns.size())
        return none;
    if (row == 0) {
        if (col == 0)
            return QStringLiteral("            工程名称\r\n指标项");
        KMatchResult *match = matchOfColumn(col - 1);
        return match ? match->name : none;
    }
    const QStringList &rows = sheet == 0 ? m_priceRows : m_quantityRows;
    if (row > rows.size())
        return none;
    const QString label = rows.at(row - 1);
    if (col == 0) {
        if (sheet == 1 && m_units.contains(label))
            return label + QLatin1Char('(') + m_units.value(label) + QLatin1Char(')');
        return label;
    }
    if (sheet == 1 && m_quantityTrades.contains(label))
        return QString();
    double value = 0;
    if (!figure(sheet, row, col, &value))
        return none;
    return figureText(value, kDecimals);
}

bool KCompareWorkbookSource::figure(int sheet, int row, int col, double *value) const
{
    if ((sheet != 0 && sheet != 1) || row < 1 || col < 1 || col > m_columns.size())
        return false;
    const QStringList &rows = sheet == 0 ? m_priceRows : m_quantityRows;
    if (row > rows.size())
        return false;
    const QString label = rows.at(row - 1);
    if (sheet == 1 && m_quantityTrades.contains(label))
        return false;
    const QHash<int, Values> &columns = sheet == 0 ? m_priceValues : m_quantityValues;
    const auto column = columns.constFind(col - 1);
    if (column == columns.cend())
        return false;
    const auto found = column->constFind(label);
    // A value that is not finite has no number to show: the cell stays the text "-".
    if (found == column->cend() || !std::isfinite(found.value()))
        return false;
    *value = found.value();
    return true;
}

bool KCompareWorkbookSource::cellNumber(int sheet, int row, int col, double *value)
{
    return figure(sheet, row, col, value);
}

int KCompareWorkbookSource::rowColor(int sheet, int row)
{
    if (row == 0)
        return 50;
    const QString label = rowLabel(sheet, row);
    if (sheet == 0) {
        if (m_trades.contains(label))
            return 22;
        return label == m_wholeRow ? 26 : 9;
    }
    if (sheet == 1)
        return m_quantityTrades.contains(label) ? 22 : 9;
    return 9;
}

int KCompareWorkbookSource::indentValue(int sheet, int row)
{
    if (row == 0)
        return 0;
    const QString label = rowLabel(sheet, row);
    if (sheet == 0) {
        if (m_trades.contains(label))
            return 1;
        return label == m_wholeRow ? 0 : 2;
    }
    if (sheet == 1)
        return KCompareModelManager::getInstance()->isTrade(label) ? 0 : 1;
    return 1;
}

void KCompareWorkbookSource::cellFormat(KXlsxFormat *format, KXlsxFont *font, int sheet, int row, int col)
{
    format->setAlignH(KXlsxFormat::AlignCenter);
    format->setAlignV(KXlsxFormat::VAlignCenter);
    format->setSolidFill(rowColor(sheet, row));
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
        format->setIndent(indentValue(sheet, row));
    } else if (double value = 0; figure(sheet, row, col, &value)) {
        // The two decimals the cell's text shows.
        format->setNumberFormat(QStringLiteral("0.00"));
    }
}

void KCompareWorkbookSource::startRows()
{
    clearWorkbook();
    m_trades = model()->getTradeList();
    m_priceRows << m_wholeRow;
}

void KCompareWorkbookSource::addProject(KMatchResult *match, const QString &key)
{
    m_nameBase = match->name;
    const int column = m_columns.size();
    m_columns << key;
    const int category = match->bqEstiStyle;
    Values &prices = m_priceValues[column];
    prices.insert(m_wholeRow, match->unitprice);
    m_path = {QString::fromUtf8(kRoot)};
    m_holdsData.clear();
    m_sums.clear();
    addChildren(QString::fromUtf8(kRoot), match->results, match->floorarea, category, prices);

    Values &quantities = m_quantityValues[column];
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
}

void KCompareWorkbookSource::orderRows()
{
    m_priceRows = inModelOrder(m_priceRows, 1);
    m_quantityTrades = inModelOrder(m_quantityTrades, 2);
    const QStringList elements = inModelOrder(m_quantityRows, 2);
    m_quantityRows.clear();
    for (const QString &trade : qAsConst(m_quantityTrades)) {
        m_quantityRows << trade;
        for (const QString &element : elements)
            if (model()->getTradeNameByStdName(element, 2) == trade && !m_quantityRows.contains(element))
                m_quantityRows << element;
    }
}

void KCompareWorkbookSource::addChildren(const QString &name, const Records &records, double floorArea, int category,
                                         Values &values)
{
    if (m_path.size() > kDeepest)
        return;
    for (const QString &child : childrenOf(name, records, category)) {
        // A name already on the way down would lead round the cycle for ever.
        if (m_path.contains(child))
            continue;
        bool found = false;
        const double sum = sumUnder(model()->getElementCode(child), records, category, found, 0);
        if (found) {
            if (!m_priceRows.contains(child))
                m_priceRows << child;
            // Without a floor area there is no index.
            values.insert(child, floorArea != 0.0 ? sum / floorArea : qQNaN());
        }
        m_path.insert(child);
        addChildren(child, records, floorArea, category, values);
        m_path.remove(child);
    }
}

QStringList KCompareWorkbookSource::childrenOf(const QString &name, const Records &records, int category)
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
            if (holdsData(tradeCode, records, category, 0) && withoutLastGroup(tradeCode) == parentCode)
                candidate = trade;
        }
        if (!candidate.isEmpty() && !children.contains(candidate))
            children << candidate;
    }
    return children;
}

bool KCompareWorkbookSource::holdsData(const QString &code, const Records &records, int category, int depth)
{
    if (code.isEmpty() || depth > kDeepest)
        return false;
    const auto known = m_holdsData.constFind(code);
    if (known != m_holdsData.cend())
        return known.value();
    bool answer = false;
    for (const KMatchResultChildRecord *record : records) {
        if (!record || record->modeltype != 1)
            continue;
        const QString standardCode = model()->getStdCodeByCode(record->pbselementcode, category);
        if (standardCode.size() < 3 || withoutLastGroup(standardCode) != code)
            continue;
        const QString standard = model()->getStandElementName(record->pbselementname, 1, category);
        answer = modelHasChild(standard) ? holdsData(standardCode, records, category, depth + 1) : true;
        break;
    }
    m_holdsData.insert(code, answer);
    return answer;
}

double KCompareWorkbookSource::sumUnder(const QString &code, const Records &records, int category, bool &found, int depth)
{
    const auto known = m_sums.constFind(code);
    if (known != m_sums.cend()) {
        found = known->second;
        return known->first;
    }
    found = false;
    FigureTotal total;
    if (depth <= kDeepest) {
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
    }
    const double sum = total.value();
    m_sums.insert(code, qMakePair(sum, found));
    return sum;
}

QStringList KCompareWorkbookSource::inModelOrder(QStringList names, int kind)
{
    QStringList sorted;
    while (!names.isEmpty()) {
        int best = 0;
        int bestOrder = model()->getOrder(names.at(0), kind);
        for (int i = 1; i < names.size(); ++i) {
            const int order = model()->getOrder(names.at(i), kind);
            // Among equal orders the name nearest the end goes first.
            if (order <= bestOrder) {
                best = i;
                bestOrder = order;
            }
        }
        sorted << names.takeAt(best);
    }
    return sorted;
}

bool KCompareWorkbookSource::modelHasChild(const QString &name)
{
    const auto known = m_modelHasChild.constFind(name);
    if (known != m_modelHasChild.cend())
        return known.value();
    const bool answer = model()->hasChild(name);
    m_modelHasChild.insert(name, answer);
    return answer;
}

void KCompareWorkbookSource::clearWorkbook()
{
    m_path.clear();
    m_holdsData.clear();
    m_sums.clear();
    m_modelHasChild.clear();
    m_nameBase.clear();
    m_columns.clear();
    m_priceRows.clear();
    m_quantityRows.clear();
    m_trades.clear();
    m_quantityTrades.clear();
    m_priceValues.clear();
    m_quantityValues.clear();
    m_units.clear();
}
