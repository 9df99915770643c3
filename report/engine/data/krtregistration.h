#pragma once
// The process's expression engine as the report uses it: on its first use the report value
// types are registered with the engine's data-type centre, once per process.
#include "kxpengine/kxpbases.h"
#include "kxpengine/kxpengine.h"
#include <vector>

// The shared expression engine of the data-model engine. The first call registers the report
// types; a failing first call (no engine) raises, and a later call tries again.
KXPEngine reportExprEngine();

class KRTDataFactoryRegistrar {
public:
    explicit KRTDataFactoryRegistrar(const KXPEngine &engine);
    ~KRTDataFactoryRegistrar();
    KRTDataFactoryRegistrar(const KRTDataFactoryRegistrar &) = delete;
    KRTDataFactoryRegistrar &operator=(const KRTDataFactoryRegistrar &) = delete;

    // A code that is known already keeps its factory.
    static bool registerFactory(const KXPDataTypeCenter &center, IKXPDataFactory *factory);
    static void unregisterCode(const KXPDataTypeCenter &center, uint8_t code);

    const KXPEngine &engine() const { return m_engine; }
    // The codes this registrar registered, in registration order.
    const std::vector<uint8_t> &registeredCodes() const { return m_registered; }

private:
    // Held to the end, so the centre is alive when the codes are taken back.
    KXPEngine m_engine;
    KXPDataTypeCenter m_center;
    std::vector<kxpx::CKXPCustomDataFactory *> m_factories;
    std::vector<uint8_t> m_registered;
};

class KRTFunctionRegistrar {
public:
    explicit KRTFunctionRegistrar(const KXPEngine &engine);
    ~KRTFunctionRegistrar();
    KRTFunctionRegistrar(const KRTFunctionRegistrar &) = delete;
    KRTFunctionRegistrar &operator=(const KRTFunctionRegistrar &) = delete;

    const std::vector<IKXPCustomFunction *> &functions() const { return m_functions; }

private:
    KXPEngine m_engine;
    KXPFunctionCenter m_center;
    std::vector<IKXPCustomFunction *> m_functions;
};

// The registrars of the process, or null before the first reportExprEngine.
const KRTDataFactoryRegistrar *krtDataFactoryRegistrar();
const KRTFunctionRegistrar *krtFunctionRegistrar();
