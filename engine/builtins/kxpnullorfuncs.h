/*
 * Builds a large set of Boolean functions from three layers. CKXPNullOrCustomFunc settles null
 * operands, a family class adds the function name and the kind of test, and a member template adds
 * the operand types for one type code. Macros then stamp out one concrete class and its factory
 * for each pair of family and type. At run time matchParamObj compares a call with the member's
 * types, doExecute filters nulls, and doCheck sees only operands that hold values.
 */
#pragma once
// Null-tolerant tests: comparisons, list membership and substring tests whose first operand,
// when null or empty, places no restriction (the call answers true), while a null second
// operand makes the call false.
#include "kxpbuiltinbase.h"

class CKXPCustomData;

// Base of all the functions here. A descendant supplies doCheck, and matchParamObj where it has
// operand types of its own; the null rule stays in doExecute and should not be repeated below it.
class CKXPNullOrCustomFunc : public CKXPCustomFunction {
public:
    // These settings hold for every descendant. doExecute does its own null tests, so calls with
    // null operands have to reach it; without that, a null first operand could not answer true.
    K_BUILTIN_CATALOG(KXPCatalog::LogicalFunctions)
    K_BUILTIN_RESULT(edtBoolean)
    K_BUILTIN_SEES_NULLS
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    // Lets the object answer for the constant-function interface before the ordinary function
    // interfaces are tried.
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Both operands are evaluated, valid and not null.
    virtual bool doCheck(IKXPNode *operand0, IKXPNode *operand1) = 0;
};

// ---------------------------------------------------------------------------------------------
// Comparisons

enum class KXPNullOrTest { Equal, NotEqual, GreaterThan, GreaterEqual, LessThan, LessEqual };

// A family carries only what its typed members have in common. It leaves doCheck pure, so it
// serves purely as the Family argument of KXPNullOrCompareMember.
class CKXPNullOrEqualFunc : public CKXPNullOrCustomFunc {
public:
    // Read at compile time as Family::test by the member template, so each comparison family has
    // to define a constant of this name and type.
    static constexpr KXPNullOrTest test = KXPNullOrTest::Equal;
    K_BUILTIN_NAME("NullOrEqual")
    K_BUILTIN_DESCRIPTION("Judgment A = B, if A = B or A is empty or A is NULL, return True")
};

// Not the plain negation of NullOrEqual: a null first operand makes both true, and a null second
// operand alone makes both false.
class CKXPNullOrNotEqualFunc : public CKXPNullOrCustomFunc {
public:
    // Selects the inverted equality, so floats and date-times that differ by less than their
    // tolerance do not count as different.
    static constexpr KXPNullOrTest test = KXPNullOrTest::NotEqual;
    K_BUILTIN_NAME("NullOrNotEqual")
    K_BUILTIN_DESCRIPTION("Judgment A <> B, if A <> B or A is empty or A is NULL, return True")
};

// Tests whether the first operand exceeds the second: 5 and 3 give true, 3 and 3 give false, Null
// and 3 give true.
class CKXPNullOrGreaterThanFunc : public CKXPNullOrCustomFunc {
public:
    static constexpr KXPNullOrTest test = KXPNullOrTest::GreaterThan;
    K_BUILTIN_NAME("NullOrGreaterThan")
    K_BUILTIN_DESCRIPTION("Judgment A> B, if A> B or A is empty or A is NULL, return True")
};

// Differs from the strict family on ties: 3 and 3 give true here.
class CKXPNullOrGreaterEqualFunc : public CKXPNullOrCustomFunc {
public:
    static constexpr KXPNullOrTest test = KXPNullOrTest::GreaterEqual;
    K_BUILTIN_NAME("NullOrGreaterEqual")
    K_BUILTIN_DESCRIPTION("Judgment A>= B, if A>= B or A is empty or A is NULL, return True")
};

// The first operand is the one that must be smaller: 3 and 5 give true, 5 and 3 give false.
class CKXPNullOrLessThanFunc : public CKXPNullOrCustomFunc {
public:
    static constexpr KXPNullOrTest test = KXPNullOrTest::LessThan;
    K_BUILTIN_NAME("NullOrLessThan")
    K_BUILTIN_DESCRIPTION("Judgment A <B, if A <B or A is empty or A is NULL, return True")
};

