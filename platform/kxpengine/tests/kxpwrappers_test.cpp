// The wrapper value classes over a parser of the default engine, and the exported bases'
// interface behaviour: grading, null and invalid screening, factories and node lists; objects that
// answer the variable queries through the query bases.
#include "kxpengine/kxpbases.h"
#include "kxpengine/kxpengine.h"
#include "kxpengine/kxpqueryimpl.h"
#include "ktb/ktbengine.h"
#include "ktb/ktbexceptions.h"
#include <gtest/gtest.h>

namespace kxpwrappers_test {

// Every variable is a Float; its value is its name's length.
class Variables : public kxpx::KXPQueryVarValueEvent {
public:
    // Names in the order the parser asked for them, so a test can check both the order and the
    // number of queries.
    QStringList asked;
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        asked << node->name();
        // data() hands out a reference, which the Release() below gives back.
        IKXPData *value = node->data();
        value->setAsFloat(node->name().size());
        value->Release();
    }
};

// Gives the type query an answer for each variable; a variable left without a type makes the
// engine refuse the expression.
class FloatTypes : public kxpx::KXPQueryVarDataTypeEvent {
public:
    void onQueryVarDataType(IKXPVarNode *, uint8_t &dataType, void *) override { dataType = 11; }
};

class Upper : public kxpx::KXPTransTokenEvent {
public:
    // The token is passed by reference: what is left in it is what appears in the written text.
    void onTransToken(IKXPNode *, QString &token, int32_t) override { token = token.toUpper(); }
};

class Pick : public kxpx::CKXPCustomFunction {
public:
    // Counts real executions, which shows whether a refused call ever got as far as running.
    int executed = 0;
    Pick() : CKXPCustomFunction(QStringLiteral("PickFirst"), 11) {}
    // Grades the call against two Float parameters; a wrong count or a type that does not convert
    // makes the call fail.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return doMatchParams({11, 11}, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, IKXPData *result) override
    {
        ++executed;
        // items() returns a counted reference, so the node is released once its value has been
        // read.
        IKXPNode *x = params->items(0);
        result->setAsFloat(x->asFloat());
        x->Release();
    }
};

// A parser of the default engine with the text already parsed but not evaluated. Without a types
// event it suits only text without variables, such as "1 + 2".
KXPParser parsed(const QString &text, FloatTypes *types = nullptr)
{
    const KXPParser parser = ktbEngine().defaultKXPEngine().createParser();
    // Has to come before setExpression(), which would otherwise split the bracketed text into
    // separate tokens.
    parser.registerIgnoreCodeDelimiter('[', ']');
    parser.setExpression(text, types);
    return parser;
}

TEST(KxpWrapper, ParserTreeEventsAndText)
{
    FloatTypes *types = new FloatTypes;
    Variables *values = new Variables;
    const KXPParser parser = parsed("x[a + b] * cd", types);
    parser.setOnQueryVarValue(values);
    parser.evaluate(types);
    EXPECT_DOUBLE_EQ(parser.result().asFloat(), 16.0); // "x[a + b]" stays one variable of length 8
    EXPECT_EQ(values->asked, QStringList({"x[a + b]", "cd"}));

    const KXPNode root = parser.root();
    EXPECT_EQ(root.nodeType(), ntBinaryOperator);
    EXPECT_EQ(root.operatorName(), "*");
    const KXPNode left = root.left();
    EXPECT_EQ(left.nodeType(), ntVariable);
    EXPECT_EQ(left.varName(), "x[a + b]");
    // Wrappers are made anew on each call, so identity is compared on the interface pointers
    // beneath them.
    EXPECT_EQ(left.parent().intf(), root.intf());
    EXPECT_TRUE(root.parent().isNull());
    left.setTag(42);
    EXPECT_EQ(parser.root().left().tag(), 42);

    Upper *upper = new Upper;
    EXPECT_EQ(parser.expression(upper, 0), "X[A + B] * CD");

    void *view = nullptr;
    // A successful query adds a reference, which the Release() after it returns; the object stays
    // alive through the creator's reference.
    EXPECT_EQ(values->QueryInterface(IID_IKXPQueryVarValueEvent, &view), S_OK);
    values->Release();
    EXPECT_EQ(types->QueryInterface(IID_IKXPQueryVarDataTypeEvent, &view), S_OK);
    types->Release();
    EXPECT_EQ(upper->QueryInterface(IID_IKXPTransTokenEvent, &view), S_OK);
    upper->Release();
    // A refused query adds no reference, so no Release() follows this one.
    EXPECT_NE(upper->QueryInterface(IID_IKXPQueryVarValueEvent, &view), S_OK);
    // Drops the creator's references last, because the checks above still use the objects. The
    // casts give the list a single element type.
    for (IUnknown *e : {static_cast<IUnknown *>(static_cast<IKXPTransTokenEvent *>(upper)),
                        static_cast<IUnknown *>(static_cast<IKXPQueryVarDataTypeEvent *>(types)),
                        static_cast<IUnknown *>(static_cast<IKXPQueryVarValueEvent *>(values))})
        e->Release();

    EXPECT_TRUE(KXPParser().root().isNull());
    EXPECT_TRUE(KXPParser().result().isNull());
}

