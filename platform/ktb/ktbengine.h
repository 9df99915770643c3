#pragma once
// The engine entry of the wrapper: the engine library is loaded once per process at run time
// from the program's folder, and its engine taken from the export _GetKTBEngine.
#include "ktbexport.h"
#include "ktbhandles.h"
#include "kxpengine/kxpengine.h"
#include <QString>

struct IKTBEngine;

class KTB_EXPORT KTBEngine {
public:
    KTBEngine() = default;
    // Adds a reference of its own; the caller keeps its reference.
    explicit KTBEngine(IKTBEngine *engine);
    KTBEngine(const KTBEngine &other);
    KTBEngine(KTBEngine &&other) noexcept;
    KTBEngine &operator=(const KTBEngine &other);
    KTBEngine &operator=(KTBEngine &&other) noexcept;
    ~KTBEngine();
    bool isNull() const { return m_engine == nullptr; }
    bool isValid() const { return m_engine != nullptr; }
    explicit operator bool() const { return m_engine != nullptr; }
    IKTBEngine *intf() const { return m_engine; }

    // A new empty model. recordCommands keeps undo commands; a null expression
    // engine means the engine's shared one.
    KTBModel createModel(bool recordCommands, const KXPEngine &expressionEngine = KXPEngine()) const;
    // The shared expression engine.
    KXPEngine defaultKXPEngine() const;
    // A new temporary table in the model (a null expression engine means the shared one). It
    // starts designing: add fields, then setMode(mLoading) for records and mOperating to use it.
    KTBTable createTempTable(const QString &name, const KTBModel &model, const KXPEngine &expressionEngine) const;
    QString version() const;

private:
    IKTBEngine *m_engine = nullptr;
};

// The process's engine. An empty path means "libKTBEngine.so" in the program's folder; a given
// path is taken as it is (absolute, or relative to the program's folder). The first successful
// load serves every later call, whatever path they pass. A missing library or export raises
// KTBException naming the path and the reason, and a later call tries again.
KTB_EXPORT KTBEngine ktbEngine(const QString &path = QString());
