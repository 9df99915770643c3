#pragma once
// Groups of records of one report table: the root group of all records, the null group that is
// always empty, and the in-memory index files that keep a group's records sorted by one field
// for binary searches. Also the typed comparisons of two records, or of a record and a key.
#include "ikrtdata.h"
#include "kinterfaceobject.h"
#include "krtvalueobject.h"
#include <QVariant>
#include <memory>
#include <vector>

class CKRTTable;
class CKRTRecord;
class CKRTFieldSchema;
class CKRTDataWithRecord;
class CKRTGroup;

// -1, 0 or 1; 1 when a's value (the record's value) is the greater.
int compareRecordValues(CKRTRecord *a, CKRTRecord *b, CKRTFieldSchema *field);
int compareRecordWithKey(CKRTRecord *record, const QVariant &key, CKRTFieldSchema *field);
// The float compare of group keys, within their tolerance.
int compareGroupFloats(double a, double b);
// -1, 0 or 1 by the collation texts of group keys use (upper-cased first when case does not count).
int groupCompareCollated(const QString &a, const QString &b);

// Stable bottom-up merge sort, ascending by a three-way compare; a tie keeps the left item.
template <class T, class Compare> void krtMergeSort(std::vector<T> &items, Compare compare)
{
    const size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> scratch(n);
    std::vector<T> *from = &items;
    std::vector<T> *to = &scratch;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            const size_t mid = std::min(low + width, n);
            const size_t high = std::min(low + 2 * width, n);
            size_t i = low, j = mid, k = low;
            while (i < mid && j < high)
                (*to)[k++] = compare((*from)[j], (*from)[i]) < 0 ? (*from)[j++] : (*from)[i++];
            while (i < mid)
                (*to)[k++] = (*from)[i++];
            while (j < high)
                (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    if (from != &items)
        items.swap(scratch);
}

class CKRTGroupIndexFile {
public:
    // Builds the index at once from the group's records.
    CKRTGroupIndexFile(CKRTGroup *group, CKRTFieldSchema *fieldSchema);

    CKRTFieldSchema *fieldSchema() const { return m_fieldSchema; }
    int recordCount();
    CKRTRecord *recordAt(int index);

    // Mode 0 asks for the first of a run of equal keys, mode 1 for the last. Not found, the
    // position is the greatest record below the key (mode 0, -1 when none) or the smallest
    // above it (mode 1, the count when none).
    bool findInteger(int32_t key, int mode, int &position);
    int indexOfInteger(int32_t key, int mode);
    bool findValue(const QVariant &key, int mode, int &position);
    int indexOfValue(const QVariant &key, int mode);

    int compare(CKRTRecord *a, CKRTRecord *b);
    int compareWithKey(CKRTRecord *record, const QVariant &key);

private:
    // The values of the field, read once at the build, for the types that compare by value.
    enum CacheKind { ckNone, ckInt32, ckInt64, ckUInt64, ckFloat, ckText };

    // Records added to the group after the build are taken in before the next read.
    void refresh();
    void build();
    template <class Value, class Read> void sortByValue(std::vector<Value> &values, Read read);
    template <class KeyCompare> bool search(KeyCompare atVsKey, int mode, int &position);

    CKRTGroup *m_group;
    CKRTFieldSchema *m_fieldSchema;
    std::vector<CKRTRecord *> m_sortedRecords;
    CacheKind m_cache = ckNone;
    std::vector<int64_t> m_ints;
    std::vector<uint64_t> m_uints;
    std::vector<double> m_floats;
    std::vector<QString> m_texts;
    uint64_t m_builtAt = 0;
};

class CKRTGroup : public KInterfaceObject, public IKRTGroup, public IKRTFunGetDataType {
public:
    explicit CKRTGroup(CKRTTable *table, KRTDataType dataType = rdtDefault);
    ~CKRTGroup() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKRTGroup *cross(IKRTGroup *other) override;
    KRTDataType dataType() override { return m_dataType; }
    int32_t recordCount() override;
    IKRTRecord *records(int32_t index) override;
    IKRTTable *table() override;
    int32_t indexOf(IKRTRecord *record) override;
    void addRecord(IKRTRecord *record) override;
    void setDataType(KRTDataType type) override { m_dataType = type; }
    void buildIndexFiles() override;
    int32_t level() override { return m_level; }
    void setLevel(int32_t level) override { m_level = level; }

    KRTDataType getDataType() override { return m_dataType; }

    CKRTRecord *recordAt(int index);
    virtual void addRecordObj(CKRTRecord *record);
    CKRTTable *tableObj() const { return m_table; }
    // Counts every change of the records; index files rebuild when it moved.
    uint64_t revision() const { return m_revision; }

    void setValue(CKRTDataWithRecord *value);
    CKRTDataWithRecord *valueObj() const { return m_value; }
    bool valueAsBoolean();
    double valueAsDateTime();
    double valueAsFloat();
    int32_t valueAsInteger();
    QString valueAsString();
    QVariant valueAsVariant();
    int64_t valueAsInt64();
    uint64_t valueAsUInt64();
    GUID valueAsGUID();
    bool valueIsAssigned();
    bool valueIsNull();

    CKRTGroupIndexFile *findIndexFile(CKRTFieldSchema *fieldSchema) const;
    int indexFileCount() const { return int(m_indexFiles.size()); }
    CKRTGroupIndexFile *indexFileAt(int index) const { return m_indexFiles.at(size_t(index)).get(); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    std::vector<CKRTRecord *> m_records;

private:
    int32_t m_level = -1;
    KRTDataType m_dataType;
    CKRTTable *m_table;
    std::vector<std::unique_ptr<CKRTGroupIndexFile>> m_indexFiles;
    CKRTDataWithRecord *m_value = nullptr;
    uint64_t m_revision = 0;
};

// Always empty, whatever is added.
class CKRTNullGroup : public CKRTGroup {
public:
    CKRTNullGroup(CKRTTable *table, KRTDataType dataType) : CKRTGroup(table, dataType) {}
    int32_t recordCount() override { return 0; }
    int32_t indexOf(IKRTRecord *) override { return -1; }
    void addRecordObj(CKRTRecord *) override {}
};

// All records of the table, in table order, taken at construction.
class CKRTRootGroup : public CKRTGroup {
public:
    explicit CKRTRootGroup(CKRTTable *table);
};
