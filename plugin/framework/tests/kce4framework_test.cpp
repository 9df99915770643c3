// The function framework against a real engine: the default answers of the slots, and the
// argument screening of Execute with argument nodes the engine built from expressions.
#include "framework/kce4basecustomfunctions.h"
#include "kce4testengine.h"
#include "ktbfieldinterfaces.h"

#include <gtest/gtest.h>

#include <functional>

namespace kce4framework_test {

using namespace kce4test;

// Calls of the Count mark and of the screened DoExecute; both are set to zero before each case, so
// the expected numbers are per evaluation.
int g_counted = 0;
int g_screenedThrough = 0;

// Sets the mark it is named after on its result, or counts its calls.
class TMarkFunc : public TKCE4CustomFunc {
public:
    enum Mark { Invalid, Null, Count };
    explicit TMarkFunc(Mark mark) : m_mark(mark) {}
    QString GetName() override
    {
        return m_mark == Invalid ? QStringLiteral("KCE4TestInvalid")
                                 : m_mark == Null ? QStringLiteral("KCE4TestNull") : QStringLiteral("KCE4TestCount");
    }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *) override { return count == 0 ? 1 : 0; }
    // Replaces the screening altogether, so the mark is set without asking the centre for its
    // ANSI-null flag.
    void Execute(int32_t, IKXPNodeList *, IKXPData *result) override
    {
        switch (m_mark) {
        case Invalid: result->setIsInvalid(true); break;
        case Null: result->setIsNull(true); break;
        case Count: ++g_counted; result->setAsFloat(1.0); break;
        }
    }

private:
    Mark m_mark;
};

// Keeps the base Execute: DoExecute runs only when the screening lets the call through.
class TScreenFunc : public TKCE4CustomFunc {
public:
    QString GetName() override { return QStringLiteral("KCE4TestScreen"); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t, IKXPNodeList *) override { return 1; }
    void DoExecute(int32_t count, IKXPNodeList *, IKXPData *result) override
    {
        ++g_screenedThrough;
        result->setAsFloat(count);
    }
};

// Answers the name of the model field behind its argument, or "none".
class TFieldNameFunc : public TKCE4CustomFunc {
public:
    QString GetName() override { return QStringLiteral("KCE4TestFieldName"); }
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *) override { return count == 1 ? 1 : 0; }
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override
    {
        // The inherited Execute comes first because it calculates the argument; the field is
        // looked up on the node afterwards. Whatever result it left is then overwritten with the
        // name.
        TKCE4CustomFunc::Execute(count, params, result);
        TIntf<IKTBField> field = GetParamField(ParamNode(params, 0).get());
        result->setAsString(field ? field->fieldName() : QStringLiteral("none"));
    }
};

// Overrides just the name, result type and argument check, so the other answers the test reads are
// inherited defaults.
class TPlainFunc : public TKCE4CustomFunc {
public:
    QString GetName() override { return QStringLiteral("KCE4TestPlain"); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t, IKXPNodeList *) override { return 1; }
};

// Derives straight from the root class, which makes the root's own category visible; a class under
// TKCE4CustomFunc answers "KCE4" instead.
class TBareBase : public TKXPFunctionBase {
public:
    uint8_t GetKind() override { return 3; }
    QString GetName() override { return QStringLiteral("Bare"); }
    uint8_t GetMaxParamCount() override { return 1; }
    uint8_t GetResultType() override { return edtFloat; }
    int32_t matchParam(int32_t, IKXPNodeList *) override { return 0; }
    void execute(int32_t, IKXPNodeList *, IKXPData *) override {}
    QString paramProposal() override { return QString(); }
};

// An empty string means that no EVastoError was thrown; exceptions of other types pass through and
// fail the test.
QString raisedMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EVastoError &e) {
        return e.Message();
    }
    return QString();
}

TEST(PluginFrameworkSlots, DefaultAnswersAndTheAssertionsBeforeACentreIsSet)
{
    TPlainFunc *plain = TVastoRefCntIntfObject::New<TPlainFunc>();
    // A new object starts at count 0, so this is the one reference the test owns, and the final
    // Release must bring the count back to 0.
    plain->AddRef();
    EXPECT_EQ(plain->catalog(), QStringLiteral("KCE4"));
    EXPECT_EQ(plain->funcType(), 3);
    EXPECT_EQ(plain->GetMaxParamCount(), 255);
    EXPECT_EQ(plain->paramProposal(), QString());
    EXPECT_EQ(plain->description(), QString());
    EXPECT_FALSE(plain->IsDynamic());
    EXPECT_EQ(plain->name(), QStringLiteral("KCE4TestPlain"));
    // The number in the text is the literal handed to VastoAssertionFailure, not the position of
    // the call in the source, so moving code does not change it.
    EXPECT_EQ(raisedMessage([&] { plain->IsAnsiNull(); }), QStringLiteral("Assertion failure (KXPCustomFunction, line 131)"));
    EXPECT_EQ(raisedMessage([&] { plain->dataTypeCenter(); }),
              QStringLiteral("Assertion failure (KXPCustomFunction, line 142)"));
    void *out = nullptr;
    for (const GUID &iid : {IID_IUnknown, IID_IKXPCustomFunction, IID_IKXPFunction}) {
        // Each successful query adds a reference, which is given back at once to keep the final
        // count exact.
        ASSERT_EQ(plain->QueryInterface(iid, &out), S_OK);
        static_cast<IUnknown *>(out)->Release();
    }
    EXPECT_EQ(plain->QueryInterface(IID_IKXPBinaryOperator, &out), E_NOINTERFACE);
    // Reaching 0 also shows that the refused query and the two failed assertions left no reference
    // behind.
    EXPECT_EQ(plain->Release(), 0u);

    TBareBase *bare = TVastoRefCntIntfObject::New<TBareBase>();
    bare->AddRef();
    EXPECT_EQ(bare->catalog(), QStringLiteral("未分类"));
    bare->Release();
}

