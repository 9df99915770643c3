// The wrapper count table over the real engine: starting from krtEngine(), every operation that
// returns an interface is called on a real object of its holder's interface (each result becomes
// a holder in turn), twice; the second call must leave every count as the first left it.
#include "kinterfaceobject.h"
#include "krtengineloader.h"
#include "krtwrappercounts.h"
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace krtwrappercountsreal_test {

// The engine's count (AddRef answers a flag, not the count); -1 for an object counted otherwise.
int32_t refsOf(IUnknown *object)
{
    auto *counted = object ? dynamic_cast<KInterfaceObject *>(object) : nullptr;
    return counted ? counted->refCount() : -1;
}

// Operations that open windows (this program has no application object).
const QSet<QString> kWindowOperations = {QStringLiteral("createDesigner"), QStringLiteral("createPreview"),
                                         QStringLiteral("createExprEditor")};

// Integer arguments are indexes and positions, which the engine leaves to the caller to check.
bool takesPosition(const KRTCountCase &c)
{
    return QString::fromLatin1(c.params).split(QLatin1Char(',')).contains(QLatin1String("int"));
}

struct Call {
    IUnknown *result = nullptr; // with one reference of the test's own
    int32_t resultRefs = -1;    // once the returned wrapper is gone
    bool raised = false;
};

Call callOnce(const KRTCountCase &c, IUnknown *holder)
{
    Call out;
    try {
        c.real(holder, [&](IUnknown *r) {
            out.result = r;
            if (r)
                r->AddRef();
        });
    } catch (const KVNException &) {
        out.raised = true;
    }
    out.resultRefs = refsOf(out.result);
    return out;
}

TEST(KrtWrapperCounts, EveryInterfaceResultBalancesOverTheRealEngine)
{
    const std::vector<KRTCountCase> cases = krtCountCases();
    std::vector<std::pair<std::string, IUnknown *>> holders; // one reference each, released in reverse
    auto holderOf = [&](const char *name) -> IUnknown * {
        for (const auto &h : holders)
            if (h.first == name)
                return h.second;
        return nullptr;
    };
    {
        KRTEngine engine = krtEngine(QString());
        ASSERT_FALSE(engine.isNull());
        holders.emplace_back("IKRTEngine", static_cast<IKRTEngine *>(engine.Detach()));
    }
    std::vector<bool> ran(cases.size(), false);
    int runs = 0, compared = 0;
    for (bool more = true; more;) {
        more = false;
        for (size_t k = 0; k < cases.size(); ++k) {
            const KRTCountCase &c = cases[k];
            IUnknown *holder = holderOf(c.holder);
            if (ran[k] || !holder || c.interfaceArgs || takesPosition(c) || kWindowOperations.contains(QLatin1String(c.operation)))
                continue;
            ran[k] = true;
            ++runs;
            const std::string name = std::string(c.wrapper) + "::" + c.operation;
            const Call first = callOnce(c, holder);
            const int32_t holderRefs = refsOf(holder);
            const Call second = callOnce(c, holder);
            // A second add of one name may be refused; the counts must not move either way.
            EXPECT_EQ(refsOf(holder), holderRefs) << name;
            if (first.result && first.result == second.result && first.resultRefs >= 0) {
                // Both calls' wrappers are gone; the test holds two references of its own.
                EXPECT_EQ(second.resultRefs, first.resultRefs + 1) << name;
                ++compared;
            } else if (first.result && second.result && first.resultRefs >= 0) {
                // A new object each time: both arrive alike (a leaked reference shows under the
                // sanitizer's leak check).
                EXPECT_EQ(second.resultRefs, first.resultRefs) << name;
            }
            if (second.result)
                second.result->Release();
            if (first.result && !holderOf(c.result)) {
                holders.emplace_back(c.result, first.result);
                more = true;
            } else if (first.result) {
                first.result->Release();
            }
        }
    }
    // The walk reaches well beyond the engine's own operations.
    EXPECT_GE(runs, 60) << "compared " << compared;
    EXPECT_GE(compared, 8) << "runs " << runs;
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        it->second->Release();
}

} // namespace krtwrappercountsreal_test
