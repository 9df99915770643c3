#pragma once
// Registry of operators and functions: the centre, its function lists and the factories that
// fill it.
#include "kxpinterfaces.h"

class CKXPFunctionBase;
struct IKXPFunctionList;

// {BBE9F44A-2989-B437-506C-ECD43BD8E872}
constexpr GUID IID_IKXPFunctionCenter = {0xBBE9F44A, 0x2989, 0xB437, {0x50, 0x6C, 0xEC, 0xD4, 0x3B, 0xD8, 0xE8, 0x72}};
// {6E3F066B-B389-014C-7FB5-A8854F1294F0}
constexpr GUID IID_IKXPFunctionList = {0x6E3F066B, 0xB389, 0x014C, {0x7F, 0xB5, 0xA8, 0x85, 0x4F, 0x12, 0x94, 0xF0}};

// Kind masks for find: bit k stands for KXPFuncType k.
enum KXPFuncTypeMask : uint8_t {
    ftmLeftParamUnaryOperator = 1,
    ftmRightParamUnaryOperator = 2,
    ftmBinaryOperator = 4,
    ftmFunction = 8,
};

// Register accepts the engine's own objects and those of other libraries alike; it adds one
// reference and raises KXPException when refused: a null object, the same object twice, a
// function under an operator's name or the reverse. unregister takes the object registered
// (or the engine's view of it that a lookup gave) and does nothing for one not registered.
// The lookups answer the engine's views, which carry the object's name and answers.
struct IKXPFunctionCenter : IUnknown {
    virtual void Register(IKXPCustomFunction *function) = 0;
    virtual void unregister(IKXPCustomFunction *function) = 0;
    virtual bool exists(const QString &name) = 0;
    virtual IKXPCustomFunction *find(const QString &name, uint8_t kinds, uint8_t resultDataType) = 0;
    virtual IKXPCustomFunction *findByClassName(const QString &name, const QString &className) = 0;
    virtual IKXPUnaryOperator *findUnaryOperator(const QString &name, bool postfix, IKXPNode *operand) = 0;
    virtual IKXPBinaryOperator *findBinaryOperator(const QString &name, IKXPNode *left, IKXPNode *right) = 0;
    virtual IKXPFunction *findFunction(const QString &name, int32_t paramCount, IKXPNodeList *params) = 0;
    virtual IKXPFunctionList *functions() = 0;
    virtual bool ansiNulls() = 0;
    virtual void setAnsiNulls(bool value) = 0;

protected:
    ~IKXPFunctionCenter() = default;
};

// Does not own its functions. Indexes are the caller's to keep in range.
struct IKXPFunctionList : IUnknown {
    virtual int32_t add(IKXPFunction *function) = 0;
    virtual void clear() = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void exchange(int32_t index1, int32_t index2) = 0;
    virtual int32_t indexOf(IKXPFunction *function) = 0;
    virtual void insert(int32_t index, IKXPFunction *function) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void remove(IKXPFunction *function) = 0;
    virtual int32_t count() = 0;
    virtual IKXPFunction *items(int32_t index) = 0;

protected:
    ~IKXPFunctionList() = default;
};

// Creates one operator or function object per call, with reference count 0, or null.
struct IKXPFunctionBaseFactory {
    virtual ~IKXPFunctionBaseFactory() = default;
    virtual CKXPFunctionBase *createFunction() = 0;
};
