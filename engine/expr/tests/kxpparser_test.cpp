#include "kxpparsertestkit.h"
#include "kxpdatatypecenter.h"
#include "kxpexception.h"
#include <gtest/gtest.h>
#include <cmath>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpparser_test {

using namespace kxptest;

namespace {

class KXPParserTest : public ::testing::Test, public ParserFixture {};

struct EvalCase {
    const char *text;
    const char *printed;
    double value;
    uint8_t type;
};

TEST_F(KXPParserTest, ParsesPrintsAndEvaluates)
{
    const EvalCase cases[] = {
        {"1 + 2 * 3", "1 + 2 * 3", 7, edtInteger},
        {"1 - (2 - 3)", "1 - (2 - 3)", 2, edtInteger},
        {"(1 - 2) - 3", "1 - 2 - 3", -4, edtInteger},
        {"(1+2)*3", "(1 + 2) * 3", 9, edtInteger},
        {"-5", "-5", -5, edtInteger},
        {"a -5", "a - 5", 5, edtInteger},
        {"2*-3", "2 * -3", -6, edtInteger},
        {"3! - 1", "3! - 1", 5, edtInteger},
        {"- a", "-a", -10, edtInteger},
        {"1 + 2.5", "1 + 2.5", 3.5, edtFloat},
        {"1.5e-3", "0.0015", 0.0015, edtFloat},
        {"2E+10 * 1.0", "20000000000 * 1", 2e10, edtFloat},
        {"Abs(-4) + 1", "Abs(-4) + 1", 5, edtInteger},
        {"Abs ( a - 12 )", "Abs(a - 12)", 2, edtInteger},
        {"Counter + Counter", "Counter + Counter", 3, edtInteger},
        {"Twice(a)\t*\n2", "Twice(a) * 2", 40, edtInteger},
        {"金额 + 1", "金额 + 1", 8, edtInteger},
    };
    host.values = {{"a", 10}, {"金额", 7}};
    host.types = {{"金额", edtInteger}};
    for (const EvalCase &c : cases) {
        SCOPED_TRACE(c.text);
        parse(QString::fromUtf8(c.text), true);
        EXPECT_EQ(printed(), QString::fromUtf8(c.printed));
        parser->evaluate(nullptr, nullptr, nullptr);
        ASSERT_EQ(parser->resultDataType(), c.type);
        EXPECT_DOUBLE_EQ(parser->resultObj()->asFloat(), c.value);
    }
}

TEST_F(KXPParserTest, TreeShapeFollowsPriorityAndAssociativity)
{
    parse("1 + 2 * 3");
    CKXPCustomNode *root = parser->rootObj();
    ASSERT_EQ(root->nodeType(), ntBinaryOperator);
    EXPECT_EQ(root->text(), "+");
    EXPECT_EQ(root->rightNodeObj()->text(), "*");

    parse("1 - 2 - 3");
    EXPECT_EQ(parser->rootObj()->leftNodeObj()->text(), "-");
    EXPECT_EQ(parser->rootObj()->rightNodeObj()->nodeType(), ntConst);

    // The Boolean And groups from the right.
    parse("x And y And b");
    root = parser->rootObj();
    EXPECT_EQ(root->leftNodeObj()->nodeType(), ntVariable);
    EXPECT_EQ(root->rightNodeObj()->text(), "And");

    parse("-5");
    EXPECT_EQ(parser->rootObj()->nodeType(), ntConst);
    parse("a -5");
    EXPECT_EQ(parser->rootObj()->nodeType(), ntBinaryOperator);
    parse("3! -5");
    EXPECT_EQ(parser->rootObj()->nodeType(), ntBinaryOperator);
    EXPECT_EQ(parser->rootObj()->leftNodeObj()->nodeType(), ntLeftUnaryOperator);

    // A name with a full stop is one variable.
    parse("T.Field + 1");
    EXPECT_EQ(parser->rootObj()->leftNodeObj()->text(), "T.Field");
}

TEST_F(KXPParserTest, CallsCollectTheirArguments)
{
    parse("Abs(1)(2)");
    auto *call = dynamic_cast<CKXPFuncNode *>(parser->rootObj());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->paramCount(), 2);

