/*
 * Ties each report item to one design grid, from creation through loading and saving to release. A
 * concrete item's constructor calls makeMatrix(), which asks that class for its grid through
 * createDesignMatrix() and keeps one reference. The item and its grid share the same XML element,
 * to which the item adds its type name. The factory picks the class from the type, so the type
 * must be known before the item is made.
 */
#include "krtreportitem.h"
#include "krtconsts.h"
#include "krttabledesignmatrix.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>

namespace {
const QString kRiType = QStringLiteral("ReportItemType");
}

CKRTReportItem::~CKRTReportItem()
{
    // A host may still hold the grid, but its cells point into the template's pools, which go
    // with the template: the cells go now, while the pools are there.
    if (m_matrix && m_matrix->refCount() > 1)
        m_matrix->detachFromPools();
    // Gives up the item's own reference, which must come after the detach above because m_matrix
    // may not be used past this point.
    kSafeRelease(m_matrix);
}

HRESULT CKRTReportItem::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTReportItem) {
        *out = static_cast<IKRTReportItem *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

// Must run in the concrete class's constructor body, and once only. From the base constructor the
// virtual call could not reach the override, and a second call would lose the first grid's
// reference.
void CKRTReportItem::makeMatrix(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool,
                                CKRTCellOptionPool *optionPool)
{
    m_matrix = createDesignMatrix(formatPool, optionPool);
    m_matrix->AddRef();
    m_matrix->setExprFormatPool(exprFormatPool);
}

IKRTDesignMatrix *CKRTReportItem::designMatrix()
{
    if (!m_matrix)
        return nullptr;
    // The caller gets a reference of its own and must release it. designMatrixObj() returns the
    // same grid without one.
    m_matrix->AddRef();
    return m_matrix;
}

void CKRTReportItem::loadFromXMLNode(const QDomElement &element)
{
    if (m_matrix)
        m_matrix->loadFromXMLNode(element);
    // Sets the stored type only and does not exchange the grid. An unknown or missing name gives
    // type 0.
    m_type = KRTReportItemType(reportItemTypeFromName(readStrFromXMLAttr(element, kRiType, QString())));
}

void CKRTReportItem::saveToXMLNode(QDomElement &element)
{
    if (m_matrix)
        m_matrix->saveToXMLNode(element);
    // A type outside the name table is written as a grid, which is how it reads back.
    const QString name = krtconst::reportItemTypeNames.value(int(m_type), krtconst::reportItemTypeNames.first());
    writeStrToXMLAttr(element, kRiType, name, QString());
}

CKRTGridReportItem::CKRTGridReportItem(CKRTCellExprFormatPool *e, CKRTCellFormatPool *f, CKRTCellOptionPool *o)
{
    makeMatrix(e, f, o);
}

CKRTDesignMatrix *CKRTGridReportItem::createDesignMatrix(CKRTCellFormatPool *f, CKRTCellOptionPool *o)
{
    return new CKRTDesignMatrix(f, o, 5, 5);
}

CKRTTableReportItem::CKRTTableReportItem(CKRTCellExprFormatPool *e, CKRTCellFormatPool *f, CKRTCellOptionPool *o)
{
    makeMatrix(e, f, o);
}

CKRTDesignMatrix *CKRTTableReportItem::createDesignMatrix(CKRTCellFormatPool *f, CKRTCellOptionPool *o)
{
    return new CKRTTableDesignMatrix(f, o, 5, 1);
}

CKRTMatrixReportItem::CKRTMatrixReportItem(CKRTCellExprFormatPool *e, CKRTCellFormatPool *f, CKRTCellOptionPool *o)
{
    makeMatrix(e, f, o);
}

CKRTDesignMatrix *CKRTMatrixReportItem::createDesignMatrix(CKRTCellFormatPool *f, CKRTCellOptionPool *o)
{
    return new CKRTCrossDesignMatrix(f, o, 5, 5);
}

CKRTReportItem *createReportItem(int type, CKRTCellExprFormatPool *e, CKRTCellFormatPool *f, CKRTCellOptionPool *o)
{
    // The casts give both branches of the conditional one common type.
    CKRTReportItem *item = type == ritTable ? static_cast<CKRTReportItem *>(new CKRTTableReportItem(e, f, o))
                                            : static_cast<CKRTReportItem *>(new CKRTGridReportItem(e, f, o));
    // Needed because a new item starts as ritGrid whichever class was made.
    item->setReportItemType(KRTReportItemType(type));
    return item;
}

// The position in the name list is the type's number, so the list must keep the order of the enum.
// "TABLE" matches the second name and gives 1.
int reportItemTypeFromName(const QString &text)
{
    for (int i = 0; i < krtconst::reportItemTypeNames.size(); ++i)
        if (krtconst::reportItemTypeNames.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}
