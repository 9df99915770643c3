#pragma once
// Rule definitions of a table schema: insert, delete, move, modify and read-only rules, each a
// named Boolean condition with the message reported when it does not hold, in lists that the
// schema compiles when its table leaves the design period.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "kvnexception.h"
#include "ktbschemainterfaces.h"
#include <QList>
#include <QString>

class CKTBTableSchema;
class CKTBParser;
class CKTBOptimalFuncNodes;
class CKTBFieldConstraintParser;
class CKTBRuleDef;

// A rule definition's failure; the sender is not counted.
class KTBRuleDefException : public KVNException {
public:
    KTBRuleDefException(const QString &message, IKTBRuleDef *sender, int code)
        : KVNException(message, code), m_sender(sender) {}
    IKTBRuleDef *sender() const { return m_sender; }

private:
    IKTBRuleDef *m_sender;
};

[[noreturn]] void ktbRuleDefError(const QString &message, IKTBRuleDef *sender, int code);

class CKTBRuleDefsBase : public KInterfaceObject {
public:
    explicit CKTBRuleDefsBase(CKTBTableSchema *tableSchema);
    ~CKTBRuleDefsBase() override;

    virtual void compileAll();
    virtual CKTBRuleDef *newRuleDef() = 0;

    CKTBTableSchema *tableSchema() const { return m_tableSchema; }
    int32_t ruleCount() const { return m_defs.count(); }
    // Out of range raises "Index access out of bound" (50) on the table schema.
    CKTBRuleDef *ruleAt(int32_t index) const;
    // Appends when index is below 0 or not below the count; no reference added.
    CKTBRuleDef *insertRule(int32_t index);
    void deleteRule(int32_t index);
    void moveRule(int32_t from, int32_t to);
    void clearRules();
    int32_t listTag() const { return m_tag; }
    void setListTag(int32_t value) { m_tag = value; }
    void checkModifiable();
    void changed();

protected:
    void checkIndex(int32_t index) const;

    CKTBTableSchema *m_tableSchema; // not counted
    KInterfaceObjectList<CKTBRuleDef *> m_defs{true};
    int32_t m_tag = 0;
};

class CKTBRuleDef : public KInterfaceObject, public IKTBRuleDef {
public:
    explicit CKTBRuleDef(CKTBRuleDefsBase *list) : m_list(list) {}
    ~CKTBRuleDef() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    virtual CKTBOptimalFuncNodes *optimalFuncNodes() { return nullptr; }
    virtual void compile();
    virtual bool compileFlag() { return true; }