// Accepts a smaller or an equal first operand: 3 and 3 give true, 4 and 3 give false.
class CKXPNullOrLessEqualFunc : public CKXPNullOrCustomFunc {
public:
    static constexpr KXPNullOrTest test = KXPNullOrTest::LessEqual;
    K_BUILTIN_NAME("NullOrLessEqual")
    K_BUILTIN_DESCRIPTION("Judgment A <= B, if A <= B or A NULL or A is empty, return True")
};

// Three-way comparison and equality of two operands of one type.
template <uint8_t Code> struct KXPNullOrCompare {
    // KXPType<Code>::read fetches both values in the member's own type, so 64-bit integers, for
    // example, are not compared through a double.
    static bool equal(IKXPNode *a, IKXPNode *b) { return KXPType<Code>::read(a) == KXPType<Code>::read(b); }
    // Returns exactly -1, 0 or 1. doCheck compares with 1 and -1, so a result such as 2 would
    // break the strict tests.
    static int order(IKXPNode *a, IKXPNode *b)
    {
        const auto x = KXPType<Code>::read(a);
        const auto y = KXPType<Code>::read(b);
        // Needs nothing but operator < from the type; when neither value is below the other, they
        // count as a tie.
        return x < y ? -1 : y < x ? 1 : 0;
    }
};
// Equality within the float tolerance; the orders are exact.
template <> struct KXPNullOrCompare<edtFloat> {
    // Replaces the exact == of the general template, so results of rounding still compare as
    // equal.
    static bool equal(IKXPNode *a, IKXPNode *b) { return kxpSameFloat(a->asFloat(), b->asFloat(), kKXPFloatTolerance); }
    // No tolerance applies here, so two floats that lie within it can be equal for NullOrEqual and
    // at the same time ordered for NullOrLessThan.
    static int order(IKXPNode *a, IKXPNode *b)
    {
        const double x = a->asFloat(), y = b->asFloat();
        return x < y ? -1 : x > y ? 1 : 0;
    }
};
// Equality and orders within one millisecond.
template <> struct KXPNullOrCompare<edtDateTime> {
    // Date-times are read as floating-point numbers, which is why they need a tolerance at all.
    static bool equal(IKXPNode *a, IKXPNode *b)
    {
        return kxpSameFloat(a->asFloat(), b->asFloat(), kKXPDateTimeTolerance);
    }
    // Uses the same tolerance as equal, unlike the float version, so two moments that count as
    // equal are neither less nor greater than each other.
    static int order(IKXPNode *a, IKXPNode *b)
    {
        return kxpCompareFloat(a->asFloat(), b->asFloat(), kKXPDateTimeTolerance);
    }
};

// Joins one comparison family with one operand type. Family has to derive from
// CKXPNullOrCustomFunc and define test; Code selects the KXPNullOrCompare specialization.
template <class Family, uint8_t Code> class KXPNullOrCompareMember : public Family {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        // Both operands must have the same type. The array is static per instantiation, so each
        // pair of family and code has its own.
        static const uint8_t wanted[2] = {Code, Code};
        // The this-> is required: the base depends on a template parameter, and an unqualified
        // doMatchParams would not be looked up there.
        return this->doMatchParams(wanted, 2, count, params);
    }

protected:
    // Runs only after doExecute has ruled out nulls, so both operands can be read directly.
    bool doCheck(IKXPNode *a, IKXPNode *b) override
    {
        using C = KXPNullOrCompare<Code>;
        // Family::test is a constant, so each instantiation always takes the same branch.
        switch (Family::test) {
        case KXPNullOrTest::Equal:
            return C::equal(a, b);
        case KXPNullOrTest::NotEqual:
            // Built from equal rather than from order, so NotEqual follows the tolerance of the
            // type, also for floats whose order is exact.
            return !C::equal(a, b);
        case KXPNullOrTest::GreaterThan:
            // Example: for 5 and 3 order returns 1 and the test holds; a tie returns 0 and fails.
            return C::order(a, b) == 1;
        case KXPNullOrTest::GreaterEqual:
            // Not below means above or tied, so both 1 and 0 pass.
            return C::order(a, b) != -1;
        case KXPNullOrTest::LessThan:
            // For 3 and 5 order returns -1, the only value that passes.
            return C::order(a, b) == -1;
        case KXPNullOrTest::LessEqual:
            // Both -1 and 0 pass; only a greater first operand fails.
            return C::order(a, b) != 1;
        }
        // Every enumerator returns above; this line gives the function a value on the remaining
        // path.
        return false;
    }
};

