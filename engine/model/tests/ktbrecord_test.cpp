/*
 * Checks how a record stores, reads, limits and nulls its field values, and how it behaves as it
 * moves in and out of a table. Each test builds a small table from a list of field definitions,
 * takes a new record from it and works on the record's slots through the field schemas. Most
 * checks read the value back, along with the field's status byte or the error code. Later tests
 * cover field objects, keys, detail lists, slot sizes and a record that lives longer than its
 * table.
 */
#include "ktbrecord.h"
#include "ktbrecordheap.h"
#include "kconvert.h"
#include "ktbdefinitionlists.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

#include "ktbtablefixture.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecord_test {

namespace {

// One normal field for each data type, with a short name that the tests use to look up its schema.
std::vector<FieldDef> allTypes()
{
    return {
        {"S", fkNormalData, dtString},   {"B", fkNormalData, dtBoolean}, {"L", fkNormalData, dtLongInt},
        {"SI", fkNormalData, dtShortInt}, {"BY", fkNormalData, dtByte},  {"SM", fkNormalData, dtSmallInt},
        {"W", fkNormalData, dtWord},     {"D", fkNormalData, dtDouble},  {"DE", fkNormalData, dtDecimal},
        {"DT", fkNormalData, dtDateTime}, {"T", fkNormalData, dtText},    {"BL", fkNormalData, dtBlob},
        {"I64", fkNormalData, dtInt64},  {"G", fkNormalData, dtGUID},    {"U64", fkNormalData, dtUInt64},
    };
}

} // namespace

TEST(KTBRecord, NewRecordIsDetachedWithEveryFieldNull)
{
    TableFixture t(allTypes());
    RecordRef r(t.newRecord());
    EXPECT_EQ(r->recNo(), -1);
    EXPECT_TRUE(r->isDetached());
    EXPECT_TRUE(t.table->isUnlinkedRecord(r.r));
    for (int i = 0; i < r->fieldCount(); ++i) {
        // 0x09 is the status byte of a null field; tests further down expect it again after null
        // stores, while a stored value leaves 0.
        EXPECT_EQ(r->statusByte(r->schemaAt(i)), 0x09) << i;
        EXPECT_TRUE(r->isNullOf(i));
    }
    // Typed reads of a null field give the type's empty value: no text, 0, false or the all-zero
    // GUID. Only the variant read shows the null, by being invalid.
    EXPECT_EQ(r->asString(QStringLiteral("S")), QString());
    EXPECT_EQ(r->asInteger(QStringLiteral("L")), 0);
    EXPECT_FALSE(r->asBoolean(QStringLiteral("B")));
    EXPECT_EQ(GUIDToStr(r->asGUID(QStringLiteral("G"))), GUIDToStr(GUID{}));
    EXPECT_FALSE(r->value(QStringLiteral("I64")).isValid());
}

