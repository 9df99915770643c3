/*
 * Layers grid automation in one class: IGrid commands that take a client's texts, helpers that
 * turn those texts into integer positions, and pure virtual primitives that act on positions. A
 * concrete grid supplies the primitives and inherits the commands, so the addressing rules live in
 * one place. Header cells travel through the same int parameters as data cells, marked by a
 * negative value. The PartMatch flag is the only state declared here; everything else is asked of
 * the grid through the primitives.
 */
#pragma once
// The table commands, carried out once for every kind of grid over a fixed set of primitives that
// each concrete grid supplies. Clients address rows and columns by shown numbers from 1, header
// levels as 0, -1, ..., captions, and rows by "Column=Text" searches.
#include "katinterfaces.h"
#include "katreplytexts.h"

#include <QList>
#include <QMap>
#include <QStringList>

namespace kat {

// Sentinels of resolved positions.
constexpr int kGridNotFound = -100000;
// The sentinels are negative, as header complements are: header level 0 becomes -1 and level 1
// becomes -2. They differ only in lying far lower, so code that treats negatives as headers has to
// rule out the sentinels first.
constexpr int kGridNoColumn = -1000;
constexpr int kGridRowHeader = -2000;

} // namespace kat

// Stays abstract until a subclass implements every primitive below. The commands are ordinary
// overrides, so a subclass can still replace a single one.
class KATVirtualGridAdapter : public IGrid {
    Q_OBJECT
    Q_PROPERTY(bool PartMatch READ partMatch WRITE setPartMatch)
public:
    explicit KATVirtualGridAdapter(QObject *control) : IGrid(control) {}

    // Also reachable by name through the meta-object system, for instance setProperty("PartMatch",
    // true), which ends up in the same setter.
    bool partMatch() const { return m_partMatch; }
    void setPartMatch(bool partMatch) { m_partMatch = partMatch; }

    // Resolves a client's column and row texts into positions (headers as complements).
    void resolveCell(const QString &columnText, const QString &rowText, int &column, int &row, bool failWhenMissing);
    QList<int> findRowsByExpression(const QString &expression, int column, bool firstOnly);
    int firstShownRow();
    int firstShownColumn();
    // Positions and shown numbers are both plain int, so the compiler does not catch one passed
    // for the other. These two take a position; rowOfNumber and columnOfNumber take a number.
    int rowNumberOf(int position);
    int columnNumberOf(int position);
    int rowOfNumber(int number);
    int columnOfNumber(int number);
    int columnOfCaption(const QString &name);
    int columnOfName(const QString &text);
    QString columnName(int position);

public:
    void rightClick() override;

    int getColCount() override;
    int getRowCount() override;
    void selectRows(QString strAStartRow, QString strAEndRow, QString strANewFlag) override;
    void selectRow(QString strARow) override;
    void dblClickRow(QString strARow) override;
    void clickButton(QString strACol, QString strARow) override;
    void selectCell(QString strACol, QString strARow) override;
    // Default arguments of a virtual function follow the static type used for the call, so the 50,
    // 50 here must stay equal to the defaults of any other declaration through which clickCell is
    // called.
    void clickCell(QString strACol, QString strARow, int x = 50, int y = 50) override;
    void dbclickCell(QString strACol, QString strARow, int x = 50, int y = 50) override;
    QString getCellValue(QString strACol, QString strARow) override;
    bool getCellReadonly(QString strACol, QString strARow) override;
    QString getCellValues(QString strAStartCol, QString strAEndCol, QString strAStartRow, QString strAEndRow) override;
    QString getCellAllValue() override;
    void setCellValue(QString strACol, QString strARow, QString strAValue) override;
    int getCurrow() override;
    int getCurcol() override;
    QString getCellDropdownList(QString strACol, QString strARow) override;
    QString getRows(QString strExpr) override;
    int getRowbyNo(QString strANo) override;
    QString findCell(QString strACell) override;
    bool existCell(QString strACol, QString strARow) override;

