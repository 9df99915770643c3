/*
 * Checks that table records survive being written to a byte stream and read back, and that damaged
 * or unsuitable input raises KVNException. Each test fills a Table fixture, saves it into an
 * in-memory Buffer, rewinds, and loads into a fresh target to compare counts and values. The
 * fixtures share no state, but order matters within a test: a schema needs its fields before
 * records are appended, and a buffer must be rewound between saving and loading. A few
 * expectations pin exact bytes or field positions, so a format change shows up here even when save
 * and load still agree with each other.
 */
#include "ktbrecordstreams.h"
#include "kbinaryio.h"
#include "ktbdefinitionlists.h"
#include "ktbextprops.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbmodelcommands.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include "kzlibdevice.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordstreams_test {

namespace {

struct Buffer {
    QByteArray bytes;
    // The device works directly on bytes, so a test can inspect the output without asking the
    // device for it. The array is declared first so that it is constructed before the device and
    // destroyed after it.
    QBuffer device{&bytes};
    Buffer() { device.open(QIODevice::ReadWrite); }
    // Saving leaves the position behind the last byte written; without this call a load would
    // start at the end and find nothing.
    void rewind() { device.seek(0); }
};

// A loading table with ID, Name (text) and Amount (double).
struct Table {
    CKTBTable *table = new CKTBTable(nullptr);
    Table()
    {
        // The fixture holds one reference for its whole lifetime, given back in the destructor, so
        // tests must not release the table themselves.
        table->AddRef();
        table->createSchema();
        table->schema()->setName(QStringLiteral("Bill"));
        add("ID", fkPrimaryKey, dtLongInt);
        add("Name", fkNormalData, dtText);
        add("Amount", fkNormalData, dtDouble);
        // Loading mode comes last, once the fields exist. Tests that add further fields switch
        // back to design mode first.
        table->setMode(CKTBTable::mdLoading);
    }
    ~Table() { table->Release(); }
    CKTBFieldSchema *add(const char *name, int kind, int type)
    {
        CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
        // Index -1 appends, so fields keep the order of the add calls: the constructor's three are
        // 0 to 2, and the next one added is 3.
        CKTBFieldSchema *fs = list->insertField(-1, kind);
        fs->setFieldName(QString::fromUtf8(name));
        fs->setDataType(type);
        return fs;
    }
    CKTBFieldSchema *field(int i) { return table->schema()->fieldSchemaList()->fieldAt(i); }
    void append(int id, const QString &name, double amount)
    {
        CKTBRecord *r = table->createRecord();
        r->storeVariant(field(0), id);
        r->storeText(field(1), name);
        r->storeVariant(field(2), amount);
        table->attachRecord(-1, r);
        // Drops the reference obtained from createRecord; the attached record stays reachable
        // through the table's recordAt.
        r->Release();
    }
};

TEST(RecordStreams, EmptyTableHeaders)
{
    Table t;
    Buffer u, plain;
    CKTBTableStreamBuilder(true).saveRecords(&u.device, t.table, true);
    CKTBTableStreamBuilder(false).saveRecords(&plain.device, t.table, false);
    // The lengths are checked before the slices: 8 leading bytes, 4 bytes at offsets 8 to 11 that
    // are left unchecked, and 5 closing bytes make 17. The non-Unicode form of the same empty
    // table is 5 bytes in all.
    ASSERT_EQ(u.bytes.size(), 17);
    EXPECT_EQ(u.bytes.left(8), QByteArray::fromHex("FFFFFFFF0C050200"));
    EXPECT_EQ(u.bytes.mid(12, 5), QByteArray::fromHex("0000000001"));
    EXPECT_EQ(plain.bytes, QByteArray::fromHex("0100000000"));
}

TEST(RecordStreams, LoadByFormatVersion)
{
    Table source;
    source.append(1, QStringLiteral("a"), 1.5);
    source.append(2, QString::fromUtf8("乙"), 2.5);
    const KTBFormatVersions &v = ktbFormatVersions();
    // One current stream must load alike under -1, the current version and v2_1_2. Each pass uses
    // a new target, so the count of 2 can't include records from an earlier pass.
    for (int32_t version : {-1, v.current, v.v2_1_2}) {
        Buffer out;
        CKTBTableStreamBuilder(true).saveRecords(&out.device, source.table, true);
        Table target;
        out.rewind();
        CKTBTableStreamBuilder(true).loadRecords(&out.device, target.table, version, false);
        ASSERT_EQ(target.table->recordCount(), 2) << version;
        EXPECT_EQ(target.table->recordAt(1)->asString(QStringLiteral("Name")), QString::fromUtf8("乙"));
    }
    // A current record stream taken for the field images of an old version is refused, not misread.
    Buffer out;
    CKTBTableStreamBuilder(true).saveRecords(&out.device, source.table, true);
    Table target;
    out.rewind();
    EXPECT_THROW(CKTBTableStreamBuilder(true).loadRecords(&out.device, target.table, v.v2_0_9, false), KVNException);
    // Not loading: code 44.
    Table design;
    design.table->setMode(CKTBTable::mdDesign);
    out.rewind();
    // A try block is used instead of EXPECT_THROW because the error code matters too; ADD_FAILURE
    // catches the case where nothing is thrown.
    try {
        CKTBTableStreamBuilder(true).loadRecords(&out.device, design.table, -1, false);
        ADD_FAILURE();
    } catch (const KVNException &e) {
        EXPECT_EQ(e.code(), 44);
    }
}

TEST(RecordStreams, FieldMapWithSimpleData)
{
    Table t;
    t.table->setMode(CKTBTable::mdDesign);
    CKTBFieldSchema *value = t.add("_B_Value", fkNormalData, dtDouble);
    CKVNExtPropDef *origin = value->extPropDefsObject()->insert(-1);
    origin->setCode(QStringLiteral("_OriginFieldKind"));
    origin->setValue(QStringLiteral("4"));
    CKTBFieldSchema *ext = t.add("B", fkNormalData, dtText);
    CKVNExtPropDef *mark = ext->extPropDefsObject()->insert(-1);
    mark->setCode(QStringLiteral("_IsExtField"));
    mark->setValue(QStringLiteral("True"));
    const KTBFieldMap plain = CKTBTableStreamBuilder::buildFieldMap(t.table, false);
    EXPECT_EQ(plain.indexes, (QVector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(plain.kinds, (QVector<int32_t>{0, 2, 2, 2, 2}));
    // With simple data the field marked _IsExtField, index 4, drops out of the map, and _B_Value
    // at index 3 is listed with kind 4 from its _OriginFieldKind instead of its own kind 2. The
    // plain map above ignores both properties and lists all five fields.
    const KTBFieldMap simple = CKTBTableStreamBuilder::buildFieldMap(t.table, true);
    EXPECT_EQ(simple.indexes, (QVector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(simple.kinds, (QVector<int32_t>{0, 2, 2, 4}));
}

// Chunk lengths of a chunked block; the total must equal their sum.
QVector<int> chunkLengths(const QByteArray &bytes)
{
    qint64 total;
    // The block starts with an 8-byte total, followed by chunks that each have a 4-byte length in
    // front. The total counts chunk contents without those prefixes, so sum and at advance
    // differently: a 10-byte chunk adds 10 to sum but 14 to at. memcpy avoids reading through a
    // possibly misaligned pointer.
    memcpy(&total, bytes.constData(), 8);
    QVector<int> lengths;
    qint64 at = 8, sum = 0;
    while (sum < total) {
        qint32 n;
        memcpy(&n, bytes.constData() + at, 4);
        lengths << n;
        at += 4 + n;
        sum += n;
    }
    // The last chunk must end exactly where the bytes do, with nothing left over.
    EXPECT_EQ(at, bytes.size());
    return lengths;
}

TEST(RecordStreams, ChunkedBlocks)
{
    Table empty;
    Buffer none;
    CKTBRecordBlocks::saveRecordChunks(&none.device, empty.table, true, true);
    // An empty table writes a zero total and no chunk at all, not a chunk of length zero.
    EXPECT_EQ(none.bytes, QByteArray(8, '\0'));

    Table source;
    const QString big(1024 * 1024, QLatin1Char('x')); // 2 MiB per record as UTF-16
    for (int i = 1; i <= 5; ++i)
        source.append(i, big, i);
    Buffer out;
    CKTBRecordBlocks::saveRecordChunks(&out.device, source.table, true, true);
    // Five records of a little over 2 MiB give three chunks, so the split is neither one chunk per
    // record nor one chunk for everything.
    EXPECT_EQ(chunkLengths(out.bytes).size(), 3);
    Table target;
    out.rewind();
    CKTBRecordBlocks::loadRecordChunks(&out.device, target.table, false, true);
    ASSERT_EQ(target.table->recordCount(), 5);
    EXPECT_EQ(target.table->recordAt(4)->asString(QStringLiteral("Name")), big);

    // A chunk that claims more than the total is damaged.
    QByteArray bad = out.bytes;
    const qint32 huge = 0x7fffffff;
    // Offset 8 is the first chunk's length, right after the total. Calling data() detaches the
    // copy, so out.bytes stays intact.
    memcpy(bad.data() + 8, &huge, 4);
    QBuffer in(&bad);
    in.open(QIODevice::ReadOnly);
    Table other;
    EXPECT_THROW(CKTBRecordBlocks::loadRecordChunks(&in, other.table, false, true), KVNException);
}

TEST(RecordStreams, WholeTableBlock)
{
    Table source;
    source.append(7, QStringLiteral("seven"), 7.25);
    CKTBTableStreamBuilder builder(false);
    Buffer out;
    CKTBRecordBlocks::saveRecordBlock(&out.device, source.table, &builder, true);
    Table target;
    out.rewind();
    CKTBRecordBlocks::loadRecordBlock(&out.device, target.table, &builder, false);
    // Loading must consume exactly what saving wrote; leftover bytes would mean the two sides
    // disagree about the layout.
    EXPECT_TRUE(out.device.atEnd());
    ASSERT_EQ(target.table->recordCount(), 1);
    EXPECT_EQ(target.table->recordAt(0)->asString(QStringLiteral("Name")), "seven");
    EXPECT_DOUBLE_EQ(target.table->recordAt(0)->value(QStringLiteral("Amount")).toDouble(), 7.25);

    // Losing the final 3 bytes must raise an exception instead of yielding a shortened record.
    QByteArray cut = out.bytes.left(out.bytes.size() - 3);
    QBuffer in(&cut);
    in.open(QIODevice::ReadOnly);
    Table other;
    EXPECT_THROW(CKTBRecordBlocks::loadRecordBlock(&in, other.table, &builder, false), KVNException);
}

TEST(RecordStreams, TableImageThroughCommandSlots)
{
    // Fills the command slots that the test then calls through ktbImageStreams(), so it has to run
    // before either slot is used.
    ktbInstallTableImageStreams();
    ASSERT_TRUE(ktbImageStreams().writeTable && ktbImageStreams().readTable);
    Table source;
    source.table->setMode(CKTBTable::mdDesign);
    source.table->schema()->setDisplayName(QStringLiteral("Bills"));
    source.table->setMode(CKTBTable::mdLoading);
    source.append(3, QStringLiteral("three"), 3.5);
    Buffer out;
    ktbImageStreams().writeTable(&out.device, source.table);
    EXPECT_EQ(quint8(out.bytes.at(0)), 1);
    // This target bypasses the fixture so that it starts without fields; the three counted below
    // can then come only from the image. Its mode isn't set here either, so mdLoading is a result
    // of reading.
    CKTBTable *target = new CKTBTable(nullptr);
    target->AddRef();
    target->createSchema();
    out.rewind();
    ktbImageStreams().readTable(&out.device, target);
    EXPECT_TRUE(out.device.atEnd());
    EXPECT_EQ(target->schema()->displayName(), "Bills");
    EXPECT_EQ(target->schema()->fieldSchemaList()->count(), 3);
    EXPECT_EQ(target->mode(), CKTBTable::mdLoading);
    ASSERT_EQ(target->recordCount(), 1);
    EXPECT_EQ(target->recordAt(0)->asString(QStringLiteral("Name")), "three");
    target->Release();
}

} // namespace

// Record blocks are read from a window of the device's bytes; a device that expands as it is read
// is read value by value. Both give the same records, and the same error for a stream cut
// anywhere, also where values straddle the window's refills.
TEST(RecordStreams, WindowedReadsMatchValueByValueReads)
{
    auto addFields = [](Table &t) {
        t.table->setMode(CKTBTable::mdDesign);
        t.add("Code", fkNormalData, dtString);
        t.add("Data", fkNormalData, dtBlob);
        t.add("Big", fkNormalData, dtInt64);
        t.table->setMode(CKTBTable::mdLoading);
    };
    Table source;
    addFields(source);
    // Sizes run from empty to well past 64 Ki, with values close to 32 Ki between them. The final
    // 3 checks that reading still lines up after the largest values.
    const int lengths[] = {0, 1, 7, 4000, 16000, 32764, 32767, 40000, 70000, 3};
    int id = 0;
    for (int n : lengths) {
        ++id;
        // Odd ids get a non-ASCII character and even ids a plain letter, so both kinds of text go
        // through both encodings.
        source.append(id, QString(n, QChar(id % 2 ? 0x4E59 : 'a')), id * 0.5);
        CKTBRecord *r = source.table->recordAt(id - 1);
        r->storeString(source.field(3), QStringLiteral("C%1").arg(id));
        r->storeBlob(source.field(4), QByteArray(n, char('0' + id)));
        // The shift puts the value beyond 32 bits: id 3 becomes 3298534883328, which a truncated
        // read would lose.
        r->storeInt64(source.field(5), int64_t(id) << 40);
    }
    // Reduces a load to one comparable byte string: either the error message, or the loaded
    // records saved again plus the device's final position. The second save is always Unicode,
    // whatever the input encoding, so one expected value serves both.
    auto read = [&](const QByteArray &bytes, bool windowed) -> QByteArray {
        Table target;
        addFields(target);
        QByteArray copy = bytes;
        QBuffer plain(&copy);
        plain.open(QIODevice::ReadOnly);
        std::unique_ptr<QIODevice> device;
        if (windowed) {
            device.reset(new QBuffer(&copy));
            device->open(QIODevice::ReadOnly);
        } else {
            device.reset(new KInflateDevice(compressStream(&plain, false), true));
        }
        try {
            CKTBTableStreamBuilder(true).loadRecords(device.get(), target.table, -1, false);
        } catch (const KVNException &e) {
            return "error: " + e.message().toUtf8();
        }
        Buffer again;
        CKTBTableStreamBuilder(true).saveRecords(&again.device, target.table, true);
        return again.bytes + " at " + QByteArray::number(device->pos());
    };
    for (bool unicode : {true, false}) {
        Buffer out;
        CKTBTableStreamBuilder(unicode).saveRecords(&out.device, source.table, true);
        // The extra 4 bytes stand for data following the block. A reader that fetches ahead must
        // still leave the position in front of them.
        const QByteArray whole = out.bytes + "tail";
        // Covers the full stream, a cut exactly at the block's end, and about 97 evenly spaced
        // places with five nearby offsets each, so that cuts fall at varied points inside values.
        // std::min keeps the last ones within the stream.
        QVector<int> cuts = {whole.size(), whole.size() - 4};
        for (int at = 1; at < whole.size(); at += whole.size() / 97)
            for (int d : {0, 1, 3, 5, 8})
                cuts << std::min(at + d, whole.size());
        for (int cut : cuts) {
            const QByteArray bytes = whole.left(cut);
            EXPECT_EQ(read(bytes, true), read(bytes, false)) << unicode << " cut at " << cut;
        }
        // Every record read, and the device left right behind the block.
        Buffer expected;
        CKTBTableStreamBuilder(true).saveRecords(&expected.device, source.table, true);
        // Agreement between the two readers alone would also hold if both failed alike, so the
        // windowed result is compared with the source's own bytes and the block's length without
        // the tail.
        EXPECT_EQ(read(whole, true), expected.bytes + " at " + QByteArray::number(out.bytes.size())) << unicode;
    }
}

} // namespace ktbrecordstreams_test
