#pragma once
// Three-way comparisons of one record slot with another slot, a variant or an expression value:
// -1 when the slot is smaller, 0 when equal, 1 when greater; a null slot sorts first.
#include <QVariant>

class CKTBRecord;
class CKTBFieldSchema;
struct IKXPData;

namespace KTBRecordCompare {
int compareFields(CKTBRecord *record, CKTBFieldSchema *fieldSchema, CKTBRecord *otherRecord,
                  CKTBFieldSchema *otherFieldSchema);
int compareVariant(CKTBRecord *record, CKTBFieldSchema *fieldSchema, const QVariant &value);
int compareData(CKTBRecord *record, CKTBFieldSchema *fieldSchema, IKXPData *value);
} // namespace KTBRecordCompare
