// The translator's run: table translation around compile and extension, the compile passes over
// every design cell, row and column, and the compile plan from the dependency graph.
#include "krttranslator.h"
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdatasource.h"
#include "krtdatastore.h"
#include "krtdbhelp.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtextendmatrix.h"
#include "krtfunctions.h"
#include "krtgroup.h"
#include "krtmetadata.h"
#include "krtparameters.h"
#include "krtregions.h"
#include "krttable.h"
#include "krttabledesignmatrix.h"
#include "krtvars.h"
#include "ktb/ktbgraph.h"
#include <QSet>
#include <array>
#include <functional>

namespace krtrun {
namespace {
// Both flags are shared by the whole process, so every translator sees the same value. Relaxed
// order makes each read and write whole but orders no other memory: data handed over between
// threads along with a flag needs its own synchronisation.
std::atomic<bool> g_translatorCanceled{false};
std::atomic<bool> g_pagingExtend{false};
} // namespace
bool translatorCanceled() { return g_translatorCanceled.load(std::memory_order_relaxed); }
void setTranslatorCanceled(bool value) { g_translatorCanceled.store(value, std::memory_order_relaxed); }
bool pagingExtend() { return g_pagingExtend.load(std::memory_order_relaxed); }
void setPagingExtend(bool value) { g_pagingExtend.store(value, std::memory_order_relaxed); }
} // namespace krtrun

namespace {

// Every design cell that is not covered, row by row, row 0 and column 0 included.
void trEachCell(CKRTDesignMatrix *m, const std::function<void(CKRTDesignCell *)> &f)
{
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->colCount(); ++c)
            if (CKRTDesignCell *cell = m->designCellObj(c, r))
                f(cell);
}

} // namespace

// What table translation writes, taken before it and put back after the run, so the caller's
// template is as loaded whatever happens.
struct CKRTTranslator::TableSnapshot {
    struct Row {
        // False when column 1 has no cell object in this row; then only level and type hold saved
        // values.
        bool hasCell = false;
        QString value, left, top;
        // Indexed by the option type's number, so the types must run from 0 to typeCount - 1. All
        // option texts are kept, not just the ones translation writes.
        std::array<QString, CKRTCellExprOption::typeCount> options;
        int rowSpan = 1;
        QString level;
        KRTRowType type = rtData;
    };
    std::vector<Row> rows;
    int fixedRows = 1;

    // Must run before krtTranslateTableRegions, or the generated texts would be saved as the
    // template's own. Level and type are read even where column 1 has no cell, since translation
    // sets them by row.
    explicit TableSnapshot(CKRTDesignMatrix *m)
    {
        fixedRows = m->fixedRows();
        rows.resize(size_t(m->rowCount()));
        for (int r = 0; r < m->rowCount(); ++r) {
            Row &row = rows[size_t(r)];
            row.level = m->rowLevelExpr(r);
            row.type = m->rowType(r);
            CKRTDesignCell *c = m->colCount() > 1 ? m->designCellObj(1, r) : nullptr;
            if (!c)
                continue;
            row.hasCell = true;
            row.value = c->valueExpr();
            row.left = c->designLeftMasterCell();
            row.top = c->designTopMasterCell();
            row.rowSpan = c->rowSpan();
            for (int t = 0; t < CKRTCellExprOption::typeCount; ++t)
                row.options[size_t(t)] = c->exprOptionObj()->expr(KRTCellOptionType(t));
        }
    }

