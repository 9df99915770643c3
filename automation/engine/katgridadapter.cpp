#include "katgridadapter.h"

#include <vector>

#include "katexceptions.h"
#include "katsupport.h"

using namespace kat;

namespace {

bool newSelectionFlag(const QString &flag)
{
    if (flag.isEmpty())
        return false;
    return flag == QStringLiteral("真") || flag.startsWith(QLatin1Char('t')) || flag.startsWith(QLatin1Char('T'));
}

// Reads a client number; anything that does not convert (overflow included) reads as 0.
int numberOf(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

int KATVirtualGridAdapter::firstShownRow()
{
    const int n = rowCount();
    for (int p = 0; p < n; ++p)
        if (isRowShown(p))
            return p;
    return n;
}

int KATVirtualGridAdapter::firstShownColumn()
{
    const int n = columnCount();
    for (int p = 0; p < n; ++p)
        if (isColumnShown(p))
            return p;
    return kGridNotFound;
}

int KATVirtualGridAdapter::rowNumberOf(int position)
{
    const int first = firstShownRow();
    if (position < first)
        return position;
    int number = 1;
    for (int p = first; p < position; ++p)
        if (isRowShown(p))
            ++number;
    return number;
}

int KATVirtualGridAdapter::columnNumberOf(int position)
{
    const int first = firstShownColumn();
    if (position < first)
        return position;
    int number = 1;
    for (int p = first; p < position; ++p)
        if (isColumnShown(p))
            ++number;
    return number;
}

int KATVirtualGridAdapter::rowOfNumber(int number)
{
    if (number > 0) {
        int count = 0;
        const int n = rowCount();
        for (int p = firstShownRow(); p < n; ++p) {
            if (isRowShown(p) && ++count == number)
                return p;
        }
        return kGridNotFound;
    }
    const int headers = headerRowCount();
    if (qint64(headers) < 1 - qint64(number))
        return kGridNotFound;
    int count = 0;
    for (int h = headers - 1; h >= 0; --h) {
        if (isColumnHeaderShown(h) && ++count == 1 - number)
            return -(h + 1);
    }
    return kGridNotFound;
}

int KATVirtualGridAdapter::columnOfNumber(int number)
{
    if (number == kGridRowHeader)
        return kGridRowHeader;
    if (number > 0) {
        int count = 0;
        const int n = columnCount();
        for (int p = 0; p < n; ++p) {
            if (isColumnShown(p) && ++count == number)
                return p;
        }
        return kGridNotFound;
    }
    const int headers = headerColumnCount();
    if (qint64(headers) < 1 - qint64(number))
        return kGridNotFound;
    int count = 0;
    for (int h = headers - 1; h >= 0; --h) {
        if (isRowHeaderShown(h) && ++count == 1 - number)
            return -(h + 1);
    }
    return kGridNotFound;
}

int KATVirtualGridAdapter::columnOfCaption(const QString &name)
{
    const int n = columnCount();
    for (int c = 0; c < n; ++c) {
        if (isColumnShown(c) && textMatches(columnHeaderText(logicalIndex(c, 1), 0), name, m_partMatch))
            return c;
    }
    return kGridNotFound;
}

int KATVirtualGridAdapter::columnOfName(const QString &text)
{
    if (text.isEmpty() || text == QStringLiteral("^$"))
        return kGridRowHeader;
    return columnOfCaption(text);
}

QString KATVirtualGridAdapter::columnName(int position)
{
    const int headers = headerRowCount();
    for (int h = 0; h < headers; ++h) {
        const QString text = columnHeaderText(logicalIndex(position, 1), h);
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("Col:%1").arg(columnNumberOf(position));
}

QList<int> KATVirtualGridAdapter::findRowsByExpression(const QString &expression, int column, bool firstOnly)
{
    QList<int> rows;
    QString text = expression;
    removeSpaces(text);
    const QStringList parts = text.split(QLatin1Char('='), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return rows;
    const bool hasCaption = parts.size() >= 2;
    const QString wanted = hasCaption ? parts.at(1) : parts.at(0);
    if (column == kGridNoColumn)
        column = hasCaption ? columnOfCaption(parts.at(0)) : kGridNotFound;
    const int columns = columnCount();
    int firstColumn = column;
    int lastColumn = column;
    if (column == kGridNotFound || column < 0) {
        firstColumn = firstShownColumn();
        lastColumn = columns - 1;
        if (firstColumn == kGridNotFound)
            return rows;
    }
    const int n = rowCount();
    for (int r = firstShownRow(); r < n; ++r) {
        if (!isRowShown(r))
            continue;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            QString cell = cellText(logicalIndex(c, 1), logicalIndex(r, 2));
            removeSpaces(cell);
            cell.remove(QChar(0x7f));
            if (isColumnShown(c) && textMatches(cell, wanted, m_partMatch)) {
                rows.append(r);
                if (firstOnly)
                    return rows;
                break;
            }
        }
    }
    return rows;
}

void KATVirtualGridAdapter::resolveCell(const QString &columnText, const QString &rowText, int &column, int &row,
                                        bool failWhenMissing)
{
    const bool rowIsNumber = isNumberText(rowText);
    if (rowText != kNotNeedFind) {
        if (rowIsNumber) {
            row = rowOfNumber(numberOf(rowText));
        } else {
            const QList<int> rows = findRowsByExpression(rowText, kGridNoColumn, true);
            row = rows.isEmpty() ? kGridNotFound : rows.first();
        }
        if (row == kGridNotFound && failWhenMissing)
            throwAdapterException(QStringLiteral("Can not find row: ") + rowText);
    }
    if (columnText == kNotNeedFind)
        return;
    if (columnText.trimmed().isEmpty()) {
        if (rowIsNumber && rowText != kNotNeedFind && failWhenMissing)
            throwAdapterException(QStringLiteral("Can not find col id"));
    } else if (isNumberText(columnText)) {
        column = columnOfNumber(numberOf(columnText));
    } else {
        column = columnOfName(columnText);
    }
    if (column == kGridNotFound && failWhenMissing)
        throwAdapterException(QStringLiteral("Can not find col: ") + columnText);
}

void KATVirtualGridAdapter::rightClick()
{
    const int row = currentRow();
    const int column = currentColumn();
    if (row >= 0 && column >= 0)
        clickCellAt(column, row, 65, 65, true);
    else
        IControl::rightClick();
}

int KATVirtualGridAdapter::getColCount()
{
    const int n = columnCount();
    int shown = 0;
    for (int p = 0; p < n; ++p)
        shown += isColumnShown(p) ? 1 : 0;
    return shown;
}

int KATVirtualGridAdapter::getRowCount()
{
    const int n = rowCount();
    int shown = 0;
    for (int p = 0; p < n; ++p)
        shown += isRowShown(p) ? 1 : 0;
    return shown;
}

void KATVirtualGridAdapter::selectRows(QString strAStartRow, QString strAEndRow, QString strANewFlag)
{
    const bool newSelection = newSelectionFlag(strANewFlag);
    int column = kGridNotFound, start = kGridNotFound, end = kGridNotFound;
    resolveCell(kNotNeedFind, strAStartRow, column, start, true);
    resolveCell(kNotNeedFind, strAEndRow, column, end, true);
    selectRows(start < 0 ? 0 : start, end, newSelection);
}

void KATVirtualGridAdapter::selectRow(QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(kNotNeedFind, strARow, column, row, true);
    // One past the last row is no row.
    if (row >= 0 && row < rowCount()) {
        selectRow(logicalIndex(row, 2));
        return;
    }
    if (row < 0 && row != kGridNotFound && ~row < headerRowCount()) {
        selectHeaderRow(~row);
        return;
    }
    throwAdapterException(QStringLiteral("超出了行数的范围"));
}

void KATVirtualGridAdapter::dblClickRow(QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(kNotNeedFind, strARow, column, row, true);
    doubleClickRowHeader(mapRow(row));
}

void KATVirtualGridAdapter::clickButton(QString strACol, QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(strACol, strARow, column, row, true);
    clickCellButton(mapColumn(column), mapRow(row));
}

void KATVirtualGridAdapter::selectCell(QString strACol, QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(strACol, strARow, column, row, true);
    setCurrentCell(mapColumn(column), mapRow(row));
}

void KATVirtualGridAdapter::clickCell(QString strACol, QString strARow, int x, int y)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(strACol, strARow, column, row, true);
    if (column < 0 && row < 0)
        clickCorner(~column, ~row);
    else if (column < 0)
        clickHeaderCell(~column, mapRow(row), 2, false);
    else if (row < 0)
        clickHeaderCell(mapColumn(column), ~row, 1, false);
    else
        clickCellAt(mapColumn(column), mapRow(row), x, y, false);
}

void KATVirtualGridAdapter::dbclickCell(QString strACol, QString strARow, int x, int y)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(strACol, strARow, column, row, true);
    if (column < 0 && row < 0)
        doubleClickCorner(~column, ~row);
    else if (column < 0)
        doubleClickHeaderCell(~column, mapRow(row), 2);
    else if (row < 0)
        doubleClickHeaderCell(mapColumn(column), ~row, 1);
    else
        doubleClickCellAt(mapColumn(column), mapRow(row), x, y);
}

QString KATVirtualGridAdapter::getCellValue(QString strACol, QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(strACol, strARow, column, row, true);
    return cellText(mapColumn(column), mapRow(row));
}

bool KATVirtualGridAdapter::getCellReadonly(QString strACol, QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(strACol, strARow, column, row, true);
    return isCellReadOnly(mapColumn(column), mapRow(row));
}

QString KATVirtualGridAdapter::getCellValues(QString strAStartCol, QString strAEndCol, QString strAStartRow,
                                             QString strAEndRow)
{
    int c1 = kGridNotFound, r1 = kGridNotFound, c2 = kGridNotFound, r2 = kGridNotFound;
    if (strAStartRow.isEmpty() && strAEndRow.isEmpty()) {
        resolveCell(strAStartCol, QStringLiteral("0"), c1, r1, true);
        resolveCell(strAEndCol, QString::number(getRowCount()), c2, r2, true);
    } else {
        resolveCell(strAStartCol, strAStartRow, c1, r1, true);
        resolveCell(strAEndCol, strAEndRow, c2, r2, true);
        if (r1 > r2)
            throwAdapterException(QStringLiteral("You should input EndRow >= StratRow"));
    }
    if (c2 < c1 && c2 > 0)
        throwAdapterException(QStringLiteral("请将EndCol设置比StratCol大"));

    QMap<QString, QStringList> map;
    if (r1 == r2 && r1 < 0) {
        for (int c = c1; c <= c2; ++c)
            if (isColumnHeaderShown(c))
                map.insert(columnName(c), QStringList{QString()});
        return yamlMapText(map);
    }
    if (c1 < 0) {
        const int lastHeader = c2 < 0 ? ~c2 : headerColumnCount() - 1;
        for (int h = ~c1; h <= lastHeader; ++h) {
            if (!isRowHeaderShown(h))
                continue;
            QStringList values;
            for (int j = r1; j <= r2; ++j)
                if (isRowShown(j))
                    values.append(rowHeaderText(h, logicalIndex(j, 2)));
            map.insert(QString(), values);
        }
    }
    if (c2 >= 0) {
        // Which rows show, and where, is the same for every column: asked once per row.
        std::vector<int> rows;
        bool rowsKnown = false;
        for (int c = qMax(c1, 0); c <= c2; ++c) {
            if (!isColumnShown(c))
                continue;
            if (!rowsKnown) {
                for (int j = qMax(r1, 0); j <= r2; ++j)
                    if (isRowShown(j))
                        rows.push_back(logicalIndex(j, 2));
                rowsKnown = true;
            }
            const int logicalColumn = logicalIndex(c, 1);
            QStringList values;
            values.reserve(int(rows.size()));
            for (int row : rows)
                values.append(cellText(logicalColumn, row));
            map.insert(columnName(c), values);
        }
    }
    return yamlMapText(map);
}

QString KATVirtualGridAdapter::getCellAllValue()
{
    int shownHeaders = 0;
    const int headers = headerColumnCount();
    for (int h = 0; h < headers; ++h)
        shownHeaders += isRowHeaderShown(h) ? 1 : 0;
    const int d = 1 - shownHeaders;
    const int n = getRowCount();
    return getCellValues(QString::number(d), QString::number(getColCount()), QString::number(n >= 1 ? 1 : 0),
                         QString::number(n));
}

void KATVirtualGridAdapter::setCellValue(QString strACol, QString strARow, QString strAValue)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(strACol, strARow, column, row, true);
    setCellText(mapColumn(column), mapRow(row), strAValue);
}

