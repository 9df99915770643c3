/*
 * Checks the random number functions twice: called directly, and called by name through the
 * operator test kit. Where exact numbers are expected, a test installs a seed source that gives 1
 * and then draws on a new thread, since a thread that has already drawn keeps its sequence. The
 * expected values then follow from kSeedOneSequence in draw order, so moving, adding or removing a
 * drawing call changes the expectations after it. The other tests cover ranges, overload choice
 * and null handling, which do not depend on the seed.
 */
#include "kxprandomfuncs.h"
#include "kxpoperatortestkit.h"
#include <limits>
#include <set>
#include <thread>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxprandomfuncs_test {

using namespace kxpoptest;

namespace {
uint32_t seedOne() { return 1; }

// The 15-bit sequence of seed 1.
const int32_t kSeedOneSequence[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};

// Runs f on a thread of its own, whose generator is still unseeded.
template <class F> void onFreshThread(F f)
{
    // Joining here lets f capture the caller's locals by reference, and its expectations are done
    // before the test goes on.
    std::thread t(f);
    t.join();
}

class RandomFuncsTest : public OperatorTest {
protected:
    void TearDown() override
    {
        // The seed source is set outside the fixture object, so it would stay in force for later
        // tests if it were not reset here.
        kxpSetRandomSeedSource(nullptr);
        OperatorTest::TearDown();
    }
};
} // namespace

TEST_F(RandomFuncsTest, GeneratorIsSeededOncePerThread)
{
    kxpSetRandomSeedSource(seedOne);
    std::vector<int32_t> a, b;
    // The returned lambda writes straight into the vector passed in, so that vector has to outlive
    // the thread.
    auto draw = [](std::vector<int32_t> &out) {
        return [&out] {
            for (size_t i = 0; i < std::size(kSeedOneSequence); ++i)
                out.push_back(kxpRandom15());
        };
    };
    // Two threads at once, while this thread draws too: each keeps its own sequence.
    std::thread t1(draw(a)), t2(draw(b));
    // These numbers are not compared, because this thread may have been seeded by an earlier test.
    for (int i = 0; i < 1000; ++i)
        kxpRandom15();
    // Both joins come before the comparisons; reading a or b earlier would race with the threads
    // that fill them.
    t1.join();
    t2.join();
    const std::vector<int32_t> expected(std::begin(kSeedOneSequence), std::end(kSeedOneSequence));
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
}

TEST_F(RandomFuncsTest, FreeFunctions)
{
    kxpSetRandomSeedSource(seedOne);
    onFreshThread([] {
        // Bounds that do not draw leave the sequence where it was.
        EXPECT_EQ(kxpRandomInt(0), 0);
        EXPECT_EQ(kxpRandomInt(-5), 0);
        EXPECT_EQ(kxpRandomRange(5, 5), 5);
        // The width of this range is 2^32 - 1, which is -1 in 32 bits, so the lower bound is
        // expected and nothing is drawn.
        EXPECT_EQ(kxpRandomRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
                  std::numeric_limits<int32_t>::min());
        EXPECT_EQ(kxpRandomInt(10), 41 % 10);
        // Reversed bounds are swapped and the upper one is left out: 18467 % 9 is 8, which gives
        // 9.
        EXPECT_EQ(kxpRandomRange(10, 1), 1 + 18467 % 9);
        EXPECT_DOUBLE_EQ(kxpRandomFloat(), 6334 / 32767.0);
        // A draw has 15 bits, so under a bound above 32767 it comes back whole.
        EXPECT_EQ(kxpRandomInt(100000), 26500);
        EXPECT_EQ(kxpRandomInt(1), 0);
    });
}

TEST_F(RandomFuncsTest, ValuesStayInRangeAndVary)
{
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = call("Random", {I(10)}).i32();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        seen.insert(v);
        const int32_t w = call("RandomRange", {I(1), I(10)}).i32();
        ASSERT_GE(w, 1);
        ASSERT_LE(w, 9);
        const int32_t x = call("RandomRange", {I(10), I(1)}).i32();
        ASSERT_GE(x, 1);
        ASSERT_LE(x, 9);
        ASSERT_LE(call("Random", {I(100000)}).i32(), 32767);
        const Result f = call("Random", {});
        ASSERT_EQ(f.type, edtFloat);
        ASSERT_GE(f.f(), 0.0);
        // 1.0 itself can occur, as the largest draw, 32767, is divided by 32767.
        ASSERT_LE(f.f(), 1.0);
    }
    // Calls within one second do not repeat one number.
    EXPECT_EQ(seen.size(), 10u);
}