    void restore(CKRTDesignMatrix *m) const
    {
        // Only rows present both then and now are touched, so a matrix whose row count has changed
        // is not indexed past either end.
        const int n = std::min<int>(int(rows.size()), m->rowCount());
        // Masters go first, so putting one back never meets a link the translation made.
        for (int r = 0; r < n; ++r)
            if (CKRTDesignCell *c = rows[size_t(r)].hasCell ? m->designCellObj(1, r) : nullptr) {
                c->setDesignLeftMasterCell(QString());
                c->setDesignTopMasterCell(QString());
            }
        for (int r = 0; r < n; ++r) {
            const Row &row = rows[size_t(r)];
            m->setRowLevelExpr(r, row.level);
            m->setRowType(r, row.type);
            CKRTDesignCell *c = row.hasCell ? m->designCellObj(1, r) : nullptr;
            if (!c)
                continue;
            c->setValueExpr(row.value);
            for (int t = 0; t < CKRTCellExprOption::typeCount; ++t)
                c->exprOptionObj()->setExpr(KRTCellOptionType(t), row.options[size_t(t)]);
            // Translation cuts a page total's span to 1; this widens it again. Cells whose span
            // did not change are left alone.
            if (c->rowSpan() != row.rowSpan)
                c->setRowSpan(row.rowSpan);
        }
        // The saved links go in last, in a pass of their own, when every row has its old value,
        // options and span. All links were emptied in the first pass, so a saved empty one needs
        // no write.
        for (int r = 0; r < n; ++r)
            if (CKRTDesignCell *c = rows[size_t(r)].hasCell ? m->designCellObj(1, r) : nullptr) {
                if (!rows[size_t(r)].left.isEmpty())
                    c->setDesignLeftMasterCell(rows[size_t(r)].left);
                if (!rows[size_t(r)].top.isEmpty())
                    c->setDesignTopMasterCell(rows[size_t(r)].top);
            }
        m->setFixedRows(fixedRows);
    }
};

namespace {

// What the compile and extension steps write into a template's own cells and would save with
// it: put back when a run fails, so the template stays as loaded.
struct TrCellSnapshot {
    // Holds a plain pointer, so the design's cells must stay alive from the snapshot to restore().
    // Both happen inside one translate() call.
    struct Cell {
        CKRTDesignCell *cell;
        KRTContentMergeDirection merge;
        KRTCellStyle style;
        QString fontName;
        int fontSize;
    };
    std::vector<Cell> cells;

    explicit TrCellSnapshot(CKRTDesignMatrix *m)
    {
        trEachCell(m, [&](CKRTDesignCell *c) {
            CKRTCellFormat *f = c->formatObj();
            CKRTCellOption *o = c->optionObj();
            // Cells lacking a format or an option object are left out here, which is why restore()
            // uses both without testing them.
            if (f && o)
                cells.push_back({c, o->contentMergeDirection(), f->cellStyle(), f->fontName(), f->fontSize()});
        });
    }

    void restore() const
    {
        // Each setter is called only where the value differs, so cells the run did not change see
        // no write.
        for (const Cell &c : cells) {
            CKRTCellFormat *f = c.cell->formatObj();
            CKRTCellOption *o = c.cell->optionObj();
            if (o->contentMergeDirection() != c.merge)
                o->setContentMergeDirection(c.merge);
            if (f->cellStyle() != c.style)
                f->setCellStyle(c.style);
            if (f->fontName() != c.fontName)
                f->setFontName(c.fontName);
            if (f->fontSize() != c.fontSize)
                f->setFontSize(c.fontSize);
        }
    }
};

bool trHasUpdateSettings(CKRTDesignCell *cell) { return cell->editStyleInfoObj() != nullptr; }

// The update table and field of a cell, from its settings or from the one field its parser reads.
void trResolveUpdateTarget(CKRTDesignCell *cell, CKRTExprParser *parser, CKRTDataStore *store)
{
    // Saved names come first. Only when both are empty and the parser reads exactly one variable
    // is the target taken from that variable, directly or through a field list. This runs for the
    // value parser and later for the display parser, so a display expression reading a single
    // field replaces the target found from the value.
    const QString table = cell->savedTable(), field = cell->savedField();
    if (table.isEmpty() && field.isEmpty() && parser->varCount() == 1) {
        CKRTVar *var = parser->varObj(0);
        auto *fieldVar = dynamic_cast<CKRTFieldVar *>(var);
        if (!fieldVar)
            if (auto *list = dynamic_cast<CKRTFieldListVar *>(var))
                fieldVar = list->fieldVar();
        if (fieldVar) {
            cell->setUpdateTable(fieldVar->table());
            cell->setUpdateFieldSchema(fieldVar->fieldSchema());
        }
    }
    // A saved table name the store does not know sets the update table to null, and the field
    // lookup below then gives null as well.
    if (!table.isEmpty())
        cell->setUpdateTable(store ? store->tableByName(table) : nullptr);
    if (!field.isEmpty()) {
        // The field is looked up in the update table the cell has now, so the table has to be set
        // before this step.
        auto *t = dynamic_cast<CKRTTable *>(cell->updateTableObj());
        CKRTDataSource *source = t ? t->dataSourceObj() : nullptr;
        cell->setUpdateFieldSchema(source ? source->fieldSchemasByName(field) : nullptr);
    }
    parser->setNeedsRecordContext(true);
}

} // namespace

