/*
 * Lays an extended matrix out on pages while a second thread calculates its rows. The two meet at
 * a semaphore per row and take turns on one evaluation lock; the paging loop waits for a row, fits
 * its height and copies it into the current body grid of each column band. Page headers and
 * footers are extended beforehand and copied in as pages are made. Total rows, filler rows and
 * rims are added when a row of pages is finished. Cells that depend on page numbers are evaluated
 * last, through links from result cells to matrix cells, so those links must outlive paging and be
 * cleared before their matrix goes.
 */
#include "krtpagesplitter.h"
#include "krtattribs.h"
#include "krtbands.h"
#include "krtreportitem.h"
#include "krtcellformat.h"
#include "krtcontainerhelper.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtextendmatrix.h"
#include "krtmetadata.h"
#include "krtoptions.h"
#include "krtpagebuilder.h"
#include "krtpagecontainer.h"
#include "krtpagepatterns.h"
#include "krtprevmatrix.h"
#include "krtrimsetting.h"
#include "krtsysmacros.h"
#include <algorithm>

namespace krtpaging {
// One mutex for the whole process, made on first call. Row calculation, the paging loop and the
// page cell evaluation take it, since they share the matrix and the system macros.
QMutex &evaluationLock()
{
    static QMutex lock;
    return lock;
}
} // namespace krtpaging

namespace {

// False when there is no metadata or no options object.
bool splitterOption(CKRTMetaData *meta, int type)
{
    return meta && meta->optionsObj() && meta->optionsObj()->optionObj(type)->asBoolean();
}

int splitterIntOption(CKRTMetaData *meta, int type)
{
    return meta && meta->optionsObj() ? meta->optionsObj()->optionObj(type)->asInteger() : 0;
}

} // namespace

// ---- calculation thread -----------------------------------------------------------------------

CKRTCalcExprThread::CKRTCalcExprThread(CKRTExtendMatrix *matrix, CKRTMetaData *meta) : m_matrix(matrix), m_meta(meta) {}

// A QThread must not be destroyed while it runs, so the stop request is followed by a wait.
CKRTCalcExprThread::~CKRTCalcExprThread()
{
    stop();
    wait();
}

// Calculates rows from 1 up and then releases each row's semaphore once, which is what makeReady
// waits for. Row 0 gets neither.
void CKRTCalcExprThread::run()
{
    const auto &calculate = krtpaging::compilerHooks().calculateRow;
    const int rows = m_matrix->rowCount();
    // Rows are calculated a batch per hold of the lock: handing the lock to and fro for every
    // row cost the two threads more than the rows themselves.
    constexpr int kBatch = 64;
    // With 150 rows the batches are 1..64, 65..128 and 129..149.
    for (int first = 1; first < rows; first += kBatch) {
        const int end = std::min(rows, first + kBatch);
        {
            QMutexLocker lock(&krtpaging::evaluationLock());
            // Stop and error are tested per row, so a stop takes effect inside a batch. The rows
            // left over are still released below, without being calculated.
            for (int row = first; row < end && !m_stop && !m_error && calculate; ++row) {
                try {
                    calculate(nullptr, m_matrix, m_meta, row);
                } catch (...) {
                    // An exception must not leave run(), as that would end the program. It is kept
                    // here and thrown again on the paging thread by makeReady.
                    m_error = std::current_exception();
                }
            }
        }
        // Released on every path, so the paging loop never waits for a row that will not come.
        for (int row = first; row < end; ++row)
            m_matrix->extRow(row)->ready.release();
    }
}

// ---- splitter ---------------------------------------------------------------------------------

CKRTPageSplitter::CKRTPageSplitter(CKRTPageBuilder *builder)
    : m_meta(builder->metaDataObj()), m_store(builder->dataStoreObj()), m_params(builder->parametersObj()),
      m_builder(builder), m_container(builder->pageContainerObj()), m_matrix(builder->matrixObj()),
      m_attribs(builder->attribsObj()), m_progress(builder->onProgress())
{
    if (!m_container)
        krtError(QString::fromUtf8("PageContainer不能为空"), -1);
    // The container may already hold pages; those before this index are left alone by the link
    // clearing, the total row move and the page cell evaluation.
    m_firstNewPage = m_container->pageCount();
    // The calculation thread and paging both read row indexes; numbered now, reading writes nothing.
    if (m_matrix)
        m_matrix->numberRows();
    m_helper.reset(new CKRTContainerHelper(m_meta, m_container));
    if (m_helper->printableWidth() <= 0 || m_helper->printableHeight() <= 0)
        krtError(QString::fromUtf8("页面设置错误：纸张减去页边距后没有可打印的区域"), -1);
    // Made after the size check because the bands are cut to the printable width.
    m_patterns.reset(new CKRTPagePatterns(m_meta, m_matrix, m_helper->printableWidth(), m_helper->printableHeight()));
}