int KATVirtualGridAdapter::getCurrow() { return rowNumberOf(logicalIndex(currentRow(), 2)); }

int KATVirtualGridAdapter::getCurcol() { return columnNumberOf(logicalIndex(currentColumn(), 1)); }

QString KATVirtualGridAdapter::getCellDropdownList(QString strACol, QString strARow)
{
    int column = 0, row = 0;
    resolveCell(strACol, strARow, column, row, true);
    return cellDropdownList(mapColumn(column), mapRow(row));
}

QString KATVirtualGridAdapter::getRows(QString strExpr)
{
    const int eq = strExpr.indexOf(QLatin1Char('='));
    if (strExpr.isEmpty() || eq <= 0 || eq == strExpr.size() - 1)
        throwAdapterException(QStringLiteral("KAT: Please use 'ColumnName'='CellText'"));
    const QString columnText = strExpr.left(eq).trimmed();
    const QString wanted = strExpr.mid(eq + 1).trimmed();
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(columnText, kNotNeedFind, column, row, true);
    const int logicalColumn = mapColumn(column);
    QStringList numbers;
    int skipped = 0;
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        if (!isRowShown(i)) {
            ++skipped;
            continue;
        }
        // Positions are mapped so that moved rows are read where the user sees them.
        if (textMatches(cellText(logicalColumn, logicalIndex(i, 2)), wanted, m_partMatch))
            numbers.append(QString::number(i - skipped + 1));
    }
    return yamlListText(numbers);
}

