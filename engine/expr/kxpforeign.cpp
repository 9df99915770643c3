/*
 * Wraps operators, functions, data factories and values from other libraries in engine classes, so
 * the engine can hold and run them like its own. kxpFunctionObjOf reads an outside function's
 * name, alias and kind once and builds the view for that kind; a data factory's view in turn wraps
 * the values its library makes. Apart from reference counting and interface queries, calls on the
 * library run through kxpForeignCall, which turns foreign exceptions into evaluation errors.
 * Running a function hands the library the result's foreignValue and then calls
 * foreignValueChanged, so the result's flags catch up. Values are counted in their factory, which
 * kxpDataFactoryInUse reads.
 */
#include "kxpforeign.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kxpexception.h"
#include <atomic>

namespace {
// Untranslated patterns: kxpRaiseForeignFailure translates them at the moment it raises.
const char kForeignFunctionFailed[] = "Function [%s] failed: %s";
const char kForeignDataFailed[] = "Data type [%s] failed: %s";

// A copy in the engine's own memory: a text may point into the library, which can be unloaded.
QString foreignText(const QString &text)
{
    // An ordinary QString copy shares its buffer, so the characters are copied by pointer and
    // size. A null text is answered apart so that it stays null instead of becoming an empty one.
    return text.isNull() ? QString() : QString(text.unicode(), text.size());
}
} // namespace

void kxpRaiseForeignFailure(const char *pattern, const QString &name, const char *what)
{
    // The name has to go in first, since a fill takes the first marker left. With name Foo and
    // text bad, "Function [%s] failed: %s" becomes "Function [Foo] failed: %s" and then "Function
    // [Foo] failed: bad".
    QString message = kvnFillPlaceholder(getKTBi18nStr(pattern), QStringLiteral("%s"), name);
    // kxpForeignCall passes null for exceptions not derived from std::exception; an empty text is
    // treated the same way.
    const QString detail = what && *what ? QString::fromUtf8(what) : getKTBi18nStr("unknown exception");
    message = kvnFillPlaceholder(message, QStringLiteral("%s"), detail);
    kxpError(message, -1);
}

// Asks for IUnknown, for which COM requires the same pointer whichever interface the question is
// put through, so two interface pointers to one object give one key. Null gives null. The result
// carries no reference and may be used as a pointer only while the object is held elsewhere.
IUnknown *kxpIdentityOf(IUnknown *object)
{
    if (!object)
        return nullptr;
    IUnknown *identity = nullptr;
    // An object that does not answer IUnknown serves as its own key.
    if (object->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity)) != S_OK || !identity)
        return object;
    identity->Release();
    return identity;
}

// ---- Operators and functions -----------------------------------------------------------------

