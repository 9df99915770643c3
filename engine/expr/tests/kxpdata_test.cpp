/*
 * Pins down how expression values behave: first the flag rules of the common base (null, invalid,
 * assigned, ANSI nulls), then reading, writing, comparing, assigning and variant transfer in the
 * scalar types built on it. A test usually writes through a setter, checks the flags and reads
 * back through a getter, because the flags decide whether a read gives the payload, a default or
 * an exception. Objects sit in Ref holders, so expected reference counts include that one holder.
 * Expected failures run as lambdas through raised(), which turns the exception into text that can
 * be compared.
 */
#include "kxpdata.h"
#include "kxpexception.h"
#include "kxpscalardata.h"
#include "kxptestdoubles.h"
#include "kmemorystream.h"
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpdata_test {

namespace {
// Runs f and returns the message of the KXPException it raises (code checked to be -1).
QString raised(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.code(), -1);
        return e.message();
    }
    // Returned as plain text instead of failing here, so a call that raises nothing shows up as a
    // mismatch in the caller's comparison.
    return QStringLiteral("<nothing raised>");
}

// Builds the expected text from the method name, so notImpl("asInt64") gives "Fail to implement
// method[asInt64]". The name is compared with its case, which is why the assign check passes
// "Assign".
QString notImpl(const char *op)
{
    return QStringLiteral("Fail to implement method[%1]").arg(QLatin1String(op));
}

// Adds nothing to its base; it gives the interface value test a target whose reference count can
// be read after each step.
struct Counted : KInterfaceObject {};
} // namespace

TEST(CustomData, FreshStateAndFlagRules)
{
    Ref<CKXPCustomData> d(new CKXPCustomData);
    EXPECT_TRUE(d->isNull());
    EXPECT_FALSE(d->isInvalid());
    EXPECT_TRUE(d->isAssigned());
    EXPECT_FALSE(d->ansiNulls());
    EXPECT_EQ(d->dataType(), edtUnknown);

    // Unassigned is set before invalid, so the checks below see the state after both calls: the
    // value counts as assigned again.
    d->setIsAssigned(false);
    d->setIsInvalid(true);
    EXPECT_TRUE(d->isNull()); // invalid leaves null alone
    EXPECT_TRUE(d->isAssigned());
    // Writing the null flag also drops the invalid mark. Later tests rely on this to get a value
    // out of the invalid state.
    d->setIsNull(false);
    EXPECT_FALSE(d->isInvalid());
    EXPECT_FALSE(d->isNull());
}

TEST(CustomData, QueryGivesValueViewAndObject)
{
    Ref<CKXPCustomData> d(new CKXPCustomData);
    void *out = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IKXPData, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKXPData *>(d.p));
    IUnknown *unk = nullptr;
    ASSERT_EQ(static_cast<IKXPData *>(d.p)->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unk)), S_OK);
    // The cast goes through KInterfaceObject to name one particular IUnknown base. COM identity
    // requires that a query for IID_IUnknown gives the same pointer whichever interface it starts
    // from.
    EXPECT_EQ(unk, static_cast<IUnknown *>(static_cast<KInterfaceObject *>(d.p)));
    // One reference belongs to d and one to each of the two successful queries; both of those are
    // released at the end of the test.
    EXPECT_EQ(d->refCount(), 3);
    // out still holds the pointer from the first query, so the null check after this proves that a
    // failed query overwrites it.
    EXPECT_EQ(d->QueryInterface(IID_IKXPListData, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    unk->Release();
    static_cast<IKXPData *>(d.p)->Release();
}

TEST(CustomData, UnimplementedOperationsNameThemselves)
{
    Ref<CKXPCustomData> d(new CKXPCustomData);
    // The lambdas share one object, so the null check after the loop covers the setters in the
    // table together.
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"asString", [&] { d->asString(); }},         {"setAsString", [&] { d->setAsString("1"); }},
        {"asFloat", [&] { d->asFloat(); }},           {"setAsFloat", [&] { d->setAsFloat(1); }},
        {"asInteger", [&] { d->asInteger(); }},       {"setAsInteger", [&] { d->setAsInteger(1); }},
        {"asInt64", [&] { d->asInt64(); }},           {"setAsInt64", [&] { d->setAsInt64(1); }},
        {"asUInt64", [&] { d->asUInt64(); }},         {"setAsUInt64", [&] { d->setAsUInt64(1); }},
        {"asGUID", [&] { d->asGUID(); }},             {"setAsGUID", [&] { d->setAsGUID(GUID{}); }},
        {"asBoolean", [&] { d->asBoolean(); }},       {"setAsBoolean", [&] { d->setAsBoolean(true); }},
        {"asPointer", [&] { d->asPointer(); }},       {"setAsPointer", [&] { d->setAsPointer(nullptr); }},
        {"asInterface", [&] { d->asInterface(); }},   {"setAsInterface", [&] { d->setAsInterface(nullptr); }},
    };
    for (const auto &c : cases)
        EXPECT_EQ(raised(c.second), notImpl(c.first));
    EXPECT_TRUE(d->isNull()); // a failing setter changed nothing
    EXPECT_EQ(raised([&] { d->clone(); }), QString::fromUtf8("CKXPCustomData::createNewData 方法未实现"));
}

