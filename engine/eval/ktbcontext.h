#pragma once
// The evaluation context of a model: its run-time companion for everything derived rather than
// stored. It owns the command centre, the run-time macro and evaluator containers and the lists
// and counters that turn many single changes into one recalculation: update nesting with its
// pending providers, the lock-observer stack, the deferred field-constraint checks and the
// modify rules whose run must wait.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbtempproviders.h"
#include <QRecursiveMutex>
#include <QSet>
#include <vector>

class CKTBModel;
class CKTBTable;
class CKTBRecord;
class CKTBField;
class CKTBContext;
class CKTBCommandCenter;
class CKTBSchemaRefGraph;
class CKTBDeleteSchemaRefGraphVerticeHandler;
class CKTBRefInfo;
class CKTBVariableRegister;
class CKTBMacroContainer;
class CKTBEvaluatorContainer;
class CKTBConditionMacroContainer;
struct IKTBProvider;
struct IKTBCommand;

// {A22D0C21-C74A-B444-5F7E-1873E3ED7EFE}
constexpr GUID IID_IKTBModelModeSwitchOptimize = {0xA22D0C21, 0xC74A, 0xB444, {0x5F, 0x7E, 0x18, 0x73, 0xE3, 0xED, 0x7E, 0xFE}};

struct IKTBModelModeSwitchOptimize : IUnknown {
    virtual bool skipFieldRefresh() = 0;
    virtual void setSkipFieldRefresh(bool value) = 0;
    virtual bool suspendDeferredRules() = 0;
    virtual void setSuspendDeferredRules(bool value) = 0;

protected:
    ~IKTBModelModeSwitchOptimize() = default;
};

typedef KInterfaceObjectList<IKTBProvider *> CKTBProviderList;
typedef KInterfaceObjectList<CKTBTable *> CKTBTableObjectList;
typedef KInterfaceObjectList<CKTBField *> CKTBFieldObjectList;

// Services of the layers around the context that it drives. Each entry stays null until its
// layer installs it; without it the context does the part that exists.
struct KTBContextServices {
    // Replaces the context's own refresh of the pending providers (tests watch the brackets).
    void (*refreshPendingProviders)(CKTBContext *context) = nullptr;
    // Replaces the refresh of a deferred record or table modify rule (the rule's own refresh
    // when it still has its record or table).
    void (*refreshModifyRule)(IKTBProvider *rule) = nullptr;
    // Locks and unlocks the view observers of a table (creating its observer list on lock).
    void (*lockViewObservers)(CKTBTable *table) = nullptr;
    void (*unlockViewObservers)(CKTBTable *table) = nullptr;
};
void ktbSetContextServices(const KTBContextServices &services);
const KTBContextServices &ktbContextServices();
// The view layer's lock brackets of a table's observers; an entry of the services above takes
// their place while it is set.
void ktbSetViewLockServices(void (*lock)(CKTBTable *table), void (*unlock)(CKTBTable *table));

// A condition macro's match result for a record, taken before a value changes.
struct CKTBConditionSnapshot {
    IKTBProvider *macro; // one reference held
    CKTBRecord *record;  // not counted
    bool matched;
};

class CKTBLockObserverStack {
public:
    CKTBLockObserverStack();
    ~CKTBLockObserverStack();
    // Clears every mark and unlocks each stacked table once, in stacking order.
    void release();
    bool contains(CKTBTable *table) const { return marks.contains(table); }

    CKTBTableObjectList tables;
    // The lock-stack mark of each stacked table.
    QSet<CKTBTable *> marks;
    CKTBTable *lastTable = nullptr;
    int count = 0;
};

class CKTBContext : public KInterfaceObject, public IKTBModelModeSwitchOptimize {
public:
    CKTBContext(CKTBModel *model, bool recordingEnabled);
    ~CKTBContext() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBModelModeSwitchOptimize
    bool skipFieldRefresh() override { return m_skipFieldRefresh; }
    void setSkipFieldRefresh(bool value) override { m_skipFieldRefresh = value; }
    bool suspendDeferredRules() override { return m_suspendDeferredRules; }
    void setSuspendDeferredRules(bool value) override { m_suspendDeferredRules = value; }

    CKTBModel *model() const { return m_model; }

    // Update nesting; every level is one nested command transaction.
    void beginUpdate();
    void endUpdate();
    void cancelUpdate();
    bool isUpdating() const { return m_updateCount > 0; }
    int updateCount() const { return m_updateCount; }
    int clearUpdate();
    void restoreUpdate(int count);
    bool isClearingUpdate() const { return m_clearUpdateCount > 0; }
    void runDeferredRules();
    void refreshPendingProviders();

    // Lock-observer mode.
    void beginLockObserver() { ++m_lockObserverStack->count; }
    void endLockObserver();
    bool isLockObserving() const { return m_lockObserverStack->count > 0; }
    void addLockObserverTable(CKTBTable *table);
    CKTBLockObserverStack *lockObserverStack() const { return m_lockObserverStack; }