// A plain substring test without regard to case, on both the value and the display text. A listed
// name therefore also counts inside a longer word or a quoted string.
bool krtNeedsLateCalculation(CKRTDesignCell *cell)
{
    const QString value = cell->valueExpr().toUpper();
    const QString display = cell->displayValueExpr().toUpper();
    for (const QString &name : layoutDependentNames()) {
        const QString upper = name.toUpper();
        if (value.contains(upper) || display.contains(upper))
            return true;
    }
    return false;
}

CKRTTranslator::CKRTTranslator(IKRTDataStore *dataStore, IKRTParameters *parameters, IKRTMetaData *metaData)
    : m_dataStore(dataStore), m_parameters(parameters), m_metaData(metaData)
{
}

CKRTTranslator::~CKRTTranslator()
{
    // Puts back settings still held after a paging run. An exception leaving a destructor would
    // end the program, so a failure here is swallowed.
    try {
        restoreTemplate();
    } catch (...) {
    }
    m_plan.clear();
    m_dataStore = nullptr;
    m_parameters = nullptr;
    m_metaData = nullptr;
}

void CKRTTranslator::report(const QString &message, int number)
{
    if (progressSink)
        progressSink->progress(message, number, 0, false);
}

bool CKRTTranslator::translate(CKRTDesignMatrix *design, KComPtr<CKRTExtendMatrix> &out)
{
    // Emptied at the start, so a caller whose run fails is not left with the matrix of an earlier
    // run.
    out = KComPtr<CKRTExtendMatrix>();
    auto *store = dynamic_cast<CKRTDataStore *>(m_dataStore);
    // Relations must be filled in before the table translation, because krtRegionFilterText asks
    // the store for them when it links a nested table to its parent.
    if (m_dataStore)
        m_dataStore->autoFillRelation();
    // Settings left in a template by an earlier paging run go back before the snapshots are taken.
    // Otherwise the new snapshot would record generated texts as the template's own, and they
    // could no longer be removed.
    restoreTemplate();
    auto *table = dynamic_cast<CKRTTableDesignMatrix *>(design);
    std::unique_ptr<TableSnapshot> snapshot(table ? new TableSnapshot(design) : nullptr);
    const TrCellSnapshot cells(design);
    try {
        if (table)
            krtTranslateTableRegions(table, store);
        compile(design, true);
        out = extend(design);
    } catch (...) {
        // The matrix is let go before the template is repaired, so the caller gets either a full
        // result or none.
        out = KComPtr<CKRTExtendMatrix>();
        // The first failure is the one reported.
        try {
            cells.restore();
            if (snapshot)
                snapshot->restore(design);
        } catch (...) {
        }
        // Once the inner handler has ended, the current exception is the outer one again, so this
        // passes on the original failure even if the repair failed too.
        throw;
    }
    if (!snapshot)
        return true;
    if (krtrun::pagingExtend()) {
        // Paging computes most values later, from the design's masters: the generated settings
        // stay until the pages are made, or every group footer would sum the whole table.
        m_pendingDesign = design;
        m_pending = std::move(snapshot);
    } else {
        snapshot->restore(design);
    }
    return true;
}

void CKRTTranslator::restoreTemplate()
{
    // The snapshot is moved out of the member first, so a second call finds nothing and does
    // nothing, even if the restore throws. It is reached from the destructor and from the start of
    // the next translate() as well.
    std::unique_ptr<TableSnapshot> pending = std::move(m_pending);
    if (pending)
        pending->restore(m_pendingDesign);
    m_pendingDesign = nullptr;
}

