#include "kxpnode.h"
#include "ki18n.h"
#include "ktbenums.h"
#include "ktextfuncs.h"
#include "kxpdata.h"
#include "kxpexception.h"
#include "kxpprogram.h"

// CKXPCustomNode

CKXPCustomNode::~CKXPCustomNode()
{
    kSafeRelease(m_data);
}

HRESULT CKXPCustomNode::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPNode) {
        AddRef();
        *out = static_cast<IKXPNode *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKXPCustomNode *CKXPCustomNode::fromInterface(IKXPNode *node)
{
    // A node class may expose further IKXPNode views (its own extended interfaces), so the
    // object is found through its dynamic type rather than by a fixed offset.
    return node ? dynamic_cast<CKXPCustomNode *>(node) : nullptr;
}

namespace {
template <class T> T *withRef(T *p)
{
    if (p)
        p->AddRef();
    return p;
}
} // namespace

IKXPNode *CKXPCustomNode::parentNode()
{
    return withRef<IKXPNode>(m_parent);
}

IKXPNode *CKXPCustomNode::leftNode()
{
    return withRef<IKXPNode>(leftNodeObj());
}

void CKXPCustomNode::setLeftNode(IKXPNode *node)
{
    setLeftNodeObj(fromInterface(node));
}

IKXPNode *CKXPCustomNode::rightNode()
{
    return withRef<IKXPNode>(rightNodeObj());
}

void CKXPCustomNode::setRightNode(IKXPNode *node)
{
    setRightNodeObj(fromInterface(node));
}

IKXPData *CKXPCustomNode::data()
{
    return withRef<IKXPData>(m_data);
}

uint8_t CKXPCustomNode::dataType()
{
    return m_data ? m_data->dataType() : uint8_t(edtUnknown);
}

QString CKXPCustomNode::asString() { return checkedData()->asString(); }
void CKXPCustomNode::setAsString(const QString &value) { checkedData()->setAsString(value); }
double CKXPCustomNode::asFloat() { return checkedData()->asFloat(); }
void CKXPCustomNode::setAsFloat(double value) { checkedData()->setAsFloat(value); }
int32_t CKXPCustomNode::asInteger() { return checkedData()->asInteger(); }
void CKXPCustomNode::setAsInteger(int32_t value) { checkedData()->setAsInteger(value); }
int64_t CKXPCustomNode::asInt64() { return checkedData()->asInt64(); }
void CKXPCustomNode::setAsInt64(int64_t value) { checkedData()->setAsInt64(value); }
uint64_t CKXPCustomNode::asUInt64() { return checkedData()->asUInt64(); }
void CKXPCustomNode::setAsUInt64(uint64_t value) { checkedData()->setAsUInt64(value); }
GUID CKXPCustomNode::asGUID() { return checkedData()->asGUID(); }
void CKXPCustomNode::setAsGUID(const GUID &value) { checkedData()->setAsGUID(value); }
bool CKXPCustomNode::asBoolean() { return checkedData()->asBoolean(); }
void CKXPCustomNode::setAsBoolean(bool value) { checkedData()->setAsBoolean(value); }
void *CKXPCustomNode::asPointer() { return checkedData()->asPointer(); }
void CKXPCustomNode::setAsPointer(void *value) { checkedData()->setAsPointer(value); }
IUnknown *CKXPCustomNode::asInterface() { return withRef(asInterfaceObj()); }
void CKXPCustomNode::setAsInterface(IUnknown *value) { checkedData()->setAsInterface(value); }
QVariant CKXPCustomNode::asVariant() { return checkedData()->asVariant(); }
void CKXPCustomNode::setAsVariant(const QVariant &value) { checkedData()->setAsVariant(value); }
bool CKXPCustomNode::isNull() { return checkedData()->isNull(); }
void CKXPCustomNode::setIsNull(bool value) { checkedData()->setIsNull(value); }
bool CKXPCustomNode::isInvalid() { return checkedData()->isInvalid(); }
void CKXPCustomNode::setIsInvalid(bool value) { checkedData()->setIsInvalid(value); }

void CKXPCustomNode::setLeftNodeObj(CKXPCustomNode *)
{
    kxpError(getKTBi18nStr("Left sub-node of current node cannot be assigned a value"), -1);
}

void CKXPCustomNode::setRightNodeObj(CKXPCustomNode *)
{
    kxpError(getKTBi18nStr("Right sub-node of current node cannot be assigned a value"), -1);
}

IUnknown *CKXPCustomNode::asInterfaceObj()
{
    return checkedData()->asInterfaceObj();
}

CKXPCustomData *CKXPCustomNode::checkedData() const
{
    // A node is read before it was bound (a variable without a type): fail clearly rather
    // than through a null value.
    if (!m_data)
        kxpError(getKTBi18nStr("Node has no value"), -1);
    return m_data;
}

CKXPCustomNode *CKXPCustomNode::cloneNode()
{
    CKXPCustomNode *result = newInstance();
    if (!result)
        return nullptr;
    if (!result->m_data && m_data) {
        CKXPCustomData *value = m_data->clone();
        if (value)
            result->setDataObj(value);
    }
    result->m_tag = m_tag;
    return result;
}

void CKXPCustomNode::shapeChanged()
{
    if (m_inProgram)
        kxpProgramsOutdated();
}

void CKXPCustomNode::setDataObj(CKXPCustomData *value)
{
    if (value == m_data)
        return;
    shapeChanged();
    if (value)
        value->AddRef();
    CKXPCustomData *old = m_data;
    m_data = value;
    if (old)
        old->Release();
}

void CKXPCustomNode::setChildObj(CKXPCustomNode *&slot, CKXPCustomNode *child)
{
    if (child == slot)
        return;
    shapeChanged();
    if (child) {
        child->AddRef();
        child->m_parent = this;
    }
    CKXPCustomNode *old = slot;
    slot = child;
    if (old) {
        // A child that lives on elsewhere must not point at a parent that let it go.
        if (old->m_parent == this)
            old->m_parent = nullptr;
        old->Release();
    }
}

// CKXPConstNode

CKXPConstNode::CKXPConstNode(CKXPCustomData *value)
{
    setDataObj(value);
}

QString CKXPConstNode::text()
{
    CKXPCustomData *value = dataObj();
    if (!value)
        return QStringLiteral("Null");
    const uint8_t type = value->dataType();
    if (type == edtNull)
        return QStringLiteral("Null");
    IUnknown *list = nullptr;
    const bool isList = value->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) == S_OK;
    if (list)
        list->Release();
    if (!value->isNull()) {
        const QString s = value->asString();
        if (isList)
            return QLatin1Char('[') + s + QLatin1Char(']');
        if (type == edtString)
            return quotedStr(s, '\'');
        if (type == edtDateTime)
            return QLatin1Char('"') + s + QLatin1Char('"');
        return s;
    }
    if (isList)
        return QStringLiteral("[]");
    switch (type) {
    case edtInteger:
        return QStringLiteral("NullInteger");
    case edtFloat:
        return QStringLiteral("NullFloat");
    case edtBoolean:
        return QStringLiteral("NullBoolean");
    case edtDateTime:
        return QStringLiteral("NullDateTime");
    case edtInt64:
        return QStringLiteral("NullInt64");
    case edtGUID:
        return QStringLiteral("NullGUID");
    case edtUInt64:
        return QStringLiteral("NullUInt64");
    case edtString:
        return value->ansiNulls() ? QStringLiteral("NullString") : QStringLiteral("''");
    default:
        return QStringLiteral("Null");
    }
}

