/*
 * Rates and runs the calls of IIF, Case, Coalesce, IsSubStr and ContainText. For the first three,
 * matchParamObj rates operand types against the member's own result type, and executeObj then
 * walks the operands through the shared evaluate helper, which turns an invalid operand into an
 * invalid result. IIF and Case hand the node they choose to the virtual assignResult, so each walk
 * is written once for all its result types. The kernel functions tell compiled programs which
 * members have a kernel.
 */
#include "kxpconditionalfuncs.h"
#include "kxpprogram.h"
#include <typeinfo>
#include "kxpdata.h"
#include "kxplistfuncs.h"
#include "kxpparserinterfaces.h"
#include "ktextfuncs.h"

HRESULT kxpQueryConstantFunction(IKXPFunction *function, REFIID iid, void **out)
{
    // For any other iid neither out nor the reference count is touched, so the _QueryInterface
    // methods below can go on to their base class with the same out.
    if (iid != IID_IKXPConstantFunction)
        return E_NOINTERFACE;
    function->AddRef();
    *out = function;
    return S_OK;
}

bool kxpContainsTextNoCase(const QString &text, const QString &sub)
{
    // Both texts are upper-cased before the search, so sub "port" is found in text "Report" as
    // PORT in REPORT. A position of 0 or more counts as found.
    return pos(upperCase(sub), upperCase(text)) >= 0;
}

namespace {

// The parameters a call may read: never more than the list holds.
int32_t usableCount(int32_t count, IKXPNodeList *params)
{
    // A missing list and a zero or negative count both give 0, which IIF, Case and the text tests
    // answer as invalid and Coalesce answers as null.
    if (!params || count <= 0)
        return 0;
    return count < params->count() ? count : params->count();
}

// Rates one parameter; a missing node counts as untyped.
int32_t rate(IKXPDataTypeCenter *center, IKXPNodeList *params, int32_t index, uint8_t wanted)
{
    // Without a type center nothing can be rated, and dmtNone makes the IIF, Case and Coalesce
    // matches fail.
    return center ? center->matchDataType(kxpNodeType(kxpParam(params, index)), wanted) : int32_t(dmtNone);
}

// Evaluates a node; answers false (and marks the result invalid) when it is invalid.
bool evaluate(IKXPNode *node, CKXPCustomData *result)
{
    // calc has to run before the invalid flag is read, and callers read the node's value only
    // after this helper answers true.
    node->calc();
    if (node->isInvalid()) {
        result->setIsInvalid(true);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// IIF

HRESULT CKXPIIFFunc::_QueryInterface(REFIID iid, void **out)
{
    if (kxpQueryConstantFunction(this, iid, out) == S_OK)
        return S_OK;
    return CKXPCustomFunction::_QueryInterface(iid, out);
}

int32_t CKXPIIFFunc::matchIIFParams(int32_t count, IKXPNodeList *params, uint8_t wanted, bool exactValues)
{
    // IIF takes pairs of condition and value plus one default, so the count is odd and at least 3.
    // A count above the list's length is refused here, while executeObj cuts it down.
    if (count < 3 || count % 2 == 0 || !params || count > params->count())
        return dmtNone;
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    // Conditions take the even places before the default: with count 5 these are 2 and 0. Their
    // rating is tested only against dmtNone and is not recorded, so a condition that needs
    // conversion does not lower the rating of the call.
    for (int32_t p = count - 3; p >= 0; p -= 2)
        if (rate(center, params, p, edtBoolean) == dmtNone)
            return dmtNone;
    bool converted = false;
    auto fits = [&](int32_t p) {
        const int32_t m = rate(center, params, p, wanted);
        converted = converted || m == dmtConvertible;
        return m == dmtExact || (m == dmtConvertible && !exactValues);
    };
    // The default is the last operand and the values take the odd places: with count 5 the default
    // is 4 and the values are 3 and 1.
    if (!fits(count - 1))
        return dmtNone;
    for (int32_t p = count - 2; p >= 1; p -= 2)
        if (!fits(p))
            return dmtNone;
    return converted ? dmtConvertible : dmtExact;
}

int32_t CKXPIIFFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return matchIIFParams(count, params, resultDataType(), false);
}

int32_t CKXPIIFDFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // With exactValues set, the answer is either dmtExact or dmtNone, because convertible values
    // are refused and converted conditions are not recorded.
    return matchIIFParams(count, params, edtDateTime, true);
}

void CKXPIIFFunc::executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    const int32_t n = usableCount(count, params);
    // Only counts the match accepts carry a default.
    if (n < 3 || n % 2 == 0) {
        result->setIsInvalid(true);
        return;
    }
    IKXPNode *node = kxpParam(params, 0);
    if (!evaluate(node, result))
        return;
    int32_t p = 0;
    for (;;) {
        // A null condition counts as false, and its Boolean value is then not read.
        const bool chosen = !node->isNull() && node->asBoolean();
        // A true condition picks its value; the last false one passes on to the default.
        node = kxpParam(params, chosen ? p + 1 : p + 2);
        // The node is now a value, the next condition or the default. Operands that are passed
        // over are not calculated, so an invalid value behind a false condition does not spoil the
        // result.
        if (!evaluate(node, result))
            return;
        // With n = 5 and p = 0, a false condition moves to node 2; 2 is not n - 1, so node 2
        // becomes the next condition. At p = 2 a false condition moves to node 4, which is n - 1
        // and so the default.
        if (chosen || p + 2 == n - 1) {
            if (node->isNull()) {
                // A list result must not keep the items of an earlier evaluation.
                result->clearData();
                result->setIsNull(true);
            } else {
                assignResult(result, node);
            }
            return;
        }
        p += 2;
    }
}

