/*
 * Supplies the shared behaviour of operators and functions: holding the data-type centre, rating
 * operands against wanted types and evaluating operands before the actual work. The centre set by
 * setDataTypeCenterObj feeds both the matching, which finds no match without one, and
 * checkAnsiNulls. Execution runs from execute towards a derived class's doExecute and stops on the
 * way when an operand is invalid or, with ANSI nulls on, null.
 */
#include "kxpfunction.h"
#include "kxpdata.h"
#include "kxpprogram.h"

CKXPFunctionBase::~CKXPFunctionBase()
{
    kSafeRelease(m_dataTypeCenter);
}

HRESULT CKXPFunctionBase::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPCustomFunction) {
        AddRef();
        *out = static_cast<IKXPCustomFunction *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

QString CKXPFunctionBase::catalog()
{
    return QStringLiteral("Unclassified");
}

// The caller gets a reference of its own to release; dataTypeCenterObj is the uncounted way.
IKXPDataTypeCenter *CKXPFunctionBase::dataTypeCenter()
{
    if (m_dataTypeCenter)
        m_dataTypeCenter->AddRef();
    return m_dataTypeCenter;
}

void CKXPFunctionBase::setDataTypeCenterObj(IKXPDataTypeCenter *center)
{
    // Setting the same centre again must not outdate the compiled programs.
    if (center == m_dataTypeCenter)
        return;
    // Compiled programs hold the centre whose null rule they read.
    kxpProgramsOutdated();
    // The new centre is counted and stored before the old one is released, so whatever that
    // release sets off no longer finds the old pointer here.
    if (center)
        center->AddRef();
    IKXPDataTypeCenter *old = m_dataTypeCenter;
    m_dataTypeCenter = center;
    if (old)
        old->Release();
}

bool CKXPFunctionBase::checkAnsiNulls()
{
    // An unregistered object has no centre; it behaves as with ANSI nulls off.
    return m_dataTypeCenter && m_dataTypeCenter->ansiNulls();
}

uint8_t kxpMatchType(IKXPNode *node)
{
    // Lists the declared types in the order of the provider codes, as the index is the distance
    // from edtIntegerProvider: edtIntegerProvider + 2 gives edtString. A code added inside the
    // range needs an entry at its position.
    static constexpr uint8_t kDeclared[] = {edtInteger, edtFloat, edtString, edtBoolean, edtDateTime,
                                            edtInt64,   edtBlob,  edtGUID,   edtUInt64};
    const uint8_t type = node ? node->dataType() : uint8_t(0);
    if (type >= edtIntegerProvider && type <= edtUInt64Provider)
        return kDeclared[type - edtIntegerProvider];
    return type;
}

namespace {
int32_t matchOne(IKXPDataTypeCenter *center, uint8_t wanted, IKXPNode *node)
{
    if (!center)
        return dmtNone;
    return center->matchDataType(kxpMatchType(node), wanted);
}
} // namespace

// Unary operators

HRESULT CKXPCustomUnaryOperator::_QueryInterface(REFIID iid, void **out)
{
    // The class contains IKXPCustomFunction twice, through CKXPFunctionBase and through
    // IKXPUnaryOperator, so a direct cast to it would be ambiguous. Both ids are answered with the
    // operator's part.
    if (iid == IID_IKXPCustomFunction || iid == IID_IKXPUnaryOperator) {
        AddRef();
        *out = static_cast<IKXPUnaryOperator *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKXPCustomUnaryOperator::execute(IKXPNode *operand, IKXPData *result)
{
    executeObj(operand, static_cast<CKXPCustomData *>(result));
}

void CKXPCustomUnaryOperator::executeObj(IKXPNode *operand, CKXPCustomData *result)
{
    // The flags are read after the calculation that sets them. Invalid is tested first and wins
    // over null; with ANSI nulls off, a null operand goes on to doExecute.
    operand->calc();
    if (operand->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    if (checkAnsiNulls() && operand->isNull()) {
        result->setIsNull(true);
        return;
    }
    doExecute(operand, result);
}

// Binary operators

HRESULT CKXPCustomBinaryOperator::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPCustomFunction || iid == IID_IKXPBinaryOperator) {
        AddRef();
        *out = static_cast<IKXPBinaryOperator *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKXPCustomBinaryOperator::doMatchParams(uint8_t wantedLeft, uint8_t wantedRight, IKXPNode *left,
                                                IKXPNode *right)
{
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    const int32_t l = matchOne(center, wantedLeft, left);
    if (l == dmtNone)
        return dmtNone;
    const int32_t r = matchOne(center, wantedRight, right);
    if (r == dmtNone)
        return dmtNone;
    // One convertible side is enough to make the whole match convertible.
    return l == dmtExact && r == dmtExact ? dmtExact : dmtConvertible;
}

void CKXPCustomBinaryOperator::execute(IKXPNode *left, IKXPNode *right, IKXPData *result)
{
    auto *res = static_cast<CKXPCustomData *>(result);
    // An invalid left ends the work with right never calculated. Nulls wait until both sides are
    // known, so a null left with an invalid right gives invalid, not null.
    left->calc();
    if (left->isInvalid()) {
        res->setIsInvalid(true);
        return;
    }
    right->calc();
    if (right->isInvalid()) {
        res->setIsInvalid(true);
        return;
    }
    if (checkAnsiNulls() && (left->isNull() || right->isNull())) {
        res->setIsNull(true);
        return;
    }
    doExecuteObj(left, right, res);
}

// Functions

HRESULT CKXPCustomFunction::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPCustomFunction || iid == IID_IKXPFunction) {
        AddRef();
        *out = static_cast<IKXPFunction *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

namespace {
// The parameter at index without keeping a reference; the list holds one.
IKXPNode *paramAt(IKXPNodeList *params, int32_t index)
{
    IKXPNode *node = params->items(index);
    if (node)
        node->Release();
    return node;
}

// A count beyond the list's entries would read past its end.
bool countFits(int32_t count, IKXPNodeList *params)
{
    return count <= 0 || (params && count <= params->count());
}
} // namespace

int32_t CKXPCustomFunction::doMatchParams(const uint8_t *wanted, int32_t wantedCount, int32_t count,
                                          IKXPNodeList *params)
{
    if (wantedCount != count || !countFits(count, params))
        return dmtNone;
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    // Starts at the best rating and can only fall: exact, convertible, exact gives convertible,
    // and a single dmtNone ends the match. No parameters wanted and none given is exact.
    int32_t result = dmtExact;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t m = matchOne(center, wanted[i], paramAt(params, i));
        if (m == dmtNone)
            return dmtNone;
        if (m == dmtConvertible)
            result = dmtConvertible;
    }
    return result;
}

void CKXPCustomFunction::execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    executeObj(count, params, static_cast<CKXPCustomData *>(result));
}

void CKXPCustomFunction::executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    // Cuts count to the list: 5 with three entries gives 3, and 2 with no list gives 0. doExecute
    // receives the cut number.
    const int32_t n = countFits(count, params) ? count : (params ? params->count() : 0);
    for (int32_t i = 0; i < n; ++i) {
        IKXPNode *node = paramAt(params, i);
        if (!node)
            continue;
        node->calc();
        if (node->isInvalid()) {
            result->setIsInvalid(true);
            return;
        }
    }
    // A second pass, because a null found early must not hide an invalid parameter further on:
    // null followed by invalid gives invalid.
    if (checkAnsiNulls()) {
        for (int32_t i = 0; i < n; ++i) {
            IKXPNode *node = paramAt(params, i);
            if (node && node->isNull()) {
                result->setIsNull(true);
                return;
            }
        }
    }
    doExecute(n, params, result);
}