QString CKXPConstNode::textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument)
{
    QString result = text();
    if (visitor)
        visitor->onTransToken(this, result, argument);
    return result;
}

CKXPCustomNode *CKXPConstNode::newInstance()
{
    return new CKXPConstNode(dataObj());
}

// CKXPOperatorNode

QString CKXPOperatorNode::operandText(CKXPCustomNode *operand, bool rightHand, IKXPTransTokenEvent *visitor,
                                      int32_t argument)
{
    if (!operand)
        return QString();
    QString result = operand->textWithVisitor(visitor, argument);
    const int32_t kind = operand->nodeType();
    if (kind != ntLeftUnaryOperator && kind != ntRightUnaryOperator && kind != ntBinaryOperator)
        return result;
    auto *op = dynamic_cast<CKXPOperatorNode *>(operand);
    if (!op)
        return result;
    const uint8_t mine = priority();
    const uint8_t theirs = op->priority();
    const bool bracket = theirs < mine
                         || (theirs == mine && rightHand && !op->isAndOperator() && !op->isOrOperator());
    if (bracket)
        result = QLatin1Char('(') + result + QLatin1Char(')');
    return result;
}

// CKXPCustomNodeObjectList

CKXPCustomNodeObjectList::~CKXPCustomNodeObjectList()
{
    for (int i = count() - 1; i >= 0; --i)
        Delete(i);
}

// CKXPNodeList

HRESULT CKXPNodeList::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPNodeList) {
        AddRef();
        *out = static_cast<IKXPNodeList *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKXPNodeList::add(IKXPNode *node)
{
    m_list.append(CKXPCustomNode::fromInterface(node));
    return m_list.count() - 1;
}

void CKXPNodeList::clear()
{
    for (int32_t i = m_list.count() - 1; i >= 0; --i)
        deleteAt(i);
}

void CKXPNodeList::deleteAt(int32_t index)
{
    m_list.Delete(index);
}

void CKXPNodeList::exchange(int32_t index1, int32_t index2)
{
    std::swap(m_list[index1], m_list[index2]);
}

int32_t CKXPNodeList::indexOf(IKXPNode *node)
{
    if (m_list.isEmpty())
        return -1;
    return m_list.indexOf(CKXPCustomNode::fromInterface(node));
}

void CKXPNodeList::insert(int32_t index, IKXPNode *node)
{
    m_list.insert(index, CKXPCustomNode::fromInterface(node));
}

void CKXPNodeList::move(int32_t from, int32_t to)
{
    m_list.move(from, to);
}

void CKXPNodeList::remove(IKXPNode *node)
{
    const int32_t i = indexOf(node);
    if (i >= 0)
        deleteAt(i);
}

IKXPNode *CKXPNodeList::items(int32_t index)
{
    return withRef<IKXPNode>(m_list[index]);
}
