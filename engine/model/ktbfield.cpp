/*
 * Reads, converts, validates and writes the value of one field of one record; the value itself
 * lives in the record, and the field object holds just the record and schema pointers. A write
 * enters through a guarded setter, is converted by a doSet method for the field's data type, and
 * then takes one of two roads chosen by usesCheckedRoad(). Loading tables and detached records
 * store directly, while other records of a table go through change(), which compares, normalizes
 * and validates before storeChecked() stores inside undo, update and lock brackets. storeChecked()
 * depends on the order of its brackets, on the index being updated around the store, and on the
 * field staying referenced while handlers run. Field objects come from a per-thread block cache,
 * and the last release is made under the table's lock.
 */
#include "ktbviews.h"
#include "ktbfield.h"
#include "kcomstream.h"
#include "text/kgbkcodec.h"
#include <QDataStream>
#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "knumeric.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbrecord.h"
#include "ktbrecordcompare.h"
#include <cstdlib>
#include <new>
#include "ktbrecordcommands.h"
#include "ktbrefresh.h"
#include "ktbruledefs.h"
#include "ktbsymbolrefs.h"
#include "ktbtempproviders.h"
#include "ktbmodelparser.h"
#include "ktbconstraint.h"
#include "ktbmacrodefs.h"
#include "kvnexception.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "kxpinterfaces.h"
#include <QMutexLocker>
#include <cmath>
#include <memory>

