#pragma once
// The engine's entry interface: what a client gets from the library's one export.
#include "com/kcombase.h"
#include <QString>
#include <cstdint>

struct IKXPEngine;
struct IKTBModel;
struct IKTBTable;
struct IKTBRecordList;
struct IKTBTableSchemaList;
struct IKTBIntegerList;
struct IKTBStringList;
struct IKTBSubModelInfo;

// {E4FB7FBE-E17E-B5BE-72CF-8C330879FF50}
constexpr GUID IID_IKTBEngine = {0xE4FB7FBE, 0xE17E, 0xB5BE, {0x72, 0xCF, 0x8C, 0x33, 0x08, 0x79, 0xFF, 0x50}};

// Every returned interface carries one reference for the caller.
struct IKTBEngine : IUnknown {
    // A null engine, or one of another class, takes the shared expression engine.
    virtual IKTBModel *createModel(bool recordCommands, IKXPEngine *engine) = 0;
    virtual IKTBTable *createTempTable(QString name, IKTBModel *model, IKXPEngine *engine) = 0;
    virtual IKXPEngine *createKXPEngine() = 0;
    virtual IKXPEngine *defaultKXPEngine() = 0;
    virtual QString version() = 0;
    virtual IKTBRecordList *createRecordList() = 0;
    virtual IKTBTableSchemaList *createTableSchemaList() = 0;
    virtual IUnknown *reservedFactory() = 0;
    virtual IKTBIntegerList *createIntegerList() = 0;
    virtual IKTBStringList *createStringList() = 0;
    virtual IKTBSubModelInfo *createSubModelInfo() = 0;

protected:
    ~IKTBEngine() = default;
};

// The library's export, with C linkage: stores the engine with one new reference; always 0.
extern "C" typedef int32_t (*KTBGetEngineProc)(IKTBEngine **engine);
