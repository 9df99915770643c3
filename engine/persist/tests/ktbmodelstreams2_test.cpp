/*
 * Checks the second binary layout of a model by saving a model into memory, loading it back and
 * comparing text dumps or raw bytes. The header ends with two 32-bit positions: S at byte 18
 * points to the model's schema block and E at byte 22 to the end of the stream. The directory in
 * that schema block leads on to the blocks of the databases and tables. Tests that alter the
 * schema block therefore write the stream again from S onwards and then renew E. Models are
 * reference counted, and a test gives back each one it makes or loads.
 */
#include "ktbmodelstreams2.h"
#include "kmemorystream.h"
#include "ktbcontainer.h"
#include "ktbdefrecords.h"
#include "ktbmodelfixture.h"
#include "ktbmodelstreams.h"
#include "ktbrecordstreams.h"
#include "kzlibdevice.h"
#include "kvnexception.h"
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodelstreams2_test {

using ktbtest::Bytes;
using ktbtest::dumpModel;

namespace {
// Turns the outcome of a run into a number to compare: 0 when nothing was raised, else the code of
// the KVNException. Exceptions of other types pass through and fail the test. The message is set
// only on failure, so a string shared by several calls keeps its older text when a later call
// succeeds.
int codeOf(const std::function<void()> &run, QString *message = nullptr)
{
    try {
        run();
    } catch (const KVNException &e) {
        if (message)
            *message = e.message();
        return e.code();
    }
    return 0;
}

// Reads four bytes with the lowest first, whatever the byte order of the host: 1A 00 00 00 gives
// 26. The step through quint8 matters where char is signed, since a byte such as 0xFF would
// otherwise widen to 0xFFFFFFFF and spoil the higher bytes.
quint32 u32(const QByteArray &bytes, int at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes.at(at + i))) << (8 * i);
    return value;
}

// The section tags of a tagged record behind its mark and version.
QList<int> tagsOf(QIODevice *record)
{
    readShortStrFromStream(record, false);
    readIntFromStream(record);
    QList<int> tags;
    for (;;) {
        const quint8 tag = ktbReadSectionTag(record);
        // The end tag stands alone with no length behind it, so the loop has to leave before it
        // tries to read one.
        if (tag == kKTBSectionEnd)
            return tags;
        tags << tag;
        // The stored length is enough to step over a section, so the tags can be listed without
        // understanding any contents.
        ktbSkipSection(record, ktbReadSectionLength(record));
    }
}

struct ModelStream2 : ktbtest::ModelFixture {
    QByteArray save(CKTBModel *m, bool useBlocks = true)
    {
        Bytes out;
        CKTBModelStreamBuilder2().saveToDevice(&out.device, m, true, useBlocks);
        return out.bytes;
    }
    // The caller owns the returned model and must release it. A mode of -1 asks for none, which
    // leaves the copy in the mode stored in the stream.
    CKTBModel *load(const QByteArray &bytes, int mode = -1)
    {
        CKTBModel *m = makeModel();
        Bytes in(bytes);
        try {
            CKTBModelStreamBuilder2().loadFromDevice(&in.device, m, false, mode, false);
        } catch (...) {
            // When loading raises, the caller never receives the pointer, so the half-filled model
            // has to be released here before the exception travels on to codeOf.
            m->Release();
            throw;
        }
        return m;
    }
    // Follows S from the header to the model's schema block and returns that block opened for
    // reading. The local buffer is gone once this returns, so the returned device has to hold the
    // record by itself.
    std::unique_ptr<QIODevice> modelRecord(const QByteArray &bytes)
    {
        Bytes in(bytes);
        in.device.seek(u32(bytes, 18));
        return std::unique_ptr<QIODevice>(readStreamBlock(&in.device, true));
    }
};
} // namespace