// The order of the passes matters: contexts are bound before any parser is used, and values come
// before row and column properties and classification, which both rely on the data types. Returns
// 0 for a design without rows or columns and 1 otherwise.
int CKRTTranslator::compile(CKRTDesignMatrix *design, bool buildIndexes)
{
    report(QString::fromUtf8("编译报表..."));
    if (design->rowCount() == 0 || design->colCount() == 0)
        return 0;
    auto *store = dynamic_cast<CKRTDataStore *>(m_dataStore);
    if (store)
        CKRTDBHelp::instance().registerStore(store);
    design->resetDesignState();
    // Clears what an earlier compile left in the cells. With the mark gone, compileValues handles
    // every cell again, and classifyCells starts from late flags set in this run only.
    trEachCell(design, [](CKRTDesignCell *c) {
        c->setCompileMark(false);
        c->lateCalculation = false;
    });
    // There is no extended matrix yet during compile, so the parsers are bound with null in its
    // place.
    bindExpressionContexts(design, nullptr);
    compileValues(design);
    compileDisplayAndFormats(design);
    compileOptions(design);
    compileRowColProperties(design);
    classifyCells(design);
    // Indexes are built only on request, and tables without a root group are passed over.
    if (buildIndexes && store)
        for (int i = 0; i < store->count(); ++i)
            if (CKRTGroup *root = store->tableAt(i)->rootGroupObj())
                root->buildIndexFiles();
    return 1;
}

void CKRTTranslator::bindExpressionContexts(CKRTDesignMatrix *design, CKRTExtendMatrix *matrix)
{
    auto bind = [&](IKRTExprParser *p, IKRTDesignCell *owner) {
        if (!p)
            return;
        p->setDesignMatrix(design);
        p->setDesignCell(owner);
        p->setDataStore(m_dataStore);
        p->setParameters(m_parameters);
        p->setMetaData(m_metaData);
        p->setExtendMatrix(matrix);
    };
    // The design's own parser belongs to no cell, so its owner is null.
    bind(design->exprParserObj(), nullptr);
    trEachCell(design, [&](CKRTDesignCell *c) {
        for (CKRTExprParser *p : c->parsers())
            bind(p, c);
    });
    for (int r = 0; r < design->rowCount(); ++r) {
        CKRTDesignRow *row = design->designRowObj(r);
        // A row's level and expand expressions are evaluated on behalf of the row's cell in column
        // 0. The owner is null when the design has no columns or that cell has no object.
        CKRTDesignCell *owner = design->colCount() > 0 ? design->designCellObj(0, r) : nullptr;
        bind(row->levelParser(), owner);
        bind(row->expandParser(), owner);
    }
}

void CKRTTranslator::compileValues(CKRTDesignMatrix *design)
{
    auto *store = dynamic_cast<CKRTDataStore *>(m_dataStore);
    trEachCell(design, [&](CKRTDesignCell *c) {
        // A cell passes when its type is still open or it has no mark from this run. The mark is
        // set even if the type was already worked out on behalf of another cell.
        if (c->dataType() == rdtDefault || !c->compileMark()) {
            // A cell read by an earlier one has already worked its type out.
            if (c->dataTypeVisits() == 0)
                c->determineDataType();
            c->setCompileMark(true);
        }
        if (trHasUpdateSettings(c))
            trResolveUpdateTarget(c, c->valueParserObj(), store);
    });
}

void CKRTTranslator::compileDisplayAndFormats(CKRTDesignMatrix *design)
{
    auto *store = dynamic_cast<CKRTDataStore *>(m_dataStore);
    trEachCell(design, [&](CKRTDesignCell *c) {
        c->displayValueParserObj()->compile();
        if (trHasUpdateSettings(c))
            trResolveUpdateTarget(c, c->displayValueParserObj(), store);
        c->exprFormatObj()->compile();
    });
}

void CKRTTranslator::compileOptions(CKRTDesignMatrix *design)
{
    trEachCell(design, [](CKRTDesignCell *c) {
        c->exprOptionObj()->compile();
        const QString merge = c->exprOptionObj()->expr(cotContentMergeDirection);
        // The text is read as a whole number, so " 2 " gives direction 2 and text that is no
        // number gives 0. This overwrites the template's own setting, which is why TrCellSnapshot
        // keeps the old one for a failed run.
        if (!merge.isEmpty())
            c->optionObj()->setContentMergeDirection(KRTContentMergeDirection(merge.trimmed().toInt()));
    });
}

