/*
 * Gives the variable, unary operator and binary operator nodes of an expression tree their own
 * abstract faces on top of the common IKXPNode. A variable's name and a node's operator can be
 * both read and replaced through them. Operands can only be read, so these faces offer no way to
 * swap a subtree.
 */
#pragma once
// Interfaces of the variable and operator nodes of an expression tree.
#include "kxpinterfaces.h"

// {4D78FA30-C37A-B603-634C-255BCE97C221}
constexpr GUID IID_IKXPVarNode = {0x4D78FA30, 0xC37A, 0xB603, {0x63, 0x4C, 0x25, 0x5B, 0xCE, 0x97, 0xC2, 0x21}};
// {AF217F4E-51E7-BCA3-6CF3-220DB2FB91B4}
constexpr GUID IID_IKXPBinaryOperatorNode = {0xAF217F4E, 0x51E7, 0xBCA3, {0x6C, 0xF3, 0x22, 0x0D, 0xB2, 0xFB, 0x91, 0xB4}};
// {B92CCD4A-53E4-B747-7426-B5BE7AE8A0C0}
constexpr GUID IID_IKXPUnaryOperatorNode = {0xB92CCD4A, 0x53E4, 0xB747, {0x74, 0x26, 0xB5, 0xBE, 0x7A, 0xE8, 0xA0, 0xC0}};

struct IKXPVarNode : IKXPNode {
    virtual QString name() = 0;
    virtual void setName(const QString &name) = 0;

protected:
    // Protected, so a holder cannot delete a node through this interface; the same holds for the
    // two operator interfaces below.
    ~IKXPVarNode() = default;
};

struct IKXPUnaryOperatorNode : IKXPNode {
    virtual IKXPUnaryOperator *unaryOperator() = 0;
    virtual void setUnaryOperator(IKXPUnaryOperator *op) = 0;
    virtual IKXPNode *operand() = 0;

protected:
    ~IKXPUnaryOperatorNode() = default;
};

struct IKXPBinaryOperatorNode : IKXPNode {
    virtual IKXPBinaryOperator *binaryOperator() = 0;
    virtual void setBinaryOperator(IKXPBinaryOperator *op) = 0;
    virtual IKXPNode *leftOperand() = 0;
    virtual IKXPNode *rightOperand() = 0;

protected:
    ~IKXPBinaryOperatorNode() = default;
};
