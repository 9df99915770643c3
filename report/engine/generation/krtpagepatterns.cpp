/*
 * Splits an extended report matrix into column bands that fit the printable width of a page and
 * copies its rows, band by band, into preview grids. The bands must be built first, because
 * copying rows, setting widths and filling page totals all address a band by its index. Merges
 * come from a map made once at construction, and finished cell formats from a cache that the
 * copied rows share. Several steps write back into the extended matrix: scaling changes column
 * widths, a merge cut by a page raises row heights, and page totals recalculate cells. The order
 * of calls therefore affects later results.
 */
#include "krtpagepatterns.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdesignmatrix.h"
#include "krtexprparser.h"
#include "krtextendmatrix.h"
#include "krtfunctions.h"
#include "krtmetadata.h"
#include "krtoptions.h"
#include "krtprevmatrix.h"
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// What the desktop style answers for the focus frame's horizontal margin.
constexpr int kFocusFrameHMargin = 2;

// Gives false when there is no metadata or no options object. The option for the type is used
// without a null test, so it must exist.
bool patternsOption(CKRTMetaData *meta, int type)
{
    return meta && meta->optionsObj() && meta->optionsObj()->optionObj(type)->asBoolean();
}

// The fallback of 0 matters to buildBands, where a fit count of 0 means the columns are not scaled
// to a number of pages.
int patternsIntOption(CKRTMetaData *meta, int type)
{
    return meta && meta->optionsObj() ? meta->optionsObj()->optionObj(type)->asInteger() : 0;
}

} // namespace

// ---- merge maps -------------------------------------------------------------------------------

CKRTMergeMaps::CKRTMergeMaps(CKRTExtendMatrix *matrix)
    : m_cols(matrix->colCount()), m_rows(matrix->rowCount()), m_table(size_t(m_cols) * size_t(m_rows), nullptr)
{
    // Ids start at 1 and follow row order, then column order. They are unique within one map only,
    // so two maps both hand out 1, 2 and so on.
    int next = 1;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c) {
            CKRTExtendCell *cell = matrix->extCell(c, r);
            if (!cell || (cell->rowSpan() <= 1 && cell->colSpan() <= 1))
                continue;
            m_ids.insert(cell, next++);
            // Every position under the merge points to its anchor cell, clipped to the matrix. An
            // anchor at column 2, row 3 with colSpan 2 and rowSpan 2 fills columns 2 to 3 in rows
            // 3 to 4; unmerged positions stay null.
            for (int y = r; y < std::min(m_rows, r + cell->rowSpan()); ++y)
                for (int x = c; x < std::min(m_cols, c + cell->colSpan()); ++x)
                    m_table[size_t(y) * size_t(m_cols) + size_t(x)] = cell;
        }
}

// Null means either that the position is not merged or that it lies outside the size the matrix
// had when the map was made. Rows or columns added later are not covered.
CKRTExtendCell *CKRTMergeMaps::coveringCell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return nullptr;
    return m_table[size_t(row) * size_t(m_cols) + size_t(col)];
}

// ---- page totals ------------------------------------------------------------------------------

CKRTPageTotals::CKRTPageTotals(CKRTExtendMatrix *matrix) : m_matrix(matrix)
{
    // The reserved height is summed over design rows, so each page total row counts once however
    // many extended rows it produced. The extra 1 per row is added to the design height.
    if (CKRTDesignMatrix *design = matrix->designMatrixObj())
        for (int r = 0; r < design->rowCount(); ++r)
            if (CKRTDesignRow *d = design->designRowObj(r))
                if (matrix->designRowType(d) == rtPageTotal)
                    m_reserved += d->height + 1;
    // Indexes the extended total rows by the design rows they are linked to. Rows are visited in
    // ascending order, so comparing with the last entry is enough to keep a row from being listed
    // twice under one design row.
    for (int r = 0; r < matrix->rowCount(); ++r) {
        CKRTDesignRow *d = designRowOf(r);
        if (!d || matrix->designRowType(d) != rtPageTotal)
            continue;
        for (CKRTRow *linked : d->linkedRows) {
            QList<int> &rows = m_byDesignRow[static_cast<CKRTDesignRow *>(linked)];
            if (rows.isEmpty() || rows.last() != r)
                rows.append(r);
        }
    }
}

