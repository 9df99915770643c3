#pragma once
// Which property rows the panel shows for the current selection: one row source per kind
// (cells, row, column, report), the selector that keeps the current kind, and the panel's item
// model that turns the rows into three columns and carries edits back, cell edits as undo steps.
#include "krtcommonexport.h"
#include "krtpropertierows.h"
#include "krtreportdesignselectdata.h"
#include "krtwrappers.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QStandardItemModel>
#include <QStringList>

class QUndoStack;
class KRTDesignDataSourceModel;

enum EnShowPropType : int { esptCell = 1, esptRow = 2, esptColumn = 3, esptReport = 4 };

class KRTCOMMON_EXPORT KRTPropDataSourceLoad : public QObject {
    Q_OBJECT
public:
    KRTPropDataSourceLoad();
    ~KRTPropDataSourceLoad() override;

    // 1: the rows were kept and reloaded; 0: they were built anew.
    int setCells(const QList<KRTDesignCell> &cells, const QList<QModelIndex> &indexes);
    int setSelection(KRTReportDesignSelectData *selection);
    void reloadRows();
    void clearRows();
    virtual void loadRows() = 0;

    const QList<KRTPropertieDataType *> &rows() const { return m_rows; }
    QStringList headerTexts() const { return m_headerTexts; }
    const QList<KRTDesignCell> &cells() const { return m_cells; }
    const QList<QModelIndex> &indexes() const { return m_indexes; }
    KRTDesignCell currentCell() const { return m_currentCell; }
    KRTReportDesignSelectData *selection() const { return m_selection; }

protected:
    int loadOrReload();
    // A row of the cell source, loaded at once; for a group each child with its kind.
    KRTPropertieDataType *addCellRow(KRTPropertieDataType *row);
    KRTPropertieDataType *addRow(KRTPropertieDataType *row);

    KRTDesignCell m_currentCell;
    QList<KRTDesignCell> m_cells;
    QList<QModelIndex> m_indexes;
    KRTReportDesignSelectData *m_selection = nullptr;
    QList<KRTPropertieDataType *> m_rows;
    QStringList m_headerTexts;
};

class KRTCOMMON_EXPORT KRTPropCellDataSource : public KRTPropDataSourceLoad {
    Q_OBJECT
public:
    KRTPropCellDataSource();
    void loadRows() override;
    // The edit mode the edit-style rows of this source share.
    int currentEditMode() const { return m_editMode; }

private:
    int m_editMode = 0;
};

class KRTCOMMON_EXPORT KRTPropRowDataSource : public KRTPropDataSourceLoad {
    Q_OBJECT
public:
    KRTPropRowDataSource();
    void loadRows() override;
};

class KRTCOMMON_EXPORT KRTPropColumnDataSource : public KRTPropDataSourceLoad {
    Q_OBJECT
public:
    KRTPropColumnDataSource();
    void loadRows() override;
};

class KRTCOMMON_EXPORT KRTPropReportDataSource : public KRTPropDataSourceLoad {
    Q_OBJECT
public:
    KRTPropReportDataSource();
    void loadRows() override;
};

class KRTCOMMON_EXPORT KRTPropSourceSelector {
public:
    KRTPropSourceSelector();
    ~KRTPropSourceSelector();
    KRTPropSourceSelector(const KRTPropSourceSelector &) = delete;
    KRTPropSourceSelector &operator=(const KRTPropSourceSelector &) = delete;

    KRTPropDataSourceLoad *sourceFor(EnShowPropType kind);
    int selectData(KRTReportDesignSelectData *selection, EnShowPropType kind);
    int selectCells(const QList<KRTDesignCell> &cells, const QList<QModelIndex> &indexes);

    EnShowPropType kind() const { return m_kind; }
    KRTPropDataSourceLoad *currentSource() const;
    KRTReportDesignSelectData *currentSelection() const;
    QStringList headerTexts() const;
    QList<KRTPropertieDataType *> rows() const;
    QList<KRTDesignCell> cells() const;
    KRTDesignCell firstCell() const;
    QList<QModelIndex> indexes() const;
    void clearRows();
    void clear();

private:
    EnShowPropType m_kind = esptCell;
    KRTPropCellDataSource *m_cellSource = nullptr;
    KRTPropRowDataSource *m_rowSource = nullptr;
    KRTPropColumnDataSource *m_columnSource = nullptr;
    KRTPropReportDataSource *m_reportSource = nullptr;
};

class KRTCOMMON_EXPORT KRTPropertieDataSourceModel : public QStandardItemModel {
public:
    explicit KRTPropertieDataSourceModel(QObject *parent = nullptr);
    ~KRTPropertieDataSourceModel() override;

    void setEditContext(KRTDesignDataSourceModel *designModel, QUndoStack *undoStack);
    void setDataSource(KRTPropSourceSelector *selector);
    void refreshValues();
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QList<QVariant> rowOptions(const QStandardItem *item) const;

    KRTPropSourceSelector *selector() const { return m_selector; }
    KRTPropertieStandardItem *propertyItem(const QModelIndex &index) const;

private:
    QList<QStandardItem *> makeItems(KRTPropertieDataType *row);
    void refreshChildren(QStandardItem *item);
    void recordUndo(KRTPropertieStandardItem *item, const QVariant &value);
    void applyValue(KRTPropertieDataType *row, const QVariant &value);
    bool applyExpr(KRTPropertieDataType *row, const QVariant &value);
    void rewriteOther(QStandardItem *group, const QModelIndex &index, int column, KRTPropertieDataType *row);
    // The row is the cell's value or display value and its grid does not let the cell be typed in.
    bool lockedValueRow(const KRTPropertieDataType *row) const;

    QUndoStack *m_undoStack = nullptr;
    KRTPropSourceSelector *m_selector = nullptr;
    KRTDesignDataSourceModel *m_designModel = nullptr;
};
