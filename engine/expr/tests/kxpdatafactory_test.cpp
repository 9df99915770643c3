/*
 * Checks the chain that turns a type code into a value: a factory class creates a factory, the
 * factory creates the value, and the three must report the same code. It also fixes the interface
 * identifiers and the table by which a factory says whether its type fits a wanted one. Factory
 * classes are owned through unique_ptr, while factories and values are reference counted.
 */
#include "kxpdatafactory.h"
#include "kxpdata.h"
#include "kxptestdoubles.h"
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpdatafactory_test {

namespace {
// Builds new objects on each call and hands them to the caller. The unknown type is included
// although its factory makes no value, so users of the list must allow for that.
std::vector<std::unique_ptr<IKXPDataFactoryClass>> allClasses()
{
    std::vector<std::unique_ptr<IKXPDataFactoryClass>> v;
    v.emplace_back(new CKXPUnknownDataFactoryClass);
    v.emplace_back(new CKXPNullDataFactoryClass);
    v.emplace_back(new CKXPIntegerDataFactoryClass);
    v.emplace_back(new CKXPFloatDataFactoryClass);
    v.emplace_back(new CKXPStringDataFactoryClass);
    v.emplace_back(new CKXPBooleanDataFactoryClass);
    v.emplace_back(new CKXPDateTimeDataFactoryClass);
    v.emplace_back(new CKXPInterfaceDataFactoryClass);
    v.emplace_back(new CKXPInt64DataFactoryClass);
    v.emplace_back(new CKXPBlobDataFactoryClass);
    v.emplace_back(new CKXPGUIDDataFactoryClass);
    v.emplace_back(new CKXPUInt64DataFactoryClass);
    return v;
}

// Copies field by field because QUuid and GUID are separate types. QUuid turns malformed text into
// the null id, so a typing error in the table below shows up as a mismatch.
GUID fromText(const char *text)
{
    const QUuid u(QString::fromLatin1(text));
    GUID g{u.data1, u.data2, u.data3, {}};
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = u.data4[i];
    return g;
}
} // namespace

TEST(DataFactory, InterfaceIdentifiers)
{
    // The ids are spelled out as text, independent of the constants, so that an accidental change
    // to a constant is noticed. Callers find interfaces by these values.
    const std::pair<GUID, const char *> ids[] = {
        {IID_IKXPData, "{AA077ACD-CF57-B19A-4D59-AE5B0C704C29}"},
        {IID_IKXPListData, "{AECCA1BE-2364-B5A1-7A3E-A1C6D09E9D05}"},
        {IID_IKXPDataFactory, "{B16727BE-475C-BBEA-42FF-7C9ED003CAEF}"},
        {IID_IKXPCustomFunction, "{65E96D98-4668-BD98-5D92-E1426DBA0A44}"},
        {IID_IKXPUnaryOperator, "{F8B4786A-D495-B9FE-7A92-4E5BA1D1FB22}"},
        {IID_IKXPBinaryOperator, "{280150F6-9E34-B881-6135-DB2334DB81F9}"},
        {IID_IKXPFunction, "{4A046D40-D10A-BCB7-6905-A6B02FDB5114}"},
        {IID_IKXPNode, "{376D1561-9730-B7FF-50A4-78CFACC6F2D4}"},
        {IID_IKXPNodeList, "{D0CBEFB7-1EA9-3A93-A08B-C823328A13B4}"},
        {IID_IKXPDataTypeCenter, "{BCBD63D3-CEDD-BA2B-5C48-850A65573D94}"},
    };
    for (const auto &id : ids)
        EXPECT_TRUE(id.first == fromText(id.second)) << id.second;
}

TEST(DataFactory, ClassesFactoriesAndValuesAgreeOnTheCode)
{
    for (auto &cls : allClasses()) {
        const uint8_t code = cls->dataType();
        EXPECT_EQ(cls->factoryDataType(), code);
        Ref<CKXPCustomDataFactory> f(cls->createFactory());
        // The one reference is that of f, so createFactory() must hand out an object that has not
        // been counted yet.
        EXPECT_EQ(f->refCount(), 1);
        EXPECT_EQ(f->supportDataType(), code);

        void *out = nullptr;
        ASSERT_EQ(f->QueryInterface(IID_IKXPDataFactory, &out), S_OK);
        EXPECT_EQ(out, static_cast<IKXPDataFactory *>(f.p));
        // Gives back the reference the query added; otherwise the count of 1 expected further down
        // would not hold.
        static_cast<IKXPDataFactory *>(out)->Release();

        IKXPData *d = f->createData();
        if (code == edtUnknown) {
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(f->refCount(), 1);
            continue;
        }
        ASSERT_NE(d, nullptr);
        // Unlike a new factory, a value from createData() arrives with one reference already
        // counted for the caller, who has to release it.
        EXPECT_EQ(static_cast<CKXPCustomData *>(d)->refCount(), 1);
        EXPECT_EQ(d->dataType(), code);
        EXPECT_TRUE(d->isNull());
        EXPECT_TRUE(d->isAssigned());
        EXPECT_FALSE(d->isInvalid());
        EXPECT_FALSE(d->ansiNulls());
        d->Release();
    }
}

TEST(DataFactory, MatchTable)
{
    struct Row {
        IKXPDataFactoryClass *cls;
        // A target listed in exact must answer 1, one in convertible 2, and one in neither 0. For
        // UInt64, 70 gives 1, 10 gives 2 and 12 gives 0. The relation is not symmetric: Integer
        // converts to 11, but Float does not list 10.
        std::vector<int> exact, convertible;
    };
    // Unknown and null stand for everything; the rest answer only their rows.
    const Row rows[] = {
        {new CKXPIntegerDataFactoryClass, {10}, {11, 14, 17}},
        {new CKXPInt64DataFactoryClass, {17}, {11, 14}},
        {new CKXPUInt64DataFactoryClass, {70}, {10, 11, 14}},
        {new CKXPFloatDataFactoryClass, {11}, {14}},
        {new CKXPDateTimeDataFactoryClass, {14}, {11}},
        {new CKXPGUIDDataFactoryClass, {19, 12, 17}, {11, 14}},
        {new CKXPStringDataFactoryClass, {12}, {}},
        {new CKXPBooleanDataFactoryClass, {13}, {}},
        {new CKXPInterfaceDataFactoryClass, {15}, {}},
        {new CKXPBlobDataFactoryClass, {18}, {}},
    };
    for (const Row &r : rows) {
        // Takes over the bare pointer from the row, so the class is freed at the end of this
        // round.
        std::unique_ptr<IKXPDataFactoryClass> owner(r.cls);
        Ref<CKXPCustomDataFactory> f(r.cls->createFactory());
        // Runs through the 256 codes a uint8_t can hold, so an unwanted extra match is caught as
        // well as a lost one. The counter is an int because a uint8_t would wrap to 0 and the loop
        // would never end.
        for (int target = 0; target < 256; ++target) {
            int want = 0;
            for (int e : r.exact)
                if (e == target)
                    want = 1;
            for (int c : r.convertible)
                if (c == target)
                    want = 2;
            EXPECT_EQ(f->matchType(uint8_t(target)), want) << int(f->supportDataType()) << "->" << target;
        }
    }
    for (IKXPDataFactoryClass *cls : {static_cast<IKXPDataFactoryClass *>(new CKXPNullDataFactoryClass),
                                      static_cast<IKXPDataFactoryClass *>(new CKXPUnknownDataFactoryClass)}) {
        std::unique_ptr<IKXPDataFactoryClass> owner(cls);
        Ref<CKXPCustomDataFactory> f(cls->createFactory());
        // A sample from both ends and the middle of the range is expected to match exactly,
        // whatever the code means.
        for (int target : {0, 1, 12, 71, 255})
            EXPECT_EQ(f->matchType(uint8_t(target)), 1);
    }
}

} // namespace kxpdatafactory_test
