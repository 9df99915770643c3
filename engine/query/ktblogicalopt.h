#pragma once
// The logical condition optimiser: rewrites a compiled condition without "Xor" and with
// negations pushed onto comparisons, so the key analysis can split it at "And" and "Or".
#include <QString>
#include <memory>
#include <vector>

struct IKXPNode;
class CKTBConditionParser;

// Codes of the logical operators: 0 none, 1 Not, 2 And, 3 Or, 4 Xor, 5 "=", 6 "<>", 7 ">",
// 8 "<", 9 ">=", 10 "<=", 11 In, 12 Like.
int logicalOperatorCode(IKXPNode *node);

class CKTBLogicalExprItem {
public:
    virtual ~CKTBLogicalExprItem() = default;
    int kind = 0;             // 0 operator, 1 operand
    int code = 0;             // an operator's code
    IKXPNode *node = nullptr; // an operand's node, not counted
    // An operator's operands in text order: left, then right ("Not" has only left).
    std::unique_ptr<CKTBLogicalExprItem> left;
    std::unique_ptr<CKTBLogicalExprItem> right;
};

class CKTBLogicalExprOptimal {
public:
    virtual ~CKTBLogicalExprOptimal() = default;
    // The item tree of a node: logical operators are split, anything else is one operand.
    static std::unique_ptr<CKTBLogicalExprItem> build(IKXPNode *node);
    // Xor A B becomes Or (And (Not A) B) (And A (Not B)); answers whether anything changed. An
    // expansion that would pass the item limit keeps its Xor as one operand.
    static bool expandXor(std::unique_ptr<CKTBLogicalExprItem> &item);
    // Negations travel down through And, Or and Not onto comparisons.
    static bool pushNot(std::unique_ptr<CKTBLogicalExprItem> &item);
    static void print(QString &text, const CKTBLogicalExprItem *item);

    // Items an expanded tree may hold; beyond it an Xor stays as it is.
    static constexpr int kItemLimit = 4096;
};

// The rewritten condition text, or empty when nothing needed rewriting.
QString optimizeCondition(CKTBConditionParser *parser);
// Installs the optimiser as the condition parser's normaliser.
void installConditionOptimizer();
