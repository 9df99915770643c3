#pragma once
// Rule statements: CREATE INSERT, DELETE, MODIFY and CONSTRAINT RULE, each tying a condition
// to a table (or a query) with the message given when the condition is violated.
#include "kqy/kqyobject.h"

class TKQYSelectStatement;

class TKQYCreateRuleStatement : public TKQYStatement {
    KQY_OBJECT_CLASS(TKQYCreateRuleStatement)
public:
    ~TKQYCreateRuleStatement() override;

    virtual QString RuleKeyword() const = 0;
    virtual bool HasFieldsClause() const { return false; }

    void SetRuleName(const QString &text) { RuleName = KQYTrim(text); }
    void SetTableName(const QString &text) { TableName = KQYTrim(text); }
    void SetMessage(const QString &text) { Message = text; }
    // Takes ownership; only an expression or a SELECT can be a condition.
    void SetCondition(TKQYStatement *statement);

    void Initialize(TKQYMapInfos *map) override;
    TKQYTokens *Tokenize(const QString &text, int pos) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString RuleName;
    QString TableName; // empty when ON names a query
    TKQYSelectStatement *OnSelect = nullptr;
    TKQYStatement *Condition = nullptr;
    // For a query condition: EXISTS( ... ) or NOT EXISTS( ... ). A query written bare keeps
    // that form, so that writing it back does not turn it into NOT EXISTS.
    bool Exists = false;
    bool BareQuery = false;
    TKQYStrings *RuleFields = nullptr;
    QString Message;
};

#define KQY_RULE_CLASS(T, KEYWORD, KIND, FIELDS)                                                   \
    class T : public TKQYCreateRuleStatement {                                                     \
        KQY_CONCRETE_CLASS(T)                                                                      \
    public:                                                                                        \
        static constexpr uint8_t kKind = KIND;                                                     \
        static constexpr bool kKeepsComments = false;                                              \
        uint8_t Kind() const override { return kKind; }                                            \
        QString RuleKeyword() const override { return QStringLiteral(KEYWORD); }                   \
        bool HasFieldsClause() const override { return FIELDS; }                                   \
    };

KQY_RULE_CLASS(TKQYCreateInsertRuleStatement, "INSERT", 37, false)
KQY_RULE_CLASS(TKQYCreateDeleteRuleStatement, "DELETE", 38, false)
KQY_RULE_CLASS(TKQYCreateModifyRuleStatement, "MODIFY", 39, true)
KQY_RULE_CLASS(TKQYCreateConstraintRuleStatement, "CONSTRAINT", 40, true)

#undef KQY_RULE_CLASS
