#pragma once
// The report table over an expanded report matrix: the grid data source that shows the
// matrix's visible rows (title rows folded into the column header when asked), and the view
// whose row tree comes from the matrix's row levels, expanded and collapsed under the mouse.
#include "krtbasegriddatasource.h"
#include "krtbasetableview.h"
#include "krtdatasourcemodel.h"
#include "krtmergemaps.h"
#include "krtwrappers.h"
#include <QRect>
#include <QSize>
#include <QVector>
#include <memory>
#include <vector>

class KRTCOMMON_EXPORT KRTExtendGridDataSource : public KRTBaseGridDataSource {
public:
    KRTExtendGridDataSource();
    ~KRTExtendGridDataSource() override;

    int boundLineWidth(int row, int col) override;
    int cellMargein(int row, int col) override;
    QVariant displayData(int col, int row) override;
    QVariant textAlignment(int col, int row) override;
    int rowCount() override;
    int colCount() override;
    int rowHeight(int row) override;
    int colWidth(int col) override;
    int mergeId(int row, int col) override;
    QColor backGroudColor(int row, int col) override;
    QColor foreColor(int row, int col) override;
    QFont font(int row, int col) override;
    void attachObserver(KRTDataSourceObserver *observer) override;
    bool handleSymbol(int row, int col) override;
    int diagonal(int row, int col) override;
    int antiDiagonal(int row, int col) override;
    long fixRowCount() override;
    bool showTitle() override;
    QString initTitle(int col) override;

    // Rebuilds the visible rows, the merge map and the tree arrays, then tells the observer;
    // also when the same matrix is given again.
    void setMatrix(KRTExtendMatrix matrix);
    KRTExtendMatrix matrix() const { return m_matrix; }
    void setShowTitle(bool on);
    // The matrix row of a grid row, -1 outside the grid.
    int dataIndex(int row) const;
    // The position of the matrix row in the visible rows (title rows included), -1 when absent.
    int visibleRow(int matrixRow) const;

    // The tree as the view reads it, per grid row (0 .. rowCount() - 1); -1 levels outside.
    int treeLevel(int row) const;
    int treeParent(int row) const;
    // Whether a later row of the same level follows before a shallower one (zero-height rows
    // do not count), for the cell at (row, col).
    bool treeBrother(int row, int col);
    // The height most grid rows have (any of them when none has a majority), 0 without rows.
    int commonRowHeight() const { return m_commonHeight; }

    // The merged areas of the grid (x the column, y the row) as a scan of mergeId over every
    // cell finds them: each id's bounding rectangle, in the order the ids first appear.
    // Worked out once per matrix and title setting.
    const QVector<QRect> &mergeAreas();

private:
    KRTExtendCell getExtendCell(int col, int row);
    void initRowColInfo();
    void buildTree();

    KRTExtendMatrix m_matrix;
    std::unique_ptr<krt::KRTMergeMaps> m_mergeMaps;
    KRTDataSourceObserver *m_observer = nullptr;
    bool m_showTitle = false;
    std::vector<int> m_visibleRows;
    // Grid row r shows m_visibleRows[r + m_offset].
    int m_offset = 0;
    long m_fixedRows = 0;
    int m_colCount = 0;
    // Per grid row: level, height, parent, the first later row of a lower level, and whether
    // a later sibling follows (without skipping merged rows).
    std::vector<int> m_levels;
    std::vector<int> m_heights;
    std::vector<int> m_parents;
    std::vector<int> m_firstShallower;
    std::vector<char> m_brothers;
    int m_commonHeight = 0;
    QVector<QRect> m_mergeAreas;
    bool m_mergeAreasKnown = false;
};

class KRTExtendTableView;

class KRTCOMMON_EXPORT KRTExtendTableViewPrivate : public KRTBaseTableViewPrivate {
public:
    KRTExtendTableViewPrivate();

    bool expandOrCollapseItemAtPos(const QPoint &point) override;
    QRect itemDecorationRect(int row) const override;
    void doExpand(int row, bool emitSignal) override;
    void doCollapse(int row, bool emitSignal) override;

    // Not owned; null until a matrix is given.
    KRTExtendGridDataSource *source = nullptr;

    // Hide (show) the rows below the row that are deeper; showing keeps the rows under a
    // collapsed descendant hidden.
    void hideTreeChildren(int row);
    void showTreeChildren(int row);
    void collapseOne(int row);
    void expandWithAncestors(int row, bool withAncestors);
    void setAllExpanded(bool expand);
    // Hides the rows under every collapsed row.
    void hideUnderCollapsed();
    int sourceRowCount() const;

protected:
    bool hasParent(int row) const override;
    bool hasChildren(int row) const override;
    bool hasBrother(int row, int column) const override;
    bool expanded(int row) const override;
    int findParent(int row) const override;
    int level(int row) const override;

private:
    KRTExtendTableView *extendView() const;
};

class KRTCOMMON_EXPORT KRTExtendTableView : public KRTBaseTableView {
    Q_OBJECT
public:
    explicit KRTExtendTableView(QWidget *parent = nullptr);
    ~KRTExtendTableView() override;

    // Shows the matrix, with its title rows in the column header when showTitle is true.
    void setExtendMatrix(KRTExtendMatrix matrix, bool showTitle);
    // These three need a matrix given before.
    KRTExtendMatrix extendMatrix() const;
    int extendRow(const QModelIndex &index) const;
    int visualRow(int matrixRow) const;

    void setModel(QAbstractItemModel *model) override;
    void expandAll() override;
    void collapseAll() override;
    // The first column with a width; 1 when there is none.
    int firstVisibleColumn() const;

    KRTExtendTableViewPrivate *extendPrivate() const { return static_cast<KRTExtendTableViewPrivate *>(privatePart()); }

public Q_SLOTS:
    // Row heights and column widths and visibility from the matrix, then the merged areas.
    void refresh();
    void queryIndexDataType(QModelIndex index, KorvanDefaultItemDelegate::KDataType &dataType);

    // From the extended source's merge map when the model is ours, else the base's scan.
    void bindMergeCell() override;

private:
    QAbstractItemModel *m_model = nullptr;
    QMetaObject::Connection m_resetConnection;
    // What the last binding from the source's areas gave.
    QVector<QRect> m_boundAreas;
    QSize m_boundSize;
    QVector<KSpan> m_boundSpans;
    // Set while attaching a model has just sized every row from it.
    bool m_rowsSized = false;
};
