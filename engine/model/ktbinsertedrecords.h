#pragma once
// Bookkeeping of one record insertion or deletion call: the insert-node chain with its hash from
// record ID to node, the per-table insertion batches, and the map from a table to the records
// that leave it. None of it outlives the call.
#include "ktbrecord.h"
#include "ktbrecordidhash.h"
#include <QHash>
#include <QVariant>
#include <QVector>

class CKTBTable;
class CKTBFieldSchema;

// One place in a table's new record order; takes no reference on its record.
struct CKTBInsertRecordHashNode {
    CKTBRecord *record = nullptr;
    CKTBInsertRecordHashNode *previous = nullptr;
    CKTBInsertRecordHashNode *next = nullptr;
};

typedef CKTBRecordIDHash<CKTBInsertRecordHashNode *> CKTBInsertRecordHash;

// A new empty hash for the primary-key field schema (null: a table without a primary key, which
// keys its records by the integer -1); null for a key category no primary key can have.
CKTBInsertRecordHash *createInsertRecordHash(CKTBFieldSchema *primaryKey);

// The records of one call that go into one table.
struct CKTBInsertBatch {
    explicit CKTBInsertBatch(CKTBTable *t) : table(t) {}
    CKTBTable *table;
    CKTBRecordObjectList records{true}; // one reference each
    QVariantList positions;             // -1 appends, else the ID of the record to stand before
    bool placed = false;
    bool allAppend = true;

    void add(CKTBRecord *record, const QVariant &position);
};

// Whether a position key is the integer -1 (append).
bool ktbIsAppendKey(const QVariant &key);
// Position keys compare as numbers when both are numeric (floating ones within 1e-12).
bool ktbSameKey(const QVariant &a, const QVariant &b);

// The tables touched by a deletion in first-seen order, each with its leaving records (no
// references held).
class CKTBTableRecordMap {
public:
    void add(CKTBRecord *record);
    void add(CKTBTable *table, CKTBRecord *record);
    int count() const { return m_tables.count(); }
    bool isEmpty() const { return m_tables.isEmpty(); }
    CKTBTable *tableAt(int index) const { return m_tables[index]; }
    QVector<CKTBRecord *> &recordsOf(CKTBTable *table) { return m_records[table]; }
    const QVector<CKTBRecord *> recordsOf(CKTBTable *table) const { return m_records.value(table); }
    bool contains(CKTBTable *table) const { return m_records.contains(table); }
    void clear();

private:
    QVector<CKTBTable *> m_tables;
    QHash<CKTBTable *, QVector<CKTBRecord *>> m_records;
};
