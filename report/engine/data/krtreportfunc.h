#pragma once
// The base of the report functions, the prefix operator "%" that hands a report parameter's
// value on with its type, and "IIF" over report records and record lists, which evaluates only
// the conditions up to the first true one and the chosen value.
#include "krtenums.h"
#include "kxpengine/kxpbases.h"
#include <vector>

class CKRTFunc : public kxpx::CKXPCustomFunction {
public:
    CKRTFunc(const QString &name, uint8_t resultDataType);

protected:
    // The data-type centre's grade of a node's type as the wanted code.
    static int32_t matchNode(IKXPNode *node, uint8_t wanted);
};

class CKRTParamFunc : public kxpx::CKXPCustomRightParamUnaryOperator {
public:
    CKRTParamFunc(uint8_t resultDataType, uint8_t wantedOperand);
    int32_t matchParamObj(IKXPNode *operand) override;
    void executeObj(IKXPNode *operand, IKXPData *result) override;

private:
    uint8_t m_wanted;
};

template <uint8_t Code> class CKRTTypedParamFunc : public CKRTParamFunc {
public:
    CKRTTypedParamFunc() : CKRTParamFunc(Code, Code) {}
};

// Engine codes of the scalars and lists "%" passes on.
typedef CKRTTypedParamFunc<10> CKRTParamIFunc;
typedef CKRTTypedParamFunc<11> CKRTParamFFunc;
typedef CKRTTypedParamFunc<12> CKRTParamSFunc;
typedef CKRTTypedParamFunc<13> CKRTParamBFunc;
typedef CKRTTypedParamFunc<14> CKRTParamDFunc;
typedef CKRTTypedParamFunc<20> CKRTParamListIFunc;
typedef CKRTTypedParamFunc<21> CKRTParamListFFunc;
typedef CKRTTypedParamFunc<22> CKRTParamListSFunc;
typedef CKRTTypedParamFunc<23> CKRTParamListBFunc;
typedef CKRTTypedParamFunc<24> CKRTParamListDFunc;

class CKRTIIFFunc : public CKRTFunc {
public:
    explicit CKRTIIFFunc(uint8_t resultDataType);
    // Condition, value pairs and an else value, the last of the function's own report type.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    // The result takes the chosen, evaluated argument.
    virtual void assignResult(IKXPData *result, IKXPNode *chosen) = 0;
};

class CKRTIIFListFunc : public CKRTIIFFunc {
public:
    using CKRTIIFFunc::CKRTIIFFunc;
    void assignResult(IKXPData *result, IKXPNode *chosen) override;
};

class CKRTIIFRecordFunc : public CKRTIIFFunc {
public:
    using CKRTIIFFunc::CKRTIIFFunc;
    void assignResult(IKXPData *result, IKXPNode *chosen) override;
};

template <uint8_t Code> class CKRTTypedIIFListFunc : public CKRTIIFListFunc {
public:
    CKRTTypedIIFListFunc() : CKRTIIFListFunc(Code) {}
};

template <uint8_t Code> class CKRTTypedIIFRecordFunc : public CKRTIIFRecordFunc {
public:
    CKRTTypedIIFRecordFunc() : CKRTIIFRecordFunc(Code) {}
};

typedef CKRTTypedIIFListFunc<rdtStringRecordList> CKRTIIFRecordListSFunc;
typedef CKRTTypedIIFListFunc<rdtFloatRecordList> CKRTIIFRecordListFFunc;
typedef CKRTTypedIIFListFunc<rdtIntegerRecordList> CKRTIIFRecordListIFunc;
typedef CKRTTypedIIFListFunc<rdtDateTimeRecordList> CKRTIIFRecordListDFunc;
typedef CKRTTypedIIFListFunc<rdtBooleanRecordList> CKRTIIFRecordListBFunc;
typedef CKRTTypedIIFRecordFunc<rdtStringRecord> CKRTIIFRecordSFunc;
typedef CKRTTypedIIFRecordFunc<rdtFloatRecord> CKRTIIFRecordFFunc;
typedef CKRTTypedIIFRecordFunc<rdtIntegerRecord> CKRTIIFRecordIFunc;
typedef CKRTTypedIIFRecordFunc<rdtDateTimeRecord> CKRTIIFRecordDFunc;
typedef CKRTTypedIIFRecordFunc<rdtBooleanRecord> CKRTIIFRecordBFunc;

// The report functions made so far, in their registration order, each with one reference.
std::vector<IKXPCustomFunction *> krtCreateReportFunctions();
