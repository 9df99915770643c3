// Engine libraries for the loader's tests: an engine that answers nothing but its version, and
// a library without the export.
#include "ktbengineinterfaces.h"
#include <atomic>

#ifndef KTB_TEST_ENGINE_NO_EXPORT
namespace {
class TestEngine final : public IKTBEngine {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IKTBEngine) {
            *out = static_cast<IKTBEngine *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++m_refs); }
    ULONG Release() override { return ULONG(--m_refs); }
    IKTBModel *createModel(bool, IKXPEngine *) override { return nullptr; }
    IKTBTable *createTempTable(QString, IKTBModel *, IKXPEngine *) override { return nullptr; }
    IKXPEngine *createKXPEngine() override { return nullptr; }
    IKXPEngine *defaultKXPEngine() override { return nullptr; }
    QString version() override { return QStringLiteral(KTB_TEST_ENGINE_VERSION); }
    IKTBRecordList *createRecordList() override { return nullptr; }
    IKTBTableSchemaList *createTableSchemaList() override { return nullptr; }
    IUnknown *reservedFactory() override { return nullptr; }
    IKTBIntegerList *createIntegerList() override { return nullptr; }
    IKTBStringList *createStringList() override { return nullptr; }
    IKTBSubModelInfo *createSubModelInfo() override { return nullptr; }

private:
    std::atomic<int> m_refs{1};
};
TestEngine g_engine;
} // namespace

extern "C" __attribute__((visibility("default"))) int32_t _GetKTBEngine(IKTBEngine **engine)
{
    g_engine.AddRef();
    *engine = &g_engine;
    return 0;
}

// How many references the loader holds, for the tests.
extern "C" __attribute__((visibility("default"))) int32_t TestEngineReferences()
{
    IKTBEngine *e = &g_engine;
    e->AddRef();
    return int32_t(e->Release()) - 1;
}
#else
extern "C" __attribute__((visibility("default"))) int32_t SomethingElse() { return 0; }
#endif
