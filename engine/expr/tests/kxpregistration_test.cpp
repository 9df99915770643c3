/*
 * Checks how built-in functions and data types get into the process-wide tables when engines are
 * created, and what the static table of built-in functions holds. A static initialiser prepares
 * the function list before main, so the first engine finds a model entry and makers waiting. The
 * tests share those process-wide lists, and the first one must run before any engine exists in the
 * process. The later tests create an engine of their own where they need the registration done.
 * The last two read the static table and need no engine.
 */
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include "kxpexception.h"
#include "kxpfunctioncenter.h"
#include "kxpregistration.h"
#include "kxptestoperators.h"
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpregistration_test {

namespace {

// Stands for a model-side function factory appended before the first engine.
class ModelFunctionFactory : public IKXPFunctionBaseFactory {
public:
    // Hands out an object with reference count 0, so whoever calls this takes the first reference.
    CKXPFunctionBase *createFunction() override { return kxptest::createTestOperator(16); } // Abs (float)
};

// The index is a template argument because a maker is a plain function without parameters; each
// index yields a function of its own whose address can be passed.
template <size_t Index> IKXPFunctionBaseFactory *makeKit() { return new kxptest::TestOperatorFactory(Index); }

// The kit stands in for built-ins whose code is not linked into this program. Makers are added
// out of table order: the registration must still follow the table.
const bool kSetUp = [] {
    // Runs during static initialisation, ahead of every test. The model factory is appended
    // directly to the list and so takes position 0, while the makers are only stored under a class
    // name until an engine registers the built-ins.
    functionFactories().append(new ModelFunctionFactory);
    addBuiltinFunctionFactoryMaker("CKXPOrOperatorFactory", &makeKit<9>);
    addBuiltinFunctionFactoryMaker("CKXPAndOperatorFactory", &makeKit<8>);
    addBuiltinFunctionFactoryMaker("CKXPAddFOperatorFactory", &makeKit<1>);
    addBuiltinFunctionFactoryMaker("CKXPAddIOperatorFactory", &makeKit<0>);
    return true;
}();

// Claims data type code 10, which a built-in type already holds, and counts its own destruction,
// so a test can see whether a refused registration deleted it.
class CountingDataFactoryClass : public IKXPDataFactoryClass {
public:
    explicit CountingDataFactoryClass(int *deleted) : m_deleted(deleted) {}
    ~CountingDataFactoryClass() override { ++*m_deleted; }
    CKXPCustomDataFactory *createFactory() override { return nullptr; }
    uint8_t dataType() override { return 10; }

private:
    int *m_deleted;
};

// Runs first: engines created at once on several threads register the built-ins once.
TEST(KXPRegistration, ConcurrentFirstEnginesRegisterOnce)
{
    ASSERT_TRUE(kSetUp);
    // Holds only while no engine has been created in the process, so this test depends on running
    // in definition order; a shuffled run would break it.
    ASSERT_FALSE(CKXPEngine::builtinsRegistered());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            // The object starts without a reference; AddRef takes the first one and Release
            // destroys the engine again on the same thread.
            CKXPEngine *engine = new CKXPEngine;
            engine->AddRef();
            engine->Release();
        });
    // The shared list is read only after all threads have ended, so the checks below need no lock.
    for (std::thread &t : threads)
        t.join();
    EXPECT_TRUE(CKXPEngine::builtinsRegistered());
    ASSERT_EQ(functionFactories().count(), 5);
}