namespace {

// The table's index over the field's position, when it keeps one.
CKTBIndexFile *indexFileFor(CKTBTable *table, CKTBFieldSchema *fs)
{
    // A null table or schema gives null, as does a table without index files. Callers take null as
    // "no index": the unique checks then scan the records and IndexedStore does nothing.
    CKTBIndexFiles *files = table && fs ? table->indexFileList() : nullptr;
    return files ? files->find(fs->index()) : nullptr;
}

// Takes the record out of the index while its value is rewritten and always puts it back, so
// the index keys the record by whatever value it holds, also when the store throws.
class IndexedStore {
public:
    IndexedStore(CKTBIndexFile *file, CKTBRecord *record) : m_file(file), m_record(record)
    {
        // The record has to leave the index while it still holds the old value, so this must be
        // constructed before the store, in a scope that ends right after it.
        if (m_file)
            m_file->removeRecord(m_record);
    }
    ~IndexedStore()
    {
        if (!m_file)
            return;
        // A destructor is noexcept by default, so an exception escaping from addRecord() would end
        // the program, also when the store itself had succeeded.
        try {
            m_file->addRecord(m_record);
        } catch (...) {
            // Out of memory while unwinding: the index is rebuilt with the next level change.
        }
    }
    // A copy would put the same record into the index a second time when it is destroyed.
    IndexedStore(const IndexedStore &) = delete;
    IndexedStore &operator=(const IndexedStore &) = delete;

private:
    CKTBIndexFile *m_file;
    CKTBRecord *m_record;
};

int categoryOf(CKTBFieldSchema *fs) { return fs ? dataTypeCategory(static_cast<KTBDataType>(fs->dataType())) : 0; }

// Truncation toward zero of a floating value into the integer writers.
double truncTowardZero(double v) { return v >= 0 ? std::floor(v) : std::ceil(v); }

bool isIntegerVariantType(int t)
{
    // Bool and string variants are left out on purpose of the list: doSetValue() answers them with
    // a type mismatch for a number field, although Qt could convert them.
    switch (t) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::Short: case QMetaType::Char: case QMetaType::ULong:
    case QMetaType::UShort: case QMetaType::UChar: case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}
bool isFloatVariantType(int t) { return t == QMetaType::Double || t == QMetaType::Float; }
bool isDateVariantType(int t) { return t == QMetaType::QDate || t == QMetaType::QTime || t == QMetaType::QDateTime; }

// Turns a date, time or date-time variant into the floating day number that date fields store. A
// plain date counts as midnight of that day, and a bare time contributes its time part alone.
// Callers test isDateVariantType() first, since the default branch treats whatever is left as a
// date-time.
double variantDayNumber(const QVariant &v)
{
    switch (static_cast<int>(v.type())) {
    case QMetaType::QDate: return dateTimeToDouble(wallClock(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime: return timeToDouble(v.toTime());
    default: return dateTimeToDouble(v.toDateTime());
    }
}

// Guards the field against release while the protocol runs.
struct FieldHold {
    // The release at the end of the scope may be the last one and delete the field, so no member
    // may be touched after the hold is gone. Declare it ahead of the work it protects.
    explicit FieldHold(CKTBField *f) : field(f) { field->doAddRef(); }
    ~FieldHold() { field->doRelease(); }
    CKTBField *field;
};
} // namespace

[[noreturn]] void ktbFieldErrorOf(const QString &message, CKTBField *field, int code)
{
    ktbFieldError(message, field ? static_cast<IKTBField *>(field) : nullptr, code);
}

[[noreturn]] void ktbFieldErrorFmtOf(const QString &message, const QString &text, CKTBField *field, int code)
{
    ktbFieldErrorFmt(message, text, field ? static_cast<IKTBField *>(field) : nullptr, code);
}

// ---- construction ----

namespace {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers follow blocks through malloc and free. A block recycled by the cache would look live
// to them, and a use after free would go unnoticed.
#define KTB_FIELD_CACHE_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KTB_FIELD_CACHE_PASSTHROUGH 1
#endif
#endif
#ifndef KTB_FIELD_CACHE_PASSTHROUGH
// Laid over the first bytes of a block while it waits in the cache, so a cached block needs no
// storage beside it. The smallest class of 16 bytes has room for the pointer.
struct ShortBlock {
    ShortBlock *next;
};
#endif
} // namespace

// Field objects live briefly and are made again and again on the same thread: a small cache per
// thread in front of malloc, taking no lock. A block may be given back on another thread than
// the one it came from. Plain malloc in sanitizer builds.
namespace {
#ifndef KTB_FIELD_CACHE_PASSTHROUGH
// Sizes are rounded up to multiples of 16, which gives 256 / 16 = 16 classes. With every class
// full, one thread keeps 256 * (16 + 32 + ... + 256) = 557056 bytes. The grain must stay a power
// of two, because the rounding masks with kShortGrain - 1.
constexpr size_t kShortGrain = 16;
constexpr size_t kShortLargest = 256;
constexpr size_t kShortClasses = kShortLargest / kShortGrain;
constexpr int kShortKept = 256; // blocks kept per class and thread

// Plain data, so it stays usable while the thread's other objects are destroyed; the flusher
// (registered for the thread when the first block is kept) gives the blocks back at thread exit,
// and frees after that go straight to free.
struct ShortCache {
    ShortBlock *free[kShortClasses];
    int count[kShortClasses];
    // Set once by the flusher at thread exit. Without it, a block freed later on the same thread
    // would go into a list that nobody empties again.
    bool closed;
};
// Zero-filled static initialization is the valid starting state: empty lists, zero counts, not
// closed. No constructor has to run before the first allocation.
thread_local ShortCache t_short;

struct ShortCacheFlusher {
    bool armed = false;
    ~ShortCacheFlusher()
    {
        // Closed first, so that a free arriving from here on goes past the lists being emptied.
        t_short.closed = true;
        for (size_t c = 0; c < kShortClasses; ++c)
            while (ShortBlock *f = t_short.free[c]) {
                t_short.free[c] = f->next;
                std::free(f);
            }
    }
};
thread_local ShortCacheFlusher t_shortFlusher;
#endif

void *allocateShortLived(size_t bytes)
{
#ifndef KTB_FIELD_CACHE_PASSTHROUGH
    // Rounds up to the class size: 40 bytes give (40 + 15) & ~15 = 48, which is class 48 / 16 - 1
    // = 2. A request of 0 stays 0 and falls through to the plain malloc below, where it gets one
    // byte.
    const size_t size = (bytes + kShortGrain - 1) & ~(kShortGrain - 1);
    if (size > 0 && size <= kShortLargest) {
        const size_t c = size / kShortGrain - 1;
        if (ShortBlock *f = t_short.free[c]) {
            t_short.free[c] = f->next;
            --t_short.count[c];
            return f;
        }
        // The rounded size is allocated, not the requested one, because the block may later serve
        // any request of its class: one made for 40 bytes can come back for 48.
        void *block = std::malloc(size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
#endif
    void *block = std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void deallocateShortLived(void *block, size_t bytes) noexcept
{
    if (!block)
        return;
#ifndef KTB_FIELD_CACHE_PASSTHROUGH
    // Must round exactly as allocateShortLived() does. The byte count is the sole clue to the
    // block's class, so a count differing from the one allocated with could file a block under a
    // class larger than it is.
    const size_t size = (bytes + kShortGrain - 1) & ~(kShortGrain - 1);
    if (size > 0 && size <= kShortLargest && !t_short.closed) {
        const size_t c = size / kShortGrain - 1;
        if (t_short.count[c] < kShortKept) {
            // Touching the flusher is what makes the thread construct it and register its
            // destructor. A thread that never keeps a block never pays for one.
            t_shortFlusher.armed = true;
            auto *f = static_cast<ShortBlock *>(block);
            f->next = t_short.free[c];
            t_short.free[c] = f;
            ++t_short.count[c];
            return;
        }
    }
#endif
    // Reached for large blocks, for a class already holding 256 blocks, and after the thread's
    // flusher has run. Cached blocks also come from malloc, so free is right for all of them.
    std::free(block);
}
} // namespace

void *CKTBField::operator new(size_t size) { return allocateShortLived(size); }
// The sized form is needed because the cache finds the class from the size. Deleting through a
// virtual destructor passes the size of the complete object, so a larger subclass returns to its
// own class.
void CKTBField::operator delete(void *p, size_t size) noexcept { deallocateShortLived(p, size); }

CKTBField::CKTBField(CKTBRecord *record, int index) : m_record(record), m_fieldSchema(nullptr)
{
    // Without a record or a table schema the field stays without a schema. Accessors such as
    // name() and index() then answer with an empty text or -1, and isIllegal() reports true.
    if (record && record->tableSchema())
        m_fieldSchema = record->tableSchema()->fieldSchemaAt(index);
}

CKTBField::~CKTBField()
{
    // The record keeps a table of its field objects by schema position. The entry has to go before
    // the memory does, or the record could hand out a pointer to a dead object.
    if (m_record && m_record->ownerTable() && m_fieldSchema) {
        m_record->forgetFieldObject(m_fieldSchema->index());
    }
}

HRESULT CKTBField::_QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    // Each interface pointer is cast to its own base, since the two bases lie at different
    // addresses inside the object. The reference is added before the pointer is handed out and
    // belongs to the caller.
    if (iid == IID_IKTBField) {
        _AddRef();
        *out = static_cast<IKTBField *>(this);
        return S_OK;
    }
    if (iid == IID_IKTBProvider) {
        _AddRef();
        *out = static_cast<IKTBProvider *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

ULONG CKTBField::_Release()
{
    // Without an owner table there is no lock to take, so the ordinary release of the base class
    // does the whole job.
    CKTBTable *t = m_record ? m_record->ownerTable() : nullptr;
    if (!t)
        return KInterfaceObject::_Release();
    // Only the last reference takes the table's lock: the object dies after it, since its
    // destructor takes the same lock to leave the record's table of field objects. The others
    // drop without it, so the threads of a refresh do not queue for it.
    int32_t left = 0;
    if (releaseUnlessLast(left))
        return static_cast<ULONG>(left);
    // The mutex pointer is fetched while the reference is still held. The lock is dropped before
    // the delete below because the destructor needs it again.
    QMutex *mutex = t->mutex();
    mutex->lock();
    // releaseUnlessLast() left the count untouched when it refused, so the drop happens here.
    // Another thread may have taken a reference in between; then the count stays above zero and
    // the object lives on.
    left = releaseCounted();
    mutex->unlock();
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// ---- class operations ----

CKTBTable *CKTBField::ownerTable() { return m_record ? m_record->ownerTable() : nullptr; }
CKTBDatabase *CKTBField::ownerDatabase()
{
    CKTBTable *t = ownerTable();
    return t ? t->ownerDatabase() : nullptr;
}
// The plain field's answers to the hooks around expressions: there is nothing to compute, attach
// or clean up, so they do nothing or return null or false. bind(), unbind() and other callers can
// use them without asking for the field's kind first.
void CKTBField::calculate() {}
void CKTBField::refreshExpressionText() {}
IKXPParser *CKTBField::parser() { return nullptr; }
CKTBParser *CKTBField::compiledExpression()
{
    if (!m_record || !m_fieldSchema)
        return nullptr;
    // A calculated field is always computed by its expression. A field with a null expression uses
    // it just while its own slot is null, data-null or invalid; once it holds data of its own,
    // there is no expression to follow.
    switch (m_fieldSchema->fieldKind()) {
    case fkCalc:
        return m_fieldSchema->exprParser();
    case fkNullExprData:
        return (m_record->statusByte(m_fieldSchema) & (KTBSlot::Null | KTBSlot::Invalid | KTBSlot::DataNull))
                   ? m_fieldSchema->exprParser()
                   : nullptr;
    default:
        return nullptr;
    }
}
void CKTBField::attachRefs()
{
    // A plain field has no compiled expression: nothing to attach to.
}
void CKTBField::detachRefs(bool) {}
bool CKTBField::isBound()
{
    return m_record && m_fieldSchema && (m_record->statusByte(m_fieldSchema) & KTBSlot::Bound);
}
IKXPParser *CKTBField::schemaParser()
{
    // Only an expression with a per-record reference mask has one to hand out.
    if (!m_fieldSchema || m_fieldSchema->optimalIndex() < 0)
        return nullptr;
    CKTBParser *expression = m_fieldSchema->exprParser();
    return expression ? expression->engineParser() : nullptr;
}
void *CKTBField::refMask() { return nullptr; }
bool CKTBField::tracksRefRecords() { return false; }
void CKTBField::prepare() {}
void CKTBField::cleanup() {}
void CKTBField::storeResult(IKXPData *) {}
void CKTBField::setBound(bool value)
{
    if (!m_record || !m_fieldSchema)
        return;
    uint8_t s = m_record->statusByte(m_fieldSchema);
    // Changes the one bit and writes the other status bits back as they were, so null and invalid
    // marks survive binding.
    m_record->setStatusByte(m_fieldSchema, value ? (s | KTBSlot::Bound) : (s & ~KTBSlot::Bound));
}
bool CKTBField::isCalculated() { return false; }
void CKTBField::bind()
{
    // The graphs may take or drop the last reference on the field while it binds.
    FieldHold hold(this);
    // Preparation comes before attaching, and unbind() undoes the two in the opposite order:
    // references first, then cleanup.
    prepare();
    attachRefs();
}
void CKTBField::unbind(bool full)
{
    FieldHold hold(this);
    detachRefs(!full);
    cleanup();
}

// Writes without any check, undo command or notification. storeChecked() wraps it in IndexedStore,
// both for the new value and for putting the old one back, because the store itself does not touch
// the index.
void CKTBField::storeRaw(const QVariant &value) { m_record->storeVariant(m_fieldSchema, value); }

// ---- error exits ----

void CKTBField::raiseFieldError(const QString &message, int code)
{
    // The record raises the error when it can. The call below covers a field without record or
    // schema, and it does not return, so callers may rely on the code after raiseFieldError() not
    // being reached.
    if (m_record && m_fieldSchema)
        m_record->raiseFieldError(m_fieldSchema, message, code);
    ktbFieldErrorOf(message, this, code);
}

void CKTBField::raiseFieldErrorFmt(const QString &message, const QString &text, int code)
{
    raiseFieldError(format(message, text, QStringLiteral("%s")), code);
}

// ---- IKTBProvider ----

uint8_t CKTBField::providerKind() { return pkField; }
QString CKTBField::caption() { return name(); }
IKTBDatabase *CKTBField::database()
{
    CKTBTable *t = ownerTable();
    return t ? t->CKTBTableInterfacePart::database() : nullptr;
}
IKTBTable *CKTBField::table()
{
    CKTBTable *t = ownerTable();
    if (!t)
        return nullptr;
    // The reference added here belongs to the caller, who must release it. The other getters below
    // that hand out a record, schema or nested table work the same way.
    t->AddRef();
    return static_cast<CKTBTableInterfacePart *>(t);
}
QString CKTBField::providerKey()
{
    CKTBTable *t = ownerTable();
    // The placeholders are filled one at a time from left to right: full table name Sales, record
    // id 7 and field Qty give "#Sales.7.Qty". A missing table leaves its part empty and a missing
    // record counts as id 0.
    QString text = QStringLiteral("#%s.%d.%s");
    text = format(text, t ? t->fullName() : QString(), QStringLiteral("%s"));
    text = format(text, m_record ? m_record->idValue().toInt() : 0);
    return format(text, name(), QStringLiteral("%s"));
}
QString CKTBField::name() { return m_fieldSchema ? m_fieldSchema->fieldName() : QString(); }
int32_t CKTBField::dataType() { return m_fieldSchema ? m_fieldSchema->dataType() : 0; }

QString CKTBField::asString() { return m_record->fieldAsString(m_fieldSchema); }

double CKTBField::asFloat()
{
    // Integers of both widths and dates can be read as a double. Text, boolean, GUID and the other
    // categories raise an error instead of being converted.
    switch (categoryOf(m_fieldSchema)) {
    case dcInteger: case dcFloat: case dcDateTime: case dcInt64:
        return m_record->fieldAsFloat(m_fieldSchema);
    default:
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationDisabledForType), this, KTBCode::OperationDisabledForType);
    }
}

int32_t CKTBField::asInteger()
{
    // Stricter than asFloat(): a 64-bit or floating field is refused rather than cut down to 32
    // bits.
    if (categoryOf(m_fieldSchema) != dcInteger)
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationDisabledForType), this, KTBCode::OperationDisabledForType);
    return m_record->fieldAsInteger(m_fieldSchema);
}

int64_t CKTBField::asInt64()
{
    const int c = categoryOf(m_fieldSchema);
    if (c != dcInteger && c != dcInt64)
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationDisabledForType), this, KTBCode::OperationDisabledForType);
    return m_record->fieldAsInt64(m_fieldSchema);
}

uint64_t CKTBField::asUInt64()
{
    const int c = categoryOf(m_fieldSchema);
    // The detour over int64_t extends the sign, so an integer field holding -1 reads as
    // 18446744073709551615.
    if (c == dcInteger)
        return static_cast<uint64_t>(static_cast<int64_t>(m_record->fieldAsInteger(m_fieldSchema)));
    // Among the 64-bit types just dtUInt64 is accepted. A signed dtInt64 field raises an error
    // even when its value is not negative.
    if (c != dcInt64 || m_fieldSchema->dataType() != dtUInt64)
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationDisabledForType), this, KTBCode::OperationDisabledForType);
    return static_cast<uint64_t>(m_record->fieldAsInt64(m_fieldSchema));
}

