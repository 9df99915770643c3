#pragma once
// One engine per test; constant operand nodes of any type, list operands, and calls resolved
// through the engine's function centre exactly as the parser resolves them.
#include "kxpdata.h"
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include "kxpexception.h"
#include "kxpfunction.h"
#include "kxpfunctioncenter.h"
#include "kxpnode.h"
#include "ktbenums.h"
#include <QVariant>
#include <gtest/gtest.h>
#include <initializer_list>

namespace kxpq {

// Holds one reference.
template <class T> class Ref {
public:
    Ref() = default;
    explicit Ref(T *p) : m_p(p) {}
    ~Ref()
    {
        if (m_p)
            m_p->Release();
    }
    Ref(Ref &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *operator->() const { return m_p; }
    T *get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};

// An operand: its static type and its value (an empty variant for null; a list of variants for
// a list type, empty variants being null items).
struct Arg {
    uint8_t type;
    QVariant value;
    bool invalid = false;
};
inline Arg I(int32_t v) { return {edtInteger, QVariant(v)}; }
inline Arg I64(qint64 v) { return {edtInt64, QVariant(v)}; }
inline Arg U64(quint64 v) { return {edtUInt64, QVariant(v)}; }
inline Arg F(double v) { return {edtFloat, QVariant(v)}; }
inline Arg B(bool v) { return {edtBoolean, QVariant(v)}; }
inline Arg S(const QString &v) { return {edtString, QVariant(v)}; }
inline Arg D(double v) { return {edtDateTime, QVariant(v)}; }
inline Arg Null() { return {edtNull, QVariant()}; }
// A typed operand whose value is null.
inline Arg NullOf(uint8_t type) { return {type, QVariant()}; }
inline Arg List(uint8_t type, std::initializer_list<QVariant> items) { return {type, QVariant(QVariantList(items))}; }
// A typed operand whose value is invalid.
inline Arg Invalid(uint8_t type) { return {type, QVariant(), true}; }

class Fixture : public ::testing::Test {
protected:
    Fixture() : engine(new CKXPEngine) { engine->AddRef(); }
    ~Fixture() override { engine->Release(); }

    CKXPDataTypeCenter *types() const { return engine->dataTypeCenterObj(); }
    void setAnsiNulls(bool on) { engine->setAnsiNulls(on); }

    CKXPConstNode *node(const Arg &a)
    {
        CKXPCustomData *value = types()->createDataObj(a.type);
        value->AddRef();
        if (a.invalid) {
            value->setIsInvalid(true);
        } else if (value->isList()) {
            IKXPListData *list = nullptr;
            value->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list));
            list->clear();
            for (const QVariant &item : a.value.toList())
                list->add(item);
            list->Release();
        } else if (a.value.isValid()) {
            value->setAsVariant(a.value);
        } else {
            value->setIsNull(true);
        }
        auto *n = new CKXPConstNode(value);
        value->Release();
        return n;
    }

    Ref<CKXPNodeList> nodes(std::initializer_list<Arg> args)
    {
        auto *list = new CKXPNodeList;
        list->AddRef();
        for (const Arg &a : args)
            list->add(node(a));
        return Ref<CKXPNodeList>(list);
    }

    // The function the centre picks for name and operands, a second spelling resolved first as
    // the parser does; null when none fits.
    Ref<IKXPFunction> find(const char *name, CKXPNodeList *params)
    {
        CKXPFunctionCenter *centre = engine->functionCenterObj();
        QString spelling = QString::fromLatin1(name);
        if (IKXPCustomFunction *any = centre->find(spelling, ftmFunction, 0)) {
            spelling = any->name();
            any->Release();
        }
        return Ref<IKXPFunction>(centre->findFunction(spelling, params->count(), params));
    }

    // Resolves and executes; the result value carries the function's result type. Fails the
    // test when no function fits.
    Ref<CKXPCustomData> call(const char *name, std::initializer_list<Arg> args)
    {
        Ref<CKXPNodeList> params = nodes(args);
        Ref<IKXPFunction> fn = find(name, params.get());
        if (!fn) {
            ADD_FAILURE() << "no overload of " << name << " fits";
            return Ref<CKXPCustomData>();
        }
        CKXPCustomData *created = types()->createDataObj(fn->resultDataType());
        created->AddRef();
        // Held before executing, so a call that raises does not leak it.
        Ref<CKXPCustomData> result(created);
        fn->execute(params->count(), params.get(), created);
        return result;
    }

    // The message of the exception a call raises, or empty when it raises none.
    QString callError(const char *name, std::initializer_list<Arg> args)
    {
        try {
            call(name, args);
        } catch (const KXPException &e) {
            EXPECT_EQ(e.code(), -1);
            return e.message();
        }
        return QString();
    }

    CKXPEngine *engine;
};

} // namespace kxpq
