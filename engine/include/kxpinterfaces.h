#pragma once
// Public interfaces of the expression engine: values, lists, data factories, operators and
// functions, with the node, node-list and data-type-centre interfaces they compute through.
//
// Another library may implement IKXPFunction, IKXPUnaryOperator, IKXPBinaryOperator and
// IKXPDataFactory (and the IKXPData of its values) itself, against these headers alone
// (kxpdatatypes.h gives the type codes), and register its objects with an engine's centres:
// - The centre keeps one reference per registration and releases it on removal; an object
//   removed, or whose engine is gone, is released once no node uses it any more.
// - QueryInterface must answer IID_IUnknown and the object's own identifiers. The engine meets
//   such objects through views of its own: a node's function, a node's value. Those views pass
//   every identifier they do not know on to the object, so a library finds its own object
//   again by asking for an identifier of its own.
// - Calls come on the thread that parses or evaluates, never at the same time for one tree.
// - execute gets the engine's nodes, unevaluated: it calls calc on the arguments it needs and
//   screens invalid and null arguments itself (ansiNulls of the data-type centre). It writes
//   its result into the value given; that value is of the function's resultDataType, or the
//   library's own value object when that type is one of its factories'.
// - An engine error raised inside execute (from calc, or a KXPException of the library's own)
//   passes through unchanged; anything else thrown becomes the engine's evaluation error naming
//   the function.
// - Texts handed to the engine are copied; they may point into the library. Values handed to
//   the engine (assign, isEqual of its values) must be values the engine gave out.
#include "com/kcombase.h"
#include <QString>
#include <QVariant>
#include <cstdint>

struct IStream;
struct IKXPData;
struct IKXPListData;
struct IKXPDataFactory;
struct IKXPCustomFunction;
struct IKXPUnaryOperator;
struct IKXPBinaryOperator;
struct IKXPFunction;
struct IKXPNode;
struct IKXPNodeList;
struct IKXPDataTypeCenter;
struct IKXPTransTokenEvent;
struct IKXPParser;
struct IKXPEngine;

// {AA077ACD-CF57-B19A-4D59-AE5B0C704C29}
constexpr GUID IID_IKXPData = {0xAA077ACD, 0xCF57, 0xB19A, {0x4D, 0x59, 0xAE, 0x5B, 0x0C, 0x70, 0x4C, 0x29}};
// {AECCA1BE-2364-B5A1-7A3E-A1C6D09E9D05}
constexpr GUID IID_IKXPListData = {0xAECCA1BE, 0x2364, 0xB5A1, {0x7A, 0x3E, 0xA1, 0xC6, 0xD0, 0x9E, 0x9D, 0x05}};
// {B16727BE-475C-BBEA-42FF-7C9ED003CAEF}
constexpr GUID IID_IKXPDataFactory = {0xB16727BE, 0x475C, 0xBBEA, {0x42, 0xFF, 0x7C, 0x9E, 0xD0, 0x03, 0xCA, 0xEF}};
// {65E96D98-4668-BD98-5D92-E1426DBA0A44}
constexpr GUID IID_IKXPCustomFunction = {0x65E96D98, 0x4668, 0xBD98, {0x5D, 0x92, 0xE1, 0x42, 0x6D, 0xBA, 0x0A, 0x44}};
// {F8B4786A-D495-B9FE-7A92-4E5BA1D1FB22}
constexpr GUID IID_IKXPUnaryOperator = {0xF8B4786A, 0xD495, 0xB9FE, {0x7A, 0x92, 0x4E, 0x5B, 0xA1, 0xD1, 0xFB, 0x22}};
// {280150F6-9E34-B881-6135-DB2334DB81F9}
constexpr GUID IID_IKXPBinaryOperator = {0x280150F6, 0x9E34, 0xB881, {0x61, 0x35, 0xDB, 0x23, 0x34, 0xDB, 0x81, 0xF9}};
// {4A046D40-D10A-BCB7-6905-A6B02FDB5114}
constexpr GUID IID_IKXPFunction = {0x4A046D40, 0xD10A, 0xBCB7, {0x69, 0x05, 0xA6, 0xB0, 0x2F, 0xDB, 0x51, 0x14}};
// {376D1561-9730-B7FF-50A4-78CFACC6F2D4}
constexpr GUID IID_IKXPNode = {0x376D1561, 0x9730, 0xB7FF, {0x50, 0xA4, 0x78, 0xCF, 0xAC, 0xC6, 0xF2, 0xD4}};
// {D0CBEFB7-1EA9-3A93-A08B-C823328A13B4}
constexpr GUID IID_IKXPNodeList = {0xD0CBEFB7, 0x1EA9, 0x3A93, {0xA0, 0x8B, 0xC8, 0x23, 0x32, 0x8A, 0x13, 0xB4}};
// {BCBD63D3-CEDD-BA2B-5C48-850A65573D94}
constexpr GUID IID_IKXPDataTypeCenter = {0xBCBD63D3, 0xCEDD, 0xBA2B, {0x5C, 0x48, 0x85, 0x0A, 0x65, 0x57, 0x3D, 0x94}};