// The thread goes first, as it works on the matrix. Header and footer links are cleared in any
// case, because their matrices are held by this object; body links are cleared when the builder
// owns the body matrix.
CKRTPageSplitter::~CKRTPageSplitter()
{
    stopThread();
    clearSourceLinks(m_builder->ownsMatrix());
}

// Grids 0 and 1 of a page are its header and footer; body grids follow from 2 and are included on
// request.
void CKRTPageSplitter::clearSourceLinks(bool bodyGrids)
{
    for (int k = m_firstNewPage; k < m_container->pageCount(); ++k) {
        CKRTPage *page = m_container->pageAt(k);
        for (int g = 0; g < page->gridCount() && (g < 2 || bodyGrids); ++g) {
            CKRTPrevMatrix *grid = page->gridAt(g);
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->colCount(); ++c)
                    grid->cellAt(c, r)->setSourceCell(nullptr);
        }
    }
}

// May be called again once the thread is gone. The caller must not hold the evaluation lock: the
// thread may need it to get through its remaining batches, and the wait would never end.
void CKRTPageSplitter::stopThread()
{
    if (!m_thread)
        return;
    m_thread->stop();
    m_thread->wait();
    m_thread.reset();
}

void CKRTPageSplitter::progress(const QString &text, int pages, bool final) const
{
    if (m_progress)
        m_progress->progress(text, m_matrix->rowCount(), pages, final);
}

// Returns false on cancellation, leaving the builder marked as not completed.
bool CKRTPageSplitter::run(IKRTTreeIndentCalculator *indents)
{
    m_indents = indents;
    m_builder->setCompleted(false);
    extendPageBands();
    splitBody(indents);
    if (krtpaging::cancelFlag() || m_stopped == Stop::Cancelled)
        return false;
    // Every row has been handed over; the thread has nothing left to read.
    stopThread();
    // Both steps find the design behind a result cell through its source link, so they come before
    // the links are cleared and the matrix is dropped.
    moveTotalRowsDown();
    evaluatePageCells();
    if (m_builder->ownsMatrix())
        clearSourceLinks(true);
    m_builder->dropMatrixIfOwned();
    m_builder->setCompleted(true);
    return true;
}

// Fills two lists, one matrix per band type. A null is pushed where a band has no design, so that
// position and band type stay in step for the lookup in bandMatrix.
void CKRTPageSplitter::extendPageBands()
{
    progress(QString::fromUtf8("扩展页眉页脚..."), 0, false);
    m_headers.clear();
    m_footers.clear();
    CKRTPageBands *bands = m_meta ? m_meta->pageBandsObj() : nullptr;
    std::unique_ptr<krtpaging::CurrentTranslator> translator;
    for (int t = pbtSamePage; t <= pbtOthersPage; ++t)
        for (int side = 0; side < 2; ++side) {
            CKRTPageBandGroup *group = !bands ? nullptr : side == 0 ? bands->headerObj() : bands->footerObj();
            CKRTPageBand *band = group ? group->pageBandObj(t) : nullptr;
            CKRTDesignMatrix *design = band ? band->designMatrixObj() : nullptr;
            KComPtr<CKRTExtendMatrix> matrix;
            if (design) {
                // Made for the first band that has a design and shared by the later ones; a report
                // without page bands never needs one.
                if (!translator)
                    translator.reset(new krtpaging::CurrentTranslator(m_store, m_params, m_meta, nullptr));
                matrix = (*translator)->translate(design);
                if (matrix)
                    krtpaging::applyHidingRule(matrix);
            }
            (side == 0 ? m_headers : m_footers).push_back(matrix);
        }
}

