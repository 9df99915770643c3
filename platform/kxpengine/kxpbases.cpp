/*
 * Runs the evaluation and bookkeeping behind the base classes for functions, operators, values and
 * lists. A call to execute evaluates and screens the operands through screen, and doExecute is
 * reached once they have all passed; matching asks the data-type centre for a grade per operand
 * and combines the grades. Values keep their flags here and leave the payload to derived classes,
 * which extend assignObj. Node lists hold one reference per stored node, and items hands out
 * another that its taker must release.
 */
#include "kxpbases.h"
#include "kxpengineinterfaces.h"
#include <algorithm>
#include <stdexcept>

namespace kxpx {

namespace {

// A node of a parameter list, with the list's reference taken over.
struct ParamNode {
    IKXPNode *node;
    ParamNode(IKXPNodeList *params, int32_t index) : node(params->items(index)) {}
    ~ParamNode()
    {
        if (node)
            node->Release();
    }
    ParamNode(const ParamNode &) = delete;
    ParamNode &operator=(const ParamNode &) = delete;
};

bool centreAnsiNulls(IKXPDataTypeCenter *center) { return center ? center->ansiNulls() : true; }

} // namespace

CKXPCustomFunction::CKXPCustomFunction(const QString &name, uint8_t resultDataType)
    : CKXPFunctionParts<IKXPFunction>(name, resultDataType, ftFunction, 255)
{
}
CKXPCustomFunction::~CKXPCustomFunction() = default;

void *CKXPCustomFunction::answer(REFIID iid)
{
    if (iid == IID_IKXPCustomFunction || iid == IID_IKXPFunction)
        return static_cast<IKXPFunction *>(this);
    return nullptr;
}

bool CKXPCustomFunction::checkAnsiNulls() { return centreAnsiNulls(centerObj()); }
// Zero is the no-match grade; a derived class overrides this and can hand its wanted types to
// doMatchParams.
int32_t CKXPCustomFunction::matchParamObj(int32_t, IKXPNodeList *) { return 0; }
void CKXPCustomFunction::doExecute(int32_t, IKXPNodeList *, IKXPData *) {}

void CKXPCustomFunction::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    const bool ansi = checkAnsiNulls();
    // Stops at the first parameter that settles the result. With ANSI nulls and the values 1,
    // null, 3 the third is not evaluated, the result is null and doExecute is not called.
    for (int32_t i = 0; i < count; ++i) {
        ParamNode p(params, i);
        if (!p.node || !screen(p.node, ansi, result))
            return;
    }
    doExecute(count, params, result);
}

int32_t CKXPCustomFunction::doMatchParams(const std::vector<uint8_t> &wanted, int32_t count, IKXPNodeList *params)
{
    if (int32_t(wanted.size()) != count)
        return 0;
    // One refused parameter outweighs the rest: grades 1, 2 give 2, while 2, 0 give 0. An empty
    // wanted list with a count of 0 gives 1.
    int32_t answer = 1;
    for (int32_t i = 0; i < count; ++i) {
        ParamNode p(params, i);
        const int32_t g = p.node ? grade(p.node, wanted[size_t(i)]) : 0;
        if (g == 0)
            return 0;
        if (g == 2)
            answer = 2;
    }
    return answer;
}

CKXPCustomBinaryOperator::CKXPCustomBinaryOperator(const QString &name, uint8_t resultDataType, uint8_t priority)
    : CKXPFunctionParts<IKXPBinaryOperator>(name, resultDataType, ftBinaryOperator, priority)
{
}
CKXPCustomBinaryOperator::~CKXPCustomBinaryOperator() = default;

void *CKXPCustomBinaryOperator::answer(REFIID iid)
{
    if (iid == IID_IKXPCustomFunction || iid == IID_IKXPBinaryOperator)
        return static_cast<IKXPBinaryOperator *>(this);
    return nullptr;
}

bool CKXPCustomBinaryOperator::checkAnsiNulls() { return centreAnsiNulls(centerObj()); }
int32_t CKXPCustomBinaryOperator::matchParamObj(IKXPNode *, IKXPNode *) { return 0; }
void CKXPCustomBinaryOperator::doExecute(IKXPNode *, IKXPNode *, IKXPData *) {}

void CKXPCustomBinaryOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, IKXPData *result)
{
    const bool ansi = checkAnsiNulls();
    // The left operand goes first; when it settles the result, the right one is not evaluated at
    // all.
    if (screen(left, ansi, result) && screen(right, ansi, result))
        doExecute(left, right, result);
}

int32_t CKXPCustomBinaryOperator::doMatchParams(uint8_t wantedLeft, uint8_t wantedRight, IKXPNode *left, IKXPNode *right)
{
    const int32_t a = grade(left, wantedLeft);
    const int32_t b = a ? grade(right, wantedRight) : 0;
    if (a == 0 || b == 0)
        return 0;
    return a == 2 || b == 2 ? 2 : 1;
}

CKXPCustomRightParamUnaryOperator::CKXPCustomRightParamUnaryOperator(const QString &name, uint8_t resultDataType,
                                                                     uint8_t priority)
    : CKXPFunctionParts<IKXPUnaryOperator>(name, resultDataType, ftRightParamUnaryOperator, priority)
{
}
CKXPCustomRightParamUnaryOperator::~CKXPCustomRightParamUnaryOperator() = default;

void *CKXPCustomRightParamUnaryOperator::answer(REFIID iid)
{
    if (iid == IID_IKXPCustomFunction || iid == IID_IKXPUnaryOperator)
        return static_cast<IKXPUnaryOperator *>(this);
    return nullptr;
}

bool CKXPCustomRightParamUnaryOperator::checkAnsiNulls() { return centreAnsiNulls(centerObj()); }
void CKXPCustomRightParamUnaryOperator::doExecute(IKXPNode *, IKXPData *) {}
int32_t CKXPCustomRightParamUnaryOperator::matchParamObj(IKXPNode *) { return 0; }

void CKXPCustomRightParamUnaryOperator::executeObj(IKXPNode *operand, IKXPData *result)
{
    if (screen(operand, checkAnsiNulls(), result))
        doExecute(operand, result);
}

CKXPCustomData::CKXPCustomData() = default;
CKXPCustomData::~CKXPCustomData() = default;

void *CKXPCustomData::answer(REFIID iid) { return iid == IID_IKXPData ? static_cast<IKXPData *>(this) : nullptr; }

void CKXPCustomData::clearData()
{
    m_null = true;
    m_invalid = false;
}

void CKXPCustomData::setIsNull(bool value)
{
    m_null = value;
    // Null and invalid exclude each other in this direction only: setting null drops the invalid
    // flag, while clearing null leaves it as it was.
    if (value)
        m_invalid = false;
}

bool CKXPCustomData::isEqual(IKXPData *other, bool nullsNeverEqual)
{
    // Values are compared only when neither is null. Two nulls are equal unless nullsNeverEqual is
    // set, and a null never equals a value.
    if (isNull() || other->isNull())
        return !nullsNeverEqual && isNull() && other->isNull();
    return doCompareEqual(other);
}

void CKXPCustomData::assignObj(IKXPData *source)
{
    // Written straight to the fields, since setIsNull(true) could drop an invalid flag that the
    // source carries along with null.
    m_null = source->isNull();
    m_invalid = source->isInvalid();
    m_assigned = source->isAssigned();
    m_ansiNulls = source->ansiNulls();
}

CKXPCustomData *CKXPCustomData::clone()
{
    // The new object's first reference passes to the caller; the virtual assignObj lets the
    // derived class copy its payload as well.
    CKXPCustomData *copy = createNewData();
    copy->assignObj(this);
    return copy;
}

bool CKXPCustomData::doCompareEqual(IKXPData *other) { return asString() == other->asString(); }

CKXPCustomListData::CKXPCustomListData() = default;
CKXPCustomListData::~CKXPCustomListData() = default;

void *CKXPCustomListData::answer(REFIID iid)
{
    if (iid == IID_IKXPListData)
        return static_cast<IKXPListData *>(this);
    return CKXPCustomData::answer(iid);
}

void CKXPCustomListData::clear()
{
    // Must come before the vector is emptied, as the derived class finds what to free through the
    // stored pointers.
    freeItems();
    setIsNull(true);
    m_items.clear();
}

