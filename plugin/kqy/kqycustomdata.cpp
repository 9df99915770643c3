/*
 * Supplies base classes for expression data and functions, and builds the one expression engine
 * shared by the process. The first call to ExpressionEngine creates the engine, registers the
 * table and cursor data types and then the built-in functions; later calls return the same
 * pointer. The engine and the list of its functions live in one global record, each holding a
 * counted reference that is given back when the process or module ends. RegisterFunction adds
 * further functions to that same engine and builds it first when needed.
 */
#include "kqy/kqycustomdata.h"

#include "expr/kxpexception.h"
#include "kqy/kqyparser.h"
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "ktbengineinterfaces.h"
#include "ktbengineutils.h"
#include "vasto/vastointf.h"

#include <QCoreApplication>
#include <mutex>

namespace {

// Never returns, which is why the getters below need no return statement after calling it.
[[noreturn]] void notImplemented(const char *operation)
{
    throw KXPException(KQYFormat(QCoreApplication::translate("KXPCustomData", "方法[%s]未实现"),
                                 {QLatin1String(operation)}),
                       0);
}

[[noreturn]] void invalidDataType()
{
    throw KXPException(QCoreApplication::translate("KXPCustomData", "非法数据类型"), 0);
}

} // namespace

// ---- TKXPCustomData