// Defines one concrete class and declares its factory. Template is a bare template name that takes
// a family and a type code, which lets comparisons and lists share this macro. Params is one
// string literal, so the commas inside it do not split the macro's arguments.
#define K_DECLARE_NULLOR_MEMBER(Class, Template, Family, Code, Params)                             \
    class Class : public Template<Family, Code> {                                                  \
    public:                                                                                        \
        K_BUILTIN_PARAMS(Params)                                                                   \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// Fixes the member template, so a declaration below names just class, family, code and parameter
// text.
#define K_DECLARE_NULLOR_COMPARE(Class, Family, Code, Params)                                      \
    K_DECLARE_NULLOR_MEMBER(Class, KXPNullOrCompareMember, Family, Code, Params)

// This line yields a class derived from KXPNullOrCompareMember<CKXPNullOrEqualFunc, edtInteger>.
// Matching uses the code, not the quoted text, so the two must be kept in step by hand. Boolean
// and string members exist only for Equal and NotEqual; the four ordering families cover the
// integer, float and date-time types.
K_DECLARE_NULLOR_COMPARE(CKXPNullOrEqualIFunc, CKXPNullOrEqualFunc, edtInteger, "nullValue: Integer, value: Integer")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrEqualInt64Func, CKXPNullOrEqualFunc, edtInt64, "nullValue: Int64, value: Int64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrEqualUInt64Func, CKXPNullOrEqualFunc, edtUInt64, "nullValue: UInt64, value: UInt64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrEqualBFunc, CKXPNullOrEqualFunc, edtBoolean, "nullValue: Boolean, value: Boolean")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrEqualFFunc, CKXPNullOrEqualFunc, edtFloat, "nullValue: Float, value: Float")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrEqualDFunc, CKXPNullOrEqualFunc, edtDateTime, "nullValue: DateTime, value: DateTime")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrEqualSFunc, CKXPNullOrEqualFunc, edtString, "nullValue: KString, value: KString")

K_DECLARE_NULLOR_COMPARE(CKXPNullOrNotEqualBFunc, CKXPNullOrNotEqualFunc, edtBoolean, "nullValue: Boolean, value: Boolean")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrNotEqualDFunc, CKXPNullOrNotEqualFunc, edtDateTime, "nullValue: DateTime, value: DateTime")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrNotEqualFFunc, CKXPNullOrNotEqualFunc, edtFloat, "nullValue: Float, value: Float")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrNotEqualIFunc, CKXPNullOrNotEqualFunc, edtInteger, "nullValue: Integer, value: Integer")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrNotEqualInt64Func, CKXPNullOrNotEqualFunc, edtInt64, "nullValue: Int64, value: Int64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrNotEqualUInt64Func, CKXPNullOrNotEqualFunc, edtUInt64, "nullValue: UInt64, value: UInt64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrNotEqualSFunc, CKXPNullOrNotEqualFunc, edtString, "nullValue: KString, value: KString")

K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterThanIFunc, CKXPNullOrGreaterThanFunc, edtInteger, "nullValue: Integer, value: Integer")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterThanInt64Func, CKXPNullOrGreaterThanFunc, edtInt64, "nullValue: Int64, value: Int64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterThanUInt64Func, CKXPNullOrGreaterThanFunc, edtUInt64, "nullValue: UInt64, value: UInt64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterThanFFunc, CKXPNullOrGreaterThanFunc, edtFloat, "nullValue: Float, value: Float")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterThanDFunc, CKXPNullOrGreaterThanFunc, edtDateTime, "nullValue: DateTime, value: DateTime")

