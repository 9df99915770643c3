#pragma once
// Variable and operator nodes of expression trees, and the guards that keep walks over deep
// trees off the end of the stack.
#include "kxpfunction.h"
#include "kxpnode.h"
#include "kxpoperatornodeinterfaces.h"
#include <QString>
#include <vector>

class CKXPParser;

// The second IKXPNode part of a node class with its own extended interface continues in the
// node base's answers; calc, nodeType, text and textWithVisitor are the class's own.
#define K_FORWARD_NODE_INTERFACE                                                                        \
    K_FORWARD_IUNKNOWN(CKXPCustomNode)                                                                  \
    IKXPNode *parentNode() override { return CKXPCustomNode::parentNode(); }                            \
    IKXPNode *leftNode() override { return CKXPCustomNode::leftNode(); }                                \
    void setLeftNode(IKXPNode *node) override { CKXPCustomNode::setLeftNode(node); }                    \
    IKXPNode *rightNode() override { return CKXPCustomNode::rightNode(); }                              \
    void setRightNode(IKXPNode *node) override { CKXPCustomNode::setRightNode(node); }                  \
    IKXPData *data() override { return CKXPCustomNode::data(); }                                        \
    int32_t tag() override { return CKXPCustomNode::tag(); }                                            \
    void setTag(int32_t value) override { CKXPCustomNode::setTag(value); }                              \
    uint8_t dataType() override { return CKXPCustomNode::dataType(); }                                  \
    QString asString() override { return CKXPCustomNode::asString(); }                                  \
    void setAsString(const QString &value) override { CKXPCustomNode::setAsString(value); }             \
    double asFloat() override { return CKXPCustomNode::asFloat(); }                                     \
    void setAsFloat(double value) override { CKXPCustomNode::setAsFloat(value); }                       \
    int32_t asInteger() override { return CKXPCustomNode::asInteger(); }                                \
    void setAsInteger(int32_t value) override { CKXPCustomNode::setAsInteger(value); }                  \
    int64_t asInt64() override { return CKXPCustomNode::asInt64(); }                                    \
    void setAsInt64(int64_t value) override { CKXPCustomNode::setAsInt64(value); }                      \
    uint64_t asUInt64() override { return CKXPCustomNode::asUInt64(); }                                 \
    void setAsUInt64(uint64_t value) override { CKXPCustomNode::setAsUInt64(value); }                   \
    GUID asGUID() override { return CKXPCustomNode::asGUID(); }                                         \
    void setAsGUID(const GUID &value) override { CKXPCustomNode::setAsGUID(value); }                    \
    bool asBoolean() override { return CKXPCustomNode::asBoolean(); }                                   \
    void setAsBoolean(bool value) override { CKXPCustomNode::setAsBoolean(value); }                     \
    void *asPointer() override { return CKXPCustomNode::asPointer(); }                                  \
    void setAsPointer(void *value) override { CKXPCustomNode::setAsPointer(value); }                    \
    IUnknown *asInterface() override { return CKXPCustomNode::asInterface(); }                          \
    void setAsInterface(IUnknown *value) override { CKXPCustomNode::setAsInterface(value); }            \
    QVariant asVariant() override { return CKXPCustomNode::asVariant(); }                               \
    void setAsVariant(const QVariant &value) override { CKXPCustomNode::setAsVariant(value); }          \
    bool isNull() override { return CKXPCustomNode::isNull(); }                                         \
    void setIsNull(bool value) override { CKXPCustomNode::setIsNull(value); }                           \
    bool isInvalid() override { return CKXPCustomNode::isInvalid(); }                                   \
    void setIsInvalid(bool value) override { CKXPCustomNode::setIsInvalid(value); }

// Deepest nesting of nodes that evaluation, printing and cloning walk through; deeper trees
// raise a clear error instead of exhausting the stack.
constexpr int kMaxNodeDepth = 4096;

// Counts one level of a recursive walk on this thread; raises when the count passes
// kMaxNodeDepth.
class KXPNodeDepthGuard {
public:
    KXPNodeDepthGuard();
    ~KXPNodeDepthGuard();
    KXPNodeDepthGuard(const KXPNodeDepthGuard &) = delete;
    KXPNodeDepthGuard &operator=(const KXPNodeDepthGuard &) = delete;
};

// While the outermost scope of a thread is open, child releases from node destructors are
// queued; it runs them one after another when it closes, so destroying a deep tree does not
// recurse.
class KXPDeferredReleaseScope {
public:
    KXPDeferredReleaseScope();
    ~KXPDeferredReleaseScope();
    KXPDeferredReleaseScope(const KXPDeferredReleaseScope &) = delete;
    KXPDeferredReleaseScope &operator=(const KXPDeferredReleaseScope &) = delete;

private:
    std::vector<CKXPCustomNode *> m_pending;
    bool m_owner = false;
};

// Releases a child from a node's destructor, through the open scope or a scope of its own.
void kxpReleaseChildNode(CKXPCustomNode *node);

// Gives node a new result value of op's result type, made by op's data-type centre.
void kxpNewResultValue(CKXPCustomNode *node, CKXPFunctionBase *op);

// The node's result value, ready for its operator or function to fill; raises when the node
// has no value or is not complete enough to compute it.
CKXPCustomData *kxpResultToCalc(CKXPCustomNode *node, bool complete);