    // Field constraints.
    void beginIgnoreFieldConstraint() { ++m_ignoreConstraintCount; }
    void endIgnoreFieldConstraint();
    void cancelIgnoreFieldConstraint();
    bool isIgnoringFieldConstraint() const { return m_ignoreConstraintCount > 0; }
    int ignoreConstraintCount() const { return m_ignoreConstraintCount; }
    void addDeferredConstraintField(CKTBField *field);
    CKTBFieldObjectList &deferredConstraintFields() { return *m_deferredConstraintFields; }

    // Expression building and evaluation.
    bool isRecalcDisabled() const;
    bool isBuildingParser() const;
    bool isBuildingParsers() const { return isBuildingParser(); }
    void waitForBuildParser();

    // Bulk operations.
    void packRefGraphs();
    void clearContainers();
    void reset();

    // Dependency of a bound provider on a field or macro, recorded in the three graphs.
    void registerProviderDependency(IKTBProvider *dependant, IKTBProvider *source, CKTBRefInfo *ref, bool watch);

    // A new empty command of the ID for the model, carrying no reference yet.
    IKTBCommand *newCommand(int commandID);

    // Condition-macro match snapshots of the field-change code.
    void addConditionSnapshot(IKTBProvider *macro, CKTBRecord *record, bool matched);
    const std::vector<CKTBConditionSnapshot> &conditionSnapshots() const { return m_conditionSnapshots; }
    void clearConditionSnapshots();

    // Members read directly by their users.
    CKTBCommandCenter *commandCenter() const { return m_commandCenter; }
    CKTBSchemaRefGraph *mainRefGraph = nullptr;
    CKTBSchemaRefGraph *conditionRefGraph = nullptr;
    CKTBSchemaRefGraph *branchRefGraph = nullptr;
    CKTBDeleteSchemaRefGraphVerticeHandler *deleteHandler = nullptr;
    CKTBVariableRegister *variableRegister = nullptr;
    CKTBConditionMacroContainer *conditionMacros() const { return m_conditionMacros; }
    CKTBMacroContainer *customMacros() const { return m_customMacros; }
    CKTBMacroContainer *keyValueMacros() const { return m_keyValueMacros; }
    CKTBMacroContainer *rowRefMacros() const { return m_rowRefMacros; }
    CKTBEvaluatorContainer *evaluators() const { return m_evaluators; }
    CKTBTempProviderList *tempProviders() const { return m_tempProviders; }
    CKTBTempProviderList &evaluationScope() { return *m_tempProviders; }
    CKTBProviderList &pendingProviders() { return *m_pendingProviders; }
    CKTBProviderList &deferredRules() { return *m_deferredRules; }
    // Providers a failed refresh computed and could not put back: computed again once the
    // cancelled level is rolled back.
    CKTBProviderList &staleProviders() { return *m_staleProviders; }
    bool switchingMode() const { return m_switchingMode; }
    // Held around each evaluation while a refresh runs on two threads: compiled expressions are
    // shared by the records of a schema and keep their intermediate values in their nodes.
    QRecursiveMutex &evaluationMutex() { return m_evaluationMutex; }
    // The number of providers in the order of the refresh running now.
    int refreshOrderCount = 0;
    void setSwitchingMode(bool value) { m_switchingMode = value; }
    // Set by the model's loads for their duration.
    bool loading() const { return m_loading; }
    void setLoading(bool value) { m_loading = value; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void destroyMembers();
    void checkDeferredField(CKTBField *field);
    void refreshStaleProviders();

    CKTBModel *m_model;
    CKTBCommandCenter *m_commandCenter = nullptr;
    std::vector<CKTBConditionSnapshot> m_conditionSnapshots;
    bool m_suspendDeferredRules = false;
    bool m_skipFieldRefresh = false;
    bool m_switchingMode = false;
    bool m_loading = false;
    int m_updateCount = 0;
    int m_clearUpdateCount = 0;
    int m_ignoreConstraintCount = 0;
    CKTBProviderList *m_deferredRules = nullptr;
    CKTBProviderList *m_staleProviders = nullptr;
    QRecursiveMutex m_evaluationMutex;
    // The outermost refresh failed and its level is still open.
    bool m_refreshFailed = false;
    // A rollback after a failed refresh: the levels it closes refresh nothing.
    bool m_droppingRefresh = false;
    CKTBLockObserverStack *m_lockObserverStack = nullptr;
    CKTBFieldObjectList *m_deferredConstraintFields = nullptr;
    CKTBConditionMacroContainer *m_conditionMacros = nullptr;
    CKTBMacroContainer *m_customMacros = nullptr;
    CKTBMacroContainer *m_keyValueMacros = nullptr;
    CKTBMacroContainer *m_rowRefMacros = nullptr;
    CKTBEvaluatorContainer *m_evaluators = nullptr;
    CKTBTempProviderList *m_tempProviders = nullptr;
    CKTBProviderList *m_pendingProviders = nullptr;
};
