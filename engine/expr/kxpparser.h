#pragma once
// The expression parser: scans a text into a tree of nodes, binds it to the engine's operators,
// functions and data types, evaluates, prints, walks and simplifies it.
#include "kinterfaceobject.h"
#include "kxpinterfaces.h"
#include "kxpparserinterfaces.h"
#include <QChar>
#include <QString>
#include <memory>

class CKXPEngine;
class CKXPCustomNode;
class CKXPCustomData;
class KXPProgram;
class KXPVarSource;
class KXPVarReader;

class CKXPCustomParser : public KInterfaceObject {
public:
    ~CKXPCustomParser() override;
};

class CKXPParser : public CKXPCustomParser, public IKXPParser {
public:
    // Holds one reference to the engine for the parser's whole life.
    explicit CKXPParser(CKXPEngine *engine);
    ~CKXPParser() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // A new parser of the same engine with copies of the settings and of the tree (count 0).
    virtual CKXPParser *clone();
    // A new, empty parser of the same engine (count 0).
    virtual CKXPParser *newParser();

    // IKXPParser
    void registerIgnoreCodeDelimiter(char prefix, char suffix) override;
    void unregisterIgnoreCodeDelimiter(char prefix) override;
    void setNoteDelimiter(char prefix, char suffix) override;
    void clearNoteDelimiter() override;
    void setExpression(const QString &text, IKXPQueryVarDataTypeEvent *varDataTypeEvent,
                       IKXPQueryConstValueEvent *constValueEvent, void *context,
                       IKXPNodeMapInfos *nodeMapInfos, IKXPQueryFunctionEvent *functionEvent) override;
    QString expression(IKXPTransTokenEvent *transTokenEvent, int32_t argument) override;
    void evaluate(IKXPQueryVarDataTypeEvent *varDataTypeEvent, void *context,
                  IKXPNodeMapInfos *nodeMapInfos) override;
    void traverse(int32_t order, IKXPNodeVisitor *visitor, int32_t userData) override;
    void optimize() override;
    IKXPEngine *engine() override;
    IKXPNode *root() override;
    void setRoot(IKXPNode *node) override;
    IKXPData *result() override;
    uint8_t resultDataType() override;
    IKXPQueryVarValueEvent *onQueryVarValue() override { return m_queryVarValueEvent; }
    void setOnQueryVarValue(IKXPQueryVarValueEvent *event) override { m_queryVarValueEvent = event; }
    void *queryVarValueContext() override { return m_queryVarValueContext; }
    void setQueryVarValueContext(void *context) override { m_queryVarValueContext = context; }

    // The root's result value without a reference added, or null.
    CKXPCustomData *resultObj();
    // The object form of setRoot.
    void setRootObj(CKXPCustomNode *node);
    // Makes this parser the owner of every variable node of the subtree.
    void assignParser(CKXPCustomNode *node);

    CKXPEngine *engineObj() const { return m_engine; }
    CKXPCustomNode *rootObj() const { return m_root; }
    bool typesResolved() const { return m_typesResolved; }

    // How evaluate computes the tree: compiled from the second evaluation of a bound tree on
    // (the default), always through the nodes, or compiled from the first evaluation on.
    enum EvaluationMode { emAuto = 0, emTree = 1, emCompiled = 2 };
    void setEvaluationMode(EvaluationMode mode);
    EvaluationMode evaluationMode() const { return m_evaluationMode; }
    // The mode parsers made from now on start with (emAuto unless a test changes it).
    static void setDefaultEvaluationMode(EvaluationMode mode);
    static EvaluationMode defaultEvaluationMode();
    // Whether the last evaluation ran a compiled program.
    bool ranCompiled() const { return m_ranCompiled; }
    // The program of the bound tree, compiled now unless the tree is evaluated through its nodes,
    // when other threads may run it at once (KXPProgram::shareable); else null. The caller's
    // reference keeps it alive after the parser drops it.
    std::shared_ptr<KXPProgram> sharedProgram();
    // The binder of variables to the places their values live for programs compiled from now
    // on (not counted, not copied by clone), and the reader of those places for the
    // evaluations until it is set again (not counted).
    void setVarSource(KXPVarSource *source);
    KXPVarSource *varSource() const { return m_varSource; }
    KXPVarReader *varReader() const { return m_varReader; }
    void setVarReader(KXPVarReader *reader) { m_varReader = reader; }

    // Deepest nesting of parentheses and argument lists a text may have; deeper texts, and texts
    // whose tree would be taller than the node walks accept, are refused.
    static constexpr int maxNestingDepth = 256;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    friend class KXPTextParser;
    struct IgnorePair {
        QChar prefix;
        QChar suffix;
    };

    void bindTree(IKXPQueryVarDataTypeEvent *event, void *context, IKXPNodeMapInfos *nodeMapInfos);
    // The program to run for the present tree, compiled when it is due; null for the tree.
    KXPProgram *program();
    void dropProgram();

    CKXPEngine *m_engine = nullptr;
    CKXPCustomNode *m_root = nullptr;
    IKXPQueryVarValueEvent *m_queryVarValueEvent = nullptr;
    void *m_queryVarValueContext = nullptr;
    IgnorePair m_ignorePairs[2];
    int m_ignorePairCount = 0;
    QChar m_notePrefix;
    QChar m_noteSuffix;
    bool m_typesResolved = false;
    std::shared_ptr<KXPProgram> m_program;
    KXPVarSource *m_varSource = nullptr;
    KXPVarReader *m_varReader = nullptr;
    EvaluationMode m_evaluationMode = emAuto;
    int m_treeEvaluations = 0;
    bool m_programRefused = false;
    bool m_ranCompiled = false;
};
