// The report value types registered with the process's expression engine: once, from the first
// of two threads too, leaving a type another party registered first to that party, and matched
// by the engine's data-type centre as the report factories say. The program runs alone: the
// registration holds for the whole process.
#include "krtregistration.h"
#include "ktb/ktbengine.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <thread>

namespace krtregistration_test {

class OtherValue : public kxpx::CKXPCustomData {
public:
    uint8_t dataType() override { return 124; }
    QString asString() override { return QStringLiteral("other"); }
    CKXPCustomData *createNewData() override { return new OtherValue; }
};

class OtherFactory : public kxpx::CKXPCustomDataFactory {
public:
    uint8_t doSupportDataType() override { return 124; }
    kxpx::CKXPCustomData *doCreateData() override { return new OtherValue; }
};

const uint8_t kReportCodes[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                112, 113, 114, 120, 121, 122, 123, 124, 125, 126, 127};

// Before the first use when the test runs alone; a later test finds the types registered.
TEST(ReportRegistration, EachTypeOnceAndAnEarlierFactoryKept)
{
    const KXPDataTypeCenter center = ktbEngine().defaultKXPEngine().dataTypeCenter();
    const bool first = krtDataFactoryRegistrar() == nullptr;
    auto *other = new OtherFactory;
    if (first)
        center.Register(other);

    const KXPEngine a = reportExprEngine();
    const KXPEngine b = reportExprEngine();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, ktbEngine().defaultKXPEngine());
    ASSERT_NE(krtDataFactoryRegistrar(), nullptr);
    for (uint8_t code : kReportCodes)
        EXPECT_TRUE(center.exists(code)) << int(code);
    const auto &codes = krtDataFactoryRegistrar()->registeredCodes();
    for (uint8_t code : kReportCodes)
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), code == 124 && first ? 0 : 1) << int(code);
    if (first) {
        EXPECT_EQ(center.createData(124).asString(), "other");
    }
    other->Release();
}

TEST(ReportRegistration, TheCentreMatchesAsTheReportFactoriesSay)
{
    const KXPDataTypeCenter center = reportExprEngine().dataTypeCenter();
    struct Case {
        int actual, wanted, want;
    } cases[] = {{100, 101, 2}, {101, 100, 0}, {110, 20, 0}, {110, 10, 2}, {114, 109, 2}, {107, 107, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(center.matchDataType(uint8_t(c.actual), uint8_t(c.wanted)), c.want) << c.actual << " as " << c.wanted;
    EXPECT_EQ(center.createData(105).asString(), "");
}

TEST(ReportRegistration, FirstUseFromTwoThreadsRegistersOnce)
{
    KXPEngine seen[2];
    std::thread one([&] { seen[0] = reportExprEngine(); });
    std::thread two([&] { seen[1] = reportExprEngine(); });
    one.join();
    two.join();
    EXPECT_EQ(seen[0], seen[1]);
    const auto &codes = krtDataFactoryRegistrar()->registeredCodes();
    for (uint8_t code : codes)
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 1) << int(code);
    EXPECT_GE(codes.size(), 22u);
}

// A program that registers, lets go of every engine handle of its own and exits: the registrar
// takes its codes back from a live centre at exit, and the exit status stays 0.
TEST(ReportRegistration, ExitAfterTheEngineIsFreed)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            {
                KXPEngine engine = reportExprEngine();
                KTBEngine model = ktbEngine();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace krtregistration_test
