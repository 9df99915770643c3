#pragma once
// Node bases of expression trees: the node with its result value, the constant node, the
// parameter list of function nodes and the operand bracketing of operator nodes.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "kxpinterfaces.h"
#include "kxpnodeinterfaces.h"
#include <QString>

class CKXPCustomData;

// Abstract. New nodes (constructors, newInstance, cloneNode) start with reference count 0.
class CKXPCustomNode : public KInterfaceObject, public IKXPNode {
public:
    CKXPCustomNode() = default;
    ~CKXPCustomNode() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPNode
    void calc() override {}
    int32_t nodeType() override { return ntConst; }
    IKXPNode *parentNode() override;
    IKXPNode *leftNode() override;
    void setLeftNode(IKXPNode *node) override;
    IKXPNode *rightNode() override;
    void setRightNode(IKXPNode *node) override;
    IKXPData *data() override;
    QString textWithVisitor(IKXPTransTokenEvent *, int32_t) override { return QString(); }
    QString text() override { return QString(); }
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }
    uint8_t dataType() override;
    QString asString() override;
    void setAsString(const QString &value) override;
    double asFloat() override;
    void setAsFloat(double value) override;
    int32_t asInteger() override;
    void setAsInteger(int32_t value) override;
    int64_t asInt64() override;
    void setAsInt64(int64_t value) override;
    uint64_t asUInt64() override;
    void setAsUInt64(uint64_t value) override;
    GUID asGUID() override;
    void setAsGUID(const GUID &value) override;
    bool asBoolean() override;
    void setAsBoolean(bool value) override;
    void *asPointer() override;
    void setAsPointer(void *value) override;
    IUnknown *asInterface() override;
    void setAsInterface(IUnknown *value) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    bool isNull() override;
    void setIsNull(bool value) override;
    bool isInvalid() override;
    void setIsInvalid(bool value) override;

    // Primary operations.
    virtual CKXPCustomNode *leftNodeObj() { return nullptr; }
    virtual void setLeftNodeObj(CKXPCustomNode *node);
    virtual CKXPCustomNode *rightNodeObj() { return nullptr; }
    virtual void setRightNodeObj(CKXPCustomNode *node);
    // The result value's interface, without a reference added.
    virtual IUnknown *asInterfaceObj();
    // A bare node of the same class with the tag copied and a value of its own (a constant's
    // clone shares the constant). Operand-bearing nodes clone their operands in overrides.
    virtual CKXPCustomNode *cloneNode();
    virtual CKXPCustomNode *newInstance() = 0;

    // The parent is not counted; operand-bearing nodes set it when they take a child.
    CKXPCustomNode *parentObj() const { return m_parent; }
    void setParentObj(CKXPCustomNode *parent) { m_parent = parent; }
    // The result value without a reference added, or null.
    CKXPCustomData *dataObj() const { return m_data; }
    // Takes one reference to value and releases the previous one.
    void setDataObj(CKXPCustomData *value);

    // The node object behind any IKXPNode view of it (null for null or a foreign node).
    static CKXPCustomNode *fromInterface(IKXPNode *node);

    // A compiled program reads this node: a later change of its operands, operator or value
    // object makes every program compile again (kxpprogram.h).
    void markInProgram() { m_inProgram = true; }
    bool inProgram() const { return m_inProgram; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Stores child in slot (one reference taken, the old one released) and parents it here.
    void setChildObj(CKXPCustomNode *&slot, CKXPCustomNode *child);
    // Tells the compiled programs when this node is one they read.
    void shapeChanged();

private:
    // The result value; raises when the node has none.
    CKXPCustomData *checkedData() const;

    CKXPCustomNode *m_parent = nullptr;
    CKXPCustomData *m_data = nullptr;
    int32_t m_tag = 0;
    bool m_inProgram = false;
};

class CKXPConstNode : public CKXPCustomNode {
public:
    // Takes one reference to value.
    explicit CKXPConstNode(CKXPCustomData *value);

    int32_t nodeType() override { return ntConst; }
    QString text() override;
    QString textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument) override;
    CKXPCustomNode *newInstance() override;
};

// Abstract base of the operator nodes: priority and the And/Or tests that bracketing reads.
class CKXPOperatorNode : public CKXPCustomNode {
public:
    virtual uint8_t priority() = 0;
    virtual bool isAndOperator() { return false; }
    virtual bool isOrOperator() { return false; }

    // Text of operand as written below this node, in parentheses when an operator operand
    // binds looser, or equally on the right without being And/Or.
    QString operandText(CKXPCustomNode *operand, bool rightHand, IKXPTransTokenEvent *visitor,
                        int32_t argument);
};

// Owning list of nodes; entries are released from the last to the first.
class CKXPCustomNodeObjectList : public KInterfaceObjectList<CKXPCustomNode *> {
public:
    CKXPCustomNodeObjectList() : KInterfaceObjectList<CKXPCustomNode *>(true) {}
    ~CKXPCustomNodeObjectList() override;
};

// Parameters of a function node. Indexes are the caller's to keep in range.
class CKXPNodeList : public KInterfaceObject, public IKXPNodeList {
public:
    CKXPNodeList() = default;
    ~CKXPNodeList() override = default;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPNodeList
    int32_t add(IKXPNode *node) override;
    void clear() override;
    void deleteAt(int32_t index) override;
    void exchange(int32_t index1, int32_t index2) override;
    int32_t indexOf(IKXPNode *node) override;
    void insert(int32_t index, IKXPNode *node) override;
    void move(int32_t from, int32_t to) override;
    void remove(IKXPNode *node) override;
    int32_t count() override { return m_list.count(); }
    IKXPNode *items(int32_t index) override;

    // No reference added, no range check.
    CKXPCustomNode *itemObjs(int32_t index) const { return m_list[index]; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKXPCustomNodeObjectList m_list;
};
