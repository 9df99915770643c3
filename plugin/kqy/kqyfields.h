/*
 * Declares the field items of SELECT, UPDATE and GET and the items of ORDER BY, together with the
 * lists that hold them. Field items share a name, an owned value expression and an implicit name,
 * and each kind supplies its own parsing, printing and name check. Most other work, such as
 * collecting variables or replacing them, is passed on to the expression. The lists cast their
 * items to a fixed type, so a list may hold just the item class its Parse creates.
 */
#pragma once
// Field items of SELECT and UPDATE (a value with an optional name) and the items of ORDER BY.
#include "kqy/kqyexprstatement.h"

// Base of the field items. It stays abstract through CheckName, because the kinds differ in
// whether they accept a star or an empty name.
class TKQYField : public TKQYObject {
    KQY_OBJECT_CLASS(TKQYField)
public:
    ~TKQYField() override;
    void Initialize(TKQYMapInfos *map) override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    // This and the next four methods go straight to Value, so Initialize must have created it
    // first.
    void CollectVariables(QStringList &names) override { Value->CollectVariables(names); }
    void CollectFunctions(TKQYNameTable &names) override { Value->CollectFunctions(names); }
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override { Value->RenameIdentifiers(map, secondMap); }
    void ReplaceVariables(const TKQYVariableValues &values) override { Value->ReplaceVariables(values); }
    bool HasMacroReference() override { return Value->HasMacroReference(); }

    // Trims and stores the name without checking it. An invalid name shows up when Check runs.
    virtual void SetFieldName(const QString &text) { FieldName = KQYTrim(text); }
    // Called from Parse, to raise errors at the source position, and again from Check.
    virtual void CheckName(const QString &name, int pos) = 0;
    QString ValueText() const { return Value->Text; }
    bool HasExplicitAlias() const;

    // May be empty for a SELECT expression without an alias.
    QString FieldName;
    // Created in Initialize and deleted in the destructor. It is never null in between, but its
    // Text is empty when the item is just a name.
    TKQYExprStatement *Value = nullptr;
    // The name that the value has by itself when it is a plain reference, otherwise empty. The
    // SELECT and GET parsers set it, and comparing it with FieldName decides whether AS is
    // written.
    QString ImplicitName;
};

class TKQYFields : public TKQYObjectList {
    KQY_OBJECT_CLASS(TKQYFields)
};

class TKQYSelectField : public TKQYField {
    KQY_CONCRETE_CLASS(TKQYSelectField)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void CheckName(const QString &name, int pos) override;
};

class TKQYSelectFields : public TKQYFields {
    KQY_CONCRETE_CLASS(TKQYSelectFields)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    // The cast is unchecked and relies on Parse having filled the list with TKQYSelectField items.
    TKQYSelectField *Field(int index) const { return static_cast<TKQYSelectField *>(Item(index)); }
};

// One assignment, "name = expression". Both sides are required, and Parse raises an error when the
// sign or the expression is absent.
class TKQYUpdateField : public TKQYField {
    KQY_CONCRETE_CLASS(TKQYUpdateField)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void CheckName(const QString &name, int pos) override;
};

class TKQYUpdateFields : public TKQYFields {
    KQY_CONCRETE_CLASS(TKQYUpdateFields)
public:
    bool ItemsOnOwnLines() const override { return true; }
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
};

class TKQYKeyValueItems;

// One field of a GET result table: a name, optionally computed ('expr AS Name'), optionally
// with extended properties in brackets after ":".
class TKQYGetTableField : public TKQYField {
    KQY_CONCRETE_CLASS(TKQYGetTableField)
public:
    ~TKQYGetTableField() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void CheckName(const QString &name, int pos) override;
    void SetFieldName(const QString &text) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;

    // Gives the name in the form that SetFieldName reads back, with ":[...]" added when there are
    // properties.
    QString NameWithProperties() const;
    static void SplitNameAndProperties(const QString &text, QString &name, QString &props);
    bool HasProperties() const;

    // Owned like Value. It exists after Initialize even for a field without properties, so
    // HasProperties tests the count and not the pointer.
    TKQYKeyValueItems *ExtProperties = nullptr;
};

class TKQYGetTableFields : public TKQYFields {
    KQY_CONCRETE_CLASS(TKQYGetTableFields)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    TKQYGetTableField *Field(int index) const { return static_cast<TKQYGetTableField *>(Item(index)); }
};

// One sort key: an expression and a direction taken from its last word.
class TKQYOrderBy : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYOrderBy)
public:
    ~TKQYOrderBy() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override
    {
        Expression->Check(baseDir, context, map);
    }
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void CollectVariables(QStringList &names) override { Expression->CollectVariables(names); }
    void CollectFunctions(TKQYNameTable &names) override { Expression->CollectFunctions(names); }
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override
    {
        Expression->RenameIdentifiers(map, secondMap);
    }
    void ReplaceVariables(const TKQYVariableValues &values) override { Expression->ReplaceVariables(values); }
    bool HasMacroReference() override { return Expression->HasMacroReference(); }

    TKQYExprStatement *Expression = nullptr;
    // False covers both a written ASC and no direction at all, and the two print alike.
    bool Descending = false;
};

class TKQYOrderBys : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYOrderBys)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    TKQYOrderBy *OrderBy(int index) const { return static_cast<TKQYOrderBy *>(Item(index)); }
};