TEST(KxpWrapper, CustomFunctionGradesAndScreensItsParameters)
{
    const KXPEngine engine = ktbEngine().defaultKXPEngine();
    Pick *pick = new Pick;
    engine.functionCenter().Register(pick);
    // The null and value fields count only for rows that parse; in the others they are fillers.
    struct Case {
        const char *text;
        bool parses;
        bool null;
        double value;
    } cases[] = {
        {"PickFirst(2.5, 1.0)", true, false, 2.5},
        {"PickFirst(2, 1.0)", true, false, 2.0}, // an integer converts to a float
        {"PickFirst(2.5)", false, false, 0},
        {"PickFirst('x', 1.0)", false, false, 0},
    };
    for (const Case &c : cases) {
        // A new parser for each row, so a refused expression leaves nothing behind for the next.
        const KXPParser parser = engine.createParser();
        if (!c.parses) {
            // Setting and evaluating stand together because the test accepts a refusal at either
            // step.
            EXPECT_THROW(
                {
                    parser.setExpression(c.text);
                    parser.evaluate();
                },
                KXPException)
                << c.text;
            continue;
        }
        parser.setExpression(c.text);
        parser.evaluate();
        EXPECT_EQ(parser.result().valueIsNull(), c.null) << c.text;
        EXPECT_DOUBLE_EQ(parser.result().asFloat(), c.value) << c.text;
    }
    // Only the two rows that parse reach doExecute(), once each.
    EXPECT_EQ(pick->executed, 2);
    // The default engine is shared by the whole process, so the function must not stay registered
    // after the test.
    engine.functionCenter().unregister(pick);
    pick->Release();
}

// A data type of its own that stores whole hundredths: 1.25 is kept as 125 and read back as 1.25.
class Cents : public kxpx::CKXPCustomData {
public:
    qint64 cents = 0;
    uint8_t dataType() override { return 201; }
    double asFloat() override { return double(cents) / 100; }
    void setAsFloat(double v) override
    {
        // The conversion cuts towards zero, so 1.259 is stored as 125.
        cents = qint64(v * 100);
        // A new value starts as null; without this it would still report null after being set.
        setIsNull(false);
    }
    QString asString() override { return QString::number(asFloat(), 'f', 2); }
    CKXPCustomData *createNewData() override { return new Cents; }
};

class CentsFactory : public kxpx::CKXPCustomDataFactory {
public:
    // Must be the same code that the created values return from dataType().
    uint8_t doSupportDataType() override { return 201; }
    kxpx::CKXPCustomData *doCreateData() override { return new Cents; }
};

