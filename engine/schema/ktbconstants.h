#pragma once
// Named constants of a table schema (and, through derived lists, of a database and the model):
// a code, a description and a value text without symbol references.
#include "ktbdefinitionlists.h"
#include <QString>

struct IKXPEngine;
class CKTBTableConstDefs;

// {03164E3A-F7D5-B650-6403-49162085BD13}
constexpr GUID IID_IKTBConstDef = {0x03164E3A, 0xF7D5, 0xB650, {0x64, 0x03, 0x49, 0x16, 0x20, 0x85, 0xBD, 0x13}};
// {9D0F71DA-6673-B39E-5205-6B17DC01DB12}
constexpr GUID IID_IKTBConstDefs = {0x9D0F71DA, 0x6673, 0xB39E, {0x52, 0x05, 0x6B, 0x17, 0xDC, 0x01, 0xDB, 0x12}};

struct IKTBConstDef : IUnknown {
    virtual QString code() = 0;
    virtual void setCode(const QString &value) = 0;
    virtual QString description() = 0;
    virtual void setDescription(const QString &value) = 0;
    virtual QString value() = 0;
    virtual void setValue(const QString &value) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBConstDef() = default;
};

// Objects handed out carry one reference for the caller.
struct IKTBConstDefs : IUnknown {
    virtual IKTBConstDef *insert(int32_t index) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void remove(const QString &code) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void clear() = 0;
    virtual IKTBConstDef *find(const QString &code) = 0;
    virtual int32_t indexOf(const QString &code) = 0;
    virtual void assign(IKTBConstDefs *source) = 0;
    virtual int32_t count() = 0;
    virtual IKTBConstDef *items(int32_t index) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBConstDefs() = default;
};

class CKTBConstDef : public CKTBSchemaDef, public IKTBConstDef {
public:
    explicit CKTBConstDef(CKTBSchemaDefs *list) : CKTBSchemaDef(list) {}
    K_FORWARD_IUNKNOWN(CKTBSchemaDef)

    // CKTBSchemaDef
    QString name() override { return m_code; }
    void compile() override;

    // IKTBConstDef
    QString code() override { return m_code; }
    void setCode(const QString &value) override;
    QString description() override { return m_description; }
    void setDescription(const QString &value) override;
    QString value() override { return m_value; }
    void setValue(const QString &value) override;
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }

    CKTBTableConstDefs *constList() const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_code;
    QString m_description;
    QString m_value;
    int32_t m_userValue = 0;
};

class CKTBTableConstDefs : public CKTBSchemaDefs, public IKTBConstDefs {
public:
    // A null schema for the lists of a database or the model.
    explicit CKTBTableConstDefs(CKTBTableSchema *tableSchema) : CKTBSchemaDefs(tableSchema) {}
    K_FORWARD_IUNKNOWN(CKTBSchemaDefs)

    // IKTBConstDefs
    IKTBConstDef *insert(int32_t index) override;
    void removeAt(int32_t index) override { CKTBSchemaDefs::removeAt(index); }
    void remove(const QString &code) override { CKTBSchemaDefs::remove(code); }
    void move(int32_t from, int32_t to) override { CKTBSchemaDefs::move(from, to); }
    void clear() override { CKTBSchemaDefs::clear(); }
    IKTBConstDef *find(const QString &code) override;
    int32_t indexOf(const QString &code) override { return CKTBSchemaDefs::indexOf(code); }
    void assign(IKTBConstDefs *source) override;
    int32_t count() override { return CKTBSchemaDefs::count(); }
    IKTBConstDef *items(int32_t index) override;
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }

    // CKTBSchemaDefs
    void afterCompile() override;
    void nameError(int32_t reason, CKTBSchemaDef *item) override;
    CKTBSchemaDef *createItem() override;
    // The engine that compiles constant values: the model's, reached through the schema's owner.
    virtual IKXPEngine *expressionEngine();

    // Engine access without references.
    CKTBConstDef *findConst(const QString &code);
    CKTBConstDef *insertConst(int32_t index);
    CKTBConstDef *constAt(int32_t index) const; // out of range raises std::out_of_range

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // The error text and code of a reason; false for reasons the base handles.
    bool errorText(int32_t reason, CKTBSchemaDef *item, QString &message, int &code);

private:
    int32_t m_userValue = 0;
};
