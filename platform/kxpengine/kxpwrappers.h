/*
 * Gives callers value-style access to the expression engine: a KXPParser turns text into a tree of
 * KXPNode, results come back as KXPData, and the centre classes reach the registered functions and
 * data types. The value classes keep their state in the engine object and not in the wrapper, so
 * methods that change that object can still be const. The event classes at the end work in the
 * other direction: a caller derives from one, overrides its query or token method, and hands the
 * object to a parser, which calls back while it parses, evaluates or writes out text.
 */
#pragma once
// Value classes over the expression engine's interfaces: each holds one counted interface
// pointer (a null handle stands for "none") and forwards every call to the operation of the same
// meaning. Callers include "kxpengine/kxpengine.h".
#include "kxpengine.h"
#include "kxphandle.h"
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "kxpparserinterfaces.h"
#include <QString>
#include <QVariant>

// Two kinds of null meet here: isNull() means there is no value object at all, while valueIsNull()
// asks an existing object whether it holds a null value. A freshly created value can be non-null
// by the first test and null by the second.
class KXP_EXPORT KXPData {
public:
    KXPData() = default;
    explicit KXPData(IKXPData *data) : m_data(data) {}
    // For a pointer whose reference the caller already owns and gives up here, such as one an
    // interface call handed out; the caller must not release it afterwards.
    static KXPData adopt(IKXPData *data);
    bool isNull() const { return !m_data; }
    // Lends the pointer without passing on a reference, so some holder must stay alive while it is
    // used. On a temporary wrapper that is only until the end of the full expression.
    IKXPData *intf() const { return m_data.get(); }
    uint8_t dataType() const;
    QString asString() const;
    double asFloat() const;
    int32_t asInteger() const;
    bool asBoolean() const;
    QVariant asVariant() const;
    bool valueIsNull() const;

private:
    KXPHandle<IKXPData> m_data;
};

class KXP_EXPORT KXPNode {
public:
    KXPNode() = default;
    explicit KXPNode(IKXPNode *node) : m_node(node) {}
    static KXPNode adopt(IKXPNode *node);
    bool isNull() const { return !m_node; }
    IKXPNode *intf() const { return m_node.get(); }

    void calc() const;
    KXPNodeType nodeType() const;
    // A null wrapper for the root node, so a walk upwards ends on isNull().
    KXPNode parent() const;
    KXPNode left() const;
    KXPNode right() const;
    KXPData data() const;
    QString text() const;
    QString text(IKXPTransTokenEvent *event, int32_t argument) const;
    int32_t tag() const;
    // The tag is stored in the engine's node: another wrapper obtained later for the same node
    // reads the same number.
    void setTag(int32_t tag) const;
    uint8_t dataType() const;
    QString asString() const;
    double asFloat() const;
    int32_t asInteger() const;
    bool asBoolean() const;
    QVariant asVariant() const;
    bool valueIsNull() const;
    // Of a variable node: its name as written; of a function node: the function's name and its
    // parameters; of a binary operator node: the operator's name. Empty or null otherwise.
    QString varName() const;
    QString functionName() const;
    int32_t paramCount() const;
    KXPNode param(int32_t index) const;
    QString operatorName() const;

private:
    KXPHandle<IKXPNode> m_node;
};

class KXP_EXPORT KXPNodeMapInfos {
public:
    KXPNodeMapInfos() = default;
    explicit KXPNodeMapInfos(IKXPNodeMapInfos *infos) : m_infos(infos) {}
    bool isNull() const { return !m_infos; }
    IKXPNodeMapInfos *intf() const { return m_infos.get(); }
    void setValue(const KXPNode &node, int32_t value) const;
    int32_t value(const KXPNode &node) const;
    void clear() const;

private:
    KXPHandle<IKXPNodeMapInfos> m_infos;
};

