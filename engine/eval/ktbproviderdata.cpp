/*
 * Wraps live objects so the expression engine can read them as values: one class binds a single
 * provider, such as a field, and the other binds a whole list. Binding takes one counted reference
 * and finds the needed interface part of the object. Each typed read first checks that the value's
 * data type fits, then that it is neither invalid nor null, and only then asks the bound object.
 * Nothing is copied at binding, so a read gives what the object holds at that moment. A
 * process-wide table of class layouts, filled under a lock and read without one, speeds up
 * repeated binding.
 */
#include "ktbproviderdata.h"
#include "kconvert.h"
#include "kdecimalsum.h"
#include "ki18n.h"
#include "ktbfieldinterfaces.h"
#include "ktbmessages.h"
#include "kxpexception.h"
#include <atomic>
#include <dlfcn.h>
#include <limits>
#include <mutex>
#include <new>
#include <typeinfo>

namespace {

constexpr int DataValueInvalidCode = 81;

[[noreturn]] void raiseDataValueInvalid() { ktbError(getKTBi18nStr("Data value invalid"), DataValueInvalidCode); }

KInterfaceObject *engineObjectOf(IUnknown *value) { return value ? dynamic_cast<KInterfaceObject *>(value) : nullptr; }

GUID zeroGUID() { return GUID{}; }

} // namespace

// Gives null for a null value, for a value of another class and for a provider value with nothing
// bound. The pointer is borrowed: no reference is added, so it is good only while the value stays
// bound to that object.
IKTBProvider *ktbProviderOfData(IKXPData *value)
{
    auto *data = value ? dynamic_cast<CKXPProviderData *>(value) : nullptr;
    return data ? data->provider() : nullptr;
}

// ---- provider values -----------------------------------------------------------------------

CKXPProviderData::~CKXPProviderData() { bindObject(nullptr); }

void CKXPProviderData::bindObject(KInterfaceObject *object)
{
    bindResolved(object, object ? dynamic_cast<IKTBProvider *>(object) : nullptr);
}

// Keeps m_object and m_provider in step: both null, or both parts of one object, with a single
// reference held through m_object. An object without a provider part is treated as no object.
void CKXPProviderData::bindResolved(KInterfaceObject *object, IKTBProvider *provider)
{
    if (!provider)
        object = nullptr;
    if (object == m_object)
        return;
    // The new object is referenced and both members are set before the old one is released,
    // because Release may destroy the old object and run code that reads this value again.
    if (object)
        object->AddRef();
    KInterfaceObject *old = m_object;
    m_object = object;
    m_provider = provider;
    if (old)
        old->Release();
}

void CKXPProviderData::setAsPointer(void *value)
{
    // A cast from void* adjusts nothing, so the caller must pass exactly a KInterfaceObject
    // pointer, as asPointer returns, and not a pointer to some other interface part of the object.
    auto *object = static_cast<KInterfaceObject *>(value);
    // Binding the same object again needs no new reference and no fresh flags. A null pointer goes
    // on to the full path, so that the value is recorded as null.
    if (object && object == m_object) {
        setIsAssigned(true);
        return;
    }
    bindObject(object);
    finishBinding();
}

void CKXPProviderData::finishBinding()
{
    // The recorded flags only mirror the provider at binding time; reads ask it again.
    if (!m_provider) {
        setIsNull(true);
    } else {
        const bool invalid = m_provider->isIllegal();
        // An invalid provider is recorded as null too, and the short circuit keeps isNull from
        // being asked of it.
        setIsNull(invalid || m_provider->isNull());
        if (invalid)
            setIsInvalid(true);
    }
    setIsAssigned(true);
}

