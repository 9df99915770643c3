// Sums and differences of Float figures through the expression language: the "+" and "-"
// operators in the tree and in the compiled program (variables, constants folded into a kernel,
// kernel results), Sum and Average over scalars and long lists. Every expectation is the double
// nearest the figure worked out in integers from the typed decimals.
#include "kinterfaceobject.h"
#include "knumeric.h"
#include "kxpengine.h"
#include "kxpmathstattestkit.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include <QHash>
#include <gtest/gtest.h>
#include <cstdlib>
#include <random>
#include <string>

namespace kxpsumsanddifferences_test {

using Int = __int128;

Int power10(int n)
{
    Int p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The text of units of 10^-k, as written by hand.
std::string unitsText(Int units, int k)
{
    const bool negative = units < 0;
    Int m = negative ? -units : units;
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m > 0);
    if (s.size() <= size_t(k))
        s.insert(s.begin(), size_t(k) + 1 - s.size(), '0');
    if (k > 0)
        s.insert(s.end() - k, '.');
    return negative ? "-" + s : s;
}

// The double nearest units of 10^-k: what a user types, and what a sum by hand is.
double nearest(Int units, int k) { return std::strtod(unitsText(units, k).c_str(), nullptr); }

// Float variables named f... with the values a test gives.
class Values : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent, public IKXPQueryVarValueEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }
    void onQueryVarDataType(IKXPVarNode *, uint8_t &dataType, void *) override { dataType = edtFloat; }
    void onQueryVarValue(IKXPVarNode *node, void *) override { node->setAsFloat(values.value(node->name())); }
    QHash<QString, double> values;
};

