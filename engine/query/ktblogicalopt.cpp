/*
 * Turns a compiled condition into a tree of operator and operand items, replaces Xor by And, Or
 * and Not within a size limit, moves negations down, and prints the tree back as text. Empty text
 * means that neither rewriting pass changed anything. The expansion has to come first, because it
 * creates negations that the second pass then moves. Items only borrow the parser's nodes, so the
 * tree must be printed while those are still alive.
 */
#include "ktblogicalopt.h"
#include "ktbconditionparser.h"
#include "ktbenums.h"
#include "kxpinterfaces.h"
#include "kxpoperatornodeinterfaces.h"
#include <cstring>

namespace {
// The position in this table is the operator code, so its order must match kNot to kXor and the
// codes in the header. print() also writes these names out as operator text.
const char *const kNames[] = {"", "Not", "And", "Or", "Xor", "=", "<>", ">", "<", ">=", "<=", "In", "Like"};
constexpr int kNot = 1, kAnd = 2, kOr = 3, kXor = 4;

std::unique_ptr<CKTBLogicalExprItem> makeOperator(int code, std::unique_ptr<CKTBLogicalExprItem> left,
                                                  std::unique_ptr<CKTBLogicalExprItem> right = nullptr)
{
    std::unique_ptr<CKTBLogicalExprItem> item(new CKTBLogicalExprItem);
    item->kind = 0;
    item->code = code;
    item->left = std::move(left);
    item->right = std::move(right);
    return item;
}

std::unique_ptr<CKTBLogicalExprItem> copyOf(const CKTBLogicalExprItem *item)
{
    if (!item)
        return nullptr;
    // Operators are copied deeply, but an operand's copy points to the same node; the passes
    // rearrange items and leave the nodes alone.
    std::unique_ptr<CKTBLogicalExprItem> copy(new CKTBLogicalExprItem);
    copy->kind = item->kind;
    copy->code = item->code;
    copy->node = item->node;
    copy->left = copyOf(item->left.get());
    copy->right = copyOf(item->right.get());
    return copy;
}

// The number of items of the tree once every Xor in it is expanded (saturating).
long long expandedSize(const CKTBLogicalExprItem *item)
{
    if (!item)
        return 0;
    if (item->kind == 1)
        return 1;
    const long long l = expandedSize(item->left.get());
    const long long r = expandedSize(item->right.get());
    // An Xor turns into five operators (one Or, two And, two Not) and needs both operands twice:
    // with two plain operands that makes 5 + 2 * (1 + 1) = 9 items. Nested Xors double again at
    // each level, so the cap keeps the sum from overflowing.
    long long n = item->code == kXor ? 5 + 2 * (l + r) : 1 + l + r;
    return n > (1LL << 40) ? (1LL << 40) : n;
}

bool expandIn(std::unique_ptr<CKTBLogicalExprItem> &item)
{
    if (!item || item->kind == 1)
        return false;
    bool changed = false;
    if (item->code == kXor) {
        // The size is tested before anything is moved, so a refused Xor stays whole, and Xors
        // nested inside it are not visited either.
        if (expandedSize(item.get()) > CKTBLogicalExprOptimal::kItemLimit)
            return false;
        std::unique_ptr<CKTBLogicalExprItem> a = std::move(item->left);
        std::unique_ptr<CKTBLogicalExprItem> b = std::move(item->right);
        std::unique_ptr<CKTBLogicalExprItem> a2 = copyOf(a.get());
        std::unique_ptr<CKTBLogicalExprItem> b2 = copyOf(b.get());
        item = makeOperator(kOr, makeOperator(kAnd, makeOperator(kNot, std::move(a)), std::move(b)),
                            makeOperator(kAnd, std::move(a2), makeOperator(kNot, std::move(b2))));
        changed = true;
    }
    // The call stands before the || so that it runs even when changed is already true. It also
    // reaches Xors inside both copies of an operand.
    changed = expandIn(item->left) || changed;
    changed = expandIn(item->right) || changed;
    return changed;
}

bool pushIn(std::unique_ptr<CKTBLogicalExprItem> &item)
{
    if (!item || item->kind == 1)
        return false;
    bool changed = false;
    // Removing a double negation can bring up another Not, hence the loop. The And/Or step ends it
    // and leaves its new negations to the recursion below: Not (A And (Not B)) first becomes (Not
    // A) Or (Not (Not B)), then (Not A) Or B.
    while (item->kind == 0 && item->code == kNot && item->left && item->left->kind == 0) {
        CKTBLogicalExprItem *q = item->left.get();
        if (q->code == kNot) {
            std::unique_ptr<CKTBLogicalExprItem> inner = std::move(q->left);
            item = std::move(inner);
            changed = true;
        } else if (q->code == kAnd || q->code == kOr) {
            std::unique_ptr<CKTBLogicalExprItem> l = std::move(q->left);
            std::unique_ptr<CKTBLogicalExprItem> r = std::move(q->right);
            item = makeOperator(q->code == kAnd ? kOr : kAnd, makeOperator(kNot, std::move(l)),
                                makeOperator(kNot, std::move(r)));
            changed = true;
        } else {
            // A comparison keeps its negation: with a null operand the comparison and its
            // opposite are both false, so Not (x = 1) and x <> 1 differ there.
            break;
        }
        if (!item)
            return changed;
    }
    if (item->kind == 0) {
        changed = pushIn(item->left) || changed;
        changed = pushIn(item->right) || changed;
    }
    return changed;
}
} // namespace

