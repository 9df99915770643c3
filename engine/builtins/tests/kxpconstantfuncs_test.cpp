// Which built-in functions the optimiser may compute once: every function of a real engine is
// checked against the short list of those whose value changes between calls, and a few
// expressions show the effect through parsing and optimising.
#include "kinterfaceobject.h"
#include "kxpdata.h"
#include "kxpengine.h"
#include "kxpfunctioncenter.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include "ktbenums.h"
#include <QSet>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpconstantfuncs_test {

namespace {

// Names of the functions that must never be folded.
const char *const kVarying[] = {"Random", "RandomInt64", "RandomUInt64", "RandomRange", "Now", "Today"};

bool answersConstant(IUnknown *function)
{
    void *out = nullptr;
    if (function->QueryInterface(IID_IKXPConstantFunction, &out) != S_OK)
        return false;
    EXPECT_NE(out, nullptr);
    if (out)
        static_cast<IUnknown *>(out)->Release();
    return out != nullptr;
}

// x is a Float variable whose value the test sets.
class FloatHost : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent, public IKXPQueryVarValueEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }
    void onQueryVarDataType(IKXPVarNode *, uint8_t &dataType, void *) override { dataType = edtFloat; }
    void onQueryVarValue(IKXPVarNode *node, void *) override { node->setAsFloat(value); }
    double value = 0;
};

class ConstantFuncTest : public ::testing::Test {
protected:
    ConstantFuncTest()
    {
        engine = new CKXPEngine;
        engine->AddRef();
        parser = engine->createParserObj();
        parser->AddRef();
        parser->setOnQueryVarValue(&host);
    }
    ~ConstantFuncTest() override
    {
        parser->Release();
        engine->Release();
    }

    // The text of the optimised tree.
    QString optimized(const char *text)
    {
        parser->setExpression(QString::fromUtf8(text), &host, nullptr, nullptr, nullptr, nullptr);
        parser->optimize();
        return parser->expression(nullptr, 0);
    }
    int32_t rootType()
    {
        IKXPNode *root = parser->root();
        const int32_t type = root ? root->nodeType() : -1;
        if (root)
            root->Release();
        return type;
    }

    CKXPEngine *engine = nullptr;
    CKXPParser *parser = nullptr;
    FloatHost host;
};

TEST_F(ConstantFuncTest, EveryFunctionButTheVaryingOnesAnswersTheMarker)
{
    const QSet<QString> varying = [] {
        QSet<QString> s;
        for (const char *n : kVarying)
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    QSet<QString> seenVarying;
    IKXPFunctionList *list = engine->functionCenterObj()->functions();
    ASSERT_NE(list, nullptr);
    // Guards against an empty registration making the walk vacuous.
    EXPECT_GT(list->count(), 150);
    for (int32_t i = 0; i < list->count(); ++i) {
        IKXPFunction *f = list->items(i);
        const QString name = f->name();
        SCOPED_TRACE(name.toStdString());
        const bool isVarying = varying.contains(name);
        if (isVarying)
            seenVarying.insert(name);
        EXPECT_EQ(answersConstant(f), !isVarying);
        f->Release();
    }
    list->Release();
    EXPECT_EQ(seenVarying, varying);
}

struct FoldCase {
    const char *text;
    const char *folded; // text of the optimised tree
    bool constant;      // the whole tree became one constant
};

TEST_F(ConstantFuncTest, OptimiserFoldsOnlyConstantFunctions)
{
    const FoldCase cases[] = {
        {"Abs(-2)", "2", true},
        {"Abs(-2) + x", "2 + x", false},
        {"Sqrt(16) * Pi()", "12.5663706143592", true},
        {"Length(UpperCase('abc'))", "3", true},
        {"Sum(1, 2, 3)", "6", true},
        {"IntToStr(Integer(7))", "'7'", true},
        // A constant call that fails keeps its error for evaluation.
        {"Integer(2.4)", "Integer(2.4)", false},
        {"Count(SortList(List(3, 1, 2), True))", "3", true},
        {"Abs(x)", "Abs(x)", false},
        {"Random()", "Random", false},
        {"Random(10)", "Random(10)", false},
        {"RandomRange(1, 5)", "RandomRange(1, 5)", false},
        {"Abs(Random(10) - 20)", "Abs(Random(10) - 20)", false},
        {"Now()", "Now", false},
        {"Today()", "Today", false},
        {"YearOf(Now())", "YearOf(Now)", false},
    };
    for (const FoldCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(optimized(c.text).toStdString(), c.folded);
        EXPECT_EQ(rootType() == ntConst, c.constant);
    }
}

TEST_F(ConstantFuncTest, OptimisedRandomStillDrawsAtEachEvaluation)
{
    optimized("Random(1000000) + Abs(-1)");
    QSet<int32_t> drawn;
    IKXPData *result = parser->result();
    for (int i = 0; i < 20; ++i) {
        parser->evaluate(nullptr, nullptr, nullptr);
        drawn.insert(result->asInteger());
    }
    result->Release();
    EXPECT_GT(drawn.size(), 1);
}

} // namespace

} // namespace kxpconstantfuncs_test
