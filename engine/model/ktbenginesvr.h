#pragma once
// The process-wide engine object behind the library's export: creates models, temporary tables,
// expression engines and small list objects, and keeps the registries of table classes and
// command factories and the operator-word table.
#include "kinterfaceobject.h"
#include "ktbengineinterfaces.h"
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

struct IKTBCommandFactory;
class CKTBTableClass;

class CKTBEngineSvr : public KInterfaceObject, public IKTBEngine {
public:
    // Registers the model data types and functions and takes a reference to the shared
    // expression engine; the registries stay empty until registerClasses.
    CKTBEngineSvr();
    ~CKTBEngineSvr() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBEngine
    IKTBModel *createModel(bool recordCommands, IKXPEngine *engine) override;
    IKTBTable *createTempTable(QString name, IKTBModel *model, IKXPEngine *engine) override;
    IKXPEngine *createKXPEngine() override;
    IKXPEngine *defaultKXPEngine() override;
    QString version() override;
    IKTBRecordList *createRecordList() override;
    IKTBTableSchemaList *createTableSchemaList() override;
    IUnknown *reservedFactory() override { return nullptr; }
    IKTBIntegerList *createIntegerList() override;
    IKTBStringList *createStringList() override;
    IKTBSubModelInfo *createSubModelInfo() override;

    // The table classes, the engine's own command factories and the operator words; run once,
    // right after construction.
    void registerClasses();

    // Stores the class (taking ownership) at the index of its kind and returns the kind; a
    // kind outside 0 to 3 or one already registered raises (the caller keeps the class).
    int32_t registerTableClass(CKTBTableClass *tableClass);
    // The class of the kind, null when none is registered; a kind outside 0 to 3 raises.
    CKTBTableClass *tableClass(int32_t kind) const;

    // Appends without taking a reference; a type already registered raises 12002.
    void registerCommandFactory(IKTBCommandFactory *factory);
    // The first registered factory of the type, or null.
    IKTBCommandFactory *commandFactory(uint16_t type) const;
    int commandFactoryCount() const;

    // The code of an operator word (case-sensitive), 0 when it is none.
    int32_t operatorCode(const QString &word) const;
    int32_t logicalOperatorKind(const QString &word) const { return operatorCode(word); }

    // The shared expression engine, without a reference added.
    IKXPEngine *sharedEngine() const { return m_engine; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // The engine of the caller when it is one of ours, else the shared one; no reference added.
    IKXPEngine *resolveEngine(IKXPEngine *engine) const;
    void registerOwnCommandFactories();
    template <class F> void addOwnFactory();

    std::vector<std::unique_ptr<CKTBTableClass>> m_tableClasses;
    // Registration order; each factory's type is read once, when it is registered.
    struct FactoryEntry {
        uint16_t type;
        IKTBCommandFactory *factory;
    };
    std::vector<FactoryEntry> m_commandFactories;
    std::vector<KInterfaceObject *> m_ownFactories;
    QHash<QString, int32_t> m_operatorWords;
    IKXPEngine *m_engine = nullptr;
    mutable std::shared_mutex m_factoryLock;
};

// The engine object behind the singleton; null before the first call of the export.
CKTBEngineSvr *ktbEngineSvr();
// The body of the export: creates the singleton on first use (safe for concurrent first
// callers), stores it with one new reference and answers 0.
int32_t ktbGetEngine(IKTBEngine **out);
// The engine's registries for the rest of the engine (a model's client factories, tables made by
// kind); both create the engine object when it does not exist yet.
void ktbRegisterCommandFactory(IKTBCommandFactory *factory);
CKTBTableClass *ktbTableClass(int32_t kind);
