#pragma once
// The data behind a report table view: per-cell texts and formats, per-row and per-column
// sizes, and merge identities. Subclasses (the expanded-matrix source here, the engine's page
// grid) rely on the order of these virtual operations and of their arguments.
#include "krtcommonexport.h"
#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

// Told when the whole grid changed.
class KRTCOMMON_EXPORT KRTDataSourceObserver {
public:
    virtual void onRebuild() = 0;

protected:
    ~KRTDataSourceObserver() = default;
};

// Packed widths and margins: top in bits 0-7, bottom 8-15, left 16-23, right 24-31.
// displayData and textAlignment take the column first; every other cell query the row first.
class KRTCOMMON_EXPORT KRTBaseGridDataSource {
public:
    virtual ~KRTBaseGridDataSource();
    virtual int boundLineWidth(int row, int col) = 0;
    virtual int cellMargein(int row, int col) = 0;
    virtual QVariant displayData(int col, int row) = 0;
    // Qt alignment flags as an integer.
    virtual QVariant textAlignment(int col, int row) = 0;
    virtual int rowCount() = 0;
    virtual int colCount() = 0;
    virtual int rowHeight(int row) = 0;
    virtual int colWidth(int col) = 0;
    // The merged cell covering the position, 0 outside merges.
    virtual int mergeId(int row, int col) = 0;
    // Invalid colours for none.
    virtual QColor backGroudColor(int row, int col) = 0;
    virtual QColor foreColor(int row, int col) = 0;
    virtual QFont font(int row, int col) = 0;
    // The single observer, not owned.
    virtual void attachObserver(KRTDataSourceObserver *observer) = 0;
    virtual bool handleSymbol(int row, int col) = 0;
    virtual int diagonal(int row, int col) = 0;
    virtual int antiDiagonal(int row, int col) = 0;
    virtual long fixRowCount() = 0;
    // Whether the title rows go into the column header.
    virtual bool showTitle();
    virtual QString initTitle(int col);
};

// Packs four 8-bit fields in the order top, bottom, left, right.
inline int krtPackWidths(unsigned top, unsigned bottom, unsigned left, unsigned right)
{
    return int((top & 0xFFu) | (bottom & 0xFFu) << 8 | (left & 0xFFu) << 16 | (right & 0xFFu) << 24);
}
