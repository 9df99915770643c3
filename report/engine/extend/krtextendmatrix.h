#pragma once
// The grid that expansion fills and paging reads: a cell-for-cell copy of a design matrix that
// then grows rows, columns and cell instances. Each extended line remembers its design line and
// each extended cell its design cell; per design cell an index finds the instances by main cell
// and by master. The merge map and the fitting of rows and columns live here as well.
#include "ikrtmatrix.h"
#include "ikrttreeindentcalculator.h"
#include "ikrtnavigation.h"
#include "krtblockpool.h"
#include "krtexprparser.h"
#include "krtsysmacros.h"
#include "krtvalueobject.h"
#include "krtviewmatrix.h"
#include <QHash>
#include <QList>
#include <QSemaphore>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class CKRTDesignCell;
class CKRTDesignMatrix;
class CKRTDesignRow;
class CKRTDesignCol;
class CKRTExtendMainCell;
class CKRTExtendMatrix;
class CKRTImage;
class CKRTGroupListData;
class CKRTRecordListData;
class CKRTGroup;
class CKRTDataWithRecord;
class CKRTDataReader;
struct IKRTMetaData;

// {643599CB-7EF2-44FE-A105-382110E4E21F}
constexpr GUID IID_IKRTExtendMatrix2 = {0x643599CB, 0x7EF2, 0x44FE, {0xA1, 0x05, 0x38, 0x21, 0x10, 0xE4, 0xE2, 0x1F}};

struct IKRTExtendMatrix2 : IKRTExtendMatrix {
    virtual void calcCellInRange(int32_t col, int32_t row, int32_t a, int32_t b, int32_t firstRow, int32_t lastRow,
                                 int32_t c, int32_t d) = 0;

protected:
    ~IKRTExtendMatrix2() = default;
};


