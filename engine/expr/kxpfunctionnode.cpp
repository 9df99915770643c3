/*
 * Implements function-call nodes, run-time declared functions, the node-to-integer map and the
 * identifier check. A call node holds one reference to its function and one to its parameter list.
 * Changes to function or parameters go through shapeChanged() first, and calc() passes the list to
 * the function's execute(), which writes into the node's result. The parameter count is kept apart
 * from the list, whose pointer params() hands out, so readers take the smaller of the two lengths.
 * Removed parameters lose their parent link before kxpReleaseChildNode() gets them.
 */
#include "kxpfunctionnode.h"
#include "ki18n.h"
#include "kxpdata.h"
#include "kxpexception.h"
#include "kvnexception.h"

namespace {
// The caller owns the added reference and must release it; null passes through.
template <class T> T *withRef(T *p)
{
    if (p)
        p->AddRef();
    return p;
}

// A null node gives a null interface, so empty parameter slots can pass through here.
IKXPNode *nodeView(CKXPCustomNode *node)
{
    return static_cast<IKXPNode *>(node);
}

[[noreturn]] void raiseIndexOutOfBound(int32_t index)
{
    kxpErrorFmt(getKTBi18nStr("Index [%s] out of bound"), QString::number(index), -1);
}
} // namespace

// CKXPFuncNode

CKXPFuncNode::CKXPFuncNode(CKXPCustomFunction *function) : m_params(new CKXPNodeList)
{
    m_params->AddRef();
    // The destructor does not run when a constructor throws, so both references are dropped by
    // hand. m_function can already be set at that point, because setFunctionObj() stores it before
    // it creates the result value.
    try {
        setFunctionObj(function);
    } catch (...) {
        kSafeRelease(m_function);
        m_params->Release();
        throw;
    }
}

CKXPFuncNode::~CKXPFuncNode()
{
    kSafeRelease(m_function);
    KXPDeferredReleaseScope scope;
    // The parameters are handed to the scope so that nested calls are not destroyed from
    // inside this destructor.
    const int32_t n = m_params->count();
    std::vector<CKXPCustomNode *> kept;
    kept.reserve(size_t(n));
    for (int32_t i = n - 1; i >= 0; --i) {
        if (CKXPCustomNode *node = m_params->itemObjs(i)) {
            // This reference keeps the node alive through clear() below and is the one handed to
            // kxpReleaseChildNode().
            node->AddRef();
            // A node may have been given another parent in the meantime; only a link to this node
            // is cut.
            if (node->parentObj() == this)
                node->setParentObj(nullptr);
            kept.push_back(node);
        }
    }
    m_params->clear();
    m_params->Release();
    m_params = nullptr;
    m_paramCount = 0;
    for (CKXPCustomNode *node : kept)
        kxpReleaseChildNode(node);
}

HRESULT CKXPFuncNode::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPFunctionNode) {
        AddRef();
        *out = static_cast<IKXPFunctionNode *>(this);
        return S_OK;
    }
    return CKXPCustomNode::_QueryInterface(iid, out);
}

void CKXPFuncNode::calc()
{
    KXPNodeDepthGuard guard;
    CKXPCustomData *result = kxpResultToCalc(this, m_function != nullptr);
    try {
        static_cast<IKXPFunction *>(m_function)
            ->execute(m_paramCount, static_cast<IKXPNodeList *>(m_params), static_cast<IKXPData *>(result));
    } catch (...) {
        // Marks the result before the exception leaves, so that a partly written value does not
        // pass for a finished one.
        result->setIsInvalid(true);
        throw;
    }
}

QString CKXPFuncNode::text()
{
    return m_function ? m_function->name() : QString();
}

QString CKXPFuncNode::textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument)
{
    KXPNodeDepthGuard guard;
    QString token = text();
    // The visitor meets the call's own token before those of its parameters, which follow from
    // left to right. With a bare name the parameters are not visited.
    if (visitor)
        visitor->onTransToken(nodeView(this), token, argument);
    const int32_t n = qMin(m_paramCount, m_params->count());
    if (m_bareName || n <= 0)
        return token;
    QString result = token;
    result += QLatin1Char('(');
    // A null parameter still takes its place between the commas: f with the parameters a and null
    // gives "f(a, )".
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0)
            result += QLatin1String(", ");
        if (CKXPCustomNode *param = m_params->itemObjs(i))
            result += param->textWithVisitor(visitor, argument);
    }
    result += QLatin1Char(')');
    return result;
}

IKXPFunction *CKXPFuncNode::function()
{
    return withRef<IKXPFunction>(m_function);
}

void CKXPFuncNode::setFunction(IKXPFunction *function)
{
    // An object that is not a CKXPCustomFunction casts to null and so leaves the node without a
    // function.
    setFunctionObj(dynamic_cast<CKXPCustomFunction *>(function));
}

