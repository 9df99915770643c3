/*
 * Gives pricing functions their shared behaviour: interface lookup, ownership of the data-type
 * centre, and the screening that precedes a function's own evaluation. The host must set the
 * centre before a call, because screening asks it for the ANSI-null flag and fails an assertion
 * without it. Functions that keep Execute only fill in DoExecute; those that override it do
 * without the screening.
 */
#include "framework/kxpcustomfunction.h"

#include <QCoreApplication>

TKXPFunctionBase::~TKXPFunctionBase()
{
    if (m_dataTypeCenter)
        m_dataTypeCenter->Release();
}

HRESULT TKXPFunctionBase::QueryOwnInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPCustomFunction) {
        AddRef();
        *out = static_cast<IKXPCustomFunction *>(this);
        return S_OK;
    }
    if (iid == IID_IKXPFunction) {
        AddRef();
        *out = static_cast<IKXPFunction *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

IKXPDataTypeCenter *TKXPFunctionBase::dataTypeCenter()
{
    if (!m_dataTypeCenter)
        VastoAssertionFailure("KXPCustomFunction", 142);
    // The caller receives a reference of its own and must release it.
    m_dataTypeCenter->AddRef();
    return m_dataTypeCenter;
}

void TKXPFunctionBase::setDataTypeCenter(IKXPDataTypeCenter *center)
{
    // The new reference is taken before the old one is dropped, so setting the same centre again
    // cannot free it in between.
    if (center)
        center->AddRef();
    IKXPDataTypeCenter *old = m_dataTypeCenter;
    m_dataTypeCenter = center;
    if (old)
        old->Release();
}

bool TKXPFunctionBase::IsAnsiNull()
{
    if (!m_dataTypeCenter)
        VastoAssertionFailure("KXPCustomFunction", 131);
    return m_dataTypeCenter->ansiNulls();
}

QString TKXPFunctionBase::GetCategory()
{
    // Without an installed translation the source text itself comes back.
    return QCoreApplication::translate("KCE4", "未分类");
}

void TKXPCustomFunction::DoExecute(int32_t, IKXPNodeList *, IKXPData *)
{
}

void TKXPCustomFunction::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // Arguments after the first invalid one are never calculated.
    for (int32_t i = 0; i < count; ++i) {
        TIntf<IKXPNode> node = ParamNode(params, i);
        node->calc();
        if (node->isInvalid()) {
            result->setIsInvalid(true);
            return;
        }
    }
    // This waits until every argument is calculated, so an invalid argument wins over an earlier
    // null one: (null, invalid) marks the result invalid, not null.
    if (IsAnsiNull()) {
        for (int32_t i = 0; i < count; ++i) {
            if (ParamNode(params, i)->isNull()) {
                result->setIsNull(true);
                return;
            }
        }
    }
    DoExecute(count, params, result);
}

TIntf<IKXPNode> ParamNode(IKXPNodeList *params, int32_t index)
{
    return TIntf<IKXPNode>::Adopt(params->items(index));
}

uint8_t ParamType(IKXPNodeList *params, int32_t index)
{
    return ParamNode(params, index)->dataType();
}

int32_t ParamKind(IKXPNodeList *params, int32_t index)
{
    return ParamNode(params, index)->nodeType();
}