TEST(KXPRegistration, FactoriesFollowTheTableAfterModelEntries)
{
    CKXPEngine *engine = new CKXPEngine; // a later engine registers nothing again
    engine->AddRef();
    ASSERT_EQ(functionFactories().count(), 5);
    // The text at index 0 only holds the place: the loop checks the model entry by name() and
    // compares class names from index 1 on.
    const char *classes[] = {"AbsF", "CKXPPlusIOperator", "CKXPPlusFOperator", "CKXPAndOperator", "CKXPOrOperator"};
    for (int i = 0; i < 5; ++i) {
        // Each call makes a new object, which the AddRef and Release pair in this loop frees
        // again.
        CKXPFunctionBase *f = functionFactories().at(i)->createFunction();
        f->AddRef();
        if (i > 0)
            EXPECT_EQ(f->className(), QString::fromLatin1(classes[i])) << i;
        else
            EXPECT_EQ(f->name(), QStringLiteral("Abs"));
        f->Release();
    }
    // Its centre knows every registered factory's object.
    IKXPFunctionCenter *center = engine->functionCenter();
    // The function is named "Abs", so finding "abs" shows that the lookup ignores case. The next
    // check finds the And operator through its alias.
    EXPECT_TRUE(center->exists(QStringLiteral("abs")));
    EXPECT_TRUE(center->exists(QStringLiteral("&&")));
    EXPECT_NE(engine->functionCenterObj()->standardOperators()[sopOr], nullptr);
    // functionCenter() gave a reference that has to be returned, while functionCenterObj() above
    // is used without one.
    center->Release();
    engine->Release();
}

TEST(KXPRegistration, BuiltinDataTypes)
{
    CKXPEngine *engine = new CKXPEngine;
    engine->AddRef();
    KXPDataFactoryClassTable &table = dataFactoryClasses();
    const int codes[] = {0, 1, 2, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29, 70, 71};
    // The codes array has 22 entries. Counting the filled slots as well as looking up each code
    // shows that no other code is registered: an extra type would make the count 23.
    int filled = 0;
    for (int code = 0; code < 256; ++code)
        if (table.at(code))
            ++filled;
    EXPECT_EQ(filled, 22);
    for (int code : codes) {
        ASSERT_NE(table.at(code), nullptr) << code;
        EXPECT_EQ(table.at(code)->dataType(), code);
    }
    // Checks the class behind the code, which a matching dataType() alone would not prove.
    EXPECT_NE(dynamic_cast<CKXPStringDataFactoryClass *>(table.at(12)), nullptr);
    EXPECT_EQ(table.at(3), nullptr);
    engine->Release();
}

TEST(KXPRegistration, DuplicateDataTypeIsRefusedAndFirstKept)
{
    // The first engine registers the built-in types; this test may run on its own.
    CKXPEngine *engine = new CKXPEngine;
    engine->AddRef();
    IKXPDataFactoryClass *first = dataFactoryClasses().at(10);
    ASSERT_NE(first, nullptr);
    // Declared before second, because the destructor of second writes to it at the end of the
    // scope.
    int deleted = 0;
    CountingDataFactoryClass second(&deleted);
    // The refused object lives on the stack, so the registration must leave it to its owner;
    // deleting it would be an error and would also raise the counter.
    EXPECT_THROW(registerDataFactoryClass(&second), KXPException);
    EXPECT_EQ(dataFactoryClasses().at(10), first);
    EXPECT_EQ(deleted, 0);
    engine->Release();
}

