// A function made outside the engine, registered through the wrappers on the process's default
// expression engine, is found by a parser of that very engine. This program links no engine core:
// every centre, factory and parser lives in the engine library the wrapper loads.
#include "kxpengine/kxpbases.h"
#include "kxpengine/kxpengine.h"
#include "ktb/ktbengine.h"
#include "ktb/ktbexceptions.h"
#include <gtest/gtest.h>

namespace kxpwrapperoneengine_test {

class Triple : public kxpx::CKXPCustomFunction {
public:
    Triple() : CKXPCustomFunction(QStringLiteral("Triple"), 11) {}
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return doMatchParams({11}, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, IKXPData *result) override
    {
        IKXPNode *x = params->items(0);
        result->setAsFloat(3 * x->asFloat());
        x->Release();
    }
};

TEST(KxpWrapperOneEngine, FunctionRegisteredOnTheDefaultEngineIsFoundByItsParser)
{
    const KXPEngine engine = ktbEngine().defaultKXPEngine();
    ASSERT_FALSE(engine.isNull());
    Triple *triple = new Triple;
    const KXPFunctionCenter functions = engine.functionCenter();
    functions.Register(triple);
    EXPECT_TRUE(functions.exists("Triple"));
    EXPECT_TRUE(ktbEngine().defaultKXPEngine().functionCenter().exists("Triple"));

    const KXPParser parser = engine.createParser();
    parser.setExpression("Triple(2.5) + 1");
    parser.evaluate();
    EXPECT_DOUBLE_EQ(parser.result().asFloat(), 8.5);
    EXPECT_EQ(parser.root().nodeType(), ntBinaryOperator);
    EXPECT_EQ(parser.root().left().functionName(), "Triple");

    functions.unregister(triple);
    triple->Release();
    EXPECT_FALSE(functions.exists("Triple"));
    EXPECT_THROW(engine.createParser().setExpression("Triple(2.5)"), KXPException);
}

} // namespace kxpwrapperoneengine_test
