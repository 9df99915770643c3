/*
 * Declares the statement classes for branching and looping. An IF statement keeps its branches as
 * an ordered list of blocks, each pairing a condition with a statement list, and passes most tree
 * walks straight to that list. Both loops share a base that holds the body and offers helpers to
 * parse and print it, while each loop adds its own header expressions and walks. The child
 * pointers start out null, so an object has to be given its children before it is parsed, walked
 * or printed.
 */
#pragma once
// IF with its ELSE IF and ELSE branches, and the WHILE and FOR loops.
#include "kqy/kqyexprstatement.h"

class TKQYStatements;

// One branch of an IF. It is a plain object and not a statement, so it has no kind number and is
// reached through the Blocks list of its TKQYIfThenStatement.
class TKQYIfThenBlock : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYIfThenBlock)
public:
    ~TKQYIfThenBlock() override;
    void Initialize(TKQYMapInfos *map) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;

    // Empty for an ELSE branch.
    TKQYExprStatement *Condition = nullptr;
    TKQYStatements *Statements = nullptr;
};

// The walks defined inline below go through Blocks without a null test, so they may run only once
// Blocks is set. Includes and tokenizing have overrides of their own instead of being forwarded
// inline.
class TKQYIfThenStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYIfThenStatement)
public:
    // The constant can be read from the type without an object; Kind() gives the same number
    // through a base pointer.
    static constexpr uint8_t kKind = 10;
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }
    bool KeepsComments() const override { return kKeepsComments; }

    ~TKQYIfThenStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void CollectVariables(QStringList &names) override { Blocks->CollectVariables(names); }
    void CollectFunctions(TKQYNameTable &names) override { Blocks->CollectFunctions(names); }
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override { Blocks->RenameIdentifiers(map, secondMap); }
    void ReplaceVariables(const TKQYVariableValues &values) override { Blocks->ReplaceVariables(values); }
    bool HasMacroReference() override { return Blocks->HasMacroReference(); }
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;
    TKQYTokens *Tokenize(const QString &text, int pos) override;

    int BlockCount() const { return Blocks->Count(); }
    // The cast is unchecked, so Blocks must hold nothing but TKQYIfThenBlock objects. Valid
    // indexes run from 0 to BlockCount() - 1.
    TKQYIfThenBlock *Block(int index) const { return static_cast<TKQYIfThenBlock *>(Blocks->Item(index)); }
    // Appends: with two blocks present the new one is inserted at index 2, after the last. Branch
    // order matters, since an ELSE has to stay behind the conditions it follows.
    void AddBlock(TKQYIfThenBlock *block) { Blocks->Insert(BlockCount(), block); }
    void InsertBlock(int index, TKQYIfThenBlock *block) { Blocks->Insert(index, block); }

    TKQYObjectList *Blocks = nullptr;
};

// The body of a loop, always written between BEGIN and END.
class TKQYLoopStatement : public TKQYStatement {
    KQY_OBJECT_CLASS(TKQYLoopStatement)
public:
    ~TKQYLoopStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    // Answers for both loops with a literal. The kKeepsComments constants in the derived classes
    // are separate values, so a change to one of them must be matched here or by an override.
    bool KeepsComments() const override { return true; }
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;

    // The base declares no Clear, Assign or name walks, so a derived loop has to cover this list
    // in its own overrides along with its header expressions.
    TKQYStatements *Statements = nullptr;

protected:
    // The body starts at token index of the statement's tokens.
    void ParseBody(const QString &text, size_t index, TKQYMapInfos *map, int pos);
    // Counterpart of ParseBody for printing; protected like it, so that only the loop classes
    // build their text from it.
    QString BodyText(int indent) const;
};

class TKQYWhileStatement : public TKQYLoopStatement {
    KQY_CONCRETE_CLASS(TKQYWhileStatement)
public:
    static constexpr uint8_t kKind = 11;
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }

    ~TKQYWhileStatement() override;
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

    // Unlike the condition of an IF branch, which may be empty for ELSE, this belongs to the loop
    // itself and is handled by this class, not by the loop base.
    TKQYExprStatement *Condition = nullptr;
};

// Adds a variable name and two bound expressions to the shared body. A new field here needs to be
// considered in Clear, Assign and the walks, which this class overrides one by one.
class TKQYForStatement : public TKQYLoopStatement {
    KQY_CONCRETE_CLASS(TKQYForStatement)
public:
    static constexpr uint8_t kKind = 12;
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }

    ~TKQYForStatement() override;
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

    QString VarCode;
    // Both bounds are separate expression objects, so a walk over names has to visit each of them
    // as well as the body.
    TKQYExprStatement *StartValue = nullptr;
    TKQYExprStatement *EndValue = nullptr;
    bool DownTo = false;
};