TEST(KXPRegistration, BuiltinTableShape)
{
    const KXPBuiltinFunctionEntry *e = builtinFunctionEntries();
    // An assertion that stops the test, since the loop below indexes the table up to 439.
    ASSERT_EQ(builtinFunctionEntryCount(), 440);
    int operators = 0;
    for (int i = 0; i < 440; ++i) {
        const bool isOperator = e[i].funcType != ftFunction;
        operators += isOperator;
        // The positions add up to the total checked after the loop: 77 at the start, one at 150,
        // four from 308 to 311, thirteen from 357 to 369 and one at 408 make 96.
        const bool operatorPosition = i < 77 || i == 150 || (i >= 308 && i <= 311) || (i >= 357 && i <= 369) || i == 408;
        EXPECT_EQ(isOperator, operatorPosition) << e[i].factoryClassName;
        // Looking up each name must lead back to its own row, which also proves that no factory
        // class name occurs twice.
        EXPECT_EQ(builtinFunctionEntryIndex(e[i].factoryClassName), i);
        // Functions carry 255 as their priority, and the unary operators have one fixed value for
        // each side. Priorities of binary operators are not checked here.
        if (!isOperator)
            EXPECT_EQ(e[i].priority, 255);
        else if (e[i].funcType == ftRightParamUnaryOperator)
            EXPECT_EQ(e[i].priority, 80) << e[i].factoryClassName;
        else if (e[i].funcType == ftLeftParamUnaryOperator)
            EXPECT_EQ(e[i].priority, 70) << e[i].factoryClassName;
    }
    EXPECT_EQ(operators, 96);
    EXPECT_STREQ(e[0].factoryClassName, "CKXPPlusIOperatorFactory");
    EXPECT_STREQ(e[77].factoryClassName, "CKXPDateTimeCustomFuncFactory");
    EXPECT_STREQ(e[77].name, "");
    EXPECT_STREQ(e[439].factoryClassName, "CKXPUniStrToAnsiStrFuncFactory");
    // An unknown class name gives -1 on lookup and false when a maker is offered for it.
    EXPECT_EQ(builtinFunctionEntryIndex("CKXPNoSuchFuncFactory"), -1);
    EXPECT_FALSE(addBuiltinFunctionFactoryMaker("CKXPNoSuchFuncFactory", &makeKit<0>));
}

TEST(KXPRegistration, BuiltinTableEntries)
{
    struct Row {
        const char *name;
        const char *classes; // factory class names under that name, in order, without "Factory"
    };
    const Row rows[] = {
        {"Sum", "CKXPSumStatFFunc CKXPSumStatIFunc CKXPSumStatInt64Func CKXPSumStatUInt64Func"},
        {"Random", "CKXPRandomIFunc CKXPRandomFFunc"},
        {"%", "CKXPPercentOperator"},
        {"IsUnique", "CKXPIsUniqueListIFunc CKXPIsUniqueListInt64Func CKXPIsUniqueListUInt64Func "
                     "CKXPIsUniqueListFFunc CKXPIsUniqueListSFunc CKXPIsUniqueListBFunc CKXPIsUniqueListDFunc"},
        {"Not", "CKXPNotOperator CKXPBitNotOperator"},
        {"FormatDateTime", "CKXPFormatDateTimeFunc CKXPFormatDateTimeFunc2"},
        {"To", "CKXPToOperator"},
    };
    const KXPBuiltinFunctionEntry *e = builtinFunctionEntries();
    for (const Row &row : rows) {
        QStringList found;
        // Compares the main name only and with case, so "%" finds the percent operator but not
        // "mod", which has it as an alias. Cutting seven characters removes "Factory", and matches
        // are collected in table order.
        for (int i = 0; i < 440; ++i)
            if (std::strcmp(e[i].name, row.name) == 0)
                found << QString::fromLatin1(e[i].factoryClassName).chopped(7);
        EXPECT_EQ(found.join(QLatin1Char(' ')), QString::fromLatin1(row.classes)) << row.name;
    }
    // "%" is also the alias of "mod"; the Boolean "Or" is aliased "||", the bit one is not.
    const int mod = builtinFunctionEntryIndex("CKXPModOperatorFactory");
    EXPECT_STREQ(e[mod].aliasName, "%");
    EXPECT_STREQ(e[builtinFunctionEntryIndex("CKXPOrOperatorFactory")].aliasName, "||");
    EXPECT_STREQ(e[builtinFunctionEntryIndex("CKXPBitOrOperatorFactory")].aliasName, "");
    EXPECT_EQ(e[builtinFunctionEntryIndex("CKXPToOperatorFactory")].priority, 50);
    EXPECT_EQ(e[builtinFunctionEntryIndex("CKXPPowerOperatorFactory")].priority, 60);
    // The two subtraction entries are told apart by their result types.
    EXPECT_EQ(e[builtinFunctionEntryIndex("CKXPSubtractD2OperatorFactory")].resultDataType, 11);
    EXPECT_EQ(e[builtinFunctionEntryIndex("CKXPSubtractD1OperatorFactory")].resultDataType, 14);
}

} // namespace

} // namespace kxpregistration_test