// Kernels of compiled programs for the results registers hold: only the members themselves, not
// classes derived from them.
#define K_XP_IIF_KERNEL(Class, Kernel)                                                             \
    int32_t Class::programKernel() { return typeid(*this) == typeid(Class) ? int32_t(Kernel) : 0; }
// The first four members have a kernel and the last three answer kxkNone. CKXPIIFDFunc and the
// list members have no line because their classes declare no programKernel override, and the
// macro's definition would not compile without one.
K_XP_IIF_KERNEL(CKXPIIFFFunc, kxkIifF)
K_XP_IIF_KERNEL(CKXPIIFIFunc, kxkIifI)
K_XP_IIF_KERNEL(CKXPIIFInt64Func, kxkIifL)
K_XP_IIF_KERNEL(CKXPIIFBFunc, kxkIifB)
K_XP_IIF_KERNEL(CKXPIIFUInt64Func, kxkNone)
K_XP_IIF_KERNEL(CKXPIIFSFunc, kxkNone)
K_XP_IIF_KERNEL(CKXPIIFBlobFunc, kxkNone)
#undef K_XP_IIF_KERNEL

int32_t kxpCaseProgramKernel(uint8_t result, uint8_t selector)
{
    // The result type picks the base kernel and the selector type picks the variant. An Integer
    // result with a Float selector gives kxpCaseKernel(kxkCaseI, kxcFloat).
    int32_t kernel = 0;
    switch (result) {
    case edtFloat: kernel = kxkCaseF; break;
    case edtInteger: kernel = kxkCaseI; break;
    case edtInt64: kernel = kxkCaseL; break;
    case edtBoolean: kernel = kxkCaseB; break;
    default: return 0;
    }
    switch (selector) {
    case edtFloat: return kxpCaseKernel(kernel, kxcFloat);
    case edtInteger: return kxpCaseKernel(kernel, kxcInteger);
    case edtInt64: return kxpCaseKernel(kernel, kxcInt64);
    case edtBoolean: return kxpCaseKernel(kernel, kxcBoolean);
    case edtDateTime: return kxpCaseKernel(kernel, kxcDateTime);
    // UInt64 and String selectors have no variant, so a Case on them gets 0 even when its result
    // type, such as Float, has a kernel.
    default: return 0;
    }
}

