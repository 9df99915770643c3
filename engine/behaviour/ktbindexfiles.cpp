/*
 * Keeps a red-black tree of records for each indexed field of a table, so that a value can be
 * found, or the nearest one above or below it, without a scan. A tree node stands for one key and
 * holds the records with that key in record-number order; cursors walk the nodes and the records
 * inside them. The set builds its trees at once or, when deferred, on first need under a lock.
 * Field values and record numbers are read live through a CKTBIndexSource, so a record has to be
 * taken out before its value or number changes and put back afterwards. Cursors are registered
 * with their index, which resets them before it frees the nodes they stand on.
 */
#include "ktbindexfiles.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordlist.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr const char *IndexFileExists = "Index file to which Table[%s] field[%s] corresponds has existed";
constexpr const char *NoCursor = "Current cursor of index file is null; this operation is disabled";
constexpr const char *RecordNotInIndex = "Current report does not exist in index file";
enum : int { IndexFileExistsCode = 9001, NoCursorCode = 9003, RecordNotInIndexCode = 9004 };

// Uses only the less-than operator and never subtracts, so extreme values cannot overflow. Two
// values of which neither is less count as equal, which a NaN would do with every number.
template <class T> int sign3(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Brings the result down to -1, 0 or 1, the form the other comparisons here return.
int compareGUIDKeys(const GUID &a, const GUID &b)
{
    const int c = compareGUID(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

[[noreturn]] void raiseTypeMismatch()
{
    ktbError(getKTBi18nStr(KTBMsg::DataTypeMismatch), KTBCode::DataTypeMismatch);
}

// Bool is left out on purpose: the callers that accept a Bool test for it themselves.
bool isIntegerVariant(const QVariant &v)
{
    // The cast to int lets the switch use QMetaType ids such as Short and Long, which QVariant's
    // own type enum does not name.
    switch (static_cast<int>(v.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A number, date or time variant as a day-number or plain double.
bool variantToDouble(const QVariant &v, double &out)
{
    switch (static_cast<int>(v.type())) {
    case QMetaType::QDateTime:
        out = dateTimeToDouble(v.toDateTime());
        return true;
    case QMetaType::QDate:
        out = dateToDays(v.toDate());
        return true;
    case QMetaType::QTime:
        out = timeToDouble(v.toTime());
        return true;
    // These would turn into a number or fail by rules of their own, so they are refused and the
    // caller raises a type mismatch.
    case QMetaType::Bool:
    case QMetaType::QByteArray:
    case QMetaType::QUuid:
        return false;
    default: {
        bool ok = false;
        out = v.toDouble(&ok);
        // NaN is refused because sign3 would rank it equal to whichever key it met first.
        return ok && !std::isnan(out);
    }
    }
}

// The table's indexes read its schema and its records.
class CKTBTableIndexSource : public CKTBIndexSource {
public:
    explicit CKTBTableIndexSource(CKTBTable *table) : m_table(table) {}

    QString tableName() override { return m_table->name(); }
    int32_t fieldCount() override
    {
        CKTBTableSchema *schema = m_table->schema();
        // Without a schema there are no fields, so the build loops do not run and field() is not
        // reached with a null schema.
        return schema ? schema->fieldCount() : 0;
    }
    KTBIndexFieldInfo fieldInfo(int32_t fieldIndex) override
    {
        CKTBFieldSchema *fs = field(fieldIndex);
        KTBIndexFieldInfo info;
        info.name = fs->fieldName();
        info.dataType = fs->dataType();
        info.category = dataTypeCategory(static_cast<KTBDataType>(info.dataType));
        info.caseSensitive = fs->caseSensitive();
        info.indexed = fs->isIndexField();
        return info;
    }
    int32_t fieldIndexOf(const QString &fieldName) override
    {
        CKTBTableSchema *schema = m_table->schema();
        // -1 stands for an unknown name; CKTBIndexFiles::find turns it into null by its range
        // check.
        if (!schema || !schema->fieldSchemaList())
            return -1;
        return schema->fieldSchemaList()->indexOf(fieldName);
    }
    IKTBFieldSchema *fieldSchema(int32_t fieldIndex) override { return field(fieldIndex); }
    int32_t recordCount() override { return m_table->recordCount(); }
    CKTBRecord *recordAt(int32_t index) override { return m_table->recordAt(index); }
    int32_t recNo(CKTBRecord *record) override { return record->recNo(); }
    bool ownsRecord(CKTBRecord *record) override { return record && record->ownerTable() == m_table; }
    IKTBRecord *recordInterface(CKTBRecord *record) override
    {
        IKTBRecord *intf = record;
        // The reference taken here belongs to the caller.
        intf->AddRef();
        return intf;
    }
    // Unchecked downcast: the interface must come from the engine's own record class.
    CKTBRecord *recordObject(IKTBRecord *record) override { return static_cast<CKTBRecord *>(record); }
    bool isNull(CKTBRecord *record, int32_t fieldIndex) override { return record->isFieldNull(field(fieldIndex)); }
    int32_t asInteger(CKTBRecord *record, int32_t fieldIndex) override
    {
        return record->fieldAsInteger(field(fieldIndex));
    }
    QString asString(CKTBRecord *record, int32_t fieldIndex) override
    {
        return record->fieldAsString(field(fieldIndex));
    }

    // Ranks two records by one field: null equals null and comes before every value. The
    // comparison uses the field's own type, so large 64-bit numbers are not squeezed through a
    // double.
    int compareRecords(CKTBRecord *a, CKTBRecord *b, int32_t fieldIndex) override
    {
        CKTBFieldSchema *fs = field(fieldIndex);
        const bool an = a->isFieldNull(fs), bn = b->isFieldNull(fs);
        if (an || bn)
            return an == bn ? 0 : (an ? -1 : 1);
        switch (dataTypeCategory(static_cast<KTBDataType>(fs->dataType()))) {
        case dcBoolean:
            return sign3(a->fieldAsBoolean(fs), b->fieldAsBoolean(fs));
        case dcInt64:
            // Unsigned fields need their own branch: read as signed, values from 2^63 upwards
            // would sort below zero.
            if (fs->dataType() == dtUInt64)
                return sign3(a->fieldAsUInt64(fs), b->fieldAsUInt64(fs));
            return sign3(a->fieldAsInt64(fs), b->fieldAsInt64(fs));
        case dcGUID:
            return compareGUIDKeys(a->fieldAsGUID(fs), b->fieldAsGUID(fs));
        case dcInteger:
            return sign3(a->fieldAsInteger(fs), b->fieldAsInteger(fs));
        case dcText:
            return a->compareFields(fs, b, fs);
        default:
            return sign3(a->fieldAsFloat(fs), b->fieldAsFloat(fs));
        }
    }

    // Ranks the record against the value, the opposite way round to compareKeyToNode, which
    // negates the result.
    int compareValue(CKTBRecord *record, int32_t fieldIndex, const QVariant &value) override
    {
        CKTBFieldSchema *fs = field(fieldIndex);
        if (record->isFieldNull(fs))
            return -1; // the value is never null here
        switch (dataTypeCategory(static_cast<KTBDataType>(fs->dataType()))) {
        case dcBoolean:
            // Integers are accepted for a boolean field, with zero as false and anything else as
            // true.
            if (value.type() != QVariant::Bool && !isIntegerVariant(value))
                raiseTypeMismatch();
            return sign3(record->fieldAsBoolean(fs), value.toBool());
        case dcInt64: {
            if (fs->dataType() == dtUInt64) {
                const uint64_t own = record->fieldAsUInt64(fs);
                if (isIntegerVariant(value)) {
                    // A negative value lies below every unsigned key. Without this test, -1 would
                    // become 18446744073709551615 and a record holding 5 would sort below it
                    // instead of above.
                    if (value.type() != QVariant::ULongLong && value.toLongLong() < 0)
                        return 1;
                    return sign3<uint64_t>(own, value.toULongLong());
                }
                double d;
                if (!variantToDouble(value, d))
                    raiseTypeMismatch();
                // A double holds whole numbers exactly only up to 2^53, so both sides are widened
                // to long double, which is more exact where the platform makes it wider.
                return sign3(static_cast<long double>(own), static_cast<long double>(d));
            }
            const int64_t own = record->fieldAsInt64(fs);
            if (isIntegerVariant(value)) {
                // An unsigned value above the signed maximum would turn negative in toLongLong, so
                // the record is declared smaller before converting.
                if (value.type() == QVariant::ULongLong
                    && value.toULongLong() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    return -1;
                return sign3<int64_t>(own, value.toLongLong());
            }
            double d;
            if (!variantToDouble(value, d))
                raiseTypeMismatch();
            return sign3(static_cast<long double>(own), static_cast<long double>(d));
        }
        case dcGUID: {
            // A text is accepted too and converted to a GUID before comparing.
            if (value.type() != QVariant::Uuid && value.type() != QVariant::String)
                raiseTypeMismatch();
            const GUID g = variantToGUID(value);
            return compareGUIDKeys(record->fieldAsGUID(fs), g);
        }
        default: {
            double d;
            if (!variantToDouble(value, d))
                raiseTypeMismatch();
            return sign3(record->fieldAsFloat(fs), d);
        }
        }
    }

private:
    // Takes for granted that the table has a schema and that the index is one of its fields.
    CKTBFieldSchema *field(int32_t fieldIndex) { return m_table->schema()->fieldSchemaAt(fieldIndex); }
    CKTBTable *m_table;
};
} // namespace

KTBIndexFilesException::~KTBIndexFilesException() = default;
KTBIndexFileException::~KTBIndexFileException() = default;
CKTBIndexSource::~CKTBIndexSource() = default;

// ---- key-node data

CKTBIndexRecordNodeData::CKTBIndexRecordNodeData(CKTBRecord *record, bool nullKey)
    : m_nullKey(nullKey), m_one(record)
{
}

// m_many is null while a single record is held, and deleting null does nothing. The records
// themselves are not owned by the node.
CKTBIndexRecordNodeData::~CKTBIndexRecordNodeData() { delete m_many; }

// A single record is returned for whatever index is asked; range checks are left to the caller.
CKTBRecord *CKTBIndexRecordNodeData::records(int32_t index) const
{
    if (!m_multiple)
        return m_one;
    return m_many->at(static_cast<size_t>(index));
}

// Binary search by record number. On a miss, position is where the record would go: with numbers
// 2, 5, 9 and 6 wanted, the probes are 5 and then 9, and position becomes 2, in front of 9. A node
// holding a single record gives false and -1, so callers handle that form themselves.
bool CKTBIndexRecordNodeData::search(CKTBRecord *record, CKTBIndexSource *source, int32_t &position) const
{
    if (!m_multiple || m_many->empty()) {
        position = -1;
        return false;
    }
    const int32_t wanted = source->recNo(record);
    int32_t low = 0, high = static_cast<int32_t>(m_many->size()) - 1, probe = 0;
    while (low <= high) {
        probe = (low + high) / 2;
        const int32_t n = source->recNo((*m_many)[static_cast<size_t>(probe)]);
        if (n == wanted) {
            position = probe;
            return true;
        }
        if (n < wanted)
            low = probe + 1;
        else
            high = probe - 1;
    }
    // The last probe is a neighbour of the gap, so one more comparison tells whether the gap lies
    // before or after it.
    position = source->recNo((*m_many)[static_cast<size_t>(probe)]) < wanted ? probe + 1 : probe;
    return false;
}

// Most keys of a field may have one record, so a vector is made only when a second one arrives;
// from then on it is kept sorted by record number.
void CKTBIndexRecordNodeData::add(CKTBRecord *record, CKTBIndexSource *source)
{
    if (!m_multiple) {
        if (!m_one) {
            m_one = record;
            return;
        }
        if (m_one == record)
            return;
        // m_many starts with the record already held, so back() below has something to return.
        m_many = new std::vector<CKTBRecord *>{m_one};
        m_multiple = true;
        m_one = nullptr;
    }
    // Shortcut for records that arrive in rising order, as in a rebuild: they are appended without
    // a search.
    if (source->recNo(record) > source->recNo(m_many->back())) {
        m_many->push_back(record);
        return;
    }
    int32_t position = 0;
    if (search(record, source, position) && (*m_many)[static_cast<size_t>(position)] == record)
        return; // a record is held once
    m_many->insert(m_many->begin() + position, record);
}

bool CKTBIndexRecordNodeData::remove(CKTBRecord *record, CKTBIndexSource *source)
{
    // Taking out the single record leaves the node empty; CKTBIndexFile::removeRecord then sees a
    // count of 0 and frees the node.
    if (!m_multiple) {
        if (m_one != record)
            return false;
        m_one = nullptr;
        return true;
    }
    int32_t position = -1;
    if (!search(record, source, position) || (*m_many)[static_cast<size_t>(position)] != record) {
        // Record numbers out of step with the node: find the record itself.
        auto it = std::find(m_many->begin(), m_many->end(), record);
        if (it == m_many->end())
            return false;
        position = static_cast<int32_t>(it - m_many->begin());
    }
    m_many->erase(m_many->begin() + position);
    // Falls back to the single form at one record, so m_many holds at least two whenever it
    // exists.
    if (m_many->size() == 1) {
        m_one = m_many->front();
        delete m_many;
        m_many = nullptr;
        m_multiple = false;
    }
    return true;
}

// ---- cursor

CKTBIndexFileIterator::CKTBIndexFileIterator(CKTBIndexFile *indexFile) : m_indexFile(indexFile)
{
    // Registration lets the index reset this cursor when a node goes, and tell it when the index
    // itself goes.
    if (m_indexFile)
        m_indexFile->registerIterator(this);
}

CKTBIndexFileIterator::~CKTBIndexFileIterator()
{
    // indexGone has set the pointer to null if the index went first, so a cursor that outlives its
    // index does not touch it here.
    if (m_indexFile)
        m_indexFile->unregisterIterator(this);
}

HRESULT CKTBIndexFileIterator::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBIndexFileIterator) {
        *out = static_cast<IKTBIndexFileIterator *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBIndexFileIterator::raiseNoCursor()
{
    throw KTBIndexFileException(getKTBi18nStr(NoCursor), m_indexFile, NoCursorCode);
}

void CKTBIndexFileIterator::reset()
{
    m_node = nullptr;
    m_position = 0;
}

// Called after the node is unlinked but before it is freed; cursors on other nodes keep their
// place.
void CKTBIndexFileIterator::nodeRemoved(CKTBIndexTreeNode *node)
{
    if (m_node == node)
        reset();
}

// The pointer must be dropped as well as the position, or the cursor's destructor would unregister
// from an index that no longer exists.
void CKTBIndexFileIterator::indexGone()
{
    m_indexFile = nullptr;
    reset();
}

void CKTBIndexFileIterator::first()
{
    m_node = m_indexFile ? m_indexFile->firstNode() : nullptr;
    m_position = 0;
}

void CKTBIndexFileIterator::last()
{
    m_node = m_indexFile ? m_indexFile->lastNode() : nullptr;
    // The last record of the last node, so that prior() walks the whole index backwards from here.
    m_position = m_node ? m_node->data->count() - 1 : 0;
}

// Walks the records of one key first and then goes to the next key. Stepping past the last record
// leaves the cursor without a node, and a further call raises.
void CKTBIndexFileIterator::next()
{
    if (!m_node)
        raiseNoCursor();
    if (++m_position < m_node->data->count())
        return;
    m_position = 0;
    m_node = CKTBIndexFile::successor(m_node);
}

void CKTBIndexFileIterator::prior()
{
    if (!m_node)
        raiseNoCursor();
    // A position left beyond a node that lost records steps onto its last record.
    m_position = std::min(m_position, m_node->data->count()) - 1;
    if (m_position >= 0)
        return;
    m_node = CKTBIndexFile::predecessor(m_node);
    m_position = m_node ? m_node->data->count() - 1 : 0;
}

// The cursor takes over whatever the index returns, so a miss loses the old place; locateRecord
// keeps it on failure.
bool CKTBIndexFileIterator::locate(const QVariant &value, int32_t mode)
{
    if (!m_indexFile) {
        reset();
        return false;
    }
    const KTBIndexLocation at = m_indexFile->locate(value, mode);
    m_node = at.node;
    m_position = at.position;
    return at.found;
}

CKTBRecord *CKTBIndexFileIterator::currentRecord() const
{
    // The position can lie past the end after records were removed from the node; that reads as no
    // current record.
    if (!m_node || m_position < 0 || m_position >= m_node->data->count())
        return nullptr;
    return m_node->data->records(m_position);
}

IKTBRecord *CKTBIndexFileIterator::current()
{
    CKTBRecord *record = currentRecord();
    return record ? m_indexFile->source()->recordInterface(record) : nullptr;
}

bool CKTBIndexFileIterator::locateRecord(CKTBRecord *record)
{
    // The root is tested before the source is used: a detached index has neither, and the empty
    // tree leads to the exception below.
    if (m_indexFile && m_indexFile->root() && record) {
        CKTBIndexSource *source = m_indexFile->source();
        // A record of another table could carry an equal key and be looked up here, so ownership
        // is settled first.
        if (source->ownsRecord(record)) {
            const KTBIndexLocation at = m_indexFile->locateRecord(record);
            if (at.found) {
                m_node = at.node;
                m_position = at.position;
                return true;
            }
        }
    }
    throw KTBIndexFileException(getKTBi18nStr(RecordNotInIndex), m_indexFile, RecordNotInIndexCode);
}

bool CKTBIndexFileIterator::locateRecord(IKTBRecord *record)
{
    // A null record or a missing index becomes a null object, which the other overload answers
    // with its exception.
    CKTBRecord *object = record && m_indexFile ? m_indexFile->source()->recordObject(record) : nullptr;
    return locateRecord(object);
}

// ---- one index

// A key being placed or searched: the record's own (null flag, integer or text), or a value.
struct CKTBIndexFile::Key {
    // A null key sorts before all others, and the fields below then have no meaning.
    bool null = false;
    // Lets 2.5 be looked up among integers: it equals no key, but a search for the next one above
    // still lands on 3.
    bool useDouble = false; // an integer index searched by a non-integral number
    int32_t i = 0;
    double d = 0;
    QString text;
    CKTBRecord *record = nullptr;
    // Points at the caller's variant without copying it, so the key must not outlive the call that
    // made it.
    const QVariant *value = nullptr;
};

CKTBIndexFile::CKTBIndexFile(CKTBIndexFiles *owner, int32_t fieldIndex)
    : m_owner(owner), m_source(owner->source()), m_fieldIndex(fieldIndex)
{
    // The field's name, category and case rule are copied once, so later changes to the schema do
    // not alter how this tree is ordered.
    m_field = m_source->fieldInfo(fieldIndex);
    m_cursor = new CKTBIndexFileIterator(this);
    // The index keeps its own reference to its default cursor and gives it back in the destructor.
    m_cursor->AddRef();
    // A constructor that throws gets no destructor call, so the nodes and the cursor have to be
    // released here before the error goes on.
    try {
        rebuild();
    } catch (...) {
        clear();
        m_cursor->indexGone();
        m_cursor->Release();
        throw;
    }
}

CKTBIndexFile::~CKTBIndexFile()
{
    clear();
    // Cursors held by callers can live on; they lose their pointer to this index before it goes,
    // and so do not unregister later.
    for (CKTBIndexFileIterator *iterator : m_iterators)
        iterator->indexGone();
    m_iterators.clear();
    // Comes after indexGone, so a cursor that dies of this release no longer reaches back into
    // m_iterators.
    m_cursor->Release();
}

HRESULT CKTBIndexFile::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBIndexFile) {
        *out = static_cast<IKTBIndexFile *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// Leaves an empty index that callers may still hold: lookups by value find no node, and addRecord,
// removeRecord and rebuild do nothing without a source.
void CKTBIndexFile::detach()
{
    clear();
    m_source = nullptr;
    m_owner = nullptr;
}

void CKTBIndexFile::registerIterator(CKTBIndexFileIterator *iterator) { m_iterators.push_back(iterator); }

void CKTBIndexFile::unregisterIterator(CKTBIndexFileIterator *iterator)
{
    // Tolerates a cursor that is not in the list.
    auto it = std::find(m_iterators.begin(), m_iterators.end(), iterator);
    if (it != m_iterators.end())
        m_iterators.erase(it);
}

IKTBFieldSchema *CKTBIndexFile::fieldSchema()
{
    IKTBFieldSchema *schema = m_source ? m_source->fieldSchema(m_fieldIndex) : nullptr;
    // The caller owns this reference; null is returned once the index is detached.
    if (schema)
        schema->AddRef();
    return schema;
}

IKTBIndexFileIterator *CKTBIndexFile::newIterator()
{
    auto *iterator = new CKTBIndexFileIterator(this);
    // The new cursor starts without a node and its reference belongs to the caller. It must be
    // positioned before next() or prior(), which raise without a node.
    iterator->AddRef();
    return iterator;
}

// Reads the key as the record holds it now. Categories other than integer and text store only the
// record, and comparisons read its field when they need it.
void CKTBIndexFile::readKey(CKTBRecord *record, Key &key)
{
    key.record = record;
    key.null = m_source->isNull(record, m_fieldIndex);
    if (key.null)
        return;
    if (m_field.category == dcInteger) {
        key.i = m_source->asInteger(record, m_fieldIndex);
    } else if (m_field.category == dcText) {
        key.text = m_source->asString(record, m_fieldIndex);
        // An empty text is the null key, as the value comparison takes it.
        if (key.text.isEmpty())
            key.null = true;
        else if (!m_field.caseSensitive)
            key.text = key.text.toUpper();
    }
}

void CKTBIndexFile::keyOfValue(const QVariant &value, Key &key)
{
    // Set for every category, though only the default branch of compareKeyToNode reads it.
    key.value = &value;
    if (!value.isValid() || value.isNull()) {
        key.null = true;
        return;
    }
    switch (m_field.category) {
    case dcInteger:
        if (isIntegerVariant(value) || value.type() == QVariant::Bool) {
            // Values from 2^63 upwards would turn negative as signed numbers. Cutting them at 2^40
            // keeps them positive and still beyond the 32-bit range, so they sort above every
            // integer key.
            const qlonglong n = value.type() == QVariant::ULongLong
                                    ? static_cast<qlonglong>(std::min<qulonglong>(value.toULongLong(), 1ULL << 40))
                                    : value.toLongLong();
            if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
                key.i = static_cast<int32_t>(n);
                return;
            }
            // A number outside the 32-bit range equals no key but still has a place in the order:
            // 3000000000 lies above them all, so a search for the nearest key below finds the last
            // one.
            key.useDouble = true;
            key.d = static_cast<double>(n);
            return;
        }
        if (value.type() == QVariant::String) {
            bool ok = false;
            // A text such as " 42 " becomes the integer 42. One that fails here, like "2.5", gets
            // a second try as a double below, and one that is no number at all raises.
            const qlonglong n = value.toString().trimmed().toLongLong(&ok);
            if (ok && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
                key.i = static_cast<int32_t>(n);
                return;
            }
        }
        if (!variantToDouble(value, key.d))
            raiseTypeMismatch();
        // Whole doubles within range go back to an integer key, so 7.0 finds 7 by plain integer
        // comparison. The range is checked first because casting a double that does not fit is
        // undefined.
        if (key.d == std::floor(key.d) && key.d >= std::numeric_limits<int32_t>::min()
            && key.d <= std::numeric_limits<int32_t>::max()) {
            key.i = static_cast<int32_t>(key.d);
            return;
        }
        key.useDouble = true;
        return;
    case dcText:
        key.text = value.toString();
        if (key.text.isEmpty())
            key.null = true;
        else if (!m_field.caseSensitive)
            key.text = key.text.toUpper();
        return;
    default:
        return;
    }
}

// Gives the sign of key minus node, so a negative result means go left. Insertion and every search
// rely on this one order; two differing orders would make records unreachable.
int CKTBIndexFile::compareKeyToNode(const Key &key, CKTBIndexTreeNode *node)
{
    CKTBIndexRecordNodeData *data = node->data;
    // Null keys share one node, which sorts first; its stored integer or text is not looked at.
    if (data->nullKey())
        return key.null ? 0 : 1;
    if (key.null)
        return -1;
    switch (m_field.category) {
    case dcInteger: {
        // The integer is kept in the node, so this comparison reads no record.
        const int32_t nodeKey = static_cast<CKTBIntKeyIndexRecordNode *>(data)->key();
        return key.useDouble ? sign3(key.d, static_cast<double>(nodeKey)) : sign3(key.i, nodeKey);
    }
    case dcText: {
        // The node's text is read from its first record at the time of the comparison. A record
        // changed while still indexed would therefore change the key of its node, which is why it
        // must be removed first.
        QString nodeText = m_source->asString(data->first(), m_fieldIndex);
        if (!m_field.caseSensitive)
            nodeText = nodeText.toUpper();
        // Texts that the locale ranks as equal share a node even if their characters differ.
        const int c = QString::localeAwareCompare(key.text, nodeText);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
        if (key.record)
            return m_source->compareRecords(key.record, data->first(), m_fieldIndex);
        // compareValue ranks the record against the value, so the sign is turned round.
        return -m_source->compareValue(data->first(), m_fieldIndex, *key.value);
    }
}

// Blob and table fields have no usable order: their nodes are just a list, and searches by key
// find nothing in it.
bool CKTBIndexFile::unordered() const { return m_field.category == dcBlob || m_field.category == dcTable; }

CKTBIndexTreeNode *CKTBIndexFile::findKey(const Key &key)
{
    if (unordered())
        return nullptr;
    CKTBIndexTreeNode *node = m_root;
    while (node) {
        const int c = compareKeyToNode(key, node);
        if (c == 0)
            return node;
        node = c < 0 ? node->left : node->right;
    }
    return nullptr;
}

CKTBIndexTreeNode *CKTBIndexFile::find(const QVariant &value)
{
    // An empty index answers before the value is converted, so a value of the wrong type raises
    // only when there is something to compare it with.
    if (!m_root)
        return nullptr;
    Key key;
    keyOfValue(value, key);
    return findKey(key);
}

CKTBIndexTreeNode *CKTBIndexFile::findByInt(int32_t value)
{
    // Only integer indexes can take the number straight into the key; others go through the
    // variant and its conversion rules.
    if (m_field.category != dcInteger)
        return find(QVariant(value));
    Key key;
    // No value pointer is set, which is enough because integer comparisons do not read it.
    key.i = value;
    return findKey(key);
}

// Finds the node by the record's present key, which does not prove that the record is in it;
// locateRecord and remove check that themselves.
CKTBIndexTreeNode *CKTBIndexFile::findNode(CKTBRecord *record)
{
    if (!m_root || !record)
        return nullptr;
    if (unordered()) {
        // In an unordered index there is no key to follow, so the nodes are walked one by one,
        // each holding a single record.
        for (CKTBIndexTreeNode *node = firstNode(); node; node = successor(node))
            if (node->data->first() == record)
                return node;
        return nullptr;
    }
    Key key;
    readKey(record, key);
    return findKey(key);
}

void CKTBIndexFile::collectRecords(const QVariant &value, std::vector<CKTBRecord *> &out)
{
    CKTBIndexTreeNode *node = find(value);
    if (!node)
        return;
    const int32_t n = node->data->count();
    for (int32_t i = 0; i < n; ++i)
        out.push_back(node->data->records(i));
}

IKTBRecordList *CKTBIndexFile::findRecords(const QVariant &value)
{
    std::vector<CKTBRecord *> records;
    collectRecords(value, records);
    // A value that is not found gives a list made from no records rather than null.
    return newRecordList(records);
}

IKTBRecordList *CKTBIndexFile::newRecordList(const std::vector<CKTBRecord *> &records)
{
    return newRecordListInterface(QVector<CKTBRecord *>(records.begin(), records.end()));
}

IKTBRecord *CKTBIndexFile::findRecord(const QVariant &value)
{
    CKTBIndexTreeNode *node = find(value);
    // With several records under the key this is the one with the lowest record number. Its
    // reference belongs to the caller.
    return node ? m_source->recordInterface(node->data->first()) : nullptr;
}

// One descent that remembers the best node so far. With 20 at the root over 10 and 30, looking
// above 25 goes right at 20, notes 30 and ends there; looking below 20 goes left at the equal key,
// notes 10 and ends. If no node qualifies, the empty location is returned.
KTBIndexLocation CKTBIndexFile::locateKey(const Key &key, int32_t kind)
{
    KTBIndexLocation at;
    if (kind < lcEqual || kind > lcAtOrBelow || unordered())
        return at;
    CKTBIndexTreeNode *node = m_root, *candidate = nullptr;
    while (node) {
        const int c = compareKeyToNode(key, node); // the key against the node
        switch (kind) {
        case lcEqual:
            if (c == 0) {
                candidate = node;
                node = nullptr;
                // Continues the while loop, not the switch; node is null by now, so the search
                // ends.
                continue;
            }
            node = c < 0 ? node->left : node->right;
            break;
        case lcAbove:
            if (c < 0) {
                candidate = node;
                node = node->left;
            } else {
                node = node->right;
            }
            break;
        case lcAtOrAbove:
            if (c <= 0) {
                candidate = node;
                // An equal key is the best answer there is, so the descent stops; otherwise a
                // closer one may still lie to the left.
                node = c == 0 ? nullptr : node->left;
            } else {
                node = node->right;
            }
            break;
        case lcBelow:
            if (c > 0) {
                candidate = node;
                node = node->right;
            } else {
                node = node->left;
            }
            break;
        default: // lcAtOrBelow
            if (c >= 0) {
                candidate = node;
                node = c == 0 ? nullptr : node->right;
            } else {
                node = node->left;
            }
            break;
        }
    }
    if (candidate) {
        at.found = true;
        at.node = candidate;
        // Searches downwards stop on the last record of the key and the others on the first, so a
        // cursor moving on in its direction misses no record. This relies on lcBelow and
        // lcAtOrBelow being the highest kinds.
        at.position = kind >= lcBelow ? candidate->data->count() - 1 : 0;
    }
    return at;
}

KTBIndexLocation CKTBIndexFile::locate(const QVariant &value, int32_t kind)
{
    Key key;
    keyOfValue(value, key);
    return locateKey(key, kind);
}

KTBIndexLocation CKTBIndexFile::locateByInt(int32_t value, int32_t kind)
{
    if (m_field.category != dcInteger)
        return locate(QVariant(value), kind);
    Key key;
    key.i = value;
    return locateKey(key, kind);
}

KTBIndexLocation CKTBIndexFile::locateRecord(CKTBRecord *record)
{
    KTBIndexLocation at;
    CKTBIndexTreeNode *node = findNode(record);
    if (!node)
        return at;
    int32_t position = 0;
    // search works only on nodes with several records, so a single record is compared directly in
    // the other branch.
    if (node->data->count() > 1) {
        if (!node->data->search(record, m_source, position) || node->data->records(position) != record)
            return at;
    } else if (node->data->first() != record) {
        return at;
    }
    at.found = true;
    at.node = node;
    at.position = position;
    return at;
}

// Joins the node that has the record's key or hangs a new leaf where the descent ended, then
// rebalances.
void CKTBIndexFile::addRecord(CKTBRecord *record)
{
    if (!m_source || !record)
        return;
    Key key;
    readKey(record, key);
    CKTBIndexTreeNode *parent = nullptr;
    // For unordered indexes this starting value stays, so the new node becomes the left child of
    // the leftmost one.
    int c = -1;
    if (unordered()) {
        // Every record a node of its own, in front of the others.
        for (CKTBIndexTreeNode *node = m_root; node; node = node->left)
            parent = node;
    } else {
        for (CKTBIndexTreeNode *node = m_root; node;) {
            c = compareKeyToNode(key, node);
            if (c == 0) {
                node->data->add(record, m_source);
                return;
            }
            parent = node;
            node = c < 0 ? node->left : node->right;
        }
    }
    auto *z = new CKTBIndexTreeNode;
    // A null key stores 0 next to its null flag; comparisons look at the flag first, so null and a
    // real 0 stay apart.
    if (m_field.category == dcInteger)
        z->data = new CKTBIntKeyIndexRecordNode(record, key.null, key.null ? 0 : key.i);
    else
        z->data = new CKTBIndexRecordNodeData(record, key.null);
    z->parent = parent;
    if (!parent)
        m_root = z;
    else if (c < 0)
        parent->left = z;
    else
        parent->right = z;
    ++m_nodeCount;
    insertFixup(z);
}

// Finds the record by its present field value, so it must be called before that value changes;
// called later, it would look in the wrong node and leave the old entry behind.
void CKTBIndexFile::removeRecord(CKTBRecord *record)
{
    if (!m_source)
        return;
    CKTBIndexTreeNode *node = findNode(record);
    // While other records share the key the node stays, and so do the cursors on it; their
    // position then points at the record that moved up.
    if (!node || !node->data->remove(record, m_source) || node->data->count() > 0)
        return;
    // The order matters: unlink takes the node out of the tree, the cursors on it are reset, and
    // only then is its memory freed.
    unlink(node);
    for (CKTBIndexFileIterator *iterator : m_iterators)
        iterator->nodeRemoved(node);
    delete node->data;
    delete node;
    --m_nodeCount;
}

void CKTBIndexFile::freeTree(CKTBIndexTreeNode *node)
{
    // Iterative, so a deep tree cannot exhaust the stack.
    while (node) {
        if (node->left) {
            CKTBIndexTreeNode *l = node->left;
            // Cutting the link before going down means the node counts as a leaf when the walk
            // climbs back to it, and is then freed.
            node->left = nullptr;
            node = l;
        } else if (node->right) {
            CKTBIndexTreeNode *r = node->right;
            node->right = nullptr;
            node = r;
        } else {
            CKTBIndexTreeNode *p = node->parent;
            delete node->data;
            delete node;
            node = p;
        }
    }
}

// The tree is taken off the index and all cursors are reset before anything is freed, so no cursor
// points at a freed node.
void CKTBIndexFile::clear()
{
    CKTBIndexTreeNode *root = m_root;
    m_root = nullptr;
    m_nodeCount = 0;
    for (CKTBIndexFileIterator *iterator : m_iterators)
        iterator->reset();
    freeTree(root);
}

void CKTBIndexFile::rebuild()
{
    clear();
    if (!m_source)
        return;
    // Records come in table order, which suits the append shortcut in the node's add.
    const int32_t n = m_source->recordCount();
    for (int32_t i = 0; i < n; ++i)
        addRecord(m_source->recordAt(i));
}

CKTBIndexTreeNode *CKTBIndexFile::firstNode() const
{
    CKTBIndexTreeNode *node = m_root;
    while (node && node->left)
        node = node->left;
    return node;
}

CKTBIndexTreeNode *CKTBIndexFile::lastNode() const
{
    CKTBIndexTreeNode *node = m_root;
    while (node && node->right)
        node = node->right;
    return node;
}

// The next node in key order: the leftmost one of the right subtree or, without one, the first
// ancestor reached from its left side. Null after the last node.
CKTBIndexTreeNode *CKTBIndexFile::successor(CKTBIndexTreeNode *node)
{
    if (node->right) {
        node = node->right;
        while (node->left)
            node = node->left;
        return node;
    }
    CKTBIndexTreeNode *parent = node->parent;
    while (parent && node == parent->right) {
        node = parent;
        parent = parent->parent;
    }
    return parent;
}

// Mirror of successor; null before the first node.
CKTBIndexTreeNode *CKTBIndexFile::predecessor(CKTBIndexTreeNode *node)
{
    if (node->left) {
        node = node->left;
        while (node->right)
            node = node->right;
        return node;
    }
    CKTBIndexTreeNode *parent = node->parent;
    while (parent && node == parent->left) {
        node = parent;
        parent = parent->parent;
    }
    return parent;
}

// ---- red-black balancing

void CKTBIndexFile::rotateLeft(CKTBIndexTreeNode *x)
{
    // x must have a right child. The rotation keeps the key order: the subtree between x and y
    // changes parent, y takes the place of x, and x goes below it.
    CKTBIndexTreeNode *y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    if (!x->parent)
        m_root = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void CKTBIndexFile::rotateRight(CKTBIndexTreeNode *x)
{
    // Mirror of rotateLeft; here x needs a left child.
    CKTBIndexTreeNode *y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    if (!x->parent)
        m_root = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

void CKTBIndexFile::insertFixup(CKTBIndexTreeNode *z)
{
    // Repairs a red node under a red parent. The root is black, so a red parent is not the root
    // and the grandparent g exists.
    while (z->parent && z->parent->red) {
        CKTBIndexTreeNode *p = z->parent, *g = p->parent;
        if (p == g->left) {
            CKTBIndexTreeNode *u = g->right;
            // With a red uncle, recolouring is enough here, but g is now red and may clash with
            // its own parent, so the loop goes on from there.
            if (u && u->red) {
                p->red = false;
                u->red = false;
                g->red = true;
                z = g;
            } else {
                // An inner grandchild is first turned into an outer one, since a single rotation
                // at g cures only the outer shape.
                if (z == p->right) {
                    z = p;
                    rotateLeft(z);
                    p = z->parent;
                }
                p->red = false;
                g->red = true;
                rotateRight(g);
            }
        } else {
            CKTBIndexTreeNode *u = g->left;
            if (u && u->red) {
                p->red = false;
                u->red = false;
                g->red = true;
                z = g;
            } else {
                if (z == p->left) {
                    z = p;
                    rotateRight(z);
                    p = z->parent;
                }
                p->red = false;
                g->red = true;
                // With 10 black, 20 red below it to the right and 30 added below 20, 20 turns
                // black, 10 turns red and the rotation puts 20 above both.
                rotateLeft(g);
            }
        }
    }
    // The recolouring may have reached the root, which must end up black.
    m_root->red = false;
}

// Unlinks z by relinking nodes (never by moving node data), so cursors on other nodes stay put.
void CKTBIndexFile::unlink(CKTBIndexTreeNode *z)
{
    // Puts v, which may be null, in the place of u under its parent. The links of u itself are
    // left alone, so they can still be read afterwards.
    auto transplant = [this](CKTBIndexTreeNode *u, CKTBIndexTreeNode *v) {
        if (!u->parent)
            m_root = v;
        else if (u == u->parent->left)
            u->parent->left = v;
        else
            u->parent->right = v;
        if (v)
            v->parent = u->parent;
    };
    // x fills the gap and may be null, so its parent is tracked separately for deleteFixup.
    CKTBIndexTreeNode *x = nullptr, *xParent = nullptr;
    bool removedRed = z->red;
    if (!z->left) {
        x = z->right;
        xParent = z->parent;
        transplant(z, z->right);
    } else if (!z->right) {
        x = z->left;
        xParent = z->parent;
        transplant(z, z->left);
    } else {
        // With two children, the next node in key order takes the place of z. In a tree with 20
        // over 10 and 30, and 25 left of 30, removing 20 moves 25 to the top and leaves the gap
        // under 30.
        CKTBIndexTreeNode *y = z->right;
        while (y->left)
            y = y->left;
        // The colour that leaves the tree is that of y, because y takes over the colour of z
        // below.
        removedRed = y->red;
        x = y->right;
        if (y->parent == z) {
            // y moves up together with its right child, so the gap lies under y itself and not
            // under z, which is going away.
            xParent = y;
        } else {
            xParent = y->parent;
            transplant(y, y->right);
            y->right = z->right;
            y->right->parent = y;
        }
        transplant(z, y);
        y->left = z->left;
        y->left->parent = y;
        y->red = z->red;
    }
    // Removing a black node makes the paths through its place one black node short; losing a red
    // one changes nothing.
    if (!removedRed)
        deleteFixup(x, xParent);
    z->parent = z->left = z->right = nullptr;
}

void CKTBIndexFile::deleteFixup(CKTBIndexTreeNode *x, CKTBIndexTreeNode *xParent)
{
    auto isRed = [](CKTBIndexTreeNode *n) { return n && n->red; };
    // x stands for a subtree one black node short, and the loop moves the shortage up or settles
    // it. When the last node goes, x and m_root are both null, so the loop does not start and the
    // null xParent is not touched.
    while (x != m_root && !isRed(x)) {
        if (x == xParent->left) {
            CKTBIndexTreeNode *w = xParent->right;
            // A red sibling is rotated up first, so that the cases below can count on a black one.
            if (isRed(w)) {
                w->red = false;
                xParent->red = true;
                rotateLeft(xParent);
                w = xParent->right;
            }
            // w cannot be null: the other side is short of a black node, so this side has at least
            // one.
            if (!isRed(w->left) && !isRed(w->right)) {
                // Painting the sibling red makes both sides equally short, and the shortage passes
                // up to the parent.
                w->red = true;
                x = xParent;
                xParent = x->parent;
            } else {
                // The rotation below needs a red child on the outer side, so a red inner child is
                // moved there first.
                if (!isRed(w->right)) {
                    w->left->red = false;
                    w->red = true;
                    rotateRight(w);
                    w = xParent->right;
                }
                w->red = xParent->red;
                xParent->red = false;
                if (w->right)
                    w->right->red = false;
                rotateLeft(xParent);
                // The tree is balanced again; setting x to the root ends the loop.
                x = m_root;
                xParent = nullptr;
            }
        } else {
            // The same cases with left and right exchanged.
            CKTBIndexTreeNode *w = xParent->left;
            if (isRed(w)) {
                w->red = false;
                xParent->red = true;
                rotateRight(xParent);
                w = xParent->left;
            }
            if (!isRed(w->right) && !isRed(w->left)) {
                w->red = true;
                x = xParent;
                xParent = x->parent;
            } else {
                if (!isRed(w->left)) {
                    w->right->red = false;
                    w->red = true;
                    rotateLeft(w);
                    w = xParent->left;
                }
                w->red = xParent->red;
                xParent->red = false;
                if (w->left)
                    w->left->red = false;
                rotateRight(xParent);
                x = m_root;
                xParent = nullptr;
            }
        }
    }
    // A red x absorbs the missing black by turning black.
    if (x)
        x->red = false;
}

// ---- the set

CKTBIndexFiles::CKTBIndexFiles(CKTBTable *table) : m_table(table), m_source(new CKTBTableIndexSource(table)) {}

// The set takes over the source and deletes it in the destructor. Without a table, rebuild has no
// record status to check and builds at once.
CKTBIndexFiles::CKTBIndexFiles(CKTBIndexSource *source) : m_table(nullptr), m_source(source) {}

CKTBIndexFiles::~CKTBIndexFiles()
{
    // The files are detached before the source they read from is deleted.
    clear();
    delete m_source;
}

HRESULT CKTBIndexFiles::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBIndexFiles) {
        *out = static_cast<IKTBIndexFiles *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBIndexFiles::clear()
{
    m_stale.store(false, std::memory_order_release);
    m_pending.clear();
    // A file a caller still holds must not reach this set or its records any more.
    for (CKTBIndexFile *file : m_files)
        file->detach();
    m_files.clear();
    m_map.clear();
}

void CKTBIndexFiles::rebuild()
{
    // Starts from an empty set, which also cancels a deferred build that has not run yet.
    clear();
    // The deferred path only notes which fields need an index; the trees are built when one is
    // first asked for.
    if (!m_deferred || !m_table) {
        build();
        return;
    }
    const int32_t n = m_source->fieldCount();
    std::vector<bool> pending(static_cast<size_t>(std::max(n, 0)), false);
    bool any = false;
    CKTBTableSchema *schema = m_table->schema();
    for (int32_t i = 0; i < n; ++i) {
        if (!m_source->fieldInfo(i).indexed)
            continue;
        // A key the build could not read raises now, as the build itself would.
        CKTBFieldSchema *fs = schema->fieldSchemaAt(i);
        for (int32_t r = 0, count = m_source->recordCount(); r < count; ++r)
            if (m_source->recordAt(r)->statusByte(fs) & KTBSlot::Invalid) {
                build();
                return;
            }
        pending[static_cast<size_t>(i)] = true;
        any = true;
    }
    if (!any)
        return;
    // The list of fields is in place before the flag is set with release order, so a thread that
    // sees the flag also sees the list.
    m_pending.swap(pending);
    m_stale.store(true, std::memory_order_release);
}

void CKTBIndexFiles::build()
{
    const int32_t n = m_source->fieldCount();
    // Sized before the files are added, as addIndexFile writes only to slots that exist. The map
    // leads from field index to file without a search by name.
    m_map.assign(static_cast<size_t>(std::max(n, 0)), nullptr);
    for (int32_t i = 0; i < n; ++i)
        if (m_source->fieldInfo(i).indexed)
            addIndexFile(i);
    if (m_files.isEmpty())
        m_map.clear();
}

void CKTBIndexFiles::buildPending()
{
    std::lock_guard<std::mutex> lock(m_buildLock);
    // Another thread may have finished the build while this one waited for the lock.
    if (!m_stale.load(std::memory_order_acquire))
        return;
    // m_pending stays as it is: readers on other threads may still be consulting it.
    try {
        build();
    } catch (...) {
        // A failed build leaves no half-filled set behind: files already made are detached, and
        // the flag is cleared so that the build is not tried again by the next lookup.
        for (CKTBIndexFile *file : m_files)
            file->detach();
        m_files.clear();
        m_map.clear();
        m_stale.store(false, std::memory_order_release);
        throw;
    }
    // Cleared only after the build, with release order, so a thread that sees false also sees the
    // finished files and map.
    m_stale.store(false, std::memory_order_release);
}

bool CKTBIndexFiles::pendingField(int32_t fieldIndex) const
{
    return fieldIndex >= 0 && static_cast<size_t>(fieldIndex) < m_pending.size() &&
           m_pending[static_cast<size_t>(fieldIndex)];
}

CKTBIndexFile *CKTBIndexFiles::createIndexFile(int32_t fieldIndex)
{
    // A deferred build must run first, or the duplicate check would miss the indexes still waiting
    // and the later build would meet this one.
    ensureBuilt();
    return addIndexFile(fieldIndex);
}

CKTBIndexFile *CKTBIndexFiles::addIndexFile(int32_t fieldIndex)
{
    // Also used by the build itself while the set is still marked stale, so it calls positionOf,
    // which does not ask for a build as indexOf does.
    const QString fieldName = m_source->fieldInfo(fieldIndex).name;
    if (positionOf(fieldName) >= 0) {
        // The first pass fills in the table name and puts a new %s where the field name belongs;
        // the second pass fills that.
        QString message = format(getKTBi18nStr(IndexFileExists), m_source->tableName(), QStringLiteral("%s"));
        message = format(message, fieldName, QStringLiteral("%s"));
        throw KTBIndexFilesException(message, this, IndexFileExistsCode);
    }
    // If reading the records raises, the file has not been added yet and the list is unchanged.
    auto *file = new CKTBIndexFile(this, fieldIndex);
    m_files.append(file);
    if (fieldIndex >= 0 && static_cast<size_t>(fieldIndex) < m_map.size())
        m_map[static_cast<size_t>(fieldIndex)] = file;
    return file;
}

CKTBIndexFile *CKTBIndexFiles::find(int32_t fieldIndex) const
{
    // Stores into fields without an index ask too; they need no build.
    if (m_stale.load(std::memory_order_acquire)) {
        // An unindexed field is answered at once, so a store into it does not set off the build of
        // all the others.
        if (!pendingField(fieldIndex))
            return nullptr;
        ensureBuilt();
    }
    if (fieldIndex < 0 || static_cast<size_t>(fieldIndex) >= m_map.size())
        return nullptr;
    return m_map[static_cast<size_t>(fieldIndex)];
}

int32_t CKTBIndexFiles::indexOf(const QString &fieldName)
{
    ensureBuilt();
    return positionOf(fieldName);
}

int32_t CKTBIndexFiles::positionOf(const QString &fieldName) const
{
    if (fieldName.isEmpty())
        return -1;
    // Field names are matched without regard to case.
    for (int32_t i = 0; i < m_files.count(); ++i)
        if (m_files[i]->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

CKTBIndexFile *CKTBIndexFiles::findFile(const QString &fieldName) const
{
    ensureBuilt();
    return m_map.empty() ? nullptr : find(m_source->fieldIndexOf(fieldName));
}

IKTBIndexFile *CKTBIndexFiles::findByName(const QString &fieldName)
{
    CKTBIndexFile *file = findFile(fieldName);
    // The caller owns the reference; findFile gives the bare pointer for use inside the engine.
    if (file)
        file->AddRef();
    return file;
}

CKTBIndexFile *CKTBIndexFiles::itemAt(int32_t index) const
{
    ensureBuilt();
    if (index < 0 || index >= m_files.count())
        throw KTBIndexFilesException(getKTBi18nStr(KTBMsg::IndexOutOfBound),
                                     const_cast<CKTBIndexFiles *>(this), KTBCode::IndexOutOfBound);
    return m_files[index];
}

IKTBIndexFile *CKTBIndexFiles::items(int32_t index)
{
    CKTBIndexFile *file = itemAt(index);
    file->AddRef();
    return file;
}

void CKTBIndexFiles::addRecord(CKTBRecord *record)
{
    if (m_stale.load(std::memory_order_acquire))
        return; // the deferred build reads the records as they are then
    for (CKTBIndexFile *file : m_files)
        file->addRecord(record);
}

void CKTBIndexFiles::removeRecord(CKTBRecord *record)
{
    if (m_stale.load(std::memory_order_acquire))
        return; // the deferred build reads the records as they are then
    for (CKTBIndexFile *file : m_files)
        file->removeRecord(record);
}

// The order inside a node depends on record numbers, so the record leaves the indexes while its
// old number still holds and afterRecordMove puts it back under the new one.
void CKTBIndexFiles::beforeRecordMove(CKTBRecord *record)
{
    removeRecord(record);
}

void CKTBIndexFiles::afterRecordMove(CKTBRecord *record)
{
    addRecord(record);
}

// Sorting renumbers the records, which upsets the order inside the nodes, so each tree is rebuilt
// and its cursors lose their place. A deferred build will read the new order by itself.
void CKTBIndexFiles::sortChanged()
{
    if (m_stale.load(std::memory_order_acquire))
        return;
    for (CKTBIndexFile *file : m_files)
        file->rebuild();
}
