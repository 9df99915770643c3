// The engine object: the export's singleton, its create operations and its registries.
#include "ktbenginesvr.h"
#include "ktbmacros.h"
#include "ktbrefresh.h"
#include "ktbviews.h"
#include "ki18n.h"
#include "ktbcommandcenter.h"
#include "ktbcommandfactories.h"
#include "ktbcommandinterfaces.h"
#include "ktbintvariantlists.h"
#include "ktbliststrings.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelenums.h"
#include "ktbpropertytable.h"
#include "ktbrecordlist.h"
#include "ktbrecordstreams.h"
#include "ktbmodelstreams.h"
#include "ktbexprfieldschema.h"
#include "ktbrecordparser.h"
#include "ktbschemalists.h"
#include "ktbsubmodelinfo.h"
#include "ktbtableclasses.h"
#include "ktbtabletext.h"
#include "ktbtemptable.h"
#include "ktblogicalopt.h"
#include "kxpengine.h"
#include <atomic>
#include <mutex>


namespace {

constexpr const char *EngineVersion = "2.5.12";
// Raised by create operations whose object classes this engine does not have yet.

constexpr int TableKindCount = 4;

// A word's position fixes its code, which is position plus one: "Not" is 1, "Or" is 3, "=" is 5
// and "Like" is 12. Inserting or reordering words changes what operatorCode answers for those
// after them.
const char *const kOperatorWords[] = {"Not", "And", "Or", "Xor", "=", "<>", ">", "<", ">=", "<=", "In", "Like"};

// Null until registerClasses has finished. The release store in ktbGetEngine pairs with the
// acquire loads, so a thread that sees the pointer also sees the filled registries.
std::atomic<CKTBEngineSvr *> g_engineSvr{nullptr};

// Handed to ktbSetCommandFactoryLookup as a plain function, so it finds the engine through the
// global and answers null while none is published.
IKTBCommandFactory *lookupCommandFactory(uint16_t type)
{
    CKTBEngineSvr *svr = g_engineSvr.load(std::memory_order_acquire);
    return svr ? svr->commandFactory(type) : nullptr;
}

} // namespace

CKTBEngineSvr *ktbEngineSvr() { return g_engineSvr.load(std::memory_order_acquire); }

int32_t ktbGetEngine(IKTBEngine **out)
{
    // Published only once complete, so a concurrent first caller never sees a half-built engine.
    static std::once_flag once;
    // If the body throws, the flag stays unset and the exception reaches the caller, so the next
    // call tries the whole creation again.
    std::call_once(once, [] {
        CKTBEngineSvr *svr = new CKTBEngineSvr;
        svr->AddRef(); // the singleton's own reference, kept for the life of the process
        try {
            svr->registerClasses();
        } catch (...) {
            svr->Release();
            throw;
        }
        g_engineSvr.store(svr, std::memory_order_release);
        ktbSetCommandFactoryLookup(lookupCommandFactory);
    });
    // A null out only makes sure that the engine exists, which is how ensureEngineSvr uses it; no
    // reference is added then.
    if (out) {
        CKTBEngineSvr *svr = ktbEngineSvr();
        svr->AddRef();
        *out = static_cast<IKTBEngine *>(svr);
    }
    return 0;
}

namespace {
// Must not be reached from code that registerClasses runs: the pointer is still null there, so the
// call would enter call_once again on the same flag and could deadlock. Registration during
// start-up goes through the member functions instead.
CKTBEngineSvr *ensureEngineSvr()
{
    if (CKTBEngineSvr *svr = ktbEngineSvr())
        return svr;
    ktbGetEngine(nullptr);
    return ktbEngineSvr();
}
} // namespace

void ktbRegisterCommandFactory(IKTBCommandFactory *factory) { ensureEngineSvr()->registerCommandFactory(factory); }

CKTBTableClass *ktbTableClass(int32_t kind) { return ensureEngineSvr()->tableClass(kind); }

CKTBEngineSvr::CKTBEngineSvr()
{
    registerModelDataTypes();
    registerModelFunctions();
    m_engine = ktbDefaultExpressionEngine();
    // This reference is held for as long as the engine object lives and is given back in the
    // destructor.
    m_engine->AddRef();
}

CKTBEngineSvr::~CKTBEngineSvr()
{
    // An engine whose registration failed was never published, so the comparison keeps its
    // destruction from touching the global pointer.
    if (g_engineSvr.load(std::memory_order_acquire) == this)
        g_engineSvr.store(nullptr, std::memory_order_release);
    kSafeRelease(m_engine);
    m_operatorWords.clear();
    {
        std::unique_lock<std::shared_mutex> lock(m_factoryLock);
        // The entries are bare pointers, some of them to the factories deleted just below, so they
        // go first and no lookup can return a deleted factory.
        m_commandFactories.clear();
    }
    // Deleted directly, not released, because neither list took a reference when the factories
    // were added.
    for (KInterfaceObject *factory : m_ownFactories)
        delete factory;
    m_ownFactories.clear();
    m_tableClasses.clear();
}

