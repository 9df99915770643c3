/*
 * Keeps a table's records in groups and finds records in them by field value, through binary
 * search over sorted lists. A group holds its records in the order they were added and steps a
 * revision number in addRecordObj; an index file holds the same records sorted by one field and
 * rebuilds itself once that number has moved. Sorting and searching must agree on the order, so a
 * change to one comparison has to be matched in the other. buildIndexFiles has to run before
 * findIndexFile can return a file. Results typed as interfaces carry a reference for the caller to
 * release, those typed as objects carry none.
 */
#include "krtgroup.h"
#include "krtdatasource.h"
#include "krtdatawithrecord.h"
#include "krtdbhelp.h"
#include "krttable.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QSet>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

const double kGroupFloatTolerance = 1e-12;

// Uses nothing but the less-than operator, since a subtraction could overflow: the lowest int32_t
// against 1 gives -1 here. For booleans false comes before true.
template <class T> int groupThreeWay(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Brings a text comparison's result down to -1, 0 or 1, the same scale as groupThreeWay.
int groupSign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int groupCompareTexts(const QString &a, const QString &b, bool caseSensitive)
{
    return groupSign(caseSensitive ? compareStr(a, b) : compareText(a, b));
}

// Gives null for a null record and for a record that is not a CKRTRecord; the callers here treat
// both alike.
CKRTRecord *groupRecordOf(IKRTRecord *record) { return dynamic_cast<CKRTRecord *>(record); }

} // namespace

int compareGroupFloats(double a, double b) { return int(compareValue(a, b, kGroupFloatTolerance)); }

int groupCompareCollated(const QString &a, const QString &b) { return groupSign(compareStr(a, b)); }

// Both records are read through the same field, and its data type picks the comparison. A date and
// time is compared as its floating-point value, with the same tolerance as a float.
int compareRecordValues(CKRTRecord *a, CKRTRecord *b, CKRTFieldSchema *field)
{
    switch (field->dataType()) {
    case rdtInteger: return groupThreeWay(a->asInteger(field), b->asInteger(field));
    case rdtFloat:
    case rdtDateTime: return compareGroupFloats(a->asFloat(field), b->asFloat(field));
    case rdtString: return groupCompareTexts(a->asString(field), b->asString(field), field->caseSensitive());
    case rdtBoolean: return groupThreeWay(a->asBoolean(field), b->asBoolean(field));
    case rdtInt64: return groupThreeWay(a->asInt64(field), b->asInt64(field));
    case rdtUInt64: return groupThreeWay(a->asUInt64(field), b->asUInt64(field));
    // A type without an order here makes any two records equal, so a search by value over such a
    // field matches at its first probe.
    default: return 0;
    }
}

// The key is converted to the field's type by way of its text, except for a date and time, which
// goes through toDateTime. The order must stay that of compareRecordValues, because findValue
// searches with this one over records sorted by the other when the values are not cached.
int compareRecordWithKey(CKRTRecord *record, const QVariant &key, CKRTFieldSchema *field)
{
    switch (field->dataType()) {
    case rdtInteger: return groupThreeWay(record->asInteger(field), int32_t(strToInt(key.toString())));
    case rdtFloat:
        return int(compareValue(record->asFloat(field), strToFloat(key.toString()), kGroupFloatTolerance));
    case rdtDateTime:
        return int(compareValue(record->asFloat(field), dateTimeToDouble(key.toDateTime()), kGroupFloatTolerance));
    case rdtString: return groupCompareTexts(record->asString(field), key.toString(), field->caseSensitive());
    case rdtBoolean: return groupThreeWay(record->asBoolean(field), strToBool(key.toString()));
    case rdtInt64: return groupThreeWay(int64_t(record->asInt64(field)), int64_t(strToInt64(key.toString(), 10)));
    case rdtUInt64: return groupThreeWay(uint64_t(record->asUInt64(field)), uint64_t(strToUInt64(key.toString())));
    default: return 0;
    }
}

