#pragma once
// An engine with a parser whose variables are typed and valued from a table, counting how often
// each variable is read, for the conditional and null-tolerant function tests.
#include "kxpdata.h"
#include "kxpengine.h"
#include "kxpfunctioncenter.h"
#include "kxpfunctionnode.h"
#include "kxpnodes.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include "ktbenums.h"
#include <QHash>
#include <typeinfo>
#include <vector>

namespace kxpcondtest {

// A variable: its type and its value text, "#" and a day number, or "<null>" / "<invalid>".
struct Var {
    uint8_t type;
    QString value;
};

class Host : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent, public IKXPQueryVarValueEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }

    QHash<QString, Var> vars;
    QHash<QString, int> reads;

    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override
    {
        const auto it = vars.constFind(node->name());
        if (it != vars.constEnd())
            dataType = it->type;
    }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        const QString name = node->name();
        ++reads[name];
        const Var v = vars.value(name);
        if (v.value == QLatin1String("<invalid>"))
            node->setIsInvalid(true);
        else if (v.value == QLatin1String("<null>"))
            node->setIsNull(true);
        else if (v.value.startsWith(QLatin1Char('#')))
            node->setAsFloat(v.value.mid(1).toDouble());
        else
            node->setAsString(v.value);
    }
};

class Fixture {
public:
    Fixture()
    {
        engine = new CKXPEngine;
        engine->AddRef();
        parser = engine->createParserObj();
        parser->AddRef();
        parser->setOnQueryVarValue(&host);
    }
    ~Fixture()
    {
        parser->Release();
        engine->Release();
    }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    void var(const char *name, uint8_t type, const char *value)
    {
        host.vars.insert(QString::fromLatin1(name), Var{type, QString::fromUtf8(value)});
    }
    int reads(const char *name) const { return host.reads.value(QString::fromLatin1(name)); }

    void parse(const char *text) { parser->setExpression(QString::fromUtf8(text), &host, nullptr, nullptr, nullptr, nullptr); }
    // Parses and evaluates; the result value stays the parser's.
    CKXPCustomData *eval(const char *text)
    {
        host.reads.clear();
        parse(text);
        parser->evaluate(&host, nullptr, nullptr);
        return parser->resultObj();
    }
    // The function object the root call was bound to.
    CKXPCustomFunction *boundFunction(const char *text)
    {
        parse(text);
        CKXPCustomNode *root = parser->rootObj();
        if (!root || root->nodeType() != ntFunction)
            return nullptr;
        return static_cast<CKXPFuncNode *>(root)->functionObj();
    }
    // The text of the tree after simplification.
    QString optimized(const char *text, bool ansiNulls = false)
    {
        engine->setAnsiNulls(ansiNulls);
        parse(text);
        parser->optimize();
        return parser->expression(nullptr, 0);
    }
    // Dynamic types of the registered functions answering one of the names, in registration order.
    std::vector<const std::type_info *> registered(std::initializer_list<const char *> names)
    {
        std::vector<const std::type_info *> out;
        IKXPFunctionList *list = engine->functionCenterObj()->functions();
        for (int32_t i = 0; i < list->count(); ++i) {
            IKXPFunction *f = list->items(i);
            CKXPCustomFunction *obj = static_cast<CKXPCustomFunction *>(f);
            for (const char *n : names)
                if (f->name() == QLatin1String(n))
                    out.push_back(&typeid(*obj));
            f->Release();
        }
        list->Release();
        return out;
    }

    CKXPEngine *engine = nullptr;
    CKXPParser *parser = nullptr;
    Host host;
};

inline bool isTrue(CKXPCustomData *v) { return !v->isInvalid() && !v->isNull() && v->asBoolean(); }

} // namespace kxpcondtest
