// Every wrapper operation that returns an interface, over the counting fakes: it reaches its own
// slot, hands out the object the slot returned, and leaves the counts as they were.
#include "krtwrappercounts.h"
#include <gtest/gtest.h>

namespace krtwrappercounts_test {

TEST(KrtWrapperCounts, EveryInterfaceResultBalancesOverTheFakes)
{
    const std::vector<KRTCountCase> cases = krtCountCases();
    ASSERT_GT(cases.size(), 100u);
    for (const KRTCountCase &c : cases) {
        const std::string name = std::string(c.wrapper) + "::" + c.operation;
        KRTFakeCounts n;
        c.fake(n);
        EXPECT_TRUE(n.same) << name;
        EXPECT_EQ(n.calls, QStringList{QString::fromLatin1(c.slot)}) << name;
        EXPECT_EQ(n.holder, 1u) << name;
        // A taken result arrives with the reference the wrapper keeps; an added one gets one.
        EXPECT_EQ(n.held, 2u) << name;
        // Cells are not counted: their wrappers give nothing back.
        EXPECT_EQ(n.result, c.counted ? 1u : 2u) << name;
    }
}

} // namespace krtwrappercounts_test
