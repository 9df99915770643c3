/*
 * Turns a compiled condition tree into a list of texts whose disjunction is equivalent to it.
 * optBuild first copies the engine's nodes into OptTerm trees, expanding xor and pushing negations
 * down as it goes; optDisjuncts then multiplies the ands out over the ors and renders each part
 * through optRender. Operator codes are indexes into one table of names, which the building,
 * negating and rendering steps share. If the expansion grows past its limit, an internal exception
 * abandons it and the whole condition comes back as one text.
 */
#include "krtlogicalopt.h"
#include "krtexprparser.h"
#include "kxpdatatypes.h"
#include "kxpinterfaces.h"
#include "kxpoperatornodeinterfaces.h"
#include <QHash>
#include <memory>
#include <vector>

namespace {

// The position in this array is the operator's code. kOptNegation runs parallel to it, and the
// bound 11 is repeated in optOperatorCodes and krtOperatorText, so a new operator has to be added
// in all of these places.
const char *const kOptOperatorTexts[] = {"not", "and", "or", "xor", "=", "<>", ">", "<", ">=", "<=", "in"};
// Maps a code to the code of its opposite, or -1 when no single operator expresses it. For example
// ">" is 6, entry 6 is 9, and code 9 is "<=".
const int kOptNegation[] = {-1, -1, -1, -1, 5, 4, 9, 8, 7, 6, -1};

const QHash<QString, int32_t> &optOperatorCodes()
{
    static const QHash<QString, int32_t> codes = [] {
        QHash<QString, int32_t> h;
        for (int32_t i = 0; i < 11; ++i)
            h.insert(QString::fromLatin1(kOptOperatorTexts[i]), i);
        return h;
    }();
    return codes;
}

// Gives up the reference the getter handed out and returns the bare pointer. The result is usable
// only while something else, here the parser's tree, still holds the object, and it must not be
// released again.
template <class T> T *optBorrow(T *object)
{
    if (object)
        object->Release();
    return object;
}

// Yields null for a null node or one that is not a binary operator. The reference from
// QueryInterface is dropped at once, so the result is borrowed like that of optBorrow.
IKXPBinaryOperatorNode *optBinaryNodeOf(IKXPNode *node)
{
    IKXPBinaryOperatorNode *binary = nullptr;
    if (node && node->nodeType() == ntBinaryOperator
        && node->QueryInterface(IID_IKXPBinaryOperatorNode, reinterpret_cast<void **>(&binary)) == S_OK && binary)
        binary->Release();
    return binary;
}

// A condition as the rewrite sees it: and/or over comparisons, "not" and opaque operands.
struct OptTerm {
    enum Kind { And, Or, Not, Compare, Operand };
    Kind kind = Operand;
    int32_t code = -1;
    QString left, right; // a comparison's operand texts; an operand's own text in left
    std::unique_ptr<OptTerm> a, b;

