// Compiled programs against the tree they come from: every built-in operator and function over
// typed variables and constants, with values, nulls, invalid values and variables given no
// value, ANSI nulls off and on, must give the same result, flags and error, and ask the same
// variables in the same order.
#include "kxpprogram.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "kxpprogramdiff.h"
#include "kxpregistration.h"
#include <QSet>
#include <gtest/gtest.h>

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
                                 "i1 + 2", "l1 * 2", "-(f1 + 1) * (f1 - 2) + (f1 * 3 - 4)"};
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

} // namespace
