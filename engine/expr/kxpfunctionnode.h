#pragma once
// Function-call nodes, functions declared at run time from texts, the map from nodes to text
// positions, and the identifier rule for names.
#include "kxpfunction.h"
#include "kxpfunctionnodeinterfaces.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include <QHash>
#include <QString>
#include <QVector>

class CKXPFuncNode : public CKXPCustomNode, public IKXPFunctionNode {
public:
    // Takes one reference to function (may be null).
    explicit CKXPFuncNode(CKXPCustomFunction *function);
    ~CKXPFuncNode() override;
    K_FORWARD_NODE_INTERFACE

    // IKXPNode
    void calc() override;
    int32_t nodeType() override { return ntFunction; }
    QString text() override;
    QString textWithVisitor(IKXPTransTokenEvent *visitor, int32_t argument) override;

    // IKXPFunctionNode
    IKXPFunction *function() override;
    void setFunction(IKXPFunction *function) override;
    int32_t paramCount() override { return m_paramCount; }
    IKXPNodeList *params() override;
    void setParam(int32_t index, IKXPNode *node) override;
    bool bareName() override { return m_bareName; }
    void setBareName(bool value) override { m_bareName = value; }

    CKXPCustomNode *cloneNode() override;
    CKXPCustomNode *newInstance() override;

    CKXPCustomFunction *functionObj() const { return m_function; }
    // Gives the node a new result value unless function is the present one.
    void setFunctionObj(CKXPCustomFunction *function);
    // The parameter list without a reference added.
    CKXPNodeList *paramsObj() const { return m_params; }
    // Appends node as a parameter (one reference) and returns its index.
    int32_t addParam(CKXPCustomNode *node);
    void setParamObj(int32_t index, CKXPCustomNode *node);
    void deleteParams(int32_t index, int32_t count);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKXPCustomFunction *m_function = nullptr;
    int32_t m_paramCount = 0;
    CKXPNodeList *m_params;
    bool m_bareName = false;
};

// A function declared from texts; it takes part in overload resolution but computes nothing.
class CKXPDynamicCustomFunction : public CKXPCustomFunction {
public:
    // Raises when name (trimmed) is not a valid identifier; the name is stored as given.
    CKXPDynamicCustomFunction(const QString &name, const QString &catalog, const QString &paramProposal,
                              const QVector<uint8_t> &paramTypes, uint8_t resultDataType, bool repeatParams);

    QString name() override { return m_name; }
    QString aliasName() override { return QString(); }
    QString catalog() override { return m_catalog; }
    QString description() override { return QString(); }
    int32_t funcType() override { return ftFunction; }
    uint8_t priority() override { return 255; }
    uint8_t resultDataType() override { return m_resultDataType; }
    bool isAbstract() override { return true; }
    QString paramProposal() override { return m_paramProposal; }

    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;

    const QVector<uint8_t> &paramTypes() const { return m_paramTypes; }
    bool repeatParams() const { return m_repeatParams; }

private:
    QString m_name;
    QString m_catalog;
    QString m_paramProposal;
    QVector<uint8_t> m_paramTypes;
    uint8_t m_resultDataType;
    bool m_repeatParams;
};

// Remembers an integer (the parser: a text position) per node; nodes are keys by identity
// and are not kept alive.
class CKXPNodeMapInfos : public KInterfaceObject, public IKXPNodeMapInfos {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPNodeMapInfos
    void setValue(IKXPNode *node, int32_t value) override;
    void clear() override { m_map.clear(); }
    int32_t value(IKXPNode *node) override;

    void setValueObj(CKXPCustomNode *node, int32_t value) { m_map.insert(node, value); }
    int32_t valueObj(CKXPCustomNode *node) const { return m_map.value(node, 0); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QHash<CKXPCustomNode *, int32_t> m_map;
};

// Why name is not a valid identifier, or empty text when it is; subject names the thing named.
QString identifierErrorText(const QString &name, const QString &subject);
// Raises KXPException (code -1) with identifierErrorText of the trimmed name, if any.
void validateIdentifier(const QString &name, const QString &subject);
