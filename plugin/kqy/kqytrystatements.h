/*
 * Declares two statement classes that Parse fills from script text and GetText turns back into
 * script. The TRY class passes its tree walks on to two statement lists it owns, so it overrides
 * more of them than RAISE, whose own state is one string.
 */
#pragma once
// TRY ... EXCEPT ... END with its two statement blocks, and RAISE of an exception variable.
#include "kqy/kqyobject.h"

class TKQYStatements;

class TKQYTryExceptStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYTryExceptStatement)
public:
    // The number is also the index of this statement's script in the round-trip test, so the two
    // must change together.
    static constexpr uint8_t kKind = 52;
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }
    bool KeepsComments() const override { return kKeepsComments; }
    // Defined in the .cpp file, where TKQYStatements is a complete type. Here it is only forward
    // declared, and a delete through an incomplete type would not run its destructor properly.
    ~TKQYTryExceptStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    // Owned and deleted by this object; null until Initialize has run.
    TKQYStatements *TryBody = nullptr;
    TKQYStatements *ExceptBody = nullptr;
};

class TKQYRaiseStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYRaiseStatement)
public:
    static constexpr uint8_t kKind = 53;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override { return SpaceStr(indent) + QLatin1String("RAISE ") + VarName; }
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectVariables(QStringList &names) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override { VarName.clear(); }

    // Includes the leading @, as in @err, and GetText writes it back unchanged.
    QString VarName;
};