K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterEqualDFunc, CKXPNullOrGreaterEqualFunc, edtDateTime, "nullValue: DateTime, value: DateTime")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterEqualFFunc, CKXPNullOrGreaterEqualFunc, edtFloat, "nullValue: Float, value: Float")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterEqualIFunc, CKXPNullOrGreaterEqualFunc, edtInteger, "nullValue: Integer, value: Integer")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterEqualInt64Func, CKXPNullOrGreaterEqualFunc, edtInt64, "nullValue: Int64, value: Int64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrGreaterEqualUInt64Func, CKXPNullOrGreaterEqualFunc, edtUInt64, "nullValue: UInt64, value: UInt64")

K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessThanDFunc, CKXPNullOrLessThanFunc, edtDateTime, "nullValue: DateTime, value: DateTime")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessThanFFunc, CKXPNullOrLessThanFunc, edtFloat, "nullValue: Float, value: Float")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessThanIFunc, CKXPNullOrLessThanFunc, edtInteger, "nullValue: Integer, value: Integer")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessThanInt64Func, CKXPNullOrLessThanFunc, edtInt64, "nullValue: Int64, value: Int64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessThanUInt64Func, CKXPNullOrLessThanFunc, edtUInt64, "nullValue: UInt64, value: UInt64")

K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessEqualDFunc, CKXPNullOrLessEqualFunc, edtDateTime, "nullValue: DateTime, value: DateTime")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessEqualFFunc, CKXPNullOrLessEqualFunc, edtFloat, "nullValue: Float, value: Float")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessEqualIFunc, CKXPNullOrLessEqualFunc, edtInteger, "nullValue: Integer, value: Integer")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessEqualInt64Func, CKXPNullOrLessEqualFunc, edtInt64, "nullValue: Int64, value: Int64")
K_DECLARE_NULLOR_COMPARE(CKXPNullOrLessEqualUInt64Func, CKXPNullOrLessEqualFunc, edtUInt64, "nullValue: UInt64, value: UInt64")

// ---------------------------------------------------------------------------------------------
// List membership. The family classes are registered but match no call; the typed members
// give the operand types.

// Whether the item's value is an element of the list's value; false when that value is no list.
bool kxpNullOrListContains(IKXPNode *list, IKXPNode *item);

class CKXPNullOrInListFunc : public CKXPNullOrCustomFunc {
public:
    // Tells KXPNullOrListMember which operand is the list. It has to agree with the order doCheck
    // uses: here the item comes first and the list second.
    static constexpr bool listFirst = false;
    K_BUILTIN_NAME("NullOrInList")
    K_BUILTIN_DESCRIPTION("Judgment A in B, if A or B in the list A is empty or A is NULL, returns True, "
                          "nULLOrInList (1, list (1,2,3,4) is True")

protected:
    // Swaps the operands, since the helper wants the list first. Item 1 with the list 1, 2, 3
    // gives true, item 7 gives false.
    bool doCheck(IKXPNode *a, IKXPNode *b) override { return kxpNullOrListContains(b, a); }
};
// Unlike the comparison families, this class implements doCheck and can be created itself, so it
// gets a factory of its own.
K_DECLARE_BUILTIN_FACTORY(CKXPNullOrInListFunc)

class CKXPNullOrNotInListFunc : public CKXPNullOrCustomFunc {
public:
    // Same operand order as NullOrInList: the item, then its list.
    static constexpr bool listFirst = false;
    K_BUILTIN_NAME("NullOrNotInList")
    K_BUILTIN_DESCRIPTION("Judgment A not in B, if A or B is not in the list A is empty or A is NULL, returns True, "
                          "nULLOrInList (1, list (1,2,3,4) is True)")

protected:
    // Inverts the lookup only. Item 7 with the list 1, 2, 3 gives true, but a null list gives
    // false, because doExecute answers before this runs.
    bool doCheck(IKXPNode *a, IKXPNode *b) override { return !kxpNullOrListContains(b, a); }
};
K_DECLARE_BUILTIN_FACTORY(CKXPNullOrNotInListFunc)

