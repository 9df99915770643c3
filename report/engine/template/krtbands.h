/*
 * Declares an ownership tree of template objects that are reached through reference-counting style
 * interfaces but live as long as their owner. CKRTPageBands owns two groups, a group owns its page
 * bands, and any band owns its report items through CKRTBand, which also does the XML work.
 * Methods ending in Obj return the concrete classes for use inside the engine, while the interface
 * methods beside them return the same objects as interfaces.
 */
#pragma once
// Bands: the detail band with the report's body items, and the page header and footer bands,
// one per page kind in each of the two groups, whose display type says which are in use.
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QString>
#include <memory>
#include <vector>

class CKRTCellExprFormatPool;
class CKRTCellFormatPool;
class CKRTCellOptionPool;
class CKRTDesignMatrix;
class CKRTReportItem;

// Common part of both band kinds: the item list, its XML form and the lookup of the grid. It does
// not implement the band interface itself; the two subclasses do, by way of the macro below.
class CKRTBand : public KNoRefInterfaceObject, public IXMLPersistent {
public:
    CKRTBand(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool);
    ~CKRTBand() override;
    CKRTBand(const CKRTBand &) = delete;
    CKRTBand &operator=(const CKRTBand &) = delete;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    int count() const { return int(m_items.size()); }
    // std::out_of_range outside the list.
    CKRTReportItem *itemObj(int index) const { return m_items.at(size_t(index)).get(); }
    // The last item of that name in any letter case.
    CKRTReportItem *itemObjByName(const QString &name) const;
    // The band keeps ownership; the returned pointer is valid until the item is deleted, the list
    // cleared or the band loaded again.
    CKRTReportItem *addItem(int reportItemType);
    void clearItems() { m_items.clear(); }
    // std::out_of_range outside the list.
    void deleteItem(int index);
    // The grid of the first item, or null for a band without items. Code that cannot go on without
    // a grid uses checkedMatrix() instead.
    CKRTDesignMatrix *designMatrixObj() const;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // The grid of the first item; a band without items has none to forward to.
    CKRTDesignMatrix *checkedMatrix() const;

private:
    // The pools are borrowed, not owned. They must outlive the band, because items added or loaded
    // later are still created with them.
    CKRTCellExprFormatPool *m_exprFormatPool;
    CKRTCellFormatPool *m_formatPool;
    CKRTCellOptionPool *m_optionPool;
    // Order matters: the front item supplies the grid for the band operations, and items are saved
    // in this order.
    std::vector<std::unique_ptr<CKRTReportItem>> m_items;
};

// The band operations of the interface, each forwarded to the first item's grid.
#define KRT_BAND_OPERATIONS                                                                                   \
    IKRTDesignMatrix *designMatrix() override;                                                               \
    void insertCols(int32_t col, int32_t count) override;                                                    \
    void deleteCols(int32_t col, int32_t count) override;                                                    \
    void insertRows(int32_t row, int32_t count) override;                                                    \
    void deleteRows(int32_t row, int32_t count) override;                                                    \
    void moveCol(int32_t from, int32_t to) override;                                                         \
    void moveRow(int32_t from, int32_t to) override;                                                         \
    void merge(int32_t left, int32_t top, int32_t right, int32_t bottom) override;                           \
    void unMerge(int32_t left, int32_t top, int32_t right, int32_t bottom) override;                         \
    IKRTDesignCell *cells(int32_t col, int32_t row) override;

// The band whose item list callers may change. After clear() it has no grid, so designMatrix()
// returns null and the other grid operations report an error until an item is added.
class CKRTDetailBand : public CKRTBand, public IKRTDetailBand {
public:
    using CKRTBand::CKRTBand;
    K_FORWARD_IUNKNOWN(CKRTBand)
    KRT_BAND_OPERATIONS
    int32_t count() override { return CKRTBand::count(); }
    IKRTReportItem *item(int32_t index) override;
    IKRTReportItem *itemByName(const QString &name) override;
    IKRTReportItem *add(KRTReportItemType type) override;
    void clear() override { clearItems(); }
    void Delete(int32_t index) override { deleteItem(index); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

// A band for one kind of page. Its interface gives no way to add or remove items, but loading from
// XML replaces the initial grid with whatever items the element holds.
class CKRTPageBand : public CKRTBand, public IKRTPageBand {
public:
    // One 2 x 4 grid item whose cells start without borders.
    CKRTPageBand(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool,
                 KRTPageBandType type);
    K_FORWARD_IUNKNOWN(CKRTBand)
    KRT_BAND_OPERATIONS
    KRTPageBandType bandType() override { return m_type; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // Fixed at construction and not saved by the band; the group finds the band by it and names
    // its XML element after it.
    KRTPageBandType m_type;
};

// The header or the footer for all kinds of pages. Setting the display type changes which bands
// count as shown and are saved, and leaves the bands themselves alone.
class CKRTPageBandGroup : public KNoRefInterfaceObject, public IKRTPageBandGroup, public IXMLPersistent {
public:
    CKRTPageBandGroup(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool,
                      CKRTCellOptionPool *optionPool);
    ~CKRTPageBandGroup() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    KRTPageDisplayType displayType() override { return m_displayType; }
    // Null when no band has the type; no reference is added.
    IKRTPageBand *pageBand(KRTPageBandType type) override { return pageBandObj(type); }
    void setDisplayType(KRTPageDisplayType type) override { m_displayType = type; }
    CKRTPageBand *pageBandObj(int type) const;
    // The bands the display type shows, the ones its file holds.
    std::vector<int> shownBandTypes() const;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    KRTPageDisplayType m_displayType = pdtSame;
    // Filled once by the constructor with one band per type, so band pointers stay valid for the
    // life of the group. Loading replaces the items inside a band, not the band.
    std::vector<std::unique_ptr<CKRTPageBand>> m_bands;
};

// The root of the page header and footer. Both groups are built from the same three pools and
// exist from construction on, so the accessors do not return null.
class CKRTPageBands : public KNoRefInterfaceObject, public IKRTPageBands, public IXMLPersistent {
public:
    CKRTPageBands(CKRTCellExprFormatPool *exprFormatPool, CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool);
    ~CKRTPageBands() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool syncColOperation() override { return m_sync; }
    void setSyncColOperation(bool value) override { m_sync = value; }
    IKRTPageBandGroup *pageHeader() override { return m_header.get(); }
    IKRTPageBandGroup *pageFooter() override { return m_footer.get(); }
    CKRTPageBandGroup *headerObj() const { return m_header.get(); }
    CKRTPageBandGroup *footerObj() const { return m_footer.get(); }

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    std::unique_ptr<CKRTPageBandGroup> m_header;
    std::unique_ptr<CKRTPageBandGroup> m_footer;
    // Just stored here for others to read; column edits on one band are not passed to the others
    // by these classes.
    bool m_sync = true;
};
