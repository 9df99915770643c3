/*
 * Declares the adapters through which grid commands reach Qt tables. KATQTableViewAdapter
 * implements the grid primitives; KATQTableWidgetAdapter replaces only the read-only test, and
 * KATQGridLayoutAdapter only the two layout item clicks, so a change to a table view primitive
 * reaches all three classes. Cells are addressed column first, then row. The public point methods
 * return global screen positions, while the protected helpers deal in the view and its model
 * indexes.
 */
#pragma once
// The grid primitives over Qt table views, table widgets and the cells of grid layouts.
#include "katgridadapter.h"

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QPoint>

class QTableView;

class KATQTableViewAdapter : public KATVirtualGridAdapter {
    Q_OBJECT
public:
    // Q_INVOKABLE records the constructor in the meta-object, so QMetaObject::newInstance can
    // create the adapter from its class description alone.
    Q_INVOKABLE explicit KATQTableViewAdapter(QObject *pControl) : KATVirtualGridAdapter(pControl) {}
    // Describes the interface offered, not the adapter class itself. Code such as
    // KATTaskCenter::windowInfo walks this description's base classes to learn what an adapter can
    // do; the two derived adapters inherit the answer.
    QMetaObject interfaceMetaObject() const override { return IGrid::staticMetaObject; }

    using KATVirtualGridAdapter::selectRow;
    using KATVirtualGridAdapter::selectRows;

    int rowCount() override;
    int columnCount() override;
    int headerRowCount() override;
    int headerColumnCount() override;
    bool isColumnHeaderShown(int headerRow) override;
    bool isRowHeaderShown(int headerColumn) override;
    QString columnHeaderText(int column, int headerRow) override;
    QString rowHeaderText(int headerColumn, int row) override;
    int logicalIndex(int position, int orientation) override;
    // An override hides the base class's other overloads of the same name, which is why the using
    // declarations above name selectRow and selectRows.
    void selectRow(int row) override;
    void selectRows(int firstRow, int lastRow, bool newSelection) override;
    void selectHeaderRow(int headerRow) override;
    bool isCellReadOnly(int column, int row) override;
    int currentColumn() override;
    int currentRow() override;
    void setCurrentCell(int column, int row) override;
    void selectCellRegion(int column1, int row1, int column2, int row2) override;
    QString cellData(int column, int row, int role) override;
    QString cellText(int column, int row) override;
    void setCellText(int column, int row, QString value) override;
    void clickCorner(int headerColumn, int headerRow) override;
    void clickHeaderCell(int column, int row, int orientation, bool rightButton) override;
    void clickCellAt(int column, int row, int xPercent, int yPercent, bool rightButton) override;
    void doubleClickCorner(int headerColumn, int headerRow) override;
    void doubleClickHeaderCell(int column, int row, int orientation) override;
    void doubleClickCellAt(int column, int row, int xPercent, int yPercent) override;
    void doubleClickRowHeader(int row) override;
    void clickCellButton(int column, int row) override;
    bool isColumnShown(int position) override;
    bool isRowShown(int position) override;
    QString cellDropdownList(int column, int row) override;
    QString cellAttribute(int column, int row, QString attribute) override;
    void setRowExpanded(int row, bool expanded) override;
    int rowLevel(int row) override;
    bool isRowExpanded(int row) override;
    void clickLayoutItemAt(int column, int row) override;
    void clickLayoutItemMagnifierButton(int column, int row) override;

    // Global screen points.
    QPoint cellPoint(int column, int row, int xPercent, int yPercent);
    QPoint cornerPoint();
    QPoint headerSectionPoint(int section, int orientation);

Q_SIGNALS:
    // Takes the same parameters as QAbstractItemDelegate::closeEditor, as commitDataSignal does
    // with commitData, so signals and delegate slots fit together without conversion.
    void closeEditorSignal(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    void commitDataSignal(QWidget *editor);

protected:
    // The driven view; a driven object that is no table view refuses the command.
    QTableView *view();
    QModelIndex rootIndex();
    // A QModelIndex holds only until the model changes; fetch it again for each step rather than
    // keeping it across an edit.
    QModelIndex cellIndex(int column, int row);
    void scrollHeaderSectionIntoView(int section, int orientation);
    void openCellEditor(int column, int row);
    void commitEditor(QWidget *editor);
    int firstShownSection();
};

class KATQTableWidgetAdapter : public KATQTableViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTableWidgetAdapter(QObject *pControl) : KATQTableViewAdapter(pControl) {}
    bool isCellReadOnly(int column, int row) override;
};

// Inherits every table view primitive, but those that go through view() refuse when the driven
// object is no table view.
class KATQGridLayoutAdapter : public KATQTableViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQGridLayoutAdapter(QObject *pControl) : KATQTableViewAdapter(pControl) {}
    void clickLayoutItemAt(int column, int row) override;
    void clickLayoutItemMagnifierButton(int column, int row) override;

private:
    // The cell rectangle of a 1-based cell, after the bounds check.
    QRect layoutCell(int column, int row);
};
