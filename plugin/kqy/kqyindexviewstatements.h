/*
 * Declares the tree nodes for index and view statements, each of which takes in its own text,
 * writes it back, checks itself and copies itself. The statements hold their columns and names in
 * list nodes, reached through pointers that are null until the object has been initialized. The
 * create form of a view inherits Parse from the declaration and differs in what it does in
 * ParseTail, so a change to the shared parsing affects both.
 */
#pragma once
// Index statements (CREATE INDEX with its columns, DROP INDEX with table-qualified names) and
// view statements (DECLARE VIEW, CREATE VIEW with its query, DROP VIEW).
#include "kqy/kqyscan.h"
#include "kqy/kqytablestatements.h"

// Only a pointer to this class is held here. Code that creates, uses or deletes the query needs
// the full class, which is why the owning destructor is declared without a body.
class TKQYSelectStatement;

class TKQYIndexField : public TKQYObject {
    // Supplies NewInstance and AcceptsSource. Clone relies on both: the first makes an initialized
    // empty object of the same class, the second lets Assign refuse a source of another class.
    KQY_CONCRETE_CLASS(TKQYIndexField)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    // Called through the virtual table at the start of TKQYObject::Parse and TKQYObject::Assign,
    // so fields have to be filled after the base call, not before it.
    void Clear() override;

    QString FieldName;
    bool Descending = false;
};

class TKQYIndexFields : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYIndexFields)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    // The cast is unchecked while Insert takes any TKQYObject, so nothing but TKQYIndexField may
    // be put into this list. An index outside 0 to Count() - 1 raises the assertion in Item.
    TKQYIndexField *Field(int index) const { return static_cast<TKQYIndexField *>(Item(index)); }
};

class TKQYCreateIndexStatement : public TKQYTableStatement {
    KQY_CONCRETE_CLASS(TKQYCreateIndexStatement)
public:
    static constexpr uint8_t kKind = 33;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYCreateIndexStatement() override;

    // Trims blanks and control characters at both ends, so " ix1 " is stored as "ix1". Writing to
    // IndexName directly skips this.
    void SetIndexName(const QString &text) { IndexName = KQYTrim(text); }
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString IndexName;
    bool IsUnique = false;
    bool IsClustered = false;
    TKQYIndexFields *IndexFields = nullptr;
    // Plain names without a sort direction, unlike the entries of IndexFields.
    TKQYStrings *IncludeFields = nullptr;
};

class TKQYIndexNameDef : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYIndexNameDef)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString TableName; // empty when the name is not qualified
    QString IndexName;
};

class TKQYIndexNameDefs : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYIndexNameDefs)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    TKQYIndexNameDef *Name(int index) const { return static_cast<TKQYIndexNameDef *>(Item(index)); }
};

class TKQYDropIndexStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDropIndexStatement)
public:
    static constexpr uint8_t kKind = 44;
    // Separate from the virtual KeepsComments(), which this class inherits with the answer false;
    // the two have to be changed together.
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYDropIndexStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    // Each entry carries its own optional table name, so one statement can name indexes of
    // different tables.
    TKQYIndexNameDefs *IndexNames = nullptr;
};

class TKQYDeclareViewStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDeclareViewStatement)
public:
    static constexpr uint8_t kKind = 22;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYDeclareViewStatement() override;

    // Virtual so that code shared with the derived class can ask for the right leading keyword.
    virtual QString Verb() const { return QStringLiteral("DECLARE"); }
    void SetViewName(const QString &text) { ViewName = KQYTrim(text); }
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString ViewName;
    TKQYStrings *ColumnNames = nullptr;

protected:
    // What may follow the column list: nothing for a declaration. index is the first token
    // after the name and the column list.
    virtual void ParseTail(const QString &text, const std::vector<TKQYScanToken> &tokens, size_t index,
                           TKQYMapInfos *map, int pos);
};

class TKQYCreateViewStatement : public TKQYDeclareViewStatement {
    KQY_CONCRETE_CLASS(TKQYCreateViewStatement)
public:
    // Hides the constant of the base class, whose value is 22. Kind() has to be overridden along
    // with it, or a create statement would report itself as a declaration.
    static constexpr uint8_t kKind = 34;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYCreateViewStatement() override;

    QString Verb() const override { return QStringLiteral("CREATE"); }
    // Construct runs this before Parse, so a part created here already exists when ParseTail is
    // reached.
    void Initialize(TKQYMapInfos *map) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    // The walks in TKQYObject do nothing by default and do not descend into parts, so this and the
    // following overrides are needed to reach the query. A new part that can hold variables,
    // functions or macros has to be added to them.
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    TKQYSelectStatement *Select = nullptr;

protected:
    void ParseTail(const QString &text, const std::vector<TKQYScanToken> &tokens, size_t index,
                   TKQYMapInfos *map, int pos) override;
};

class TKQYDropViewStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDropViewStatement)
public:
    static constexpr uint8_t kKind = 45;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYDropViewStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    // The list cuts at commas, so "v1, v2" gives the two entries "v1" and "v2".
    TKQYStrings *ViewNames = nullptr;
};
