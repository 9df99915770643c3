#pragma once
// The match test of a Case-like function, so that simplification decides constant matches
// exactly as evaluation would (letter case, float tolerance, null rules).
#include "kxpinterfaces.h"

// {C47121C3-4B2E-4082-9622-16F7EFC65760}
constexpr GUID IID_IKXPCaseMatch = {0xC47121C3, 0x4B2E, 0x4082, {0x96, 0x22, 0x16, 0xF7, 0xEF, 0xC6, 0x57, 0x60}};

struct IKXPCaseMatch : IUnknown {
    // Both nodes hold evaluated values.
    virtual bool isMatch(IKXPNode *selector, IKXPNode *match) = 0;

protected:
    ~IKXPCaseMatch() = default;
};
