/*
 * Keeps the bands of a report template, forwards grid edits to them and moves them to and from
 * XML. A band owns an ordered list of report items, and its row, column, merge and cell operations
 * act on the grid of the first one, so item order decides what is edited. The page bands hold a
 * header and a footer group and a group holds its bands, so saving and loading walk down that
 * tree. The pool pointers given to the constructors travel the same way down to the items.
 */
#include "krtbands.h"
#include "krtcellexprformat.h"
#include "krtconsts.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtreportitem.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <stdexcept>

namespace {

// Names used in the saved template. Except for kBdGrid, which is written but not looked for, a
// changed name would no longer match files saved earlier.
const QString kBdGrid = QStringLiteral("Grid");
const QString kBdReportItemType = QStringLiteral("ReportItemType");
const QString kBdDisplayType = QStringLiteral("DisplayType");
const QString kBdPageHeader = QStringLiteral("PageHeader");
const QString kBdPageFooter = QStringLiteral("PageFooter");

} // namespace

// ---- band ----

CKRTBand::CKRTBand(CKRTCellExprFormatPool *e, CKRTCellFormatPool *f, CKRTCellOptionPool *o)
    : m_exprFormatPool(e), m_formatPool(f), m_optionPool(o)
{
}

CKRTBand::~CKRTBand() = default;

HRESULT CKRTBand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

CKRTReportItem *CKRTBand::itemObjByName(const QString &name) const
{
    // The loop has no early exit, so for items named a, b and A the name "a" yields the third;
    // without a match null is returned.
    CKRTReportItem *found = nullptr;
    for (const auto &item : m_items)
        if (item->name().compare(name, Qt::CaseInsensitive) == 0)
            found = item.get();
    return found;
}

CKRTReportItem *CKRTBand::addItem(int reportItemType)
{
    // The list owns the item and the caller borrows it. The pointer survives growth of the vector,
    // which moves the unique_ptrs and not the items.
    m_items.emplace_back(createReportItem(reportItemType, m_exprFormatPool, m_formatPool, m_optionPool));
    return m_items.back().get();
}

void CKRTBand::deleteItem(int index)
{
    // erase does no range check of its own. Deleting item 0 makes the former item 1 the target of
    // the grid operations.
    if (index < 0 || size_t(index) >= m_items.size())
        throw std::out_of_range("report item out of range");
    m_items.erase(m_items.begin() + index);
}

CKRTDesignMatrix *CKRTBand::designMatrixObj() const
{
    return m_items.empty() ? nullptr : m_items.front()->designMatrixObj();
}

CKRTDesignMatrix *CKRTBand::checkedMatrix() const
{
    CKRTDesignMatrix *m = designMatrixObj();
    if (!m)
        krtError(krtconst::message(krtconst::msgIndexOutOfRange), -1);
    return m;
}

void CKRTBand::saveToXMLNode(QDomElement &element)
{
    for (const auto &item : m_items) {
        // The child is called Grid whatever the item's type; loading takes the type from the
        // ReportItemType attribute instead.
        QDomElement child = addChild(element, kBdGrid);
        item->saveToXMLNode(child);
    }
}

void CKRTBand::loadFromXMLNode(const QDomElement &element)
{
    // The new list is built aside, so if an item fails to load, the exception frees the partial
    // list and the band keeps its old items. The final move destroys those, and an element without
    // children empties the band.
    std::vector<std::unique_ptr<CKRTReportItem>> items;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const int type = reportItemTypeFromName(readStrFromXMLAttr(e, kBdReportItemType, QString()));
        std::unique_ptr<CKRTReportItem> item(createReportItem(type, m_exprFormatPool, m_formatPool, m_optionPool));
        item->loadFromXMLNode(e);
        items.push_back(std::move(item));
    }
    m_items = std::move(items);
}

// The forwarding operations of both band kinds.
#define KRT_BAND_FORWARDERS(Class)                                                                            \
    IKRTDesignMatrix *Class::designMatrix()                                                                  \
    {                                                                                                        \
        CKRTDesignMatrix *m = designMatrixObj();                                                             \
        if (m)                                                                                               \
            m->AddRef();                                                                                     \
        return m;                                                                                            \
    }                                                                                                        \
    void Class::insertCols(int32_t col, int32_t count) { checkedMatrix()->insertCols(col, count); }          \
    void Class::deleteCols(int32_t col, int32_t count) { checkedMatrix()->deleteCols(col, count); }          \
    void Class::insertRows(int32_t row, int32_t count) { checkedMatrix()->insertRows(row, count); }          \
    void Class::deleteRows(int32_t row, int32_t count) { checkedMatrix()->deleteRows(row, count); }          \
    void Class::moveCol(int32_t from, int32_t to) { checkedMatrix()->moveCol(from, to); }                    \
    void Class::moveRow(int32_t from, int32_t to) { checkedMatrix()->moveRow(from, to); }                    \
    void Class::merge(int32_t l, int32_t t, int32_t r, int32_t b) { checkedMatrix()->merge(l, t, r, b); }    \
    void Class::unMerge(int32_t l, int32_t t, int32_t r, int32_t b) { checkedMatrix()->unMerge(l, t, r, b); } \
    IKRTDesignCell *Class::cells(int32_t col, int32_t row) { return checkedMatrix()->cells(col, row); }

// These expansions define what KRT_BAND_OPERATIONS declares in the header. designMatrix() adds a
// reference for its caller and gives null for a band without items; the other operations go
// through checkedMatrix(), which reports that case as an error.
KRT_BAND_FORWARDERS(CKRTDetailBand)
KRT_BAND_FORWARDERS(CKRTPageBand)

// ---- detail band ----