    void setRowExpand(QString strARow, bool bAValue) override;
    int getRowLevel(QString strARow) override;
    bool getRowExpand(QString strARow) override;
    void sendCellText(QString strACol, QString strARow, QString strAValue) override;
    void setRowValue(QString strARow, QString strAValues, bool bAIsExist = true) override;
    QString getCellValue(QString strACol, QString strARow, int nRole) override;
    void selectRegion(QString strStartCol, QString strStartRow, QString strEndCol, QString strEndRow) override;
    void clickLayoutItem(int col, int row) override;
    void ClickLayoutItemMagnifierButton(int col, int row) override;
    QString getCellAttributes(QString strACol, QString strARow, QString attr) override;

public:
    virtual int rowCount() = 0;
    virtual int columnCount() = 0;
    virtual int headerRowCount() = 0;
    virtual int headerColumnCount() = 0;
    virtual bool isColumnHeaderShown(int headerRow) = 0;
    virtual bool isRowHeaderShown(int headerColumn) = 0;
    virtual QString columnHeaderText(int column, int headerRow) = 0;
    virtual QString rowHeaderText(int headerColumn, int row) = 0;
    // Orientation is 1 for columns and 2 for rows, the values of Qt::Horizontal and Qt::Vertical.
    // mapColumn and mapRow pass positions of 0 and up only.
    virtual int logicalIndex(int position, int orientation) = 0;
    // Overloads the client command selectRow(QString) on the parameter type. A subclass that
    // overrides just this one hides the QString form for calls made through the subclass type,
    // unless it adds a using declaration; calls through IGrid still reach the command.
    virtual void selectRow(int row) = 0;
    virtual void selectRows(int firstRow, int lastRow, bool newSelection) = 0;
    virtual void selectHeaderRow(int headerRow) = 0;
    virtual bool isCellReadOnly(int column, int row) = 0;
    virtual int currentColumn() = 0;
    virtual int currentRow() = 0;
    virtual void setCurrentCell(int column, int row) = 0;
    virtual void selectCellRegion(int column1, int row1, int column2, int row2) = 0;
    virtual QString cellData(int column, int row, int role) = 0;
    virtual QString cellText(int column, int row) = 0;
    virtual void setCellText(int column, int row, QString text) = 0;
    virtual void clickCorner(int headerColumn, int headerRow) = 0;
    virtual void clickHeaderCell(int column, int row, int orientation, bool rightButton) = 0;
    // The point inside the cell is given in percent of the cell, not in pixels, so it does not
    // depend on the cell's size.
    virtual void clickCellAt(int column, int row, int xPercent, int yPercent, bool rightButton) = 0;
    virtual void doubleClickCorner(int headerColumn, int headerRow) = 0;
    virtual void doubleClickHeaderCell(int column, int row, int orientation) = 0;
    virtual void doubleClickCellAt(int column, int row, int xPercent, int yPercent) = 0;
    virtual void doubleClickRowHeader(int row) = 0;
    virtual void clickCellButton(int column, int row) = 0;
    virtual bool isColumnShown(int position) = 0;
    virtual bool isRowShown(int position) = 0;
    virtual QString cellDropdownList(int column, int row) = 0;
    virtual QString cellAttribute(int column, int row, QString attribute) = 0;
    virtual void setRowExpanded(int row, bool expanded) = 0;
    virtual int rowLevel(int row) = 0;
    virtual bool isRowExpanded(int row) = 0;
    virtual void clickLayoutItemAt(int column, int row) = 0;
    virtual void clickLayoutItemMagnifierButton(int column, int row) = 0;

private:
    // Negative positions pass through unchanged, so headers and sentinels never reach
    // logicalIndex: -1 stays -1, while 3 becomes logicalIndex(3, 1).
    int mapColumn(int position) { return position < 0 ? position : logicalIndex(position, 1); }
    int mapRow(int position) { return position < 0 ? position : logicalIndex(position, 2); }
    bool m_partMatch = false;
};