    parse("Abs()");
    EXPECT_EQ(static_cast<CKXPFuncNode *>(parser->rootObj())->paramCount(), 0);

    parse("IIF(b, ',', 'x(')");
    EXPECT_EQ(static_cast<CKXPFuncNode *>(parser->rootObj())->paramCount(), 3);

    // A comma closing the list adds nothing.
    parse("IIF(b, 1, 2, )");
    EXPECT_EQ(static_cast<CKXPFuncNode *>(parser->rootObj())->paramCount(), 3);

    parse("Counter");
    EXPECT_EQ(parser->rootObj()->nodeType(), ntFunction);
}

struct ConstCase {
    const char *text;
    uint8_t type;
    bool isNull;
    const char *asString;
};

TEST_F(KXPParserTest, ReadsConstants)
{
    const ConstCase cases[] = {
        {"'it''s'", edtString, false, "it's"},
        {"NullString", edtString, true, ""},
        {"True", edtBoolean, false, "True"},
        {"NullBoolean", edtBoolean, true, ""},
        {"Null", edtNull, true, ""},
        {"$12", edtInteger, false, "12"},
        {"3000000000", edtInt64, false, "3000000000"},
        {"18446744073709551615", edtUInt64, false, "18446744073709551615"},
        {"'{6B29FC40-CA47-1067-B31D-00DD010662DA}'", edtString, false, "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
        {"[1, 2.5]", edtFloatList, false, nullptr},
        {"[1, Null, 3000000000]", edtInt64List, false, nullptr},
        {"['a', 'b,c']", edtStringList, false, nullptr},
        {"[ ]", edtNullList, true, nullptr},
        {"\"2020-1-2 03:04:05\"", edtDateTime, false, nullptr},
    };
    for (const ConstCase &c : cases) {
        SCOPED_TRACE(c.text);
        parse(QString::fromUtf8(c.text));
        ASSERT_EQ(parser->rootObj()->nodeType(), ntConst);
        EXPECT_EQ(parser->resultDataType(), c.type);
        if (c.type != edtNullList)
            EXPECT_EQ(parser->resultObj()->isNull(), c.isNull);
        if (c.asString && !c.isNull)
            EXPECT_EQ(parser->resultObj()->asString(), QString::fromUtf8(c.asString));
    }
    parse("\"2020-1-2 03:04:05\"");
    EXPECT_NEAR(parser->resultObj()->asFloat(), 43832.12783, 1e-4);
}

struct ErrorCase {
    const char *text;
    const char *message;
    int code;
};

TEST_F(KXPParserTest, ReportsErrorsWithTextPositions)
{
    const QString deep = QString(300, '(') + "1" + QString(300, ')');
    QString tall = "1";
    for (int i = 0; i < kMaxNodeDepth; ++i)
        tall += "-1";
    const ErrorCase cases[] = {
        {")", "Parenthesis does not match", 0},
        {"1 + (2", "Parenthesis does not match", 4},
        {"1 + (2 +)", "Invalid expression. Operand is expected", 7},
        {"1 +", "Invalid expression. Operand is expected", 2},
        {"Not", "Invalid expression. Operand is expected", 0},
        {"a(1)", "Invalid Function Name:  a", 0},
        {"1 + xyz (1)", "Invalid Function Name:  xyz", 4},
        {"a b", "Invalid identifier[b]", 2},
        {"1 + 'abc", "Invalid character string constant['ab]", 4},
        {"[1, 'a']", "[1, 'a']", 0},
        {"1 + [Null, Null]", "[Null, Null]", 4},
        {"[1,,2]", "[1,,2]", 0},
        {"[1,]", "[1,]", 0},
        {"[1, 2", "Invalid list constant 1, 2", 0},
        {"()", "Illegal expression", -1},
        {"Abs(1,,2)", "Illegal expression", 6},
        {"5 (1)", "Right sub-node of current node cannot be assigned a value", -1},
        {"1 \"2020-1-1", "Invalid date/time constant[\"2020-1-]", 2},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error";
        } catch (const KXPException &e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.message));
            EXPECT_EQ(e.code(), c.code);
        }
        EXPECT_EQ(parser->rootObj(), nullptr);
    }
    for (const QString &text : {deep, tall}) {
        try {
            parse(text);
            ADD_FAILURE() << "no error";
        } catch (const KXPException &e) {
            EXPECT_EQ(e.message(), "Expression is nested too deeply");
        }
    }
    // Just below the limits both parse.
    parse(QString(200, '(') + "1" + QString(200, ')'));
    EXPECT_EQ(parser->resultObj()->asInteger(), 1);
}