CKRTDesignRow *CKRTPageTotals::designRowOf(int row) const
{
    return row >= 0 && row < m_matrix->rowCount() ? m_matrix->extRow(row)->designRow : nullptr;
}

bool CKRTPageTotals::isPageTotalRow(int row) const
{
    return row >= 0 && row < m_matrix->rowCount() && m_matrix->rowTypeAt(row) == rtPageTotal;
}

// Picks the total rows for a page holding rows from to to, both inclusive, with at most one row
// per total design row. Candidates before firstTotalRow are passed over without using up their
// design row: with rows 12 and 15 of one design row and firstTotalRow 13, row 15 is taken.
QList<int> CKRTPageTotals::rowsFor(int from, int to, int firstTotalRow) const
{
    QList<int> candidates;
    if (m_byDesignRow.isEmpty())
        return candidates;
    QList<CKRTDesignRow *> seen;
    for (int r = std::max(from, 0); r <= std::min(to, m_matrix->rowCount() - 1); ++r) {
        CKRTDesignRow *d = designRowOf(r);
        if (!d || seen.contains(d))
            continue;
        seen.append(d);
        candidates += m_byDesignRow.value(d);
    }
    // One total row can be linked to several design rows on the page, so duplicates are possible.
    // Sorting puts them side by side for unique and makes the lowest suitable row win below.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    QList<int> taken;
    QList<CKRTDesignRow *> takenDesign;
    for (int row : candidates) {
        if (row < firstTotalRow || takenDesign.contains(designRowOf(row)))
            continue;
        taken.append(row);
        takenDesign.append(designRowOf(row));
    }
    return taken;
}

// ---- result formats ---------------------------------------------------------------------------

void CKRTPageFormats::assign(CKRTExtendCell *source, CKRTPrevCell *target, bool printBlack)
{
    CKRTCellFormat *f = source->formatObj();
    const CKRTCellFormatRecord *record = f ? f->record() : nullptr;
    CKRTPrevCellFormats *pool = target->format().format()->owner();
    // Twins are kept apart by the black flag, since the same source record leads to different
    // colours. The record's address is only the key; its values are compared as well, because a
    // record can change while its address stays the same.
    Twin *twin = record ? &m_twins[printBlack ? 1 : 0][record] : nullptr;
    // The pool only grows while pages are made, so the first equal format found once stays the one.
    if (twin && twin->format && twin->pool == pool && twin->values == *record) {
        target->format().setFormat(twin->format);
        return;
    }
    target->format().assign(source->format());
    if (printBlack)
        krtpaging::printInBlack(target);
    // Stored after the colours were replaced, so a hit needs no second call to printInBlack.
    if (twin)
        *twin = Twin{*record, pool, target->format().format()};
}

// ---- bands ------------------------------------------------------------------------------------

CKRTPagePatterns::CKRTPagePatterns(CKRTMetaData *meta, CKRTExtendMatrix *matrix, int printableWidth, int printableHeight)
    : m_printableWidth(printableWidth), m_printableHeight(printableHeight),
      m_fitCount(patternsIntOption(meta, otAutoFitToPage)), m_vertDivide(patternsOption(meta, otVertDivide)),
      m_horzDivide(patternsOption(meta, otHorzDivide)), m_fitLastBand(patternsOption(meta, otAutoFitLastPage)),
      m_meta(meta), m_matrix(matrix), m_merges(new CKRTMergeMaps(matrix)), m_totals(new CKRTPageTotals(matrix)),
      m_printBlack(patternsOption(meta, otPrintBlack))
{
}

CKRTPagePatterns::~CKRTPagePatterns() = default;

// Sums the shown columns from from to to inclusive, clipped to the matrix, with 1 added for each.
// Widths 40, 0 and 60 give 102, as the column of width 0 counts nothing.
int CKRTPagePatterns::contentWidth(int from, int to) const
{
    int total = 0;
    for (int c = std::max(from, 0); c <= std::min(to, m_matrix->colCount() - 1); ++c) {
        const int w = m_matrix->colWidths(c);
        if (w > 0)
            total += w + 1;
    }
    return total;
}