TEST(KTBRecord, TypedReadsByDataType)
{
    TableFixture t({{"DE", fkNormalData, dtDecimal, [](CKTBFieldSchema *f) { f->setPrecision(2); }},
                    {"DZ", fkNormalData, dtDecimal,
                     [](CKTBFieldSchema *f) {
                         f->setPrecision(2);
                         f->setIgnoreZero(true);
                     }},
                    {"B", fkNormalData, dtBoolean},
                    {"BY", fkNormalData, dtByte},
                    {"SI", fkNormalData, dtShortInt},
                    {"W", fkNormalData, dtWord},
                    {"U64", fkNormalData, dtUInt64},
                    {"D", fkNormalData, dtDouble}});
    RecordRef r(t.newRecord());
    // The precision of 2 pads 3.0 to "3.00", and ignoring zeros cuts it to "3". A decimal as large
    // as 1e20 comes out as floatToStr writes it, without the padding.
    struct Case {
        const char *field;
        QVariant stored;
        QString text;
    } cases[] = {
        {"DE", 3.0, "3.00"},       {"DE", 3.5, "3.50"},   {"DE", 1e20, floatToStr(1e20)}, {"DZ", 3.0, "3"},
        {"B", true, "True"},       {"B", false, "False"}, {"BY", 200, "200"},    {"SI", -5, "-5"},
        {"W", 65535, "65535"},     {"D", 0.25, "0.25"},   {"U64", QVariant(qulonglong(18446744073709551615ull)), "18446744073709551615"},
    };
    for (const Case &c : cases) {
        CKTBFieldSchema *fs = t.fs(c.field);
        r->storeVariant(fs, c.stored);
        EXPECT_EQ(r->fieldAsString(fs), c.text) << c.field;
        EXPECT_EQ(r->statusByte(fs), 0) << c.field;
    }
    // 200 sets the top bit of the byte, so a signed read would give -56. The short integer below
    // is the opposite case, where an unsigned read would turn -5 into 251.
    r->storeInteger(t.fs("BY"), 200);
    EXPECT_EQ(r->fieldAsInteger(t.fs("BY")), 200);
    EXPECT_EQ(r->fieldAsInt64(t.fs("BY")), 200);
    r->storeInteger(t.fs("SI"), -5);
    EXPECT_EQ(r->fieldAsInteger(t.fs("SI")), -5);
    EXPECT_EQ(r->fieldAsFloat(t.fs("SI")), -5.0);
    r->storeBoolean(t.fs("B"), 1);
    EXPECT_EQ(r->fieldAsVariant(t.fs("B")), QVariant(true));
    // A double cannot hold this value exactly. The literal rounds to 2^64 just as the stored
    // number does, so the two compare equal.
    EXPECT_EQ(r->fieldAsFloat(t.fs("U64")), 18446744073709551615.0);
}

TEST(KTBRecord, ReadsRefuseOtherTypesAndIllegalValues)
{
    TableFixture t(allTypes());
    RecordRef r(t.newRecord());
    // Each row pairs a field with a read its type does not support. Such a read must throw instead
    // of converting, even though the fields are still null.
    struct Case {
        const char *field;
        std::function<void(CKTBRecord *, CKTBFieldSchema *)> read;
    } refused[] = {
        {"D", [](CKTBRecord *x, CKTBFieldSchema *f) { x->fieldAsInt64(f); }},
        {"B", [](CKTBRecord *x, CKTBFieldSchema *f) { x->fieldAsFloat(f); }},
        {"S", [](CKTBRecord *x, CKTBFieldSchema *f) { x->fieldAsInteger(f); }},
        {"L", [](CKTBRecord *x, CKTBFieldSchema *f) { x->fieldAsBoolean(f); }},
        {"I64", [](CKTBRecord *x, CKTBFieldSchema *f) { x->fieldAsGUID(f); }},
        {"G", [](CKTBRecord *x, CKTBFieldSchema *f) { x->fieldAsFloat(f); }},
    };
    for (const Case &c : refused)
        EXPECT_EQ(codeOf([&] { c.read(r.r, t.fs(c.field)); }), KTBCode::OperationDisabledForType) << c.field;
    EXPECT_EQ(codeOf([&] { r->expression(QStringLiteral("S")); }), KTBCode::NotAllowedForFieldType);

    CKTBFieldSchema *fs = t.fs("L");
    r->storeInteger(fs, 4);
    // From here on every read of the field throws, including the null tests, although 4 was stored
    // before. Only isInvalid still answers.
    r->setInvalid(fs, true);
    const std::function<void()> reads[] = {
        [&] { r->fieldAsInteger(fs); }, [&] { r->fieldAsString(fs); }, [&] { r->fieldAsVariant(fs); },
        [&] { r->fieldAsFloat(fs); },   [&] { r->isFieldNull(fs); },   [&] { r->dataIsNull(fs); },
        [&] { r->fieldAsByteArray(fs); },
    };
    for (const auto &read : reads)
        EXPECT_EQ(codeOf(read), KTBCode::FieldValueIllegal);
    EXPECT_TRUE(r->isInvalid(QStringLiteral("L")));
    EXPECT_TRUE(messageOf([&] { r->fieldAsInteger(fs); }).contains(QStringLiteral("[L]")));
}

