/*
 * Declares the function classes in layers, so that the logic of a function is written once and its
 * members differ mainly in their types. An abstract base matches the parameters and walks the
 * operands; for IIF and Case, templates below it add the result type and the copying of the chosen
 * value, and for Case also the selector type and its equality. Macros then stamp out the concrete
 * members with their factories. Each concrete member declared here has its registration line in
 * the source file.
 */
#pragma once
// Conditional functions of the expression language: IIF (scalar and list results), Case (one
// member per selector and result type), Coalesce, and the case-blind substring tests IsSubStr
// and ContainText. IIF and Case evaluate only the operands they need.
#include "kxpbuiltinbase.h"
#include "kxpcasematchinterfaces.h"
#include <typeinfo>

class CKXPCustomData;

// Whether sub occurs in text when letter case is ignored; an empty text never matches and
// never contains anything.
bool kxpContainsTextNoCase(const QString &text, const QString &sub);

// ---------------------------------------------------------------------------------------------
// IIF(condition 1, value 1, ..., default)

class CKXPIIFFunc : public CKXPCustomFunction {
public:
    // The IIF members all inherit this name, so one call can be rated by each of them, and
    // matchParamObj is where they differ through their result types.
    K_BUILTIN_NAME("IIF")
    K_BUILTIN_CATALOG(KXPCatalog::LogicalFunctions)
    K_BUILTIN_DESCRIPTION("if function (iFF (Boolean, ItemA, ItemB)), as iFF (BooleanA, ItemA, BooleanB, ItemB, "
                          "ItemC) returns the first item to True behind Bool value, otherwise return the default ItemC")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    // Walks the conditions in order and stops at the first true one. A null condition counts as
    // false, and an invalid operand met on the way makes the result invalid.
    void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Copies the chosen node's current value into the result.
    virtual void assignResult(CKXPCustomData *result, IKXPNode *chosen) = 0;
    // Conditions fit Boolean; values and default fit wanted (exactly, when exactValues).
    int32_t matchIIFParams(int32_t count, IKXPNodeList *params, uint8_t wanted, bool exactValues);
};

template <uint8_t Code> class KXPIIFMember : public CKXPIIFFunc {
public:
    // This type code is the one matchParamObj asks for through resultDataType, so the rating and
    // the copy in assignResult work with the same type.
    K_BUILTIN_RESULT(Code)

protected:
    void assignResult(CKXPCustomData *result, IKXPNode *chosen) override
    {
        // Reading and writing use the same Code, so an operand that was rated convertible is read
        // as the member's own type before it is stored. executeObj deals with null and invalid
        // nodes before it calls this.
        KXPType<Code>::write(result, KXPType<Code>::read(chosen));
    }
};

// List results; Code is the list's type code.
template <uint8_t Code> class KXPIIFListMember : public CKXPIIFFunc {
public:
    K_BUILTIN_RESULT(Code)

protected:
    // The body is in the source file, which instantiates it for the list codes declared below. A
    // member with a new list code needs an instantiation there and a KXPListElement line for its
    // element type.
    void assignResult(CKXPCustomData *result, IKXPNode *chosen) override;
};