// Picks the extended header or footer for page row n, counted from 0. Null means that nothing is
// to be printed there.
CKRTExtendMatrix *CKRTPageSplitter::bandMatrix(bool header, int n) const
{
    CKRTPageBands *bands = m_meta ? m_meta->pageBandsObj() : nullptr;
    CKRTPageBandGroup *group = !bands ? nullptr : header ? bands->headerObj() : bands->footerObj();
    if (!group)
        return nullptr;
    int type;
    switch (group->displayType()) {
    case pdtSame: type = pbtSamePage; break;
    // Since n starts at 0, the first page row (n = 0) is an odd page to the reader and the second
    // (n = 1) an even one.
    case pdtOddEven: type = n % 2 == 0 ? pbtEvenPage : pbtOddPage; break;
    case pdtFirstOthers: type = n == 0 ? pbtFirstPage : pbtOthersPage; break;
    case pdtFirstOnly: type = pbtFirstPage; break;
    default: return nullptr;
    }
    const auto &list = header ? m_headers : m_footers;
    return size_t(type) < list.size() ? static_cast<CKRTExtendMatrix *>(list[size_t(type)]) : nullptr;
}

// Waits until the row is calculated and then sets its height, once per row. The computed flag is
// needed for more than speed: the thread releases a row a single time, so a second acquire would
// block.
void CKRTPageSplitter::makeReady(int row, QMutexLocker *held)
{
    CKRTExtendRow *r = m_matrix->extRow(row);
    if (r->computed)
        return;
    // Never wait for a row while holding the lock the calculation thread needs for it.
    if (held)
        held->unlock();
    r->ready.acquire();
    if (held)
        held->relock();
    // Looked at after the wait, since rows are released even when calculation failed. The lock is
    // held again by now, and the caller's locker gives it back as the exception passes.
    if (m_thread && m_thread->error())
        std::rethrow_exception(m_thread->error());
    const int fitted = m_matrix->fitRowHeight(row, m_matrix->designRowHeigh(row), m_indents);
    // A row grown for a merge cut by the page edge keeps its growth.
    const int grown = m_patterns->isGrownRow(row) ? m_matrix->rowHeights(row) : 0;
    // A text that needs 20 in a row already grown to 35 leaves the row at 35.
    m_matrix->setRowHeights(row, std::max(fitted, grown));
    r->computed = true;
}

// The bands of a page row sit on consecutive pages, and the body grid index is the same on each of
// them.
CKRTPrevMatrix *CKRTPageSplitter::currentBodyGrid(int band) const { return m_helper->bodyGrid(m_firstPage + band, m_bodyGrid); }

