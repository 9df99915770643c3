/*
 * Orders records by sort keys or a caller's comparison, and works out the order in which records
 * can be deleted. parseSortFields turns a text into a key list whose entries pair a direction
 * string with a pointer that is either a field schema or a small pseudo-field constant, and the
 * functions that sort, check and search by keys read that form. sortRecordsByKeys tries extracted
 * keys first and falls back on the merge sort with a CKTBRecordsSorter as its comparison.
 * findSortedRecord needs records already sorted on the same keys. sortRecordsForDelete uses no
 * keys and makes repeated rounds over a shrinking list.
 */
#include "ktbrecordsorter.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordkeys.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <algorithm>

namespace {
// Reduces a comparison result of any size to -1, 0 or 1, which the negation for descending keys
// and the cast to CompareResult rely on.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

bool isNullVariant(const QVariant &v) { return !v.isValid() || v.isNull(); }

// One merge pass of width over src into dst.
void mergePass(CKTBRecord **src, CKTBRecord **dst, int n, int width, CSortCompareEvent *comparer, bool ascending)
{
    // Only a strict result takes the right element, so ties go to the left run in both directions
    // and equal records keep their order.
    const CompareResult takeRight = ascending ? crGreater : crLess;
    for (int low = 0; low < n; low += 2 * width) {
        // Both ends are capped at n, so a short or absent right run is copied over as it stands.
        // With n = 5 and width = 2 the second round has low = 4, mid = 5 and high = 5, and the
        // last record has nothing to be compared with.
        const int mid = std::min(low + width, n), high = std::min(low + 2 * width, n);
        int i = low, j = mid, k = low;
        while (i < mid && j < high)
            dst[k++] = comparer->compare(src[i], src[j]) == takeRight ? src[j++] : src[i++];
        while (i < mid)
            dst[k++] = src[i++];
        while (j < high)
            dst[k++] = src[j++];
    }
}

void clearDeleteMarks(CKTBRecordObjectList *records)
{
    // Clears the lowest bit alone, the one that says a record was gathered, so a mark of 3 becomes
    // 2.
    for (CKTBRecord *r : *records)
        if (r)
            r->setDeleteMark(r->deleteMark() & ~1u);
}
} // namespace

// Both constructors borrow their argument: no reference is taken on the handler and the key list
// is not copied, so either must outlive the sorter.
CKTBRecordsSorter::CKTBRecordsSorter(IKTBCompareRecordEvent *handler) : m_handler(handler), m_keys(nullptr) {}

CKTBRecordsSorter::CKTBRecordsSorter(const KStringObjectList *sortKeys) : m_handler(nullptr), m_keys(sortKeys) {}

CKTBRecordsSorter::~CKTBRecordsSorter() = default;

