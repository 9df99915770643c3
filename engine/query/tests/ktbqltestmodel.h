/*
 * Gives the query tests variable lookup and a way to compare raised errors as values. Variables
 * from findVariable() and declareVariable() come with a reference that the caller must release,
 * while lookup() adds none. error() runs a callback and turns a KVNException into message and
 * code.
 */
#pragma once
// A model that only keeps declared variables, enough for statement checks.
#include "kinterfaceobjectlist.h"
#include "ktbqlmodel.h"
#include "kvnexception.h"
#include "ktextfuncs.h"
#include <QString>
#include <functional>
#include <ostream>

// GoogleTest finds this through argument-dependent lookup, so it has to stand in the global
// namespace, next to QString itself.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace ktbqltest {

class TestVariable : public IKTBQLVariable {
public:
    TestVariable(const QString &n, quint8 t) : name(n), type(t) {}
    quint8 dataType() const override { return type; }
    const QString name;
    const quint8 type;
};

class TestModel : public IKTBQLModelSource {
public:
    TestModel() : m_variables(true) {}

    IKTBQLVariable *findVariable(const QString &name) override
    {
        IKTBQLVariable *v = lookup(name);
        if (v)
            v->AddRef();
        return v;
    }

    IKTBQLVariable *declareVariable(const QString &name, quint8 dataType) override
    {
        TestVariable *v = new TestVariable(name, dataType);
        m_variables.append(v);
        v->AddRef();
        return v;
    }

    // The latest declaration of the name, no reference added.
    TestVariable *lookup(const QString &name) const
    {
        // Searching from the end lets a later declaration hide an earlier one of the same name,
        // which stays in the list.
        for (int i = m_variables.count() - 1; i >= 0; --i)
            if (sameText(m_variables[i]->name, name))
                return m_variables[i];
        return nullptr;
    }

private:
    KInterfaceObjectList<TestVariable *> m_variables;
};

struct Raised {
    QString message; // empty when nothing was raised
    int code = 0;
};

inline Raised error(const std::function<void()> &f)
{
    try {
        // Exceptions of other types pass through to the test.
        f();
    } catch (const KVNException &e) {
        return {e.message(), e.code()};
    }
    return {};
}

} // namespace ktbqltest
