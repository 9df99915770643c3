/*
 * Keeps a tree of design regions consistent, works out row counts and nesting from it, and moves
 * each region to and from XML. Links are made through setParent(), which updates the parent
 * pointer and the parent's child list together, and the destructor undoes them from both sides.
 * Counts and levels are not stored but found by walking those links on each call, so a region that
 * is not linked is not counted. A table region creates and deletes its four fixed parts and its
 * groups, while nested tables are only linked to it. Loading rebuilds the groups and then pairs
 * headers with footers by position.
 */
#include "krtregions.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <memory>
#include <stdexcept>

namespace {

// These strings are the names in the saved XML, shared by the load and save methods. Changing one
// makes the value in existing files go unread.
const QString kRgName = QStringLiteral("Name");
const QString kRgRowCount = QStringLiteral("RowCount");
const QString kRgColCount = QStringLiteral("ColCount");
const QString kRgVisible = QStringLiteral("Visible");
const QString kRgGroupOn = QStringLiteral("GroupOn");
const QString kRgGroupExpr = QStringLiteral("GroupExpr");
const QString kRgDataSourceName = QStringLiteral("DataSourceName");
const QString kRgDataSourceFilter = QStringLiteral("DataSourceFilter");
const QString kRgDataSourceSort = QStringLiteral("DataSourceSort");
const QString kRgAutoTree = QStringLiteral("AutoTree");
const QString kRgTitleRepeat = QStringLiteral("TitleRepeatOnEachPage");
const QString kRgPageFeedStyle = QStringLiteral("PageFeedStyle");
const QString kRgRowCountEachPage = QStringLiteral("RowCountEachPage");
const QString kRgDistinct = QStringLiteral("DistinctFieldName");
const QString kRgIsShowTree = QStringLiteral("IsShowTree");
const QString kRgAutoFilter = QStringLiteral("AutoFilter");
const QString kRgIsShowEmptyRow = QStringLiteral("IsShowEmptyRow");
// From here on the strings are tags of child elements, not attributes.
const QString kRgTableHeader = QStringLiteral("TableHeader");
const QString kRgTableFooter = QStringLiteral("TableFooter");
const QString kRgTablePageTotal = QStringLiteral("TablePageTotal");
const QString kRgTablePageBreak = QStringLiteral("TablePageBreak");
const QString kRgGroupHeader = QStringLiteral("TableGroupHeader");
const QString kRgGroupFooter = QStringLiteral("TableGroupFooter");

// Flags that default to true are written only when false. This pairs with rgReadBool, which leaves
// the member alone when the attribute is missing, so a newly made region keeps the true from its
// initialiser.
void rgWriteFalse(QDomElement &e, const QString &name, bool value)
{
    if (!value)
        e.setAttribute(name, QStringLiteral("False"));
}

void rgReadBool(const QDomElement &e, const QString &name, bool &value)
{
    if (e.hasAttribute(name))
        value = readBoolFromXMLAttr(e, name, value);
}

// The member's current value is the fallback, so a missing attribute changes nothing and the
// defaults stay in one place, the class declaration.
void rgReadInt(const QDomElement &e, const QString &name, int &value)
{
    if (e.hasAttribute(name))
        value = readIntFromXMLAttr(e, name, value);
}

} // namespace

// ---- region ----

CKRTRegion::~CKRTRegion()
{
    // Both directions are unlinked, so neither the parent's list nor a surviving child keeps a
    // pointer to the destroyed region. Children are orphaned, not deleted.
    if (m_parent)
        m_parent->m_children.removeOne(this);
    for (CKRTRegion *child : m_children)
        child->m_parent = nullptr;
}