void CKXPCustomListData::assignObj(IKXPData *source)
{
    CKXPCustomData::assignObj(source);
    CKXPCustomListData *list = nullptr;
    IKXPListData *view = nullptr;
    if (source->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&view)) == S_OK) {
        // Items are untyped, so they can be copied only from another object of this class; other
        // list implementations pass on just their flags.
        list = dynamic_cast<CKXPCustomListData *>(view);
        view->Release();
    }
    // Copying from itself would free the items before reading them.
    if (list && list != this)
        copyObjFrom(list);
}

void CKXPCustomListData::copyObjFrom(CKXPCustomListData *source)
{
    freeItems();
    m_items.clear();
    for (int i = 0; i < source->count(); ++i)
        copyItemFrom(source, i);
    m_sorted = source->m_sorted;
}

void CKXPCustomListData::copyItemFrom(CKXPCustomListData *, int) {}
void CKXPCustomListData::freeItems() {}
int CKXPCustomListData::doSortCompare(void *a, void *b) { return a < b ? -1 : (a == b ? 0 : 1); }

CKXPCustomDataFactory::CKXPCustomDataFactory() = default;
CKXPCustomDataFactory::~CKXPCustomDataFactory() = default;

void *CKXPCustomDataFactory::answer(REFIID iid)
{
    return iid == IID_IKXPDataFactory ? static_cast<IKXPDataFactory *>(this) : nullptr;
}

IKXPData *CKXPCustomDataFactory::createData()
{
    // doCreateData hands over the value's first reference.
    return doCreateData();
}

CKXPNodeList::CKXPNodeList() = default;
CKXPNodeList::~CKXPNodeList() { clear(); }

void *CKXPNodeList::answer(REFIID iid) { return iid == IID_IKXPNodeList ? static_cast<IKXPNodeList *>(this) : nullptr; }

int32_t CKXPNodeList::add(IKXPNode *node)
{
    if (node)
        node->AddRef();
    m_nodes.push_back(node);
    return int32_t(m_nodes.size()) - 1;
}

void CKXPNodeList::clear()
{
    for (IKXPNode *n : m_nodes)
        if (n)
            n->Release();
    m_nodes.clear();
}

void CKXPNodeList::deleteAt(int32_t index)
{
    IKXPNode *n = m_nodes.at(size_t(index));
    // Erased before the release, so that code run by a node's destruction does not find the
    // pointer still listed.
    m_nodes.erase(m_nodes.begin() + index);
    if (n)
        n->Release();
}

void CKXPNodeList::exchange(int32_t index1, int32_t index2) { std::swap(m_nodes.at(size_t(index1)), m_nodes.at(size_t(index2))); }

int32_t CKXPNodeList::indexOf(IKXPNode *node)
{
    // Compares pointers, not contents, and finds the first of duplicates.
    const auto it = std::find(m_nodes.begin(), m_nodes.end(), node);
    return it == m_nodes.end() ? -1 : int32_t(it - m_nodes.begin());
}

void CKXPNodeList::insert(int32_t index, IKXPNode *node)
{
    // Checked ahead of AddRef, so a refused index leaves the node's count alone. An index equal to
    // the size appends.
    if (index < 0 || size_t(index) > m_nodes.size())
        throw std::out_of_range("node index out of range");
    if (node)
        node->AddRef();
    m_nodes.insert(m_nodes.begin() + index, node);
}

void CKXPNodeList::move(int32_t from, int32_t to)
{
    IKXPNode *n = m_nodes.at(size_t(from));
    m_nodes.erase(m_nodes.begin() + from);
    // The target counts positions after the removal: moving 0 to 2 in A, B, C, D gives B, C, A, D.
    // Targets below 0 or past the end are clamped, and the list's reference travels with the node.
    m_nodes.insert(m_nodes.begin() + std::min<size_t>(size_t(std::max(0, to)), m_nodes.size()), n);
}

void CKXPNodeList::remove(IKXPNode *node)
{
    const int32_t i = indexOf(node);
    if (i >= 0)
        deleteAt(i);
}

IKXPNode *CKXPNodeList::items(int32_t index)
{
    IKXPNode *n = m_nodes.at(size_t(index));
    if (n)
        n->AddRef();
    return n;
}

} // namespace kxpx
