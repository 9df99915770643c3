// Table regions written into the settings of the technical column 1: expansion texts, master
// links, row levels, page breaks, empty-row and title-row settings.
#include "krtcellexprformat.h"
#include "krtdatasource.h"
#include "krtdatastore.h"
#include "krtdesignmatrix.h"
#include "krtregions.h"
#include "krttable.h"
#include "krttabledesignmatrix.h"
#include "krttranslator.h"
#include <QStringList>

namespace {

// Fills each "%s" or "%d" in turn; a value is never searched again, so a filter that itself
// holds "%s" stays as written.
QString ttFill(const QString &pattern, const QStringList &values)
{
    // Placeholders are taken left to right and the search resumes after each one, so "%s=%s" with
    // a and b gives "a=b". Both kinds take ready-made strings. Surplus values are dropped, and
    // placeholders without a value stay in the text as they are.
    QString out;
    int from = 0, next = 0;
    while (next < values.size()) {
        int at = -1;
        for (int i = from; i + 1 < pattern.size(); ++i)
            if (pattern[i] == QLatin1Char('%') && (pattern[i + 1] == QLatin1Char('s') || pattern[i + 1] == QLatin1Char('d'))) {
                at = i;
                break;
            }
        if (at < 0)
            break;
        out += pattern.mid(from, at - from) + values[next++];
        from = at + 2;
    }
    return out + pattern.mid(from);
}

// Null for a row outside the matrix, for a matrix without column 1, or where the matrix has no
// cell object. Callers can therefore pass a region's row unchecked, but must test the result or
// hand it to a helper below that does.
CKRTDesignCell *ttMain(CKRTDesignMatrix *m, int row)
{
    if (row < 0 || row >= m->rowCount() || m->colCount() < 2)
        return nullptr;
    return m->designCellObj(1, row);
}

// A missing cell gives an empty address. Passed on to ttSetLeftMaster it empties the link, the
// same value krtClearTableTranslation writes.
QString ttNotation(CKRTDesignMatrix *m, int row)
{
    CKRTDesignCell *c = ttMain(m, row);
    return c ? c->notation() : QString();
}

void ttSetOption(CKRTDesignCell *c, KRTCellOptionType type, const QString &text)
{
    if (c)
        c->exprOptionObj()->setExpr(type, text);
}

// A cell is not made its own master: when both addresses are the same, the link it already has
// stays.
void ttSetLeftMaster(CKRTDesignCell *c, const QString &address)
{
    if (c && address != c->notation())
        c->setDesignLeftMasterCell(address);
}

CKRTDataSource *ttSource(CKRTDataStore *store, const QString &name)
{
    CKRTTable *t = store ? store->tableByName(name) : nullptr;
    return t ? t->dataSourceObj() : nullptr;
}

// The nearest table around r. The walk starts at the parent, so r is not returned for itself, and
// regions of other kinds in between are stepped over. Null means r is a top-level table.
CKRTTableRegion *ttParentTable(CKRTTableRegion *r)
{
    for (CKRTRegion *p = r->parent(); p; p = p->parent())
        if (auto *t = dynamic_cast<CKRTTableRegion *>(p))
            return t;
    return nullptr;
}

// Builds the master chain from the outside in: enclosing table's detail row, first group header,
// next header, own detail row, with each group footer hung on its header. Take an enclosing detail
// row 2, headers in rows 3 and 4 and the detail in row 5: row 3 gets master 2, row 4 gets 3 and
// row 5 gets 4.
void ttLinkRegionRows(CKRTDesignMatrix *m, CKRTTableRegion *r)
{
    CKRTTableRegion *q = ttParentTable(r);
    if (q)
        for (CKRTAttachRegion *part : {static_cast<CKRTAttachRegion *>(r->tableHeader()),
                                       static_cast<CKRTAttachRegion *>(r->pageTotal()),
                                       static_cast<CKRTAttachRegion *>(r->tableFooter())})
            if (part->visible)
                ttSetLeftMaster(ttMain(m, part->startRow), ttNotation(m, q->startRow));
    if (CKRTTablePageTotalRegion *total = r->pageTotal(); total->visible) {
        CKRTDesignCell *c = ttMain(m, total->startRow);
        if (c) {
            // With style 1 the total follows the region's own detail row, replacing the link to
            // the enclosing table set just above.
            if (r->pageFeedStyle == 1)
                ttSetLeftMaster(c, ttNotation(m, r->startRow));
            // The span is cut to one row before the loop, because a row still covered by it would
            // have no cell to write to. The loop then gives each row of the total the first row's
            // master and the same value.
            c->setRowSpan(1);
            CKRTTableRegion *nested = r->firstNestedTable();
            // The total points at the first nested table's detail row if there is one, otherwise
            // at the region's own. The value is just that address; compileRowColProperties later
            // reads it from the page total rows to fill their linked rows.
            const QString target = ttNotation(m, nested ? nested->startRow : r->startRow);
            for (int i = total->startRow; i < total->startRow + total->rowCount; ++i)
                if (CKRTDesignCell *row = ttMain(m, i)) {
                    ttSetLeftMaster(row, c->designLeftMasterCell());
                    row->setValueExpr(target);
                }
        }
    }
    if (CKRTTableFooterRegion *footer = r->tableFooter(); footer->visible)
        if (CKRTDesignCell *c = ttMain(m, footer->startRow)) {
            ttSetOption(c, cotCanSort, QStringLiteral("False"));
            // The number of footer rows comes from the cell's own span, not from the region: a
            // footer starting at row 8 with a span of 2 marks rows 8 and 9.
            for (int i = footer->startRow; i < footer->startRow + c->rowSpan() && i < m->rowCount(); ++i)
                m->setRowType(i, rtTableFooter);
        }
    const QList<CKRTTableGroupHeaderRegion *> &headers = r->groupHeaders();
    for (int k = 0; k < headers.size(); ++k) {
        if (k == 0 && q)
            ttSetLeftMaster(ttMain(m, headers[0]->startRow), ttNotation(m, q->startRow));
        else if (k > 0)
            ttSetLeftMaster(ttMain(m, headers[k]->startRow), ttNotation(m, headers[k - 1]->startRow));
    }
    // The detail row hangs on the innermost group header, or directly on the enclosing table when
    // there are no groups. A top-level table without groups keeps the link it has.
    if (!headers.isEmpty())
        ttSetLeftMaster(ttMain(m, r->startRow), ttNotation(m, headers.last()->startRow));
    else if (q)
        ttSetLeftMaster(ttMain(m, r->startRow), ttNotation(m, q->startRow));
    // The footers are paired with the headers by position; a shorter list is a broken template.
    const QList<CKRTTableGroupFooterRegion *> &footers = r->groupFooters();
    for (int k = 0; k < headers.size(); ++k)
        ttSetLeftMaster(ttMain(m, footers.at(k)->startRow), ttNotation(m, headers[k]->startRow));
    // Runs after the footer rows are marked, so a row claimed by both parts stays a table footer.
    if (CKRTTablePageTotalRegion *total = r->pageTotal(); total->visible)
        for (int i = total->startRow; i < total->startRow + total->rowCount && i < m->rowCount(); ++i)
            if (m->rowType(i) != rtTableFooter)
                m->setRowType(i, rtPageTotal);
}

// A top-level table gets the automatic level alone. A nested one adds its master row's level, and
// a nested tree one more. Where the row ranges of two regions overlap, the region with the higher
// index has the last word.
void ttSetRegionRowLevels(CKRTTableDesignMatrix *m)
{
    const QString autoLevel = QStringLiteral("@") + QString::fromUtf8("自动行级别");
    const QString masterLevel = QStringLiteral("@") + QString::fromUtf8("主格行级别");
    for (int i = 0; i < m->regionCount(); ++i) {
        auto *r = dynamic_cast<CKRTTableRegion *>(m->regionAt(i));
        if (!r)
            continue;
        QString text = autoLevel;
        if (ttParentTable(r))
            text += QStringLiteral("+") + masterLevel + (r->isShowTree ? QStringLiteral("+1") : QString());
        const int first = r->firstRow();
        for (int row = first; row < first + r->totalRowCount() && row < m->rowCount(); ++row)
            if (row >= 0)
                m->setRowLevelExpr(row, text);
    }
}

// Row 0 alone is fixed unless a header repeats on each page. A header starting at row 1 with 2
// rows gives 3 fixed rows. If several regions qualify, the last one decides.
void ttSetRegionFixedRows(CKRTTableDesignMatrix *m)
{
    m->setFixedRows(1);
    for (int i = 0; i < m->regionCount(); ++i)
        if (auto *r = dynamic_cast<CKRTTableRegion *>(m->regionAt(i)))
            if (r->titleRepeatOnEachPage && r->tableHeader()->startRow != 0)
                m->setFixedRows(r->tableHeader()->startRow + r->tableHeader()->rowCount);
}

} // namespace