TEST(KxpWrapper, DataFactoryAndNodeList)
{
    const KXPDataTypeCenter types = ktbEngine().defaultKXPEngine().dataTypeCenter();
    CentsFactory *factory = new CentsFactory;
    EXPECT_FALSE(types.exists(201));
    types.Register(factory);
    EXPECT_TRUE(types.exists(201));
    // A code can be registered only once, even with the same factory.
    EXPECT_THROW(types.Register(factory), KXPException);
    {
        const KXPData value = types.createData(201);
        ASSERT_FALSE(value.isNull());
        EXPECT_TRUE(value.valueIsNull());
        value.intf()->setAsFloat(1.25);
        EXPECT_EQ(value.asString(), "1.25");
        EXPECT_EQ(types.matchDataType(201, 11), 0);
        // A type whose values live on cannot go.
        EXPECT_THROW(types.unregister(201), KXPException);
    }
    // Succeeds now because the only value of the type went with the block above.
    types.unregister(201);
    EXPECT_FALSE(types.exists(201));
    EXPECT_THROW(types.unregister(201), KXPException);
    factory->Release();

    const KXPParser parser = parsed("1 + 2");
    kxpx::CKXPNodeList *list = new kxpx::CKXPNodeList;
    // The list goes from root, "1" to "1", root after the move; removing the root then leaves one
    // entry, so index 3 is out of range.
    list->add(parser.root().intf());
    list->add(parser.root().left().intf());
    list->move(1, 0);
    // Unlike items(), itemObjs() is used here without a Release().
    EXPECT_EQ(list->itemObjs(0)->nodeType(), ntConst);
    EXPECT_EQ(list->indexOf(parser.root().intf()), 1);
    list->remove(parser.root().intf());
    EXPECT_EQ(list->count(), 1);
    EXPECT_THROW(list->items(3), std::out_of_range);
    list->Release();
}

// One object answers both queries: "w" is a Float of 2.5, any other name stays untyped.
class Sheet : public virtual KXPQueryVarDataTypeImpl, public virtual KXPQueryVarValueImpl {
public:
    QStringList typed, valued;
    // Leaving dataType untouched is how the object says it does not know the variable.
    void queryVarDataType(const KXPNode &node, uint8_t &dataType, void *tag) override
    {
        typed << node.varName();
        EXPECT_EQ(node.nodeType(), ntVariable);
        EXPECT_EQ(tag, this);
        if (node.varName() == QLatin1String("w"))
            dataType = 11;
    }
    void queryVarValue(const KXPNode &node, void *) override
    {
        valued << node.varName();
        // Adopts the reference that data() hands out, so it is released at the end of the
        // statement even though no Release() is written.
        KXPHandle<IKXPData>::adopt(node.intf()->data())->setAsFloat(2.5);
    }
};

TEST(KxpWrapper, QueryBasesAnswerTheParsersVariables)
{
    // Declared before the parser and so destroyed after it: the parser never outlives the object
    // that answers its queries.
    Sheet sheet;
    const KXPParser parser = ktbEngine().defaultKXPEngine().createParser();
    parser.setExpression("w * 4 + w", sheet.varDataTypeEvent(), nullptr, &sheet);
    parser.setOnQueryVarValue(sheet.varValueEvent());
    // The types were settled while parsing, so no type event is passed and the typed list does not
    // grow. The value is 2.5 * 4 + 2.5 = 12.5.
    parser.evaluate(nullptr, &sheet);
    EXPECT_DOUBLE_EQ(parser.result().asFloat(), 12.5);
    // Queries come once per occurrence and not once per name, hence "w" twice.
    EXPECT_EQ(sheet.typed, QStringList({"w", "w"}));
    EXPECT_EQ(sheet.valued, QStringList({"w", "w"}));
    // A variable the object gives no type is the engine's error, raised to the caller.
    Sheet other;
    EXPECT_THROW(parser.setExpression("v * 4", other.varDataTypeEvent(), nullptr, &other), KXPException);
    EXPECT_EQ(other.typed, QStringList({"v"}));

    // The events answer their own interfaces only.
    void *view = nullptr;
    EXPECT_EQ(sheet.varValueEvent()->QueryInterface(IID_IKXPQueryVarValueEvent, &view), S_OK);
    sheet.varValueEvent()->Release();
    EXPECT_NE(sheet.varDataTypeEvent()->QueryInterface(IID_IKXPQueryVarValueEvent, &view), S_OK);
}

} // namespace kxpwrappers_test