class CKRTExtendCell : public CKRTViewCell,
                       public IKRTExtendCell,
                       public IKRTImage,
                       public IKRTFunGetDataType,
                       public IKRTRecordContextCell {
public:
    CKRTExtendCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool);
    ~CKRTExtendCell() override;
    K_FORWARD_IUNKNOWN(CKRTViewCell)
    KRT_POOLED_ALLOCATION

    int32_t colSpan() override { return CKRTViewCell::colSpan(); }
    IKRTCellFormat *format() override { return CKRTViewCell::format(); }
    IKRTCellOption *option() override { return CKRTViewCell::option(); }
    int32_t rowSpan() override { return CKRTViewCell::rowSpan(); }
    void setColSpan(int32_t value) override { CKRTViewCell::setColSpan(value); }
    void setRowSpan(int32_t value) override { CKRTViewCell::setRowSpan(value); }
    int32_t col() override { return CKRTViewCell::col(); }
    bool isMerged() override { return CKRTViewCell::isMerged(); }
    QString notation() override { return CKRTViewCell::notation(); }
    int32_t row() override { return CKRTViewCell::row(); }
    void setCol(int32_t index) override;
    void setIsMerged(bool value) override { CKRTViewCell::setIsMerged(value); }
    void setRow(int32_t index) override;

    IKRTDesignCell *designCell() override;
    bool isAssign() override { return m_value.isAssign(); }
    CKRTExtendCell *leftMasterCell() override { return m_leftMaster; }
    CKRTExtendCell *topMasterCell() override { return m_topMaster; }
    void setDesignCell(IKRTDesignCell *cell) override;
    void clearAssignData() override;
    void setLeftMasterCell(IKRTExtendCell *cell) override;
    void setTopMasterCell(IKRTExtendCell *cell) override;
    // The setters for the extender's own cells, without the interface's cast.
    void linkLeftMaster(CKRTExtendCell *cell)
    {
        m_leftMaster = cell;
        noteLinkChange();
    }
    void linkTopMaster(CKRTExtendCell *cell)
    {
        m_topMaster = cell;
        noteLinkChange();
    }
    bool asBoolean() override { return m_value.asBoolean(); }
    double asDateTime() override { return m_value.asDateTime(); }
    double asFloat() override { return m_value.asFloat(); }
    int32_t asInteger() override { return m_value.asInteger(); }
    int64_t asInt64() override { return m_value.asInt64(); }
    uint64_t asUInt64() override { return m_value.asUInt64(); }
    GUID asGUID() override { return m_value.asGUID(); }
    QString asString() override { return m_value.asString(); }
    QVariant asVariant() override { return m_value.asVariant(); }
    QString displayValue() override;
    bool isNull() override { return m_value.isNull(); }
    void setAsBoolean(bool v) override { m_value.setAsBoolean(v); }
    void setAsDateTime(double v) override { m_value.setAsDateTime(v); }
    void setAsFloat(double v) override { m_value.setAsFloat(v); }
    void setAsInt64(int64_t v) override { m_value.setAsInt64(v); }
    void setAsUInt64(uint64_t v) override { m_value.setAsUInt64(v); }
    void setAsGUID(GUID v) override { m_value.setAsGUID(v); }
    void setAsInteger(int32_t v) override { m_value.setAsInteger(v); }
    void setAsString(const QString &v) override;
    void setAsVariant(const QVariant &v) override { m_value.setAsVariant(v); }
    void setIsNull(bool v) override { m_value.setIsNull(v); }
    void calcValue(bool checkCircular) override;
    void loadFromStream(IStream *s) override { m_value.loadFromStream(s); }
    void saveToStream(IStream *s) override { m_value.saveToStream(s); }

    KRTDataType getDataType() override;

    virtual CKRTGroup *group() { return nullptr; }
    virtual CKRTDataWithRecord *record() { return nullptr; }
    // Expressions of this cell and of its slaves read the group and record it stands for.
    CKRTGroup *contextGroup() override { return group(); }
    CKRTDataWithRecord *contextRecord() override { return record(); }
    virtual int32_t instanceIndex() const { return 0; }
    virtual CKRTExtendCell *instanceAt(int n) { return n == 0 ? this : nullptr; }
    // A new, unplaced cell of the same design cell, spans, format and option.
    virtual CKRTExtendCell *clone();
    // Whether the cell takes its own element of a list result.
    virtual bool isAware() const { return false; }

    // Raises the circular-calculation error on a second checked evaluation since the last reset.
    CKRTDataReader *evaluate(bool checkCircular);
    // With `direct`, a plain field tree may be read into it instead of the reader.
    CKRTDataReader *evaluate(bool checkCircular, CKRTExprParser::DirectValue *direct);
    void calcDisplayText();
    void copyFrom(CKRTExtendCell *other);
    CKRTExtendCell *leftAncestorOfDesign(CKRTDesignCell *design);
    CKRTExtendCell *topAncestorOfDesign(CKRTDesignCell *design);
    bool containsColsOf(CKRTExtendCell *other);
    bool containsRowsOf(CKRTExtendCell *other);
    // The instance of a slave design cell hanging on this cell, or null.
    CKRTExtendCell *leftSlaveFor(CKRTDesignCell *design);
    CKRTExtendCell *topSlaveFor(CKRTDesignCell *design);
    // Rows and columns of the cell and, recursively, of its slaves on that side.
    CKRTCellRange dependentArea(bool left);

    CKRTDesignCell *designCellObj() const { return m_designCell; }
    CKRTExtendMatrix *extendOwner() const;
    void setOwnerMatrix(CKRTMatrix *matrix) { setOwner(matrix); }
    CKRTImage *picture() const { return m_picture.get(); }
    QString displayText() const { return m_displayText; }
    // Full width, so the cycle check survives any number of evaluations.
    uint32_t calcCount = 0;
    // Whether this cell expands (a list-typed design cell not of extend type 1).
    bool isExpanding() const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Stores a list element (or the whole list's text) into the value.
    void assignList(CKRTDataReader *reader, int element);
    CKRTViewCell *leftMasterCellView() { return m_leftMaster; }

private:
    // The grid's caches of master chains and rows are out of date.
    void noteLinkChange()
    {
        if (CKRTMatrix *m = owner())
            m->noteChange();
    }
    // The walks with a cycle check, for chains longer than any the extension makes.
    CKRTExtendCell *slowLeftAncestorOfDesign(CKRTDesignCell *design);
    CKRTExtendCell *slowTopAncestorOfDesign(CKRTDesignCell *design);

    std::unique_ptr<CKRTImage> m_picture;
    CKRTDesignCell *m_designCell = nullptr;
    CKRTExtendCell *m_leftMaster = nullptr;
    CKRTExtendCell *m_topMaster = nullptr;
    QString m_displayText;
    CKRTValueObject m_value;
};

