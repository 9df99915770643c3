#include "compare/kcompareworkbooksource.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kmatchresult.h"

#include "kxlsxbook.h"
#include "kvncommon/kvnfiguretext.h"

#include <cmath>

namespace {

// A figure shows two decimals, as text and as a number cell alike.
constexpr int kDecimals = 2;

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

void KCompareWorkbookSource::clearWorkbook()
{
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
