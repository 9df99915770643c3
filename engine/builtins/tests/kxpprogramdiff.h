#pragma once
// The same expression evaluated by the tree and by its compiled program, side by side: typed
// variables whose states (value, null, invalid, no value) a scenario sets, the outcome of each
// evaluation (error, flags, type, value, the variables asked in order), for the differential
// test and its fuzz target.
#include "kinterfaceobject.h"
#include "ktbenums.h"
#include "kvnexception.h"
#include "kxpdata.h"
#include "kxpengine.h"
#include "kxpnodeinterfaces.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <limits>

namespace kxpdiff {

// The type of a variable is told by its first letter: i Integer, l Int64, u UInt64, f Float,
// d DateTime, s String, b Boolean.
inline uint8_t typeOfName(const QString &name)
{
    switch (name.isEmpty() ? QChar().unicode() : name.at(0).toLower().unicode()) {
    case 'i': return edtInteger;
    case 'l': return edtInt64;
    case 'u': return edtUInt64;
    case 'f': return edtFloat;
    case 'd': return edtDateTime;
    case 's': return edtString;
    case 'b': return edtBoolean;
    default: return 0;
    }
}

// The states a variable takes: a value from a table, null, invalid, or none assigned.
enum State { stValue = 0, stNull, stInvalid, stUnassigned, stStateCount };

constexpr int kValueCount = 6;

inline void setValue(IKXPVarNode *node, uint8_t type, int index)
{
    index = ((index % kValueCount) + kValueCount) % kValueCount;
    switch (type) {
    case edtInteger: {
        static const int64_t v[kValueCount] = {7, 0, -1, std::numeric_limits<int32_t>::min(), 3, int64_t(1) << 40};
        // The last one fills all 64 bits of an Integer value.
        node->setAsInt64(v[index]);
        break;
    }
    case edtInt64: {
        static const int64_t v[kValueCount] = {7, 0, -1, std::numeric_limits<int64_t>::min(), 3,
                                               std::numeric_limits<int64_t>::max()};
        node->setAsInt64(v[index]);
        break;
    }
    case edtUInt64: {
        static const uint64_t v[kValueCount] = {7, 0, 1, uint64_t(1) << 63, 3, ~uint64_t(0)};
        node->setAsUInt64(v[index]);
        break;
    }
    case edtFloat: {
        static const double v[kValueCount] = {2.5, 0.0, -1.0, 1e300, 1e-13, -0.0};
        node->setAsFloat(v[index]);
        break;
    }
    case edtDateTime: {
        static const double v[kValueCount] = {45000.5, 0.0, -1.0, 2.0, 45000.5 + 1e-9, 100000.0};
        node->setAsFloat(v[index]);
        break;
    }
    case edtString: {
        static const char *const v[kValueCount] = {"abc", "", "7", "2.5", " x ", "ABC"};
        node->setAsString(QString::fromLatin1(v[index]));
        break;
    }
    case edtBoolean: node->setAsBoolean(index % 2 == 0); break;
    default: break;
    }
}

// Answers types by name and values by the scenario; logs the variables asked.
class Host : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent, public IKXPQueryVarValueEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override { dataType = typeOfName(node->name()); }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        const QString name = node->name();
        log << name;
        // Each variable's state and value follow from the scenario and its name.
        const uint32_t h = uint32_t(qHash(name)) ^ scenario;
        const int state = stateOf.contains(name) ? stateOf.value(name)
                          : forcedState >= 0     ? forcedState
                          : int((h >> 3) % 7) < 4 ? stValue
                                                  : int((h >> 5) % stStateCount);
        switch (state) {
        case stValue: setValue(node, typeOfName(name), forcedState >= 0 ? valueShift : int(h % 97) + valueShift); break;
        case stNull: node->setIsNull(true); break;
        case stInvalid: node->setIsInvalid(true); break;
        default: break; // no value: the node raises
        }
    }
    uint32_t scenario = 0;
    int forcedState = -1;
    // States of single variables, before the others'.
    QHash<QString, int> stateOf;
    int valueShift = 0;
    QStringList log;
};

