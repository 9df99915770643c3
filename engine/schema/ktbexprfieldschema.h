#pragma once
// Field schemas whose value comes from an expression besides (or instead of) the stored value:
// the null-expression data kind and the expression kind.
#include "ktbdatafieldschema.h"

class CKTBParser;
class CKTBOptimalFuncNodes;

// Kind 6: the null expression is mandatory and the field is never required.
class CKTBNullExprDataFieldSchema
    : public KTBFieldSchemaFacet<IKTBNullExprDataFieldSchema, CKTBDataFieldSchema> {
public:
    explicit CKTBNullExprDataFieldSchema(CKTBSchemaDefs *list);
    ~CKTBNullExprDataFieldSchema() override;

    // IKTBFieldSchema
    int32_t fieldKind() override { return 6; } // fkNullExprData
    bool required() override { return false; }
    void setRequired(bool value) override;
    QString constraintErrMsg() override { return m_constraintErrMsg; }
    void setConstraintErrMsg(const QString &value) override;

    // IKTBNullExprDataFieldSchema
    QString nullExpr() override { return m_nullExpr; }
    void setNullExpr(const QString &value) override;
    bool calcResultApplyUpdateEnabled() override { return m_calcResultApplyUpdateEnabled; }
    void setCalcResultApplyUpdateEnabled(bool value) override;

    // Own virtual operations.
    void compile() override;
    void uncompile() override;
    void assignFrom(CKTBFieldSchema *other) override;
    bool hasNullExpr() override { return true; }
    CKTBParser *exprParser() override { return m_exprParser; }
    CKTBOptimalFuncNodes *optimalFuncNodes() override { return m_optimalFuncNodes; }
    void fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName) override;
    void tableRenamed(const QString &oldName, const QString &newName) override;
    void definitionRenamed(CKTBSchemaDef *definition, const QString &oldName, const QString &newName) override;
    virtual void checkNullExpr();
    void rewriteTexts(TextRewrite rewrite, void *context) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void releaseExprParser();
    // The stored flag, which only a copy from another kind can set on the null-expression kind.
    bool storedRequired() const { return m_required; }

    bool m_calcResultApplyUpdateEnabled = false;
    QString m_nullExpr;
    CKTBParser *m_exprParser = nullptr;
    CKTBOptimalFuncNodes *m_optimalFuncNodes = nullptr;
    QString m_constraintErrMsg;
};

// Kind 4: the null expression may be empty, the required flag works, and the default and the
// lookup result are text expressions.
class CKTBExprFieldSchema : public CKTBNullExprDataFieldSchema {
public:
    explicit CKTBExprFieldSchema(CKTBSchemaDefs *list) : CKTBNullExprDataFieldSchema(list) {}

    int32_t fieldKind() override { return 4; } // fkExpr
    bool required() override { return m_required; }
    void setRequired(bool value) override;
    // Its nodes are built but not handed out.
    CKTBOptimalFuncNodes *optimalFuncNodes() override { return nullptr; }
    int32_t typeCode() override;
    void checkNullExpr() override;
    void compileLookupResult(CKTBTableSchema *lookupSchema) override;
    void compileDefault() override;
};

CKTBFieldSchema *createExprFieldSchema(CKTBSchemaDefs *list);
CKTBFieldSchema *createNullExprDataFieldSchema(CKTBSchemaDefs *list);

// Installs the classes of the expression, calculation, null-expression and nested-table kinds
// into the field-schema factory; safe to call more than once.
void installExprFieldSchemaKinds();
