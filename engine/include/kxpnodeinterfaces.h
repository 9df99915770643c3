#pragma once
// Interfaces the expression nodes call back when a tree is written back as text.
#include "kxpinterfaces.h"

// Lets a host rewrite each token (operator, function or variable name, literal) of a tree as it
// is printed; the node passes itself, its token text and the caller's argument.
// {BFF0A190-7A48-C4B5-2A1C-6752CAB0C0BF}
constexpr GUID IID_IKXPTransTokenEvent = {0xBFF0A190, 0x7A48, 0xC4B5, {0x2A, 0x1C, 0x67, 0x52, 0xCA, 0xB0, 0xC0, 0xBF}};
struct IKXPTransTokenEvent : IUnknown {
    virtual void onTransToken(IKXPNode *node, QString &token, int32_t argument) = 0;

protected:
    ~IKXPTransTokenEvent() = default;
};
