/*
 * Evaluates, prints, clones and destroys the variable and operator nodes of an expression tree. An
 * operator node's calc checks that the node is complete and hands its operands to the operator,
 * which fills the node's own result value; a variable node asks its parser's event for the value
 * instead. Nodes count their operands, but operators and the parser are plain pointers that must
 * outlive them. Two thread-local variables serve the recursion: a depth count for evaluating,
 * printing and cloning, and a queue that turns the destruction of nested operands into a loop.
 */
#include "kxpnodes.h"
#include "ki18n.h"
#include "kxpdata.h"
#include "kxpexception.h"
#include "kxpparser.h"
#include <vector>

// Depth guard and deferred release

namespace {
// Guards open on this thread. All kinds of walk share the count, so printing started inside an
// evaluation adds to the same depth.
thread_local int t_nodeDepth = 0;
thread_local std::vector<CKXPCustomNode *> *t_pendingReleases = nullptr;
} // namespace

KXPNodeDepthGuard::KXPNodeDepthGuard()
{
    if (++t_nodeDepth > kMaxNodeDepth) {
        // Level 4096 still passes and level 4097 raises. The count is taken back first, because
        // the destructor does not run for an object whose constructor throws, and the thread would
        // stay one level too deep.
        --t_nodeDepth;
        kxpErrorFmt(getKTBi18nStr("Expression is nested deeper than %s levels"), QString::number(kMaxNodeDepth),
                    -1);
    }
}

KXPNodeDepthGuard::~KXPNodeDepthGuard()
{
    --t_nodeDepth;
}

KXPDeferredReleaseScope::KXPDeferredReleaseScope()
{
    // Only a scope that finds no open queue publishes its own; a nested one leaves m_owner false
    // and its destructor does nothing.
    if (!t_pendingReleases) {
        t_pendingReleases = &m_pending;
        m_owner = true;
    }
}

KXPDeferredReleaseScope::~KXPDeferredReleaseScope()
{
    if (!m_owner)
        return;
    // Each release may queue the children of the node it destroys.
    while (!m_pending.empty()) {
        // The entry is copied and popped before Release, which may push onto this same vector and
        // move its storage. The queue stays published until the loop ends, so grandchildren land
        // here too.
        CKXPCustomNode *next = m_pending.back();
        m_pending.pop_back();
        next->Release();
    }
    t_pendingReleases = nullptr;
}

void kxpReleaseChildNode(CKXPCustomNode *node)
{
    if (!node)
        return;
    if (t_pendingReleases) {
        t_pendingReleases->push_back(node);
        return;
    }
    // Without an open scope this call becomes the outermost one. In a chain a-b-c, the last
    // release of b queues c, which is released after b's destructor has returned.
    KXPDeferredReleaseScope scope;
    node->Release();
}

namespace {
template <class T> T *withRef(T *p)
{
    if (p)
        p->AddRef();
    return p;
}

IKXPNode *nodeView(CKXPCustomNode *node)
{
    // Node classes with an extended interface have two IKXPNode bases; going through
    // CKXPCustomNode picks the same one for each class and keeps the cast unambiguous.
    return static_cast<IKXPNode *>(node);
}

} // namespace

// The operator's centre makes a value of its result type; the node takes it over.
void kxpNewResultValue(CKXPCustomNode *node, CKXPFunctionBase *op)
{
    IKXPDataTypeCenter *center = op->dataTypeCenter();
    if (!center)
        return;
    IKXPData *value = nullptr;
    try {
        value = center->createData(op->resultDataType());
    } catch (...) {
        center->Release();
        throw;
    }
    center->Release();
    // The node takes its own reference, so the one from createData is dropped below. A null value
    // is stored as well, and kxpResultToCalc then refuses to run the node.
    node->setDataObj(static_cast<CKXPCustomData *>(value));
    if (value)
        value->Release();
}

// A node without its operator or operands, or without a value (a result type that makes none),
// cannot run.
CKXPCustomData *kxpResultToCalc(CKXPCustomNode *node, bool complete)
{
    CKXPCustomData *value = node->dataObj();
    if (!value || !complete)
        kxpErrorFmt(getKTBi18nStr("Node [%s] cannot be evaluated"), node->text(), -1);
    return value;
}

namespace {

// An operand that lives on elsewhere must not point at its destroyed parent.
void releaseOperand(CKXPCustomNode *parent, CKXPCustomNode *operand)
{
    if (!operand)
        return;
    // The operand may have moved under another node meanwhile, as when pushNegations wraps it in a
    // Not; its parent pointer then belongs to that node and stays.
    if (operand->parentObj() == parent)
        operand->setParentObj(nullptr);
    kxpReleaseChildNode(operand);
}

bool isWordChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}
} // namespace

// CKXPVarNode

CKXPVarNode::CKXPVarNode(const QString &name, CKXPParser *parser) : m_name(name.trimmed()), m_parser(parser) {}

HRESULT CKXPVarNode::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPVarNode) {
        AddRef();
        *out = static_cast<IKXPVarNode *>(this);
        return S_OK;
    }
    return CKXPCustomNode::_QueryInterface(iid, out);
}

