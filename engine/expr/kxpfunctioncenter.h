#pragma once
// The registry of one engine's operators and functions, with name lookup and overload choice.
#include "kinterfaceobject.h"
#include "kxpbindings.h"
#include "kinterfaceobjectlist.h"
#include "kxpfunctioncenterinterfaces.h"
#include "kxpinterfaces.h"
#include <QHash>
#include <QString>
#include <QVector>

class CKXPFunctionBase;
class CKXPCustomFunction;

// Entries of the table of standard operators, in table order.
enum KXPStandardOperator : int32_t {
    sopAnd, sopOr, sopNot,
    sopEqualI, sopEqualF, sopEqualB, sopEqualS, sopEqualD, sopEqualN,
    sopNotEqualI, sopNotEqualF, sopNotEqualB, sopNotEqualS, sopNotEqualD, sopNotEqualN,
    sopGreaterThanI, sopGreaterThanF, sopGreaterThanD,
    sopLessThanI, sopLessThanF, sopLessThanD,
    sopGreaterEqualI, sopGreaterEqualF, sopGreaterEqualD,
    sopLessEqualI, sopLessEqualF, sopLessEqualD,
    sopIs,
    sopCount
};

// Entries point at operators the centre keeps registered; none is referenced by the table.
struct KXPStandardOperators {
    CKXPFunctionBase *items[sopCount] = {};
    CKXPFunctionBase *operator[](int index) const { return items[index]; }
};

class CKXPFunctionList : public KInterfaceObject, public IKXPFunctionList {
public:
    CKXPFunctionList() = default;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPFunctionList
    int32_t add(IKXPFunction *function) override;
    void clear() override;
    void Delete(int32_t index) override;
    void exchange(int32_t index1, int32_t index2) override;
    int32_t indexOf(IKXPFunction *function) override;
    void insert(int32_t index, IKXPFunction *function) override;
    void move(int32_t from, int32_t to) override;
    void remove(IKXPFunction *function) override;
    int32_t count() override { return m_items.count(); }
    IKXPFunction *items(int32_t index) override;

    void addObj(CKXPCustomFunction *function) { m_items.append(function); }
    CKXPCustomFunction *itemObjs(int32_t index) const { return m_items[index]; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    KVNVector<CKXPCustomFunction *> m_items;
};

class CKXPFunctionCenter : public KInterfaceObject, public IKXPFunctionCenter {
public:
    // Registers one fresh object of every factory of the process-wide list; a refused
    // registration propagates.
    explicit CKXPFunctionCenter(IKXPDataTypeCenter *dataTypeCenter);
    ~CKXPFunctionCenter() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPFunctionCenter
    void Register(IKXPCustomFunction *function) override;
    void unregister(IKXPCustomFunction *function) override;
    bool exists(const QString &name) override;
    IKXPCustomFunction *find(const QString &name, uint8_t kinds, uint8_t resultDataType) override;
    IKXPCustomFunction *findByClassName(const QString &name, const QString &className) override;
    IKXPUnaryOperator *findUnaryOperator(const QString &name, bool postfix, IKXPNode *operand) override;
    IKXPBinaryOperator *findBinaryOperator(const QString &name, IKXPNode *left, IKXPNode *right) override;
    IKXPFunction *findFunction(const QString &name, int32_t paramCount, IKXPNodeList *params) override;
    IKXPFunctionList *functions() override;
    bool ansiNulls() override { return m_ansiNulls; }
    void setAnsiNulls(bool value) override
    {
        m_ansiNulls = value;
        kxpBindingsChanged();
    }

    const KXPStandardOperators &standardOperators() const { return m_standardOperators; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // Entries of one key, earliest registered first.
    typedef QHash<QString, QVector<CKXPFunctionBase *>> FunctionHash;

    CKXPFunctionBase *findObj(const QString &name, uint8_t kinds, uint8_t resultDataType) const;
    CKXPFunctionBase *findByClassNameObj(const QString &name, const QString &className) const;
    void buildStandardOperators();

    IKXPDataTypeCenter *m_dataTypeCenter = nullptr;
    FunctionHash m_byName;
    FunctionHash m_byAlias;
    // Views of other libraries' objects by the objects' identity; no reference of its own.
    QHash<IUnknown *, CKXPFunctionBase *> m_foreign;
    bool m_ansiNulls = false;
    KXPStandardOperators m_standardOperators;
};
