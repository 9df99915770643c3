#pragma once
// Statements that change the columns of an existing table: CREATE FIELD, DROP FIELD and
// ALTER FIELD, each ending with the ON clause that names the table.
#include "kqy/kqytablestatements.h"

class TKQYFieldDef;
class TKQYFieldDefs;

class TKQYCreateFieldStatement : public TKQYTableStatement {
    KQY_CONCRETE_CLASS(TKQYCreateFieldStatement)
public:
    static constexpr uint8_t kKind = 32;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYCreateFieldStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    TKQYFieldDefs *FieldDefs = nullptr;
};

class TKQYDropFieldStatement : public TKQYTableStatement {
    KQY_CONCRETE_CLASS(TKQYDropFieldStatement)
public:
    static constexpr uint8_t kKind = 43;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYDropFieldStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    TKQYStrings *FieldNames = nullptr;
};

class TKQYAlterFieldStatement : public TKQYTableStatement {
    KQY_CONCRETE_CLASS(TKQYAlterFieldStatement)
public:
    static constexpr uint8_t kKind = 48;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYAlterFieldStatement() override;

    void SetOldFieldName(const QString &text) { OldFieldName = KQYTrim(text); }
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString OldFieldName; // empty when the field keeps its name
    TKQYFieldDef *FieldDef = nullptr;
};

// The body of the frame the three share (word, FIELD, body, ON, table) and its script position;
// the table and its position are kept on the statement.
struct TKQYFieldFrame {
    QString Body;
    int BodyPos = 0;
};