TEST_F(RandomFuncsTest, MembersAndTheirBounds)
{
    kxpSetRandomSeedSource(seedOne);
    onFreshThread([this] {
        // Only the low 32 bits of the bound count: 2^32 + 10 acts as 10, so the first draw gives
        // 41 % 10 = 1.
        Result r = call("RandomInt64", {I64((1ll << 32) + 10)});
        EXPECT_EQ(r.type, edtInt64);
        EXPECT_EQ(r.i64(), 41 % 10);
        EXPECT_EQ(call("RandomInt64", {I64(2147483648ll)}).i64(), 0); // low 32 bits negative
        r = call("RandomUInt64", {U64((1ull << 32) + 1000)});
        EXPECT_EQ(r.type, edtUInt64);
        EXPECT_EQ(r.u64(), 18467u % 1000);
        EXPECT_EQ(call("Random", {I(0)}).i32(), 0);
        EXPECT_EQ(call("Random", {I(-5)}).i32(), 0);
        EXPECT_EQ(call("RandomRange", {I(5), I(5)}).i32(), 5);
        EXPECT_EQ(call("RandomRange", {I(std::numeric_limits<int32_t>::min()), I(std::numeric_limits<int32_t>::max())}).i32(),
                  std::numeric_limits<int32_t>::min());
        // Getting the third number of the sequence shows that the calls since RandomUInt64 drew
        // nothing.
        EXPECT_EQ(call("Random", {I(30000)}).i32(), 6334);
    });
}

TEST_F(RandomFuncsTest, Matching)
{
    struct Case {
        const char *name;
        // The arrays behind these lists live as long as cases, because the aggregate is
        // initialised in place; a Case copied out would not keep them alive.
        std::initializer_list<CKXPCustomNode *> params;
        // typeid(void) stands for a call that no overload accepts.
        std::type_index expected;
    } cases[] = {
        {"Random", {}, typeid(CKXPRandomFFunc)},
        {"random", {I(3)}, typeid(CKXPRandomIFunc)},
        {"Random", {U64(3)}, typeid(CKXPRandomIFunc)},
        {"Random", {Null()}, typeid(CKXPRandomIFunc)},
        {"RandomInt64", {I(3)}, typeid(CKXPRandomInt64Func)},
        {"RandomUInt64", {U64(3)}, typeid(CKXPRandomUInt64Func)},
        {"RandomRange", {I(1), I(3)}, typeid(CKXPRandomRangeFunc)},
        {"Random", {F(2.5)}, typeid(void)},
        {"Random", {I64(3)}, typeid(void)},
        {"Random", {S("3")}, typeid(void)},
        {"Random", {B(true)}, typeid(void)},
        {"Random", {I(1), I(2)}, typeid(void)},
        {"RandomRange", {I(1)}, typeid(void)},
        {"RandomRange", {I(1), F(2)}, typeid(void)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, call(c.name, c.params).chosen);
    }
    EXPECT_EQ(eval("Random(2.5)").error, QStringLiteral("Function [Random] parameter does not match"));
}

TEST_F(RandomFuncsTest, NullAndInvalidOperands)
{
    setAnsiNulls(true);
    EXPECT_TRUE(call("Random", {nullOf(edtInteger)}).isNull);
    EXPECT_TRUE(call("RandomRange", {I(1), nullOf(edtInteger)}).isNull);
    EXPECT_TRUE(call("RandomRange", {invalidOf(edtInteger), I(1)}).isInvalid);
    // With ANSI nulls off, a null bound counts as 0, so the result is the value 0 and not null.
    setAnsiNulls(false);
    const Result r = call("Random", {nullOf(edtInteger)});
    EXPECT_FALSE(r.isNull);
    EXPECT_EQ(r.i32(), 0);
}

} // namespace kxprandomfuncs_test