// Rebuilds all bands from the current column widths. These totals are taken before the loop,
// because fitting rewrites the widths of each finished band while later bands are still to be
// measured.
void CKRTPagePatterns::buildBands()
{
    m_bands.clear();
    const int fixed = std::max(m_matrix->fixedCols(), 0);
    const int last = m_matrix->colCount() - 1;
    const int fixedWidth = contentWidth(0, fixed - 1);
    const int content = contentWidth(fixed, last);
    const bool fitting = m_fitCount != 0 && content >= 1;
    // The scale turns the page width into unscaled units. With 600 left beside the fixed columns,
    // content of 1200 and a fit count of 3, it is 1.5, and each band may take 600 / 1.5 = 400
    // units.
    const double scale = fitting ? double(m_printableWidth - fixedWidth) * m_fitCount / content : 1.0;
    // Each band takes at least one column, so the walk ends.
    int col = 0;
    int number = 1;
    int carry = 0;
    for (;;) {
        while (col <= last && m_matrix->colWidths(col) < 1)
            ++col;
        auto band = std::make_unique<CKRTColumnBand>();
        band->firstRow = std::max(m_matrix->fixedRows(), 0);
        band->firstCol = std::max(col, fixed);
        const int available = scale > 0 ? int(std::ceil((m_printableWidth - fixedWidth) / scale)) : 0;
        int end = last;
        int left = available;
        for (int c = band->firstCol; c <= last; ++c) {
            const int w = m_matrix->colWidths(c);
            // A column uses its width plus 1, so with 50 left a width of 49 fits and 50 does not.
            // A first column that is too wide is still taken, which keeps the walk moving.
            if (w >= left) {
                end = c == band->firstCol ? c : c - 1;
                break;
            }
            // The column carrying the break is the last one of its band.
            if (m_matrix->colPageBreaks(c)) {
                end = c;
                break;
            }
            left -= w + 1;
        }
        // The last allowed band takes all remaining columns, so the fit count is not exceeded. An
        // earlier band takes one more column if half its width is less than the free space plus
        // the carry. With 400 available, 360 used and a next width of 70, 35 < 40 takes it; the
        // band then measures 431 and the carry becomes -31, which makes the next band less likely
        // to stretch.
        if (fitting && end < last) {
            if (number == m_fitCount) {
                end = last;
            } else {
                const int own = contentWidth(band->firstCol, end);
                if (m_matrix->colWidths(end + 1) / 2 < carry + available - own)
                    ++end;
                carry += available - contentWidth(band->firstCol, end);
            }
        }
        // With no column left, lastCol is set to firstCol - 1. That marks an empty band, which the
        // loops over its columns skip, and it also ends the walk.
        band->lastCol = std::max(end, fixed);
        if (band->firstCol > last)
            band->lastCol = band->firstCol - 1;
        m_bands.push_back(std::move(band));
        if (fitting)
            scaleBandToPage(int(m_bands.size()) - 1);
        // Without m_horzDivide there is a single band, even if columns remain to its right.
        if (!m_horzDivide || m_bands.back()->lastCol >= last)
            break;
        col = m_bands.back()->lastCol + 1;
        ++number;
    }
    if (m_fitLastBand)
        scaleBandToPage(int(m_bands.size()) - 1);
}

// Stretches or shrinks the band's columns in the matrix itself until they fill the width left by
// the fixed columns. Nothing changes when the band has no shown column or the fixed columns leave
// no room.
void CKRTPagePatterns::scaleBandToPage(int index)
{
    const CKRTColumnBand &b = band(index);
    const int target = m_printableWidth - contentWidth(0, m_matrix->fixedCols() - 1);
    const int own = contentWidth(b.firstCol, b.lastCol);
    if (own <= 0 || target <= 0)
        return;
    int lastShown = -1;
    int used = 0;
    for (int c = b.firstCol; c <= b.lastCol; ++c) {
        const int w = m_matrix->colWidths(c);
        if (w <= 0)
            continue;
        // At least 1, because a width of 0 would count as hidden. Two columns of 99 measure 200;
        // for a target of 401 each becomes 198, using 398, and the last one then grows by 3 to
        // 201.
        const int scaled = std::max(1, int(std::lround(double(w) * target / own)));
        m_matrix->setColWidths(c, scaled);
        used += scaled + 1;
        lastShown = c;
    }
    if (lastShown < 0)
        return;
    // The last shown column takes up the rounding so the band fills the width exactly.
    const int lastWidth = m_matrix->colWidths(lastShown);
    m_matrix->setColWidths(lastShown, std::max(1, lastWidth + target - used));
}