// Results of matching an actual data type against a wanted one.
enum KXPDataMatchType : int32_t { dmtNone = 0, dmtExact = 1, dmtConvertible = 2 };

// Kinds of operators and functions; a set of kinds is an 8-bit mask with bit k for kind k.
enum KXPFuncType : int32_t { ftLeftParamUnaryOperator = 0, ftRightParamUnaryOperator = 1, ftBinaryOperator = 2, ftFunction = 3 };

enum KXPNodeType : int32_t { ntConst = 0, ntVariable = 1, ntLeftUnaryOperator = 2, ntRightUnaryOperator = 3, ntBinaryOperator = 4, ntFunction = 5 };

struct IKXPData : IUnknown {
    virtual void assign(IKXPData *source) = 0;
    virtual void clearData() = 0;
    virtual bool isEqual(IKXPData *other, bool nullsNeverEqual) = 0;
    virtual uint8_t dataType() = 0;
    virtual QString asString() = 0;
    virtual void setAsString(const QString &value) = 0;
    virtual double asFloat() = 0;
    virtual void setAsFloat(double value) = 0;
    virtual int32_t asInteger() = 0;
    virtual void setAsInteger(int32_t value) = 0;
    virtual int64_t asInt64() = 0;
    virtual void setAsInt64(int64_t value) = 0;
    virtual uint64_t asUInt64() = 0;
    virtual void setAsUInt64(uint64_t value) = 0;
    virtual GUID asGUID() = 0;
    virtual void setAsGUID(const GUID &value) = 0;
    virtual bool asBoolean() = 0;
    virtual void setAsBoolean(bool value) = 0;
    virtual void *asPointer() = 0;
    virtual void setAsPointer(void *value) = 0;
    virtual IUnknown *asInterface() = 0;
    virtual void setAsInterface(IUnknown *value) = 0;
    virtual QVariant asVariant() = 0;
    virtual void setAsVariant(const QVariant &value) = 0;
    virtual bool isNull() = 0;
    virtual void setIsNull(bool value) = 0;
    virtual bool isInvalid() = 0;
    virtual void setIsInvalid(bool value) = 0;
    virtual bool isAssigned() = 0;
    virtual void setIsAssigned(bool value) = 0;
    virtual bool ansiNulls() = 0;
    virtual void setAnsiNulls(bool value) = 0;
    virtual bool isInterface() = 0;
    virtual bool isList() = 0;
    virtual void loadFromStream(IStream *stream) = 0;
    virtual void saveToStream(IStream *stream) = 0;

protected:
    ~IKXPData() = default;
};

struct IKXPListData : IUnknown {
    virtual void add(const QVariant &item) = 0;
    virtual void clear() = 0;
    virtual void sort(bool ascending) = 0;
    virtual void copyFrom(IKXPListData *source, int32_t start, int32_t count) = 0;
    virtual bool contains(const QVariant &item) = 0;
    virtual int32_t count() = 0;
    virtual bool nullValues(int32_t index) = 0;
    virtual bool invalidValues(int32_t index) = 0;
    virtual int32_t integerValues(int32_t index) = 0;
    virtual int64_t int64Values(int32_t index) = 0;
    virtual uint64_t uint64Values(int32_t index) = 0;
    virtual GUID guidValues(int32_t index) = 0;
    virtual double floatValues(int32_t index) = 0;
    virtual QString stringValues(int32_t index) = 0;
    virtual bool booleanValues(int32_t index) = 0;
    virtual void *pointerValues(int32_t index) = 0;
    virtual IUnknown *interfaceValues(int32_t index) = 0;
    virtual QVariant variantValues(int32_t index) = 0;
    virtual bool sorted() = 0;
    virtual void setSorted(bool value) = 0;

protected:
    ~IKXPListData() = default;
};

// supportDataType is asked once, at registration. createData gives a new value with one
// reference for the caller. matchType answers dmtExact, dmtConvertible or dmtNone for a target
// type code: whether one of its values may stand where that type is wanted, read through the
// getter of the wanted type (asFloat for edtFloat and so on).
struct IKXPDataFactory : IUnknown {
    virtual uint8_t supportDataType() = 0;
    virtual IKXPData *createData() = 0;
    virtual int32_t matchType(uint8_t targetType) = 0;

protected:
    ~IKXPDataFactory() = default;
};

