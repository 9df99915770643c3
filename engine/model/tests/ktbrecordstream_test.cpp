/*
 * Saves table records to a byte stream and loads them back, comparing exact bytes, status bits and
 * the refusal of bad input. A test builds its table with TableFixture, keeps records in RecordRef,
 * turns one into bytes with save and feeds bytes to a fresh one with loadCode, which reports an
 * exception as a code. Expected images are hex text in field order: a status byte, then the value
 * unless the field is null. The fixture is declared before its records, so these are released
 * before the table.
 */
#include "ktbrecord.h"
#include "kconvert.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordstream_test {

namespace {

struct FieldDef {
    const char *name;
    int kind;
    int dataType;
    int length = 0; // of a text field, when it declares one
};

// Holds one reference on the table from construction to destruction. Field positions follow the
// order of the definitions, which the images and the position lists depend on.
struct TableFixture {
    CKTBTable *table = nullptr;

    explicit TableFixture(const std::vector<FieldDef> &defs)
    {
        table = new CKTBTable(nullptr);
        table->AddRef();
        table->createSchema();
        table->schema()->setName(QStringLiteral("Bill"));
        CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
        std::vector<FieldDef> all = defs;
        // Every table has a primary key; a fixture without one gets it last.
        bool keyed = false;
        for (const FieldDef &d : defs)
            keyed = keyed || d.kind == fkPrimaryKey;
        // The added key never gets a value in these tests, so it saves as the single null status
        // 09 that ends the images.
        if (!keyed)
            all.push_back({"ID", fkPrimaryKey, dtLongInt});
        for (const FieldDef &d : all) {
            // Inserting at the current count appends, so the first definition becomes position 0.
            CKTBFieldSchema *fs = list->insertField(list->count(), d.kind);
            fs->setFieldName(QString::fromUtf8(d.name));
            fs->setDataType(d.dataType);
            if (d.length > 0)
                fs->setStrLength(int16_t(d.length));
        }
        // The mode is changed once the fields are in place. A failure is reported with its text
        // and code and then thrown on, so that no test runs on a half-built table.
        try {
            table->setMode(CKTBTable::mdLoading);
        } catch (const KVNException &e) {
            ADD_FAILURE() << "fixture: " << e.message().toStdString() << " " << e.code();
            throw;
        }
    }
    ~TableFixture() { table->Release(); }

    CKTBFieldSchema *fs(const char *name) { return table->schema()->fieldSchemaList()->findField(QString::fromUtf8(name)); }
    // The record comes back with one reference, which the caller must release; RecordRef does
    // that.
    CKTBRecord *newRecord()
    {
        CKTBRecord *r = new CKTBRecord(table);
        r->AddRef();
        return r;
    }
    int count() { return table->schema()->fieldSchemaList()->count(); }
    // Maps stream column i to field position i, for example 0, 1, 2 for two fields and the added
    // key.
    QVector<int32_t> positions()
    {
        QVector<int32_t> p;
        for (int i = 0; i < count(); ++i)
            p.append(i);
        return p;
    }
    // Runs parallel to positions(): entry i is the kind of the field at position i, and loadCode
    // passes both lists together.
    QVector<int32_t> kinds()
    {
        QVector<int32_t> k;
        for (int i = 0; i < count(); ++i)
            k.append(table->schema()->fieldSchemaList()->fieldAt(i)->fieldKind());
        return k;
    }
};

// Takes over the reference newRecord() added and adds none itself, so a record belongs in just one
// RecordRef.
struct RecordRef {
    CKTBRecord *r;
    explicit RecordRef(CKTBRecord *record) : r(record) {}
    ~RecordRef() { r->Release(); }
    CKTBRecord *operator->() const { return r; }
};

// An exception from the writer passes through to the caller, which the test of overlong short
// texts relies on.
QByteArray save(CKTBRecord *r, bool unicode, bool withComputed = true)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    r->saveToDevice(&buffer, withComputed, unicode);
    return bytes;
}

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Takes the bytes by value because QBuffer needs an array it may modify. Zero means the load went
// through.
int loadCode(TableFixture &t, CKTBRecord *r, QByteArray bytes, bool unicode)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        r->loadFromDevice(&buffer, true, false, t.positions(), t.kinds(), unicode);
    } catch (const KVNException &e) {
        // An exception whose own code is 0 becomes -100, so that it cannot pass for a successful
        // load.
        return e.code() == 0 ? -100 : e.code();
    }
    return 0;
}

} // namespace