QList<int> CKRTPagePatterns::bandColumns(int index) const
{
    const CKRTColumnBand &b = band(index);
    const int fixed = m_matrix->fixedCols();
    // Asked for every row copied: the list is made again only when the band changed.
    if (m_bandCols.size() <= size_t(index))
        m_bandCols.resize(size_t(index) + 1);
    BandCols &cached = m_bandCols[size_t(index)];
    // The cache compares the band's limits and the fixed column count, so it stays right after
    // buildBands runs again. Widths are not part of it and are read from the matrix when needed.
    if (cached.made && cached.fixed == fixed && cached.first == b.firstCol && cached.last == b.lastCol)
        return cached.cols;
    QList<int> cols;
    for (int c = 0; c < fixed; ++c)
        cols.append(c);
    for (int c = b.firstCol; c <= b.lastCol; ++c)
        cols.append(c);
    cached = BandCols{true, fixed, b.firstCol, b.lastCol, cols};
    return cols;
}

int CKRTPagePatterns::bandColCount(int index) const
{
    const CKRTColumnBand &b = band(index);
    const int own = b.lastCol >= b.firstCol ? b.lastCol - b.firstCol + 1 : 0;
    return std::max(m_matrix->fixedCols(), 0) + own;
}

int CKRTPagePatterns::neededWidth(int index) const
{
    const CKRTColumnBand &b = band(index);
    return contentWidth(0, m_matrix->fixedCols() - 1) + contentWidth(b.firstCol, b.lastCol);
}

void CKRTPagePatterns::setColWidths(int index, CKRTPrevMatrix *grid) const
{
    const QList<int> cols = bandColumns(index);
    for (int i = 0; i < cols.size() && i < grid->colCount(); ++i)
        grid->setColWidths(i, m_matrix->colWidths(cols[i]));
}

// Appends matrix row r to the grid, with the fixed columns first and the band's own after them. A
// row outside the matrix adds nothing, and a hidden row is added with height 0 so the grid keeps
// its place.
void CKRTPagePatterns::copyRow(int r, int bandIndex, CKRTPrevMatrix *grid)
{
    if (r < 0 || r >= m_matrix->rowCount())
        return;
    const int gr = grid->insertRow(grid->rowCount());
    grid->setRowHeights(gr, m_matrix->rowVisibles(r) ? m_matrix->rowHeights(r) : 0);
    grid->setRowLevels(gr, m_matrix->rowVisibleLevels(r));
    grid->setRowExpanded(gr, m_matrix->rowExpanded(r));
    const QList<int> cols = bandColumns(bandIndex);
    // The first row copied gives a new grid its columns and widths; this must happen before cellAt
    // is asked for them.
    if (grid->colCount() < cols.size()) {
        grid->setColCount(cols.size());
        setColWidths(bandIndex, grid);
    }
    for (int i = 0; i < cols.size(); ++i) {
        CKRTPrevCell *target = grid->cellAt(i, gr);
        // Every position of a merge gets the anchor's content and id, so a part that continues on
        // another page or band still shows its text.
        CKRTExtendCell *cover = m_merges->coveringCell(cols[i], r);
        target->setMergeID(m_merges->mergeId(cover));
        krtpaging::copyCell(cover ? cover : m_matrix->extCell(cols[i], r), target, m_printBlack, &m_formats);
    }
    const CKRTColumnBand &b = band(bandIndex);
    // Only the grid row right after the fixed rows is examined, which relies on those rows having
    // been copied before it. The index is at least 1.
    if (gr != std::max(m_matrix->fixedRows(), 1) || b.lastCol < b.firstCol)
        return;
    // A merge cut by the page edge: its rows on this page must hold its text.
    CKRTExtendCell *cover = m_merges->coveringCell(b.firstCol, r);
    if (!cover || cover->row() >= r || cover->rowSpan() <= 1)
        return;
    CKRTCellFormat *f = cover->formatObj();
    const int leftMargin = f ? f->leftMargin() : 0;
    const int topMargin = f ? f->topMargin() : 0;
    QFont font(f ? f->fontName() : QString());
    if (f && f->fontSize() > 0)
        font.setPointSize(f->fontSize());
    const int need = krtpaging::textHeight(cover->displayValue(), m_matrix->colWidths(b.firstCol) - 2 * leftMargin, font)
                     + 2 * topMargin;
    const int end = std::min(cover->row() + cover->rowSpan(), m_matrix->rowCount());
    const int count = end - r;
    const int have = count * m_matrix->rowHeights(r);
    if (count <= 0 || have >= need)
        return;
    // Rounded up so the rows together are high enough. A need of 100 over 3 rows of 20 lacks 40,
    // so each grows by 14 to 34, giving 102.
    const int grow = (need - have + count - 1) / count;
    for (int y = r; y < end; ++y) {
        m_matrix->setRowHeights(y, m_matrix->rowHeights(y) + grow);
        m_grownRows.insert(y);
    }
    // The height was copied into the grid before the rows grew, so it is set again. The merge's
    // later rows pick up theirs when they are copied.
    grid->setRowHeights(gr, m_matrix->rowHeights(r));
}