HRESULT CKTBEngineSvr::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBEngine) {
        AddRef();
        *out = static_cast<IKTBEngine *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// ---- registration ----------------------------------------------------------------------------

void CKTBEngineSvr::registerClasses()
{
    // The slot comes from each class's own tableKind, not from the order of these calls; two
    // classes answering the same kind would make the start-up raise.
    registerTableClass(new CKTBTableClass);
    registerTableClass(new CKTBPropTableClass);
    registerTableClass(new CKTBNestedTableClass);
    registerTableClass(new CKTBTempTableClass);
    installConditionOptimizer();
    installExprFieldSchemaKinds();
    ktbInstallFieldConstraintParser();
    ktbInstallImageStreams();
    ktbInstallTableTextServices();
    ktbInstallMacroServices();
    ktbInstallViewServices();
    ktbInstallRefreshServices();
    registerOwnCommandFactories();
    m_operatorWords.clear();
    // Codes start at 1 because operatorCode answers 0 for a word that is not in the table.
    int32_t code = 1;
    for (const char *word : kOperatorWords)
        m_operatorWords.insert(QString::fromLatin1(word), code++);
}

// Keeps two views of one object: the KInterfaceObject pointer for deletion and the
// IKTBCommandFactory pointer for lookups. The object enters m_ownFactories first, so the
// destructor still deletes it if its registration raises.
template <class F> void CKTBEngineSvr::addOwnFactory()
{
    F *factory = new F;
    m_ownFactories.push_back(static_cast<KInterfaceObject *>(factory));
    registerCommandFactory(static_cast<IKTBCommandFactory *>(factory));
}

// Each factory must report a different type. A duplicate raises out of registerClasses, and
// ktbGetEngine then drops the engine without publishing it.
void CKTBEngineSvr::registerOwnCommandFactories()
{
    addOwnFactory<CKTBModelToRuntimeCommandFactory>();
    addOwnFactory<CKTBModelClearCommandFactory>();
    addOwnFactory<CKTBAddDatabaseCommandCFactory>();
    addOwnFactory<CKTBRemoveDatabaseCommandCFactory>();
    addOwnFactory<CKTBMoveDatabaseCommandCFactory>();
    addOwnFactory<CKTBAddTableCommandFactory>();
    addOwnFactory<CKTBRemoveTableCommandFactory>();
    addOwnFactory<CKTBMoveTableCommandFactory>();
    addOwnFactory<CKTBUpdateFieldCommandFactory>();
    addOwnFactory<CKTBInsertRecordCommandFactory>();
    addOwnFactory<CKTBDeleteRecordCommandFactory>();
    addOwnFactory<CKTBMoveRecordCommandFactory>();
    addOwnFactory<CKTBTableSortCommandFactory>();
    addOwnFactory<CKTBCommandGroupFactory>();
}

int32_t CKTBEngineSvr::registerTableClass(CKTBTableClass *tableClass)
{
    if (!tableClass)
        return -1;
    // The first registration creates all four slots empty, so a null slot means a kind that is
    // still free, whatever order the classes arrive in.
    while (m_tableClasses.size() < size_t(TableKindCount))
        m_tableClasses.emplace_back();
    const int32_t kind = tableClass->tableKind();
    if (kind < 0 || kind >= TableKindCount)
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
    // Checked before the reset below, which would otherwise destroy a class whose bare pointer
    // tableClass may already have handed out.
    if (m_tableClasses[size_t(kind)])
        ktbErrorFmt(getKTBi18nStr(KTBMsg::TableClassExists), QString::number(kind), KTBCode::TableClassExists);
    m_tableClasses[size_t(kind)].reset(tableClass);
    return kind;
}

CKTBTableClass *CKTBEngineSvr::tableClass(int32_t kind) const
{
    if (kind < 0 || kind >= TableKindCount)
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
    // Before any registration the vector is empty, so a valid kind such as 2 must answer null here
    // instead of indexing past the end.
    return size_t(kind) < m_tableClasses.size() ? m_tableClasses[size_t(kind)].get() : nullptr;
}

void CKTBEngineSvr::registerCommandFactory(IKTBCommandFactory *factory)
{
    if (!factory)
        return;
    // Read outside the lock: a client's factory may look the registry up while answering.
    const uint16_t type = uint16_t(factory->commandID());
    // One exclusive lock covers both the search and the append; with separate locks two threads
    // could each find the type free and add it twice.
    std::unique_lock<std::shared_mutex> lock(m_factoryLock);
    for (const FactoryEntry &entry : m_commandFactories) {
        if (entry.type == type) {
            // The lock is given up before the message is built and raised. The raise leaves the
            // function, so the loop does not go on unlocked.
            lock.unlock();
            ktbErrorFmtInt(getKTBi18nStr(KTBMsg::CommandRegistered), type, KTBCode::CommandRegistered);
        }
    }
    m_commandFactories.push_back({type, factory});
}

IKTBCommandFactory *CKTBEngineSvr::commandFactory(uint16_t type) const
{
    // Shared, so lookups can run side by side. The lock ends on return and the pointer carries no
    // reference, so a registered factory has to outlive its use by callers.
    std::shared_lock<std::shared_mutex> lock(m_factoryLock);
    for (const FactoryEntry &entry : m_commandFactories)
        if (entry.type == type)
            return entry.factory;
    return nullptr;
}

int CKTBEngineSvr::commandFactoryCount() const
{
    std::shared_lock<std::shared_mutex> lock(m_factoryLock);
    return int(m_commandFactories.size());
}

int32_t CKTBEngineSvr::operatorCode(const QString &word) const { return m_operatorWords.value(word, 0); }

// ---- create operations -----------------------------------------------------------------------

IKXPEngine *CKTBEngineSvr::resolveEngine(IKXPEngine *engine) const
{
    CKXPEngine *own = engine ? dynamic_cast<CKXPEngine *>(engine) : nullptr;
    return own ? static_cast<IKXPEngine *>(own) : m_engine;
}

IKTBModel *CKTBEngineSvr::createModel(bool recordCommands, IKXPEngine *engine)
{
    // The leading :: selects the free function; without it the name would resolve to this member.
    // Unlike the other create operations, no reference is added here.
    CKTBModel *model = ::createModel(recordCommands, resolveEngine(engine));
    return model->modelIntf();
}

IKTBTable *CKTBEngineSvr::createTempTable(QString name, IKTBModel *model, IKXPEngine *engine)
{
    CKTBModel *owner = ktbModelFromInterface(model);
    // When an owning model is found, its engine is used and the engine argument is ignored; the
    // argument counts only for a table without a model.
    CKTBTempTable *table = newTempTable(owner, owner ? owner->engineObj() : resolveEngine(engine));
    // Taken before the name is set, so that a refused name can be undone with Release. On success
    // this same reference passes to the caller.
    table->AddRef();
    try {
        table->schema()->setName(name);
    } catch (...) {
        table->Release();
        throw;
    }
    return static_cast<IKTBTable *>(table);
}

IKXPEngine *CKTBEngineSvr::createKXPEngine()
{
    CKXPEngine *engine = new CKXPEngine;
    engine->AddRef();
    return static_cast<IKXPEngine *>(engine);
}

IKXPEngine *CKTBEngineSvr::defaultKXPEngine()
{
    // This reference is the caller's to release, separate from the one the constructor took.
    m_engine->AddRef();
    return m_engine;
}

QString CKTBEngineSvr::version() { return QString::fromLatin1(EngineVersion); }

// Like the list operations below, returns a new object on each call with one reference that the
// caller must release.
IKTBRecordList *CKTBEngineSvr::createRecordList()
{
    CKTBRecordList *list = new CKTBRecordList;
    list->AddRef();
    return static_cast<IKTBRecordList *>(list);
}

IKTBTableSchemaList *CKTBEngineSvr::createTableSchemaList()
{
    CKTBTableSchemaList *list = new CKTBTableSchemaList;
    list->AddRef();
    return static_cast<IKTBTableSchemaList *>(list);
}

IKTBIntegerList *CKTBEngineSvr::createIntegerList()
{
    CKTBIntegerList *list = new CKTBIntegerList;
    list->AddRef();
    return static_cast<IKTBIntegerList *>(list);
}

IKTBStringList *CKTBEngineSvr::createStringList()
{
    CKTBStringList *list = new CKTBStringList;
    list->AddRef();
    return static_cast<IKTBStringList *>(list);
}

IKTBSubModelInfo *CKTBEngineSvr::createSubModelInfo()
{
    // Built on the shared expression engine, as this operation has no parameter for another one.
    CKTBSubModelInfo *info = new CKTBSubModelInfo(m_engine);
    info->AddRef();
    return static_cast<IKTBSubModelInfo *>(info);
}