HRESULT TKXPCustomData::QueryOwnInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPData) {
        // The reference is counted before the pointer is handed out, so the caller owns it and has
        // to release it.
        AddRef();
        *out = static_cast<IKXPData *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

// Copies the three state flags and no value, since this base stores none. A type with a value has
// to copy that itself.
void TKXPCustomData::assign(IKXPData *source)
{
    if (!source)
        VastoAssertionFailure("KXPCustomData", __LINE__);
    m_assigned = source->isAssigned();
    m_isInvalid = source->isInvalid();
    m_isNull = source->isNull();
}

// Two nulls are equal when nullsNeverEqual is false and unequal when it is true. A null and a
// value are unequal either way, and only two non-null values reach SameValue.
bool TKXPCustomData::isEqual(IKXPData *other, bool nullsNeverEqual)
{
    if (!nullsNeverEqual && m_isNull)
        return other->isNull();
    if (m_isNull || other->isNull())
        return false;
    return SameValue(other);
}

// There is no value here to compare, so non-null data are unequal at this level, even an object
// compared with itself.
bool TKXPCustomData::SameValue(IKXPData *)
{
    return false;
}

// Each accessor throws with its operation's name until a data type provides its own version. A
// type therefore needs only the conversions it supports.
QString TKXPCustomData::asString() { notImplemented("GetAsString"); }
void TKXPCustomData::setAsString(const QString &) { notImplemented("SetAsString"); }
double TKXPCustomData::asFloat() { notImplemented("GetAsFloat"); }
void TKXPCustomData::setAsFloat(double) { notImplemented("SetAsFloat"); }
int32_t TKXPCustomData::asInteger() { notImplemented("GetAsInteger"); }
void TKXPCustomData::setAsInteger(int32_t) { notImplemented("SetAsInteger"); }
int64_t TKXPCustomData::asInt64() { notImplemented("GetAsInt64"); }
void TKXPCustomData::setAsInt64(int64_t) { notImplemented("SetAsInt64"); }
uint64_t TKXPCustomData::asUInt64() { notImplemented("GetAsUInt64"); }
void TKXPCustomData::setAsUInt64(uint64_t) { notImplemented("SetAsUInt64"); }
GUID TKXPCustomData::asGUID() { notImplemented("GetAsGUID"); }
void TKXPCustomData::setAsGUID(const GUID &) { notImplemented("SetAsGUID"); }
bool TKXPCustomData::asBoolean() { notImplemented("GetAsBoolean"); }
void TKXPCustomData::setAsBoolean(bool) { notImplemented("SetAsBoolean"); }
void *TKXPCustomData::asPointer() { notImplemented("GetAsPointer"); }
void TKXPCustomData::setAsPointer(void *) { notImplemented("SetAsPointer"); }
IUnknown *TKXPCustomData::asInterface() { notImplemented("GetAsInterface"); }
void TKXPCustomData::setAsInterface(IUnknown *) { notImplemented("SetAsInterface"); }
void TKXPCustomData::loadFromStream(IStream *) { notImplemented("LoadFromStream"); }
void TKXPCustomData::saveToStream(IStream *) { notImplemented("SaveToStream"); }

// Invalid is tested before null, so data carrying both flags throws instead of giving an empty
// variant. The data type picks the getter; 11 and 14 both read as floating point.
QVariant TKXPCustomData::asVariant()
{
    if (m_isInvalid)
        throw KXPException(QCoreApplication::translate("KXPCustomData", "节点值非法"), 0);
    if (m_isNull)
        return QVariant();
    switch (DataType()) {
    case 1: return QVariant();
    case 10: return QVariant(asInteger());
    case 11: return QVariant(asFloat());
    case 12: return QVariant(asString());
    case 13: return QVariant(asBoolean());
    case 14: return QVariant(asFloat());
    // The variant carries just the address. It takes no reference of its own, so the object has to
    // be kept alive elsewhere.
    case 15: return QVariant::fromValue(static_cast<void *>(asInterface()));
    default: invalidDataType();
    }
}

void TKXPCustomData::setAsVariant(const QVariant &value)
{
    // Handled before the type is looked at, so null is accepted for every type, including those
    // the switch rejects. Type 1 can take nothing but null.
    if (value.isNull()) {
        setIsNull(true);
        return;
    }
    switch (DataType()) {
    // Qt's conversion yields 0 for text that is no number, so "abc" assigned to an integer type is
    // stored as 0 without an error.
    case 10: setAsInteger(value.toInt()); return;
    case 11:
    case 14: setAsFloat(value.toDouble()); return;
    case 12: setAsString(value.toString()); return;
    case 13: setAsBoolean(value.toBool()); return;
    case 15: setAsInterface(static_cast<IUnknown *>(value.value<void *>())); return;
    default: invalidDataType();
    }
}

void TKXPCustomData::setIsNull(bool value)
{
    m_isNull = value;
    // Cleared for either argument: setIsNull(false) also ends an invalid state and marks the data
    // as assigned.
    m_isInvalid = false;
    m_assigned = true;
}

void TKXPCustomData::setIsInvalid(bool value)
{
    // Leaves the null flag alone, so data that was null before is null again once the invalid flag
    // is taken back.
    m_isInvalid = value;
    m_assigned = true;
}

// ---- factories and the two placeholders

HRESULT TKXPCustomDataFactory::QueryOwnInterface(REFIID iid, void **out)
{
    // Both ids lead to the same IKXPDataFactory pointer, with a reference added for the caller.
    if (iid == IID_IKXPDataFactory || iid == IID_TKXPCustomDataFactory) {
        AddRef();
        *out = static_cast<IKXPDataFactory *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

IKXPData *TKXPCustomDataFactory::createData()
{
    // The interface method only forwards; the concrete factories decide what is made in CreateData
    // and return it with a reference already added.
    return CreateData();
}

uint8_t TKXPTableData::DataType() { return kKXPTableDataType; }
uint8_t TKXPCursorData::DataType() { return kKXPCursorDataType; }
uint8_t TKXPTableDataFactory::DataType() { return kKXPTableDataType; }
uint8_t TKXPCursorDataFactory::DataType() { return kKXPCursorDataType; }

IKXPData *TKXPTableDataFactory::CreateData()
{
    IKXPData *data = TVastoRefCntIntfObject::New<TKXPTableData>();
    // This reference belongs to the caller.
    data->AddRef();
    return data;
}

IKXPData *TKXPCursorDataFactory::CreateData()
{
    IKXPData *data = TVastoRefCntIntfObject::New<TKXPCursorData>();
    data->AddRef();
    return data;
}

// ---- TKQYCustomFunction

TKQYCustomFunction::TKQYCustomFunction(const QString &name, bool repeatParams, uint8_t resultType, int highIndex,
                                       const uint8_t *paramTypes, const QString &paramText, const QString &category)
    : m_name(name), m_category(category), m_paramText(paramText), m_resultType(resultType), m_repeatParams(repeatParams)
{
    // highIndex is the last index and not a count: -1 means no parameters, in which case
    // paramTypes is never read and may be null; 1 means two parameters.
    for (int i = 0; i <= highIndex; ++i)
        m_paramTypes.append(paramTypes[i]);
    CheckFunctionName(name, 0);
}

// Answers 0 for no match, 1 when every argument fits directly and 2 when at least one needs a
// conversion.
uint8_t TKQYCustomFunction::CheckParams(int32_t count, IKXPNodeList *params)
{
    const int types = m_paramTypes.size();
    // Without repetition the count must be exact. With it, arguments come in whole groups: for two
    // types 4 arguments pass, 3 leave a remainder of 1 and fail, and 0 pass. The test for zero
    // types comes first because the remainder would otherwise divide by zero.
    if (!m_repeatParams) {
        if (count != types)
            return 0;
    } else if (types == 0 ? count != 0 : count % types != 0) {
        return 0;
    }
    uint8_t answer = 1;
    for (int32_t i = 0; i < count; ++i) {
        // Wraps around for repeated groups: with two types the argument at index 3 is held against
        // type 1. A wanted type of 0 accepts anything.
        const uint8_t wanted = m_paramTypes.at(i % types);
        if (wanted == 0)
            continue;
        TIntf<IKXPDataTypeCenter> center = TIntf<IKXPDataTypeCenter>::Adopt(dataTypeCenter());
        const int32_t match = center->matchDataType(ParamType(params, i), wanted);
        if (match == dmtNone)
            return 0;
        // The loop goes on after a convertible argument, since a later one can still rule the
        // function out.
        if (match == dmtConvertible)
            answer = 2;
    }
    return answer;
}

// ---- the library's expression engine

namespace {

// Both pointers are raw but each stands for one counted reference, released by QueryEngineRelease.
struct QueryEngine {
    IKXPEngine *engine = nullptr;
    TVastoInterfaceList *functions = nullptr;
};
QueryEngine g_queryEngine;
std::once_flag g_engineOnce;

// Made when the engine is first built, so that it goes before the engine library's own state
// when the process ends, and with the module when a host unloads it.
struct QueryEngineRelease {
    ~QueryEngineRelease()
    {
        // The pointers are copied and the record emptied before anything is released, so code
        // running during the release finds null instead of an object on its way out.
        TVastoInterfaceList *functions = g_queryEngine.functions;
        IKXPEngine *engine = g_queryEngine.engine;
        g_queryEngine = QueryEngine();
        // An exception leaving a destructor would end the process, so it is swallowed here. The
        // functions go before the engine they were registered with.
        try {
            if (functions)
                functions->Release();
            if (engine)
                engine->Release();
        } catch (...) {
        }
    }
};

void addFunction(IKXPEngine *engine, TVastoInterfaceList *list, const QString &name, const QString &category,
                 const QString &paramText, bool repeatParams, uint8_t resultType, int highIndex, const uint8_t *paramTypes)
{
    // This local reference keeps the function alive through both calls below, whatever happens to
    // the count in between.
    TIntf<TKQYCustomFunction> function = TIntf<TKQYCustomFunction>::Share(TVastoRefCntIntfObject::New<TKQYCustomFunction>(
        name, repeatParams, resultType, highIndex, paramTypes, paramText, category));
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    center->Register(static_cast<IKXPFunction *>(function.get()));
    list->Add(static_cast<IKXPFunction *>(function.get()));
}

void buildQueryEngine()
{
    TIntf<IKTBEngine> dataEngine = TIntf<IKTBEngine>::Adopt(GetEngine());
    TIntf<IKXPEngine> engine = TIntf<IKXPEngine>::Adopt(dataEngine->createKXPEngine());
    engine->setAnsiNulls(true);
    TIntf<IKXPDataTypeCenter> types = TIntf<IKXPDataTypeCenter>::Adopt(engine->dataTypeCenter());
    IKXPDataFactory *factories[] = {TVastoRefCntIntfObject::New<TKXPTableDataFactory>(),
                                    TVastoRefCntIntfObject::New<TKXPCursorDataFactory>()};
    for (IKXPDataFactory *factory : factories) {
        // Adds the reference that is to be passed to the centre; hold guards it in case Register
        // throws.
        factory->AddRef();
        // The centre takes the reference over; a refusal leaves it with us.
        TIntf<IKXPDataFactory> hold = TIntf<IKXPDataFactory>::Adopt(factory);
        types->Register(factory);
        hold.detach();
    }
    // A static local is constructed once, even when a failed build is tried again. One is enough,
    // because its destructor reads whatever the record holds at that time.
    static QueryEngineRelease release;
    g_queryEngine.engine = engine.get();
    try {
        // Receives the engine as an argument. Calling ExpressionEngine from in here would enter
        // the same once flag while it is still running and could block forever.
        RegisterInternalFunctions(engine.get());
    } catch (...) {
        // Empties the record so that no pointer to the failed engine stays behind and the next
        // attempt passes the check for an existing function list.
        g_queryEngine = QueryEngine();
        throw;
    }
    // Only after full success does the local holder give its reference up to the record; on any
    // earlier exit it releases the engine itself.
    engine.detach();
}

} // namespace

IKXPEngine *TKQYParser::ExpressionEngine()
{
    // A failed build leaves the flag unset, so the next call tries again.
    std::call_once(g_engineOnce, buildQueryEngine);
    // The caller borrows this pointer: no reference is added for it.
    return g_queryEngine.engine;
}

void TKQYParser::RegisterFunction(const QString &name, const QString &category, const QString &paramText,
                                  bool repeatParams, uint8_t resultType, int highIndex, const uint8_t *paramTypes)
{
    // Comes first because building the engine also creates the function list used on the next
    // line.
    IKXPEngine *engine = ExpressionEngine();
    addFunction(engine, g_queryEngine.functions, name, category, paramText, repeatParams, resultType, highIndex, paramTypes);
}

void RegisterInternalFunctions(IKXPEngine *engine)
{
    // A second registration for the same record would replace the list and mix two sets of
    // functions, so it counts as a programming error.
    if (g_queryEngine.functions)
        KQYAssertionFailure(__LINE__);
    TVastoInterfaceList *list = TVastoRefCntIntfObject::New<TVastoInterfaceList>();
    // This is the reference held by the global record until the engine is released.
    list->AddRef();
    g_queryEngine.functions = list;
    const QString category = QCoreApplication::translate("KQY", "KQY内部函数");
    // Shared by two rows: the seeded Rand reads only the first entry because its highIndex is 0,
    // Identity reads both.
    const uint8_t integer[] = {10, 10};
    const uint8_t text[] = {12};
    struct Row {
        const char *name;
        const char *paramText;
        int highIndex;
        const uint8_t *types;
        uint8_t result;
    };
    // Rand is listed twice because these functions do not repeat parameters and CheckParams wants
    // an exact count. Rand(5) has one argument, so the row with no types answers 0 and the row
    // with one integer matches. The result codes are those asVariant switches on, such as 10 for
    // integer and 13 for boolean.
    const Row rows[] = {
        {"Rand", "", -1, nullptr, 11},
        {"Rand", "ASeed: Integer", 0, integer, 11},
        {"Identity", "ASeed: Integer, AIncrement: Integer", 1, integer, 10},
        {"DatabaseExists", "ADatabaseName: string", 0, text, 13},
        {"TableExists", "ATableName: string", 0, text, 13},
        {"ViewExists", "AViewName: string", 0, text, 13},
        {"IndexExists", "AIndexName: string", 0, text, 13},
        {"CursorExists", "ACursorName: string", 0, text, 13},
        {"FunctionExists", "AFuncName: string", 0, text, 13},
        {"ProcedureExists", "AProcName: string", 0, text, 13},
        {"RowCount", "", -1, nullptr, 10},
        {"FetchStatus", "", -1, nullptr, 10},
        {"RowNumber", "", 0, text, 10},
    };
    for (const Row &row : rows)
        addFunction(engine, list, QLatin1String(row.name), category, QLatin1String(row.paramText), false, row.result,
                    row.highIndex, row.types);
}