// Walks the rows once, ending a row of pages when a break is pending or the next row does not fit.
// It leaves early on cancellation, or after the first page row when vertical division is off.
void CKRTPageSplitter::splitBody(IKRTTreeIndentCalculator *)
{
    // Hidden lines take size 0 before the bands are built, so that they use up no page width.
    krtpaging::applyHidingRule(m_matrix);
    m_patterns->buildBands();
    if (m_meta) {
        m_container->setName(m_meta->name());
        m_container->setWaterMark(m_meta->waterMarkObj());
    }
    m_container->setMetaData(m_meta);
    startPageRow();
    const int fixedRows = std::max(m_matrix->fixedRows(), 0);
    m_titleRows.resize(fixedRows);
    // Title row k starts as matrix row k; later pages may replace it with a copy of the same
    // design row met further down.
    for (int k = 0; k < fixedRows; ++k)
        m_titleRows[k] = k;
    m_blockStart = 0;
    m_firstTotalRow = 0;
    m_firstRowOnPage = true;
    m_breakPending = false;
    // Started after the bands and the first pages are made, which is why those steps can do
    // without the lock.
    m_thread.reset(new CKRTCalcExprThread(m_matrix, m_meta));
    m_thread->start(QThread::InheritPriority);

    const bool vertDivide = splitterOption(m_meta, otVertDivide);
    const int remainType = splitterIntOption(m_meta, otRemainSpaceType);
    const int reserved = m_patterns->pageTotals()->reservedHeight();
    const int rows = m_matrix->rowCount();
    const int bands = m_patterns->bandCount();
    // Title rows are not reset here: the ones found last go on being repeated on the following
    // pages.
    const auto newPageRow = [&](int i) {
        startPageRow();
        m_firstRowOnPage = true;
        m_breakPending = false;
        m_firstTotalRow = m_blockStart = i;
    };
    for (int i = 1; i < rows; ++i) {
        // Held for one row at a time, so the calculation thread can get its turn between rows.
        QMutexLocker lock(&krtpaging::evaluationLock());
        makeReady(i, &lock);
        const int height = m_matrix->rowHeights(i);
        if (krtpaging::cancelFlag()) {
            m_stopped = Stop::Cancelled;
            return;
        }
        // Page-total rows are not placed where they occur; finishPageRow adds them at the end of
        // the page. Zero means that none has been met yet, which can be the case only on the first
        // page row, as newPageRow stores a row from 1 up.
        if (m_patterns->pageTotals()->isPageTotalRow(i)) {
            if (m_firstTotalRow == 0)
                m_firstTotalRow = i;
            continue;
        }
        // A break set by one row takes effect at the next row that is not a page total, so a break
        // on the last row makes no empty page.
        if (m_breakPending) {
            finishPageRow(m_blockStart, i);
            if (!vertDivide) {
                m_stopped = Stop::SinglePageRow;
                return;
            }
            newPageRow(i);
        }
        // A row that takes no space is not copied, but its page break still counts.
        if (!m_matrix->rowVisibles(i) || height <= 0) {
            m_breakPending = m_matrix->rowPageBreaks(i);
            continue;
        }
        // The extra 1 is the grid line under the row. With 100 left and 21 reserved for totals, a
        // row of 78 fits and one of 79 starts a new page. The fit is not tested again on the new
        // page, so a row taller than a page is placed there instead of causing endless breaks.
        if (m_helper->remainingHeight(m_firstPage, m_bodyGrid) - reserved < height + 1) {
            // The unused space is handed out before the totals are added, less their reserved
            // height, so that they still find room.
            for (int j = 0; j < bands; ++j)
                if (CKRTPrevMatrix *grid = currentBodyGrid(j))
                    grid->distributeRowHeights(m_helper->remainingHeight(m_firstPage + j, m_bodyGrid) - reserved, remainType);
            finishPageRow(m_blockStart, i);
            if (!vertDivide) {
                m_stopped = Stop::SinglePageRow;
                return;
            }
            newPageRow(i);
        }
        for (int j = 0; j < bands; ++j) {
            CKRTPrevMatrix *grid = currentBodyGrid(j);
            if (m_firstRowOnPage) {
                m_patterns->copyRow(0, j, grid);
                // Done for the first band alone, because it moves i forward; the other bands reuse
                // the title rows found. With three fixed rows and copies of design rows 1 and 2 at
                // rows 10 and 11, those become the titles and the body goes on at row 12.
                if (j == 0 && fixedRows > 1) {
                    // Title rows met at the top of a page become the titles this page repeats.
                    int row = i;
                    for (int n = 0; n < fixedRows - 1 && row < rows; ++n) {
                        if (m_patterns->pageTotals()->isPageTotalRow(row)) {
                            ++row;
                        } else {
                            const int design = m_matrix->designRows(row);
                            if (design < 0 || design >= fixedRows)
                                break;
                            m_titleRows[design] = row;
                            ++row;
                        }
                        // The scan runs ahead of the main loop, so each row it reaches must be
                        // calculated and fitted here before it can be copied.
                        if (row < rows)
                            makeReady(row, &lock);
                    }
                    i = row;
                }
                for (int k = 1; k < fixedRows; ++k)
                    m_patterns->copyRow(m_titleRows[k], j, grid);
                // The matrix counts its row 0 and column 0 as fixed, and the result grid's counts
                // leave them out.
                grid->setFixedRows(std::max(m_matrix->fixedRows() - 1, 0));
                grid->setFixedCols(std::max(m_matrix->fixedCols() - 1, 0));
            }
            // Rows below fixedRows were just copied as titles and must not appear twice. The title
            // scan may also have moved i past the last row.
            if (i < rows && i >= fixedRows && m_matrix->rowVisibles(i)) {
                m_patterns->copyRow(i, j, grid);
                m_breakPending = m_matrix->rowPageBreaks(i);
            }
        }
        m_firstRowOnPage = false;
    }
    QMutexLocker lock(&krtpaging::evaluationLock());
    finishPageRow(m_blockStart, rows);
    placePages();
}

