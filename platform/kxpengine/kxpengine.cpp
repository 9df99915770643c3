/*
 * Keeps the one engine reference of a KXPEngine through copying, moving and destruction, and wraps
 * what the engine hands out with adopt, which takes over the reference that comes with it.
 */
#include "kxpengine.h"
#include "kxpengineinterfaces.h"
#include <utility>

KXPEngine::KXPEngine(IKXPEngine *engine) : m_engine(engine)
{
    if (m_engine)
        m_engine->AddRef();
}

KXPEngine::KXPEngine(const KXPEngine &other) : KXPEngine(other.m_engine) {}

KXPEngine::KXPEngine(KXPEngine &&other) noexcept : m_engine(std::exchange(other.m_engine, nullptr)) {}

KXPEngine &KXPEngine::operator=(const KXPEngine &other)
{
    // The old engine leaves with this temporary, and assigning a handle to itself changes nothing.
    KXPEngine copy(other);
    std::swap(m_engine, copy.m_engine);
    return *this;
}

KXPEngine &KXPEngine::operator=(KXPEngine &&other) noexcept
{
    // The old engine is released when other goes away, not here.
    std::swap(m_engine, other.m_engine);
    return *this;
}

KXPEngine::~KXPEngine()
{
    if (m_engine)
        m_engine->Release();
}

KXPFunctionCenter KXPEngine::functionCenter() const
{
    return m_engine ? KXPFunctionCenter::adopt(m_engine->functionCenter()) : KXPFunctionCenter();
}

KXPDataTypeCenter KXPEngine::dataTypeCenter() const
{
    return m_engine ? KXPDataTypeCenter::adopt(m_engine->dataTypeCenter()) : KXPDataTypeCenter();
}

KXPParser KXPEngine::createParser() const { return m_engine ? KXPParser::adopt(m_engine->createParser()) : KXPParser(); }

bool CVarChars::contains(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}
