#pragma once
// Ordering of records: the sort keys of a table, the stable merge sort that tables and views
// run over their record vectors, the check of search values against the keys, and the order
// in which a set of records can be deleted (dependants first).
#include "com/kcombase.h"
#include "kstringobjectlist.h"
#include <QVariant>
#include <functional>
#include <vector>

class CKTBTable;
class CKTBRecord;
class CKTBFieldSchema;
class CKTBRecordObjectList;
struct IKTBRecord;

// A caller's comparison for a sort: -1, 0 or 1 for two records.
struct IKTBCompareRecordEvent : IUnknown {
    virtual int32_t compare(IKTBRecord *a, IKTBRecord *b) = 0;

protected:
    ~IKTBCompareRecordEvent() = default;
};

// The key objects of the pseudo fields in a sort-key list; other keys are field schemas
// (CKTBFieldSchema). Directions are "T" ascending and "F" descending.
constexpr quintptr kSortKeyTag = 1;
constexpr quintptr kSortKeyLevel = 2;

namespace KTBSortMsg {
constexpr const char *SortFieldNull = "Sorting field cannot be null";
constexpr const char *SortFieldInvalid = "Sorting field name [%s] is invalid";
constexpr const char *SortFieldBlob =
    "Sorting field name [%s] is invalid, sorting is disabled for Blob and Table type field";
constexpr const char *RecordCannotBeDeleted = "Record of Table [%s] ID=%s cannot be deleted";
} // namespace KTBSortMsg
namespace KTBSortCode {
enum : int { SortFieldBlob = 58, RecordCannotBeDeleted = 6009, SortFieldInvalid = 10001, SortFieldNull = 10003 };
}

// The comparison of one sort: by a caller's handler or by a table's sort keys.
class CKTBRecordsSorter : public CSortCompareEvent {
public:
    explicit CKTBRecordsSorter(IKTBCompareRecordEvent *handler);
    explicit CKTBRecordsSorter(const KStringObjectList *sortKeys);
    ~CKTBRecordsSorter() override;
    CompareResult compare(void *a, void *b) override;
    int compare(CKTBRecord *a, CKTBRecord *b);

private:
    IKTBCompareRecordEvent *m_handler;
    const KStringObjectList *m_keys;
};

// Fills target from the text; on failure target keeps what it had.
void parseSortFields(const QString &text, CKTBTable *table, KStringObjectList &target);
void sortRecordsByHandler(CKTBRecord **records, int count, IKTBCompareRecordEvent *handler);
void sortRecordsByKeys(CKTBRecord **records, int count, const KStringObjectList &sortKeys);
// The fields and directions of sort keys that are all fields with an extracted key form
// (KTBRecordKeys); false for any other list.
bool keyFieldsOf(const KStringObjectList &sortKeys, std::vector<CKTBFieldSchema *> &fields, std::vector<bool> &descending);
// Stable: a right element goes first only when the comparison puts it strictly before.
void mergeSortRecords(CKTBRecord **records, int count, CSortCompareEvent *comparer, bool ascending);
// One value per key, or a list with the i-th item for the i-th key; nulls always pass.
void checkSortKeyValues(const KStringObjectList &sortKeys, const QVariant &values);
// The record against one value per key (or a list of them): -1, 0 or 1 in the keys' order.
int32_t compareRecordToKeyValues(const KStringObjectList &sortKeys, CKTBRecord *record, const QVariant &values);
// Binary search of records sorted on the keys. True when found, with the first (mode 0) or last
// (mode 1) equal record; false with the index beside which the values would stand.
bool findSortedRecord(const CKTBRecordObjectList &records, const KStringObjectList &sortKeys,
                      const QVariant &values, int32_t mode, int32_t &index);
bool recordsEqualOnFields(CKTBRecord *a, CKTBRecord *b, const std::vector<CKTBFieldSchema *> &fields);
// Appends to gathered the record and the records to be deleted with it, in deletion order,
// marks them and runs their delete checks; raises when the record cannot go yet.
typedef std::function<void(CKTBRecord *record, CKTBRecordObjectList &gathered)> KTBDeleteGatherer;

// A new owning list in deletion order; the records taken leave the given list, the ones that
// cannot be deleted stay in it.
CKTBRecordObjectList *sortRecordsForDelete(CKTBRecordObjectList *records, const KTBDeleteGatherer &gather);
// The same with the records' own delete checks.
CKTBRecordObjectList *sortRecordsForDelete(CKTBRecordObjectList *records);
