#pragma once
// Owners above the table level of constant and extended-property definitions: the model's and
// the database's lists differ from the table's only in their owner, their change checks, whom
// they raise their errors against and which expression engine evaluates their values.
#include "ktbconstants.h"
#include "ktbextprops.h"

class CKTBModel;
class CKTBDatabase;
struct IKXPEngine;

// The constant list shape the two owners share: the table constant list without a schema, its
// hooks turned to the owner's change checks and errors.
class CKTBOwnerConstDefs : public CKTBTableConstDefs {
public:
    CKTBOwnerConstDefs() : CKTBTableConstDefs(nullptr) {}

    // The definition list's hooks under the names of the constant lists.
    void checkModifiable() override { checkChangeable(); }
    void afterCompile() override { checkSuperiorConflicts(); }
    void changed() override {}
    void nameError(int32_t reason, CKTBSchemaDef *item) override { raiseError(reason, item); }

    virtual void checkChangeable() = 0;
    virtual void checkSuperiorConflicts() {}
    // Kinds: 0 index out of range, 10 empty code, 11 and 12 repeated code, 20 invalid code,
    // 21 empty value, 22 value invalid.
    virtual void raiseError(int kind, CKTBSchemaDef *item) = 0;
    IKXPEngine *expressionEngine() override = 0;

protected:
    // The text of a kind, its placeholders filled; false for kinds without an error.
    bool ownerErrorText(int kind, CKTBSchemaDef *item, QString &message, int &code);
};

class CKTBModelConstDefs : public CKTBOwnerConstDefs {
public:
    explicit CKTBModelConstDefs(CKTBModel *model) : m_model(model) {}
    CKTBModel *model() const { return m_model; }

    void checkChangeable() override;
    void raiseError(int kind, CKTBSchemaDef *item) override;
    IKXPEngine *expressionEngine() override;

private:
    CKTBModel *m_model;
};

class CKTBDatabaseConstDefs : public CKTBOwnerConstDefs {
public:
    explicit CKTBDatabaseConstDefs(CKTBDatabase *database) : m_database(database) {}
    CKTBDatabase *database() const { return m_database; }

    void checkChangeable() override;
    // Own codes against the model's constants.
    void checkSuperiorConflicts() override;
    void raiseError(int kind, CKTBSchemaDef *item) override;
    IKXPEngine *expressionEngine() override;

private:
    CKTBDatabase *m_database;
};

class CKTBModelExtPropDefs : public CKTBExtPropDefs {
public:
    explicit CKTBModelExtPropDefs(CKTBModel *model) : m_model(model) {}
    CKTBModel *model() const { return m_model; }
    // Edits only in the model's design period.
    void beforeChange() override;

private:
    CKTBModel *m_model;
};