namespace {

// What every view of an outside operator or function shares: the name and alias it had when
// it was adopted (the centre's keys), and every other answer asked afresh.
template <class Base, class Intf> class CKXPForeignFunctionView : public Base {
public:
    // Takes over one reference to foreign.
    CKXPForeignFunctionView(Intf *foreign, const QString &name, const QString &alias, int32_t kind)
        : m_foreign(foreign), m_name(name), m_alias(alias), m_kind(kind)
    {
    }
    ~CKXPForeignFunctionView() override { m_foreign->Release(); }

    // Answered from the copy, not the library: CKXPFunctionCenter::unregister builds its key from
    // name() again, and a changed answer would miss the entry.
    QString name() override { return m_name; }
    QString aliasName() override { return m_alias; }
    QString catalog() override { return ask([this] { return foreignText(m_foreign->catalog()); }); }
    QString description() override { return ask([this] { return foreignText(m_foreign->description()); }); }
    // Fixed at adoption, since it decided which view class was built.
    int32_t funcType() override { return m_kind; }
    uint8_t priority() override { return ask([this] { return m_foreign->priority(); }); }
    uint8_t resultDataType() override { return ask([this] { return m_foreign->resultDataType(); }); }
    bool isAbstract() override { return ask([this] { return m_foreign->isAbstract(); }); }
    // Sets both sides: the base keeps the centre for dataTypeCenter() and checkAnsiNulls(), and
    // the library's object is given it too. setDataTypeCenterObj is not virtual and reaches the
    // base alone, so a caller holding a view has to come through here.
    void setDataTypeCenter(IKXPDataTypeCenter *center) override
    {
        this->setDataTypeCenterObj(center);
        ask([this, center] { m_foreign->setDataTypeCenter(center); });
    }
    // No reference is added; the pointer is good for as long as the view lives.
    IKXPCustomFunction *foreignObject() override { return m_foreign; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override
    {
        // The base comes first, so a query for the function or operator interface gets the view
        // with its guarded calls and not the library's bare object.
        if (Base::_QueryInterface(iid, out) == S_OK)
            return S_OK;
        // The library finds its own object again through identifiers of its own.
        return m_foreign->QueryInterface(iid, out);
    }

    template <class F> auto ask(F &&call) -> decltype(call())
    {
        return kxpForeignCall(kForeignFunctionFailed, m_name, call);
    }

    Intf *m_foreign;

private:
    const QString m_name;
    const QString m_alias;
    const int32_t m_kind;
};

class CKXPForeignFunction final : public CKXPForeignFunctionView<CKXPCustomFunction, IKXPFunction> {
public:
    using CKXPForeignFunctionView::CKXPForeignFunctionView;

    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        return ask([&] { return m_foreign->matchParam(count, params); });
    }
    void execute(int32_t count, IKXPNodeList *params, IKXPData *result) override
    {
        executeObj(count, params, static_cast<CKXPCustomData *>(result));
    }
    // The library screens its arguments itself: they reach it unevaluated.
    void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override
    {
        // The library writes to what foreignValue answers, which for a CKXPForeignData is the
        // library's own object. The wrapper sees nothing of that write, so foreignValueChanged
        // must follow to refresh its flags.
        IKXPData *value = result->foreignValue();
        ask([&] { m_foreign->execute(count, params, value); });
        result->foreignValueChanged();
    }
    QString paramProposal() override { return ask([this] { return foreignText(m_foreign->paramProposal()); }); }
};

// Overriding execute as well as doExecuteObj matters: the base's execute calculates both operands
// and settles invalid and null ones before it calls doExecuteObj. The view leaves that out, so the
// library gets the nodes as they are and decides itself what to calculate.
class CKXPForeignBinaryOperator final
    : public CKXPForeignFunctionView<CKXPCustomBinaryOperator, IKXPBinaryOperator> {
public:
    using CKXPForeignFunctionView::CKXPForeignFunctionView;

    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override
    {
        return ask([&] { return m_foreign->matchParam(left, right); });
    }
    void execute(IKXPNode *left, IKXPNode *right, IKXPData *result) override
    {
        doExecuteObj(left, right, static_cast<CKXPCustomData *>(result));
    }
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override
    {
        IKXPData *value = result->foreignValue();
        ask([&] { m_foreign->execute(left, right, value); });
        result->foreignValueChanged();
    }
};

// Serves prefix and postfix operators alike: the side of the operand shows in funcType(), which
// answers the kind stored at adoption.
class CKXPForeignUnaryOperator final
    : public CKXPForeignFunctionView<CKXPCustomUnaryOperator, IKXPUnaryOperator> {
public:
    using CKXPForeignFunctionView::CKXPForeignFunctionView;

    int32_t matchParamObj(IKXPNode *operand) override
    {
        return ask([&] { return m_foreign->matchParam(operand); });
    }
    void execute(IKXPNode *operand, IKXPData *result) override
    {
        executeObj(operand, static_cast<CKXPCustomData *>(result));
    }
    void executeObj(IKXPNode *operand, CKXPCustomData *result) override
    {
        IKXPData *value = result->foreignValue();
        ask([&] { m_foreign->execute(operand, value); });
        result->foreignValueChanged();
    }
};

// The reference added by the query belongs to the caller; kxpFunctionObjOf passes it on to the
// view it builds.
template <class Intf> Intf *foreignPart(IKXPCustomFunction *function, REFIID iid)
{
    Intf *part = nullptr;
    if (function->QueryInterface(iid, reinterpret_cast<void **>(&part)) != S_OK)
        return nullptr;
    return part;
}

} // namespace

