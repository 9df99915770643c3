// A library of operators, functions and a value type of its own, as an outside plug-in brings
// them: its classes implement the engine's public interfaces and derive from nothing of the
// engine, and it links nothing of the engine. "Register" and "UnRegister" add and remove:
//   Twice(x)   Float -> Float, 2x
//   a <+> b    Float, Float -> Float, 10a + b
//   Halve x    prefix operator, Float -> Float, x / 2
//   Money(x)   Float -> Money (type code 200, values of this library: whole cents)
//   Abs(m)     an overload of the built-in for Money -> Float: 1000 + |m|, to tell it apart
//   Boom(x)    Float -> Float, x, but throws a standard exception for a negative x
// kxpForeignLibMake gives single objects for the refusal cases; kxpForeignLibLiveObjects counts
// the objects of this library still alive. With KXP_FOREIGN_KEEP_FACTORY set, UnRegister leaves
// the data factory registered, as a careless library would.
#include "kxpdatatypes.h"
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include <QMap>
#include <QVector>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>

// C linkage gives the entry points plain names a host can look up, and default visibility keeps
// them exported even when the build hides symbols.
#define KXP_FOREIGN_EXPORT extern "C" __attribute__((visibility("default")))

namespace kxpforeignlib {

// One code ties the type together: MoneyValue reports it, the registered factory supports it,
// Money names it as its result type and the Abs overload tests for it. They must agree.
constexpr uint8_t kMoneyType = 200;
// {6C1D2E3F-4A5B-4C6D-8E7F-9012A3B4C5D6}: the library finds its own values again by this.
constexpr GUID IID_MoneyValue = {0x6C1D2E3F, 0x4A5B, 0x4C6D, {0x8E, 0x7F, 0x90, 0x12, 0xA3, 0xB4, 0xC5, 0xD6}};

// Values, factories and functions all count here. It is atomic, so objects may be made and
// destroyed on different threads without losing a count.
std::atomic<int> gLive{0};

// Reference counting and interface lookup for the objects the library hands out. A subclass says
// in answers() which ids it accepts; counting and deletion stay here.
template <class Intf> class Counted : public Intf {
public:
    Counted() { ++gLive; }
    // Virtual, because Release deletes through this base and the derived part must be destroyed
    // too.
    virtual ~Counted() { --gLive; }
    // Each accepted id yields the same Intf pointer, with one reference added for the caller. Code
    // that reads the answer to IID_MoneyValue as a MoneyValue depends on both having one address,
    // which the single chain of base classes gives. A refused id sets the output to null.
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || answers(iid)) {
            AddRef();
            *out = static_cast<Intf *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++m_refs); }
    ULONG Release() override
    {
        // The new count goes into a local, because the member no longer exists once the object has
        // deleted itself. The decrement is atomic, so a single caller sees 0.
        const int left = --m_refs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }

protected:
    virtual bool answers(REFIID iid) = 0;

private:
    // An object is born with one reference, which belongs to whoever called new.
    std::atomic<int> m_refs{1};
};

// A value in whole cents.
class MoneyValue final : public Counted<IKXPData> {
public:
    qint64 cents = 0;