QString krtRegionFilterText(CKRTTableRegion *region, CKRTDataStore *store)
{
    const QString filter = region->dataSourceFilter;
    CKRTTableRegion *parent = ttParentTable(region);
    // A top-level table has nothing to link to, and without autoFilter the user's filter is the
    // whole condition.
    if (!parent || !region->autoFilter)
        return filter;
    QString link;
    // A relation known to the store wins over matching by name. With child key OrderID, parent
    // Orders and parent key ID the link reads "OrderID=Orders.ID".
    if (CKRTDataSourceRelation *rel = store ? store->findRelation(parent->dataSourceName, region->dataSourceName) : nullptr) {
        link = ttFill(QStringLiteral("%s=%s.%s"), {rel->childKey(), rel->parent(), rel->parentKey()});
    } else {
        CKRTDataSource *mine = ttSource(store, region->dataSourceName);
        CKRTDataSource *theirs = ttSource(store, parent->dataSourceName);
        // Without a relation, the parent's primary key is looked up by name among this region's
        // fields. If there is no such field, or its kind is 0, the filter goes back unlinked.
        IKRTFieldSchema *key = theirs ? theirs->primaryFieldSchema() : nullptr;
        IKRTFieldSchema *same = key && mine ? mine->fieldSchemasByName(key->fieldName()) : nullptr;
        if (!same || same->fieldKind() == KRTFieldKind(0))
            return filter;
        link = ttFill(QStringLiteral("%s=%s.%s"), {key->fieldName(), parent->dataSourceName, key->fieldName()});
    }
    if (filter.isEmpty())
        return link;
    // The user's own conditions stay beside a link already written into the filter.
    return ttFill(QStringLiteral("(%s) and(%s)"), {filter, link});
}