TEST(KTBRecord, IntegerStoresKeepTheirRanges)
{
    TableFixture t(allTypes());
    RecordRef r(t.newRecord());
    // Each type is tried at its limits or just beyond, and a refusal must name the permitted range
    // in its message.
    struct Case {
        const char *field;
        qint64 value;
        bool stored;
        const char *bounds;
    } cases[] = {
        {"SI", 127, true, ""},        {"SI", 128, false, "[-128, 127]"}, {"SI", -129, false, "[-128, 127]"},
        {"BY", 255, true, ""},        {"BY", 256, false, "[0, 255]"},    {"BY", -1, false, "[0, 255]"},
        {"SM", -32768, true, ""},     {"SM", 32768, false, "[-32768, 32767]"},
        {"W", 65535, true, ""},       {"W", 65536, false, "[0, 65535]"},
        // Beyond 32 bits: refused, not wrapped into the slot.
        {"L", qint64(1) << 40, false, "[-2147483648, 2147483647]"},
    };
    for (const Case &c : cases) {
        CKTBFieldSchema *fs = t.fs(c.field);
        // A known value goes in first, so that after a refusal the slot can be seen to hold 7
        // still.
        r->storeVariant(fs, QVariant(qlonglong(7)));
        const QString message = messageOf([&] { r->storeVariant(fs, QVariant(qlonglong(c.value))); });
        if (c.stored) {
            EXPECT_TRUE(message.isEmpty()) << c.field << " " << c.value;
            EXPECT_EQ(r->fieldAsInt64(fs), c.value);
        } else {
            EXPECT_TRUE(message.contains(QLatin1String(c.bounds))) << c.field << " " << message.toStdString();
            // The store is tried a second time because messageOf gives the text and not the code.
            EXPECT_EQ(codeOf([&] { r->storeVariant(fs, QVariant(qlonglong(c.value))); }), 8);
            EXPECT_EQ(r->fieldAsInt64(fs), 7) << "slot unchanged";
        }
    }
    EXPECT_EQ(codeOf([&] { r->storeInteger(t.fs("SI"), 128); }), 8);
    EXPECT_EQ(codeOf([&] { r->storeInt64(t.fs("SM"), 70000); }), 8);
    // An integer is not converted for a floating-point field; the type itself is refused. A wider
    // integer field does take it, and -2 keeps its sign.
    EXPECT_EQ(codeOf([&] { r->storeInteger(t.fs("D"), 1); }), KTBCode::OperationDisabledForType);
    r->storeInteger(t.fs("I64"), -2);
    EXPECT_EQ(r->fieldAsInt64(t.fs("I64")), -2);
}

TEST(KTBRecord, TextStoresTrimLimitAndNull)
{
    TableFixture t({{"S5", fkNormalData, dtString, [](CKTBFieldSchema *f) { f->setStrLength(5); }},
                    {"RAW", fkNormalData, dtString, [](CKTBFieldSchema *f) { f->setTrimSpace(false); }},
                    {"T", fkNormalData, dtText}});
    RecordRef r(t.newRecord());
    CKTBFieldSchema *s5 = t.fs("S5");
    // Trimming comes before the length check: these seven characters shrink to three and fit the
    // limit of 5. "abcdef" has six, is refused and leaves "abc" in place.
    r->storeString(s5, QStringLiteral("  abc  "));
    EXPECT_EQ(r->fieldAsString(s5), QStringLiteral("abc"));
    EXPECT_EQ(codeOf([&] { r->storeString(s5, QStringLiteral("abcdef")); }), 7006);
    EXPECT_EQ(r->fieldAsString(s5), QStringLiteral("abc"));
    r->storeString(t.fs("RAW"), QStringLiteral(" x "));
    EXPECT_EQ(r->fieldAsString(t.fs("RAW")), QStringLiteral(" x "));
    r->storeText(t.fs("T"), QString::fromUtf8("中文"));
    EXPECT_EQ(r->asText(QStringLiteral("T")), QString::fromUtf8("中文"));
    // A null string makes the field null and does not store an empty text.
    r->storeString(s5, QString());
    EXPECT_EQ(r->statusByte(s5), 0x09);
    // Loading writes go straight to the slot.
    r->setAsString(QStringLiteral("S5"), QStringLiteral(" ab "));
    EXPECT_EQ(r->asString(QStringLiteral("S5")), QStringLiteral("ab"));
    r->setAsText(QStringLiteral("T"), QString());
    EXPECT_TRUE(r->isNull(QStringLiteral("T")));
}

