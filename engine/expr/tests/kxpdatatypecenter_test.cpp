/*
 * Tests the data type centre, which maps type codes to factories, and the process-wide table of
 * factory classes from which a new centre is filled. A centre takes what the table holds when it
 * is built; later changes to either do not reach the other. The fixture makes sure the built-in
 * classes are in the table before each test. Classes that tests add there stay for the rest of the
 * process, so such tests use codes outside the built-in range, and factories that count their live
 * instances show who owns what.
 */
#include "kxpdatatypecenter.h"
#include "kxpdata.h"
#include "kxpengine.h"
#include "kxpexception.h"
#include "kxplistdata.h"
#include "kxpscalardata.h"
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpdatatypecenter_test {

namespace {
// Owns one reference for its scope. It suits objects that start at a count of zero: construction
// raises it to 1 and the destructor's Release destroys them. Copying is deleted because a
// generated copy would release a reference it never took.
template <class T> struct Held {
    T *p;
    explicit Held(T *object) : p(object) { p->AddRef(); }
    Held(const Held &) = delete;
    ~Held() { p->Release(); }
    T *operator->() const { return p; }
    operator T *() const { return p; }
};

QString raised(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.code(), -1);
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

QString notRegistered(int code) { return QStringLiteral("Data type [%1] has not been registered").arg(code); }

// The exact set expected in a new centre. Adding or removing a built-in type means changing this
// list too.
const std::set<int> kBuiltinCodes = {0, 1, 2, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29, 70, 71};

// The built-in classes, registered once per process by the first engine (another test of this
// program may have made it already).
void registerBuiltins()
{
    // The engine is needed only for the registration its construction brings about. AddRef
    // followed by Release destroys it, and the registered classes outlast it.
    CKXPEngine *engine = new CKXPEngine;
    engine->AddRef();
    engine->Release();
}

// A factory of a model-side type; counts live instances.
std::atomic<int> liveFactories{0};
// Reports the code it was given but inherits how the integer factory makes values, so its values
// say edtInteger. Tests use that difference to tell which factory answered.
class ModelFactory : public CKXPIntegerDataFactory {
public:
    explicit ModelFactory(uint8_t code) : m_code(code) { ++liveFactories; }
    ~ModelFactory() override { --liveFactories; }
    uint8_t doDataType() override { return m_code; }

private:
    uint8_t m_code;
};

// Makes a separate ModelFactory for each request, so centres do not share one.
class ModelFactoryClass : public IKXPDataFactoryClass {
public:
    explicit ModelFactoryClass(uint8_t code) : m_code(code) {}
    CKXPCustomDataFactory *createFactory() override { return new ModelFactory(m_code); }
    uint8_t dataType() override { return m_code; }

private:
    uint8_t m_code;
};

class DataTypeCenter : public testing::Test {
protected:
    void SetUp() override { registerBuiltins(); }
};
} // namespace

TEST_F(DataTypeCenter, KnowsExactlyTheRegisteredTypes)
{
    Held<CKXPDataTypeCenter> center(new CKXPDataTypeCenter);
    // Stops before 200 because other tests here put classes with codes from 210 up into the shared
    // table, where they remain.
    for (int code = 0; code < 200; ++code)
        EXPECT_EQ(center->exists(uint8_t(code)), kBuiltinCodes.count(code) == 1) << code;
    // count() is the number of slots, one per uint8_t code, not the number of registered classes.
    // An empty slot such as 3 and an index past the end such as 300 both give null.
    EXPECT_EQ(dataFactoryClasses().count(), 256);
    ASSERT_NE(dataFactoryClasses().at(12), nullptr);
    EXPECT_EQ(dataFactoryClasses().at(12)->dataType(), edtString);
    EXPECT_EQ(dataFactoryClasses().at(3), nullptr);
    EXPECT_EQ(dataFactoryClasses().at(300), nullptr);

    for (int code : kBuiltinCodes) {
        if (code == edtUnknown)
            continue;
        IKXPData *value = center->createData(uint8_t(code));
        ASSERT_NE(value, nullptr) << code;
        EXPECT_EQ(value->dataType(), code);
        value->Release();
    }
    // The unknown type's factory makes no value.
    EXPECT_EQ(center->createData(edtUnknown), nullptr);
    EXPECT_EQ(center->createDataObj(edtUnknown), nullptr);
}

TEST_F(DataTypeCenter, NewValuesCarryTheAnsiNullSettingOfTheirMoment)
{
    Held<CKXPDataTypeCenter> center(new CKXPDataTypeCenter);
    EXPECT_FALSE(center->ansiNulls());
    IKXPData *before = center->createData(edtInteger);
    EXPECT_TRUE(before->isNull());
    EXPECT_TRUE(before->isAssigned());
    EXPECT_FALSE(before->isInvalid());
    EXPECT_FALSE(before->ansiNulls());

    // The setting is copied into a value when it is created. The value made before this call keeps
    // false, and only the one made after it gets true.
    center->setAnsiNulls(true);
    EXPECT_TRUE(center->ansiNulls());
    IKXPData *after = center->createData(edtIntegerList);
    EXPECT_TRUE(after->ansiNulls());
    EXPECT_FALSE(before->ansiNulls());
    before->Release();
    after->Release();
}

TEST_F(DataTypeCenter, CreateDataObjLeavesTheFirstReferenceToTheCaller)
{
    Held<CKXPDataTypeCenter> center(new CKXPDataTypeCenter);
    CKXPCustomData *obj = center->createDataObj(edtString);
    ASSERT_NE(obj, nullptr);
    // Nobody owns the object yet: the caller must take the first reference, whereas createData()
    // below returns a value already counted once.
    EXPECT_EQ(obj->refCount(), 0);
    obj->AddRef();
    obj->Release(); // destroys it

    IKXPData *value = center->createData(edtString);
    EXPECT_EQ(static_cast<CKXPCustomData *>(value)->refCount(), 1);
    value->Release();
}

TEST_F(DataTypeCenter, UnregisteredCodesRaise)
{
    Held<CKXPDataTypeCenter> center(new CKXPDataTypeCenter);
    // Removes the factory from this centre only; the second centre at the end of the test still
    // knows the type.
    center->unregister(edtInteger);
    EXPECT_FALSE(center->exists(edtInteger));

    // The cases with code 10 fail because of the removal above, 3 was never registered, and 255
    // tests the upper edge of the code range. A match needs the factory of the actual type, so a
    // missing one raises instead of answering that nothing matches.
    struct Case {
        const char *name;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"createData", [&] { center->createData(edtInteger); }, 10},
        {"createDataObj", [&] { center->createDataObj(edtInteger); }, 10},
        {"unregister twice", [&] { center->unregister(edtInteger); }, 10},
        {"match from it", [&] { center->matchDataType(edtInteger, edtInteger); }, 10},
        {"match from a code never registered", [&] { center->matchDataType(3, edtString); }, 3},
        {"highest code", [&] { center->createData(255); }, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(raised(c.call), notRegistered(c.code));
    }
    // Another centre is not affected.
    Held<CKXPDataTypeCenter> other(new CKXPDataTypeCenter);
    EXPECT_TRUE(other->exists(edtInteger));
}

TEST_F(DataTypeCenter, RegisterRefusesATakenCode)
{
    Held<CKXPDataTypeCenter> center(new CKXPDataTypeCenter);
    auto *duplicate = new ModelFactory(edtFloat);
    // This reference belongs to the test. A refused Register() must leave it alone, which the
    // count of 1 below confirms.
    duplicate->AddRef();
    EXPECT_EQ(raised([&] { center->Register(duplicate); }),
              QStringLiteral("Data type [11] has already been registered"));
    // The registered factory stays: it still makes float values.
    IKXPData *value = center->createData(edtFloat);
    EXPECT_EQ(value->dataType(), edtFloat);
    value->Release();
    EXPECT_EQ(duplicate->refCount(), 1); // the caller kept its reference

    center->unregister(edtFloat);
    // On success the centre takes this reference over without adding one, so the test must not
    // release it afterwards.
    center->Register(duplicate); // takes over the caller's reference
    EXPECT_EQ(duplicate->refCount(), 1);
    value = center->createData(edtFloat);
    EXPECT_EQ(value->dataType(), edtInteger); // made by the new factory
    value->Release();

    // Read only after the centre owns the factory, so that the drop by one comes from unregister()
    // alone.
    const int live = liveFactories;
    center->unregister(edtFloat); // releases the factory it held
    EXPECT_EQ(liveFactories, live - 1);
}

TEST_F(DataTypeCenter, MatchAsksTheFactoryOfTheActualType)
{
    Held<CKXPDataTypeCenter> center(new CKXPDataTypeCenter);
    // The order of the pair matters: 10 to 11 is convertible, but 11 to 10 does not match. Codes 0
    // and 1 as the actual type match anything asked here exactly.
    struct Case {
        uint8_t actual, wanted;
        int32_t expected;
    } cases[] = {
        {10, 10, dmtExact},  {10, 11, dmtConvertible}, {10, 12, dmtNone},       {11, 10, dmtNone},
        {1, 12, dmtExact},   {1, 255, dmtExact},       {0, 3, dmtExact},        {20, 21, dmtConvertible},
        {2, 27, dmtExact},   {2, 25, dmtNone},         {70, 10, dmtConvertible}, {17, 10, dmtNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(center->matchDataType(c.actual, c.wanted), c.expected) << int(c.actual) << " -> " << int(c.wanted);
}

TEST_F(DataTypeCenter, QueryAndLifetime)
{
    const int live = liveFactories;
    {
        Held<CKXPDataTypeCenter> center(new CKXPDataTypeCenter);
        void *out = nullptr;
        ASSERT_EQ(center->QueryInterface(IID_IKXPDataTypeCenter, &out), S_OK);
        EXPECT_EQ(out, static_cast<IKXPDataTypeCenter *>(center.p));
        static_cast<IKXPDataTypeCenter *>(out)->Release();
        EXPECT_EQ(center->QueryInterface(IID_IKXPData, &out), E_NOINTERFACE);

        auto *f = new ModelFactory(201);
        f->AddRef();
        center->Register(f);
        EXPECT_TRUE(center->exists(201));
        EXPECT_EQ(liveFactories, live + 1);
    }
    // The centre released every factory it held.
    EXPECT_EQ(liveFactories, live);
}

TEST_F(DataTypeCenter, RegistryMayHoldMoreThanTheBuiltins)
{
    Held<CKXPDataTypeCenter> earlier(new CKXPDataTypeCenter);
    // The class goes into the shared table and must stay alive there, hence new without a matching
    // delete. A centre built before this line does not see it.
    registerDataFactoryClass(new ModelFactoryClass(210));
    Held<CKXPDataTypeCenter> later(new CKXPDataTypeCenter);
    EXPECT_TRUE(later->exists(210));
    EXPECT_FALSE(earlier->exists(210)); // built before the class was registered
    IKXPData *value = later->createData(210);
    EXPECT_EQ(value->dataType(), edtInteger);
    value->Release();

    // A second class for a taken code is refused; the first stays.
    IKXPDataFactoryClass *first = dataFactoryClasses().at(edtInteger);
    // A local object will do because the registration is refused and the table keeps the first
    // class.
    ModelFactoryClass second(edtInteger);
    EXPECT_EQ(raised([&] { registerDataFactoryClass(&second); }),
              QStringLiteral("Data type [10] has already been registered"));
    EXPECT_EQ(dataFactoryClasses().at(edtInteger), first);
}

TEST_F(DataTypeCenter, RegistrationFromManyThreads)
{
    std::vector<std::thread> threads;
    // Eight different codes, 220 to 227, so no registration is refused and an entry lost between
    // threads would show up as a missing code.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i] { registerDataFactoryClass(new ModelFactoryClass(uint8_t(220 + i))); });
    // The threads must finish before the centre is built, since it sees only the classes
    // registered by then.
    for (std::thread &t : threads)
        t.join();
    Held<CKXPDataTypeCenter> center(new CKXPDataTypeCenter);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(center->exists(uint8_t(220 + i))) << 220 + i;
}

} // namespace kxpdatatypecenter_test
