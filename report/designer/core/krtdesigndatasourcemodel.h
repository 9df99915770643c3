#pragma once
// The item model of one design grid: one band's design matrix, its row 0 and column 0 included
// (the grids show them with size 0). It paints from the cells' expressions and formats and
// carries out the grid's edits; bound to the designer's undo stack, its size, value and format
// edits are pushed as commands that call it again with recording off.
#include "kvncommon/korvanabstractitemmodel.h"
#include "krtcommonexport.h"
#include "krtenums.h"
#include "krtwrappers.h"
#include <QList>
#include <QModelIndex>

class QUndoCommand;
class QUndoStack;
class KRTDesignDataSourceModelPrivate;

// Attributes of setCellValue.
enum KRTDesignCellAttribute : int {
    dcaValueExpr = 0,
    dcaDisplayValueExpr = 1,
    dcaDesignExtendType = 2,
    dcaDesignDataType = 3,
};

class KRTCOMMON_EXPORT KRTDesignDataSourceModel : public KorvanAbstractItemModel {
public:
    explicit KRTDesignDataSourceModel(QObject *parent = nullptr);
    ~KRTDesignDataSourceModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Binds the band's matrix (not owned) and the undo stack (not owned, may be null); once,
    // before the model goes to its view.
    void setDesignMatrix(KRTDesignMatrix *matrix, QUndoStack *undoStack);
    KRTDesignMatrix *designMatrix() const;
    QUndoStack *undoStack() const;

    // A column the report fills and hides itself (a table's column 1): shown greyed, with a
    // tip saying so, and no value or display value goes into it; -1, the default, for none.
    void setReservedColumn(int column);
    int reservedColumn() const;
    bool isReservedColumn(int column) const;

    int colWidth(int column) const;
    int rowHeight(int row) const;
    // The cell standing for the position: a covered cell gives its merged area's origin.
    KRTDesignCell designCell(int column, int row) const;
    // The matrix cell itself.
    KRTDesignCell cell(int column, int row) const;
    bool cellHandleSymbol(int row, int column) const;

    bool insertRow(int row, const QModelIndex &parent = QModelIndex());
    bool insertColumn(int column, const QModelIndex &parent = QModelIndex());
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());
    bool removeColumn(int column, const QModelIndex &parent = QModelIndex());
    bool moveRow(const QModelIndex &sourceParent, int from, const QModelIndex &destinationParent, int to);
    bool moveColumn(const QModelIndex &sourceParent, int from, const QModelIndex &destinationParent, int to);
    bool mergeCells(int left, int top, int right, int bottom);
    bool unMergeCells(int left, int top, int right, int bottom);

    // The text is what the user typed ("=expr" or a constant; for the display value the plain
    // text). Recorded, the command keeps both texts in their stored forms.
    void setCellValue(int column, int row, int attribute, const QString &text, bool record = true);
    // Sets the attribute to a text in its stored form, as the undo records replay it.
    void setCellStoredValue(int column, int row, int attribute, const QString &storedText);
    // Pushes the recorded edit of the attribute from oldText to newText (both stored forms) on
    // the bound undo stack; `cell` is the position's design cell, looked up by the caller,
    // which the command's first run uses instead of looking it up again.
    void recordStoredValue(KRTDesignCell &cell, int column, int row, int attribute, const QString &oldText,
                           const QString &newText);
    void setColWidth(int column, int oldWidth, int newWidth, bool record = true);
    void setRowHeight(int row, int oldHeight, int newHeight, bool record = true);
    // Recorded, the command keeps each cell's old expression as stored.
    void setCellExprFormat(const QList<QModelIndex> &indexes, KRTFormatType item, const QString &value,
                           bool record = true);
    // Sets the expression text as given (no quotes added), as the undo records replay it.
    void setCellExprFormatStored(const QList<QModelIndex> &indexes, KRTFormatType item, const QString &storedText);

    // While held (holds nest), the cell notices of an edit over many cells gather into one over
    // the rectangle they span, sent when the last hold ends; a row or column change sends the
    // gathered notice first, while its positions still hold.
    void holdCellNotices();
    void releaseCellNotices();
    // Holds the notices of a command the bound undo stack is running (the command itself, or
    // the first or last child of the macro it runs), up to the stack's move to its next index.
    void holdCellNoticesWhileStackRuns(const QUndoCommand *command);
    // Whether the dataChanged being sent is such a gathered notice (a listener that follows
    // one cell then looks inside the rectangle).
    bool sendingHeldNotice() const;

private:
    KRTDesignDataSourceModelPrivate *d() const;
    void cellChanged(int column, int row);
    void storeValue(KRTDesignCell &cell, int column, int row, int attribute, const QString &storedText);
    void cellsChanged(int left, int top, int right, int bottom);
    void sendHeldNotice();
    void releaseStackHold();
};
