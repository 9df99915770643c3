#pragma once
// Values, constant operand nodes and a call helper for the list function tests: objects are
// created directly and bound to one engine's data-type centre.
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include "kxpfunction.h"
#include "kxplistdata.h"
#include "kxpnode.h"
#include "kxpscalardata.h"
#include "ktbenums.h"
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kxplisttest {

inline CKXPEngine *engine()
{
    static CKXPEngine *e = [] {
        auto *created = new CKXPEngine;
        created->AddRef();
        return created;
    }();
    return e;
}

inline IKXPDataTypeCenter *centre() { return engine()->dataTypeCenterObj(); }

// A new value of the type code, count 0.
inline CKXPCustomData *newValue(uint8_t code)
{
    switch (code) {
    case edtNull: return new CKXPNullData;
    case edtInteger: return new CKXPIntegerData;
    case edtInt64: return new CKXPInt64Data;
    case edtUInt64: return new CKXPUInt64Data;
    case edtFloat: return new CKXPFloatData;
    case edtDateTime: return new CKXPDateTimeData;
    case edtString: return new CKXPStringData;
    case edtBoolean: return new CKXPBooleanData;
    case edtNullList: return new CKXPNullListData;
    case edtIntegerList: return new CKXPIntegerListData;
    case edtInt64List: return new CKXPInt64ListData;
    case edtUInt64List: return new CKXPUInt64ListData;
    case edtFloatList: return new CKXPFloatListData;
    case edtDateTimeList: return new CKXPDateTimeListData;
    case edtStringList: return new CKXPStringListData;
    case edtBooleanList: return new CKXPBooleanListData;
    default: return nullptr;
    }
}

// An operand: a value of one type code. A null QVariant item stands for a null item; a null
// scalar QVariant for a null value.
struct Arg {
    uint8_t code;
    std::vector<QVariant> items; // list items, or the one scalar
    bool invalid = false;
};

inline Arg list(uint8_t code, std::initializer_list<QVariant> items) { return Arg{code, items}; }
inline Arg scalar(uint8_t code, const QVariant &v) { return Arg{code, {v}}; }
inline Arg nullOf(uint8_t code) { return Arg{code, {}}; }
inline Arg invalidOf(uint8_t code) { return Arg{code, {}, true}; }

inline CKXPCustomData *makeValue(const Arg &a)
{
    CKXPCustomData *v = newValue(a.code);
    if (v->isList()) {
        auto *l = dynamic_cast<IKXPListData *>(v);
        for (const QVariant &item : a.items)
            l->add(item);
    } else if (!a.items.empty() && !a.items.front().isNull()) {
        const QVariant &x = a.items.front();
        switch (a.code) {
        case edtInteger: v->setAsInteger(x.toInt()); break;
        case edtInt64: v->setAsInt64(x.toLongLong()); break;
        case edtUInt64: v->setAsUInt64(x.toULongLong()); break;
        case edtFloat:
        case edtDateTime: v->setAsFloat(x.toDouble()); break;
        case edtString: v->setAsString(x.toString()); break;
        case edtBoolean: v->setAsBoolean(x.toBool()); break;
        default: break;
        }
    }
    if (a.invalid)
        v->setIsInvalid(true);
    return v;
}

// Items as "null" or stringValues, joined by ",".
inline QString itemsText(IKXPData *value)
{
    auto *l = dynamic_cast<IKXPListData *>(value);
    if (!l)
        return QStringLiteral("<no list>");
    QStringList out;
    for (int32_t i = 0; i < l->count(); ++i)
        out << (l->nullValues(i) ? QStringLiteral("null") : l->stringValues(i));
    return out.join(QLatin1Char(','));
}

// Owns one new built-in object, bound to the engine's data-type centre.
struct Fn {
    explicit Fn(CKXPFunctionBase *created) : obj(created)
    {
        obj->AddRef();
        obj->setDataTypeCenterObj(kxplisttest::centre());
    }
    ~Fn() { obj->Release(); }
    Fn(const Fn &) = delete;
    Fn &operator=(const Fn &) = delete;
    CKXPFunctionBase *obj = nullptr;
};

// Nodes and a result value for one call; kept alive so a call can be repeated.
class Call {
public:
    explicit Call(const std::vector<Arg> &args)
    {
        m_params = new CKXPNodeList;
        m_params->AddRef();
        for (const Arg &a : args) {
            auto *node = new CKXPConstNode(makeValue(a));
            m_params->add(node);
            m_nodes.push_back(node);
        }
    }
    ~Call()
    {
        if (m_result)
            m_result->Release();
        m_params->Release();
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    int32_t match(CKXPFunctionBase *f)
    {
        if (auto *fn = dynamic_cast<IKXPFunction *>(f))
            return fn->matchParam(m_params->count(), m_params);
        auto *op = dynamic_cast<IKXPBinaryOperator *>(f);
        return op->matchParam(m_nodes.at(0), m_nodes.at(1));
    }
    // Runs f into a result of its result type (the same value on every call).
    CKXPCustomData *run(CKXPFunctionBase *f)
    {
        if (!m_result) {
            m_result = newValue(f->resultDataType());
            m_result->AddRef();
        }
        if (auto *fn = dynamic_cast<IKXPFunction *>(f))
            fn->execute(m_params->count(), m_params, m_result);
        else
            dynamic_cast<IKXPBinaryOperator *>(f)->execute(m_nodes.at(0), m_nodes.at(1), m_result);
        return m_result;
    }
    IKXPNodeList *params() const { return m_params; }

private:
    CKXPNodeList *m_params = nullptr;
    std::vector<IKXPNode *> m_nodes;
    CKXPCustomData *m_result = nullptr;
};

// Turns the engine-wide ANSI-null switch on for one scope.
struct AnsiNullsOn {
    AnsiNullsOn() { centre()->setAnsiNulls(true); }
    ~AnsiNullsOn() { centre()->setAnsiNulls(false); }
};

template <class Factory> CKXPFunctionBase *make() { return Factory().createFunction(); }
typedef CKXPFunctionBase *(*Maker)();

} // namespace kxplisttest