int logicalOperatorCode(IKXPNode *node)
{
    if (!node || node->dataType() != edtBoolean)
        return 0;
    IKXPBinaryOperatorNode *binary = nullptr;
    if (node->QueryInterface(IID_IKXPBinaryOperatorNode, reinterpret_cast<void **>(&binary)) != S_OK || !binary)
        return 0;
    IKXPBinaryOperator *op = binary->binaryOperator();
    binary->Release();
    if (!op)
        return 0;
    const QString name = op->name();
    op->Release();
    for (int code = 1; code < int(sizeof(kNames) / sizeof(kNames[0])); ++code)
        if (name == QLatin1String(kNames[code]))
            return code;
    return 0;
}

std::unique_ptr<CKTBLogicalExprItem> CKTBLogicalExprOptimal::build(IKXPNode *node)
{
    if (!node)
        return nullptr;
    const int code = logicalOperatorCode(node);
    if (code == 0) {
        std::unique_ptr<CKTBLogicalExprItem> item(new CKTBLogicalExprItem);
        item->kind = 1;
        item->node = node;
        return item;
    }
    IKXPBinaryOperatorNode *binary = nullptr;
    // The result is not tested, because a code other than 0 means that logicalOperatorCode already
    // got this interface from the same node.
    node->QueryInterface(IID_IKXPBinaryOperatorNode, reinterpret_cast<void **>(&binary));
    IKXPNode *left = binary->leftOperand();
    IKXPNode *right = binary->rightOperand();
    binary->Release();
    std::unique_ptr<CKTBLogicalExprItem> l = build(left);
    std::unique_ptr<CKTBLogicalExprItem> r = build(right);
    // Operand items still point to these nodes after the release, so they rely on the parent node
    // keeping its operands alive.
    if (left)
        left->Release();
    if (right)
        right->Release();
    return makeOperator(code, std::move(l), std::move(r));
}

bool CKTBLogicalExprOptimal::expandXor(std::unique_ptr<CKTBLogicalExprItem> &item) { return expandIn(item); }

bool CKTBLogicalExprOptimal::pushNot(std::unique_ptr<CKTBLogicalExprItem> &item) { return pushIn(item); }

void CKTBLogicalExprOptimal::print(QString &text, const CKTBLogicalExprItem *item)
{
    if (!item)
        return;
    if (item->kind == 1) {
        // An operand that is itself an operation is bracketed, so it reads back as one.
        const QString own = item->node->textWithVisitor(nullptr, 0);
        IKXPUnaryOperatorNode *unary = nullptr;
        const bool isUnary =
            item->node->QueryInterface(IID_IKXPUnaryOperatorNode, reinterpret_cast<void **>(&unary)) == S_OK && unary;
        if (unary)
            unary->Release();
        // A space in the text is taken as the sign of an operation, so "a + b" gets brackets and a
        // bare name does not.
        if (isUnary || own.contains(QLatin1Char(' ')))
            text += QLatin1Char('(') + own + QLatin1Char(')');
        else
            text += own;
        return;
    }
    if (item->code == kNot) {
        text += QLatin1String("(Not ");
        print(text, item->left.get());
        text += QLatin1Char(')');
        return;
    }
    text += QLatin1Char('(');
    print(text, item->left.get());
    text += QLatin1Char(' ') + QLatin1String(kNames[item->code]) + QLatin1Char(' ');
    print(text, item->right.get());
    text += QLatin1Char(')');
}

QString optimizeCondition(CKTBConditionParser *parser)
{
    IKXPNode *root = parser ? parser->rootNode() : nullptr;
    if (!root)
        return QString();
    std::unique_ptr<CKTBLogicalExprItem> tree = CKTBLogicalExprOptimal::build(root);
    // Both passes must run, so their answers are not joined with || in one expression. For A Xor B
    // with plain operands the text becomes (((Not A) And B) Or (A And (Not B))).
    const bool x = CKTBLogicalExprOptimal::expandXor(tree);
    const bool n = CKTBLogicalExprOptimal::pushNot(tree);
    QString text;
    if (x || n)
        CKTBLogicalExprOptimal::print(text, tree.get());
    return text;
}

void installConditionOptimizer() { CKTBConditionParser::setNormaliser(&optimizeCondition); }
