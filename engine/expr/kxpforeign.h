#pragma once
// Engine-side views of operators, functions, data factories and values that another library
// implements through the public interfaces alone. The centres, the parser, the nodes and the
// compiled programs deal with engine objects only; each outside object gets one view that
// holds one reference to it, answers from it and runs it.
#include "kxpdata.h"
#include "kxpdatafactory.h"
#include "kxpexception.h"
#include "kxpfunction.h"
#include <cxxabi.h>
#include <exception>

// The engine object behind function: the object itself when it is the engine's own, else a
// new view of it (count 0). Raises when the object is null, has no name or does not answer
// the interface its funcType names.
CKXPFunctionBase *kxpFunctionObjOf(IKXPCustomFunction *function);

// A new view (count 0) of another library's factory for the code it reports, with a reference
// of its own on the factory.
CKXPCustomDataFactory *kxpForeignDataFactory(IKXPDataFactory *factory, uint8_t code);
// Whether factory is such a view and values it made are still alive.
bool kxpDataFactoryInUse(CKXPCustomDataFactory *factory);

// The identity of an object (its IUnknown), by which a registration is found again.
IUnknown *kxpIdentityOf(IUnknown *object);

// Raises the evaluation error for a call into another library that threw something other
// than an engine error. pattern has two "%s": the name, then the thrown text.
[[noreturn]] void kxpRaiseForeignFailure(const char *pattern, const QString &name, const char *what);

// Runs a call into another library: engine errors pass through, anything else thrown becomes
// the evaluation error naming the function (or the data type).
template <class F> auto kxpForeignCall(const char *pattern, const QString &name, F &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const KVNException &) {
        throw;
    } catch (abi::__forced_unwind &) {
        // A thread being cancelled must go on unwinding.
        throw;
    } catch (const std::exception &e) {
        kxpRaiseForeignFailure(pattern, name, e.what());
    } catch (...) {
        kxpRaiseForeignFailure(pattern, name, nullptr);
    }
}