int KATVirtualGridAdapter::getRowbyNo(QString strANo)
{
    const int n = rowCount();
    for (int i = firstShownRow(); i < n; ++i) {
        if (isRowShown(i) && textMatches(rowHeaderText(0, logicalIndex(i, 2)), strANo, m_partMatch))
            return rowNumberOf(i);
    }
    throwAdapterException(QStringLiteral("没有找到行号") + strANo);
}

QString KATVirtualGridAdapter::findCell(QString strACell)
{
    const int rows = rowCount();
    const int columns = columnCount();
    const int firstColumn = firstShownColumn();
    if (firstColumn == kGridNotFound)
        return QString();
    for (int r = firstShownRow(); r < rows; ++r) {
        if (!isRowShown(r))
            continue;
        const int logicalRow = logicalIndex(r, 2);
        for (int c = firstColumn; c < columns; ++c) {
            if (isColumnShown(c) && textMatches(cellText(logicalIndex(c, 1), logicalRow), strACell, m_partMatch))
                return QString::number(rowNumberOf(r)) + QLatin1Char(':') + QString::number(columnNumberOf(c));
        }
    }
    return QString();
}

bool KATVirtualGridAdapter::existCell(QString strACol, QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    try {
        resolveCell(strACol, strARow, column, row, false);
    } catch (const EKATException &) {
        popLastErrorMessage();
        return false;
    }
    return column != kGridNotFound && row != kGridNotFound;
}

