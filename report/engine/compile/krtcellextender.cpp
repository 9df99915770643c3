// Extension: every list cell of the compile plan copied once per item of its list, with the
// cells that hang on it, through a first-in first-out queue that also takes the copies of list
// cells; then the calculation phases.
#include "krtcellextender.h"
#include "krtcellexprformat.h"
#include "krtcelloption.h"
#include "krtdatareader.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtextendmatrix.h"
#include "krtfunctions.h"
#include "krtgroup.h"
#include "krtmetadata.h"
#include "krtrecorddata.h"
#include "krttranslator.h"
#include <QHash>
#include <algorithm>
#include <climits>

// ---- job queue

CKRTCellJobQueue::~CKRTCellJobQueue() = default;

// m_nodes owns the nodes and keeps them after removal, so the raw pointers in m_jobs and in the
// copies lists stay valid for the life of the queue. m_byCell finds the node of a waiting cell.
CKRTCellJobQueue::Node *CKRTCellJobQueue::makeNode(CKRTExtendCell *cell)
{
    m_nodes.emplace_back(new Node{cell, {}, false});
    Node *node = m_nodes.back().get();
    m_byCell.insert(cell, node);
    return node;
}

void CKRTCellJobQueue::addJob(CKRTExtendCell *cell)
{
    m_jobs.push_back(makeNode(cell));
    ++m_count;
}

// A copy waits under its source's node and enters the job list only when the source is taken. It
// is counted at once, so the count covers waiting copies too.
void CKRTCellJobQueue::addCopy(CKRTExtendCell *source, CKRTExtendCell *copy)
{
    Node *owner = m_byCell.value(source);
    if (!owner || owner->removed) {
        // A source whose job is gone: the copy still gets extended, as a job of its own.
        addJob(copy);
        return;
    }
    owner->copies.push_back(makeNode(copy));
    ++m_count;
}

// Taking a job moves its copies to the end. With A and B queued and A1 and A2 waiting under A, the
// order is A, B, A1, A2. A job with a null cell is used up without being returned.
CKRTExtendCell *CKRTCellJobQueue::takeNext()
{
    while (!m_jobs.empty()) {
        Node *job = m_jobs.front();
        m_jobs.pop_front();
        // Dropped jobs stay in the list and are skipped here. The count was already lowered when
        // they were dropped.
        if (job->removed)
            continue;
        for (Node *copy : job->copies)
            if (!copy->removed)
                m_jobs.push_back(copy);
        job->copies.clear();
        job->removed = true;
        // Once the cell has left the map, addCopy no longer finds it as a source, and later copies
        // of it become jobs of their own.
        m_byCell.remove(job->cell);
        --m_count;
        if (job->cell)
            return job->cell;
    }
    return nullptr;
}

// Returns how many nodes were newly removed, with 0 for one already gone, so the count is not
// reduced twice. Waiting copies go too, because takeNext would skip this node and never release
// them.
int CKRTCellJobQueue::dropNode(Node *node)
{
    if (node->removed)
        return 0;
    node->removed = true;
    m_byCell.remove(node->cell);
    int n = 1;
    for (Node *copy : node->copies)
        n += dropNode(copy);
    return n;
}

// Walks all nodes and not just m_jobs, since a waiting copy appears only under its source. It
// reads positions through the cell pointers, so the cells of waiting jobs must still exist.
void CKRTCellJobQueue::removeJobsIn(int line, bool row)
{
    int removed = 0;
    for (const auto &node : m_nodes)
        if (!node->removed && node->cell && (row ? node->cell->row() : node->cell->col()) == line)
            removed += dropNode(node.get());
    m_count -= removed;
}

// ---- extender

namespace {

// Axis helpers: downward extension works on rows, rightward on columns.
int ceAlong(CKRTExtendCell *c, bool down) { return down ? c->row() : c->col(); }
int ceAcross(CKRTExtendCell *c, bool down) { return down ? c->col() : c->row(); }

// Outside the grid the result is null, and ceSetMaster then receives null as the master.
CKRTExtendCell *ceAt(CKRTExtendMatrix *x, int along, int across, bool down)
{
    const int col = down ? across : along, row = down ? along : across;
    if (row < 0 || row >= x->rowCount() || col < 0 || col >= x->colCount())
        return nullptr;
    return x->extCell(col, row);
}

// placeCell is given only the cell, so owner, row and column must be set before the call.
void cePlace(CKRTExtendMatrix *x, CKRTExtendCell *cell, int along, int across, bool down)
{
    cell->setOwnerMatrix(x);
    cell->setRow(down ? along : across);
    cell->setCol(down ? across : along);
    x->placeCell(cell);
}

// The group list behind a list result, reached through its list interface.
CKRTGroupListData *ceGroupListOf(IKXPData *data)
{
    IKXPListData *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) != S_OK || !list)
        return nullptr;
    // Gives back the reference that QueryInterface added. The returned pointer is borrowed and
    // lasts only as long as the caller's data.
    list->Release();
    return dynamic_cast<CKRTGroupListData *>(list);
}

