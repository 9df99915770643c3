#pragma once
// Column clauses of the data-definition statements: a field name, a colon, a data type with an
// optional size and any number of column attributes.
#include "kqy/kqyexprstatement.h"

class TKQYFieldDef : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYFieldDef)
public:
    ~TKQYFieldDef() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;

    void SetFieldName(const QString &text) { FieldName = KQYTrim(text); }
    void SetDataType(uint8_t type);
    void SetIsIdentity(bool value);
    // An integer, or an integer variable in scope; otherwise raised at position 1.
    void SetIdentitySeed(const QString &text);
    void SetIdentityIncrement(const QString &text);
    void SetMasterTableName(const QString &text) { MasterTableName = KQYTrim(text); }

    QString FieldName;
    uint8_t DataType = 0;
    int DataSize = 0;
    bool IsIdentity = false;
    QString IdentitySeed;
    QString IdentityIncrement;
    bool IsPrimaryKey = false;
    QString MasterTableName;
    bool IsUnique = false;
    bool IsClustered = false;
    bool Nullable = true;
    bool IsIndexed = false;
    bool IndexDescending = false;
    bool UpdateCascade = false;
    bool DeleteCascade = false;
    TKQYExprStatement *DefaultValue = nullptr;
    TKQYExprStatement *CheckCondition = nullptr;

private:
    bool IsIdentityValue(const QString &text);
};

class TKQYFieldDefs : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYFieldDefs)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    TKQYFieldDef *FieldDef(int index) const { return static_cast<TKQYFieldDef *>(Item(index)); }
};

// The same list written one definition a line.
class TKQYCreateTableFieldDefs : public TKQYFieldDefs {
    KQY_CONCRETE_CLASS(TKQYCreateTableFieldDefs)
public:
    bool ItemsOnOwnLines() const override { return true; }
};
