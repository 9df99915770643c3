#pragma once
// List functions of the expression language that build lists and read or drop their items:
// List, SubList, GetListItem, RemoveListItem, AbsList and the range operator To. All functions
// answer the catalog "List of functions", the operator "List Operators".
#include "kxpbuiltinbase.h"
#include <array>

class CKXPCustomData;
struct IKXPListData;

// Item access of a list by element type, alongside KXPType's scalar access.
template <uint8_t Code> struct KXPListItems;
template <> struct KXPListItems<edtInteger> {
    static int32_t item(IKXPListData *l, int32_t i);
};
template <> struct KXPListItems<edtInt64> {
    static int64_t item(IKXPListData *l, int32_t i);
};
template <> struct KXPListItems<edtUInt64> {
    static uint64_t item(IKXPListData *l, int32_t i);
};
template <> struct KXPListItems<edtFloat> {
    static double item(IKXPListData *l, int32_t i);
};
template <> struct KXPListItems<edtDateTime> {
    static double item(IKXPListData *l, int32_t i);
};
template <> struct KXPListItems<edtString> {
    static QString item(IKXPListData *l, int32_t i);
};
template <> struct KXPListItems<edtBoolean> {
    static bool item(IKXPListData *l, int32_t i);
};

// The list behind a node's value, or null when the value is no list (the Null constant).
IKXPListData *kxpListOf(IKXPNode *node);
// The result value as a list; raises the not-implemented error for a scalar result.
IKXPListData *kxpResultList(CKXPCustomData *result);
// Items of a list that may be absent.
inline int32_t kxpListCount(IKXPListData *list);

// ---------------------------------------------------------------------------------------------

class CKXPListCustomFunc : public CKXPCustomFunction {
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    QString catalog() override;
};

// List(item, ...): scalars and lists of one element type, flattened into one list.
class CKXPListFunc : public CKXPListCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    bool checkAnsiNulls() override { return false; }
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
    // Appends what one parameter contributes.
    virtual void addParam(IKXPNode *node, IKXPListData *result) = 0;
};

template <uint8_t Code> class CKXPListTFunc : public CKXPListFunc {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void addParam(IKXPNode *node, IKXPListData *result) override;
    uint8_t resultDataType() override { return KXPType<Code>::listCode; }
};

class CKXPListIFunc : public CKXPListTFunc<edtInteger> {};
class CKXPListInt64Func : public CKXPListTFunc<edtInt64> {};
class CKXPListUInt64Func : public CKXPListTFunc<edtUInt64> {};
class CKXPListFFunc : public CKXPListTFunc<edtFloat> {};
class CKXPListSFunc : public CKXPListTFunc<edtString> {};
class CKXPListBFunc : public CKXPListTFunc<edtBoolean> {};
class CKXPListDFunc : public CKXPListTFunc<edtDateTime> {};

// SubList(list, index, count): a run of consecutive items.
class CKXPSubListFunc : public CKXPListCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// Index and count are matched as IndexCode and always read as 32-bit integers.
template <uint8_t Code, uint8_t IndexCode> class CKXPSubListTFunc : public CKXPSubListFunc {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    uint8_t resultDataType() override { return KXPType<Code>::listCode; }
};

class CKXPSubListIFunc : public CKXPSubListTFunc<edtInteger, edtInteger> {};
class CKXPSubListInt64Func : public CKXPSubListTFunc<edtInt64, edtInt64> {};
class CKXPSubListUInt64Func : public CKXPSubListTFunc<edtUInt64, edtUInt64> {};
class CKXPSubListFFunc : public CKXPSubListTFunc<edtFloat, edtInteger> {};
class CKXPSubListSFunc : public CKXPSubListTFunc<edtString, edtInteger> {};
class CKXPSubListBFunc : public CKXPSubListTFunc<edtBoolean, edtInteger> {};
class CKXPSubListDFunc : public CKXPSubListTFunc<edtDateTime, edtInteger> {};

// GetListItem(list, index): one item by 0-based index.
class CKXPGetListItemFunc : public CKXPListCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
    // Writes item index of list into the scalar result; the index is in range.
    virtual void assignItem(CKXPCustomData *result, IKXPListData *list, int32_t index) = 0;
};

template <uint8_t Code, uint8_t IndexCode> class CKXPGetListItemTFunc : public CKXPGetListItemFunc {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void assignItem(CKXPCustomData *result, IKXPListData *list, int32_t index) override;
    uint8_t resultDataType() override { return Code; }
};