namespace {
std::atomic<uint64_t> g_classChecks{0};

// Whether a type_info lies in the image that holds this code. That image stays loaded while a
// value of it lives, so the type_info's address stands for its class all that time; a class of
// another library could be unloaded, and another class's type_info met at the same address.
bool inOwnImage(const std::type_info *type)
{
    // Worked out once, on first use: the address of a local static lies in this image, so dladdr
    // on it yields the image's load base. If that lookup fails the base is null and no class
    // counts as own.
    static const void *const ownBase = [] {
        static const char anchor = 0;
        Dl_info info{};
        return dladdr(&anchor, &info) ? info.dli_fbase : nullptr;
    }();
    g_classChecks.fetch_add(1, std::memory_order_relaxed);
    Dl_info info{};
    return ownBase && dladdr(type, &info) && info.dli_fbase == ownBase;
}

// The provider classes met so far, shared by every value and thread: the classes of this
// library with where their parts lie from an object's start, the others only as refused (their
// address is compared, never followed, so a class met later at the same address costs no more
// than the casts). Entries are only ever added; one is read once the count that covers it is.
struct KnownClass {
    const std::type_info *type;
    bool own;
    std::ptrdiff_t objectAt;
    std::ptrdiff_t providerAt;
};
constexpr int kKnownClasses = 64;
KnownClass g_known[kKnownClasses];
std::atomic<int> g_knownCount{0};
std::mutex g_knownMutex;

// Searches without the lock. The acquire load pairs with the release store in learnClass, so the
// entries below the count read here are seen fully written.
const KnownClass *knownClass(const std::type_info *type)
{
    const int n = g_knownCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (g_known[i].type == type)
            return &g_known[i];
    return nullptr;
}

// Null once the table is full: the class is then cast at each binding, which needs no lookup.
const KnownClass *learnClass(const std::type_info *type, char *top, KInterfaceObject *object, IKTBProvider *provider)
{
    std::lock_guard<std::mutex> lock(g_knownMutex);
    // Another thread may have added the class since the caller's unlocked search, so the table is
    // searched again. A relaxed load is enough here because the count changes only under this
    // mutex.
    const int n = g_knownCount.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        if (g_known[i].type == type)
            return &g_known[i];
    if (n == kKnownClasses)
        return nullptr;
    // The entry is filled before the count is raised, since readers look at an entry as soon as
    // the count covers it. The array never moves, so returned pointers stay valid.
    g_known[n] = {type, inOwnImage(type), reinterpret_cast<char *>(object) - top,
                  reinterpret_cast<char *>(provider) - top};
    g_knownCount.store(n + 1, std::memory_order_release);
    return &g_known[n];
}
} // namespace

uint64_t ktbProviderClassChecks() { return g_classChecks.load(std::memory_order_relaxed); }

// The two casts of an interface part are two searches of its class tree, and a value is given
// object after object of one class (a field of each record in turn). Every object of a class
// holds its engine object and provider parts at the same distances from its start, so these are
// kept for each provider class of this library, by its type_info, and the value keeps the last.
void CKXPProviderData::setAsInterface(IUnknown *value)
{
    if (!value) {
        setAsPointer(nullptr);
        return;
    }
    // typeid and the cast to void* both look through the interface to the complete object, giving
    // its actual class and its start address whichever interface part was passed in.
    const std::type_info *type = &typeid(*value);
    char *top = static_cast<char *>(dynamic_cast<void *>(value));
    KInterfaceObject *object = nullptr;
    IKTBProvider *provider = nullptr;
    // The lookup is tried in order of cost: the class this value met last, then the shared table,
    // then the casts. A run of objects of one own class needs only the first comparison.
    const KnownClass *known = type == m_castType ? nullptr : knownClass(type);
    if (known && known->own) {
        m_castType = type;
        m_objectAt = known->objectAt;
        m_providerAt = known->providerAt;
    }
    if (type == m_castType) {
        // Say an object starts at 1000 with its engine part at 1016 and its provider part at 1040:
        // the kept distances are 16 and 40. The next object of that class, starting at 5000, then
        // gives 5016 and 5040 with no cast.
        object = std::launder(reinterpret_cast<KInterfaceObject *>(top + m_objectAt));
        provider = std::launder(reinterpret_cast<IKTBProvider *>(top + m_providerAt));
    } else {
        object = dynamic_cast<KInterfaceObject *>(value);
        provider = object ? dynamic_cast<IKTBProvider *>(object) : nullptr;
        // Only a class with both parts is learnt, so a table entry never stands for a missing
        // part. A class already known as refused is not offered again, which spares the lock and
        // the image check.
        if (provider && !known) {
            known = learnClass(type, top, object, provider);
            if (known && known->own) {
                m_castType = type;
                m_objectAt = known->objectAt;
                m_providerAt = known->providerAt;
            }
        }
    }
    if (object && object == m_object) {
        setIsAssigned(true);
        return;
    }
    bindResolved(object, provider);
    finishBinding();
}