GUID CKTBField::asGUID()
{
    if (categoryOf(m_fieldSchema) != dcGUID)
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationDisabledForType), this, KTBCode::OperationDisabledForType);
    return m_record->fieldAsGUID(m_fieldSchema);
}

bool CKTBField::asBoolean()
{
    if (dataType() != dtBoolean)
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationDisabledForType), this, KTBCode::OperationDisabledForType);
    return m_record->fieldAsBoolean(m_fieldSchema);
}

QVariant CKTBField::asVariant()
{
    if (dataType() == dtTable)
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationDisabledForType), this, KTBCode::OperationDisabledForType);
    return m_record->fieldAsVariant(m_fieldSchema);
}

bool CKTBField::isNull() { return m_record->isFieldNull(m_fieldSchema); }
// A field without record or schema counts as illegal. That is why assign() and copyFromProvider()
// ask this first: isNull() uses the record pointer without testing it.
bool CKTBField::isIllegal() { return !m_record || !m_fieldSchema || m_record->isInvalid(m_fieldSchema); }
QString CKTBField::expression()
{
    ktbFieldErrorOf(getKTBi18nStr(KTBMsg::NotAllowedForFieldType), this, KTBCode::NotAllowedForFieldType);
}

// ---- IKTBField: reads and comparisons ----

int32_t CKTBField::compare(IKTBField *other)
{
    auto *o = other ? static_cast<CKTBField *>(other) : nullptr;
    // A missing field to compare with counts as null, and null sorts lowest: the result is 0 when
    // this field is null too, otherwise 1.
    if (!o || !o->m_record)
        return isNull() ? 0 : 1;
    return KTBRecordCompare::compareFields(m_record, m_fieldSchema, o->m_record, o->m_fieldSchema);
}
int32_t CKTBField::compareData(IKXPData *value) { return KTBRecordCompare::compareData(m_record, m_fieldSchema, value); }
int32_t CKTBField::compareVariant(const QVariant &value)
{
    return KTBRecordCompare::compareVariant(m_record, m_fieldSchema, value);
}
IKTBRecord *CKTBField::masterRecord()
{
    if (!m_record || !m_fieldSchema || m_fieldSchema->fieldKind() != fkForeignKey)
        return nullptr;
    // The master record through the foreign key: its key value located in the master table.
    CKTBTableSchema *masterSchema = m_fieldSchema->masterTableSchema();
    // The owner of a schema need not be a table, hence the dynamic_cast. Without a master table,
    // with a null key or with a key that is not found, the result is null and not an error.
    CKTBTable *master = masterSchema ? dynamic_cast<CKTBTable *>(masterSchema->owner()) : nullptr;
    if (!master || m_record->isFieldNull(m_fieldSchema))
        return nullptr;
    CKTBRecord *r = master->findRecordByKey(m_record->fieldAsVariant(m_fieldSchema));
    if (!r)
        return nullptr;
    r->AddRef();
    return static_cast<IKTBRecord *>(r);
}
IKTBRecord *CKTBField::record()
{
    if (!m_record)
        return nullptr;
    m_record->AddRef();
    return static_cast<IKTBRecord *>(m_record);
}
IKTBFieldSchema *CKTBField::fieldSchema()
{
    if (!m_fieldSchema)
        return nullptr;
    m_fieldSchema->AddRef();
    return static_cast<IKTBFieldSchema *>(m_fieldSchema);
}
QString CKTBField::fieldName() { return name(); }
QString CKTBField::aliasName() { return m_fieldSchema ? m_fieldSchema->aliasName() : QString(); }
int32_t CKTBField::fieldKind() { return m_fieldSchema ? m_fieldSchema->fieldKind() : fkNormalData; }
bool CKTBField::isReadOnly()
{
    QString reason;
    return isReadOnly(reason);
}
int32_t CKTBField::index() { return m_fieldSchema ? m_fieldSchema->index() : -1; }
QString CKTBField::asText() { return asString(); }
IKTBTable *CKTBField::asTable()
{
    if (!m_record || !m_fieldSchema || m_fieldSchema->fieldKind() != fkNestedTable)
        return nullptr;
    CKTBTable *t = m_record->nestedTable(m_fieldSchema);
    if (!t)
        return nullptr;
    t->AddRef();
    return static_cast<CKTBTableInterfacePart *>(t);
}
bool CKTBField::dataIsNull()
{
    // An invalid slot holds no dependable null state, so asking is an error here. The answer is
    // the stored DataNull bit itself, not what isFieldNull() reports.
    if (m_record->isInvalid(m_fieldSchema)) {
        const QString text = format(getKTBi18nStr(KTBMsg::FieldValueIllegal), name(), QStringLiteral("%s"));
        throw KTBRecordException(text, static_cast<IKTBRecord *>(m_record), KTBCode::FieldValueIllegal);
    }
    return m_record->statusByte(m_fieldSchema) & KTBSlot::DataNull;
}
bool CKTBField::deferredCheckQueued() { return m_record->statusByte(m_fieldSchema) & KTBSlot::DeferredCheck; }
bool CKTBField::flag5() { return m_record->statusByte(m_fieldSchema) & KTBSlot::Flag5; }
int32_t CKTBField::category() { return categoryOf(m_fieldSchema); }

// ---- IKTBField: guarded writers ----

void CKTBField::refreshDecimals()
{
    // Puts the stored number through change() once more. Its floating branch rounds to the field's
    // precision and returns early if nothing moves: a stored 2.348 that now rounds to 2.35 is
    // rewritten with undo and notifications, a stored 2.35 is left alone.
    checkReadOnlyMode();
    CKTBTable *t = ownerTable();
    if (!t || t->mode() != CKTBTable::mdOperating || m_record->isDetached())
        return;
    if (m_record->isInvalid(m_fieldSchema) || m_record->isFieldNull(m_fieldSchema))
        return;
    const int dt = m_fieldSchema->dataType();
    if ((dt != dtDouble && dt != dtDecimal) || !m_fieldSchema->precisionFlag())
        return;
    change(QVariant(m_record->fieldAsFloat(m_fieldSchema)));
}

void CKTBField::setValue(const QVariant &value)
{
    // The public setters share this shape: refuse a locked record, then hand over to the doSet
    // method. Code that has already made the check, such as assign(), calls the doSet methods
    // directly.
    checkReadOnlyMode();
    doSetValue(value);
}
void CKTBField::setAsText(const QString &text)
{
    checkReadOnlyMode();
    // doSetAsString() silently ignores blob fields, so they are handled here. Their text is stored
    // as GBK bytes, and a reader has to decode it with the same encoding.
    if (dataType() == dtBlob)
        setBlob(kgbk::encode(text));
    else
        doSetAsString(text);
}
void CKTBField::setAsString(const QString &text)
{
    checkReadOnlyMode();
    doSetAsString(text);
}
void CKTBField::setAsFloat(double value)
{
    checkReadOnlyMode();
    doSetAsFloat(value);
}
void CKTBField::setAsInteger(int32_t value)
{
    checkReadOnlyMode();
    doSetAsInteger(value);
}
void CKTBField::setAsInt64(int64_t value)
{
    checkReadOnlyMode();
    doSetAsInt64(value);
}
void CKTBField::setAsUInt64(uint64_t value)
{
    checkReadOnlyMode();
    // The cast keeps the bit pattern: 18446744073709551615 travels as -1, and doSetAsInt64() turns
    // it back into an unsigned number for a dtUInt64 field.
    doSetAsInt64(static_cast<int64_t>(value));
}
void CKTBField::setAsGUID(const GUID &value)
{
    checkReadOnlyMode();
    doSetAsGUID(value);
}
void CKTBField::setAsBoolean(bool value)
{
    checkReadOnlyMode();
    doSetAsBoolean(value);
}
void CKTBField::setAsVariant(const QVariant &value)
{
    checkReadOnlyMode();
    doSetAsVariant(value);
}
void CKTBField::setExpression(const QString &)
{
    checkReadOnlyMode();
    ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationNotAllowed), this, KTBCode::OperationNotAllowed);
}
void CKTBField::setDataIsNull(bool value)
{
    if (value) {
        checkReadOnlyMode();
        clearValue();
        return;
    }
    // In operating mode a field of an attached record stops being null by receiving a value, so
    // clearing the flag alone is refused. In other modes, or on a detached record, just the flag
    // changes and the value is left to the caller.
    CKTBTable *t = ownerTable();
    if (t && t->mode() == CKTBTable::mdOperating && !m_record->isDetached())
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::NonNullNotAllowed), this, KTBCode::NonNullNotAllowed);
    m_record->setNullFlag(m_fieldSchema, false);
}
void CKTBField::setIsNull(bool value)
{
    // False is refused before the lock is looked at: a field cannot be made non-null without a
    // value.
    if (!value)
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::NonNullNotAllowed), this, KTBCode::NonNullNotAllowed);
    checkReadOnlyMode();
    clear();
}
void CKTBField::setIllegal(bool value)
{
    checkReadOnlyMode();
    // Waits for the expression build, then sets the mark straight in the record. This does not
    // pass through change(), so no undo command, handler call or pending provider comes from here.
    waitForParsers();
    m_record->setInvalid(m_fieldSchema, value);
}
void CKTBField::setFlag5(bool value)
{
    checkReadOnlyMode();
    waitForParsers();
    m_record->setFlag5(m_fieldSchema, value);
}
void CKTBField::loadFromStream(IStream *stream)
{
    // The wrapper lets the COM stream be used as a Qt device. Reading starts at the stream's
    // current position and takes the rest, as loadFromDevice() does.
    KStreamImpl device(stream, QIODevice::ReadWrite);
    loadFromDevice(&device);
}
void CKTBField::saveToStream(IStream *stream)
{
    KStreamImpl device(stream, QIODevice::ReadWrite);
    saveToDevice(&device);
}

