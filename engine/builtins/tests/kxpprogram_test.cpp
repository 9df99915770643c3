// Compiled programs against the tree they come from: every built-in operator and function over
// typed variables and constants, with values, nulls, invalid values and variables given no
// value, ANSI nulls off and on, must give the same result, flags and error, and ask the same
// variables in the same order.
#include "kxpprogram.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "kxpprogramdiff.h"
#include "kxpregistration.h"
#include "ktestsupport.h"
#include <QSet>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpprogram_test {

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine = new CKXPEngine;
        m_engine->AddRef();
    }
    void TearDown() override { m_engine->Release(); }

    // Evaluates text in both modes through a run of scenarios on the same parsers (so a value
    // left by one evaluation meets the next); false when the text does not bind. Texts whose
    // tree gives different answers to the same scenario (the clock) are skipped.
    bool same(const QString &text, int scenarios = 6)
    {
        kxpdiff::Host host;
        kxpdiff::Pair pair(m_engine, text, &host);
        EXPECT_EQ(pair.treeParse().describe(), pair.compiledParse().describe()) << text.toStdString();
        if (!pair.bound())
            return false;
        for (int ansi = 0; ansi < 2; ++ansi) {
            m_engine->setAnsiNulls(ansi != 0);
            for (int s = 0; s < scenarios; ++s) {
                host.scenario = uint32_t(s * 2654435761u);
                host.valueShift = s;
                // The compiled evaluation between two of the tree: a clock that moved shows.
                const kxpdiff::Outcome tree = pair.evaluateTree();
                const kxpdiff::Outcome compiled = pair.evaluateCompiled();
                if (!(tree == pair.evaluateTree()))
                    return true;
                EXPECT_EQ(tree.describe(), compiled.describe())
                    << text.toStdString() << " ansi=" << ansi << " scenario=" << s;
                if (!(tree == compiled))
                    return true;
            }
        }
        m_engine->setAnsiNulls(false);
        return true;
    }

    // Whether the text's compiled parser runs a program with at least one kernel.
    bool compiles(const QString &text)
    {
        kxpdiff::Host host;
        host.forcedState = kxpdiff::stValue;
        kxpdiff::Pair pair(m_engine, text, &host);
        if (!pair.bound())
            return false;
        pair.evaluateCompiled();
        return pair.compiled()->ranCompiled();
    }

    CKXPEngine *m_engine = nullptr;
};

// Operands of every type, as variables, constants and kernel results.
const char *const kOperands[] = {"i1", "l1", "u1", "f1", "d1", "s1", "b1", "2", "2.5", "(i2 * 3)", "(f2 - 1)", "-l2"};
// The shorter list for functions of three parameters.
const char *const kFewOperands[] = {"i1", "f1", "s1", "b1", "d1"};

TEST_F(ProgramTest, KernelsCompileAndMatchTheTree)
{
    // Every kernel, from variables, constants and other kernels, with the null, invalid and
    // unassigned operands the scenarios give.
    const char *const binary[] = {"+", "-", "*", "/"};
    int kernels = 0;
    for (const char *op : binary)
        for (const char *a : kOperands)
            for (const char *b : kOperands) {
                const QString text = QStringLiteral("%1 %2 %3").arg(QLatin1String(a), QLatin1String(op), QLatin1String(b));
                if (same(text, 12) && compiles(text))
                    ++kernels;
            }
    for (const char *op : {"-", "+"})
        for (const char *a : kOperands) {
            const QString text = QStringLiteral("%1%2").arg(QLatin1String(op), QLatin1String(a));
            if (same(text, 12) && compiles(text))
                ++kernels;
        }
    // Float, Integer and Int64 forms of each of them take part.
    EXPECT_GT(kernels, 150);
    EXPECT_TRUE(compiles(QStringLiteral("-(f1 + 1) * (f1 - 2) + (f1 * 3 - 4) * (f1 + 5) - f1")));
    EXPECT_TRUE(compiles(QStringLiteral("i1 * i2 + 7")));
    EXPECT_TRUE(compiles(QStringLiteral("l1 - i1")));
    EXPECT_FALSE(compiles(QStringLiteral("Abs(f1)")));
}