void *CKXPProviderData::asPointer() { return m_object; }

// Hands out the provider part, not the engine object part that asPointer gives. Both are borrowed,
// without an added reference.
IUnknown *CKXPProviderData::asInterfaceObj() { return m_provider; }

void CKXPProviderData::clearData() { bindObject(nullptr); }

// Both values then share one provider object, each with its own reference. A source that is null
// or not of a provider type leaves this value unbound.
void CKXPProviderData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    KInterfaceObject *object = nullptr;
    if (source && ktbIsProviderDataType(source->dataType()))
        object = static_cast<KInterfaceObject *>(source->asPointer());
    bindObject(object);
}

bool CKXPProviderData::isInvalid() { return m_provider && m_provider->isIllegal(); }

// Unbound counts as null, but an invalid provider raises an error instead of answering. Code that
// must only test a value has to ask isInvalid first.
bool CKXPProviderData::isNull()
{
    if (!m_provider)
        return true;
    if (m_provider->isIllegal())
        raiseDataValueInvalid();
    return m_provider->isNull();
}

// The gate for the typed reads: it raises for an invalid provider and returns false for a null or
// unbound one. The reads then fall back to zero, false or an empty value, so m_provider is not
// followed when it is null.
bool CKXPProviderData::readable()
{
    if (isInvalid())
        raiseDataValueInvalid();
    return !isNull();
}

int32_t CKXPProviderData::asInteger()
{
    // The 64-bit kinds match integer parameters, so they read as integers the way plain
    // 64-bit values do.
    switch (dataType()) {
    case edtIntegerProvider: return readable() ? m_provider->asInteger() : 0;
    // The cast keeps the low 32 bits, with no range check: 4294967301, which is 2 to the power 32
    // plus 5, reads as 5.
    case edtInt64Provider: return static_cast<int32_t>(asInt64());
    case edtUInt64Provider: return static_cast<int32_t>(asUInt64());
    default: kxpNotImplemented("asInteger");
    }
}

int64_t CKXPProviderData::asInt64()
{
    // A 32-bit integer provider may be read as 64-bit, since the value always fits. The unsigned
    // kind is refused here and has its own reader.
    const uint8_t type = dataType();
    if (type != edtIntegerProvider && type != edtInt64Provider)
        kxpNotImplemented("asInt64");
    return readable() ? m_provider->asInt64() : 0;
}

uint64_t CKXPProviderData::asUInt64()
{
    if (dataType() != edtUInt64Provider)
        kxpNotImplemented("asUInt64");
    return readable() ? m_provider->asUInt64() : 0;
}

double CKXPProviderData::asFloat()
{
    switch (dataType()) {
    case edtIntegerProvider: return readable() ? double(asInteger()) : 0.0;
    case edtInt64Provider: return readable() ? double(asInt64()) : 0.0;
    case edtUInt64Provider: return readable() ? double(asUInt64()) : 0.0;
    case edtFloatProvider:
    case edtDateTimeProvider: return readable() ? m_provider->asFloat() : 0.0;
    default: kxpNotImplemented("asFloat");
    }
}

bool CKXPProviderData::asBoolean()
{
    if (dataType() != edtBooleanProvider)
        kxpNotImplemented("asBoolean");
    return readable() ? m_provider->asBoolean() : false;
}

GUID CKXPProviderData::asGUID()
{
    if (dataType() != edtGUIDProvider)
        kxpNotImplemented("asGUID");
    return readable() ? m_provider->asGUID() : zeroGUID();
}

QString CKXPProviderData::asString()
{
    // Every provider kind but blob can be read as text. A GUID is formatted here from its value,
    // not by the provider's own text conversion.
    const uint8_t type = dataType();
    if (!ktbIsProviderDataType(type) || type == edtBlobProvider)
        kxpNotImplemented("asString");
    if (!readable())
        return QString();
    return type == edtGUIDProvider ? GUIDToStr(m_provider->asGUID()) : m_provider->asString();
}