// Opens the next place for body rows: another column beside the last grid if the report has one
// band and the width allows it, otherwise one new page per band.
void CKRTPageSplitter::startPageRow()
{
    const int bands = m_patterns->bandCount();
    const int pages = m_helper->pageCount();
    if (bands == 1 && splitterOption(m_meta, otMultiColumns) && pages > 0) {
        const int k = pages - 1;
        const int g = m_helper->bodyGridCount(k) - 1;
        const QRect rect = m_helper->gridRect(k, g);
        // QRect::right() is the last position inside the rectangle, hence the 1. With a printable
        // width of 420, spacing 10 and a grid 200 wide, a second column starts at 210; after it
        // nothing is left for a third.
        const int edge = rect.isNull() ? 0 : rect.right() + 1;
        const int spacing = m_helper->columnSpacing();
        if (g >= 0 && m_helper->printableWidth() - edge - spacing >= m_patterns->neededWidth(0)) {
            CKRTPage *page = m_helper->page(k);
            CKRTPrevMatrix *grid = m_helper->newBodyGrid(page);
            grid->setColCount(m_patterns->bandColCount(0));
            m_patterns->setColWidths(0, grid);
            CKRTPrevMatrix *header = m_helper->pageHeaderGrid(page);
            grid->setTop(header ? header->totalSize(1) : 0);
            grid->setLeft(edge + spacing);
            m_firstPage = k;
            m_bodyGrid = g + 1;
            return;
        }
    }
    // Tested for the whole page row before any of its pages is made. A cap of 0 or less means no
    // limit.
    const int cap = krtpaging::pageCap();
    if (cap > 0 && pages + bands > cap)
        krtError(QString::fromUtf8("报表页数超过上限%1").arg(cap), -1);
    if (pages % 100 == 0)
        progress(QString::fromUtf8("正在分页预览[%1]...").arg(pages), pages, false);
    // The page row number, shared by all its pages so that they get the same header and footer:
    // with 3 bands, pages 6 to 8 give 2.
    const int n = bands > 0 ? pages / bands : 0;
    const bool black = splitterOption(m_meta, otPrintBlack);
    m_firstPage = pages;
    m_bodyGrid = 0;
    // Pages are appended in band order; currentBodyGrid relies on band j being at m_firstPage + j.
    for (int j = 0; j < bands; ++j) {
        CKRTPage *page = m_helper->newPage();
        CKRTPrevMatrix *header = page->gridAt(0);
        CKRTPrevMatrix *footer = page->gridAt(1);
        CKRTPrevMatrix *body = page->gridAt(2);
        krtpaging::copyBandMatrix(bandMatrix(true, n), header, black, m_patterns->pageFormats());
        header->setTop(0);
        header->setLeft(0);
        krtpaging::copyBandMatrix(bandMatrix(false, n), footer, black, m_patterns->pageFormats());
        footer->setLeft(0);
        // Measured up from the lower edge of the printable area, so it can be set only after the
        // footer has its rows.
        footer->setTop(m_helper->printableHeight() - footer->totalSize(1));
        body->setColCount(m_patterns->bandColCount(j));
        m_patterns->setColWidths(j, body);
        body->setTop(header->totalSize(1));
        body->setLeft(0);
    }
}

// The order matters: filler rows leave the reserved height free, totals then go beneath them, and
// rims come last so that they see the finished grid.
void CKRTPageSplitter::finishPageRow(int from, int to)
{
    if (splitterOption(m_meta, otFullPaper))
        fillWithEmptyRows();
    from = std::max(from, 0);
    // The final call passes the row count, which is one past the last row.
    to = std::min(to, m_matrix->rowCount() - 1);
    const QList<int> totals = m_patterns->pageTotals()->rowsFor(from, to, m_firstTotalRow);
    if (!totals.isEmpty()) {
        QList<int> titles;
        for (int row : m_titleRows)
            titles.append(row);
        for (int j = 0; j < m_patterns->bandCount(); ++j)
            if (CKRTPrevMatrix *grid = currentBodyGrid(j))
                for (int row : totals)
                    m_patterns->addPageTotalRow(row, from, to, titles, j, grid);
    }
    applyRims();
}