class CKRTExtendAwareCell : public CKRTExtendCell {
public:
    using CKRTExtendCell::CKRTExtendCell;
    void calcValue(bool checkCircular) override;
    bool isAware() const override { return true; }
};

class CKRTExtendMainCell : public CKRTExtendAwareCell {
public:
    CKRTExtendMainCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool);
    ~CKRTExtendMainCell() override;
    CKRTExtendCell *instanceAt(int n) override;
    CKRTExtendCell *clone() override;
    CKRTGroup *group() override;
    CKRTDataWithRecord *record() override;
    // Copies a record or group list (the items are shared); anything else leaves both empty.
    void setListData(IKXPData *list);
    CKRTGroupListData *groupList() const { return m_groups.get(); }
    CKRTRecordListData *recordList() const { return m_records.get(); }

private:
    std::unique_ptr<CKRTGroupListData> m_groups;
    std::unique_ptr<CKRTRecordListData> m_records;
};

class CKRTExtendedCell : public CKRTExtendAwareCell {
public:
    CKRTExtendedCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, CKRTExtendMainCell *main, int index);
    int32_t instanceIndex() const override { return m_index; }
    // Past the end of the main cell's list: the table's null group or record of the same type.
    CKRTGroup *group() override;
    CKRTDataWithRecord *record() override;
    CKRTExtendCell *instanceAt(int n) override { return m_main ? m_main->instanceAt(n) : nullptr; }
    CKRTExtendMainCell *mainCell() const { return m_main; }

private:
    int m_index;
    CKRTExtendMainCell *m_main;
};

class CKRTExtendRow : public CKRTRow {
public:
    KRT_POOLED_ALLOCATION
    CKRTDesignRow *designRow = nullptr;
    int visibleNumber = 0;
    int autoRowLevel = 0;
    bool computed = false;
    // Bit 0 visible, bit 1 page break.
    uint8_t flags = 1;
    int visibleLevel = 0;
    // Released once by the calculation thread when the row is ready.
    QSemaphore ready;
};

class CKRTExtendCol : public CKRTCol {
public:
    CKRTDesignCol *designCol = nullptr;
    uint8_t flags = 1;
};

// A list of cells that holds a single cell in place: nearly every master has one slave of a
// design cell, and a list of its own would cost a heap block for each.
class CKRTCellRun {
public:
    // Cells only, never null.
    void append(CKRTExtendCell *cell);
    void removeAll(CKRTExtendCell *cell);
    bool contains(CKRTExtendCell *cell) const { return m_many.isEmpty() ? m_one && m_one == cell : m_many.contains(cell); }
    int size() const { return m_many.isEmpty() ? (m_one ? 1 : 0) : m_many.size(); }
    bool isEmpty() const { return size() == 0; }
    CKRTExtendCell *at(int i) const { return m_many.isEmpty() ? m_one : m_many.at(i); }
    void clear()
    {
        m_one = nullptr;
        m_many.clear();
    }
    void swap(CKRTCellRun &other)
    {
        std::swap(m_one, other.m_one);
        m_many.swap(other.m_many);
    }
    // Shares the list once there are two or more.
    QList<CKRTExtendCell *> toList() const { return m_many.isEmpty() && m_one ? QList<CKRTExtendCell *>{m_one} : m_many; }

private:
    // With two or more every cell is in m_many.
    CKRTExtendCell *m_one = nullptr;
    QList<CKRTExtendCell *> m_many;
};