QVariant CKXPProviderData::asVariant()
{
    const uint8_t type = dataType();
    if (!ktbIsProviderDataType(type))
        return CKXPCustomData::asVariant();
    if (!readable())
        return type == edtBlobProvider ? QVariant(QString()) : QVariant();
    switch (type) {
    case edtIntegerProvider: return QVariant(asInteger());
    case edtStringProvider: return QVariant(asString());
    case edtBooleanProvider: return QVariant(asBoolean());
    case edtInt64Provider: return QVariant(qlonglong(asInt64()));
    case edtGUIDProvider: return GUIDToVariant(asGUID());
    case edtUInt64Provider: return QVariant(qulonglong(asUInt64()));
    case edtBlobProvider: return m_provider->asVariant();
    // A date-time leaves as its plain floating-point number, not as a Qt date type.
    default: return QVariant(asFloat()); // float and date-time
    }
}

// ---- provider lists ------------------------------------------------------------------------

CKXPProviderListData::~CKXPProviderListData() { bindObject(nullptr); }

HRESULT CKXPProviderListData::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPListData) {
        // The reference is added before the pointer is handed out, as the caller will release it.
        // The list interface given is this wrapper, not the bound list, so calls still pass
        // through it.
        AddRef();
        *out = static_cast<IKXPListData *>(this);
        return S_OK;
    }
    return CKXPCustomData::_QueryInterface(iid, out);
}

void CKXPProviderListData::bindObject(KInterfaceObject *object)
{
    IKXPListData *list = object ? dynamic_cast<IKXPListData *>(object) : nullptr;
    if (!list)
        object = nullptr;
    // Never wrap ourselves: every forwarded call would recurse.
    if (object == this)
        object = nullptr, list = nullptr;
    // There is no early return for the object already bound, so this order matters: releasing
    // first could destroy it when ours is the last reference.
    if (object)
        object->AddRef();
    KInterfaceObject *old = m_object;
    m_object = object;
    m_list = list;
    if (old)
        old->Release();
}

// Turns use of an unbound list into an error in place of a null pointer call. The readers call it
// after readable, so a value flagged null returns its empty result without reaching this error.
IKXPListData *CKXPProviderListData::inner()
{
    if (!m_list)
        kxpError(getKTBi18nStr("Provider list value has no list bound"), -1);
    return m_list;
}

void CKXPProviderListData::setAsPointer(void *value)
{
    bindObject(static_cast<KInterfaceObject *>(value));
    setIsAssigned(true);
}

void CKXPProviderListData::setAsInterface(IUnknown *value) { setAsPointer(engineObjectOf(value)); }

IUnknown *CKXPProviderListData::asInterfaceObj() { return m_object; }

void CKXPProviderListData::clearData() { bindObject(nullptr); }

void CKXPProviderListData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    // Wraps the source list itself and holds a reference to it, so its items are not copied and
    // later changes to the source show through. A source that is no list leaves this value
    // unbound.
    bindObject(source && source->isList() ? static_cast<KInterfaceObject *>(source) : nullptr);
}

// Goes by the flags recorded on this value, not by the state of the bound list. The qualified
// calls ask the base class directly. Single items are judged separately, by itemSkipped.
bool CKXPProviderListData::readable()
{
    if (CKXPCustomData::isInvalid())
        raiseDataValueInvalid();
    return !CKXPCustomData::isNull();
}

// Null and invalid items are left out of the totals and raise nothing, unlike an invalid flag on
// the list value as a whole.
bool CKXPProviderListData::itemSkipped(int32_t index)
{
    IKXPListData *list = inner();
    return list->nullValues(index) || list->invalidValues(index);
}

QString CKXPProviderListData::asString()
{
    if (!ktbIsProviderListType(dataType()))
        kxpNotImplemented("asString");
    if (!readable())
        return QString();
    IKXPListData *list = inner();
    QString text;
    for (int32_t i = 0; i < list->count(); ++i) {
        // The separator depends on the position, not on whether there is text, so a null item
        // keeps its place: "a", null, "c" gives "a, , c".
        if (i > 0)
            text += QStringLiteral(", ");
        if (!list->nullValues(i))
            text += list->stringValues(i);
    }
    return text;
}

namespace {
[[noreturn]] void raiseSumOverflow() { kxpError(getKXPi18nStr("The results overflow"), -1); }
} // namespace

