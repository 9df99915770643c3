/*
 * Checks values that store no data of their own but read it from a bound provider or an inner list
 * at the time of the call. A settable provider stands behind most tests: they change its state
 * between reads and watch what the value answers, which reads it refuses and how many references
 * it holds. Binding depends on the class of the object, so further tests hand over objects of
 * different layout in turn, also from two threads, and count the class lookups. The last part
 * covers list totals, the factories' match answers and integer reads of 64-bit values.
 */
#include "ktbexception.h"
#include "ktbmodeldatafactories.h"
#include "ktbproviderdata.h"
#include "ktbproviders.h"
#include "kxplistdata.h"
#include "kxpscalardata.h"
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbproviderdata_test {

namespace {

// Gives code and message of a KVNException, or 0 with an empty text when nothing is thrown. Other
// exceptions pass through.
std::pair<int, QString> failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return {e.code(), e.message()};
    }
    return {0, QString()};
}

// A provider whose state and values a test sets.
class ValueProvider : public CKTBCustomProvider {
public:
    // Public and changed between reads, which is how a test can tell a fresh read from a
    // remembered one.
    bool null = false, invalid = false;
    int32_t integer = 42;
    QString text = QStringLiteral("42");
    GUID guid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    CKTBTable *tableObject() override { return nullptr; }
    QString asString() override { return text; }
    int32_t asInteger() override { return integer; }
    // The reads differ on purpose, so that a result shows which one was called: with integer at 42
    // this gives 42000000, asFloat gives 42.5 and asVariant gives bytes.
    int64_t asInt64() override { return int64_t(integer) * 1000000; }
    uint64_t asUInt64() override { return uint64_t(integer); }
    double asFloat() override { return integer + 0.5; }
    bool asBoolean() override { return integer != 0; }
    GUID asGUID() override { return guid; }
    QVariant asVariant() override { return QVariant(QByteArray("blob")); }
    bool isNull() override { return null; }
    bool isIllegal() override { return invalid; }
};

// A provider behind another polymorphic base, so its parts lie elsewhere in its object.
struct ProviderPadding {
    virtual ~ProviderPadding() = default;
    int64_t pad[3] = {1, 2, 3};
};
// ProviderPadding comes first, so the provider parts start behind it. An offset learned from a
// plain ValueProvider is wrong for this class, although both offer the same interfaces.
class ShiftedProvider : public ProviderPadding, public ValueProvider {};

// Holds one reference for its scope. Counts read in the tests include it, so they are compared
// with a starting count and not with fixed numbers.
template <class T> struct Owned {
    T *p;
    Owned() : p(new T) { p->AddRef(); }
    ~Owned() { p->Release(); }
    T *operator->() const { return p; }
};

} // namespace

TEST(KXPProviderData, UnboundValuesReadDefaultsOrRefuse)
{
    Owned<CKXPIProviderData> i;
    EXPECT_EQ(i->dataType(), edtIntegerProvider);
    EXPECT_TRUE(i->isNull());
    // Being unbound counts as null but not as invalid, so the value's own kinds of read give
    // defaults and do not throw.
    EXPECT_FALSE(i->isInvalid());
    EXPECT_EQ(i->asInteger(), 0);
    EXPECT_EQ(i->asString(), QString());
    EXPECT_FALSE(i->asVariant().isValid());
    // A kind of read that the value does not support refuses even when there is nothing to read.
    // The default for null applies only to supported reads.
    EXPECT_EQ(failure([&] { i->asBoolean(); }), std::make_pair(-1, QStringLiteral("Fail to implement method[asBoolean]")));
    EXPECT_EQ(failure([&] { i->setAsInteger(1); }).first, -1);

    Owned<CKXPBlobProviderData> b;
    // An unbound blob gives a variant holding an empty string, whereas the unbound integer above
    // gives an invalid variant.
    EXPECT_EQ(b->asVariant(), QVariant(QString()));
    EXPECT_EQ(failure([&] { b->asString(); }).second, QStringLiteral("Fail to implement method[asString]"));

    Owned<CKXPGUIDProviderData> g;
    // Two nulls are equal even though one is a blob and the other a GUID.
    EXPECT_EQ(b->isEqual(g.p, false), true); // both null
    EXPECT_EQ(g->asString(), QString());
    const GUID zero = g->asGUID();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&zero), 16), QByteArray(16, '\0'));
}

