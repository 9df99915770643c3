#pragma once
// DEFINE of a named constant, DECLARE of variables and of a parameter, and the assignment
// @variable := expression with its comma list.
#include "kqy/kqyexprstatement.h"

class TVastoTextParser;
class TKQYStrings;
class TKQYFieldDefs;

class TKQYDefineConstStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDefineConstStatement)
public:
    static constexpr uint8_t kKind = 16;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;
    // Every later word of the constant's name reads its value in the same walk.
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    QString RenameValue() const override { return ConstValue; }
    // Raises at position 1 for a text that is no constant.
    void SetConstValue(const QString &text);

    QString ConstCode;
    QString ConstValue;
    uint8_t ValueType = 1;
};

class TKQYDeclareVarStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDeclareVarStatement)
public:
    static constexpr uint8_t kKind = 17;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    ~TKQYDeclareVarStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    bool HasMacroReference() override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;

    void SetDataType(uint8_t type);
    // Reads the leading keywords; the text is for the message.
    virtual void ParseHeader(TVastoTextParser *parser, const QString &text, int pos);
    virtual QString HeaderText() const { return QStringLiteral("DECLARE"); }

    TKQYStrings *VarNames = nullptr;
    uint8_t DataType = 0;
    int DataSize = 0;
    TKQYFieldDefs *FieldDefs = nullptr;
    TKQYExprStatements *DefaultValues = nullptr;
};

class TKQYDeclareParameterStatement : public TKQYDeclareVarStatement {
    KQY_CONCRETE_CLASS(TKQYDeclareParameterStatement)
public:
    static constexpr uint8_t kKind = 18;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void ParseHeader(TVastoTextParser *parser, const QString &text, int pos) override;
    QString HeaderText() const override { return QStringLiteral("DECLARE PARAMETER"); }
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
};

class TKQYAssignVarStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYAssignVarStatement)
public:
    static constexpr uint8_t kKind = 5;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    ~TKQYAssignVarStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    bool HasMacroReference() override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;

    QString VarCode;
    TKQYExprStatement *Value = nullptr;
};

class TKQYAssignVarStatements : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYAssignVarStatements)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    // Items joined by ", ", continued on a new line once a line reaches 100 columns.
    QString GetText(int indent) const override;
};
