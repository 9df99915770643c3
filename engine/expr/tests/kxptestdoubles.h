/*
 * Lets tests run values and operators without a real expression tree or engine. TestNode passes
 * every value access on to one data object, TestNodeList keeps counted references to nodes, and
 * TestCenter answers type questions from real data factories. Methods that such tests do not need
 * are stubs that return null, zero or an empty text, or do nothing. Objects start without an
 * owner, so a test wraps them in Ref, which holds one reference until the end of its scope.
 */
#pragma once
// Small stand-ins for the node and the data-type centre, enough to drive values and operators.
#include "kinterfaceobject.h"
#include "kxpdata.h"
#include "kxpdatafactory.h"
#include "kxpinterfaces.h"
#include <memory>
#include <vector>

// A node over one value; counts its evaluations.
class TestNode : public KInterfaceObject, public IKXPNode {
public:
    // The node shares the value with the test instead of copying it, so a change made through
    // either is seen by both. The value must not be null.
    explicit TestNode(CKXPCustomData *value) : m_value(value) { m_value->AddRef(); }
    ~TestNode() override { m_value->Release(); }
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int calcCount = 0;
    CKXPCustomData *value() const { return m_value; }

    // Computes nothing: the value is already there, and only the number of calls is recorded.
    void calc() override { ++calcCount; }
    int32_t nodeType() override { return ntConst; }
    IKXPNode *parentNode() override { return nullptr; }
    IKXPNode *leftNode() override { return nullptr; }
    void setLeftNode(IKXPNode *) override {}
    IKXPNode *rightNode() override { return nullptr; }
    void setRightNode(IKXPNode *) override {}
    // The caller gets a reference of its own and must release it, unlike with value(), which lends
    // the pointer.
    IKXPData *data() override { m_value->AddRef(); return m_value; }
    QString textWithVisitor(IKXPTransTokenEvent *, int32_t) override { return QString(); }
    QString text() override { return QString(); }
    int32_t tag() override { return 0; }
    void setTag(int32_t) override {}
    uint8_t dataType() override { return m_value->dataType(); }
    QString asString() override { return m_value->asString(); }
    void setAsString(const QString &v) override { m_value->setAsString(v); }
    double asFloat() override { return m_value->asFloat(); }
    void setAsFloat(double v) override { m_value->setAsFloat(v); }
    int32_t asInteger() override { return m_value->asInteger(); }
    void setAsInteger(int32_t v) override { m_value->setAsInteger(v); }
    int64_t asInt64() override { return m_value->asInt64(); }
    void setAsInt64(int64_t v) override { m_value->setAsInt64(v); }
    uint64_t asUInt64() override { return m_value->asUInt64(); }
    void setAsUInt64(uint64_t v) override { m_value->setAsUInt64(v); }
    GUID asGUID() override { return m_value->asGUID(); }
    void setAsGUID(const GUID &v) override { m_value->setAsGUID(v); }
    bool asBoolean() override { return m_value->asBoolean(); }
    void setAsBoolean(bool v) override { m_value->setAsBoolean(v); }
    void *asPointer() override { return m_value->asPointer(); }
    void setAsPointer(void *v) override { m_value->setAsPointer(v); }
    IUnknown *asInterface() override { return m_value->asInterface(); }
    void setAsInterface(IUnknown *v) override { m_value->setAsInterface(v); }
    QVariant asVariant() override { return m_value->asVariant(); }
    void setAsVariant(const QVariant &v) override { m_value->setAsVariant(v); }
    bool isNull() override { return m_value->isNull(); }
    void setIsNull(bool v) override { m_value->setIsNull(v); }
    bool isInvalid() override { return m_value->isInvalid(); }
    void setIsInvalid(bool v) override { m_value->setIsInvalid(v); }

private:
    CKXPCustomData *m_value;
};