void CKTBField::waitForParsers()
{
    CKTBTable *t = ownerTable();
    // Tables of the temporary kind and tables without a context have no build to wait for. The
    // others may have expressions still being compiled, which validation and the read-only rules
    // are about to use.
    if (t && t->tableKind() != tkTempTable && t->context())
        t->context()->waitForBuildParser();
}

// ---- values by data type ----

bool CKTBField::usesCheckedRoad()
{
    CKTBTable *t = ownerTable();
    // Chooses between the two roads for each write. A false answer, for a loading table, a
    // detached record or a record without a table, means a direct store with no validation, undo
    // or events. The same test guarantees change() a table when it is reached through the doSet
    // methods.
    return t && t->mode() != CKTBTable::mdLoading && !m_record->isDetached();
}

void CKTBField::doSetAsBoolean(bool value)
{
    if (dataType() != dtBoolean)
        raiseFieldError(getKTBi18nStr(KTBMsg::OperationDisabledForType), KTBCode::OperationDisabledForType);
    if (usesCheckedRoad())
        change(QVariant(value));
    else
        m_record->storeBoolean(m_fieldSchema, value ? 1 : 0);
}

void CKTBField::doSetAsInteger(int32_t value)
{
    switch (categoryOf(m_fieldSchema)) {
    case dcInteger:
        if (usesCheckedRoad())
            change(QVariant(value));
        else
            m_record->storeInteger(m_fieldSchema, value);
        break;
    // Widening is allowed: an int goes into floating, date and 64-bit fields. The other direction
    // is missing in doSetAsInt64() and doSetAsFloat(), which raise an error on an integer field.
    case dcFloat:
    case dcDateTime:
        doSetAsFloat(value);
        break;
    case dcInt64:
        if (usesCheckedRoad())
            change(QVariant(value));
        else
            m_record->storeInt64(m_fieldSchema, value);
        break;
    default:
        raiseFieldError(getKTBi18nStr(KTBMsg::OperationDisabledForType), KTBCode::OperationDisabledForType);
    }
}

void CKTBField::doSetAsInt64(int64_t value)
{
    switch (categoryOf(m_fieldSchema)) {
    case dcFloat:
    case dcDateTime:
        // A double holds whole numbers exactly up to 2^53. Beyond that neighbours merge:
        // 9007199254740993 arrives as 9007199254740992.
        doSetAsFloat(static_cast<double>(value));
        break;
    case dcInt64:
        if (usesCheckedRoad()) {
            // The variant has to carry the field's own signedness, because change() compares it
            // with the old value and the validation reads it. As a signed number, the upper half
            // of the unsigned range would appear negative.
            if (dataType() == dtUInt64)
                change(QVariant(static_cast<qulonglong>(value)));
            else
                change(QVariant(static_cast<qlonglong>(value)));
        } else {
            m_record->storeInt64(m_fieldSchema, value);
        }
        break;
    default:
        raiseFieldError(getKTBi18nStr(KTBMsg::OperationDisabledForType), KTBCode::OperationDisabledForType);
    }
}

void CKTBField::doSetAsGUID(const GUID &value)
{
    if (categoryOf(m_fieldSchema) != dcGUID)
        raiseFieldError(getKTBi18nStr(KTBMsg::OperationDisabledForType), KTBCode::OperationDisabledForType);
    if (usesCheckedRoad())
        change(GUIDToVariant(value));
    else
        m_record->storeGUID(m_fieldSchema, value);
}

void CKTBField::doSetAsFloat(double value)
{
    const int c = categoryOf(m_fieldSchema);
    if (c != dcFloat && c != dcDateTime)
        raiseFieldError(getKTBi18nStr(KTBMsg::OperationDisabledForType), KTBCode::OperationDisabledForType);
    if (usesCheckedRoad())
        change(QVariant(value));
    else
        m_record->storeFloat(m_fieldSchema, value, true);
}

void CKTBField::clear()
{
    // An invalid variant stands for null on the checked road, where change() may still refuse it
    // for a required field. The direct road just sets the record's null state.
    if (usesCheckedRoad())
        change(QVariant());
    else
        m_record->setNull(m_fieldSchema, true);
}

void CKTBField::clearValue() { clear(); }

void CKTBField::setBlob(const QByteArray &bytes)
{
    // An empty blob and a null blob are the same thing for a field, so no empty byte array is ever
    // stored from here.
    if (bytes.isEmpty()) {
        clear();
        return;
    }
    if (usesCheckedRoad())
        change(QVariant(bytes));
    else
        m_record->storeBlob(m_fieldSchema, bytes);
}

void CKTBField::doSetAsString(const QString &text)
{
    const int dt = dataType();
    if (dt == dtString) {
        // Trimming comes before the test for empty, so with trimming on a text of blanks clears
        // the field. Text of type dtText is passed on as it is; on the checked road
        // normalizeValue() trims it if the schema asks for that.
        const QString value = m_fieldSchema->trimSpace() ? text.trimmed() : text;
        if (value.isEmpty())
            clear();
        else if (usesCheckedRoad())
            change(QVariant(value));
        else
            m_record->storeString(m_fieldSchema, value);
        return;
    }
    if (dt == dtText) {
        if (text.isEmpty())
            clear();
        else if (usesCheckedRoad())
            change(QVariant(text));
        else
            m_record->storeText(m_fieldSchema, text);
        return;
    }
    // Neither type has a text form here, and the call leaves the field as it was without an error.
    // Blob text goes through setAsText().
    if (dt == dtBlob || dt == dtTable)
        return;
    // For the remaining types blanks around the text never matter, and a text of nothing but
    // blanks means null.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        clear();
        return;
    }
    switch (dt) {
    case dtBoolean: {
        // Accepts T, TRUE, 1, F, FALSE and 0 in any letter case. Other words, such as YES, are
        // refused, and the message shows them in upper case.
        const QString upper = trimmed.toUpper();
        if (upper == QLatin1String("T") || upper == QLatin1String("TRUE") || upper == QLatin1String("1"))
            doSetAsBoolean(true);
        else if (upper == QLatin1String("F") || upper == QLatin1String("FALSE") || upper == QLatin1String("0"))
            doSetAsBoolean(false);
        else
            raiseFieldErrorFmt(getKTBi18nStr(KTBMsg::InvalidBooleanValue), upper, KTBCode::InvalidBooleanValue);
        break;
    }
    case dtLongInt: case dtShortInt: case dtByte: case dtSmallInt: case dtWord: {
        int v = 0;
        try {
            // Checks just that the text is an integer. The narrower range of the type is tested by
            // normalizeValue() on the checked road: "300" for a dtByte field passes here and is
            // refused there, because it is above 255.
            v = strToInt(trimmed);
        } catch (const KVNException &) {
            raiseFieldErrorFmt(getKVNi18nStr(KVNMsg::InvalidInteger), trimmed, KTBCode::InvalidInteger);
        }
        doSetAsInteger(v);
        break;
    }
    case dtDouble: case dtDecimal: {
        double value = 0;
        if (isNumeric(trimmed))
            value = strToFloat(trimmed);
        // Files of the 15-digit writer hold the largest double as a text just past it.
        else if (!strToFloatNearLargest(trimmed, value))
            raiseFieldErrorFmt(getKTBi18nStr(KTBMsg::InvalidValue), trimmed, KTBCode::InvalidValue);
        doSetAsFloat(value);
        break;
    }
    case dtDateTime: {
        // A text no calendar has is refused, never stored as the day it would convert to.
        double day = 0;
        if (!chsStrToDateTimeChecked(trimmed, day))
            raiseFieldErrorFmt(getKTBi18nStr(KTBMsg::InvalidDateFormat), trimmed, KTBCode::InvalidDateFormat);
        try {
            doSetAsFloat(day);
        } catch (const KTBRuleException &) {
            throw;
        } catch (...) {
            raiseFieldErrorFmt(getKTBi18nStr(KTBMsg::InvalidDateFormat), trimmed, KTBCode::InvalidDateFormat);
        }
        break;
    }
    case dtInt64: case dtUInt64: {
        int64_t v = 0;
        try {
            // An unsigned number is carried in the signed variable bit for bit and made unsigned
            // again in doSetAsInt64(), so its full range passes through.
            v = dt == dtInt64 ? strToInt64(trimmed, 10) : static_cast<int64_t>(strToUInt64(trimmed));
        } catch (const KVNException &) {
            raiseFieldErrorFmt(getKVNi18nStr(KVNMsg::InvalidInteger), trimmed, KTBCode::InvalidInteger);
        }
        doSetAsInt64(v);
        break;
    }
    case dtGUID:
        doSetAsGUID(strToGUID(trimmed));
        break;
    default:
        break;
    }
}

void CKTBField::doSetAsVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        clear();
        return;
    }
    if (dataType() == dtBlob) {
        setBlob(value.toByteArray());
        return;
    }
    switch (categoryOf(m_fieldSchema)) {
    // Lenient by design of the call: Qt converts the variant to the field's category, and a string
    // without a number in it becomes 0. doSetValue() is the strict counterpart, which refuses a
    // variant of the wrong type.
    case dcInteger: doSetAsInteger(value.toInt()); break;
    case dcFloat: case dcDateTime: doSetAsFloat(value.toDouble()); break;
    case dcText: doSetAsString(value.toString()); break;
    case dcBoolean: doSetAsBoolean(value.toBool()); break;
    case dcInt64: doSetAsInt64(value.toLongLong()); break;
    case dcGUID: doSetAsGUID(variantToGUID(value)); break;
    default:
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::NestedTableAssign), this, KTBCode::NestedTableAssign);
    }
}

