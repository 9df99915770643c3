/*
 * Checks the conversions between text and numbers, booleans, GUIDs, variants and Base64 against
 * exact expected texts, values, messages and codes. Most tests walk a table of rows and stream the
 * row's text into the assertion, so that a failure names its row. Calls expected to fail go
 * through raised(), which turns the exception into a value whose message and code can be compared.
 * The Base64 stream tests depend on device positions: the encoder and decoder start where their
 * source stands and hand back a stream standing at 0.
 */
#include "kconvert.h"
#include "kmemorystream.h"
#include "kvnexception.h"
#include "ktestsupport.h"
#include <QBuffer>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kconvert_test {

namespace {
QString l(const char *latin1) { return QString::fromLatin1(latin1); }

// Runs f and returns the KVNException it throws, by value. When f returns normally the failure is
// recorded with ADD_FAILURE, because gtest's fatal macros cannot be used in a function that
// returns a value, and the caller goes on with an empty message and code 0. An exception of
// another type passes through and fails the test in gtest itself.
template <typename F>
KVNException raised(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return KVNException(QString(), 0);
}

// Rewinds first, so the whole content is read wherever the device stood. Afterwards the device
// stands at its end, and a caller that wants to read it again has to seek back.
QByteArray drain(QIODevice *d)
{
    d->seek(0);
    return d->readAll();
}

// The message without a letter. It is expected both when the values run out ("%d %d" with one
// value) and for a letter that is not known ("%q").
const char *kTooFew = "format '%' invalid or incompatible with argument.";
} // namespace

TEST(Convert, IntegerParsing)
{
    EXPECT_EQ(strToInt(l("-42")), -42);
    // The base is an argument and the digits carry no prefix: ff in base 16 is 15 * 16 + 15 = 255.
    EXPECT_EQ(strToInt64(l("ff"), 16), 255);
    EXPECT_EQ(strToInt64(l("-9223372036854775808"), 10), std::numeric_limits<qint64>::min());
    EXPECT_EQ(strToUInt64(l("18446744073709551615")), std::numeric_limits<quint64>::max());
    // Trailing characters, an empty text and overflow all give the same message with the text in
    // brackets. 2147483648 is one more than the largest int.
    struct { const char *text; const char *message; } bad[] = {
        {"12a", "Invalid integer [12a]"}, {"", "Invalid integer []"}, {"2147483648", "Invalid integer [2147483648]"},
    };
    for (const auto &r : bad) {
        const KVNException e = raised([&] { strToInt(l(r.text)); });
        EXPECT_EQ(e.message(), l(r.message));
        EXPECT_EQ(e.code(), -1);
    }
    // One past the largest qint64, 9223372036854775807, must raise and not wrap to a negative
    // number.
    EXPECT_EQ(raised([] { strToInt64(l("9223372036854775808"), 10); }).message(),
              l("Invalid integer [9223372036854775808]"));
    // A minus sign is refused for the unsigned type; -1 does not become the largest quint64.
    EXPECT_EQ(raised([] { strToUInt64(l("-1")); }).message(), l("Invalid integer [-1]"));
    EXPECT_EQ(strToIntDef(l("x"), 7), 7);
    EXPECT_EQ(strToIntDef(l("8"), 7), 8);
    // Exponent notation is no integer, so 1e3 gives the default and not 1000.
    EXPECT_EQ(strToInt64Def(l("1e3"), -1), -1);
    EXPECT_EQ(strToUInt64Def(l("-3"), 9u), 9u);
    // The same text is judged by the range of the asked type: 2147483648 is refused as an int and
    // accepted as a qint64.
    EXPECT_TRUE(isInt(l("2147483647")));
    EXPECT_FALSE(isInt(l("2147483648")));
    EXPECT_TRUE(isInt64(l("2147483648")));
    EXPECT_FALSE(isUInt64(l("-1")));
    EXPECT_TRUE(isUInt64(l("0")));
}