void ceSetMaster(CKRTExtendCell *cell, bool left, CKRTExtendCell *master)
{
    if (left)
        cell->linkLeftMaster(master);
    else
        cell->linkTopMaster(master);
}

// The cells hanging on an instance that stands for no item show nothing either: left to
// themselves they would read whatever record their table holds.
void ceNullSlaves(CKRTExtendMatrix *x, CKRTExtendCell *cell, bool down, int depth = 0)
{
    CKRTDesignCell *design = cell->designCellObj();
    // The depth limit ends the recursion if slaves refer back to each other in a ring.
    if (!design || depth > 256)
        return;
    for (CKRTDesignCell *d : down ? design->leftChildCells() : design->topChildCells())
        if (CKRTExtendInstanceIndex *index = x->instanceIndexOf(d))
            for (CKRTExtendCell *s : down ? index->leftSlavesOf(cell) : index->topSlavesOf(cell))
                if (s != cell) {
                    s->setIsNull(true);
                    ceNullSlaves(x, s, down, depth + 1);
                }
}

// The least number of instances from the option text, without its quotes.
int ceLeastCount(CKRTDesignCell *design, int items)
{
    // Strips the first and last character, so "5" in quotes becomes 5. Text that is not a number
    // counts as 1, while 0 is kept and lets an empty list remove its line.
    const QString raw = design->exprOptionObj()->expr(cotLeastExtendCount);
    const QString text = raw.size() >= 2 ? raw.mid(1, raw.size() - 2) : QString();
    bool ok = false;
    const int star = text.indexOf(QLatin1Char('*'));
    if (star < 0) {
        const int v = text.toInt(&ok);
        return ok ? v : 1;
    }
    int least = text.left(star).toInt(&ok);
    if (!ok)
        least = 1;
    // A number before a star rounds up to full multiples. With 5*, 12 items give 5 * (12 / 5 + 1)
    // = 15, 10 items stay 10, and an empty list gives 0.
    if (least > 0)
        least = items % least != 0 ? least * (items / least + 1) : items;
    return least;
}

} // namespace

CKRTCellExtender::CKRTCellExtender(CKRTExtendCell *cell, CKRTExtendMatrix *matrix, CKRTCellJobQueue *queue)
    : m_cell(cell), m_matrix(matrix), m_queue(queue)
{
}

// Evaluates the cell and picks one of four outcomes: null without data, a single value, extension
// along an axis, or removal of its line.
void CKRTCellExtender::extendCell()
{
    CKRTExtendCell *c = m_cell;
    CKRTDesignCell *design = c->designCellObj();
    if (!design || design->isMerged())
        return;
    CKRTDataReader *reader = c->evaluate(false);
    if (!reader || !reader->dataObj()) {
        c->setIsNull(true);
        return;
    }
    if (!reader->isList()) {
        if (reader->isNull())
            c->setIsNull(true);
        else
            c->setAsVariant(reader->asVariant());
        return;
    }
    const bool null = reader->isNull();
    c->setIsNull(null);
    const int items = reader->count();
    const int least = ceLeastCount(design, items);
    // Any extension type other than etRight goes downward.
    const bool down = design->extendType() != etRight;
    // An empty list with a least count other than 0 still keeps its line, shown as null. The
    // larger of least count and item count decides the number of instances.
    if ((!null && items > 0) || least != 0) {
        extendAlong(reader, std::max(least, items), down);
        return;
    }
    // Removing a line must also drop the jobs on it, or takeNext would hand out cells that are no
    // longer in the grid.
    auto drop = [this](int line, bool row) { m_queue->removeJobsIn(line, row); };
    if (down)
        m_matrix->deleteRowWithDependents(c->row(), [&](int r) { drop(r, true); });
    else
        m_matrix->deleteColWithDependents(c->col(), [&](int col) { drop(col, false); });
}

void CKRTCellExtender::extendDown(CKRTDataReader *list, int count) { extendAlong(list, count, true); }
void CKRTCellExtender::extendRight(CKRTDataReader *list, int count) { extendAlong(list, count, false); }