// The list is sorted at once, so the group must not be null; records added to it later are picked
// up by refresh.
CKRTGroupIndexFile::CKRTGroupIndexFile(CKRTGroup *group, CKRTFieldSchema *fieldSchema)
    : m_group(group), m_fieldSchema(fieldSchema)
{
    build();
}

// Sorts the records by the value read from them and leaves values[i] belonging to
// m_sortedRecords[i], which the searches rely on. Equal values keep the group's order: records A,
// B, C with values 3, 1, 3 end as values 1, 3, 3 and records B, A, C.
template <class Value, class Read> void CKRTGroupIndexFile::sortByValue(std::vector<Value> &values, Read read)
{
    std::vector<std::pair<Value, CKRTRecord *>> pairs;
    pairs.reserve(m_sortedRecords.size());
    for (CKRTRecord *r : m_sortedRecords)
        pairs.emplace_back(read(r), r);
    // The exact less-than is needed here: equality within a tolerance does not carry over from one
    // pair to the next, so it would not give std::stable_sort a valid order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    values.resize(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        values[i] = pairs[i].first;
        m_sortedRecords[i] = pairs[i].second;
    }
}

void CKRTGroupIndexFile::build()
{
    // Remembers which state of the group this list reflects; refresh compares against it.
    m_builtAt = m_group->revision();
    const int n = m_group->recordCount();
    m_sortedRecords.clear();
    m_sortedRecords.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_sortedRecords.push_back(m_group->recordAt(i));
    // Drops the cached values of the previous build, since the branch taken below fills at most
    // one of these arrays.
    m_ints.clear();
    m_uints.clear();
    m_floats.clear();
    m_texts.clear();
    CKRTFieldSchema *field = m_fieldSchema;
    // Each value is read once into a (value, record) pair; values equal within the float
    // tolerance may stand in either order, as they compare equal.
    switch (field->dataType()) {
    case rdtInteger:
        m_cache = ckInt32;
        // Widened to 64 bits so that both signed integer types share m_ints; m_cache still tells
        // them apart for the conversion of the key.
        sortByValue(m_ints, [field](CKRTRecord *r) { return int64_t(r->asInteger(field)); });
        break;
    case rdtInt64:
        m_cache = ckInt64;
        sortByValue(m_ints, [field](CKRTRecord *r) { return int64_t(r->asInt64(field)); });
        break;
    case rdtUInt64:
        m_cache = ckUInt64;
        sortByValue(m_uints, [field](CKRTRecord *r) { return uint64_t(r->asUInt64(field)); });
        break;
    case rdtFloat:
    case rdtDateTime: {
        m_cache = ckFloat;
        // NaN has no place in an order; it sorts first, as compareValue puts it.
        sortByValue(m_floats, [field](CKRTRecord *r) {
            const double v = r->asFloat(field);
            return v == v ? v : -std::numeric_limits<double>::infinity();
        });
        break;
    }
    case rdtString: {
        m_cache = ckText;
        // Sorted apart from sortByValue because texts follow groupCompareTexts and the field's
        // case rule, not the less-than of QString. findValue compares with the same function and
        // the same rule.
        std::vector<std::pair<QString, CKRTRecord *>> pairs;
        pairs.reserve(size_t(n));
        for (CKRTRecord *r : m_sortedRecords)
            pairs.emplace_back(r->asString(field), r);
        const bool caseSensitive = field->caseSensitive();
        std::stable_sort(pairs.begin(), pairs.end(), [caseSensitive](const auto &a, const auto &b) {
            return groupCompareTexts(a.first, b.first, caseSensitive) < 0;
        });
        m_texts.resize(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            m_texts[i] = pairs[i].first;
            m_sortedRecords[i] = pairs[i].second;
        }
        break;
    }
    default:
        m_cache = ckNone;
        // No values are cached for these types, so the order and the later searches go through the
        // records themselves.
        krtMergeSort(m_sortedRecords, [this](CKRTRecord *a, CKRTRecord *b) { return compare(a, b); });
        break;
    }
}

