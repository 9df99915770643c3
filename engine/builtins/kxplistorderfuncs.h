/*
 * Declares three families of list functions, each an abstract base with one small class per
 * element type. The bases hold the texts and the execution path, and they ask a virtual method for
 * what depends on the type: listDataType() for SortList and Distinct, checkUnique() for IsUnique.
 * IsUnique and Distinct put a template between base and concrete class, whereas SortList picks its
 * template code at run time from the list code.
 */
#pragma once
// List functions that order a list or look for repeated values: SortList, IsUnique and
// Distinct, on the list base of kxplistfuncs.h.
#include "kxplistfuncs.h"

// SortList(list, ascending): a sorted copy; null items first when ascending, last otherwise.
class CKXPSortListFunc : public CKXPListCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
    // The sorted list has the same type as the argument.
    uint8_t resultDataType() override { return listDataType(); }
    // The one thing a derived class supplies. Matching, the result type and the choice of the
    // sorting code all depend on it, so they can't drift apart.
    virtual uint8_t listDataType() = 0;
};

class CKXPSortListIFunc : public CKXPSortListFunc {
public:
    uint8_t listDataType() override { return edtIntegerList; }
};
class CKXPSortListInt64Func : public CKXPSortListFunc {
public:
    uint8_t listDataType() override { return edtInt64List; }
};
class CKXPSortListUInt64Func : public CKXPSortListFunc {
public:
    uint8_t listDataType() override { return edtUInt64List; }
};
class CKXPSortListFFunc : public CKXPSortListFunc {
public:
    uint8_t listDataType() override { return edtFloatList; }
};
class CKXPSortListSFunc : public CKXPSortListFunc {
public:
    uint8_t listDataType() override { return edtStringList; }
};
class CKXPSortListBFunc : public CKXPSortListFunc {
public:
    uint8_t listDataType() override { return edtBooleanList; }
};
// Differs from the Float class in its list code alone, which leads doExecute() to the edtDateTime
// sort.
class CKXPSortListDFunc : public CKXPSortListFunc {
public:
    uint8_t listDataType() override { return edtDateTimeList; }
};

// IsUnique(list): whether no value repeats among the non-null items.
class CKXPIsUniqueListFunc : public CKXPListCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    uint8_t resultDataType() override { return edtBoolean; }
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
    // doExecute() calls this for lists of at least two items, some or all of which may be null.
    virtual bool checkUnique(IKXPListData *list) = 0;
};

// The template argument fixes both the list type accepted and the way values are compared. The
// bodies are in the source file, so each Code used below needs an explicit instantiation there.
template <uint8_t Code> class CKXPIsUniqueListTFunc : public CKXPIsUniqueListFunc {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    bool checkUnique(IKXPListData *list) override;
};

// These classes add nothing; each gives one instantiation a plain name that the factory and
// registration macros can take.
class CKXPIsUniqueListIFunc : public CKXPIsUniqueListTFunc<edtInteger> {};
class CKXPIsUniqueListInt64Func : public CKXPIsUniqueListTFunc<edtInt64> {};
class CKXPIsUniqueListUInt64Func : public CKXPIsUniqueListTFunc<edtUInt64> {};
class CKXPIsUniqueListFFunc : public CKXPIsUniqueListTFunc<edtFloat> {};
class CKXPIsUniqueListSFunc : public CKXPIsUniqueListTFunc<edtString> {};
class CKXPIsUniqueListBFunc : public CKXPIsUniqueListTFunc<edtBoolean> {};
class CKXPIsUniqueListDFunc : public CKXPIsUniqueListTFunc<edtDateTime> {};

// Distinct(list [, skipNulls]): every value once, at its first occurrence.
class CKXPDistinctListFunc : public CKXPListCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
    // Removing repeats doesn't change the list type, so the result has the type of the argument.
    uint8_t resultDataType() override { return listDataType(); }
    // Gives the list code both for matching the first parameter and for the result type.
    virtual uint8_t listDataType() = 0;
    // The base only empties the result.
    virtual void distinctItems(IKXPListData *list, IKXPListData *result, bool skipNulls);
};

// Supplies the list code and the element-specific search, while the base keeps the handling of the
// optional second argument.
template <uint8_t Code> class CKXPDistinctListTFunc : public CKXPDistinctListFunc {
public:
    uint8_t listDataType() override { return KXPType<Code>::listCode; }
    void distinctItems(IKXPListData *list, IKXPListData *result, bool skipNulls) override;
};

class CKXPDistinctListBFunc : public CKXPDistinctListTFunc<edtBoolean> {};
class CKXPDistinctListFFunc : public CKXPDistinctListTFunc<edtFloat> {};
// Keys its items as the Float member does; only the list code differs.
class CKXPDistinctListDFunc : public CKXPDistinctListFFunc {
public:
    // Matching and the result type go through this virtual method, so they see a date list, while
    // the inherited distinctItems() still runs with the edtFloat code.
    uint8_t listDataType() override { return edtDateTimeList; }
};
class CKXPDistinctListIFunc : public CKXPDistinctListTFunc<edtInteger> {};
class CKXPDistinctListInt64Func : public CKXPDistinctListTFunc<edtInt64> {};
class CKXPDistinctListUInt64Func : public CKXPDistinctListTFunc<edtUInt64> {};
class CKXPDistinctListSFunc : public CKXPDistinctListTFunc<edtString> {};

// Each class here has a K_REGISTER_BUILTIN line in the source file; a new function class needs
// both.
K_DECLARE_BUILTIN_FACTORY(CKXPSortListIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSortListInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPSortListUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPSortListFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSortListSFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSortListBFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSortListDFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPIsUniqueListIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPIsUniqueListInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPIsUniqueListUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPIsUniqueListFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPIsUniqueListSFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPIsUniqueListBFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPIsUniqueListDFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPDistinctListBFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPDistinctListFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPDistinctListDFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPDistinctListIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPDistinctListInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPDistinctListUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPDistinctListSFunc)
