#include "kxpparsertestkit.h"
#include "kxpexception.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpoptimizer_test {

using namespace kxptest;

namespace {

class KXPOptimizerTest : public ::testing::Test, public ParserFixture {
protected:
    QString optimized(const QString &text, bool ansiNulls)
    {
        engine->setAnsiNulls(ansiNulls);
        parse(text, true);
        parser->optimize();
        return printed();
    }
};

struct Case {
    const char *text;
    const char *off; // with ANSI nulls off
    const char *on;  // with ANSI nulls on
};

TEST_F(KXPOptimizerTest, SimplifiesByTheAnsiNullSetting)
{
    const Case cases[] = {
        {"IIF(1 = 1, a, c)", "a", "a"},
        {"IIF(1 = 2, a, c)", "c", "c"},
        {"IIF(x, a, 1 = 1, c, i)", "IIF(x, a, c)", "IIF(x, a, c)"},
        {"IIF(x, a, 2 = 1, c, i)", "IIF(x, a, i)", "IIF(x, a, i)"},
        {"CASE(2, 1, a, 2, c, i)", "c", "c"},
        {"CASE(3, 1, a, 2, c, i)", "i", "i"},
        {"CASE(a, 1, a, 2, c, i)", "CASE(a, 1, a, 2, c, i)", "CASE(a, 1, a, 2, c, i)"},
        {"NullOrEqual(Null, a)", "True", "True"},
        {"NullOrEqual(1, a)", "NullOrEqual(1, a)", "NullOrEqual(1, a)"},
        {"Not (a = c)", "a <> c", "a <> c"},
        {"Not (a <> c)", "a = c", "a = c"},
        {"Not (x And y)", "Not x Or Not y", "Not x Or Not y"},
        {"Not (x Or (a = c))", "Not x And (a <> c)", "Not x And (a <> c)"},
        {"Not Not x", "Not (Not x)", "Not (Not x)"},
        {"x Or True", "True", "True"},
        {"True Or x", "True", "True"},
        {"x Or False", "x", "x"},
        {"x Or Null", "x", "x Or Null"},
        {"Null Or x", "x", "Null Or x"},
        {"x And True", "x", "x And True"},
        {"x And False", "False", "x And False"},
        {"x And Null", "False", "x And Null"},
        {"1 + 2 * 3", "7", "7"},
        {"a + 2 * 3", "a + 6", "a + 6"},
        {"Abs(-2) + a", "Abs(-2) + a", "Abs(-2) + a"},
        {"Twice(2) + a", "4 + a", "4 + a"},
        {"Now", "Now", "Now"},
        {"Counter + 1", "Counter + 1", "Counter + 1"},
        {"5 Is Null", "False", "NullBoolean"},
    };
    for (bool ansiNulls : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.text) + (ansiNulls ? " on" : " off"));
            EXPECT_EQ(optimized(c.text, ansiNulls).toStdString(), std::string(ansiNulls ? c.on : c.off));
        }
    }
}

TEST_F(KXPOptimizerTest, OptimizedTreeEvaluatesAsTheOriginal)
{
    const char *texts[] = {"IIF(a = 1, c, 1 = 1, a + c, 0)", "Not (x And (a = c))", "x Or Null", "Twice(3) * a"};
    const QHash<QString, double> inputs[] = {{{"a", 1}, {"c", 4}, {"x", 1}}, {{"a", 2}, {"c", 2}, {"x", 0}}};
    for (bool ansiNulls : {false, true}) {
        for (const char *text : texts) {
            for (const auto &values : inputs) {
                SCOPED_TRACE(text);
                host.values = values;
                engine->setAnsiNulls(ansiNulls);
                parse(text, true);
                parser->evaluate(nullptr, nullptr, nullptr);
                const bool isNull = parser->resultObj()->isNull();
                const QString before = parser->resultObj()->asString();
                parser->optimize();
                parser->evaluate(nullptr, nullptr, nullptr);
                EXPECT_EQ(parser->resultObj()->isNull(), isNull);
                EXPECT_EQ(parser->resultObj()->asString(), before);
            }
        }
    }
}

TEST_F(KXPOptimizerTest, VolatileCallsStayLive)
{
    parse("Counter + 0", true);
    parser->optimize();
    parser->evaluate(nullptr, nullptr, nullptr);
    const int first = parser->resultObj()->asInteger();
    parser->evaluate(nullptr, nullptr, nullptr);
    EXPECT_EQ(parser->resultObj()->asInteger(), first + 1);
}

TEST_F(KXPOptimizerTest, WithoutTreeDoesNothing)
{
    parser->optimize();
    EXPECT_EQ(parser->rootObj(), nullptr);
}

} // namespace

} // namespace kxpoptimizer_test