void CKTBField::doSetValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        clear();
        return;
    }
    const int t = static_cast<int>(value.userType());
    // The call inside does not return, so the statements after mismatch() run just for a matching
    // type, even where no else stands between them.
    auto mismatch = [this]() {
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::DataTypeMismatch), this, KTBCode::DataTypeMismatch);
    };
    switch (categoryOf(m_fieldSchema)) {
    case dcInteger:
        // Whole numbers are taken as they are, floating ones lose their fraction toward zero (2.9
        // gives 2, -2.9 gives -2), and dates become their day number without the time of day.
        if (isIntegerVariantType(t))
            doSetAsInteger(value.toInt());
        else if (isFloatVariantType(t))
            doSetAsInteger(static_cast<int32_t>(truncTowardZero(value.toDouble())));
        else if (isDateVariantType(t))
            doSetAsInteger(static_cast<int32_t>(truncTowardZero(variantDayNumber(value))));
        else
            mismatch();
        break;
    case dcText:
        if (t != QMetaType::QString)
            mismatch();
        doSetAsString(value.toString());
        break;
    case dcBoolean:
        if (t != QMetaType::Bool)
            mismatch();
        doSetAsBoolean(value.toBool());
        break;
    case dcInt64:
        if (isIntegerVariantType(t))
            doSetAsInt64(value.toLongLong());
        else if (isFloatVariantType(t))
            doSetAsInt64(static_cast<int64_t>(truncTowardZero(value.toDouble())));
        else if (isDateVariantType(t))
            doSetAsInt64(static_cast<int64_t>(truncTowardZero(variantDayNumber(value))));
        else
            mismatch();
        break;
    case dcBlob:
        if (t != QMetaType::QByteArray)
            mismatch();
        doSetAsVariant(value);
        break;
    case dcGUID:
        if (t != QMetaType::QUuid)
            mismatch();
        doSetAsGUID(uuidToGUID(value.toUuid()));
        break;
    case dcFloat:
    case dcDateTime:
        // No truncation is needed here: a date-time keeps its time as the fraction of the day
        // number.
        if (isFloatVariantType(t) || isIntegerVariantType(t))
            doSetAsFloat(value.toDouble());
        else if (isDateVariantType(t))
            doSetAsFloat(variantDayNumber(value));
        else
            mismatch();
        break;
    default:
        mismatch();
    }
}

void CKTBField::assign(IKTBField *sourceInterface)
{
    checkReadOnlyMode();
    auto *source = static_cast<CKTBField *>(sourceInterface);
    // A missing or illegal source leaves this field untouched, while a null source clears it. The
    // illegal test has to come first, since the null test needs the source's record.
    if (!source || source->isIllegal())
        return;
    if (source->isNull()) {
        clear();
        return;
    }
    // This field's category chooses the getter, and the source's getter decides whether the types
    // fit. A floating field accepts an integer source through asFloat(), but an integer field with
    // a floating source raises the error from asInteger().
    switch (categoryOf(m_fieldSchema)) {
    case dcInteger: doSetAsInteger(source->asInteger()); break;
    case dcFloat: case dcDateTime: doSetAsFloat(source->asFloat()); break;
    case dcText: doSetAsString(source->asString()); break;
    case dcBoolean: doSetAsBoolean(source->asBoolean()); break;
    case dcTable:
        // Copying nested tables belongs to the nested table itself.
        break;
    case dcInt64: doSetAsInt64(source->asInt64()); break;
    case dcBlob:
        if (dataType() == dtBlob)
            copyBlobFrom(source);
        else
            doSetAsString(source->asString());
        break;
    case dcGUID: doSetAsGUID(source->asGUID()); break;
    default: break;
    }
}

void CKTBField::assignData(IKXPData *value)
{
    checkReadOnlyMode();
    // An invalid result, such as that of a failed expression, does not overwrite the field; a null
    // result clears it.
    if (!value || value->isInvalid())
        return;
    if (value->isNull()) {
        clear();
        return;
    }
    switch (categoryOf(m_fieldSchema)) {
    case dcInteger: doSetAsInteger(value->asInteger()); break;
    case dcFloat: case dcDateTime: doSetAsFloat(value->asFloat()); break;
    case dcText: doSetAsString(value->asString()); break;
    case dcBoolean: doSetAsBoolean(value->asBoolean()); break;
    // No break is needed, because the error call does not return.
    case dcTable: ktbFieldErrorOf(getKTBi18nStr(KTBMsg::DataTypeMismatch), this, KTBCode::DataTypeMismatch);
    case dcInt64: doSetAsInt64(value->asInt64()); break;
    case dcBlob:
        if (dataType() == dtBlob)
            copyBlobFromData(value);
        else
            doSetAsString(value->asString());
        break;
    case dcGUID: doSetAsGUID(value->asGUID()); break;
    default: break;
    }
}

void CKTBField::copyFromProvider(CKTBField *source, CKTBField *target, bool negate, bool copyExpression)
{
    // Writes through the target's public setters, so its lock check and its own overrides apply.
    // An illegal source copies nothing.
    if (!source || !target || source->isIllegal())
        return;
    // With copyExpression the formula is copied instead of its result: as a formula into an
    // expression field, as plain text into other fields.
    if (source->fieldKind() == fkExpr && copyExpression) {
        if (target->fieldKind() == fkExpr)
            target->setExpression(source->expression());
        else
            target->setAsText(source->expression());
        return;
    }
    if (source->isNull()) {
        target->setIsNull(true);
        return;
    }
    // An expression field stores text rather than a value, so the source's value becomes its new
    // expression. negate has no effect on this path.
    if (target->fieldKind() == fkExpr) {
        target->setExpression(source->asString());
        return;
    }
    switch (target->category()) {
    // negate changes the sign of signed integer and floating values. Text, boolean, unsigned, blob
    // and GUID targets ignore it, and a date target raises an error, as a negated date has no
    // meaning. A null source has been dealt with above, so a null date clears the target even with
    // negate set.
    case dcInteger: target->setAsInteger(negate ? -source->asInteger() : source->asInteger()); break;
    case dcFloat: target->setAsFloat(negate ? -source->asFloat() : source->asFloat()); break;
    case dcText: target->setAsText(source->asString()); break;
    case dcBoolean: target->setAsBoolean(source->asBoolean()); break;
    case dcDateTime:
        if (negate)
            ktbError(getKTBi18nStr(KTBMsg::ExprResultTypeInvalid), KTBCode::ExprResultTypeInvalid);
        target->setAsFloat(source->asFloat());
        break;
    case dcInt64:
        if (target->dataType() == dtUInt64)
            target->setAsUInt64(source->asUInt64());
        else
            target->setAsInt64(negate ? -source->asInt64() : source->asInt64());
        break;
    case dcBlob: target->setAsVariant(source->asVariant()); break;
    case dcGUID: target->setAsGUID(source->asGUID()); break;
    default: break;
    }
}

void CKTBField::copyFromData(IKXPData *value, CKTBField *target)
{
    // The counterpart of copyFromProvider() for an evaluated value: there is no formula to carry
    // over and no sign to turn, and an invalid value leaves the target as it is.
    if (!value || !target || value->isInvalid())
        return;
    if (value->isNull()) {
        target->setIsNull(true);
        return;
    }
    if (target->fieldKind() == fkExpr) {
        target->setExpression(value->asString());
        return;
    }
    switch (target->category()) {
    case dcInteger: target->setAsInteger(value->asInteger()); break;
    case dcFloat: case dcDateTime: target->setAsFloat(value->asFloat()); break;
    case dcText: target->setAsText(value->asString()); break;
    case dcBoolean: target->setAsBoolean(value->asBoolean()); break;
    case dcInt64:
        if (target->dataType() == dtUInt64)
            target->setAsUInt64(value->asUInt64());
        else
            target->setAsInt64(value->asInt64());
        break;
    case dcBlob: target->setAsVariant(value->asVariant()); break;
    default: break;
    }
}

void CKTBField::loadFromDevice(QIODevice *device)
{
    // Loads from the current position to the end, not the whole device. A missing device, or one
    // already at its end, clears the field.
    const qint64 left = device ? device->size() - device->pos() : 0;
    if (left <= 0) {
        clear();
        return;
    }
    const QByteArray bytes = device->read(left);
    if (usesCheckedRoad())
        change(QVariant(bytes));
    else
        m_record->storeBlob(m_fieldSchema, bytes);
}

void CKTBField::saveToDevice(QIODevice *device)
{
    // Writes nothing for a null field. In copyBlobFrom() this leaves an empty stream, which
    // loadFromDevice() takes as null, so nulls are copied as nulls.
    if (!device || dataType() != dtBlob || m_record->isFieldNull(m_fieldSchema))
        return;
    const QByteArray bytes = m_record->fieldAsByteArray(m_fieldSchema);
    if (!bytes.isEmpty())
        device->write(bytes);
}

void CKTBField::copyBlobFrom(CKTBField *source)
{
    if (!source || source->dataType() != dtBlob)
        return;
    KBlockMemoryStream stream(QIODevice::ReadWrite);
    source->saveToDevice(&stream);
    // Writing leaves the position at the end. Without going back to the start, loadFromDevice()
    // would find nothing left to read and clear the field.
    stream.seek(0);
    loadFromDevice(&stream);
}

void CKTBField::copyBlobFromData(IKXPData *value)
{
    if (!value)
        return;
    // The value's bytes go through the same device road as a field copy.
    KMemoryStream stream(QIODevice::ReadWrite);
    stream.write(value->asVariant().toByteArray());
    stream.seek(0);
    loadFromDevice(&stream);
}

