#pragma once
// Conditions of condition macros: '?' identifiers are parameters naming fields of the outer
// record, read from a caller's value array; the regenerated text writes their values in.
#include "ktbconditionparser.h"

class CKTBRefParamInfo;
class CKTBVariableRegister;

class CKTBMacroConditionParser : public CKTBConditionParser {
public:
    using CKTBConditionParser::CKTBConditionParser;
    ~CKTBMacroConditionParser() override;
    void parse(const QString &text, IKXPQueryVarDataTypeEvent *varTypeContext,
               IKXPQueryConstValueEvent *constContext) override;
    CKTBParser *clone() override;
    CKTBParser *newInstance() override { return new CKTBMacroConditionParser; }
    CKTBConditionParser *createSibling(IKXPEngine *engine) override { return new CKTBMacroConditionParser(engine); }
    void queryVarValue(IKXPVarNode *node, void *context) override;
    void translateToken(IKXPNode *node, QString &token, int32_t argument) override;

    int32_t paramCount() const { return int32_t(m_params.size()); }
    // No range check.
    CKTBRefParamInfo *params(int32_t index) const { return m_params[size_t(index)]; }
    // One entry per parameter; handed down the normalised chain. Not owned.
    void setParamValues(void *const *values);
    void *const *paramValues() const { return m_paramValues; }
    CKTBVariableRegister *variableRegister() const { return m_variableRegister; }
    void setVariableRegister(CKTBVariableRegister *value) { m_variableRegister = value; }

private:
    void numberParams();
    // Fills node from the entry of its parameter; false for a type the array does not carry.
    bool takeParamValue(IKXPVarNode *node, CKTBRefParamInfo *param);

    std::vector<CKTBRefParamInfo *> m_params;
    void *const *m_paramValues = nullptr;
    CKTBVariableRegister *m_variableRegister = nullptr;
};

// A value written as a literal of the condition text, by its expression data type; empty for
// types without a literal form.
QString macroLiteralText(IKXPData *value, uint8_t dataType);
