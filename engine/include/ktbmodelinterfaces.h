/*
 * Declares the model as the root object through which clients reach databases, variables,
 * commands, events and schemas. A client starts from IKTBModel and asks the same object with
 * QueryInterface for loading, saving and the smaller extra interfaces, each under its own IID.
 * State such as updates, transactions, paused commands and suspended events is switched by paired
 * calls on the model, so it is shared by everyone who holds that model. Event containers obtained
 * here lead to the lists in which handlers are registered.
 */
#pragma once
// Public interfaces of the model object: the model itself, its persistence entry points (binary,
// XML and JSON forms) and its extended interface.
#include "com/kcombase.h"
#include "ktbtypeinterfaces.h"
#include <QString>
#include <QVariant>
#include <cstdint>

struct IStream;
struct IKXPEngine;
struct IKTBModel;
struct IKTBDatabase;
struct IKTBTable;
struct IKTBRecordList;
struct IKTBIntegerList;
struct IKTBGVariantList;
struct IKTBStringList;
struct IKTBTableSchemaList;
struct IKTBSubModelInfo;
struct IKTBVariable;
struct IKTBCommand;
struct IKTBCommandFactory;
struct IKTBConstDefs;
struct IKTBExtPropDefs;
struct IKTBModelEventContainer;
struct IKTBDatabaseEventContainer;
struct IKTBTableEventContainer;
struct IKTBRecordEventContainer;
struct IKTBFieldEventContainer;

// {55E17B66-C107-BEBE-51EF-D4BE77D2D370}
constexpr GUID IID_IKTBModel = {0x55E17B66, 0xC107, 0xBEBE, {0x51, 0xEF, 0xD4, 0xBE, 0x77, 0xD2, 0xD3, 0x70}};
// {FA3A3526-7C5B-B05D-6F71-C10E6CA1FCF9}
constexpr GUID IID_IKTBModelPersistent = {0xFA3A3526, 0x7C5B, 0xB05D, {0x6F, 0x71, 0xC1, 0x0E, 0x6C, 0xA1, 0xFC, 0xF9}};
// {64BE5EF2-623D-B59C-7428-442E82DC8479}
constexpr GUID IID_IKTBModelJSONPersistent = {0x64BE5EF2, 0x623D, 0xB59C, {0x74, 0x28, 0x44, 0x2E, 0x82, 0xDC, 0x84, 0x79}};
// {ADA5A01D-48B6-B344-7A4B-89E5F1CBA1E9}
constexpr GUID IID_IKTBModelEx = {0xADA5A01D, 0x48B6, 0xB344, {0x7A, 0x4B, 0x89, 0xE5, 0xF1, 0xCB, 0xA1, 0xE9}};

// {0C647066-0A52-477C-91FC-EC5F09F0E46D}
constexpr GUID IID_IKTBModelParserBuild = {0x0C647066, 0x0A52, 0x477C, {0x91, 0xFC, 0xEC, 0x5F, 0x09, 0xF0, 0xE4, 0x6D}};

// An update object handed to applyUpdate: it applies itself to the model.
struct IKTBUpdate : IUnknown {
    // The model is an argument, so the interface itself ties an update to no particular model.
    // Clients hand the update to IKTBModel::applyUpdate, and the apply-update events receive the
    // same type.
    virtual bool apply(IKTBModel *model) = 0;
};