    // IKTBRuleDef
    QString name() override { return m_name; }
    void setName(const QString &value) override;
    QString constraint() override { return m_constraint; }
    void setConstraint(const QString &value) override;
    QString constraintErrMsg() override { return m_errMsg; }
    void setConstraintErrMsg(const QString &value) override;
    QString remark() override { return m_remark; }
    void setRemark(const QString &value) override;
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }

    CKTBRuleDefsBase *ownerList() const { return m_list; }
    CKTBTableSchema *tableSchema() const;
    // The compiled condition; null until compiled or for an empty condition.
    CKTBParser *condition() const { return m_condition; }
    void dropCompiled();
    // Copies the texts of other (no checks, no compiled state).
    virtual void copyTexts(CKTBRuleDef *other);
    // Rename hooks: the rewritten condition text comes from the table schema.
    void setRewrittenConstraint(const QString &text) { m_constraint = text; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Compiles the condition text (step one of every rule's compile).
    void compileConstraint();
    // Checks the error message; "=..." is compiled and normalised when checkExpression.
    void checkErrMsg(bool checkExpression);

    CKTBParser *m_condition = nullptr;
    QString m_constraint;
    QString m_errMsg;
    CKTBRuleDefsBase *m_list; // not counted
    QString m_name;
    QString m_remark;
    int32_t m_tag = 0;
};

// Insert, delete and move rules.
class CKTBRuleDefs : public CKTBRuleDefsBase, public IKTBRuleDefs {
public:
    explicit CKTBRuleDefs(CKTBTableSchema *tableSchema) : CKTBRuleDefsBase(tableSchema) {}
    K_FORWARD_IUNKNOWN(CKTBRuleDefsBase)

    CKTBRuleDef *newRuleDef() override { return new CKTBRuleDef(this); }

    // IKTBRuleDefs
    IKTBRuleDef *insert(int32_t index) override;
    void Delete(int32_t index) override { deleteRule(index); }
    void move(int32_t from, int32_t to) override { moveRule(from, to); }
    void clear() override { clearRules(); }
    int32_t count() override { return ruleCount(); }
    IKTBRuleDef *items(int32_t index) override;
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

// Scopes of a modify rule: one field of the record, the record, or neither.
enum KTBModifyRuleScope : int32_t { mrsField = 0, mrsRecord = 1, mrsOther = 2 };

class CKTBModifyRuleDef : public CKTBRuleDef {
public:
    explicit CKTBModifyRuleDef(CKTBRuleDefsBase *list) : CKTBRuleDef(list) {}
    ~CKTBModifyRuleDef() override;

    CKTBOptimalFuncNodes *optimalFuncNodes() override { return m_optimalNodes; }
    void compile() override;
    bool compileFlag() override { return false; }

    int32_t scope() const { return m_scope; }
    uint8_t scopeIndex() const { return m_scopeIndex; }
    void setScopeIndex(uint8_t value) { m_scopeIndex = value; }

private:
    void classifyScope(bool &singleField);

    int32_t m_scope = mrsOther;
    uint8_t m_scopeIndex = 0;
    CKTBOptimalFuncNodes *m_optimalNodes = nullptr;
};

class CKTBModifyRuleDefs : public CKTBRuleDefs {
public:
    explicit CKTBModifyRuleDefs(CKTBTableSchema *tableSchema) : CKTBRuleDefs(tableSchema) {}

    CKTBRuleDef *newRuleDef() override { return new CKTBModifyRuleDef(this); }
    void compileAll() override;

    // Out of range raises "Index access out of bound" (50) on the table schema.
    CKTBModifyRuleDef *modifyRuleAt(int32_t index) const;
    const QList<int32_t> &fieldRules() const { return m_fieldRules; }
    const QList<int32_t> &otherRules() const { return m_otherRules; }
    const QList<int32_t> &recordRules() const { return m_recordRules; }

private:
    QList<int32_t> m_fieldRules;  // scope 0
    QList<int32_t> m_otherRules;  // scope 2
    QList<int32_t> m_recordRules; // scope 1
};

// The field-constraint parser comes with the record parsers, which install these two
// operations: parse a text for a schema (raising on failure), and evaluate for a field schema.
struct KTBFieldConstraintOps {
    CKTBFieldConstraintParser *(*parse)(CKTBTableSchema *schema, const QString &text);
    struct IKXPData *(*evaluate)(CKTBFieldConstraintParser *parser, IUnknown *fieldSchema);
};
void setFieldConstraintOps(const KTBFieldConstraintOps *ops);

class CKTBReadonlyRuleDef : public CKTBRuleDef, public IKTBReadonlyRuleDef {
public:
    explicit CKTBReadonlyRuleDef(CKTBRuleDefsBase *list) : CKTBRuleDef(list) {}
    ~CKTBReadonlyRuleDef() override;
    K_FORWARD_IUNKNOWN(CKTBRuleDef)

    void compile() override;
    void copyTexts(CKTBRuleDef *other) override;

    // IKTBReadonlyRuleDef (name, error message, remark and tag are the base's)
    QString name() override { return m_name; }
    void setName(const QString &value) override { CKTBRuleDef::setName(value); }
    QString recordConstraint() override { return m_constraint; }
    void setRecordConstraint(const QString &value) override { CKTBRuleDef::setConstraint(value); }
    QString fieldConstraint() override { return m_fieldConstraint; }
    void setFieldConstraint(const QString &value) override;
    QString constraintErrMsg() override { return m_errMsg; }
    void setConstraintErrMsg(const QString &value) override { CKTBRuleDef::setConstraintErrMsg(value); }
    QString remark() override { return m_remark; }
    void setRemark(const QString &value) override { CKTBRuleDef::setRemark(value); }
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }

    // Null for a rule that governs every field.
    CKTBFieldConstraintParser *fieldConstraintParser() const { return m_fieldParser; }
    // Whether the rule governs field (an IKTBFieldSchema sender for the field constraint).
    bool governs(IUnknown *fieldSchema);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_fieldConstraint;
    CKTBFieldConstraintParser *m_fieldParser = nullptr;
};

class CKTBReadonlyRuleDefs : public CKTBRuleDefsBase, public IKTBReadonlyRuleDefs {
public:
    explicit CKTBReadonlyRuleDefs(CKTBTableSchema *tableSchema) : CKTBRuleDefsBase(tableSchema) {}
    K_FORWARD_IUNKNOWN(CKTBRuleDefsBase)

    CKTBRuleDef *newRuleDef() override { return new CKTBReadonlyRuleDef(this); }
    CKTBReadonlyRuleDef *readonlyRuleAt(int32_t index) const;

    // IKTBReadonlyRuleDefs
    IKTBReadonlyRuleDef *insert(int32_t index) override;
    void Delete(int32_t index) override { deleteRule(index); }
    void move(int32_t from, int32_t to) override { moveRule(from, to); }
    void clear() override { clearRules(); }
    int32_t count() override { return ruleCount(); }
    IKTBReadonlyRuleDef *items(int32_t index) override;
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};