TEST(CustomData, VariantChecksInvalidBeforeNullAndTypeAfter)
{
    Ref<CKXPCustomData> d(new CKXPCustomData);
    EXPECT_FALSE(d->asVariant().isValid()); // null: no type lookup
    // The value is now both null and invalid. Getting the exception rather than an empty variant
    // shows that the invalid mark is looked at first.
    d->setIsInvalid(true);
    EXPECT_EQ(raised([&] { d->asVariant(); }), "Data value invalid");
    // This clears null and invalid together, so the read gets as far as choosing by type, where
    // edtUnknown is refused.
    d->setIsNull(false);
    EXPECT_EQ(raised([&] { d->asVariant(); }), "Invalid data type");
    EXPECT_EQ(raised([&] { d->setAsVariant(5); }), "Invalid data type");
    // An empty variant is handled before the type is looked at, so it succeeds on the same object
    // that has just refused 5.
    d->setAsVariant(QVariant());
    EXPECT_TRUE(d->isNull());
}

TEST(CustomData, IsEqualNullRules)
{
    Ref<CKXPIntegerData> a(new CKXPIntegerData);
    Ref<CKXPIntegerData> b(new CKXPIntegerData);
    Ref<CKXPNullData> n(new CKXPNullData);
    // With the second argument false two nulls are equal, even across types as with n and a; with
    // true they are unequal.
    EXPECT_TRUE(a->isEqual(b, false));
    EXPECT_FALSE(a->isEqual(b, true));
    EXPECT_TRUE(n->isEqual(a, false));
    EXPECT_FALSE(n->isEqual(a, true));
    // A null integer also reads as 0, so comparing payloads alone would call these two equal. The
    // null flags have to be compared first.
    b->setAsInteger(0);
    EXPECT_FALSE(a->isEqual(b, false));
    EXPECT_FALSE(b->isEqual(a, false));
    a->setAsInteger(0);
    EXPECT_TRUE(a->isEqual(b, true));
}

TEST(ScalarData, IntegerKeepsSixtyFourBits)
{
    Ref<CKXPIntegerData> d(new CKXPIntegerData);
    EXPECT_EQ(d->asInteger(), 0);
    EXPECT_EQ(d->asString(), "");
    d->setAsInteger(-5);
    EXPECT_EQ(d->asString(), "-5");
    EXPECT_EQ(d->asInt64(), -5);
    // -5 wraps modulo 2^64 to 2^64 - 5, which is the maximum (2^64 - 1) minus 4.
    EXPECT_EQ(d->asUInt64(), std::numeric_limits<uint64_t>::max() - 4);
    EXPECT_EQ(d->asFloat(), -5.0);
    EXPECT_FALSE(d->isNull());
    // This is 4294967301, whose low 32 bits are 5. The 64-bit and float reads give the whole
    // number, while asInteger(), asString() and asVariant() give the low half. A double holds this
    // number exactly, so the float check needs no tolerance.
    const int64_t big = (int64_t(1) << 32) + 5;
    d->setAsInt64(big);
    EXPECT_EQ(d->asInt64(), big);
    EXPECT_EQ(d->asFloat(), double(big));
    EXPECT_EQ(d->asInteger(), 5);
    EXPECT_EQ(d->asString(), "5");
    EXPECT_EQ(d->asVariant(), QVariant(5));
}