class TestNodeList : public KInterfaceObject, public IKXPNodeList {
public:
    // The list owns one reference for each entry, and clearing gives them all back.
    ~TestNodeList() override { clear(); }
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t add(IKXPNode *node) override { node->AddRef(); m_nodes.push_back(node); return int32_t(m_nodes.size()) - 1; }
    // Removes from the end, so no erase has to shift later entries.
    void clear() override { while (!m_nodes.empty()) deleteAt(int32_t(m_nodes.size()) - 1); }
    // The index must lie between 0 and count() - 1; it is not checked here, nor in exchange and
    // items.
    void deleteAt(int32_t i) override { m_nodes[size_t(i)]->Release(); m_nodes.erase(m_nodes.begin() + i); }
    void exchange(int32_t a, int32_t b) override { std::swap(m_nodes[size_t(a)], m_nodes[size_t(b)]); }
    // Searching, inserting, moving and removing by node are stubs, so a test has to build its list
    // with add and shrink it with deleteAt or clear.
    int32_t indexOf(IKXPNode *) override { return -1; }
    void insert(int32_t, IKXPNode *) override {}
    void move(int32_t, int32_t) override {}
    void remove(IKXPNode *) override {}
    int32_t count() override { return int32_t(m_nodes.size()); }
    // Returns a counted reference, which the caller must release after use.
    IKXPNode *items(int32_t i) override { m_nodes[size_t(i)]->AddRef(); return m_nodes[size_t(i)]; }

private:
    std::vector<IKXPNode *> m_nodes;
};

// A centre over the scalar factories; matching asks the factory of the actual type.
class TestCenter : public KInterfaceObject, public IKXPDataTypeCenter {
public:
    TestCenter()
    {
        m_classes.emplace_back(new CKXPUnknownDataFactoryClass);
        m_classes.emplace_back(new CKXPNullDataFactoryClass);
        m_classes.emplace_back(new CKXPIntegerDataFactoryClass);
        m_classes.emplace_back(new CKXPFloatDataFactoryClass);
        m_classes.emplace_back(new CKXPStringDataFactoryClass);
        m_classes.emplace_back(new CKXPBooleanDataFactoryClass);
        m_classes.emplace_back(new CKXPDateTimeDataFactoryClass);
        m_classes.emplace_back(new CKXPInterfaceDataFactoryClass);
        m_classes.emplace_back(new CKXPInt64DataFactoryClass);
        m_classes.emplace_back(new CKXPBlobDataFactoryClass);
        m_classes.emplace_back(new CKXPGUIDDataFactoryClass);
        m_classes.emplace_back(new CKXPUInt64DataFactoryClass);
        // Each class makes one factory, which is filed under the type code of its class. The table
        // holds a plain pointer, so the reference taken here is what keeps the factory alive until
        // the destructor.
        for (auto &c : m_classes) {
            CKXPCustomDataFactory *f = c->createFactory();
            f->AddRef();
            m_factories[c->dataType()] = f;
        }
    }
    ~TestCenter() override
    {
        // The factories are released while m_classes still exists, since members are destroyed
        // after this body. Slots of codes without a factory are null and are skipped.
        for (auto *f : m_factories)
            if (f)
                f->Release();
    }
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    bool ansi = false;
    // Counts every matchDataType call, including those for unknown types, so a test can see
    // whether a match was looked up again.
    int matchCalls = 0;

    // The set of types is fixed by the constructor; registering and unregistering change nothing.
    void Register(IKXPDataFactory *) override {}
    void unregister(uint8_t) override {}
    bool exists(uint8_t code) override { return m_factories[code] != nullptr; }
    // Needs a code for which exists() is true, because the slot is used without a check.
    IKXPData *createData(uint8_t code) override { return m_factories[code]->createData(); }
    int32_t matchDataType(uint8_t actual, uint8_t wanted) override
    {
        ++matchCalls;
        // The factory of the actual type judges how well it fits the wanted one. An actual type
        // without a factory scores 0.
        return m_factories[actual] ? m_factories[actual]->matchType(wanted) : 0;
    }
    bool ansiNulls() override { return ansi; }
    void setAnsiNulls(bool value) override { ansi = value; }

private:
    std::vector<std::unique_ptr<IKXPDataFactoryClass>> m_classes;
    // Indexed directly by the type code; 256 slots cover every uint8_t value, so no range check is
    // needed.
    CKXPCustomDataFactory *m_factories[256] = {};
};

// Owns one reference to an interface object for the length of a test.
template <class T> struct Ref {
    T *p;
    // Adds a reference of its own. A new object with count 0 therefore dies with the Ref, while a
    // pointer that already carries a reference for the caller still needs its own Release.
    explicit Ref(T *object) : p(object) { p->AddRef(); }
    ~Ref() { p->Release(); }
    T *operator->() const { return p; }
    operator T *() const { return p; }
};
