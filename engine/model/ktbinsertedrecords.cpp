/*
 * Helps a record insertion or deletion call sort its work: a hash is chosen by the primary key's
 * value category, position keys are tested and compared, and records are gathered per table. A
 * batch's add extends records and positions together, so an index in one belongs to the same index
 * in the other.
 */
#include "ktbinsertedrecords.h"
#include "knumeric.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include <cmath>

CKTBInsertRecordHash *createInsertRecordHash(CKTBFieldSchema *primaryKey)
{
    if (!primaryKey)
        return new CKTBRecordIDIntHash<CKTBInsertRecordHashNode *>();
    switch (primaryKey->valueCategory()) {
    case dcInteger: return new CKTBRecordIDIntHash<CKTBInsertRecordHashNode *>();
    case dcText: return new CKTBRecordIDStringHash<CKTBInsertRecordHashNode *>();
    case dcInt64: return new CKTBRecordIDInt64Hash<CKTBInsertRecordHashNode *>();
    case dcGUID: return new CKTBRecordIDGUIDHash<CKTBInsertRecordHashNode *>();
    default: return nullptr;
    }
}

bool ktbIsAppendKey(const QVariant &key)
{
    // The type is tested before the value, so the text "-1" does not append.
    if (!variantTypeIsNumeric(key.userType()))
        return false;
    if (variantTypeIsFloat(key.userType()))
        return key.toDouble() == -1.0;
    // An unsigned 18446744073709551615 would turn into -1 as a signed 64-bit number and pass for
    // an append, hence the type test.
    return !variantTypeIsUnsigned(key.userType()) && key.toLongLong() == -1;
}

bool ktbSameKey(const QVariant &a, const QVariant &b)
{
    const int ta = a.userType();
    const int tb = b.userType();
    if (variantTypeIsNumeric(ta) && variantTypeIsNumeric(tb)) {
        if (variantTypeIsFloat(ta) || variantTypeIsFloat(tb))
            return std::fabs(a.toDouble() - b.toDouble()) < 1e-12;
        if (variantTypeIsUnsigned(ta) || variantTypeIsUnsigned(tb))
            return a.toULongLong() == b.toULongLong();
        return a.toLongLong() == b.toLongLong();
    }
    // A missing key is no ID: it must not meet the record whose ID converts to zero.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    return a == b;
}

void CKTBInsertBatch::add(CKTBRecord *record, const QVariant &position)
{
    records.append(record);
    positions.append(position);
    // One positioned record settles the flag for the whole batch; later appends do not raise it
    // again.
    if (allAppend && !ktbIsAppendKey(position))
        allAppend = false;
}

void CKTBTableRecordMap::add(CKTBRecord *record)
{
    add(record->ownerTable(), record);
}

void CKTBTableRecordMap::add(CKTBTable *table, CKTBRecord *record)
{
    auto it = m_records.find(table);
    if (it == m_records.end()) {
        // The hash has no order of its own, so each new table is also listed here, once.
        m_tables.append(table);
        it = m_records.insert(table, QVector<CKTBRecord *>());
    }
    it->append(record);
}

void CKTBTableRecordMap::clear()
{
    m_tables.clear();
    m_records.clear();
}