void CKRTPagePatterns::addPageTotalRow(int row, int from, int to, const QList<int> &titleRows, int bandIndex,
                                       CKRTPrevMatrix *grid)
{
    const CKRTColumnBand &b = band(bandIndex);
    for (int col : bandColumns(bandIndex)) {
        CKRTExtendCell *cell = m_matrix->extCell(col, row);
        CKRTDesignCell *design = cell ? cell->designCellObj() : nullptr;
        CKRTExprParser *parser = design ? design->valueParserObj() : nullptr;
        if (!parser)
            continue;
        // The parser belongs to the design cell, so its range is set anew just before each
        // calculation. Here to is exclusive and passed on as to - 1, unlike in rowsFor.
        parser->restrictCellLists(titleRows, 0, from, to - 1, b.firstCol, b.lastCol);
        cell->calcCount = 0;
        cell->calcValue(true);
    }
    // Copied right after calculating, since the same matrix row can be recalculated for another
    // page or band.
    copyRow(row, bandIndex, grid);
    if (grid->rowCount() > 0)
        grid->setRowHeights(grid->rowCount() - 1, m_matrix->designRowHeigh(row));
}

// ---- free helpers -----------------------------------------------------------------------------

namespace krtpaging {

// Band building looks at widths alone and does not ask for visibility, so hidden columns must be
// set to 0 here first. Row 0 and column 0 lose their size in any case.
void applyHidingRule(CKRTExtendMatrix *matrix)
{
    if (matrix->rowCount() > 0)
        matrix->setRowHeights(0, 0);
    if (matrix->colCount() > 0)
        matrix->setColWidths(0, 0);
    for (int r = 0; r < matrix->rowCount(); ++r)
        if (!matrix->rowVisibles(r))
            matrix->setRowHeights(r, 0);
    for (int c = 0; c < matrix->colCount(); ++c)
        if (!matrix->colVisibles(c))
            matrix->setColWidths(c, 0);
}

void printInBlack(CKRTPrevCell *target)
{
    target->format().setBackColor(0xFFFFFFFFu);
    target->format().setFontColor(0xFF000000u);
}

// Fills one preview cell from its source. A cell without a design cell gets only the source link
// and, if asked, the black colours. Black has to follow the format assignment, which would
// otherwise overwrite it.
void copyCell(CKRTExtendCell *source, CKRTPrevCell *target, bool printBlack, CKRTPageFormats *formats)
{
    target->setSourceCell(source);
    CKRTDesignCell *design = source ? source->designCellObj() : nullptr;
    if (!design) {
        if (printBlack)
            printInBlack(target);
        return;
    }
    if (formats) {
        formats->assign(source, target, printBlack);
    } else {
        target->format().assign(source->format());
        if (printBlack)
            printInBlack(target);
    }
    target->setBackImage(design->backImage());
    const int type = int(design->dataType());
    if (type == rdtImage || type == rdtChart)
        target->setData(source->asString());
    const QString shown = source->displayValue();
    // The type depends on the text before the visibility test below, so a cell whose value is
    // hidden keeps its type but gets an empty value.
    if (source->isNull() && shown.isEmpty()) {
        target->setDataType(rdtNull);
    } else {
        const KRTDataType display = design->displayDataType();
        target->setDataType(display >= rdtImage && display <= rdtChart ? display
                                                                         : krt::baseDataTypeIncludeDateTimeOf(display));
    }
    if (CKRTCellFormat *f = source->formatObj())
        target->setNumAutoWrap(f->cellStyle() == csAutoWrap);
    CKRTCellOption *o = source->optionObj();
    target->setValue(o && o->cellVisible() ? shown : QString());
}

// Copies a whole matrix without column bands. A null matrix leaves the grid as it was; merge ids
// count from 1 again and so hold for this grid only.
void copyBandMatrix(CKRTExtendMatrix *matrix, CKRTPrevMatrix *grid, bool printBlack, CKRTPageFormats *formats)
{
    if (!matrix)
        return;
    CKRTMergeMaps merges(matrix);
    grid->setColCount(matrix->colCount());
    grid->setRowCount(matrix->rowCount());
    for (int c = 0; c < matrix->colCount(); ++c)
        grid->setColWidths(c, c == 0 ? 0 : matrix->colWidths(c));
    for (int r = 0; r < matrix->rowCount(); ++r)
        grid->setRowHeights(r, r == 0 ? 0 : matrix->rowHeights(r));
    for (int r = 0; r < matrix->rowCount(); ++r)
        for (int c = 0; c < matrix->colCount(); ++c) {
            CKRTPrevCell *target = grid->cellAt(c, r);
            CKRTExtendCell *cover = merges.coveringCell(c, r);
            target->setMergeID(merges.mergeId(cover));
            copyCell(cover ? cover : matrix->extCell(c, r), target, printBlack, formats);
        }
}

// Height in whole pixels, rounded up, of the text wrapped at the given width. Empty text needs 0.
int textHeight(const QString &text, int width, const QFont &font)
{
    if (text.isEmpty())
        return 0;
    QString laid = text;
    // QTextLayout does not break lines at a newline character, but it does at the Unicode line
    // separator.
    laid.replace(QLatin1Char('\n'), QChar(0x2028));
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // A width of 100 leaves 94 for the text. The minimum of 1 covers columns narrower than the
    // margins.
    const qreal lineWidth = std::max(1, width - kFocusFrameHMargin - 4);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        height += line.height(); // no figure summed: pixels
    }
    layout.endLayout();
    return int(std::ceil(height));
}

int textWidth(const QString &text, const QFont &font)
{
    return text.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(text);
}

QFont fontOfFormat(IKRTCellFormat *format)
{
    QFont font;
    if (!format)
        return font;
    font.setFamily(format->fontName());
    // A size of 0 or less keeps the default, as QFont accepts only positive point sizes.
    if (format->fontSize() > 0)
        font.setPointSize(format->fontSize());
    font.setWeight(format->fontIsBold() ? 75 : 50);
    font.setItalic(format->fontIsItalic());
    font.setUnderline(format->fontIsUnderLine());
    font.setStrikeOut(format->fontIsStrikeOut());
    return font;
}

// Tests only for empty text and a leading zero: "007" gives false, "0" and "0.5" give true. The
// other characters are not checked, so "abc" gives true as well.
bool isPlainNumberText(const QString &text)
{
    if (text.isEmpty())
        return false;
    return !(text.size() >= 2 && text.at(0) == QLatin1Char('0') && text.at(1) != QLatin1Char('.'));
}

} // namespace krtpaging
