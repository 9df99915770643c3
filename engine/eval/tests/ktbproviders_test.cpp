/*
 * Checks how a provider answers value reads through the IKTBProvider interface and how it hands
 * over a constant when it has no references. Two stub classes stand at either end: one overrides
 * little more than the refresh and attach calls, so its reads show what the base class does, and
 * one returns fixed values chosen so that a wrong conversion shows. The variant test switches the
 * stub's data type and flags between reads. The last test needs a real model, because it compiles
 * an expression for the provider to evaluate.
 */
#include "ktbexception.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbparserfactory.h"
#include "ktbproviders.h"
#include "kxpinterfaces.h"
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbproviders_test {

namespace {
// Gives 0 when the call returns normally, so an expected code of 0 means no exception. Just
// KVNException is caught; another exception type leaves the function and fails the test.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// A provider of one data type with fixed stored values, optionally compiled from a text.
class TestProvider : public CKTBProvider {
public:
    int32_t type = dtString;
    bool null = false, invalid = false, attached = false;
    CKTBParser *compiled = nullptr;
    bool constantSet = false;
    QVariant constant;

    uint8_t providerKind() override { return pkCustomMacro; }
    QString name() override { return QStringLiteral("Rate"); }
    int32_t dataType() override { return type; }
    QString asString() override { return QStringLiteral("text"); }
    double asFloat() override { return 2.5; }
    int32_t asInteger() override { return -7; }
    // Needs more than 32 bits, so a read that went through asInteger() would not match.
    int64_t asInt64() override { return -(int64_t(1) << 40); }
    uint64_t asUInt64() override { return ~uint64_t(0); }
    bool asBoolean() override { return true; }
    GUID asGUID() override { return {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}}; }
    bool isNull() override { return null; }
    bool isIllegal() override { return invalid; }

    void refresh() override {}
    CKTBParser *parser() override { return compiled; }
    bool refsAttached() override { return attached; }
    void setRefsAttached(bool value) override { attached = value; }
    // Keeps the value as a variant and not the pointer, so the test can look at it after the call.
    // A null pointer becomes an invalid QVariant.
    void setConstantValue(IKXPData *value) override
    {
        constantSet = true;
        constant = value ? value->asVariant() : QVariant();
    }
};

// The base's reads: nothing supported.
class PlainProvider : public CKTBProvider {
public:
    void refresh() override {}
    bool refsAttached() override { return false; }
    void setRefsAttached(bool) override {}
};
} // namespace

TEST(Providers, BaseReadsAreDisabledAndTextsFollowTheName)
{
    PlainProvider plain;
    IKTBProvider *p = &plain;
    // Each read is wrapped on its own, so one that throws does not keep the rest from being
    // checked.
    for (const auto &read : std::vector<std::function<void()>>{
             [&] { p->asString(); }, [&] { p->asFloat(); }, [&] { p->asInteger(); }, [&] { p->asInt64(); },
             [&] { p->asUInt64(); }, [&] { p->asGUID(); }, [&] { p->asBoolean(); }, [&] { p->expression(); }})
        EXPECT_EQ(codeOf(read), 7005);
    EXPECT_EQ(p->providerKind(), 0);
    EXPECT_EQ(p->dataType(), 0);
    EXPECT_FALSE(p->isNull());
    EXPECT_EQ(p->table(), nullptr);
    EXPECT_EQ(p->database(), nullptr);
    EXPECT_EQ(plain.context(), nullptr);

    TestProvider named;
    named.AddRef(); // a stack object: never let the count reach 0
    IKTBProvider *n = &named;
    EXPECT_EQ(n->caption(), QStringLiteral("Rate"));
    EXPECT_EQ(n->providerKey(), QStringLiteral("Rate"));
    EXPECT_EQ(n->expression(), QStringLiteral("text"));
    void *out = nullptr;
    // A successful COM QueryInterface adds a reference, so the single Release below does not bring
    // the count to 0.
    ASSERT_EQ(named.QueryInterface(IID_IKTBProvider, &out), S_OK);
    EXPECT_EQ(out, static_cast<void *>(n));
    named.Release();
}

TEST(Providers, VariantByDataType)
{
    const struct {
        int32_t type;
        QVariant expected;
    } cases[] = {
        {dtString, QVariant(QStringLiteral("text"))},
        {dtLongInt, QVariant(int(-7))},
        {dtDouble, QVariant(2.5)},
        {dtDateTime, QVariant(2.5)},
        {dtBoolean, QVariant(true)},
        {dtInt64, QVariant(qlonglong(-(qlonglong(1) << 40)))},
        {dtUInt64, QVariant(qulonglong(~qulonglong(0)))},
        {dtGUID, QVariant(QUuid(0x01020304, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16))},
    };
    TestProvider p;
    for (const auto &c : cases) {
        p.type = c.type;
        const QVariant v = static_cast<IKTBProvider &>(p).asVariant();
        // The type is compared as well as the value, because QVariant equality can convert between
        // numeric types and let an int pass for a 64-bit integer.
        EXPECT_EQ(v.userType(), c.expected.userType()) << c.type;
        EXPECT_EQ(v, c.expected) << c.type;
    }
    // A type without a variant form raises the same code as an unsupported read.
    p.type = dtBlob;
    EXPECT_EQ(codeOf([&] { p.asVariant(); }), 7005);
    p.type = dtLongInt;
    p.null = true;
    EXPECT_FALSE(p.asVariant().isValid());
    p.invalid = true; // invalid wins over null
    EXPECT_EQ(codeOf([&] { p.asVariant(); }), 7005);
}

TEST(Providers, AttachWithoutReferencesHandsTheConstantOver)
{
    CKTBModel *model = createModel(true, nullptr);
    {
        TestProvider p;
        p.AddRef(); // a stack object: never let the count reach 0
        // With no parser there is nothing to evaluate, yet the constant is still set, to an empty
        // value, and the provider stays unattached.
        p.bind();
        EXPECT_TRUE(p.constantSet);
        EXPECT_FALSE(p.constant.isValid());
        EXPECT_FALSE(p.attached);

        std::unique_ptr<CKTBParser> three(
            CKTBParserFactory::createEngineExprParser(QStringLiteral("1+2"), false, false, model->engineObj()));
        ASSERT_TRUE(three);
        p.compiled = three.get();
        // Cleared so that the next check proves attachRefs() set it again: 1+2 reads no reference,
        // so its result 3 is handed over as a constant.
        p.constantSet = false;
        p.attachRefs();
        EXPECT_TRUE(p.constantSet);
        EXPECT_EQ(p.constant.toInt(), 3);
        EXPECT_FALSE(p.attached);
        // Nothing attached: unbinding leaves the state alone.
        p.unbind(false);
        EXPECT_FALSE(p.attached);
        EXPECT_TRUE(p.isRefUsed(0));
        // The parser is declared after the provider and so destroyed before it; the provider must
        // drop its pointer first.
        p.compiled = nullptr;
    }
    model->Release();
}

} // namespace ktbproviders_test
