#pragma once
// Public interfaces of a database, its table collection and its stored scripts.
#include "com/kcombase.h"
#include <QString>
#include <cstdint>

struct IKXPData;
struct IKTBModel;
struct IKTBTable;
struct IKTBConstDefs;
struct IKTBExtPropDefs;
struct IKTBTableEventContainer;
struct IKTBRecordEventContainer;
struct IKTBFieldEventContainer;

// {EB4E0EDA-CD5A-4391-8D96-99CD634D1603}
constexpr GUID IID_IKTBDatabase = {0xEB4E0EDA, 0xCD5A, 0x4391, {0x8D, 0x96, 0x99, 0xCD, 0x63, 0x4D, 0x16, 0x03}};
// {3F5D8844-B722-4532-B78C-4710543777BF}
constexpr GUID IID_IKTBTables = {0x3F5D8844, 0xB722, 0x4532, {0xB7, 0x8C, 0x47, 0x10, 0x54, 0x37, 0x77, 0xBF}};
// {677EC874-E745-40F9-B44A-F443D0B899DF}
constexpr GUID IID_IKTBScripts = {0x677EC874, 0xE745, 0x40F9, {0xB4, 0x4A, 0xF4, 0x43, 0xD0, 0xB8, 0x99, 0xDF}};
// {58708D39-22BF-496F-83DB-0DE8F5AD6C08}
constexpr GUID IID_IKTBScript = {0x58708D39, 0x22BF, 0x496F, {0x83, 0xDB, 0x0D, 0xE8, 0xF5, 0xAD, 0x6C, 0x08}};

// A named text kept with the database.
struct IKTBScript : IUnknown {
    virtual QString name() = 0;
    // Trimmed; more than 255 characters raises code 27.
    virtual void setName(const QString &name) = 0;
    virtual QString text() = 0;
    virtual void setText(const QString &text) = 0;

protected:
    ~IKTBScript() = default;
};

// Scripts handed out carry one reference for the caller.
struct IKTBScripts : IUnknown {
    virtual IKTBScript *add() = 0;
    // Appends when the position is below 0 or not below the count.
    virtual IKTBScript *insert(int32_t position) = 0;
    virtual void Delete(int32_t position) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    // Letter case ignored; -1 when absent.
    virtual int32_t indexOf(const QString &name) = 0;
    virtual void clear() = 0;
    virtual int32_t count() = 0;
    virtual IKTBScript *items(int32_t position) = 0;

protected:
    ~IKTBScripts() = default;
};

// A database's tables in order. Tables handed out carry one reference for the caller.
struct IKTBTables : IUnknown {
    // Kinds 0 and 1; the table is not added.
    virtual IKTBTable *New(int32_t tableKind) = 0;
    virtual void add(IKTBTable *table) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void remove(const QString &name) = 0;
    virtual void remove(IKTBTable *table) = 0;
    virtual void clear() = 0;
    virtual void move(int32_t fromIndex, int32_t toIndex) = 0;
    // Full name or full alias name, letter case ignored.
    virtual int32_t indexOf(const QString &name) = 0;
    virtual int32_t indexOf(IKTBTable *table) = 0;
    virtual IKTBTable *find(const QString &name) = 0;
    virtual int32_t count() = 0;
    virtual IKTBTable *items(int32_t index) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBTables() = default;
};

// Interfaces handed out carry one reference for the caller.
struct IKTBDatabase : IUnknown {
    virtual void assign(IKTBDatabase *source) = 0;
    virtual void clearData() = 0;
    virtual IKTBTable *findTable(const QString &name) = 0;
    // Code 4016 when absent.
    virtual IKTBTable *tableByName(const QString &name) = 0;
    // Evaluated for the first table; null without tables.
    virtual IKXPData *evalExpr(const QString &expression) = 0;
    virtual bool isDetached() = 0;
    virtual bool sameName(const QString &text) = 0;
    virtual void disableEvents() = 0;
    virtual void enableEvents() = 0;
    virtual bool eventsDisabled() = 0;
    virtual IKTBTableEventContainer *tableEvents() = 0;
    virtual IKTBRecordEventContainer *recordEvents() = 0;
    virtual IKTBFieldEventContainer *fieldEvents() = 0;
    virtual int32_t mode() = 0;
    virtual void setMode(int32_t mode) = 0;
    virtual IKTBModel *model() = 0;
    virtual IKTBTables *tables() = 0;
    virtual IKTBConstDefs *constDefs() = 0;
    virtual QString name() = 0;
    virtual void setName(const QString &name) = 0;
    virtual QString aliasName() = 0;
    virtual void setAliasName(const QString &name) = 0;
    virtual QString displayName() = 0;
    virtual void setDisplayName(const QString &name) = 0;
    virtual bool logCommand() = 0;
    virtual void setLogCommand(bool value) = 0;
    virtual QString remark() = 0;
    virtual void setRemark(const QString &text) = 0;
    virtual QString extData() = 0;
    virtual void setExtData(const QString &text) = 0;
    virtual IKTBExtPropDefs *extPropDefs() = 0;
    virtual IKTBScripts *scripts() = 0;
    virtual int32_t index() = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBDatabase() = default;
};
