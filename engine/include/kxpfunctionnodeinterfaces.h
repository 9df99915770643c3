#pragma once
// Interfaces of the function-call node and of the map from nodes to text positions.
#include "kxpinterfaces.h"

// {EDF1CF7C-433B-B425-543A-503E5F6094AF}
constexpr GUID IID_IKXPFunctionNode = {0xEDF1CF7C, 0x433B, 0xB425, {0x54, 0x3A, 0x50, 0x3E, 0x5F, 0x60, 0x94, 0xAF}};
// {8EDF9837-2E54-B6AE-54F5-F178C54B509D}
constexpr GUID IID_IKXPNodeMapInfos = {0x8EDF9837, 0x2E54, 0xB6AE, {0x54, 0xF5, 0xF1, 0x78, 0xC5, 0x4B, 0x50, 0x9D}};

struct IKXPFunctionNode : IKXPNode {
    virtual IKXPFunction *function() = 0;
    virtual void setFunction(IKXPFunction *function) = 0;
    virtual int32_t paramCount() = 0;
    virtual IKXPNodeList *params() = 0;
    virtual void setParam(int32_t index, IKXPNode *node) = 0;
    virtual bool bareName() = 0;
    virtual void setBareName(bool value) = 0;

protected:
    ~IKXPFunctionNode() = default;
};

struct IKXPNodeMapInfos : IUnknown {
    virtual void setValue(IKXPNode *node, int32_t value) = 0;
    virtual void clear() = 0;
    virtual int32_t value(IKXPNode *node) = 0;

protected:
    ~IKXPNodeMapInfos() = default;
};
