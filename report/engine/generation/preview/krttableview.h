#pragma once
// The table widget that shows one result grid on the preview paper: the grid data source the
// item model reads, the view with exact zooming, its row tree and its report borders around
// merged areas, and the page background (back image and watermark text) painted behind cells.
#include "ikrtengine.h"
#include "krtbasegriddatasource.h"
#include "krtbasetableview.h"
#include "krtdatasource.h"
#include "krtdatasourcemodel.h"
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QVector>
#include <memory>

class CKRTImage;
class CKRTPrevMatrix;

// Cell data of one result grid for the item model.
class KRTGridDataSource : public KRTBaseGridDataSource {
public:
    KRTGridDataSource();
    ~KRTGridDataSource() override;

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

    // Tells the observer, which resets the model.
    void setMatrix(CKRTPrevMatrix *matrix);
    CKRTPrevMatrix *matrix() const { return m_matrix; }
    void setZoom(int zoom) { m_zoom = zoom; }
    int zoom() const { return m_zoom; }
    // Null is ignored; a handler is held once.
    void addQueryCellValueEvent(KRTQueryCellValueEvent *event);
    void removeQueryCellValueEvent(KRTQueryCellValueEvent *event);
    const KRTQueryCellValueEventList &queryCellValueEvents() const { return m_events; }

private:
    static void handlerGone(KRTQueryCellValueEvent *gone, void *context);

    CKRTPrevMatrix *m_matrix = nullptr;
    KRTDataSourceObserver *m_observer = nullptr;
    KRTQueryCellValueEventList m_events;
    int m_zoom = 100;
};

class KRTTableView;

class KRTTableViewPrivate : public KRTBaseTableViewPrivate {
public:
    KRTTableViewPrivate();

    void drawAndClipSpans(const QRegion &area, QPainter *painter, const QStyleOptionViewItem &option, QBitArray *drawn,
                          int firstVisualRow, int lastVisualRow, int firstVisualColumn, int lastVisualColumn) override;

    // Not owned; set by each refresh.
    KRTGridDataSource *source = nullptr;

protected:
    bool hasParent(int row) const override;
    bool hasChildren(int row) const override;
    bool hasBrother(int row, int column) const override;
    bool expanded(int row) const override;
    int findParent(int row) const override;
    int level(int row) const override;

private:
    KRTTableView *tableView() const;
    int rowLevel(int row) const;
    // The interior of a merged area's cell, taken out of the clip so its inner lines are covered.
    QRect spanCellInterior(int row, int col, int top, int left, int bottom, int right) const;
};

class KRTTableView : public KRTBaseTableView {
    Q_OBJECT
public:
    explicit KRTTableView(QWidget *parent = nullptr);
    ~KRTTableView() override;

    // The two further arguments are not used.
    void setMatrix(CKRTPrevMatrix *matrix, int = 0, int = 0);
    CKRTPrevMatrix *matrix() const;
    void setModel(QAbstractItemModel *model) override;
    bool printTree() override { return m_printTree; }
    void setPrintTree(bool on) { m_printTree = on; }
    void addQueryCellValueEvent(KRTQueryCellValueEvent *event);
    void setGridLineWidthKept(int width);
    int requestedGridLineWidth() const { return m_requestedLineWidth; }
    void setFrameLineWidth(int width) { m_frameLineWidth = width; }
    int frameLineWidth() const { return m_frameLineWidth; }
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    void fitToContents();
    // A cell's own width and height, as the grid has them. A shown column or row also takes a
    // grid line, so its section is that much larger, as the page builder laid the grid out.
    int cellWidth(int column) const;
    int cellHeight(int row) const;
    KRTGridDataSource *gridSource() const;
    // The width of a cell side: 0 left, 1 top, 2 right, 3 bottom; 0 without data.
    int lineWidth(const QModelIndex &index, int side) const;
    int lineWidth(int row, int col, int side) const;
    KRTTableViewPrivate *tablePrivate() const { return static_cast<KRTTableViewPrivate *>(privatePart()); }

Q_SIGNALS:
    void mousePress();
    void onBeforeDrawCellBackImage(QPainter *painter, const QRect &rect, const QModelIndex &index);
    void onAfterDrawCellBackImage(QPainter *painter, const QRect &rect, const QModelIndex &index);

public Q_SLOTS:
    void refresh();
    void queryIndexDataType(QModelIndex index, KorvanDefaultItemDelegate::KDataType &dataType);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void drawCellBorderLine(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index) override;
    void drawTopAndLeftBorderLine(QPainter *painter) override;

private:
    void storeBaseSizes();
    void restoreBaseSizes();
    void applyZoom(int zoom);
    void zoomColumnWidths(int zoom);
    void zoomRowHeights(int zoom);
    void setCellWidth(int column, int width);
    void setCellHeight(int row, int height);
    // Sets the grid line width and lets every section take the new line beside its cell.
    void setSectionLineWidth(int width);
    void drawCellSideLine(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index, int side);

    QAbstractItemModel *m_model = nullptr;
    QMetaObject::Connection m_resetConnection;
    int m_zoom = 100;
    bool m_baseStored = false;
    QVector<int> m_baseWidths;
    QVector<int> m_baseHeights;
    int m_baseLineWidth = 1;
    QPoint m_basePos;
    int m_requestedLineWidth = 1;
    int m_frameLineWidth = 1;
    bool m_printTree = true;
    int m_lastLeftWidth = 0;
    // The grid line width the sections hold beside their cells.
    int m_sectionLine = 0;
};

// The page background shared by the views of a preview: the watermark's back image and text,
// painted once into a picture of the paper's size and copied behind cells.
class KRTGridBackground : public QObject {
    Q_OBJECT
public:
    explicit KRTGridBackground(QObject *parent = nullptr);
    ~KRTGridBackground() override;

    void addView(KRTTableView *view);
    void clearViews();
    const QVector<KRTTableView *> &views() const { return m_views; }
    void setWaterMark(IKRTWaterMark *waterMark);
    void setBackImage(const QString &text);
    const CKRTImage *backImage() const { return m_backImage.get(); }
    void setPaperWidth(int width) { m_paperWidth = width; }
    void setPaperHeight(int height) { m_paperHeight = height; }
    int paperWidth() const { return m_paperWidth; }
    int paperHeight() const { return m_paperHeight; }
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    bool isEmpty() const;
    const QImage *picture() const { return m_picture.get(); }
    void drawBackground(QPainter *painter, const QRect &rect);

Q_SIGNALS:
    void onDrawBackImageEvent(QPainter *painter, const QRect &rect, const QModelIndex &index);

public Q_SLOTS:
    void onDrawCellBackImage(QPainter *painter, const QRect &rect, const QModelIndex &index);

private:
    void rebuild();
    void paintBackground(QPainter &painter, const QRect &rect, double factor);
    void drawWaterMarkText(QPainter &painter, const QRect &rect, double factor);
    void viewDestroyed(QObject *view);

    QVector<KRTTableView *> m_views;
    std::unique_ptr<QImage> m_picture;
    std::unique_ptr<CKRTImage> m_backImage;
    int m_zoom = 100;
    bool m_enabled = false;
    int m_paperWidth = 0;
    int m_paperHeight = 0;
    IKRTWaterMark *m_waterMark = nullptr;
};