    // A deep copy. It exists because optNegate consumes its argument, while the xor expansion
    // needs each side twice.
    std::unique_ptr<OptTerm> copy() const
    {
        auto t = std::make_unique<OptTerm>();
        t->kind = kind;
        t->code = code;
        t->left = left;
        t->right = right;
        if (a)
            t->a = a->copy();
        if (b)
            t->b = b->copy();
        return t;
    }
};

using OptPtr = std::unique_ptr<OptTerm>;

OptPtr optMake(OptTerm::Kind kind, OptPtr a, OptPtr b = nullptr)
{
    auto t = std::make_unique<OptTerm>();
    t->kind = kind;
    t->a = std::move(a);
    t->b = std::move(b);
    return t;
}

// Negations travel down through and/or onto comparisons; "in" and operands keep a "not".
OptPtr optNegate(OptPtr t)
{
    switch (t->kind) {
    case OptTerm::And:
    // De Morgan: not (a and b) becomes (not a) or (not b), and the reverse. Both children are
    // negated recursively, so no "not" is left above an and/or.
    case OptTerm::Or: {
        OptPtr a = optNegate(std::move(t->a));
        OptPtr b = optNegate(std::move(t->b));
        return optMake(t->kind == OptTerm::And ? OptTerm::Or : OptTerm::And, std::move(a), std::move(b));
    }
    // A double negation cancels out: the child is returned and the Not term dropped.
    case OptTerm::Not:
        return std::move(t->a);
    case OptTerm::Compare:
        if (kOptNegation[t->code] >= 0) {
            t->code = kOptNegation[t->code];
            return t;
        }
        return optMake(OptTerm::Not, std::move(t));
    default:
        return optMake(OptTerm::Not, std::move(t));
    }
}

OptPtr optBuild(IKXPNode *node, int depth)
{
    if (depth > CKRTCustomExprParser::kMaxNestDepth * 4)
        throw std::length_error("condition too deep");
    // Code 0, which covers "not" and unknown operator names, and -1 for other nodes both fail the
    // test for a positive code. Such a node becomes an opaque operand that keeps its complete
    // text.
    const int32_t code = krtOperatorCode(node);
    IKXPBinaryOperatorNode *binary = code > 0 ? optBinaryNodeOf(node) : nullptr;
    auto t = std::make_unique<OptTerm>();
    if (!binary) {
        t->left = node->text();
        return t;
    }
    IKXPNode *l = optBorrow(binary->leftOperand());
    IKXPNode *r = optBorrow(binary->rightOperand());
    if (code == 1 || code == 2) {
        return optMake(code == 1 ? OptTerm::And : OptTerm::Or, optBuild(l, depth + 1), optBuild(r, depth + 1));
    }
    // x xor y becomes ((not x) and y) or (x and (not y)). The copies have to be taken before the
    // originals are moved into the second half.
    if (code == 3) {
        OptPtr x = optBuild(l, depth + 1);
        OptPtr y = optBuild(r, depth + 1);
        OptPtr first = optMake(OptTerm::And, optNegate(x->copy()), y->copy());
        OptPtr second = optMake(OptTerm::And, std::move(x), optNegate(std::move(y)));
        return optMake(OptTerm::Or, std::move(first), std::move(second));
    }
    t->kind = OptTerm::Compare;
    t->code = code;
    t->left = l ? l->text() : QString();
    t->right = r ? r->text() : QString();
    return t;
}

// Each compound term gets its own parentheses, so a text can be embedded in a larger condition
// without depending on operator precedence.
QString optRender(const OptTerm &t)
{
    switch (t.kind) {
    case OptTerm::And:
    case OptTerm::Or:
        return QStringLiteral("(") + optRender(*t.a) + (t.kind == OptTerm::And ? QStringLiteral(" and ") : QStringLiteral(" or "))
               + optRender(*t.b) + QStringLiteral(")");
    case OptTerm::Not:
        return QStringLiteral("(not ") + optRender(*t.a) + QStringLiteral(")");
    case OptTerm::Compare:
        return QStringLiteral("(") + t.left + QStringLiteral(" ") + krtOperatorText(t.code) + QStringLiteral(" ") + t.right
               + QStringLiteral(")");
    default:
        return t.left;
    }
}

struct OptTooMany {};

// The disjuncts of a term; an AND of two disjunctions pairs every left part with every right one.
QStringList optDisjuncts(const OptTerm &t)
{
    QStringList out;
    if (t.kind == OptTerm::Or) {
        out = optDisjuncts(*t.a) + optDisjuncts(*t.b);
    } else if (t.kind == OptTerm::And) {
        // (a or b) and (c or d) has two parts on each side and gives 2 * 2 = 4 texts. The product
        // is tested before any pair is built, and in 64 bits; 8 * 8 = 64 still passes, 9 * 8 = 72
        // does not.
        const QStringList left = optDisjuncts(*t.a);
        const QStringList right = optDisjuncts(*t.b);
        if (qint64(left.size()) * right.size() > CKRTLogicalExprOptimal::kMaxDisjuncts)
            throw OptTooMany();
        for (const QString &l : left)
            for (const QString &r : right)
                out.append(QStringLiteral("(") + l + QStringLiteral(" and ") + r + QStringLiteral(")"));
    } else {
        out.append(optRender(t));
    }
    if (out.size() > CKRTLogicalExprOptimal::kMaxDisjuncts)
        throw OptTooMany();
    return out;
}

} // namespace

int32_t krtOperatorCode(IKXPNode *node)
{
    if (!node || node->nodeType() != ntBinaryOperator || node->dataType() != edtBoolean)
        return -1;
    IKXPBinaryOperatorNode *binary = optBinaryNodeOf(node);
    if (!binary)
        return -1;
    IKXPBinaryOperator *op = binary->binaryOperator();
    if (!op)
        return 0;
    // Names are compared in lower case because the table is lower case. The name is held as a
    // separate string, so the operator can be released before the lookup.
    const QString name = op->name().toLower();
    op->Release();
    return optOperatorCodes().value(name, 0);
}

QString krtOperatorText(int32_t code)
{
    return code >= 0 && code < 11 ? QString::fromLatin1(kOptOperatorTexts[code]) : QString();
}

CKRTLogicalExprOptimal::~CKRTLogicalExprOptimal() = default;

QStringList *CKRTLogicalExprOptimal::optimise(CKRTCustomExprParser *parser)
{
    auto result = std::make_unique<QStringList>();
    IKXPParser *engine = parser ? parser->engineParser().intf() : nullptr;
    IKXPNode *root = engine ? optBorrow(engine->root()) : nullptr;
    if (!root)
        return result.release();
    const OptPtr tree = optBuild(root, 0);
    // Only the size limit is caught here. The std::length_error that optBuild throws for excessive
    // depth passes on to the caller, and the unique_ptr frees the list in that case.
    try {
        *result = optDisjuncts(*tree);
    } catch (const OptTooMany &) {
        *result = QStringList{optRender(*tree)};
    }
    // Duplicates are found by exact text, so "(a = 1)" twice becomes one entry, while "(a = 1)"
    // and "(1 = a)" both stay.
    result->removeDuplicates();
    return result.release();
}