// An engine object is returned as it is, without a reference added. For an outside one the name is
// read before alias and kind, because their failure messages quote it.
CKXPFunctionBase *kxpFunctionObjOf(IKXPCustomFunction *function)
{
    if (!function)
        kxpError(getKTBi18nStr("A null function cannot be registered"), -1);
    if (auto *own = dynamic_cast<CKXPFunctionBase *>(function))
        return own;
    const QString unnamed;
    // No name is known yet, so a failure in name() itself is reported with an empty one.
    const QString name = kxpForeignCall(kForeignFunctionFailed, unnamed, [&] { return foreignText(function->name()); });
    // Trimming serves the test alone: a name of three blanks is refused, while " Foo" keeps its
    // blank.
    if (name.trimmed().isEmpty())
        kxpError(getKTBi18nStr("A function without a name cannot be registered"), -1);
    const QString alias = kxpForeignCall(kForeignFunctionFailed, name, [&] { return foreignText(function->aliasName()); });
    const int32_t kind = kxpForeignCall(kForeignFunctionFailed, name, [&] { return function->funcType(); });
    // The kind the object reports decides which interface it must answer. A break means that query
    // failed and leads to the raise at the end.
    switch (kind) {
    case ftFunction:
        if (IKXPFunction *f = foreignPart<IKXPFunction>(function, IID_IKXPFunction))
            return new CKXPForeignFunction(f, name, alias, kind);
        break;
    case ftBinaryOperator:
        if (IKXPBinaryOperator *op = foreignPart<IKXPBinaryOperator>(function, IID_IKXPBinaryOperator))
            return new CKXPForeignBinaryOperator(op, name, alias, kind);
        break;
    case ftLeftParamUnaryOperator:
    case ftRightParamUnaryOperator:
        if (IKXPUnaryOperator *op = foreignPart<IKXPUnaryOperator>(function, IID_IKXPUnaryOperator))
            return new CKXPForeignUnaryOperator(op, name, alias, kind);
        break;
    default:
        kxpErrorFmt(getKTBi18nStr("Function [%s] is of no known kind"), name, -1);
    }
    kxpErrorFmt(getKTBi18nStr("Function [%s] does not offer the interface of its kind"), name, -1);
}

// ---- Data factories and their values -------------------------------------------------------------

namespace {

class CKXPForeignDataFactory;

// A value made by another library's factory. Every operation goes to the library's object; the
// base's flags follow the object's, for the engine code that reads them directly.
class CKXPForeignData final : public CKXPCustomData {
public:
    // Takes over one reference to inner.
    CKXPForeignData(CKXPForeignDataFactory *factory, IKXPData *inner);
    ~CKXPForeignData() override;