TEST_F(KXPParserTest, PathologicalTokensStayCheap)
{
    // Symbol runs and repeated exponent signs cost a bounded amount of work per character; at
    // these lengths a scan that went back over the token at every character would take far
    // longer. The symbol run is shorter, as each of its characters costs several lookups.
    parse("a" + QString(20000, '.'));
    EXPECT_EQ(parser->rootObj()->text().size(), 20001);
    QString exponents = "1";
    for (int i = 0; i < 50000; ++i)
        exponents += "e+1";
    EXPECT_THROW(parse(exponents), KXPException);
}

TEST_F(KXPParserTest, BindingErrorsCarryRecordedPositions)
{
    CKXPNodeMapInfos map;
    map.AddRef();
    const ErrorCase cases[] = {
        {"1 + q", "Variable [q] is not defined", 4},
        {"1 + Abs('s')", "Function [Abs] parameter does not match", 4},
        {"x + 1", "Function [+] parameter does not match", 2},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        for (bool withMap : {true, false}) {
            try {
                parse(c.text, true, withMap ? &map : nullptr);
                ADD_FAILURE() << "no error";
            } catch (const KXPException &e) {
                EXPECT_EQ(e.message().toStdString(), std::string(c.message));
                EXPECT_EQ(e.code(), withMap ? c.code : 0);
            }
        }
    }
    // Without an event the first evaluation binds, and an unknown variable is refused there.
    parse("a + 1");
    EXPECT_THROW(parser->evaluate(nullptr, nullptr, nullptr), KXPException);
}

TEST_F(KXPParserTest, EvaluationFailureMarksTheResultInvalid)
{
    parse("a + 1", true);
    host.values.clear();
    try {
        parser->evaluate(nullptr, nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), "Variable [a] is not assigned a value");
    }
    EXPECT_TRUE(parser->resultObj()->isInvalid());
    host.values = {{"a", 1}};
    parser->evaluate(nullptr, nullptr, nullptr);
    EXPECT_FALSE(parser->resultObj()->isInvalid());
    EXPECT_EQ(parser->resultObj()->asInteger(), 2);
}

TEST_F(KXPParserTest, EmptyTextAndFailedParseLeaveNoTree)
{
    parse("  \r\n ");
    EXPECT_EQ(parser->root(), nullptr);
    EXPECT_EQ(parser->result(), nullptr);
    EXPECT_EQ(parser->resultDataType(), 0);
    EXPECT_EQ(parser->expression(nullptr, 0), QString());

    parse("1 + 2");
    EXPECT_THROW(parse("1 +"), KXPException);
    EXPECT_EQ(parser->rootObj(), nullptr);
    parser->evaluate(nullptr, nullptr, nullptr); // nothing to do
    parser->optimize();
}