TEST_F(ProgramTest, ComparisonAndLogicalKernelsCompileAndMatchTheTree)
{
    // Every comparison over numbers, dates and Booleans from variables, constants and kernel
    // results; And and Or over them, where the variables asked show the short-circuits.
    const char *const compare[] = {"=", "<>", ">", ">=", "<", "<="};
    const char *const operands[] = {"i1", "l1", "u1", "f1", "f2", "d1", "d2", "b1", "b2", "0", "2", "2.5", "True",
                                    "(i2 * 3)", "(f2 - 1)", "-l2", "(f3 > 0)", "(i3 = l3)"};
    int kernels = 0;
    for (const char *op : compare)
        for (const char *a : operands)
            for (const char *b : operands) {
                const QString text = QStringLiteral("%1 %2 %3").arg(QLatin1String(a), QLatin1String(op), QLatin1String(b));
                if (same(text, 12) && compiles(text))
                    ++kernels;
            }
    EXPECT_GT(kernels, 600);
    const char *const logical[] = {"b1", "b2", "True", "Null", "(f1 > 2)", "(i1 <> 7)", "(f2 / 0 > 1)",
                                   "(b3 And b4)", "(b3 Or (f3 >= 0))", "(Not b5)"};
    int logicals = 0;
    for (const char *op : {"And", "Or"})
        for (const char *a : logical)
            for (const char *b : logical) {
                const QString text = QStringLiteral("%1 %2 %3").arg(QLatin1String(a), QLatin1String(op), QLatin1String(b));
                if (same(text, 12) && compiles(text))
                    ++logicals;
            }
    EXPECT_GT(logicals, 120);
    // Booleans and comparisons under other kernels, and kernels under them.
    // And and Or bind tighter than comparisons.
    for (const char *text : {"((f1 > 0) And (i1 <> 7)) Or (b1 = b2)", "b1 = (f1 + 1 > f2 * 2)", "(i1 + 1 >= l1) <> (d1 < d2)",
                             "f1 * 2 - 1 <= (i1 - l1) * 0.5", "(Not (f1 > 1)) And ((f2 < 1) Or b1)"})
        EXPECT_TRUE(same(QString::fromLatin1(text), 24) && compiles(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(compiles(QStringLiteral("s1 = s2")));
    EXPECT_FALSE(compiles(QStringLiteral("u1 > i1")));
}

TEST_F(ProgramTest, ComparisonsKeepTheToleranceOfTheirType)
{
    // f1 is 2.5 and d1 equals d2 here. Floats are equal within 1e-12; date-times within a
    // millisecond (1e-9 days is less), while their strict orders keep the float tolerance.
    const struct {
        const char *text;
        const char *value;
    } cases[] = {
        {"f1 = 2.5000000000001", "true"},        {"f1 <> 2.5000000000001", "false"},
        {"f1 > 2.4999999999999", "false"},       {"f1 >= 2.5000000000001", "true"},
        {"f1 < 2.5000000000001", "false"},       {"f1 <= 2.4999999999999", "true"},
        {"f1 = 2.500000000002", "false"},        {"f1 < 2.500000000002", "true"},
        {"d1 = d2 + 0.000000001", "true"},       {"d1 <> d2 - 0.000000001", "false"},
        {"d1 < d2 + 0.000000001", "true"},       {"d1 >= d2 + 0.000000001", "true"},
        {"d1 <= d2 - 0.000000001", "true"},      {"d1 > d2 - 0.000000001", "true"},
        {"d1 = d2 + 0.0000001", "false"},        {"d1 <= d2 - 0.0000001", "false"},
    };
    for (const auto &c : cases) {
        kxpdiff::Host host;
        host.forcedState = kxpdiff::stValue;
        kxpdiff::Pair pair(m_engine, QString::fromLatin1(c.text), &host);
        ASSERT_TRUE(pair.bound()) << c.text;
        const kxpdiff::Outcome tree = pair.evaluateTree(), compiled = pair.evaluateCompiled();
        EXPECT_EQ(tree.value, QLatin1String(c.value)) << c.text << " " << tree.describe().toStdString();
        EXPECT_EQ(tree.describe(), compiled.describe()) << c.text;
        EXPECT_TRUE(pair.compiled()->ranCompiled()) << c.text;
    }
}

TEST_F(ProgramTest, AndOrAskTheRightOperandOnlyWhenItCounts)
{
    // With every variable in one state: which variables are asked, and the result, under
    // ANSI nulls off and on.
    const struct {
        const char *text;
        int state;
        bool ansi;
        const char *asked;
        const char *result;
    } cases[] = {
        {"(f1 > 5) And (f2 / 0 > 1)", kxpdiff::stValue, false, "f1", "false"},
        {"(f1 > 1) Or (f2 / 0 > 1)", kxpdiff::stValue, false, "f1", "true"},
        {"(f1 > 1) And (f2 / 0 > 1)", kxpdiff::stValue, false, "f1,f2", "raises"},
        {"b1 And b2", kxpdiff::stInvalid, false, "b1", "invalid"},
        {"(b1 Or b2) And b3", kxpdiff::stInvalid, true, "b1", "invalid"},
        {"b1 And b2", kxpdiff::stNull, false, "b1", "false"},
        {"b1 And b2", kxpdiff::stNull, true, "b1,b2", "null"},
        {"b1 Or (f1 > 1)", kxpdiff::stNull, true, "b1,f1", "null"},
        {"b1 Or b2", kxpdiff::stUnassigned, false, "b1", "raises"},
        // fz is null while the others have values.
        {"(fz > 1) And (f1 > 1)", kxpdiff::stValue, true, "fz,f1", "null"},
        {"(fz > 1) And (f1 > 5)", kxpdiff::stValue, true, "fz,f1", "false"},
        {"(fz > 1) Or (f1 > 1)", kxpdiff::stValue, true, "fz,f1", "true"},
        {"(fz > 1) Or (f1 > 5)", kxpdiff::stValue, true, "fz,f1", "null"},
        {"(fz > 1) Or (f1 > 5)", kxpdiff::stValue, false, "fz,f1", "false"},
        {"(f1 > 1) And (fz < 1)", kxpdiff::stValue, true, "f1,fz", "null"},
    };
    for (const auto &c : cases) {
        m_engine->setAnsiNulls(c.ansi);
        kxpdiff::Host host;
        host.forcedState = c.state;
        host.stateOf.insert(QStringLiteral("fz"), kxpdiff::stNull);
        kxpdiff::Pair pair(m_engine, QString::fromLatin1(c.text), &host);
        ASSERT_TRUE(pair.bound()) << c.text;
        for (int run = 0; run < 2; ++run) {
            const kxpdiff::Outcome tree = pair.evaluateTree(), compiled = pair.evaluateCompiled();
            EXPECT_EQ(tree.describe(), compiled.describe()) << c.text;
            EXPECT_EQ(tree.asked.join(QLatin1Char(',')), QLatin1String(c.asked)) << c.text;
            const QString result = !tree.error.isEmpty() ? QStringLiteral("raises")
                                   : tree.isInvalid      ? QStringLiteral("invalid")
                                   : tree.isNull         ? QStringLiteral("null")
                                                         : tree.value;
            EXPECT_EQ(result, QLatin1String(c.result)) << c.text;
        }
        EXPECT_TRUE(pair.compiled()->ranCompiled()) << c.text;
    }
    m_engine->setAnsiNulls(false);
}

TEST_F(ProgramTest, IifKernelsMatchTheTree)
{
    // Conditions from variables, constants and kernels; values of every register type, with
    // errors the untaken branches must not raise.
    const char *const conditions[] = {"b1", "True", "(f1 > 2)", "(i1 = 7)", "(b2 And (l1 < 0))"};
    const char *const values[] = {"f1", "i1", "l1", "u1", "2", "2.5", "(f2 * 2)", "(i2 - 1)", "b3", "(f3 / 0)", "(f4 >= 1)"};
    int compiled = 0;
    for (const char *c : conditions)
        for (const char *a : values)
            for (const char *b : values) {
                const QString text = QStringLiteral("IIF(%1, %2, %3)").arg(QLatin1String(c), QLatin1String(a), QLatin1String(b));
                if (same(text, 12) && compiles(text))
                    ++compiled;
            }
    EXPECT_GT(compiled, 200);
    for (const char *text : {"IIF(b1, f1, (f2 > 1), f3, 0)", "IIF(b1, i1, b2, l1, i2 * 3) + 1", "IIF(f1 > 0, f1, -f1) * 2",
                             "(IIF(b1, 1, 2) = i1) Or b2", "IIF(b1, IIF(b2, f1, f2), f3 / 0)", "2 * IIF(b1, f1 / 0, f2)"})
        EXPECT_TRUE(same(QString::fromLatin1(text), 24) && compiles(QString::fromLatin1(text))) << text;
    // Strings and date-times stay in the tree.
    EXPECT_FALSE(compiles(QStringLiteral("IIF(b1, s1, s2)")));
    // Only the branch taken is asked and evaluated.
    kxpdiff::Host host;
    host.forcedState = kxpdiff::stValue;
    kxpdiff::Pair pair(m_engine, QStringLiteral("IIF(f1 > 5, f2 / 0, f1 < 1, f3, f4 * 2)"), &host);
    for (int run = 0; run < 2; ++run) {
        const kxpdiff::Outcome tree = pair.evaluateTree(), result = pair.evaluateCompiled();
        EXPECT_EQ(tree.describe(), result.describe());
        EXPECT_EQ(result.asked.join(QLatin1Char(',')), QStringLiteral("f1,f1,f4"));
        EXPECT_EQ(result.value, QStringLiteral("5"));
    }
    EXPECT_TRUE(pair.compiled()->ranCompiled());
}

TEST_F(ProgramTest, CaseKernelsMatchTheTree)
{
    // Selectors of every type registers compare, against matches from variables, constants and
    // kernels (nulls match nulls only outside ANSI nulls), choosing values of every register type.
    const char *const selectors[] = {"i1", "l1", "f1", "d1", "b1", "(f2 * 2)", "(i2 > 3)"};
    const char *const matches[] = {"i3", "f3", "d3", "b3", "2", "2.5", "True", "(l3 - 1)"};
    const char *const values[] = {"f4", "i4", "l4", "b4", "3", "(f5 / 0)"};
    int compiled = 0;
    for (const char *sel : selectors)
        for (const char *m : matches)
            for (const char *v : values) {
                const QString text = QStringLiteral("Case(%1, %2, %3, %4)").arg(QLatin1String(sel), QLatin1String(m), QLatin1String(v), QLatin1String(v));
                const QString longer = QStringLiteral("Case(%1, %2, %3, %2 * 2, 7, %3)").arg(QLatin1String(sel), QLatin1String(m), QLatin1String(v));
                if (same(text, 12) && compiles(text))
                    ++compiled;
                if (same(longer, 12) && compiles(longer))
                    ++compiled;
            }
    EXPECT_GT(compiled, 150);
    for (const char *text : {"Case(f1, 2.5, f2, 2.5000000000001, f3, f4) + 1", "Case(d1, d2 + 0.000000001, 1, 2)",
                             "Case(i1, 7, i2, 0, i3 * 2, -i4) > 3", "Case(b1, b2, 1.5, Not b3, 2, 3.5)",
                             "IIF(Case(l1, 7, b1, b2), 1, 2)"})
        EXPECT_TRUE(same(QString::fromLatin1(text), 24) && compiles(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(compiles(QStringLiteral("Case(s1, 'a', 1, 2)")));
    // The selector is read once; each match only until one matches.
    kxpdiff::Host host;
    host.forcedState = kxpdiff::stValue;
    kxpdiff::Pair pair(m_engine, QStringLiteral("Case(f1, f2 * 0, f3 / 0, f4, f5, f6 / 0)"), &host);
    for (int run = 0; run < 2; ++run) {
        const kxpdiff::Outcome tree = pair.evaluateTree(), result = pair.evaluateCompiled();
        EXPECT_EQ(tree.describe(), result.describe());
        EXPECT_EQ(result.asked.join(QLatin1Char(',')), QStringLiteral("f1,f2,f4,f5"));
        EXPECT_EQ(result.value, QStringLiteral("2.5"));
    }
    EXPECT_TRUE(pair.compiled()->ranCompiled());
}

TEST_F(ProgramTest, ErrorsOfKernelsAreTheTreesErrors)
{
    // Division by zero, the Integer product's overflow, a variable without a value, and an
    // error under a kernel: same text, same code, root invalid in both.
    for (const char *text : {"f1 / 0", "f1 / (f2 - f2)", "i1 * 4294967296 * 4294967296", "(i1 + 1) * (f1 / 0)",
                             "1 + Abs(f1 / 0)", "-(l1 * l2) + 1"}) {
        kxpdiff::Host host;
        host.forcedState = kxpdiff::stValue;
        kxpdiff::Pair pair(m_engine, QString::fromLatin1(text), &host);
        ASSERT_TRUE(pair.bound()) << text;
        for (int run = 0; run < 2; ++run) {
            const kxpdiff::Outcome tree = pair.evaluateTree(), compiled = pair.evaluateCompiled();
            EXPECT_EQ(tree.describe(), compiled.describe()) << text;
        }
    }
    kxpdiff::Host host;
    host.forcedState = kxpdiff::stUnassigned;
    kxpdiff::Pair pair(m_engine, QStringLiteral("2 * f1 + 1"), &host);
    const kxpdiff::Outcome tree = pair.evaluateTree(), compiled = pair.evaluateCompiled();
    EXPECT_FALSE(tree.error.isEmpty());
    EXPECT_EQ(tree.describe(), compiled.describe());
}

TEST_F(ProgramTest, InvalidLeftOperandSkipsTheRightOneAsTheTreeDoes)
{
    kxpdiff::Host host;
    host.forcedState = kxpdiff::stInvalid;
    kxpdiff::Pair pair(m_engine, QStringLiteral("f1 + (f2 * f3)"), &host);
    const kxpdiff::Outcome tree = pair.evaluateTree(), compiled = pair.evaluateCompiled();
    EXPECT_EQ(tree.asked, QStringList{QStringLiteral("f1")});
    EXPECT_TRUE(compiled.isInvalid);
    EXPECT_EQ(tree.describe(), compiled.describe());
}

TEST_F(ProgramTest, EveryBuiltinMatchesTheTree)
{
    // Each registered operator and function over typed operands, alone and under kernels.
    QSet<QString> seen;
    int bound = 0;
    const KXPBuiltinFunctionEntry *entries = builtinFunctionEntries();
    for (int e = 0; e < builtinFunctionEntryCount(); ++e) {
        const KXPBuiltinFunctionEntry &entry = entries[e];
        const QString name = QString::fromLatin1(entry.name);
        // Random numbers differ between any two evaluations.
        if (seen.contains(name + QString::number(entry.funcType)) || name.startsWith(QLatin1String("Random")))
            continue;
        seen.insert(name + QString::number(entry.funcType));
        QStringList texts;
        switch (entry.funcType) {
        case ftBinaryOperator:
            for (const char *a : kOperands)
                for (const char *b : kOperands)
                    texts << QStringLiteral("%1 %2 %3").arg(QLatin1String(a), name, QLatin1String(b));
            break;
        case ftRightParamUnaryOperator:
            for (const char *a : kOperands)
                texts << QStringLiteral("%1 %2").arg(name, QLatin1String(a));
            break;
        case ftLeftParamUnaryOperator:
            for (const char *a : kOperands)
                texts << QStringLiteral("%1 %2").arg(QLatin1String(a), name);
            break;
        default:
            texts << name << name + QStringLiteral("()");
            for (const char *a : kOperands) {
                texts << QStringLiteral("%1(%2)").arg(name, QLatin1String(a));
                for (const char *b : kOperands)
                    texts << QStringLiteral("%1(%2, %3)").arg(name, QLatin1String(a), QLatin1String(b));
            }
            for (const char *a : kFewOperands)
                for (const char *b : kFewOperands)
                    for (const char *c : kFewOperands)
                        texts << QStringLiteral("%1(%2, %3, %4)").arg(name, QLatin1String(a), QLatin1String(b), QLatin1String(c));
            break;
        }
        for (const QString &text : texts) {
            if (!same(text, 3))
                continue;
            ++bound;
            // Under kernels of each numeric kind; these bind only for numeric results.
            same(QStringLiteral("(%1) * f9 - 1").arg(text), 3);
            same(QStringLiteral("-(%1) + i9").arg(text), 3);
            same(QStringLiteral("l9 - (%1)").arg(text), 3);
        }
    }
    EXPECT_GT(bound, 2000);
}

TEST_F(ProgramTest, ChangedTreeCompilesAgain)
{
    // A program follows its tree: a replaced operand, a changed constant and a rebinding.
    kxpdiff::Host host;
    host.forcedState = kxpdiff::stValue;
    kxpdiff::Pair pair(m_engine, QStringLiteral("f1 * 2 + 1"), &host);
    CKXPParser *parser = pair.compiled();
    const kxpdiff::Outcome first = pair.evaluateCompiled();
    ASSERT_TRUE(parser->ranCompiled());
    EXPECT_EQ(first.value, QStringLiteral("6"));
    CKXPCustomNode *root = parser->rootObj();
    // The constant 2's value changes in place.
    CKXPCustomNode *product = root->leftNodeObj();
    product->rightNodeObj()->dataObj()->setAsInteger(10);
    EXPECT_EQ(pair.evaluateCompiled().value, QStringLiteral("26"));
    // The constant 1 is replaced by another node.
    CKXPParser *other = m_engine->createParserObj();
    other->AddRef();
    other->setExpression(QStringLiteral("100"), nullptr, nullptr, nullptr, nullptr, nullptr);
    root->setRightNodeObj(other->rootObj());
    other->Release();
    EXPECT_EQ(pair.evaluateCompiled().value, QStringLiteral("125"));
    EXPECT_TRUE(parser->ranCompiled());
}

// The rightmost constant under node (every text below has one).
CKXPCustomNode *lastConstant(CKXPCustomNode *node)
{
    if (!node || node->nodeType() == ntConst)
        return node;
    if (auto *unary = dynamic_cast<CKXPUnaryOperatorNode *>(node))
        return lastConstant(unary->operandObj());
    if (CKXPCustomNode *right = lastConstant(node->rightNodeObj()))
        return right;
    return lastConstant(node->leftNodeObj());
}

TEST_F(ProgramTest, ConstantOperandsChangedInPlaceMatchTheTree)
{
    // A constant's value object made null, invalid or unassigned after compiling, on either
    // side of Float, Integer and Int64 kernels, with operands valid, null and invalid.
    const char *const texts[] = {"f1 + 2", "f1 - 2.5", "(f1 * 3) * 2", "f1 / 2", "f1 / 2.5", "2 - f1",
                                 "i1 + 2", "l1 * 2", "-(f1 + 1) * (f1 - 2) + (f1 * 3 - 4)", "f1 >= 2", "i1 <> 2",
                                 "l1 < 2 * l2", "(f1 > 1) And (i1 = 2)"};
    for (const char *text : texts)
        for (int state = kxpdiff::stValue; state <= kxpdiff::stInvalid; ++state)
            for (int change = 0; change < 4; ++change)
                for (int ansi = 0; ansi < 2; ++ansi) {
                    m_engine->setAnsiNulls(ansi != 0);
                    kxpdiff::Host host;
                    host.forcedState = state;
                    kxpdiff::Pair pair(m_engine, QString::fromLatin1(text), &host);
                    ASSERT_TRUE(pair.bound()) << text;
                    // Both evaluated once (the compiled one compiles), so the results start alike.
                    pair.evaluateTree();
                    pair.evaluateCompiled();
                    for (CKXPParser *parser : {pair.tree(), pair.compiled()}) {
                        CKXPCustomData *value = lastConstant(parser->rootObj())->dataObj();
                        switch (change) {
                        case 0: value->setAsInteger(0); break;
                        case 1: value->setIsNull(true); break;
                        case 2: value->setIsInvalid(true); break;
                        default: value->setIsAssigned(false); break;
                        }
                    }
                    for (int run = 0; run < 2; ++run) {
                        const kxpdiff::Outcome tree = pair.evaluateTree(), compiled = pair.evaluateCompiled();
                        EXPECT_EQ(tree.describe(), compiled.describe())
                            << text << " state=" << state << " change=" << change << " ansi=" << ansi;
                    }
                    EXPECT_TRUE(pair.compiled()->ranCompiled()) << text;
                }
    m_engine->setAnsiNulls(false);
}

// Records the bound variables of a shared-program test read: each variable's state and value.
struct ProgramRow {
    uint8_t action[4];
    double value[4];
    bool declines[4];
};
const char *const kRowVars[] = {"f1", "f2", "i1", "l1"};

class RowSource : public KXPVarSource {
public:
    int32_t bindVar(CKXPVarNode *node, uint8_t) override
    {
        for (int32_t i = 0; i < 4; ++i)
            if (node->name() == QLatin1String(kRowVars[i]))
                return i;
        return -1;
    }
};

// Both threads' first reads wait for the other one, so that their runs overlap.
struct ProgramMeeting {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    bool met = false;
    void arrive()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++count;
        arrived.notify_all();
        if (arrived.wait_for(lock, std::chrono::milliseconds(ktest::kEventWaitMs), [this] { return count >= 2; }))
            met = true;
    }
};

class RowReader : public KXPVarReader {
public:
    bool readVar(int32_t slot, uint8_t, uint8_t read, KXPProgram::Reg &r) override
    {
        if (meeting) {
            meeting->arrive();
            meeting = nullptr;
        }
        if (row->declines[slot])
            return false;
        r.action = row->action[slot];
        // A null value reads 0, as the node's getters read it.
        const double v = r.action == KXPProgram::actValue ? row->value[slot] : 0.0;
        if (read == KXPProgram::rdFloat)
            r.f = v;
        else if (read == KXPProgram::rdInteger)
            r.i = int64_t(int32_t(v));
        else
            r.i = int64_t(v);
        return true;
    }
    const ProgramRow *row = nullptr;
    ProgramMeeting *meeting = nullptr;
};

QString describeResult(CKXPCustomData *d, const QString &error)
{
    if (!error.isEmpty())
        return QStringLiteral("raises ") + error;
    // An invalid result keeps the null flag of the one before: not part of this record's result.
    return d->isInvalid() ? QStringLiteral("invalid") : d->isNull() ? QStringLiteral("null") : kxpdiff::readValue(d);
}

TEST_F(ProgramTest, TwoThreadsRunOneProgramOverTheirOwnRecords)
{
    // The owning thread evaluates through the parser while another runs the same program with
    // its own registers, over different records: each record gets the single-thread result,
    // errors (division by zero, the Integer product's overflow) included.
    std::vector<ProgramRow> rows(600);
    for (size_t k = 0; k < rows.size(); ++k)
        for (int v = 0; v < 4; ++v) {
            const int pick = int(((uint32_t(k + 1) * 2654435761u + uint32_t(v) * 40503u) >> 16) % 13);
            ProgramRow &row = rows[k];
            row.action[v] = pick == 11   ? KXPProgram::actNull
                            : pick == 12 ? KXPProgram::actInvalid
                                         : KXPProgram::actValue;
            // f2 is 1 now and then (a zero divisor), i1 2e9 (an overflowing product).
            const double values[] = {pick * 0.75 - 2, double(pick % 4), pick == 5 ? 2e9 : pick - 4.0, pick * 1e17};
            row.value[v] = values[v];
            row.declines[v] = false;
        }
    const char *const texts[] = {"(f1 + i1 * 3) / (f2 - 1) - -f2 * 2.5", "i1 * i1 * 4 - (i1 + 7)",
                                 "l1 * 3 - (l1 + 7) + -l1"};
    for (int run = 0; run < 6; ++run) {
        const int ansi = run / 3;
        const char *text = texts[run % 3];
        // Int64 kernels wrap around: only the others raise.
        const bool raises = text[0] != 'l';
        m_engine->setAnsiNulls(ansi != 0);
        kxpdiff::Host host;
        host.forcedState = kxpdiff::stValue;
        kxpdiff::Pair pair(m_engine, QString::fromLatin1(text), &host);
        ASSERT_TRUE(pair.bound()) << text;
        CKXPParser *parser = pair.compiled();
        RowSource source;
        parser->setVarSource(&source);
        std::shared_ptr<KXPProgram> program = parser->sharedProgram();
        ASSERT_TRUE(program && program->shareable()) << text;
        RowReader ownerReader;
        parser->setVarReader(&ownerReader);
        auto owner = [&](size_t k) {
            ownerReader.row = &rows[k];
            QString error;
            try {
                parser->evaluate(nullptr, nullptr, nullptr);
            } catch (const KVNException &e) {
                error = e.message();
            }
            return describeResult(parser->resultObj(), error);
        };
        KXPProgram::Scratch scratch(*program);
        RowReader otherReader;
        auto other = [&](size_t k) {
            otherReader.row = &rows[k];
            QString error;
            try {
                EXPECT_TRUE(program->runShared(&otherReader, scratch));
            } catch (const KVNException &e) {
                error = e.message();
            }
            return describeResult(scratch.result(), error);
        };
        std::vector<QString> expected, got(rows.size());
        QSet<QString> kinds;
        for (size_t k = 0; k < rows.size(); ++k) {
            expected.push_back(owner(k));
            kinds.insert(expected.back().left(4));
        }
        EXPECT_TRUE(parser->ranCompiled());
        EXPECT_TRUE(kinds.contains(QStringLiteral("inva")) && kinds.contains(QStringLiteral("rais")) == raises &&
                    kinds.contains(QStringLiteral("null")) == (ansi != 0))
            << text << " ansi=" << ansi;
        ProgramMeeting meeting;
        ownerReader.meeting = otherReader.meeting = &meeting;
        std::thread second([&] {
            for (size_t k = 1; k < rows.size(); k += 2)
                got[k] = other(k);
        });
        for (size_t k = 0; k < rows.size(); k += 2)
            got[k] = owner(k);
        second.join();
        EXPECT_TRUE(meeting.met) << "both threads run the program at once";
        for (size_t k = 0; k < rows.size(); ++k)
            EXPECT_EQ(got[k].toStdString(), expected[k].toStdString()) << text << " record " << k;
        parser->setVarReader(nullptr);
    }
    m_engine->setAnsiNulls(false);
    if (::testing::Test::HasFailure())
        return;

    // A variable the reader leaves to its node stops the shared run before it writes anything.
    kxpdiff::Host host;
    host.forcedState = kxpdiff::stValue;
    kxpdiff::Pair pair(m_engine, QStringLiteral("f1 * 2 + f2"), &host);
    RowSource source;
    pair.compiled()->setVarSource(&source);
    std::shared_ptr<KXPProgram> program = pair.compiled()->sharedProgram();
    ASSERT_TRUE(program);
    KXPProgram::Scratch scratch(*program);
    RowReader reader;
    ProgramRow row = rows[0];
    row.action[0] = row.action[1] = KXPProgram::actValue;
    row.value[0] = 4;
    reader.row = &row;
    ASSERT_TRUE(program->runShared(&reader, scratch));
    const QString before = describeResult(scratch.result(), QString());
    row.declines[1] = true;
    row.value[0] = 5;
    EXPECT_FALSE(program->runShared(&reader, scratch));
    EXPECT_EQ(describeResult(scratch.result(), QString()), before);

    // Programs that ask nodes for values are not shared, nor are trees that are not compiled.
    for (const char *text : {"Abs(f1) + 1", "f1 * 2 + f9"}) {
        kxpdiff::Pair leaves(m_engine, QString::fromLatin1(text), &host);
        leaves.compiled()->setVarSource(&source);
        EXPECT_FALSE(leaves.compiled()->sharedProgram()) << text;
    }
    pair.tree()->setVarSource(&source);
    EXPECT_FALSE(pair.tree()->sharedProgram());
}

} // namespace

} // namespace kxpprogram_test
