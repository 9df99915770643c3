/*
 * Parse fills a statement's fields from script text, GetText writes them back, and the check,
 * rename, variable, macro and include passes work on the parsed fields. For functions and for
 * procedures, the CREATE class derives from the DECLARE class: the base holds the signature, and
 * the virtuals Verb and ParseTail are the points where the two forms differ. CREATE adds a Body on
 * top of that. The two DROP classes share a base that holds just a list of names.
 * TKQYFunctionRegistry links declarations to later checks by pointing at the statements
 * themselves, so statement lifetime matters to it.
 */
#pragma once
// Functions and procedures that a script declares (DECLARE), defines with a body (CREATE) or
// removes (DROP), their parameter lists, the engine function made from a declaration, and the
// registry of declared functions that a check can hand down as its context.
#include "kqy/kqyexprstatement.h"

#include <QHash>

class TKQYFieldDefs;
class TKQYStatements;
class TKQYStrings;
struct TKQYScanToken;

// The inline passes below call straight into DefaultValue without a null test, so the object has
// to be there before any of them runs, even for a parameter declared without a default. They
// change the default expression only: neither renaming nor variable replacement touches Name here.
class TKQYFuncParam : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYFuncParam)
public:
    ~TKQYFuncParam() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override { return ParamText(Name, indent); }
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override { DefaultValue->RenameIdentifiers(map, secondMap); }
    void ReplaceVariables(const TKQYVariableValues &values) override { DefaultValue->ReplaceVariables(values); }
    bool HasMacroReference() override { return DefaultValue->HasMacroReference(); }

    // Text, Blob and Table are refused (at position 1).
    void SetDataType(uint8_t type);
    // The name text is handed in separately, so a list can pass a joined text such as '@a, @b' and
    // have the shared type written once after it.
    QString ParamText(const QString &nameText, int indent) const;

    QString Name;
    bool IsOut = false;
    uint8_t DataType = 0;
    int DataSize = 0;
    TKQYExprStatement *DefaultValue = nullptr;
};

// Param casts without a check, so nothing but TKQYFuncParam objects may be put into this list.
class TKQYFuncParams : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYFuncParams)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    // Neighbours declared alike are written as one group: '@a, @b: Integer'.
    QString GetText(int indent) const override;
    // Inserting at Count() appends: with two parameters present the new one gets index 2. Order
    // matters, since it is the order of the arguments in a call.
    void Add(TKQYFuncParam *param) { Insert(Count(), param); }
    TKQYFuncParam *Param(int index) const { return static_cast<TKQYFuncParam *>(Item(index)); }
    // Decides whether two neighbours may share one group. Whatever ParamText writes after the name
    // has to be compared here, because a grouped parameter keeps nothing of its own in the text
    // except its name.
    static bool SameDeclaration(const TKQYFuncParam *a, const TKQYFuncParam *b);
};

class TKQYDeclareFunctionStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDeclareFunctionStatement)
public:
    static constexpr uint8_t kKind = 20;
    static constexpr bool kKeepsComments = true;
    // Returns the constant visible in this class. A derived statement with its own kKind must
    // override Kind() too, as CREATE FUNCTION does, or it would report 20 instead of 35.
    uint8_t Kind() const override { return kKind; }
    bool KeepsComments() const override { return kKeepsComments; }

    ~TKQYDeclareFunctionStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    bool HasMacroReference() override;
    TIntf<IKXPFunction> DeclaredFunction(const QString &name) override;

    virtual QString Verb() const { return QStringLiteral("DECLARE"); }
    // What follows the signature; tokens[index] is the first token after it.
    virtual void ParseTail(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text,
                           TKQYMapInfos *map, int pos);

    // Trims the name before storing it. Assigning FuncName directly skips that, and a name with
    // blanks around it would not match the same name without them.
    void SetFuncName(const QString &text) { FuncName = KQYTrim(text); }
    void SetReturnType(uint8_t type);

    QString FuncName;
    TKQYFuncParams *Params = nullptr;
    TKQYFieldDefs *ResultFields = nullptr;
    uint8_t ReturnType = 0;
    int ReturnSize = 0;
};

// Being a TKQYDeclareFunctionStatement as well, it can be added to the function registry like a
// plain declaration. The passes overridden here have to cover the inherited signature and Body
// together: an override that handled Body alone would lose the work the base does on the
// parameters.
class TKQYCreateFunctionStatement : public TKQYDeclareFunctionStatement {
    KQY_CONCRETE_CLASS(TKQYCreateFunctionStatement)
public:
    static constexpr uint8_t kKind = 35;
    // KeepsComments() is inherited and returns the base class's constant, not this one, so the two
    // values have to stay equal. Changing this one alone would leave the virtual answer as it was.
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }

    ~TKQYCreateFunctionStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;

    QString Verb() const override { return QStringLiteral("CREATE"); }
    // Takes over at tokens[index], with the signature already consumed, so an override must not
    // expect to see the name or the parameters again.
    void ParseTail(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, TKQYMapInfos *map,
                   int pos) override;

    TKQYStatements *Body = nullptr;
};