class CKXPNullOrIncludeFunc : public CKXPNullOrCustomFunc {
public:
    // The list is the first operand here, so it is a null list, not a null item, that makes the
    // call true.
    static constexpr bool listFirst = true;
    K_BUILTIN_NAME("NullOrInclude")
    K_BUILTIN_DESCRIPTION("Judgment A include B, if A contains B or A NULL or A is empty, return True, "
                          "nULLOrInclude (list (1,2,3), 1) is True")

protected:
    // Operands already stand in the helper's order, so none are swapped.
    bool doCheck(IKXPNode *a, IKXPNode *b) override { return kxpNullOrListContains(a, b); }
};
K_DECLARE_BUILTIN_FACTORY(CKXPNullOrIncludeFunc)

class CKXPNullOrNotIncludeFunc : public CKXPNullOrCustomFunc {
public:
    // Must stay true as long as doCheck passes its first operand as the list.
    static constexpr bool listFirst = true;
    K_BUILTIN_NAME("NullOrNotInclude")
    K_BUILTIN_DESCRIPTION("Judgment A not include B, if A does not contain B or A NULL or A is empty, return True, "
                          "nullOrNotInclude (list (1,2,3), 1)")

protected:
    // The list 1, 2, 3 with item 7 gives true and with item 1 gives false; a null item gives false
    // before this is reached.
    bool doCheck(IKXPNode *a, IKXPNode *b) override { return !kxpNullOrListContains(a, b); }
};
K_DECLARE_BUILTIN_FACTORY(CKXPNullOrNotIncludeFunc)

template <class Family, uint8_t Code> class KXPNullOrListMember : public Family {
public:
    // Adds only the operand types; doCheck comes from the family, since the lookup works on
    // variants and needs no code for each type.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        // The list code follows from the item code through KXPType. With edtInteger, NullOrInList
        // wants the integer and then its list type, while NullOrInclude wants the list type and
        // then the integer.
        static const uint8_t wanted[2] = {Family::listFirst ? KXPType<Code>::listCode : Code,
                                          Family::listFirst ? Code : KXPType<Code>::listCode};
        return this->doMatchParams(wanted, 2, count, params);
    }
};

// Counterpart of K_DECLARE_NULLOR_COMPARE for families that define listFirst instead of test.
#define K_DECLARE_NULLOR_LIST(Class, Family, Code, Params)                                         \
    K_DECLARE_NULLOR_MEMBER(Class, KXPNullOrListMember, Family, Code, Params)

// The parameter text has to follow the family's listFirst: item before list for the two InList
// families, list before item for the two Include families.
K_DECLARE_NULLOR_LIST(CKXPNullOrInListIFunc, CKXPNullOrInListFunc, edtInteger, "item: Integer, list: IntegerList")
K_DECLARE_NULLOR_LIST(CKXPNullOrInListInt64Func, CKXPNullOrInListFunc, edtInt64, "item: Int64, list: Int64List")
K_DECLARE_NULLOR_LIST(CKXPNullOrInListUInt64Func, CKXPNullOrInListFunc, edtUInt64, "item: UInt64, list: UInt64List")
K_DECLARE_NULLOR_LIST(CKXPNullOrInListBFunc, CKXPNullOrInListFunc, edtBoolean, "item: Boolean, list: BooleanList")
K_DECLARE_NULLOR_LIST(CKXPNullOrInListFFunc, CKXPNullOrInListFunc, edtFloat, "item: Float, list: FloatList")
K_DECLARE_NULLOR_LIST(CKXPNullOrInListSFunc, CKXPNullOrInListFunc, edtString, "item: KString, list: StringList")
K_DECLARE_NULLOR_LIST(CKXPNullOrInListDFunc, CKXPNullOrInListFunc, edtDateTime, "item: DateTime, list: DateTimeList")

K_DECLARE_NULLOR_LIST(CKXPNullOrNotInListBFunc, CKXPNullOrNotInListFunc, edtBoolean, "item: Boolean, list: BooleanList")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotInListDFunc, CKXPNullOrNotInListFunc, edtDateTime, "item: DateTime, list: DateTimeList")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotInListFFunc, CKXPNullOrNotInListFunc, edtFloat, "item: Float, list: FloatList")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotInListIFunc, CKXPNullOrNotInListFunc, edtInteger, "item: Integer, list: IntegerList")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotInListInt64Func, CKXPNullOrNotInListFunc, edtInt64, "item: Int64, list: Int64List")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotInListUInt64Func, CKXPNullOrNotInListFunc, edtUInt64, "item: UInt64, list: UInt64List")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotInListSFunc, CKXPNullOrNotInListFunc, edtString, "item: KString, list: StringList")