// The first cell with a source decides for the whole grid row. A row without any, such as a filler
// row, gives kind 0 and source row -1.
int CKRTPageSplitter::rowKind(CKRTPrevMatrix *grid, int gridRow, int *sourceRow) const
{
    CKRTDesignMatrix *design = m_matrix->designMatrixObj();
    for (int c = 0; c < grid->colCount(); ++c) {
        auto *source = static_cast<CKRTExtendCell *>(grid->cellAt(c, gridRow)->sourceCell());
        if (!source)
            continue;
        // The design row the cell was made from.
        CKRTDesignCell *d = source->designCellObj();
        const int row = d ? d->row() : source->row();
        if (sourceRow)
            *sourceRow = row;
        return design && row >= 0 && row < design->rowCount() ? int(m_matrix->designRowType(design->designRowObj(row))) : 0;
    }
    if (sourceRow)
        *sourceRow = -1;
    return 0;
}

void CKRTPageSplitter::fillWithEmptyRows()
{
    const int reserved = m_patterns->pageTotals()->reservedHeight();
    const int remainType = splitterIntOption(m_meta, otRemainSpaceType);
    for (int j = 0; j < m_patterns->bandCount(); ++j) {
        CKRTPrevMatrix *grid = currentBodyGrid(j);
        if (!grid)
            continue;
        // The model is the lowest row with a height that has no source or is of kind 0; filler
        // rows take its line widths and merges. Failing that, the last row serves.
        int model = -1;
        for (int r = grid->rowCount() - 1; r >= 0 && model < 0; --r) {
            if (grid->rowHeights(r) <= 0)
                continue;
            bool sourced = false;
            for (int c = 0; c < grid->colCount() && !sourced; ++c)
                sourced = grid->cellAt(c, r)->sourceCell() != nullptr;
            if (!sourced || rowKind(grid, r, nullptr) == 0)
                model = r;
        }
        if (model < 0 && grid->rowCount() > 0)
            model = grid->rowCount() - 1;
        const int defHeight = m_attribs->intValue(0);
        int fill = defHeight;
        if (model >= 0 && !m_attribs->boolValue(1))
            fill = grid->rowHeights(model);
        fill = std::max(fill, 1);
        // Each filler row costs its height plus a grid line: with 130 left, 10 reserved and a
        // height of 19, 120 / 20 gives 6 rows.
        const int count = (m_helper->remainingHeight(m_firstPage + j, m_bodyGrid) - reserved) / (fill + 1);
        if (m_helper->remainingHeight(m_firstPage + j, m_bodyGrid) - reserved < 0)
            return;
        // Numbers above those in use keep filler cells from joining an existing merge.
        int nextId = grid->maxMergeID() + 1;
        for (int n = 0; n < count; ++n) {
            const int r = grid->insertRow(grid->rowCount());
            grid->setRowHeights(r, fill);
            if (model < 0)
                continue;
            for (int c = 1; c < grid->colCount(); ++c) {
                CKRTPrevCell *from = grid->cellAt(c, model);
                CKRTPrevCell *cell = grid->cellAt(c, r);
                cell->format().setLeftLineWidth(from->cellFormat()->leftLineWidth());
                cell->format().setTopLineWidth(from->cellFormat()->topLineWidth());
                cell->format().setRightLineWidth(from->cellFormat()->rightLineWidth());
                cell->format().setBottomLineWidth(from->cellFormat()->bottomLineWidth());
                // Merges are repeated across the row but not down it. Model ids 5, 5, 7 in columns
                // 1 to 3 become 9, 9, 10 if 9 is the next free number, and the following filler
                // row starts at 11.
                const bool joined = from->mergeID() != 0 && from->mergeID() == grid->cellAt(c - 1, model)->mergeID();
                cell->setMergeID(joined ? grid->cellAt(c - 1, r)->mergeID() : nextId++);
            }
        }
        grid->distributeRowHeights(m_helper->remainingHeight(m_firstPage + j, m_bodyGrid) - reserved, remainType);
    }
}