template <uint8_t Code> struct KXPIIFListItem {
    static QVariant read(IKXPListData *list, int32_t i) { return KXPType<Code>::variant(KXPListItems<Code>::item(list, i)); }
};
// Blob lists pass on the list's own variant instead of a typed item. The specialization has to
// stand before the explicit instantiations below, which use it.
template <> struct KXPIIFListItem<kKXPBlobListCode> {
    static QVariant read(IKXPListData *list, int32_t i) { return list->variantValues(i); }
};

// Element type of each list code.
template <uint8_t ListCode> struct KXPListElement;
// The primary template has no body, so a list code without a line here stops the build instead of
// copying items in a wrong type.
template <> struct KXPListElement<edtIntegerList> { static constexpr uint8_t code = edtInteger; };
template <> struct KXPListElement<edtInt64List> { static constexpr uint8_t code = edtInt64; };
template <> struct KXPListElement<edtUInt64List> { static constexpr uint8_t code = edtUInt64; };
template <> struct KXPListElement<edtFloatList> { static constexpr uint8_t code = edtFloat; };
template <> struct KXPListElement<edtDateTimeList> { static constexpr uint8_t code = edtDateTime; };
template <> struct KXPListElement<edtStringList> { static constexpr uint8_t code = edtString; };
template <> struct KXPListElement<edtBooleanList> { static constexpr uint8_t code = edtBoolean; };
template <> struct KXPListElement<kKXPBlobListCode> { static constexpr uint8_t code = kKXPBlobListCode; };

template <uint8_t Code> void KXPIIFListMember<Code>::assignResult(CKXPCustomData *result, IKXPNode *chosen)
{
    IKXPListData *source = kxpListOf(chosen);
    // An untyped operand may hold a scalar at run time; its items cannot be read.
    if (!source) {
        result->setIsInvalid(true);
        return;
    }
    // When both are the same list, the wanted items already stand in place and nothing is copied.
    IKXPListData *target = kxpResultList(result);
    // Clearing the result would empty the source too.
    if (target == source)
        return;
    target->clear();
    for (int32_t i = 0; i < source->count(); ++i) {
        // One invalid item makes the whole result invalid, and the items copied so far are dropped
        // so that no partial list is left behind.
        if (source->invalidValues(i)) {
            target->clear();
            result->setIsInvalid(true);
            return;
        }
        // A null item becomes an empty QVariant instead of being skipped, so positions are kept:
        // 1, null, 3 still gives three items.
        if (source->nullValues(i))
            target->add(QVariant());
        else
            target->add(KXPIIFListItem<KXPListElement<Code>::code>::read(source, i));
    }
}

// The header only declares assignResult and its body is in this file, so each list code in use
// needs an instantiation here, or the members would fail to link in other source files.
template class KXPIIFListMember<edtIntegerList>;
template class KXPIIFListMember<edtInt64List>;
template class KXPIIFListMember<edtUInt64List>;
template class KXPIIFListMember<edtFloatList>;
template class KXPIIFListMember<edtDateTimeList>;
template class KXPIIFListMember<edtStringList>;
template class KXPIIFListMember<kKXPBlobListCode>;
template class KXPIIFListMember<edtBooleanList>;

K_REGISTER_BUILTIN(CKXPIIFIFunc)
K_REGISTER_BUILTIN(CKXPIIFInt64Func)
K_REGISTER_BUILTIN(CKXPIIFUInt64Func)
K_REGISTER_BUILTIN(CKXPIIFFFunc)
K_REGISTER_BUILTIN(CKXPIIFSFunc)
K_REGISTER_BUILTIN(CKXPIIFBlobFunc)
K_REGISTER_BUILTIN(CKXPIIFBFunc)
K_REGISTER_BUILTIN(CKXPIIFDFunc)
K_REGISTER_BUILTIN(CKXPIIFListIFunc)
K_REGISTER_BUILTIN(CKXPIIFListInt64Func)
K_REGISTER_BUILTIN(CKXPIIFListUInt64Func)
K_REGISTER_BUILTIN(CKXPIIFListFFunc)
K_REGISTER_BUILTIN(CKXPIIFListDFunc)
K_REGISTER_BUILTIN(CKXPIIFListSFunc)
K_REGISTER_BUILTIN(CKXPIIFListBlobFunc)
K_REGISTER_BUILTIN(CKXPIIFListBFunc)

