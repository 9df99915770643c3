/*
 * Tests elevation expressions, which mix numbers, imperial lengths and at most one name, at two
 * levels. The helper run() drives KUVParser directly through parsing, normalising and addend
 * marking, and the tables compare its trees and messages. The other tests use the exported
 * functions that turn typed text into a store form in metres and that store form into display and
 * edit texts. All of them read the elevation unit set with useUnit(3, ...) and the current digit
 * format, so both must be set before a text is handed over. The last two tests require accepted
 * texts to return to the same store form through their edit form.
 */
#include "kuvconversionfixture.h"
#include "kuvdigitgroup.h"
#include "kuvexpr.h"
#include <QRandomGenerator>
#include <functional>
#include <memory>

namespace kuvelevation_test {

using namespace KUV;
using kuvconversionfixture::ConversionSettings;

// The tree in full parentheses; a negated group gets a leading "-".
QString treeText(const KUVNode *node)
{
    // A missing child shows up as text in the comparison instead of being dereferenced.
    if (!node)
        return QStringLiteral("<null>");
    // The negated flag is not printed for an operand, whose sign is part of its own text, as in
    // "-A".
    if (node->isOperand())
        return node->text;
    const QString inner = QLatin1Char('(') + treeText(node->left) + node->text + treeText(node->right) + QLatin1Char(')');
    return node->negated ? QLatin1Char('-') + inner : inner;
}

// What is left of one run after its tree has been deleted. An error can come with an empty
// message, so the flag and not the message tells whether the text was refused.
struct Outcome {
    QString tree;
    bool error = false;
    QString message;
    bool marked = false;
};

// Parse only, or parse, normalise and mark as the elevation functions do.
Outcome run(const QString &text, bool normalise)
{
    Outcome out;
    KUVParser parser(text);
    KUVNode *root = parser.parse();
    if (normalise && root && !parser.hasError()) {
        // Success is tested again after this call because normalising can fail by itself, for
        // example on 1/0. The tree and mark then keep their empty defaults.
        parser.normalize(root);
        if (root && !parser.hasError()) {
            // The mark and the tree text are taken before markAddends runs, so a text refused only
            // at that step still reports its normalised tree. A+B gives "(A+B)" together with an
            // error.
            out.marked = root->isVar;
            out.tree = treeText(root);
            parser.markAddends(root);
        }
    } else {
        // Reached for a plain parse, and also when normalising was asked for but parsing failed or
        // gave no root. Blank input has no root and no error, which yields an empty tree.
        out.tree = root ? treeText(root) : QString();
    }
    // Read after the last step, so that errors from parsing, normalising and marking all end up in
    // the same flag.
    out.error = parser.hasError();
    out.message = parser.errorMessage();
    // The caller of parse() has to delete the root. Blank input leaves it null, which delete
    // accepts.
    delete root;
    return out;
}

class KuvElevationTable : public ConversionSettings {};

TEST_F(KuvElevationTable, ParserTexts)
{
    struct Case {
        const char *unit;  // the elevation unit
        const char *text;
        const char *tree;  // nullptr: not compared
        bool error;
        // An empty message in a row with an error means that the message is not compared.
        const char *message;
    };
    const char *m = "Meters";
    const char *ft = "Feet and fractional inches";
    // These are trees before any folding. A minus after an operator belongs to the operand, so
    // 5--3 gives (5--3), and a further pair cancels, so 5---3 gives (5-3). The unit decides how a
    // slash is read: with feet and fractional inches 6/2" is one length, while 6/2 without the
    // inch mark, or the same text in metres, is a division. Numbers are accepted up to and
    // including 1000000000000000.
    const Case cases[] = {
        {m, "", "", false, ""},
        {m, "   ", "", false, ""},
        {m, "5--3", "(5--3)", false, ""},
        {m, "5---3", "(5-3)", false, ""},
        {m, "+5", "5", false, ""},
        {m, "2+1)", "(2+1))", false, ""},
        {m, "5 - -3", "((5-)-3)", false, ""},
        {m, "1*2+3*4*5", "((1*2)+((3*4)*5))", false, ""},
        {m, "1-2*3-4", "((1-(2*3))-4)", false, ""},
        {m, "1/2/3", "((1/2)/3)", false, ""},
        {m, "(1+2)*3", "((1+2)*3)", false, ""},
        {m, "(1+2", nullptr, true, "missing(error!"},
        {m, "((1+2", nullptr, true, "missing) error!"},
        {m, "abs(3)", nullptr, true, "unsupport function!"},
        {m, "2*()", nullptr, true, ""},
        {m, "2*(", nullptr, true, ""},
        {m, "2*", nullptr, true, "can not be nil afer operator"},
        {m, "2 3", "2 3", false, ""},
        {m, "2 (3)", nullptr, true, "unsupport function!"},
        {m, "1000000000000000", "1000000000000000", false, ""},
        {m, "1000000000000001", nullptr, true, "1000000000000001 is too big"},
        {m, "-1000000000000001", nullptr, true, "-1000000000000001 is too Small"},
        {m, "-A", "-A", false, ""},
        {m, "*/5", nullptr, true, "can not be nil afer operator"},
        {ft, "5'6 1/2\"", "5'6 1/2\"", false, ""},
        {ft, "6/2\"", "6/2\"", false, ""},
        {ft, "6/2", "(6/2)", false, ""},
        {ft, "5'6 1/0\"", nullptr, true, "Imperial format error: 5'6 1/0\""},
        {m, "5'6 1/2\"", "(5'6 1/2\")", false, ""},
        {m, "6/2\"", "(6/2\")", false, ""},
    };
    for (const Case &c : cases) {
        // The unit must be set before parsing, since the same text splits into different operands
        // in different units.
        useUnit(3, c.unit);
        const Outcome out = run(QString::fromUtf8(c.text), false);
        if (c.tree) {
            EXPECT_EQ(out.tree, QString::fromUtf8(c.tree)) << c.text;
        }
        EXPECT_EQ(out.error, c.error) << c.text;
        if (c.error && *c.message) {
            EXPECT_EQ(out.message, QString::fromUtf8(c.message)) << c.text;
        }
    }
    // Two operands without an operator between them.
    EXPECT_EQ(run(QStringLiteral("(1)(2)"), false).message, QStringLiteral("missing operator!"));
    EXPECT_EQ(run(QStringLiteral("(1+A)(2*3)4"), false).message, QStringLiteral("missing operator!"));
    // Asking for normalisation changes nothing here, because run() skips that step once the parser
    // holds an error.
    EXPECT_EQ(run(QStringLiteral("-(A+1)(x*2)3"), true).message, QStringLiteral("missing operator!"));

    // The name count and the lone minus sign fail at addend marking, without a message.
    struct Mark {
        const char *unit;
        const char *text;
        bool error;
    };
    // These texts get through parsing and normalising and are judged only by markAddends. A+B has
    // two names and fails, 2*A+3 has one and passes, and 5'6 1/2" passes only in the imperial
    // unit.
    const Mark marks[] = {{m, "A+B", true},          {m, "2*A+3", false}, {m, "-", true},
                          {m, "(-)", true},          {m, "-A", false},    {m, "5'6 1/2\"", true},
                          {ft, "5'6 1/2\"", false},  {m, "6/2\"", false}, {m, "A", false},
                          {m, "5 - -3", true},       {m, "---\t-------0", true}};
    for (const Mark &c : marks) {
        useUnit(3, c.unit);
        const Outcome out = run(QString::fromUtf8(c.text), true);
        EXPECT_EQ(out.error, c.error) << c.unit << " " << c.text;
        if (c.error) {
            EXPECT_EQ(out.message, QString()) << c.text;
        }
    }
}

TEST_F(KuvElevationTable, NormalisedTrees)
{
    struct Case {
        const char *text;
        const char *tree;
        bool marked;
    };
    // Constants are folded around the name. For 5-(1-A) the signs give 5-1+A, written (A+4), and
    // 12/(A/3) becomes 12*3/A, so (36/A). A number is multiplied into a sum: 2*(A+1)*3 goes
    // through 2*A+2 to ((6*A)+6), while A*(B+1) stays as it is. A negative constant may remain an
    // addend, as in (A+-4) for (A+1)-5.
    const Case cases[] = {
        {"2+3", "5", false},
        {"A+2+3", "(A+5)", false},
        {"5-(A+1)", "(4-A)", false},
        {"5-(A-1)", "(6-A)", false},
        {"5-(1+A)", "(4-A)", false},
        {"5-(1-A)", "(A+4)", false},
        {"5+(A+1)", "(A+6)", false},
        {"5+(A-1)", "(A+4)", false},
        {"5+(1+A)", "(A+6)", false},
        {"5+(1-A)", "(6-A)", false},
        {"2*(A*3)", "(6*A)", true},
        {"12*(A/3)", "(4*A)", true},
        {"2*(3*A)", "(6*A)", true},
        {"2*(6/A)", "(12/A)", true},
        {"12/(A*3)", "(4/A)", true},
        {"12/(A/3)", "(36/A)", true},
        {"10/(2*A)", "(5/A)", true},
        {"12/(3/A)", "(4*A)", true},
        {"(A+1)+5", "(A+6)", false},
        {"(A-1)+5", "(A+4)", false},
        {"(1+A)+5", "(A+6)", false},
        {"(1-A)+5", "(6-A)", false},
        {"-(A+1)+5", "(4-A)", false},
        {"-(A-1)+5", "(6-A)", false},
        {"-(1+A)+5", "(4-A)", false},
        {"-(1-A)+5", "(4+A)", false},
        {"(A+1)-5", "(A+-4)", false},
        {"(A-1)-5", "(A-6)", false},
        {"(1+A)-5", "(A+-4)", false},
        {"(1-A)-5", "(-4-A)", false},
        {"-(A+1)-5", "(-6-A)", false},
        {"-(A-1)-5", "(-4-A)", false},
        {"-(1+A)-5", "(-6-A)", false},
        {"-(1-A)-5", "(-6+A)", false},
        {"(2*A)*3", "(6*A)", true},
        {"(6/A)*2", "(12/A)", true},
        {"(A*2)*3", "(6*A)", true},
        {"(A/2)*4", "(A*2)", true},
        {"(A*6)/3", "(A*2)", true},
        {"(A/2)/3", "(A/6)", true},
        {"(6*A)/3", "(2*A)", true},
        {"(6/A)/3", "(2/A)", true},
        {"2*(A+1)", "((2*A)+2)", false},
        {"2*(A+1)*3", "((6*A)+6)", false},
        {"(A+1)*2", "((A*2)+2)", false},
        {"-(2+3)", "-5", false},
        {"4-(-(A+1))", "(A+5)", false},
        {"A+B", "(A+B)", true},
        {"A*(B+1)", "(A*(B+1))", false},
        {"2*A+3", "((2*A)+3)", false},
    };
    useUnit(3, "Meters");
    for (const Case &c : cases) {
        const Outcome out = run(QString::fromUtf8(c.text), true);
        EXPECT_EQ(out.tree, QString::fromUtf8(c.tree)) << c.text;
        // Only true is compared. A row with false does not claim that the root is unmarked.
        if (c.marked) {
            EXPECT_TRUE(out.marked) << c.text;
        }
    }
    // Both rows with two names are then refused by the name count.
    EXPECT_TRUE(run(QStringLiteral("A+B"), true).error);
    EXPECT_TRUE(run(QStringLiteral("A*(B+1)"), true).error);

    struct Failure {
        const char *unit;
        const char *text;
        const char *message;
    };
    // A number with a foot or inch mark counts as a length and a bare one as a constant. Lengths
    // cannot be added to constants, multiplied by each other or used as divisors. Division by zero
    // is refused in both units.
    const Failure failures[] = {
        {"Feet and fractional inches", "A*2'", "var can not div or mul with imperial"},
        {"Feet and fractional inches", "5'+3", "imperial number can not add with const!"},
        {"Feet and fractional inches", "5'-3", "imperial number can not sub with const!"},
        {"Feet and fractional inches", "5'*3'", "imperial can not mul by imperial!"},
        {"Feet and fractional inches", "3/5'", "not imperial can not div by imperial!"},
        {"Feet and fractional inches", "6'/2'", "imperial can not div by imperial!"},
        {"Meters", "1/0", "can not div by zero!"},
        {"Feet and fractional inches", "1/0", "can not div by zero!"},
    };
    for (const Failure &f : failures) {
        useUnit(3, f.unit);
        const Outcome out = run(QString::fromUtf8(f.text), true);
        EXPECT_TRUE(out.error) << f.text;
        EXPECT_EQ(out.message, QString::fromUtf8(f.message)) << f.text;
    }
    useUnit(3, "Feet and fractional inches");
    // The allowed counterparts: a length plus a length, and a length scaled by a constant.
    EXPECT_FALSE(run(QStringLiteral("5'+3'"), true).error);
    EXPECT_FALSE(run(QStringLiteral("2*5'"), true).error);
}

TEST_F(KuvElevationTable, ElevationValuesThroughTheExports)
{
    struct Case {
        const char *unit;
        const char *input;
        const char *store;    // getElevStoreValue of the input
        bool valid;           // checkElevEditValue of the input
        const char *display;  // getElevDisplayValue of the store text
        const char *edit;     // getElevEditValue of the store text
    };
    const char *m = "Meters";
    const char *ft = "Feet and fractional inches";
    // Only addends are lengths and get converted; factors of the name stay. In feet (2*A)+3 is
    // stored as (2*A)+0.9144, since 3 * 0.3048 = 0.9144, and the 2 is untouched. A negative addend
    // is stored in parentheses, so A+-2 becomes A+(-0.6096). Refused texts such as A+B or A*2'
    // come back unchanged, and so does blank input, which the check also refuses.
    const Case cases[] = {
        {m, "", "", false, "", ""},
        {m, "   ", "   ", false, "   ", "   "},
        {m, "A", "A", true, "A", "A"},
        {m, "A+B", "A+B", false, "A+B", "A+B"},
        {m, "A+5", "A+5", true, "A+5.00 m", "A+5"},
        {m, "2*A", "2*A", true, "2*A", "2*A"},
        {m, "A+-1.5", "A+(-1.5)", true, "A+(-1.50 m)", "A+(-1.5)"},
        {m, "(2*A)+3", "(2*A)+3", true, "(2*A)+3.00 m", "(2*A)+3"},
        {m, "2.5", "2.5", true, "2.50 m", "2.5"},
        {m, "5-(A+1)", "4-A", true, "4.00 m-A", "4-A"},
        {ft, "A", "A", true, "A", "A"},
        {ft, "A+5", "A+1.524", true, "A+5' 0\"", "A+5"},
        {ft, "A+5'6\"", "A+1.6764", true, "A+5' 6\"", "A+5'6\""},
        {ft, "A+5.5", "A+5.5", false, nullptr, nullptr},
        {ft, "2*A", "2*A", true, "2*A", "2*A"},
        {ft, "A+-2", "A+(-0.6096)", true, "A+(-2' 0\")", "A+(-2)"},
        {ft, "A+-(1'6\")", "A+(-0.4572)", true, "A+(-1' 6\")", "A+(-1'6\")"},
        {ft, "(2*A)+3", "(2*A)+0.9144", true, "(2*A)+3' 0\"", "(2*A)+3"},
        {ft, "A+B", "A+B", false, "A+B", "A+B"},
        {ft, "A*2'", "A*2'", false, "A*2'", "A*2'"},
    };
    for (const Case &c : cases) {
        useUnit(3, c.unit);
        const QString input = QString::fromUtf8(c.input);
        const QString store = getElevStoreValue(input);
        EXPECT_EQ(store, QString::fromUtf8(c.store)) << c.unit << " " << c.input;
        EXPECT_EQ(checkElevEditValue(input), c.valid) << c.unit << " " << c.input;
        // The display and edit functions are fed the store text, not the typed input, because they
        // expect numbers in metres.
        if (c.display) {
            EXPECT_EQ(getElevDisplayValue(store), QString::fromUtf8(c.display)) << c.unit << " " << c.input;
        }
        if (c.edit) {
            EXPECT_EQ(getElevEditValue(store), QString::fromUtf8(c.edit)) << c.unit << " " << c.input;
        }
    }

    // The store function and the check read the user's separators.
    useUnit(3, m);
    // From here the comma is the decimal sign and the point the separator. The store form keeps
    // the point regardless, so 1,5 is stored as 1.5 and turned back into a comma for display and
    // editing.
    KUVMgr::setCurDigitFormat(QStringLiteral(","), QStringLiteral("."));
    EXPECT_EQ(getElevStoreValue(QStringLiteral("1,5")), QStringLiteral("1.5"));
    EXPECT_TRUE(checkElevEditValue(QStringLiteral("A+1,5")));
    EXPECT_EQ(getElevStoreValue(QStringLiteral("A+1,5")), QStringLiteral("A+1.5"));
    EXPECT_EQ(getElevDisplayValue(QStringLiteral("A+1.5")), QStringLiteral("A+1,50 m"));
    EXPECT_EQ(getElevEditValue(QStringLiteral("2.5*A+1.5")), QStringLiteral("2,5*A+1,5"));
    EXPECT_EQ(getElevStoreValue(getElevEditValue(QStringLiteral("2.5*A+1.5"))), QStringLiteral("2.5*A+1.5"));
}

class KuvElevationMends : public ConversionSettings {};

// A negated group keeps its sign in the store text; positive groups print as before.
TEST_F(KuvElevationMends, NegatedGroupsKeepTheirSign)
{
    struct Case {
        const char *unit;
        const char *input;
        const char *store;
    };
    // A minus before a group either folds into a number, as 3*-(2) gives -6, or stays in front of
    // the group: in feet -(A+1) becomes -(A+0.3048), with only the addend converted. Two signs
    // cancel, so -(-A) gives A. In 5-(-(2*A)+1) the constants fold to 4 and the negated group
    // keeps its own minus, hence 4--(2*A).
    const Case cases[] = {
        {"Meters", "-(5)", "-5"},
        {"Meters", "-(A+1)", "-(A+1)"},
        {"Meters", "(A+1)", "(A+1)"},
        {"Meters", "-(A)", "-A"},
        {"Meters", "-(-A)", "A"},
        {"Meters", "-(2*A)+3", "-(2*A)+3"},
        {"Meters", "(2*A)+3", "(2*A)+3"},
        {"Meters", "5-(-(2*A)+1)", "4--(2*A)"},
        {"Meters", "3*-(2)", "-6"},
        {"Feet and fractional inches", "-(5)", "-1.524"},
        {"Feet and fractional inches", "-(A+1)", "-(A+0.3048)"},
        {"Feet and fractional inches", "-(5'6\")", "-1.6764"},
    };
    for (const Case &c : cases) {
        useUnit(3, c.unit);
        const QString store = getElevStoreValue(QString::fromUtf8(c.input));
        EXPECT_EQ(store, QString::fromUtf8(c.store)) << c.unit << " " << c.input;
        // The store form must be stable: turned into edit text and read again, it gives the same
        // text, sign included.
        EXPECT_EQ(getElevStoreValue(getElevEditValue(store)), store) << c.unit << " " << c.input;
    }
    useUnit(3, "Meters");
    EXPECT_EQ(getElevDisplayValue(QStringLiteral("-(A+1)")), QStringLiteral("-(A+1.00 m)"));
    EXPECT_EQ(getElevDisplayValue(QStringLiteral("-5")), QStringLiteral("-5.00 m"));
}

TEST_F(KuvElevationMends, DeepNestingFailsWithItsOwnMessage)
{
    useUnit(3, "Meters");
    auto nested = [](int depth) {
        return QString(depth, QLatin1Char('(')) + QLatin1Char('1') + QString(depth, QLatin1Char(')'));
    };
    // Parentheses around a single number leave no node behind, so 200 levels reduce to the bare
    // operand.
    EXPECT_EQ(run(nested(200), true).tree, QStringLiteral("1"));
    EXPECT_FALSE(run(nested(256), true).error);
    // 256 levels are the most that pass, and 257 is the first depth refused. The depth of 200000
    // shows that the limit stops the descent early and does not merely report it afterwards.
    for (int depth : {257, 300, 200000}) {
        const Outcome out = run(nested(depth), true);
        EXPECT_TRUE(out.error) << depth;
        EXPECT_EQ(out.message, QStringLiteral("expression nested too deeply!")) << depth;
    }
    const QString deep = nested(200000);
    // A refused text is handed back unchanged by the store and display functions, so a caller has
    // to ask checkElevEditValue to learn that it was refused.
    EXPECT_EQ(getElevStoreValue(deep), deep);
    EXPECT_FALSE(checkElevEditValue(deep));
    EXPECT_EQ(getElevDisplayValue(deep), deep);
    // A missing parenthesis deep inside is still reported as such.
    EXPECT_EQ(run(QString(100, QLatin1Char('(')) + QStringLiteral("1"), true).message, QStringLiteral("missing) error!"));

    // Long chains make deep trees too: a bound on the operators keeps the stack whole.
    QString chain = QStringLiteral("1");
    // Without parentheses the nesting limit does not apply, yet each operator adds a level: 1+1+1
    // parses as ((1+1)+1). A thousand additions still work and sum to 1001.
    for (int i = 0; i < 1000; ++i)
        chain += QStringLiteral("+1");
    EXPECT_EQ(getElevStoreValue(chain), QStringLiteral("1001"));
    // The same chain grows to 101000 operators, beyond the limit on operators.
    for (int i = 0; i < 100000; ++i)
        chain += QStringLiteral("+1");
    EXPECT_EQ(run(chain, true).message, QStringLiteral("expression too long!"));
    EXPECT_EQ(getElevStoreValue(chain), chain);
}

// Bad input of every kind: an answer, never an exception or a crash.
TEST_F(KuvElevationMends, BadInputGivesAnAnswer)
{
    const QString texts[] = {QStringLiteral("5 - -3"),  QStringLiteral("1/0"),      QStringLiteral("()"),
                             QStringLiteral("(((()))"), QStringLiteral(")))"),      QStringLiteral("+"),
                             QStringLiteral("*"),       QStringLiteral("--"),       QStringLiteral("2e2.'"),
                             QStringLiteral("nan"),     QStringLiteral("inf+A"),    QString::fromUtf8("\xd9\xa1+A"),
                             QStringLiteral("A/(B+1)"), QStringLiteral("3/(A+1)"),  QString(100000, QLatin1Char('7')),
                             QStringLiteral("1e400"),   QStringLiteral("1e308*10")};
    for (const char *unit : {"Meters", "Feet and fractional inches", "Decimal feet"}) {
        useUnit(3, unit);
        for (const QString &text : texts) {
            // Returned values are ignored in this loop; the calls only have to come back without
            // throwing.
            EXPECT_NO_THROW(getElevStoreValue(text)) << unit;
            EXPECT_NO_THROW(getElevEditValue(text)) << unit;
            EXPECT_NO_THROW(getElevDisplayValue(text)) << unit;
            EXPECT_NO_THROW(checkElevEditValue(text)) << unit;
        }
        // 1e308 fits in a double, but ten times that does not, so the product must be refused like
        // a division by zero.
        EXPECT_FALSE(checkElevEditValue(QStringLiteral("1/0")));
        EXPECT_FALSE(checkElevEditValue(QStringLiteral("1e308*10")));
    }
}

class KuvElevationProperty : public ConversionSettings {};

// Generated elevations: every text the check accepts comes back to its store form through its
// edit form.
TEST_F(KuvElevationProperty, EditFormRestoresTheStoreForm)
{
    // A fixed seed gives the same inputs on every run, so a failure can be repeated. An extra or
    // reordered draw changes all the inputs after it.
    QRandomGenerator random(20261219);
    const QStringList numbers = {QStringLiteral("0"),     QStringLiteral("1"),   QStringLiteral("2.5"),
                                 QStringLiteral("0.125"), QStringLiteral("12"),  QStringLiteral("100.75"),
                                 QStringLiteral("-3"),    QStringLiteral("3.3"), QStringLiteral("0.001"),
                                 QStringLiteral("7")};
    const QStringList literals = {QStringLiteral("5'6 1/2\""), QStringLiteral("3'"), QStringLiteral("7\""),
                                  QStringLiteral("1/4\""),     QStringLiteral("2'0\"")};
    const char *const ops[] = {"+", "-", "*", "/"};
    // Builds a random expression by calling itself, which is why it is held in a std::function.
    // The nameUsed flag is passed by reference through both halves, so a text contains A at most
    // once and does not fail the name count.
    std::function<QString(int, bool &, bool)> term = [&](int depth, bool &nameUsed, bool imperial) -> QString {
        const quint32 pick = random.bounded(10);
        if (depth > 0 && pick < 4) {
            // The halves are built in separate statements because the order of evaluation inside
            // one expression is not fixed, and the draws have to come in the same order each time.
            const QString l = term(depth - 1, nameUsed, imperial);
            const QString r = term(depth - 1, nameUsed, imperial);
            const QString text = l + QLatin1String(ops[random.bounded(4)]) + r;
            return random.bounded(3) == 0 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
        }
        // Once the name is used, these picks fall through to a literal or a number. At depth 0 the
        // picks below 4 arrive here as well, so the recursion ends with a leaf.
        if (pick < 6 && !nameUsed) {
            nameUsed = true;
            return QStringLiteral("A");
        }
        if (imperial && pick < 8)
            return literals.at(int(random.bounded(literals.size())));
        QString n = numbers.at(int(random.bounded(numbers.size())));
        // One number in five is wrapped in a negated group. For "-3" this makes -(-3), which
        // covers cancelling signs.
        return random.bounded(5) == 0 ? QStringLiteral("-(") + n + QLatin1Char(')') : n;
    };
    // The generated numbers are written with a point in all runs. Where decimalComma is set, that
    // point is the digit separator and not the decimal sign.
    const struct {
        const char *unit;
        bool decimalComma;
    } runs[] = {{"Meters", false},           {"Millimeters", false},       {"Decimal feet", false},
                {"Feet and fractional inches", false}, {"Fractional inches", false}, {"Decimal inches", false},
                {"Meters", true},            {"Feet and fractional inches", true}};
    for (const auto &run : runs) {
        const char *unit = run.unit;
        useUnit(3, unit);
        if (run.decimalComma)
            KUVMgr::setCurDigitFormat(QStringLiteral(","), QStringLiteral("."));
        else
            KUVMgr::setCurDigitFormat(QStringLiteral("."), QStringLiteral(","));
        // Read after useUnit, as it depends on the unit just chosen. It decides whether foot and
        // inch literals are mixed into the input.
        const bool imperial = KUVMgr::curConfigMeasure(3)->getCurUnit()->getUnitIdentifyCode() <= 13;
        int accepted = 0;
        for (int i = 0; i < 1500; ++i) {
            bool nameUsed = false;
            const QString input = term(3, nameUsed, imperial);
            // The round trip is required only of accepted texts. Generated ones may be refused,
            // for example for dividing by zero.
            if (!checkElevEditValue(input))
                continue;
            ++accepted;
            const QString store = getElevStoreValue(input);
            const QString edit = getElevEditValue(store);
            ASSERT_EQ(getElevStoreValue(edit), store) << unit << " input " << qPrintable(input) << " edit "
                                                      << qPrintable(edit);
        }
        // Keeps the test from passing on nothing: more than 300 of the 1500 inputs must have gone
        // through the round trip.
        EXPECT_GT(accepted, 300) << unit;
    }
}

class KuvElevationRoundTrip : public ConversionSettings {};

// Inputs the fuzzer found, and their neighbours: addends whose store number no edit text brings
// back (too many digits for the units' conversions to keep) make the text invalid, so that
// every accepted text comes back to its store form through its edit form.
TEST_F(KuvElevationRoundTrip, AcceptedTextsComeBackThroughTheirEditForm)
{
    const char *ft = "Feet and fractional inches";
    const char *decimalFeet = "Decimal feet";
    // The limit depends on the number of digits: in feet 96733896626 is still accepted, while
    // 96733896626222 is refused.
    const struct {
        const char *unit;
        bool decimalComma;
        // A byte array, because one row contains null bytes. That row gives its length of 22,
        // since a plain literal would end at the first null.
        QByteArray text;
        bool valid;
    } cases[] = {
        {decimalFeet, false, QByteArray("222222222222223 1/2\"-3\xd6\xd0\xcc"), false},
        {ft, true, QByteArray("96733896626222-\x01\0\0\0,.3", 22), false},
        {ft, true, QByteArray("1/29363+7986K-33896262723233"), false},
        {ft, false, QByteArray("96733896626222"), false},
        // Long numbers the conversions still keep.
        {decimalFeet, false, QByteArray("A+2222222 1/2\""), true},
        {ft, true, QByteArray("96733896626"), true},
        {ft, true, QByteArray("A-338962627"), true},
    };
    for (const auto &c : cases) {
        // The size is passed so that the conversion does not stop at a null byte. Bytes that are
        // not valid UTF-8 become replacement characters.
        const QString text = QString::fromUtf8(c.text.constData(), c.text.size());
        // Percent encoding keeps null and other unprintable bytes visible in the failure output.
        SCOPED_TRACE(c.text.toPercentEncoding().constData());
        useUnit(3, c.unit);
        if (c.decimalComma)
            KUVMgr::setCurDigitFormat(QStringLiteral(","), QStringLiteral("."));
        else
            KUVMgr::setCurDigitFormat(QStringLiteral("."), QStringLiteral(","));
        EXPECT_EQ(checkElevEditValue(text), c.valid) << c.unit;
        const QString store = getElevStoreValue(text);
        if (!c.valid) {
            // The refused text is returned with the user's separators already turned into the
            // internal ones, so it is compared with ReverseFormatData(text). With a decimal comma,
            // ",.3" comes back as ".3".
            EXPECT_EQ(store, ReverseFormatData(text)) << "a refused text comes back as typed";
            continue;
        }
        const QString edit = getElevEditValue(store);
        EXPECT_FALSE(edit.isEmpty());
        EXPECT_EQ(getElevStoreValue(edit), store) << qPrintable(edit);
    }
}

} // namespace kuvelevation_test