HRESULT CKRTRegion::_QueryInterface(REFIID iid, void **out)
{
    // No reference is added for the returned pointer. Regions are destroyed by plain delete, so a
    // held interface does not keep one alive.
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

int CKRTRegion::level() { return 0; }

void CKRTRegion::setParent(CKRTRegion *parent)
{
    if (parent == m_parent)
        return;
    // A parent among the region's own descendants would make the tree a cycle.
    for (CKRTRegion *p = parent; p; p = p->m_parent)
        if (p == this)
            return;
    if (m_parent)
        m_parent->m_children.removeOne(this);
    // A null parent just detaches. Otherwise the region goes to the end of the new parent's list,
    // and that order is what previousTableRegion() and firstNestedTable() rely on.
    m_parent = parent;
    if (m_parent)
        m_parent->m_children.append(this);
}

CKRTTableRegion *CKRTRegion::tableRegion()
{
    if (auto *table = dynamic_cast<CKRTTableRegion *>(this))
        return table;
    // Looks one step up only, which is enough for a part attached directly to its table. With no
    // parent the cast of null gives null.
    return dynamic_cast<CKRTTableRegion *>(m_parent);
}

void CKRTRegion::loadFromXMLNode(const QDomElement &element)
{
    // A missing count loads as 0, although a newly made region starts with one row.
    rowCount = readIntFromXMLAttr(element, kRgRowCount, 0);
    colCount = readIntFromXMLAttr(element, kRgColCount, 0);
    name = readStrFromXMLAttr(element, kRgName, QString());
}

void CKRTRegion::saveToXMLNode(QDomElement &element)
{
    writeIntToXMLAttr(element, kRgRowCount, rowCount, 0);
    writeIntToXMLAttr(element, kRgColCount, colCount, 0);
    writeStrToXMLAttr(element, kRgName, name, QString());
}

// ---- attached parts ----

int CKRTAttachRegion::level() { return parent() ? parent()->level() : 0; }

void CKRTAttachRegion::loadFromXMLNode(const QDomElement &element)
{
    CKRTRegion::loadFromXMLNode(element);
    rgReadBool(element, kRgVisible, visible);
}

void CKRTAttachRegion::saveToXMLNode(QDomElement &element)
{
    CKRTRegion::saveToXMLNode(element);
    rgWriteFalse(element, kRgVisible, visible);
}

// The index is the position in the table's header list, and the footer at the same position
// belongs to the same group. It is -1 without a table parent, and also while loading, between
// setParent() and the append to the list.
int CKRTTableGroupHeaderRegion::groupIndex()
{
    auto *table = dynamic_cast<CKRTTableRegion *>(parent());
    return table ? int(table->groupHeaders().indexOf(this)) : -1;
}

void CKRTTableGroupHeaderRegion::loadFromXMLNode(const QDomElement &element)
{
    CKRTAttachRegion::loadFromXMLNode(element);
    groupExpr = readStrFromXMLAttr(element, kRgGroupExpr, QString());
    rgReadInt(element, kRgGroupOn, groupOn);
}

void CKRTTableGroupHeaderRegion::saveToXMLNode(QDomElement &element)
{
    CKRTAttachRegion::saveToXMLNode(element);
    writeStrToXMLAttr(element, kRgGroupExpr, groupExpr, QString());
    if (groupOn != 0)
        writeIntToXMLAttr(element, kRgGroupOn, groupOn, 0);
}

int CKRTTableGroupFooterRegion::groupIndex()
{
    auto *table = dynamic_cast<CKRTTableRegion *>(parent());
    return table ? int(table->groupFooters().indexOf(this)) : -1;
}

// ---- table region ----

CKRTTableRegion::CKRTTableRegion()
    : m_header(new CKRTTableHeaderRegion),
      m_footer(new CKRTTableFooterRegion),
      m_pageTotal(new CKRTTablePageTotalRegion),
      m_pageBreak(new CKRTTablePageBreakRegion)
{
    // The casts give the braced list a single element type. Linking the parts here is what lets
    // totalRowCount() find them among the children.
    for (CKRTRegion *part : {static_cast<CKRTRegion *>(m_header), static_cast<CKRTRegion *>(m_footer),
                             static_cast<CKRTRegion *>(m_pageTotal), static_cast<CKRTRegion *>(m_pageBreak)})
        part->setParent(this);
}

CKRTTableRegion::~CKRTTableRegion()
{
    // Deleting the parts in this body matters: each part's destructor removes itself from this
    // region's child list, which still exists until the base destructor has run.
    clearGroups();
    delete m_header;
    delete m_footer;
    delete m_pageTotal;
    delete m_pageBreak;
    // Nested tables belong to the matrix; the base only takes their parent away.
}

void CKRTTableRegion::clearGroups()
{
    // Each deleted region leaves the child list by itself, but the two group lists still hold the
    // old pointers until they are cleared below.
    qDeleteAll(m_groupHeaders);
    qDeleteAll(m_groupFooters);
    m_groupHeaders.clear();
    m_groupFooters.clear();
}

// Counts the table regions above this one: an outermost table is 0 and a table nested directly in
// it is 1.
int CKRTTableRegion::level()
{
    int n = 0;
    for (CKRTRegion *p = parent(); p; p = p->parent())
        if (dynamic_cast<CKRTTableRegion *>(p))
            ++n;
    return n;
}

// A nested table counts as detail with all its rows, its own header and footer included. A table
// with one row holding a newly made nested table has 1 + 5 = 6 detail rows.
int CKRTTableRegion::detailRowCount()
{
    int n = rowCount;
    for (CKRTRegion *child : children())
        if (auto *table = dynamic_cast<CKRTTableRegion *>(child))
            n += table->totalRowCount();
    return n;
}

// Adds the visible attached parts, groups included, to the detail rows. A newly made table gives 1
// + 4 = 5, and addGroup() raises that to 7, since header and footer start with one row each.
int CKRTTableRegion::totalRowCount()
{
    int n = detailRowCount();
    for (CKRTRegion *child : children())
        if (auto *part = dynamic_cast<CKRTAttachRegion *>(child))
            if (part->visible)
                n += part->rowCount;
    return n;
}

// Takes the topmost part present: the visible header, then the first group header, then the detail
// rows. It depends on startRow having been set on those parts.
int CKRTTableRegion::firstRow()
{
    if (m_header->visible)
        return m_header->startRow;
    if (!m_groupHeaders.isEmpty())
        return m_groupHeaders.first()->startRow;
    return startRow;
}

CKRTTableRegion *CKRTTableRegion::previousTableRegion()
{
    if (!parent())
        return nullptr;
    CKRTTableRegion *previous = nullptr;
    // Remembers the last table passed before reaching this region, skipping attached parts in
    // between. The first table under a parent therefore gets null.
    for (CKRTRegion *child : parent()->children()) {
        if (child == this)
            return previous;
        if (auto *table = dynamic_cast<CKRTTableRegion *>(child))
            previous = table;
    }
    return nullptr;
}

CKRTTableRegion *CKRTTableRegion::firstNestedTable() const
{
    for (CKRTRegion *child : children())
        if (auto *table = dynamic_cast<CKRTTableRegion *>(child))
            return table;
    return nullptr;
}

CKRTTableGroupHeaderRegion *CKRTTableRegion::addGroup()
{
    auto *header = new CKRTTableGroupHeaderRegion;
    auto *footer = new CKRTTableGroupFooterRegion;
    // Both lists grow together, since groupIndex() and removeAttachRegion() treat equal positions
    // as one group. The new group becomes the last one in each list.
    m_groupHeaders.append(header);
    m_groupFooters.append(footer);
    header->setParent(this);
    footer->setParent(this);
    header->footer = footer;
    footer->header = header;
    return header;
}

// The four fixed parts are only hidden and their objects stay, so tableHeader() and its siblings
// keep returning valid pointers. A group is deleted with its partner, so the caller must drop its
// pointers to both.
void CKRTTableRegion::removeAttachRegion(CKRTAttachRegion *region)
{
    if (!region)
        return;
    region->visible = false;
    if (auto *group = dynamic_cast<CKRTTableGroupRegion *>(region)) {
        // The position is read once, before anything is removed, because taking the header out
        // would change what groupIndex() finds.
        const int k = group->groupIndex();
        if (k >= 0 && k < m_groupHeaders.size() && k < m_groupFooters.size()) {
            delete m_groupHeaders.takeAt(k);
            delete m_groupFooters.takeAt(k);
        }
    }
    if (region == m_pageBreak)
        pageFeedStyle = 0;
}

void CKRTTableRegion::loadFromXMLNode(const QDomElement &element)
{
    CKRTRegion::loadFromXMLNode(element);
    dataSourceName = readStrFromXMLAttr(element, kRgDataSourceName, QString());
    dataSourceFilter = readStrFromXMLAttr(element, kRgDataSourceFilter, QString());
    dataSourceSort = readStrFromXMLAttr(element, kRgDataSourceSort, QString());
    rgReadBool(element, kRgTitleRepeat, titleRepeatOnEachPage);
    rgReadBool(element, kRgAutoTree, autoTree);
    rgReadInt(element, kRgPageFeedStyle, pageFeedStyle);
    rgReadInt(element, kRgRowCountEachPage, rowCountEachPage);
    if (element.hasAttribute(kRgDistinct))
        distinctFieldName = element.attribute(kRgDistinct);
    rgReadBool(element, kRgIsShowTree, isShowTree);
    rgReadBool(element, kRgIsShowEmptyRow, isShowEmptyRow);
    rgReadBool(element, kRgAutoFilter, autoFilter);

    // A missing child element is how a hidden part is stored, so its absence hides the part.
    auto loadPart = [&](CKRTAttachRegion *part, const QString &tag) {
        const QDomElement e = element.firstChildElement(tag);
        if (e.isNull())
            part->visible = false;
        else
            part->loadFromXMLNode(e);
    };
    loadPart(m_header, kRgTableHeader);
    // Old groups go first, so loading into a used region replaces its groups and does not add to
    // them.
    clearGroups();
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == kRgGroupHeader) {
            // The unique_ptr owns the region until the append. If loading it throws, its
            // destructor also takes it out of this table's child list.
            std::unique_ptr<CKRTTableGroupHeaderRegion> header(new CKRTTableGroupHeaderRegion);
            header->setParent(this);
            header->loadFromXMLNode(e);
            m_groupHeaders.append(header.release());
        } else if (e.tagName() == kRgGroupFooter) {
            std::unique_ptr<CKRTTableGroupFooterRegion> footer(new CKRTTableGroupFooterRegion);
            footer->setParent(this);
            footer->loadFromXMLNode(e);
            m_groupFooters.append(footer.release());
        }
    }
    // Pairing goes by order among headers and among footers, wherever the elements stand relative
    // to each other. Two headers with one footer throw here, before the loop below could index
    // past the footers.
    if (m_groupFooters.size() < m_groupHeaders.size())
        throw std::out_of_range("a group header without its footer");
    for (int k = 0; k < m_groupHeaders.size(); ++k) {
        m_groupHeaders[k]->footer = m_groupFooters[k];
        m_groupFooters[k]->header = m_groupHeaders[k];
    }
    loadPart(m_pageTotal, kRgTablePageTotal);
    loadPart(m_footer, kRgTableFooter);
    loadPart(m_pageBreak, kRgTablePageBreak);
}