class CKXPVarNode : public CKXPCustomNode, public IKXPVarNode {
public:
    // The name is stored trimmed; the parser is not counted and may be null.
    CKXPVarNode(const QString &name, CKXPParser *parser);
    K_FORWARD_NODE_INTERFACE

    // IKXPNode
    void calc() override;
    int32_t nodeType() override { return ntVariable; }
    QString text() override { return m_name; }
    QString textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument) override;

    // IKXPVarNode
    QString name() override { return m_name; }
    void setName(const QString &name) override { m_name = name; }

    CKXPCustomNode *newInstance() override;

    CKXPParser *parserObj() const { return m_parser; }
    void setParserObj(CKXPParser *parser) { m_parser = parser; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_name;
    CKXPParser *m_parser;
};

class CKXPBinaryOperatorNode : public CKXPOperatorNode, public IKXPBinaryOperatorNode {
public:
    // The operator is not counted; the function centre keeps it alive.
    explicit CKXPBinaryOperatorNode(CKXPCustomBinaryOperator *op);
    ~CKXPBinaryOperatorNode() override;
    K_FORWARD_NODE_INTERFACE

    // IKXPNode
    void calc() override;
    int32_t nodeType() override { return ntBinaryOperator; }
    QString text() override;
    QString textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument) override;

    // IKXPBinaryOperatorNode
    IKXPBinaryOperator *binaryOperator() override;
    void setBinaryOperator(IKXPBinaryOperator *op) override;
    IKXPNode *leftOperand() override;
    IKXPNode *rightOperand() override;

    CKXPCustomNode *leftNodeObj() override { return m_left; }
    void setLeftNodeObj(CKXPCustomNode *node) override { setChildObj(m_left, node); }
    CKXPCustomNode *rightNodeObj() override { return m_right; }
    void setRightNodeObj(CKXPCustomNode *node) override { setChildObj(m_right, node); }
    CKXPCustomNode *cloneNode() override;
    CKXPCustomNode *newInstance() override;

    uint8_t priority() override;
    bool isAndOperator() override;
    bool isOrOperator() override;

    CKXPCustomBinaryOperator *binaryOperatorObj() const { return m_operator; }
    // Keeps the result value when op is the present operator.
    void setBinaryOperatorObj(CKXPCustomBinaryOperator *op);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKXPCustomBinaryOperator *m_operator;
    CKXPCustomNode *m_left = nullptr;
    CKXPCustomNode *m_right = nullptr;
};

// Abstract; the operand stands on the left (postfix) or on the right (prefix).
class CKXPUnaryOperatorNode : public CKXPOperatorNode, public IKXPUnaryOperatorNode {
public:
    ~CKXPUnaryOperatorNode() override;
    K_FORWARD_NODE_INTERFACE

    // IKXPNode
    void calc() override;
    QString text() override;

    // IKXPUnaryOperatorNode
    IKXPUnaryOperator *unaryOperator() override;
    void setUnaryOperator(IKXPUnaryOperator *op) override;
    IKXPNode *operand() override;

    CKXPCustomNode *cloneNode() override;
    bool isAndOperator() override { return false; }
    bool isOrOperator() override { return false; }

    CKXPCustomUnaryOperator *unaryOperatorObj() const { return m_operator; }
    // Gives the node a new result value even when op is the present operator.
    void setUnaryOperatorObj(CKXPCustomUnaryOperator *op);
    CKXPCustomNode *operandObj() const { return m_operand; }

protected:
    explicit CKXPUnaryOperatorNode(CKXPCustomUnaryOperator *op);
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void setOperandObj(CKXPCustomNode *node) { setChildObj(m_operand, node); }
    // Whether the operator's own name ends in a word character, which needs a blank beside
    // the operand.
    bool operatorNameNeedsBlank();

    CKXPCustomUnaryOperator *m_operator;
    CKXPCustomNode *m_operand = nullptr;
};

// Postfix: the operand stands on the left of the operator.
class CKXPLeftParamUnaryOperatorNode : public CKXPUnaryOperatorNode {
public:
    explicit CKXPLeftParamUnaryOperatorNode(CKXPCustomUnaryOperator *op) : CKXPUnaryOperatorNode(op) {}

    int32_t nodeType() override { return ntLeftUnaryOperator; }
    QString textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument) override;
    CKXPCustomNode *leftNodeObj() override { return m_operand; }
    void setLeftNodeObj(CKXPCustomNode *node) override { setOperandObj(node); }
    CKXPCustomNode *newInstance() override;
    uint8_t priority() override { return 70; }
};

// Prefix: the operand stands on the right of the operator.
class CKXPRightParamUnaryOperatorNode : public CKXPUnaryOperatorNode {
public:
    explicit CKXPRightParamUnaryOperatorNode(CKXPCustomUnaryOperator *op) : CKXPUnaryOperatorNode(op) {}

    int32_t nodeType() override { return ntRightUnaryOperator; }
    QString textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument) override;
    CKXPCustomNode *rightNodeObj() override { return m_operand; }
    void setRightNodeObj(CKXPCustomNode *node) override { setOperandObj(node); }
    CKXPCustomNode *newInstance() override;
    uint8_t priority() override { return 80; }
};