// Objects handed out carry one reference for the caller.
struct IKTBModel : IUnknown {
    // Capitalised because new is a C++ keyword. Both parameters are strings, so swapping name and
    // alias compiles.
    virtual IKTBDatabase *New(const QString &name, const QString &aliasName) = 0;
    virtual void add(IKTBDatabase *database) = 0;
    virtual void deleteByIndex(int32_t index) = 0;
    virtual void deleteByName(const QString &name) = 0;
    virtual void remove(IKTBDatabase *database) = 0;
    virtual void clear() = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void merge(IKTBModel *model) = 0;
    virtual void reservedHook(int32_t value) = 0;
    virtual int32_t indexOf(const QString &name) = 0;
    // A literal nullptr selects this overload, not the QString one, because a pointer conversion
    // ranks above a class conversion.
    virtual int32_t indexOf(IKTBDatabase *database) = 0;
    virtual IKTBDatabase *find(const QString &name) = 0;
    virtual IKTBTable *findTable(const QString &databaseName, const QString &tableName) = 0;
    // The argument order is the reverse of findTable: table first, then database. All four
    // parameters are strings, so a call copied from one to the other compiles and looks up the
    // wrong names.
    virtual IKTBTable *tableByName(const QString &tableName, const QString &databaseName) = 0;
    virtual void loadDataFrom(IKTBModel *model) = 0;
    virtual void clearData() = 0;
    virtual IKTBModel *clone(bool createFlag, bool schemaOnly) = 0;
    virtual void insertRecords(IKTBRecordList *records, IKTBIntegerList *positions) = 0;
    // Differs from the overload above only in the list type of the positions. A literal nullptr
    // there is ambiguous and does not compile; cast it to one of the two list types.
    virtual void insertRecords(IKTBRecordList *records, IKTBGVariantList *positions) = 0;
    virtual void deleteRecords(IKTBRecordList *records) = 0;
    virtual void beginLockObserver() = 0;
    virtual void endLockObserver() = 0;
    virtual bool isLockingObserver() = 0;
    virtual IKTBTable *executeSQL(const QString &text, bool flag) = 0;
    virtual bool applyUpdate(IKTBUpdate *update) = 0;
    virtual IKTBModel *getSubModel(const QString &configPath, bool createArg, bool schemaOnly, bool reconcile) = 0;
    virtual IKTBModel *getSubModel(IKTBSubModelInfo *info, bool createArg, bool schemaOnly, bool reconcile) = 0;
    virtual void reservedHook2(int32_t a, int32_t b, int32_t c) = 0;
    virtual IKTBVariable *declareVariable(const QString &name, int32_t dataType) = 0;
    virtual IKTBVariable *findVariable(const QString &name) = 0;
    virtual bool canFetchCommand() = 0;
    virtual IKTBCommand *fetchCommand() = 0;
    // The id is 16 bits wide, so a larger integer is cut down on the way in: 65537 arrives as 1.
    virtual IKTBCommand *createCommand(uint16_t id) = 0;
    virtual void addCommand(IKTBCommand *command) = 0;
    virtual void beginPauseCommand() = 0;
    virtual void endPauseCommand() = 0;
    virtual bool isCommandPaused() = 0;
    // Nothing here closes a begin call automatically. A caller that may leave early, by return or
    // by exception, has to make the matching end, rollback or cancel call itself on that path too.
    // This holds for the constraint and update pairs below as well.
    virtual void beginTransaction() = 0;
    virtual void endTransaction() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() = 0;
    virtual void beginIgnoreFieldConstraint() = 0;
    virtual void endIgnoreFieldConstraint() = 0;
    virtual void cancelIgnoreFieldConstraint() = 0;
    virtual bool isIgnoringFieldConstraint() = 0;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual void cancelUpdate() = 0;
    virtual bool inUpdate() = 0;
    virtual int32_t updateCount() = 0;
    virtual void suspendEvents() = 0;
    virtual void resumeEvents() = 0;
    virtual bool eventsSuspended() = 0;
    // Returns a number of the type that restoreUpdate takes as its count, so a caller that means
    // to restore later has to keep the result.
    virtual int32_t clearUpdate() = 0;
    virtual void restoreUpdate(int32_t count) = 0;
    virtual IKTBModelEventContainer *modelEvents() = 0;
    virtual IKTBDatabaseEventContainer *databaseEvents() = 0;
    virtual IKTBTableEventContainer *tableEvents() = 0;
    virtual IKTBRecordEventContainer *recordEvents() = 0;
    virtual IKTBFieldEventContainer *fieldEvents() = 0;
    virtual QString version() = 0;
    virtual IKXPEngine *engine() = 0;
    virtual int32_t databaseCount() = 0;
    virtual IKTBDatabase *databases(int32_t index) = 0;
    virtual IKTBConstDefs *constDefs() = 0;
    virtual int32_t mode() = 0;
    virtual void setMode(int32_t mode) = 0;
    virtual bool inUndoRedo() = 0;
    virtual bool readOnly() = 0;
    virtual void setReadOnly(bool value) = 0;
    virtual QString name() = 0;
    virtual void setName(const QString &value) = 0;
    virtual QString aliasName() = 0;
    virtual void setAliasName(const QString &value) = 0;
    virtual QString displayName() = 0;
    virtual void setDisplayName(const QString &value) = 0;
    virtual QString bizVersion() = 0;
    virtual void setBizVersion(const QString &value) = 0;
    virtual QString extData() = 0;
    virtual void setExtData(const QString &value) = 0;
    virtual IKTBExtPropDefs *extPropDefs() = 0;
    virtual QString remark() = 0;
    virtual void setRemark(const QString &value) = 0;
    virtual QString requiredTriggerDLLFiles() = 0;
    virtual void setRequiredTriggerDLLFiles(const QString &value) = 0;
    virtual int32_t customValue() = 0;
    virtual void setCustomValue(int32_t value) = 0;
    virtual void checkExpressions(IKTBStringList *stringList) = 0;
    virtual void sortTableSchemas(IKTBTableSchemaList *list) = 0;
    virtual bool clientFlag() = 0;
    virtual void setClientFlag(bool value) = 0;
    // A property beside the beginPauseCommand, endPauseCommand and isCommandPaused group above.
    // The names are close, so check which of the two a caller means.
    virtual bool commandsPaused() = 0;
    virtual void setCommandsPaused(bool value) = 0;
    virtual bool isBuildingParsers() = 0;
    virtual bool waitForBuildParser() = 0;
    // The key is a QVariant, so its type matters as well as its text: 1 arrives holding an int,
    // "1" holding a QString.
    virtual bool setOption(const QVariant &key, const QVariant &value) = 0;
};