    // A Money source is copied cent for cent, with its null and invalid marks. Any other source
    // goes through Float, so 2.5 becomes 250 cents. The target keeps its own assigned and
    // ansiNulls marks in both cases.
    void assign(IKXPData *source) override
    {
        MoneyValue *other = nullptr;
        if (source->QueryInterface(IID_MoneyValue, reinterpret_cast<void **>(&other)) == S_OK) {
            cents = other->cents;
            m_null = other->m_null;
            m_invalid = other->m_invalid;
            // Gives back the reference QueryInterface added; without this the source would never
            // be destroyed.
            other->Release();
            return;
        }
        m_null = source->isNull();
        m_invalid = source->isInvalid();
        cents = std::llround(source->asFloat() * 100.0);
    }
    void clearData() override { cents = 0; }
    // Two nulls are equal unless nullsNeverEqual is set, and a null never equals a value. Values
    // are compared as Float, so 250 cents equals a Float of 2.5.
    bool isEqual(IKXPData *other, bool nullsNeverEqual) override
    {
        if (m_null || other->isNull())
            return !nullsNeverEqual && m_null && other->isNull();
        return asFloat() == other->asFloat();
    }
    uint8_t dataType() override { return kMoneyType; }
    QString asString() override { return m_null ? QString() : QString::number(asFloat(), 'f', 2); }
    void setAsString(const QString &value) override { setAsFloat(value.toDouble()); }
    double asFloat() override { return m_null ? 0.0 : double(cents) / 100.0; }
    // The setters for text, integers, booleans and variants all end here, so they too round to
    // whole cents and lift the null and invalid marks.
    void setAsFloat(double value) override
    {
        cents = std::llround(value * 100.0);
        m_null = false;
        m_invalid = false;
    }
    // The integer division cuts toward zero: 250 cents give 2, and -250 give -2.
    int32_t asInteger() override { return int32_t(cents / 100); }
    void setAsInteger(int32_t value) override { setAsFloat(value); }
    int64_t asInt64() override { return cents / 100; }
    void setAsInt64(int64_t value) override { setAsFloat(double(value)); }
    uint64_t asUInt64() override { return uint64_t(cents / 100); }
    void setAsUInt64(uint64_t value) override { setAsFloat(double(value)); }
    GUID asGUID() override { return GUID{}; }
    void setAsGUID(const GUID &) override {}
    bool asBoolean() override { return cents != 0; }
    void setAsBoolean(bool value) override { setAsFloat(value ? 1.0 : 0.0); }
    void *asPointer() override { return nullptr; }
    void setAsPointer(void *) override {}
    IUnknown *asInterface() override { return nullptr; }
    void setAsInterface(IUnknown *) override {}
    QVariant asVariant() override { return m_null ? QVariant() : QVariant(asFloat()); }
    void setAsVariant(const QVariant &value) override { setAsFloat(value.toDouble()); }
    bool isNull() override { return m_null; }
    // Either argument lifts the invalid mark. The cents stay stored under a null; asFloat,
    // asString and asVariant hide them.
    void setIsNull(bool value) override
    {
        m_null = value;
        m_invalid = false;
    }
    bool isInvalid() override { return m_invalid; }
    void setIsInvalid(bool value) override { m_invalid = value; }
    bool isAssigned() override { return m_assigned; }
    void setIsAssigned(bool value) override { m_assigned = value; }
    bool ansiNulls() override { return m_ansiNulls; }
    void setAnsiNulls(bool value) override { m_ansiNulls = value; }
    bool isInterface() override { return false; }
    bool isList() override { return false; }
    void loadFromStream(IStream *) override {}
    void saveToStream(IStream *) override {}

protected:
    bool answers(REFIID iid) override { return iid == IID_IKXPData || iid == IID_MoneyValue; }

private:
    bool m_null = true;
    bool m_invalid = false;
    bool m_assigned = true;
    bool m_ansiNulls = false;
};

class MoneyFactory final : public Counted<IKXPDataFactory> {
public:
    // The code is a parameter so that kxpForeignLibMake can build a factory claiming another
    // type's code.
    explicit MoneyFactory(uint8_t code) : m_code(code) {}
    uint8_t supportDataType() override { return m_code; }
    IKXPData *createData() override { return new MoneyValue; }
    // With code 200, target 200 is exact, edtFloat is convertible and anything else has no match.
    // The own code is tested first, so a factory made for edtFloat answers exact for it.
    int32_t matchType(uint8_t targetType) override
    {
        if (targetType == m_code)
            return dmtExact;
        return targetType == edtFloat ? dmtConvertible : dmtNone;
    }

protected:
    bool answers(REFIID iid) override { return iid == IID_IKXPDataFactory; }

private:
    const uint8_t m_code;
};

