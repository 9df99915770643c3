#pragma once
// Statistical functions of the expression language: Sum, Average, Max, Min and Count fold any
// number of scalar or list parameters into one value, skipping nulls.
#include "kxpbuiltinbase.h"

class CKXPCustomData;
class KDecimalSum;

// Replaces the evaluation frame: nulls always reach doExecute, and the result starts null.
class CKXPStatFunc : public CKXPCustomFunction {
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    QString catalog() override;
    void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// Item type T: Float (double), Integer (int32_t), Int64 (int64_t) or UInt64 (uint64_t).
// A parameter fits when it matches T or the list type of T.
template <class T> class CKXPStatTypedFunc : public CKXPStatFunc {
public:
    using ItemType = T;

    QString paramProposal() override;
    uint8_t resultDataType() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

    // Folds one item into result; counter counts the items folded so far.
    virtual void accumulate(CKXPCustomData *result, T item, int64_t &counter) = 0;

protected:
    // Folds every non-null scalar and list item; answers how many were folded.
    int64_t collect(int32_t count, IKXPNodeList *params, CKXPCustomData *result);
};

class CKXPStatFFunc : public CKXPStatTypedFunc<double> {
protected:
    // Adds every non-null scalar and list item to total, as the figures' decimals combine;
    // answers how many were added.
    int64_t collectTotal(int32_t count, IKXPNodeList *params, KDecimalSum &total);
};
class CKXPStatIFunc : public CKXPStatTypedFunc<int32_t> {};
class CKXPStatInt64Func : public CKXPStatTypedFunc<int64_t> {};
class CKXPStatUInt64Func : public CKXPStatTypedFunc<uint64_t> {};

template <class Base> class CKXPSumStatFunc : public Base {
public:
    QString name() override;
    QString description() override;
    void accumulate(CKXPCustomData *result, typename Base::ItemType item, int64_t &counter) override;
};

template <class Base> class CKXPMaxStatFunc : public Base {
public:
    QString name() override;
    QString description() override;
    void accumulate(CKXPCustomData *result, typename Base::ItemType item, int64_t &counter) override;
};

template <class Base> class CKXPMinStatFunc : public Base {
public:
    QString name() override;
    QString description() override;
    void accumulate(CKXPCustomData *result, typename Base::ItemType item, int64_t &counter) override;
};

// The Float sum is the sum of the figures as their decimals combine (KDecimalSum).
class CKXPSumStatFFunc : public CKXPSumStatFunc<CKXPStatFFunc> {
public:
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};
class CKXPMaxStatFFunc : public CKXPMaxStatFunc<CKXPStatFFunc> {};
class CKXPMinStatFFunc : public CKXPMinStatFunc<CKXPStatFFunc> {};
class CKXPSumStatIFunc : public CKXPSumStatFunc<CKXPStatIFunc> {};
class CKXPMaxStatIFunc : public CKXPMaxStatFunc<CKXPStatIFunc> {};
class CKXPMinStatIFunc : public CKXPMinStatFunc<CKXPStatIFunc> {};
class CKXPSumStatInt64Func : public CKXPSumStatFunc<CKXPStatInt64Func> {};
class CKXPMaxStatInt64Func : public CKXPMaxStatFunc<CKXPStatInt64Func> {};
class CKXPMinStatInt64Func : public CKXPMinStatFunc<CKXPStatInt64Func> {};
class CKXPSumStatUInt64Func : public CKXPSumStatFunc<CKXPStatUInt64Func> {};
class CKXPMaxStatUInt64Func : public CKXPMaxStatFunc<CKXPStatUInt64Func> {};
class CKXPMinStatUInt64Func : public CKXPMinStatFunc<CKXPStatUInt64Func> {};

// The Float sum (as Sum's) divided by the number of items folded.
class CKXPAverageStatFunc : public CKXPStatFFunc {
public:
    QString name() override;
    QString description() override;
    void accumulate(CKXPCustomData *result, double item, int64_t &counter) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// Any number of parameters of any type; with ANSI nulls off a last Boolean parameter says
// whether null items are skipped.
class CKXPCountStatFunc : public CKXPStatFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    uint8_t resultDataType() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// One factory per registered member.
K_DECLARE_BUILTIN_FACTORY(CKXPSumStatFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPAverageStatFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPMaxStatFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPMinStatFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPCountStatFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSumStatIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPMaxStatIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPMinStatIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSumStatInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPMaxStatInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPMinStatInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPSumStatUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPMaxStatUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPMinStatUInt64Func)