// The extra arguments go unchanged to the readers.
struct IKTBModelPersistent : IUnknown {
    virtual void loadFromStream(IStream *stream, bool flag, int32_t extra) = 0;
    virtual void saveToStream(IStream *stream, bool flag) = 0;
    virtual void saveXmlToStream(IStream *stream, bool a, bool b) = 0;
    // Takes two integers where loadFromFile takes a bool and an integer. Passing 2 and 5 here
    // delivers both numbers, while loadFromFile would turn the 2 into true without a compile
    // error.
    virtual void loadFromFileEx(const QString &path, int32_t x, int32_t y) = 0;
    virtual void loadFromFile(const QString &path, bool flag, int32_t extra) = 0;
    // Two adjacent bool parameters: swapped arguments compile, and so does an integer passed for
    // either, which becomes true unless it is zero.
    virtual void saveToFile(const QString &path, bool a, bool b) = 0;
    virtual void loadFromFile(const QString &path) = 0;
    virtual void saveAs(const QString &path, int32_t format) = 0;
    virtual void loadXmlFile(const QString &path, bool flag) = 0;
    virtual void saveDomToFile(const QString &path, bool flag) = 0;
    virtual void loadBinaryFile(const QString &path, int32_t extra) = 0;
};

// The JSON forms have an IID of their own, so a client must query for them separately and handle
// the case where the object does not answer.
struct IKTBModelJSONPersistent : IUnknown {
    virtual void loadJsonFromStream(IStream *stream, bool flag, int32_t extra) = 0;
    virtual void saveJsonToFile(const QString &path, bool a, bool b) = 0;
    virtual void loadJsonFromFile(const QString &path, bool flag, int32_t extra) = 0;
};

// The switch that delays building the expression parsers of the tables until first use.
struct IKTBModelParserBuild : IUnknown {
    virtual void setDelayBuildParser(bool value) = 0;
    // The one const method in this header. An implementation that omits const declares a different
    // function and leaves its class abstract; override makes the compiler point at the mismatch.
    virtual bool delayBuildParser() const = 0;
};

struct IKTBModelEx : IUnknown {
    virtual bool extFlag() = 0;
    virtual void setExtFlag(bool value) = 0;
    // Factories are registered through this interface, while createCommand, which takes a command
    // id, is on IKTBModel; a client that needs both holds two interface pointers, each with its
    // own reference to release.
    virtual void registerCommandFactory(IKTBCommandFactory *factory) = 0;
};