// A list read as one integer is the sum of its items: 2, null, 3 gives 5, and an empty list gives
// 0. The skip test comes first, so the value of a skipped item is never asked for.
int32_t CKXPProviderListData::asInteger()
{
    if (dataType() != edtIntegerProviderList)
        kxpNotImplemented("asInteger");
    if (!readable())
        return 0;
    IKXPListData *list = inner();
    int32_t sum = 0;
    // The count is read again each step: the inner list may change under the walk.
    for (int32_t i = 0; i < list->count(); ++i)
        if (!itemSkipped(i) && __builtin_add_overflow(sum, list->integerValues(i), &sum))
            raiseSumOverflow();
    return sum;
}

int64_t CKXPProviderListData::asInt64()
{
    // Stricter than the single value: a 32-bit integer list is not accepted as a 64-bit one.
    if (dataType() != edtInt64ProviderList)
        kxpNotImplemented("asInt64");
    if (!readable())
        return 0;
    IKXPListData *list = inner();
    int64_t sum = 0;
    for (int32_t i = 0; i < list->count(); ++i)
        if (!itemSkipped(i) && __builtin_add_overflow(sum, list->int64Values(i), &sum))
            raiseSumOverflow();
    return sum;
}

uint64_t CKXPProviderListData::asUInt64()
{
    if (dataType() != edtUInt64ProviderList)
        kxpNotImplemented("asUInt64");
    if (!readable())
        return 0;
    IKXPListData *list = inner();
    uint64_t sum = 0;
    for (int32_t i = 0; i < list->count(); ++i)
        if (!itemSkipped(i) && __builtin_add_overflow(sum, list->uint64Values(i), &sum))
            raiseSumOverflow();
    return sum;
}

double CKXPProviderListData::asFloat()
{
    const uint8_t type = dataType();
    if (type == edtIntegerProviderList)
        return double(asInteger());
    if (type != edtFloatProviderList)
        kxpNotImplemented("asFloat");
    if (!readable())
        return 0.0;
    IKXPListData *list = inner();
    KDecimalSum sum;
    for (int32_t i = 0; i < list->count(); ++i)
        if (!itemSkipped(i))
            sum.add(list->floatValues(i));
    return sum.value();
}

// GUIDs cannot be added, so the last item that is neither null nor invalid stands for the list.
// With no such item the result is the zero GUID.
GUID CKXPProviderListData::asGUID()
{
    if (dataType() != edtGUIDProviderList)
        kxpNotImplemented("asGUID");
    if (!readable())
        return zeroGUID();
    IKXPListData *list = inner();
    GUID last = zeroGUID();
    for (int32_t i = 0; i < list->count(); ++i)
        if (!itemSkipped(i))
            last = list->guidValues(i);
    return last;
}

QVariant CKXPProviderListData::asVariant()
{
    const uint8_t type = dataType();
    if (!ktbIsProviderListType(type))
        return CKXPCustomData::asVariant();
    // A null list gives a variant with no type, whereas a list with no items gives a variant
    // holding an empty QVariantList.
    if (!readable())
        return QVariant();
    IKXPListData *list = inner();
    QVariantList items;
    for (int32_t i = 0; i < list->count(); ++i) {
        if (itemSkipped(i)) {
            // Skipped items stay as empty variants so that positions match the bound list: 4,
            // null, 6 gives three entries, with 6 still at index 2.
            items.append(QVariant());
            continue;
        }
        // The reader is chosen by this value's own data type, not by asking the bound list for its
        // type, so the two must agree for the items to come out as meant.
        switch (type) {
        case edtIntegerProviderList: items.append(QVariant(list->integerValues(i))); break;
        case edtFloatProviderList:
        case edtDateTimeProviderList: items.append(QVariant(list->floatValues(i))); break;
        case edtStringProviderList: items.append(QVariant(list->stringValues(i))); break;
        case edtBooleanProviderList: items.append(QVariant(list->booleanValues(i))); break;
        case edtInt64ProviderList: items.append(QVariant(qlonglong(list->int64Values(i)))); break;
        case edtGUIDProviderList: items.append(GUIDToVariant(list->guidValues(i))); break;
        case edtUInt64ProviderList: items.append(QVariant(qulonglong(list->uint64Values(i)))); break;
        default: items.append(list->variantValues(i)); break; // blob
        }
    }
    return QVariant(items);
}
