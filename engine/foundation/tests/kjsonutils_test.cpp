/*
 * Exercises the JSON helpers in pairs: writers that leave out a value equal to the caller's
 * default, readers that fall back to a default, and load and save calls for whole documents. A
 * value left out comes back only if the reader gets the same default as the writer, so both sides
 * must agree on it. The file checks build their input in a temporary folder, while the stream
 * checks work on strings in memory.
 */
#include "kjsonutils.h"
#include "ktestsupport.h"
#include "text/kgbkcodec.h"
#include <QFile>
#include <QJsonArray>
#include <QTextStream>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kjsonutils_test {

TEST(JsonUtils, WritersSkipDefaults)
{
    QJsonObject o;
    writeIntToJSON(o, "count", 0, 0);
    writeStrToJSON(o, "name", "abc", "abc");
    writeBoolToJSON(o, "flag", true, true);
    // The value differs from its default by 1e-13 and is still left out, so floats are compared
    // with a tolerance.
    writeFloatToJSON(o, "rate", 0.1 + 1e-13, 0.1);
    writeInt64ToJSON(o, "big", 7, 7);
    writeUInt64ToJSON(o, "ubig", 7, 7);
    writeBase64StrToJSON(o, "memo", "x", "x");
    EXPECT_TRUE(o.isEmpty());
    EXPECT_EQ(readIntFromJSON(o, "count", 0), 0);
    EXPECT_EQ(readStrFromJSON(o, "name", "abc"), QString("abc"));
    EXPECT_EQ(readInt64FromJSON(o, "big", 7), 7);
    EXPECT_EQ(readBase64StrFromJSON(o, "memo", "x"), QString("x"));

    writeStrToJSON(o, "name", "ABC", "abc"); // case matters
    EXPECT_EQ(o.value("name").toString(), QString("ABC"));
}

TEST(JsonUtils, RoundTrips)
{
    QJsonObject o;
    // 2^53 + 1 is the first whole number a double cannot hold; kept as a JSON double it would come
    // back as 9007199254740992, hence the string form checked below.
    const qint64 big = (qint64(1) << 53) + 1;
    const quint64 ubig = ~0ull;
    const QString memo = QString::fromUtf8("造价\xef\x9f\xbf"); // includes a raw-byte code point
    writeInt64ToJSON(o, "big", big, 0);
    writeUInt64ToJSON(o, "ubig", ubig, 0);
    writeIntToJSON(o, "n", -5, 0);
    writeFloatToJSON(o, "f", 2.5, 0);
    writeBoolToJSON(o, "b", false, true);
    writeStrToJSON(o, "s", QString::fromUtf8("名称"), "");
    writeBase64StrToJSON(o, "memo", memo, "");

    EXPECT_TRUE(o.value("big").isString());
    EXPECT_EQ(o.value("big").toString(), QString("9007199254740993"));
    // Fixes the stored form: GBK bytes first, then Base64 over them.
    EXPECT_EQ(o.value("memo").toString(), QString::fromLatin1(kgbk::encode(memo).toBase64()));
    // The defaults passed from here on differ from the written values, so a key that was not
    // stored fails instead of passing by its fallback.
    EXPECT_EQ(readInt64FromJSON(o, "big", 0), big);
    EXPECT_EQ(readUInt64FromJSON(o, "ubig", 0), ubig);
    EXPECT_EQ(readIntFromJSON(o, "n", 0), -5);
    EXPECT_DOUBLE_EQ(readFloatFromJSON(o, "f", 0), 2.5);
    EXPECT_FALSE(readBoolFromJSON(o, "b", true));
    EXPECT_EQ(readStrFromJSON(o, "s", ""), QString::fromUtf8("名称"));
    EXPECT_EQ(readBase64StrFromJSON(o, "memo", ""), memo);
}

TEST(JsonUtils, ReadersOfWrongKinds)
{
    const QJsonObject o{{"f", 2.9}, {"g", -2.9}, {"huge", 1e20}, {"t", "true"}, {"n", 5}, {"s", ""},
                        {"bad", "12x"}, {"arr", QJsonArray{1}}};
    // Fractions are cut toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(readIntFromJSON(o, "f", 0), 2);
    EXPECT_EQ(readIntFromJSON(o, "g", 0), -2);
    EXPECT_EQ(readIntFromJSON(o, "huge", 0), 2147483647); // saturates
    EXPECT_EQ(readIntFromJSON(o, "t", 9), 9);
    // Read with both defaults, because one call could not tell a parsed true from a returned
    // default.
    EXPECT_TRUE(readBoolFromJSON(o, "t", true));
    EXPECT_FALSE(readBoolFromJSON(o, "t", false));
    EXPECT_EQ(readStrFromJSON(o, "n", "d"), QString("d"));
    EXPECT_DOUBLE_EQ(readFloatFromJSON(o, "t", 1.5), 1.5);
    // A plain number is not accepted here: 64-bit values are stored as strings, so 5 yields the
    // default 3.
    EXPECT_EQ(readInt64FromJSON(o, "n", 3), 3);
    EXPECT_EQ(readInt64FromJSON(o, "bad", 3), 3);
    EXPECT_EQ(readUInt64FromJSON(o, "arr", 4), 4u);
    EXPECT_EQ(readBase64StrFromJSON(o, "s", "d"), QString("d"));
    EXPECT_EQ(readBase64StrFromJSON(o, "n", "d"), QString("d"));
}

TEST(JsonUtils, Documents)
{
    const QString dir = ktest::tempDir();
    EXPECT_TRUE(loadJSONDocument(dir + "/missing.json").isNull());
    const struct { const char *name, *content; } bad[] = {{"empty.json", ""}, {"invalid.json", "{\"a\": "}};
    for (const auto &b : bad) {
        QFile f(dir + "/" + b.name);
        // Stopping here matters: a file that was never created also loads as null and would let
        // the check below pass.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.content);
        f.close();
        EXPECT_TRUE(loadJSONDocument(f.fileName()).isNull()) << b.name;
    }

    // A longer old file is replaced, the text is GBK, and a character GBK lacks survives.
    const QString path = dir + "/doc.json";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, ' '));
    }
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    QJsonObject o{{"name", QString::fromUtf8("工程")}, {"other", emoji + "x"}};
    saveJSONDocument(QJsonDocument(o), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_LT(bytes.size(), 200);
    EXPECT_TRUE(bytes.contains(kgbk::encode(QString::fromUtf8("工程"))));
    // A question mark is the usual substitute for a character an encoding lacks, so its presence
    // would mean the emoji was lost.
    EXPECT_FALSE(bytes.contains('?'));
    const QJsonDocument back = loadJSONDocument(path);
    EXPECT_EQ(back.object(), o);

    saveJSONDocument(QJsonDocument(o), dir + "/no/such/dir/x.json"); // nothing happens
    EXPECT_FALSE(QFile::exists(dir + "/no/such/dir/x.json"));
}

TEST(JsonUtils, TextStreams)
{
    QString text;
    QTextStream out(&text);
    const QJsonObject o{{"a", 1}, {"b", QString::fromUtf8("值")}};
    writeJSONToTextStream(QJsonDocument(o), out);
    out.flush();
    EXPECT_TRUE(text.contains('\n')); // indented
    QTextStream in(&text);
    EXPECT_EQ(loadJSONFromTextStream(in).object(), o);
    QString junk = "not json";
    QTextStream bad(&junk);
    EXPECT_TRUE(loadJSONFromTextStream(bad).isNull());
}

} // namespace kjsonutils_test