void CKRTTranslator::compileRowColProperties(CKRTDesignMatrix *design)
{
    // A corner cell without a type shows that compileValues has not run, and the referenced rows
    // read below could not be relied on.
    if (CKRTDesignCell *corner = design->designCellObj(0, 0); corner && corner->dataType() == rdtDefault)
        krtError(QString::fromUtf8("编译行列属性前需要先编译值属性"), -1);
    for (int r = 0; r < design->rowCount(); ++r) {
        CKRTDesignRow *row = design->designRowObj(r);
        row->compileExprs();
        if (row->rowType != rtPageTotal)
            continue;
        // The links are rebuilt from nothing at each compile. A page total row is linked to the
        // rows its values read, so a total that translation pointed at the detail row in row 5
        // gets row 5 here.
        row->linkedRows.clear();
        for (int c = 0; c < design->colCount(); ++c) {
            CKRTDesignCell *cell = design->designCellObj(c, r);
            if (!cell)
                continue;
            // The list is handed over to the caller, and the smart pointer frees it. Row numbers
            // outside the design are dropped.
            std::unique_ptr<QList<int32_t>> rows(cell->valueParserObj()->referencedRows());
            for (int32_t n : *rows)
                if (n >= 0 && n < design->rowCount())
                    row->linkedRows.append(design->rowObj(n));
        }
    }
    for (int c = 0; c < design->colCount(); ++c) {
        CKRTDesignCol *col = design->designColObj(c);
        // Columns work like the rows above, but are chosen by their own flag and reached through
        // cell names. A name that finds no cell in the design is passed over without an error.
        if (!col->pageTotals)
            continue;
        col->linkedCols.clear();
        for (int r = 0; r < design->rowCount(); ++r) {
            CKRTDesignCell *cell = design->designCellObj(c, r);
            if (!cell)
                continue;
            QStringList names;
            cell->valueParserObj()->collectReferencedCells(names);
            for (const QString &name : qAsConst(names))
                if (CKRTDesignCell *target = design->designCellByNotation(name))
                    if (target->col() >= 0 && target->col() < design->colCount())
                        col->linkedCols.append(design->colObj(target->col()));
        }
    }
}

void CKRTTranslator::classifyCells(CKRTDesignMatrix *design)
{
    // Spans are applied over the whole design first, because the next pass skips cells by
    // isMerged() and computes masters for the rest.
    trEachCell(design, [&](CKRTDesignCell *c) {
        if (!c->isMerged())
            design->applyMergeSpan(c);
    });
    CKRTDesignCell *corner = design->designCellObj(0, 0);
    trEachCell(design, [&](CKRTDesignCell *c) {
        if (c->isMerged())
            return;
        // A cell left on the default extends down when its type is a list and not at all
        // otherwise, so a single value stays one cell. An explicit setting is kept.
        if (c->extendType() == etDefault)
            c->setExtendType(krt::dataTypeIsList(c->dataType()) ? etDown : etNone);
        // The corner is the only cell here that gets no masters.
        if (c != corner) {
            c->linkTopMasterCell(design->computeTopMasterCell(c));
            c->linkLeftMasterCell(design->computeLeftMasterCell(c));
        }
        // Each named cell learns which cells read it.
        for (CKRTExprParser *p : {c->valueParserObj(), c->displayValueParserObj()}) {
            // The value and display texts are both read, and the test below keeps a cell that
            // names the same target twice from being listed twice.
            QStringList names;
            p->collectReferencedCells(names);
            for (const QString &name : qAsConst(names))
                if (CKRTDesignCell *target = design->designCellByNotation(name))
                    if (!target->dependentCells().contains(c))
                        target->dependentCells().append(c);
        }
    });
    // Needs the extend types settled by the pass before. Cells without a value expression are
    // skipped, so a display text alone does not make a cell late.
    trEachCell(design, [&](CKRTDesignCell *c) {
        if (c->valueExpr().isEmpty())
            return;
        // An extending list is judged by its texts alone, even if it was marked late before. Any
        // other cell is late at once when it is already marked or has type 119, and is judged by
        // its texts otherwise. A list set to etDown that uses no layout-dependent name is thus
        // calculated early.
        const bool extending = krt::dataTypeIsList(c->dataType()) && c->extendType() != etNone;
        if (extending || (!c->lateCalculation && c->dataType() != KRTDataType(119)))
            c->lateCalculation = krtNeedsLateCalculation(c);
        else
            c->lateCalculation = true;
        // One late cell is enough to raise the flag for the whole design.
        if (c->lateCalculation)
            m_lateCells = true;
    });
}

