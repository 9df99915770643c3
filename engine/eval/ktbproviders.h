#pragma once
// Value providers: the objects that hand typed values to expressions and clients (runtime
// macros, evaluators, rules), and the binding of a provider whose value comes from a compiled
// expression to the objects that expression really reads.
#include "kinterfaceobject.h"
#include "ktbfieldinterfaces.h"
#include <QtGlobal>
#include <vector>

class CKTBTable;
class CKTBTableSchema;
class CKTBRecord;
class CKTBContext;
class CKTBParser;
class CKTBRefInfo;
class CKTBOptimalFuncNodes;
class CKTBProvider;
struct IKXPData;

// Provider kinds beyond those of the field interface.
enum : uint8_t { pkExprEvaluator = 6, pkViewFilterTrigger = 7, pkModifyRule = 8 };

class CKTBCustomProvider : public KInterfaceObject, public IKTBProvider {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // Owner links, no reference added.
    virtual CKTBTableSchema *tableSchemaObject() { return nullptr; }
    virtual CKTBTable *tableObject() = 0;

    // IKTBProvider
    uint8_t providerKind() override { return pkPlain; }
    QString caption() override;
    IKTBDatabase *database() override;
    IKTBTable *table() override;
    QString providerKey() override;
    QString name() override { return QString(); }
    int32_t dataType() override { return 0; }
    QString asString() override;
    double asFloat() override;
    int32_t asInteger() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;
    GUID asGUID() override;
    bool asBoolean() override;
    QVariant asVariant() override;
    bool isNull() override { return false; }
    bool isIllegal() override { return false; }
    QString expression() override;

    // The error of a read the provider's data type does not support.
    [[noreturn]] static void raiseDisabled();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

// The services of the macro layer that binding reaches: a macro behind a macro reference is
// found or created with one use counted, and that use given back. Null until the layer exists;
// without it no macro reference yields a macro.
struct KTBProviderMacroServices {
    IKTBProvider *(*acquireMacro)(CKTBProvider *owner, CKTBRefInfo *ref) = nullptr;
    void (*releaseMacro)(CKTBProvider *owner, CKTBRefInfo *ref) = nullptr;
};
void ktbSetProviderMacroServices(const KTBProviderMacroServices &services);

class CKTBProvider : public CKTBCustomProvider {
public:
    CKTBTableSchema *tableSchemaObject() override;
    CKTBTable *tableObject() override;
    virtual void refresh() = 0;
    virtual void normalizeExpression() {}
    virtual CKTBRecord *recordObject() { return nullptr; }
    virtual CKTBParser *parser() { return nullptr; }
    virtual void attachRefs();
    virtual void detachRefs(bool discardMacros);
    virtual bool refsAttached() = 0;
    virtual CKTBOptimalFuncNodes *optimalNodes() { return nullptr; }
    // The used-reference mask: 0, a bit set (up to 32 references) or an owned byte array.
    virtual quintptr *refMaskCell() { return nullptr; }
    virtual bool tracksDependencies() { return false; }
    virtual void prepare() {}
    virtual void cleanup() {}
    virtual void setConstantValue(IKXPData *value) { Q_UNUSED(value); }
    virtual void setRefsAttached(bool value) = 0;

    void bind();
    void unbind(bool discardMacros);
    CKTBContext *context();
    bool isRefUsed(int32_t index);
    void computeUsedMask();
    void attachRef(CKTBRefInfo *ref, bool watch);
    void detachRef(CKTBRefInfo *ref);
    IKTBProvider *acquireMacro(CKTBRefInfo *ref);
};

// Which references of parser the current data really reads, from a record or a table (one of
// the two). Empty when every reference counts as used.
std::vector<bool> ktbUsedRefList(CKTBRecord *record, CKTBTable *table, CKTBParser *parser,
                                 CKTBOptimalFuncNodes *nodes);
// Whether ref decides a branch of nodes: a deciding reference, or one read by the selector of
// a recorded CASE (a changed selector can choose another branch).
bool ktbIsDecidingRef(CKTBParser *parser, CKTBOptimalFuncNodes *nodes, CKTBRefInfo *ref);
