/*
 * Checks that the wrappers forward calls to the interface they hold and keep its reference count
 * balanced through copies, assignment, adoption and exceptions. One fake logs the indexes it is
 * asked for and reports its own destruction; the other stores expressions in a map and raises on
 * comparison. Both are made with new and start at a count of zero, so the references held on them
 * decide when they go.
 */
#include "krterrors.h"
#include "krtwrappers.h"
#include "kinterfaceobject.h"
#include <gtest/gtest.h>

namespace krtwrappers_test {

class FakeFormats : public KInterfaceObject, public IKRTCellFormats {
public:
    explicit FakeFormats(bool *gone = nullptr) : m_gone(gone) {}
    ~FakeFormats() override
    {
        if (m_gone)
            *m_gone = true;
    }
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    int32_t count() override { return 3; }
    IKRTCellFormat *items(int32_t index) override
    {
        asked.append(index);
        return nullptr;
    }
    QList<int> asked;

private:
    bool *m_gone;
};

// Compares by raising, so a by-value argument must still be released.
class FakeExprOption : public KInterfaceObject, public IKRTCellExprOption {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    IKRTExprParser *exprParser(KRTCellOptionType) override { return nullptr; }
    QString expr(KRTCellOptionType type) override { return exprs.value(type); }
    void setExpr(KRTCellOptionType type, const QString &text) override { exprs[type] = text; }
    // The downcast holds only while the other side is this fake too, as in the test below.
    void assign(IKRTCellExprOption *other) override { exprs = static_cast<FakeExprOption *>(other)->exprs; }
    bool isDefault() override { return exprs.isEmpty(); }
    bool isEqual(IKRTCellExprOption *) override { krtError(QStringLiteral("比较失败")); }
    void compile() override {}
    void tryEvaluate(IKRTParserContext *, IKRTCellOption *, bool) override {}
    QMap<int, QString> exprs;
};

TEST(KrtApiBaseWrappers, BothIndexFormsReachTheOneOperation)
{
    auto *formats = new FakeFormats;
    KRTCellFormats wrapper(formats);
    EXPECT_EQ(wrapper.count(), 3);
    EXPECT_TRUE(wrapper.items(2).isNull());
    EXPECT_TRUE(wrapper[1].isNull());
    // Both indexes are logged in call order, so operator[] went through items as well.
    EXPECT_EQ(formats->asked, (QList<int>{2, 1}));
}

TEST(KrtApiBaseWrappers, ByValueArgumentsAreReleasedAlsoWhenTheCallRaises)
{
    auto *mine = new FakeExprOption;
    auto *other = new FakeExprOption;
    KRTCellExprOption a(mine);
    KRTCellExprOption b(other);
    b.setExpr(cotCanSort, QStringLiteral("1=1"));
    EXPECT_EQ(other->refCount(), 1);
    a.assign(b);
    EXPECT_EQ(a.expr(cotCanSort), QStringLiteral("1=1"));
    EXPECT_FALSE(a.isDefault());
    EXPECT_THROW(a.isEqual(b), KRTException);
    // The copy of b made for the failed call is destroyed while the stack unwinds, leaving the one
    // reference b holds.
    EXPECT_EQ(other->refCount(), 1);
    EXPECT_EQ(mine->refCount(), 1);
}

TEST(KrtApiBaseWrappers, CopiesShareTheObjectAndAdoptionTakesTheCallersReference)
{
    bool gone = false;
    auto *formats = new FakeFormats(&gone);
    // This is the caller's reference. With true the wrapper takes it over without adding one, so
    // adopted and copy together make 2, not 3.
    formats->AddRef();
    {
        KRTCellFormats adopted(formats, true);
        KRTCellFormats copy(adopted);
        EXPECT_EQ(formats->refCount(), 2);
        KRTCellFormats assigned;
        assigned = copy;
        EXPECT_EQ(formats->refCount(), 3);
        // Self-assignment must neither drop the object nor gain a reference.
        assigned = assigned;
        EXPECT_EQ(formats->refCount(), 3);
    }
    EXPECT_TRUE(gone);
}

} // namespace krtwrappers_test