// ---------------------------------------------------------------------------------------------
// Case

HRESULT CKXPCaseFunc::_QueryInterface(REFIID iid, void **out)
{
    // The object has two bases, and the cast picks the address of its IKXPCaseMatch part. Plain
    // this stored in a void pointer would not be adjusted to that interface.
    if (iid == IID_IKXPCaseMatch) {
        AddRef();
        *out = static_cast<IKXPCaseMatch *>(this);
        return S_OK;
    }
    if (kxpQueryConstantFunction(this, iid, out) == S_OK)
        return S_OK;
    return CKXPCustomFunction::_QueryInterface(iid, out);
}

int32_t CKXPCaseFunc::matchCaseParams(int32_t count, IKXPNodeList *params, bool exactValues)
{
    // One selector, pairs of match and value, and a default make an even count of at least 4.
    if (count < 4 || count % 2 != 0 || !params || count > params->count())
        return dmtNone;
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    bool converted = false;
    // The exact flag is given per call because the selector and match values may convert even when
    // exactValues binds the values and the default.
    auto fits = [&](int32_t p, uint8_t wanted, bool exact) {
        const int32_t m = rate(center, params, p, wanted);
        converted = converted || m == dmtConvertible;
        return m == dmtExact || (m == dmtConvertible && !exact);
    };
    const uint8_t selector = selectorDataType();
    if (!fits(0, selector, false))
        return dmtNone;
    // With count 6 the match values are at 1 and 3, the values at 2 and 4, and the default at 5.
    for (int32_t p = 1; p <= count - 3; p += 2)
        if (!fits(p, selector, false))
            return dmtNone;
    const uint8_t wanted = resultDataType();
    if (!fits(count - 1, wanted, exactValues))
        return dmtNone;
    for (int32_t p = 2; p <= count - 2; p += 2)
        if (!fits(p, wanted, exactValues))
            return dmtNone;
    // Unlike in IIF, where conditions are not recorded, a converted selector or match value also
    // lowers the rating here.
    return converted ? dmtConvertible : dmtExact;
}

int32_t CKXPCaseFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return matchCaseParams(count, params, false);
}

int32_t CKXPCaseDFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return matchCaseParams(count, params, true);
}

bool CKXPCaseFunc::isMatch(IKXPNode *selector, IKXPNode *match)
{
    const bool selectorNull = selector->isNull();
    const bool matchNull = match->isNull();
    // The typed comparison is skipped when either side is null. Null matches null only while
    // checkAnsiNulls is off; null against a value does not match under either setting.
    if (selectorNull || matchNull)
        return !checkAnsiNulls() && selectorNull && matchNull;
    return isSelectorMatch(selector, match);
}

void CKXPCaseFunc::executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    const int32_t n = usableCount(count, params);
    // Only counts the match accepts carry a default.
    if (n < 4 || n % 2 != 0) {
        result->setIsInvalid(true);
        return;
    }
    IKXPNode *selector = kxpParam(params, 0);
    if (!evaluate(selector, result))
        return;
    // Only the first match value is evaluated up front. Later ones are evaluated inside the loop,
    // after those before them have failed to match.
    IKXPNode *match = kxpParam(params, 1);
    if (!evaluate(match, result))
        return;
    int32_t p = 1;
    for (;;) {
        const bool matched = isMatch(selector, match);
        IKXPNode *node = kxpParam(params, matched ? p + 1 : p + 2);
        if (!evaluate(node, result))
            return;
        // With n = 6 and p = 1, a miss gives node 3, which is not 5 and so becomes the next match
        // value. At p = 3 a miss gives node 5, the default, and the walk ends.
        if (matched || p + 2 == n - 1) {
            if (node->isNull())
                result->setIsNull(true);
            else
                assignResult(result, node);
            return;
        }
        // This node was evaluated above, so isMatch can read it at the start of the next pass.
        match = node;
        p += 2;
    }
}