void KATVirtualGridAdapter::setRowExpand(QString strARow, bool bAValue)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(kNotNeedFind, strARow, column, row, true);
    setRowExpanded(mapRow(row), bAValue);
}

int KATVirtualGridAdapter::getRowLevel(QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(kNotNeedFind, strARow, column, row, true);
    return rowLevel(mapRow(row));
}

bool KATVirtualGridAdapter::getRowExpand(QString strARow)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(kNotNeedFind, strARow, column, row, true);
    return isRowExpanded(mapRow(row));
}

void KATVirtualGridAdapter::sendCellText(QString strACol, QString strARow, QString)
{
    int column = 0, row = 0;
    resolveCell(strACol, strARow, column, row, true);
}

void KATVirtualGridAdapter::setRowValue(QString strARow, QString strAValues, bool)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(kNotNeedFind, strARow, column, row, true);
    const QStringList parts = strAValues.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        if (pieces.size() < 2)
            continue;
        int partColumn = kGridNotFound, unused = kGridNotFound;
        resolveCell(pieces.at(0), kNotNeedFind, partColumn, unused, true);
        setCellText(mapColumn(partColumn), mapRow(row), pieces.at(1));
    }
}

QString KATVirtualGridAdapter::getCellValue(QString strACol, QString strARow, int nRole)
{
    int column = kGridNotFound, row = kGridNotFound;
    resolveCell(strACol, strARow, column, row, true);
    return cellData(mapColumn(column), mapRow(row), nRole);
}

void KATVirtualGridAdapter::selectRegion(QString strStartCol, QString strStartRow, QString strEndCol,
                                         QString strEndRow)
{
    int c1 = kGridNotFound, r1 = kGridNotFound, c2 = kGridNotFound, r2 = kGridNotFound;
    resolveCell(strStartCol, strStartRow, c1, r1, true);
    resolveCell(strEndCol, strEndRow, c2, r2, true);
    selectCellRegion(mapColumn(c1), mapRow(r1), mapColumn(c2), mapRow(r2));
}

void KATVirtualGridAdapter::clickLayoutItem(int col, int row) { clickLayoutItemAt(col, row); }

void KATVirtualGridAdapter::ClickLayoutItemMagnifierButton(int col, int row)
{
    clickLayoutItemMagnifierButton(col, row);
}

QString KATVirtualGridAdapter::getCellAttributes(QString strACol, QString strARow, QString attr)
{
    int column = 0, row = 0;
    resolveCell(strACol, strARow, column, row, true);
    return cellAttribute(mapColumn(column), mapRow(row), attr);
}