// Each public lookup calls this first, so adding many records in a row costs one new sort at the
// next lookup, not one per record.
void CKRTGroupIndexFile::refresh()
{
    if (m_builtAt != m_group->revision())
        build();
}

int CKRTGroupIndexFile::recordCount()
{
    refresh();
    return int(m_sortedRecords.size());
}

// The index counts in sorted order, not in the group's. A position from an earlier find holds only
// while the group stays unchanged, as a rebuild may move the records.
CKRTRecord *CKRTGroupIndexFile::recordAt(int index)
{
    refresh();
    if (index < 0 || size_t(index) >= m_sortedRecords.size())
        throw std::out_of_range("index file record out of range");
    return m_sortedRecords[size_t(index)];
}

int CKRTGroupIndexFile::compare(CKRTRecord *a, CKRTRecord *b) { return compareRecordValues(a, b, m_fieldSchema); }

int CKRTGroupIndexFile::compareWithKey(CKRTRecord *record, const QVariant &key)
{
    return compareRecordWithKey(record, key, m_fieldSchema);
}

// Looks for the key by halving; atVsKey(i) tells how record i stands to it. Mode 0 gives the first
// match and mode 1 the last; other modes give whichever match was hit. With 10, 20, 20, 30 and key
// 20, mode 0 gives position 1 and mode 1 gives 2. The caller must have refreshed the list.
template <class KeyCompare> bool CKRTGroupIndexFile::search(KeyCompare atVsKey, int mode, int &position)
{
    const int n = int(m_sortedRecords.size());
    if (n == 0) {
        position = 0;
        return false;
    }
    int low = 0, high = n - 1, mid = 0, last = 0;
    while (low <= high) {
        mid = (low + high) / 2;
        last = atVsKey(mid);
        if (last < 0)
            low = mid + 1;
        else if (last > 0)
            high = mid - 1;
        else
            break;
    }
    // The halving stops at one of possibly several equal records, so the edge of the run is
    // reached by single steps, which take time in proportion to the run's length.
    if (last == 0) {
        if (mode == 0)
            while (mid > 0 && atVsKey(mid - 1) == 0)
                --mid;
        else if (mode == 1)
            while (mid < n - 1 && atVsKey(mid + 1) == 0)
                ++mid;
        position = mid;
        return true;
    }
    // On a miss the last probe stands right beside the gap. Mode 0 moves to the last record below
    // the key, mode 1 to the first above it: in 10, 20, 20, 30 key 25 gives 2 and 3. The position
    // can therefore be -1 for a key below all records in mode 0, or n for a key above them in mode
    // 1.
    if (mode == 0 && last > 0)
        --mid;
    else if (mode == 1 && last < 0)
        ++mid;
    position = mid;
    return false;
}

bool CKRTGroupIndexFile::findInteger(int32_t key, int mode, int &position)
{
    refresh();
    if (m_cache == ckInt32)
        return search([this, key](int i) { return groupThreeWay(m_ints[size_t(i)], int64_t(key)); }, mode, position);
    CKRTFieldSchema *field = m_fieldSchema;
    return search([this, field, key](int i) { return groupThreeWay(m_sortedRecords[size_t(i)]->asInteger(field), key); },
                  mode, position);
}

int CKRTGroupIndexFile::indexOfInteger(int32_t key, int mode)
{
    // The neighbouring position that a miss leaves behind is dropped here; callers that need it
    // use findInteger.
    int position = 0;
    return findInteger(key, mode, position) ? position : -1;
}

