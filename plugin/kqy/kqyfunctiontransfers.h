#pragma once
// The translators of the query language's own functions (and of the operators Div and Mod) into
// Transact-SQL, one class per function, found by name in the process-wide class centre. A
// translator class is used through its class object (Class()), never through instances of its
// own: the centre holds class objects, as the translation holds no state in them.
#include <QString>

struct IKXPNode;
struct IKXPFunctionNode;
struct IKXPUnaryOperatorNode;
struct IKXPBinaryOperatorNode;
class TKQYTransferContext;
class TStrKeyHash;

class TKQYFunctionTransfer {
public:
    virtual ~TKQYFunctionTransfer();
    // Each gives empty text unless a translator replaces it.
    virtual void TransferFunction(IKXPFunctionNode *node, TKQYTransferContext *context, QString &text) const;
    virtual void TransferUnaryOperator(IKXPUnaryOperatorNode *node, TKQYTransferContext *context, QString &text) const;
    virtual void TransferBinaryOperator(IKXPBinaryOperatorNode *node, TKQYTransferContext *context, QString &text) const;
    // The class's name, as TKQYIIFTransfer.
    virtual const char *ClassName() const = 0;
};
using TKQYFunctionTransferClass = TKQYFunctionTransfer;

class TKQYFuncionClassCenter {
public:
    TKQYFuncionClassCenter();
    ~TKQYFuncionClassCenter();
    TKQYFuncionClassCenter(const TKQYFuncionClassCenter &) = delete;
    TKQYFuncionClassCenter &operator=(const TKQYFuncionClassCenter &) = delete;

    // The process's centre; started on first use when the unit has not started yet.
    static TKQYFuncionClassCenter *Instance();
    // A name already registered (ignoring case) raises the hash's duplicate-key error.
    void Register(const QString &name, const TKQYFunctionTransferClass *transferClass);
    // Null when no class is registered under the name.
    const TKQYFunctionTransferClass *FindClass(const QString &name) const;
    int Count() const;
    // The text of the class's operation for the node's shape; a shape the class does not
    // translate gives the empty text.
    static QString Dispatch(const TKQYFunctionTransferClass *transferClass, IKXPNode *node, TKQYTransferContext *context);

    // The unit's start (the centre with its 72 translators) and end.
    static void Startup();
    static void Finish();
    static bool Started();

private:
    TStrKeyHash *m_classes;
};

// The names registered by the unit's start, in order.
const char *const *KQYFunctionTransferNames(int &count);