// Numbers are little-endian: 0x01020304 is written 04030201. The dtInt64 case stores nothing and
// yields the lone status 09. An 8-bit string has one length byte that counts bytes, so the two
// characters of the first string case count 3. The Unicode string has a four-byte length that
// counts characters, 2 for "ab", each taking two bytes.
TEST(KTBRecordStream, ImagesAreByteExact)
{
    struct Case {
        int dataType;
        std::function<void(CKTBRecord *, CKTBFieldSchema *)> store;
        bool unicode;
        const char *image;
    } cases[] = {
        {dtShortInt, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeInteger(f, -3); }, false, "00 FD"},
        {dtInt64, [](CKTBRecord *, CKTBFieldSchema *) {}, false, "09"},
        {dtLongInt, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeInteger(f, 0x01020304); }, false, "00 04030201"},
        {dtSmallInt, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeInteger(f, -2); }, false, "00 FEFF"},
        {dtBoolean, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeBoolean(f, 1); }, false, "00 01"},
        {dtDouble, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeFloat(f, 1.5, false); }, false, "00 000000000000F83F"},
        {dtUInt64, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeUInt64(f, 0xFFFFFFFFFFFFFFFEull); }, false,
         "00 FEFFFFFFFFFFFFFF"},
        {dtString, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeString(f, QString::fromUtf8("a中")); }, false,
         "00 03 61 D6D0"},
        {dtString, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeString(f, QStringLiteral("ab")); }, true,
         "00 02000000 6100 6200"},
        {dtText, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeText(f, QStringLiteral("ab")); }, false,
         "00 02000000 6162"},
        {dtBlob, [](CKTBRecord *r, CKTBFieldSchema *f) { r->storeBlob(f, QByteArray("\x01\x00\x02", 3)); }, false,
         "00 03000000 010002"},
        {dtGUID,
         [](CKTBRecord *r, CKTBFieldSchema *f) {
             // A GUID follows a four-byte length of 16. Its first three groups are written
             // little-endian, 00112233 as 33221100, and the last eight bytes keep their order.
             r->storeGUID(f, strToGUID(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}")));
         },
         false, "00 10000000 33221100 5544 7766 8899aabbccddeeff"},
    };
    for (const Case &c : cases) {
        TableFixture t({{"F", fkNormalData, c.dataType}});
        RecordRef r(t.newRecord());
        c.store(r.r, t.fs("F"));
        const QByteArray image = save(r.r, c.unicode);
        // The added 09 is the fixture's unset key.
        EXPECT_EQ(image.toHex(' '), (hex(c.image) + hex("09")).toHex(' ')) << dataTypeToStr(KTBDataType(c.dataType)).toStdString();

        RecordRef back(t.newRecord());
        ASSERT_EQ(loadCode(t, back.r, image, c.unicode), 0);
        EXPECT_EQ(back->statusByte(t.fs("F")), r->statusByte(t.fs("F")));
        EXPECT_EQ(back->fieldAsString(t.fs("F")), r->fieldAsString(t.fs("F")));
    }
}

TEST(KTBRecordStream, StatusBitsOnTheWayInAndOut)
{
    TableFixture t({{"A", fkNormalData, dtLongInt}, {"B", fkNormalData, dtLongInt}});
    RecordRef r(t.newRecord());
    r->storeInteger(t.fs("A"), 1);
    // Of these three bits only 0x20 reaches the stream: status 0x64 is saved as 20. B and the key
    // are null and take one byte each.
    r->setStatusByte(t.fs("A"), 0x04 | 0x40 | 0x20);
    EXPECT_EQ(save(r.r, false).toHex(' '), hex("20 01000000 09 09").toHex(' '));

    // A data-null status without the null bit reads back null; the working and queued bits go.
    RecordRef back(t.newRecord());
    // The 08 for A lacks the null bit 0x01, so four value bytes still follow it; it loads as 0x09.
    // The 14 for B is 0x10 and 0x04 together, and both are dropped, leaving a plain 7.
    ASSERT_EQ(loadCode(t, back.r, hex("08 00000000 14 07000000 09"), false), 0);
    EXPECT_EQ(back->statusByte(t.fs("A")), 0x09);
    EXPECT_EQ(back->statusByte(t.fs("B")), 0x00);
    EXPECT_EQ(back->fieldAsInteger(t.fs("B")), 7);
}

