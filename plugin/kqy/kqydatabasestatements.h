#pragma once
// Statements that name a database or hand work to the database side (USE, DROP DATABASE,
// EXECUTE SQL, EXECUTE PROCEDURE), the transaction words and EXIT, and the rename statements.
// They are only parsed, checked and written back here; running them is the executor's business.
#include "kqy/kqyexprstatement.h"

class TKQYBeginTransStatement : public TKQYFixedStatement {
    KQY_CONCRETE_CLASS(TKQYBeginTransStatement)
public:
    static constexpr uint8_t kKind = 49;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    QString Keyword() const override { return QStringLiteral("BEGINTRANS"); }
};

class TKQYCommitStatement : public TKQYFixedStatement {
    KQY_CONCRETE_CLASS(TKQYCommitStatement)
public:
    static constexpr uint8_t kKind = 50;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    QString Keyword() const override { return QStringLiteral("COMMIT"); }
};

class TKQYRollbackStatement : public TKQYFixedStatement {
    KQY_CONCRETE_CLASS(TKQYRollbackStatement)
public:
    static constexpr uint8_t kKind = 51;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    QString Keyword() const override { return QStringLiteral("ROLLBACK"); }
};

class TKQYExitStatement : public TKQYFixedStatement {
    KQY_CONCRETE_CLASS(TKQYExitStatement)
public:
    static constexpr uint8_t kKind = 15;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    QString Keyword() const override { return QStringLiteral("EXIT"); }
    // Only a function or procedure body can be left.
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
};

class TKQYDropDatabaseStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDropDatabaseStatement)
public:
    static constexpr uint8_t kKind = 41;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYDropDatabaseStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    TKQYStrings *DatabaseNames = nullptr;
};

class TKQYUseStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYUseStatement)
public:
    static constexpr uint8_t kKind = 29;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void SetDatabaseName(const QString &text) { DatabaseName = KQYTrim(text); }
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override { return SpaceStr(indent) + QLatin1String("USE ") + DatabaseName; }
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override { DatabaseName.clear(); }

    QString DatabaseName;
};

class TKQYExecuteSQLStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYExecuteSQLStatement)
public:
    static constexpr uint8_t kKind = 54;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYExecuteSQLStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectVariables(QStringList &names) override { Command->CollectVariables(names); }
    void CollectFunctions(TKQYNameTable &names) override { Command->CollectFunctions(names); }
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override { Command->RenameIdentifiers(map, secondMap); }
    void ReplaceVariables(const TKQYVariableValues &values) override { Command->ReplaceVariables(values); }
    bool HasMacroReference() override { return Command->HasMacroReference(); }
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    TKQYExprStatement *Command = nullptr;
};

class TKQYExecuteProcedureStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYExecuteProcedureStatement)
public:
    static constexpr uint8_t kKind = 55;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYExecuteProcedureStatement() override;

    void SetProcName(const QString &text) { ProcName = KQYTrim(text); }
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectVariables(QStringList &names) override { Args->CollectVariables(names); }
    // The called procedure counts as a called function.
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override { Args->RenameIdentifiers(map, secondMap); }
    void ReplaceVariables(const TKQYVariableValues &values) override { Args->ReplaceVariables(values); }
    bool HasMacroReference() override { return Args->HasMacroReference(); }
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString ProcName;
    TKQYExprStatements *Args = nullptr;
};

class TKQYRenameTableStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYRenameTableStatement)
public:
    static constexpr uint8_t kKind = 57;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString OldTableName;
    QString NewTableName;
};

class TKQYRenameFieldStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYRenameFieldStatement)
public:
    static constexpr uint8_t kKind = 58;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString TableName;
    QString OldFieldName;
    QString NewFieldName;
};
