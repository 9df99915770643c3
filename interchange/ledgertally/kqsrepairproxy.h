#pragma once
// The outside repair service, reached through its library's class-object export without
// registration. No repair library ships with the suite: without one beside the program the
// model is read as it is.
#include "com/kcombase.h"
#include "com/kbytesstream.h"
#include "com/kistream.h"
#include <QString>
#include <memory>
#include <stdexcept>

class QLibrary;

// {CECE4781-7F4F-490A-B3EE-1F5504E81F41}: the class and the service interface alike.
constexpr GUID CLSID_KQSFileRepair = {0xCECE4781, 0x7F4F, 0x490A, {0xB3, 0xEE, 0x1F, 0x55, 0x04, 0xE8, 0x1F, 0x41}};
constexpr GUID IID_IKQSFileRepair = CLSID_KQSFileRepair;

// Texts are wide (UTF-16, zero-terminated); each out value is true when not zero.
struct IKQSFileRepair : IUnknown {
    virtual HRESULT Connect(const char16_t *endpoint, const char16_t *clientId, int32_t *result) = 0;
    virtual HRESULT Repair(const char16_t *fileName, IStream *contents, int32_t *result) = 0;
    virtual HRESULT CheckFile(const char16_t *fileName, IStream *contents, int32_t *needsRepair) = 0;

protected:
    ~IKQSFileRepair() = default;
};

extern "C" typedef HRESULT (*TDllInitialize)(int32_t reserved);
extern "C" typedef HRESULT (*TDllUninitialize)();

class EKQSFileRepair : public std::runtime_error {
public:
    explicit EKQSFileRepair(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class TKQSFileRepair {
public:
    // Loads the library and creates the service object; raises EKQSFileRepair with the library's
    // four messages.
    explicit TKQSFileRepair(const QString &libraryPath);
    // Releases the service, lets the library uninitialize, frees it.
    ~TKQSFileRepair();
    TKQSFileRepair(const TKQSFileRepair &) = delete;
    TKQSFileRepair &operator=(const TKQSFileRepair &) = delete;

    // A failing call raises EKQSFileRepair.
    bool Connect(const QString &endpoint, const QString &clientId);
    bool Repair(const QString &fileName, IStream *contents);
    bool CheckFile(const QString &fileName, IStream *contents);

    // "KQSRepairProxy.dll" beside the program, in this platform's form.
    static QString DefaultLibraryPath();

private:
    QString m_libraryPath;
    std::unique_ptr<QLibrary> m_library;
    IKQSFileRepair *m_service = nullptr;
};

// A stream over bytes the caller keeps: reads, writes and size changes act on them directly.
using TBytesStreamAdapter = KBytesIStream;
