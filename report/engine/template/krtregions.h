/*
 * Describes the parts of a table design as a tree of row blocks. CKRTRegion carries position, size
 * and parent links, attached parts add a visible flag, and CKRTTableRegion combines its fixed
 * parts, its groups and any nested tables. The virtual row and level queries let a caller treat
 * these kinds alike, each answering from its place in the tree. Child lists and the pointers
 * between a group's header and footer do not own anything, while a table region owns its parts and
 * groups.
 */
#pragma once
// Table regions: a block of rows of a table design grid bound to a data source, with its
// header, group headers and footers, page total, footer and page break parts, and table
// regions nested in it. Pure design data, read and written as XML.
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QList>
#include <QString>

class CKRTTableRegion;

// The base answers are those of a lone block: level 0, no detail rows and its own rowCount as the
// total. Copying is disabled because a copy would carry a parent that does not list it.
class CKRTRegion : public KNoRefInterfaceObject, public IXMLPersistent {
public:
    CKRTRegion() = default;
    ~CKRTRegion() override;
    CKRTRegion(const CKRTRegion &) = delete;
    CKRTRegion &operator=(const CKRTRegion &) = delete;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    virtual int level();
    virtual int detailRowCount() { return 0; }
    virtual int totalRowCount() { return rowCount; }
    virtual int firstRow() { return startRow; }
    virtual CKRTTableRegion *previousTableRegion() { return nullptr; }

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // Inclusive: startRow 3 with rowCount 2 ends at 4. With rowCount 0 the result is startRow - 1,
    // one before the start, so a loop from first to last runs zero times.
    int lastRow() const { return startRow + rowCount - 1; }
    CKRTRegion *parent() const { return m_parent; }
    // Leaves the old parent's children and joins the new one's.
    void setParent(CKRTRegion *parent);
    const QList<CKRTRegion *> &children() const { return m_children; }
    // The table region this one is, or belongs to.
    CKRTTableRegion *tableRegion();

    QString name;
    // The start row and column are not part of the XML read and written by these classes. They
    // have to be set again after loading, before firstRow() or lastRow() mean anything.
    int startRow = 0;
    int rowCount = 1;
    int startCol = 0;
    int colCount = 0;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QList<CKRTRegion *> m_children;
    CKRTRegion *m_parent = nullptr;
};

class CKRTDetailRegion : public CKRTRegion {};

class CKRTAttachRegion : public CKRTRegion {
public:
    int level() override;
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // A hidden part keeps its rowCount but adds nothing to its table's total, and it is not saved.
    bool visible = true;
};

class CKRTTableHeaderRegion : public CKRTAttachRegion {
public:
    // fromUtf8() decodes the bytes of the literal, so the source must be compiled with UTF-8
    // strings. The same holds for the three classes below.
    CKRTTableHeaderRegion() { name = QString::fromUtf8("标题"); }
};
class CKRTTableFooterRegion : public CKRTAttachRegion {
public:
    CKRTTableFooterRegion() { name = QString::fromUtf8("表统计"); }
};
class CKRTTablePageTotalRegion : public CKRTAttachRegion {
public:
    CKRTTablePageTotalRegion() { name = QString::fromUtf8("页统计"); }
};
class CKRTTablePageBreakRegion : public CKRTAttachRegion {
public:
    CKRTTablePageBreakRegion() { name = QString::fromUtf8("分页符"); }
};

class CKRTTableGroupRegion : public CKRTAttachRegion {
public:
    virtual int groupIndex() { return -1; }
};

class CKRTTableGroupFooterRegion;

class CKRTTableGroupHeaderRegion : public CKRTTableGroupRegion {
public:
    int groupIndex() override;
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    int groupOn = 0;
    QString groupExpr;
    // The partner in the same group, set by addGroup() or at the end of loading and null before
    // that. The table deletes both, so this pointer is not to be deleted.
    CKRTTableGroupFooterRegion *footer = nullptr;
};

class CKRTTableGroupFooterRegion : public CKRTTableGroupRegion {
public:
    int groupIndex() override;
    CKRTTableGroupHeaderRegion *header = nullptr;
};

class CKRTTableRegion : public CKRTDetailRegion {
public:
    CKRTTableRegion();
    ~CKRTTableRegion() override;

    int level() override;
    int detailRowCount() override;
    int totalRowCount() override;
    int firstRow() override;
    CKRTTableRegion *previousTableRegion() override;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    int groupCount() const { return m_groupHeaders.size(); }
    const QList<CKRTTableGroupHeaderRegion *> &groupHeaders() const { return m_groupHeaders; }
    const QList<CKRTTableGroupFooterRegion *> &groupFooters() const { return m_groupFooters; }
    CKRTTableRegion *firstNestedTable() const;
    // A paired group header and footer, appended.
    CKRTTableGroupHeaderRegion *addGroup();
    // Hides the part; a group goes with its pair, the page break also ends the page feed.
    void removeAttachRegion(CKRTAttachRegion *region);

    CKRTTableHeaderRegion *tableHeader() const { return m_header; }
    CKRTTableFooterRegion *tableFooter() const { return m_footer; }
    CKRTTablePageTotalRegion *pageTotal() const { return m_pageTotal; }
    CKRTTablePageBreakRegion *pageBreak() const { return m_pageBreak; }

    QString dataSourceName;
    QString dataSourceFilter;
    QString dataSourceSort;
    QString distinctFieldName;
    bool autoTree = true;
    bool titleRepeatOnEachPage = true;
    int pageFeedStyle = 0;
    int rowCountEachPage = 0;
    bool isShowTree = true;
    bool isShowEmptyRow = true;
    bool autoFilter = true;

private:
    void clearGroups();

    // Parallel lists: position k in both is one group. Every region here is also in children(),
    // which is how its rows get counted.
    QList<CKRTTableGroupHeaderRegion *> m_groupHeaders;
    QList<CKRTTableGroupFooterRegion *> m_groupFooters;
    // Created in the constructor, deleted in the destructor and not replaced in between, so these
    // are non-null for the table's whole life.
    CKRTTableHeaderRegion *m_header;
    CKRTTableFooterRegion *m_footer;
    CKRTTablePageTotalRegion *m_pageTotal;
    CKRTTablePageBreakRegion *m_pageBreak;
};