// What no writer writes is refused, the field left null: the bound bit and the bit no slot has in
// a status byte, a text longer than its field takes. The working mark goes, as above; a text as
// long as its field reads.
TEST(KTBRecordStream, StatusBitsAndTextsNoWriterWritesAreRefused)
{
    // The limit of 3 puts "abc" exactly on the boundary and "abcd" one character over it.
    TableFixture t({{"A", fkNormalData, dtLongInt}, {"S", fkNormalData, dtString, 3}});
    const struct {
        const char *what;
        const char *image; // A, S (8-bit texts), the key ID
        bool refused;
    } cases[] = {
        {"as written", "00 01000000 00 03 616263 09", false},
        {"the working mark", "04 01000000 00 03 616263 09", false},
        {"the bound bit", "40 01000000 00 03 616263 09", true},
        {"bit 7", "80 01000000 00 03 616263 09", true},
        {"a text of 4 characters in a field of 3", "00 01000000 00 04 61626364 09", true},
    };
    for (const auto &c : cases) {
        RecordRef back(t.newRecord());
        const int code = loadCode(t, back.r, hex(c.image), false);
        if (!c.refused) {
            EXPECT_EQ(code, 0) << c.what;
            EXPECT_EQ(back->fieldAsString(t.fs("S")), QStringLiteral("abc")) << c.what;
            EXPECT_EQ(back->statusByte(t.fs("A")), 0x00) << c.what;
            continue;
        }
        EXPECT_NE(code, 0) << c.what;
        // The load may stop at A, before S is read, or at S itself; either way S must not end up
        // marked invalid.
        EXPECT_FALSE(back->isInvalid(t.fs("S"))) << c.what;
    }
}

TEST(KTBRecordStream, TruncatedAndHostileStreamsRaise)
{
    // The fields mix layouts: a one-byte length, fixed sizes and four-byte lengths, so the cuts
    // below fall inside each of them.
    TableFixture t({{"S", fkNormalData, dtString},
                    {"L", fkNormalData, dtLongInt},
                    {"BL", fkNormalData, dtBlob},
                    {"G", fkNormalData, dtGUID},
                    {"D", fkNormalData, dtDouble}});
    RecordRef r(t.newRecord());
    r->storeString(t.fs("S"), QStringLiteral("abc"));
    r->storeInteger(t.fs("L"), 5);
    r->storeBlob(t.fs("BL"), QByteArray("xyz"));
    r->storeGUID(t.fs("G"), createGUID());
    r->storeFloat(t.fs("D"), 2.5, false);
    const QByteArray image = save(r.r, false);
    // Tries each proper prefix, from no bytes at all to the image without its last byte, the key's
    // status. Even that last one must be refused, since a field would go unread.
    for (int n = 0; n < image.size(); ++n) {
        RecordRef back(t.newRecord());
        EXPECT_NE(loadCode(t, back.r, image.left(n), false), 0) << "prefix " << n;
    }

    // In these images S and L are null (09 09), and the blob's status 00 is followed straight away
    // by its length.
    const char *hostile[] = {
        "09 09 00 FFFFFFFF",       // blob length -1: would wrap length + 1
        "09 09 00 FFFFFF7F 00",    // blob length beyond what remains
        "09 09 00 00CA9A3B 414243", // a billion bytes announced, three delivered
    };
    for (const char *h : hostile) {
        RecordRef back(t.newRecord());
        EXPECT_NE(loadCode(t, back.r, hex(h), false), 0) << h;
        EXPECT_TRUE(back->isFieldNull(t.fs("BL"))) << h;
    }

    // Calls the loader directly because loadCode passes only matching lists. Position 9 lies
    // outside the table's six fields, 0 to 5, and must raise although the bytes themselves are
    // good.
    RecordRef back(t.newRecord());
    QByteArray bytes = image;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(back->loadFromDevice(&buffer, true, false, QVector<int32_t>{0, 9}, QVector<int32_t>{2, 2}, false),
                 KVNException);
}

