/*
 * Decides the null cases of the whole function group in one place and runs the two substring
 * tests. A call enters doExecute, which settles missing and null operands and hands over to the
 * class's doCheck only when both operands hold values. List families reach their elements through
 * kxpNullOrListContains, and the text functions share one operand table and one search helper. The
 * registrations at the end name the classes whose factories the header declares.
 */
#include "kxpnullorfuncs.h"
#include "kxpconditionalfuncs.h"
#include "kxpdata.h"
#include "kxplistfuncs.h"

// kxpQueryConstantFunction gets the first look at the requested interface. Any answer other than
// S_OK falls through to the base class, so its failure code never reaches the caller.
HRESULT CKXPNullOrCustomFunc::_QueryInterface(REFIID iid, void **out)
{
    if (kxpQueryConstantFunction(this, iid, out) == S_OK)
        return S_OK;
    return CKXPCustomFunction::_QueryInterface(iid, out);
}

// Produces either an invalid result or a Boolean, so doCheck implementations need no null handling
// of their own.
void CKXPNullOrCustomFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    // The count is tested before kxpParam is called, so a short list is never indexed. Operands
    // after the second are not read.
    IKXPNode *a = count >= 2 ? kxpParam(params, 0) : nullptr;
    IKXPNode *b = count >= 2 ? kxpParam(params, 1) : nullptr;
    // Only two-operand calls match; anything else has no answer.
    if (!a || !b) {
        // The invalid mark is the whole answer here; no Boolean is stored.
        result->setIsInvalid(true);
        return;
    }
    // The order of these tests is a rule: with both operands null the first branch wins and the
    // answer is true. It also holds for the negated families, so NullOrNotEqual(5, Null) is false
    // although doCheck never ran.
    if (a->isNull())
        result->setAsBoolean(true);
    else if (b->isNull())
        result->setAsBoolean(false);
    else
        result->setAsBoolean(doCheck(a, b));
}

// Takes the list first whatever the call's own operand order is; the doCheck methods in the header
// swap their operands to fit.
bool kxpNullOrListContains(IKXPNode *list, IKXPNode *item)
{
    // A null pointer from kxpListOf short-circuits to false before contains is called. The negated
    // families invert that false, so for them an operand without a list answers true.
    IKXPListData *items = kxpListOf(list);
    return items && items->contains(item->asVariant());
}

namespace {
// Shared by both matchers below, because their two operands are texts in either order.
const uint8_t kTwoTexts[2] = {edtString, edtString};
}

int32_t CKXPNullOrIsSubStrFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams(kTwoTexts, 2, count, params);
}

// The fragment is the first operand here, but the helper takes the searched text first, hence the
// swap. With "BC" and "abcd" the answer is true.
bool CKXPNullOrIsSubStrFunc::doCheck(IKXPNode *subStr, IKXPNode *str)
{
    return kxpContainsTextNoCase(str->asString(), subStr->asString());
}

int32_t CKXPNullOrContainTextFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams(kTwoTexts, 2, count, params);
}

// Operands already stand in the helper's order, text before fragment: "abcd" and "BC" give true.
bool CKXPNullOrContainTextFunc::doCheck(IKXPNode *str, IKXPNode *subStr)
{
    return kxpContainsTextNoCase(str->asString(), subStr->asString());
}

// A new typed member needs its declaration in the header and a line here. The comparison families
// stay out of this list because they leave doCheck pure and cannot be instantiated, while the four
// list families implement it and are registered.
K_REGISTER_BUILTIN(CKXPNullOrEqualIFunc)
K_REGISTER_BUILTIN(CKXPNullOrEqualInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrEqualUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrEqualBFunc)
K_REGISTER_BUILTIN(CKXPNullOrEqualFFunc)
K_REGISTER_BUILTIN(CKXPNullOrEqualDFunc)
K_REGISTER_BUILTIN(CKXPNullOrEqualSFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotEqualBFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotEqualDFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotEqualFFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotEqualIFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotEqualInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrNotEqualUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrNotEqualSFunc)
K_REGISTER_BUILTIN(CKXPNullOrGreaterThanIFunc)
K_REGISTER_BUILTIN(CKXPNullOrGreaterThanInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrGreaterThanUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrGreaterThanFFunc)
K_REGISTER_BUILTIN(CKXPNullOrGreaterThanDFunc)
K_REGISTER_BUILTIN(CKXPNullOrGreaterEqualDFunc)
K_REGISTER_BUILTIN(CKXPNullOrGreaterEqualFFunc)
K_REGISTER_BUILTIN(CKXPNullOrGreaterEqualIFunc)
K_REGISTER_BUILTIN(CKXPNullOrGreaterEqualInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrGreaterEqualUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrLessThanDFunc)
K_REGISTER_BUILTIN(CKXPNullOrLessThanFFunc)
K_REGISTER_BUILTIN(CKXPNullOrLessThanIFunc)
K_REGISTER_BUILTIN(CKXPNullOrLessThanInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrLessThanUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrLessEqualDFunc)
K_REGISTER_BUILTIN(CKXPNullOrLessEqualFFunc)
K_REGISTER_BUILTIN(CKXPNullOrLessEqualIFunc)
K_REGISTER_BUILTIN(CKXPNullOrLessEqualInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrLessEqualUInt64Func)

K_REGISTER_BUILTIN(CKXPNullOrInListFunc)
K_REGISTER_BUILTIN(CKXPNullOrInListIFunc)
K_REGISTER_BUILTIN(CKXPNullOrInListInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrInListUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrInListBFunc)
K_REGISTER_BUILTIN(CKXPNullOrInListFFunc)
K_REGISTER_BUILTIN(CKXPNullOrInListSFunc)
K_REGISTER_BUILTIN(CKXPNullOrInListDFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotInListFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotInListBFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotInListDFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotInListFFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotInListIFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotInListInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrNotInListUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrNotInListSFunc)
K_REGISTER_BUILTIN(CKXPNullOrIncludeFunc)
K_REGISTER_BUILTIN(CKXPNullOrIncludeBFunc)
K_REGISTER_BUILTIN(CKXPNullOrIncludeDFunc)
K_REGISTER_BUILTIN(CKXPNullOrIncludeFFunc)
K_REGISTER_BUILTIN(CKXPNullOrIncludeIFunc)
K_REGISTER_BUILTIN(CKXPNullOrIncludeInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrIncludeUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrIncludeSFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotIncludeFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotIncludeBFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotIncludeDFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotIncludeFFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotIncludeIFunc)
K_REGISTER_BUILTIN(CKXPNullOrNotIncludeInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrNotIncludeUInt64Func)
K_REGISTER_BUILTIN(CKXPNullOrNotIncludeSFunc)
K_REGISTER_BUILTIN(CKXPNullOrIsSubStrFunc)
K_REGISTER_BUILTIN(CKXPNullOrContainTextFunc)
