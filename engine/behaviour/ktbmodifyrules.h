#pragma once
// Run-time modify rules: one provider per modify rule definition and owner (the table, or each
// record). Re-evaluated when what its condition reads changes, a rule whose condition no longer
// holds rejects the change with the definition's error text.
#include "kinterfaceobjectlist.h"
#include "ktbproviders.h"

class CKTBModifyRuleDef;

class CKTBModifyRule : public CKTBProvider {
public:
    ~CKTBModifyRule() override;

    uint8_t providerKind() override { return pkModifyRule; }
    QString name() override;
    QString expression() override { return name(); }
    int32_t dataType() override;
    bool asBoolean() override { return m_value; }
    QString asString() override;
    bool isNull() override { return m_null; }
    bool isIllegal() override { return m_invalid; }
    CKTBParser *parser() override;
    CKTBOptimalFuncNodes *optimalNodes() override;
    bool refsAttached() override { return m_attached; }
    void setRefsAttached(bool value) override { m_attached = value; }
    bool tracksDependencies() override { return true; }
    // Evaluates the condition for the owner; raises the rule's error when it does not hold,
    // except while a rollback finishes.
    void refresh() override;

    void storeResult(IKXPData *value);
    [[noreturn]] virtual void raiseError(const QString &text) = 0;
    CKTBModifyRuleDef *definition() const { return m_definition; }
    bool pending() const { return m_pending; }
    void setPending(bool value) { m_pending = value; }

protected:
    explicit CKTBModifyRule(CKTBModifyRuleDef *definition) : m_definition(definition) {}
    // Binds; a failing bind leaves the rule unbound for its caller to release.
    void start();
    virtual IKXPData *evaluate(CKTBParser *parser) = 0;

private:
    CKTBModifyRuleDef *m_definition; // not counted
    bool m_invalid = false;
    bool m_null = false;
    bool m_value = false;
    bool m_pending = false;
    bool m_attached = false;
};

class CKTBTableModifyRule : public CKTBModifyRule {
public:
    // One reference for the caller; a failing bind destroys the rule.
    static CKTBTableModifyRule *create(CKTBTable *table, CKTBModifyRuleDef *definition);
    CKTBTable *tableObject() override { return m_table; }
    [[noreturn]] void raiseError(const QString &text) override;

protected:
    IKXPData *evaluate(CKTBParser *parser) override;

private:
    CKTBTableModifyRule(CKTBTable *table, CKTBModifyRuleDef *definition) : CKTBModifyRule(definition), m_table(table) {}
    CKTBTable *m_table; // not counted; it owns the rule
};

class CKTBRecordModifyRule : public CKTBModifyRule {
public:
    static CKTBRecordModifyRule *create(CKTBRecord *record, CKTBModifyRuleDef *definition);
    CKTBRecord *recordObject() override { return m_record; }
    [[noreturn]] void raiseError(const QString &text) override;

protected:
    IKXPData *evaluate(CKTBParser *parser) override;

private:
    CKTBRecordModifyRule(CKTBRecord *record, CKTBModifyRuleDef *definition)
        : CKTBModifyRule(definition), m_record(record)
    {
    }
    CKTBRecord *m_record; // not counted; it owns the rule
};

// Owning lists of the rules of a record and of a table.
class CKTBRecordModifyRuleObjectList : public KInterfaceObjectList<CKTBRecordModifyRule *> {
public:
    CKTBRecordModifyRuleObjectList() : KInterfaceObjectList<CKTBRecordModifyRule *>(true) {}
};
class CKTBTableModifyRuleObjectList : public KInterfaceObjectList<CKTBTableModifyRule *> {
public:
    CKTBTableModifyRuleObjectList() : KInterfaceObjectList<CKTBTableModifyRule *>(true) {}
};

// The rule objects of a table: one table rule per definition of the table's list of whole-table
// rules, at its position in that list. Building replaces what the table had.
void ktbBuildModifyRules(CKTBTable *table);
void ktbReleaseModifyRules(CKTBTable *table);
// The rule of a definition for its owner (the table for whole-table rules, else the record);
// null when the owner has none.
CKTBModifyRule *ktbModifyRuleOf(CKTBModifyRuleDef *definition, CKTBTable *table, CKTBRecord *record);
