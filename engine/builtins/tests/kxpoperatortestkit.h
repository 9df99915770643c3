/*
 * Tests build operand nodes, pass them to binary, unary or call, and get back a Result; eval
 * starts from expression text and goes through a parser instead. The first three share run, which
 * executes what the lookup found into a fresh data object, then records its flags and any
 * KVNException message. Nodes, lists, parsers and the result objects made by run each hold a
 * reference in m_keep until TearDown, so a Result's data must not be read after its test ends.
 */
#pragma once
// An engine with every built-in, typed constant operands, and lookup plus execution of
// operators and functions by name, for the operator and random-function tests.
#include "ktbenums.h"
#include "kvnexception.h"
#include "kxpdata.h"
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include "kxpfunction.h"
#include "kxpfunctioncenter.h"
#include "kxpnode.h"
#include "kxpparser.h"
#include <QByteArray>
#include <gtest/gtest.h>
#include <initializer_list>
#include <typeindex>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace kxpoptest {

// A constant that counts its evaluations; may stand invalid.
class CountingNode : public CKXPConstNode {
public:
    using CKXPConstNode::CKXPConstNode;
    // The base calculation is not called, so the value or flags a test set beforehand stay as they
    // are. If calls is still 0 after a run, the operand was skipped.
    void calc() override { ++calls; }
    int calls = 0;
};

// When a lookup finds nothing, found stays false, chosen stays void and data stays null. Check
// found first, because the getters below dereference data.
struct Result {
    bool found = false;
    std::type_index chosen = typeid(void);
    uint8_t type = 0;
    bool isNull = false;
    bool isInvalid = false;
    QString error;
    CKXPCustomData *data = nullptr; // kept alive by the fixture

    int64_t i64() const { return data->asInt64(); }
    int32_t i32() const { return data->asInteger(); }
    uint64_t u64() const { return data->asUInt64(); }
    double f() const { return data->asFloat(); }
    bool b() const { return data->asBoolean(); }
    QString s() const { return data->asString(); }
};

class OperatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine = new CKXPEngine;
        m_engine->AddRef();
    }
    void TearDown() override
    {
        // Kept objects are released before the engine whose data type center and parser factory
        // made them.
        for (KInterfaceObject *o : m_keep)
            o->Release();
        m_engine->Release();
    }

    void setAnsiNulls(bool on) { m_engine->setAnsiNulls(on); }

    CountingNode *node(uint8_t type)
    {
        CKXPCustomData *d = m_engine->dataTypeCenterObj()->createDataObj(type);
        auto *n = new CountingNode(d);
        keep(n);
        return n;
    }
    CountingNode *nullOf(uint8_t type) { return node(type); }
    CountingNode *invalidOf(uint8_t type)
    {
        CountingNode *n = node(type);
        n->dataObj()->setIsInvalid(true);
        return n;
    }
    CountingNode *I(int32_t v) { auto *n = node(edtInteger); n->dataObj()->setAsInteger(v); return n; }
    // An Integer value holding all 64 bits.
    CountingNode *IWide(int64_t v) { auto *n = node(edtInteger); n->dataObj()->setAsInt64(v); return n; }
    CountingNode *I64(int64_t v) { auto *n = node(edtInt64); n->dataObj()->setAsInt64(v); return n; }
    CountingNode *U64(uint64_t v) { auto *n = node(edtUInt64); n->dataObj()->setAsUInt64(v); return n; }
    CountingNode *F(double v) { auto *n = node(edtFloat); n->dataObj()->setAsFloat(v); return n; }
    // The double counts days, so D(1.5) lies a day and a half after D(0).
    CountingNode *D(double v) { auto *n = node(edtDateTime); n->dataObj()->setAsFloat(v); return n; }
    CountingNode *S(const char *v) { auto *n = node(edtString); n->dataObj()->setAsString(QString::fromUtf8(v)); return n; }
    CountingNode *B(bool v) { auto *n = node(edtBoolean); n->dataObj()->setAsBoolean(v); return n; }
    CountingNode *Blob(const QByteArray &v) { auto *n = node(edtBlob); n->dataObj()->setAsVariant(QVariant(v)); return n; }
    CountingNode *Null() { return node(edtNull); }

    // The operands are not calculated here, so their calls counts show only what the lookup and
    // the operator did.
    Result binary(const char *name, IKXPNode *l, IKXPNode *r)
    {
        IKXPBinaryOperator *op = center()->findBinaryOperator(QString::fromLatin1(name), l, r);
        return run(op, [&](IKXPData *res) { op->execute(l, r, res); });
    }
    Result unary(const char *name, bool postfix, IKXPNode *o)
    {
        IKXPUnaryOperator *op = center()->findUnaryOperator(QString::fromLatin1(name), postfix, o);
        return run(op, [&](IKXPData *res) { op->execute(o, res); });
    }
    Result call(const char *name, std::initializer_list<CKXPCustomNode *> params)
    {
        auto *list = new CKXPNodeList;
        keep(list);
        for (CKXPCustomNode *p : params)
            list->add(p);
        const int32_t count = int32_t(params.size());
        IKXPFunction *fn = center()->findFunction(QString::fromLatin1(name), count, list);
        return run(fn, [&](IKXPData *res) { fn->execute(count, list, res); });
    }

    // The expression parsed and evaluated by the engine's parser.
    Result eval(const char *text)
    {
        Result r;
        CKXPParser *p = m_engine->createParserObj();
        keep(p);
        try {
            p->setExpression(QString::fromUtf8(text), nullptr, nullptr, nullptr, nullptr, nullptr);
            // Reached only if setExpression did not raise: an error with found false came from
            // parsing, one with found true from evaluation.
            r.found = true;
            p->evaluate(nullptr, nullptr, nullptr);
        } catch (const KVNException &e) {
            r.error = e.message();
        }
        // Read after a caught error too, so that a test can check the flags it left. Only the
        // parser is kept, not this object; with no result object, data stays null.
        if (CKXPCustomData *d = p->resultObj())
            fill(r, d);
        return r;
    }

private:
    IKXPFunctionCenter *center() { return m_engine->functionCenterObj(); }
    void keep(KInterfaceObject *o)
    {
        o->AddRef();
        m_keep.push_back(o);
    }
    static void fill(Result &r, CKXPCustomData *d)
    {
        r.data = d;
        r.type = d->dataType();
        r.isNull = d->isNull();
        r.isInvalid = d->isInvalid();
    }
    template <class Op, class Exec> Result run(Op *op, Exec exec)
    {
        Result r;
        if (!op)
            return r;
        r.found = true;
        // Taken while the lookup's reference is still held. The base is polymorphic, so typeid
        // gives the concrete class, which tells a test which overload was picked.
        r.chosen = typeid(*dynamic_cast<CKXPFunctionBase *>(op));
        CKXPCustomData *d = m_engine->dataTypeCenterObj()->createDataObj(op->resultDataType());
        keep(d);
        try {
            exec(d);
        } catch (const KVNException &e) {
            r.error = e.message();
        }
        // Gives back the lookup's reference, after a normal run and after a caught KVNException
        // alike.
        op->Release();
        fill(r, d);
        return r;
    }

    CKXPEngine *m_engine = nullptr;
    std::vector<KInterfaceObject *> m_keep;
};

} // namespace kxpoptest