// Register takes over the caller's reference on success (the caller keeps it when refused: a
// null factory, a code already taken). unregister of a library's factory is refused while
// values it made are alive.
struct IKXPDataTypeCenter : IUnknown {
    virtual void Register(IKXPDataFactory *factory) = 0;
    virtual void unregister(uint8_t code) = 0;
    virtual bool exists(uint8_t code) = 0;
    virtual IKXPData *createData(uint8_t code) = 0;
    virtual int32_t matchDataType(uint8_t actual, uint8_t wanted) = 0;
    virtual bool ansiNulls() = 0;
    virtual void setAnsiNulls(bool value) = 0;

protected:
    ~IKXPDataTypeCenter() = default;
};

struct IKXPNode : IUnknown {
    virtual void calc() = 0;
    virtual int32_t nodeType() = 0;
    virtual IKXPNode *parentNode() = 0;
    virtual IKXPNode *leftNode() = 0;
    virtual void setLeftNode(IKXPNode *node) = 0;
    virtual IKXPNode *rightNode() = 0;
    virtual void setRightNode(IKXPNode *node) = 0;
    virtual IKXPData *data() = 0;
    virtual QString textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument) = 0;
    virtual QString text() = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;
    virtual uint8_t dataType() = 0;
    virtual QString asString() = 0;
    virtual void setAsString(const QString &value) = 0;
    virtual double asFloat() = 0;
    virtual void setAsFloat(double value) = 0;
    virtual int32_t asInteger() = 0;
    virtual void setAsInteger(int32_t value) = 0;
    virtual int64_t asInt64() = 0;
    virtual void setAsInt64(int64_t value) = 0;
    virtual uint64_t asUInt64() = 0;
    virtual void setAsUInt64(uint64_t value) = 0;
    virtual GUID asGUID() = 0;
    virtual void setAsGUID(const GUID &value) = 0;
    virtual bool asBoolean() = 0;
    virtual void setAsBoolean(bool value) = 0;
    virtual void *asPointer() = 0;
    virtual void setAsPointer(void *value) = 0;
    virtual IUnknown *asInterface() = 0;
    virtual void setAsInterface(IUnknown *value) = 0;
    virtual QVariant asVariant() = 0;
    virtual void setAsVariant(const QVariant &value) = 0;
    virtual bool isNull() = 0;
    virtual void setIsNull(bool value) = 0;
    virtual bool isInvalid() = 0;
    virtual void setIsInvalid(bool value) = 0;

protected:
    ~IKXPNode() = default;
};

struct IKXPNodeList : IUnknown {
    virtual int32_t add(IKXPNode *node) = 0;
    virtual void clear() = 0;
    virtual void deleteAt(int32_t index) = 0;
    virtual void exchange(int32_t index1, int32_t index2) = 0;
    virtual int32_t indexOf(IKXPNode *node) = 0;
    virtual void insert(int32_t index, IKXPNode *node) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void remove(IKXPNode *node) = 0;
    virtual int32_t count() = 0;
    virtual IKXPNode *items(int32_t index) = 0;

protected:
    ~IKXPNodeList() = default;
};

// Common interface of every built-in or custom operator and function. funcType (KXPFuncType)
// decides which of the three extensions below the object must also answer; setDataTypeCenter
// is called with the engine's centre when the object is registered (keep a reference).
struct IKXPCustomFunction : IUnknown {
    virtual QString name() = 0;
    virtual QString aliasName() = 0;
    virtual QString catalog() = 0;
    virtual QString description() = 0;
    virtual int32_t funcType() = 0;
    virtual uint8_t priority() = 0;
    virtual uint8_t resultDataType() = 0;
    virtual bool isAbstract() = 0;
    virtual IKXPDataTypeCenter *dataTypeCenter() = 0;
    virtual void setDataTypeCenter(IKXPDataTypeCenter *center) = 0;

protected:
    ~IKXPCustomFunction() = default;
};

struct IKXPUnaryOperator : IKXPCustomFunction {
    virtual int32_t matchParam(IKXPNode *operand) = 0;
    virtual void execute(IKXPNode *operand, IKXPData *result) = 0;

protected:
    ~IKXPUnaryOperator() = default;
};

struct IKXPBinaryOperator : IKXPCustomFunction {
    virtual int32_t matchParam(IKXPNode *left, IKXPNode *right) = 0;
    virtual void execute(IKXPNode *left, IKXPNode *right, IKXPData *result) = 0;

protected:
    ~IKXPBinaryOperator() = default;
};

struct IKXPFunction : IKXPCustomFunction {
    virtual int32_t matchParam(int32_t count, IKXPNodeList *params) = 0;
    virtual void execute(int32_t count, IKXPNodeList *params, IKXPData *result) = 0;
    virtual QString paramProposal() = 0;

protected:
    ~IKXPFunction() = default;
};