// Nested tables are neither written here nor read by the loader, as they belong to the matrix.
void CKRTTableRegion::saveToXMLNode(QDomElement &element)
{
    CKRTRegion::saveToXMLNode(element);
    writeStrToXMLAttr(element, kRgDataSourceName, dataSourceName, QString());
    writeStrToXMLAttr(element, kRgDataSourceFilter, dataSourceFilter, QString());
    writeStrToXMLAttr(element, kRgDataSourceSort, dataSourceSort, QString());
    rgWriteFalse(element, kRgAutoTree, autoTree);
    rgWriteFalse(element, kRgTitleRepeat, titleRepeatOnEachPage);
    writeIntToXMLAttr(element, kRgPageFeedStyle, pageFeedStyle, 0);
    // The count goes out only with style 1, and then even when it is 0.
    if (pageFeedStyle == 1)
        element.setAttribute(kRgRowCountEachPage, QString::number(rowCountEachPage));
    writeStrToXMLAttr(element, kRgDistinct, distinctFieldName, QString());
    rgWriteFalse(element, kRgIsShowTree, isShowTree);
    rgWriteFalse(element, kRgAutoFilter, autoFilter);
    rgWriteFalse(element, kRgIsShowEmptyRow, isShowEmptyRow);

    auto savePart = [&](CKRTRegion *part, const QString &tag) {
        QDomElement child = addChild(element, tag);
        part->saveToXMLNode(child);
    };
    // Hidden parts are left out altogether, which the loader reads back as hidden.
    if (m_header->visible)
        savePart(m_header, kRgTableHeader);
    if (!m_groupHeaders.isEmpty()) {
        // All headers are written before all footers, each in list order, so the k-th footer in
        // the file closes the k-th header.
        for (CKRTTableGroupHeaderRegion *h : m_groupHeaders)
            savePart(h, kRgGroupHeader);
        for (CKRTTableGroupFooterRegion *f : m_groupFooters)
            savePart(f, kRgGroupFooter);
    }
    if (m_pageTotal->visible)
        savePart(m_pageTotal, kRgTablePageTotal);
    if (m_footer->visible)
        savePart(m_footer, kRgTableFooter);
    if (m_pageBreak->visible)
        savePart(m_pageBreak, kRgTablePageBreak);
}
