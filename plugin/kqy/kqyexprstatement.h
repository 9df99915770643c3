#pragma once
// Expression statements (any statement text whose first words name no other kind, and the
// holder of every expression inside other statements), comma lists of expressions, and the
// statements made of one keyword.
#include "kqy/kqyobject.h"

class TKQYExprStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYExprStatement)
public:
    static constexpr uint8_t kKind = 0;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void SetExpression(const QString &text) { Text = KQYTrim(text); }
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override { return SpaceStr(indent) + Text; }
    void Assign(const TKQYObject *source) override;
    void Clear() override { Text.clear(); }
    // Validates the text with the engine's parser; nothing is evaluated.
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;

    // Empty means that there is no expression.
    QString Text;
};

class TKQYExprStatements : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYExprStatements)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    TKQYExprStatement *Expression(int index) const { return static_cast<TKQYExprStatement *>(Item(index)); }
};

class TKQYFixedStatement : public TKQYStatement {
    KQY_OBJECT_CLASS(TKQYFixedStatement)
public:
    virtual QString Keyword() const = 0;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override { return SpaceStr(indent) + Keyword(); }
};

class TKQYBreakStatement : public TKQYFixedStatement {
    KQY_CONCRETE_CLASS(TKQYBreakStatement)
public:
    static constexpr uint8_t kKind = 13;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    QString Keyword() const override { return QStringLiteral("BREAK"); }
};

class TKQYContinueStatement : public TKQYFixedStatement {
    KQY_CONCRETE_CLASS(TKQYContinueStatement)
public:
    static constexpr uint8_t kKind = 14;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    QString Keyword() const override { return QStringLiteral("CONTINUE"); }
};