TEST(KXPProviderData, ReadsAskTheProviderEachTime)
{
    Owned<ValueProvider> provider;
    Owned<CKXPIProviderData> v;
    const int32_t before = provider->refCount();
    // setAsPointer takes an untyped address, so the caller must pass the KInterfaceObject part,
    // the same one asPointer gives back. The address of another base would not be recognisable as
    // wrong.
    v->setAsPointer(static_cast<KInterfaceObject *>(provider.p));
    v->setAsInterface(static_cast<IKTBProvider *>(provider.p)); // the same provider: no second reference
    EXPECT_EQ(provider->refCount(), before + 1);
    EXPECT_EQ(v->asPointer(), static_cast<KInterfaceObject *>(provider.p));
    EXPECT_EQ(v->asInteger(), 42);
    EXPECT_EQ(v->asInt64(), 42000000);
    EXPECT_DOUBLE_EQ(v->asFloat(), 42.0); // through its own integer read
    // Built from the integer read; the provider's own asVariant would have given the bytes.
    EXPECT_EQ(v->asVariant(), QVariant(42));
    provider->integer = 7;
    EXPECT_EQ(v->asInteger(), 7);
    provider->null = true;
    EXPECT_TRUE(v->isNull());
    // The provider still answers 7 here, but its null state is asked first and the default wins.
    EXPECT_EQ(v->asInteger(), 0);
    provider->null = false;
    provider->invalid = true;
    EXPECT_TRUE(v->isInvalid());
    // Even isNull throws on an invalid provider. isInvalid is the question that can still be asked
    // in this state.
    for (auto read : std::vector<std::function<void()>>{[&] { v->asInteger(); }, [&] { v->isNull(); },
                                                        [&] { v->asString(); }, [&] { v->asVariant(); }})
        EXPECT_EQ(failure(read), std::make_pair(81, QStringLiteral("Data value invalid")));
    provider->invalid = false;

    Owned<CKXPGUIDProviderData> g;
    g->setAsInterface(static_cast<IKTBProvider *>(provider.p));
    // The first three groups are the numeric fields in hex, followed by the eight single bytes 9
    // to 16 in order, in small letters and with braces.
    EXPECT_EQ(g->asString(), QStringLiteral("{01020304-0506-0708-090a-0b0c0d0e0f10}"));
    Owned<CKXPBlobProviderData> b;
    b->setAsInterface(static_cast<IKTBProvider *>(provider.p));
    EXPECT_EQ(b->asVariant(), QVariant(QByteArray("blob")));

    // asInterface adds a reference, given back below so that the following count is exact.
    IUnknown *intf = v->asInterface();
    EXPECT_EQ(intf, static_cast<IKTBProvider *>(provider.p));
    intf->Release();
    v->clearData();
    // v let go of its reference, while g and b hold one each on top of the starting count.
    EXPECT_EQ(provider->refCount(), before + 2); // g and b still hold it
    EXPECT_TRUE(v->isNull());
}