class CKXPGetListItemIFunc : public CKXPGetListItemTFunc<edtInteger, edtInteger> {};
class CKXPGetListItemInt64Func : public CKXPGetListItemTFunc<edtInt64, edtInt64> {};
class CKXPGetListItemUInt64Func : public CKXPGetListItemTFunc<edtUInt64, edtUInt64> {};
class CKXPGetListItemFFunc : public CKXPGetListItemTFunc<edtFloat, edtInteger> {};
class CKXPGetListItemSFunc : public CKXPGetListItemTFunc<edtString, edtInteger> {};
class CKXPGetListItemBFunc : public CKXPGetListItemTFunc<edtBoolean, edtInteger> {};
class CKXPGetListItemDFunc : public CKXPGetListItemTFunc<edtDateTime, edtInteger> {};

// RemoveListItem(list, item or list): the list without the given value or values.
class CKXPRemoveListItemFunc : public CKXPListCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
    // item is a list (every value it holds is dropped) or a scalar.
    virtual void removeItems(IKXPListData *result, IKXPListData *list, IKXPData *item) = 0;
    // The wanted list code, then the wanted item code.
    virtual std::array<uint8_t, 2> paramDataTypes() = 0;
};

template <uint8_t Code> class CKXPRemoveListItemTFunc : public CKXPRemoveListItemFunc {
public:
    void removeItems(IKXPListData *result, IKXPListData *list, IKXPData *item) override;
    std::array<uint8_t, 2> paramDataTypes() override { return {KXPType<Code>::listCode, Code}; }
    uint8_t resultDataType() override { return KXPType<Code>::listCode; }
};

class CKXPRemoveListItemBFunc : public CKXPRemoveListItemTFunc<edtBoolean> {};
class CKXPRemoveListItemIFunc : public CKXPRemoveListItemTFunc<edtInteger> {};
class CKXPRemoveListItemFFunc : public CKXPRemoveListItemTFunc<edtFloat> {};
class CKXPRemoveListItemInt64Func : public CKXPRemoveListItemTFunc<edtInt64> {};
class CKXPRemoveListItemUInt64Func : public CKXPRemoveListItemTFunc<edtUInt64> {};
// Removes as the Float member does; only the type codes differ.
class CKXPRemoveListItemDFunc : public CKXPRemoveListItemFFunc {
public:
    std::array<uint8_t, 2> paramDataTypes() override { return {edtDateTimeList, edtDateTime}; }
    uint8_t resultDataType() override { return edtDateTimeList; }
};
class CKXPRemoveListItemSFunc : public CKXPRemoveListItemTFunc<edtString> {};

// AbsList(list): absolute values of a numeric list.
class CKXPAbsListFunc : public CKXPListCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    uint8_t resultDataType() override { return listDataType(); }
    virtual uint8_t listDataType() = 0;
};

template <uint8_t Code> class CKXPAbsListTFunc : public CKXPAbsListFunc {
public:
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
    uint8_t listDataType() override { return KXPType<Code>::listCode; }
};

class CKXPAbsListIFunc : public CKXPAbsListTFunc<edtInteger> {};
class CKXPAbsListInt64Func : public CKXPAbsListTFunc<edtInt64> {};
class CKXPAbsListUInt64Func : public CKXPAbsListTFunc<edtUInt64> {};
class CKXPAbsListFFunc : public CKXPAbsListTFunc<edtFloat> {};

// ---------------------------------------------------------------------------------------------

class CKXPListCustomOperator : public CKXPCustomBinaryOperator {
public:
    QString catalog() override;
};

// a To b: the Integer list a, a + 1, ..., b (empty when a > b).
class CKXPToOperator : public CKXPListCustomOperator {
public:
    // The most items one range may hold; larger ranges raise. Each item is its own allocation,
    // so a short formula such as "1 To 10!" must not cost hundreds of megabytes per evaluation.
    static constexpr int64_t kMaxRangeItems = 1000000;

    QString name() override;
    QString description() override;
    uint8_t priority() override { return KXPPriority::Multiplicative; }
    uint8_t resultDataType() override { return edtIntegerList; }
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

K_DECLARE_BUILTIN_FACTORY(CKXPListIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPListInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPListUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPListFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPListSFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPListBFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPListDFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSubListIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSubListInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPSubListUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPSubListFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSubListSFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSubListBFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSubListDFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPGetListItemIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPGetListItemInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPGetListItemUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPGetListItemFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPGetListItemSFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPGetListItemBFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPGetListItemDFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPAbsListIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPAbsListInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPAbsListUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPAbsListFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPToOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPRemoveListItemBFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPRemoveListItemIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPRemoveListItemFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPRemoveListItemInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPRemoveListItemUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPRemoveListItemDFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPRemoveListItemSFunc)

inline int32_t kxpListCount(IKXPListData *list) { return list ? list->count() : 0; }
