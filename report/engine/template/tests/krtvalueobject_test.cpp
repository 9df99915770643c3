// Value objects read and written through every data type of their provider.
#include "krtvalueobject.h"
#include "krterrors.h"
#include "kvncommon/kvncommonfuncs.h"
#include "text/kgbkcodec.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <functional>

namespace krtvalueobject_test {

// Tells a value object which type to read and write as. Each test declares a provider before the
// value bound to it, so the provider is destroyed after that value.
struct Provider : IKRTFunGetDataType {
    KRTDataType type;
    explicit Provider(KRTDataType t) : type(t) {}
    KRTDataType getDataType() override { return type; }
};

// Returns the message of what the call raised, or a null string if it raised nothing. Errors of
// the common library get the prefix "common:", so a test that expects the bare text also checks
// which exception type was raised.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    } catch (const KVNException &e) {
        return QStringLiteral("common:") + e.message();
    }
    return QString();
}

TEST(ReportValueObject, ConversionsByType)
{
    // Each case writes through one accessor and reads through another, so the conversion between
    // them is what is tested. Floats go down to the next lower integer, 2.7 to 2 and -2.5 to -3,
    // where cutting off the fraction would give -2. In the date-time case .5 is noon and 1.5 /
    // 86400 is one and a half seconds, of which only the whole second is kept: 12:00:01.
    struct Case {
        const char *name;
        KRTDataType type;
        std::function<void(CKRTValueObject &)> write;
        std::function<QVariant(CKRTValueObject &)> read;
        QVariant want;
    } cases[] = {
        {"integer text", rdtInteger, [](CKRTValueObject &v) { v.setAsString("12"); },
         [](CKRTValueObject &v) { return QVariant(v.asString()); }, QVariant("12")},
        {"integer as float", rdtInteger, [](CKRTValueObject &v) { v.setAsString("12"); },
         [](CKRTValueObject &v) { return QVariant(v.asFloat()); }, QVariant(12.0)},
        {"integer floors 2.7", rdtInteger, [](CKRTValueObject &v) { v.setAsFloat(2.7); },
         [](CKRTValueObject &v) { return QVariant(v.asInteger()); }, QVariant(2)},
        {"integer floors -2.5", rdtInteger, [](CKRTValueObject &v) { v.setAsFloat(-2.5); },
         [](CKRTValueObject &v) { return QVariant(v.asInteger()); }, QVariant(-3)},
        {"boolean trimmed", rdtBoolean, [](CKRTValueObject &v) { v.setAsString(" true "); },
         [](CKRTValueObject &v) { return QVariant(v.asBoolean()); }, QVariant(true)},
        {"boolean 0", rdtBoolean, [](CKRTValueObject &v) { v.setAsString("0"); },
         [](CKRTValueObject &v) { return QVariant(v.asBoolean()); }, QVariant(false)},
        {"boolean text", rdtBoolean, [](CKRTValueObject &v) { v.setAsBoolean(true); },
         [](CKRTValueObject &v) { return QVariant(v.asString()); }, QVariant("True")},
        {"null type reads 0", rdtNull, [](CKRTValueObject &) {},
         [](CKRTValueObject &v) { return QVariant(v.asInteger()); }, QVariant(0)},
        {"string keeps text", rdtString, [](CKRTValueObject &v) { v.setAsFloat(0.1); },
         [](CKRTValueObject &v) { return QVariant(v.asString()); }, QVariant("0.1")},
        {"int64 text", rdtInt64, [](CKRTValueObject &v) { v.setAsString("-9000000000"); },
         [](CKRTValueObject &v) { return QVariant(qlonglong(v.asInt64())); }, QVariant(qlonglong(-9000000000LL))},
        {"uint64 text", rdtUInt64, [](CKRTValueObject &v) { v.setAsString("18446744073709551615"); },
         [](CKRTValueObject &v) { return QVariant(v.asString()); }, QVariant("18446744073709551615")},
        {"guid text", rdtGUID, [](CKRTValueObject &v) { v.setAsString("{01B41BC1-8343-5DC3-EDB7-B4B2ADC0090E}"); },
         [](CKRTValueObject &v) { return QVariant(v.asString().toUpper()); }, QVariant("{01B41BC1-8343-5DC3-EDB7-B4B2ADC0090E}")},
        {"date-time keeps whole seconds", rdtDateTime,
         [](CKRTValueObject &v) { v.setAsDateTime(45356.5 + 1.5 / 86400); },
         [](CKRTValueObject &v) { return QVariant(v.asString()); }, QVariant("2024-03-05 12:00:01")},
        {"midnight prints the date", rdtDateTime, [](CKRTValueObject &v) { v.setAsFloat(45356.0); },
         [](CKRTValueObject &v) { return QVariant(v.asString()); }, QVariant("2024-03-05")},
        {"midnight reads back equal", rdtDateTime, [](CKRTValueObject &v) { v.setAsString("2024-03-05"); },
         [](CKRTValueObject &v) { return QVariant(v.asDateTime()); }, QVariant(45356.0)},
        {"blob text stops at zero", rdtBlob,
         [](CKRTValueObject &v) { v.setAsVariant(QByteArray("ab\0cd", 5)); },
         [](CKRTValueObject &v) { return QVariant(v.asString()); }, QVariant("ab")},
        {"blob text keeps every byte", rdtBlob,
         [](CKRTValueObject &v) { v.setAsString(kgbk::decode(QByteArray("\xb1\xed\x81\x7f\xff", 5))); },
         [](CKRTValueObject &v) {
             // Reads the raw bytes through a device, since asString would turn them into text
             // again and could hide a byte lost on the way in.
             QBuffer b;
             b.open(QIODevice::WriteOnly);
             v.saveToDevice(&b);
             return QVariant(b.data());
         },
         QVariant(QByteArray("\xb1\xed\x81\x7f\xff", 5))},
    };
    for (const Case &c : cases) {
        Provider provider(c.type);
        CKRTValueObject value;
        // The type has to be bound before the write, because the write converts its argument by
        // that type.
        value.setSysMacro(&provider);
        c.write(value);
        // The reader runs a second time only when the comparison fails, to build the message, so
        // it must not change the value.
        EXPECT_EQ(c.read(value), c.want) << c.name << " got " << c.read(value).toString().toStdString();
    }
}

