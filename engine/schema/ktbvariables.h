#pragma once
// Model variables, filed by name in the register the evaluation context owns, and the
// description of the single symbol an expression text names.
#include "kinterfaceobject.h"
#include <QMultiHash>
#include <QString>
#include <vector>

struct IKXPEngine;
struct IKXPData;
struct IKTBTableSchema;
struct IKTBForeignKeyFieldSchema;
class CKTBVariableRegister;
class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBSchemaDef;
class CKTBParser;

// {CC9DB6E2-2BDD-B2FC-4E28-667D701DF55A}
constexpr GUID IID_IKTBVariable = {0xCC9DB6E2, 0x2BDD, 0xB2FC, {0x4E, 0x28, 0x66, 0x7D, 0x70, 0x1D, 0xF5, 0x5A}};
// {B0C5B624-481D-BBC3-7BED-D617D6D4FBA8}
constexpr GUID IID_IKTBVarInfo = {0xB0C5B624, 0x481D, 0xBBC3, {0x7B, 0xED, 0xD6, 0x17, 0xD6, 0xD4, 0xFB, 0xA8}};

struct IKTBVariable : IUnknown {
    virtual QString name() = 0;
    // One reference added.
    virtual IKXPData *value() = 0;
    virtual uint8_t dataType() = 0;

protected:
    ~IKTBVariable() = default;
};

// Objects handed out carry one reference for the caller.
struct IKTBVarInfo : IUnknown {
    virtual IKTBTableSchema *tableSchema() = 0;
    virtual int32_t fieldIndex() = 0;
    virtual QString name() = 0;
    virtual int32_t pathCount() = 0;
    virtual IKTBForeignKeyFieldSchema *pathItem(int32_t index) = 0;
    virtual uint8_t dataType() = 0;

protected:
    ~IKTBVarInfo() = default;
};

class CKTBVariable : public KInterfaceObject, public IKTBVariable {
public:
    // Takes one reference to value.
    CKTBVariable(CKTBVariableRegister *owner, const QString &name, IKXPData *value);
    ~CKTBVariable() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    QString name() override { return m_name; }
    IKXPData *value() override;
    uint8_t dataType() override;

    IKXPData *valueObj() const { return m_value; }
    CKTBVariableRegister *owner() const { return m_register; }
    void detachRegister() { m_register = nullptr; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBVariableRegister *m_register; // not counted
    QString m_name;
    IKXPData *m_value;
};

class CKTBVariableRegister {
public:
    explicit CKTBVariableRegister(IKXPEngine *engine) : m_engine(engine) {}
    CKTBVariableRegister(const CKTBVariableRegister &) = delete;
    CKTBVariableRegister &operator=(const CKTBVariableRegister &) = delete;
    virtual ~CKTBVariableRegister();

    // No reference added; the caller adds one when it keeps the variable.
    CKTBVariable *declare(const QString &name, uint8_t dataType);
    CKTBVariable *find(const QString &name) const;
    void unregister(CKTBVariable *variable);
    static QString variableKey(const QString &name);
    IKXPEngine *engine() const { return m_engine; }

private:
    IKXPEngine *m_engine;
    QMultiHash<QString, CKTBVariable *> m_entries;
};

class CKTBVarInfo : public KInterfaceObject, public IKTBVarInfo {
public:
    // From the first reference of a compiled expression and its result type.
    explicit CKTBVarInfo(CKTBParser *parser);
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKTBTableSchema *tableSchema() override;
    int32_t fieldIndex() override;
    QString name() override { return m_name; }
    int32_t pathCount() override { return int32_t(m_path.size()); }
    IKTBForeignKeyFieldSchema *pathItem(int32_t index) override;
    uint8_t dataType() override { return m_dataType; }

    // Compiles text for a table or record (no folding); null unless it names a single symbol.
    static CKTBVarInfo *describe(CKTBParser *parser);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBTableSchema *m_tableSchema = nullptr;
    CKTBFieldSchema *m_fieldSchema = nullptr;
    uint8_t m_dataType = 0;
    QString m_name;
    std::vector<CKTBSchemaDef *> m_path;
};
