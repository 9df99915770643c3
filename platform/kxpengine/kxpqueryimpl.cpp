/*
 * Passes a parser's questions about variables on to the virtual methods of an owner object. Each
 * owner creates one forwarder event, the parser calls that event, and the event calls the owner
 * back with the node wrapped as a KXPNode. The link back is not counted and is cut when the owner
 * is destroyed.
 */
#include "kxpqueryimpl.h"
#include "kxpoperatornodeinterfaces.h"

namespace kxpx {

class KXPQueryVarDataTypeForward final : public KXPQueryVarDataTypeEvent {
public:
    explicit KXPQueryVarDataTypeForward(KXPQueryVarDataTypeImpl *owner) : m_owner(owner) {}
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *context) override
    {
        if (m_owner)
            m_owner->queryVarDataType(KXPNode(node), dataType, context);
    }
    // Set when the owner goes, in case a parser still holds the event.
    KXPQueryVarDataTypeImpl *m_owner;
};

class KXPQueryVarValueForward final : public KXPQueryVarValueEvent {
public:
    explicit KXPQueryVarValueForward(KXPQueryVarValueImpl *owner) : m_owner(owner) {}
    void onQueryVarValue(IKXPVarNode *node, void *context) override
    {
        if (m_owner)
            m_owner->queryVarValue(KXPNode(node), context);
    }
    KXPQueryVarValueImpl *m_owner;
};

} // namespace kxpx

KXPQueryVarDataTypeImpl::KXPQueryVarDataTypeImpl() : m_event(new kxpx::KXPQueryVarDataTypeForward(this)) {}

KXPQueryVarDataTypeImpl::~KXPQueryVarDataTypeImpl()
{
    // Cut before the release: if another holder keeps the event alive, later calls find null and
    // do nothing.
    m_event->m_owner = nullptr;
    m_event->Release();
}

// Leaves the type code as it came in.
void KXPQueryVarDataTypeImpl::queryVarDataType(const KXPNode &, uint8_t &, void *) {}

IKXPQueryVarDataTypeEvent *KXPQueryVarDataTypeImpl::varDataTypeEvent() const { return m_event; }

KXPQueryVarValueImpl::KXPQueryVarValueImpl() : m_event(new kxpx::KXPQueryVarValueForward(this)) {}

KXPQueryVarValueImpl::~KXPQueryVarValueImpl()
{
    m_event->m_owner = nullptr;
    m_event->Release();
}

void KXPQueryVarValueImpl::queryVarValue(const KXPNode &, void *) {}

IKXPQueryVarValueEvent *KXPQueryVarValueImpl::varValueEvent() const { return m_event; }
