// The formula sandbox: what a base may hold, the empty global scope, the time limit, and numbers
// kept at full precision.
#include "core/ygzscriptsandbox.h"
#include "ygzprojecttestsupport.h"
#include <cmath>
#include <gtest/gtest.h>

namespace ygzscriptsandbox_test {

using YGZ::ScriptSandbox;

// The default time limit is static and would carry over into later tests, so it is reset after
// each one.
class TaxReformScriptSandbox : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ygzprojecttest::setUpProcess(); }
    void TearDown() override { ScriptSandbox::setDefaultTimeLimit(0); }
};

TEST_F(TaxReformScriptSandbox, EndlessLoopsEndAtTheTimeLimit)
{
    // Set before the sandbox is built, which is given no limit of its own and so reports 300. The
    // short limit also keeps the four endless loops below from each taking the normal 2000.
    ScriptSandbox::setDefaultTimeLimit(300);
    ScriptSandbox sandbox;
    EXPECT_EQ(sandbox.timeLimit(), 300);
    // Covers an empty block, an empty statement, a loop inside a function call and a do loop. All
    // run in one sandbox, so each loop after the first also needs the engine to have recovered
    // from the last abort.
    for (const char *program : {"while (true) {}", "for (;;);", "(function f() { for (;;) { var x = 1; } })()",
                                "do {} while (1)"}) {
        QString error;
        EXPECT_FALSE(sandbox.evaluate(QString::fromLatin1(program), nullptr, &error)) << program;
        // evaluate() also returns false for a syntax or script error; only the text shows that the
        // limit ended the loop.
        EXPECT_TRUE(error.contains(QStringLiteral("time limit"))) << program << " " << error.toStdString();
    }
    // The engine works on after an abort.
    QScriptValue result;
    ASSERT_TRUE(sandbox.evaluate(QStringLiteral("6*7"), &result));
    EXPECT_EQ(result.toNumber(), 42);
    // Zero means the built-in default of 2000, not "no limit".
    ScriptSandbox::setDefaultTimeLimit(0);
    EXPECT_EQ(ScriptSandbox::defaultTimeLimit(), 2000);
    EXPECT_EQ(ScriptSandbox(50).timeLimit(), 50);
}

TEST_F(TaxReformScriptSandbox, BuiltInsAreAbsent)
{
    ScriptSandbox sandbox;
    // Besides the global objects, the list holds names a normal global object inherits from
    // Object.prototype (constructor, toString, hasOwnProperty) and the global constants undefined,
    // NaN and Infinity.
    for (const char *name : {"Object", "Function", "Math", "eval", "parseInt", "JSON", "Date", "Array", "String",
                             "Number", "RegExp", "print", "gc", "qsTr", "constructor", "toString", "hasOwnProperty",
                             "undefined", "NaN", "Infinity"}) {
        QScriptValue result;
        // typeof on an unknown name gives "undefined" instead of throwing, so the evaluation
        // itself must succeed for each name.
        ASSERT_TRUE(sandbox.evaluate(QStringLiteral("typeof ") + QString::fromLatin1(name), &result)) << name;
        EXPECT_EQ(result.toString(), QStringLiteral("undefined")) << name;
    }
    // Not even a prototype to inherit from.
    QScriptValue proto;
    ASSERT_TRUE(sandbox.evaluate(QStringLiteral("__proto__ === null"), &proto));
    EXPECT_TRUE(proto.toBool());
    QString error;
    // Run through evaluate(), because evaluateExpression() would refuse the member access and the
    // call before the missing Math could matter.
    EXPECT_FALSE(sandbox.evaluate(QStringLiteral("Math.max(1, 2)"), nullptr, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("line:1 error:"))) << error.toStdString();
    double value = 0;
    EXPECT_FALSE(sandbox.evaluateExpression(QStringLiteral("unbound + 1"), &value, &error));
    // A bound name is what the scope holds, at full precision.
    sandbox.bind(QStringLiteral("费率_1"), 1234567.891);
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold: a float anywhere on the
    // way would give back 16777216. In the same way 1234567.891 would become 1234567.875.
    sandbox.bind(QStringLiteral("BIG"), 16777217.0);
    ASSERT_TRUE(sandbox.evaluateExpression(QStringLiteral("费率_1"), &value));
    EXPECT_EQ(value, 1234567.891);
    ASSERT_TRUE(sandbox.evaluateExpression(QStringLiteral("BIG"), &value));
    EXPECT_EQ(value, 16777217.0);
    EXPECT_TRUE(sandbox.isBound(QStringLiteral("BIG")));
    EXPECT_FALSE(sandbox.isBound(QStringLiteral("Math")));
    // A cleared scope has none of the names and still no prototype.
    sandbox.clearBindings();
    EXPECT_FALSE(sandbox.isBound(QStringLiteral("BIG")));
    EXPECT_FALSE(sandbox.evaluateExpression(QStringLiteral("BIG"), &value, &error));
    ASSERT_TRUE(sandbox.evaluate(QStringLiteral("__proto__ === null"), &proto));
    EXPECT_TRUE(proto.toBool());
}

