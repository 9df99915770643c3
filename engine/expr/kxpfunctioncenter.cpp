/*
 * Keeps the registry of operators and functions and picks an overload for a name and its operands.
 * Register files an object under its lower-case name, and under its alias if it has one; another
 * library's object is filed as a view that m_foreign finds again by identity. m_byName holds the
 * counted references, while the alias table, the foreign table and the standard operators point to
 * the same objects without counting, so unregister clears those before it lets go. Registering and
 * unregistering raise the binding generation.
 */
#include "kxpfunctioncenter.h"
#include "ki18n.h"
#include "ktbenums.h"
#include "kxpexception.h"
#include "kxpforeign.h"
#include "kxpfunction.h"
#include "kxpnode.h"
#include "kxpregistration.h"
#include <atomic>

namespace {
// The operator or function object behind any IKXPCustomFunction view of it.
CKXPFunctionBase *functionObj(IKXPCustomFunction *function)
{
    // Null for a function that is not null means another library's object; Register and unregister
    // then turn to m_foreign.
    return function ? dynamic_cast<CKXPFunctionBase *>(function) : nullptr;
}

bool kindFits(CKXPFunctionBase *f, uint8_t kinds, uint8_t resultDataType)
{
    const int32_t kind = f->funcType();
    // kinds is a mask with one bit per kind, so a kind of 2 needs the bit worth 4. The range test
    // keeps the shift within the mask's eight bits.
    if (kind < 0 || kind > 7 || !(kinds & (1u << kind)))
        return false;
    // 0 asks for no particular result type.
    return resultDataType == 0 || f->resultDataType() == resultDataType;
}

// Turns an uncounted object from the tables into a counted pointer for the caller. Null, as after
// a failed lookup, stays null.
IKXPCustomFunction *customView(CKXPFunctionBase *f)
{
    if (!f)
        return nullptr;
    IKXPCustomFunction *result = nullptr;
    f->QueryInterface(IID_IKXPCustomFunction, reinterpret_cast<void **>(&result));
    return result;
}

// Like customView, but for the interface named by iid. For another library's function this gives
// the view, whose base answers the query.
template <class T> T *viewAs(CKXPFunctionBase *f, REFIID iid)
{
    if (!f)
        return nullptr;
    T *result = nullptr;
    f->QueryInterface(iid, reinterpret_cast<void **>(&result));
    return result;
}

// Overload choice: the first exact match wins, else the first convertible one.
template <class Match>
CKXPFunctionBase *chooseOverload(const QVector<CKXPFunctionBase *> &candidates, int32_t kind, Match match)
{
    // Registration order decides between equals: with A and B convertible and C exact the choice
    // is C, and without C it is A. Candidates after the first exact match are not asked.
    CKXPFunctionBase *convertible = nullptr;
    for (CKXPFunctionBase *f : candidates) {
        // One name can hold operators of several kinds, such as a prefix and a binary one.
        if (f->funcType() != kind)
            continue;
        const int32_t m = match(f);
        if (m == dmtExact)
            return f;
        if (m == dmtConvertible && !convertible)
            convertible = f;
    }
    return convertible;
}

// Releases the object it was given when the scope ends, so a refusal frees a view made for it.
class InterfaceHold {
public:
    // Adds no reference but takes over one the caller has already added. The object must not be
    // null, as the destructor does not test it.
    explicit InterfaceHold(IUnknown *object) : m_object(object) {}
    ~InterfaceHold() { m_object->Release(); }
    // A copy would release the same reference twice.
    InterfaceHold(const InterfaceHold &) = delete;
    InterfaceHold &operator=(const InterfaceHold &) = delete;

private:
    IUnknown *m_object;
};

// Ties a slot of the standard table to one overload. The name alone would not do, as six entries
// share "=", so the class name tells them apart.
struct StandardEntry {
    KXPStandardOperator index;
    const char *name;
    const char *className;
};

const StandardEntry kStandardComparisons[] = {
    {sopEqualI, "=", "CKXPEqualIOperator"},
    {sopEqualF, "=", "CKXPEqualFOperator"},
    {sopEqualB, "=", "CKXPEqualBOperator"},
    {sopEqualS, "=", "CKXPEqualSOperator"},
    {sopEqualD, "=", "CKXPEqualDOperator"},
    {sopEqualN, "=", "CKXPEqualNOperator"},
    {sopNotEqualI, "!=", "CKXPNotEqualIOperator"},
    {sopNotEqualF, "!=", "CKXPNotEqualFOperator"},
    {sopNotEqualB, "!=", "CKXPNotEqualBOperator"},
    {sopNotEqualS, "!=", "CKXPNotEqualSOperator"},
    {sopNotEqualD, "!=", "CKXPNotEqualDOperator"},
    {sopNotEqualN, "!=", "CKXPNotEqualNOperator"},
    {sopGreaterThanI, ">", "CKXPGreaterThanIOperator"},
    {sopGreaterThanF, ">", "CKXPGreaterThanFOperator"},
    {sopGreaterThanD, ">", "CKXPGreaterThanDOperator"},
    {sopLessThanI, "<", "CKXPLessThanIOperator"},
    {sopLessThanF, "<", "CKXPLessThanFOperator"},
    {sopLessThanD, "<", "CKXPLessThanDOperator"},
    {sopGreaterEqualI, ">=", "CKXPGreaterEqualIOperator"},
    {sopGreaterEqualF, ">=", "CKXPGreaterEqualFOperator"},
    {sopGreaterEqualD, ">=", "CKXPGreaterEqualDOperator"},
    {sopLessEqualI, "<=", "CKXPLessEqualIOperator"},
    {sopLessEqualF, "<=", "CKXPLessEqualFOperator"},
    {sopLessEqualD, "<=", "CKXPLessEqualDOperator"},
};
} // namespace