K_DECLARE_NULLOR_LIST(CKXPNullOrIncludeBFunc, CKXPNullOrIncludeFunc, edtBoolean, "list: BooleanList, item: Boolean")
K_DECLARE_NULLOR_LIST(CKXPNullOrIncludeDFunc, CKXPNullOrIncludeFunc, edtDateTime, "list: DateTimeList, item: DateTime")
K_DECLARE_NULLOR_LIST(CKXPNullOrIncludeFFunc, CKXPNullOrIncludeFunc, edtFloat, "list: FloatList, item: Float")
K_DECLARE_NULLOR_LIST(CKXPNullOrIncludeIFunc, CKXPNullOrIncludeFunc, edtInteger, "list: IntegerList, item: Integer")
K_DECLARE_NULLOR_LIST(CKXPNullOrIncludeInt64Func, CKXPNullOrIncludeFunc, edtInt64, "list: Int64List, item: Int64")
K_DECLARE_NULLOR_LIST(CKXPNullOrIncludeUInt64Func, CKXPNullOrIncludeFunc, edtUInt64, "list: UInt64List, item: UInt64")
K_DECLARE_NULLOR_LIST(CKXPNullOrIncludeSFunc, CKXPNullOrIncludeFunc, edtString, "list: StringList, item: KString")

K_DECLARE_NULLOR_LIST(CKXPNullOrNotIncludeBFunc, CKXPNullOrNotIncludeFunc, edtBoolean, "list: BooleanList, item: Boolean")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotIncludeDFunc, CKXPNullOrNotIncludeFunc, edtDateTime, "list: DateTimeList, item: DateTime")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotIncludeFFunc, CKXPNullOrNotIncludeFunc, edtFloat, "list: FloatList, item: Float")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotIncludeIFunc, CKXPNullOrNotIncludeFunc, edtInteger, "list: IntegerList, item: Integer")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotIncludeInt64Func, CKXPNullOrNotIncludeFunc, edtInt64, "list: Int64List, item: Int64")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotIncludeUInt64Func, CKXPNullOrNotIncludeFunc, edtUInt64, "list: UInt64List, item: UInt64")
K_DECLARE_NULLOR_LIST(CKXPNullOrNotIncludeSFunc, CKXPNullOrNotIncludeFunc, edtString, "list: StringList, item: KString")

// ---------------------------------------------------------------------------------------------
// Substring tests, letter case ignored

class CKXPNullOrIsSubStrFunc : public CKXPNullOrCustomFunc {
public:
    // The text functions have a single operand type, so they derive straight from the base without
    // a member template.
    K_BUILTIN_NAME("NullOrIsSubStr")
    K_BUILTIN_DESCRIPTION("Judge whether A is the substring of B, if A is a substring of B or A is NULL or empty, return True")
    K_BUILTIN_PARAMS("subStr: KString, str: KString")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;

protected:
    // The first operand is the fragment: a null fragment makes the call true, a null text to
    // search makes it false.
    bool doCheck(IKXPNode *subStr, IKXPNode *str) override;
};
K_DECLARE_BUILTIN_FACTORY(CKXPNullOrIsSubStrFunc)

class CKXPNullOrContainTextFunc : public CKXPNullOrCustomFunc {
public:
    // Mirror image of NullOrIsSubStr with the searched text in front, which also moves the null
    // rule to that text.
    K_BUILTIN_NAME("NullOrContainText")
    K_BUILTIN_DESCRIPTION("Judge whether B is the substring of A, if A contains B or A is NULL or empty, return True")
    K_BUILTIN_PARAMS("str: KString; subStr: KString")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;

protected:
    // Called with text and fragment in this order; a null fragment has already been answered with
    // false.
    bool doCheck(IKXPNode *str, IKXPNode *subStr) override;
};
K_DECLARE_BUILTIN_FACTORY(CKXPNullOrContainTextFunc)