// Orders the expanding cells so that each comes after those it depends on. All cells become
// vertices, an edge runs from the cell needed first to the one needing it, and the sorted result
// is filtered down to the plan.
void CKRTTranslator::buildCompilePlan(CKRTExtendMatrix *matrix)
{
    report(QString::fromUtf8("生成编译计划..."));
    m_plan.clear();
    CKTBGraph graph;
    std::vector<CKRTExtendCell *> vertices;
    // Row 0 and column 0 take no part in the plan.
    for (int r = 1; r < matrix->rowCount(); ++r)
        for (int c = 1; c < matrix->colCount(); ++c)
            if (CKRTExtendCell *cell = matrix->extCell(c, r)) {
                graph.addVertice(KTBGraphKey(cell));
                vertices.push_back(cell);
            }
    // Null and cells outside the vertex range are turned away here, so callers of edge() may pass
    // any master or slave they find.
    auto isVertex = [&](CKRTExtendCell *cell) { return cell && graph.findVertice(KTBGraphKey(cell)); };
    auto edge = [&](CKRTExtendCell *from, CKRTExtendCell *to) {
        // The same pair can turn up twice, for instance when a slave also reads its master by
        // name; the second edge is not added.
        if (isVertex(from) && isVertex(to) && !graph.hasEdge(KTBGraphKey(from), KTBGraphKey(to)))
            graph.addEdge(KTBGraphKey(from), KTBGraphKey(to));
    };
    for (CKRTExtendCell *cell : vertices) {
        CKRTDesignCell *d = cell->designCellObj();
        // First the master links: every left and top slave instance of this cell has to wait for
        // it. A slave design cell without an instance index adds no edge.
        for (bool left : {true, false})
            for (CKRTDesignCell *slave : left ? d->leftChildCells() : d->topChildCells())
                if (CKRTExtendInstanceIndex *index = matrix->instanceIndexOf(slave))
                    for (CKRTExtendCell *e : left ? index->leftSlavesOf(cell) : index->topSlavesOf(cell))
                        edge(cell, e);
        if (d->valueExpr().isEmpty())
            continue;
        QStringList names;
        d->valueParserObj()->collectReferencedCells(names);
        for (const QString &name : qAsConst(names)) {
            // Then the references. The reader waits for the named cell if that is expanding,
            // otherwise for its expanding left master, otherwise for its expanding top master. If
            // C5 is fixed and its left master B5 expands, the edge runs from B5. When none of the
            // three expands there is no edge; a name without a cell stops the run.
            CKRTExtendCell *g = matrix->cellsByNotation(name);
            if (!g)
                krtError(QString::fromUtf8("单元格[%1]表达式错误，单元格[%2]为空不能引用").arg(d->notation(), name), -1);
            // Only one level of masters is looked at.
            if (g->isExpanding())
                edge(g, cell);
            else if (g->leftMasterCell() && g->leftMasterCell()->isExpanding())
                edge(g->leftMasterCell(), cell);
            else if (g->topMasterCell() && g->topMasterCell()->isExpanding())
                edge(g->topMasterCell(), cell);
        }
    }
    KVNVector<KTBGraphKey> keys, sorted;
    for (CKRTExtendCell *cell : vertices)
        keys.append(KTBGraphKey(cell));
    try {
        graph.topoSort(keys, sorted, tsdAlongEdges, false);
    } catch (const KTBGraphCircularRefException &e) {
        // The key in the exception is the address of a cell, cast back just as it was cast when
        // the vertex was added. If no design cell can be reached from it, the message carries an
        // empty name.
        auto *cell = reinterpret_cast<CKRTExtendCell *>(e.reachedKey());
        const QString name = cell && cell->designCellObj() ? cell->designCellObj()->notation() : QString();
        krtError(QStringLiteral("Cell %1:").arg(name) + QString::fromUtf8("主格循环引用"), -1);
    }
    // The graph's sort puts every edge's target first; the plan is read from its end.
    for (int i = 0; i < sorted.count(); ++i) {
        auto *cell = reinterpret_cast<CKRTExtendCell *>(sorted[i]);
        // Cells without a value or not expanding were needed only to carry the order. With edges A
        // to B to C and B not expanding, the sort gives C, B, A; this keeps C and A, and the
        // reverse below makes the plan A, C.
        if (!cell->designCellObj()->valueExpr().isEmpty() && cell->isExpanding())
            m_plan.push_back(cell);
    }
    std::reverse(m_plan.begin(), m_plan.end());
}