TEST_F(TaxReformScriptSandbox, StatementsInABaseAreRefused)
{
    // Accepted are names, decimal numbers, brackets and operators that change nothing. Close pairs
    // mark the border: "2." is a number but "1.toString" is refused, "- -1" is two signs but "--A"
    // is a decrement, and "A == B" compares while "A = 1" assigns. Empty and blank texts are no
    // expressions either.
    const struct {
        const char *text;
        bool expression;
    } cases[] = {
        {"A+B*2", true},
        {"(A - B) / 100", true},
        {"1.5e3 * 费率_1 + .5 + 2.", true},
        {"A >= B ? A : B", true},
        {"-A + +B - -1", true},
        {"A == B || A != B && !A", true},
        {"A % 3 << 1 >>> 2", true},
        {"A;B", false},
        {"{A}", false},
        {"A = 1", false},
        {"A += 1", false},
        {"A <<= 1", false},
        {"A++", false},
        {"--A", false},
        {"function () {}", false},
        {"while (1) A", false},
        {"for", false},
        {"new A", false},
        {"A.constructor", false},
        {"1.5.constructor", false},
        {"A['constructor']", false},
        {"'text'", false},
        {"\"text\"", false},
        {"A(1)", false},
        {"(A)(1)", false},
        {"0x10", false},
        {"1.toString", false},
        {"A // rest", false},
        {"A /* x */", false},
        {"A B", false},
        {"((A)", false},
        {"A)", false},
        {"", false},
        {"   ", false},
        {"this", false},
        {"A$", false},
        {"A\\u0041", false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(ScriptSandbox::isExpression(QString::fromUtf8(k.text)), k.expression) << k.text;
    // The form of these texts is right, so size alone decides: 200000 digits are too many, and 500
    // nested brackets too deep, while 100 still pass.
    EXPECT_FALSE(ScriptSandbox::isExpression(QString(200000, QLatin1Char('1'))));
    EXPECT_FALSE(ScriptSandbox::isExpression(QString(500, QLatin1Char('(')) + QLatin1Char('1') + QString(500, QLatin1Char(')'))));
    EXPECT_TRUE(ScriptSandbox::isExpression(QString(100, QLatin1Char('(')) + QLatin1Char('1') + QString(100, QLatin1Char(')'))));

    for (const char *name : {"A", "费率_1", "_x", "cs9"})
        EXPECT_TRUE(ScriptSandbox::isIdentifier(QString::fromUtf8(name))) << name;
    // A reserved word such as "for" is refused although its letters would make a valid name.
    for (const char *name : {"", "1A", "a b", "for", "a-b", "a.b", "a=1", "x;y"})
        EXPECT_FALSE(ScriptSandbox::isIdentifier(QString::fromUtf8(name))) << name;

    // A refused base does not run.
    ScriptSandbox sandbox;
    sandbox.bind(QStringLiteral("A"), 5);
    double value = 0;
    QString error;
    EXPECT_FALSE(sandbox.evaluateExpression(QStringLiteral("A = 7"), &value, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("assignment"))) << error.toStdString();
    // A still holds 5, which shows that the assignment was turned down before it ran, not reported
    // afterwards.
    EXPECT_EQ(sandbox.value(QStringLiteral("A")), 5);
    // Nor does one without a finite value.
    EXPECT_FALSE(sandbox.evaluateExpression(QStringLiteral("A / 0"), &value, &error));
}

// An expression is checked and compiled once per sandbox; what it reads always comes from the
// scope it runs in, and the names it reads are exactly those it spells.
TEST_F(TaxReformScriptSandbox, CompiledExpressionsReadTheScopeTheyRunIn)
{
    // Names come once each, in the order they first appear: "A + B * A" gives A, B. In "1.5e3 * e
    // + E2" the e inside the number is an exponent, while the lone e and E2 are names. A refused
    // text gives no names at all.
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {
        {"A + B * A", {"A", "B"}},
        {"费率_1 - x1 / 费率_1", {QStringLiteral("费率_1"), "x1"}},
        {"1.5e3 * e + E2", {"e", "E2"}},
        {"(C) ? D : 2", {"C", "D"}},
        {"A;B", {}},
        {"A = 1", {}},
        {"12", {}},
    };
    ScriptSandbox sandbox;
    for (const auto &k : cases) {
        EXPECT_EQ(sandbox.namesOf(QString::fromUtf8(k.text)), k.names) << k.text;
        QStringList names;
        // The static check and namesOf() must give the same list.
        ScriptSandbox::isExpression(QString::fromUtf8(k.text), nullptr, &names);
        EXPECT_EQ(names, k.names) << k.text;
    }

    double value = 0;
    QString error;
    // The text stays the same while A changes. A compiled form that had kept the first value would
    // give 6.2 each time, where 0.1 must give 0.4 and 5 must give 10.2. The exact comparison works
    // because script numbers are doubles, as in the C++ expression.
    for (double a : {3.0, 0.1, 5.0}) {
        sandbox.clearBindings();
        sandbox.bind(QStringLiteral("A"), a);
        ASSERT_TRUE(sandbox.evaluateExpression(QStringLiteral("A * 2 + 0.2"), &value, &error)) << error.toStdString();
        EXPECT_EQ(value, a * 2 + 0.2);
    }
    // A name missing from this scope is an error again, whatever an earlier scope held.
    sandbox.clearBindings();
    EXPECT_FALSE(sandbox.evaluateExpression(QStringLiteral("A * 2 + 0.2"), &value, &error));
    // The last run with A = 5 gave 10.2; neither that result nor the old binding may be reused.
    EXPECT_TRUE(error.contains(QStringLiteral("ReferenceError"))) << error.toStdString();
    // A refused text stays refused, for the same reason each time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(sandbox.evaluateExpression(QStringLiteral("A = 7"), &value, &error));
        // The full text is compared on both rounds, so a refusal that is remembered must keep its
        // reason as well.
        EXPECT_EQ(error, QStringLiteral("not an expression (assignment): A = 7"));
    }
    EXPECT_FALSE(sandbox.isBound(QStringLiteral("A")));
}

// The sandbox of a typed script: the language's built-ins, still no prototype, nothing that runs
// text as code or reaches the process; a cleared scope keeps them; the fee-file sandbox stays bare.
class TaxReformFormulaBuiltins : public TaxReformScriptSandbox {};

TEST_F(TaxReformFormulaBuiltins, StandardBuiltInsWithoutEvalOrOutput)
{
    ScriptSandbox typed(0, ScriptSandbox::StandardBuiltIns);
    // The second pass runs after clearBindings() and so proves that the built-ins survive it.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString &name : ScriptSandbox::standardBuiltIns())
            EXPECT_TRUE(typed.isBound(name)) << name.toStdString();
        // typeof binds tighter than +, so the six absent names give "undefined" six times in a
        // row. Number('12') plus the length 1 of "3" gives 13, where joining them as text would
        // give 121.
        const struct {
            const char *program;
            const char *value;
        } cases[] = {{"Math.max(100, 50)", "100"}, {"parseFloat('3.5') * 2", "7"}, {"JSON.stringify({a: [1, 2]})", "{\"a\":[1,2]}"},
                     {"Number('12') + String(3).length", "13"}, {"[3, 1, 2].sort().join('')", "123"},
                     {"typeof eval + typeof Function + typeof print + typeof gc + typeof version + typeof qsTr",
                      "undefinedundefinedundefinedundefinedundefinedundefined"},
                     {"__proto__ === null", "true"}};
        for (const auto &c : cases) {
            QScriptValue result;
            QString error;
            ASSERT_TRUE(typed.evaluate(QString::fromUtf8(c.program), &result, &error)) << c.program << " " << error.toStdString();
            EXPECT_EQ(result.toString(), QString::fromUtf8(c.value)) << c.program;
        }
        typed.clearBindings();
    }
    // A script error names its line.
    QString error;
    // Starts at -1 so that the 2 checked below can only come from evaluate().
    int line = -1;
    // The assignment on the first line is allowed here, since evaluate() takes whole programs; the
    // error comes from reading the unknown name on the second.
    EXPECT_FALSE(typed.evaluate(QStringLiteral("x = 1;\ny = nothing;"), nullptr, &error, &line));
    EXPECT_EQ(line, 2);
    EXPECT_TRUE(error.startsWith(QStringLiteral("line:2 error:ReferenceError"))) << error.toStdString();
    // Built while the other sandbox still has Math: the choice of built-ins belongs to one sandbox
    // and does not reach others.
    ScriptSandbox bare;
    EXPECT_FALSE(bare.isBound(QStringLiteral("Math")));
}

} // namespace ygzscriptsandbox_test