TEST_F(ModelStream2, EmptyModelHeaderPointsAtItsSchemaBlock)
{
    CKTBModel *empty = makeModel();
    const QByteArray bytes = save(empty);
    EXPECT_EQ(bytes.left(18).toHex(), (QByteArray("\x0D" "KTBModel File", 14) + QByteArray::fromHex("02000000")).toHex());
    // The header takes 14 bytes of mark with its length byte, 4 of layout number, 4 of S and 4 of
    // E, together 26. With no databases nothing is written between the header and the schema
    // block, so S is exactly 26.
    EXPECT_EQ(u32(bytes, 18), 26u);
    EXPECT_EQ(u32(bytes, 22), quint32(bytes.size()));
    // No lists: only the properties and the directory.
    EXPECT_EQ(tagsOf(modelRecord(bytes).get()), (QList<int>{2, 1}));
    CKTBModel *copy = load(bytes);
    EXPECT_EQ(copy->databaseCount(), 0);
    copy->Release();
    empty->Release();
}

TEST_F(ModelStream2, RoundTripsInlineAndInBlocks)
{
    const QString expected = dumpModel(model);
    for (bool blocks : {false, true}) {
        CKTBModel *copy = load(save(model, blocks));
        EXPECT_EQ(dumpModel(copy), expected) << "blocks " << blocks;
        EXPECT_EQ(copy->mode(), mLoading);
        EXPECT_EQ(copy->integerOption(), 1);
        copy->Release();
    }
    // A requested mode wins over the stored one, and the records still arrive as they were saved.
    CKTBModel *running = load(save(model), mOperating);
    EXPECT_EQ(running->mode(), mOperating);
    EXPECT_EQ(dumpModel(running), expected);
    running->Release();
    // Stored in design mode and asked for the operating period: no records are read.
    model->setMode(mDesign);
    running = load(save(model), mOperating);
    EXPECT_EQ(running->mode(), mOperating);
    running->Release();
}

// Each field's declared length and precision come back from both binary layouts as they were
// set: decimals of every precision from 0 to 8 and strings of several lengths.
TEST_F(ModelStream2, EveryFieldKeepsItsLengthAndPrecisionOnBothLayouts)
{
    CKTBModel *source = makeModel();
    CKTBTable *t = addTable(addDatabase(source, "Figures"), tkNormalTable, "Amounts");
    field(t, fkPrimaryKey, "ID", dtLongInt);
    struct Declared {
        QString name;
        int type, length, precision;
    };
    QList<Declared> declared;
    for (int p = 0; p <= 8; ++p)
        declared << Declared{QStringLiteral("D%1").arg(p), dtDecimal, 0, p};
    declared << Declared{QStringLiteral("S1"), dtString, 1, 0}
             << Declared{QStringLiteral("S40"), dtString, 40, 0} << Declared{QStringLiteral("S255"), dtString, 255, 0};
    for (const Declared &d : declared) {
        CKTBFieldSchema *fs = field(t, fkNormalData, d.name.toLatin1().constData(), d.type);
        // Only what a field declares is set; a length of 0 in the list means that the field's own
        // default is left alone.
        if (d.length)
            fs->setStrLength(d.length);
        if (d.type == dtDecimal)
            fs->setPrecision(d.precision);
    }
    // The fields are declared first and the mode is switched afterwards, because schema changes
    // belong to the design period.
    source->setMode(mLoading);
    // What each field was declared with, read back as set: the expectation for every road.
    QStringList want;
    for (const Declared &d : declared)
        want << QStringLiteral("%1 type %2 length %3 precision %4").arg(d.name).arg(d.type).arg(d.length).arg(d.precision);
    // Describes the fields in the same wording as the expectation. It starts at field 1 to pass
    // over the key ID, and reports length 0 for anything but strings, as the list of declarations
    // does.
    auto shown = [](CKTBModel *m) {
        QStringList out;
        CKTBTableSchema *schema = m->databaseAt(0)->tableList()->tableAt(0)->schema();
        for (int f = 1; f < schema->fieldCount(); ++f) {
            CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
            out << QStringLiteral("%1 type %2 length %3 precision %4")
                       .arg(fs->fieldName())
                       .arg(fs->dataType())
                       .arg(fs->dataType() == dtString ? fs->strLength() : 0)
                       .arg(fs->precision());
        }
        return out;
    };
    // The source is compared first, so that a setter which ignored its value shows up here and not
    // as a fault of a stream.
    ASSERT_EQ(shown(source), want);
    for (int layout : {1, 2})
        for (bool blocks : {false, true}) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << (blocks ? ", blocks" : ", inline"));
            Bytes out;
            if (layout == 1)
                CKTBModelStreamBuilder().saveToDevice(&out.device, source, true, blocks);
            else
                CKTBModelStreamBuilder2().saveToDevice(&out.device, source, true, blocks);
            CKTBModel *copy = makeModel();
            Bytes in(out.bytes);
            if (layout == 1)
                CKTBModelStreamBuilder().loadFromDevice(&in.device, copy, false, -1, false);
            else
                CKTBModelStreamBuilder2().loadFromDevice(&in.device, copy, false, -1, false);
            EXPECT_EQ(shown(copy), want);
            copy->Release();
        }
    source->Release();
}

