/*
 * Declares the list values in three layers: an untyped base that holds item pointers, a template
 * that owns typed payloads, and one small class per element type. The base runs the general
 * operations and reaches the element classes through virtual hooks for adding, copying, freeing,
 * ordering and parsing single items. A read method that an element class does not override raises
 * an error, so the set of overrides decides which lists can be copied into which. Because m_items
 * is untyped, each class must store and free only its own kind of pointer.
 */
#pragma once
// List values of the expression language: an ordered array of items of one element type, any
// of which may be null, plus their data factories and factory classes.
#include "kstringobjectlist.h"
#include "kxpdata.h"
#include "kxpdatafactory.h"
#include <vector>

// True for any of the null names ("Null", "NullInteger", ... "NullString"), ignoring case.
bool isNullValueName(const QString &text);

// Also serves as its own sort callback: sort hands this object to quickSort, which calls compare.
// A new element class supplies at least the hooks for copying, ordering and freeing its items.
class CKXPCustomListData : public CKXPCustomData, public IKXPListData, public CSortCompareEvent {
public:
    CKXPCustomListData() = default;
    ~CKXPCustomListData() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPListData
    void add(const QVariant &item) override;
    // Frees the items and leaves the list empty and null; clearData does the same.
    void clear() override;
    void sort(bool ascending) override;
    void copyFrom(IKXPListData *source, int32_t start, int32_t count) override;
    bool contains(const QVariant &item) override;
    // Counts null items as well. The size is narrowed to 32 bits, matching the index type of the
    // read methods.
    int32_t count() override { return static_cast<int32_t>(m_items.size()); }
    bool nullValues(int32_t index) override;
    bool invalidValues(int32_t index) override;
    int32_t integerValues(int32_t index) override;
    int64_t int64Values(int32_t index) override;
    uint64_t uint64Values(int32_t index) override;
    GUID guidValues(int32_t index) override;
    double floatValues(int32_t index) override;
    QString stringValues(int32_t index) override;
    bool booleanValues(int32_t index) override;
    void *pointerValues(int32_t index) override;
    IUnknown *interfaceValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    // The list keeps no record of being sorted: sorting is done on request, later additions go to
    // the end, and setSorted has no effect.
    bool sorted() override { return false; }
    void setSorted(bool) override {}

    // IKXPData
    void clearData() override { clear(); }
    // assignObj asks this of its source and refuses data that is not a list.
    bool isList() override { return true; }
    void assignObj(CKXPCustomData *source) override;
    // True only for a list of the same class and length whose items match in order.
    bool doCompareEqual(CKXPCustomData *other) override;

    // CSortCompareEvent
    CompareResult compare(void *a, void *b) override { return doSortCompare(a, b); }

