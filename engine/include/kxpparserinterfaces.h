#pragma once
// Interfaces of the expression parser and of the host events it calls while it parses,
// binds, evaluates and walks a tree.
#include "kxpinterfaces.h"
#include "kxpfunctionnodeinterfaces.h"
#include "kxpnodeinterfaces.h"
#include "kxpoperatornodeinterfaces.h"

struct IKXPQueryVarDataTypeEvent;
struct IKXPQueryConstValueEvent;
struct IKXPQueryFunctionEvent;
struct IKXPQueryVarValueEvent;
struct IKXPNodeVisitor;

// {FD118DB3-5C5D-BADE-51D0-3963C525B89E}
constexpr GUID IID_IKXPParser = {0xFD118DB3, 0x5C5D, 0xBADE, {0x51, 0xD0, 0x39, 0x63, 0xC5, 0x25, 0xB8, 0x9E}};

// Orders of traverse.
enum KXPTraverseOrder : int32_t { toPreOrder = 0, toInOrder = 1, toPostOrder = 2 };

struct IKXPParser : IUnknown {
    virtual void registerIgnoreCodeDelimiter(char prefix, char suffix) = 0;
    virtual void unregisterIgnoreCodeDelimiter(char prefix) = 0;
    virtual void setNoteDelimiter(char prefix, char suffix) = 0;
    virtual void clearNoteDelimiter() = 0;
    virtual void setExpression(const QString &text, IKXPQueryVarDataTypeEvent *varDataTypeEvent,
                               IKXPQueryConstValueEvent *constValueEvent, void *context,
                               IKXPNodeMapInfos *nodeMapInfos, IKXPQueryFunctionEvent *functionEvent) = 0;
    virtual QString expression(IKXPTransTokenEvent *transTokenEvent, int32_t argument) = 0;
    virtual void evaluate(IKXPQueryVarDataTypeEvent *varDataTypeEvent, void *context,
                          IKXPNodeMapInfos *nodeMapInfos) = 0;
    virtual void traverse(int32_t order, IKXPNodeVisitor *visitor, int32_t userData) = 0;
    virtual void optimize() = 0;
    virtual IKXPEngine *engine() = 0;
    virtual IKXPNode *root() = 0;
    virtual void setRoot(IKXPNode *node) = 0;
    virtual IKXPData *result() = 0;
    virtual uint8_t resultDataType() = 0;
    virtual IKXPQueryVarValueEvent *onQueryVarValue() = 0;
    virtual void setOnQueryVarValue(IKXPQueryVarValueEvent *event) = 0;
    virtual void *queryVarValueContext() = 0;
    virtual void setQueryVarValueContext(void *context) = 0;

protected:
    ~IKXPParser() = default;
};

// The parser takes no reference on any event.

// Writes the variable's data-type code into dataType (preset to 0; 0 left means no type).
// {6CD8E574-8DB6-1ED1-2083-0870BD0A6787}
constexpr GUID IID_IKXPQueryVarDataTypeEvent = {0x6CD8E574, 0x8DB6, 0x1ED1, {0x20, 0x83, 0x08, 0x70, 0xBD, 0x0A, 0x67, 0x87}};
struct IKXPQueryVarDataTypeEvent : IUnknown {
    virtual void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *context) = 0;

protected:
    ~IKXPQueryVarDataTypeEvent() = default;
};

// May replace value (preset to the name); a text other than the name, ignoring case, is read as
// a constant in the name's place.
struct IKXPQueryConstValueEvent : IUnknown {
    virtual void onQueryConstValue(const QString &name, QString &value, void *context) = 0;

protected:
    ~IKXPQueryConstValueEvent() = default;
};

// May supply a function for a name the function centre does not know. The supplied pointer
// carries one reference, which the parser releases once the call node holds its own.
struct IKXPQueryFunctionEvent : IUnknown {
    virtual void onQueryFunction(const QString &name, void *context, IKXPCustomFunction *&function) = 0;

protected:
    ~IKXPQueryFunctionEvent() = default;
};

// Fills the variable's value while the tree is evaluated.
// {01B41BC1-8343-5DC3-EDB7-B4B2ADC0090E}
constexpr GUID IID_IKXPQueryVarValueEvent = {0x01B41BC1, 0x8343, 0x5DC3, {0xED, 0xB7, 0xB4, 0xB2, 0xAD, 0xC0, 0x09, 0x0E}};
struct IKXPQueryVarValueEvent : IUnknown {
    virtual void onQueryVarValue(IKXPVarNode *node, void *context) = 0;

protected:
    ~IKXPQueryVarValueEvent() = default;
};

// Called once per node by traverse.
struct IKXPNodeVisitor : IUnknown {
    virtual void visit(IKXPNode *node, int32_t userData) = 0;

protected:
    ~IKXPNodeVisitor() = default;
};

// {5B0E2D7C-91A4-4F3E-8C6B-2A7D13E4F059}
constexpr GUID IID_IKXPConstantFunction = {0x5B0E2D7C, 0x91A4, 0x4F3E, {0x8C, 0x6B, 0x2A, 0x7D, 0x13, 0xE4, 0xF0, 0x59}};

// Answered (through QueryInterface) by a function whose result depends on its arguments alone:
// only such calls are folded into constants by optimize. Calls of any other function (random
// numbers, the clock, model lookups) are kept so that each evaluation computes them afresh.
struct IKXPConstantFunction : IUnknown {
protected:
    ~IKXPConstantFunction() = default;
};