TEST_F(KXPParserTest, IgnoredBlocksAndNotes)
{
    parser->registerIgnoreCodeDelimiter('{', '}');
    parse("{a+(b}} + 1");
    EXPECT_EQ(parser->rootObj()->leftNodeObj()->text(), "{a+(b}}");
    parse("x{1, {2}}y + 1");
    EXPECT_EQ(parser->rootObj()->leftNodeObj()->text(), "x{1, {2}}y");
    parse("Abs(a{,}b)");
    EXPECT_EQ(static_cast<CKXPFuncNode *>(parser->rootObj())->paramCount(), 1);
    // At a token's start a quote still opens a string.
    parser->registerIgnoreCodeDelimiter('\'', '\'');
    parse("'a' + 1");
    EXPECT_EQ(parser->rootObj()->leftNodeObj()->nodeType(), ntConst);
    // A third pair replaces the second.
    parser->registerIgnoreCodeDelimiter('<', '>');
    parse("x<1+2> + 1");
    EXPECT_EQ(parser->rootObj()->leftNodeObj()->text(), "x<1+2>");
    try {
        parse("1 + {a");
        ADD_FAILURE();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), "Ignore suffix } does not match with prefix { of the resolved");
        EXPECT_EQ(e.code(), 4);
    }
    parser->unregisterIgnoreCodeDelimiter('{');
    EXPECT_THROW(parser->unregisterIgnoreCodeDelimiter('<'), KXPException);

    parser->setNoteDelimiter('#', '!');
    parse("1 #a # b !! + 2 #c!");
    EXPECT_EQ(printed(), "1 + 2");
    try {
        parse("1 + #open");
        ADD_FAILURE();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), "Note separator does not match");
        EXPECT_EQ(e.code(), 4);
    }
    parser->clearNoteDelimiter();
    EXPECT_THROW(parse("1 #a!"), KXPException);
}

TEST_F(KXPParserTest, DelimiterRegistrationErrors)
{
    struct Case {
        void (*call)(CKXPParser *);
        const char *message;
    } cases[] = {
        {[](CKXPParser *p) { p->registerIgnoreCodeDelimiter(' ', '}'); }, "Separator prefix cannot be blank character"},
        {[](CKXPParser *p) { p->registerIgnoreCodeDelimiter('\xB0', '}'); }, "Separator prefix cannot be blank character"},
        {[](CKXPParser *p) { p->registerIgnoreCodeDelimiter('{', '\t'); }, "Separator suffix cannot be blank character"},
        {[](CKXPParser *p) { p->setNoteDelimiter('\n', '}'); }, "Separator prefix cannot be blank character"},
        {[](CKXPParser *p) { p->setNoteDelimiter('#', ' '); }, "Separator suffix cannot be blank character"},
        {[](CKXPParser *p) { p->registerIgnoreCodeDelimiter('{', ']'); }, "Ignored content separator prefix [{] has been registered"},
        {[](CKXPParser *p) { p->unregisterIgnoreCodeDelimiter('<'); }, "Ignored content separator prefix [<] has not been registered"},
    };
    parser->registerIgnoreCodeDelimiter('{', '}');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.call(parser);
            ADD_FAILURE();
        } catch (const KXPException &e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.message));
            EXPECT_EQ(e.code(), -1);
        }
    }
}

class Recorder : public KNoRefInterfaceObject, public IKXPNodeVisitor {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return 0xFFFFFFFFu; }
    ULONG Release() override { return 0xFFFFFFFFu; }
    void visit(IKXPNode *node, int32_t userData) override
    {
        seen << node->text();
        EXPECT_EQ(userData, 7);
    }
    QStringList seen;
};

TEST_F(KXPParserTest, TraversesInEachOrder)
{
    parse("Abs(a, b + c)");
    const struct {
        int order;
        QStringList expected;
    } cases[] = {
        {toPreOrder, {"Abs", "a", "+", "b", "c"}},
        {toInOrder, {"Abs", "a", "b", "+", "c"}},
        {toPostOrder, {"a", "b", "c", "+", "Abs"}},
        {3, {}},
    };
    for (const auto &c : cases) {
        Recorder r;
        parser->traverse(c.order, &r, 7);
        EXPECT_EQ(r.seen, c.expected);
    }
}