TEST(ReportValueObject, EmptyTextIsNullAndAssigned)
{
    // Empty text never reaches the number, date or GUID parser, which is why it raises nothing
    // here, while "1x" does raise for an integer.
    for (KRTDataType type : {rdtInteger, rdtFloat, rdtString, rdtBoolean, rdtDateTime, rdtBlob, rdtGUID, rdtInt64}) {
        Provider provider(type);
        CKRTValueObject value;
        value.setSysMacro(&provider);
        value.setAsString("");
        // Null and assigned are separate states: the value holds nothing, yet it counts as set by
        // the caller. A failed write, in the next test, leaves it unassigned.
        EXPECT_TRUE(value.isNull()) << type;
        EXPECT_TRUE(value.isAssign()) << type;
        EXPECT_EQ(value.asString(), QString()) << type;
        // Only the string type answers with a variant that holds a null string; the other types
        // listed give an invalid variant.
        EXPECT_EQ(value.asVariant(), type == rdtString ? QVariant(QString()) : QVariant()) << type;
    }
}

TEST(ReportValueObject, TypeErrorsRaiseAndChangeNothing)
{
    // An empty message in a case means that some error must be raised but its text is left open.
    // The cases cover reads as well as writes: asking a string for its integer raises too.
    struct Case {
        const char *name;
        KRTDataType type;
        std::function<void(CKRTValueObject &)> call;
        QString message;
    } cases[] = {
        {"bad boolean", rdtBoolean, [](CKRTValueObject &v) { v.setAsString("yes"); }, QString::fromUtf8("非法布尔值")},
        {"integer of a string", rdtString, [](CKRTValueObject &v) { v.asInteger(); },
         QString::fromUtf8("当前数据类型不允许该操作")},
        {"boolean into an integer", rdtInteger, [](CKRTValueObject &v) { v.setAsBoolean(true); },
         QString::fromUtf8("数据类型不匹配")},
        {"bad integer text", rdtInteger, [](CKRTValueObject &v) { v.setAsString("1x"); }, QString()},
        {"bad date-time text", rdtDateTime, [](CKRTValueObject &v) { v.setAsString("2024-13-45"); }, QString()},
        {"stream into an integer", rdtInteger, [](CKRTValueObject &v) {
             // The buffer is empty but readable, so the expected error comes from the type and not
             // from the stream.
             QBuffer b;
             b.open(QIODevice::ReadOnly);
             v.loadFromDevice(&b);
         }, QString::fromUtf8("数据类型不匹配")},
    };
    for (const Case &c : cases) {
        Provider provider(c.type);
        CKRTValueObject value;
        value.setSysMacro(&provider);
        // Taken from the untouched object, so the last check shows that the failed call left no
        // partial value behind.
        const QString before = value.asString();
        const QString message = raised([&] { c.call(value); });
        // raised returns a null string when nothing was raised, and that fails here.
        EXPECT_FALSE(message.isEmpty()) << c.name;
        if (!c.message.isEmpty())
            EXPECT_EQ(message, c.message) << c.name;
        EXPECT_FALSE(value.isAssign()) << c.name;
        EXPECT_EQ(value.asString(), before) << c.name;
    }
}

