#pragma once
// Report items: one grid or table of a band, each owning its design grid. The band makes
// them through the factory by type and the type is stored so loading makes the same kind.
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtcomptr.h"
#include <QString>

class CKRTCellExprFormatPool;
class CKRTCellFormatPool;
class CKRTCellOptionPool;
class CKRTDesignMatrix;

class CKRTReportItem : public KNoRefInterfaceObject, public IKRTReportItem, public IXMLPersistent {
public:
    ~CKRTReportItem() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    QString name() override { return m_name; }
    void setName(const QString &name) override { m_name = name; }
    KRTReportItemType reportItemType() override { return m_type; }
    IKRTDesignMatrix *designMatrix() override;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    void setReportItemType(KRTReportItemType type) { m_type = type; }
    CKRTDesignMatrix *designMatrixObj() const { return m_matrix; }

protected:
    CKRTReportItem() = default;
    // Called by each kind's constructor.
    void makeMatrix(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool,
                    CKRTCellOptionPool *optionPool);
    virtual CKRTDesignMatrix *createDesignMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool) = 0;
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_name;
    KRTReportItemType m_type = ritGrid;
    CKRTDesignMatrix *m_matrix = nullptr;
};

class CKRTGridReportItem : public CKRTReportItem {
public:
    CKRTGridReportItem(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool,
                       CKRTCellOptionPool *optionPool);

protected:
    CKRTDesignMatrix *createDesignMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool) override;
};

class CKRTTableReportItem : public CKRTReportItem {
public:
    CKRTTableReportItem(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool,
                        CKRTCellOptionPool *optionPool);

protected:
    CKRTDesignMatrix *createDesignMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool) override;
};

class CKRTMatrixReportItem : public CKRTReportItem {
public:
    CKRTMatrixReportItem(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool,
                         CKRTCellOptionPool *optionPool);

protected:
    CKRTDesignMatrix *createDesignMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool) override;
};

// Type 1 a table item, any other a grid item keeping the given type; owned by the caller.
CKRTReportItem *createReportItem(int type, CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool,
                                 CKRTCellOptionPool *optionPool);
// "Grid" 0 and "Table" 1 in any letter case; anything else 0.
int reportItemTypeFromName(const QString &text);
