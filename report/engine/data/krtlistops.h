#pragma once
// Record lists combined with a number entry by entry ("+", "-", "*", "/", "Div"), the number
// re-read per entry when it is a field of a table, and absolute values of a record list.
#include "krtreportfunc.h"
#include "kvncommon/kvnfiguretext.h"
#include "kxpengine/kxpbases.h"

class CKRTRecordListBinaryOperator : public kxpx::CKXPCustomBinaryOperator {
public:
    CKRTRecordListBinaryOperator(const QString &name, uint8_t resultDataType, uint8_t priority, bool listOnLeft);
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    void doExecuteObj(IKXPNode *left, IKXPNode *right, IKXPData *result) override;
    virtual double calculate(double x, double y) = 0;

private:
    bool m_listOnLeft;
};

class CKRTRecordListF1BinaryOperator : public CKRTRecordListBinaryOperator {
public:
    CKRTRecordListF1BinaryOperator(const QString &name, uint8_t resultDataType, uint8_t priority)
        : CKRTRecordListBinaryOperator(name, resultDataType, priority, true)
    {
    }
};

class CKRTRecordListF2BinaryOperator : public CKRTRecordListBinaryOperator {
public:
    CKRTRecordListF2BinaryOperator(const QString &name, uint8_t resultDataType, uint8_t priority)
        : CKRTRecordListBinaryOperator(name, resultDataType, priority, false)
    {
    }
};

// Rounds both sides and divides with truncation toward zero; a zero divisor raises.
double krtDivRounded(double x, double y);

#define KRT_LIST_OPERATOR(Class, Base, Name, Result, Priority, Expr)                                                   \
    class Class : public Base {                                                                                        \
    public:                                                                                                            \
        Class() : Base(QStringLiteral(Name), Result, Priority) {}                                                      \
        double calculate(double x, double y) override { return Expr; }                                                 \
    };

KRT_LIST_OPERATOR(CKRTAddRecordF1Func, CKRTRecordListF1BinaryOperator, "+", 106, 40, figureSum(x, y))
KRT_LIST_OPERATOR(CKRTAddRecordF2Func, CKRTRecordListF2BinaryOperator, "+", 106, 40, figureSum(x, y))
KRT_LIST_OPERATOR(CKRTSubtractRecordF1Func, CKRTRecordListF1BinaryOperator, "-", 106, 40, figureDifference(x, y))
KRT_LIST_OPERATOR(CKRTSubtractRecordF2Func, CKRTRecordListF2BinaryOperator, "-", 106, 40, figureDifference(x, y))
KRT_LIST_OPERATOR(CKRTMultiplyRecordF1Func, CKRTRecordListF1BinaryOperator, "*", 106, 50, x * y)
KRT_LIST_OPERATOR(CKRTMultiplyRecordF2Func, CKRTRecordListF2BinaryOperator, "*", 106, 50, x * y)
KRT_LIST_OPERATOR(CKRTDivideRecordF1Func, CKRTRecordListF1BinaryOperator, "/", 106, 50, x / y)
KRT_LIST_OPERATOR(CKRTDivideRecordF2Func, CKRTRecordListF2BinaryOperator, "/", 106, 50, x / y)
KRT_LIST_OPERATOR(CKRTDivRecord1Func, CKRTRecordListF1BinaryOperator, "Div", 106, 50, krtDivRounded(x, y))
KRT_LIST_OPERATOR(CKRTDivRecord2Func, CKRTRecordListF2BinaryOperator, "Div", 105, 50, krtDivRounded(x, y))

#undef KRT_LIST_OPERATOR

class CKRTAbsRecordListFunc : public CKRTFunc {
public:
    explicit CKRTAbsRecordListFunc(uint8_t resultDataType);
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class CKRTAbsRecordListFFunc : public CKRTAbsRecordListFunc {
public:
    CKRTAbsRecordListFFunc() : CKRTAbsRecordListFunc(106) {}
};

class CKRTAbsRecordListIFunc : public CKRTAbsRecordListFunc {
public:
    CKRTAbsRecordListIFunc() : CKRTAbsRecordListFunc(105) {}
};
