#pragma once
// Header views of the maker's table views. The header reports a size changed by a drag once,
// when the drag ends, with the size at the press and the final size: Qt's own signal comes per
// pixel, and a receiver that records an undo step per signal would flood its stack.
#include "kheaderspans.h"
#include "kvntableviewexport.h"

#include <QHeaderView>
#include <QMap>

class KVNTABLEVIEW_EXPORT KorvanHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit KorvanHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~KorvanHeaderView() override;

    int sectionCount() const { return count(); }
    // Where the section starts in the header's viewport.
    int sectionVisualPosition(int logicalIndex) const { return sectionViewportPosition(logicalIndex); }

    // Size changes between the two calls are one gesture, reported when it ends; the header's
    // own drags and a view's drags of its grid lines use them.
    void beginResizeGesture();
    void endResizeGesture();

Q_SIGNALS:
    // Once per finished drag, and once per size set in code. Hides the per-pixel signal of
    // QHeaderView for connections to this class.
    void sectionResized(int logicalIndex, int oldSize, int newSize);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onBaseResized(int section, int oldSize, int newSize);

    bool m_pressed = false;
    // Per section resized during the press: the size at the press and the last size.
    QMap<int, QPair<int, int>> m_dragged;
};

// A header of several levels: a section's header text split at "|" gives one text per level,
// from the top; neighbouring sections with equal leading texts share one cell, and a section
// with fewer texts than levels lets its last one fill the levels below.
class KVNTABLEVIEW_EXPORT KorvanMultiHeaderView : public KorvanHeaderView {
    Q_OBJECT
public:
    struct TitleCell {
        int level = 0;
        int levelCount = 1; // levels the cell covers
        int firstSection = 0;
        int lastSection = 0;
        QString text;
    };

    explicit KorvanMultiHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Builds the levels from the model's header texts (display role).
    void initTitles();
    int levelCount() const { return m_levels; }
    const QList<TitleCell> &titleCells() const { return m_cells; }
    // The cell at the level over the section, or null.
    const TitleCell *titleCellAt(int level, int section) const;
    // The header as a grid of cells (kheaderspans.h): levels by sections, or sections by levels
    // for a vertical header; headerSpanRect is in the header's viewport.
    int rowCount() const;
    int colCount() const;
    KHeaderSpanCollection headerData() const;
    QRect headerSpanRect(const KHeaderSpan &span) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int levelHeight() const;

    int m_levels = 0;
    QList<TitleCell> m_cells;
};