bool CKRTGroupIndexFile::findValue(const QVariant &key, int mode, int &position)
{
    refresh();
    // Returns before the key is converted, so with no records the key's content does not matter.
    if (m_sortedRecords.empty()) {
        position = 0;
        return false;
    }
    // The key is converted once, as compareRecordWithKey converts it for every record.
    switch (m_cache) {
    case ckInt32: {
        const int64_t k = int32_t(strToInt(key.toString()));
        return search([this, k](int i) { return groupThreeWay(m_ints[size_t(i)], k); }, mode, position);
    }
    case ckInt64: {
        const int64_t k = strToInt64(key.toString(), 10);
        return search([this, k](int i) { return groupThreeWay(m_ints[size_t(i)], k); }, mode, position);
    }
    case ckUInt64: {
        const uint64_t k = strToUInt64(key.toString());
        return search([this, k](int i) { return groupThreeWay(m_uints[size_t(i)], k); }, mode, position);
    }
    case ckFloat: {
        // Both floats and dates are cached as ckFloat, so the field's type has to decide how the
        // key is read.
        const double k = m_fieldSchema->dataType() == rdtDateTime ? dateTimeToDouble(key.toDateTime())
                                                                  : strToFloat(key.toString());
        return search([this, k](int i) { return int(compareValue(m_floats[size_t(i)], k, kGroupFloatTolerance)); }, mode,
                      position);
    }
    case ckText: {
        const QString k = key.toString();
        const bool caseSensitive = m_fieldSchema->caseSensitive();
        return search([this, &k, caseSensitive](int i) { return groupCompareTexts(m_texts[size_t(i)], k, caseSensitive); },
                      mode, position);
    }
    default:
        return search([this, &key](int i) { return compareWithKey(m_sortedRecords[size_t(i)], key); }, mode,
                      position);
    }
}

int CKRTGroupIndexFile::indexOfValue(const QVariant &key, int mode)
{
    int position = 0;
    return findValue(key, mode, position) ? position : -1;
}

CKRTGroup::CKRTGroup(CKRTTable *table, KRTDataType dataType) : m_dataType(dataType), m_table(table) {}

CKRTGroup::~CKRTGroup()
{
    // Index files point back at this group, so they go first, while it is still whole.
    m_indexFiles.clear();
    if (m_value)
        m_value->Release();
}