    void assign(IKXPData *source) override
    {
        // source is unwrapped first, so the library gets the value behind it and not the wrapper.
        ask([&] { m_inner->assign(innerOf(source)); });
        foreignValueChanged();
    }
    // Setters go through change, which rereads the flags after the call; getters go through ask,
    // which leaves them alone. A setter that used ask would leave the base's flags stale.
    void clearData() override { change([this] { m_inner->clearData(); }); }
    bool isEqual(IKXPData *other, bool nullsNeverEqual) override
    {
        return ask([&] { return m_inner->isEqual(innerOf(other), nullsNeverEqual); });
    }
    // The code taken from the factory's view, not a question to the library. The error texts use
    // it too, so composing them needs no further call.
    uint8_t dataType() override { return m_code; }
    QString asString() override { return ask([this] { return m_inner->asString(); }); }
    void setAsString(const QString &v) override { change([&] { m_inner->setAsString(v); }); }
    double asFloat() override { return ask([this] { return m_inner->asFloat(); }); }
    void setAsFloat(double v) override { change([&] { m_inner->setAsFloat(v); }); }
    int32_t asInteger() override { return ask([this] { return m_inner->asInteger(); }); }
    void setAsInteger(int32_t v) override { change([&] { m_inner->setAsInteger(v); }); }
    int64_t asInt64() override { return ask([this] { return m_inner->asInt64(); }); }
    void setAsInt64(int64_t v) override { change([&] { m_inner->setAsInt64(v); }); }
    uint64_t asUInt64() override { return ask([this] { return m_inner->asUInt64(); }); }
    void setAsUInt64(uint64_t v) override { change([&] { m_inner->setAsUInt64(v); }); }
    GUID asGUID() override { return ask([this] { return m_inner->asGUID(); }); }
    void setAsGUID(const GUID &v) override { change([&] { m_inner->setAsGUID(v); }); }
    bool asBoolean() override { return ask([this] { return m_inner->asBoolean(); }); }
    void setAsBoolean(bool v) override { change([&] { m_inner->setAsBoolean(v); }); }
    void *asPointer() override { return ask([this] { return m_inner->asPointer(); }); }
    void setAsPointer(void *v) override { change([&] { m_inner->setAsPointer(v); }); }
    IUnknown *asInterface() override { return ask([this] { return m_inner->asInterface(); }); }
    void setAsInterface(IUnknown *v) override { change([&] { m_inner->setAsInterface(v); }); }
    QVariant asVariant() override { return ask([this] { return m_inner->asVariant(); }); }
    void setAsVariant(const QVariant &v) override { change([&] { m_inner->setAsVariant(v); }); }
    bool isNull() override { return ask([this] { return m_inner->isNull(); }); }
    void setIsNull(bool v) override { change([&] { m_inner->setIsNull(v); }); }
    bool isInvalid() override { return ask([this] { return m_inner->isInvalid(); }); }
    void setIsInvalid(bool v) override { change([&] { m_inner->setIsInvalid(v); }); }
    bool isAssigned() override { return ask([this] { return m_inner->isAssigned(); }); }
    void setIsAssigned(bool v) override { change([&] { m_inner->setIsAssigned(v); }); }
    bool ansiNulls() override { return ask([this] { return m_inner->ansiNulls(); }); }
    void setAnsiNulls(bool v) override { change([&] { m_inner->setAnsiNulls(v); }); }
    bool isInterface() override { return ask([this] { return m_inner->isInterface(); }); }
    bool isList() override { return ask([this] { return m_inner->isList(); }); }
    void loadFromStream(IStream *stream) override { change([&] { m_inner->loadFromStream(stream); }); }
    void saveToStream(IStream *stream) override { ask([&] { m_inner->saveToStream(stream); }); }
    using CKXPCustomData::loadFromStream;
    using CKXPCustomData::saveToStream;

    IUnknown *asInterfaceObj() override
    {
        IUnknown *held = asInterface();
        if (held)
            held->Release(); // the value keeps it
        return held;
    }
    void assignObj(CKXPCustomData *source) override { assign(static_cast<IKXPData *>(source)); }
    CKXPCustomData *clone() override
    {
        // A fresh value from the same factory, filled by the library's own assign between the two
        // inner objects.
        CKXPCustomData *copy = createNewData();
        copy->assign(static_cast<IKXPData *>(this));
        return copy;
    }
    CKXPCustomData *createNewData() override;
    // With nullsNeverEqual false, the library may treat two nulls as equal.
    bool doCompareEqual(CKXPCustomData *other) override { return isEqual(static_cast<IKXPData *>(other), false); }
    IKXPData *foreignValue() override { return m_inner; }
    void foreignValueChanged() override
    {
        // setFlags runs once all four answers are in, so a throw by the library changes none of
        // the flags.
        ask([this] { setFlags(m_inner->isInvalid(), m_inner->isNull(), m_inner->isAssigned(), m_inner->ansiNulls()); });
    }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override
    {
        if (CKXPCustomData::_QueryInterface(iid, out) == S_OK)
            return S_OK;
        return m_inner->QueryInterface(iid, out);
    }

private:
    static IKXPData *innerOf(IKXPData *value)
    {
        // The cast is unchecked: a value that is not null must be an engine value.
        return value ? static_cast<CKXPCustomData *>(value)->foreignValue() : nullptr;
    }
    template <class F> auto ask(F &&call) -> decltype(call())
    {
        return kxpForeignCall(kForeignDataFailed, QString::number(m_code), call);
    }
    template <class F> void change(F &&call)
    {
        ask(call);
        foreignValueChanged();
    }

