/*
 * Declares the cursor statements and the macro declaration. A common base keeps the cursor name
 * with its checking and copying; the derived statements add a query, a list of variables or
 * nothing but a leading word. The macro stands apart from that base and owns a parameter list plus
 * a body in one of two forms. Objects are filled either by Parse or through their setters and
 * fields, and Check covers both ways.
 */
#pragma once
// Named cursors over a query (DECLARE CURSOR, OPEN, CLOSE, DEALLOCATE, FETCH) and DECLARE
// [TEXT] MACRO, whose Symbol parameters stand for names inside its body.
#include "kqy/kqyobject.h"

class TKQYSelectStatement;
class TKQYStatements;
class TKQYFuncParams;

// Holds what every cursor statement shares. Derived classes with children call the base versions
// of Clear, Assign and Check first and then treat their own members.
class TKQYCursorStatement : public TKQYStatement {
    KQY_OBJECT_CLASS(TKQYCursorStatement)
public:
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    // Empties the name only; a derived class that owns more has to override this and still call
    // it.
    void Clear() override { CursorName.clear(); }
    void Assign(const TKQYObject *source) override;
    // Trims but does not validate, so a bad name set this way is noticed no earlier than Check.
    void SetCursorName(const QString &text) { CursorName = KQYTrim(text); }

    QString CursorName;

protected:
    // Reads the cursor name at the token and records its place.
    void TakeCursorName(const QString &name, TKQYMapInfos *map, int at);
};

// The only cursor statement here that carries a whole query, which is why it overrides the name
// walks and the macro test.
class TKQYDeclareCursorStatement : public TKQYCursorStatement {
    KQY_CONCRETE_CLASS(TKQYDeclareCursorStatement)
public:
    static constexpr uint8_t kKind = 19;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYDeclareCursorStatement() override;

    void Initialize(TKQYMapInfos *map) override;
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

    // Owned; created in Initialize, deleted in the destructor and null before Initialize.
    TKQYSelectStatement *Select = nullptr;
};

// OPEN, CLOSE and DEALLOCATE: a word and a cursor name, nothing after it.
class TKQYCursorActionStatement : public TKQYCursorStatement {
    KQY_OBJECT_CLASS(TKQYCursorActionStatement)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    // Used both to recognize the statement in Parse and to print it in GetText, so text written by
    // one is accepted by the other. Parsing ignores case; printing uses the word exactly as
    // returned.
    virtual const char *Word() const = 0;
    // The message when anything follows the name.
    virtual const char *MissingSemicolon() const = 0;
};

// This class and the two after it supply only their kind, word and message; parsing and printing
// come from the base.
class TKQYOpenCursorStatement : public TKQYCursorActionStatement {
    KQY_CONCRETE_CLASS(TKQYOpenCursorStatement)
public:
    static constexpr uint8_t kKind = 25;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    const char *Word() const override { return "OPEN"; }
    const char *MissingSemicolon() const override { return "Open语句的游标名后缺分号"; }
};

class TKQYCloseCursorStatement : public TKQYCursorActionStatement {
    KQY_CONCRETE_CLASS(TKQYCloseCursorStatement)
public:
    static constexpr uint8_t kKind = 26;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    const char *Word() const override { return "CLOSE"; }
    const char *MissingSemicolon() const override { return "Close语句的游标名后缺分号"; }
};

class TKQYDeallocateCursorStatement : public TKQYCursorActionStatement {
    KQY_CONCRETE_CLASS(TKQYDeallocateCursorStatement)
public:
    static constexpr uint8_t kKind = 27;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    const char *Word() const override { return "DEALLOCATE"; }
    const char *MissingSemicolon() const override { return "Deallocate语句的游标名后缺分号"; }
};

// An empty variable list can be held and printed; Check is what rejects it.
class TKQYFetchCursorStatement : public TKQYCursorStatement {
    KQY_CONCRETE_CLASS(TKQYFetchCursorStatement)
public:
    static constexpr uint8_t kKind = 28;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYFetchCursorStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Clear() override;
    void Assign(const TKQYObject *source) override;

    // Owned. Each item keeps its own position, which Check uses to point at a single bad variable.
    TKQYStrings *VarNames = nullptr;
};

// Two forms share this class. With IsTextMacro false the body is the list in Statements; with it
// true the body is the string in MacroText and Statements is null. Code that touches the body has
// to handle both.
class TKQYDeclareMacroStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDeclareMacroStatement)
public:
    static constexpr uint8_t kKind = 23;
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }
    // Returns the constant, so the answer given for the type and the one given for an object
    // cannot drift apart.
    bool KeepsComments() const override { return kKeepsComments; }
    ~TKQYDeclareMacroStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    // A macro ends every name lookup that reaches it.
    bool IsSymbolVariable(const QString &name, bool &stop) override;
    // Returns the matching parameter itself, still owned by Params, or null when no parameter has
    // that name.
    TKQYObject *FindVariable(const QString &name, bool &stop) override;
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;
    bool HasMacroReference() override;
    // The body is not visited by the tree walks.
    void CollectVariables(QStringList &) override {}
    void CollectFunctions(TKQYNameTable &) override {}
    void RenameIdentifiers(TKQYRenameMap *, TKQYRenameMap *) override {}
    void ReplaceVariables(const TKQYVariableValues &) override {}
    void Clear() override;
    void Assign(const TKQYObject *source) override;

    // A TEXT macro holds raw text and no statement list; switching gives an empty body.
    void SetTextMacro(bool flag);
    // Only trims; Parse and Check test whether the result is a valid identifier.
    void SetMacroCode(const QString &text) { MacroCode = KQYTrim(text); }
    // Works on the current form, so call SetTextMacro first when the kind has to change; a later
    // switch would drop the body again.
    void SetBody(const QString &text);

    QString MacroCode;
    // Owned and present for both forms, because a text macro can take parameters too.
    TKQYFuncParams *Params = nullptr;
    QString MacroText;
    TKQYStatements *Statements = nullptr;
    // Change it through SetTextMacro. Writing it directly would leave Statements and MacroText out
    // of step with the flag.
    bool IsTextMacro = false;
};
