/*
 * Compiles short expressions against an engine, without a table schema, and looks at the parser
 * that comes out. The fixture registers the model's data types and functions before the engine is
 * made, and its compile() helper returns a new parser that the tests put in a unique_ptr. The
 * cases follow a parser through its life: binding pseudo symbols, folding constants, lending
 * itself or clones from its pool, evaluating and detaching.
 */
#include "ktbexception.h"
#include "ktblazynodes.h"
#include "ktbmodelparser.h"
#include "ktbparserfactory.h"
#include "ktbsymbolrefs.h"
#include "kvnexception.h"
#include "ktbmodeldatatypes.h"
#include "kxpengine.h"
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodelparser_test {

namespace {
class ModelParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelDataTypes();
        registerModelFunctions();
        engine = new CKXPEngine;
        engine->AddRef();
    }
    void TearDown() override { engine->Release(); }
    // Folding is off by default, so expressionText() can be compared with what was written. The
    // caller owns the parser that is returned.
    CKTBParser *compile(const QString &text, bool fold = false)
    {
        return CKTBParserFactory::createEngineExprParser(text, true, fold, static_cast<IKXPEngine *>(engine));
    }
    CKXPEngine *engine = nullptr;
};
} // namespace

TEST_F(ModelParserTest, PseudoSymbolsBindIgnoringCaseAndShareOneReference)
{
    // Both spellings bind to one reference, and the text is written back with the symbol's own
    // spelling, _Table.
    std::unique_ptr<CKTBParser> p(compile("GetTableName(_table) = GetTableName(_TABLE)"));
    ASSERT_EQ(p->refInfoCount(), 1);
    CKTBRefVarInfo *ref = p->refVarInfos(0);
    EXPECT_EQ(ref->dataType(), 52);
    EXPECT_EQ(ref->kind(), rkTable);
    EXPECT_EQ(ref->name(), "_Table");
    EXPECT_EQ(ref->refCount(), 1);
    EXPECT_EQ(p->expressionText(), "GetTableName(_Table) = GetTableName(_Table)");
    EXPECT_THROW(p->refInfos(1), std::out_of_range);
}

TEST_F(ModelParserTest, UnknownIdentifierWithoutSchemaIsRefused)
{
    EXPECT_THROW(compile("Price * 2"), KVNException);
}

TEST_F(ModelParserTest, PoolServesItselfThenClonesAndKeepsThem)
{
    std::unique_ptr<CKTBParser> p(compile("_Model"));
    // acquire marks what it returns as busy. The parser gives itself out first, and only while it
    // is busy is a clone made, so two calls without a release between them give two different
    // parsers.
    CKTBParser *first = p->acquire();
    EXPECT_EQ(first, p.get());
    CKTBParser *second = p->acquire();
    EXPECT_NE(second, p.get());
    EXPECT_EQ(second->refInfoCount(), 1);
    EXPECT_EQ(p->refVarInfos(0)->refCount(), 2); // the clone shares the reference
    EXPECT_EQ(p->cloneCount(), 1);
    first->setBusy(false);
    second->setBusy(false);
    // After both are free the order repeats: the parser itself first, then the clone, and the
    // number of clones stays at 1.
    EXPECT_EQ(p->acquire(), p.get());
    EXPECT_EQ(p->acquire(), second); // an idle clone is reused, not a new one made
    EXPECT_EQ(p->cloneCount(), 1);
}

TEST_F(ModelParserTest, FoldingNeedsBothFlagsAndLeavesClockCallsAlone)
{
    std::unique_ptr<CKTBParser> off(compile("1 + 2", false));
    EXPECT_EQ(off->expressionText(), "1 + 2");
    std::unique_ptr<CKTBParser> on(compile("1 + 2", true));
    EXPECT_EQ(on->expressionText(), "3");
    // The clock is read afresh on every evaluation: only the bracketed sum is frozen.
    std::unique_ptr<CKTBParser> clock(compile("Now() + (1 + 2)", true));
    // The sum in brackets becomes 3, while the call stays. The text form also leaves out the empty
    // brackets of Now().
    EXPECT_EQ(clock->expressionText(), "Now + 3");
}

TEST_F(ModelParserTest, DetachEmptiesAndEvaluateOfConstantWorks)
{
    std::unique_ptr<CKTBParser> p(compile("2 * 3"));
    // No context is passed, which is enough for an expression that refers to nothing.
    IKXPData *v = p->evaluate(nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->asInteger(), 6);
    EXPECT_EQ(p->rewriteNullKeys(), ""); // nothing qualifies
    // After detaching, the tree and the references are gone, but the parser object itself still
    // belongs to the unique_ptr.
    EXPECT_EQ(p->detach(), 0);
    EXPECT_EQ(p->refInfoCount(), 0);
    EXPECT_EQ(p->rootNode(), nullptr);
}

TEST_F(ModelParserTest, BranchAnalysisRecordsNothingWithoutStoredFields)
{
    std::unique_ptr<CKTBParser> p(compile("IIF(GetTableName(_Table) = 'T', 1, 2)"));
    // The constructor does the whole analysis, so the count can be read straight away.
    CKTBOptimalFuncNodes nodes(p.get());
    EXPECT_EQ(nodes.count(), 0); // constant branches, and no field decides
}

} // namespace ktbmodelparser_test