// Registers the probes with a fresh engine and evaluates each case on a table of it.
class PluginFrameworkScreening : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = newExpressionEngine();
        center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
        // The casts give the braced list one element type, which the loop needs because the probes
        // are of different classes.
        for (TKXPFunctionBase *f : {static_cast<TKXPFunctionBase *>(TVastoRefCntIntfObject::New<TMarkFunc>(TMarkFunc::Invalid)),
                                    static_cast<TKXPFunctionBase *>(TVastoRefCntIntfObject::New<TMarkFunc>(TMarkFunc::Null)),
                                    static_cast<TKXPFunctionBase *>(TVastoRefCntIntfObject::New<TMarkFunc>(TMarkFunc::Count)),
                                    static_cast<TKXPFunctionBase *>(TVastoRefCntIntfObject::New<TScreenFunc>()),
                                    static_cast<TKXPFunctionBase *>(TVastoRefCntIntfObject::New<TFieldNameFunc>())}) {
            // The fixture keeps its own reference, so the stored pointer stays valid until
            // TearDown whatever the centre does with its own.
            f->AddRef();
            center->Register(static_cast<IKXPFunction *>(f));
            functions.push_back(f);
        }
    }
    void TearDown() override
    {
        for (TKXPFunctionBase *f : functions) {
            // Unregistering comes before the release, so the object is still alive while the
            // centre looks it up and lets go of it.
            center->unregister(static_cast<IKXPFunction *>(f));
            f->Release();
        }
    }

    // Declared first and therefore destroyed last, after the centre obtained from it.
    TIntf<IKXPEngine> engine;
    TIntf<IKXPFunctionCenter> center;
    std::vector<TKXPFunctionBase *> functions;
};

// The table pins down the order inside Execute. With an invalid first argument nothing after it is
// calculated, so both counters stay 0; with Count in front of it, one call is counted and the
// third argument is skipped. A null first argument does not stop the calculation: Count still runs
// once, and only then does the null check keep DoExecute from running. The same expression with
// ANSI nulls off gets through. Without arguments both loops are empty and DoExecute runs at once.
TEST_F(PluginFrameworkScreening, InvalidFirstThenNullUnderAnsiNullsAndTheRestUncalculated)
{
    const struct {
        const char *expression;
        bool ansiNulls;
        bool invalid;
        bool null;
        int counted;
        int through;
    } cases[] = {
        {"KCE4TestScreen(KCE4TestInvalid(), KCE4TestNull(), KCE4TestCount())", true, true, false, 0, 0},
        {"KCE4TestScreen(KCE4TestCount(), KCE4TestInvalid(), KCE4TestCount())", true, true, false, 1, 0},
        {"KCE4TestScreen(KCE4TestNull(), KCE4TestCount())", true, false, true, 1, 0},
        {"KCE4TestScreen(KCE4TestNull(), KCE4TestCount())", false, false, false, 1, 1},
        {"KCE4TestScreen(KCE4TestCount(), KCE4TestCount())", true, false, false, 2, 1},
        {"KCE4TestScreen()", true, false, false, 0, 1},
    };
    for (const auto &c : cases) {
        // Execute reads the flag through the data-type centre on every call, so it has to be set
        // before the expression is evaluated.
        engine->setAnsiNulls(c.ansiNulls);
        g_counted = 0;
        g_screenedThrough = 0;
        Sheet sheet(engine.get());
        TIntf<IKXPData> value = sheet.eval(QString::fromLatin1(c.expression));
        // Stops the test here when there is no value, since the checks below dereference it.
        ASSERT_TRUE(value) << c.expression;
        EXPECT_EQ(value->isInvalid(), c.invalid) << c.expression << " ansi " << c.ansiNulls;
        // The engine's value reads an invalid mark as null too; the null mark counts only without it.
        if (!c.invalid)
            EXPECT_EQ(value->isNull(), c.null) << c.expression << " ansi " << c.ansiNulls;
        // An exact count also catches an argument calculated twice: two Count arguments must give
        // 2, not 4.
        EXPECT_EQ(g_counted, c.counted) << c.expression << " ansi " << c.ansiNulls;
        EXPECT_EQ(g_screenedThrough, c.through) << c.expression << " ansi " << c.ansiNulls;
    }
}

// The road into the model: a field-valued argument gives its field, any other value none.
TEST_F(PluginFrameworkScreening, AFieldArgumentLeadsToItsModelField)
{
    // With ANSI nulls off, a field without a value cannot end the inherited Execute at its null
    // check.
    engine->setAnsiNulls(false);
    Sheet sheet(engine.get());
    // The quoted 'Detail' has the same text as a field name and still gives "none": the lookup
    // goes by the argument's node, not by its text.
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {{"KCE4TestFieldName(Detail)", "Detail"}, {"KCE4TestFieldName(Qty)", "Qty"},
                 {"KCE4TestFieldName(1)", "none"}, {"KCE4TestFieldName('Detail')", "none"}};
    for (const auto &c : cases)
        EXPECT_EQ(sheet.eval(QString::fromLatin1(c.expression))->asString(), QString::fromLatin1(c.expected))
            << c.expression;
    // A null object gives an empty result instead of an error.
    EXPECT_FALSE(ObjectToField(nullptr));
}

} // namespace kce4framework_test