void CKXPVarNode::calc()
{
    CKXPCustomData *value = dataObj();
    if (!value)
        kxpErrorFmt(getKTBi18nStr("Variable [%s] is not defined"), m_name, -1);
    // The old value is wiped and the assigned flag cleared before the event runs, so a value from
    // an earlier run cannot pass for a fresh one. Without a parser or an event the flag stays
    // false and the call raises.
    value->clearData();
    value->setIsNull(false);
    value->setIsInvalid(false);
    value->setIsAssigned(false);
    if (m_parser) {
        IKXPParser *parser = static_cast<IKXPParser *>(m_parser);
        if (IKXPQueryVarValueEvent *event = parser->onQueryVarValue())
            event->onQueryVarValue(static_cast<IKXPVarNode *>(this), parser->queryVarValueContext());
    }
    if (!value->isAssigned())
        kxpErrorFmt(getKTBi18nStr("Variable [%s] is not assigned a value"), m_name, -1);
}

QString CKXPVarNode::textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument)
{
    QString token = m_name;
    if (visitor)
        visitor->onTransToken(nodeView(this), token, argument);
    return token;
}

CKXPCustomNode *CKXPVarNode::newInstance()
{
    auto *node = new CKXPVarNode(QString(), nullptr);
    // Copied directly, since the constructor would trim a name that setName stored untrimmed. The
    // parser is not carried over: calc raises on the new node until setParserObj supplies one.
    node->m_name = m_name;
    return node;
}

// CKXPBinaryOperatorNode

CKXPBinaryOperatorNode::CKXPBinaryOperatorNode(CKXPCustomBinaryOperator *op) : m_operator(op)
{
    if (op)
        kxpNewResultValue(this, op);
}

CKXPBinaryOperatorNode::~CKXPBinaryOperatorNode()
{
    CKXPCustomNode *right = m_right, *left = m_left;
    m_right = m_left = nullptr;
    releaseOperand(this, right);
    releaseOperand(this, left);
}

HRESULT CKXPBinaryOperatorNode::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPBinaryOperatorNode) {
        AddRef();
        *out = static_cast<IKXPBinaryOperatorNode *>(this);
        return S_OK;
    }
    return CKXPOperatorNode::_QueryInterface(iid, out);
}

void CKXPBinaryOperatorNode::calc()
{
    KXPNodeDepthGuard guard;
    // Raises outside the try block when the operator or an operand is missing, so the handler
    // below has a result to mark.
    CKXPCustomData *result = kxpResultToCalc(this, m_operator && m_left && m_right);
    try {
        static_cast<IKXPBinaryOperator *>(m_operator)
            ->execute(nodeView(m_left), nodeView(m_right), static_cast<IKXPData *>(result));
    } catch (...) {
        // Marks whatever execute had written so far as no result.
        result->setIsInvalid(true);
        throw;
    }
}

QString CKXPBinaryOperatorNode::text()
{
    return m_operator ? m_operator->name() : QString();
}

QString CKXPBinaryOperatorNode::textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument)
{
    KXPNodeDepthGuard guard;
    QString token = text();
    if (visitor)
        visitor->onTransToken(nodeView(this), token, argument);
    // The visitor meets the operator first, then the right operand, then the left, although the
    // text reads left to right. Swapping these lines changes the order a visitor sees.
    const QString right = operandText(m_right, true, visitor, argument);
    const QString left = operandText(m_left, false, visitor, argument);
    QString result;
    result.reserve(left.size() + token.size() + right.size() + 2);
    result += left;
    result += QLatin1Char(' ');
    result += token;
    result += QLatin1Char(' ');
    result += right;
    return result;
}

IKXPBinaryOperator *CKXPBinaryOperatorNode::binaryOperator()
{
    return withRef<IKXPBinaryOperator>(m_operator);
}

void CKXPBinaryOperatorNode::setBinaryOperator(IKXPBinaryOperator *op)
{
    // An operator of a class not derived from CKXPCustomBinaryOperator becomes null here; the node
    // is then without an operator and calc raises.
    setBinaryOperatorObj(dynamic_cast<CKXPCustomBinaryOperator *>(op));
}

void CKXPBinaryOperatorNode::setBinaryOperatorObj(CKXPCustomBinaryOperator *op)
{
    if (op == m_operator)
        return;
    shapeChanged();
    m_operator = op;
    // The new operator may have another result type, so the value is replaced too. With a null op
    // the old value stays.
    if (op)
        kxpNewResultValue(this, op);
}

IKXPNode *CKXPBinaryOperatorNode::leftOperand()
{
    return withRef(nodeView(m_left));
}

IKXPNode *CKXPBinaryOperatorNode::rightOperand()
{
    return withRef(nodeView(m_right));
}

CKXPCustomNode *CKXPBinaryOperatorNode::cloneNode()
{
    KXPNodeDepthGuard guard;
    CKXPCustomNode *clone = CKXPCustomNode::cloneNode();
    // The clone has no owner yet: hold it while the operands are copied.
    clone->AddRef();
    try {
        if (m_left)
            clone->setLeftNodeObj(m_left->cloneNode());
        if (m_right)
            clone->setRightNodeObj(m_right->cloneNode());
    } catch (...) {
        clone->Release();
        throw;
    }
    // Takes the count back to 0 without destroying the clone, as callers expect of a new node.
    clone->doRelease();
    return clone;
}