TEST(KTBRecordStream, ShortTextTooLongForOneLengthByte)
{
    TableFixture t({{"S", fkNormalData, dtString}});
    RecordRef r(t.newRecord());
    r->storeString(t.fs("S"), QString(200, QChar(0x4E2D))); // 400 bytes in GBK
    // One length byte counts to 255 at most, so 400 bytes must raise instead of being written with
    // a wrong length.
    EXPECT_THROW(save(r.r, false), KVNException);
    const QByteArray wide = save(r.r, true);
    // One status byte, four length bytes, 200 characters of two bytes each and one byte for the
    // null key make 406.
    EXPECT_EQ(wide.size(), 1 + 4 + 400 + 1);
    RecordRef back(t.newRecord());
    ASSERT_EQ(loadCode(t, back.r, wide, true), 0);
    EXPECT_EQ(back->fieldAsString(t.fs("S")), r->fieldAsString(t.fs("S")));
}

TEST(KTBRecordStream, NullDeviceWritesNothingButCounts)
{
    TableFixture t({{"A", fkNormalData, dtLongInt}, {"S", fkNormalData, dtString}});
    RecordRef r(t.newRecord());
    // Nothing is set, so A, S and the key count one status byte each.
    EXPECT_EQ(r->saveToDevice(nullptr, true, false), 3);
}

// Texts a load moved into the record's own block read back as written (Latin-1 with high
// characters, wider characters, too long for the block), write the same image again, and take
// new values one by one without touching their neighbours.
TEST(KTBRecordStream, LoadedTextsReadBackAndTakeNewValues)
{
    TableFixture t({{"A", fkNormalData, dtString},
                    {"B", fkNormalData, dtText},
                    {"C", fkNormalData, dtText},
                    {"D", fkNormalData, dtString}});
    // The three texts cover the three cases above: a Latin-1 text with a high character, one with
    // wider characters, and 300 characters. D stays null so that it can take its first value after
    // the load.
    const QString a = QString::fromUtf8("Caf\xc3\xa9 12"), b = QString::fromUtf8("甲乙丙 x"), c(300, QLatin1Char('c'));
    RecordRef r(t.newRecord());
    r->storeString(t.fs("A"), a);
    r->storeText(t.fs("B"), b);
    r->storeText(t.fs("C"), c);
    for (bool unicode : {true, false}) {
        const QByteArray image = save(r.r, unicode);
        RecordRef back(t.newRecord());
        ASSERT_EQ(loadCode(t, back.r, image, unicode), 0);
        EXPECT_EQ(back->fieldAsString(t.fs("A")), a);
        EXPECT_EQ(back->fieldAsString(t.fs("B")), b);
        EXPECT_EQ(back->fieldAsString(t.fs("C")), c);
        EXPECT_TRUE(back->isFieldNull(t.fs("D")));
        // Saving the loaded record again shows that nothing was lost or changed in the move,
        // status bytes included.
        EXPECT_EQ(save(back.r, unicode), image);

        // A gets a shorter text and D goes from null to a value; B is read again afterwards to
        // show that it kept its own.
        back->storeString(t.fs("A"), QStringLiteral("new"));
        back->storeString(t.fs("D"), QStringLiteral("d"));
        EXPECT_EQ(back->fieldAsString(t.fs("A")), QStringLiteral("new"));
        EXPECT_EQ(back->fieldAsString(t.fs("B")), b);
        EXPECT_EQ(back->fieldAsString(t.fs("D")), QStringLiteral("d"));
        // Storing a null QString makes the field null, and C must still read back in full.
        back->storeText(t.fs("B"), QString());
        EXPECT_TRUE(back->isFieldNull(t.fs("B")));
        EXPECT_EQ(back->fieldAsString(t.fs("C")), c);
    }
}

} // namespace ktbrecordstream_test
