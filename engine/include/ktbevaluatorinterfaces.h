#pragma once
// Expression evaluators: an expression kept up to date in the context of one record or table.
#include "com/kcombase.h"
#include <cstdint>

struct IKXPData;
struct IKTBExprEvaluator;

// {F09CDAF3-6805-BABD-59BB-9A9A85F55B1D}
constexpr GUID IID_IKTBExprEvaluator = {0xF09CDAF3, 0x6805, 0xBABD, {0x59, 0xBB, 0x9A, 0x9A, 0x85, 0xF5, 0x5B, 0x1D}};

// Implemented by the engine's users: told after each refresh of the evaluator's value.
struct IKTBEvaluatorRefreshValueEvent : IUnknown {
    virtual void onRefreshValue(IKTBExprEvaluator *evaluator) = 0;

protected:
    ~IKTBEvaluatorRefreshValueEvent() = default;
};

struct IKTBExprEvaluator : IUnknown {
    virtual void addRefreshValueEvent(IKTBEvaluatorRefreshValueEvent *handler, bool flag) = 0;
    virtual void removeRefreshValueEvent(IKTBEvaluatorRefreshValueEvent *handler) = 0;
    // The last result with one reference added, or null.
    virtual IKXPData *value() = 0;
    virtual int32_t dataType() = 0;

protected:
    ~IKTBExprEvaluator() = default;
};
