/*
 * Declares a field schema that keeps an expression text together with the parser and the function
 * nodes held for it, and that joins in the compile, uncompile and rename calls of its base class.
 */
#pragma once
// The calculation field kind: the value is the result of its calculation expression.
#include "ktbdatafieldschema.h" // KTBFieldSchemaFacet

class CKTBParser;
class CKTBOptimalFuncNodes;

// Kind 5: the value is the calculation expression's result; nothing is stored.
class CKTBCalcFieldSchema : public KTBFieldSchemaFacet<IKTBCalcFieldSchema, CKTBFieldSchema> {
public:
    explicit CKTBCalcFieldSchema(CKTBSchemaDefs *list);
    ~CKTBCalcFieldSchema() override;

    // IKTBFieldSchema
    int32_t fieldKind() override { return 5; } // fkCalc
    // The empty body makes a call a silent no-op, so callers can treat all field kinds alike. The
    // flag that can be changed on this kind is calcResultApplyUpdateEnabled.
    void setApplyUpdateEnabled(bool) override {}

    // IKTBCalcFieldSchema
    QString calcExpr() override { return m_calcExpr; }
    void setCalcExpr(const QString &value) override;
    bool calcResultApplyUpdateEnabled() override { return m_calcResultApplyUpdateEnabled; }
    void setCalcResultApplyUpdateEnabled(bool value) override;

    // Own virtual operations.
    void compile() override;
    void uncompile() override;
    void assignFrom(CKTBFieldSchema *other) override;
    bool isEditable() override { return true; }
    // Hands out the member pointer itself, which starts as null, so test it before use and expect
    // no ownership from it.
    CKTBParser *exprParser() override { return m_exprParser; }
    CKTBOptimalFuncNodes *optimalFuncNodes() override { return m_optimalFuncNodes; }
    void fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName) override;
    void tableRenamed(const QString &oldName, const QString &newName) override;
    void definitionRenamed(CKTBSchemaDef *definition, const QString &oldName, const QString &newName) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void releaseExprParser();

    bool m_calcResultApplyUpdateEnabled = false;
    QString m_calcExpr;
    CKTBParser *m_exprParser = nullptr;
    CKTBOptimalFuncNodes *m_optimalFuncNodes = nullptr;
};

CKTBFieldSchema *createCalcFieldSchema(CKTBSchemaDefs *list);