K_REGISTER_BUILTIN(CKXPCaseIIFunc)
K_REGISTER_BUILTIN(CKXPCaseFIFunc)
K_REGISTER_BUILTIN(CKXPCaseSIFunc)
K_REGISTER_BUILTIN(CKXPCaseBIFunc)
K_REGISTER_BUILTIN(CKXPCaseDIFunc)
K_REGISTER_BUILTIN(CKXPCaseInt64Int64Func)
K_REGISTER_BUILTIN(CKXPCaseFInt64Func)
K_REGISTER_BUILTIN(CKXPCaseSInt64Func)
K_REGISTER_BUILTIN(CKXPCaseBInt64Func)
K_REGISTER_BUILTIN(CKXPCaseDInt64Func)
K_REGISTER_BUILTIN(CKXPCaseUInt64UInt64Func)
K_REGISTER_BUILTIN(CKXPCaseFUInt64Func)
K_REGISTER_BUILTIN(CKXPCaseSUInt64Func)
K_REGISTER_BUILTIN(CKXPCaseBUInt64Func)
K_REGISTER_BUILTIN(CKXPCaseDUInt64Func)
K_REGISTER_BUILTIN(CKXPCaseIFFunc)
K_REGISTER_BUILTIN(CKXPCaseInt64FFunc)
K_REGISTER_BUILTIN(CKXPCaseUInt64FFunc)
K_REGISTER_BUILTIN(CKXPCaseFFFunc)
K_REGISTER_BUILTIN(CKXPCaseSFFunc)
K_REGISTER_BUILTIN(CKXPCaseBFFunc)
K_REGISTER_BUILTIN(CKXPCaseDFFunc)
K_REGISTER_BUILTIN(CKXPCaseIDFunc)
K_REGISTER_BUILTIN(CKXPCaseInt64DFunc)
K_REGISTER_BUILTIN(CKXPCaseUInt64DFunc)
K_REGISTER_BUILTIN(CKXPCaseFDFunc)
K_REGISTER_BUILTIN(CKXPCaseSDFunc)
K_REGISTER_BUILTIN(CKXPCaseBDFunc)
K_REGISTER_BUILTIN(CKXPCaseDDFunc)
K_REGISTER_BUILTIN(CKXPCaseISFunc)
K_REGISTER_BUILTIN(CKXPCaseInt64SFunc)
K_REGISTER_BUILTIN(CKXPCaseUInt64SFunc)
K_REGISTER_BUILTIN(CKXPCaseFSFunc)
K_REGISTER_BUILTIN(CKXPCaseSSFunc)
K_REGISTER_BUILTIN(CKXPCaseBSFunc)
K_REGISTER_BUILTIN(CKXPCaseDSFunc)
K_REGISTER_BUILTIN(CKXPCaseIBlobFunc)
K_REGISTER_BUILTIN(CKXPCaseInt64BlobFunc)
K_REGISTER_BUILTIN(CKXPCaseUInt64BlobFunc)
K_REGISTER_BUILTIN(CKXPCaseFBlobFunc)
K_REGISTER_BUILTIN(CKXPCaseSBlobFunc)
K_REGISTER_BUILTIN(CKXPCaseBBlobFunc)
K_REGISTER_BUILTIN(CKXPCaseDBlobFunc)
K_REGISTER_BUILTIN(CKXPCaseIBFunc)
K_REGISTER_BUILTIN(CKXPCaseInt64BFunc)
K_REGISTER_BUILTIN(CKXPCaseUInt64BFunc)
K_REGISTER_BUILTIN(CKXPCaseFBFunc)
K_REGISTER_BUILTIN(CKXPCaseSBFunc)
K_REGISTER_BUILTIN(CKXPCaseBBFunc)
K_REGISTER_BUILTIN(CKXPCaseDBFunc)