class SumsAndDifferencesAsByHand : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine = new CKXPEngine;
        m_engine->AddRef();
        for (CKXPParser *&p : m_parsers) {
            p = m_engine->createParserObj();
            p->AddRef();
        }
        m_parsers[0]->setEvaluationMode(CKXPParser::emTree);
        m_parsers[1]->setEvaluationMode(CKXPParser::emCompiled);
    }
    void TearDown() override
    {
        for (CKXPParser *p : m_parsers)
            p->Release();
        m_engine->Release();
    }
    void parse(const QString &text)
    {
        for (CKXPParser *p : m_parsers) {
            p->setOnQueryVarValue(&m_values);
            p->setExpression(text, &m_values, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // The value of the parsed text in the tree, and in the compiled program (which runs from the
    // second evaluation on); both must be the same double.
    double evaluate()
    {
        m_parsers[0]->evaluate(nullptr, nullptr, nullptr);
        const double tree = m_parsers[0]->resultObj()->asFloat();
        m_parsers[1]->evaluate(nullptr, nullptr, nullptr);
        m_parsers[1]->evaluate(nullptr, nullptr, nullptr);
        const double compiled = m_parsers[1]->resultObj()->asFloat();
        EXPECT_TRUE(m_parsers[1]->ranCompiled());
        EXPECT_EQ(tree, compiled);
        return compiled;
    }

    CKXPEngine *m_engine = nullptr;
    CKXPParser *m_parsers[2] = {};
    Values m_values;
};

TEST_F(SumsAndDifferencesAsByHand, OperatorsGiveTheFigureByHand)
{
    const struct {
        const char *text;
        double f1, f2, f3;
        const char *byHand;
    } cases[] = {
        {"f1 - f2", 10.135, 10, 0, "0.135"},
        {"f1 - f2", 100.005, 100, 0, "0.005"},
        {"f1 - f2", 8939.863, 7941.188, 0, "998.675"},
        {"f2 - f1", 8939.863, 7941.188, 0, "-998.675"},
        {"f1 + f2", 0.1, 0.2, 0, "0.3"},
        {"f1 + f2 - f3", 1234567.89, 0.015, 1234567.8, "0.105"},
        // A constant operand folded into the kernel, whole or not.
        {"f1 - 10", 10.135, 0, 0, "0.135"},
        {"f1 - 100.000", 100.005, 0, 0, "0.005"},
        {"10.135 - f1", 10, 0, 0, "0.135"},
        // The tax-reform sample's machines: 2340 with their tax, twice 1170 / 1.17 without.
        {"f1 - f2 / f3 * 2", 2340, 1170, 1.17, "340"},
        {"(f1 - f2 / f3 * 2) / 4000", 2340, 1170, 1.17, "0.085"},
        // Whole figures and figures with no decimal fraction are exact already.
        {"f1 + f2", 4503599627370496.0, 3, 0, "4503599627370499"},
        {"f1 - f2", 7, 2.5, 0, "4.5"},
        // Past the 15 digits of the larger operand, up to 5.6e14: the smaller keeps its decimals.
        {"f1 + f2", 98765432109876.5, 0.03, 0, "98765432109876.53"},
        {"f1 - f2", 4567890123456.78, 0.009, 0, "4567890123456.771"},
        {"f1 + f2", 500000000000000, 0.3, 0, "500000000000000.3"},
        {"f1 - f2 + f3", 12345678901234.5, 12345678901234.4, 0.005, "0.105"},
        // Large terms that cancel leave the small one its digits.
        {"f1 - f2 + f3", 12345678901.23, 12345678901.23, 100.00499, "100.00499"},
        {"f1 + f3 - f2", 98765432109.87, 98765432109.86, 0.005, "0.015"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text + std::string(" over ") + std::to_string(c.f1) + ", " + std::to_string(c.f2));
        m_values.values = {{QStringLiteral("f1"), c.f1}, {QStringLiteral("f2"), c.f2}, {QStringLiteral("f3"), c.f3}};
        parse(QString::fromLatin1(c.text));
        EXPECT_EQ(evaluate(), std::strtod(c.byHand, nullptr));
    }
    // Constants alone, folded when the text is parsed.
    for (const auto &c : {std::make_pair("10.135 - 10", "0.135"), std::make_pair("100.005 - 100", "0.005"),
                          std::make_pair("0.1 + 0.2", "0.3")}) {
        parse(QString::fromLatin1(c.first));
        EXPECT_EQ(evaluate(), std::strtod(c.second, nullptr)) << c.first;
    }
    // A term that is no short decimal is added as the double it is: the double of 1 / 3 is
    // 0.333333333333333314829616256247390992939472198486328125, and one more is exactly that.
    m_values.values = {{QStringLiteral("f1"), 1.0 / 3}, {QStringLiteral("f2"), 1}};
    parse(QStringLiteral("f1 + f2"));
    EXPECT_EQ(evaluate(), std::strtod("1.333333333333333314829616256247390992939472198486328125", nullptr));
}

// Differences of typed figures of 0 to 4 decimals, at magnitudes up to 10^9, and chains of
// sums of cent amounts, through both forms of the expression.
TEST_F(SumsAndDifferencesAsByHand, TypedFiguresCombineAsTheirDecimals)
{
    std::mt19937_64 random(20270105);
    const auto figure = [&](int k) { return Int(random() % 1000000000ull) * power10(k) + Int(random() % 10000ull) % power10(k); };
    parse(QStringLiteral("f1 - f2"));
    long wrong = 0;
    for (int i = 0; i < 5000; ++i) {
        const int ka = int(random() % 5), kb = int(random() % 5), k = std::max(ka, kb);
        const Int a = figure(ka);
        // b a little above or below a: the difference is small beside the figures.
        const Int b = std::max<Int>(1, a * power10(kb) / power10(ka) + Int(random() % 20001) - 10000);
        m_values.values = {{QStringLiteral("f1"), nearest(a, ka)}, {QStringLiteral("f2"), nearest(b, kb)}};
        const Int exact = a * power10(k - ka) - b * power10(k - kb);
        if (evaluate() != nearest(exact, k) && ++wrong <= 5)
            ADD_FAILURE() << unitsText(a, ka) << " - " << unitsText(b, kb) << " is " << unitsText(exact, k);
    }
    EXPECT_EQ(wrong, 0);
    // Fifty cent amounts added one after the other in one expression.
    QStringList names;
    for (int j = 1; j <= 50; ++j)
        names << QStringLiteral("f%1").arg(j);
    parse(names.join(QStringLiteral(" + ")));
    for (int i = 0; i < 200; ++i) {
        Int total = 0;
        for (int j = 1; j <= 50; ++j) {
            const Int cents = Int(random() % 10000000ull);
            total += cents;
            m_values.values[QStringLiteral("f%1").arg(j)] = nearest(cents, 2);
        }
        ASSERT_EQ(evaluate(), nearest(total, 2)) << "by hand " << unitsText(total, 2);
    }
}

using namespace kxpq;

class SumsAndDifferencesAsByHandStat : public Fixture {};

// Sum and Average over long lists of cent amounts, deductions among them, against the integer
// total: added one after the other such totals went a cent low.
TEST_F(SumsAndDifferencesAsByHandStat, SumAndAverageOfLongListsAreTheTotalByHand)
{
    std::mt19937_64 random(20270106);
    for (const int count : {2, 21, 137, 1000, 10000, 100000}) {
        QVariantList items;
        Int total = 0;
        for (int j = 0; j < count; ++j) {
            Int cents = Int(random() % 10000000ull);
            if (j % 5 == 4)
                cents = -cents;
            total += cents;
            items << nearest(cents, 2);
        }
        SCOPED_TRACE(std::to_string(count) + " items, by hand " + unitsText(total, 2));
        Ref<CKXPCustomData> sum = call("Sum", {Arg{edtFloatList, QVariant(items)}});
        ASSERT_TRUE(sum);
        EXPECT_EQ(sum->asFloat(), nearest(total, 2));
        Ref<CKXPCustomData> split = call("Sum", {F(items.at(0).toDouble()), Arg{edtFloatList, QVariant(items.mid(1))}});
        EXPECT_EQ(split->asFloat(), nearest(total, 2));
        Ref<CKXPCustomData> average = call("Average", {Arg{edtFloatList, QVariant(items)}});
        // The total over the count, as the program divides it.
        EXPECT_EQ(average->asFloat(), nearest(total, 2) / double(count));
    }
    // Scalars: 0.1 + 0.2 - 0.3 is nothing.
    EXPECT_EQ(call("Sum", {F(0.1), F(0.2), F(-0.3)})->asFloat(), 0.0);
    EXPECT_EQ(call("Sum", {F(100.005), F(-100)})->asFloat(), 0.005);
}

} // namespace kxpsumsanddifferences_test
