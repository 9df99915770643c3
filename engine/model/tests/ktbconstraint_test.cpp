#include "kinterfaceobject.h"
#include "ktbconstraint.h"
#include "ktbenums.h"
#include "kxpengine.h"
#include "kxpengineinterfaces.h"
#include "kxpoperatornodeinterfaces.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbconstraint_test {

namespace {
// Types every symbol of the condition with one value type.
class TypeAll : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    explicit TypeAll(uint8_t type) : m_type(type) {}
    void onQueryVarDataType(IKXPVarNode *, uint8_t &dataType, void *) override { dataType = m_type; }

private:
    uint8_t m_type;
};

class ConstraintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine = new CKXPEngine;
        m_engine->AddRef();
    }
    void TearDown() override
    {
        for (IKXPParser *p : m_parsers)
            p->Release();
        m_engine->Release();
    }
    IKXPParser *compile(const QString &text, uint8_t type)
    {
        IKXPParser *p = static_cast<IKXPEngine *>(m_engine)->createParser();
        m_parsers.push_back(p);
        TypeAll typer(type);
        p->setExpression(text, &typer, nullptr, nullptr, nullptr, nullptr);
        return p;
    }
    CKXPEngine *m_engine = nullptr;
    std::vector<IKXPParser *> m_parsers;
};
} // namespace

TEST_F(ConstraintTest, EverySymbolReadsTheCandidate)
{
    IKXPParser *p = compile("value > 0", edtInteger);
    EXPECT_TRUE(checkSimpleConstraint(p, QVariant(5)));
    EXPECT_FALSE(checkSimpleConstraint(p, QVariant(-1)));
    IKXPParser *two = compile("Qty + Anything <= 20", edtInteger);
    EXPECT_TRUE(checkSimpleConstraint(two, QVariant(10)));
    EXPECT_FALSE(checkSimpleConstraint(two, QVariant(11)));
}

TEST_F(ConstraintTest, NullOrErroneousResultViolates)
{
    IKXPParser *p = compile("value > 0", edtInteger);
    EXPECT_FALSE(checkSimpleConstraint(p, QVariant())); // a null candidate gives a null result
    IKXPParser *div = compile("1 / (value - value) > 0", edtInteger);
    EXPECT_FALSE(checkSimpleConstraint(div, QVariant(3)));
    // The variable-value event is put back after the check.
    EXPECT_EQ(p->onQueryVarValue(), nullptr);
}

} // namespace ktbconstraint_test