// For a tree, the pair key=parent key is added after the user's sort: "Name" with key ID and
// parent field PID becomes "Name;ID=PID", and an empty sort gives "ID=PID". Both fields must be
// known, otherwise the sort stays as written.
QString krtRegionSortText(CKRTTableRegion *region, CKRTDataStore *store)
{
    const QString sort = region->dataSourceSort;
    if (!region->autoTree)
        return sort;
    CKRTDataSource *source = ttSource(store, region->dataSourceName);
    IKRTFieldSchema *pid = source ? source->pIDFieldSchema() : nullptr;
    IKRTFieldSchema *key = source ? source->primaryFieldSchema() : nullptr;
    if (!pid || !key)
        return sort;
    const QString tree = ttFill(QStringLiteral("%s=%s"), {key->fieldName(), pid->fieldName()});
    return sort.isEmpty() ? tree : sort + QStringLiteral(";") + tree;
}

void krtTranslateTableRegions(CKRTTableDesignMatrix *m, CKRTDataStore *store)
{
    QString expansion;
    if (m->rowCount() > 1)
        ttSetOption(ttMain(m, 1), cotColVisible, QStringLiteral("False"));
    for (int i = 0; i < m->regionCount(); ++i) {
        auto *r = dynamic_cast<CKRTTableRegion *>(m->regionAt(i));
        if (!r)
            continue;
        // Done before the data source is looked up, so a region whose table is unknown still gets
        // its links and row types and misses only the texts below.
        ttLinkRegionRows(m, r);
        CKRTTable *table = store ? store->tableByName(r->dataSourceName) : nullptr;
        CKRTDataSource *source = table ? table->dataSourceObj() : nullptr;
        if (!source)
            continue;
        IKRTFieldSchema *keyField = source->primaryFieldSchema();
        if (!keyField && source->fieldSchemaCount() > 0)
            keyField = source->fieldSchemas(0);
        const QString key = keyField ? keyField->fieldName() : QString();
        const QString sort = krtRegionSortText(r, store);
        const QString filter = krtRegionFilterText(r, store);
        const QString name = table->name();
        // With table Orders, key ID, filter Qty>0 and sort Name the text is
        // "Orders.ID[Qty>0|Name]"; with the distinct field City it is
        // "distinct(Orders.City[Qty>0|Name])". The brackets stay when the filter is empty, the bar
        // goes when the sort is.
        if (r->distinctFieldName.isEmpty())
            expansion = sort.isEmpty() ? ttFill(QStringLiteral("%s.%s[%s]"), {name, key, filter})
                                       : ttFill(QStringLiteral("%s.%s[%s|%s]"), {name, key, filter, sort});
        else
            expansion = sort.isEmpty() ? ttFill(QStringLiteral("distinct(%s.%s[%s])"), {name, r->distinctFieldName, filter})
                                       : ttFill(QStringLiteral("distinct(%s.%s[%s|%s])"), {name, r->distinctFieldName, filter, sort});
        CKRTDesignCell *first = ttMain(m, r->startRow);
        if (first)
            first->setValueExpr(expansion);
        if (!r->isShowEmptyRow)
            ttSetOption(first, cotLeastExtendCount, QStringLiteral("'0'"));
        for (CKRTTableGroupHeaderRegion *h : r->groupHeaders()) {
            if (h->groupOn == 0)
                expansion = h->groupExpr;
            if (CKRTDesignCell *c = ttMain(m, h->startRow))
                c->setValueExpr(ttFill(QStringLiteral("group(%s.%s[%s])"), {source->name(), expansion, r->dataSourceFilter}));
        }
        // Only a nested table's footer gets a value here. It wraps what the steps above left in
        // expansion: the groupExpr of the last header whose groupOn is 0, or the region's own
        // expansion if there is none.
        if (ttParentTable(r) && r->tableFooter()->visible)
            if (CKRTDesignCell *c = ttMain(m, r->tableFooter()->startRow))
                c->setValueExpr(ttFill(QStringLiteral("group(%s, 1)"), {expansion}));
        if (CKRTTablePageBreakRegion *brk = r->pageBreak(); brk->visible)
            if (CKRTDesignCell *p = ttMain(m, brk->startRow)) {
                // Style 1 breaks by count: a cell noted B6 with 20 rows to a page gets "&B6 MOD 20
                // = 0" and follows the detail row. Style 2 breaks after the last cell. Any other
                // style writes no break text, yet the row is hidden all the same.
                if (r->pageFeedStyle == 1) {
                    ttSetOption(p, cotBreakAfterRow,
                                ttFill(QStringLiteral("&%s MOD %d = 0"), {p->notation(), QString::number(r->rowCountEachPage)}));
                    ttSetLeftMaster(p, ttNotation(m, r->startRow));
                } else if (r->pageFeedStyle == 2) {
                    ttSetOption(p, cotBreakAfterRow, QStringLiteral("@IsLastCell"));
                }
                ttSetOption(p, cotRowVisible, QStringLiteral("False"));
            }
    }
    ttSetRegionRowLevels(m);
    ttSetRegionFixedRows(m);
}

