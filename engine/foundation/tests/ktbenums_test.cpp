#include "ktbenums.h"
#include "ktbexception.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbenums_test {

TEST(ExprDataTypeNames, TextToCode)
{
    const struct {
        const char *text;
        int code;
    } cases[] = {
        {"edtString", 12},      {"EDTWIDESTRING", 12}, {"edtwidestring", 12}, {"edtUnknown", 0},
        {"edtNullList", 2},     {"edtUInt64", 70},     {"edtUInt64List", 71}, {"edtGUIDList", 29},
        {"edtBlob", 18},        {"edtInt64List", 27},  {"edtStringProvider", 32},
        {"edtUInt64ProviderList", 48}, {"edtView", 56}, {"edtRecordDynArray", 62},
        {"", 0},                {"edtString ", 0},     {"dtString", 0},       {"nonsense", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(strToExprDataType(QString::fromLatin1(c.text)), c.code) << c.text;
}

TEST(ExprDataTypeNames, CodeToTextRoundTrips)
{
    // Every named code reads back to itself; 12 is written by its first name.
    EXPECT_EQ(exprDataTypeToStr(12), "edtString");
    EXPECT_EQ(exprDataTypeToStr(70), "edtUInt64");
    int named = 0;
    for (int code = 0; code < 256; ++code) {
        const QString name = exprDataTypeToStr(uint8_t(code));
        if (name != "edtUnknown") {
            ++named;
            EXPECT_EQ(strToExprDataType(name), code) << code;
        }
    }
    EXPECT_EQ(named, 49); // every code of the enumeration but edtUnknown itself
    for (int code : {3, 9, 16, 26, 28, 39, 49, 57, 63, 69, 72, 255})
        EXPECT_EQ(exprDataTypeToStr(uint8_t(code)), "edtUnknown") << code;
}

TEST(ModelException, CarriesMessageAndCodeAndIsCaughtByBase)
{
    try {
        throw KTBException(QStringLiteral("Side does not exist"));
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), "Side does not exist");
        EXPECT_EQ(e.code(), -1);
    }
    try {
        throw KTBException(QStringLiteral("x"), 14);
    } catch (const KTBException &e) {
        KTBException copy(e);
        EXPECT_EQ(copy.code(), 14);
        EXPECT_EQ(copy.message(), "x");
    }
}

} // namespace ktbenums_test
