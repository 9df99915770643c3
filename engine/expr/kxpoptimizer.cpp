/*
 * Rewrites an expression tree so that evaluation has less to do. A first pass moves Not towards
 * the leaves, swapping And with Or and comparisons with their opposites. A second works bottom-up:
 * it computes operators and suitable functions whose operands are constant, and cuts the branches
 * of IIF, CASE, And, Or and Is that constants decide. The tree is changed in place; a step returns
 * the node that is to stand in its argument's place, and the caller stores it in the parent when
 * it differs. Values come from the nodes' own calc, and a KVNException there leaves the node
 * uncomputed.
 */
#include "kxpoptimizer.h"

#include "kvnexception.h"
#include "kxpcasematchinterfaces.h"
#include "kxpdata.h"
#include "kxpdatatypecenter.h"
#include "kxpfunction.h"
#include "kxpfunctioncenter.h"
#include "kxpfunctionnode.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "kxpparserinterfaces.h"
#include "ktbenums.h"

namespace {

bool sameName(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool isConstant(CKXPCustomNode *node) { return node && node->nodeType() == ntConst; }

// The Boolean reading of a constant: null reads false.
bool isTrue(CKXPCustomNode *node) { return !node->isNull() && node->asBoolean(); }

bool declaresConstant(CKXPFunctionBase *function)
{
    void *out = nullptr;
    if (function->QueryInterface(IID_IKXPConstantFunction, &out) != S_OK || !out)
        return false;
    static_cast<IUnknown *>(out)->Release();
    return true;
}

// The null-tolerant comparisons: a null first argument makes them true.
bool isNullOrComparison(const QString &name)
{
    static const char *const names[] = {"NullOrEqual",     "NullOrNotEqual",   "NullOrGreaterThan", "NullOrLessThan",
                                        "NullOrGreaterEqual", "NullOrLessEqual", "NullOrIsSubStr",   "NullOrInclude",
                                        "NullOrNotInclude", "NullOrInList",     "NullOrNotInList"};
    for (const char *n : names)
        if (sameName(name, n))
            return true;
    return false;
}

// Table index of the comparison that negates the one at index, or -1.
int oppositeComparison(int index)
{
    // Relies on the enum listing the variants of a comparison and of its opposite in the same
    // order and spacing: sopGreaterThanI + 1 must map to sopLessEqualI + 1. The pairs are = with
    // <>, > with <=, and < with >=.
    if (index >= sopEqualI && index <= sopEqualN)
        return index + (sopNotEqualI - sopEqualI);
    if (index >= sopNotEqualI && index <= sopNotEqualN)
        return index - (sopNotEqualI - sopEqualI);
    if (index >= sopGreaterThanI && index <= sopGreaterThanD)
        return index + (sopLessEqualI - sopGreaterThanI);
    if (index >= sopLessEqualI && index <= sopLessEqualD)
        return index - (sopLessEqualI - sopGreaterThanI);
    if (index >= sopLessThanI && index <= sopLessThanD)
        return index + (sopGreaterEqualI - sopLessThanI);
    if (index >= sopGreaterEqualI && index <= sopGreaterEqualD)
        return index - (sopGreaterEqualI - sopLessThanI);
    return -1;
}

bool isComparisonName(const QString &name)
{
    static const char *const names[] = {"=", "<>", ">", "<", ">=", "<="};
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool isBooleanOperator(CKXPFunctionBase *op, const char *name)
{
    return op && op->resultDataType() == edtBoolean && sameName(op->name(), name);
}

} // namespace

// Both centres are used without a null test and must outlive the optimizer. ansiNulls affects
// folding only; pushNegations does not read it.
KXPOptimizer::KXPOptimizer(CKXPFunctionCenter *functionCenter, CKXPDataTypeCenter *dataTypeCenter, bool ansiNulls)
    : m_functionCenter(functionCenter), m_dataTypeCenter(dataTypeCenter), m_ansiNulls(ansiNulls)
{
}

// Every step returns the node that takes the given node's place: the node itself, one of its
// descendants (alive while the node is) or a new node with count 0. The caller installs it in
// the parent's slot, which takes a reference before it lets the old node go.
CKXPCustomNode *KXPOptimizer::optimize(CKXPCustomNode *root)
{
    if (!root)
        return nullptr;
    CKXPCustomNode *pushed = pushNegations(root);
    // Keeps the pushed tree alive while folding may replace it.
    pushed->AddRef();
    CKXPCustomNode *folded = nullptr;
    try {
        folded = fold(pushed);
    } catch (...) {
        pushed->Release();
        throw;
    }
    // folded may be a descendant that only pushed keeps alive, so it gets its reference before
    // pushed loses one. When both are the same node, the count ends where it began.
    folded->AddRef();
    pushed->Release();
    folded->doRelease();
    return folded;
}

CKXPCustomNode *KXPOptimizer::pushNegations(CKXPCustomNode *node)
{
    if (!node)
        return node;
    KXPNodeDepthGuard guard;
    const KXPStandardOperators &table = m_functionCenter->standardOperators();
    const int type = node->nodeType();

    // Compares with the registered operator object, not with its name, so only the standard prefix
    // Not qualifies. A Not over anything but a binary operator keeps its place, and only its
    // operand is walked further down.
    if (type == ntRightUnaryOperator && table[sopNot] &&
        static_cast<CKXPFunctionBase *>(static_cast<CKXPUnaryOperatorNode *>(node)->unaryOperatorObj()) ==
            table[sopNot]) {
        CKXPCustomNode *x = static_cast<CKXPUnaryOperatorNode *>(node)->operandObj();
        if (x && x->nodeType() == ntBinaryOperator) {
            auto *binary = static_cast<CKXPBinaryOperatorNode *>(x);
            CKXPFunctionBase *op = binary->binaryOperatorObj();
            auto *notOp = dynamic_cast<CKXPCustomUnaryOperator *>(table[sopNot]);
            if (op && (op == table[sopAnd] || op == table[sopOr]) && table[sopAnd] && table[sopOr] && notOp) {
                auto *other = dynamic_cast<CKXPCustomBinaryOperator *>(op == table[sopAnd] ? table[sopOr] : table[sopAnd]);
                // Operators and operands are checked before the first change, so a missing one
                // cannot leave the tree half rewritten. Not (a And b) becomes Not a Or Not b in
                // the same binary node, which then takes the place of the outer Not.
                if (other && binary->leftNodeObj() && binary->rightNodeObj()) {
                    binary->setBinaryOperatorObj(other);
                    auto *notLeft = new CKXPRightParamUnaryOperatorNode(notOp);
                    // The new Not takes its reference before the binary node's slot lets go of the
                    // operand; in the other order the operand could be destroyed.
                    notLeft->setRightNodeObj(binary->leftNodeObj());
                    binary->setLeftNodeObj(notLeft);
                    auto *notRight = new CKXPRightParamUnaryOperatorNode(notOp);
                    notRight->setRightNodeObj(binary->rightNodeObj());
                    binary->setRightNodeObj(notRight);
                    // Walked again, since the new Nots may sit on comparisons or further And/Or
                    // nodes: Not (a > 1 And b = 2) ends as a <= 1 Or b <> 2.
                    return pushNegations(x);
                }
            }
            if (op && isComparisonName(op->name())) {
                // The name only admits the operator; its index is found by identity, and an
                // operator outside this table range keeps its Not.
                for (int i = sopEqualI; i <= sopLessEqualD; ++i) {
                    if (table[i] != op)
                        continue;
                    const int opposite = oppositeComparison(i);
                    auto *negated = opposite >= 0 ? dynamic_cast<CKXPCustomBinaryOperator *>(table[opposite]) : nullptr;
                    if (negated) {
                        binary->setBinaryOperatorObj(negated);
                        return pushNegations(x);
                    }
                    break;
                }
            }
            if (op && op == table[sopIs] && notOp) {
                CKXPCustomNode *right = binary->rightNodeObj();
                // A bare variable node on the right is read as Null, another node with a right
                // operand as Not Null. So Not (x Is Null) becomes x Is Not Null, and Not (x Is Not
                // Null) becomes x Is Null.
                if (right && right->nodeType() == ntVariable) {
                    auto *wrapped = new CKXPRightParamUnaryOperatorNode(notOp);
                    wrapped->setRightNodeObj(right);
                    binary->setRightNodeObj(wrapped);
                    return x;
                }
                if (right && right->rightNodeObj()) {
                    binary->setRightNodeObj(right->rightNodeObj());
                    return x;
                }
            }
        }
    }

    // Down into the operands and parameters.
    if (type == ntFunction) {
        auto *call = static_cast<CKXPFuncNode *>(node);
        // Read once, as parameters are replaced one for one here; foldFunction, which deletes
        // some, reads the count anew each time.
        const int count = call->paramCount();
        for (int i = 0; i < count; ++i) {
            CKXPCustomNode *param = call->paramsObj()->itemObjs(i);
            CKXPCustomNode *replaced = pushNegations(param);
            if (replaced != param)
                call->setParamObj(i, replaced);
        }
        return node;
    }
    if (CKXPCustomNode *left = node->leftNodeObj()) {
        CKXPCustomNode *replaced = pushNegations(left);
        if (replaced != left)
            node->setLeftNodeObj(replaced);
    }
    if (CKXPCustomNode *right = node->rightNodeObj()) {
        CKXPCustomNode *replaced = pushNegations(right);
        if (replaced != right)
            node->setRightNodeObj(replaced);
    }
    return node;
}

CKXPCustomNode *KXPOptimizer::fold(CKXPCustomNode *node)
{
    if (!node)
        return node;
    KXPNodeDepthGuard guard;
    switch (node->nodeType()) {
    case ntFunction:
        return foldFunction(node);
    case ntLeftUnaryOperator:
    case ntRightUnaryOperator:
    case ntBinaryOperator:
        return foldOperator(node);
    default:
        return node;
    }
}

CKXPCustomNode *KXPOptimizer::foldFunction(CKXPCustomNode *node)
{
    auto *call = static_cast<CKXPFuncNode *>(node);
    CKXPCustomFunction *function = call->functionObj();
    if (!function)
        return node;
    const QString name = function->name();
    // The clock changes between evaluations.
    if (sameName(name, "Now") || sameName(name, "Today"))
        return node;
    // Starts true, so a call without parameters counts as constant and is computed once if its
    // function declares itself constant.
    bool allConstant = true;
    for (int i = 0; i < call->paramCount(); ++i) {
        CKXPCustomNode *param = call->paramsObj()->itemObjs(i);
        CKXPCustomNode *replaced = fold(param);
        if (replaced != param)
            call->setParamObj(i, replaced);
        allConstant = allConstant && isConstant(replaced);
    }
    // Only a function that declares its result a function of its arguments is computed once;
    // others (random numbers, model lookups) must run at every evaluation.
    if (allConstant && !function->isAbstract() && declaresConstant(function)) {
        // When the value cannot be computed the same node comes back, and the branch cutting below
        // still applies.
        CKXPCustomNode *constant = makeConstant(node);
        if (constant != node)
            return constant;
    }

    auto param = [call](int i) { return call->paramsObj()->itemObjs(i); };
    if (sameName(name, "IIF")) {
        // Parameters are pairs of condition and value with a final default, and i stands on a
        // condition. In IIF(False, a, x, b, True, c, d) the False pair goes, x moves i to 2, and
        // at True first d and then True itself go, which leaves IIF(x, b, c).
        int i = 0;
        while (call->paramCount() - i >= 3) {
            CKXPCustomNode *condition = param(i);
            if (!isConstant(condition)) {
                i += 2;
                continue;
            }
            if (isTrue(condition)) {
                // Its value is the last one that can be chosen.
                if (call->paramCount() > i + 2)
                    call->deleteParams(i + 2, call->paramCount() - (i + 2));
                call->deleteParams(i, 1);
                break;
            }
            // i stays, as the next pair has moved up to it. A null condition reads false and loses
            // its pair here too.
            call->deleteParams(i, 2);
        }
        // One value is left to choose. It still belongs to node's list, so the caller must take
        // its reference before it drops node.
        if (call->paramCount() == 1)
            return param(0);
        return node;
    }
    if (sameName(name, "CASE")) {
        if (call->paramCount() < 1 || !isConstant(param(0)))
            return node;
        // Matches are decided by the call's own test where it offers one, as evaluation decides
        // them (letter case, float tolerance); otherwise by value equality.
        void *out = nullptr;
        IKXPCaseMatch *test = nullptr;
        if (function->QueryInterface(IID_IKXPCaseMatch, &out) == S_OK)
            test = static_cast<IKXPCaseMatch *>(out);
        // Drops the test's reference on every way out, the early returns included.
        struct Releaser {
            IKXPCaseMatch *p;
            ~Releaser() { kSafeRelease(p); }
        } releaser{test};
        CKXPCustomNode *selector = param(0);
        // Parameter 0 is the selector, followed by pairs of match and value and a default. In
        // CASE(2, 1, a, 2, b, c) the match 1 fails and its pair goes, then 2 matches, c and the
        // match go, and CASE(2, b) gives b.
        int i = 1;
        while (call->paramCount() - i >= 3) {
            CKXPCustomNode *match = param(i);
            if (!isConstant(match)) {
                i += 2;
                continue;
            }
            bool matched = false;
            if (test) {
                // Pairs removed before a failure were found not to match, so the shortened call
                // still chooses the same value.
                try {
                    matched = test->isMatch(selector, match);
                } catch (const KVNException &) {
                    // A value the test cannot read is left for evaluation to report.
                    return node;
                }
            } else {
                CKXPCustomData *a = selector->dataObj();
                CKXPCustomData *b = match->dataObj();
                matched = a && b && a->isEqual(static_cast<IKXPData *>(b), m_ansiNulls);
            }
            if (matched) {
                if (call->paramCount() > i + 2)
                    call->deleteParams(i + 2, call->paramCount() - (i + 2));
                call->deleteParams(i, 1);
                break;
            }
            call->deleteParams(i, 2);
        }
        if (call->paramCount() == 2)
            return param(1);
        return node;
    }
    if (isNullOrComparison(name) && call->paramCount() > 0 && isConstant(param(0)) && param(0)->isNull())
        return makeBoolean(true);
    return node;
}

CKXPCustomNode *KXPOptimizer::foldOperator(CKXPCustomNode *node)
{
    const int type = node->nodeType();
    CKXPFunctionBase *op = nullptr;
    if (type == ntBinaryOperator)
        op = static_cast<CKXPBinaryOperatorNode *>(node)->binaryOperatorObj();
    else
        op = static_cast<CKXPUnaryOperatorNode *>(node)->unaryOperatorObj();
    if (!op)
        return node;
    const bool isIs = type == ntBinaryOperator && sameName(op->name(), "Is");

    if (CKXPCustomNode *left = node->leftNodeObj()) {
        CKXPCustomNode *replaced = fold(left);
        if (replaced != left)
            node->setLeftNodeObj(replaced);
    }
    // What Is means depends on the shape of its right side, a variable node or a node above one,
    // so that side is left unfolded.
    if (!isIs) {
        if (CKXPCustomNode *right = node->rightNodeObj()) {
            CKXPCustomNode *replaced = fold(right);
            if (replaced != right)
                node->setRightNodeObj(replaced);
        }
    }
    CKXPCustomNode *left = node->leftNodeObj();
    CKXPCustomNode *right = node->rightNodeObj();
    bool allConstant;
    if (type == ntBinaryOperator)
        allConstant = isConstant(left) && isConstant(right);
    else
        allConstant = isConstant(type == ntLeftUnaryOperator ? left : right);

    if (!allConstant && type == ntBinaryOperator && left && right && op->resultDataType() == edtBoolean) {
        CKXPCustomNode *constant = isConstant(left) ? left : isConstant(right) ? right : nullptr;
        CKXPCustomNode *other = constant == left ? right : left;
        // True And x gives x, and x And False gives False; a null constant counts as False here.
        // With ANSI nulls on, And with one constant is left as it is.
        if (constant && isBooleanOperator(op, "And") && !m_ansiNulls) {
            return isTrue(constant) ? other : makeBoolean(false);
        }
        // x Or False gives x in either mode, x Or Null gives x only with ANSI nulls off.
        if (constant && isBooleanOperator(op, "Or")) {
            if (isTrue(constant))
                return makeBoolean(true);
            // With ANSI nulls on, x Or Null is null unless x is true: no simpler form exists.
            if (!constant->isNull() || !m_ansiNulls)
                return other;
            return node;
        }
        // 5 Is Null gives False and 5 Is Not Null gives True: the left constant matters only by
        // being null or not.
        if (isIs && isConstant(left) && !isConstant(right)) {
            const bool leftNull = left->isNull();
            return makeBoolean(right->nodeType() == ntVariable ? leftNull : !leftNull);
        }
    }
    if (allConstant && !op->isAbstract())
        return makeConstant(node);
    return node;
}

// A constant node with the value the node computes, or the node itself when it cannot be
// computed now (the failure is left for evaluation to report).
CKXPCustomNode *KXPOptimizer::makeConstant(CKXPCustomNode *node)
{
    CKXPCustomData *value = node->dataObj();
    if (!value)
        return node;
    try {
        // Cleared first, so a flag found set after calc comes from this run.
        value->setIsInvalid(false);
        node->calc();
    } catch (const KVNException &) {
        // A failing operator node leaves the flag set; it is cleared so that the kept node carries
        // no failure into evaluation. Exceptions other than KVNException pass on to the caller.
        value->setIsInvalid(false);
        return node;
    }
    if (value->isInvalid()) {
        value->setIsInvalid(false);
        return node;
    }
    // The constant shares the computed value; the replaced node lets go of its reference.
    return new CKXPConstNode(value);
}

CKXPCustomNode *KXPOptimizer::makeBoolean(bool value)
{
    // Each call makes a value of its own, so no two of these constants share one. The reference
    // taken here keeps it alive until the constant node holds its own.
    CKXPCustomData *data = m_dataTypeCenter->createDataObj(edtBoolean);
    data->AddRef();
    data->setAsBoolean(value);
    auto *node = new CKXPConstNode(data);
    data->Release();
    return node;
}
