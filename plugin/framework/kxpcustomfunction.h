#pragma once
// The roots of every pricing function: the engine sees an IKXPFunction; the virtual operations
// below are the ones concrete functions fill in (names, result types, argument checks, their
// own evaluation), with the framework's default answers.
#include "kxpdatatypes.h"
#include "kxpinterfaces.h"
#include "vasto/vastoclasses.h"
#include "vasto/vastointf.h"

#include <QString>


// Holds the host's data-type centre (one reference) and answers the engine's questions from
// the virtual operations.
class TKXPFunctionBase : public TVastoRefCntIntfObject, public IKXPFunction {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }

    // The engine's function interface.
    QString name() override { return GetName(); }
    QString aliasName() override { return QString(); }
    QString catalog() override { return GetCategory(); }
    QString description() override { return GetDescription(); }
    int32_t funcType() override { return GetKind(); }
    uint8_t priority() override { return 255; }
    uint8_t resultDataType() override { return GetResultType(); }
    bool isAbstract() override { return false; }
    // An assertion failure (line 142) while no centre is set.
    IKXPDataTypeCenter *dataTypeCenter() override;
    void setDataTypeCenter(IKXPDataTypeCenter *center) override;

    // The framework's operations, in their order.
    // The centre's ANSI-null flag; an assertion failure (line 131) while no centre is set.
    virtual bool IsAnsiNull();
    virtual bool IsDynamic() { return false; }
    virtual QString GetCategory();
    virtual QString GetDescription() { return QString(); }
    virtual uint8_t GetKind() = 0;
    virtual QString GetName() = 0;
    virtual uint8_t GetMaxParamCount() = 0;
    virtual uint8_t GetResultType() = 0;

protected:
    TKXPFunctionBase() = default;
    ~TKXPFunctionBase() override;
    HRESULT QueryOwnInterface(REFIID iid, void **out) override;

private:
    IKXPDataTypeCenter *m_dataTypeCenter = nullptr;
};

// The argument screening every function runs first: invalid arguments, then null ones under
// ANSI nulls, mark the result; otherwise DoExecute.
class TKXPCustomFunction : public TKXPFunctionBase {
public:
    int32_t matchParam(int32_t count, IKXPNodeList *params) override { return CheckParams(count, params); }
    void execute(int32_t count, IKXPNodeList *params, IKXPData *result) override { Execute(count, params, result); }
    QString paramProposal() override { return GetParamText(); }

    uint8_t GetKind() override { return ftFunction; }
    uint8_t GetMaxParamCount() override { return 255; }
    virtual QString GetParamText() { return QString(); }
    virtual void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result);
    // 0 rejects the arguments, 1 accepts them, 2 accepts them after a conversion.
    virtual uint8_t CheckParams(int32_t count, IKXPNodeList *params) = 0;
    virtual void Execute(int32_t count, IKXPNodeList *params, IKXPData *result);
};

// One argument node of a call, with its reference.
TIntf<IKXPNode> ParamNode(IKXPNodeList *params, int32_t index);
// The argument's data-type code and node kind, as CheckParams reads them.
uint8_t ParamType(IKXPNodeList *params, int32_t index);
int32_t ParamKind(IKXPNodeList *params, int32_t index);