TEST_F(ModelStream2, ListSectionsOnlyWhenTheListsHoldItems)
{
    const QByteArray bytes = save(model);
    // Properties come first and the directory last; the list sections stand between them only when
    // their lists hold something. An empty model gives 2, 1 while this one gives 2, 3, 4, 1.
    EXPECT_EQ(tagsOf(modelRecord(bytes).get()), (QList<int>{2, 3, 4, 1}));
    CKTBModelStreamBuilder2 builder;
    Bytes out;
    // Saving fills the builder's directory with the positions it wrote, so the same builder must
    // be kept to find the blocks afterwards.
    builder.saveToDevice(&out.device, model, true, true);
    ASSERT_EQ(builder.directory().size(), 2);
    auto databaseTags = [&](int i) {
        out.device.seek(builder.directory()[i].schemaBlockBegin);
        std::unique_ptr<QIODevice> record(readStreamBlock(&out.device, false));
        return tagsOf(record.get());
    };
    EXPECT_EQ(databaseTags(0), (QList<int>{2, 4, 1})) << "Business has scripts only";
    EXPECT_EQ(databaseTags(1), (QList<int>{2, 1}));
    // Every table's data block starts with the data mark where the directory says.
    for (const KTBDatabaseDirEntry &db : builder.directory())
        for (const KTBTableDirEntry &t : db.tables)
            EXPECT_EQ(out.bytes.mid(int(t.dataBegin), 7), QByteArray("\x06" "_DATA_", 7)) << t.name.toStdString();
    EXPECT_EQ(builder.directory()[0].tables[0].recordCount, 2);
}

TEST_F(ModelStream2, UnknownSectionsAreSkipped)
{
    CKTBModel *empty = makeModel();
    empty->setName(QStringLiteral("Named"));
    const QByteArray bytes = save(empty);
    std::unique_ptr<QIODevice> record = modelRecord(bytes);
    QByteArray plain = record->readAll();
    // New sections may start only behind the mark and the version: one length byte, 14 characters
    // and a 4-byte version make 19 bytes.
    const int afterMark = 1 + 14 + 4;
    // Each added section is 8 bytes: the tag, the length 3 with its low byte first, and three
    // bytes of content. Both go in at the same place, so 12 ends up ahead of 9 and both precede
    // the properties.
    for (int tag : {9, 12})
        plain.insert(afterMark, QByteArray(1, char(tag)) + QByteArray::fromHex("03000000AABBCC"));
    KBlockMemoryStream image;
    image.write(plain);
    // The header stays as it was, S included, because the new block again begins at byte 26. Only
    // E must change, as the block has grown.
    Bytes rebuilt(bytes.left(26));
    rebuilt.device.seek(26);
    writeStreamBlock(&image, &rebuilt.device, true);
    // The header's end of the stream, E, behind the kind and S.
    const quint32 end = quint32(rebuilt.bytes.size());
    for (int i = 0; i < 4; ++i)
        rebuilt.bytes[22 + i] = char(end >> (8 * i));
    CKTBModel *copy = load(rebuilt.bytes);
    EXPECT_EQ(copy->name(), QStringLiteral("Named"));
    copy->Release();
    empty->Release();
}

