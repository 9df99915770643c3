#pragma once
// Roots of every operator and function: naming and typing defaults, operand matching through
// the data-type centre and the checked execution that propagates invalid and null operands.
#include "kinterfaceobject.h"
#include "kxpinterfaces.h"
#include <QString>

class CKXPCustomData;
class IKXPNode;

// The type operators and functions match a node by. A field bound live answers its provider
// type (its value is read from the record on each use), yet it is matched as a value of the
// field's declared type, as it is where fields bind as plain values. Provider lists (condition
// macros) keep their own type. 0 for no node.
uint8_t kxpMatchType(IKXPNode *node);

class CKXPFunctionBase : public KInterfaceObject, public IKXPCustomFunction {
public:
    CKXPFunctionBase() = default;
    ~CKXPFunctionBase() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPCustomFunction
    QString name() override { return QString(); }
    QString aliasName() override { return QString(); }
    QString catalog() override;
    QString description() override { return QString(); }
    int32_t funcType() override { return ftLeftParamUnaryOperator; }
    uint8_t priority() override { return 0; }
    uint8_t resultDataType() override { return 0; }
    bool isAbstract() override { return false; }
    IKXPDataTypeCenter *dataTypeCenter() override;
    void setDataTypeCenter(IKXPDataTypeCenter *center) override { setDataTypeCenterObj(center); }

    QString className() const { return m_className; }
    void setClassName(const QString &name) { m_className = name; }
    void setDataTypeCenterObj(IKXPDataTypeCenter *center);

    virtual bool checkAnsiNulls();
    // The compiled program's kernel that computes exactly what this object's execute does
    // (kxpprogram.h), or 0 when programs must call the object.
    virtual int32_t programKernel() { return 0; }
    // The other library's object this one stands for (kxpforeign.h), or null.
    virtual IKXPCustomFunction *foreignObject() { return nullptr; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // The held centre without a reference added.
    IKXPDataTypeCenter *dataTypeCenterObj() const { return m_dataTypeCenter; }

private:
    QString m_className;
    IKXPDataTypeCenter *m_dataTypeCenter = nullptr;
};

// The second IKXPCustomFunction part of each family continues in the base's answers.
#define K_FORWARD_CUSTOM_FUNCTION                                                                  \
    K_FORWARD_IUNKNOWN(CKXPFunctionBase)                                                          \
    QString name() override { return CKXPFunctionBase::name(); }                                  \
    QString aliasName() override { return CKXPFunctionBase::aliasName(); }                        \
    QString catalog() override { return CKXPFunctionBase::catalog(); }                            \
    QString description() override { return CKXPFunctionBase::description(); }                    \
    uint8_t resultDataType() override { return CKXPFunctionBase::resultDataType(); }              \
    bool isAbstract() override { return CKXPFunctionBase::isAbstract(); }                         \
    IKXPDataTypeCenter *dataTypeCenter() override { return CKXPFunctionBase::dataTypeCenter(); }  \
    void setDataTypeCenter(IKXPDataTypeCenter *center) override { CKXPFunctionBase::setDataTypeCenter(center); }

class CKXPCustomUnaryOperator : public CKXPFunctionBase, public IKXPUnaryOperator {
public:
    K_FORWARD_CUSTOM_FUNCTION
    int32_t funcType() override { return ftLeftParamUnaryOperator; }
    uint8_t priority() override { return CKXPFunctionBase::priority(); }

    // IKXPUnaryOperator
    int32_t matchParam(IKXPNode *operand) override { return matchParamObj(operand); }
    void execute(IKXPNode *operand, IKXPData *result) override;

    virtual void doExecute(IKXPNode *, CKXPCustomData *) {}
    virtual void executeObj(IKXPNode *operand, CKXPCustomData *result);
    virtual int32_t matchParamObj(IKXPNode *) { return dmtNone; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

// Prefix operator: the operand stands on the right.
class CKXPCustomRightParamUnaryOperator : public CKXPCustomUnaryOperator {
public:
    int32_t funcType() override { return ftRightParamUnaryOperator; }
    uint8_t priority() override { return 80; }
};

// Postfix operator: the operand stands on the left.
class CKXPCustomLeftParamUnaryOperator : public CKXPCustomUnaryOperator {
public:
    int32_t funcType() override { return ftLeftParamUnaryOperator; }
    uint8_t priority() override { return 70; }
};

class CKXPCustomBinaryOperator : public CKXPFunctionBase, public IKXPBinaryOperator {
public:
    K_FORWARD_CUSTOM_FUNCTION
    int32_t funcType() override { return ftBinaryOperator; }
    uint8_t priority() override { return CKXPFunctionBase::priority(); }

    // IKXPBinaryOperator
    int32_t matchParam(IKXPNode *left, IKXPNode *right) override { return matchParamObj(left, right); }
    void execute(IKXPNode *left, IKXPNode *right, IKXPData *result) override;

    virtual int32_t matchParamObj(IKXPNode *, IKXPNode *) { return dmtNone; }
    virtual void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
    {
        doExecute(left, right, result);
    }
    virtual void doExecute(IKXPNode *, IKXPNode *, CKXPCustomData *) {}

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    int32_t doMatchParams(uint8_t wantedLeft, uint8_t wantedRight, IKXPNode *left, IKXPNode *right);
};

class CKXPCustomFunction : public CKXPFunctionBase, public IKXPFunction {
public:
    K_FORWARD_CUSTOM_FUNCTION
    int32_t funcType() override { return ftFunction; }
    uint8_t priority() override { return 255; }

    // IKXPFunction
    int32_t matchParam(int32_t count, IKXPNodeList *params) override { return matchParamObj(count, params); }
    void execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    QString paramProposal() override { return QString(); }

    virtual int32_t matchParamObj(int32_t, IKXPNodeList *) { return dmtNone; }
    virtual void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result);
    virtual void doExecute(int32_t, IKXPNodeList *, CKXPCustomData *) {}

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    int32_t doMatchParams(const uint8_t *wanted, int32_t wantedCount, int32_t count, IKXPNodeList *params);
};
