#pragma once
// The maker's table views. KorvanAbstractItemView is the item-view layer (selection read
// column by column, the open editor's clipboard), KVNTableView the table with merged areas,
// fixed rows and columns and sizes from the model, KorvanTableView the tree table view.
// The table paints in its own loop through a replaceable private part: per pass, the merged
// areas first (drawAndClipSpans), then every other cell (drawCell), then every cell's border
// lines (drawCellBorderLine). Callers include "kvntableview/korvantableview.h".
#include "korvanheaderview.h"
#include "kspancollection.h"
#include "kvntableroles.h"
#include "kvntableviewexport.h"

#include <QBitArray>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTableView>

#include <memory>

class KorvanTableViewPrivate;
class KorvanDefaultItemDelegate;

class KVNTABLEVIEW_EXPORT KorvanAbstractItemView : public QTableView {
    Q_OBJECT
public:
    explicit KorvanAbstractItemView(QWidget *parent = nullptr);
    ~KorvanAbstractItemView() override;

    // The selected cells column by column, top to bottom in each.
    QModelIndexList selectedIndexes() const override;

    // The open in-cell editor of the current cell, or null.
    QWidget *currentEditor() const;
    // Act on the open in-cell editor only; false (nothing done) without one.
    bool editorCopy();
    bool editorPaste();
    bool editorDelete();

public Q_SLOTS:
    void selectAll() override;
};

class KVNTABLEVIEW_EXPORT KVNTableView : public KorvanAbstractItemView {
    Q_OBJECT
public:
    explicit KVNTableView(QWidget *parent = nullptr);
    ~KVNTableView() override;

    // Installs the model, takes its sizes (roles 259 and 260) and merged areas (role 268).
    void setModel(QAbstractItemModel *model) override;
    void setHorizontalHeader(QHeaderView *header);
    void setVerticalHeader(QHeaderView *header);

    // Sizes are clipped to 0 .. 16777215 (and to the header's maximum section size, which
    // Qt keeps lower); rows and columns outside the model are ignored.
    // With update false the view is not repainted (for many rows set in a row).
    void setRowHeight(int row, int height, bool update = true);
    void setColumnWidth(int column, int width);
    // Where the row (column) starts in the viewport; fixed rows do not scroll.
    int rowVisualPosition(int row) const;
    int columnVisualPosition(int column) const;

    // Own look: the grid in the colour given here instead of the style's.
    void setIsCustomStyle(bool on);
    bool isCustomStyle() const { return m_customStyle; }
    void setGridLineColor(const QColor &colour);
    QColor gridLineColor() const;
    // Rows and columns resized by dragging their grid lines in the cells.
    void setAllowResizeCellByDragGridLine(bool on);
    bool allowResizeCellByDragGridLine() const { return m_dragGridLines; }
    void setCloseEditorOnFocusOut(bool on);
    bool closeEditorOnFocusOut() const { return m_closeOnFocusOut; }
    // A line along the top and left edge of the cells, closing the grid without headers.
    void setDrawBoundLine(bool on);
    bool drawBoundLine() const { return m_boundLine; }
    void setUseComboBoxCompleter(bool on);
    bool useComboBoxCompleter() const { return m_comboCompleter; }
    // The current row painted as selected.
    void setAlwaysShowRowSelectedBgColor(bool on);
    bool alwaysShowRowSelectedBgColor() const { return m_currentRowSelected; }

    // Leading rows and columns that stay in place when the rest scrolls.
    void setFixedRowCount(int count);
    int fixedRowCount() const { return m_fixedRows; }
    void setFixedColCount(int count);
    int fixedColCount() const { return m_fixedColumns; }

    // Rebuilds the merged areas from role 268: the cells of one identity make one area (their
    // bounding rectangle); an area that would cover a cell of an earlier one is left out. A
    // subclass whose model knows its areas without a scan of every cell binds them itself.
    virtual void bindMergeCell();
    // Sizes and merged areas taken from the model again, and a repaint.
    void updateAll();

    // The merged areas; an area is added clipped to the model and never over another.
    void setSpan(int row, int column, int rowSpanCount, int columnSpanCount);
    void clearSpans();
    int rowSpan(int row, int column) const;
    int columnSpan(int row, int column) const;
    const KSpanCollection &spans() const { return m_spans; }
    const KSpan *spanAt(int column, int row) const { return m_spans.spanAt(column, row); }
    QList<const KSpan *> spansInRect(int column, int row, int width, int height) const
    {
        return m_spans.spansInRect(column, row, width, height);
    }

