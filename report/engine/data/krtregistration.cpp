#include "krtregistration.h"
#include "krtenums.h"
#include "krtrecorddata.h"
#include "krtreportfunc.h"
#include "ktb/ktbengine.h"
#include <algorithm>
#include <mutex>

namespace {

// The order in which the codes are taken back at exit.
const uint8_t kRegistrarUnregisterOrder[] = {100, 123, 124, 125, 101, 102, 103, 104, 105, 106, 107, 108,
                                    109, 110, 126, 127, 111, 112, 113, 114, 120, 121, 122};

std::once_flag g_krtFunctionsOnce;
std::once_flag g_krtFactoriesOnce;
const KRTFunctionRegistrar *g_krtFunctions = nullptr;
const KRTDataFactoryRegistrar *g_krtFactories = nullptr;

} // namespace

KRTDataFactoryRegistrar::KRTDataFactoryRegistrar(const KXPEngine &engine)
    : m_engine(engine), m_center(engine.dataTypeCenter()), m_factories(krtCreateDataFactories())
{
    for (kxpx::CKXPCustomDataFactory *factory : m_factories)
        if (registerFactory(m_center, factory))
            m_registered.push_back(factory->supportDataType());
}

KRTDataFactoryRegistrar::~KRTDataFactoryRegistrar()
{
    // Only the codes registered here are taken back: a factory another party registered first
    // stays that party's.
    for (uint8_t code : kRegistrarUnregisterOrder)
        if (std::find(m_registered.begin(), m_registered.end(), code) != m_registered.end())
            unregisterCode(m_center, code);
    for (kxpx::CKXPCustomDataFactory *factory : m_factories)
        factory->Release();
}

bool KRTDataFactoryRegistrar::registerFactory(const KXPDataTypeCenter &center, IKXPDataFactory *factory)
{
    if (center.isNull() || center.exists(factory->supportDataType()))
        return false;
    center.Register(factory);
    return true;
}

void KRTDataFactoryRegistrar::unregisterCode(const KXPDataTypeCenter &center, uint8_t code)
{
    if (!center.isNull() && center.exists(code))
        center.unregister(code);
}

KRTFunctionRegistrar::KRTFunctionRegistrar(const KXPEngine &engine)
    : m_engine(engine), m_center(engine.functionCenter()), m_functions(krtCreateReportFunctions())
{
    for (IKXPCustomFunction *function : m_functions)
        m_center.Register(function);
}

KRTFunctionRegistrar::~KRTFunctionRegistrar()
{
    for (IKXPCustomFunction *function : m_functions)
        m_center.unregister(function);
    for (IKXPCustomFunction *function : m_functions)
        function->Release();
}

KXPEngine reportExprEngine()
{
    // Two threads that come first register once; a first call that fails leaves the flag open.
    std::call_once(g_krtFunctionsOnce, [] {
        const KXPEngine engine = ktbEngine().defaultKXPEngine();
        static const KRTFunctionRegistrar registrar(engine);
        g_krtFunctions = &registrar;
    });
    std::call_once(g_krtFactoriesOnce, [] {
        const KXPEngine engine = ktbEngine().defaultKXPEngine();
        // Made after the engine's own objects, so it is destroyed at exit before them and
        // takes its codes back from a live centre.
        static const KRTDataFactoryRegistrar registrar(engine);
        g_krtFactories = &registrar;
    });
    return g_krtFactories->engine();
}

const KRTDataFactoryRegistrar *krtDataFactoryRegistrar() { return g_krtFactories; }
const KRTFunctionRegistrar *krtFunctionRegistrar() { return g_krtFunctions; }