class ConstHost : public KNoRefInterfaceObject, public IKXPQueryConstValueEvent, public IKXPQueryFunctionEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return 0xFFFFFFFFu; }
    ULONG Release() override { return 0xFFFFFFFFu; }
    void onQueryConstValue(const QString &name, QString &value, void *) override
    {
        if (name == "Pi")
            value = "3.5";
        else if (name == "PI2")
            value = "pi2"; // the same name in other case stays a variable
        else if (name == "Bad")
            value = "no constant";
    }
    void onQueryFunction(const QString &name, void *, IKXPCustomFunction *&function) override
    {
        if (name == "Ext") {
            auto *f = new TestFunc(TestFunc::Twice, "Ext", edtInteger);
            f->setDataTypeCenter(types);
            f->AddRef();
            function = static_cast<IKXPFunction *>(f);
        } else if (name == "Op") {
            CKXPFunctionBase *op = createTestOperator(13); // prefix Not
            op->AddRef();
            function = static_cast<IKXPCustomFunction *>(op);
        }
    }
    IKXPDataTypeCenter *types = nullptr;
};

TEST_F(KXPParserTest, HostEventsSupplyConstantsAndFunctions)
{
    ConstHost events;
    events.types = engine->dataTypeCenterObj();
    parser->setExpression("Pi + PI2", nullptr, &events, nullptr, nullptr, &events);
    EXPECT_EQ(printed(), "3.5 + PI2");
    EXPECT_EQ(parser->rootObj()->rightNodeObj()->nodeType(), ntVariable);

    parser->setExpression("Ext(4) + 1", &host, &events, nullptr, nullptr, &events);
    parser->evaluate(nullptr, nullptr, nullptr);
    EXPECT_EQ(parser->resultObj()->asInteger(), 9);

    for (const char *text : {"Bad + 1", "Op(x)"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parser->setExpression(text, nullptr, &events, nullptr, nullptr, &events), KXPException);
    }
}

TEST_F(KXPParserTest, CloneIsIndependentAndOwnsItsVariables)
{
    host.values = {{"a", 2}};
    parse("a * 3", true);
    CKXPParser *copy = parser->clone();
    copy->AddRef();
    TestHost other;
    other.values = {{"a", 5}};
    copy->setOnQueryVarValue(&other);
    copy->evaluate(nullptr, nullptr, nullptr);
    parser->evaluate(nullptr, nullptr, nullptr);
    EXPECT_EQ(copy->resultObj()->asInteger(), 15);
    EXPECT_EQ(parser->resultObj()->asInteger(), 6);
    EXPECT_NE(copy->rootObj(), parser->rootObj());
    EXPECT_EQ(copy->expression(nullptr, 0), "a * 3");
    copy->Release();
}

TEST_F(KXPParserTest, RootAccessorsAndInterfaces)
{
    parse("1 + 2");
    IKXPNode *root = parser->root();
    IKXPNode *right = root->rightNode();
    parser->setRoot(right);
    EXPECT_EQ(printed(), "2");
    EXPECT_EQ(parser->rootObj()->parentObj(), nullptr);
    right->Release();
    root->Release();
    parser->setRoot(nullptr);
    EXPECT_EQ(parser->rootObj(), nullptr);

    void *out = nullptr;
    ASSERT_EQ(parser->QueryInterface(IID_IKXPParser, &out), S_OK);
    IKXPParser *view = static_cast<IKXPParser *>(out);
    IKXPEngine *e = view->engine();
    EXPECT_EQ(e, static_cast<IKXPEngine *>(engine));
    e->Release();
    view->Release();
}

} // namespace

} // namespace kxpparser_test
