#pragma once
// Named constants of a table schema (and, through derived lists, of a database and the model):
// a code, a description and a value text without symbol references.
#include "ktbconstdefinterfaces.h"
#include "ktbdefinitionlists.h"
#include "kxpbindings.h"
#include <QString>

struct IKXPEngine;
class CKTBTableConstDefs;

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
    // Every change of the codes or values may bind a name of a kept expression otherwise.
    void removeAt(int32_t index) override
    {
        kxpBindingsChanged();
        CKTBSchemaDefs::removeAt(index);
    }
    void remove(const QString &code) override { CKTBSchemaDefs::remove(code); }
    void move(int32_t from, int32_t to) override
    {
        kxpBindingsChanged();
        CKTBSchemaDefs::move(from, to);
    }
    void clear() override
    {
        kxpBindingsChanged();
        CKTBSchemaDefs::clear();
    }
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