// Repeats the block of lines that depends on the cell n times. The cell itself is instance 0, and
// instance i lies i * h lines further on.
void CKRTCellExtender::extendAlong(CKRTDataReader *list, int n, bool down)
{
    CKRTExtendMatrix *x = m_matrix;
    CKRTExtendCell *c = m_cell;
    const CKRTCellRange area = c->dependentArea(down);
    const int first = down ? area.startRow : area.startCol;
    const int last = down ? area.endRow : area.endCol;
    const int h = last - first + 1;
    if (n > 1) {
        // The product is formed as long long and checked before anything is inserted, so it cannot
        // overflow an int first. A block of 2 lines with 4 instances adds 2 * 3 = 6 lines.
        const long long added = (long long)h * (n - 1);
        CKRTMatrix::checkGridSize(down ? x->rowCount() + added : x->rowCount(), down ? x->colCount() : x->colCount() + added,
                                  false);
        // One block for the whole expansion.
        if (down)
            x->insertRows(last + 1, int(added));
        else
            x->insertCols(last + 1, int(added));
        for (int k = last + 1; k <= last + int(added); ++k) {
            if (down)
                x->extRow(k)->designRow = x->extRow(k - h)->designRow;
            else
                x->extCol(k)->designCol = x->extCol(k - h)->designCol;
            if (CKRTExtendCell *title = ceAt(x, k - h, 0, down)) {
                CKRTExtendCell *copy = title->clone();
                copy->linkLeftMaster(title->leftMasterCell());
                copy->linkTopMaster(title->topMasterCell());
                cePlace(x, copy, k, 0, down);
            }
        }
    }
    const int items = list->count();
    IKXPData *data = list->dataObj();
    CKRTRecordListData *records = krtRecordListDataOf(data);
    CKRTGroupListData *groups = records ? nullptr : ceGroupListOf(data);
    auto *main = dynamic_cast<CKRTExtendMainCell *>(c);
    if (main)
        main->setListData(records ? static_cast<IKXPData *>(records) : groups ? static_cast<IKXPData *>(groups) : data);
    CKRTExtendInstanceIndex *index = x->instanceIndexOf(c->designCellObj());
    // Asked once: each ask goes through the data's interfaces.
    IKXPListData *values = items > 0 ? list->dataAsList() : nullptr;
    for (int i = 0; i < n; ++i) {
        CKRTExtendCell *instance = c;
        if (i > 0) {
            auto *made = new CKRTExtendedCell(x->formatPool(), x->optionPool(), main, i);
            made->copyFrom(c);
            cePlace(x, made, ceAlong(c, down) + i * h, ceAcross(c, down), down);
            // All instances hang on the same masters as the original cell; only their position
            // differs.
            made->linkLeftMaster(c->leftMasterCell());
            made->linkTopMaster(c->topMasterCell());
            if (index)
                index->addInstance(c, made);
            instance = made;
        }
        // Instances beyond the items exist only to reach the least count and are null. values is
        // requested only when there are items, and this branch is entered only then.
        if (i < items)
            instance->setAsVariant(values->variantValues(i));
        else
            instance->setIsNull(true);
        // Only downward extension sets row levels, and only record and group lists supply one. For
        // other lists the level stays -1 and the row keeps its automatic level.
        if (down && i < items) {
            int level = -1;
            if (records && i < records->count())
                level = records->itemAt(i)->level();
            else if (groups && i < groups->count())
                level = groups->groupAt(i)->level();
            if (level >= 0)
                x->setAutoRowLevel(instance->row(), level);
        }
    }
    // With no items the original block is still there, so its slaves are set to null here. The
    // slaves of surplus copies are handled in copySlaves.
    if (items == 0)
        ceNullSlaves(x, c, down);
    if (n > 1) {
        std::vector<Pending> pending;
        // The instances must already be in the grid, because copySlaves finds the masters of its
        // copies by position.
        copySlaves(c, items, n, h, first, last, down, pending);
        // These cross masters are copies themselves and may have been made after the cells that
        // need them, so they are looked up only when the whole block has been copied.
        for (const Pending &p : pending) {
            ceSetMaster(p.cell, !down, ceAt(x, p.along, p.across, down));
            // The copy is registered after both masters are linked, the same order copySlaves uses
            // for the copies it registers directly.
            if (CKRTExtendInstanceIndex *own = x->instanceIndexOf(p.cell->designCellObj()))
                own->addMain(p.cell);
        }
    }
}