TEST(ScalarData, TextWrites)
{
    Ref<CKXPIntegerData> i(new CKXPIntegerData);
    i->setAsInteger(7);
    i->setAsString("   ");
    EXPECT_TRUE(i->isNull());
    // Clearing the flag by hand uncovers what is stored: the blank text set only the null flag, so
    // 7 is still there.
    i->setIsNull(false);
    EXPECT_EQ(i->asInteger(), 7); // payload untouched by the blank text
    try {
        i->setAsString("12a");
        FAIL();
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), "Invalid integer [12a]");
        EXPECT_EQ(e.code(), -1);
    }
    EXPECT_EQ(i->asInteger(), 7);
    // The integer type refuses this text although setAsInt64() can store numbers that wide in it.
    // The Int64 type below accepts the same digits.
    EXPECT_THROW(i->setAsString("9223372036854775807"), KVNException);

    Ref<CKXPInt64Data> l(new CKXPInt64Data);
    l->setAsString("9223372036854775807");
    EXPECT_EQ(l->asInt64(), std::numeric_limits<int64_t>::max());

    Ref<CKXPUInt64Data> u(new CKXPUInt64Data);
    // The sign is extended to 64 bits before the value is taken as unsigned, so -1 becomes
    // 18446744073709551615.
    u->setAsInteger(-1);
    EXPECT_EQ(u->asUInt64(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(u->asString(), "18446744073709551615");
    EXPECT_EQ(raised([&] { u->asInt64(); }), notImpl("asInt64"));
    u->setAsVariant(QVariant(qulonglong(42)));
    EXPECT_EQ(u->asUInt64(), 42u);

    Ref<CKXPBooleanData> b(new CKXPBooleanData);
    // Text that is not recognised gives false instead of raising, and blanks are not trimmed, so "
    // true" is false. Reading back gives "True" or "False", whatever spelling was written.
    const std::pair<const char *, bool> bools[] = {{"true", true}, {"1", true}, {"T", true}, {"yes", false}, {"0", false}, {" true", false}};
    for (const auto &c : bools) {
        b->setAsString(QString::fromLatin1(c.first));
        EXPECT_EQ(b->asBoolean(), c.second) << c.first;
        EXPECT_EQ(b->asString(), c.second ? "True" : "False");
    }

    Ref<CKXPGUIDData> g(new CKXPGUIDData);
    // Unlike integer text, a malformed GUID raises nothing: the value becomes non-null and holds
    // the all-zero GUID.
    g->setAsString("not a guid");
    EXPECT_FALSE(g->isNull());
    EXPECT_EQ(g->asGUID(), GUID{});
    const QString text = QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}");
    g->setAsString(text);
    EXPECT_EQ(g->asString().toLower(), text);
}

TEST(ScalarData, FloatAndDateTime)
{
    Ref<CKXPFloatData> f(new CKXPFloatData);
    f->setAsInteger(3);
    EXPECT_EQ(f->asString(), "3");
    f->setAsFloat(2.5);
    EXPECT_EQ(f->asString(), "2.5");
    EXPECT_EQ(raised([&] { f->asInteger(); }), notImpl("asInteger"));
    Ref<CKXPFloatData> g(new CKXPFloatData);
    // In binary floating point 0.1 + 0.2 is 0.30000000000000004, not 0.3, so this passes only if
    // the comparison has a tolerance.
    f->setAsFloat(0.1 + 0.2);
    g->setAsFloat(0.3);
    EXPECT_TRUE(f->isEqual(g, true));

    Ref<CKXPDateTimeData> d(new CKXPDateTimeData);
    // The number counts days and its fraction is the time of day, so .5 is noon. Without a
    // fraction the text leaves the time out.
    d->setAsFloat(43831.5);
    EXPECT_EQ(d->asString(), "2020-01-01 12:00:00");
    d->setAsFloat(43831.0);
    EXPECT_EQ(d->asString(), "2020-01-01");
    Ref<CKXPDateTimeData> e(new CKXPDateTimeData);
    // One millisecond as a fraction of a day, which has 86400000 of them. Date values half a
    // millisecond apart are equal; two milliseconds apart they differ.
    const double ms = 1.0 / 86400000.0;
    e->setAsFloat(43831.0 + 0.5 * ms);
    EXPECT_TRUE(d->isEqual(e, true));
    e->setAsFloat(43831.0 + 2 * ms);
    EXPECT_FALSE(d->isEqual(e, true));
    d->setAsString("2020-1-5 08:30:00");
    EXPECT_EQ(d->asString(), "2020-01-05 08:30:00");
    d->setIsInvalid(true);
    // 5 January is four days after 43831, giving 43835, and 08:30 is 8.5 of 24 hours.
    EXPECT_DOUBLE_EQ(d->asFloat(), 43835.0 + 8.5 / 24); // no flag check on this read
    d->clearData();
    EXPECT_TRUE(d->isNull());
    EXPECT_EQ(d->asFloat(), 0.0);
}