// What every operator and function of the library shares.
template <class Intf> class Callable : public Counted<Intf> {
public:
    // The name is kept as a bare pointer, not copied, so it must outlive the object; string
    // literals do.
    Callable(const char *name, int32_t kind, uint8_t result) : m_name(name), m_kind(kind), m_result(result) {}
    ~Callable() override
    {
        if (m_center)
            m_center->Release();
    }
    QString name() override { return QString::fromLatin1(m_name); }
    QString aliasName() override { return QString(); }
    QString catalog() override { return QStringLiteral("Outside"); }
    QString description() override { return QString(); }
    int32_t funcType() override { return m_kind; }
    uint8_t priority() override { return m_kind == ftFunction ? 255 : m_kind == ftBinaryOperator ? 30 : 80; }
    uint8_t resultDataType() override { return m_result; }
    bool isAbstract() override { return false; }
    // The caller gets a reference of its own and has to release it. Before a center is set the
    // result is null.
    IKXPDataTypeCenter *dataTypeCenter() override
    {
        if (m_center)
            m_center->AddRef();
        return m_center;
    }
    void setDataTypeCenter(IKXPDataTypeCenter *center) override
    {
        // The new center is referenced before the old one is released, so setting the same center
        // again cannot drop its last reference in between.
        if (center)
            center->AddRef();
        if (m_center)
            m_center->Release();
        m_center = center;
    }

protected:
    // This and ready() use m_center without a null test, so setDataTypeCenter has to come before
    // any call that reaches either of them.
    int32_t matchFloat(IKXPNode *node) { return m_center->matchDataType(node->dataType(), edtFloat); }
    // Evaluates the argument; false when it leaves the result invalid or null.
    bool ready(IKXPNode *node, IKXPData *result)
    {
        // calc() comes first, so that the tests below and the later asFloat() calls in execute
        // read the state after it.
        node->calc();
        if (node->isInvalid()) {
            result->setIsInvalid(true);
            return false;
        }
        // With ansiNulls on, a null argument makes the result null. With it off, the computation
        // goes on with whatever asFloat() gives for the null.
        if (m_center->ansiNulls() && node->isNull()) {
            result->setIsNull(true);
            return false;
        }
        return true;
    }

    // Holds one reference, taken in setDataTypeCenter and given back there on a change, or in the
    // destructor.
    IKXPDataTypeCenter *m_center = nullptr;

private:
    const char *m_name;
    const int32_t m_kind;
    const uint8_t m_result;
};

// The argument node with the reference items() gave, released however the call ends: a
// reference kept by a throwing call would keep the whole tree alive.
class ParamRef {
public:
    ParamRef(IKXPNodeList *params, int32_t index) : node(params->items(index)) {}
    ~ParamRef() { node->Release(); }
    // A copy would release the same reference a second time.
    ParamRef(const ParamRef &) = delete;
    ParamRef &operator=(const ParamRef &) = delete;
    IKXPNode *const node;
};

// A one-argument Float function; compute gives the result.
class FloatFunction : public Callable<IKXPFunction> {
public:
    FloatFunction(const char *name, uint8_t result = edtFloat) : Callable(name, ftFunction, result) {}
    int32_t matchParam(int32_t count, IKXPNodeList *params) override
    {
        if (count != 1)
            return dmtNone;
        ParamRef param(params, 0);
        return matchFloat(param.node);
    }
    // Fetches the argument, lets ready() calculate it and hands a plain double to compute. When
    // ready() returns false, the result already carries its invalid or null mark and compute is
    // skipped.
    void execute(int32_t, IKXPNodeList *params, IKXPData *result) override
    {
        ParamRef param(params, 0);
        if (ready(param.node, result))
            compute(param.node->asFloat(), result);
    }
    QString paramProposal() override { return QStringLiteral("X:Float"); }
    virtual void compute(double x, IKXPData *result) = 0;

protected:
    bool answers(REFIID iid) override { return iid == IID_IKXPCustomFunction || iid == IID_IKXPFunction; }
};