TEST(Convert, FloatParsing)
{
    EXPECT_DOUBLE_EQ(strToFloat(l("2.5e3")), 2500.0);
    // The comma is not taken as a decimal separator, so 1,5 raises and is not read as 1 or 1.5.
    const KVNException e = raised([] { strToFloat(l("1,5")); });
    EXPECT_EQ(e.message(), l("Illegal floating number [1,5]"));
    EXPECT_EQ(e.code(), -1);
    EXPECT_DOUBLE_EQ(strToFloatDef(l("abc"), 1.5), 1.5);
    // The two predicates differ where an exponent is followed by a point. With nothing or only
    // zeros after it (1E5. and 1e5.000) the text is numeric but no float, while 1e5.01 is neither.
    // An exponent with no digits before it, as in .e5, fails both.
    struct { const char *text; bool isFloat, isNumeric; } rows[] = {
        {"1e5.000", false, true}, {"1E5.", false, true}, {"1e5.01", false, false}, {"1.5e2", true, true},
        {"2.50", true, true},     {"abc", false, false}, {"", false, false},      {".e5", false, false},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(isFloat(l(r.text)), r.isFloat) << r.text;
        EXPECT_EQ(isNumeric(l(r.text)), r.isNumeric) << r.text;
    }
}

TEST(Convert, FloatToStr)
{
    // At most 15 significant digits, and an exponent of at least three digits, as in 1e+020.
    // 123456789012345 has 15 digits and is written out, while 1e15 would need 16 and takes the
    // exponent form. Negative zero loses its sign here, unlike in floatToExactStr.
    struct { double value; const char *text; } rows[] = {
        {3.0, "3"},
        {-0.0, "0"},
        {2e9 - 1, "1999999999"},
        {-(2e9 - 1), "-1999999999"},
        {2e9, "2000000000"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {1e20, "1e+020"},
        {1.5e-5, "1.5e-005"},
        {1.23456789012345678e17, "1.23456789012346e+017"},
        {1e300, "1e+300"},
        {-2.5e-100, "-2.5e-100"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1e+015"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(floatToStr(r.value), l(r.text)) << r.text;
    // The text does not follow the process's numeric locale.
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string saved = old ? old : "C";
    // setlocale returns null where this locale is not installed, and the check is then skipped.
    // German writes a decimal comma, so a conversion that followed the locale would give 2,5.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(floatToStr(2.5), l("2.5"));
    }
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The stored text of a double: the 15-digit text where that reads back, else the fewest digits
// that do (at most 17), in the same form. The texts are the shortest correctly rounded decimals
// of the literals, worked out from their binary values.
TEST(FloatTextDoublesRoundTrip, TheShortestTextThatReadsBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Rows of note: 0.1 + 0.2 needs 17 digits to differ from 0.3, a third needs 16 where
    // floatToStr stops at 15, and negative zero keeps its sign. A NaN of either sign is written
    // nan.
    struct { double value; const char *text; } rows[] = {
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
        {1.2345678901234567e-310, "1.23456789012346e-310"}, // 15 digits are all a subnormal this small holds
        {2.5e-320, "2.5e-320"},
        {-0.0, "-0"},
        {0.0, "0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.123456789012345, "0.123456789012345"},
        {9007199254740994.0, "9007199254740994"},
        {12345678901234568.0, "12345678901234568"},
        {1.2345678901234567e200, "1.2345678901234567e+200"},
        {1999999999.0000002, "1999999999.0000002"},
        {3.0, "3"},
        {2.5, "2.5"},
        {1e20, "1e+020"},
        {1.5e-5, "1.5e-005"},
        {1e23, "1e+023"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    // The predicate has to accept each text the writer makes. For nan that cannot rest on ==,
    // since a NaN is unequal to itself.
    for (const auto &r : rows) {
        EXPECT_EQ(floatToExactStr(r.value), l(r.text)) << r.text;
        EXPECT_TRUE(floatTextIsExact(l(r.text), r.value)) << r.text;
    }
    // Texts that do not give back the same double: the first lies past the largest double, 0
    // compares equal to negative zero but lacks its sign, and 0.3 is the neighbour of 0.1 + 0.2.
    // An empty text does not count as zero.
    EXPECT_FALSE(floatTextIsExact(l("1.79769313486232e+308"), 1.7976931348623157e308));
    EXPECT_FALSE(floatTextIsExact(l("0"), -0.0));
    EXPECT_FALSE(floatTextIsExact(l("0.3"), 0.1 + 0.2));
    EXPECT_FALSE(floatTextIsExact(QString(), 0.0));
}

// Files of the 15-digit writer hold the largest double as "1.79769313486232e+308", which lies
// past it; that text, in any spelling, reads as the largest double again, and nothing further out.
TEST(FloatTextDoublesRoundTrip, TheFifteenDigitTextOfTheLargestDouble)
{
    const double largest = std::numeric_limits<double>::max();
    // The value decides, not the spelling: 179769313486232e294 moves the point 14 places and is
    // again 1.79769313486232e308. The text ending in 1999 lies between the largest double and the
    // limit and is taken, while 2000001 lies just past the limit and is refused. An ordinary
    // number such as the one with e+307 is refused too, so a false result does not mean that the
    // text is no number.
    struct { const char *text; bool taken; double value; } rows[] = {
        {"1.79769313486232e+308", true, largest},
        {"-1.79769313486232e+308", true, -largest},
        {"+1.79769313486232E308", true, largest},
        {"179769313486232e294", true, largest},
        {"0.00179769313486232e311", true, largest},
        {"1.797693134862320000e308", true, largest},
        {"1.79769313486231999e308", true, largest},
        {"1.79769313486232000001e308", false, 0},
        {"1.79769313486233e+308", false, 0},
        {"1.8e308", false, 0},
        {"1e309", false, 0},
        {"1.79769313486232e+307", false, 0},
        {"1.79769313486232e+308x", false, 0},
        {"1.79769313486232e", false, 0},
        {"inf", false, 0},
        {"", false, 0},
    };
    for (const auto &r : rows) {
        // Declared anew for each row, so a value left by an earlier row cannot satisfy the
        // comparison. It is compared only for the texts that are taken.
        double value = 0;
        EXPECT_EQ(strToFloatNearLargest(l(r.text), value), r.taken) << r.text;
        if (r.taken)
            EXPECT_EQ(value, r.value) << r.text;
    }
}

TEST(Convert, NumberTexts)
{
    EXPECT_EQ(intToStr(-12345), l("-12345"));
    EXPECT_EQ(int64ToStr(std::numeric_limits<qint64>::min()), l("-9223372036854775808"));
    EXPECT_EQ(uint64ToStr(std::numeric_limits<quint64>::max()), l("18446744073709551615"));
    // QString::number serves as the reference. The smallest int is among the values because its
    // magnitude, 2147483648, does not fit an int and plain negation would overflow.
    for (int v : {0, 7, -1, 10, -10, 1000000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
        EXPECT_EQ(intToStr(v), QString::number(v)) << v;
    for (qint64 v : {qint64(0), qint64(-9), std::numeric_limits<qint64>::max()})
        EXPECT_EQ(int64ToStr(v), QString::number(v)) << v;
    EXPECT_EQ(uint64ToStr(0), l("0"));
    // The second argument is a least width: 255 is padded to 00FF, but 0x12345 at width 2 keeps
    // all five digits.
    EXPECT_EQ(intToHex(255, 4), l("00FF"));
    EXPECT_EQ(intToHex(0x12345, 2), l("12345"));
    EXPECT_EQ(intToHexColor(0xFF00, 6), l("#00FF00"));
}

TEST(Convert, VariantToText)
{
    // An unsigned int is read as a character code and not as a number, and of 0x141 only the low
    // byte 0x41 counts, which is A. The signed and the 64-bit integers are written as decimal
    // digits.
    struct { QVariant value; const char *text; } rows[] = {
        {QVariant(), ""},
        {QVariant(true), "True"},
        {QVariant(-7), "-7"},
        {QVariant(uint(0x141)), "A"},
        {QVariant(-(qint64(1) << 40)), "-1099511627776"},
        {QVariant(quint64(1) << 63), "9223372036854775808"},
        {QVariant(4.0), "4"},
        {QVariant(QChar('z')), "z"},
        {QVariant(l("txt")), "txt"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(variantToText(r.value), l(r.text)) << r.text;
    // For a type that has no text the exception's code is the type id, in place of the -1 used by
    // the parsing errors.
    const KVNException e = raised([] { variantToText(QVariant(QByteArray("x"))); });
    EXPECT_EQ(e.message(), l("Does not support the type of variable data type %1").arg(int(QMetaType::QByteArray)));
    EXPECT_EQ(e.code(), int(QMetaType::QByteArray));
}

TEST(Convert, PlaceholderFormat)
{
    // The last argument names the placeholder to fill, and only its first occurrence is replaced.
    // Where it does not occur, %1 is filled instead wherever it stands, so a %2 %1 becomes a %2 X.
    // A text with neither comes back unchanged.
    EXPECT_EQ(format(l("a %s b %s"), l("X"), l("%s")), l("a X b %s"));
    EXPECT_EQ(format(l("a %1 %2"), l("X"), l("%s")), l("a X %2"));
    EXPECT_EQ(format(l("a %2 %1"), l("X"), l("%s")), l("a %2 X"));
    EXPECT_EQ(format(l("no placeholder %"), l("X"), l("%s")), l("no placeholder %"));
    EXPECT_EQ(format(l("[%c]"), QChar('q'), l("%c")), l("[q]"));
    EXPECT_EQ(format(l("n=%d"), 5), l("n=5"));
    // The value is past 32 bits, so it shows that %d does not cut a long down to an int.
    EXPECT_EQ(format(l("n=%d"), 5000000000L), l("n=5000000000"));
    EXPECT_EQ(format(l("n=%ld"), qint64(-5)), l("n=-5"));
    EXPECT_EQ(format(l("n=%ld"), quint64(18446744073709551615ULL)), l("n=18446744073709551615"));
    EXPECT_EQ(format(l("v=%lf"), 2.5), l("v=2.5"));
    EXPECT_EQ(format(l("v=%1"), 1e20), l("v=1e+020"));
}

TEST(Convert, PercentFormat)
{
    using V = QList<QVariant>;
    // Letters work in either case, but there is no width or precision: %5 takes the value as it is
    // and .2f stays as text. %f writes two decimals and rounds the decimal figure, so 2.675 gives
    // 2.68 although its double lies slightly below. %u wraps -1 to 4294967295, a single percent
    // sign at the end is dropped, and surplus values are ignored.
    struct { const char *fmt; V values; const char *out; } rows[] = {
        {"%d%%", V{5}, "5%"},
        {"%s-%S", V{l("a"), l("b")}, "a-b"},
        {"%x", V{255}, "FF"},
        {"%X", V{qint64(4096)}, "1000"},
        {"%f", V{2}, "2.00"},
        {"%f|%f|%f", V{2.675, -2.675, 3.3 * 0.15}, "2.68|-2.68|0.50"},
        {"%u", V{-1}, "4294967295"},
        {"%g|%n|%m", V{1.5, 2, 3.25}, "1.5|2|3.25"},
        {"%5.2f", V{l("w")}, "w.2f"},
        {"abc%", V{}, "abc"},
        {"no values", V{}, "no values"},
        {"%d", V{1, 2, 3}, "1"},
        {"%d", V{QVariant::fromValue(short(7))}, "7"},
        {"", V{}, ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(format(l(r.fmt), r.values), l(r.out)) << r.fmt;

    // Values are not converted to suit a letter: the text 5 fails under %d and 2.0 fails under %u,
    // although %f accepts the integer 2. The message gives the letter in lower case, so %N is
    // reported as %n.
    struct { const char *fmt; V values; const char *message; } bad[] = {
        {"%d %d", V{5}, kTooFew},
        {"%s", V{5}, "format '%s' invalid or incompatible with argument."},
        {"%d", V{1.5}, "format '%d' invalid or incompatible with argument."},
        {"%d", V{l("5")}, "format '%d' invalid or incompatible with argument."},
        {"%u", V{2.0}, "format '%u' invalid or incompatible with argument."},
        {"%f", V{l("x")}, "format '%f' invalid or incompatible with argument."},
        {"%g", V{true}, "format '%g' invalid or incompatible with argument."},
        {"%N", V{l("x")}, "format '%n' invalid or incompatible with argument."},
        {"%m", V{QVariant()}, "format '%m' invalid or incompatible with argument."},
        {"%x", V{1.0}, "format '%x' invalid or incompatible with argument."},
        {"%q", V{1}, kTooFew},
    };
    for (const auto &r : bad) {
        const KVNException e = raised([&] { format(l(r.fmt), r.values); });
        EXPECT_EQ(e.message(), l(r.message)) << r.fmt;
        EXPECT_EQ(e.code(), -1) << r.fmt;
    }
    QVariant v(QString::fromUtf8("x"));
    checkFormatArg(QChar(0x0663), v); // any Unicode decimal digit is accepted
    // The check leaves the value as it was.
    EXPECT_EQ(v, QVariant(l("x")));
}

TEST(Convert, Booleans)
{
    EXPECT_EQ(boolToStr(true), l("True"));
    EXPECT_EQ(boolToStr(false, true), l("False"));
    // The second argument chooses between words and digits, and leaving it out gives the words.
    EXPECT_EQ(boolToStr(true, false), l("1"));
    EXPECT_EQ(boolToStr(false, false), l("0"));
    // A text that starts with t or 1 is true here, even 1x, while f and 0 are false whatever the
    // default. For yes, no and the empty text strToBool gives false and strToBoolDef gives its
    // default, which is why each row is tried with both defaults.
    struct { const char *text; bool value, defTrue, defFalse; } rows[] = {
        {"True", true, true, true},    {"t", true, true, true},    {"1x", true, true, true},
        {"f", false, false, false},    {"0", false, false, false}, {"yes", false, true, false},
        {"no", false, true, false},    {"", false, true, false},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(strToBool(l(r.text)), r.value) << r.text;
        EXPECT_EQ(strToBoolDef(l(r.text), true), r.defTrue) << r.text;
        EXPECT_EQ(strToBoolDef(l(r.text), false), r.defFalse) << r.text;
    }
    // Stricter than strToBool: the whole word is needed, in any case, so T alone and a trailing
    // space both fail.
    EXPECT_TRUE(isTrueStr(l("tRUE")));
    EXPECT_FALSE(isTrueStr(l("T")));
    EXPECT_FALSE(isTrueStr(l("True ")));
}

TEST(Convert, GUIDs)
{
    const GUID null = {};
    const QString nullText = l("{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(GUIDToStr(null), nullText);
    // The null GUID's text is well formed and still refused. A malformed text converts to the null
    // GUID without raising, so isGUID answers false for both.
    EXPECT_FALSE(isGUID(nullText));
    EXPECT_TRUE(IsEqualGUID(strToGUID(l("not a guid")), null));
    EXPECT_FALSE(isGUID(l("not a guid")));

    // Written in lower case with braces, but read in either case and with or without them.
    const GUID g = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const QString text = l("{0000000c-0000-0000-c000-000000000046}");
    EXPECT_EQ(GUIDToStr(g), text);
    EXPECT_TRUE(IsEqualGUID(strToGUID(text), g));
    EXPECT_TRUE(IsEqualGUID(strToGUID(l("0000000C-0000-0000-C000-000000000046")), g));
    EXPECT_TRUE(isGUID(text));
    EXPECT_EQ(GUIDToByteArray(g), text.toLatin1());
    EXPECT_TRUE(IsEqualGUID(byteArrayToGUID(text.toLatin1()), g));
    const QVariant v = GUIDToVariant(g);
    EXPECT_TRUE(variantTypeIsGUID(v.userType()));
    EXPECT_FALSE(variantTypeIsGUID(QMetaType::QString));
    EXPECT_TRUE(IsEqualGUID(variantToGUID(v), g));
    EXPECT_EQ(GUIDToUuid(g), QUuid(text));
    EXPECT_TRUE(IsEqualGUID(uuidToGUID(GUIDToUuid(g)), g));

    EXPECT_EQ(compareGUID(g, g), 0);
    // The order is reported as exactly -1, 0 or 1, so swapping the operands only flips the sign.
    EXPECT_EQ(compareGUID(null, g), -1);
    EXPECT_EQ(compareGUID(g, null), 1);

    const GUID a = createGUID(), b = createGUID();
    EXPECT_FALSE(IsEqualGUID(a, b));
    EXPECT_TRUE(isGUID(GUIDToStr(a)));
    EXPECT_TRUE(isGUID(createGUIDStr()));
    EXPECT_NE(createGUIDStr(), createGUIDStr());
}

TEST(Convert, Base64Bytes)
{
    // FB FF splits into the six-bit groups 62, 63 and 60, which are +, / and 8. The two bytes thus
    // reach both characters in which the URL alphabet differs, as well as the padding.
    EXPECT_EQ(base64Encode(ktest::hex("FB FF")), QByteArray("+/8="));
    EXPECT_EQ(base64Decode(QByteArray("+/\n8=")), ktest::hex("FB FF"));
    EXPECT_TRUE(base64Encode(QByteArray()).isEmpty());
}

TEST(Convert, Base64Streams)
{
    EXPECT_EQ(base64EncodeStream(nullptr), nullptr);
    EXPECT_EQ(base64DecodeStream(nullptr, 1), nullptr);
    EXPECT_EQ(base64EncodeDevice(nullptr), nullptr);
    EXPECT_EQ(base64DecodeDevice(nullptr), nullptr);

    // The flags are bits: 1 selects the alphabet with - and _, 2 leaves out the = padding, and 3
    // does both. Empty input still gives a stream, one with nothing in it.
    struct { const char *bytes; int flags; const char *text; } rows[] = {
        {"FB FF", 0, "+/8="}, {"FB FF", 1, "-_8="}, {"FB FF", 3, "-_8"}, {"FB FF", 2, "+/8"},
        {"FB", 0, "+w=="},    {"FB", 2, "+w"},      {"", 0, ""},          {"01 02 03", 0, "AQID"},
    };
    for (const auto &r : rows) {
        // The QBuffer works on this array in place, so the array is declared first and outlives
        // it.
        QByteArray in = ktest::hex(r.bytes);
        QBuffer src(&in);
        src.open(QIODevice::ReadOnly);
        // The caller owns the returned stream, hence the unique_ptr.
        std::unique_ptr<KBlockMemoryStream> out(base64EncodeStream(&src, r.flags));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->pos(), 0);
        EXPECT_EQ(out->readAll(), QByteArray(r.text)) << r.bytes << " flags " << r.flags;
    }

    // Characters outside the chosen alphabet are skipped, not reported. With flag 1, +/8= shrinks
    // to a single 8, whose six bits do not fill a byte, and the result is empty, as it is for A
    // alone. Padding is not required.
    struct { const char *text; int flags; const char *bytes; } decode[] = {
        {"-_8", 1, "FB FF"},    {"+/8=", 0, "FB FF"},  {"-_8=", 0, ""},      // '-' '_' skipped without flag 1
        {"+/8=", 1, ""},      {"AQ\r\nI D", 0, "01 02 03"}, {"A", 0, ""},
    };
    for (const auto &r : decode) {
        QByteArray in(r.text);
        QBuffer src(&in);
        src.open(QIODevice::ReadOnly);
        std::unique_ptr<KBlockMemoryStream> out(base64DecodeStream(&src, r.flags));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->pos(), 0);
        EXPECT_EQ(out->readAll(), ktest::hex(r.bytes)) << r.text;
    }

    // Large input from the middle of a device, across the internal pieces, round trips.
    QByteArray big(100001, '\0');
    // The shifted term changes every 128 bytes, so the pattern does not simply repeat every 256
    // and a lost or swapped piece shows. The length 100001 leaves two bytes over after the groups
    // of three, so the text ends in padding.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 131 + (i >> 7));
    QByteArray src = QByteArray("skip") + big;
    QBuffer in(&src);
    in.open(QIODevice::ReadOnly);
    in.seek(4);
    std::unique_ptr<KBlockMemoryStream> enc(base64EncodeStream(&in));
    const QByteArray text = drain(enc.get());
    EXPECT_EQ(text, big.toBase64());
    // drain() left the stream at its end, and the decoder reads from the current position.
    enc->seek(0);
    std::unique_ptr<KBlockMemoryStream> dec(base64DecodeStream(enc.get()));
    EXPECT_EQ(drain(dec.get()), big);

    QByteArray raw = ktest::hex("00 01 FE");
    QBuffer rb(&raw);
    rb.open(QIODevice::ReadOnly);
    std::unique_ptr<KMemoryStream> e(base64EncodeDevice(&rb));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isReadable() && e->isWritable());
    // Three bytes fill four characters with no padding: 00 01 FE splits into 0, 0, 7 and 62, which
    // are A, A, H and +.
    EXPECT_EQ(e->readAll(), QByteArray("AAH+"));
    e->seek(0);
    std::unique_ptr<KMemoryStream> d(base64DecodeDevice(e.get()));
    EXPECT_EQ(d->readAll(), raw);
}

} // namespace kconvert_test
