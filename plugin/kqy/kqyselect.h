/*
 * Holds a SELECT as a tree: a statement owns an ordered list of blocks, and a block points to its
 * clauses and its joins. A block's source and a join can each be a whole statement again, so work
 * on a query recurses through nested SELECTs. The statement itself keeps only the block list and
 * passes collecting, renaming and replacing straight to it. Initialize comes before any other use,
 * because the child pointers start out null.
 */
#pragma once
// SELECT: one or more blocks joined by UNION [ALL], each with its clauses in any order, and the
// joins of a block. The same statement serves as every sub-query.
#include "kqy/kqyfields.h"

#include <functional>

// Needed ahead of its definition because the types form a circle: a join points to a statement,
// whose blocks hold joins.
class TKQYSelectStatement;
class TKQYAssignVarStatements;
class TKQYMapInfos;

class TKQYSelectJoin : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYSelectJoin)
public:
    ~TKQYSelectJoin() override;
    void Initialize(TKQYMapInfos *map) override;
    // Joins are built by the SELECT parse only.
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

    // A parenthesised text becomes the sub-select, any other the table.
    void SetTable(const QString &text);

    QString TableName;
    QString AliasName;
    uint8_t JoinType = 0;
    TKQYExprStatement *OnCondition = nullptr;
    // A full statement rather than a single block, so a joined sub-query can have UNION blocks of
    // its own.
    TKQYSelectStatement *SubSelect = nullptr;

private:
    // The written text, also of a join with neither a table nor a sub-select.
    QString JoinText(int indent) const;
};

class TKQYSelectJoins : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYSelectJoins)
public:
    QChar Separator() const override { return QChar(); }
    bool ItemsOnOwnLines() const override { return true; }
    // Inserting at Count() appends: with two joins held, the new one gets index 2.
    void AddJoin(TKQYSelectJoin *join) { Insert(Count(), join); }
    // The cast is unchecked, so nothing but TKQYSelectJoin may be put into this list.
    TKQYSelectJoin *Join(int index) const { return static_cast<TKQYSelectJoin *>(Item(index)); }
};

class TKQYSelectBlock : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYSelectBlock)
public:
    ~TKQYSelectBlock() override;
    void Initialize(TKQYMapInfos *map) override;
    // Blocks are built by the statement's parse only.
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

    bool UnionAll = false;
    bool Distinct = false;
    QString TableName;
    QString AliasName;
    QString Top;
    QString Into;
    TKQYSelectFields *Fields = nullptr;
    TKQYAssignVarStatements *Assignments = nullptr;
    TKQYSelectStatement *FromSelect = nullptr;
    TKQYSelectJoins *Joins = nullptr;
    TKQYExprStatements *GroupBy = nullptr;
    TKQYOrderBys *OrderBy = nullptr;
    TKQYExprStatement *Having = nullptr;
    TKQYExprStatement *Where = nullptr;

private:
    // Const covers the block's pointers, not what they point to, so the action receives parts it
    // may change.
    void ForEachPart(const std::function<void(TKQYObject *)> &action) const;
};

class TKQYSelectStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYSelectStatement)
public:
    // TKQYStatements::IsBlockKind lists 6, so a script's text sets a SELECT off from a
    // neighbouring non-comment statement by a blank line.
    static constexpr uint8_t kKind = 6;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    ~TKQYSelectStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    // These forwards do not test Blocks for null; it must be set before the first of them runs.
    void CollectVariables(QStringList &names) override { Blocks->CollectVariables(names); }
    void CollectFunctions(TKQYNameTable &names) override { Blocks->CollectFunctions(names); }
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override { Blocks->RenameIdentifiers(map, secondMap); }
    void ReplaceVariables(const TKQYVariableValues &values) override { Blocks->ReplaceVariables(values); }
    bool HasMacroReference() override { return Blocks->HasMacroReference(); }
    TKQYTokens *Tokenize(const QString &text, int pos) override;

    // Zero has a meaning for callers: TKQYInsertStatement then writes VALUES instead of a SELECT.
    int BlockCount() const { return Blocks->Count(); }
    TKQYSelectBlock *Block(int index) const { return static_cast<TKQYSelectBlock *>(Blocks->Item(index)); }
    void AddBlock(TKQYSelectBlock *block) { InsertBlock(BlockCount(), block); }
    // The list takes over the block, so the caller must not delete it afterwards.
    void InsertBlock(int index, TKQYSelectBlock *block) { Blocks->Insert(index, block); }

    TKQYObjectList *Blocks = nullptr;
};