    bool isEditing() const;
    // The width of the grid lines (1 at first); a cell gives up that much of its size to its
    // lines while the grid is shown (gridExtent).
    void setGridLineWidth(int width);
    int gridLineWidth() const { return m_gridWidth; }
    int gridExtent() const { return showGrid() ? m_gridWidth : 0; }
    void setShowHorizontalGridLine(bool on);
    bool showHorizontalGridLine() const { return m_horizontalLines; }
    void setShowVerticalGridLine(bool on);
    bool showVerticalGridLine() const { return m_verticalLines; }
    // The frame along the viewport's top and left edge, painted last.
    void setDrawTopAndLeftBorderLine(bool on);
    bool drawTopAndLeftBorderLineEnabled() const { return m_topLeftFrame; }

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    KorvanTableViewPrivate *privatePart() const { return d.get(); }

protected:
    // Takes the private part.
    KVNTableView(KorvanTableViewPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

    // The lines of one cell (its right and bottom grid line here), inside the painter's clip.
    virtual void drawCellBorderLine(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index);
    // The frame of setDrawTopAndLeftBorderLine, in the grid colour.
    virtual void drawTopAndLeftBorderLine(QPainter *painter);
    // Replaces the merged areas by these (x the column, y the row), added in this order.
    void applyMergeAreas(const QVector<QRect> &areas);

private:
    friend class KorvanTableViewPrivate;
    void init();
    void applyModelSizes();
    void onModelReset();
    void onLayoutChanged();
    void paintPass(QPainter &painter, const QRegion &region, const QStyleOptionViewItem &option, int firstRow,
                   int lastRow, int firstColumn, int lastColumn, const QRect &clip);
    int fixedHeight() const;
    int fixedWidth() const;
    // The grid line under the viewport point for dragging: the row or column, or -1.
    int gridLineAt(const QPoint &point, Qt::Orientation orientation) const;
    void connectHeader(QHeaderView *header);

    std::unique_ptr<KorvanTableViewPrivate> d;
    KSpanCollection m_spans;
    QColor m_gridColor;
    bool m_customStyle = false;
    bool m_dragGridLines = false;
    bool m_closeOnFocusOut = true;
    bool m_boundLine = false;
    bool m_topLeftFrame = false;
    bool m_horizontalLines = true;
    bool m_verticalLines = true;
    int m_gridWidth = 1;
    bool m_comboCompleter = false;
    bool m_currentRowSelected = false;
    int m_fixedRows = 0;
    int m_fixedColumns = 0;
    // A grid-line drag: its orientation, section and the press position.
    Qt::Orientation m_dragOrientation = Qt::Horizontal;
    int m_dragSection = -1;
    int m_dragStart = 0;
    int m_dragStartSize = 0;
};

// One row of the tree as the branch drawing sees it.
struct KVNTABLEVIEW_EXPORT KorvanTreeViewItem {
    int level = -1;
    bool expanded = false;
    bool hasChildren = false;
    bool hasMoreSiblings = false;
    int parentItem = -1;
};

class KVNTABLEVIEW_EXPORT KorvanTableView : public KVNTableView {
    Q_OBJECT
public:
    explicit KorvanTableView(QWidget *parent = nullptr);
    // Takes the private part (a subclass of the caller's).
    KorvanTableView(KorvanTableViewPrivate &dd, QWidget *parent);
    ~KorvanTableView() override;

    void setIsTree(bool on);
    bool isTree() const;
    virtual void expandAll();
    virtual void collapseAll();
    // Geometry and paint after rows were shown or hidden.
    void refreshDisplayColRow();
    // The index in the model that holds the data: through every proxy model in between (a
    // KorvanTreeModel's visible row to its source row), the index itself otherwise.
    virtual QModelIndex dataIndex(const QModelIndex &index) const;

Q_SIGNALS:
    void expanded(int row);
    void collapsed(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;

public:
    // A tree row's state, and showing or hiding its children.
    bool isRowExpanded(int row) const;
    void expand(int row, bool emitSignal);
    void collapse(int row, bool emitSignal);
};

// The replaceable private part of the table views: the painting and tree hooks a derived view
// overrides, and the services they draw with. The tree hooks answer "no tree" here.
class KVNTABLEVIEW_EXPORT KorvanTableViewPrivate {
public:
    KorvanTableViewPrivate();
    virtual ~KorvanTableViewPrivate();
    KorvanTableViewPrivate(const KorvanTableViewPrivate &) = delete;
    KorvanTableViewPrivate &operator=(const KorvanTableViewPrivate &) = delete;

