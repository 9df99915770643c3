#pragma once
// Detail lookups shared by the record's relation code and its reference walks.
#include <QVariant>
#include <vector>

class CKTBTable;
class CKTBFieldSchema;
class CKTBRecord;

namespace KTBRelations {
// The records of table whose field fs holds key: through the field's index outside the loading
// level, else by a scan.
void recordsHolding(CKTBTable *table, CKTBFieldSchema *fs, const QVariant &key, std::vector<CKTBRecord *> &out);
// The detail records that a foreign key relates to the master key: in the key's own table, or for
// a key of a nested table schema in every nested table of that field.
void detailRecords(CKTBFieldSchema *key, const QVariant &masterKey, std::vector<CKTBRecord *> &out);
} // namespace KTBRelations