void CKRTPageSplitter::applyRims()
{
    CKRTRimSetting *rims = m_meta ? m_meta->rimSettingObj() : nullptr;
    if (!rims || rims->count() == 0)
        return;
    for (int j = 0; j < m_patterns->bandCount(); ++j) {
        CKRTPrevMatrix *grid = currentBodyGrid(j);
        if (!grid || grid->colCount() == 0)
            continue;
        // One entry per cell, row by row, carrying the matrix position it came from, or -1 for a
        // cell without a source.
        KRTCellRims cells;
        cells.reserve(size_t(grid->colCount()) * size_t(grid->rowCount()));
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->colCount(); ++c) {
                KRTCellRim rim;
                auto *source = static_cast<CKRTExtendCell *>(grid->cellAt(c, r)->sourceCell());
                rim.col = source ? source->col() : -1;
                rim.row = source ? source->row() : -1;
                cells.push_back(rim);
            }
        const KRTCellRims out = rims->calcCellRims(cells, grid->colCount());
        for (size_t n = 0; n < out.size() && n < cells.size(); ++n) {
            // No line of a cell is thinner than none.
            if ((out[n].left | out[n].top | out[n].right | out[n].bottom) == 0)
                continue;
            // Turns the flat index back into a position: with 4 columns, entry 9 is column 1, row
            // 2.
            CKRTPrevCell *cell = grid->cellAt(int(n % size_t(grid->colCount())), int(n / size_t(grid->colCount())));
            IKRTCellFormat *f = cell->cellFormat();
            // Rims only widen lines: a rim of 2 replaces a line of 1 but leaves a line of 3 as it
            // is.
            if (out[n].left > f->leftLineWidth())
                cell->format().setLeftLineWidth(out[n].left);
            if (out[n].top > f->topLineWidth())
                cell->format().setTopLineWidth(out[n].top);
            if (out[n].right > f->rightLineWidth())
                cell->format().setRightLineWidth(out[n].right);
            if (out[n].bottom > f->bottomLineWidth())
                cell->format().setBottomLineWidth(out[n].bottom);
        }
    }
}

void CKRTPageSplitter::placePages()
{
    m_helper->applyBodyLines();
    const int bands = std::max(m_patterns->bandCount(), 1);
    for (int k = 0; k < m_helper->pageCount(); ++k) {
        // Consecutive pages of one page row share a number: with 3 bands, pages 3, 4 and 5 give 1.
        const int n = k / bands;
        CKRTPage *page = m_helper->page(k);
        m_helper->writePageSetting(page, n);
        for (int g = 0; g < page->gridCount(); ++g)
            m_helper->placeGrid(n, page->gridAt(g));
    }
}

// Puts page-total and table-footer rows below the other rows of a page's last grid, sorted by
// source row. Grids without such rows are skipped.
void CKRTPageSplitter::moveTotalRowsDown()
{
    // Only this run's pages: earlier ones may link to matrices of earlier runs.
    for (int k = m_firstNewPage; k < m_helper->pageCount(); ++k) {
        CKRTPrevMatrix *grid = m_helper->lastGrid(k);
        if (!grid)
            continue;
        struct Entry {
            int kind;
            int source;
            int index;
        };
        std::vector<Entry> rows;
        bool any = false;
        for (int r = 0; r < grid->rowCount(); ++r) {
            Entry e{0, -1, r};
            e.kind = rowKind(grid, r, &e.source);
            any = any || e.kind == rtPageTotal || e.kind == rtTableFooter;
            rows.push_back(e);
        }
        if (!any)
            continue;
        std::vector<Entry> order;
        for (const Entry &e : rows)
            if (e.kind != rtPageTotal && e.kind != rtTableFooter)
                order.push_back(e);
        std::vector<Entry> totals;
        for (const Entry &e : rows)
            if (e.kind == rtPageTotal || e.kind == rtTableFooter)
                totals.push_back(e);
        // Stable, so totals from the same design row keep the order they have in the grid.
        std::stable_sort(totals.begin(), totals.end(), [](const Entry &a, const Entry &b) { return a.source < b.source; });
        order.insert(order.end(), totals.begin(), totals.end());
        // Moves each row into place; positions holds the grid row each original row is at now.
        std::vector<int> positions(rows.size());
        for (size_t n = 0; n < positions.size(); ++n)
            positions[n] = int(n);
        for (size_t target = 0; target < order.size(); ++target) {
            // Places before target are already filled, so the row is at target or below it. For
            // rows A, T, B with T a total, B moves from 2 to 1, T's position is raised from 1 to
            // 2, and the last step finds T in place.
            const int from = positions[size_t(order[target].index)];
            if (from == int(target))
                continue;
            grid->moveRow(from, int(target));
            for (int &p : positions)
                if (p >= int(target) && p < from)
                    ++p;
            positions[size_t(order[target].index)] = int(target);
        }
    }
}

