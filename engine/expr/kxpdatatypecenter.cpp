#include "kxpdatatypecenter.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kxpdata.h"
#include "kxpexception.h"
#include "kxpforeign.h"

namespace {
constexpr int kTypeCodes = 256;

[[noreturn]] void raiseCode(const char *key, uint8_t code)
{
    kxpError(format(getKTBi18nStr(key), static_cast<int>(code)), -1);
}

[[noreturn]] void raiseNotRegistered(uint8_t code) { raiseCode("Data type [%d] has not been registered", code); }
[[noreturn]] void raiseRegistered(uint8_t code) { raiseCode("Data type [%d] has already been registered", code); }
} // namespace

// ---- Registry of data factory classes --------------------------------------------------------

KXPDataFactoryClassTable::KXPDataFactoryClassTable() : m_slots(kTypeCodes, nullptr) {}

KXPDataFactoryClassTable::~KXPDataFactoryClassTable()
{
    for (IKXPDataFactoryClass *c : m_slots)
        delete c;
}

IKXPDataFactoryClass *KXPDataFactoryClassTable::at(int code) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return code >= 0 && code < count() ? m_slots[static_cast<size_t>(code)] : nullptr;
}

KXPDataFactoryClassTable &dataFactoryClasses()
{
    // Created once, safely on first use from any thread; destroyed at process exit.
    static KXPDataFactoryClassTable table;
    return table;
}

void registerDataFactoryClass(IKXPDataFactoryClass *factoryClass)
{
    if (!factoryClass)
        return;
    KXPDataFactoryClassTable &table = dataFactoryClasses();
    const uint8_t code = factoryClass->dataType();
    std::lock_guard<std::mutex> lock(table.m_mutex);
    if (table.m_slots[code])
        raiseRegistered(code);
    table.m_slots[code] = factoryClass;
}

// ---- CKXPDataTypeCenter ----------------------------------------------------------------------

CKXPDataTypeCenter::CKXPDataTypeCenter()
{
    m_factories.reserve(kTypeCodes);
    for (int i = 0; i < kTypeCodes; ++i)
        m_factories.append(nullptr);
    KXPDataFactoryClassTable &table = dataFactoryClasses();
    std::lock_guard<std::mutex> lock(table.m_mutex);
    for (int i = 0; i < kTypeCodes; ++i) {
        if (IKXPDataFactoryClass *c = table.m_slots[static_cast<size_t>(i)]) {
            CKXPCustomDataFactory *f = c->createFactory();
            if (f)
                f->AddRef();
            m_factories[i] = f;
        }
    }
}

CKXPDataTypeCenter::~CKXPDataTypeCenter() = default;

HRESULT CKXPDataTypeCenter::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPDataTypeCenter) {
        AddRef();
        *out = static_cast<IKXPDataTypeCenter *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKXPCustomDataFactory *CKXPDataTypeCenter::factory(uint8_t code)
{
    CKXPCustomDataFactory *f = m_factories[code];
    if (!f)
        raiseNotRegistered(code);
    return f;
}

void CKXPDataTypeCenter::Register(IKXPDataFactory *factory)
{
    if (!factory)
        kxpError(getKTBi18nStr("A null data factory cannot be registered"), -1);
    auto *f = dynamic_cast<CKXPCustomDataFactory *>(factory);
    if (f) {
        const uint8_t code = f->supportDataType();
        if (m_factories[code])
            raiseRegistered(code);
        m_factories[code] = f;
        return;
    }
    // Another library's factory: a view of it holds the reference the caller hands over.
    const uint8_t code =
        kxpForeignCall("Data type [%s] failed: %s", QStringLiteral("?"), [&] { return factory->supportDataType(); });
    if (m_factories[code])
        raiseRegistered(code);
    CKXPCustomDataFactory *view = kxpForeignDataFactory(factory, code);
    view->AddRef();
    m_factories[code] = view;
    factory->Release();
}

void CKXPDataTypeCenter::unregister(uint8_t code)
{
    CKXPCustomDataFactory *f = factory(code);
    // Values of another library's type ask its factory for their twins and its code lives on.
    if (kxpDataFactoryInUse(f))
        raiseCode("Data type [%d] still has values and cannot be unregistered", code);
    m_factories[code] = nullptr;
    f->Release();
}

CKXPCustomData *CKXPDataTypeCenter::createDataObj(uint8_t code)
{
    CKXPCustomData *data = factory(code)->doCreateData();
    if (data)
        data->setAnsiNulls(m_ansiNulls);
    return data;
}

IKXPData *CKXPDataTypeCenter::createData(uint8_t code)
{
    CKXPCustomData *data = createDataObj(code);
    if (!data)
        return nullptr;
    data->AddRef();
    return static_cast<IKXPData *>(data);
}

int32_t CKXPDataTypeCenter::matchDataType(uint8_t actual, uint8_t wanted)
{
    return factory(actual)->matchType(wanted);
}