// Lists of cells by cell, in one open-addressed table: an extension registers a few hundred
// thousand keys, and chained hash nodes cost a heap block and a cache miss each.
template <class List> class CKRTCellMap {
public:
    // Made empty when new. The key is a cell, never null.
    List &operator[](CKRTExtendCell *key);
    QList<CKRTExtendCell *> value(CKRTExtendCell *key) const;
    // The key's list in place, null without the key.
    const List *listOf(CKRTExtendCell *key) const
    {
        const size_t at = find(key);
        return at == kNone ? nullptr : &m_slots[at].list;
    }
    bool contains(CKRTExtendCell *key) const { return find(key) != kNone; }
    void remove(CKRTExtendCell *key);
    template <class F> void forEachList(F f)
    {
        for (Slot &slot : m_slots)
            if (isFull(slot))
                f(slot.list);
    }
    template <class F> bool anyList(F f) const
    {
        for (const Slot &slot : m_slots)
            if (isFull(slot) && f(slot.list))
                return true;
        return false;
    }

private:
    static constexpr size_t kNone = size_t(-1);
    // A slot is empty with no key and removed with the key 1; nearly every lookup of a large
    // grid misses the cache, so slots stay small.
    struct Slot {
        CKRTExtendCell *key = nullptr;
        List list;
    };
    static CKRTExtendCell *goneKey() { return reinterpret_cast<CKRTExtendCell *>(uintptr_t(1)); }
    static bool isFull(const Slot &slot) { return slot.key && slot.key != goneKey(); }
    size_t home(CKRTExtendCell *key) const;
    size_t find(CKRTExtendCell *key) const;
    void rehash(size_t capacity);

    std::vector<Slot> m_slots;
    size_t m_full = 0;
    size_t m_taken = 0; // full and gone
};
using CKRTCellListMap = CKRTCellMap<QList<CKRTExtendCell *>>;
// The slaves under each master: lists of one cell mostly.
using CKRTCellRunMap = CKRTCellMap<CKRTCellRun>;

// Per design cell: the instances of each main cell and the cells registered under each master.
class CKRTExtendInstanceIndex {
public:
    void addMain(CKRTExtendCell *cell);
    void addInstance(CKRTExtendCell *main, CKRTExtendCell *instance);
    CKRTExtendCell *instance(CKRTExtendCell *main, int n);
    QList<CKRTExtendCell *> leftSlavesOf(CKRTExtendCell *cell) const { return m_byLeft.value(cell); }
    QList<CKRTExtendCell *> topSlavesOf(CKRTExtendCell *cell) const { return m_byTop.value(cell); }
    int instanceCount(CKRTExtendCell *main) const
    {
        const QList<CKRTExtendCell *> *list = m_byMain.listOf(main);
        return list ? list->size() : 0;
    }
    // Drops every trace of a cell about to be destroyed.
    void forget(CKRTExtendCell *cell);
    bool holds(CKRTExtendCell *cell) const;

private:
    void addUnderMasters(CKRTExtendCell *cell);
    CKRTCellListMap m_byMain;
    CKRTCellRunMap m_byLeft;
    CKRTCellRunMap m_byTop;
};

struct CKRTMergeRange {
    int32_t row = 0;
    int32_t col = 0;
    int32_t rowSpan = 1;
    int32_t colSpan = 1;
};

class CKRTCellMergeIndex {
public:
    void build(CKRTMatrix *matrix);
    // The covering range's top-left (column, row), or the position itself.
    QPair<int, int> topLeftOf(int col, int row) const;
    const CKRTMergeRange *rangeAt(int col, int row) const;
    int rangeCount() const { return int(m_ranges.size()); }
    int entryCount() const { return m_byPos.size(); }

private:
    std::vector<std::unique_ptr<CKRTMergeRange>> m_ranges;
    QHash<QPair<int, int>, CKRTMergeRange *> m_byPos;
};

