/*
 * Gives each test an engine, a parser and a host for its variables, after filling the process-wide
 * factory list with test operators and functions. Constructing a ParserFixture drives it all: the
 * one-time registration comes first, then the engine, then the parser, and the host is attached as
 * the source of variable values. Parsing goes through parse(), and printed() turns the parsed
 * expression back into text. Function objects come from factories, so the call counters behind
 * Counter and Now belong to one object and not to the process.
 */
#pragma once
// Engine, host events and a few functions shared by the parser and optimiser tests.
#include "kxpdata.h"
#include "kxpengine.h"
#include "kxpfunction.h"
#include "kxpfunctionnode.h"
#include "kxpnodes.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include "kxpregistration.h"
#include "kxptestoperators.h"
#include "ktbenums.h"
#include <QHash>
#include <mutex>

namespace kxptest {

// A function over any number of any operands; the kinds below give it a body.
class TestFunc : public CKXPCustomFunction {
public:
    enum Kind { IIF, Case, Counter, Now, Twice, NullOrEqual };
    TestFunc(Kind kind, const char *name, uint8_t result) : m_kind(kind), m_name(QString::fromLatin1(name)), m_result(result) {}
    QString name() override { return m_name; }
    uint8_t resultDataType() override { return m_result; }
    int32_t matchParamObj(int32_t count, IKXPNodeList *) override
    {
        // Only the operand count decides the match; operand types are not looked at. Counter and
        // Now accept an empty list alone, and IIF and Case need at least two operands.
        switch (m_kind) {
        case Counter:
        case Now:
            return count == 0 ? dmtExact : dmtNone;
        case Twice:
            return count == 1 ? dmtConvertible : dmtNone;
        case NullOrEqual:
            return count == 2 ? dmtConvertible : dmtNone;
        default:
            return count >= 2 ? dmtConvertible : dmtNone;
        }
    }
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override
    {
        // The cast is unchecked, so params must really be a CKXPNodeList; a different IKXPNodeList
        // implementation cannot be passed here. The nodes got through itemObjs are used without a
        // Release.
        auto *list = static_cast<CKXPNodeList *>(params);
        switch (m_kind) {
        case Counter:
            result->setAsInteger(++m_calls);
            break;
        case Now:
            // Successive runs of one object give 45001.0, then 45002.0, so a test can tell a fresh
            // evaluation from a reused result.
            result->setAsFloat(45000.0 + ++m_calls);
            break;
        case Twice:
            result->setAsInteger(2 * list->itemObjs(0)->asInteger());
            break;
        case NullOrEqual:
            // A null first operand gives true without reading the second one. A null second
            // operand gets no such treatment and is compared through asInteger.
            result->setAsBoolean(list->itemObjs(0)->isNull() || list->itemObjs(0)->asInteger() == list->itemObjs(1)->asInteger());
            break;
        case IIF:
            // Operands are read as condition and value pairs, and the first true condition wins.
            // With three operands the loop tests only i = 0, because i = 2 fails i + 1 < 3, and
            // operand 2 is left as the fallback.
            for (int i = 0; i + 1 < count; i += 2)
                if (list->itemObjs(i)->asBoolean()) {
                    result->setAsInteger(list->itemObjs(i + 1)->asInteger());
                    return;
                }
            result->setAsInteger(list->itemObjs(count - 1)->asInteger());
            break;
        case Case:
            break;
        }
    }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override
    {
        // Twice declares that its result depends on its argument alone.
        if (m_kind == Twice && iid == IID_IKXPConstantFunction) {
            // By the COM rule the pointer handed out carries a reference that the caller releases.
            AddRef();
            *out = static_cast<IKXPFunction *>(this);
            return S_OK;
        }
        return CKXPCustomFunction::_QueryInterface(iid, out);
    }

private:
    Kind m_kind;
    QString m_name;
    uint8_t m_result;
    int m_calls = 0;
};

class TestFuncFactory : public IKXPFunctionBaseFactory {
public:
    TestFuncFactory(TestFunc::Kind kind, const char *name, uint8_t result) : m_kind(kind), m_name(name), m_result(result) {}
    CKXPFunctionBase *createFunction() override { return new TestFunc(m_kind, m_name, m_result); }

private:
    TestFunc::Kind m_kind;
    // Only the pointer is kept, so the text must outlive the factory; the string literals passed
    // below do.
    const char *m_name;
    uint8_t m_result;
};

// Adds the operator kit and the test functions to the process-wide list, before any engine.
inline void registerParserTestKit()
{
    static std::once_flag once;
    // Every fixture comes through here, and without the flag each one would append the whole kit
    // again.
    std::call_once(once, [] {
        KXPFunctionFactoryList &list = functionFactories();
        // The operators take their places in index order ahead of the six functions.
        for (size_t i = 0; i < kTestOperatorCount; ++i)
            list.append(new TestOperatorFactory(i));
        list.append(new TestFuncFactory(TestFunc::IIF, "IIF", edtInteger));
        list.append(new TestFuncFactory(TestFunc::Case, "CASE", edtInteger));
        list.append(new TestFuncFactory(TestFunc::Counter, "Counter", edtInteger));
        list.append(new TestFuncFactory(TestFunc::Now, "Now", edtDateTime));
        list.append(new TestFuncFactory(TestFunc::Twice, "Twice", edtInteger));
        list.append(new TestFuncFactory(TestFunc::NullOrEqual, "NullOrEqual", edtBoolean));
    });
}

// Variables typed by their first letter (i integer, f float, b/x/y Boolean, s string) and
// valued from a table.
class TestHost : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent, public IKXPQueryVarValueEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }

    QHash<QString, double> values;
    QHash<QString, uint8_t> types;

    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override
    {
        // An entry in types wins over the first-letter rule. The letter is case-sensitive, a and c
        // also mean integer, and any other letter leaves dataType as the caller passed it. The
        // name must not be empty, since at(0) needs a character.
        const QString name = node->name();
        if (types.contains(name)) {
            dataType = types.value(name);
            return;
        }
        switch (name.at(0).toLatin1()) {
        case 'i': case 'a': case 'c': dataType = edtInteger; break;
        case 'f': dataType = edtFloat; break;
        case 'b': case 'x': case 'y': dataType = edtBoolean; break;
        case 's': dataType = edtString; break;
        default: break;
        }
    }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        const QString name = node->name();
        // A variable without an entry is left untouched. Otherwise the stored double is converted
        // to the node's type; for types other than Boolean and float it is cut to an integer, so
        // 2.9 becomes 2.
        if (!values.contains(name))
            return;
        if (node->dataType() == edtBoolean)
            node->setAsBoolean(values.value(name) != 0);
        else if (node->dataType() == edtFloat)
            node->setAsFloat(values.value(name));
        else
            node->setAsInteger(int32_t(values.value(name)));
    }
};

// One engine and one parser per test.
class ParserFixture {
public:
    ParserFixture()
    {
        registerParserTestKit();
        engine = new CKXPEngine;
        engine->AddRef();
        parser = engine->createParserObj();
        parser->AddRef();
        parser->setOnQueryVarValue(&host);
    }
    ~ParserFixture()
    {
        // The parser goes before the engine that created it. Both are released while host is still
        // alive, since members are destroyed after this body has run.
        parser->Release();
        engine->Release();
    }
    ParserFixture(const ParserFixture &) = delete;
    ParserFixture &operator=(const ParserFixture &) = delete;

    void parse(const QString &text, bool bind = false, IKXPNodeMapInfos *map = nullptr)
    {
        // Without bind the parser gets no host for variable types, but the value event set in the
        // constructor stays in force.
        parser->setExpression(text, bind ? &host : nullptr, nullptr, nullptr, map, nullptr);
    }
    QString printed() { return parser->expression(nullptr, 0); }

    CKXPEngine *engine = nullptr;
    CKXPParser *parser = nullptr;
    TestHost host;
};

} // namespace kxptest
