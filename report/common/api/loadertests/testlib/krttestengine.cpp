// Engine libraries for the loader tests. The good one hands out a bare engine object and counts
// how often the library was loaded and how many references its engine holds; the others fail
// in one way each.
#include "ikrtengine.h"
#include <atomic>

namespace {

std::atomic<int> g_loads{0};
std::atomic<int> g_refs{0};

__attribute__((constructor)) void countLoad() { ++g_loads; }

class TestEngine final : public IKRTEngine {
public:
    HRESULT QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++g_refs; }
    ULONG Release() override { return --g_refs; }
    IKRTDataStore *createDataStore() override { return nullptr; }
    IKRTDesigner *createDesigner() override { return nullptr; }
    IKRTMetaData *createMetaData(KRTReportItemType) override { return nullptr; }
    IKRTPageBuilder *createPageBuilder() override { return nullptr; }
    IKRTPageContainer *createPageContainer() override { return nullptr; }
    IKRTPageExporter *createPageExporter() override { return nullptr; }
    IKRTParameters *createParameters() override { return nullptr; }
    IKRTPreview *createPreview(quintptr) override { return nullptr; }
    IKRTExprParser *createExprParser() override { return nullptr; }
    IKRTExprEditor *createExprEditor() override { return nullptr; }
    IKXPEngine *getKXPEngine() override { return nullptr; }
    IKRTVectorDrawHandlerFactory *vectorDrawHandlerFactory() override { return nullptr; }
    void setVectorDrawHandlerFactory(IKRTVectorDrawHandlerFactory *) override {}
};

TestEngine g_engine;

} // namespace

#define KRT_TEST_EXPORT extern "C" __attribute__((visibility("default")))

KRT_TEST_EXPORT int krtTestLoads() { return g_loads; }
KRT_TEST_EXPORT int krtTestRefs() { return g_refs; }

#if defined(KRT_TEST_ENGINE_GOOD)
KRT_TEST_EXPORT int32_t _GetKRTEngine(IKRTEngine **out)
{
    g_engine.AddRef();
    *out = &g_engine;
    return 0;
}
#elif defined(KRT_TEST_ENGINE_FAILS)
KRT_TEST_EXPORT int32_t _GetKRTEngine(IKRTEngine **out)
{
    *out = nullptr;
    return static_cast<int32_t>(0x80004005u); // the general failure code
}
#endif
