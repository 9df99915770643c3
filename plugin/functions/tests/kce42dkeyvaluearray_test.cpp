// The two-dimensional key-value arrays, the cost-list reader and the cost lookup as expressions
// use them: registered with a real engine through the plug-in's table, evaluated on a table of it.
#include "framework/kce4registration.h"
#include "framework/tests/kce4testengine.h"
#include "functions/kce42dkeyvaluearrayfunctions.h"
#include "functions/kce4bidcostfunctions.h"
#include "kvnexception.h"
#include "model/kce4modelutils.h"
#include "shared/kce4convert.h"

#include <gtest/gtest.h>

namespace kce42dkeyvaluearray_test {

using namespace kce4test;

// gtest builds a new fixture for each test, so neither a registration nor a field written to the
// sheet's record carries over into the next test.
class PluginTwoDimArrays : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = newExpressionEngine();
        // Expressions name the plug-in's functions, so the registration has to come before the
        // first evaluation.
        kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
        sheet.reset(new Sheet(engine.get()));
    }
    void TearDown() override
    {
        // The sheet was built on this engine, so it goes before the functions are unregistered.
        // The engine itself is released only with the fixture.
        sheet.reset();
        kce4::UnRegisterFunctions(engine.get());
    }

    // The literals are decoded as UTF-8 because some expressions hold Chinese characters.
    QString text(const char *expression) const { return sheet->eval(QString::fromUtf8(expression))->asString(); }
    double value(const char *expression) const { return sheet->eval(QString::fromUtf8(expression))->asFloat(); }

    // The error text an evaluation ends with, empty when it ends normally.
    QString failure(const char *expression) const
    {
        // The value is discarded, as only the way the evaluation ends matters. A KVNException
        // hands over its message as a QString, while another standard exception's text is decoded
        // as UTF-8.
        try {
            sheet->eval(QString::fromUtf8(expression));
        } catch (const KVNException &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // Declared before the sheet: members are destroyed in reverse order, so the sheet still goes
    // first if TearDown did not run.
    TIntf<IKXPEngine> engine;
    std::unique_ptr<Sheet> sheet;
};

// Entries appear in array order, so a comparison checks order as well as content. Twelve
// significant digits without trailing zeros turn 30.0 into "30" and hide noise in the last binary
// digits.
std::string shownItems(const TCostItemArr &items)
{
    std::string out;
    for (const TCostItem &item : items)
        out += "(" + std::to_string(item.ID) + "," + QByteArray::number(item.Value, 'g', 12).toStdString() + ")";
    return out;
}

// Results come out ordered by key, whatever the argument order. In the second merge A gets 2+3=5,
// B and C pass through, and "junk", which has no value, is dropped. An incomplete last triple is
// ignored, an unreadable value counts as 0, and exclusion goes by key alone, so the 0 in 'B,2;0|'
// still removes B,2.
TEST_F(PluginTwoDimArrays, ArraysAreBuiltScaledSummedAndFiltered)
{
    // Qty is null in the sheet's record: a triple holding it is skipped.
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"KCE42dKeyValueArray('A', '1', 2.5, 'B', '2', 1.0)", "A,1;2.5|B,2;1|"},
        {"KCE42dKeyValueArray('B', '2', 1.0, 'A', '1', 2.5, 'C')", "A,1;2.5|B,2;1|"},
        {"KCE42dKeyValueArray('A', '1', Qty, 'B', '2', 1.0)", "B,2;1|"},
        {"KCE4SUM2dKeyValueArray('A,1;2|', 'A,1;3|')", "A,1;5|"},
        {"KCE4SUM2dKeyValueArray('B,1;1|A,1;2|', 'A,1;3|C,1;1|junk|')", "A,1;5|B,1;1|C,1;1|"},
        // Repeats inside a merged text are summed.
        {"KCE4SUM2dKeyValueArray('', 'A,1;1|A,1;2|')", "A,1;3|"},
        {"KCE4Multi2dKeyValueArray('A,1;1.005|', 1.0, 2)", "A,1;1.01|"},
        {"KCE4Multi2dKeyValueArray('A,1;2|B,1;x|', 1.5, 2.5)", "A,1;3|B,1;0|"},
        {"KCE4Multi2dKeyValueArray('', 2.0, 2)", ""},
        {"KCE4Exclude2dKeyValueArray('A,1;2|B,2;3|', 'B,2;0|')", "A,1;2|"},
        // A quoted key with a semicolon stays one key.
        {"KCE4SUM2dKeyValueArray('''a;b'',1;2|', '')", "'a;b',1;2|"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed expression tells which
    // row failed.
    for (const auto &c : cases)
        EXPECT_EQ(text(c.expression), QString::fromUtf8(c.expected)) << c.expression;
}

// A pair has to match a whole entry: 'BA,1;9' contains "A,1" but is passed over, and the next
// entry gives 4 despite the blanks around its value. Unlike the merges, this lookup respects case.
// A missing pair gives 0, the same as a stored 0.
TEST_F(PluginTwoDimArrays, ValueBy2dKeyFindsTheExactPair)
{
    const struct {
        const char *expression;
        double expected;
    } cases[] = {
        {"KCE4ValueBy2dKey('B', '2', 'A,1;2.5|B,2;3|')", 3.0},
        {"KCE4ValueBy2dKey('A', '1', 'A,1;2.5|B,2;3|')", 2.5},
        {"KCE4ValueBy2dKey('A', '1', 'BA,1;9|A,1; 4 |')", 4.0},
        {"KCE4ValueBy2dKey('a', '1', 'A,1;2.5|')", 0.0},
        {"KCE4ValueBy2dKey('C', '1', 'A,1;2.5|')", 0.0},
        {"KCE4ValueBy2dKey('A', '1', '  ')", 0.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(value(c.expression), c.expected) << c.expression;
}

// The sum rejects repeats in its first text, and the exclusion rejects them in its second. Either
// key is accepted in the message because the last expression repeats B,1 and the others A,1.
TEST_F(PluginTwoDimArrays, RepeatedKeysRaiseTheDuplicateKeyError)
{
    for (const char *expression : {"KCE42dKeyValueArray('A', '1', 1.0, 'A', '1', 2.0)",
                                   "KCE4SUM2dKeyValueArray('A,1;1|A,1;2|', '')",
                                   "KCE4Exclude2dKeyValueArray('A,1;1|', 'B,1;1|B,1;2|')"})
        EXPECT_TRUE(failure(expression).contains(QStringLiteral("键[A,1]对应的节点已存在")) ||
                    failure(expression).contains(QStringLiteral("键[B,1]对应的节点已存在")))
            << expression << " " << failure(expression).toStdString();
}

// Byte order would put both capitals before both small letters. The expected order depends on the
// locale of the process, so neighbours are compared with localeAwareCompare and not with a fixed
// list.
TEST_F(PluginTwoDimArrays, WrittenKeysFollowTheLocaleNotTheBytes)
{
    TKCE4StrKeyDoubleValueHash hash(QStringLiteral("b,1;1|A,2;2|a,3;3|B,4;4|"));
    const QStringList keys = hash.SortedKeys();
    ASSERT_EQ(keys.size(), 4);
    for (int i = 1; i < keys.size(); ++i)
        EXPECT_LT(QString::localeAwareCompare(keys[i - 1], keys[i]), 0) << keys.join(QLatin1Char(' ')).toStdString();
    // Reading the written text back and writing it again must change nothing, neither order nor
    // values.
    EXPECT_EQ(TKCE4StrKeyDoubleValueHash(hash.ToText()).ToText(), hash.ToText());
}

// Keys meet ignoring case and the blanks around each piece, as a user's hand-written key meets
// the one a function wrote; a key keeps the spelling it was first given.
class Plugin2dKeyTables : public PluginTwoDimArrays {};

// In the third row A,1 gets 2+1=3 and b,2 gets 3+4=7. The last entry, 'a,1;1', counts although no
// bar closes it, and written keys lose their outer blanks.
TEST_F(Plugin2dKeyTables, KeysMeetIgnoringCaseAndBlanks)
{
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"KCE4SUM2dKeyValueArray('a,1;2|', 'A,1;3|')", "a,1;5|"},
        {"KCE4SUM2dKeyValueArray(' A,1 ;2|', 'A,1;3|')", "A,1;5|"},
        {"KCE4SUM2dKeyValueArray('A,1; 2 | b,2 ;3|', 'B,2;4|a,1;1')", "A,1;3|b,2;7|"},
        {"KCE4Exclude2dKeyValueArray('A,1;2|B,2;3|', 'b,2;0|')", "A,1;2|"},
        // A GBK character whose second byte is "|" stays whole.
        {"KCE4SUM2dKeyValueArray('亅,1;2|', '亅,1;3|')", "亅,1;5|"},
        {"KCE4Multi2dKeyValueArray(' x,1 ; 1.005 |', 1.0, 2)", "x,1;1.01|"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(c.expression), QString::fromUtf8(c.expected)) << c.expression;
    // The written key is the first spelling: the lookup by that exact pair finds the sum.
    EXPECT_EQ(value("KCE4ValueBy2dKey('a', '1', KCE4SUM2dKeyValueArray('a,1;2|', ' A,1;3|'))"), 5.0);
}

TEST_F(Plugin2dKeyTables, AKeyRepeatedInAnotherCaseIsADuplicate)
{
    for (const char *expression : {"KCE42dKeyValueArray('a', '1', 1.0, 'A', '1', 2.0)",
                                   "KCE4SUM2dKeyValueArray('a,1;1| A,1 ;2|', '')",
                                   "KCE4Exclude2dKeyValueArray('B,2;1|', 'b,2;1|B,2;2|')"})
        EXPECT_TRUE(failure(expression).contains(QStringLiteral("对应的节点已存在"))) << expression;
    // Repeats in the second text are added, not refused, even when the case differs, so this
    // evaluation ends without an error.
    EXPECT_EQ(failure("KCE4SUM2dKeyValueArray('a,1;1|', 'A,1;2|a,1;3|')"), QString());
}

// A quantity of 3 turns 10 into 30, while -1 leaves the values as they are. Repeated IDs stay
// separate entries, so '1=x;1=2' with quantity 2 gives 0 and 4 under the same ID. Quotes around
// the whole text are ignored.
TEST_F(PluginTwoDimArrays, CostListsKeepTheirOrderAndReadBadValuesAsZero)
{
    const struct {
        const char *text;
        int quantity;
        const char *expected;
    } cases[] = {
        {"2=10;1=5", 3, "(2,30)(1,15)"},
        {"2=10;1=5", -1, "(2,10)(1,5)"},
        {"1=x;1=2", 2, "(1,0)(1,4)"},
        {"\"3=1.5\"", -1, "(3,1.5)"},
        {"", 2, ""},
    };
    for (const auto &c : cases) {
        TCostItemArr items;
        ParseCostList(QString::fromUtf8(c.text), c.quantity, items);
        EXPECT_EQ(shownItems(items), c.expected) << c.text;
    }
    // An unreadable ID throws, whereas an unreadable value becomes 0. The first pair is valid, so
    // the error comes from "two".
    TCostItemArr items;
    EXPECT_THROW(ParseCostList(QStringLiteral("1=2;two=3"), -1, items), EConvertError);
}

TEST_F(PluginTwoDimArrays, BidCostByIDReadsSortedDetails)
{
    // The IDs are given in ascending order because the lookup is a binary search. ID 2 falls
    // between stored IDs and gives 0, as does an empty detail.
    const QString detail =
        CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr({{1, 14.0}, {3, 2.0}, {7, 0.5}}));
    sheet->record->setAsString(QStringLiteral("Detail"), detail);
    const struct {
        const char *expression;
        double expected;
    } cases[] = {
        {"KCE4BidCostByID(1, Detail)", 14.0}, {"KCE4BidCostByID(3, Detail)", 2.0}, {"KCE4BidCostByID(7, Detail)", 0.5},
        {"KCE4BidCostByID(2, Detail)", 0.0},  {"KCE4BidCostByID(1, '')", 0.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(value(c.expression), c.expected) << c.expression;
}

} // namespace kce42dkeyvaluearray_test
