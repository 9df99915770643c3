// The conversions and comparisons the report engine takes from the common library.
#include "kvncommon/kvncommonfuncs.h"

#include <QBuffer>
#include <QDateTime>

#include <gtest/gtest.h>

namespace kvncommonhelpers_test {

TEST(KvnCommonHelpers, TextConversions)
{
    // The conversions run while the array is being built, so one that throws ends the test before
    // any row is compared. The format rows fix that inserted text is not scanned again: "a" and
    // "%s" put into "%s and %s" give "a and %s". copy counts from 0 and takes -1 as the rest of
    // the text, while getSubString counts its parts from 1.
    struct Case {
        QString got, want;
    } cases[] = {
        {floatToStr(2.0), "2"},
        {floatToStr(0.1), "0.1"},
        {floatToStr(3e9), "3000000000"},
        {floatToStr(-1.5), "-1.5"},
        {intToStr(-12), "-12"},
        {int64ToStr(-9000000000LL), "-9000000000"},
        {uint64ToStr(18446744073709551615ULL), "18446744073709551615"},
        {boolToStr(true, true), "True"},
        {boolToStr(false, true), "False"},
        {format(QString::fromUtf8("Cell %s:表达式%s"), "B2", "%s"), QString::fromUtf8("Cell B2:表达式%s")},
        {format("%s and %s", "a", "%s"), "a and %s"},
        {format("no marker", "a", "b"), "no marker"},
        {dateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "yyyy-MM-dd hh:mm:ss"), "2024-03-05"},
        {dateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), "yyyy-MM-dd hh:mm:ss"), "2024-03-05 07:08:09"},
        {copy("abcdef", 2, -1), "cdef"},
        {trim("  x y  "), "x y"},
        {getSubString("a;b;c", ";", 2), "b"},
        {stringReplace("a-b-c", "-", "+"), "a+b+c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(KvnCommonHelpers, ParsersAndComparisons)
{
    EXPECT_EQ(strToInt(" 42"), 42);
    EXPECT_THROW(strToInt("4x"), KVNException);
    EXPECT_THROW(strToFloat("abc"), KVNException);
    EXPECT_EQ(strToIntDef("x", 7), 7);
    EXPECT_DOUBLE_EQ(strToFloatDef("2.5", 0), 2.5);
    EXPECT_EQ(strToInt64("-9000000000"), -9000000000LL);
    EXPECT_TRUE(sameStr("True", "TRUE"));
    EXPECT_FALSE(sameStr("True", "Tru"));
    // In doubles 0.1 + 0.2 is slightly more than 0.3, so plain equality would fail here; the
    // difference is far below 1e-12.
    EXPECT_TRUE(sameValue(0.1 + 0.2, 0.3, 1e-12));
    EXPECT_EQ(compareValue(1.0, 2.0, 1e-9), -1);
    // The two differ by about 1e-12, inside the tolerance of 1e-9, so they compare as equal.
    EXPECT_EQ(compareValue(2.0, 2.0 + 1e-12, 1e-9), 0);
    // The outer colour bytes 11 and 33 change places and the middle 22 stays.
    EXPECT_EQ(turnRgb(0x00112233u), 0x00332211u);
    EXPECT_EQ(pos('c', "abc"), 2);
    EXPECT_EQ(pos("z", "abc"), -1);
    // The date alone reads back as midnight of that day.
    const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0));
    const QString text = dateTimeToStr(midnight, "yyyy-MM-dd hh:mm:ss");
    EXPECT_EQ(strToDateTime(text, "yyyy-MM-dd hh:mm:ss"), midnight);
    // Day 0 is 30 December 1899, so noon on the 31st is one and a half days.
    EXPECT_DOUBLE_EQ(dateTimeToDouble(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);
}

TEST(KvnCommonHelpers, StreamDevices)
{
    KBlockMemoryStream block;
    block.write(QByteArray(5000, 'q'));
    EXPECT_EQ(block.size(), 5000);
    // Writing leaves the position at the end; without the seek readAll would find nothing.
    block.seek(0);
    EXPECT_EQ(block.readAll(), QByteArray(5000, 'q'));

    // A COM stream over its own memory device, read back through a Qt device.
    KIStreamImpl *com = new KIStreamImpl();
    // This reference keeps the stream alive past the device, which ends with the inner scope
    // before the matching Release.
    static_cast<IStream *>(com)->AddRef();
    {
        KStreamImpl device(static_cast<IStream *>(com), QIODevice::ReadWrite);
        EXPECT_EQ(device.write("abcde", 5), 5);
        device.seek(0);
        EXPECT_EQ(device.readAll(), QByteArray("abcde"));
    }
    static_cast<IStream *>(com)->Release();
}

} // namespace kvncommonhelpers_test