class TwiceFunction final : public FloatFunction {
public:
    explicit TwiceFunction(const char *name = "Twice") : FloatFunction(name) {}
    void compute(double x, IKXPData *result) override { result->setAsFloat(2 * x); }
};

class BoomFunction final : public FloatFunction {
public:
    BoomFunction() : FloatFunction("Boom") {}
    void compute(double x, IKXPData *result) override
    {
        // Thrown before the result is touched. The exception passes through execute, where
        // ParamRef still releases the argument.
        if (x < 0)
            throw std::runtime_error("boom");
        result->setAsFloat(x);
    }
};

class MoneyFunction final : public FloatFunction {
public:
    MoneyFunction() : FloatFunction("Money", kMoneyType) {}
    void compute(double x, IKXPData *result) override
    {
        // The result is a value of this library's own: the engine hands over the object itself.
        MoneyValue *money = nullptr;
        // Success proves the result is a MoneyValue and adds a reference, which the Release below
        // gives back. A refusal adds none, so the throw leaks nothing.
        if (result->QueryInterface(IID_MoneyValue, reinterpret_cast<void **>(&money)) != S_OK)
            throw std::logic_error("not a Money value");
        money->setAsFloat(x);
        money->Release();
    }
};

class MoneyAbsFunction final : public FloatFunction {
public:
    MoneyAbsFunction() : FloatFunction("Abs") {}
    // Tests the type code itself instead of using matchFloat, so a plain Float argument gets no
    // match here and is left to other overloads.
    int32_t matchParam(int32_t count, IKXPNodeList *params) override
    {
        if (count != 1)
            return dmtNone;
        ParamRef param(params, 0);
        return param.node->dataType() == kMoneyType ? dmtExact : dmtNone;
    }
    // Money of -2.50 arrives as x = -2.5 and gives 1002.5.
    void compute(double x, IKXPData *result) override { result->setAsFloat(1000 + std::fabs(x)); }
};

class ShiftAddOperator final : public Callable<IKXPBinaryOperator> {
public:
    explicit ShiftAddOperator(const char *name = "<+>") : Callable(name, ftBinaryOperator, edtFloat) {}
    // The weaker side decides: exact with convertible is convertible, and one side without a match
    // rules out the pair. The right side is asked only once the left has matched.
    int32_t matchParam(IKXPNode *left, IKXPNode *right) override
    {
        const int32_t l = matchFloat(left), r = l ? matchFloat(right) : int32_t(dmtNone);
        return !l || !r ? dmtNone : l == dmtExact && r == dmtExact ? dmtExact : dmtConvertible;
    }
    void execute(IKXPNode *left, IKXPNode *right, IKXPData *result) override
    {
        // When the left operand ends the call as invalid or null, the right one is not calculated
        // at all. For 3 <+> 4 the result is 10 * 3 + 4 = 34.
        if (ready(left, result) && ready(right, result))
            result->setAsFloat(10 * left->asFloat() + right->asFloat());
    }

protected:
    bool answers(REFIID iid) override { return iid == IID_IKXPCustomFunction || iid == IID_IKXPBinaryOperator; }
};

class HalveOperator final : public Callable<IKXPUnaryOperator> {
public:
    HalveOperator() : Callable("Halve", ftRightParamUnaryOperator, edtFloat) {}
    int32_t matchParam(IKXPNode *operand) override { return matchFloat(operand); }
    void execute(IKXPNode *operand, IKXPData *result) override
    {
        if (ready(operand, result))
            result->setAsFloat(operand->asFloat() / 2);
    }

protected:
    bool answers(REFIID iid) override { return iid == IID_IKXPCustomFunction || iid == IID_IKXPUnaryOperator; }
};