KMemoryStream *CKTBField::saveValueToStream()
{
    // The caller owns the returned stream. Both images of an update command are made here, so the
    // old and the new value have the same layout.
    auto *stream = new KMemoryStream(QIODevice::ReadWrite);
    // Status byte, then the value's variant form: enough to put the old value back.
    QDataStream out(stream);
    if (m_fieldSchema->fieldKind() == fkExpr) {
        // An expression field's datum is its text; its value follows from it.
        const QString text = m_record->expressionText(m_fieldSchema);
        out << quint8(text.isEmpty() ? KTBSlot::Null : 0);
        out << (text.isEmpty() ? QVariant() : QVariant(text));
        return stream;
    }
    // The full status byte is saved beside the value, so marks that the variant cannot express are
    // part of the image. An invalid slot is written with an empty variant, and its value is not
    // read.
    out << quint8(m_record->statusByte(m_fieldSchema));
    out << (m_record->isInvalid(m_fieldSchema) ? QVariant() : m_record->fieldAsVariant(m_fieldSchema));
    return stream;
}

// ---- change protocol and validation ----

void CKTBField::checkReadOnlyMode()
{
    CKTBTable *t = ownerTable();
    // Concerns the record's lock alone. Loading and detached records may be written regardless;
    // the schema's read-only expression and rules are judged separately in isReadOnly().
    if (t && !m_record->isDetached() && t->mode() == CKTBTable::mdOperating && m_record->isLocked())
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::ReadOnlyMode), this, KTBCode::ReadOnlyMode);
}

namespace {
// Whether every reference of a compiled expression is a plain stored field (kinds 0-3), so
// that evaluating it needs no pending recalculation first.
bool readsPlainFieldsOnly(CKTBParser *parser)
{
    // A missing expression has no references and so counts as plain, which lets isReadOnly()
    // combine the field's own expression and its rules without special cases.
    const int32_t n = parser ? parser->refInfoCount() : 0;
    for (int32_t i = 0; i < n; ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        if (ref->kind() != rkField)
            return false;
        CKTBFieldSchema *fs = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
        if (!fs || fs->fieldKind() > fkEnum)
            return false;
    }
    return true;
}

bool isTrueResult(IKXPData *result)
{
    // An invalid or null result counts as not true, so a condition that cannot be decided does not
    // lock the field.
    return result && !result->isInvalid() && !result->isNull() && result->asBoolean();
}

// Ends the context's open update levels for its lifetime, so pending values are computed
// before a condition reads them.
class UpdateLevelsCleared {
public:
    explicit UpdateLevelsCleared(CKTBContext *context)
        : m_context(context), m_count(context ? context->clearUpdate() : 0)
    {
    }
    // Restoring the levels may throw, and a destructor would otherwise end the program then. Null
    // in place of a context turns the whole object into a no-op.
    ~UpdateLevelsCleared() noexcept(false)
    {
        if (m_context)
            m_context->restoreUpdate(m_count);
    }
    UpdateLevelsCleared(const UpdateLevelsCleared &) = delete;
    UpdateLevelsCleared &operator=(const UpdateLevelsCleared &) = delete;

private:
    CKTBContext *m_context;
    int m_count;
};
} // namespace

// Decides whether the schema forbids a change now: first the field's own read-only expression,
// then the table's rules that name the field, where the first true one wins. reason receives that
// rule's message; it stays empty for the field's own expression, and checkChangeable() then uses a
// general text.
bool CKTBField::isReadOnly(QString &reason)
{
    reason.clear();
    CKTBTable *t = ownerTable();
    if (!t || t->mode() == CKTBTable::mdLoading || m_record->isDetached())
        return false;
    CKTBContext *context = t->context();
    // Undoing puts back values that were legal when they were written.
    if (CKTBCommandCenter *commands = context ? context->commandCenter() : nullptr)
        if (commands->isRollingBack() || commands->undoRedoState() != 0)
            return false;
    CKTBParser *expression = m_fieldSchema ? m_fieldSchema->readonlyParser() : nullptr;
    CKTBTableSchema *ts = m_record->tableSchema();
    CKTBReadonlyRuleDefs *rules = ts ? ts->readonlyRuleDefsObject() : nullptr;
    const QList<int32_t> ruleIndexes = rules && m_fieldSchema ? m_fieldSchema->readonlyRules() : QList<int32_t>();
    if (!expression && ruleIndexes.isEmpty())
        return false;

    bool plain = readsPlainFieldsOnly(expression);
    // Every condition has to be plain for the open update levels to be left alone. A single one
    // that reads a computed value needs the pending recalculation done first.
    for (int32_t index : ruleIndexes)
        if (index < rules->ruleCount())
            plain = plain && readsPlainFieldsOnly(rules->readonlyRuleAt(index)->condition());
    UpdateLevelsCleared cleared(plain ? nullptr : context);

    if (expression) {
        try {
            if (isTrueResult(m_record->evaluateParser(expression)))
                return true;
        } catch (...) {
            // A read-only expression that cannot be evaluated leaves the field writable.
        }
    }
    if (ruleIndexes.isEmpty())
        return false;
    CKTBTempProviderHold hold(context ? context->tempProviders() : nullptr);
    for (int32_t index : ruleIndexes) {
        // The field keeps rule numbers, not rules. A number past the end of the current rule list
        // is skipped, here as in the loop above.
        if (index >= rules->ruleCount())
            continue;
        CKTBReadonlyRuleDef *rule = rules->readonlyRuleAt(index);
        CKTBParser *condition = rule->condition();
        if (!condition)
            continue;
        try {
            if (isTrueResult(m_record->evaluateParser(condition))) {
                reason = rule->constraintErrMsg();
                return true;
            }
        } catch (...) {
            // A rule that cannot be evaluated for this record does not lock it.
        }
    }
    return false;
}

void CKTBField::checkChangeable()
{
    QString reason;
    if (!isReadOnly(reason))
        return;
    if (!reason.isEmpty())
        ktbFieldErrorOf(reason, this, KTBCode::Unnumbered);
    ktbFieldErrorFmtOf(getKTBi18nStr(KTBMsg::FieldContentReadOnly), name(), this, KTBCode::FieldContentReadOnly);
}

QVariant CKTBField::oldValueForChange()
{
    // An invalid slot counts as having no old value, so change() sees it as null and does not try
    // to read it.
    if (m_record->isInvalid(m_fieldSchema))
        return QVariant();
    const int c = categoryOf(m_fieldSchema);
    // Null text and null blobs are returned as empty but not null values, the same form change()
    // gives to a new null. Clearing a text that is already null is therefore recognized as no
    // change.
    if (m_record->statusByte(m_fieldSchema) & KTBSlot::DataNull) {
        if (c == dcText)
            return QVariant(QString(""));
        if (dataType() == dtBlob)
            return QVariant(QByteArray(""));
        return QVariant();
    }
    if (dataType() == dtBlob)
        return QVariant(m_record->fieldAsByteArray(m_fieldSchema));
    return m_record->fieldAsVariant(m_fieldSchema);
}

// Checks the range of small integers and the length of text, and raises an error where they are
// exceeded. Text is also rewritten, integers are just tested, and null passes untouched.
void CKTBField::normalizeValue(QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return;
    const int dt = dataType();
    if (categoryOf(m_fieldSchema) == dcInteger) {
        const int v = value.toInt();
        int low = 0, high = 0;
        switch (dt) {
        // Both ends belong to the range: a dtShortInt field takes -128 and 127 but refuses 128.
        // dtLongInt takes the default branch, as an int cannot leave its range.
        case dtShortInt: low = -128; high = 127; break;
        case dtByte: low = 0; high = 255; break;
        case dtSmallInt: low = -32768; high = 32767; break;
        case dtWord: low = 0; high = 65535; break;
        default: return;
        }
        if (v < low || v > high) {
            QString text = getKTBi18nStr(KTBMsg::ValueOutOfBounds);
            text = format(text, low);
            text = format(text, high);
            raiseFieldError(text, KTBCode::ValueOutOfBounds);
        }
        return;
    }
    if (dt == dtString || dt == dtText) {
        QString text = value.toString();
        // Trimmed before it is measured, so "abc" followed by two blanks fits a limit of 3 when
        // the schema trims.
        if (m_fieldSchema->trimSpace())
            text = text.trimmed();
        // Without a length in the schema, dtString is limited to 65535 characters and dtText not
        // at all: limit 0 switches the test off.
        int limit = m_fieldSchema->strLength();
        if (limit <= 0)
            limit = dt == dtString ? 65535 : 0;
        if (limit > 0 && text.length() > limit)
            raiseFieldError(format(getKTBi18nStr(KTBMsg::StringLengthExceeded), limit), KTBCode::StringLengthExceeded);
        value = QVariant(text.isNull() ? QString("") : text);
    }
}