// CKXPFunctionList

HRESULT CKXPFunctionList::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPFunctionList) {
        AddRef();
        *out = static_cast<IKXPFunctionList *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

namespace {
// Another library's bare object fails the cast: add and indexOf then answer -1, and remove does
// nothing.
CKXPCustomFunction *functionOf(IKXPFunction *function)
{
    return function ? dynamic_cast<CKXPCustomFunction *>(function) : nullptr;
}
} // namespace

int32_t CKXPFunctionList::add(IKXPFunction *function)
{
    CKXPCustomFunction *f = functionOf(function);
    if (!f)
        return -1;
    m_items.append(f);
    return m_items.count() - 1;
}

void CKXPFunctionList::clear()
{
    // Runs from the back, so a removal does not shift the entries still to go.
    for (int32_t i = m_items.count() - 1; i >= 0; --i)
        m_items.Delete(i);
}

void CKXPFunctionList::Delete(int32_t index)
{
    m_items.Delete(index);
}

void CKXPFunctionList::exchange(int32_t index1, int32_t index2)
{
    std::swap(m_items[index1], m_items[index2]);
}

int32_t CKXPFunctionList::indexOf(IKXPFunction *function)
{
    CKXPCustomFunction *f = functionOf(function);
    return f ? m_items.indexOf(f) : -1;
}

void CKXPFunctionList::insert(int32_t index, IKXPFunction *function)
{
    m_items.insert(index, functionOf(function));
}

void CKXPFunctionList::move(int32_t from, int32_t to)
{
    m_items.move(from, to);
}

void CKXPFunctionList::remove(IKXPFunction *function)
{
    CKXPCustomFunction *f = functionOf(function);
    if (f)
        m_items.remove(f);
}

IKXPFunction *CKXPFunctionList::items(int32_t index)
{
    CKXPCustomFunction *f = m_items[index];
    if (!f)
        return nullptr;
    // The caller receives a reference of its own to release.
    f->AddRef();
    return static_cast<IKXPFunction *>(f);
}

// CKXPFunctionCenter

CKXPFunctionCenter::CKXPFunctionCenter(IKXPDataTypeCenter *dataTypeCenter)
    : m_dataTypeCenter(dataTypeCenter)
{
    // Comes before the registrations, which pass the centre on to the functions.
    if (m_dataTypeCenter)
        m_dataTypeCenter->AddRef();
    try {
        for (IKXPFunctionBaseFactory *factory : functionFactories()) {
            // A factory that is null or makes nothing is passed over.
            CKXPFunctionBase *f = factory ? factory->createFunction() : nullptr;
            if (!f)
                continue;
            // Hold the object while registering so a refusal frees it.
            f->AddRef();
            try {
                Register(static_cast<IKXPCustomFunction *>(f));
            } catch (...) {
                f->Release();
                throw;
            }
            f->Release();
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the references of the
        // functions registered so far and of the centre are given back here.
        for (auto &entries : m_byName)
            for (CKXPFunctionBase *f : entries)
                f->Release();
        kSafeRelease(m_dataTypeCenter);
        throw;
    }
    m_ansiNulls = false;
    // Comes last, because it looks the operators up among those registered above.
    buildStandardOperators();
}

CKXPFunctionCenter::~CKXPFunctionCenter()
{
    // The tables are emptied before the first release, so code run by a dying function finds an
    // empty registry and no pointer to a freed object. The swapped-out copy still lists what has
    // to be released.
    FunctionHash byName;
    byName.swap(m_byName);
    m_byAlias.clear();
    m_foreign.clear();
    m_standardOperators = KXPStandardOperators();
    for (auto &entries : byName)
        for (CKXPFunctionBase *f : entries)
            f->Release();
    kSafeRelease(m_dataTypeCenter);
}

HRESULT CKXPFunctionCenter::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPFunctionCenter) {
        AddRef();
        *out = static_cast<IKXPFunctionCenter *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// Fills the slots by lookup; one whose operator is not registered gets null. The pointers are
// uncounted and rely on the registration to keep the operators alive.
void CKXPFunctionCenter::buildStandardOperators()
{
    m_standardOperators.items[sopAnd] = findObj(QStringLiteral("And"), ftmBinaryOperator, edtBoolean);
    m_standardOperators.items[sopOr] = findObj(QStringLiteral("Or"), ftmBinaryOperator, edtBoolean);
    m_standardOperators.items[sopNot] = findObj(QStringLiteral("Not"), ftmRightParamUnaryOperator, edtBoolean);
    m_standardOperators.items[sopIs] = findObj(QStringLiteral("Is"), ftmBinaryOperator, edtBoolean);
    for (const StandardEntry &e : kStandardComparisons)
        m_standardOperators.items[e.index] =
            findByClassNameObj(QString::fromLatin1(e.name), QString::fromLatin1(e.className));
}

namespace {
// A single counter for whatever centres exist: a change in one moves it for all.
std::atomic<uint64_t> g_bindingGeneration{1};
}

// Comparing two readings shows whether a registration or removal was attempted in between.
uint64_t kxpBindingGeneration() { return g_bindingGeneration.load(std::memory_order_acquire); }
void kxpBindingsChanged() { g_bindingGeneration.fetch_add(1, std::memory_order_acq_rel); }

// Finds or makes the engine object, gives it the centre and tests its name against what is
// registered. The tables are written after the last test, so a refusal leaves them as they were.
void CKXPFunctionCenter::Register(IKXPCustomFunction *function)
{
    // Raised before the tests, so a refused registration moves the generation too.
    kxpBindingsChanged();
    CKXPFunctionBase *f = functionObj(function);
    // Another library's object: its view, found again by identity or made now.
    IUnknown *foreignIdentity = nullptr;
    if (!f) {
        foreignIdentity = kxpIdentityOf(function);
        // The view already registered for this object, if there is one. Without this lookup a
        // second registration would make a second view and slip past the duplicate test below,
        // which compares pointers.
        f = m_foreign.value(foreignIdentity);
        // A null function arrives here as well, and kxpFunctionObjOf raises for it.
        if (!f)
            f = kxpFunctionObjOf(function);
    }
    // A new view has count 0, so this brings it to 1, and the hold's release frees it if a test
    // below raises. After a success the reference added for the tables remains.
    f->AddRef();
    InterfaceHold hold(static_cast<IKXPCustomFunction *>(f));
    // A view needs the virtual call, which also tells the library's object; setDataTypeCenterObj
    // would reach the base alone.
    if (f->foreignObject())
        f->setDataTypeCenter(m_dataTypeCenter);
    else
        f->setDataTypeCenterObj(m_dataTypeCenter);
    const QString name = f->name();
    // Lower case makes lookups ignore case: "Sum" and "SUM" share one entry.
    const QString key = name.toLower();
    const int32_t kind = f->funcType();
    auto it = m_byName.constFind(key);
    if (it != m_byName.constEnd()) {
        // The overloads of a name are either all common functions or all operators. Unary and
        // binary operators may share a name, as neither kind test stops them.
        for (CKXPFunctionBase *registered : it.value()) {
            const int32_t otherKind = registered->funcType();
            if (kind == ftFunction && otherKind != ftFunction)
                kxpErrorFmt(getKTBi18nStr("Function[%s] has been registered as operator, and cannot be overloaded as "
                                          "common function"),
                            name, -1);
            if (kind != ftFunction && otherKind == ftFunction)
                kxpErrorFmt(getKTBi18nStr("Function[%s] has been registered as common function, and cannot be "
                                          "overloaded as operator"),
                            name, -1);
            // Tests for the same object, not the same operand types: two overloads with equal
            // operands are both accepted, and the earlier one wins in chooseOverload.
            if (registered == f)
                kxpErrorFmt(getKTBi18nStr("Function [%s] already exists, and cannot be registered again"), name, -1);
        }
    }
    const QString alias = f->aliasName();
    // The one reference for the whole registration; the alias and foreign entries add none.
    f->AddRef();
    // Appending keeps registration order, which the lookups use as precedence.
    m_byName[key].append(f);
    if (!alias.isEmpty())
        m_byAlias[alias.toLower()].append(f);
    if (foreignIdentity)
        m_foreign.insert(foreignIdentity, f);
}

// Takes the same pointer that was registered, be it an engine object or another library's, and
// does nothing for null or for an object not registered here.
void CKXPFunctionCenter::unregister(IKXPCustomFunction *function)
{
    kxpBindingsChanged();
    CKXPFunctionBase *f = functionObj(function);
    if (!f && function)
        f = m_foreign.value(kxpIdentityOf(function));
    if (!f)
        return;
    const QString key = f->name().toLower();
    auto it = m_byName.find(key);
    // Another object may carry a registered name, so the object itself has to be in the entry.
    if (it == m_byName.end() || !it.value().contains(f))
        return;
    it.value().removeAll(f);
    // An emptied entry has to go, as exists() judges by the key alone.
    if (it.value().isEmpty())
        m_byName.erase(it);
    const QString alias = f->aliasName().toLower();
    if (!alias.isEmpty()) {
        auto a = m_byAlias.find(alias);
        if (a != m_byAlias.end()) {
            a.value().removeAll(f);
            if (a.value().isEmpty())
                m_byAlias.erase(a);
        }
    }
    // A table entry must not outlive the registration that kept its operator alive.
    for (CKXPFunctionBase *&entry : m_standardOperators.items)
        if (entry == f)
            entry = nullptr;
    // Done before the release, because the view's reference on the library's object may end there
    // and the object is still needed to find its identity.
    if (IKXPCustomFunction *foreign = f->foreignObject())
        m_foreign.remove(kxpIdentityOf(foreign));
    // Comes last, as f may be destroyed here.
    f->Release();
}

bool CKXPFunctionCenter::exists(const QString &name)
{
    const QString key = name.toLower();
    return m_byName.contains(key) || m_byAlias.contains(key);
}

CKXPFunctionBase *CKXPFunctionCenter::findObj(const QString &name, uint8_t kinds, uint8_t resultDataType) const
{
    const QString key = name.toLower();
    // Names come before aliases, whatever the order of registration. A name entry without a
    // fitting object does not end the search; the alias table is still tried.
    for (const FunctionHash *hash : {&m_byName, &m_byAlias}) {
        auto it = hash->constFind(key);
        if (it == hash->constEnd())
            continue;
        for (CKXPFunctionBase *f : it.value())
            if (kindFits(f, kinds, resultDataType))
                return f;
    }
    return nullptr;
}

CKXPFunctionBase *CKXPFunctionCenter::findByClassNameObj(const QString &name, const QString &className) const
{
    const QString key = name.toLower();
    for (const FunctionHash *hash : {&m_byName, &m_byAlias}) {
        auto it = hash->constFind(key);
        if (it == hash->constEnd())
            continue;
        // The name was matched without regard to case, but the class name must agree exactly.
        for (CKXPFunctionBase *f : it.value())
            if (f->className() == className)
                return f;
    }
    return nullptr;
}

IKXPCustomFunction *CKXPFunctionCenter::find(const QString &name, uint8_t kinds, uint8_t resultDataType)
{
    return customView(findObj(name, kinds, resultDataType));
}

IKXPCustomFunction *CKXPFunctionCenter::findByClassName(const QString &name, const QString &className)
{
    return customView(findByClassNameObj(name, className));
}

IKXPUnaryOperator *CKXPFunctionCenter::findUnaryOperator(const QString &name, bool postfix, IKXPNode *operand)
{
    // Lookups by operands read m_byName alone, so an alias is not found here.
    auto it = m_byName.constFind(name.toLower());
    if (it == m_byName.constEnd())
        return nullptr;
    // A copy: a match may call back into code that registers more.
    const QVector<CKXPFunctionBase *> candidates = it.value();
    // A postfix operator has its operand on the left, hence ftLeftParamUnaryOperator for postfix.
    CKXPFunctionBase *chosen = chooseOverload(
        candidates, postfix ? ftLeftParamUnaryOperator : ftRightParamUnaryOperator, [operand](CKXPFunctionBase *f) {
            auto *op = dynamic_cast<CKXPCustomUnaryOperator *>(f);
            return op ? op->matchParam(operand) : int32_t(dmtNone);
        });
    return viewAs<IKXPUnaryOperator>(chosen, IID_IKXPUnaryOperator);
}

IKXPBinaryOperator *CKXPFunctionCenter::findBinaryOperator(const QString &name, IKXPNode *left, IKXPNode *right)
{
    auto it = m_byName.constFind(name.toLower());
    if (it == m_byName.constEnd())
        return nullptr;
    // QVector shares its data until one side is written to, so the elements are copied only if
    // this entry changes during the matching.
    const QVector<CKXPFunctionBase *> candidates = it.value();
    CKXPFunctionBase *chosen = chooseOverload(candidates, ftBinaryOperator, [left, right](CKXPFunctionBase *f) {
        auto *op = dynamic_cast<CKXPCustomBinaryOperator *>(f);
        return op ? op->matchParam(left, right) : int32_t(dmtNone);
    });
    return viewAs<IKXPBinaryOperator>(chosen, IID_IKXPBinaryOperator);
}

IKXPFunction *CKXPFunctionCenter::findFunction(const QString &name, int32_t paramCount, IKXPNodeList *params)
{
    auto it = m_byName.constFind(name.toLower());
    if (it == m_byName.constEnd())
        return nullptr;
    const QVector<CKXPFunctionBase *> candidates = it.value();
    CKXPFunctionBase *chosen = chooseOverload(candidates, ftFunction, [paramCount, params](CKXPFunctionBase *f) {
        // The cast reaches the engine object; for another library's function that is the view,
        // whose matchParam asks the library.
        auto *fn = dynamic_cast<CKXPCustomFunction *>(f);
        return fn ? fn->matchParam(paramCount, params) : int32_t(dmtNone);
    });
    return viewAs<IKXPFunction>(chosen, IID_IKXPFunction);
}

IKXPFunctionList *CKXPFunctionCenter::functions()
{
    auto *list = new CKXPFunctionList;
    // Operators fail the cast and stay out, while other libraries' functions are listed through
    // their views. Overloads of one name keep their registration order.
    for (auto it = m_byName.constBegin(); it != m_byName.constEnd(); ++it)
        for (CKXPFunctionBase *f : it.value())
            if (auto *fn = dynamic_cast<CKXPCustomFunction *>(f))
                list->addObj(fn);
    // This is the reference the caller has to release.
    list->AddRef();
    return static_cast<IKXPFunctionList *>(list);
}