TEST_F(ModelStream2, SelectionLoadsOnlyTheChosenTables)
{
    const QByteArray bytes = save(model);
    CKTBModel *part = makeModel();
    Bytes in(bytes);
    // Three cases in one call: a named table is read with its records, an empty table list reads
    // the schemas alone, and a database that the stream lacks is passed over without an error,
    // which leaves two databases.
    CKTBModelStreamBuilder2().loadSelection(&in.device, part,
                                            {{QStringLiteral("Business"), {QStringLiteral("Bill")}},
                                             {QStringLiteral("Rates"), {}},
                                             {QStringLiteral("Nope"), {QStringLiteral("X")}}});
    EXPECT_EQ(part->mode(), mDesign);
    ASSERT_EQ(part->databaseCount(), 2);
    CKTBDatabase *business = part->databaseAt(0);
    EXPECT_EQ(business->mode(), mLoading);
    ASSERT_EQ(business->tableList()->count(), 1);
    EXPECT_EQ(business->tableList()->tableAt(0)->name(), QStringLiteral("Bill"));
    EXPECT_EQ(business->tableList()->tableAt(0)->recordCount(), 2);
    CKTBTables *rates = part->databaseAt(1)->tableList();
    ASSERT_EQ(rates->count(), 1);
    EXPECT_EQ(rates->tableAt(0)->recordCount(), 0) << "an empty list reads schemas, no records";
    part->Release();

    // Names are matched exactly.
    part = makeModel();
    // The first selection has moved the device, so it is rewound to the header before the second
    // one.
    in.device.seek(0);
    CKTBModelStreamBuilder2().loadSelection(&in.device, part, {{QStringLiteral("business"), {}}});
    EXPECT_EQ(part->databaseCount(), 0);
    part->Release();
}

TEST_F(ModelStream2, DamagedStreamsRaise)
{
    const QByteArray bytes = save(model);
    QString message;
    QByteArray marker = bytes;
    marker[2] = 'Q';
    EXPECT_EQ(codeOf([&] { load(marker)->Release(); }, &message), -1);
    EXPECT_EQ(message, QStringLiteral("Invalid KTB bin model file"));
    // S beyond the file, E beyond the file, a cut file: clear errors, no crash.
    for (int at : {18, 22}) {
        QByteArray broken = bytes;
        // This is the highest byte of the position, so the value becomes at least 0x7F000000,
        // about 2 GB, far beyond the stream yet still positive as a signed 32-bit number.
        broken[at + 3] = char(0x7F);
        EXPECT_EQ(codeOf([&] { load(broken)->Release(); }), -1) << at;
    }
    // The cuts fall inside the 14-byte mark, right behind the header, in the middle, and one byte
    // short of the end. Where a cut falls decides which read fails first, so only a nonzero code
    // is demanded.
    for (int size : {10, 26, bytes.size() / 2, bytes.size() - 1})
        EXPECT_NE(codeOf([&] { load(bytes.left(size))->Release(); }), 0) << size;
}

TEST_F(ModelStream2, DirectoryPositionsOutsideTheFileRaise)
{
    CKTBModelStreamBuilder2 builder;
    Bytes out;
    builder.saveToDevice(&out.device, model, true, true);
    // Rewrite the model schema block with a table's data position beyond the end.
    std::unique_ptr<QIODevice> record = modelRecord(out.bytes);
    QByteArray plain = record->readAll();
    // The four lowest bytes of the position are taken as they lie in memory, which matches the
    // stored form on a little-endian host. The array does not copy them, so the builder has to
    // outlive it.
    const QByteArray begin = QByteArray::fromRawData(reinterpret_cast<const char *>(&builder.directory()[0].tables[0].dataBegin), 4);
    const int at = plain.indexOf(begin);
    ASSERT_GT(at, 0);
    // FF FF FF 7F reads as 0x7FFFFFFF, or 2147483647, the largest positive signed 32-bit position.
    // Its size in bytes is unchanged, so the rest of the record keeps its place.
    plain.replace(at, 4, QByteArray::fromHex("FFFFFF7F"));
    KBlockMemoryStream image;
    image.write(plain);
    const qint64 schemaAt = u32(out.bytes, 18);
    Bytes rebuilt(out.bytes.left(int(schemaAt)));
    rebuilt.device.seek(schemaAt);
    writeStreamBlock(&image, &rebuilt.device, true);
    const quint32 end = quint32(rebuilt.bytes.size());
    // The altered block may pack to another length. E is renewed so that the table's position is
    // the only thing wrong with the stream.
    rebuilt.bytes.replace(22, 4, QByteArray(reinterpret_cast<const char *>(&end), 4));
    EXPECT_EQ(codeOf([&] { load(rebuilt.bytes)->Release(); }), -1);
}

