#pragma once
// Bases for objects that answer a parser's variable queries themselves: derive, override the
// virtual, and hand the event to the parser. Each base owns its event object, which forwards to
// the virtual; the parser takes no reference, so the object must outlive the parser's use of it.
#include "kxpengine.h"

namespace kxpx {
class KXPQueryVarDataTypeForward;
class KXPQueryVarValueForward;
} // namespace kxpx

class KXP_EXPORT KXPQueryVarDataTypeImpl {
public:
    KXPQueryVarDataTypeImpl();
    KXPQueryVarDataTypeImpl(const KXPQueryVarDataTypeImpl &) = delete;
    KXPQueryVarDataTypeImpl &operator=(const KXPQueryVarDataTypeImpl &) = delete;
    virtual ~KXPQueryVarDataTypeImpl();

    // The variable node of an expression and its data-type code (preset to 0, no type).
    virtual void queryVarDataType(const KXPNode &node, uint8_t &dataType, void *tag);
    // The event to pass to KXPParser::setExpression or evaluate.
    IKXPQueryVarDataTypeEvent *varDataTypeEvent() const;

private:
    kxpx::KXPQueryVarDataTypeForward *m_event;
};

class KXP_EXPORT KXPQueryVarValueImpl {
public:
    KXPQueryVarValueImpl();
    KXPQueryVarValueImpl(const KXPQueryVarValueImpl &) = delete;
    KXPQueryVarValueImpl &operator=(const KXPQueryVarValueImpl &) = delete;
    virtual ~KXPQueryVarValueImpl();

    // Fills the variable's value while the tree is evaluated; nothing here.
    virtual void queryVarValue(const KXPNode &node, void *tag);
    // The event to pass to KXPParser::setOnQueryVarValue.
    IKXPQueryVarValueEvent *varValueEvent() const;

private:
    kxpx::KXPQueryVarValueForward *m_event;
};
