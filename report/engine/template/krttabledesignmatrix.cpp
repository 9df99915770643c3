/*
 * Keeps the table regions of a design grid in one flat list, m_regions, nested tables included,
 * and places them on rows counted from 1. Whatever changes the list ends in layoutRegions, which
 * hands each region its start row; regionAtRow then reads those rows back. The layout goes through
 * the list once, so a parent has to stand before its nested tables. Saving and loading keep that
 * order and tie a nested table to its parent by name, which is why names are made unique before
 * they are written.
 */
#include "krttabledesignmatrix.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kTdRegions = QStringLiteral("Regions");
const QString kTdTableRegion = QStringLiteral("TableRegion");
const QString kTdParent = QStringLiteral("Parent");

// The parts of a region in layout order, shown ones only, own body rows included.
void tdParts(CKRTRegion *q, const std::function<void(CKRTRegion *)> &f)
{
    // Anything that is not a table region has no parts of its own and is passed on whole.
    auto *t = dynamic_cast<CKRTTableRegion *>(q);
    if (!t) {
        f(q);
        return;
    }
    if (t->tableHeader()->visible)
        f(t->tableHeader());
    for (CKRTTableGroupHeaderRegion *h : t->groupHeaders())
        if (h->visible)
            f(h);
    f(t);
    // Footers run from the last index down to 0, the reverse of the headers: headers 0, 1 are
    // followed by footers 1, 0, so groups close inside out.
    for (int i = t->groupFooters().size() - 1; i >= 0; --i)
        if (t->groupFooters()[i]->visible)
            f(t->groupFooters()[i]);
    for (CKRTAttachRegion *p : {static_cast<CKRTAttachRegion *>(t->pageTotal()),
                                static_cast<CKRTAttachRegion *>(t->tableFooter()),
                                static_cast<CKRTAttachRegion *>(t->pageBreak())})
        if (p->visible)
            f(p);
}

// Gives the shown parts of q consecutive start rows, the first at r, in the same order as tdParts;
// the two must stay in step. With a one-row table header and a one-row group header at r = 1, the
// header gets row 1, the group header row 2 and the body row 3. Hidden parts take no rows and keep
// their old startRow.
void tdLayoutFrom(CKRTRegion *q, int r)
{
    auto *t = dynamic_cast<CKRTTableRegion *>(q);
    if (!t) {
        q->startRow = r;
        return;
    }
    if (t->tableHeader()->visible) {
        t->tableHeader()->startRow = r;
        r += t->tableHeader()->rowCount;
    }
    for (CKRTTableGroupHeaderRegion *h : t->groupHeaders())
        if (h->visible) {
            h->startRow = r;
            r += h->rowCount;
        }
    t->startRow = r;
    // Footers start after detailRowCount() rows rather than after the body's own rowCount, because
    // layoutRegions puts nested tables directly below the body rows.
    int b = r + t->detailRowCount();
    for (int i = t->groupFooters().size() - 1; i >= 0; --i) {
        CKRTTableGroupFooterRegion *f = t->groupFooters()[i];
        if (f->visible) {
            f->startRow = b;
            b += f->rowCount;
        }
    }
    for (CKRTAttachRegion *p : {static_cast<CKRTAttachRegion *>(t->pageTotal()),
                                static_cast<CKRTAttachRegion *>(t->tableFooter())})
        if (p->visible) {
            p->startRow = b;
            b += p->rowCount;
        }
    // The page break comes last, so b need not move on past it.
    if (t->pageBreak()->visible)
        t->pageBreak()->startRow = b;
}

} // namespace

CKRTTableDesignMatrix::CKRTTableDesignMatrix()
{
    setRowCount(1);
    setColCount(5);
}

CKRTTableDesignMatrix::CKRTTableDesignMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool,
                                             int colCount, int rowCount)
    : CKRTDesignMatrix(formatPool, optionPool, 0, 0)
{
    setRowCount(rowCount);
    setColCount(colCount);
}

CKRTTableDesignMatrix::~CKRTTableDesignMatrix()
{
    // With ownsRegions cleared, the regions outlive the matrix and whoever else holds them must
    // delete them.
    if (ownsRegions)
        clearRegions();
}

void CKRTTableDesignMatrix::clearRegions()
{
    // Children first, so no parent is destroyed while a nested table still points at it.
    while (!m_regions.empty()) {
        // The pointer leaves the list before its region is deleted, so m_regions never holds a
        // freed region.
        CKRTRegion *last = m_regions.back();
        m_regions.pop_back();
        delete last;
    }
}

CKRTRegion *CKRTTableDesignMatrix::regionByName(const QString &name) const
{
    for (CKRTRegion *r : m_regions)
        if (r->name == name)
            return r;
    return nullptr;
}

void CKRTTableDesignMatrix::addRegion(CKRTRegion *region)
{
    // A null region or one already listed is ignored; a second entry would be deleted twice by
    // clearRegions.
    if (!region || std::find(m_regions.begin(), m_regions.end(), region) != m_regions.end())
        return;
    m_regions.push_back(region);
    layoutRegions();
}

