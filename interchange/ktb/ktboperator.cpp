#include "ktboperator.h"
#include "ktbengineutils.h"
#include <memory>
#include <mutex>

namespace {
std::mutex g_lock;
// Freed when the library leaves the process.
struct Holder {
    std::unique_ptr<TKTBOperator> instance;
    ~Holder() { instance.reset(); }
} g_holder;
// The binary model stream, second layout: what the engine itself loads fastest.
constexpr int32_t kSaveFormatBinary = 7;

KIntfPtr<IKTBModelPersistent> persistenceOf(IKTBModel *model)
{
    KIntfPtr<IKTBModelPersistent> p = queryIntf<IKTBModelPersistent>(model, IID_IKTBModelPersistent);
    if (!p)
        throw EKTBEngine(QStringLiteral("The engine's model offers no file persistence"));
    return p;
}
} // namespace

TKTBOperator::~TKTBOperator()
{
    try {
        UnloadKTBEngine();
    } catch (...) {
        // The default engine was never loaded, or its file is gone: nothing to drop.
    }
}

KTBModelPtr TKTBOperator::OpenModel(const QString &fileName, bool flag)
{
    KTBEnginePtr engine = adoptIntf(LoadKTBEngine());
    KTBModelPtr model = adoptIntf(engine->createModel(false, nullptr));
    if (!model)
        throw EKTBEngine(QStringLiteral("The engine created no model"));
    persistenceOf(model.get())->loadFromFile(fileName, flag, 0);
    return model;
}

void TKTBOperator::SaveModel(IKTBModel *model, const QString &fileName)
{
    KTBEnginePtr engine = adoptIntf(LoadKTBEngine());
    persistenceOf(model)->saveAs(fileName, kSaveFormatBinary);
}

TKTBOperator *KTBOperator()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_holder.instance)
        g_holder.instance.reset(new TKTBOperator);
    return g_holder.instance.get();
}

void FreeKTBOperator()
{
    std::unique_ptr<TKTBOperator> gone;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        gone = std::move(g_holder.instance);
    }
}
