/*
 * Declares a base that holds one trimmed table name and three statements built on it, told apart
 * at run time by Kind(). A statement takes its text through Parse, gives it back through GetText,
 * and carries its clauses in pointer members that start null. The base looks after the table name
 * alone, so each derived class overrides Clear, Assign, Check and the collecting methods to take
 * in its own clauses as well.
 */
#pragma once
// The statements that change the rows of one table: INSERT, UPDATE and DELETE, over the base of
// every statement that names one table.
#include "kqy/kqyexprstatement.h"

class TKQYStrings;
class TKQYSelectStatement;
class TKQYUpdateFields;

class TKQYTableStatement : public TKQYStatement {
    KQY_OBJECT_CLASS(TKQYTableStatement)
public:
    // Trims on the way in; code that writes TableName directly gets no trimming, so a padded name
    // would stay padded.
    void SetTableName(const QString &text) { TableName = KQYTrim(text); }
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    // Empties the name and nothing else; a derived class with clauses of its own has to override
    // this to drop them too.
    void Clear() override { TableName.clear(); }
    void Assign(const TKQYObject *source) override;

    QString TableName;

protected:
    // Reads the table token at index, checks it and records where it stands.
    void ReadTable(const QString &text, int index, TKQYMapInfos *map, int pos);
};

class TKQYInsertStatement : public TKQYTableStatement {
    KQY_CONCRETE_CLASS(TKQYInsertStatement)
public:
    // Kind() returns this same constant through the virtual call, while kKind can be read without
    // an object, so the two cannot drift apart. The numbers do not follow the order of
    // declaration: UPDATE below has 9 and DELETE has 8.
    static constexpr uint8_t kKind = 7;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    ~TKQYInsertStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    TKQYTokens *Tokenize(const QString &text, int pos) override;

    // Null from construction on, as are the two members below, so code that walks the clauses has
    // to allow for a member that was not set.
    TKQYStrings *Fields = nullptr;
    TKQYExprStatements *Values = nullptr;
    TKQYSelectStatement *Select = nullptr;
};

class TKQYUpdateStatement : public TKQYTableStatement {
    KQY_CONCRETE_CLASS(TKQYUpdateStatement)
public:
    static constexpr uint8_t kKind = 9;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    ~TKQYUpdateStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    TKQYTokens *Tokenize(const QString &text, int pos) override;

    TKQYUpdateFields *Fields = nullptr;
    // Starts null like Fields; test it before use.
    TKQYExprStatement *Where = nullptr;
};

class TKQYDeleteStatement : public TKQYTableStatement {
    KQY_CONCRETE_CLASS(TKQYDeleteStatement)
public:
    static constexpr uint8_t kKind = 8;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    ~TKQYDeleteStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    TKQYTokens *Tokenize(const QString &text, int pos) override;

    TKQYExprStatement *Where = nullptr;
};
