#pragma once
// "Group" turns a record list into groups of adjacent equal values (or equal keys of an
// expression), and "Max" picks per group the record whose named field is largest.
#include "krtreportfunc.h"

class CKRTDBGroupFunc : public CKRTFunc {
public:
    CKRTDBGroupFunc(uint8_t resultDataType, uint8_t wantedList);
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;

private:
    uint8_t m_wanted;
};

template <uint8_t Result, uint8_t Wanted> class CKRTTypedDBGroupFunc : public CKRTDBGroupFunc {
public:
    CKRTTypedDBGroupFunc() : CKRTDBGroupFunc(Result, Wanted) {}
};

typedef CKRTTypedDBGroupFunc<110, 105> CKRTDBGroupIFunc;
typedef CKRTTypedDBGroupFunc<126, 120> CKRTDBGroupI64Func;
typedef CKRTTypedDBGroupFunc<127, 121> CKRTDBGroupUI64Func;
typedef CKRTTypedDBGroupFunc<111, 106> CKRTDBGroupFFunc;
typedef CKRTTypedDBGroupFunc<112, 107> CKRTDBGroupSFunc;
typedef CKRTTypedDBGroupFunc<113, 108> CKRTDBGroupBFunc;
typedef CKRTTypedDBGroupFunc<114, 109> CKRTDBGroupDFunc;

class CKRTMaxGroupSStatFunc : public CKRTFunc {
public:
    CKRTMaxGroupSStatFunc();
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
