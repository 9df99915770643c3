/*
 * Declares the distinct functions as one shared loop with two points of variation. The class under
 * the template decides how an unseen item enters the result, as a plain value or as a record
 * entry, while Kind decides which getter supplies the value compared. The typedefs at the end pair
 * each data type code with its base class and getter.
 */
#pragma once
// "Distinct" over any number of lists or record lists: the first occurrence of every value, in
// argument and item order; record lists keep the entries themselves.
#include "krtreportfunc.h"
#include <QVariant>

class CKRTDistinctListFunc : public CKRTFunc {
public:
    explicit CKRTDistinctListFunc(uint8_t resultDataType);
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    virtual void addDistinctItems(IKXPData *result, IKXPData *argument);
    virtual QVariant itemValue(IKXPListData *list, int32_t index) = 0;

protected:
    // Values already put out during the running call; contains() searches them one by one, so cost
    // grows with the number of distinct values.
    QVariantList m_seen;
};

class CKRTDistinctRecordListFunc : public CKRTDistinctListFunc {
public:
    using CKRTDistinctListFunc::CKRTDistinctListFunc;
    void addDistinctItems(IKXPData *result, IKXPData *argument) override;
};

// Code becomes the result data type and, through matchParamObj, the type expected of each
// argument. Kind is fixed at compile time, so each instantiation uses one getter.
template <class Base, uint8_t Code, int Kind> class CKRTTypedDistinctFunc : public Base {
public:
    CKRTTypedDistinctFunc() : Base(Code) {}
    // Kind 0 integers, 1 numbers (date-times as their number), 2 texts.
    QVariant itemValue(IKXPListData *list, int32_t index) override
    {
        if (Kind == 0)
            return list->integerValues(index);
        if (Kind == 1)
            return list->floatValues(index);
        return list->stringValues(index);
    }
};

typedef CKRTTypedDistinctFunc<CKRTDistinctListFunc, 20, 0> CKRTDistinctIListFunc;
typedef CKRTTypedDistinctFunc<CKRTDistinctListFunc, 21, 1> CKRTDistinctFListFunc;
typedef CKRTTypedDistinctFunc<CKRTDistinctListFunc, 24, 1> CKRTDistinctDListFunc;
typedef CKRTTypedDistinctFunc<CKRTDistinctListFunc, 22, 2> CKRTDistinctSListFunc;
typedef CKRTTypedDistinctFunc<CKRTDistinctRecordListFunc, 105, 0> CKRTDistinctIRecordListFunc;
typedef CKRTTypedDistinctFunc<CKRTDistinctRecordListFunc, 106, 1> CKRTDistinctFRecordListFunc;
typedef CKRTTypedDistinctFunc<CKRTDistinctRecordListFunc, 107, 2> CKRTDistinctSRecordListFunc;
typedef CKRTTypedDistinctFunc<CKRTDistinctRecordListFunc, 109, 1> CKRTDistinctDRecordListFunc;