namespace {

// Page numbers no report reaches: where their digits show up in a cell's text, the page number
// and the page count go.
constexpr int kPageIndexProbe = 914207;
constexpr int kPageCountProbe = 938651;

// The text with the probes' digits as page macros; empty unless it gives the page's own text
// back with the page's numbers put in.
QString pageMacroText(const QString &probed, int index, int count, const QString &real)
{
    // On page 3 of 12, a probed text of 914207/938651 becomes the two macros with a slash between,
    // and putting the numbers back gives 3/12, the real text.
    const QString indexDigits = QString::number(kPageIndexProbe), countDigits = QString::number(kPageCountProbe);
    // Text computed from a number, such as its double, does not show the probe's digits and cannot
    // be written with macros.
    if (!probed.contains(indexDigits) && !probed.contains(countDigits))
        return QString();
    // Asked for on every page.
    static const QString indexMacro = krtpagemacro::marked("页数"), countMacro = krtpagemacro::marked("总页数");
    QString macro = probed;
    macro.replace(indexDigits, indexMacro);
    macro.replace(countDigits, countMacro);
    // Catches text that differs by page. If page 1 reads Cover 1 and the others Page n, the probe
    // yields Page 1 for the first page, which does not match, so no macro is used.
    QString check = macro;
    check.replace(indexMacro, QString::number(index));
    check.replace(countMacro, QString::number(count));
    return check == real ? macro : QString();
}

} // namespace

// Fills in the cells whose expressions had to wait for the page count. The page macros are shared
// by the whole process, so the lock is held throughout.
void CKRTPageSplitter::evaluatePageCells()
{
    progress(QString::fromUtf8("计算页眉页脚..."), 0, false);
    QMutexLocker lock(&krtpaging::evaluationLock());
    const int pageCount = m_container->pageCount();
    CKRTSysMacro *count = sysMacros().macroByName(QStringLiteral("PageCount"));
    count->setAsInteger(pageCount);
    CKRTSysMacro *index = sysMacros().macroByName(QStringLiteral("PageIndex"));
    for (int k = m_firstNewPage; k < pageCount; ++k) {
        index->setAsInteger(k + 1);
        CKRTPage *page = m_container->pageAt(k);
        for (int g = 0; g < page->gridCount(); ++g) {
            CKRTPrevMatrix *grid = page->gridAt(g);
            // Grids 0 and 1 are the page header and footer, which workbooks print with page fields.
            const bool headerOrFooter = g < 2;
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->colCount(); ++c) {
                    CKRTPrevCell *cell = grid->cellAt(c, r);
                    auto *source = static_cast<CKRTExtendCell *>(cell->sourceCell());
                    CKRTDesignCell *design = source ? source->designCellObj() : nullptr;
                    CKRTExprParser *parser = design ? design->valueParserObj() : nullptr;
                    // Other cells keep the value copied during paging; in headers and footers they
                    // are merely marked if their text already holds a page macro.
                    if (!parser || parser->calcPhase() != ecpAfterPaging) {
                        if (headerOrFooter && krtpagemacro::holds(cell->value()))
                            cell->setIncludePageMacro(true);
                        continue;
                    }
                    QString probed;
                    if (headerOrFooter) {
                        // A trial evaluation with the probe numbers shows where they end up in the
                        // text. The real numbers are put back before the evaluation that counts.
                        index->setAsInteger(kPageIndexProbe);
                        count->setAsInteger(kPageCountProbe);
                        source->calcValue(false);
                        probed = source->displayValue();
                        index->setAsInteger(k + 1);
                        count->setAsInteger(pageCount);
                    }
                    source->calcValue(false);
                    // Copied at once, because pages share the source cell and the next one
                    // evaluates it again with its own number.
                    cell->setValue(source->displayValue());
                    if (headerOrFooter) {
                        cell->setPageMacroValue(pageMacroText(probed, k + 1, pageCount, cell->value()));
                        cell->setIncludePageMacro(!cell->pageMacroValue().isEmpty() || krtpagemacro::holds(cell->value()));
                    }
                }
        }
    }
}