// Blob blocks of every size (empty, around the record heap's largest class, beyond it) keep
// their bytes while the other field's block is replaced and nulled, and everything goes back
// with the record.
TEST(KTBRecord, BlobBlocksOfEverySizeKeepTheirBytesAndGoBackWithTheRecord)
{
    TableFixture t({{"A", fkNormalData, dtBlob}, {"B", fkNormalData, dtBlob}});
    CKTBFieldSchema *a = t.fs("A");
    CKTBFieldSchema *b = t.fs("B");
    // Taken once the table and its schemas exist, so the comparison at the end covers just what
    // the records used.
    const size_t before = ktbheap::bytesInUse();
    for (int size : {0, 1, 7, 8, 100, 502, 503, 504, 511, 512, 4000}) {
        RecordRef r(t.newRecord());
        // The fill letter depends on the size, for example 'w' for 100, so bytes left from another
        // pass would show up as a difference.
        const QByteArray kept(size, char('a' + size % 26));
        r->storeBlob(a, kept);
        // The second field's block is replaced by smaller, larger and empty ones while the first
        // field's block must stay untouched.
        for (int other : {size, 1, 600, 0, 3})
            r->storeBlob(b, QByteArray(other, 'x'));
        r->setNull(b, true);
        r->storeBlob(b, QByteArray(size, 'y'));
        EXPECT_EQ(r->fieldAsByteArray(a), kept) << size;
        EXPECT_EQ(r->fieldAsByteArray(b), QByteArray(size, 'y')) << size;
        // An empty blob counts as null, so size 0 is the one pass in which the first field is
        // null.
        EXPECT_EQ(r->isFieldNull(a), size == 0) << size;
    }
    EXPECT_EQ(ktbheap::bytesInUse(), before);
}

TEST(KTBRecord, VariantBlobAndNullStores)
{
    TableFixture t(allTypes());
    RecordRef r(t.newRecord());
    CKTBFieldSchema *i64 = t.fs("I64");
    r->storeInt64(i64, 9);
    // An invalid variant stores a null, and the integer read then gives 0 and not the earlier 9.
    r->storeVariant(i64, QVariant());
    EXPECT_TRUE(r->isFieldNull(i64));
    EXPECT_EQ(r->fieldAsInt64(i64), 0);

    CKTBFieldSchema *bl = t.fs("BL");
    // The length is given because the data has a zero byte in the middle. The byte read returns
    // all three bytes, while the text read stops at the zero and gives "a".
    r->storeBlob(bl, QByteArray("a\0b", 3));
    EXPECT_EQ(r->fieldAsByteArray(bl), QByteArray("a\0b", 3));
    EXPECT_EQ(r->fieldAsString(bl), QStringLiteral("a"));
    r->storeBlob(bl, QByteArray());
    EXPECT_TRUE(r->isFieldNull(bl));
    int32_t length = -1;
    // The slot starts with one byte, and the blob's 32-bit length follows it. That address need
    // not be aligned for an integer, so the length is copied out bytewise; it must be 0 once the
    // blob is null.
    std::memcpy(&length, r->slot(bl) + 1, 4);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(r->statusByte(bl), 0x09);
    EXPECT_TRUE(r->fieldAsByteArray(bl).isEmpty());

    CKTBFieldSchema *g = t.fs("G");
    const GUID guid = createGUID();
    r->storeVariant(g, GUIDToVariant(guid));
    EXPECT_EQ(compareGUID(r->fieldAsGUID(g), guid), 0);
    EXPECT_EQ(r->fieldAsByteArray(g).size(), 16);
    // After this the read gives the all-zero GUID, so the earlier value no longer shows through.
    r->setNull(g, true);
    EXPECT_EQ(compareGUID(r->fieldAsGUID(g), GUID{}), 0);

    CKTBFieldSchema *l = t.fs("L");
    r->storeInteger(l, 3);
    // Setting just the flag ends in the same status byte as storing a null.
    r->setNullFlag(l, true);
    EXPECT_EQ(r->statusByte(l), 0x09);
    r->setFlag5(QStringLiteral("L"), true);
    // Read once by name and once by index; both must reach the same flag.
    EXPECT_TRUE(r->flag5(QStringLiteral("L")));
    EXPECT_TRUE(r->flag5Of(l->index()));
}