TEST(ReportValueObject, BlobStreamsBackExactly)
{
    Provider provider(rdtBlob);
    CKRTValueObject value;
    value.setSysMacro(&provider);
    // The length is given because the second byte is zero, and a plain literal would end there.
    // The hex escape \x7f ends before Z, as Z is no hex digit, which makes five bytes: 01, 00, ff,
    // 7f and Z.
    const QByteArray bytes("\x01\0\xff\x7fZ", 5);
    KIStreamImpl *in = new KIStreamImpl();
    // The references of both streams are counted through their IStream side, the same side that is
    // passed to the value object.
    static_cast<IStream *>(in)->AddRef();
    in->stream()->write(bytes);
    // Writing leaves the position at the end. Without going back to the start, the load would find
    // nothing left to read.
    in->stream()->seek(0);
    value.loadFromStream(static_cast<IStream *>(in));
    // The test gives up its reference before it looks at the value, so the checks below do not
    // lean on it.
    static_cast<IStream *>(in)->Release();
    EXPECT_TRUE(value.isAssign());
    // Read as text, the blob stops at its zero byte, so only the first of the five bytes shows.
    // The comparison through the second stream is what proves that all five were kept.
    EXPECT_EQ(value.asString(), QString::fromLatin1("\x01"));

    KIStreamImpl *out = new KIStreamImpl();
    static_cast<IStream *>(out)->AddRef();
    value.saveToStream(static_cast<IStream *>(out));
    // Saving moved the position to the end, so it has to be reset before reading back.
    out->stream()->seek(0);
    EXPECT_EQ(out->stream()->readAll(), bytes);
    static_cast<IStream *>(out)->Release();
}

TEST(ReportValueObject, RebindingChangesTheReadingOnly)
{
    Provider number(rdtFloat), dateTime(rdtDateTime), flag(rdtBoolean), integer(rdtInteger);
    CKRTValueObject value;
    value.setSysMacro(&number);
    value.setAsFloat(45356.5);
    EXPECT_EQ(value.asString(), "45356.5");
    // Binding another provider converts nothing: the stored 45356.5 stays and is now read as a
    // date-time, the half day giving 12:00:00.
    value.setSysMacro(&dateTime);
    EXPECT_EQ(value.asString(), "2024-03-05 12:00:00");

    CKRTValueObject count;
    count.setSysMacro(&integer);
    count.setAsInteger(1);
    // A stored integer 1 can be read as a boolean after rebinding, although writing a boolean
    // while the integer type is bound raises.
    count.setSysMacro(&flag);
    EXPECT_TRUE(count.asBoolean());

    // A text rebound to a number type neither leaks nor frees it as something else.
    Provider text(rdtString);
    CKRTValueObject words;
    words.setSysMacro(&text);
    words.setAsString("kept");
    // Nothing is read or written while the integer type is bound, so this checks that the binding
    // alone leaves the text in place.
    words.setSysMacro(&integer);
    words.setSysMacro(&text);
    EXPECT_EQ(words.asString(), "kept");
}

} // namespace krtvalueobject_test
