#pragma once
// The field kinds whose value comes from an expression: the calculated field (the schema's
// expression), the expression field (an expression text per record) and the null-expression
// data field (stored data, computed while the data is null).
#include "ktbfield.h"
#include <vector>

class CKTBOptimalFuncNodes;
class CKTBMacro;

// A calculated or null-expression data field of a record by its schema, as its field object
// would answer and compute it, without one: the expression the recalculation evaluates (null
// for other kinds, and for a null-expression field holding data), and the computation in place
// with that expression.
CKTBParser *ktbRecordFieldExpression(CKTBRecord *record, CKTBFieldSchema *fs);
void ktbCalculateRecordField(CKTBRecord *record, CKTBFieldSchema *fs, CKTBParser *expression);

class CKTBCustomExprField : public CKTBField {
public:
    using CKTBField::CKTBField;
    ~CKTBCustomExprField() override;

    // Evaluates the kind's compiled expression with the record as variable source and stores
    // the result; a failing evaluation marks the field illegal instead of raising.
    void calculate() override;
    void storeResult(IKXPData *value) override;
    bool isCalculated() override;
    void attachRefs() override;
    void detachRefs(bool keepRefs) override;
    virtual void setExpressionText(const QString &text) { Q_UNUSED(text); }

protected:
    // The value of an expression without references, computed once when the field is bound.
    void storeConstant(CKTBParser *parser);
    void markInvalid();
    bool isLoadingOrDetached();

private:
    // The run-time macros the schema's expression reads for this record live while the field
    // is bound: each holds one use, and a condition macro with parameters knows the record.
    void acquireSchemaMacros(CKTBParser *parser);
    void releaseSchemaMacros(bool leaveGraphs);
    std::vector<CKTBMacro *> m_schemaMacros;
};

class CKTBNullExprDataField : public CKTBCustomExprField {
public:
    using CKTBCustomExprField::CKTBCustomExprField;
    int32_t fieldKind() override;
    CKTBParser *compiledExpression() override;
    void storeResult(IKXPData *value) override;
    // A null value must come with DataIsNull, else the expression would not take over (7023).
    void validateStored(int mode) override;
};

class CKTBPureExprField : public CKTBCustomExprField {
public:
    using CKTBCustomExprField::CKTBCustomExprField;
    // Values come from the expression: outside loading an attached record refuses them (44).
    void setAsBoolean(bool value) override;
    void setAsInteger(int32_t value) override;
    void setAsFloat(double value) override;
    void setAsString(const QString &text) override;
    void setAsVariant(const QVariant &value) override;
    void refreshDecimals() override;

protected:
    void checkLoading();
};

class CKTBCalcField : public CKTBPureExprField {
public:
    using CKTBPureExprField::CKTBPureExprField;
    int32_t fieldKind() override;
    CKTBParser *compiledExpression() override;
    using CKTBField::isReadOnly;
    bool isReadOnly(QString &reason) override;
    // Ignored outside loading on an attached record.
    void setValue(const QVariant &value) override;
    void assignData(IKXPData *value) override;
    void assign(IKTBField *source) override;
    void clear() override;
};

class CKTBExprField : public CKTBPureExprField {
public:
    using CKTBPureExprField::CKTBPureExprField;
    ~CKTBExprField() override;

    int32_t fieldKind() override;
    CKTBParser *compiledExpression() override { return m_parser; }
    IKXPParser *parser() override;
    void *refMask() override { return &m_refMask; }
    bool tracksRefRecords() override { return true; }
    QString expression() override;
    void setExpression(const QString &text) override;
    void setExpressionText(const QString &text) override;
    void setValue(const QVariant &value) override;
    void assignData(IKXPData *value) override;
    void assign(IKTBField *source) override;
    void clear() override;
    void applyDefault() override;
    // The record's datum is its text: a required field needs one.
    void validateStored(int mode) override;
    void calculate() override;
    void prepare() override;
    void cleanup() override;
    void attachRefs() override;
    void detachRefs(bool keepRefs) override;
    void refreshExpressionText() override;

    // The record's text compiled for the record (an empty text falls back to the schema's
    // default expression); null for no text. A result type the field cannot hold raises 17.
    CKTBParser *compile(const QString &text);

private:
    void requireText(const QString &text);
    void releaseMacros();

    CKTBParser *m_parser = nullptr;
    quintptr m_refMask = 0;
    CKTBOptimalFuncNodes *m_optimalNodes = nullptr;
    std::vector<CKTBMacro *> m_macros; // one use each
    bool m_registered = false;
};

// A field object of one of the three kinds, or null for another kind.
CKTBField *createExprField(int fieldKind, CKTBRecord *record, int index);