void CKXPFuncNode::setFunctionObj(CKXPCustomFunction *function)
{
    if (function == m_function)
        return;
    shapeChanged();
    // The new function is referenced and stored before the old one is released, so the member does
    // not point at a released object while Release() runs.
    if (function)
        function->AddRef();
    CKXPCustomFunction *old = m_function;
    m_function = function;
    if (old)
        old->Release();
    if (function)
        kxpNewResultValue(this, function);
}

IKXPNodeList *CKXPFuncNode::params()
{
    // The caller may change the list: compiled programs that read it compile again.
    shapeChanged();
    return withRef<IKXPNodeList>(m_params);
}

void CKXPFuncNode::setParam(int32_t index, IKXPNode *node)
{
    setParamObj(index, CKXPCustomNode::fromInterface(node));
}

int32_t CKXPFuncNode::addParam(CKXPCustomNode *node)
{
    shapeChanged();
    const int32_t index = m_params->add(nodeView(node));
    ++m_paramCount;
    if (node)
        node->setParentObj(this);
    return index;
}

void CKXPFuncNode::setParamObj(int32_t index, CKXPCustomNode *node)
{
    // Both limits are needed, since the list may have been changed through params() without
    // m_paramCount following.
    if (index < 0 || index >= m_paramCount || index >= m_params->count())
        raiseIndexOutOfBound(index);
    CKXPCustomNode *old = m_params->itemObjs(index);
    if (old == node)
        return;
    shapeChanged();
    KXPDeferredReleaseScope scope;
    if (old) {
        old->AddRef();
        if (old->parentObj() == this)
            old->setParentObj(nullptr);
    }
    // Deleting and inserting at the same index leaves the other parameters in place and
    // m_paramCount unchanged.
    m_params->deleteAt(index);
    m_params->insert(index, nodeView(node));
    if (node)
        node->setParentObj(this);
    kxpReleaseChildNode(old);
}

void CKXPFuncNode::deleteParams(int32_t index, int32_t count)
{
    const int32_t n = qMin(m_paramCount, m_params->count());
    // The sum is taken in 64 bits because index 1 with count 2147483647 would overflow 32. An
    // index equal to the length is refused even when count is 0.
    if (index < 0 || index >= n || count < 0 || int64_t(index) + count > n)
        raiseIndexOutOfBound(index);
    shapeChanged();
    // The remaining parameters move to a new list: of four, index 1 and count 2 keep the first and
    // the last. A caller still holding the old list from params() is left with an emptied one that
    // no longer belongs to the node.
    auto *kept = new CKXPNodeList;
    kept->AddRef();
    for (int32_t i = 0; i < n; ++i) {
        if (i < index || i >= index + count)
            kept->add(nodeView(m_params->itemObjs(i)));
    }
    KXPDeferredReleaseScope scope;
    for (int32_t i = index; i < index + count; ++i) {
        CKXPCustomNode *gone = m_params->itemObjs(i);
        if (gone && gone->parentObj() == this)
            gone->setParentObj(nullptr);
        if (gone) {
            gone->AddRef();
            kxpReleaseChildNode(gone);
        }
    }
    m_params->clear();
    m_params->Release();
    m_params = kept;
    m_paramCount -= count;
}

CKXPCustomNode *CKXPFuncNode::cloneNode()
{
    KXPNodeDepthGuard guard;
    auto *clone = static_cast<CKXPFuncNode *>(CKXPCustomNode::cloneNode());
    // With this temporary reference, Release() in the handler can destroy a half-built copy
    // together with the parameters already attached to it.
    clone->AddRef();
    try {
        const int32_t n = qMin(m_paramCount, m_params->count());
        for (int32_t i = 0; i < n; ++i) {
            CKXPCustomNode *param = m_params->itemObjs(i);
            clone->addParam(param ? param->cloneNode() : nullptr);
        }
    } catch (...) {
        clone->Release();
        throw;
    }
    // addParam() counted only the parameters copied; the original's count is taken over even where
    // its list is shorter.
    clone->m_paramCount = m_paramCount;
    clone->m_bareName = m_bareName;
    clone->doRelease();
    return clone;
}

CKXPCustomNode *CKXPFuncNode::newInstance()
{
    // Shares the function but has no parameters; cloneNode() adds the copies.
    return new CKXPFuncNode(m_function);
}

// CKXPDynamicCustomFunction

CKXPDynamicCustomFunction::CKXPDynamicCustomFunction(const QString &name, const QString &catalog,
                                                     const QString &paramProposal,
                                                     const QVector<uint8_t> &paramTypes, uint8_t resultDataType,
                                                     bool repeatParams)
    : m_name(name), m_catalog(catalog), m_paramProposal(paramProposal), m_paramTypes(paramTypes),
      m_resultDataType(resultDataType), m_repeatParams(repeatParams)
{
    validateIdentifier(name, getKXPi18nStr("Function Name"));
}