void CKTBField::checkUnique(const QVariant &value, bool skip)
{
    // Null may occur any number of times in a unique field. skip is set while the context defers
    // field constraints; storeChecked() then queues the field to be checked later.
    if (skip || !m_fieldSchema->isUnique() || !value.isValid() || value.isNull())
        return;
    CKTBTable *t = ownerTable();
    if (!t)
        return;
    // Every other record of the table holding the same value is a duplicate: looked up in the
    // field's index when the table keeps one, else found by a scan.
    bool duplicate = false;
    if (CKTBIndexFile *file = indexFileFor(t, m_fieldSchema)) {
        CKTBIndexTreeNode *node = file->find(value);
        CKTBIndexRecordNodeData *held = node ? node->data : nullptr;
        // Runs before the store, so the record is still indexed under its old value. One hit that
        // is this record itself is no duplicate; two hits always are, since one of them must be
        // another record.
        duplicate = held && held->count() > 0 && !(held->count() == 1 && held->first() == m_record);
    } else {
        auto &records = t->recordVector();
        for (int i = 0, n = records.count(); i < n && !duplicate; ++i) {
            CKTBRecord *r = records[i];
            if (r == m_record || r->isInvalid(m_fieldSchema))
                continue;
            duplicate = KTBRecordCompare::compareVariant(r, m_fieldSchema, value) == 0;
        }
    }
    if (!duplicate)
        return;
    // The schema's own message comes first, then a text with the display name, then a general one
    // with table and field names.
    const QString own = m_fieldSchema->isUniqueErrMsg();
    if (!own.isEmpty())
        ktbFieldErrorOf(own, this, KTBCode::ValueCannotBeRepeated);
    if (!m_fieldSchema->displayName().isEmpty())
        ktbFieldErrorFmtOf(getKTBi18nStr(KTBMsg::ValueCannotBeRepeated), m_fieldSchema->displayName(), this,
                           KTBCode::ValueCannotBeRepeated);
    QString text = format(getKTBi18nStr(KTBMsg::ValueNotUnique), t->fullName(), QStringLiteral("%s"));
    raiseFieldError(format(text, name(), QStringLiteral("%s")), KTBCode::ValueCannotBeRepeated);
}

// Tests the value already in the record, where checkUnique() tests one about to be written. The
// record finds itself here, so one match is normal and two are an error; the scan stops at the
// second.
void CKTBField::checkUniqueStored()
{
    if (!m_fieldSchema->isUnique() || m_record->isFieldNull(m_fieldSchema))
        return;
    CKTBTable *t = ownerTable();
    if (!t)
        return;
    const QVariant value = m_record->fieldAsVariant(m_fieldSchema);
    int matches = 0;
    if (CKTBIndexFile *file = indexFileFor(t, m_fieldSchema)) {
        CKTBIndexTreeNode *node = file->find(value);
        matches = node && node->data ? node->data->count() : 0;
    } else {
        auto &records = t->recordVector();
        for (int i = 0, n = records.count(); i < n && matches < 2; ++i) {
            CKTBRecord *r = records[i];
            if (!r->isInvalid(m_fieldSchema) && KTBRecordCompare::compareVariant(r, m_fieldSchema, value) == 0)
                ++matches;
        }
    }
    // A detached record is not among the table's records and cannot match itself, so it is counted
    // by hand. A value held once in the table then gives 1 + 1 = 2 and is reported.
    if (m_record->isDetached())
        ++matches;
    if (matches < 2)
        return;
    const QString own = m_fieldSchema->isUniqueErrMsg();
    if (!own.isEmpty())
        ktbFieldErrorOf(own, this, KTBCode::UniqueValueRepeated);
    if (!m_fieldSchema->displayName().isEmpty())
        ktbFieldErrorOf(m_fieldSchema->displayName() + QString::fromLatin1(KTBMsg::CantRepeat), this,
                        KTBCode::UniqueValueRepeated);
    QString text = format(getKTBi18nStr(KTBMsg::StoredValueNotUnique), name(), QStringLiteral("%s"));
    text = format(text, static_cast<int>(m_record->recNo64() + 1));
    raiseFieldError(format(text, t->name(), QStringLiteral("%s")), KTBCode::UniqueValueRepeated);
}

// Reports through message and code instead of raising, so the caller chooses how to fail. The
// tests run in a fixed order and stop at the first failure: required value, constraint, then the
// rules for key macro codes.
bool CKTBField::validate(const QVariant &value, int, bool deferred, QString &message, int &code)
{
    message.clear();
    code = -1;
    const bool isNullValue = !value.isValid() || value.isNull();
    // While constraints are deferred, a missing required value is let through if the field has no
    // null expression. storeChecked() queues exactly such fields for the later check, so the two
    // conditions must be kept in step.
    bool failed = m_fieldSchema->required() && isNullValue;
    if (failed && deferred)
        failed = !m_fieldSchema->nullExpr().isEmpty();
    if (failed) {
        CKTBTable *t = ownerTable();
        if (!m_fieldSchema->requiredErrMsg().isEmpty()) {
            message = m_fieldSchema->requiredErrMsg();
        } else if (!m_fieldSchema->displayName().isEmpty()) {
            message = format(getKTBi18nStr(KTBMsg::NamedCannotBeNull), m_fieldSchema->displayName(), QStringLiteral("%s"));
        } else if (!m_fieldSchema->constraintErrMsg().isEmpty()) {
            message = m_fieldSchema->constraintErrMsg();
        } else {
            message = format(getKTBi18nStr(KTBMsg::FieldCannotBeNull), name(), QStringLiteral("%s"));
            message = format(message, static_cast<int>(m_record->recNo64()));
            message = format(message, t ? t->name() : QString(), QStringLiteral("%s"));
        }
        code = KTBCode::FieldCannotBeNull;
        return false;
    }
    // A value left empty is the required test's to judge, not the constraint's.
    CKTBParser *constraint = isNullValue ? nullptr : m_fieldSchema->constraintParser();
    if (constraint) {
        if (!checkSimpleConstraint(constraint->engineParser(), value)) {
            message = m_fieldSchema->constraintErrMsg();
            code = KTBCode::ConstraintViolated;
            return false;
        }
    }
    CKTBTableSchema *ts = m_record ? m_record->tableSchema() : nullptr;
    if (!ts || isNullValue || !ts->isKeyValueMacroCodeField(m_fieldSchema))
        return true;
    // The value of such a field doubles as a macro name in expressions, so it has to be a proper
    // identifier and must not collide with another name, in this table or in those sharing its
    // macros.
    const QString text = value.toString();
    try {
        checkIdentifier(text, QString::fromLatin1(KTBMsg::KeyMacroCode));
    } catch (const KVNException &e) {
        message = e.message();
        code = e.code();
        return false;
    }
    return checkKeyMacroCode(ts, text, message, code) && checkSharedKeyMacroCode(ts, text, message, code);
}

