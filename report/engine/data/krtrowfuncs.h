/*
 * The classes differ mainly in the result type code and name they hand to CKRTFunc, so one
 * implementation serves several typed functions. Small templates bind the code at compile time,
 * and the final classes add the name, which lets them be built without arguments. For a call,
 * matchParamObj decides whether the arguments fit, and executeObj then writes the result object
 * passed in.
 */
#pragma once
// Report functions that read the report being generated: another extended cell's value, the
// tree level of a table's current record, the child rows of a row, and text split into lists.
#include "krtreportfunc.h"

// Takes a column and a row, both integers. The implementation is the same for the typed variants
// below; the result type code only tells the engine what type to expect.
class CKRTCellsFunc : public CKRTFunc {
public:
    CKRTCellsFunc(const QString &name, uint8_t resultDataType);
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The name must be Latin-1 text, since it is converted with fromLatin1.
template <uint8_t Code> class CKRTTypedCellsFunc : public CKRTCellsFunc {
public:
    explicit CKRTTypedCellsFunc(const char *name) : CKRTCellsFunc(QString::fromLatin1(name), Code) {}
};

// The function name is what expressions call, so changing it breaks report templates that use it.
class CKRTCellsIFunc : public CKRTTypedCellsFunc<10> {
public:
    CKRTCellsIFunc() : CKRTTypedCellsFunc("IntCells") {}
};
class CKRTCellsFFunc : public CKRTTypedCellsFunc<11> {
public:
    CKRTCellsFFunc() : CKRTTypedCellsFunc("FloatCells") {}
};
class CKRTCellsSFunc : public CKRTTypedCellsFunc<12> {
public:
    CKRTCellsSFunc() : CKRTTypedCellsFunc("StrCells") {}
};
class CKRTCellsBFunc : public CKRTTypedCellsFunc<13> {
public:
    CKRTCellsBFunc() : CKRTTypedCellsFunc("BoolCells") {}
};
class CKRTCellsDFunc : public CKRTTypedCellsFunc<14> {
public:
    CKRTCellsDFunc() : CKRTTypedCellsFunc("DateCells") {}
};

// The tree level of the named table's current record; the argument is read, not evaluated.
class CKRTLevelRecordFunc : public CKRTFunc {
public:
    CKRTLevelRecordFunc();
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Takes a row number and a flag for descending below the direct children. The result is a list of
// row numbers in ascending order, which suits an "In" test such as the one the TreeTotal macro
// generates.
class CKRTChildRowsFunc : public CKRTFunc {
public:
    CKRTChildRowsFunc();
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Only gives chart cells a name to call: nothing is evaluated.
class CKRTChartFunc : public CKRTFunc {
public:
    CKRTChartFunc();
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t, IKXPNodeList *, IKXPData *) override {}
};

// Shared by the string and integer variants: executeObj looks at the result type code to choose
// whether parts are stored as text or converted, so a further variant with another code would
// store text.
class CKRTStrToList : public CKRTFunc {
public:
    CKRTStrToList(const QString &name, uint8_t resultDataType);
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Parts are stored as they stand, with surrounding blanks kept.
class CKRTStrToStrList : public CKRTStrToList {
public:
    CKRTStrToStrList() : CKRTStrToList(QStringLiteral("StrToStrList"), 22) {}
};

// Parts that are no integer become 0 and are not dropped.
class CKRTStrToIntList : public CKRTStrToList {
public:
    CKRTStrToIntList() : CKRTStrToList(QStringLiteral("StrToIntList"), 20) {}
};

// A table field as a record list filtered by a condition, all three given as texts.
class CKRTRecordListByTableFieldName : public CKRTFunc {
public:
    CKRTRecordListByTableFieldName(const QString &name, uint8_t resultDataType);
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Code is one of the report's record list types, not one of the engine's plain list codes, so the
// result keeps its link to records.
template <uint8_t Code> class CKRTTypedRecordListByTableFieldName : public CKRTRecordListByTableFieldName {
public:
    explicit CKRTTypedRecordListByTableFieldName(const char *name)
        : CKRTRecordListByTableFieldName(QString::fromLatin1(name), Code)
    {
    }
};

class CKRTRecordIListByTableFieldName : public CKRTTypedRecordListByTableFieldName<105> {
public:
    CKRTRecordIListByTableFieldName() : CKRTTypedRecordListByTableFieldName("IntRecordList") {}
};
class CKRTRecordSListByTableFieldName : public CKRTTypedRecordListByTableFieldName<107> {
public:
    CKRTRecordSListByTableFieldName() : CKRTTypedRecordListByTableFieldName("StrRecordList") {}
};
class CKRTRecordFListByTableFieldName : public CKRTTypedRecordListByTableFieldName<106> {
public:
    CKRTRecordFListByTableFieldName() : CKRTTypedRecordListByTableFieldName("FloatRecordList") {}
};
class CKRTRecordDListByTableFieldName : public CKRTTypedRecordListByTableFieldName<109> {
public:
    CKRTRecordDListByTableFieldName() : CKRTTypedRecordListByTableFieldName("DateRecordList") {}
};
class CKRTRecordBListByTableFieldName : public CKRTTypedRecordListByTableFieldName<108> {
public:
    CKRTRecordBListByTableFieldName() : CKRTTypedRecordListByTableFieldName("BoolRecordList") {}
};
