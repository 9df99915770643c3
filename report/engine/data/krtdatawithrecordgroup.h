#pragma once
// The records a field list collects, ordered by the sort text written after it: by sort keys,
// by record number, or as a tree of ID and parent ID in depth-first order.
#include "kinterfaceobjectlist.h"
#include "krtdatawithrecord.h"
#include "ktb/ktbgraph.h"
#include <QString>
#include <utility>
#include <vector>

class CKRTFieldSchema;
class CKRTTable;

class CKRTTreeVertice : public CKTBVertice {
public:
    explicit CKRTTreeVertice(KTBGraphKey key) : CKTBVertice(key) {}
    bool visited = false;
};

// Vertices are keyed by the address of their record with data.
class CKRTTreeGraph : public CKTBCustomGraph {
protected:
    CKTBCustomVertice *createVertice(KTBGraphKey key) override { return new CKRTTreeVertice(key); }
};

class CKRTDataWithRecordGroup {
public:
    enum SortMode { smKeys = 0, smRecordNo = 1, smIds = 2, smTree = 3 };
    typedef std::pair<CKRTFieldSchema *, bool> SortKey; // field, ascending

    // Parses a non-empty sort text against the table's data source; raises on a bad one.
    CKRTDataWithRecordGroup(CKRTTable *table, const QString &sortText);
    virtual ~CKRTDataWithRecordGroup();
    CKRTDataWithRecordGroup(const CKRTDataWithRecordGroup &) = delete;
    CKRTDataWithRecordGroup &operator=(const CKRTDataWithRecordGroup &) = delete;

    void addRecord(CKRTDataWithRecord *record);
    int count() const { return m_records.count(); }
    CKRTDataWithRecord *recordAt(int index) const { return m_records.at(index); }
    void clear() { m_records.clear(); }

    void sortByRecordNo();
    void sort();
    virtual int compare(CKRTDataWithRecord *a, CKRTDataWithRecord *b);

    const std::vector<SortKey> &sortKeys() const { return m_sortKeys; }
    QString idFieldName() const { return m_idFieldName; }
    QString parentIdFieldName() const { return m_parentIdFieldName; }
    bool duplicateIds() const { return m_duplicateIds; }

private:
    void parse(CKRTTable *table, const QString &sortText);
    void sortRecords(std::vector<CKRTDataWithRecord *> &records);
    void sortByKeyColumns();
    void buildTree();
    int compareTree(CKRTDataWithRecord *a, CKRTDataWithRecord *b) const;

    bool m_duplicateIds = false;
    int m_sortMode = smKeys;
    QString m_idFieldName;
    QString m_parentIdFieldName;
    KInterfaceObjectList<CKRTDataWithRecord *> m_records{true};
    std::vector<SortKey> m_sortKeys;
};