HRESULT CKRTGroup::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTGroup) {
        *out = static_cast<IKRTGroup *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKRTGroup::recordCount() { return int32_t(m_records.size()); }

// Lends the record without adding a reference, unlike records(), and throws for an index outside
// the group.
CKRTRecord *CKRTGroup::recordAt(int index)
{
    if (index < 0 || index >= recordCount())
        throw std::out_of_range("group record out of range");
    return m_records[size_t(index)];
}

IKRTRecord *CKRTGroup::records(int32_t index)
{
    CKRTRecord *record = recordAt(index);
    record->AddRef();
    return record;
}

IKRTTable *CKRTGroup::table()
{
    if (m_table)
        m_table->AddRef();
    return m_table;
}

// A linear search by object identity, not by value. A record added twice gives its first position;
// null or a record of another class gives -1.
int32_t CKRTGroup::indexOf(IKRTRecord *record)
{
    CKRTRecord *r = groupRecordOf(record);
    if (!r)
        return -1;
    const auto it = std::find(m_records.begin(), m_records.end(), r);
    return it == m_records.end() ? -1 : int32_t(it - m_records.begin());
}

void CKRTGroup::addRecord(IKRTRecord *record)
{
    // Null and records of another class are passed over silently.
    if (CKRTRecord *r = groupRecordOf(record))
        addRecordObj(r);
}

void CKRTGroup::addRecordObj(CKRTRecord *record)
{
    // No check for duplicates is made and no AddRef is called, so the record has to be kept alive
    // elsewhere.
    m_records.push_back(record);
    // Makes the group's index files sort again at their next use; without it they would go on
    // answering from the old list.
    ++m_revision;
}

// Returns the records found in both groups, with a reference for the caller. A record this group
// holds twice stays twice: A, B, A crossed with A gives A, A. A null other group counts as empty.
IKRTGroup *CKRTGroup::cross(IKRTGroup *other)
{
    // A hash of the other group's records instead of a search per record; the result keeps
    // this group's order.
    QSet<CKRTRecord *> inOther;
    if (other) {
        const int n = other->recordCount();
        inOther.reserve(n);
        if (auto *group = dynamic_cast<CKRTGroup *>(other)) {
            for (int i = 0; i < n; ++i)
                inOther.insert(group->recordAt(i));
        } else {
            for (int i = 0; i < n; ++i) {
                // records() hands over a reference, which is released below; the set needs nothing
                // but the address for comparing.
                IKRTRecord *record = other->records(i);
                inOther.insert(groupRecordOf(record));
                if (record)
                    record->Release();
            }
        }
    }
    auto *result = new CKRTGroup(m_table, rdtDefault);
    for (CKRTRecord *r : m_records)
        if (inOther.contains(r))
            result->addRecordObj(r);
    if (result->recordCount() > 0) {
        result->AddRef();
        return result;
    }
    // No reference to the empty result was taken or given out, so it is deleted directly. The
    // caller gets the null group for this table's name and this group's data type instead, or null
    // when there is no table.
    delete result;
    if (!m_table)
        return nullptr;
    CKRTGroup *null = CKRTDBHelp::instance().nullGroup(m_table->name(), m_dataType);
    if (null)
        null->AddRef();
    return null;
}

void CKRTGroup::buildIndexFiles()
{
    if (!m_table)
        return;
    CKRTDataSource *source = m_table->requireDataSource();
    for (const QString &name : m_table->indexedFieldNames()) {
        // A name the source does not have gets no index file; its searches scan instead.
        CKRTFieldSchema *field = source->fieldSchemasByNameObj(name);
        // Skipping fields that already have a file makes repeated calls harmless and leaves
        // earlier files in place.
        if (!field || findIndexFile(field))
            continue;
        m_indexFiles.push_back(std::make_unique<CKRTGroupIndexFile>(this, field));
    }
}

// Fields are matched by the identity of the schema object, not by name; null means that no file
// was built for it.
CKRTGroupIndexFile *CKRTGroup::findIndexFile(CKRTFieldSchema *fieldSchema) const
{
    for (const auto &file : m_indexFiles)
        if (file->fieldSchema() == fieldSchema)
            return file.get();
    return nullptr;
}

void CKRTGroup::setValue(CKRTDataWithRecord *value)
{
    // The new value gains its reference before the old one loses its own: if both are the same
    // object, releasing first could destroy it. Passing null clears the value.
    if (value)
        value->AddRef();
    if (m_value)
        m_value->Release();
    m_value = value;
}

// Without a value these readers answer with false, zero or an empty result, so valueIsNull is what
// tells a missing value from a real zero.
bool CKRTGroup::valueAsBoolean() { return m_value && m_value->valueAsBoolean(); }
double CKRTGroup::valueAsDateTime() { return m_value ? m_value->valueAsDateTime() : 0.0; }
double CKRTGroup::valueAsFloat() { return m_value ? m_value->valueAsFloat() : 0.0; }
int32_t CKRTGroup::valueAsInteger() { return m_value ? m_value->valueAsInteger() : 0; }
QString CKRTGroup::valueAsString() { return m_value ? m_value->valueAsString() : QString(); }
QVariant CKRTGroup::valueAsVariant() { return m_value ? m_value->valueAsVariant() : QVariant(); }
int64_t CKRTGroup::valueAsInt64() { return m_value ? m_value->valueAsInt64() : 0; }
uint64_t CKRTGroup::valueAsUInt64() { return m_value ? m_value->valueAsUInt64() : 0; }
GUID CKRTGroup::valueAsGUID() { return m_value ? m_value->valueAsGUID() : GUID{}; }
bool CKRTGroup::valueIsAssigned() { return m_value && m_value->valueIsAssigned(); }
bool CKRTGroup::valueIsNull() { return !m_value || m_value->valueIsNull(); }

// The table must not be null, as its data source is read at once. Records the source gains
// afterwards are not added by this code.
CKRTRootGroup::CKRTRootGroup(CKRTTable *table) : CKRTGroup(table, rdtDefault)
{
    CKRTDataSource *source = table->requireDataSource();
    const int n = source->recordCount();
    // The records go straight into m_records without a revision step, which is sound here because
    // no index file exists yet during construction.
    m_records.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_records.push_back(source->recordObjs(i));
}
