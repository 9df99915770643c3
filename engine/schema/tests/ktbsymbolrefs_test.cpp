#include "ktbsymbolrefs.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsymbolrefs_test {

TEST(SymbolRefs, TextSplitsPathNameAndParameterMark)
{
    struct Case {
        const char *text, *path, *name, *full;
        bool param;
    } cases[] = {
        {"?Qty", "", "Qty", "?Qty", true},
        {"?", "", "?", "?", false},
        {"@Total.Name", "", "@Total.Name", "@Total.Name", false},
        {" Db . Tb . Qty[a.b > 1].sum", "Db . Tb", "Qty[a.b > 1].sum", "Db . Tb.Qty[a.b > 1].sum", false},
        {"Master.Name", "Master", "Name", "Master.Name", false},
    };
    for (const Case &c : cases) {
        CKTBRefVarInfoEx ref(c.text);
        EXPECT_EQ(ref.pathText(), c.path) << c.text;
        EXPECT_EQ(ref.name(), c.name) << c.text;
        EXPECT_EQ(ref.isParam(), c.param) << c.text;
        EXPECT_EQ(ref.fullName(), c.full) << c.text;
    }
}

TEST(SymbolRefs, VariableFieldPartAndCloneAndCount)
{
    auto *v = new CKTBRefVariableInfo;
    v->setVariableText(" @Total . Name ");
    EXPECT_EQ(v->fullName(), "@Total.Name");
    v->setDataType(53);
    v->addStep(nullptr);
    CKTBRefInfo *copy = v->clone();
    auto *c = dynamic_cast<CKTBRefVariableInfo *>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind(), rkVariable);
    EXPECT_EQ(c->fieldPart(), "Name");
    EXPECT_EQ(c->dataType(), 53);
    EXPECT_EQ(c->stepCount(), 1);
    EXPECT_EQ(c->refCount(), 0);
    delete copy;
    v->addRef();
    v->addRef();
    EXPECT_EQ(v->release(), 1); // still alive
    EXPECT_EQ(v->release(), 0);
}

} // namespace ktbsymbolrefs_test