// ---------------------------------------------------------------------------------------------
// Coalesce

HRESULT CKXPCoalesceFunc::_QueryInterface(REFIID iid, void **out)
{
    if (kxpQueryConstantFunction(this, iid, out) == S_OK)
        return S_OK;
    return CKXPCustomFunction::_QueryInterface(iid, out);
}

int32_t CKXPCoalesceFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count <= 0 || !params || count > params->count())
        return dmtNone;
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    const uint8_t wanted = resultDataType();
    bool converted = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t m = rate(center, params, i, wanted);
        if (m == dmtNone)
            return dmtNone;
        converted = converted || m == dmtConvertible;
    }
    return converted ? dmtConvertible : dmtExact;
}

void CKXPCoalesceFunc::executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    const int32_t n = usableCount(count, params);
    IKXPNode *first = nullptr;
    // The loop does not stop at the first non-null item. Coalesce(null, 3, 5) gives 3, but an
    // invalid third item would make the whole result invalid.
    for (int32_t i = 0; i < n; ++i) {
        IKXPNode *node = kxpParam(params, i);
        if (!evaluate(node, result))
            return;
        if (!first && !node->isNull())
            first = node;
    }
    // Null is set first and a value is stored only if one was found, so a call whose items are all
    // null, or an n of 0, answers null and not invalid.
    result->setIsNull(true);
    if (first)
        result->setAsVariant(first->asVariant());
}

K_REGISTER_BUILTIN(CKXPCoalesceIFunc)
K_REGISTER_BUILTIN(CKXPCoalesceInt64Func)
K_REGISTER_BUILTIN(CKXPCoalesceUInt64Func)
K_REGISTER_BUILTIN(CKXPCoalesceFFunc)
K_REGISTER_BUILTIN(CKXPCoalesceSFunc)
K_REGISTER_BUILTIN(CKXPCoalesceBFunc)
K_REGISTER_BUILTIN(CKXPCoalesceDFunc)

// ---------------------------------------------------------------------------------------------
// IsSubStr, ContainText

namespace {
const uint8_t kTwoTexts[2] = {edtString, edtString};
}

HRESULT CKXPIsSubStrFunc::_QueryInterface(REFIID iid, void **out)
{
    if (kxpQueryConstantFunction(this, iid, out) == S_OK)
        return S_OK;
    return CKXPCustomFunction::_QueryInterface(iid, out);
}

int32_t CKXPIsSubStrFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams(kTwoTexts, 2, count, params);
}

// Overrides doExecute, not executeObj as the functions above do, and reads the operands without
// calling calc, so they have to be evaluated before it runs.
void CKXPIsSubStrFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    if (usableCount(count, params) < 2) {
        result->setIsInvalid(true);
        return;
    }
    // The sub text is the first operand, so the two are swapped for the helper: IsSubStr("b",
    // "ABC") searches ABC for b and gives true.
    result->setAsBoolean(kxpContainsTextNoCase(kxpParam(params, 1)->asString(), kxpParam(params, 0)->asString()));
}

HRESULT CKXPContainTextFunc::_QueryInterface(REFIID iid, void **out)
{
    if (kxpQueryConstantFunction(this, iid, out) == S_OK)
        return S_OK;
    return CKXPCustomFunction::_QueryInterface(iid, out);
}

int32_t CKXPContainTextFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams(kTwoTexts, 2, count, params);
}

void CKXPContainTextFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    if (usableCount(count, params) < 2) {
        result->setIsInvalid(true);
        return;
    }
    // The operands already stand in the helper's order, so ContainText("ABC", "b") gives the same
    // answer as IsSubStr("b", "ABC").
    result->setAsBoolean(kxpContainsTextNoCase(kxpParam(params, 0)->asString(), kxpParam(params, 1)->asString()));
}

K_REGISTER_BUILTIN(CKXPIsSubStrFunc)
K_REGISTER_BUILTIN(CKXPContainTextFunc)