TEST(KTBRecord, FieldObjectsAndLookups)
{
    TableFixture t({{"A", fkNormalData, dtLongInt}, {"B", fkNormalData, dtString}});
    RecordRef r(t.newRecord());
    // The two positions just outside the valid range, -1 and the field count, are refused alike.
    // An index passed to a typed read fails with a different code, as asIntegerOf(5) shows.
    EXPECT_EQ(codeOf([&] { r->fields(-1); }), KTBCode::IndexOutOfBound);
    EXPECT_EQ(codeOf([&] { r->fields(r->fieldCount()); }), KTBCode::IndexOutOfBound);
    EXPECT_EQ(codeOf([&] { r->asInteger(QStringLiteral("Nope")); }), KTBCode::InvalidEditFieldName);
    EXPECT_TRUE(messageOf([&] { r->asInteger(QStringLiteral("Nope")); }).contains(QStringLiteral("[Nope]")));
    EXPECT_EQ(codeOf([&] { r->asIntegerOf(5); }), KTBCode::FieldIndexInvalid);
    CKTBField *f = r->fieldAt(1);
    // The first call creates the field object and the record keeps it, so later lookups by index
    // or name return the same pointer and the count stays at 1.
    EXPECT_EQ(r->fieldAt(1), f);
    EXPECT_EQ(r->fieldByName(QStringLiteral("B")), f);
    EXPECT_EQ(r->fieldObjectCount(), 1);
    // fields() hands out a counted reference that the caller must release; the pointer from
    // fieldAt() is used without that.
    IKTBField *held = r->fields(1);
    EXPECT_EQ(held, static_cast<IKTBField *>(f));
    held->Release();

    r->storeInteger(t.fs("A"), 4);
    r->storeString(t.fs("B"), QStringLiteral("x"));
    // The shape of the result follows the names: none gives an invalid variant, one gives the
    // plain value and several give a list in the order asked for. One unknown name fails the whole
    // call.
    EXPECT_FALSE(r->valuesOf(QString()).isValid());
    EXPECT_EQ(r->valuesOf(QStringLiteral("A")), QVariant(4));
    EXPECT_EQ(r->valuesOf(QStringLiteral("A;B")).toList(), (QVariantList{4, QStringLiteral("x")}));
    EXPECT_EQ(codeOf([&] { r->valuesOf(QStringLiteral("A;Z")); }), KTBCode::InvalidEditFieldName);
}

TEST(KTBRecord, KeysWithoutAndWithPrimaryKey)
{
    // Tables of the model always have a key; keys of other categories answer -1.
    TableFixture texts({{"ID", fkPrimaryKey, dtString}});
    RecordRef r(texts.newRecord());
    r->storeString(texts.fs("ID"), QStringLiteral("k7"));
    // A text key has no number to give, so both numeric forms answer -1 and the key has to be read
    // through idValue.
    EXPECT_EQ(r->id(), -1);
    EXPECT_EQ(r->idValue(), QVariant(QStringLiteral("k7")));
    EXPECT_EQ(r->id64(), -1);

    TableFixture keyed({{"ID", fkPrimaryKey, dtLongInt}, {"A", fkNormalData, dtLongInt}});
    RecordRef k(keyed.newRecord());
    k->storeInteger(keyed.fs("ID"), -1);
    EXPECT_EQ(k->id(), -1);
    // The 32-bit key is widened without its sign, so -1 becomes 2^32 - 1 = 4294967295. That keeps
    // it apart from the -1 that id64 gives for a text key.
    EXPECT_EQ(k->id64(), 4294967295LL);
    k->storeInteger(keyed.fs("ID"), 12);
    EXPECT_EQ(k->idValue(), QVariant(12));
}

namespace {
// Reports its own destruction through a flag owned by the test, which must therefore outlive it.
struct Probe : KInterfaceObject {
    bool *gone;
    explicit Probe(bool *g) : gone(g) {}
    ~Probe() override { *gone = true; }
};
} // namespace