// One value given objects of other classes in turn, as an argument is from evaluation to
// evaluation: each binds as itself, and what is no provider leaves the value unbound.
TEST(KXPProviderData, BindsEachObjectItIsGivenInTurn)
{
    Owned<ValueProvider> first, second;
    second->integer = 9;
    Owned<ShiftedProvider> shifted;
    shifted->integer = 7;
    // This is itself a value of a provider kind, but it does not implement the provider interface,
    // so it must not bind.
    Owned<CKXPSProviderData> notAProvider;
    Owned<CKXPIProviderData> v;
    const int32_t before = first->refCount();
    auto *const f = static_cast<KInterfaceObject *>(first.p);
    auto *const s = static_cast<KInterfaceObject *>(second.p);
    auto *const sh = static_cast<KInterfaceObject *>(shifted.p);
    IUnknown *const none = static_cast<IKXPData *>(notAProvider.p);
    // The interface handed over, the object that must then be bound (null for none), and whether
    // the value is cleared beforehand.
    const struct {
        IUnknown *part;
        KInterfaceObject *bound;
        bool clearFirst;
    } steps[] = {
        // Each after clearData: providers, a value that is none, nothing.
        {static_cast<IKTBProvider *>(first.p), f, true},
        {none, nullptr, true},
        {static_cast<IKTBProvider *>(second.p), s, true},
        {static_cast<IKTBProvider *>(first.p), f, true},
        {nullptr, nullptr, true},
        {none, nullptr, true},
        {static_cast<IKTBProvider *>(second.p), s, true},
        // Without it: one object twice by one part and by another, the next of its class, one of
        // a class whose parts lie elsewhere, and back.
        {static_cast<IKTBProvider *>(first.p), f, false},
        {static_cast<IKTBProvider *>(first.p), f, false},
        {static_cast<IUnknown *>(f), f, false},
        {static_cast<IKTBProvider *>(second.p), s, false},
        {static_cast<IKTBProvider *>(shifted.p), sh, false},
        {static_cast<IUnknown *>(sh), sh, false},
        {static_cast<IKTBProvider *>(second.p), s, false},
        {none, nullptr, false},
        {static_cast<IKTBProvider *>(shifted.p), sh, false},
        {nullptr, nullptr, false},
        {static_cast<IKTBProvider *>(first.p), f, false},
    };
    int i = 0;
    for (const auto &step : steps) {
        // Puts the step's index into failure messages, since the steps share the same checks.
        SCOPED_TRACE(i++);
        if (step.clearFirst)
            v->clearData();
        v->setAsInterface(step.part);
        EXPECT_EQ(v->asPointer(), step.bound);
        EXPECT_EQ(v->isNull(), step.bound == nullptr);
        // The three providers hold 42, 9 and 7, so the number read proves which object was
        // reached, also for the one with shifted parts.
        if (step.bound)
            EXPECT_EQ(v->asInteger(), step.bound == f ? 42 : step.bound == s ? 9 : 7);
        // After a step the bound provider has exactly one reference more than at the start and the
        // others have none. This catches a former object that is not released as well as a second
        // hold when the same object comes again.
        EXPECT_EQ(first->refCount(), before + (step.bound == f ? 1 : 0));
        EXPECT_EQ(second->refCount(), before + (step.bound == s ? 1 : 0));
        EXPECT_EQ(shifted->refCount(), before + (step.bound == sh ? 1 : 0));
    }
    v->clearData();
    EXPECT_EQ(first->refCount(), before);
}

// Providers of classes no other test binds, so their first binding here is their first anywhere.
class FirstMetHere : public ValueProvider {};
// A lookup is remembered for the whole process, not per value. Binding either class in another
// test would upset the exact counts below. This one also has shifted parts, so two threads meeting
// it must agree on its offset.
class FirstMetOnTwoThreads : public ShiftedProvider {};

