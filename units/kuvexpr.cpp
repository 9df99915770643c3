/*
 * Turns an elevation text (a number, a name, or arithmetic over at most one name) into the form to
 * store, to edit or to display. The four functions at the end go through printElevation, which
 * parses the text into a tree, lets normalize fold the numbers around the name, has markAddends
 * pick out the numbers that are lengths, and then prints the tree. That order matters: normalize
 * replaces nodes, and clone does not carry the addend mark. The steps share the parser's
 * m_hasError flag, which stays set once raised, so callers test it after a step before using the
 * result. Trees are raw pointers owned by whoever holds the root, and a parenthesised group is
 * read by a nested parser that shares the outermost operator counter.
 */
#include "kuvexpr.h"
#include "kvncommon/kvnfiguretext.h"
#include "kuvdigitgroup.h"
#include "kuvfuncmgr.h"
#include "kuvmgr.h"
#include "kuvparsers.h"
#include "kvncommon/kvncommonfuncs.h"
#include <cmath>
#include <exception>
#include <memory>

namespace KUV {

namespace {

const char *const tooDeepMessage = "expression nested too deeply!";
const char *const tooLongMessage = "expression too long!";

// Compares the whole text, so the operand "-5" is not taken for an operator. A lone "-" operand
// does match, which is why callers test isOperator as well where it matters.
bool isAdditive(const QString &text) { return text == QLatin1String("+") || text == QLatin1String("-"); }
bool isMultiplicative(const QString &text) { return text == QLatin1String("*") || text == QLatin1String("/"); }

// isNumeric also passes texts no reader takes ("2e2."): a number here is one both accept.
bool readNumber(const QString &text, double &value)
{
    if (!isNumeric(text))
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

// Gives 0 when there is no measure or no current unit. Since 0 lies in neither code range below,
// both the fraction rule and the name rule are then off.
int elevationUnitCode()
{
    const KMeasure *measure = KUVMgr::curConfigMeasure(3);
    const KUnit *unit = measure ? measure->getCurUnit() : nullptr;
    return unit ? unit->getUnitIdentifyCode() : 0;
}

// Numbers the parser writes into texts it reads again: never in exponent form, whose minus
// sign the token reader would take for an operator.
QString numberText(double value) { return KCommonUnitParser::plainNumberText(value); }

// Codes 10 to 13 let nextToken keep a slash inside a feet-and-inch literal. Codes 14 to 16 make
// classifyOperand take any text that is not a number as a name, before it looks for foot or inch
// marks.
bool imperialFractionCode(int code) { return code >= 10 && code <= 13; }
bool metricNameCode(int code) { return code >= 14 && code <= 16; }

} // namespace

// ---- Nodes -------------------------------------------------------------------------------------

KUVNode::KUVNode() = default;

// A node owns its children and frees the whole subtree. A child that is to live on under another
// node must be cloned or moved out of its old slot first, or it is deleted twice.
KUVNode::~KUVNode()
{
    delete left;
    delete right;
}

// Deep copy, owned by the caller; a node of kind 0 has nothing to copy and gives null. An
// operator's copy leaves out value, valueText and isImperial, and no copy takes isAddend, so
// marking addends has to wait until the rewriting is over.
KUVNode *KUVNode::clone() const
{
    if (kind == 0)
        return nullptr;
    auto *copy = new KUVNode;
    copy->kind = kind;
    copy->text = text;
    copy->isVar = isVar;
    // The sign of a group travels with it: a rewrite that moves the group keeps its meaning.
    copy->negated = negated;
    if (kind == 2) {
        copy->parenthesised = parenthesised;
        copy->left = left ? left->clone() : nullptr;
        copy->right = right ? right->clone() : nullptr;
    } else {
        copy->value = value;
        copy->valueText = valueText;
        copy->isImperial = isImperial;
    }
    return copy;
}

// Strict: operators of equal rank, such as * beside /, give false, and so does a null other.
bool KUVNode::bindsTighterThan(const KUVNode *other) const
{
    return other && isMultiplicative(text) && isAdditive(other->text);
}

// ---- Parser ------------------------------------------------------------------------------------

KUVParser::KUVParser(const QString &text) : KUVParser(text, 0, nullptr) {}

// The text is trimmed so that a leading sign stands at index 0, where nextToken looks for it. A
// nested parser gets the outer counter, so maxOperators bounds the whole expression and not each
// group separately.
KUVParser::KUVParser(const QString &text, int depth, int *operators)
    : m_expression(text.trimmed()), m_length(m_expression.size()), m_unitCode(elevationUnitCode()), m_depth(depth),
      m_operators(operators ? operators : &m_ownOperators)
{
}

KUVParser::~KUVParser() = default;

// The first message wins; later failures are mostly consequences of it. An empty message still
// raises the flag, which is how a step refuses a text without giving a reason.
void KUVParser::fail(const QString &message)
{
    if (!m_hasError)
        m_errorMessage = message;
    m_hasError = true;
}

// Starts just behind an opening parenthesis that nextToken has already consumed and returns the
// text up to its partner, leaving the position behind that partner. For "(2+(a-1))*3" it returns
// "2+(a-1)" and the next character read is the *; the depth count skips the inner pair.
QString KUVParser::readGroup()
{
    // An opening parenthesis at the very end yields an empty group without an error here. The
    // nested parser then returns no tree, and nextToken turns that into the failure.
    if (m_position >= m_length)
        return QString();
    const int start = m_position;
    int depth = 0;
    while (m_position < m_length) {
        const QChar c = m_expression.at(m_position);
        if (c == QLatin1Char(')') && depth == 0) {
            const QString group = m_expression.mid(start, m_position - start);
            ++m_position;
            return group;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        ++m_position;
    }
    fail(depth > 0 ? QStringLiteral("missing) error!") : QStringLiteral("missing(error!"));
    return QString();
}

// The caller owns the result. Null means that classifyOperand refused the text, and the half-made
// node is already freed.
KUVNode *KUVParser::makeOperand(const QString &text)
{
    auto *node = new KUVNode;
    node->kind = 1;
    node->setText(text);
    classifyOperand(node);
    if (m_hasError) {
        delete node;
        return nullptr;
    }
    return node;
}

// Flips the sign in whichever form the operand carries it. A name toggles a leading minus, so "a"
// becomes "-a" and then "a" again, while a plain number is written anew and classified again to
// refresh its value and range check.
void KUVParser::negateOperand(KUVNode *node)
{
    if (node->isVar) {
        node->setText(node->text.startsWith(QLatin1Char('-')) ? node->text.mid(1) : QLatin1Char('-') + node->text);
        node->valueText = node->text;
    } else if (node->isImperial) {
        // The text turns from feet and inches into a plain decimal, but isImperial stays set, so
        // evaluate still refuses to add a plain number to it.
        node->value = -node->value;
        node->valueText = numberText(node->value);
        node->text = node->valueText;
    } else {
        node->setText(numberText(-node->value));
        classifyOperand(node);
    }
}

// Returns an operand, a bare operator without children, or the finished tree of a group. Null
// means either the end of the text or a failure, so callers must look at m_hasError to tell them
// apart.
KUVNode *KUVParser::nextToken()
{
    QString token;
    while (true) {
        if (m_position >= m_length)
            return token.isEmpty() ? nullptr : makeOperand(token);
        const QChar c = m_expression.at(m_position++);
        if (c == QLatin1Char('(')) {
            // Only a minus may stand directly before a group: "-(a+1)" is read, while "f(a)" and
            // "2(a)" are refused.
            if (!token.isEmpty() && token != QLatin1String("-")) {
                fail(QStringLiteral("unsupport function!"));
                return nullptr;
            }
            const QString group = readGroup();
            if (m_hasError)
                return nullptr;
            // Each group is parsed by a parser of its own: the depth is bounded so that the
            // stack is too.
            if (m_depth + 1 > maxDepth) {
                fail(QString::fromLatin1(tooDeepMessage));
                m_limitHit = true;
                return nullptr;
            }
            KUVParser sub(group, m_depth + 1, m_operators);
            KUVNode *tree = sub.parse();
            if (!tree) {
                // Only a limit message travels outward through the enclosing groups. Other
                // failures inside a group reach the outer parser as an error without text.
                if (sub.m_limitHit) {
                    fail(sub.m_errorMessage);
                    m_limitHit = true;
                } else {
                    fail(QString());
                }
                return nullptr;
            }
            // parse reads this flag to keep a group whole: without it "(a+1)*2" would be attached
            // as a+(1*2).
            tree->parenthesised = true;
            if (token == QLatin1String("-")) {
                // A single operand takes the sign itself; a group keeps it as its flag.
                if (tree->isOperand()) {
                    negateOperand(tree);
                    if (m_hasError) {
                        delete tree;
                        return nullptr;
                    }
                } else {
                    tree->negated = true;
                }
            }
            return tree;
        }
        const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
        // A sign at the very start belongs to the first operand: a minus opens the token and a
        // plus is dropped.
        if (sign && m_position - 1 == 0) {
            if (c == QLatin1Char('-'))
                token += c;
            continue;
        }
        // A sign directly behind another operator character is a sign, not an operator, so "5*-3"
        // gives 5, * and -3. Two such minus signs cancel: in "5---3" the first is the operator,
        // the second opens the token and the third clears it, leaving 5-3.
        if (sign && m_position >= 2) {
            const QChar before = m_expression.at(m_position - 2);
            if (before == QLatin1Char('+') || before == QLatin1Char('-') || before == QLatin1Char('*')
                || before == QLatin1Char('/')) {
                if (c == QLatin1Char('-')) {
                    if (token == QLatin1String("-"))
                        token.clear();
                    else
                        token += c;
                }
                continue;
            }
        }
        if (sign || c == QLatin1Char('*') || c == QLatin1Char('/')) {
            // With a fraction unit a slash can belong to a literal such as 5 1/2". It stays in the
            // token only if the text so far holds nothing but digits, spaces, foot marks and minus
            // signs, and the digits after it end in an inch mark. Without that mark, 6/2 remains a
            // division.
            if (c == QLatin1Char('/') && imperialFractionCode(m_unitCode) && !token.isEmpty()) {
                bool literalHead = true;
                for (const QChar t : qAsConst(token)) {
                    if (!(t == QLatin1Char(' ') || t == QLatin1Char('\'') || t == QLatin1Char('-')
                          || (t >= QLatin1Char('0') && t <= QLatin1Char('9'))))
                        literalHead = false;
                }
                if (literalHead) {
                    int p = m_position;
                    while (p < m_length && m_expression.at(p) >= QLatin1Char('0') && m_expression.at(p) <= QLatin1Char('9'))
                        ++p;
                    if (p > m_position && p < m_length && m_expression.at(p) == QLatin1Char('"')) {
                        token += c;
                        continue;
                    }
                }
            }
            if (token.isEmpty()) {
                // Counted where the operator node is made, so an operator that first ended an
                // operand and was stepped back over counts once.
                if (++*m_operators > maxOperators) {
                    fail(QString::fromLatin1(tooLongMessage));
                    m_limitHit = true;
                    return nullptr;
                }
                auto *node = new KUVNode;
                node->kind = 2;
                node->setText(QString(c));
                return node;
            }
            // Steps back so that the next call meets the operator with an empty token and returns
            // it as a node.
            --m_position;
            return makeOperand(token);
        }
        // Spaces are collected too; a literal such as 5 1/2" needs its inner space to stay one
        // operand.
        token += c;
    }
}

// Builds the tree from left to right, one operator and right operand at a time. The caller owns
// the result. A text without tokens gives null with no error set, so a null result has to be
// checked apart from m_hasError.
KUVNode *KUVParser::parse()
{
    // A text nested too deeply is refused before any group is read: reading each group of a
    // deep text again at every level would take its length times its depth.
    if (m_depth == 0) {
        // The scan needs to run only in the outermost parser, since the nested texts are parts of
        // this one. A closing parenthesis without a partner does not take the count below zero, so
        // it cannot hide later depth.
        int depth = 0;
        for (const QChar c : qAsConst(m_expression)) {
            if (c == QLatin1Char('(') && ++depth > maxDepth) {
                fail(QString::fromLatin1(tooDeepMessage));
                m_limitHit = true;
                return nullptr;
            }
            if (c == QLatin1Char(')') && depth > 0)
                --depth;
        }
    }
    KUVNode *root = nextToken();
    if (m_hasError)
        return nullptr;
    KUVNode *op = nextToken();
    if (m_hasError) {
        delete root;
        return nullptr;
    }
    while (op) {
        // A group is an operator node too, but one with its operands: it is no operator token.
        if (!op->isOperator() || op->left) {
            // Reached when an operand or a group follows a complete operand, as in "(2)3".
            fail(QStringLiteral("missing operator!"));
            delete op;
            delete root;
            return nullptr;
        }
        KUVNode *right = nextToken();
        if (m_hasError) {
            delete root;
            delete op;
            return nullptr;
        }
        // An operator standing where an operand belongs has no operands of its own: it would
        // enter the tree without children.
        if (!right || (right->isOperator() && !right->left) || (root->isOperator() && !root->left)) {
            fail(QStringLiteral("can not be nil afer operator"));
            delete right;
            delete root;
            delete op;
            return nullptr;
        }
        op->right = right;
        // A product after an open sum takes over the sum's right operand. For "a+2*3" the root is
        // a+2 when * arrives; the 2 moves under the *, giving a+(2*3). In the other cases the new
        // operator goes on top, which makes "9-4-2" read as (9-4)-2.
        if (root->isOperator() && !root->parenthesised && isAdditive(root->text) && isMultiplicative(op->text)) {
            op->left = root->right;
            root->right = op;
        } else {
            op->left = root;
            root = op;
        }
        op = nextToken();
        if (m_hasError) {
            delete root;
            return nullptr;
        }
    }
    // Catches a text that is nothing but an operator, for which the loop above never ran.
    if (root && root->isOperator() && !root->left) {
        fail(QStringLiteral("can not be nil afer operator"));
        delete root;
        return nullptr;
    }
    return root;
}

// The order of the tests decides the kind: number first, then a name if the unit has one of the
// name codes, then feet and inches, and a name for whatever is left. A plain number keeps its
// typed text and display-unit value, whereas a feet-and-inch literal is converted to store units
// here.
void KUVParser::classifyOperand(KUVNode *node)
{
    const QString &t = node->text;
    double v = 0;
    if (readNumber(t, v)) {
        // Exactly 1e15 and -1e15 still pass. The isfinite test is needed because a NaN compares
        // false with both bounds.
        if (v > 1e15 || !std::isfinite(v)) {
            fail(t + QStringLiteral(" is too big"));
            node->value = 1;
            node->valueText = QStringLiteral("1");
        } else if (v < -1e15) {
            fail(t + QStringLiteral(" is too Small"));
            node->value = 1;
            node->valueText = QStringLiteral("1");
        } else {
            node->value = v;
            node->valueText = t;
        }
        return;
    }
    if (metricNameCode(m_unitCode)) {
        node->valueText = t;
        node->isVar = true;
        return;
    }
    if (t.endsWith(QLatin1Char('\'')) || t.endsWith(QLatin1Char('"'))) {
        KUVFuncMgr *funcs = getKUVFuncMgr();
        node->isImperial = true;
        if (funcs->checkDisplay(3, t)) {
            // From here on value and valueText are in store units. That is why storeAddend passes
            // an imperial number through unconverted while it converts a plain one.
            node->value = funcs->displayToStore(3, t, 3);
            node->valueText = numberText(node->value);
        } else {
            fail(QStringLiteral("Imperial format error: ") + t);
            node->value = 1;
            node->valueText = QStringLiteral("1");
        }
        return;
    }
    node->valueText = t;
    node->isVar = true;
}

// Computes the subtree from its operands' values and returns 0 on failure, so the result counts
// only while m_hasError is unset. The node's own negated flag is not applied here; normalize does
// that when it folds.
double KUVParser::evaluate(KUVNode *node)
{
    if (!node)
        return 0;
    if (node->isOperand())
        return node->value;
    const double l = evaluate(node->left);
    const double r = evaluate(node->right);
    const bool li = node->left && node->left->isImperial;
    const bool ri = node->right && node->right->isImperial;
    const QString &t = node->text;
    if (t == QLatin1String("+")) {
        // One side is a length in store units and the other a bare number, so the sum would mix
        // two scales.
        if (li != ri) {
            fail(QStringLiteral("imperial number can not add with const!"));
            return 0;
        }
        return figureSum(l, r);
    }
    if (t == QLatin1String("-")) {
        if (li != ri) {
            fail(QStringLiteral("imperial number can not sub with const!"));
            return 0;
        }
        return figureDifference(l, r);
    }
    if (t == QLatin1String("*")) {
        // A length may be scaled by a number, but a length times a length would no longer be an
        // elevation.
        if (li && ri) {
            fail(QStringLiteral("imperial can not mul by imperial!"));
            return 0;
        }
        return l * r;
    }
    if (t == QLatin1String("/")) {
        // Tested before the unit rules, so a zero length as divisor is also reported as a division
        // by zero.
        if (r == 0) {
            fail(QStringLiteral("can not div by zero!"));
            return 0;
        }
        if (!li && ri) {
            fail(QStringLiteral("not imperial can not div by imperial!"));
            return 0;
        }
        if (li && ri) {
            fail(QStringLiteral("imperial can not div by imperial!"));
            return 0;
        }
        return l / r;
    }
    return 0;
}

// Also true for an operator node that normalize or a rewrite has marked. This lets a reduced part
// such as 2*a count as the name in the tree above it.
bool KUVParser::holdsName(const KUVNode *node) const { return node && node->isVar; }

// A plain operand is any number, including one that came from feet and inches.
bool KUVParser::isPlain(const KUVNode *node) const { return node && node->isOperand() && !node->isVar; }

// A new operator over the given parts, normalised before it is attached.
KUVNode *KUVParser::op(const QString &symbol, KUVNode *l, KUVNode *r)
{
    auto *node = new KUVNode;
    node->kind = 2;
    node->setText(symbol);
    node->left = l;
    node->right = r;
    return node;
}

// n op X, X holding the name on one side; null when no row applies.
KUVNode *KUVParser::rewriteLeft(KUVNode *n, const QString &symbol, KUVNode *x)
{
    // Moves n to the number inside X so that the two fold and the name stands alone on one side.
    // 5-(a+2) becomes (5-2)-a and so 3-a; 10-(2-a) becomes a+(10-2) and so a+8. normalize calls
    // this only when both operators are additive or both multiplicative.
    const bool vLeft = holdsName(x->left);
    const QChar xo = x->text.at(0);
    const QChar o = symbol.at(0);
    // The parts are copied because normalize deletes the old node, with n and X under it, once the
    // result exists.
    KUVNode *v = (vLeft ? x->left : x->right)->clone();
    KUVNode *other = (vLeft ? x->right : x->left)->clone();
    KUVNode *num = n->clone();
    auto inner = [&](const char *s, KUVNode *a, KUVNode *b) {
        KUVNode *node = op(QString::fromLatin1(s), a, b);
        normalize(node);
        return node;
    };
    KUVNode *result = nullptr;
    bool marked = false;
    if (o == QLatin1Char('-')) {
        if (xo == QLatin1Char('+') && vLeft)
            result = op(QStringLiteral("-"), inner("-", num, other), v);
        else if (xo == QLatin1Char('-') && vLeft)
            result = op(QStringLiteral("-"), inner("+", num, other), v);
        else if (xo == QLatin1Char('+'))
            result = op(QStringLiteral("-"), inner("-", num, other), v);
        else
            result = op(QStringLiteral("+"), v, inner("-", num, other));
    } else if (o == QLatin1Char('+')) {
        // 5+(a-2) becomes a+(5-2), that is a+3, and 5+(2-a) becomes (5+2)-a, that is 7-a.
        if (xo == QLatin1Char('+'))
            result = op(QStringLiteral("+"), v, inner("+", num, other));
        else if (vLeft)
            result = op(QStringLiteral("+"), v, inner("-", num, other));
        else
            result = op(QStringLiteral("-"), inner("+", num, other), v);
    } else if (o == QLatin1Char('*')) {
        // Products and quotients get the name mark, so an enclosing node treats the result as the
        // side with the name. 6*(a/2) becomes (6/2)*a, and 6*(2/a) becomes (6*2)/a.
        marked = true;
        if (xo == QLatin1Char('*'))
            result = op(QStringLiteral("*"), inner("*", num, other), v);
        else if (vLeft)
            result = op(QStringLiteral("*"), inner("/", num, other), v);
        else
            result = op(QStringLiteral("/"), inner("*", num, other), v);
    } else {
        // Dividing by a quotient turns it over: 6/(a/2) becomes (6*2)/a, and 6/(2/a) becomes
        // (6/2)*a.
        marked = true;
        if (xo == QLatin1Char('*'))
            result = op(QStringLiteral("/"), inner("/", num, other), v);
        else if (vLeft)
            result = op(QStringLiteral("/"), inner("*", num, other), v);
        else
            result = op(QStringLiteral("*"), inner("/", num, other), v);
    }
    result->isVar = marked;
    return result;
}

// X op n, X holding the name on one side.
KUVNode *KUVParser::rewriteRight(KUVNode *x, const QString &symbol, KUVNode *n)
{
    // The counterpart of rewriteLeft for a number on the right. X may carry a minus in front here:
    // for + and - the table has separate rows for it, while for * and / normalize has already
    // moved that sign into n.
    const bool vLeft = holdsName(x->left);
    const bool neg = x->negated;
    const QChar xo = x->text.at(0);
    const QChar o = symbol.at(0);
    KUVNode *v = (vLeft ? x->left : x->right)->clone();
    KUVNode *other = (vLeft ? x->right : x->left)->clone();
    KUVNode *num = n->clone();
    // The negated argument makes normalize change the sign when it folds the two numbers, which
    // saves building a separate negation node.
    auto inner = [&](const char *s, KUVNode *a, KUVNode *b, bool negated = false) {
        KUVNode *node = op(QString::fromLatin1(s), a, b);
        node->negated = negated;
        normalize(node);
        return node;
    };
    const bool plus = xo == QLatin1Char('+');
    KUVNode *result = nullptr;
    bool marked = false;
    if (o == QLatin1Char('+')) {
        // Without the sign, (a-2)+5 becomes a+(5-2), that is a+3. With it, -(a-2)+5 becomes
        // (5+2)-a, that is 7-a.
        if (!neg) {
            if (plus && vLeft)
                result = op(QStringLiteral("+"), v, inner("+", other, num));
            else if (vLeft)
                result = op(QStringLiteral("+"), v, inner("-", num, other));
            else if (plus)
                result = op(QStringLiteral("+"), v, inner("+", other, num));
            else
                result = op(QStringLiteral("-"), inner("+", other, num), v);
        } else {
            if (plus && vLeft)
                result = op(QStringLiteral("-"), inner("-", num, other), v);
            else if (vLeft)
                result = op(QStringLiteral("-"), inner("+", num, other), v);
            else if (plus)
                result = op(QStringLiteral("-"), inner("-", num, other), v);
            else
                result = op(QStringLiteral("+"), inner("-", num, other), v);
        }
    } else if (o == QLatin1Char('-')) {
        // (a-2)-5 becomes a-(2+5), that is a-7. With a minus in front, -(a+2)-5 folds 5+2 under
        // the negated flag to -7 and gives -7-a, and -(2-a)-5 gives -7+a.
        if (!neg) {
            if (plus && vLeft)
                result = op(QStringLiteral("+"), v, inner("-", other, num));
            else if (vLeft)
                result = op(QStringLiteral("-"), v, inner("+", other, num));
            else if (plus)
                result = op(QStringLiteral("+"), v, inner("-", other, num));
            else
                result = op(QStringLiteral("-"), inner("-", other, num), v);
        } else {
            if (plus && vLeft)
                result = op(QStringLiteral("-"), inner("+", num, other, true), v);
            else if (vLeft)
                result = op(QStringLiteral("-"), inner("-", other, num), v);
            else if (plus)
                result = op(QStringLiteral("-"), inner("+", other, num, true), v);
            else
                result = op(QStringLiteral("+"), inner("+", other, num, true), v);
        }
    } else {
        // (a/2)*6 becomes a*(6/2), (a/2)/3 becomes a/(2*3), and (6/a)/2 becomes (6/2)/a. The name
        // stays on the side of the fraction it was on.
        marked = true;
        const bool times = o == QLatin1Char('*');
        const bool xTimes = xo == QLatin1Char('*');
        if (times && !vLeft)
            result = op(xTimes ? QStringLiteral("*") : QStringLiteral("/"), inner("*", other, num), v);
        else if (times && xTimes)
            result = op(QStringLiteral("*"), inner("*", other, num), v);
        else if (times)
            result = op(QStringLiteral("*"), v, inner("/", num, other));
        else if (vLeft && xTimes)
            result = op(QStringLiteral("*"), v, inner("/", other, num));
        else if (vLeft)
            result = op(QStringLiteral("/"), v, inner("*", other, num));
        else if (xTimes)
            result = op(QStringLiteral("*"), inner("/", other, num), v);
        else
            result = op(QStringLiteral("/"), inner("/", other, num), v);
    }
    result->isVar = marked;
    return result;
}

// Works bottom-up: children first, then one of three shapes at this node. The pointer is passed by
// reference because the node may be deleted and replaced, so pointers to it or its children must
// not be used after the call. On an error the tree may be only partly rewritten, but it is still
// owned by the caller.
void KUVParser::normalize(KUVNode *&node)
{
    if (!node)
        return;
    if (node->isOperator() && node->left && node->right && isMultiplicative(node->text)) {
        const KUVNode *l = node->left;
        const KUVNode *r = node->right;
        if ((l->isOperand() && l->isImperial && holdsName(r)) || (r->isOperand() && r->isImperial && holdsName(l))) {
            fail(QStringLiteral("var can not div or mul with imperial"));
            return;
        }
    }
    if (m_hasError || node->isOperand() || !node->left || !node->right)
        return;
    // A child already marked as holding the name is reduced and is not visited again.
    if (node->left->isOperator() && !node->left->isVar)
        normalize(node->left);
    if (m_hasError)
        return;
    if (node->right->isOperator() && !node->right->isVar)
        normalize(node->right);
    if (m_hasError)
        return;

    // Read only now, because normalising the children may have replaced both.
    KUVNode *l = node->left;
    KUVNode *r = node->right;
    QString symbol = node->text;
    // True when exactly one side of an operator holds the name. With names on both sides or on
    // neither, the rewrites have no single number to combine with.
    auto differs = [&](const KUVNode *x) {
        return x->isOperator() && x->left && x->right && holdsName(x->left) != holdsName(x->right);
    };

    // Shape A: n op X.
    if (isPlain(l) && differs(r)) {
        KUVNode *x = r;
        KUVNode *result = nullptr;
        // Multiplies out: 2*(a+3) becomes 2*a+6, the second product folding at once. A minus in
        // front of the sum goes into the factor first, so 2*-(a+3) gives -2*a+(-6).
        if (symbol == QLatin1String("*") && isAdditive(x->text)) {
            if (x->negated)
                negateOperand(l);
            KUVNode *rightPart = op(QStringLiteral("*"), l->clone(), x->right->clone());
            normalize(rightPart);
            KUVNode *leftPart = op(QStringLiteral("*"), l->clone(), x->left->clone());
            normalize(leftPart);
            result = op(x->text, leftPart, rightPart);
        } else if (symbol == QLatin1String("/") && isAdditive(x->text)) {
            // A number over a sum that holds the name has no rewrite that keeps the value.
            return;
        } else if (isMultiplicative(x->text) && isAdditive(symbol)) {
            // In a case like 5+2*a the two numbers cannot be combined, so the node stays as it is.
            return;
        } else {
            // rewriteLeft does not read the sign of X, so it is settled first: n-(-X) becomes n+X,
            // n+(-X) becomes n-X, and for * and / the sign moves to n.
            if (x->negated) {
                if (symbol == QLatin1String("-"))
                    symbol = QStringLiteral("+");
                else if (symbol == QLatin1String("+"))
                    symbol = QStringLiteral("-");
                else
                    negateOperand(l);
                x->negated = false;
            }
            if (m_hasError)
                return;
            result = rewriteLeft(l, symbol, x);
        }
        // The result consists of clones, so the old node can go with everything under it; l, r and
        // x are dangling from here on.
        delete node;
        node = result;
        renormalize(node);
        return;
    }

    // Shape B: X op n.
    if (differs(l) && r->isOperand()) {
        // The right operand is a second name. Nothing folds, and markAddends later refuses the
        // tree for holding two names.
        if (!isPlain(r))
            return;
        KUVNode *x = l;
        KUVNode *result = nullptr;
        // Division can be distributed here because the sum is the dividend: (a+6)/2 becomes a/2+3.
        if (isMultiplicative(symbol) && isAdditive(x->text)) {
            if (x->negated)
                negateOperand(r);
            KUVNode *rightPart = op(symbol, x->right->clone(), r->clone());
            normalize(rightPart);
            KUVNode *leftPart = op(symbol, x->left->clone(), r->clone());
            normalize(leftPart);
            result = op(x->text, leftPart, rightPart);
        } else if (isMultiplicative(x->text) && isAdditive(symbol)) {
            return;
        } else {
            // Only * and / move the sign into n; for + and - it stays on X, where rewriteRight
            // reads it.
            if (isMultiplicative(symbol) && x->negated) {
                negateOperand(r);
                x->negated = false;
            }
            if (m_hasError)
                return;
            result = rewriteRight(x, symbol, r);
        }
        delete node;
        node = result;
        renormalize(node);
        return;
    }

    // Shape C: two operands.
    if (l->isOperand() && r->isOperand()) {
        // A name next to an operand cannot be computed. The mark tells the levels above that this
        // part holds a name and is finished.
        if (l->isVar || r->isVar) {
            node->isVar = true;
            return;
        }
        const double v = evaluate(node);
        auto *folded = new KUVNode;
        folded->kind = 1;
        // A length scaled by a number is still a length in store units, so the flag must survive
        // the fold.
        folded->isImperial = l->isImperial || r->isImperial;
        // The sign of a negated group is applied here, where the group turns into a single number.
        // Classifying the text again also holds the result to the 1e15 range.
        folded->setText(numberText(node->negated ? -v : v));
        classifyOperand(folded);
        delete node;
        node = folded;
    }
}

// A rewritten tree is normalised once more, so that a store text read again normalises to
// itself: a product moved over a sum that holds the name is then distributed as well.
void KUVParser::renormalize(KUVNode *&node)
{
    // The counter measures how deeply rewrites are nested, as it is lowered again on the way out.
    // At the limit the tree is left as it stands, without an error.
    if (m_rewrites >= maxRewrites || m_hasError || !node || node->isOperand())
        return;
    ++m_rewrites;
    // Read before normalize, which may delete this node and put another in its place.
    const bool marked = node->isVar;
    node->isVar = false;
    normalize(node);
    // A rewrite that names its result keeps that mark when nothing more applies.
    if (node && node->isOperator() && marked)
        node->isVar = true;
    --m_rewrites;
}

// Counts operands only, since the name mark on an operator repeats what is below it. The same name
// used twice counts as two, so a+a is refused by markAddends.
int KUVParser::countNames(const KUVNode *node) const
{
    if (!node)
        return 0;
    if (node->isOperand())
        return node->isVar ? 1 : 0;
    return countNames(node->left) + countNames(node->right);
}

// An operand of no text or of a lone minus sign (as in "5 - -3") prints as nothing or as an
// operator: no text printed from it reads back as the same elevation.
static bool hasBlankOperand(const KUVNode *node)
{
    if (!node)
        return false;
    if (node->isOperand())
        return node->text.isEmpty() || node->text == QLatin1String("-");
    return hasBlankOperand(node->left) || hasBlankOperand(node->right);
}

// Separates lengths from factors. In 2*a+6 the 6 is an addend and gets converted between units,
// while the 2 is a factor and must not be. Only the root's direct children are looked at, so it
// has to run on the normalised tree.
void KUVParser::markAddends(KUVNode *&root)
{
    if (m_hasError || !root)
        return;
    if (root->isOperator()) {
        if (countNames(root) > 1 || hasBlankOperand(root)) {
            fail(QString());
            return;
        }
        const bool minus = root->text == QLatin1String("-");
        const bool plus = root->text == QLatin1String("+");
        if (root->left && (minus || (plus && root->left->isOperand())))
            root->left->isAddend = true;
        if (root->right && (minus || (plus && root->right->isOperand())))
            root->right->isAddend = true;
        return;
    }
    if (root->text == QLatin1String("-")) {
        fail(QString());
        return;
    }
    // A text that is a single operand is an elevation by itself.
    root->isAddend = true;
}

// The printer is passed in and called for the children, so the store, edit and display forms share
// one set of rules for parentheses.
QString KUVParser::printOperator(KUVNode *node, QString (KUVParser::*print)(KUVNode *))
{
    // A rewritten tree has lost the parentheses of the groups it came from: a part that binds
    // looser than its operator, or as loose on the right of - and /, gets them back.
    auto wrapped = [&](KUVNode *child, bool right) {
        QString text = (this->*print)(child);
        // A child with either flag prints its own parentheses; adding more here would double them.
        if (!child || !child->isOperator() || child->parenthesised || child->negated)
            return text;
        const bool looser = isMultiplicative(node->text) && isAdditive(child->text);
        // Without this, x-(y+z) would be printed as x-y+z. To the right of + and * an equal rank
        // needs no parentheses.
        const bool sameOnRight = right && (node->text == QLatin1String("-") || node->text == QLatin1String("/"))
                                 && isAdditive(node->text) == isAdditive(child->text);
        return looser || sameOnRight ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    };
    const QString l = wrapped(node->left, false);
    const QString r = wrapped(node->right, true);
    QString text = l + node->text + r;
    // A group written with a minus in front keeps it, so the printed text means what was typed.
    if (node->negated)
        return QStringLiteral("-(") + text + QLatin1Char(')');
    if (node->parenthesised)
        return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

QString KUVParser::storeNumber(KUVNode *node)
{
    KUVFuncMgr *funcs = getKUVFuncMgr();
    // The number goes to the unit in the user's separators, as a typed text would.
    const QString shown = FormatData(node->valueText);
    if (!funcs->checkDisplay(3, shown)) {
        fail(QString());
        return QString();
    }
    // The node keeps the text with separators; the number in store units is only returned.
    node->valueText = shown;
    return numberText(funcs->displayToStore(3, shown, 3));
}

// Gives the number in store units: an imperial one already is, a plain one is converted by
// storeNumber.
QString KUVParser::storeAddend(KUVNode *node)
{
    const QString text = node->isImperial ? node->valueText : storeNumber(node);
    if (m_hasError)
        return QString();
    // A number for which no edit text reads back is refused now, so that it is not stored in a
    // form the user could not edit.
    if (editFormOfNumber(text).isEmpty()) {
        fail(text + QStringLiteral(" cannot be edited back"));
        return QString();
    }
    return text;
}

// Prints the tree with its addends converted to store units and its factors unchanged. An error
// anywhere below makes the whole result empty, so no partial expression is returned.
QString KUVParser::toStoreText(KUVNode *node)
{
    if (!node || m_hasError)
        return QString();
    if (node->isOperator()) {
        const QString text = printOperator(node, &KUVParser::toStoreText);
        return m_hasError ? QString() : text;
    }
    QString body;
    if (node->isAddend && !node->isVar)
        body = storeAddend(node);
    else
        body = node->valueText;
    if (m_hasError)
        return QString();
    // Parentheses keep a negative number's sign apart from the operator before it: a-(-3) and not
    // a--3.
    return node->value < 0 ? QLatin1Char('(') + body + QLatin1Char(')') : body;
}

// Expects a tree read from a stored text, so its addends are in store units and are turned into
// text of the display unit. Factors have no unit and only get the user's separators.
QString KUVParser::toEditText(KUVNode *node)
{
    if (!node)
        return QString();
    if (node->isOperator())
        return printOperator(node, &KUVParser::toEditText);
    // In the user's separators throughout, as the store function reads them.
    const QString body = node->isAddend && !node->isVar ? editFormOfNumber(node->valueText) : FormatData(node->valueText);
    return node->value < 0 ? QLatin1Char('(') + body + QLatin1Char(')') : body;
}

// Unlike the edit form, this need not read back to the same number, so addends go straight through
// storeToDisplay without a search.
QString KUVParser::toDisplayText(KUVNode *node)
{
    if (!node)
        return QString();
    if (node->isOperator())
        return printOperator(node, &KUVParser::toDisplayText);
    const QString body = node->isAddend && !node->isVar
                             ? getKUVFuncMgr()->storeToDisplay(3, node->value, 3, false, false, false, false, false)
                             : FormatData(node->valueText);
    return node->value < 0 ? QLatin1Char('(') + body + QLatin1Char(')') : body;
}

// Looks for a display text that converts back to exactly this store number, and returns an empty
// string if it finds none. Candidates are tried from simple to complicated: a decimal number,
// whole feet and inches, then an inch fraction. The comparison is made on the printed numbers,
// because that is what gets stored.
QString KUVParser::editFormOfNumber(const QString &valueText)
{
    double stored = 0;
    if (!readNumber(valueText, stored))
        return QString();
    KUVFuncMgr *funcs = getKUVFuncMgr();
    const QString target = numberText(stored);
    auto readsBack = [&](const QString &plain) {
        const QString shown = FormatData(plain);
        return funcs->checkDisplay(3, shown) && numberText(funcs->displayToStore(3, shown, 3)) == target;
    };
    // The size of one display unit in store units. The negated test refuses zero, negative values
    // and NaN before the division. With a unit of 0.3048, a stored 1.524 gives 5.
    const double unit = funcs->decimalValueToStore(3, 1, 3);
    if (!(unit > 0))
        return QString();
    const double display = stored / unit;
    // Plain numbers of the display unit, shortest first.
    for (int digits = 15; digits <= 17; ++digits) {
        // Fifteen digits drop binary noise, so 0.30000000000000004 is tried as 0.3 first;
        // seventeen digits are enough to identify any double.
        const double read = QString::number(display, 'g', digits).toDouble(); // no figure rounded: digits that read back
        const QString plain = KCommonUnitParser::plainNumberText(read);
        if (readsBack(plain))
            return FormatData(plain);
    }
    // Units that take no decimals take feet and inches with a fraction, F'I N/D", the fraction
    // being the first continued-fraction convergent that reads back.
    const double inches = std::fabs(stored * 1000 / 25.4);
    // Refuses NaN and keeps the conversion to a 64-bit integer in range.
    if (!(inches < 1e14))
        return QString();
    const qint64 whole = qint64(std::trunc(inches));
    QString head = stored < 0 ? QStringLiteral("-") : QString();
    // Feet are written from 12 inches on: 60 inches give 5'0", and 7 inches give 7".
    if (whole >= 12)
        head += QString::number(whole / 12) + QLatin1Char('\'');
    head += QString::number(whole % 12);
    if (readsBack(head + QLatin1Char('"')))
        return head + QLatin1Char('"');
    const double fraction = inches - double(whole);
    double rest = fraction;
    // h/k is the current convergent, and h1, k1 and h2, k2 are the two before it. For 0.375 the
    // loop forms 0/1, 1/2, 1/3 and 3/8; the first is skipped because its numerator is zero, and
    // the search stops at the first one that reads back.
    double h1 = 1, h2 = 0, k1 = 0, k2 = 1;
    for (int i = 0; i < 40 && rest > 0; ++i) {
        const double a = std::floor(rest);
        const double h = a * h1 + h2; // no figure summed: a continued fraction's convergent
        const double k = a * k1 + k2; // no figure summed: a continued fraction's convergent
        // Up to this size a double still holds whole numbers exactly and the casts below stay in
        // range.
        if (k > 999999999999999.0 || h > 999999999999999.0)
            break;
        if (h > 0) {
            const QString literal = head + QStringLiteral(" %1/%2\"").arg(qint64(h)).arg(qint64(k));
            if (readsBack(literal))
                return literal;
        }
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
        const double left = rest - a; // no figure summed: a continued fraction's remainder
        // A remainder of practically zero means that the fraction is used up; going on would
        // divide by it.
        if (left < 1e-18)
            break;
        rest = 1 / left;
    }
    return QString();
}

// ---- Elevation values --------------------------------------------------------------------------

namespace {

// Store starts from a text as typed, while Edit and Display start from a stored one.
enum class Form { Store, Edit, Display };

// Parses, normalises and marks text, then prints the root; false on any failure.
bool printElevation(const QString &text, Form form, QString &out)
{
    KUVParser parser(text);
    std::unique_ptr<KUVNode> root(parser.parse());
    if (parser.hasError() || !root)
        return false;
    // normalize may delete the root and put another in its place, so the smart pointer gives it up
    // for the call and takes over whatever comes back.
    KUVNode *tree = root.release();
    parser.normalize(tree);
    root.reset(tree);
    if (parser.hasError() || !root)
        return false;
    parser.markAddends(tree);
    if (parser.hasError())
        return false;
    KUVNode *node = root.get();
    // A lone operand is printed here and not by the tree printers, so a single negative number
    // comes out as -3 and not as (-3).
    if (node->isOperand()) {
        switch (form) {
        case Form::Store:
            out = node->isVar ? node->valueText : parser.storeAddend(node);
            break;
        case Form::Edit:
            out = node->isVar ? FormatData(node->valueText) : parser.editFormOfNumber(node->valueText);
            break;
        case Form::Display:
            out = node->isVar ? node->valueText
                              : getKUVFuncMgr()->storeToDisplay(3, node->value, 3, false, false, false, false, false);
            break;
        }
    } else {
        switch (form) {
        case Form::Store: out = parser.toStoreText(node); break;
        case Form::Edit: out = parser.toEditText(node); break;
        case Form::Display: out = parser.toDisplayText(node); break;
        }
    }
    // Printing can fail as well, when a number cannot be converted to store units or edited back.
    return !parser.hasError();
}

} // namespace

// A text that cannot be processed comes back as ReverseFormatData left it, so the result alone
// does not show a failure. checkElevEditValue goes through the same steps and reports it.
QString getElevStoreValue(QString text)
{
    if (text.isEmpty())
        return QString();
    const QString prepared = ReverseFormatData(text);
    try {
        QString out;
        return printElevation(prepared, Form::Store, out) ? out : prepared;
    } catch (const std::exception &) {
        return prepared;
    }
}

// Expects a stored text and gives back the input itself if it cannot be parsed.
QString getElevEditValue(QString text)
{
    if (text.isEmpty())
        return QString();
    try {
        QString out;
        // The edit form stays in the user's separators: the store function reads those, so a
        // decimal comma's "1,5" is not read back as 15.
        return printElevation(text, Form::Edit, out) ? out : text;
    } catch (const std::exception &) {
        return ReverseFormatData(text);
    }
}

// For showing only: the result may be rounded by the display format, so the text to edit has to
// come from getElevEditValue.
QString getElevDisplayValue(QString text)
{
    if (text.isEmpty())
        return QString();
    try {
        QString out;
        return printElevation(text, Form::Display, out) ? out : text;
    } catch (const std::exception &) {
        return text;
    }
}

// Runs the full conversion to the store form and discards the text. A text therefore passes only
// if its numbers also convert and can be edited back, not merely if it parses. Empty text is
// refused here, although getElevStoreValue accepts it and returns an empty string.
bool checkElevEditValue(QString text)
{
    if (text.isEmpty())
        return false;
    try {
        QString out;
        return printElevation(ReverseFormatData(text), Form::Store, out);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace KUV