    KVNTableView *view() const { return q; }

    // Painting hooks.
    // Paints one cell (a merged area's first cell over the whole area): its state prepared,
    // the tree decoration in the tree column, the delegate, then the comment mark.
    virtual void drawCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    // Paints the merged areas touching the visual rows and columns, marks their cells in
    // drawn (bit (column - firstColumn) + (lastColumn - firstColumn + 1) * (row - firstRow))
    // and leaves the painter clipped to the viewport without the areas.
    virtual void drawAndClipSpans(const QRegion &area, QPainter *painter, const QStyleOptionViewItem &option,
                                  QBitArray *drawn, int firstVisualRow, int lastVisualRow, int firstVisualColumn,
                                  int lastVisualColumn);
    // The alignment flags of role 7 (AlignLeft | AlignVCenter when the model gives none); 0
    // for an invalid index or another role.
    virtual int dataAlignment(const QModelIndex &index, int role) const;

    // Tree hooks.
    virtual bool hasParent(int row) const;
    virtual bool hasChildren(int row) const;
    virtual bool hasBrother(int row, int column) const;
    virtual bool expanded(int row) const;
    virtual int findParent(int row) const;
    virtual int level(int row) const;
    // A click at the point: toggles the row whose box lies there; true when consumed.
    virtual bool expandOrCollapseItemAtPos(const QPoint &point);
    // The plus/minus box area of the row in the viewport (empty for -1).
    virtual QRect itemDecorationRect(int row) const;
    virtual void doExpand(int row, bool emitSignal);
    virtual void doCollapse(int row, bool emitSignal);
    void expand(int row, bool emitSignal) { doExpand(row, emitSignal); }
    void collapse(int row, bool emitSignal) { doCollapse(row, emitSignal); }

    // Services.
    QRect visualSpanRect(const KSpan &span) const;
    // The part of the viewport that scrolls in the orientation (without the fixed rows for
    // Qt::Vertical, without the fixed columns for Qt::Horizontal).
    QRect viewportScrollArea(Qt::Orientation orientation) const;
    // The comment mark: a small red triangle in the top right corner.
    void drawTriangles(const QRect &rect, QPainter *painter) const;
    // The branch lines of the row in the rectangle left of its text (the style's branch look).
    void drawBranch(QPainter *painter, const QRect &rect, const QModelIndex &index, const KorvanTreeViewItem &item) const;
    // A plus/minus box.
    void drawNormalStyleTreeDecoration(QPainter *painter, const QRect &box, bool expanded,
                                       const QStyleOptionViewItem &option) const;
    // The row whose box lies under the viewport point, or -1.
    int itemDecorationAt(const QPoint &point) const;
    // The cell's option with the state the view paints it in (selected, current, hover).
    QStyleOptionViewItem cellOption(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Per row, what the branch drawing needs; rebuilt after the rows changed.
    const QVector<KorvanTreeViewItem> &viewItems() const;
    void invalidateTree() { m_itemsValid = false; }

    // Settings the derived parts read and set.
    bool isTree = false;
    // A visual column index.
    int treeColumn = 0;
    // 0 none, 1 lines and boxes, 2 boxes only, 3 the style's branch look.
    int treeDecorationStyle = 1;
    QPersistentModelIndex hoverIndex;
    KVNTableView::State viewState() const;
    void setViewState(KVNTableView::State state);
    Qt::PenStyle gridPenStyle() const;
    bool drawBoundLine() const;
    QHeaderView *horizontalHeader() const;
    QHeaderView *verticalHeader() const;
    QItemSelectionModel *selectionModel() const;
    QAbstractItemDelegate *itemDelegate() const;
    // The indentation of a tree row at the level.
    static int treeIndent(int level) { return 10 * level + 17; }

protected:
    // Hides (shows) the rows below the row with a deeper level; showing keeps the rows under a
    // collapsed child hidden.
    void hideChildren(int row);
    void showChildren(int row);
    int rowCount() const;

private:
    friend class KVNTableView;
    friend class KorvanTableView;
    KVNTableView *q = nullptr;
    QSet<int> m_collapsed;
    mutable QVector<KorvanTreeViewItem> m_items;
    mutable bool m_itemsValid = false;
};
