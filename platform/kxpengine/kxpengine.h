#pragma once
// The expression-engine handle of the wrapper libraries: null, or one counted reference on an
// engine's IKXPEngine. Copies share the engine; the last copy releases it. Copies may be made
// and dropped on any thread.
#define KXP_EXPORT __attribute__((visibility("default")))

#include <QChar>

struct IKXPEngine;
class KXPParser;
class KXPFunctionCenter;
class KXPDataTypeCenter;

class KXP_EXPORT KXPEngine {
public:
    KXPEngine() = default;
    // Adds a reference of its own; the caller keeps its reference.
    explicit KXPEngine(IKXPEngine *engine);
    KXPEngine(const KXPEngine &other);
    KXPEngine(KXPEngine &&other) noexcept;
    KXPEngine &operator=(const KXPEngine &other);
    KXPEngine &operator=(KXPEngine &&other) noexcept;
    ~KXPEngine();

    bool isNull() const { return m_engine == nullptr; }
    explicit operator bool() const { return m_engine != nullptr; }
    // The interface, no reference added; null for a null handle.
    IKXPEngine *intf() const { return m_engine; }

    // The engine's centres and a new parser of it; null handles for a null engine.
    KXPFunctionCenter functionCenter() const;
    KXPDataTypeCenter dataTypeCenter() const;
    KXPParser createParser() const;

    bool operator==(const KXPEngine &other) const { return m_engine == other.m_engine; }
    bool operator!=(const KXPEngine &other) const { return m_engine != other.m_engine; }

private:
    IKXPEngine *m_engine = nullptr;
};

// The characters of variable names in expressions: ASCII letters, digits and "_".
struct KXP_EXPORT CVarChars {
    static bool contains(QChar c);
};

#include "kxpwrappers.h"