TEST(KTBRecord, PositionTagAndDetailList)
{
    TableFixture t({{"A", fkNormalData, dtLongInt}});
    RecordRef r(t.newRecord());
    bool gone = false;
    auto *list = new CKTBRecordDetailList(true);
    list->append(new Probe(&gone));
    r->setDetailList(list);
    // The record is already detached, so nothing changes and the detail list stays.
    r->setRecNo(-1);
    EXPECT_FALSE(gone);
    r->setRecNo(5);
    EXPECT_FALSE(t.table->isUnlinkedRecord(r.r));
    EXPECT_EQ(r->detailList(), list);
    r->setRecNo(5);
    EXPECT_FALSE(t.table->isUnlinkedRecord(r.r));
    // Going from 5 to -1 detaches the record: its detail list is destroyed together with the probe
    // in it, and the table counts it as unlinked again.
    r->setRecNo(-1);
    EXPECT_TRUE(gone);
    EXPECT_EQ(r->detailList(), nullptr);
    EXPECT_TRUE(t.table->isUnlinkedRecord(r.r));
    r->Delete(); // detached: nothing happens

    t.table->sortFields().add(QStringLiteral("@Tag"));
    r->setTag(3);
    EXPECT_EQ(r->tag(), 3);
    EXPECT_EQ(t.table->sortFields().count(), 1) << "a detached record leaves the order alone";
    // With a position in the table, a changed tag can break an order that sorts by "@Tag", so the
    // sort fields are cleared. An order by "A" does not depend on the tag and is kept.
    r->setRecNo(0);
    r->setTag(4);
    EXPECT_EQ(t.table->sortFields().count(), 0);
    t.table->sortFields().add(QStringLiteral("A"));
    r->setTag(5);
    EXPECT_EQ(t.table->sortFields().count(), 1);
    r->setRecNo(-1);
}

TEST(KTBRecord, OutlivesItsTable)
{
    // Declared outside the block because the fixture, and the table with it, is destroyed at the
    // closing brace while the record lives on.
    CKTBRecord *r;
    {
        TableFixture t({{"S", fkNormalData, dtString}});
        r = t.newRecord();
        r->storeString(t.fs("S"), QStringLiteral("kept"));
        // Creates a field object, so the record still owns one when the table goes away.
        r->fieldAt(0);
    }
    EXPECT_EQ(r->ownerTable(), nullptr);
    // Without a table there are no fields left, so index 0 is out of range too and gives the usual
    // index errors.
    EXPECT_EQ(r->fieldCount(), 0);
    EXPECT_EQ(r->table(), nullptr);
    EXPECT_EQ(codeOf([&] { r->asStringOf(0); }), KTBCode::FieldIndexInvalid);
    EXPECT_EQ(codeOf([&] { r->fieldAt(0); }), KTBCode::IndexOutOfBound);
    r->Release();
}

// A slot too small for its value would spill into the next field's slot: refused up front.
TEST(KTBRecord, RefusesSlotsThatOverlapTheirNeighbour)
{
    TableFixture t({{"D", fkNormalData, dtDouble}, {"S", fkNormalData, dtString}, {"G", fkNormalData, dtGUID}});
    for (const char *name : {"D", "G"}) {
        CKTBFieldSchema *fs = t.fs(name);
        const int32_t kept = fs->cachedStorageSize();
        // One byte less than the type needs. G is the last field and has no neighbour after it,
        // yet it is refused in the same way.
        fs->setStorageSize(ktbSlotSize(fs->dataType()) - 1);
        // The refusal comes when the record is created, before a value could be written across the
        // boundary.
        EXPECT_EQ(codeOf([&] { RecordRef r(t.newRecord()); }), KTBCode::FieldIndexInvalid) << name;
        // Put back, because a slot that stays too small would also make the next pass and the
        // record below fail.
        fs->setStorageSize(kept);
    }
    RecordRef r(t.newRecord());
    // D lies directly before S, so reading both back after both writes shows that neither ran into
    // the other.
    r->storeFloat(t.fs("D"), 1.5, false);
    r->storeString(t.fs("S"), QStringLiteral("x"));
    EXPECT_EQ(r->fieldAsFloat(t.fs("D")), 1.5);
    EXPECT_EQ(r->fieldAsString(t.fs("S")), QStringLiteral("x"));
}

} // namespace ktbrecord_test
