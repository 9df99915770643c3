#pragma once
// A grid of texts behind the table commands, with hidden and moved sections and one header row
// and column; every primitive that selects, clicks or writes is logged.
#include "katgridadapter.h"
#include "kattestapp.h"

#include <QSet>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <memory>

namespace katfake {

inline QWidget *makeSurface()
{
    kattest::initApplication();
    return new QWidget;
}

class FakeGrid : public KATVirtualGridAdapter {
public:
    FakeGrid() : FakeGrid(makeSurface()) {}
    // Over a plain object, for callers without a GUI application; only rightClick needs a widget.
    struct NoWidget {};
    explicit FakeGrid(NoWidget) : FakeGrid(new QObject) {}
    QMetaObject interfaceMetaObject() const override { return IGrid::staticMetaObject; }
    using KATVirtualGridAdapter::selectRow;
    using KATVirtualGridAdapter::selectRows;

    QStringList captions;
    QStringList rowHeaders;
    QVector<QStringList> cells;
    QSet<int> hiddenColumns; // logical
    QSet<int> hiddenRows;    // logical
    QVector<int> columnOrder; // logical index per position; empty for identity
    QVector<int> rowOrder;
    int headerRows = 1;
    int headerColumns = 1;
    QPair<int, int> current{-1, -1};
    QStringList log;

    // The calls that select, click or write, in order.
    QStringList actions() const { return log; }

    int rowCount() override { return cells.size(); }
    int columnCount() override { return captions.size(); }
    int headerRowCount() override { return headerRows; }
    int headerColumnCount() override { return headerColumns; }
    bool isColumnHeaderShown(int) override { return headerRows > 0; }
    bool isRowHeaderShown(int) override { return headerColumns > 0; }
    QString columnHeaderText(int column, int headerRow) override
    {
        return headerRow == 0 && column >= 0 && column < captions.size() ? captions.at(column) : QString();
    }
    QString rowHeaderText(int, int row) override { return row >= 0 && row < rowHeaders.size() ? rowHeaders.at(row) : QString(); }
    int logicalIndex(int position, int orientation) override
    {
        const QVector<int> &order = orientation == 1 ? columnOrder : rowOrder;
        return position >= 0 && position < order.size() ? order.at(position) : position;
    }
    void selectRow(int row) override { record(QStringLiteral("selectRow(%1)").arg(row)); }
    void selectRows(int first, int last, bool replace) override
    {
        record(QStringLiteral("selectRows(%1,%2,%3)").arg(first).arg(last).arg(int(replace)));
    }
    void selectHeaderRow(int headerRow) override { record(QStringLiteral("selectHeaderRow(%1)").arg(headerRow)); }
    bool isCellReadOnly(int, int) override { return false; }
    int currentColumn() override { return current.first; }
    int currentRow() override { return current.second; }
    void setCurrentCell(int column, int row) override { record(QStringLiteral("setCurrentCell(%1,%2)").arg(column).arg(row)); }
    void selectCellRegion(int c1, int r1, int c2, int r2) override
    {
        record(QStringLiteral("selectCellRegion(%1,%2,%3,%4)").arg(c1).arg(r1).arg(c2).arg(r2));
    }
    QString cellData(int, int, int) override { return QString(); }
    QString cellText(int column, int row) override
    {
        if (row < 0 || row >= cells.size() || column < 0 || column >= cells.at(row).size())
            return QString();
        return cells.at(row).at(column);
    }
    void setCellText(int column, int row, QString text) override
    {
        record(QStringLiteral("setCellText(%1,%2,%3)").arg(column).arg(row).arg(text));
    }
    void clickCorner(int hc, int hr) override { record(QStringLiteral("clickCorner(%1,%2)").arg(hc).arg(hr)); }
    void clickHeaderCell(int column, int row, int orientation, bool right) override
    {
        record(QStringLiteral("clickHeaderCell(%1,%2,%3,%4)").arg(column).arg(row).arg(orientation).arg(int(right)));
    }
    void clickCellAt(int column, int row, int x, int y, bool right) override
    {
        record(QStringLiteral("clickCellAt(%1,%2,%3,%4,%5)").arg(column).arg(row).arg(x).arg(y).arg(int(right)));
    }
    void doubleClickCorner(int hc, int hr) override { record(QStringLiteral("doubleClickCorner(%1,%2)").arg(hc).arg(hr)); }
    void doubleClickHeaderCell(int column, int row, int orientation) override
    {
        record(QStringLiteral("doubleClickHeaderCell(%1,%2,%3)").arg(column).arg(row).arg(orientation));
    }
    void doubleClickCellAt(int column, int row, int x, int y) override
    {
        record(QStringLiteral("doubleClickCellAt(%1,%2,%3,%4)").arg(column).arg(row).arg(x).arg(y));
    }
    void doubleClickRowHeader(int row) override { record(QStringLiteral("doubleClickRowHeader(%1)").arg(row)); }
    void clickCellButton(int column, int row) override { record(QStringLiteral("clickCellButton(%1,%2)").arg(column).arg(row)); }
    bool isColumnShown(int position) override { return !hiddenColumns.contains(logicalIndex(position, 1)); }
    bool isRowShown(int position) override { return !hiddenRows.contains(logicalIndex(position, 2)); }
    QString cellDropdownList(int, int) override { return QString(); }
    QString cellAttribute(int, int, QString) override { return QString(); }
    void setRowExpanded(int row, bool expanded) override
    {
        record(QStringLiteral("setRowExpanded(%1,%2)").arg(row).arg(int(expanded)));
    }
    int rowLevel(int) override { return 0; }
    bool isRowExpanded(int) override { return false; }
    void clickLayoutItemAt(int column, int row) override { record(QStringLiteral("clickLayoutItem(%1,%2)").arg(column).arg(row)); }
    void clickLayoutItemMagnifierButton(int column, int row) override
    {
        record(QStringLiteral("clickLayoutItemMagnifierButton(%1,%2)").arg(column).arg(row));
    }

private:
    explicit FakeGrid(QObject *surface) : KATVirtualGridAdapter(surface), m_surface(surface)
    {
        if (auto *widget = qobject_cast<QWidget *>(surface))
            widget->setGeometry(0, 0, 80, 40);
    }
    void record(const QString &call) { log.append(call); }

    std::unique_ptr<QObject> m_surface;
};

} // namespace katfake