// Values given objects of several classes in turn (as an argument is, over the records of a
// mixed list) look each class up in the loaded images once, not at every change of class, on
// one thread or on two at once.
TEST(KXPProviderData, EachClassIsLookedUpOnceWhateverTurnItComesIn)
{
    Owned<FirstMetHere> fresh;
    Owned<ValueProvider> plain;
    Owned<ShiftedProvider> shifted;
    Owned<FirstMetOnTwoThreads> raced;
    fresh->integer = 1;
    plain->integer = 2;
    shifted->integer = 3;
    raced->integer = 4;
    // Counts wrong results and leaves the checking to the caller, which lets the same code run on
    // the worker threads. A binding is wrong when the stored pointer is not the object's
    // KInterfaceObject part or when the integer read comes from another provider.
    const auto bindInTurn = [&](CKXPIProviderData *v, std::vector<KInterfaceObject *> objects, int rounds) {
        int wrong = 0;
        for (int i = 0; i < rounds; ++i)
            for (KInterfaceObject *o : objects) {
                v->setAsInterface(dynamic_cast<IKTBProvider *>(o));
                wrong += v->asPointer() != o || v->asInteger() != dynamic_cast<ValueProvider *>(o)->integer;
            }
        return wrong;
    };
    Owned<CKXPIProviderData> v;
    // The counter is a running total that earlier tests have moved on, so only differences are
    // compared.
    const uint64_t before = ktbProviderClassChecks();
    EXPECT_EQ(bindInTurn(v.p, {fresh.p, plain.p, shifted.p}, 1000), 0);
    // The class met here first is looked up once; the two others at most once each.
    const uint64_t first = ktbProviderClassChecks() - before;
    // How many lookups happen depends on which tests ran before: 1 if the plain and the shifted
    // class were already met, 3 if neither was. Lookups at every change of class would come to
    // thousands.
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, 3u);
    Owned<CKXPIProviderData> w;
    // A new value and another order, to show that what was learned belongs neither to v nor to the
    // sequence.
    EXPECT_EQ(bindInTurn(w.p, {shifted.p, fresh.p, plain.p}, 1000), 0);
    EXPECT_EQ(ktbProviderClassChecks() - before, first) << "another value looks up no class again";

    // Two threads meet a new class at once: it is looked up once.
    Owned<CKXPIProviderData> a, b;
    // Starts at -1 so that 0 can only come from a finished run. Each thread writes its own
    // variable, and both are read only after the joins.
    int wrongA = -1, wrongB = -1;
    const uint64_t beforeThreads = ktbProviderClassChecks();
    // The other classes are known from the rounds above, so a lookup counted from here on can only
    // come from raced, which both threads bind early.
    std::thread one([&] { wrongA = bindInTurn(a.p, {raced.p, plain.p, fresh.p}, 2000); });
    std::thread two([&] { wrongB = bindInTurn(b.p, {fresh.p, raced.p, shifted.p}, 2000); });
    one.join();
    two.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
    EXPECT_EQ(ktbProviderClassChecks() - beforeThreads, 1u);
    for (CKXPIProviderData *value : {v.p, w.p, a.p, b.p})
        value->clearData();
}

TEST(KXPProviderData, AssignSharesProvidersOfAnyProviderType)
{
    Owned<ValueProvider> provider;
    Owned<CKXPSProviderData> s;
    s->setAsPointer(static_cast<KInterfaceObject *>(provider.p));
    Owned<CKXPIProviderData> i;
    // The string value passes on its provider and not its text, so i reads the integer directly
    // from that provider.
    i->assign(s.p);
    EXPECT_EQ(i->asPointer(), s->asPointer());
    EXPECT_EQ(i->asInteger(), 42);

    Owned<CKXPIntegerData> plain;
    plain->setAsInteger(5);
    // An integer value has no provider to share. The assignment does not take over the 5 but
    // unbinds i.
    i->assign(plain.p);
    EXPECT_EQ(i->asPointer(), nullptr);
    EXPECT_TRUE(i->isNull());
    Owned<CKXPIProviderData> copy;
    // Gives a new value of the same kind without the binding of s. The test takes its own
    // reference before using it.
    CKXPCustomData *made = s->createNewData();
    made->AddRef();
    EXPECT_EQ(made->dataType(), edtStringProvider);
    EXPECT_TRUE(made->isNull());
    made->Release();
    // A provider value is bound to objects only, so plain data in a variant is refused.
    EXPECT_EQ(failure([&] { s->setAsVariant(QVariant(1)); }).second, QStringLiteral("Invalid data type"));
}