// programKernel is only declared by this macro. Each class made with it needs a K_XP_IIF_KERNEL
// line in the source file as well, or the program will not link.
#define K_DECLARE_IIF_MEMBER(Class, Code, Params)                                                  \
    class Class : public KXPIIFMember<Code> {                                                      \
    public:                                                                                        \
        K_BUILTIN_PARAMS(Params)                                                                   \
        int32_t programKernel() override;                                                          \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

#define K_IIF_SOMETYPE_PARAMS                                                                      \
    "Condition1: Boolean-logic expressions 1, ItemA: SomeType-value of 1, ItemB: SomeType-default values ??...."

K_DECLARE_IIF_MEMBER(CKXPIIFIFunc, edtInteger, K_IIF_SOMETYPE_PARAMS)
K_DECLARE_IIF_MEMBER(CKXPIIFInt64Func, edtInt64, K_IIF_SOMETYPE_PARAMS)
K_DECLARE_IIF_MEMBER(CKXPIIFUInt64Func, edtUInt64, K_IIF_SOMETYPE_PARAMS)
K_DECLARE_IIF_MEMBER(CKXPIIFFFunc, edtFloat, "Condition1: Boolean, Value1: Float, ValueN: Float")
K_DECLARE_IIF_MEMBER(CKXPIIFSFunc, edtString, "Condition1: Boolean, Value1: string, ValueN: string")
K_DECLARE_IIF_MEMBER(CKXPIIFBlobFunc, edtBlob, "Condition1: Boolean, Value1: blob, ValueN: blob")
K_DECLARE_IIF_MEMBER(CKXPIIFBFunc, edtBoolean, "Condition1: Boolean, Value1: Boolean, ValueN: Boolean")

// Values and default must be exactly DateTime, so Float values never pick it.
class CKXPIIFDFunc : public KXPIIFMember<edtDateTime> {
public:
    // Only the values and the default have to be exact; conditions may still be converted to
    // Boolean.
    K_BUILTIN_PARAMS("Condition1: Boolean, Value1: DateTime, ValueN: DateTime")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
};
// This class is written out because it overrides matchParamObj. It does not use
// K_DECLARE_IIF_MEMBER, so it has no programKernel override of its own.
K_DECLARE_BUILTIN_FACTORY(CKXPIIFDFunc)

#define K_DECLARE_IIF_LIST_MEMBER(Class, Code)                                                     \
    class Class : public KXPIIFListMember<Code> {};                                                \
    K_DECLARE_BUILTIN_FACTORY(Class)

// No value type exists for blob lists; only null and untyped operands fit this member.
constexpr uint8_t kKXPBlobListCode = 28;

// These classes have empty bodies: matching comes from CKXPIIFFunc with the list code as the
// wanted type, and copying comes from KXPIIFListMember. They accept convertible operands, as no
// exact match is asked for.
K_DECLARE_IIF_LIST_MEMBER(CKXPIIFListIFunc, edtIntegerList)
K_DECLARE_IIF_LIST_MEMBER(CKXPIIFListInt64Func, edtInt64List)
K_DECLARE_IIF_LIST_MEMBER(CKXPIIFListUInt64Func, edtUInt64List)
K_DECLARE_IIF_LIST_MEMBER(CKXPIIFListFFunc, edtFloatList)
K_DECLARE_IIF_LIST_MEMBER(CKXPIIFListDFunc, edtDateTimeList)
K_DECLARE_IIF_LIST_MEMBER(CKXPIIFListSFunc, edtStringList)
K_DECLARE_IIF_LIST_MEMBER(CKXPIIFListBlobFunc, kKXPBlobListCode)
K_DECLARE_IIF_LIST_MEMBER(CKXPIIFListBFunc, edtBooleanList)

// ---------------------------------------------------------------------------------------------
// Case(selector, match 1, value 1, ..., default)

class CKXPCaseFunc : public CKXPCustomFunction, public IKXPCaseMatch {
public:
    // Names CKXPCustomFunction as the base that answers the IUnknown calls, which the class needs
    // because it also inherits from the IKXPCaseMatch interface.
    K_FORWARD_IUNKNOWN(CKXPCustomFunction)
    K_BUILTIN_NAME("Case")
    K_BUILTIN_CATALOG(KXPCatalog::LogicalFunctions)
    K_BUILTIN_DESCRIPTION("The case function (case (condition, condition 1, value 1, default value), if condition "
                          "equals condition 1, return value 1 otherwise returns default value)")
    K_BUILTIN_PARAMS("Condtion: SomeType-condition, Condtion1: SomeType-condition 1, Item1: SomeType-value 1, "
                     "Condtion2: SomeType-condition 2,value 2.....,ItemN: SomeType-default value")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    // Evaluates the selector once, then the match values in order up to the first that fits.
    // Values beside failed matches are not evaluated.
    void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

    // The match test of the selector against one match value, both evaluated, with the null
    // rules of the ANSI-null setting.
    bool isMatch(IKXPNode *selector, IKXPNode *match) override;

protected:
    // Answers IKXPCaseMatch and the constant-function marker itself and leaves other interfaces to
    // the base class.
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Called only with a chosen node that has been evaluated and is neither invalid nor null,
    // since executeObj settles those cases first.
    virtual void assignResult(CKXPCustomData *result, IKXPNode *chosen) = 0;
    // Used for matching only; the comparison itself is in isSelectorMatch, so an override has to
    // name the same type that isSelectorMatch reads.
    virtual uint8_t selectorDataType() = 0;
    // Both values are not null.
    virtual bool isSelectorMatch(IKXPNode *selector, IKXPNode *match) = 0;
    // Selector and match values fit selectorDataType; values and default fit the result type
    // (exactly, when exactValues).
    int32_t matchCaseParams(int32_t count, IKXPNodeList *params, bool exactValues);
};

// Result bases.
template <uint8_t Code> class KXPCaseResult : public CKXPCaseFunc {
public:
    K_BUILTIN_RESULT(Code)

protected:
    void assignResult(CKXPCustomData *result, IKXPNode *chosen) override
    {
        KXPType<Code>::write(result, KXPType<Code>::read(chosen));
    }
};

// These bases fix only the result type and stay abstract, because the selector type and its
// comparison are added by KXPCaseMember.
class CKXPCaseIFunc : public KXPCaseResult<edtInteger> {};
class CKXPCaseInt64Func : public KXPCaseResult<edtInt64> {};
class CKXPCaseFFunc : public KXPCaseResult<edtFloat> {};
class CKXPCaseSFunc : public KXPCaseResult<edtString> {};
class CKXPCaseBlobFunc : public KXPCaseResult<edtBlob> {};
class CKXPCaseBFunc : public KXPCaseResult<edtBoolean> {};

// Result values and default must be exactly DateTime.
class CKXPCaseDFunc : public KXPCaseResult<edtDateTime> {
public:
    // The selector and the match values may still convert, so this member can answer
    // dmtConvertible as well as dmtExact.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
};

// The UInt64-result members build on the Int64 result base.
class KXPCaseUInt64Result : public CKXPCaseInt64Func {
public:
    // Replaces the Int64 type of the base for matching and for programKernel. Left at edtInt64,
    // kxpCaseProgramKernel could hand these members an Int64 kernel; with edtUInt64 it answers 0.
    K_BUILTIN_RESULT(edtUInt64)

protected:
    // Has to be overridden together with the result type. The inherited version reads and writes
    // Int64, whose largest value is 9223372036854775807, while UInt64 reaches
    // 18446744073709551615.
    void assignResult(CKXPCustomData *result, IKXPNode *chosen) override
    {
        KXPType<edtUInt64>::write(result, KXPType<edtUInt64>::read(chosen));
    }
};

// Equality of selector values by selector type.
template <uint8_t Code> struct KXPCaseSelector {
    // Plain equality serves the integer and Boolean selectors; the types that need another rule
    // have specializations below.
    static bool same(IKXPNode *a, IKXPNode *b) { return KXPType<Code>::read(a) == KXPType<Code>::read(b); }
};
// Floats are compared within a tolerance because computed values seldom agree bit for bit: as
// doubles, 0.1 + 0.2 and 0.3 are different numbers and == would keep them apart.
template <> struct KXPCaseSelector<edtFloat> {
    static bool same(IKXPNode *a, IKXPNode *b) { return kxpSameFloat(a->asFloat(), b->asFloat(), kKXPFloatTolerance); }
};
// Dates are read as floats too but have a tolerance constant of their own, so a change to the
// Float tolerance does not move date matches.
template <> struct KXPCaseSelector<edtDateTime> {
    static bool same(IKXPNode *a, IKXPNode *b)
    {
        return kxpSameFloat(a->asFloat(), b->asFloat(), kKXPDateTimeTolerance);
    }
};
// Whole texts are compared without regard to letter case, so a selector "abc" matches "ABC" but
// not "abcd". The order of the two operands makes no difference to the test for 0.
template <> struct KXPCaseSelector<edtString> {
    static bool same(IKXPNode *a, IKXPNode *b)
    {
        return a->asString().compare(b->asString(), Qt::CaseInsensitive) == 0;
    }
};

// Puts a selector type on top of any of the result bases, so each pair of result and selector
// needs no code of its own. The base must derive from CKXPCaseFunc, whose two selector methods are
// overridden here.
template <class ResultBase, uint8_t Selector> class KXPCaseMember : public ResultBase {
protected:
    uint8_t selectorDataType() override { return Selector; }
    // Reached through isMatch, which has already dealt with nulls, so both nodes can be read
    // directly.
    bool isSelectorMatch(IKXPNode *selector, IKXPNode *match) override
    {
        return KXPCaseSelector<Selector>::same(selector, match);
    }
};

// The kernel compiled programs run for a Case member of this result and selector type, or 0.
int32_t kxpCaseProgramKernel(uint8_t result, uint8_t selector);

// Only the members themselves have kernels, not classes derived from them.
#define K_DECLARE_CASE_MEMBER(Class, ResultBase, Selector)                                         \
    class Class : public KXPCaseMember<ResultBase, Selector> {                                     \
    public:                                                                                        \
        int32_t programKernel() override                                                           \
        {                                                                                          \
            return typeid(*this) == typeid(Class) ? kxpCaseProgramKernel(this->resultDataType(), Selector) : 0; \
        }                                                                                          \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// In the class names the selector comes first and the result second: CKXPCaseFIFunc has a Float
// selector and an Integer result. Its kernel is therefore looked up with edtInteger and edtFloat,
// while CKXPCaseSIFunc, with a String selector, gets 0. A class derived from either gets 0 as
// well.
K_DECLARE_CASE_MEMBER(CKXPCaseIIFunc, CKXPCaseIFunc, edtInteger)
K_DECLARE_CASE_MEMBER(CKXPCaseFIFunc, CKXPCaseIFunc, edtFloat)
K_DECLARE_CASE_MEMBER(CKXPCaseSIFunc, CKXPCaseIFunc, edtString)
K_DECLARE_CASE_MEMBER(CKXPCaseBIFunc, CKXPCaseIFunc, edtBoolean)
K_DECLARE_CASE_MEMBER(CKXPCaseDIFunc, CKXPCaseIFunc, edtDateTime)
K_DECLARE_CASE_MEMBER(CKXPCaseInt64Int64Func, CKXPCaseInt64Func, edtInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseFInt64Func, CKXPCaseInt64Func, edtFloat)
K_DECLARE_CASE_MEMBER(CKXPCaseSInt64Func, CKXPCaseInt64Func, edtString)
K_DECLARE_CASE_MEMBER(CKXPCaseBInt64Func, CKXPCaseInt64Func, edtBoolean)
K_DECLARE_CASE_MEMBER(CKXPCaseDInt64Func, CKXPCaseInt64Func, edtDateTime)
K_DECLARE_CASE_MEMBER(CKXPCaseUInt64UInt64Func, KXPCaseUInt64Result, edtUInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseFUInt64Func, KXPCaseUInt64Result, edtFloat)
K_DECLARE_CASE_MEMBER(CKXPCaseSUInt64Func, KXPCaseUInt64Result, edtString)
K_DECLARE_CASE_MEMBER(CKXPCaseBUInt64Func, KXPCaseUInt64Result, edtBoolean)
K_DECLARE_CASE_MEMBER(CKXPCaseDUInt64Func, KXPCaseUInt64Result, edtDateTime)
K_DECLARE_CASE_MEMBER(CKXPCaseIFFunc, CKXPCaseFFunc, edtInteger)
K_DECLARE_CASE_MEMBER(CKXPCaseInt64FFunc, CKXPCaseFFunc, edtInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseUInt64FFunc, CKXPCaseFFunc, edtUInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseFFFunc, CKXPCaseFFunc, edtFloat)
K_DECLARE_CASE_MEMBER(CKXPCaseSFFunc, CKXPCaseFFunc, edtString)
K_DECLARE_CASE_MEMBER(CKXPCaseBFFunc, CKXPCaseFFunc, edtBoolean)
K_DECLARE_CASE_MEMBER(CKXPCaseDFFunc, CKXPCaseFFunc, edtDateTime)
K_DECLARE_CASE_MEMBER(CKXPCaseIDFunc, CKXPCaseDFunc, edtInteger)
K_DECLARE_CASE_MEMBER(CKXPCaseInt64DFunc, CKXPCaseDFunc, edtInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseUInt64DFunc, CKXPCaseDFunc, edtUInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseFDFunc, CKXPCaseDFunc, edtFloat)
K_DECLARE_CASE_MEMBER(CKXPCaseSDFunc, CKXPCaseDFunc, edtString)
K_DECLARE_CASE_MEMBER(CKXPCaseBDFunc, CKXPCaseDFunc, edtBoolean)
K_DECLARE_CASE_MEMBER(CKXPCaseDDFunc, CKXPCaseDFunc, edtDateTime)
K_DECLARE_CASE_MEMBER(CKXPCaseISFunc, CKXPCaseSFunc, edtInteger)
K_DECLARE_CASE_MEMBER(CKXPCaseInt64SFunc, CKXPCaseSFunc, edtInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseUInt64SFunc, CKXPCaseSFunc, edtUInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseFSFunc, CKXPCaseSFunc, edtFloat)
K_DECLARE_CASE_MEMBER(CKXPCaseSSFunc, CKXPCaseSFunc, edtString)
K_DECLARE_CASE_MEMBER(CKXPCaseBSFunc, CKXPCaseSFunc, edtBoolean)
K_DECLARE_CASE_MEMBER(CKXPCaseDSFunc, CKXPCaseSFunc, edtDateTime)
K_DECLARE_CASE_MEMBER(CKXPCaseIBlobFunc, CKXPCaseBlobFunc, edtInteger)
K_DECLARE_CASE_MEMBER(CKXPCaseInt64BlobFunc, CKXPCaseBlobFunc, edtInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseUInt64BlobFunc, CKXPCaseBlobFunc, edtUInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseFBlobFunc, CKXPCaseBlobFunc, edtFloat)
K_DECLARE_CASE_MEMBER(CKXPCaseSBlobFunc, CKXPCaseBlobFunc, edtString)
K_DECLARE_CASE_MEMBER(CKXPCaseBBlobFunc, CKXPCaseBlobFunc, edtBoolean)
K_DECLARE_CASE_MEMBER(CKXPCaseDBlobFunc, CKXPCaseBlobFunc, edtDateTime)
K_DECLARE_CASE_MEMBER(CKXPCaseIBFunc, CKXPCaseBFunc, edtInteger)
K_DECLARE_CASE_MEMBER(CKXPCaseInt64BFunc, CKXPCaseBFunc, edtInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseUInt64BFunc, CKXPCaseBFunc, edtUInt64)
K_DECLARE_CASE_MEMBER(CKXPCaseFBFunc, CKXPCaseBFunc, edtFloat)
K_DECLARE_CASE_MEMBER(CKXPCaseSBFunc, CKXPCaseBFunc, edtString)
K_DECLARE_CASE_MEMBER(CKXPCaseBBFunc, CKXPCaseBFunc, edtBoolean)
K_DECLARE_CASE_MEMBER(CKXPCaseDBFunc, CKXPCaseBFunc, edtDateTime)

// ---------------------------------------------------------------------------------------------
// Coalesce(item 1, item 2, ...)

class CKXPCoalesceFunc : public CKXPCustomFunction {
public:
    // The Coalesce members share this name and differ only in result type and parameter text.
    K_BUILTIN_NAME("Coalesce")
    K_BUILTIN_CATALOG(KXPCatalog::FunctionCatalogMissing)
    K_BUILTIN_DESCRIPTION("Returns the first non-null parameter of the function, the parameter type should be consistent")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    // Evaluates all items, unlike IIF and Case, so an invalid item after the first non-null one
    // still makes the result invalid. If no item has a value the result is null.
    void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

// Adds only the result type and the parameter text. Matching and execution stay in
// CKXPCoalesceFunc, which passes the value on as a variant and so needs no assignResult.
#define K_DECLARE_COALESCE_MEMBER(Class, Code, Params)                                             \
    class Class : public CKXPCoalesceFunc {                                                        \
    public:                                                                                        \
        K_BUILTIN_RESULT(Code)                                                                     \
        K_BUILTIN_PARAMS(Params)                                                                   \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// The DateTime member uses the common match too. Unlike the DateTime members of IIF and Case it
// accepts convertible items, and the call is then rated dmtConvertible.
K_DECLARE_COALESCE_MEMBER(CKXPCoalesceIFunc, edtInteger, "item1: Integer, item2: Integer, ...")
K_DECLARE_COALESCE_MEMBER(CKXPCoalesceInt64Func, edtInt64, "item1: Int64, item2: Int64, ...")
K_DECLARE_COALESCE_MEMBER(CKXPCoalesceUInt64Func, edtUInt64, "item1: UInt64, item2: UInt64, ...")
K_DECLARE_COALESCE_MEMBER(CKXPCoalesceFFunc, edtFloat, "item1: Float, item2: Float, ...")
K_DECLARE_COALESCE_MEMBER(CKXPCoalesceSFunc, edtString, "item1: string, item2: string, ...")
K_DECLARE_COALESCE_MEMBER(CKXPCoalesceBFunc, edtBoolean, "item1: Boolean, item2: Boolean, ...")
K_DECLARE_COALESCE_MEMBER(CKXPCoalesceDFunc, edtDateTime, "item1: SomeType")

// ---------------------------------------------------------------------------------------------
// IsSubStr(subStr, str) and ContainText(str, subStr)

class CKXPIsSubStrFunc : public CKXPCustomFunction {
public:
    K_BUILTIN_NAME("IsSubStr")
    K_BUILTIN_CATALOG(KXPCatalog::LogicalFunctions)
    K_BUILTIN_DESCRIPTION("Determine whether a string is a substring of another string")
    K_BUILTIN_PARAMS("subStr: KString-sub string, str: KString-source string")
    K_BUILTIN_RESULT(edtBoolean)
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    // Fewer than two operands give an invalid result. The operands have to be evaluated before
    // this is called, as it reads their texts directly.
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};
K_DECLARE_BUILTIN_FACTORY(CKXPIsSubStrFunc)

class CKXPContainTextFunc : public CKXPCustomFunction {
public:
    // The same test as IsSubStr with the operands the other way round: here the text to be
    // searched comes first.
    K_BUILTIN_NAME("ContainText")
    K_BUILTIN_CATALOG(KXPCatalog::LogicalFunctions)
    K_BUILTIN_DESCRIPTION("To determine whether a string contains another string")
    K_BUILTIN_PARAMS("str: KString-source, subStr: KString-sub")
    K_BUILTIN_RESULT(edtBoolean)
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    // Shares kxpContainsTextNoCase with IsSubStr, so a change to the search rule there affects
    // both functions.
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};
K_DECLARE_BUILTIN_FACTORY(CKXPContainTextFunc)

// Answers the marker interface of functions whose result depends on their operands alone.
HRESULT kxpQueryConstantFunction(IKXPFunction *function, REFIID iid, void **out);