// The weakest parameter decides the result. With repetition the list must be a whole number of
// rounds: two declared types accept 0, 2 or 4 parameters but not 3, and i % n starts the types
// again at the third.
int32_t CKXPDynamicCustomFunction::matchParamObj(int32_t count, IKXPNodeList *params)
{
    const int32_t n = m_paramTypes.size();
    if (count < 0)
        return dmtNone;
    if (!m_repeatParams) {
        if (count != n)
            return dmtNone;
    } else if (n == 0) {
        return count == 0 ? dmtExact : dmtNone;
    } else if (count % n != 0) {
        return dmtNone;
    }
    // Decided before the centre is asked for, so an unregistered function still matches an empty
    // list.
    if (count == 0)
        return dmtExact;
    // Unregistered functions have no centre to match with; nor can a short list be read.
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    if (!center || !params || params->count() < count)
        return dmtNone;
    int32_t result = dmtExact;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t wanted = m_paramTypes.at(i % n);
        // A parameter declared edtUnknown takes any argument and does not lower the result.
        if (wanted == edtUnknown)
            continue;
        IKXPNode *node = params->items(i);
        // A field bound live is matched as its declared type, as the built-ins match it.
        const uint8_t actual = kxpMatchType(node);
        // items() returned a reference, which is given back once the type has been read.
        if (node)
            node->Release();
        const int32_t m = center->matchDataType(actual, wanted);
        if (m == dmtNone)
            return dmtNone;
        if (m == dmtConvertible)
            result = dmtConvertible;
    }
    return result;
}

// CKXPNodeMapInfos

HRESULT CKXPNodeMapInfos::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPNodeMapInfos) {
        AddRef();
        *out = static_cast<IKXPNodeMapInfos *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKXPNodeMapInfos::setValue(IKXPNode *node, int32_t value)
{
    setValueObj(CKXPCustomNode::fromInterface(node), value);
}

int32_t CKXPNodeMapInfos::value(IKXPNode *node)
{
    // A node that was not entered reads as 0, the same as one stored with 0.
    return valueObj(CKXPCustomNode::fromInterface(node));
}

// Identifier rule

namespace {
// Puts value in place of the first "%s" at or after from; returns where the search goes on.
int fillNext(QString &text, int from, const QString &value)
{
    const int at = text.indexOf(QLatin1String("%s"), from);
    if (at < 0) {
        // Returning the full length leaves a following call nothing to find, so it takes this path
        // too.
        text = kvnFillPlaceholder(text, QStringLiteral("%s"), value);
        return text.size();
    }
    text.replace(at, 2, value);
    // Continues behind the inserted value. In "Error [%s], %s" the name "a%s" goes in at 7 and the
    // search resumes at 10, so the subject lands at 13 and not inside the name.
    return at + value.size();
}

QString identifierMessage(const char *key, const QString &name, const QString &subject)
{
    QString text = getKXPi18nStr(key);
    // The name goes in first; a "%s" inside the name must not take the subject.
    const int next = fillNext(text, 0, name);
    fillNext(text, next, subject);
    return text;
}

bool isIdentifierChar(QChar c)
{
    // Compares plain ASCII ranges, so accented letters and digits of other scripts are refused.
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}
} // namespace

QString identifierErrorText(const QString &name, const QString &subject)
{
    if (name.isEmpty())
        return subject + getKXPi18nStr("Cannot be null");
    if (name.size() > 255)
        return identifierMessage("Error [%s], the length of %s must less than 255", name, subject);
    for (const QChar c : name) {
        if (!isIdentifierChar(c))
            return identifierMessage("Error [%s], %s can only contain alpha / numeric / underscore", name, subject);
    }
    // The empty test above keeps at(0) in range. "9a" passes the character loop and is stopped
    // here, while "_9" is accepted.
    if (name.at(0).unicode() >= '0' && name.at(0).unicode() <= '9')
        return identifierMessage("Error [%s], %s can only start with alpha / underscore", name, subject);
    // Only the whole word is reserved, in any case: "TRUE" is refused, "True1" is not.
    if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return identifierMessage("Error [%s], %s conflict with reserved keywords", name, subject);
    return QString();
}

void validateIdentifier(const QString &name, const QString &subject)
{
    // Trimming happens here and not in identifierErrorText(), so a name of blanks is reported as
    // empty, whereas a direct call reports its characters.
    const QString error = identifierErrorText(name.trimmed(), subject);
    if (!error.isEmpty())
        kxpError(error, -1);
}