// Copies the slaves of s for instances 1 to n - 1 and then descends into the slaves of each slave.
// Downward extension follows left masters and rightward extension follows top masters.
void CKRTCellExtender::copySlaves(CKRTExtendCell *s, int items, int n, int h, int first, int last, bool down,
                                  std::vector<Pending> &pending)
{
    CKRTExtendMatrix *x = m_matrix;
    CKRTDesignCell *design = s->designCellObj();
    // Downward copies follow the left slaves, rightward ones the top slaves.
    const QList<CKRTDesignCell *> slaves = down ? design->leftChildCells() : design->topChildCells();
    for (CKRTDesignCell *d : slaves) {
        CKRTExtendInstanceIndex *index = x->instanceIndexOf(d);
        if (!index)
            continue;
        const QList<CKRTExtendCell *> under = down ? index->leftSlavesOf(s) : index->topSlavesOf(s);
        for (CKRTExtendCell *q : under) {
            // A cell listed as its own slave would make the recursion endless.
            if (q == s)
                continue;
            CKRTExtendCell *same = down ? q->leftMasterCell() : q->topMasterCell();
            CKRTExtendCell *cross = down ? q->topMasterCell() : q->leftMasterCell();
            for (int j = 1; j < n; ++j) {
                const int t = j * h;
                CKRTExtendCell *r = q->clone();
                cePlace(x, r, ceAlong(q, down) + t, ceAcross(q, down), down);
                // The master's copy lies t lines beyond the master. With h = 2 and j = 1, a slave
                // in row 4 under a master in row 3 gets its copy in row 6, linked to row 5.
                ceSetMaster(r, down, same ? ceAt(x, ceAlong(same, down) + t, ceAcross(same, down), down) : nullptr);
                const int crossAlong = cross ? ceAlong(cross, down) : 0;
                // A cross master outside the block is not copied, so all copies share it. One
                // inside the block has its own copy t lines on, which may not exist yet, so the
                // link waits in pending.
                if (!cross || crossAlong < first || crossAlong > last) {
                    ceSetMaster(r, !down, cross);
                    index->addMain(r);
                } else {
                    pending.push_back({r, crossAlong + t, ceAcross(cross, down)});
                }
                // Copies for real items that can expand are queued under their source. Copies
                // beyond the items become null and are never queued.
                if (j < items && r->isExpanding())
                    m_queue->addCopy(q, r);
                else if (j >= items)
                    r->setIsNull(true);
            }
            // Descending only after all copies of q are placed lets the next level find them as
            // masters.
            copySlaves(q, items, n, h, first, last, down, pending);
        }
    }
}

// ---- the translator's extension

KComPtr<CKRTExtendMatrix> CKRTTranslator::extend(CKRTDesignMatrix *design)
{
    // Must come before the matrix is constructed from the design, because the results are written
    // into the design cells.
    prepareFormats(design);
    KComPtr<CKRTExtendMatrix> x(new CKRTExtendMatrix(design));
    if (m_metaData)
        x->setCanSort(m_metaData->canSort());
    // An empty design gives a null pointer, as does cancelling, so callers must test the result.
    if (design->rowCount() == 0 || design->colCount() == 0)
        return KComPtr<CKRTExtendMatrix>();
    bindExpressionContexts(design, x);
    buildCompilePlan(x);
    x->setMetaData(m_metaData);
    extendCells(x);
    if (krtrun::translatorCanceled())
        return KComPtr<CKRTExtendMatrix>();
    // The order matters: row information uses the values, and the visible levels need the levels
    // from the row information and the visibility that the options may still change.
    calculateValues(x);
    calculateRowInfo(x);
    calculateOptions(x);
    if (krtrun::translatorCanceled())
        return KComPtr<CKRTExtendMatrix>();
    if (m_lateCells)
        recalculateLateCells(x);
    calculateVisibleLevels(x);
    calculateFormats(x);
    if (krtrun::translatorCanceled())
        return KComPtr<CKRTExtendMatrix>();
    // Content merging has changed spans since the extension, so the map is rebuilt before the
    // layout is calculated.
    x->rebuildMergeMap();
    finishLayout(x);
    if (m_lateCells)
        clearListNumberFlags(x);
    return x;
}

void CKRTTranslator::extendCells(CKRTExtendMatrix *matrix)
{
    CKRTCellJobQueue queue;
    // The queue starts in plan order. The plan is emptied afterwards, so from here on only the
    // queue decides what is extended.
    for (CKRTExtendCell *cell : m_plan)
        queue.addJob(cell);
    m_plan.clear();
    while (queue.count() > 0 && !krtrun::translatorCanceled()) {
        CKRTExtendCell *c = queue.takeNext();
        if (!c)
            break;
        if (progressSink && queue.count() % 10 == 0)
            progressSink->progress(QString::fromUtf8("扩展单元格[%1]...").arg(c->notation()), matrix->rowCount(), 0, false);
        // Both names are taken before extending, since the extension may delete the cell's own
        // line and the error message still needs them.
        const QString cellName = c->notation();
        const QString designName = c->designCellObj() ? c->designCellObj()->notation() : QString();
        try {
            CKRTCellExtender(c, matrix, &queue).extendCell();
        } catch (const KVNException &e) {
            krtError(QStringLiteral("Extend Cell %1, Design Cell %2:").arg(cellName, designName)
                         + QString::fromUtf8("扩展错误:%1 ").arg(e.message()),
                     -1);
        }
    }
}
