// A repair-service library for the table-macro tool's tests. Variants:
//   KQS_PROVIDER_FULL       the class object and the service: a file starting "DAMAGED:" needs
//                           repair, and the repair drops that prefix
//   KQS_PROVIDER_NOENTRY    no "DllGetClassObject"
//   KQS_PROVIDER_NOSERVICE  a class object that creates no service
// Every call appends a line to "repair-calls.txt" beside the library.
#include "com/kclassfactory.h"
#include "com/kistream.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <dlfcn.h>

#define KQS_EXPORT extern "C" __attribute__((visibility("default")))

// The service's published interface, as a provider compiled against it declares it: same name
// and layout as the caller's, so the dynamic type of the object matches what the caller calls.
struct IKQSFileRepair : IUnknown {
    virtual HRESULT Connect(const char16_t *endpoint, const char16_t *clientId, int32_t *result) = 0;
    virtual HRESULT Repair(const char16_t *fileName, IStream *contents, int32_t *result) = 0;
    virtual HRESULT CheckFile(const char16_t *fileName, IStream *contents, int32_t *needsRepair) = 0;

protected:
    ~IKQSFileRepair() = default;
};

namespace {

// {CECE4781-7F4F-490A-B3EE-1F5504E81F41}
constexpr GUID kRepairId = {0xCECE4781, 0x7F4F, 0x490A, {0xB3, 0xEE, 0x1F, 0x55, 0x04, 0xE8, 0x1F, 0x41}};
const QByteArray kDamaged("DAMAGED:");

void note(const QByteArray &line)
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&note), &info) || !info.dli_fname)
        return;
    QString folder = QString::fromLocal8Bit(info.dli_fname);
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')) + 1);
    QFile f(folder + QLatin1String("repair-calls.txt"));
    if (f.open(QIODevice::Append))
        f.write(line + '\n');
}

QByteArray readAll(IStream *stream)
{
    QByteArray bytes;
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG n = 0;
    while (stream->Read(buffer, sizeof buffer, &n) == S_OK || n > 0) {
        bytes.append(buffer, int(n));
        if (n < sizeof buffer)
            break;
    }
    return bytes;
}

QString text(const char16_t *wide) { return wide ? QString::fromUtf16(wide) : QString(); }

class RepairService final : public IKQSFileRepair {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == kRepairId) {
            *out = static_cast<IKQSFileRepair *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (!left) {
            note("Released");
            delete this;
        }
        return left;
    }
    HRESULT Connect(const char16_t *endpoint, const char16_t *clientId, int32_t *result) override
    {
        // Only whether settings arrived is noted, never their values.
        note("Connect " + QByteArray(text(endpoint).isEmpty() ? "without endpoint" : "with endpoint") + ' ' +
             QByteArray(text(clientId).isEmpty() ? "without client" : "with client"));
        *result = 1;
        return S_OK;
    }
    HRESULT Repair(const char16_t *fileName, IStream *contents, int32_t *result) override
    {
        note("Repair " + QFile::encodeName(text(fileName)).split('/').last());
        QByteArray bytes = readAll(contents);
        if (bytes.startsWith(kDamaged))
            bytes.remove(0, kDamaged.size());
        contents->SetSize(uint64_t(bytes.size()));
        contents->Seek(0, STREAM_SEEK_SET, nullptr);
        ULONG written = 0;
        contents->Write(bytes.constData(), ULONG(bytes.size()), &written);
        contents->Seek(0, STREAM_SEEK_SET, nullptr);
        *result = 1;
        return S_OK;
    }
    HRESULT CheckFile(const char16_t *fileName, IStream *contents, int32_t *needsRepair) override
    {
        const bool damaged = readAll(contents).startsWith(kDamaged);
        contents->Seek(0, STREAM_SEEK_SET, nullptr);
        note("CheckFile " + QFile::encodeName(text(fileName)).split('/').last() + (damaged ? " damaged" : " sound"));
        *needsRepair = damaged ? 1 : 0;
        return S_OK;
    }

private:
    ULONG m_refs = 1;
};

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
#ifdef KQS_PROVIDER_NOSERVICE
        (void)iid;
        return E_NOINTERFACE;
#else
        RepairService *r = new RepairService;
        const HRESULT hr = r->QueryInterface(iid, object);
        r->Release();
        return hr;
#endif
    }
    HRESULT LockServer(int32_t) override { return S_OK; }

private:
    ULONG m_refs = 1;
};

} // namespace

#ifndef KQS_PROVIDER_NOENTRY
KQS_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **object)
{
    *object = nullptr;
    if (clsid != kRepairId)
        return CLASS_E_CLASSNOTAVAILABLE;
    Factory *f = new Factory;
    const HRESULT hr = f->QueryInterface(iid, object);
    f->Release();
    return hr;
}
#endif

KQS_EXPORT HRESULT DllInitialize(int32_t)
{
    note("DllInitialize");
    return S_OK;
}

KQS_EXPORT HRESULT DllUninitialize()
{
    note("DllUninitialize");
    return S_OK;
}