TEST(KXPProviderListData, AggregatesOverTheInnerList)
{
    Owned<CKXPIntegerListData> items;
    items->add(QVariant(1));
    // An empty entry: it adds nothing to a sum, keeps its place in the text as a gap, and comes
    // back as an invalid variant.
    items->add(QVariant());
    items->add(QVariant(2));
    Owned<CKXPIProviderListData> list;
    list->setAsInterface(static_cast<IKXPListData *>(items.p));
    // Bound but still null: defaults, while list operations already forward.
    EXPECT_EQ(list->asInteger(), 0);
    EXPECT_EQ(list->asString(), QString());
    EXPECT_EQ(list->count(), 3);
    // Binding the inner list does not lift the null state; it has to be cleared separately before
    // the totals are read. Then 1, null and 2 give the sum 3.
    list->setIsNull(false);
    EXPECT_EQ(list->asInteger(), 3);
    EXPECT_DOUBLE_EQ(list->asFloat(), 3.0);
    EXPECT_EQ(list->asString(), QStringLiteral("1, , 2"));
    const QVariantList v = list->asVariant().toList();
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0], QVariant(1));
    EXPECT_FALSE(v[1].isValid());
    items->add(QVariant(10));
    // The entry was added to the inner list after binding and still counts: 3 + 10 = 13.
    EXPECT_EQ(list->asInteger(), 13);
    EXPECT_TRUE(list->isList());
    IKXPListData *intf = nullptr;
    ASSERT_EQ(list->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&intf)), S_OK);
    // The interface must be the wrapper's own and not that of the inner list, since both offer it.
    EXPECT_EQ(intf, static_cast<IKXPListData *>(list.p));
    intf->Release();
    // The list has four entries, so index 9 is refused.
    EXPECT_EQ(failure([&] { list->integerValues(9); }).first, -1);

    // This marks the wrapper itself; the inner list is untouched, and the read still fails with
    // 81.
    list->setIsInvalid(true);
    EXPECT_EQ(failure([&] { list->asInteger(); }).first, 81);
    list->setIsNull(false);

    // Assign wraps the other list value itself.
    Owned<CKXPIProviderListData> other;
    other->assign(items.p);
    EXPECT_EQ(other->asPointer(), static_cast<KInterfaceObject *>(items.p));
    Owned<CKXPIntegerData> scalar;
    other->assign(scalar.p);
    // A single value is no list, so the assignment unbinds. After that count has nowhere to
    // forward to and refuses, where it gave 3 with a bound list.
    EXPECT_EQ(other->asPointer(), nullptr);
    EXPECT_EQ(failure([&] { other->count(); }).first, -1);
}

TEST(KXPProviderListData, SumsRefuseOverflowAndGuidTakesTheLastItem)
{
    Owned<CKXPIntegerListData> items;
    items->add(QVariant(std::numeric_limits<int32_t>::max()));
    items->add(QVariant(1));
    Owned<CKXPIProviderListData> list;
    list->setAsInterface(static_cast<IKXPListData *>(items.p));
    list->setIsNull(false);
    // The largest 32-bit integer plus 1 does not fit. The sum fails with an error and does not
    // wrap round to a negative number.
    EXPECT_EQ(failure([&] { list->asInteger(); }).second, QStringLiteral("The results overflow"));

    Owned<CKXPGUIDListData> guids;
    Owned<CKXPGUIDProviderListData> g;
    g->setAsInterface(static_cast<IKXPListData *>(guids.p));
    g->setIsNull(false);
    // Bound and not null, but empty: the GUID read gives sixteen zero bytes, the text is empty and
    // the variant is an empty list.
    GUID zero = g->asGUID();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&zero), 16), QByteArray(16, '\0'));
    EXPECT_EQ(g->asString(), QString());
    EXPECT_TRUE(g->asVariant().toList().isEmpty());
    guids->add(QVariant(QStringLiteral("{00000001-0000-0000-0000-000000000000}")));
    guids->add(QVariant(QStringLiteral("{00000002-0000-0000-0000-000000000000}")));
    // The trailing null is passed over, so the GUID comes from the second entry and its first
    // field reads 2.
    guids->add(QVariant());
    EXPECT_EQ(g->asGUID().Data1, 2u);
    EXPECT_EQ(failure([&] { g->asInteger(); }).first, -1);
}