class KXP_EXPORT KXPFunctionCenter {
public:
    KXPFunctionCenter() = default;
    explicit KXPFunctionCenter(IKXPFunctionCenter *center) : m_center(center) {}
    static KXPFunctionCenter adopt(IKXPFunctionCenter *center);
    bool isNull() const { return !m_center; }
    IKXPFunctionCenter *intf() const { return m_center.get(); }
    // The creator's own reference is not used up: after unregister() the creator still has to
    // release the function.
    void Register(IKXPCustomFunction *function) const;
    void unregister(IKXPCustomFunction *function) const;
    bool exists(const QString &name) const;

private:
    KXPHandle<IKXPFunctionCenter> m_center;
};

class KXP_EXPORT KXPDataTypeCenter {
public:
    KXPDataTypeCenter() = default;
    explicit KXPDataTypeCenter(IKXPDataTypeCenter *center) : m_center(center) {}
    static KXPDataTypeCenter adopt(IKXPDataTypeCenter *center);
    bool isNull() const { return !m_center; }
    IKXPDataTypeCenter *intf() const { return m_center.get(); }
    bool exists(uint8_t code) const;
    // The centre keeps a reference of its own; the caller keeps its reference.
    void Register(IKXPDataFactory *factory) const;
    // Throws KXPException when the code is not registered, and also while values of that type are
    // still alive, so drop all KXPData of the type first.
    void unregister(uint8_t code) const;
    int32_t matchDataType(uint8_t actual, uint8_t wanted) const;
    KXPData createData(uint8_t code) const;

private:
    KXPHandle<IKXPDataTypeCenter> m_center;
};

class KXP_EXPORT KXPParser {
public:
    KXPParser() = default;
    explicit KXPParser(IKXPParser *parser) : m_parser(parser) {}
    static KXPParser adopt(IKXPParser *parser);
    bool isNull() const { return !m_parser; }
    IKXPParser *intf() const { return m_parser.get(); }

    // Text between the two characters stays part of the name around it: with '[' and ']', "x[a +
    // b]" is one variable and not a sum. Register the pair before setting the expression.
    void registerIgnoreCodeDelimiter(char opening, char closing) const;
    // Needed before evaluate() when the expression has variables, since this event supplies their
    // values.
    void setOnQueryVarValue(IKXPQueryVarValueEvent *event) const;
    // Parses at once and throws KXPException for text it refuses, such as a call of an
    // unregistered function or a variable left without a type. The tag is passed through unchanged
    // to the type query.
    void setExpression(const QString &text, IKXPQueryVarDataTypeEvent *varDataTypeEvent = nullptr,
                       IKXPQueryConstValueEvent *constValueEvent = nullptr, void *tag = nullptr,
                       const KXPNodeMapInfos &nodeMap = KXPNodeMapInfos(),
                       IKXPQueryFunctionEvent *functionEvent = nullptr) const;
    void evaluate(IKXPQueryVarDataTypeEvent *varDataTypeEvent = nullptr, void *tag = nullptr,
                  const KXPNodeMapInfos &nodeMap = KXPNodeMapInfos()) const;
    KXPData result() const;
    uint8_t resultDataType() const;
    KXPNode root() const;
    // Writes the parsed expression back as text; a token event may replace each token on the way,
    // for example to change its case.
    QString expression(IKXPTransTokenEvent *tokenEvent = nullptr, int32_t tag = 0) const;

private:
    KXPHandle<IKXPParser> m_parser;
};

// Event objects to hand to a parser: counted, created with one reference that the creator
// releases; a parser keeps its own.
namespace kxpx {

// Holds the count for the event classes below. The virtual destructor lets a delete through this
// base run the derived class's destructor too.
class KXP_EXPORT KXPEventBase {
public:
    virtual ~KXPEventBase();
    ULONG addRef();
    ULONG release();

private:
    int m_refs = 1;
};

// Still abstract: a subclass supplies onQueryVarValue(). The interface's AddRef() and Release()
// are forwarded to the base's count, because KXPEventBase itself does not implement the interface.
class KXP_EXPORT KXPQueryVarValueEvent : public KXPEventBase, public IKXPQueryVarValueEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
};

class KXP_EXPORT KXPQueryVarDataTypeEvent : public KXPEventBase, public IKXPQueryVarDataTypeEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
};

class KXP_EXPORT KXPTransTokenEvent : public KXPEventBase, public IKXPTransTokenEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
};

} // namespace kxpx