// Does nothing for a design that is not a table design. It writes empty texts, not earlier ones,
// so what these settings held before is lost; bringing earlier values back is the work of
// TableSnapshot in the translator.
void krtClearTableTranslation(CKRTDesignMatrix *matrix, CKRTDataStore *)
{
    auto *m = dynamic_cast<CKRTTableDesignMatrix *>(matrix);
    if (!m)
        return;
    for (int r = 0; r < m->rowCount(); ++r)
        if (CKRTDesignCell *c = ttMain(m, r)) {
            c->setValueExpr(QString());
            c->setDesignLeftMasterCell(QString());
            c->setDesignTopMasterCell(QString());
            ttSetOption(c, cotBreakAfterRow, QString());
            ttSetOption(c, cotLeastExtendCount, QString());
        }
    // The page total's span is widened again only after every row has been cleared. Done earlier,
    // the covered rows would have no cell to reach and would keep their generated value and
    // master.
    for (int i = 0; i < m->regionCount(); ++i)
        if (auto *r = dynamic_cast<CKRTTableRegion *>(m->regionAt(i)))
            if (r->pageTotal()->visible)
                if (CKRTDesignCell *c = ttMain(m, r->pageTotal()->startRow))
                    c->setRowSpan(r->pageTotal()->rowCount);
}
