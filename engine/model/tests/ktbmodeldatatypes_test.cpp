/*
 * Checks that getting the engine registers a data factory class for each of twenty-eight type
 * codes, and that an expression engine created later knows those types too. Both tests call
 * ensureEngine() first, since they rely on that registration, and compare with kCodes.
 */
#include "ktbenginesvr.h"
#include "ktbmodeldatatypes.h"
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include <gtest/gtest.h>
#include <set>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodeldatatypes_test {

namespace {
// The engine is released at once; what the tests need is the registration, which outlasts it.
void ensureEngine()
{
    IKTBEngine *e = nullptr;
    ktbGetEngine(&e);
    e->Release();
}
const std::set<int> kCodes = {30, 31, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43, 44,
                              45, 46, 47, 48, 50, 51, 52, 53, 54, 55, 56, 60, 61, 62};
} // namespace

TEST(KTBModelDataTypes, EngineRegistersTheTwentyEightCodes)
{
    ensureEngine();
    // A set drops duplicates, so a code listed twice would leave fewer than twenty-eight entries
    // and fail.
    std::set<int> listed(modelDataTypeCodes(), modelDataTypeCodes() + ModelDataTypeCount);
    EXPECT_EQ(listed, kCodes);
    for (int code : kCodes) {
        IKXPDataFactoryClass *c = dataFactoryClasses().at(code);
        ASSERT_NE(c, nullptr) << code;
        EXPECT_EQ(c->dataType(), code);
        EXPECT_EQ(c->factoryDataType(), code);
        CKXPCustomDataFactory *f = c->createFactory();
        // A new factory starts with a count of 0, so the caller must AddRef before it may Release.
        EXPECT_EQ(f->refCount(), 0);
        f->AddRef();
        EXPECT_EQ(f->supportDataType(), code);
        f->Release();
    }
    // Codes between the groups stay free.
    for (int code : {39, 49, 57, 59, 63})
        EXPECT_EQ(dataFactoryClasses().at(code), nullptr) << code;
}

TEST(KTBModelDataTypes, LaterEnginesKnowTheModelTypes)
{
    ensureEngine();
    registerModelDataTypes(); // once per process: a second call changes nothing
    registerModelFunctions();
    CKXPEngine *engine = new CKXPEngine;
    engine->AddRef();
    CKXPDataTypeCenter *centre = engine->dataTypeCenterObj();
    for (int code : kCodes)
        EXPECT_TRUE(centre->exists(uint8_t(code))) << code;
    // Equal codes are not required for an exact match: 30 against 10 is exact, 35 against 10 needs
    // a conversion, and 32 against 10 does not match.
    EXPECT_EQ(centre->matchDataType(53, 53), dmtExact);
    EXPECT_EQ(centre->matchDataType(53, 52), dmtNone);
    EXPECT_EQ(centre->matchDataType(30, 10), dmtExact);
    EXPECT_EQ(centre->matchDataType(35, 10), dmtConvertible);
    EXPECT_EQ(centre->matchDataType(32, 10), dmtNone);
    EXPECT_EQ(centre->matchDataType(40, 20), dmtExact);
    engine->Release();
}

} // namespace ktbmodeldatatypes_test