    // Appends without clearing. A negative count takes the rest of the source, and a start past
    // its last item copies nothing.
    virtual void copyObjFrom(CKXPCustomListData *source, int32_t start, int32_t count);
    // The index must lie in 0..count-1; nothing is checked.
    virtual void doDeleteItem(int32_t index);
    // Appends one item of the source to this list. The default adds nothing, so copying into a
    // class without an override, such as the null list, leaves it as it was.
    virtual void doCopyItem(CKXPCustomListData *, int32_t) {}
    // An override frees what the items point to but leaves the pointers in place, as clear empties
    // the array right after this call.
    virtual void doFreeItems() {}
    // Must accept null pointers on either side, since sort passes items as they are. The default
    // holds all items equal.
    virtual CompareResult doSortCompare(void *, void *) { return crEqual; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

    // Appends an item pointer (null for a null item) and marks the list assigned, valid, not null.
    void doAdd(void *item);
    // Raises the index error unless 0 <= index < count.
    void checkIndex(int32_t index) const;
    // Does no checking, so the index has to be tested first or come from a loop over the items.
    void *itemAt(int32_t index) const { return m_items[static_cast<size_t>(index)]; }
    // Whether two non-null items hold the same value; the ordering's equality by default.
    virtual bool doSameItem(void *a, void *b) { return doSortCompare(a, b) == crEqual; }
    // Clears, then adds every item of the list text through addItemText.
    void parseListText(const QString &text);
    // Receives each item of a list text as parseListText cuts it out. The default drops it.
    virtual void addItemText(const QString &) {}
    // The items' texts joined by ", ".
    template <class F> QString joinItems(F itemText) const;
    // A variant list of variantValues per item, an empty variant for a null item.
    QVariant itemsAsVariant();
    // Clears, then adds every element of the variant's list.
    void addVariantItems(const QVariant &value);

    // A null pointer is a null item. What a non-null pointer refers to, and how it is freed, is
    // known only to the element class.
    std::vector<void *> m_items;
};

// Items are owned payloads of type T.
template <class T> class CKXPValueListData : public CKXPCustomListData {
public:
    ~CKXPValueListData() override
    {
        // Done here because T is known here: deleting through void * would run no destructor, and
        // the base destructor cannot call back into this class.
        freePayloads();
        m_items.clear();
    }
    void doDeleteItem(int32_t index) override
    {
        // Deleting a null pointer does nothing, so null items need no test of their own.
        delete static_cast<T *>(itemAt(index));
        m_items.erase(m_items.begin() + index);
    }
    void doFreeItems() override { freePayloads(); }

protected:
    // Copies the value to the heap, and the list owns that copy until it is deleted or cleared.
    void addValue(const T &value) { doAdd(new T(value)); }
    // The item must not be null. Being static, it can be called from the captureless lambdas that
    // the asString methods pass to joinItems.
    static const T &value(void *item) { return *static_cast<const T *>(item); }
    // The item's value, or T() for a null item; the index is checked.
    T valueOrZero(int32_t index) const
    {
        // T() is 0 for numbers, false for booleans, a null QString for texts and the all-zero
        // GUID. Use nullValues to tell a null item from a real zero.
        checkIndex(index);
        void *p = itemAt(index);
        return p ? value(p) : T();
    }
    bool containsValue(const QVariant &item, const T &wanted) const
    {
        // A null variant looks for a null item and ignores wanted; a stored 0 does not match it.
        if (item.isNull())
            return containsNullItem();
        // Compares with T's own ==, without a tolerance, and skips null items, so 0 does not find
        // a null.
        for (void *p : m_items)
            if (p && value(p) == wanted)
                return true;
        return false;
    }
    bool containsNullItem() const
    {
        for (void *p : m_items)
            if (!p)
                return true;
        return false;
    }

private:
    void freePayloads()
    {
        // Leaves dangling pointers behind, so m_items must be emptied before anything reads it
        // again.
        for (void *p : m_items)
            delete static_cast<T *>(p);
    }
};

// The list without an element type. It refuses additions, its text is empty, and copying into it
// adds nothing because doCopyItem is not overridden.
class CKXPNullListData : public CKXPCustomListData {
public:
    uint8_t dataType() override { return edtNullList; }
    void add(const QVariant &item) override;
    // False even for a null variant, as this list takes in no items.
    bool contains(const QVariant &) override { return false; }
    QString asString() override { return QString(); }
    CKXPCustomData *createNewData() override { return new CKXPNullListData; }
};

// Overrides the reads for the wider number types too, so its items can be copied into Int64,
// UInt64, float and date/time lists.
class CKXPIntegerListData : public CKXPValueListData<int32_t> {
public:
    uint8_t dataType() override { return edtIntegerList; }
    void add(const QVariant &item) override;
    bool contains(const QVariant &item) override;
    int32_t integerValues(int32_t index) override;
    int64_t int64Values(int32_t index) override;
    uint64_t uint64Values(int32_t index) override;
    double floatValues(int32_t index) override;
    QString stringValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    QString asString() override;
    void setAsString(const QString &text) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    // This and the next three give the sum of the non-null items, each in its own type; an empty
    // list gives 0.
    int32_t asInteger() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;
    double asFloat() override;
    // Returns a new, empty list of the same class, not a copy of this one.
    CKXPCustomData *createNewData() override { return new CKXPIntegerListData; }
    void doCopyItem(CKXPCustomListData *source, int32_t index) override;
    CompareResult doSortCompare(void *a, void *b) override;

protected:
    void addItemText(const QString &item) override;
};

// Does not override uint64Values, so a non-null item cannot be copied from here into a UInt64
// list.
class CKXPInt64ListData : public CKXPValueListData<int64_t> {
public:
    uint8_t dataType() override { return edtInt64List; }
    void add(const QVariant &item) override;
    bool contains(const QVariant &item) override;
    // The item as an Integer; an item outside the 32-bit range is refused.
    int32_t integerValues(int32_t index) override;
    int64_t int64Values(int32_t index) override;
    double floatValues(int32_t index) override;
    QString stringValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    QString asString() override;
    void setAsString(const QString &text) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    int64_t asInt64() override;
    // Adds the items as doubles, so it does not wrap where asInt64 would, but may round above
    // 2^53.
    double asFloat() override;
    CKXPCustomData *createNewData() override { return new CKXPInt64ListData; }
    void doCopyItem(CKXPCustomListData *source, int32_t index) override;
    CompareResult doSortCompare(void *a, void *b) override;

protected:
    void addItemText(const QString &item) override;
};

// Does not override int64Values, so a non-null item cannot be copied from here into an Int64 list.
class CKXPUInt64ListData : public CKXPValueListData<uint64_t> {
public:
    uint8_t dataType() override { return edtUInt64List; }
    void add(const QVariant &item) override;
    bool contains(const QVariant &item) override;
    // The item as an Integer; an item above the 32-bit range is refused.
    int32_t integerValues(int32_t index) override;
    uint64_t uint64Values(int32_t index) override;
    double floatValues(int32_t index) override;
    QString stringValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    QString asString() override;
    void setAsString(const QString &text) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    // Wraps modulo 2^64 when the sum grows too large.
    uint64_t asUInt64() override;
    double asFloat() override;
    CKXPCustomData *createNewData() override { return new CKXPUInt64ListData; }
    void doCopyItem(CKXPCustomListData *source, int32_t index) override;
    CompareResult doSortCompare(void *a, void *b) override;

protected:
    void addItemText(const QString &item) override;
};

// Overrides no integer reads, so copying its non-null items into an integer list raises an error
// instead of rounding them.
class CKXPFloatListData : public CKXPValueListData<double> {
public:
    uint8_t dataType() override { return edtFloatList; }
    void add(const QVariant &item) override;
    bool contains(const QVariant &item) override;
    double floatValues(int32_t index) override;
    QString stringValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    QString asString() override;
    void setAsString(const QString &text) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    // Sums through KDecimalSum rather than by plain addition of doubles.
    double asFloat() override;
    CKXPCustomData *createNewData() override { return new CKXPFloatListData; }
    void doCopyItem(CKXPCustomListData *source, int32_t index) override;
    CompareResult doSortCompare(void *a, void *b) override;

protected:
    void addItemText(const QString &item) override;
};

// The float list with its own code, text form, text parsing and no sum.
class CKXPDateTimeListData : public CKXPFloatListData {
public:
    uint8_t dataType() override { return edtDateTimeList; }
    // Quotes the text, so the result can stand as an item in a list text.
    QString stringValues(int32_t index) override;
    QString asString() override;
    // Raises an error, replacing the sum it would otherwise inherit from the float list.
    double asFloat() override;
    CKXPCustomData *createNewData() override { return new CKXPDateTimeListData; }

protected:
    bool doSameItem(void *a, void *b) override;
    // Reached through the inherited setAsString, whose parseListText calls this hook for each
    // item. Accepts quoted constants and null forms only.
    void addItemText(const QString &item) override;
};

// Empty texts are stored as null items, so the two cannot be told apart once added.
class CKXPStringListData : public CKXPValueListData<QString> {
public:
    uint8_t dataType() override { return edtStringList; }
    void add(const QVariant &item) override;
    bool contains(const QVariant &item) override;
    QString stringValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    QString asString() override;
    void setAsString(const QString &text) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    CKXPCustomData *createNewData() override { return new CKXPStringListData; }
    void doCopyItem(CKXPCustomListData *source, int32_t index) override;
    CompareResult doSortCompare(void *a, void *b) override;

protected:
    bool doSameItem(void *a, void *b) override;
    void addItemText(const QString &item) override;

private:
    // The way in for new texts: add, doCopyItem and addItemText go through it, so an empty text
    // does not reach addValue.
    void addText(const QString &text);
};

// Each item is a separate bool on the heap, so that null can differ from false. booleanValues
// alone does not show that difference.
class CKXPBooleanListData : public CKXPValueListData<bool> {
public:
    uint8_t dataType() override { return edtBooleanList; }
    void add(const QVariant &item) override;
    bool contains(const QVariant &item) override;
    bool booleanValues(int32_t index) override;
    QString stringValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    QString asString() override;
    void setAsString(const QString &text) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    CKXPCustomData *createNewData() override { return new CKXPBooleanListData; }
    void doCopyItem(CKXPCustomListData *source, int32_t index) override;
    CompareResult doSortCompare(void *a, void *b) override;

protected:
    void addItemText(const QString &item) override;
};

class CKXPGUIDListData : public CKXPValueListData<GUID> {
public:
    uint8_t dataType() override { return edtGUIDList; }
    void add(const QVariant &item) override;
    bool contains(const QVariant &item) override;
    GUID guidValues(int32_t index) override;
    QString stringValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    QString asString() override;
    void setAsString(const QString &text) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    // Picks one item rather than combining them: the last that is not null.
    GUID asGUID() override;
    CKXPCustomData *createNewData() override { return new CKXPGUIDListData; }
    void doCopyItem(CKXPCustomListData *source, int32_t index) override;
    CompareResult doSortCompare(void *a, void *b) override;

protected:
    void addItemText(const QString &item) override;
};

// Items are interface pointers, each holding one reference. A variant carries an interface as
// its quintptr address and holds no reference of its own.
class CKXPInterfaceListData : public CKXPCustomListData {
public:
    ~CKXPInterfaceListData() override;
    uint8_t dataType() override { return edtInterfaceList; }
    bool isInterface() override { return true; }
    void add(const QVariant &item) override;
    bool contains(const QVariant &item) override;
    // Hands out an added reference that the caller must release.
    IUnknown *interfaceValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    CKXPCustomData *createNewData() override { return new CKXPInterfaceListData; }
    void doDeleteItem(int32_t index) override;
    void doCopyItem(CKXPCustomListData *source, int32_t index) override;
    // Releases one reference per non-null item, matching the one taken when the item was added or
    // copied.
    void doFreeItems() override;
    CompareResult doSortCompare(void *a, void *b) override;
};

// One factory is declared per list type. The matching definitions come from K_DEFINE_LIST_FACTORY,
// so a new list type needs an entry in both places.
K_DECLARE_DATA_FACTORY(CKXPNullListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPIntegerListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPInt64ListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPUInt64ListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPFloatListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPDateTimeListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPStringListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPBooleanListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPGUIDListDataFactory)
K_DECLARE_DATA_FACTORY(CKXPInterfaceListDataFactory)
