#pragma once
// GET: the query language's own statement for taking a table, with its fields, source, result
// table and the result table's options.
#include "kqy/kqyobject.h"

class TKQYExprStatement;
class TKQYGetTableFields;
class TKQYOrderBys;
class TKQYSelectStatement;

class TKQYGetTableStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYGetTableStatement)
public:
    static constexpr uint8_t kKind = 56;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYGetTableStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    // Option words count only after FROM, INTO, AS, ":" or another option; ":" also after AS, so
    // that an alias written before the extended properties reads back.
    TKQYTokens *Tokenize(const QString &text, int pos) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;

    // The result table's name: INTO's, else the source's.
    QString EffectiveResultName() const { return ResultTableName.isEmpty() ? FromTableName : ResultTableName; }
    void SetPrimaryKeyMinVal(int value);

    QString Top;
    bool Distinct = false;
    QString FromTableName;
    TKQYSelectStatement *FromSelect = nullptr;
    TKQYKeyValueItems *ExtProperties = nullptr;
    QString ResultTableName;
    TKQYGetTableFields *Fields = nullptr;
    TKQYOrderBys *OrderBy = nullptr;
    TKQYExprStatement *Where = nullptr;
    TKQYStrings *FilterByMasterFields = nullptr;
    TKQYStrings *FilterMasterFields = nullptr;
    QString DisplayName;
    QString AliasName;
    int PrimaryKeyMinVal = 1;
    bool CommandEnable = true;
    bool ApplyUpdateEnable = true;
    bool Intersection = false;
    bool IsPropTable = false;
};
