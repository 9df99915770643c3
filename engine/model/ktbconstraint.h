#pragma once
// Field constraints checked against a candidate value alone: every symbol of the compiled
// condition reads that one value.
#include "kinterfaceobject.h"
#include "kxpparserinterfaces.h"
#include <QVariant>

class CKTBSimpleConstraintEvaluator : public KNoRefInterfaceObject, public IKXPQueryVarValueEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    QVariant value;
    void onQueryVarValue(IKXPVarNode *node, void *context) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

// True when the compiled condition evaluates, for the candidate, to a Boolean true; a null or
// erroneous result counts as violated.
bool checkSimpleConstraint(IKXPParser *condition, const QVariant &value);
