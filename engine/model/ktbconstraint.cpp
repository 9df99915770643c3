/*
 * Tests one candidate value against a compiled condition by answering every variable query of the
 * parser with that same value. The evaluator is hung into the parser only for the length of one
 * evaluation, after which the former handler is put back.
 */
#include "ktbconstraint.h"
#include "kxpoperatornodeinterfaces.h"

namespace {
// {01B41BC1-8343-5DC3-EDB7-B4B2ADC0090E}
constexpr GUID kIIDQueryVarValueEvent = {0x01B41BC1, 0x8343, 0x5DC3, {0xED, 0xB7, 0xB4, 0xB2, 0xAD, 0xC0, 0x09, 0x0E}};
} // namespace

HRESULT CKTBSimpleConstraintEvaluator::_QueryInterface(REFIID iid, void **out)
{
    // No reference is added: the evaluator lives on the stack of checkSimpleConstraint, so
    // references could not keep it alive.
    if (iid == kIIDQueryVarValueEvent) {
        *out = static_cast<IKXPQueryVarValueEvent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKTBSimpleConstraintEvaluator::onQueryVarValue(IKXPVarNode *node, void *)
{
    if (!node)
        return;
    if (IKXPData *data = node->data()) {
        data->setAsVariant(value); // a null candidate reads as a null value
        data->setIsAssigned(true);
        data->Release();
    }
}

bool checkSimpleConstraint(IKXPParser *condition, const QVariant &value)
{
    // No condition means no restriction, so any value passes.
    if (!condition)
        return true;
    CKTBSimpleConstraintEvaluator evaluator;
    evaluator.value = value;
    IKXPQueryVarValueEvent *previous = condition->onQueryVarValue();
    condition->setOnQueryVarValue(&evaluator);
    bool ok = false;
    try {
        condition->evaluate(nullptr, nullptr, nullptr);
        IKXPData *result = condition->result();
        ok = result && !result->isInvalid() && !result->isNull() && result->asBoolean();
        if (result)
            result->Release();
    } catch (...) {
        // A condition that cannot be evaluated for the value rejects it.
        ok = false;
    }
    // Reached on success and failure alike, since the catch block swallows the exception;
    // otherwise the parser would keep a pointer to the evaluator after it is gone.
    condition->setOnQueryVarValue(previous);
    return ok;
}