TEST(ScalarData, StringNullsFollowAnsiSetting)
{
    Ref<CKXPStringData> s(new CKXPStringData);
    s->setAsString("");
    EXPECT_TRUE(s->isNull());
    EXPECT_EQ(s->asString(), "");
    // Empty text is written again because the setting takes effect on the write: the same "" that
    // became null above is now a real, empty value.
    s->setAnsiNulls(true);
    s->setAsString("");
    EXPECT_FALSE(s->isNull());
    s->setAsString("  a  ");
    EXPECT_EQ(s->asString(), "  a  ");
    Ref<CKXPStringData> t(new CKXPStringData);
    // Same blanks, other letter case: string comparison respects case.
    t->setAsString("  A  ");
    EXPECT_FALSE(s->isEqual(t, true));
}

TEST(ScalarData, ReadChecks)
{
    Ref<CKXPIntegerData> i(new CKXPIntegerData);
    i->setIsInvalid(true);
    EXPECT_EQ(raised([&] { i->asInteger(); }), "Data value invalid");
    // Also clears the invalid mark, so the next failure can come only from the unassigned flag.
    i->setIsNull(false);
    i->setIsAssigned(false);
    EXPECT_EQ(raised([&] { i->asString(); }), "Node is not assigned a value");

    Ref<CKXPNullData> n(new CKXPNullData);
    // A null value ignores its flag setters: it stays null and valid, and its reads give defaults.
    n->setIsNull(false);
    n->setIsInvalid(true);
    EXPECT_TRUE(n->isNull());
    EXPECT_FALSE(n->isInvalid());
    EXPECT_EQ(n->dataType(), edtNull);
    EXPECT_EQ(n->asInteger(), 0);
    EXPECT_EQ(n->asString(), "");
    EXPECT_FALSE(n->asVariant().isValid());
    EXPECT_EQ(raised([&] { n->setAsInteger(1); }), notImpl("setAsInteger"));
    EXPECT_EQ(raised([&] { n->assign(i); }), notImpl("Assign"));
}

TEST(ScalarData, AssignAcrossTypes)
{
    Ref<CKXPFloatData> f(new CKXPFloatData);
    f->setAsFloat(1.5);
    Ref<CKXPIntegerData> i(new CKXPIntegerData);
    // The target asks the source for the target's own type. An integer therefore calls asInteger()
    // on the float, which lacks it, while the other direction works and turns 42 into 42.0.
    EXPECT_EQ(raised([&] { i->assign(f); }), notImpl("asInteger"));
    i->setAsInteger(42);
    f->assign(i);
    EXPECT_EQ(f->asFloat(), 42.0);
    Ref<CKXPStringData> s(new CKXPStringData);
    s->assign(i);
    EXPECT_EQ(s->asString(), "42");
    EXPECT_FALSE(s->isNull());

    // The flags travel with the assignment; a null source leaves the payload.
    Ref<CKXPIntegerData> empty(new CKXPIntegerData);
    i->assign(empty);
    EXPECT_TRUE(i->isNull());
    Ref<CKXPIntegerData> wide(new CKXPIntegerData);
    wide->setAsInt64((int64_t(1) << 33) + 1);
    // clone() yields a new null value of the same type; the number in wide is not carried over.
    Ref<CKXPCustomData> twin(wide->clone());
    EXPECT_EQ(twin->dataType(), edtInteger);
    EXPECT_TRUE(twin->isNull());
}

