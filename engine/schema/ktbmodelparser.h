#pragma once
// Compiled schema expressions: an engine parser bound to the model through symbol references,
// evaluated re-entrantly through a pool of clones.
#include "kinterfaceobject.h"
#include "kxpnodeinterfaces.h"
#include "kxpparserinterfaces.h"
#include "kxpprogram.h"
#include <QMutex>
#include <QString>
#include <utility>
#include <vector>

class CKXPParser;
class CKTBRefInfo;
class CKTBRefVarInfo;
struct IKXPEngine;
struct IKTBProvider;

// Base of compiled expressions: owns one engine parser with '[' ']' and '{' '}' registered as
// ignored-content pairs.
class CKTBExprParser : public KNoRefInterfaceObject {
public:
    explicit CKTBExprParser(IKXPEngine *engine);
    CKTBExprParser() = default;
    ~CKTBExprParser() override;

    virtual void registerBrackets();

    IKXPParser *engineParser() const { return m_engineParser; }
    CKXPParser *engineParserObj() const;
    IKXPEngine *engine() const;
    // No reference added; null when nothing is parsed.
    IKXPNode *rootNode() const;
    uint8_t dataType() const;
    // The root's value, no reference added; null when nothing is parsed.
    IKXPData *value() const;

protected:
    // Takes ownership of parser (one reference).
    void setEngineParser(IKXPParser *parser);
    void releaseEngineParser();

private:
    IKXPParser *m_engineParser = nullptr;
};

// The two binding contexts a parse hands to the parser's events, and the parser being bound
// (a node's 32-bit tag cannot carry a reference pointer, so a new reference goes to the parser).
struct KTBParseContexts {
    IKXPQueryVarDataTypeEvent *varTypeContext = nullptr;
    IKXPQueryConstValueEvent *constContext = nullptr;
    class CKTBParser *parser = nullptr;
};

class CKTBRecord;
class CKTBFieldSchema;

class CKTBParser : public CKTBExprParser,
                   public IKXPQueryConstValueEvent,
                   public IKXPTransTokenEvent,
                   public IKXPQueryVarDataTypeEvent,
                   public IKXPQueryVarValueEvent,
                   public KXPVarSource {
public:
    explicit CKTBParser(IKXPEngine *engine);
    CKTBParser();
    ~CKTBParser() override;
    K_FORWARD_IUNKNOWN(CKTBExprParser)

    virtual void parse(const QString &text, IKXPQueryVarDataTypeEvent *varTypeContext,
                       IKXPQueryConstValueEvent *constContext);
    // A parser of the same class sharing nothing mutable with this one (same references).
    virtual CKTBParser *clone();
    virtual CKTBParser *newInstance();
    virtual int32_t detach();
    virtual void queryConstValue(const QString &name, QString &value, void *context);
    virtual void translateToken(IKXPNode *node, QString &token, int32_t argument);
    virtual void queryVarValue(IKXPVarNode *node, void *context);
    virtual bool usesValueTypes() { return false; }

    // values: one provider per reference (entries may be null), or null without references.
    // The result belongs to the tree's root; no reference added.
    IKXPData *evaluate(IKTBProvider *const *values);
    // The same with the values of one record's own fields read from its slots: fields holds the
    // field of each reference (null for none). A node that takes a field as an object gets the
    // record's field object, held until the evaluation ends.
    IKXPData *evaluateOnRecord(CKTBRecord *record, CKTBFieldSchema *const *fields);
    QString expressionText();
    int32_t refInfoCount() const { return int32_t(m_refs.size()); }
    // Out of range raises std::out_of_range.
    CKTBRefInfo *refInfos(int32_t index) const;
    CKTBRefVarInfo *refVarInfos(int32_t index) const;
    CKTBParser *acquire();
    void setBusy(bool value);
    bool isBusy();
    int32_t cloneCount();
    QString rewriteNullKeys();

    // The binding context stores a reference it created for the node being bound here.
    void setPendingRef(CKTBRefVarInfo *ref) { m_pendingRef = ref; }
    // Whether node is an argument or operand of a model-aware function taking providers.
    static bool feedsModelFunction(IKXPNode *node);
    // The model-function layer installs the test of whether a function or operator object is
    // model-aware and takes its field arguments as providers; none until then.
    typedef bool (*ModelFunctionTest)(IUnknown *function);
    static void setModelFunctionTest(ModelFunctionTest test);
    static bool isModelFunction(IUnknown *function);
    // The reference a variable node is tagged with, or null.
    CKTBRefVarInfo *nodeRef(IKXPNode *node) const;

    // IKXPQueryConstValueEvent, IKXPTransTokenEvent, IKXPQueryVarDataTypeEvent, IKXPQueryVarValueEvent
    void onQueryConstValue(const QString &name, QString &value, void *context) override;
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override;
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *context) override;
    void onQueryVarValue(IKXPVarNode *node, void *context) override;

    // KXPVarSource: a field reference read as a provider of a type its field's value reads as
    // without conversion errors is bound to its reference index, for record evaluations to
    // read the field's stored value in place of a provider object.
    int32_t bindVar(CKXPVarNode *node, uint8_t read) override;
    // Whether a provider value of type reads a field of the value category with the kernel's
    // getter read without raising.
    static bool providerFieldReads(uint8_t type, int category, uint8_t read);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void bindVariable(IKXPVarNode *node, uint8_t &dataType, KTBParseContexts *contexts);
    int32_t findRef(const QString &name, bool containsBracket, bool feedsModel);
    void releaseRefs();
    void clearClones();
    bool rewriteNode(IKXPNode *node);
    bool isKeyRef(IKXPNode *node) const;
    // Canonical spelling of a condition-macro name; raises the splitter's errors.
    QString canonicalConditionMacroName(const QString &text);

    std::vector<CKTBRefInfo *> m_refs;
    QMutex m_evalLock{QMutex::Recursive};
    bool m_busy = false;
    std::vector<CKTBParser *> m_clones;
    bool m_ownsClones = true;
    CKTBRefVarInfo *m_pendingRef = nullptr;
    IKTBProvider *const *m_values = nullptr;
};