void CKRTTableDesignMatrix::removeRegion(CKRTRegion *region)
{
    if (!region)
        return;
    if (auto *table = dynamic_cast<CKRTTableRegion *>(region)) {
        std::vector<CKRTRegion *> gone;
        // Gathers the table and all tables nested in it, parents first, before anything is freed,
        // since children() can be read from live regions only. A table A with nested A1 and A2
        // gives A, A1, A2 and is deleted as A2, A1, A.
        std::function<void(CKRTRegion *)> collect = [&](CKRTRegion *r) {
            gone.push_back(r);
            for (CKRTRegion *child : r->children())
                if (dynamic_cast<CKRTTableRegion *>(child))
                    collect(child);
        };
        collect(table);
        for (CKRTRegion *r : gone)
            m_regions.erase(std::remove(m_regions.begin(), m_regions.end(), r), m_regions.end());
        // Removed regions are freed, deepest first, so none outlives what points at it.
        for (auto it = gone.rbegin(); it != gone.rend(); ++it)
            delete *it;
    } else if (auto *part = dynamic_cast<CKRTAttachRegion *>(region)) {
        if (CKRTTableRegion *owner = part->tableRegion())
            owner->removeAttachRegion(part);
    }
    layoutRegions();
}

// Top-level regions follow one another from row 1: if the first takes 4 rows, the next starts at
// 5. Nested regions lie within their parent's rows and so leave next alone. Their place is worked
// out from rows already set, hence the need for parents and preceding tables to come earlier in
// the list.
void CKRTTableDesignMatrix::layoutRegions()
{
    int next = 1;
    for (CKRTRegion *q : m_regions) {
        q->colCount = colCount();
        if (q->parent()) {
            int start;
            if (CKRTTableRegion *previous = q->previousTableRegion())
                start = previous->firstRow() + previous->totalRowCount();
            else
                start = q->parent()->startRow + q->parent()->rowCount;
            tdLayoutFrom(q, start);
        } else {
            tdLayoutFrom(q, next);
            next = q->firstRow() + q->totalRowCount();
        }
    }
}

CKRTRegion *CKRTTableDesignMatrix::regionAtRow(int row) const
{
    CKRTRegion *found = nullptr;
    for (CKRTRegion *q : m_regions) {
        // tdParts cannot be stopped early, so the test on found keeps the first hit. A part with
        // startRow 3 and rowCount 2 covers rows 3 and 4.
        tdParts(q, [&](CKRTRegion *part) {
            if (!found && row >= part->startRow && row < part->startRow + part->rowCount)
                found = part;
        });
        if (found)
            return found;
    }
    return nullptr;
}

// Builds a dotted path of positions counted from 1: "2.1" is the first table nested in the second
// top-level region. A part gets the path of its table, and null gives an empty string.
QString CKRTTableDesignMatrix::regionPath(CKRTRegion *region) const
{
    CKRTRegion *table = region ? region->tableRegion() : nullptr;
    if (!table)
        return QString();
    if (!table->parent()) {
        int n = 0;
        for (CKRTRegion *r : m_regions) {
            if (!r->parent())
                ++n;
            if (r == table)
                break;
        }
        return QString::number(n);
    }
    int n = 0;
    for (CKRTRegion *child : table->parent()->children()) {
        if (dynamic_cast<CKRTTableRegion *>(child))
            ++n;
        if (child == table)
            break;
    }
    return regionPath(table->parent()) + QLatin1Char('.') + QString::number(n);
}

bool CKRTTableDesignMatrix::isRegionNameUnique(CKRTRegion *region) const
{
    for (CKRTRegion *r : m_regions)
        if (r != region && r->name == region->name)
            return false;
    return true;
}

void CKRTTableDesignMatrix::makeRegionNamesUnique()
{
    // A new name may meet another region's name in turn, so each one is checked again until
    // none is shared.
    for (size_t i = 0; i < m_regions.size(); ++i) {
        CKRTRegion *r = m_regions[i];
        if (isRegionNameUnique(r))
            continue;
        // The earlier of two equal names changes and the last one keeps it: A, A, A become A0, A1,
        // A. The suffix after the underscore comes into play when the new name is taken too: A, A,
        // A0 become A0_0, A, A0.
        const QString base = r->name;
        r->name = base + QString::number(i);
        for (int extra = 0; !isRegionNameUnique(r); ++extra)
            r->name = base + QString::number(i) + QLatin1Char('_') + QString::number(extra);
    }
}

void CKRTTableDesignMatrix::saveToXMLNode(QDomElement &element)
{
    CKRTDesignMatrix::saveToXMLNode(element);
    // Renames the live regions, not just the saved text, because Parent refers to a region by name
    // and a shared name would be ambiguous on loading.
    makeRegionNamesUnique();
    QDomElement list = addChild(element, kTdRegions);
    for (CKRTRegion *r : m_regions) {
        QDomElement child = addChild(list, kTdTableRegion);
        r->saveToXMLNode(child);
        if (r->parent())
            writeStrToXMLAttr(child, kTdParent, r->parent()->name, QString());
    }
}

void CKRTTableDesignMatrix::loadFromXMLNode(const QDomElement &element)
{
    CKRTDesignMatrix::loadFromXMLNode(element);
    clearRegions();
    const QDomElement list = findChildNode(element, kTdRegions);
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The unique_ptr frees the region if reading it throws before the list takes it over.
        std::unique_ptr<CKRTTableRegion> region(new CKRTTableRegion);
        region->loadFromXMLNode(e);
        // Only regions read before can be the parent, so a region never becomes its own.
        if (e.hasAttribute(kTdParent))
            if (CKRTRegion *parent = regionByName(e.attribute(kTdParent)))
                region->setParent(parent);
        m_regions.push_back(region.release());
        layoutRegions();
    }
    layoutRegions();
}