TEST(ScalarData, InterfaceValueKeepsExactlyOneReference)
{
    Ref<Counted> target(new Counted);
    {
        Ref<CKXPInterfaceData> a(new CKXPInterfaceData);
        Ref<CKXPInterfaceData> b(new CKXPInterfaceData);
        Ref<CKXPInterfaceData> c(new CKXPInterfaceData);
        a->setAsInterface(target);
        b->setAsInterface(target);
        EXPECT_EQ(target->refCount(), 3);
        // Assigning from a takes a fourth reference. Assigning from b, which holds the same
        // target, must release the old one as it takes the new, so the count stays at 4 instead of
        // reaching 5.
        c->assign(a);
        c->assign(b);
        EXPECT_EQ(target->refCount(), 4);
        EXPECT_TRUE(a->isEqual(c, true));
        // The comparison has to give back any reference it takes while fetching the two pointers.
        EXPECT_EQ(target->refCount(), 4);

        // Through a variant the full pointer width survives.
        Ref<CKXPInterfaceData> d(new CKXPInterfaceData);
        d->setAsVariant(a->asVariant());
        EXPECT_EQ(d->asInterfaceObj(), static_cast<IUnknown *>(target.p));
        d->clearData();
        EXPECT_TRUE(d->isNull());
        EXPECT_EQ(target->refCount(), 4);

        // An invalid source stays invalid in the copy.
        a->setIsInvalid(true);
        d->assign(a);
        EXPECT_TRUE(d->isInvalid());
    }
    // The inner scope has ended, so the four values are gone and only this test's own holder is
    // left. A higher count would mean a leaked reference.
    EXPECT_EQ(target->refCount(), 1);
}

TEST(ScalarData, BlobBytes)
{
    Ref<CKXPBlobData> a(new CKXPBlobData);
    QByteArray source("xyz");
    KMemoryStream device(&source, false, QIODevice::ReadOnly);
    // Loading starts at the current position, not at the beginning, so only the last byte, "z",
    // arrives.
    device.seek(2);
    a->loadFromStream(static_cast<QIODevice *>(&device));
    EXPECT_FALSE(a->isNull());
    EXPECT_EQ(a->asVariant().toByteArray(), QByteArray("z"));

    Ref<CKXPBlobData> b(new CKXPBlobData);
    b->setAsVariant(QByteArray("Z"));
    EXPECT_FALSE(a->isEqual(b, true)); // bytes, not case-blind text
    b->setAsVariant(QByteArray("z"));
    EXPECT_TRUE(a->isEqual(b, true));
    // The length is given because the bytes contain a zero. Reading as text stops there and gives
    // "ab", while the variant keeps the five bytes.
    b->setAsVariant(QByteArray("ab\0cd", 5));
    EXPECT_EQ(b->asString(), "ab");
    EXPECT_EQ(b->asVariant().toByteArray().size(), 5);

    EXPECT_EQ(raised([&] { a->setAsString("q"); }), "Please use LoadFromStream method(Recommended).");
    a->clearData();
    EXPECT_TRUE(a->isNull());
    KBlockMemoryStream out(QIODevice::ReadWrite);
    // Saving a null blob writes nothing and does not raise; saving an unassigned one, below,
    // raises.
    a->saveToStream(static_cast<QIODevice *>(&out));
    EXPECT_EQ(out.size(), 0);

    a->assign(b);
    EXPECT_EQ(a->asVariant().toByteArray(), QByteArray("ab\0cd", 5));
    a->setIsAssigned(false);
    EXPECT_EQ(raised([&] { a->saveToStream(static_cast<QIODevice *>(&out)); }), "Node is not assigned a value");
}

TEST(ScalarData, VariantRoundTripPerType)
{
    const GUID g = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The pairs hold bare pointers, and each object is freed by the Ref that takes it inside the
    // loop. The checks there are EXPECT, not ASSERT, so that a failure does not leave the
    // remaining objects without an owner.
    std::vector<std::pair<CKXPCustomData *, QVariant>> cases = {
        {new CKXPIntegerData, QVariant(-3)},
        {new CKXPInt64Data, QVariant(qlonglong(1) << 40)},
        {new CKXPUInt64Data, QVariant(qulonglong(std::numeric_limits<uint64_t>::max()))},
        {new CKXPFloatData, QVariant(2.25)},
        {new CKXPDateTimeData, QVariant(43831.25)},
        {new CKXPStringData, QVariant(QStringLiteral("abc"))},
        {new CKXPBooleanData, QVariant(true)},
    };
    for (auto &c : cases) {
        Ref<CKXPCustomData> d(c.first);
        d->setAsVariant(c.second);
        EXPECT_FALSE(d->isNull());
        EXPECT_EQ(d->asVariant(), c.second) << int(d->dataType());
        d->setAsVariant(QVariant());
        EXPECT_TRUE(d->isNull());
    }
    Ref<CKXPGUIDData> gd(new CKXPGUIDData);
    gd->setAsGUID(g);
    Ref<CKXPGUIDData> back(new CKXPGUIDData);
    back->setAsVariant(gd->asVariant());
    EXPECT_EQ(back->asGUID(), g);
}

} // namespace kxpdata_test