// An expression's compiled program with registers of its own, for a thread that runs it while
// the thread owning the expression runs it too.
class CKTBSharedProgram;

// A refresh on two threads gives the extra thread its own copies of the compiled expressions it
// evaluates: an expression keeps its intermediate values in its nodes. Where the expression's
// program keeps them all in its registers, that thread runs the same program instead, with
// registers of its own, and evaluates the copy only where the program leaves a variable to its
// node. The copies serve one thread.
class CKTBParserCopies {
public:
    CKTBParserCopies() = default;
    ~CKTBParserCopies();
    CKTBParserCopies(const CKTBParserCopies &) = delete;
    CKTBParserCopies &operator=(const CKTBParserCopies &) = delete;
    // Makes the copy of parser and compiles its program; before the threads start, on the
    // thread that owns the model.
    void prepare(CKTBParser *parser);
    // Null when parser has no copy.
    CKTBParser *copyOf(CKTBParser *parser) const;
    // The program the thread runs for parser, or null: it evaluates the copy.
    CKTBSharedProgram *sharedOf(CKTBParser *parser) const;

private:
    struct Entry {
        CKTBParser *original;
        CKTBParser *copy;
        CKTBSharedProgram *shared;
    };
    std::vector<Entry> m_copies; // sorted by original
};

// The copies the calling thread evaluates with; null for the compiled expressions themselves.
void ktbUseParserCopies(const CKTBParserCopies *copies);
// The parser the calling thread evaluates in place of parser.
CKTBParser *ktbEvaluationParser(CKTBParser *parser);
// The program the calling thread runs in place of parser's copy, or null.
CKTBSharedProgram *ktbSharedProgram(CKTBParser *parser);
// Runs program with reader: the result, or null when the reader left a variable to its node
// (nothing is written then; the copy evaluates). Raises what the expression raises.
IKXPData *ktbRunShared(CKTBSharedProgram *program, KXPVarReader *reader);
// Whether the expression can be evaluated on two threads at once, each through its own copy: it
// reads stored and computed field values alone, through no macro, variable, parameter or
// model-aware function, whose values are computed on demand or kept in shared places.
bool ktbParallelSafeExpression(CKTBParser *parser);

// Boolean expressions with key-usable parts: ktbconditionparser.h.
class CKTBConditionParser;

// Rewrites every token that is not a constant in upper case.
class CKTBUpperCaseConditionMacroCode : public KNoRefInterfaceObject, public IKXPTransTokenEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override;
};
