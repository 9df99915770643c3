/*
 * Exposes a KorvanTableView to automation in two ways: one adapter answers the IGrid calls on the
 * whole table, while two find adapters let the view and its single cells be searched for. The
 * view's find adapter hands out cell objects through makeCell(). Such a cell is a virtual control
 * known by its row and column, and it has a find adapter of its own that names it and lists its
 * children. Cell coordinates are plain ints throughout, passed column first except in the cell's
 * constructor.
 */
#pragma once
// The maker's table view: its grid primitives, its cells as virtual controls, and the comment
// frames and fold buttons that float over it.
#include "katfindadapters.h"
#include "katgridadapter.h"
#include "katvirtual.h"

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QPoint>

// A forward declaration is enough here because the class is used only as a pointer.
class KorvanTableView;

class KATKorvanTableViewAdapter : public KATVirtualGridAdapter {
    Q_OBJECT
public:
    // Q_INVOKABLE lets the adapter be built through QMetaObject::newInstance(); without it that
    // call returns null.
    Q_INVOKABLE explicit KATKorvanTableViewAdapter(QObject *pControl) : KATVirtualGridAdapter(pControl) {}
    // Answers with IGrid's meta-object instead of this class's own, so a lookup made through it
    // finds what IGrid declares and not the extra members below.
    QMetaObject interfaceMetaObject() const override { return IGrid::staticMetaObject; }

    using KATVirtualGridAdapter::selectRow;
    using KATVirtualGridAdapter::selectRows;

    int rowCount() override;
    int columnCount() override;
    int headerRowCount() override;
    int headerColumnCount() override;
    bool isColumnHeaderShown(int index) override;
    bool isRowHeaderShown(int index) override;
    QString columnHeaderText(int column, int level) override;
    // Level comes first here, the reverse of columnHeaderText(), which ends with it. Both are
    // ints, so the compiler accepts swapped arguments.
    QString rowHeaderText(int level, int row) override;
    int logicalIndex(int position, int orientation) override;
    // Declaring this name hides any other base overload of it; the using declarations above keep
    // those callable on this class.
    void selectRow(int row) override;
    void selectRows(int firstRow, int lastRow, bool newSelection) override;
    void selectHeaderRow(int level) override;
    bool isCellReadOnly(int column, int row) override;
    int currentColumn() override;
    int currentRow() override;
    void setCurrentCell(int column, int row) override;
    void selectCellRegion(int column1, int row1, int column2, int row2) override;
    QString cellData(int column, int row, int role) override;
    QString cellText(int column, int row) override;
    void setCellText(int column, int row, QString value) override;
    void clickCorner(int, int) override;
    void clickHeaderCell(int column, int row, int orientation, bool rightButton) override;
    void clickCellAt(int column, int row, int xPercent, int yPercent, bool rightButton) override;
    void doubleClickCorner(int, int) override;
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
    // Layout item clicks are accepted and do nothing, so a caller gets no error from them.
    void clickLayoutItemAt(int, int) override {}
    void clickLayoutItemMagnifierButton(int, int) override {}

    // Global screen points.
    QPoint cellPoint(int column, int row, int xPercent, int yPercent);
    QPoint headerPoint(int column, int row, int orientation);
    QPoint cornerPoint();

Q_SIGNALS:
    void closeEditorSignal(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    void commitDataSignal(QWidget *editor);

private:
    KorvanTableView *view();
    // A QModelIndex holds only until the model changes, so fetch it anew for each operation
    // instead of storing it.
    QModelIndex cellIndex(int column, int row);
    void scrollToSection(int column, int row, int orientation);
};

// Adds no behaviour to its base, but Q_OBJECT gives it a class name of its own at run time.
class KATKorvanTableViewCell : public KATQTableViewCell {
    Q_OBJECT
public:
    // Row comes before column, unlike the grid calls and makeCell(), so code that passes
    // coordinates on to it has to swap them.
    KATKorvanTableViewCell(QWidget *view, int row, int column) : KATQTableViewCell(view, row, column) {}
};

class KATKorvanTableViewFindAdapter : public KATQVirtualGridFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKorvanTableViewFindAdapter(QObject *pControl) : KATQVirtualGridFindAdapter(pControl) {}
    QString headerText(int column) override;
    int columnCount() override;
    void visibleRange(int &firstColumn, int &firstRow, int &lastColumn, int &lastRow) override;
    QObject *makeCell(int column, int row) override;
    bool isColumnShown(int column) override;
    bool isRowShown(int row) override;
    int logicalIndex(int position, int orientation) override;
    // The comment frames, fold buttons and labels over the view, then the cells' widgets.
    int children(ILocator *list) override;
};

class KATKorvanTableViewCellFindAdapter : public KATQtVirtualControlFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKorvanTableViewCellFindAdapter(QObject *pControl) : KATQtVirtualControlFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("Cell"); }
    // The column's and the row's header texts.
    QString name() override;
    int children(ILocator *list) override;
};
