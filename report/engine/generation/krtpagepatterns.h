#pragma once
// Column bands: the columns of an extended matrix cut into pieces that each fit the printable
// width, one page per band; copying rows of the matrix into result grids band by band; which
// cell covers which position; and the page-total rows with the rows they belong to.
#include <QFont>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

#include "krtcellformat.h"

class CKRTCellFormat;
class CKRTDesignRow;
class CKRTExtendCell;
class CKRTExtendMatrix;
class CKRTMetaData;
class CKRTPrevCell;
class CKRTPrevMatrix;
struct IKRTCellFormat;

class CKRTMergeMaps {
public:
    explicit CKRTMergeMaps(CKRTExtendMatrix *matrix);
    // The cell whose merge covers the position, or null.
    CKRTExtendCell *coveringCell(int col, int row) const;
    // A number of its own per merged cell (from 1), 0 for none.
    int mergeId(CKRTExtendCell *cell) const { return cell ? m_ids.value(cell, 0) : 0; }
    int colCount() const { return m_cols; }
    int rowCount() const { return m_rows; }

private:
    int m_cols = 0;
    int m_rows = 0;
    std::vector<CKRTExtendCell *> m_table;
    QHash<CKRTExtendCell *, int> m_ids;
};

class CKRTPageTotals {
public:
    explicit CKRTPageTotals(CKRTExtendMatrix *matrix);
    bool isPageTotalRow(int row) const;
    // With the grid line under each of them.
    int reservedHeight() const { return m_reserved; }
    // The page-total rows that belong to rows from..to, ascending, one per design row, none
    // below firstTotalRow.
    QList<int> rowsFor(int from, int to, int firstTotalRow) const;
    CKRTDesignRow *designRowOf(int row) const;

private:
    CKRTExtendMatrix *m_matrix;
    int m_reserved = 0;
    // Per design row, the page-total rows whose design row refers to it.
    QHash<CKRTDesignRow *, QList<int>> m_byDesignRow;
};

class CKRTPrevCellFormat;
class CKRTPrevCellFormats;

// The pooled result format each template format record became in one paging run: a cell copied
// onto a page takes it at once instead of copying the record's values and searching the pool.
class CKRTPageFormats {
public:
    // The target takes the pooled format of the source's values, printed black if asked.
    void assign(CKRTExtendCell *source, CKRTPrevCell *target, bool printBlack);

private:
    struct Twin {
        // The record's values when it was met: a record freed and another made at its address
        // must not take this twin.
        CKRTCellFormatValues values;
        CKRTPrevCellFormats *pool = nullptr;
        CKRTPrevCellFormat *format = nullptr;
    };
    std::unordered_map<const CKRTCellFormatRecord *, Twin> m_twins[2];
};

struct CKRTColumnBand {
    int firstRow = 0;
    int lastRow = 0;
    int firstCol = 0;
    int lastCol = -1;
};

class CKRTPagePatterns {
public:
    CKRTPagePatterns(CKRTMetaData *meta, CKRTExtendMatrix *matrix, int printableWidth, int printableHeight);
    ~CKRTPagePatterns();

    void buildBands();
    int bandCount() const { return int(m_bands.size()); }
    const CKRTColumnBand &band(int index) const { return *m_bands.at(size_t(index)); }
    int bandColCount(int index) const;
    int neededWidth(int index) const;
    void setColWidths(int index, CKRTPrevMatrix *grid) const;
    // The matrix columns the band shows, fixed ones first.
    QList<int> bandColumns(int index) const;

    // Appends row r of the matrix to the grid as the band shows it.
    void copyRow(int r, int bandIndex, CKRTPrevMatrix *grid);
    // Evaluates a page-total row over a page row's rows and the band's columns, then copies it.
    void addPageTotalRow(int row, int from, int to, const QList<int> &titleRows, int bandIndex, CKRTPrevMatrix *grid);

    CKRTMergeMaps *mergeMaps() const { return m_merges.get(); }
    // Rows grown to hold the text of a merge cut by a page edge.
    bool isGrownRow(int row) const { return m_grownRows.contains(row); }
    CKRTPageTotals *pageTotals() const { return m_totals.get(); }
    CKRTPageFormats *pageFormats() { return &m_formats; }
    int contentWidth(int from, int to) const;
    void scaleBandToPage(int index);

private:
    int m_printableWidth;
    int m_printableHeight;
    int m_fitCount;
    bool m_vertDivide;
    bool m_horzDivide;
    bool m_fitLastBand;
    CKRTMetaData *m_meta;
    CKRTExtendMatrix *m_matrix;
    std::unique_ptr<CKRTMergeMaps> m_merges;
    std::unique_ptr<CKRTPageTotals> m_totals;
    std::vector<std::unique_ptr<CKRTColumnBand>> m_bands;
    bool m_printBlack;
    CKRTPageFormats m_formats;
    QSet<int> m_grownRows;
    struct BandCols {
        bool made = false;
        int fixed = 0;
        int first = 0;
        int last = -1;
        QList<int> cols;
    };
    mutable std::vector<BandCols> m_bandCols;
};

namespace krtpaging {
// Row 0, column 0 and every hidden line take size 0.
void applyHidingRule(CKRTExtendMatrix *matrix);
// White paper and black text for a printer without colours.
void printInBlack(CKRTPrevCell *target);
// Copies one extended cell into a result cell, in black and white with printBlack; formats, when
// given, remembers the result formats of the run.
void copyCell(CKRTExtendCell *source, CKRTPrevCell *target, bool printBlack = false, CKRTPageFormats *formats = nullptr);
// Copies a whole page-band matrix into a page-header or page-footer grid.
void copyBandMatrix(CKRTExtendMatrix *matrix, CKRTPrevMatrix *grid, bool printBlack, CKRTPageFormats *formats = nullptr);

int textHeight(const QString &text, int width, const QFont &font);
int textWidth(const QString &text, const QFont &font);
QFont fontOfFormat(IKRTCellFormat *format);
bool isPlainNumberText(const QString &text);
} // namespace krtpaging