    CKXPForeignDataFactory *m_factory;
    IKXPData *m_inner;
    const uint8_t m_code;
};

class CKXPForeignDataFactory final : public CKXPCustomDataFactory {
public:
    // Adds a reference of its own, unlike the function views and CKXPForeignData, which take over
    // one already counted.
    CKXPForeignDataFactory(IKXPDataFactory *foreign, uint8_t code) : m_foreign(foreign), m_code(code)
    {
        m_foreign->AddRef();
    }
    ~CKXPForeignDataFactory() override { m_foreign->Release(); }

    uint8_t doDataType() override { return m_code; }
    CKXPCustomData *doCreateData() override
    {
        // CKXPForeignData takes over the reference that comes with the made value. When the
        // library makes nothing, null is passed on, and createNewData turns that into an error.
        IKXPData *made = ask([this] { return m_foreign->createData(); });
        return made ? new CKXPForeignData(this, made) : nullptr;
    }
    int32_t matchType(uint8_t targetType) override
    {
        return ask([&] { return m_foreign->matchType(targetType); });
    }

    uint8_t code() const { return m_code; }
    // Acquire pairs with the release half of valueGone, so a thread that reads 0 also sees the
    // inner values' releases as done.
    int32_t liveValues() const { return m_live.load(std::memory_order_acquire); }
    void valueMade() { m_live.fetch_add(1, std::memory_order_relaxed); }
    void valueGone() { m_live.fetch_sub(1, std::memory_order_acq_rel); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override
    {
        if (CKXPCustomDataFactory::_QueryInterface(iid, out) == S_OK)
            return S_OK;
        return m_foreign->QueryInterface(iid, out);
    }

private:
    template <class F> auto ask(F &&call) -> decltype(call())
    {
        return kxpForeignCall(kForeignDataFailed, QString::number(m_code), call);
    }

    IKXPDataFactory *m_foreign;
    const uint8_t m_code;
    // Counts CKXPForeignData objects from their construction until their inner value has been
    // released.
    std::atomic<int32_t> m_live{0};
};

CKXPForeignData::CKXPForeignData(CKXPForeignDataFactory *factory, IKXPData *inner)
    : m_factory(factory), m_inner(inner), m_code(factory->code())
{
    // Reference and count come before the first call into the library, so during that call the
    // factory stays alive and already shows as in use.
    m_factory->AddRef();
    m_factory->valueMade();
    try {
        // Asks the library for the flags and may throw. No destructor runs for a constructor that
        // throws, so the handler gives back all three holdings itself: the inner value, the count
        // and the factory's reference.
        foreignValueChanged();
    } catch (...) {
        m_inner->Release();
        m_factory->valueGone();
        m_factory->Release();
        throw;
    }
}

CKXPForeignData::~CKXPForeignData()
{
    // The order counts. If valueGone came first, kxpDataFactoryInUse could answer false while the
    // library's release code still had to run; the factory goes last because valueGone uses it.
    m_inner->Release();
    m_factory->valueGone();
    m_factory->Release();
}

CKXPCustomData *CKXPForeignData::createNewData()
{
    // Goes through the factory's view so that the new value is wrapped and counted as well.
    CKXPCustomData *made = m_factory->doCreateData();
    if (!made)
        kxpError(format(getKTBi18nStr("Data type [%d] made no value"), int(m_code)), -1);
    return made;
}

} // namespace

CKXPCustomDataFactory *kxpForeignDataFactory(IKXPDataFactory *factory, uint8_t code)
{
    return new CKXPForeignDataFactory(factory, code);
}

bool kxpDataFactoryInUse(CKXPCustomDataFactory *factory)
{
    // Null and factories that are not such views fail the cast and answer false. With two values
    // alive the answer is true, and it turns false once both are destroyed.
    auto *view = dynamic_cast<CKXPForeignDataFactory *>(factory);
    return view && view->liveValues() > 0;
}