// Built like the function declaration but without a result type or result fields. It does not
// override DeclaredFunction, and the registry accepts function declarations only, so a procedure
// cannot be found there by name.
class TKQYDeclareProcedureStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDeclareProcedureStatement)
public:
    static constexpr uint8_t kKind = 21;
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }
    bool KeepsComments() const override { return kKeepsComments; }

    ~TKQYDeclareProcedureStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    // Renaming reaches the parameters only; ProcName keeps its text.
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override { Params->RenameIdentifiers(map, secondMap); }
    bool HasMacroReference() override { return Params->HasMacroReference(); }

    virtual QString Verb() const { return QStringLiteral("DECLARE"); }
    virtual void ParseTail(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text,
                           TKQYMapInfos *map, int pos);

    void SetProcName(const QString &text) { ProcName = KQYTrim(text); }

    QString ProcName;
    TKQYFuncParams *Params = nullptr;
};

// Adds Body to the inherited procedure signature. As with CREATE FUNCTION, an overridden pass is
// responsible for both the parameters and the body.
class TKQYCreateProcedureStatement : public TKQYDeclareProcedureStatement {
    KQY_CONCRETE_CLASS(TKQYCreateProcedureStatement)
public:
    static constexpr uint8_t kKind = 36;
    // As in CREATE FUNCTION, the inherited KeepsComments() reads the base constant, so keep both
    // equal.
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }

    ~TKQYCreateProcedureStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;

    QString Verb() const override { return QStringLiteral("CREATE"); }
    void ParseTail(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, TKQYMapInfos *map,
                   int pos) override;

    TKQYStatements *Body = nullptr;
};

// DROP FUNCTION and DROP PROCEDURE: a keyword and a list of names.
class TKQYDropRoutineStatement : public TKQYStatement {
    KQY_OBJECT_CLASS(TKQYDropRoutineStatement)
public:
    ~TKQYDropRoutineStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;

    // The keyword after DROP. The base leaves it pure, so only the two derived classes can be
    // created, and both share the handling of Names.
    virtual QString Object() const = 0;
    TKQYStrings *Names = nullptr;
};

class TKQYDropFunctionStatement : public TKQYDropRoutineStatement {
    KQY_CONCRETE_CLASS(TKQYDropFunctionStatement)
public:
    static constexpr uint8_t kKind = 46;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    QString Object() const override { return QStringLiteral("FUNCTION"); }
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    // The statement's own list under another name, not a copy: a change made through it changes
    // the statement.
    TKQYStrings *FuncNames() const { return Names; }
};

class TKQYDropProcedureStatement : public TKQYDropRoutineStatement {
    KQY_CONCRETE_CLASS(TKQYDropProcedureStatement)
public:
    static constexpr uint8_t kKind = 47;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    QString Object() const override { return QStringLiteral("PROCEDURE"); }
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    TKQYStrings *ProcNames() const { return Names; }
};

// The engine function that a DECLARE or CREATE FUNCTION describes, typed for the parser.
TIntf<IKXPFunction> CreateDeclaredFunction(const TKQYDeclareFunctionStatement *declaration);

// The declared functions of a script by name (ignoring case), filled by a statement list's
// check as it meets DECLARE and CREATE FUNCTION. It holds the declarations, not copies: the
// statements must outlive it. A later declaration of a name replaces the earlier one.
class TKQYFunctionRegistry : public TKQYCheckContext {
public:
    // Stores the pointer as it is and takes no ownership. CREATE FUNCTION statements fit too,
    // through their base class.
    void Add(TKQYDeclareFunctionStatement *declaration);
    // Null when absent.
    TKQYDeclareFunctionStatement *Find(const QString &name) const;
    // The entry point for code that knows only TKQYCheckContext. Find gives the script's
    // statement, while this gives an engine function in an interface holder.
    TIntf<IKXPFunction> FindDeclaredFunction(const QString &name) override;
    // Counts distinct names, not declarations: declaring the same name twice adds one.
    int Count() const { return m_declarations.size(); }
    // Forgets the pointers without deleting any statement. A registry that is kept longer than its
    // script must be cleared before the statements are freed.
    void Clear() { m_declarations.clear(); }

private:
    // QString keys compare with regard to case, so Add and Find have to fold a name in the same
    // way to match it regardless of case.
    QHash<QString, TKQYDeclareFunctionStatement *> m_declarations;
};