TEST_F(ModelStream2, SaveFileSeeksBackThroughTheBuffer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m2.bin"));
    CKTBModelStreamBuilder2().saveFile(path, model, true, true);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CKTBModel *copy = load(file.readAll());
    EXPECT_EQ(dumpModel(copy), dumpModel(model));
    copy->Release();
    // The directory "no" does not exist in the fresh temporary directory, so the file cannot be
    // created.
    EXPECT_EQ(codeOf([&] { CKTBModelStreamBuilder2().saveFile(dir.filePath("no/such"), model, true, true); }), -1);
}

// A table's record block is read as it inflates; a damaged one fails as reading it whole does,
// with the same code and message.
TEST_F(ModelStream2, DamagedRecordBlocksFailAsTheWholeExpansionDoes)
{
    CKTBTable *bill = model->databaseAt(0)->tableList()->tableAt(0);
    // Nearly 4000 rows make the packed block long enough for damage near its start, in its middle
    // and at its end to be distinct cases.
    for (int i = 3; i < 4000; ++i)
        row(bill, {i, QStringLiteral("Item %1").arg(i), i % 9, i * 0.25, QString()});
    CKTBModelStreamBuilder2 builder;
    Bytes out;
    builder.saveToDevice(&out.device, model, true, true);
    const QByteArray bytes = out.bytes;
    CKTBModel *copy = load(bytes);
    EXPECT_EQ(dumpModel(copy), dumpModel(model));

    // Behind the data mark and the properties section: the records section and its block.
    Bytes at(bytes);
    at.device.seek(builder.directory()[0].tables[0].dataBegin);
    readShortStrFromStream(&at.device, false);
    readIntFromStream(&at.device);
    // The asserted tags guard the walk: if the sections were ordered differently, the offsets
    // computed below would hit some other data.
    ASSERT_EQ(ktbReadSectionTag(&at.device), 2);
    ktbSkipSection(&at.device, ktbReadSectionLength(&at.device));
    ASSERT_EQ(ktbReadSectionTag(&at.device), 3);
    ktbReadSectionLength(&at.device);
    const qint64 block = at.device.pos();
    // The block opens with its packed length in 8 bytes, so the packed bytes begin at block + 8.
    const qint64 length = readInt64FromStream(&at.device);
    ASSERT_GT(length, 100);

    CKTBTable *target = copy->databaseAt(0)->tableList()->tableAt(0);
    // Runs the broken stream through a normal load, then expands the same block as a whole and
    // reads its records into a table of the intact copy, which supplies the schema. Expansion and
    // reading share one codeOf, since either may raise.
    auto expectSameFailure = [&](const QByteArray &broken, const std::string &what) {
        QString message, expected;
        const int code = codeOf([&] { load(broken)->Release(); }, &message);
        Bytes in(broken);
        in.device.seek(block);
        const int expectedCode = codeOf([&] {
            std::unique_ptr<QIODevice> image(readStreamBlock(&in.device, false));
            CKTBTableStreamBuilder(true).loadRecords(image.get(), target, -1, false);
        }, &expected);
        EXPECT_NE(code, 0) << what;
        EXPECT_EQ(code, expectedCode) << what;
        EXPECT_EQ(message, expected) << what;
    };
    for (qint64 offset : {block + 8 + 10, block + 8 + length / 2, block + 8 + length - 1}) {
        QByteArray broken = bytes;
        // Flipping one bit guarantees a changed byte, whatever value stood there.
        broken[int(offset)] = char(broken.at(int(offset)) ^ 0x10);
        expectSameFailure(broken, "byte " + std::to_string(offset - block - 8));
    }
    // The undamaged stream must fail too once the cap is twice the packed length, which works
    // because these repetitive rows expand to more than that.
    setZlibExpansionCap(length * 2);
    expectSameFailure(bytes, "expansion beyond the cap");
    // The cap is set through a free function and not on a builder, so it would outlast this test
    // if it were not put back.
    setZlibExpansionCap(0);
    copy->Release();
}

} // namespace ktbmodelstreams2_test