// Says it is a function but answers none of the interfaces of one.
class KindlessFunction final : public Callable<IKXPCustomFunction> {
public:
    KindlessFunction() : Callable("Odd", ftFunction, edtFloat) {}

protected:
    bool answers(REFIID iid) override { return iid == IID_IKXPCustomFunction; }
};

// What one engine got from Register, in order.
struct Registered {
    // Each pointer carries the reference from its new, which UnRegister releases.
    QVector<IKXPCustomFunction *> functions;
};
QMap<IKXPEngine *, Registered> gRegistered;

} // namespace kxpforeignlib

using namespace kxpforeignlib;

// The factory goes in before the functions that name its type. Both center accessors hand out a
// reference, hence the Release on each.
KXP_FOREIGN_EXPORT void Register(IKXPEngine *engine)
{
    IKXPDataTypeCenter *types = engine->dataTypeCenter();
    types->Register(new MoneyFactory(kMoneyType)); // the centre takes over the reference
    types->Release();
    Registered &mine = gRegistered[engine];
    IKXPFunctionCenter *center = engine->functionCenter();
    // The casts give the braced list one element type; the bare pointers have different types and
    // could not form one list.
    for (IKXPCustomFunction *f : {static_cast<IKXPCustomFunction *>(new TwiceFunction),
                                  static_cast<IKXPCustomFunction *>(new ShiftAddOperator),
                                  static_cast<IKXPCustomFunction *>(new HalveOperator),
                                  static_cast<IKXPCustomFunction *>(new MoneyFunction),
                                  static_cast<IKXPCustomFunction *>(new BoomFunction),
                                  static_cast<IKXPCustomFunction *>(new MoneyAbsFunction)}) {
        center->Register(f);
        mine.functions.append(f);
    }
    center->Release();
}

KXP_FOREIGN_EXPORT void UnRegister(IKXPEngine *engine)
{
    // take() also removes the entry, so an engine without one yields an empty list and the loop
    // does nothing.
    const Registered mine = gRegistered.take(engine);
    IKXPFunctionCenter *center = engine->functionCenter();
    // Runs backwards, so the last function registered leaves first. Each is released after
    // unregister(), which still needs the pointer. The factory follows once the functions that
    // name its type are gone.
    for (int i = mine.functions.size() - 1; i >= 0; --i) {
        center->unregister(mine.functions[i]);
        mine.functions[i]->Release();
    }
    center->Release();
    if (qEnvironmentVariableIsSet("KXP_FOREIGN_KEEP_FACTORY"))
        return;
    IKXPDataTypeCenter *types = engine->dataTypeCenter();
    types->unregister(kMoneyType);
    types->Release();
}

// One new object (one reference for the caller) by its name in the refusal cases.
KXP_FOREIGN_EXPORT IUnknown *kxpForeignLibMake(const char *what)
{
    // Compares the text, not the pointers; strcmp needs a non-null name.
    auto is = [what](const char *name) { return std::strcmp(what, name) == 0; };
    if (is("Twice"))
        return new TwiceFunction;
    if (is("operator Abs"))
        return static_cast<IKXPCustomFunction *>(new ShiftAddOperator("Abs"));
    if (is("function And"))
        return new TwiceFunction("And");
    if (is("nameless"))
        return static_cast<IKXPCustomFunction *>(new ShiftAddOperator(""));
    if (is("kindless"))
        return new KindlessFunction;
    if (is("Money factory"))
        return new MoneyFactory(kMoneyType);
    // Reports edtFloat as its code, while createData still makes Money values.
    if (is("Float factory"))
        return new MoneyFactory(edtFloat);
    // An unlisted name gives null, not an exception.
    return nullptr;
}

// Functions held in gRegistered count until UnRegister releases them, so a reading of 0 is to be
// expected only after that.
KXP_FOREIGN_EXPORT int kxpForeignLibLiveObjects() { return gLive.load(); }