TEST(KXPModelDataFactories, MatchAnswers)
{
    struct Case {
        // Builds a new factory for each case, because the loop releases it at the end.
        std::function<CKXPCustomDataFactory *()> make;
        uint8_t wanted;
        int32_t answer;
    };
    // Several factories are asked for the same type. For 10 the integer factory is an exact match,
    // the 64-bit ones are convertible and the string one does not match. List factories are
    // matched among themselves in the same manner, and a record value matches its own type only.
    const std::vector<Case> cases = {
        {[] { return new CKXPIntegerProviderFactory; }, 10, dmtExact},
        {[] { return new CKXPInt64ProviderFactory; }, 10, dmtConvertible},
        {[] { return new CKXPUInt64ProviderFactory; }, 10, dmtConvertible},
        {[] { return new CKXPStringProviderFactory; }, 10, dmtNone},
        {[] { return new CKXPFloatProviderFactory; }, 14, dmtConvertible},
        {[] { return new CKXPDateTimeProviderFactory; }, 11, dmtConvertible},
        {[] { return new CKXPIntegerProviderListFactory; }, 20, dmtExact},
        {[] { return new CKXPInt64ProviderListFactory; }, 20, dmtConvertible},
        {[] { return new CKXPFloatProviderListFactory; }, 20, dmtNone},
        {[] { return new CKXPBlobProviderListFactory; }, 28, dmtExact},
        {[] { return new CKXPRecordDataFactory; }, 53, dmtExact},
        {[] { return new CKXPRecordDataFactory; }, 52, dmtNone},
        {[] { return new CKXPGUIDProviderFactory; }, 0, dmtNone},
    };
    for (const Case &c : cases) {
        CKXPCustomDataFactory *f = c.make();
        f->AddRef();
        // Both types are cast to int for the message, since a stream prints an 8-bit number as a
        // character.
        EXPECT_EQ(f->matchType(c.wanted), c.answer) << int(f->supportDataType()) << " " << int(c.wanted);
        IKXPData *made = f->createData();
        ASSERT_NE(made, nullptr);
        // A factory must create the very type it announces, otherwise a match on that type would
        // lead to a value of another kind.
        EXPECT_EQ(made->dataType(), f->supportDataType());
        EXPECT_TRUE(made->isNull());
        // createData returns a reference the caller owns, so there is a Release without an AddRef,
        // unlike with createNewData above.
        made->Release();
        f->Release();
    }
}

// The 64-bit kinds match integer parameters, so they read as integers too.
TEST(KXPProviderData, SixtyFourBitValuesReadAsIntegers)
{
    Owned<ValueProvider> provider;
    provider->integer = 3;
    Owned<CKXPInt64ProviderData> signedValue;
    signedValue->setAsInterface(static_cast<IKTBProvider *>(provider.p));
    // The provider's asInt64 gives 3 * 1000000, which fits into 32 bits; its asInteger would have
    // given 3. The unsigned kind below reads asUInt64, which gives plain 3.
    EXPECT_EQ(signedValue->asInteger(), 3000000) << "the 64-bit read, narrowed";
    Owned<CKXPUInt64ProviderData> unsignedValue;
    unsignedValue->setAsInterface(static_cast<IKTBProvider *>(provider.p));
    EXPECT_EQ(unsignedValue->asInteger(), 3);
    provider->null = true;
    EXPECT_EQ(signedValue->asInteger(), 0) << "a null reads as 0";
    Owned<CKXPFProviderData> floatValue;
    floatValue->setAsInterface(static_cast<IKTBProvider *>(provider.p));
    // The provider is still null at this point, so a null does not turn the refusal into a default
    // of 0.
    EXPECT_EQ(failure([&] { floatValue->asInteger(); }).first, -1) << "other kinds still refuse";
}

} // namespace ktbproviderdata_test
