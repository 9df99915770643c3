#pragma once
// Interfaces of the expression engine object: parsers, centres, run-time functions and
// custom-function libraries.
#include "kxpinterfaces.h"

struct IKXPFunctionCenter;

// {0F9AB1BD-A1B4-B64F-5D89-65619C4DD897}
constexpr GUID IID_IKXPEngine = {0x0F9AB1BD, 0xA1B4, 0xB64F, {0x5D, 0x89, 0x65, 0x61, 0x9C, 0x4D, 0xD8, 0x97}};
// {E08177F4-8B70-BFD9-4F90-B3F17F01368F}
constexpr GUID IID_IKXPEngineEx = {0xE08177F4, 0x8B70, 0xBFD9, {0x4F, 0x90, 0xB3, 0xF1, 0x7F, 0x01, 0x36, 0x8F}};

// Opaque handle of one loaded custom-function library; callers never look inside it.
typedef void *KXPLibraryHandle;

struct IKXPEngine : IUnknown {
    virtual IKXPParser *createParser() = 0;
    virtual IKXPDataTypeCenter *dataTypeCenter() = 0;
    virtual IKXPFunctionCenter *functionCenter() = 0;
    virtual bool ansiNulls() = 0;
    virtual void setAnsiNulls(bool value) = 0;
    // parameterTypes: decimal type codes separated by commas. The function is not registered.
    virtual IKXPFunction *createDynamicFunction(const QString &name, const QString &catalog,
                                                const QString &parameterTypes, int32_t resultDataType,
                                                int32_t repeatParameters, const QString &paramProposal) = 0;

protected:
    ~IKXPEngine() = default;
};

struct IKXPEngineEx : IUnknown {
    // Null when nothing was loaded and registered.
    virtual KXPLibraryHandle loadLibrary(const QString &path) = 0;
    virtual bool unloadLibrary(KXPLibraryHandle handle) = 0;

protected:
    ~IKXPEngineEx() = default;
};

// Exports a custom-function library offers: "Register", then "UnRegister" or "unRegister".
typedef void (*KXPLibraryRegisterProc)(IKXPEngine *engine);