CKXPCustomNode *CKXPBinaryOperatorNode::newInstance()
{
    return new CKXPBinaryOperatorNode(m_operator);
}

uint8_t CKXPBinaryOperatorNode::priority()
{
    return m_operator ? m_operator->priority() : 0;
}

bool CKXPBinaryOperatorNode::isAndOperator()
{
    // The type test keeps an operator of the same name with another result type, for which
    // brackets matter, from counting as the logical And.
    return m_operator && m_operator->resultDataType() == edtBoolean && m_operator->name() == QLatin1String("And");
}

bool CKXPBinaryOperatorNode::isOrOperator()
{
    return m_operator && m_operator->resultDataType() == edtBoolean && m_operator->name() == QLatin1String("Or");
}

// CKXPUnaryOperatorNode

CKXPUnaryOperatorNode::CKXPUnaryOperatorNode(CKXPCustomUnaryOperator *op) : m_operator(op)
{
    if (op)
        kxpNewResultValue(this, op);
}

CKXPUnaryOperatorNode::~CKXPUnaryOperatorNode()
{
    CKXPCustomNode *operand = m_operand;
    m_operand = nullptr;
    releaseOperand(this, operand);
}

HRESULT CKXPUnaryOperatorNode::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPUnaryOperatorNode) {
        AddRef();
        *out = static_cast<IKXPUnaryOperatorNode *>(this);
        return S_OK;
    }
    return CKXPOperatorNode::_QueryInterface(iid, out);
}

void CKXPUnaryOperatorNode::calc()
{
    KXPNodeDepthGuard guard;
    CKXPCustomData *result = kxpResultToCalc(this, m_operator && m_operand);
    try {
        static_cast<IKXPUnaryOperator *>(m_operator)->execute(nodeView(m_operand), static_cast<IKXPData *>(result));
    } catch (...) {
        result->setIsInvalid(true);
        throw;
    }
}

QString CKXPUnaryOperatorNode::text()
{
    return m_operator ? m_operator->name() : QString();
}

IKXPUnaryOperator *CKXPUnaryOperatorNode::unaryOperator()
{
    return withRef<IKXPUnaryOperator>(m_operator);
}

void CKXPUnaryOperatorNode::setUnaryOperator(IKXPUnaryOperator *op)
{
    setUnaryOperatorObj(dynamic_cast<CKXPCustomUnaryOperator *>(op));
}

void CKXPUnaryOperatorNode::setUnaryOperatorObj(CKXPCustomUnaryOperator *op)
{
    shapeChanged();
    m_operator = op;
    if (op)
        kxpNewResultValue(this, op);
}

IKXPNode *CKXPUnaryOperatorNode::operand()
{
    return withRef(nodeView(m_operand));
}

CKXPCustomNode *CKXPUnaryOperatorNode::cloneNode()
{
    KXPNodeDepthGuard guard;
    // newInstance of a unary node gives a unary node, so the downcast holds. setOperandObj then
    // serves the prefix and the postfix form alike.
    auto *clone = static_cast<CKXPUnaryOperatorNode *>(CKXPCustomNode::cloneNode());
    clone->AddRef();
    try {
        if (m_operand)
            clone->setOperandObj(m_operand->cloneNode());
    } catch (...) {
        clone->Release();
        throw;
    }
    clone->doRelease();
    return clone;
}

bool CKXPUnaryOperatorNode::operatorNameNeedsBlank()
{
    if (!m_operator)
        return false;
    // An operator named Not prints as "Not x", one named - as "-x".
    const QString name = m_operator->name();
    return !name.isEmpty() && isWordChar(name.at(name.size() - 1));
}

QString CKXPLeftParamUnaryOperatorNode::textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument)
{
    KXPNodeDepthGuard guard;
    QString token = text();
    if (visitor)
        visitor->onTransToken(nodeView(this), token, argument);
    QString result = operandText(m_operand, false, visitor, argument);
    if (operatorNameNeedsBlank())
        result += QLatin1Char(' ');
    result += token;
    return result;
}

CKXPCustomNode *CKXPLeftParamUnaryOperatorNode::newInstance()
{
    return new CKXPLeftParamUnaryOperatorNode(m_operator);
}

QString CKXPRightParamUnaryOperatorNode::textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument)
{
    KXPNodeDepthGuard guard;
    QString token = text();
    if (visitor)
        visitor->onTransToken(nodeView(this), token, argument);
    // As a right-hand operand, one of equal priority is bracketed: a minus below a minus, both 80,
    // prints as -(-x).
    const QString operand = operandText(m_operand, true, visitor, argument);
    QString result = token;
    if (operatorNameNeedsBlank())
        result += QLatin1Char(' ');
    result += operand;
    return result;
}

CKXPCustomNode *CKXPRightParamUnaryOperatorNode::newInstance()
{
    return new CKXPRightParamUnaryOperatorNode(m_operator);
}
