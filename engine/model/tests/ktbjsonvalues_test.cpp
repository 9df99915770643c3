/*
 * Checks how texts from JSON are written into record fields, and how a version text becomes a
 * number. The field's data type decides how a text is read, and a leading mark can be split off
 * and reported before the rest is stored. The fixture keeps one record with a field for each type
 * under test.
 */
#include "ktbjsonvalues.h"
#include "ktbfield.h"
#include "ktbtablefixture.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbjsonvalues_test {

namespace {

struct JsonValues : ::testing::Test {
    TableFixture t{{{"S", fkNormalData, dtString}, {"B", fkNormalData, dtBoolean}, {"L", fkNormalData, dtBlob},
                    {"N", fkNormalData, dtLongInt}, {"X", fkNormalData, dtText}}};
    // Declared after the table fixture because its initializer uses it. It is released in the
    // destructor body, while the table still exists.
    CKTBRecord *record = t.newRecord();
    ~JsonValues() override { record->Release(); }
    CKTBField *field(const char *name) { return record->fieldByName(QString::fromLatin1(name)); }
    QVariant value(const char *name) { return record->fieldAsVariant(t.fs(name)); }
};
} // namespace

TEST_F(JsonValues, TextsByDataType)
{
    struct Case {
        const char *field;
        QByteArray text;
        QVariant expected; // invalid: null
    };
    // The length is given because the first byte is zero and would otherwise end the array at
    // once.
    const QByteArray blob("\x00\xFF\x80 x", 5);
    // Quotes around a text are removed and doubled ones inside become single, but an unquoted text
    // is taken as it is. For the Boolean field "1" gives true, while the word "true" gives false.
    for (const Case &c : {Case{"S", "'it''s'", QStringLiteral("it's")},
                          Case{"X", "plain", QStringLiteral("plain")}, Case{"S", "", QVariant()},
                          Case{"B", "1", true}, Case{"B", "0", false}, Case{"B", "true", false}, Case{"B", "", QVariant()},
                          Case{"N", "42", 42}, Case{"L", blob.toBase64(), blob}}) {
        // The cases share one record, so S still holds "it's" when the empty text arrives, and the
        // null result shows that the old value was cleared.
        setFieldFromJsonText(field(c.field), c.text);
        const QVariant v = value(c.field);
        if (!c.expected.isValid()) {
            EXPECT_TRUE(field(c.field)->isNull()) << c.field << " " << c.text.toStdString();
            continue;
        }
        EXPECT_FALSE(field(c.field)->isNull()) << c.field << " " << c.text.toStdString();
        // Bytes are compared directly, since turning the blob into text could hide a difference.
        if (c.expected.type() == QVariant::ByteArray)
            EXPECT_EQ(v.toByteArray(), c.expected.toByteArray());
        else
            EXPECT_EQ(v.toString(), c.expected.toString()) << c.field << " " << c.text.toStdString();
    }
}

TEST_F(JsonValues, TheMarkIsStrippedAndReported)
{
    bool marked = false;
    setFieldFromMarkedJsonText(field("S"), "1:word", marked);
    EXPECT_TRUE(marked);
    EXPECT_EQ(value("S").toString(), QStringLiteral("word"));
    // Without the colon the 1 belongs to the value. The flag is still true from the call before,
    // so it must be actively reset.
    setFieldFromMarkedJsonText(field("S"), "1word", marked);
    EXPECT_FALSE(marked);
    EXPECT_EQ(value("S").toString(), QStringLiteral("1word"));
    // Nothing is left after the mark, and the field becomes null just as with an empty unmarked
    // text.
    setFieldFromMarkedJsonText(field("S"), "1:", marked);
    EXPECT_TRUE(marked);
    EXPECT_TRUE(field("S")->isNull());
}

TEST(JsonVersion, NumberComesFromTheText)
{
    const KTBJsonVersion v = KTBJsonVersion::fromText(QStringLiteral("2.5.12"), true);
    EXPECT_TRUE(v.flag);
    // Each part takes its own byte range: 131072 + 1280 + 12 = 132364.
    EXPECT_EQ(v.number, 2 * 65536 + 5 * 256 + 12);
}

} // namespace ktbjsonvalues_test
