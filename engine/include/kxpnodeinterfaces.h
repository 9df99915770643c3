#pragma once
// Interfaces the expression nodes call back when a tree is written back as text.
#include "kxpinterfaces.h"

// Lets a host rewrite each token (operator, function or variable name, literal) of a tree as it
// is printed; the node passes itself, its token text and the caller's argument.
struct IKXPTransTokenEvent : IUnknown {
    virtual void onTransToken(IKXPNode *node, QString &token, int32_t argument) = 0;

protected:
    ~IKXPTransTokenEvent() = default;
};
