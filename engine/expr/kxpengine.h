#pragma once
// The expression engine: owns one data-type centre and one function centre, hands out parsers,
// builds functions from texts and loads custom-function libraries.
#include "kinterfaceobject.h"
#include "kxpengineinterfaces.h"
#include "kxpinterfaces.h"
#include <QStringList>

class CKXPDataTypeCenter;
class CKXPFunctionCenter;
class CKXPParser;
struct IKXPFunctionCenter;

class CKXPEngine : public KInterfaceObject, public IKXPEngine, public IKXPEngineEx {
public:
    // The first engine of the process registers the built-in data types and functions.
    CKXPEngine();
    ~CKXPEngine() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPEngine
    IKXPParser *createParser() override;
    IKXPDataTypeCenter *dataTypeCenter() override;
    IKXPFunctionCenter *functionCenter() override;
    bool ansiNulls() override { return m_ansiNulls; }
    void setAnsiNulls(bool value) override;
    IKXPFunction *createDynamicFunction(const QString &name, const QString &catalog,
                                        const QString &parameterTypes, int32_t resultDataType,
                                        int32_t repeatParameters, const QString &paramProposal) override;

    // IKXPEngineEx
    KXPLibraryHandle loadLibrary(const QString &path) override;
    bool unloadLibrary(KXPLibraryHandle handle) override;

    // A parser bound to this engine with a count of 0: the caller takes the first reference.
    CKXPParser *createParserObj();
    // The centres without a reference added.
    CKXPDataTypeCenter *dataTypeCenterObj() const { return m_dataTypeCenter; }
    CKXPFunctionCenter *functionCenterObj() const { return m_functionCenter; }

    // Absolute folders, besides a descriptor's own folder, from which a descriptor may name
    // libraries. Empty by default.
    QStringList trustedLibraryFolders() const { return m_trustedLibraryFolders; }
    void setTrustedLibraryFolders(const QStringList &folders) { m_trustedLibraryFolders = folders; }

    // Run once per process, data types first, from the first engine's constructor.
    static void registerBuiltinDataTypes();
    static void registerBuiltinFunctions();
    // Whether the built-ins of the process are registered.
    static bool builtinsRegistered();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKXPDataTypeCenter *m_dataTypeCenter = nullptr;
    CKXPFunctionCenter *m_functionCenter = nullptr;
    bool m_ansiNulls = false;
    QStringList m_trustedLibraryFolders;
};
