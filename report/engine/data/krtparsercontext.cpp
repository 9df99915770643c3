#include "krtparsercontext.h"
#include "krtdatastore.h"
#include "krtsysmacros.h"

namespace {

// Takes the new reference before the old one goes, so setting the held object again is safe.
template <class T> void contextReplaceHeld(T *&slot, T *value)
{
    if (value)
        value->AddRef();
    T *old = slot;
    slot = value;
    if (old)
        old->Release();
}

template <class T> T *contextHandOut(T *object)
{
    if (object)
        object->AddRef();
    return object;
}

} // namespace

CKRTParserContext::~CKRTParserContext()
{
    contextReplaceHeld<IKRTDataStore>(m_dataStore, nullptr);
    contextReplaceHeld<IKRTParameters>(m_parameters, nullptr);
}

HRESULT CKRTParserContext::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTParserContext) {
        *out = static_cast<IKRTParserContext *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

IKRTDataStore *CKRTParserContext::dataStore() { return contextHandOut(m_dataStore); }
IKRTDesignMatrix *CKRTParserContext::designMatrix() { return contextHandOut(m_designMatrix); }
IKRTExtendMatrix *CKRTParserContext::extendMatrix() { return contextHandOut(m_extendMatrix); }
IKRTParameters *CKRTParserContext::parameters() { return contextHandOut(m_parameters); }

void CKRTParserContext::setDataStore(IKRTDataStore *store)
{
    contextReplaceHeld(m_dataStore, store);
    m_dataStoreKnown = false;
}
void CKRTParserContext::setParameters(IKRTParameters *parameters) { contextReplaceHeld(m_parameters, parameters); }
// Design cells are not counted: the reference taken and given back holds nothing.
void CKRTParserContext::setDesignCell(IKRTDesignCell *cell) { contextReplaceHeld(m_designCell, cell); }

CKRTDataStore *CKRTParserContext::dataStoreObj() const
{
    // Asked before every evaluation that reads records.
    if (!m_dataStoreKnown) {
        m_dataStoreObj = dynamic_cast<CKRTDataStore *>(m_dataStore);
        m_dataStoreKnown = true;
    }
    return m_dataStoreObj;
}

IKRTExtendRowObjects *CKRTParserContext::rowObjects() const
{
    // A cross cast walks the whole class graph; row macros ask once per evaluation.
    if (!m_rowObjectsKnown) {
        m_rowObjects = dynamic_cast<IKRTExtendRowObjects *>(m_extendMatrix);
        m_rowObjectsKnown = true;
    }
    return m_rowObjects;
}

void CKRTParserContext::assign(IKRTParserContext *other)
{
    auto *from = dynamic_cast<CKRTParserContext *>(other);
    if (!from || from == this)
        return;
    setDataStore(from->m_dataStore);
    setParameters(from->m_parameters);
    setDesignMatrix(from->m_designMatrix);
    setDesignCell(from->m_designCell);
    setExtendMatrix(from->m_extendMatrix);
    setCurrentCell(from->m_currentCell);
}