// A handler takes precedence over keys. Otherwise the keys are tried in order and the first that
// differs decides; with no keys every pair is equal and a stable sort changes nothing.
int CKTBRecordsSorter::compare(CKTBRecord *a, CKTBRecord *b)
{
    if (m_handler)
        return sign(m_handler->compare(a, b));
    if (!m_keys)
        return 0;
    const int n = m_keys->count();
    for (int i = 0; i < n; ++i) {
        // The pointer is looked at as a number first, because the pseudo fields are the values 1
        // and 2 stored in the pointer's place and must not be dereferenced.
        const quintptr key = reinterpret_cast<quintptr>(m_keys->object(i));
        int c;
        if (key == kSortKeyTag) {
            const int32_t x = a->tag(), y = b->tag();
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else if (key == kSortKeyLevel) {
            const int32_t x = a->level(QString()), y = b->level(QString());
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            auto *fs = reinterpret_cast<CKTBFieldSchema *>(key);
            c = sign(a->compareFields(fs, b, fs));
        }
        // The direction applies to the deciding key alone. With keys "T" and "F", records (1, 5)
        // and (1, 9) tie on the first, give -1 on the second, and the result is 1, so the 9 sorts
        // first.
        if (c != 0)
            return m_keys->string(i) == QLatin1String("F") ? -c : c;
    }
    return 0;
}

// The arguments must have been CKTBRecord pointers when they became void pointers, as in
// mergePass; an interface pointer to the same record might not convert back correctly.
CompareResult CKTBRecordsSorter::compare(void *a, void *b)
{
    return static_cast<CompareResult>(compare(static_cast<CKTBRecord *>(a), static_cast<CKTBRecord *>(b)));
}

void parseSortFields(const QString &text, CKTBTable *table, KStringObjectList &target)
{
    if (text.trimmed().isEmpty())
        ktbError(getKTBi18nStr(KTBSortMsg::SortFieldNull), KTBSortCode::SortFieldNull);
    QStringList pieces = text.split(QLatin1Char(';'));
    // One trailing separator is allowed: "A;B;" gives two keys. An empty piece elsewhere, as in
    // "A;;B", finds no field and raises.
    if (pieces.last().trimmed().isEmpty())
        pieces.removeLast();
    CKTBTableSchema *schema = table ? table->schema() : nullptr;
    CKTBFieldSchemas *fields = schema ? schema->fieldSchemaList() : nullptr;
    std::vector<std::pair<bool, void *>> keys;
    keys.reserve(static_cast<size_t>(pieces.size()));
    for (QString piece : pieces) {
        piece = piece.trimmed();
        const bool ascending = parseSortDirection(piece);
        void *key;
        if (piece.compare(QLatin1String("@Tag"), Qt::CaseInsensitive) == 0) {
            key = reinterpret_cast<void *>(kSortKeyTag);
        } else if (piece.compare(QLatin1String("@Level"), Qt::CaseInsensitive) == 0) {
            key = reinterpret_cast<void *>(kSortKeyLevel);
        } else {
            // Without a table there are no fields to look in, so only the pseudo fields can be
            // named.
            CKTBFieldSchema *fs = piece.isEmpty() || !fields ? nullptr : fields->findField(piece);
            if (!fs)
                ktbErrorFmt(getKTBi18nStr(KTBSortMsg::SortFieldInvalid), piece, KTBSortCode::SortFieldInvalid);
            const KTBDataCategory category = dataTypeCategory(static_cast<KTBDataType>(fs->dataType()));
            if (category == dcBlob || category == dcTable)
                ktbErrorFmt(getKTBi18nStr(KTBSortMsg::SortFieldBlob), piece, KTBSortCode::SortFieldBlob);
            key = fs;
        }
        keys.emplace_back(ascending, key);
    }
    // The target is touched only after every piece has been accepted, which is why a failure
    // leaves its old keys in place.
    target.clear();
    for (const auto &k : keys)
        target.addObject(k.first ? QStringLiteral("T") : QStringLiteral("F"), k.second);
}

void mergeSortRecords(CKTBRecord **records, int count, CSortCompareEvent *comparer, bool ascending)
{
    if (count < 2)
        return;
    std::vector<CKTBRecord *> temp(static_cast<size_t>(count));
    // Each round makes two passes, into temp and back, so the result always ends in records. With
    // count = 2 the first pass sorts the pair into temp, and the second, at width 2, has no right
    // run and copies it back.
    for (int width = 1; width < count;) {
        // A comparison that throws in this pass has written only to temp, so records is still
        // whole and needs no repair.
        mergePass(records, temp.data(), count, width, comparer, ascending);
        width *= 2;
        try {
            mergePass(temp.data(), records, count, width, comparer, ascending);
        } catch (...) {
            // The pass was overwriting the vector: put every record back from its source.
            std::copy(temp.begin(), temp.end(), records);
            throw;
        }
        width *= 2;
    }
}

void sortRecordsByHandler(CKTBRecord **records, int count, IKTBCompareRecordEvent *handler)
{
    CKTBRecordsSorter sorter(handler);
    mergeSortRecords(records, count, &sorter, true);
}

// Appends to both vectors while it goes, so after a false result they may hold the first few keys
// and must not be used.
bool keyFieldsOf(const KStringObjectList &sortKeys, std::vector<CKTBFieldSchema *> &fields, std::vector<bool> &descending)
{
    const int n = sortKeys.count();
    for (int i = 0; i < n; ++i) {
        const quintptr key = reinterpret_cast<quintptr>(sortKeys.object(i));
        if (key == kSortKeyTag || key == kSortKeyLevel)
            return false;
        auto *fs = reinterpret_cast<CKTBFieldSchema *>(key);
        if (!KTBRecordKeys::supports(fs))
            return false;
        fields.push_back(fs);
        descending.push_back(sortKeys.string(i) == QLatin1String("F"));
    }
    return !fields.empty();
}

namespace {
// Reads each record's keys once and sorts those; false when some key has no extracted form.
bool sortOnExtractedKeys(CKTBRecord **records, int count, const KStringObjectList &sortKeys)
{
    std::vector<CKTBFieldSchema *> fields;
    std::vector<bool> descending;
    if (!keyFieldsOf(sortKeys, fields, descending))
        return false;
    KTBRecordKeys keys(fields, descending);
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
        if (!keys.append(records[i]))
            return false;
    const std::vector<int> order = sortedKeyRows(keys);
    std::vector<CKTBRecord *> sorted(static_cast<size_t>(count));
    // Each entry of order is the old row for that position: an order of 2, 0, 1 puts the third
    // record first. The records go through a second vector because rows still to be read would
    // otherwise be overwritten.
    for (int i = 0; i < count; ++i)
        sorted[static_cast<size_t>(i)] = records[order[static_cast<size_t>(i)]];
    std::copy(sorted.begin(), sorted.end(), records);
    return true;
}
} // namespace

void sortRecordsByKeys(CKTBRecord **records, int count, const KStringObjectList &sortKeys)
{
    // The extracted-key attempt writes to records only at its end, so when it returns false the
    // merge sort starts from the untouched order.
    if (count < 2 || sortOnExtractedKeys(records, count, sortKeys))
        return;
    CKTBRecordsSorter sorter(&sortKeys);
    mergeSortRecords(records, count, &sorter, true);
}

// A single value is checked against each key in turn. A list shorter than the keys leaves the
// remaining keys unchecked, and surplus items are ignored.
void checkSortKeyValues(const KStringObjectList &sortKeys, const QVariant &values)
{
    const bool isList = values.type() == QVariant::List;
    const QVariantList list = isList ? values.toList() : QVariantList();
    const int n = sortKeys.count();
    for (int i = 0; i < n; ++i) {
        if (isList && i >= list.size())
            break;
        const QVariant &value = isList ? list.at(i) : values;
        if (isNullVariant(value))
            continue;
        const int t = static_cast<int>(value.type());
        const bool integral = t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::QChar
                              || t == QMetaType::Char;
        const bool wide = integral || t == QMetaType::LongLong || t == QMetaType::ULongLong;
        const quintptr key = reinterpret_cast<quintptr>(sortKeys.object(i));
        bool fits;
        if (key == kSortKeyTag || key == kSortKeyLevel) {
            fits = wide;
        } else {
            auto *fs = reinterpret_cast<CKTBFieldSchema *>(key);
            switch (dataTypeCategory(static_cast<KTBDataType>(fs->dataType()))) {
            case dcInteger:
                // Judged by the variant's type and not its size: a 64-bit 5 is refused here,
                // though the tag, level and 64-bit fields accept it.
                fits = integral;
                break;
            case dcFloat:
            case dcDateTime:
                fits = wide || t == QMetaType::Double || t == QMetaType::QDate || t == QMetaType::QTime
                       || t == QMetaType::QDateTime;
                break;
            case dcText:
                fits = t == QMetaType::QString;
                break;
            case dcBoolean:
                fits = t == QMetaType::Bool;
                break;
            case dcInt64:
                fits = wide;
                break;
            case dcBlob:
                fits = t == QMetaType::QByteArray;
                break;
            case dcGUID:
                fits = t == QMetaType::QUuid;
                break;
            default:
                fits = false;
                break;
            }
        }
        if (!fits)
            ktbError(getKTBi18nStr(KTBMsg::DataTypeMismatch), KTBCode::DataTypeMismatch);
    }
}

int32_t compareRecordToKeyValues(const KStringObjectList &keys, CKTBRecord *record, const QVariant &values)
{
    const bool list = values.userType() == QMetaType::QVariantList;
    const QVariantList items = list ? values.toList() : QVariantList();
    for (int i = 0; i < keys.count(); ++i) {
        // Keys beyond the end of the list are compared with an invalid variant, which reads as 0
        // for the tag and the level.
        const QVariant value = list ? (i < items.count() ? items[i] : QVariant()) : values;
        const quintptr key = reinterpret_cast<quintptr>(keys.object(i));
        int result;
        if (key == kSortKeyTag) {
            // Compared in 64 bits so that a large search value is not cut down: 4294967296 would
            // become 0 in 32 bits and match a tag of 0.
            const int64_t a = record->tag(), b = value.toLongLong();
            result = a < b ? -1 : (a > b ? 1 : 0);
        } else if (key == kSortKeyLevel) {
            const int32_t a = record->level(QString()), b = value.toInt();
            result = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            result = record->compareVariant(static_cast<CKTBFieldSchema *>(keys.object(i)), value);
            result = result < 0 ? -1 : (result > 0 ? 1 : 0);
        }
        if (keys.string(i) == QLatin1String("F"))
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

bool findSortedRecord(const CKTBRecordObjectList &records, const KStringObjectList &sortKeys,
                      const QVariant &values, int32_t mode, int32_t &index)
{
    const int32_t count = records.count();
    int32_t lo = 0, hi = count - 1, probe = 0, last = 0;
    while (lo <= hi) {
        probe = (lo + hi) / 2;
        last = compareRecordToKeyValues(sortKeys, records[probe], values);
        // An equal record may be one of several, so modes 0 and 1 walk to the first or last of the
        // run; any other mode keeps the one hit.
        if (last == 0) {
            if (mode == 0)
                while (probe > 0 && compareRecordToKeyValues(sortKeys, records[probe - 1], values) == 0)
                    --probe;
            else if (mode == 1)
                while (probe < count - 1 && compareRecordToKeyValues(sortKeys, records[probe + 1], values) == 0)
                    ++probe;
            index = probe;
            return true;
        }
        if (last < 0)
            lo = probe + 1;
        else
            hi = probe - 1;
    }
    // On a miss mode 0 gives the last record before the values and mode 1 the first after them.
    // For keys 10, 20, 30 and the value 25 that is 1 and 2; for 5 it is -1 and 0, for 35 it is 2
    // and 3. An empty list gives 0.
    if (mode == 0 && last > 0)
        --probe;
    else if (mode == 1 && last < 0)
        ++probe;
    index = probe;
    return false;
}

bool recordsEqualOnFields(CKTBRecord *a, CKTBRecord *b, const std::vector<CKTBFieldSchema *> &fields)
{
    for (CKTBFieldSchema *fs : fields)
        if (a->compareFields(fs, b, fs) != 0)
            return false;
    return true;
}

// Goes over the list in rounds, taking each record that can go now and retrying the rest. If A can
// only go after B, one round may refuse A and take B, and the next takes A.
CKTBRecordObjectList *sortRecordsForDelete(CKTBRecordObjectList *records, const KTBDeleteGatherer &gather)
{
    auto *result = new CKTBRecordObjectList(true);
    CKTBRecordObjectList scratch(true);
    QString errorText;
    bool hasError = false;
    CKTBRecord *errorRecord = nullptr;
    try {
        while (records->count() > 0) {
            const int before = records->count();
            // Walking from the end keeps the indexes still to be visited valid when a record is
            // removed.
            for (int i = records->count() - 1; i >= 0; --i) {
                CKTBRecord *record = (*records)[i];
                // A marked record was already gathered along with another one, so it only leaves
                // the list and is not added to the result twice.
                if (record->deleteMark() & 1u) {
                    records->Delete(i);
                    continue;
                }
                try {
                    // Gathering goes through scratch so that a record refused halfway adds nothing
                    // to the result.
                    gather(record, scratch);
                    for (CKTBRecord *r : scratch)
                        result->append(r);
                    scratch.clear();
                    records->Delete(i);
                } catch (const KTBException &e) {
                    errorText = e.message();
                    errorRecord = record;
                    hasError = true;
                    scratch.clear();
                } catch (...) {
                    scratch.clear();
                }
            }
            // Another round is worthwhile only if this one removed something, which also
            // guarantees that the loop ends.
            if (records->count() < before)
                continue;
            if (hasError)
                throw KTBRuleException(errorText, static_cast<IKTBRecord *>(errorRecord), KTBSortCode::RecordCannotBeDeleted);
            CKTBRecord *first = (*records)[0];
            const QString tableName = first->ownerTable() ? first->ownerTable()->name() : QString();
            // The table name fills the first placeholder and "%s" is put back for the second,
            // which the next call fills with the ID.
            QString message = format(getKTBi18nStr(KTBSortMsg::RecordCannotBeDeleted), tableName, QStringLiteral("%s"));
            message = format(message, first->idValue().toString(), QStringLiteral("%s"));
            ktbRecordError(message, first, KTBSortCode::RecordCannotBeDeleted);
        }
    } catch (...) {
        // The marks serve only this call, so they are cleared on failure as well as on success,
        // before the list lets go of its records.
        clearDeleteMarks(result);
        delete result;
        throw;
    }
    clearDeleteMarks(result);
    return result;
}

CKTBRecordObjectList *sortRecordsForDelete(CKTBRecordObjectList *records)
{
    return sortRecordsForDelete(records, [](CKTBRecord *record, CKTBRecordObjectList &gathered) {
        record->collectForDeletion(&gathered);
    });
}
