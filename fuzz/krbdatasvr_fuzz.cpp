// Reads the fuzzer's bytes as the rebar data service's data file, loaded from the library as a
// client loads it. An opened file gives packets whose rows have one value per field.
#include "ikrbdatasvr.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The library is opened and its entry looked up once, then kept for the whole run. The caller owns
// one reference to the returned service and has to release it.
IKRBBarInfoDataSvr *newService()
{
    static void *library = dlopen(KRB_DATASVR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    static auto getClassObject = library ? reinterpret_cast<TDllGetClassObject>(dlsym(library, "DllGetClassObject")) : nullptr;
    if (!getClassObject)
        abort();
    IClassFactory *factory = nullptr;
    IKRBBarInfoDataSvr *service = nullptr;
    if (getClassObject(krbdatasvr::CLSID_BarInfoDataSvr, IID_IClassFactory, reinterpret_cast<void **>(&factory)) != S_OK)
        abort();
    // The result code is not read; a null service tells of the failure, after the factory has been
    // released either way.
    factory->CreateInstance(nullptr, krbdatasvr::IID_IKRBBarInfoDataSvr, reinterpret_cast<void **>(&service));
    factory->Release();
    if (!service)
        abort();
    return service;
}

// A packet without rows passes. A row that is no list counts as zero values, so it aborts unless
// the packet has no fields either.
void checkPacket(const QVariant &packet)
{
    const QVariantMap map = packet.toMap();
    const int fields = map.value(QStringLiteral("fields")).toStringList().size();
    for (const QVariant &row : map.value(QStringLiteral("rows")).toList())
        if (row.toList().size() != fields)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    {
        // The inner block closes the file, so its bytes are on disk before the service opens it.
        // WriteOnly truncates, so a short input keeps no tail of a longer one.
        QFile file(dir.filePath(QStringLiteral("BarInfo.json")));
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    IKRBBarInfoDataSvr *service = newService();
    // No file of this name is written here; the input lies beside it as BarInfo.json.
    const QString database = dir.filePath(QStringLiteral("BarInfo.mdb"));
    if (service->OpenDatabase(reinterpret_cast<const char16_t *>(database.utf16())) == S_OK) {
        QVariant grades, diameters;
        if (service->GetDiamGradeData(&grades) != S_OK || service->GetDiameterData(&diameters) != S_OK)
            abort();
        checkPacket(grades);
        checkPacket(diameters);
    }
    service->Release();
    return 0;
}