HRESULT CKRTDetailBand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTDetailBand || iid == IID_IKRTBand) {
        *out = static_cast<IKRTDetailBand *>(this);
        return S_OK;
    }
    return CKRTBand::_QueryInterface(iid, out);
}

// A bad index throws std::out_of_range from itemObj, while an unknown name gives null. No
// reference is added for the caller.
IKRTReportItem *CKRTDetailBand::item(int32_t index) { return itemObj(index); }
IKRTReportItem *CKRTDetailBand::itemByName(const QString &name) { return itemObjByName(name); }
IKRTReportItem *CKRTDetailBand::add(KRTReportItemType type) { return addItem(type); }

// ---- page band ----

CKRTPageBand::CKRTPageBand(CKRTCellExprFormatPool *e, CKRTCellFormatPool *f, CKRTCellOptionPool *o,
                           KRTPageBandType type)
    : CKRTBand(e, f, o), m_type(type)
{
    // The item must exist before designMatrixObj, which looks at the front of the list.
    addItem(ritGrid);
    CKRTDesignMatrix *m = designMatrixObj();
    m->setRowCount(2);
    m->setColCount(4);
    // The size is set first because the loops read it back. Each cell gets the expression text 0
    // for its four border widths, at most 2 * 4 * 4 = 32 expressions; a position without a cell
    // object is skipped.
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->colCount(); ++c)
            if (CKRTDesignCell *cell = m->designCellObj(c, r))
                for (KRTFormatType t : {ftLeftLineWidth, ftRightLineWidth, ftTopLineWidth, ftBottomLineWidth})
                    cell->exprFormatObj()->setExpr(t, QStringLiteral("0"));
}

HRESULT CKRTPageBand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPageBand || iid == IID_IKRTBand) {
        *out = static_cast<IKRTPageBand *>(this);
        return S_OK;
    }
    return CKRTBand::_QueryInterface(iid, out);
}

// ---- page band group ----

CKRTPageBandGroup::CKRTPageBandGroup(CKRTCellExprFormatPool *e, CKRTCellFormatPool *f, CKRTCellOptionPool *o)
{
    // A band is made for each type, shown or not, so a change of display type loses no content and
    // pageBandObj finds a band for every value in this range. The enum values must be consecutive.
    for (int t = pbtSamePage; t <= pbtOthersPage; ++t)
        m_bands.emplace_back(new CKRTPageBand(e, f, o, KRTPageBandType(t)));
}

CKRTPageBandGroup::~CKRTPageBandGroup() = default;

HRESULT CKRTPageBandGroup::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPageBandGroup) {
        *out = static_cast<IKRTPageBandGroup *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

CKRTPageBand *CKRTPageBandGroup::pageBandObj(int type) const
{
    for (const auto &band : m_bands)
        if (band->bandType() == type)
            return band.get();
    return nullptr;
}

std::vector<int> CKRTPageBandGroup::shownBandTypes() const
{
    // The order here is the order in the file. A value outside the four cases, which an integer
    // read from XML can be, shows no band.
    switch (m_displayType) {
    case pdtSame: return {pbtSamePage};
    case pdtOddEven: return {pbtOddPage, pbtEvenPage};
    case pdtFirstOthers: return {pbtFirstPage, pbtOthersPage};
    case pdtFirstOnly: return {pbtFirstPage};
    default: return {};
    }
}

void CKRTPageBandGroup::saveToXMLNode(QDomElement &element)
{
    writeIntToXMLAttr(element, kBdDisplayType, m_displayType, 0);
    // Hidden bands stay in memory but out of the file: with pdtOddEven, the content of the
    // same-page band is not written.
    for (int t : shownBandTypes()) {
        QDomElement child = addChild(element, krtconst::pageBandTypeNames.at(t));
        pageBandObj(t)->saveToXMLNode(child);
    }
}

void CKRTPageBandGroup::loadFromXMLNode(const QDomElement &element)
{
    m_displayType = KRTPageDisplayType(readIntFromXMLAttr(element, kBdDisplayType, 0));
    // Loading tries all types whatever the display type, first by the usual name, then by the
    // alternative one. A band without an element keeps its content, which in a new group is the
    // borderless grid. Both name tables must follow the enum order.
    for (int t = pbtSamePage; t <= pbtOthersPage; ++t) {
        QDomElement child = findChildNode(element, krtconst::pageBandTypeNames.at(t));
        if (child.isNull())
            child = findChildNode(element, krtconst::pageBandTypeAltNames.at(t));
        if (!child.isNull())
            pageBandObj(t)->loadFromXMLNode(child);
    }
}

// ---- page bands ----

CKRTPageBands::CKRTPageBands(CKRTCellExprFormatPool *e, CKRTCellFormatPool *f, CKRTCellOptionPool *o)
    : m_header(new CKRTPageBandGroup(e, f, o)), m_footer(new CKRTPageBandGroup(e, f, o))
{
}

CKRTPageBands::~CKRTPageBands() = default;

HRESULT CKRTPageBands::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPageBands) {
        *out = static_cast<IKRTPageBands *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTPageBands::saveToXMLNode(QDomElement &element)
{
    // Both groups use the same band element names, and these two parents keep them apart. The
    // syncColOperation flag is not saved.
    QDomElement header = addChild(element, kBdPageHeader);
    m_header->saveToXMLNode(header);
    QDomElement footer = addChild(element, kBdPageFooter);
    m_footer->saveToXMLNode(footer);
}

void CKRTPageBands::loadFromXMLNode(const QDomElement &element)
{
    m_header->loadFromXMLNode(findChildNode(element, kBdPageHeader));
    m_footer->loadFromXMLNode(findChildNode(element, kBdPageFooter));
}
