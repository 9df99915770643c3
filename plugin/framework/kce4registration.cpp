#include "framework/kce4registration.h"

#include "framework/kxpcustomfunction.h"
#include "ktbengineutils.h"
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "vasto/vastointfhash.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace kce4 {

namespace {

TStrKeyIntfListHash *g_registered = nullptr;

TIntf<IKXPFunctionCenter> CenterOf(IKXPEngine *engine)
{
    return TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
}

// The one IUnknown of a function object that the table stores and compares.
IUnknown *Identity(TKXPFunctionBase *function)
{
    return static_cast<IKXPFunction *>(function);
}

} // namespace

QByteArray EngineKey(IKXPEngine *engine)
{
    return QByteArray::number(quint64(quintptr(engine)));
}

TStrKeyIntfListHash *RegisteredFunctions()
{
    return g_registered;
}

void RegisterFunctions(IKXPEngine *engine, KCE4Build build)
{
    if (!g_registered)
        g_registered = new TStrKeyIntfListHash(257);
    const QByteArray key = EngineKey(engine);
    for (const TKCE4FunctionRow *row : KCE4FunctionRows(build)) {
        if (row->OnlyWhenAbsent && CenterOf(engine)->exists(QString::fromLatin1(row->Name)))
            continue;
        TKXPFunctionBase *function = row->Create(CenterOf(engine).get());
        // The table's reference comes first: should the host refuse the function, it stays
        // listed and is released by UnRegister like the others.
        g_registered->AddIntf(key, Identity(function));
        CenterOf(engine)->Register(static_cast<IKXPFunction *>(function));
    }
}

void UnRegisterFunctions(IKXPEngine *engine)
{
    if (!g_registered)
        return;
    const QByteArray key = EngineKey(engine);
    TIntf<IInterfaceList> list = TIntf<IInterfaceList>::Adopt(g_registered->GetIntfList(key));
    if (!list)
        return;
    for (int i = list->Count() - 1; i >= 0; --i) {
        TIntf<IUnknown> item = TIntf<IUnknown>::Adopt(list->Get(i));
        void *function = nullptr;
        if (item && item->QueryInterface(IID_IKXPFunction, &function) == S_OK) {
            TIntf<IKXPFunction> held = TIntf<IKXPFunction>::Adopt(static_cast<IKXPFunction *>(function));
            CenterOf(engine)->unregister(held.get());
        }
        g_registered->RemoveIntf(key, item.get());
    }
    if (g_registered->Count() == 0) {
        delete g_registered;
        g_registered = nullptr;
        // The host unloads the plug-in next: the scratch-model engine goes with it.
        ReleaseProcessEngine();
    }
}

void InitEnginePath(const QString &path)
{
    // Only an absolute path to a file is kept: a relative one would be taken from whatever the
    // current folder happens to be when the engine is first loaded.
    const QString stored = path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
    if (!stored.isEmpty())
        qputenv("KTBEngine", QFile::encodeName(stored));
    SetKTBEnginePresetPath(stored);
    qInfo().noquote() << "KCE4.CustomFunctions: engine library path" << (stored.isEmpty() ? QStringLiteral("(cleared)") : stored);
}

void ReportBoundaryError(const char *exportName, const QString &message)
{
    qWarning().noquote() << QStringLiteral("KCE4.CustomFunctions %1: %2").arg(QLatin1String(exportName), message);
}

} // namespace kce4
