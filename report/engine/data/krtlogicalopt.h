#pragma once
// The report's logical condition optimiser: a compiled Boolean condition is rewritten into
// disjunctive normal form (xor expanded, negations folded into comparisons) and its disjuncts
// are handed back as texts, so one filter can be split into several simpler ones.
#include <QString>
#include <QStringList>
#include <cstdint>

struct IKXPNode;
class CKRTCustomExprParser;

// Codes of the Boolean binary operators: "not" 0, "and" 1, "or" 2, "xor" 3, "=" 4, "<>" 5,
// ">" 6, "<" 7, ">=" 8, "<=" 9, "in" 10; a Boolean binary operator of another name gives 0, and
// any other node -1.
int32_t krtOperatorCode(IKXPNode *node);
// The text of a code, empty for a code outside the table.
QString krtOperatorText(int32_t code);

class CKRTLogicalExprOptimal {
public:
    // Every two-way OR under an AND doubles the disjuncts; past this many the condition stays
    // whole (one text), and is matched by testing every record.
    static constexpr int kMaxDisjuncts = 64;

    CKRTLogicalExprOptimal() = default;
    virtual ~CKRTLogicalExprOptimal();
    CKRTLogicalExprOptimal(const CKRTLogicalExprOptimal &) = delete;
    CKRTLogicalExprOptimal &operator=(const CKRTLogicalExprOptimal &) = delete;

    // The disjuncts of the parser's compiled condition, duplicates left out; the caller owns the
    // list. An empty tree gives an empty list.
    QStringList *optimise(CKRTCustomExprParser *parser);
};