struct Outcome {
    bool parsed = false;
    QString error;
    int code = 0;
    bool isNull = false;
    bool isInvalid = false;
    uint8_t type = 0;
    QString value;
    QStringList asked;

    QString describe() const
    {
        return QStringLiteral("parsed=%1 error=[%2/%3] null=%4 invalid=%5 type=%6 value=[%7] asked=[%8]")
            .arg(parsed)
            .arg(error)
            .arg(code)
            .arg(isNull)
            .arg(isInvalid)
            .arg(type)
            .arg(value, asked.join(QLatin1Char(',')));
    }
    bool operator==(const Outcome &o) const
    {
        return parsed == o.parsed && error == o.error && code == o.code && isNull == o.isNull &&
               isInvalid == o.isInvalid && type == o.type && value == o.value && asked == o.asked;
    }
};

inline QString readValue(IKXPData *d)
{
    try {
        const QVariant v = d->asVariant();
        // Exact bits of floating values: the compiled form must compute the same double.
        if (v.type() == QVariant::Double)
            return QString::number(v.toDouble(), 'g', 17);
        return v.toString();
    } catch (const KVNException &e) {
        return QStringLiteral("raises ") + e.message();
    }
}

// One parser per evaluation mode over the same text and host.
class Pair {
public:
    Pair(CKXPEngine *engine, const QString &text, Host *host) : m_host(host)
    {
        m_tree = engine->createParserObj();
        m_tree->AddRef();
        m_compiled = engine->createParserObj();
        m_compiled->AddRef();
        m_tree->setEvaluationMode(CKXPParser::emTree);
        m_compiled->setEvaluationMode(CKXPParser::emCompiled);
        m_treeParse = parse(m_tree, text);
        m_compiledParse = parse(m_compiled, text);
    }
    ~Pair()
    {
        m_tree->Release();
        m_compiled->Release();
    }
    Pair(const Pair &) = delete;
    Pair &operator=(const Pair &) = delete;

    // Both parses' outcomes (equal when the text parses the same way in both).
    const Outcome &treeParse() const { return m_treeParse; }
    const Outcome &compiledParse() const { return m_compiledParse; }
    bool bound() const { return m_treeParse.parsed && m_compiledParse.parsed; }

    Outcome evaluateTree() { return evaluate(m_tree); }
    Outcome evaluateCompiled() { return evaluate(m_compiled); }
    CKXPParser *tree() const { return m_tree; }
    CKXPParser *compiled() const { return m_compiled; }

private:
    Outcome parse(CKXPParser *parser, const QString &text)
    {
        Outcome o;
        parser->setOnQueryVarValue(m_host);
        try {
            parser->setExpression(text, m_host, nullptr, nullptr, nullptr, nullptr);
            o.parsed = parser->rootObj() != nullptr;
        } catch (const KVNException &e) {
            o.error = e.message();
            o.code = e.code();
        }
        return o;
    }
    Outcome evaluate(CKXPParser *parser)
    {
        Outcome o;
        o.parsed = true;
        m_host->log.clear();
        try {
            parser->evaluate(nullptr, nullptr, nullptr);
        } catch (const KVNException &e) {
            o.error = e.message();
            o.code = e.code();
        }
        o.asked = m_host->log;
        if (CKXPCustomData *d = parser->resultObj()) {
            o.isNull = d->isNull();
            o.isInvalid = d->isInvalid();
            o.type = d->dataType();
            o.value = o.isInvalid ? QString() : readValue(d);
        }
        return o;
    }

    Host *m_host;
    CKXPParser *m_tree = nullptr;
    CKXPParser *m_compiled = nullptr;
    Outcome m_treeParse;
    Outcome m_compiledParse;
};

} // namespace kxpdiff