class CKRTExtendMatrix : public CKRTViewMatrix,
                         public IKRTExtendMatrix2,
                         public IKRTExtendNavigation,
                         public IKRTExtendRowObjects {
public:
    explicit CKRTExtendMatrix(CKRTDesignMatrix *design);
    ~CKRTExtendMatrix() override;
    K_FORWARD_IUNKNOWN(CKRTViewMatrix)
    CKRTExtendMatrix *asExtendMatrix() override { return this; }

    int32_t colCount() override { return CKRTViewMatrix::colCount(); }
    int32_t colTags(int32_t col) override { return CKRTViewMatrix::colTags(col); }
    int32_t colWidths(int32_t col) override { return CKRTViewMatrix::colWidths(col); }
    int32_t rowCount() override { return CKRTViewMatrix::rowCount(); }
    int32_t rowHeights(int32_t row) override { return CKRTViewMatrix::rowHeights(row); }
    int32_t rowLevels(int32_t row) override { return CKRTViewMatrix::rowLevels(row); }
    int32_t rowTags(int32_t row) override { return CKRTViewMatrix::rowTags(row); }
    void setColTags(int32_t col, int32_t value) override { CKRTViewMatrix::setColTags(col, value); }
    void setRowLevels(int32_t row, int32_t value) override { CKRTViewMatrix::setRowLevels(row, value); }
    void setRowTags(int32_t row, int32_t value) override { CKRTViewMatrix::setRowTags(row, value); }
    void deleteCol(int32_t col) override { deleteCols(col, 1); }
    void deleteCols(int32_t col, int32_t count) override;
    void deleteRow(int32_t row) override { deleteRows(row, 1); }
    void deleteRows(int32_t row, int32_t count) override;
    void insertCol(int32_t col) override { insertCols(col, 1); }
    void insertCols(int32_t col, int32_t count) override { CKRTViewMatrix::insertCols(col, count); }
    void insertRow(int32_t row) override { insertRows(row, 1); }
    void insertRows(int32_t row, int32_t count) override { CKRTViewMatrix::insertRows(row, count); }
    void merge(int32_t l, int32_t t, int32_t r, int32_t b) override { CKRTViewMatrix::merge(l, t, r, b); }
    void setColCount(int32_t count) override { CKRTViewMatrix::setColCount(count); }
    void setColWidths(int32_t col, int32_t value) override { CKRTViewMatrix::setColWidths(col, value); }
    void setRowCount(int32_t count) override { CKRTViewMatrix::setRowCount(count); }
    void setRowHeights(int32_t row, int32_t value) override { CKRTViewMatrix::setRowHeights(row, value); }
    void unMerge(int32_t l, int32_t t, int32_t r, int32_t b) override { CKRTViewMatrix::unMerge(l, t, r, b); }
    void moveRow(int32_t from, int32_t to) override { CKRTViewMatrix::moveRow(from, to); }
    void moveCol(int32_t from, int32_t to) override { CKRTViewMatrix::moveCol(from, to); }
    int32_t fixedCols() override { return CKRTViewMatrix::fixedCols(); }
    int32_t fixedRows() override { return CKRTViewMatrix::fixedRows(); }
    void setFixedCols(int32_t value) override { CKRTViewMatrix::setFixedCols(value); }
    void setFixedRows(int32_t value) override { CKRTViewMatrix::setFixedRows(value); }

    CKRTExtendCell *cells(int32_t col, int32_t row) override;
    CKRTExtendCell *cellsByNotation(const QString &text) override;
    bool colVisibles(int32_t col) override { return extCol(col)->flags & 1; }
    IKRTDesignMatrix *designMatrix() override;
    CKRTExtendCell *mergedCells(int32_t col, int32_t row) override;
    int32_t rowVisibleLevels(int32_t row) override { return extRow(row)->visibleLevel; }
    bool rowVisibles(int32_t row) override { return extRow(row)->flags & 1; }
    bool rowExpanded(int32_t row) override { return extRow(row)->expanded; }
    void setRowExpanded(int32_t row, bool value) override { extRow(row)->expanded = value; }
    void setCells(int32_t col, int32_t row, IKRTExtendCell *cell) override;
    void setColVisibles(int32_t col, bool value) override { setBit(extCol(col)->flags, 1, value); }
    void setRowVisibleLevels(int32_t row, int32_t level) override { extRow(row)->visibleLevel = level; }
    void setRowVisibles(int32_t row, bool value) override { setBit(extRow(row)->flags, 1, value); }
    bool rowPageBreaks(int32_t row) override { return extRow(row)->flags & 2; }
    void setRowPageBreaks(int32_t row, bool value) override { setBit(extRow(row)->flags, 2, value); }
    bool colPageBreaks(int32_t col) override { return extCol(col)->flags & 2; }
    void setColPageBreaks(int32_t col, bool value) override { setBit(extCol(col)->flags, 2, value); }
    void calcDependedCell(IKRTExtendCell *cell) override;
    bool isPageTotalRows(int32_t row) override;
    int32_t designColWidth(int32_t col) override;
    int32_t designRowHeigh(int32_t row) override;
    int32_t designRows(int32_t row) override;
    void setDesignColWidth(int32_t col, int32_t width) override;
    void setDesignRowHeigh(int32_t row, int32_t height) override;
    void calcAndAdjustColWidth(int32_t col) override { setColWidths(col, fitColWidth(col)); }
    void calcAndAdjustRowHeight(int32_t row) override { setRowHeights(row, fitRowHeight(row, designRowHeigh(row), nullptr)); }
    bool canSort() override { return m_canSort; }
    void calcCellInRange(int32_t col, int32_t row, int32_t a, int32_t b, int32_t firstRow, int32_t lastRow, int32_t c,
                         int32_t d) override;

    // Navigation for cell references, over the instance indexes and master chains.
    IKRTExtendCell *leftMasterInstanceOf(IKRTExtendCell *cell, IKRTDesignCell *design) override;
    IKRTExtendCell *topMasterInstanceOf(IKRTExtendCell *cell, IKRTDesignCell *design) override;
    int32_t instanceIndex(IKRTExtendCell *cell) override;
    IKRTExtendCell *siblingAt(IKRTExtendCell *cell, int32_t index) override;
    IKRTExtendCell *instanceFromRow(IKRTExtendCell *cell, IKRTDesignCell *design) override;
    IKRTExtendCell *instanceFromCol(IKRTExtendCell *cell, IKRTDesignCell *design) override;
    QList<IKRTExtendCell *> instancesUnderLeft(IKRTExtendCell *master, IKRTDesignCell *design) override;
    QList<IKRTExtendCell *> instancesUnderTop(IKRTExtendCell *master, IKRTDesignCell *design) override;
    QList<IKRTExtendCell *> instancesUnderLeftIn(IKRTExtendCell *master, IKRTDesignCell *design,
                                                 const KRTRowWindow &window) override;
    QList<IKRTExtendCell *> instancesUnderTopIn(IKRTExtendCell *master, IKRTDesignCell *design,
                                                const KRTRowWindow &window) override;

    void setCanSort(bool value) { m_canSort = value; }
    void placeCell(CKRTExtendCell *cell) { putCell(cell->col(), cell->row(), cell); }
    CKRTExtendCell *extendCellByNotation(const QString &text) { return cellsByNotation(text); }
    int32_t autoRowLevel(int32_t row) override { return extRow(row)->autoRowLevel; }
    int32_t visibleRowNumber(int32_t row) override { return extRow(row)->visibleNumber; }
    void setVisibleRowNumber(int row, int number) { extRow(row)->visibleNumber = number; }
    void setAutoRowLevel(int row, int level) { extRow(row)->autoRowLevel = level; }
    void setMetaData(IKRTMetaData *metaData);
    IKRTMetaData *metaData() const { return m_metaData; }
    CKRTExtendCell *treeParentCell(CKRTExtendCell *cell);
    CKRTExtendInstanceIndex *instanceIndexOf(CKRTDesignCell *design) const { return m_indexes.value(design); }
    CKRTDesignMatrix *designMatrixObj() const { return m_designRaw; }
    // A design row's type as the grid was made: a table template gets its rows back before the
    // pages are made, and paging still needs to know its page totals and table footers.
    KRTRowType designRowType(const CKRTDesignRow *row) const { return row ? m_rowTypes.value(row, rtData) : rtData; }
    KRTRowType rowTypeAt(int row) const { return designRowType(extRow(row)->designRow); }
    CKRTExtendRow *extRow(int row) const { return static_cast<CKRTExtendRow *>(rowObj(row)); }
    CKRTExtendCol *extCol(int col) const;
    CKRTExtendCell *extCell(int col, int row) const { return static_cast<CKRTExtendCell *>(cellObj(col, row)); }

    void collectDependentRows(CKRTExtendCell *cell, std::vector<int> &rows);
    void collectDependentCols(CKRTExtendCell *cell, std::vector<int> &cols);
    // Deletes the line and every line hanging on its cells, highest first; the smallest deleted.
    // beforeDelete hears of each line just before it goes (the extension's job queue).
    int deleteRowWithDependents(int row, const std::function<void(int)> &beforeDelete = {});
    int deleteColWithDependents(int col, const std::function<void(int)> &beforeDelete = {});
    void collectDependentCells(QList<CKRTExtendCell *> &out, CKRTExtendCell *cell, bool climb, bool include);
    void recalcDependents(CKRTExtendCell *cell, bool climb, bool include);

    void rebuildMergeMap() { m_mergeMap.build(this); }
    const CKRTCellMergeIndex &mergeMap() const { return m_mergeMap; }
    bool isLastVisibleRowOfMerge(int col, int row);
    int fitRowHeight(int row, int base, IKRTTreeIndentCalculator *indents);
    int fitColWidth(int col);
    int mergedCellHeight(int col, int row, IKRTTreeIndentCalculator *indents);
    int mergedCellWidth(int col, int row);
    void adjustRowHeight(int row, IKRTTreeIndentCalculator *indents)
    {
        setRowHeights(row, fitRowHeight(row, designRowHeigh(row), indents));
    }
    int cellTextHeight(CKRTExtendCell *cell, int width);
    int cellTextWidth(CKRTExtendCell *cell);
    int cellImageHeight(CKRTExtendCell *cell);
    int cellImageWidth(CKRTExtendCell *cell);
    int visibleSpanWidth(CKRTExtendCell *cell);
    int visibleSpanDesignHeight(CKRTExtendCell *cell);
    bool spanTailRowsHidden(CKRTExtendCell *cell);
    bool spanTailColsHidden(CKRTExtendCell *cell);
    bool isTreeIndentCol(int row, int col);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    CKRTRow *createRow() override { return new CKRTExtendRow; }
    CKRTCol *createCol() override { return new CKRTExtendCol; }

private:
    static void setBit(uint8_t &flags, uint8_t bit, bool on) { flags = on ? uint8_t(flags | bit) : uint8_t(flags & ~bit); }
    void putCell(int col, int row, CKRTExtendCell *cell);
    void forgetCellsOf(int col, int row, int colCount, int rowCount);
    void forgetCell(CKRTExtendCell *cell);
    CKRTExtendCell *masterInstance(IKRTExtendCell *cell, IKRTDesignCell *design, bool left);
    QList<CKRTExtendCell *> siblings(CKRTExtendCell *cell);
    QList<IKRTExtendCell *> instancesUnder(IKRTExtendCell *master, IKRTDesignCell *design, bool left,
                                           const KRTRowWindow *window);

    // The instances of one design cell grouped by their master instance of another design cell
    // (on one side), in grid order; made on first use and again after the grid changed.
    struct UnderKey {
        CKRTDesignCell *design;
        CKRTDesignCell *masterDesign;
        bool left;
        bool operator<(const UnderKey &o) const
        {
            return std::tie(design, masterDesign, left) < std::tie(o.design, o.masterDesign, o.left);
        }
    };
    struct UnderList {
        QList<IKRTExtendCell *> cells;
        std::vector<int32_t> rows; // each cell's row
    };
    struct UnderIndex {
        uint64_t stamp = ~uint64_t(0);
        // Every cell answered the row it was found in, so the rows ascend along each list.
        bool rowsKnown = true;
        QHash<CKRTExtendCell *, UnderList> byMaster;
    };
    std::map<UnderKey, UnderIndex> m_under;

    bool m_canSort = false;
    CKRTDesignMatrix *m_designRaw;
    CKRTDesignMatrix *m_design;
    IKRTMetaData *m_metaData = nullptr;
    CKRTCellMergeIndex m_mergeMap;
    QHash<CKRTDesignCell *, CKRTExtendInstanceIndex *> m_indexes;
    QHash<const CKRTDesignRow *, KRTRowType> m_rowTypes;
};