bool CKTBField::checkKeyMacroCode(CKTBTableSchema *tableSchema, const QString &code, QString &message,
                                  int &errorCode)
{
    const int n = tableSchema->fieldCount();
    auto isFieldName = [&](const QString &name) {
        for (int i = 0; i < n; ++i)
            if (name.compare(tableSchema->fieldSchemaAt(i)->fieldName(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Field names and aliases are compared without regard to case: with a field named Price, the
    // code "PRICE" is refused. An empty alias is passed over.
    for (int i = 0; i < n; ++i) {
        CKTBFieldSchema *fs = tableSchema->fieldSchemaAt(i);
        if (code.compare(fs->fieldName(), Qt::CaseInsensitive) == 0 ||
            (!fs->aliasName().isEmpty() && code.compare(fs->aliasName(), Qt::CaseInsensitive) == 0)) {
            message = getKTBi18nStr(KTBMsg::KeyMacroFieldConflict);
            errorCode = KTBCode::KeyMacroFieldConflict;
            return false;
        }
    }
    if (CKTBCustomMacroDefs *macros = tableSchema->customMacroDefsObject()) {
        if (macros->findMacro(code)) {
            message = getKTBi18nStr(KTBMsg::KeyMacroCustomConflict);
            errorCode = KTBCode::KeyMacroCustomConflict;
            return false;
        }
    }
    if (tableSchema->rowRefEnable()) {
        QString fieldName;
        int32_t firstRow = 0, lastRow = 0;
        bool rowRef = false;
        try {
            // Being shaped like a row reference is not enough to be refused: the name part must
            // also be a field of this schema.
            rowRef = splitRowRefCode(code, fieldName, firstRow, lastRow) && isFieldName(fieldName);
        } catch (const KVNException &) {
            // A row number too large to be one is no row reference.
        }
        if (rowRef) {
            message = getKTBi18nStr(KTBMsg::KeyMacroRowRefConflict);
            errorCode = KTBCode::KeyMacroRowRefConflict;
            return false;
        }
    }
    return true;
}

bool CKTBField::checkSharedKeyMacroCode(CKTBTableSchema *tableSchema, const QString &code, QString &message,
                                        int &errorCode)
{
    if (!tableSchema->friendTables())
        return true;
    // The code must be free in each schema of the group. The first collision ends the search, and
    // its message and code are passed on.
    for (CKTBTableSchema *sharing : tableSchema->friendTableSchemas())
        if (sharing && !checkKeyMacroCode(sharing, code, message, errorCode))
            return false;
    return true;
}

void CKTBField::validateStored(int mode)
{
    if (fieldKind() == fkNestedTable || m_record->isInvalid(m_fieldSchema))
        return;
    QString message;
    int code = -1;
    const QVariant stored = m_record->isFieldNull(m_fieldSchema) ? QVariant() : m_record->fieldAsVariant(m_fieldSchema);
    // The DeferredCheck mark on the slot takes the place of the context's deferred state, so a
    // required value still waiting for its check is not reported early.
    if (!validate(stored, mode, m_record->statusByte(m_fieldSchema) & KTBSlot::DeferredCheck, message, code))
        ktbFieldErrorOf(message, this, code);
}

// Stores the default directly in the record, whatever the table's mode: no validation, undo
// command or change event comes from here. A default that evaluates to null or is invalid leaves
// the field as it is.
void CKTBField::applyDefault()
{
    CKTBParser *defaults = m_fieldSchema ? m_fieldSchema->defaultParser() : nullptr;
    if (!defaults || !m_record)
        return;
    IKXPData *value = defaults->evaluate(nullptr);
    if (!value || value->isInvalid() || value->isNull())
        return;
    CKTBFieldSchema *fs = m_fieldSchema;
    switch (fs->dataType()) {
    case dtString:
    case dtText: m_record->storeString(fs, value->asString()); break;
    case dtBoolean: m_record->storeBoolean(fs, value->asBoolean() ? 1 : 0); break;
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord: m_record->storeInteger(fs, value->asInteger()); break;
    case dtDouble:
    case dtDecimal:
    case dtDateTime: m_record->storeFloat(fs, value->asFloat(), true); break;
    case dtBlob: m_record->storeBlob(fs, value->asVariant().toByteArray()); break;
    case dtInt64: m_record->storeInt64(fs, value->asInt64()); break;
    case dtGUID: m_record->storeGUID(fs, value->asGUID()); break;
    case dtUInt64: m_record->storeUInt64(fs, value->asUInt64()); break;
    default: break; // a nested table has no default value
    }
}

bool CKTBField::beforeChange(QVariant &newValue)
{
    CKTBTable *t = ownerTable();
    FieldHold hold(this);
    // The handler receives the address of the new value and may replace it; storeChecked() stores
    // what is there afterwards. Returning false drops the change quietly, without an error.
    if (t && !t->fireBeforeUpdateField(this, &newValue, 0))
        return false;
    ktbQueueConditionMacroChecks(this);
    ktbQueueFieldDependents(this);
    return true;
}

void CKTBField::afterChange(const QVariant &oldValue)
{
    // The record already holds the new value at this point, so the old one has to be passed in for
    // the renaming.
    ktbRenameKeyValueMacro(this, oldValue);
    ktbViewsFieldChanged(this);
    // With a context the field is pending, and the refresh at the end of the update tells the
    // handlers, after its dependants are computed again.
    CKTBTable *t = ownerTable();
    if (t && t->context()) {
        ktbAttachPendingProviders(t->context());
        ktbApplyConditionMacroChecks(t->context());
    }
    else if (t)
        t->fireAfterUpdateField(this, 0);
}

void CKTBField::recordUpdateCommand(KMemoryStream *oldValue)
{
    // Takes the old image; the new one is the value as stored now.
    std::unique_ptr<KMemoryStream> oldImage(oldValue);
    // The new image is read back from the record, so this must be called after the store. The old
    // image is freed on every path, also when no command can be recorded.
    CKTBTable *t = ownerTable();
    CKTBContext *context = t ? t->context() : nullptr;
    CKTBCommandCenter *commands = context ? context->commandCenter() : nullptr;
    CKTBModel *model = t ? t->ownerModel() : nullptr;
    if (!oldImage || !commands || !model || !commands->canAddCommand())
        return;
    std::unique_ptr<KMemoryStream> newImage(saveValueToStream());
    auto *command = new CKTBUpdateFieldCommand(model);
    IKTBCommand *intf = static_cast<IKTBCommand *>(command);
    // This reference keeps the command alive through the calls below. Released at the end, it
    // leaves the command to the command centre, or destroys it if adding it failed.
    intf->AddRef();
    try {
        command->setRecord(m_record);
        command->setFieldName(m_fieldSchema->fieldName());
        command->setOldValue(oldImage->data());
        command->setNewValue(newImage->data());
        commands->addCommand(intf);
    } catch (...) {
        intf->Release();
        throw;
    }
    intf->Release();
}

// The checked road for a new value. Read-only rules come first, then a comparison that ends the
// call quietly if nothing would change, then normalizing, uniqueness and validation. Nothing in
// the record has been altered until storeChecked() is called, so an error up to there needs no
// undoing.
void CKTBField::change(const QVariant &value)
{
    checkChangeable();
    QVariant newValue = value;
    const QVariant oldValue = oldValueForChange();
    const bool newNull = !newValue.isValid() || newValue.isNull();
    const bool oldNull = !oldValue.isValid() || oldValue.isNull();
    switch (categoryOf(m_fieldSchema)) {
    case dcText:
        if (newNull)
            newValue = QVariant(QString(""));
        if (!oldNull && oldValue.toString() == newValue.toString())
            return;
        if (oldNull && newValue.toString().isEmpty())
            return;
        break;
    // Null and empty blobs compare as equal, so clearing an empty blob does nothing.
    case dcBlob:
        if (newNull)
            newValue = QVariant(QByteArray(""));
        if (oldValue.toByteArray() == newValue.toByteArray())
            return;
        break;
    case dcFloat:
        if (!oldNull && !newNull) {
            // The comparison uses the rounded value: if the field rounds 1.2304 to 1.23 and holds
            // 1.23, there is no change and no undo step. The tolerance of 1e-12 absorbs noise in
            // the last binary digits.
            const double rounded = m_record->roundForField(m_fieldSchema, newValue.toDouble());
            if (std::fabs(rounded - oldValue.toDouble()) < 1e-12)
                return;
            newValue = QVariant(rounded);
        } else if (oldNull && newNull) {
            return;
        }
        break;
    default:
        if (oldNull && newNull)
            return;
        if (!oldNull && !newNull && sameVariant(oldValue, newValue))
            return;
        break;
    }
    CKTBTable *t = ownerTable();
    // Must come before the checks below, which use the compiled constraint.
    waitForParsers();
    normalizeValue(newValue);
    CKTBContext *context = t ? t->context() : nullptr;
    const bool deferred = context && context->isIgnoringFieldConstraint();
    checkUnique(newValue, deferred);
    QString message;
    int code = -1;
    if (!validate(newValue, 1, deferred, message, code))
        ktbFieldErrorOf(message, this, code);
    CKTBTableSchema *ts = m_record->tableSchema();
    if (ts && ts->isKeyValueMacroCodeField(m_fieldSchema) && (!newValue.isValid() || newValue.isNull()) &&
        !oldNull && t->hasKeyValueMacro(oldValue.toString())) {
        QString text = format(getKTBi18nStr(KTBMsg::KeyMacroUsed), t->fullName(), QStringLiteral("%s"));
        raiseFieldError(format(text, oldValue.toString(), QStringLiteral("%s")), KTBCode::KeyMacroUsed);
    }
    storeChecked(newValue, oldValue, deferred, true);
}

// Opens the lock observer, then the transaction, then the update, and closes them in reverse
// order. The flags record what is open, so that the handler at the end closes just that.
void CKTBField::storeChecked(const QVariant &value, const QVariant &oldValue, bool deferred, bool)
{
    QVariant newValue = value;
    CKTBTable *t = ownerTable();
    CKTBContext *context = t ? t->context() : nullptr;
    CKTBCommandCenter *commands = context ? context->commandCenter() : nullptr;
    FieldHold hold(this);
    if (context)
        context->beginLockObserver();
    bool inTransaction = false;
    bool inUpdate = false;
    bool stored = false;
    try {
        if (commands && commands->canAddCommand()) {
            commands->beginTransaction();
            inTransaction = true;
        }
        // A refusal by the handler comes before the update is opened and before anything is
        // stored, so just the transaction and the lock observer need closing.
        if (!beforeChange(newValue)) {
            if (inTransaction)
                commands->endTransaction();
            if (context)
                context->endLockObserver();
            return;
        }
        // The old image must be taken before the store overwrites it. It is null when the table
        // records no commands, and then no command is made below.
        std::unique_ptr<KMemoryStream> saved(t->commandEnabled() ? saveValueToStream() : nullptr);
        if (context) {
            context->beginUpdate();
            inUpdate = true;
        }
        {
            // The inner scope ends right after the store, so the record is back in the index
            // before the handlers and recalculations that follow can search for it.
            IndexedStore indexed(indexFileFor(t, m_fieldSchema), m_record);
            storeRaw(newValue);
        }
        // Set after the store has returned, because it tells the error path that there is a new
        // value to take back.
        stored = true;
        if (context)
            context->pendingProviders().append(static_cast<IKTBProvider *>(this));
        // The command is recorded before the after-handlers run, so a handler that fails rolls
        // the change back with the transaction.
        if (saved)
            recordUpdateCommand(saved.release());
        afterChange(oldValue);
        // The flag is cleared after endUpdate(), so a recalculation that fails inside it is still
        // cancelled below. The transaction's flag is cleared before its end, so a failing
        // endTransaction() is not followed by a rollback.
        if (context) {
            context->endUpdate();
            inUpdate = false;
        }
        if (inTransaction) {
            inTransaction = false;
            commands->endTransaction();
        }
        // These are the tests that checkUnique() and validate() passed over while constraints were
        // deferred. The field is queued after everything has succeeded, so a change taken back
        // leaves no entry from here.
        if (deferred && context &&
            ((m_fieldSchema->required() && m_fieldSchema->nullExpr().isEmpty()) || m_fieldSchema->isUnique()))
            context->addDeferredConstraintField(this);
    } catch (...) {
        // The old value goes back first, so undoing the recorded command finds nothing to change
        // and its own bracket has nothing to recalculate.
        if (stored) {
            try {
                // The index has to follow the way back as well: the record is taken out under the
                // new value and put in again under the old one.
                IndexedStore indexed(indexFileFor(t, m_fieldSchema), m_record);
                storeRaw(oldValue);
            } catch (...) {
            }
        }
        // The brackets close whatever their rollbacks meet; the first failure is the one passed on.
        try {
            if (inUpdate)
                context->cancelUpdate();
        } catch (...) {
        }
        try {
            if (inTransaction)
                commands->rollback();
        } catch (...) {
        }
        if (context)
            context->endLockObserver();
        // Passes on the first failure. The inner handlers have finished by now, so a bare throw
        // refers to the outer exception again.
        throw;
    }
    if (context)
        context->endLockObserver();
}
