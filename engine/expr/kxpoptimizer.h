#pragma once
// Simplification of an expression tree: negations pushed down into And, Or, comparisons and Is;
// constant operator applications and calls folded; IIF, CASE, the null-tolerant comparisons,
// And, Or and Is rewritten around their constant operands.
#include <cstdint>

class CKXPCustomNode;
class CKXPFunctionCenter;
class CKXPDataTypeCenter;

class KXPOptimizer {
public:
    KXPOptimizer(CKXPFunctionCenter *functionCenter, CKXPDataTypeCenter *dataTypeCenter, bool ansiNulls);

    // Returns the root of the simplified tree (possibly root itself), with no reference added;
    // the caller keeps root alive until it holds the result.
    CKXPCustomNode *optimize(CKXPCustomNode *root);

private:
    CKXPCustomNode *pushNegations(CKXPCustomNode *node);
    CKXPCustomNode *fold(CKXPCustomNode *node);
    CKXPCustomNode *foldFunction(CKXPCustomNode *node);
    CKXPCustomNode *foldOperator(CKXPCustomNode *node);
    CKXPCustomNode *makeConstant(CKXPCustomNode *node);
    CKXPCustomNode *makeBoolean(bool value);

    CKXPFunctionCenter *m_functionCenter;
    CKXPDataTypeCenter *m_dataTypeCenter;
    bool m_ansiNulls;
};
