/*
 * Checks the first binary layout of a model, in which a header, a schema section and a data
 * section follow one another, each section opened by its own mark and version. The early tests
 * compare bytes, round trips and refusals, often by cutting a stream at the data mark or joining
 * parts of two streams. The later ones cover database images, undo and redo of removals and
 * clearings, cloning, and merging a design into a running model. Most comparisons use the text
 * dump of a model, so a difference in either schema or records shows. Commands and models are
 * reference counted and have to be released by the test that obtained them.
 */
#include "ktbmodelstreams.h"
#include "kvnexception.h"
#include "kmemorystream.h"
#include "kzipcrypt.h"
#include "ktbcommandcenter.h"
#include "ktbmodelfixture.h"
#include <QFile>
#include <QTemporaryDir>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodelstreams_test {

using ktbtest::Bytes;
using ktbtest::dumpModel;

namespace {
struct ModelStream1 : ktbtest::ModelFixture {
    QByteArray save(CKTBModel *m, bool useBlocks = true, bool calc = true)
    {
        Bytes out;
        CKTBModelStreamBuilder().saveToDevice(&out.device, m, calc, useBlocks);
        return out.bytes;
    }
    // The caller owns the returned model. A mode of -1 requests none, so the stored mode is kept.
    CKTBModel *load(const QByteArray &bytes, int mode = -1, bool simple = false)
    {
        CKTBModel *m = makeModel();
        Bytes in(bytes);
        try {
            CKTBModelStreamBuilder().loadFromDevice(&in.device, m, simple, mode, false);
        } catch (...) {
            // Without this the model would leak, because a caller that gets an exception gets no
            // pointer to release.
            m->Release();
            throw;
        }
        return m;
    }
};

// Gives 0 when the run raises nothing, else the code of the KVNException; the message is touched
// only in the second case.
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
} // namespace

TEST_F(ModelStream1, HeaderAndSectionBytes)
{
    const QByteArray bytes = save(model);
    // The length byte and the text are separate literals on purpose: in "\x06" "2.5.12" the digit
    // 2 would otherwise be taken into the hex escape.
    const QByteArray head = QByteArray("\x0D" "KTBModel File", 14) + QByteArray::fromHex("01000000") +
                            QByteArray("\x06" "2.5.12", 7) + QByteArray::fromHex("0101") +
                            QByteArray("\x08" "_SCHEMA_", 9) + QByteArray::fromHex("01000000") +
                            // options word: SimpleDataIntf clear
                            QByteArray::fromHex("0000000000000000");
    EXPECT_EQ(bytes.left(head.size()).toHex(), head.toHex());
    // The length byte is part of the search, so what is found is the start of the mark and not
    // just its text.
    const int data = bytes.indexOf(QByteArray("\x06" "_DATA_", 7));
    ASSERT_GT(data, 0);
    // Section version, 8 zero bytes, then the first table's text flag and its name "Bill".
    EXPECT_EQ(bytes.mid(data + 7, 17).toHex(), QByteArray::fromHex("01000000" "0000000000000000" "01" "04000000").toHex());
}

TEST_F(ModelStream1, RoundTripsWithEveryRecordForm)
{
    const QString expected = dumpModel(model);
    for (bool blocks : {false, true}) {
        for (bool chunks : {false, true}) {
            Bytes out;
            // The two loops give four record forms: inline or in blocks, each with and without
            // chunks. The reader is told nothing about the choice and must find it in the stream.
            CKTBModelStreamBuilder(true, chunks).saveToDevice(&out.device, model, true, blocks);
            CKTBModel *copy = load(out.bytes);
            EXPECT_EQ(dumpModel(copy), expected) << "blocks " << blocks << " chunks " << chunks;
            EXPECT_EQ(copy->mode(), mLoading);
            copy->Release();
        }
    }
    // The text flag off: GBK short strings throughout.
    Bytes ansi;
    CKTBModelStreamBuilder(false, true).saveToDevice(&ansi.device, model, true, true);
    CKTBModel *copy = load(ansi.bytes, mOperating);
    EXPECT_EQ(dumpModel(copy), expected);
    EXPECT_EQ(copy->mode(), mOperating);
    copy->Release();
}

TEST_F(ModelStream1, RefusesOtherStreamsAndWrongModes)
{
    QString message;
    QByteArray bytes = save(model);
    // Offset 3 is the B of the mark, behind the length byte, K and T.
    bytes[3] = 'x';
    EXPECT_EQ(codeOf([&] { load(bytes)->Release(); }, &message), -1);
    EXPECT_EQ(message, QStringLiteral("Invalid KTB bin model file"));
    EXPECT_EQ(codeOf([&] { load(QByteArray())->Release(); }), -1);

    // A stream cut inside its schema raises and never pretends to have loaded.
    const QByteArray whole = save(model);
    EXPECT_NE(codeOf([&] { load(whole.left(whole.size() / 3))->Release(); }), 0);

    Bytes in(whole);
    CKTBModelStreamBuilder builder;
    // Records need a model that has left design, while a schema may be loaded only in design. Each
    // call is made in the wrong mode and must be refused with its own code, 44 or 45.
    model->setMode(mDesign);
    in.device.seek(0);
    EXPECT_EQ(codeOf([&] { builder.loadData(&in.device, model, false); }, &message), 44);
    model->setMode(mLoading);
    EXPECT_EQ(codeOf([&] { builder.loadSchema(&in.device, model, false); }, &message), 45);
    EXPECT_EQ(message, QStringLiteral("Current operation can be executed in design period only"));
}

TEST_F(ModelStream1, DesignStreamWithRequestedModeSkipsTheData)
{
    model->setMode(mDesign);
    const QByteArray bytes = save(model);
    const int data = bytes.indexOf(QByteArray("\x06" "_DATA_", 7));
    ASSERT_GT(data, 0);
    // The stream ends right before the data mark. The load can only succeed if it never tries to
    // read that section, which proves the skip better than comparing records would.
    CKTBModel *copy = load(bytes.left(data), mOperating);
    EXPECT_EQ(copy->mode(), mOperating);
    EXPECT_EQ(copy->databaseCount(), 2);
    copy->Release();
    // Without a requested mode the data section is read and the stored design mode is kept.
    copy = load(bytes);
    EXPECT_EQ(copy->mode(), mDesign);
    copy->Release();
}

TEST_F(ModelStream1, MissingTableBlocksLeaveTablesEmptyAndNamesMatchIgnoringCase)
{
    // Schema: A, B, C; data written for A and c only.
    auto make = [&](std::initializer_list<const char *> names) {
        // Builds a model with one database and the named tables, and gives each table one row
        // numbered by position: A, B, C hold 1, 2, 3, while A, c hold 1, 2.
        CKTBModel *m = makeModel();
        CKTBDatabase *db = addDatabase(m, "D");
        for (const char *name : names)
            field(addTable(db, tkNormalTable, name), fkPrimaryKey, "V", dtLongInt);
        m->setMode(mLoading);
        int value = 1;
        for (int i = 0; i < db->tableList()->count(); ++i)
            row(db->tableList()->tableAt(i), {value++});
        return m;
    };
    CKTBModel *schema = make({"A", "B", "C"});
    CKTBModel *data = make({"A", "c"});
    QByteArray bytes = save(schema);
    bytes = bytes.left(bytes.indexOf(QByteArray("\x06" "_DATA_", 7)));
    Bytes tail;
    // The mark and version 1 are written by hand, since saveData supplies only what follows them
    // in the section.
    writeShortStrToStream(&tail.device, QStringLiteral("_DATA_"), false);
    writeToStream(&tail.device, 1);
    CKTBModelStreamBuilder().saveData(&tail.device, data, true, false);
    CKTBModel *copy = load(bytes + tail.bytes);
    CKTBTables *tables = copy->databaseAt(0)->tableList();
    EXPECT_EQ(tables->tableAt(0)->recordCount(), 1);
    EXPECT_EQ(tables->tableAt(1)->recordCount(), 0);
    ASSERT_EQ(tables->tableAt(2)->recordCount(), 1);
    // The value 2 comes from c, the second table of the data model; the schema model's own C held
    // 3. The row was thus matched by name without regard to case, and not by position.
    EXPECT_EQ(tables->tableAt(2)->recordAt(0)->fieldAsVariant(tables->tableAt(2)->schema()->fieldSchemaAt(0)).toInt(), 2);
    copy->Release();
    schema->Release();
    data->Release();
}

TEST_F(ModelStream1, SimpleDataIntfFlagIsWrittenAndOnlyTurnedOn)
{
    model->setSimpleDataIntf(true);
    const QByteArray flagged = save(model);
    // Byte 40 is where the options word starts: 14 for the mark, 4 for the layout number, 7 for
    // the version text, 2 single bytes, 9 for the schema mark and 4 for its version.
    EXPECT_EQ(flagged.at(40), char(1)) << "bit 0 of the options word";
    CKTBModel *copy = load(flagged);
    EXPECT_TRUE(copy->simpleDataIntf());
    copy->Release();

    CKTBModel *plainModel = makeModel();
    build(plainModel);
    const QByteArray clear = save(plainModel);
    EXPECT_EQ(clear.at(40), char(0));
    CKTBModel *target = makeModel();
    // The flag is already on in the target and clear in the stream. Loading must leave it on, so a
    // stream can add the flag but cannot take it away.
    target->setSimpleDataIntf(true);
    Bytes in(clear);
    CKTBModelStreamBuilder().loadFromDevice(&in.device, target, false, -1, false);
    EXPECT_TRUE(target->simpleDataIntf());
    target->Release();
    plainModel->Release();
}

TEST_F(ModelStream1, DatabaseImageRoundTrip)
{
    Bytes out;
    CKTBDatabaseStreamBuilder(true, false).saveToDevice(&out.device, model->databaseAt(0), true);
    out.device.seek(0);
    CKTBModel *other = makeModel();
    other->setMode(mLoading);
    CKTBDatabase *db = other->newDatabase(QString(), QString());
    // The test holds a reference of its own while the database is loaded and handed to the model,
    // and gives it back after the add.
    db->AddRef();
    CKTBDatabaseStreamBuilder(true, false).loadFromDevice(&out.device, db, false);
    EXPECT_EQ(db->name(), QStringLiteral("Business"));
    EXPECT_EQ(db->mode(), mLoading);
    // The reader must stop exactly where the writer did; reading too little or too far would
    // misplace whatever follows an image in a longer stream.
    EXPECT_EQ(out.device.pos(), out.bytes.size());
    other->add(db);
    db->Release();
    const QString mine = dumpModel(model);
    // Only the Business part of the source's dump is comparable, so it is cut from "db Business"
    // up to the line that starts Rates. The other model's dump is taken from its first database
    // on, which drops the lines about the model itself.
    const int from = mine.indexOf(QStringLiteral("db Business"));
    const QString theirs = dumpModel(other);
    EXPECT_EQ(theirs.mid(theirs.indexOf(QStringLiteral("db "))), mine.mid(from, mine.indexOf(QStringLiteral("\ndb Rates")) - from));
    other->Release();
}

TEST_F(ModelStream1, SaveFileWritesTheStreamAndRaisesOnABadPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.bin"));
    CKTBModelStreamBuilder().saveFile(path, model, true, true, false);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The image of the model, with the check of a file in the 8 bytes that open the data
    // section: the CRC-32 of the image (whose 8 bytes are 0) and the mark "KTBC".
    const QByteArray image = save(model);
    // The 8 bytes lie behind the 7-byte mark and the 4-byte version of the data section.
    const int check = image.indexOf(QByteArray("\x06" "_DATA_", 7)) + 7 + 4;
    ASSERT_EQ(image.mid(check, 8), QByteArray(8, '\0'));
    // The checksum is taken while its own 8 bytes are still 0. A reader that verifies it has to
    // count those bytes as 0 again, or the sums will differ.
    const quint32 crc = crc32(image);
    QByteArray expected = image;
    for (int i = 0; i < 4; ++i)
        expected[check + i] = char((crc >> (8 * i)) & 0xFF);
    expected.replace(check + 4, 4, "KTBC");
    EXPECT_EQ(file.readAll().toHex(), expected.toHex());
    EXPECT_EQ(codeOf([&] { CKTBModelStreamBuilder().saveFile(dir.filePath("no/such/m.bin"), model, true, true, false); }), -1);
}

// ---- the images of the undoable commands ----

namespace {
// Hands over the next waiting command, or null when there is none. The caller has to release it.
IKTBCommand *fetch(CKTBModel *m) { return m->canFetchCommand() ? m->fetchCommand() : nullptr; }

// Operating, with the switch to running already taken from the centre.
void run(CKTBModel *m)
{
    m->setMode(mOperating);
    // The mode switch leaves a command of its own. Taking it out here means that the next fetch in
    // a test yields the change under test.
    if (IKTBCommand *command = fetch(m))
        command->Release();
}
} // namespace

TEST_F(ModelStream1, RemovedDatabaseComesBackAtItsPlaceWithItsRecords)
{
    run(model);
    // The dump is taken after the switch to operating, so it describes the state that undo must
    // restore.
    const QString before = dumpModel(model);
    model->deleteByName(QStringLiteral("Business"));
    ASSERT_EQ(model->databaseCount(), 1);
    IKTBCommand *removal = fetch(model);
    ASSERT_NE(removal, nullptr);
    removal->undo();
    ASSERT_EQ(model->databaseCount(), 2);
    // Business must return to index 0 and not to the end, behind Rates, as plainly adding it again
    // would do.
    EXPECT_EQ(model->databaseAt(0)->name(), QStringLiteral("Business"));
    EXPECT_EQ(model->databaseAt(0)->mode(), mOperating);
    EXPECT_EQ(dumpModel(model), before);
    removal->redo();
    EXPECT_EQ(model->databaseCount(), 1);
    EXPECT_EQ(model->databaseAt(0)->name(), QStringLiteral("Rates"));
    removal->Release();
}

TEST_F(ModelStream1, ClearedModelUndoesAndRedoes)
{
    run(model);
    const QString before = dumpModel(model);
    model->clear();
    EXPECT_EQ(model->databaseCount(), 0);
    IKTBCommand *clearing = fetch(model);
    ASSERT_NE(clearing, nullptr);
    clearing->undo();
    EXPECT_EQ(model->mode(), mOperating);
    EXPECT_EQ(dumpModel(model), before);
    clearing->redo();
    EXPECT_EQ(model->databaseCount(), 0);
    // The second undo shows that the saved image survives an undo and a redo and can be used
    // again.
    clearing->undo();
    EXPECT_EQ(dumpModel(model), before);
    clearing->Release();
}

// A clearing replaces the whole model, mode switches included, so a group runs it outside the
// brackets of the commands around it.
TEST_F(ModelStream1, ClearingInAGroupUndoesAndRedoesWithTheChangesBeforeIt)
{
    run(model);
    const QString before = dumpModel(model);
    model->beginTransaction();
    // This value changes inside a table that the clearing then removes. Undo therefore has to
    // bring the model back first and reset Qty after that; if the second step were lost, Qty would
    // stay 9 and the dumps would differ.
    model->databaseAt(0)->tableList()->tableAt(0)->recordAt(0)->setValue(QStringLiteral("Qty"), 9);
    model->clear();
    model->endTransaction();
    IKTBCommand *group = fetch(model);
    ASSERT_NE(group, nullptr);
    // The ID 0 confirms that the two changes arrive as one group and not as a lone clearing.
    ASSERT_EQ(group->commandID(), 0);
    group->undo();
    EXPECT_EQ(dumpModel(model), before);
    group->redo();
    EXPECT_EQ(model->databaseCount(), 0);
    group->undo();
    EXPECT_EQ(dumpModel(model), before);
    group->Release();
}

TEST_F(ModelStream1, CloneCopiesTheModelInItsMode)
{
    run(model);
    const QString expected = dumpModel(model);
    IKTBModel *copy = model->clone(true, false);
    ASSERT_NE(copy, nullptr);
    // Both pointers name the same object, so releasing it once through copy is enough, and clone
    // must not be used after that.
    CKTBModel *clone = dynamic_cast<CKTBModel *>(copy);
    EXPECT_EQ(clone->mode(), mOperating);
    EXPECT_EQ(dumpModel(clone), expected);
    // Independent of its source.
    clone->databaseAt(0)->tableList()->tableAt(0)->recordAt(0)->setValue(QStringLiteral("Qty"), 42);
    EXPECT_EQ(dumpModel(model), expected);
    copy->Release();

    // Schema only: the source's mode, every table, no records.
    copy = model->clone(false, true);
    clone = dynamic_cast<CKTBModel *>(copy);
    EXPECT_EQ(clone->mode(), mOperating);
    ASSERT_EQ(clone->databaseCount(), 2);
    EXPECT_EQ(clone->databaseAt(1)->tableList()->tableAt(0)->name(), QStringLiteral("Rate"));
    // A schema-only clone has no rows in its tables, except that a property table still holds its
    // single record.
    for (CKTBTable *table : clone->allTables())
        EXPECT_EQ(table->recordCount(), table->tableKind() == tkPropTable ? 1 : 0) << table->name().toStdString();
    copy->Release();
}

TEST_F(ModelStream1, CloneOfADesignModelStaysInDesign)
{
    model->setMode(mDesign);
    IKTBModel *copy = model->clone(false, false);
    CKTBModel *clone = dynamic_cast<CKTBModel *>(copy);
    EXPECT_EQ(clone->mode(), mDesign);
    EXPECT_EQ(clone->databaseCount(), 2);
    copy->Release();
}

TEST_F(ModelStream1, ApplyingADesignMergesByNameAndOrder)
{
    model->setMode(mOperating);
    // The design: Rates first, Business without Info and with a new table, a new database.
    CKTBModel *design = makeModel();
    // The design starts from the same content as the running model, so after the merge the two
    // dumps can be compared in full, records included.
    build(design);
    design->setMode(mDesign);
    // Rates moves to the front, which puts Business at index 1; the lines below rely on that.
    design->move(1, 0);
    CKTBDatabase *business = design->databaseAt(1);
    business->tableList()->remove(business->tableList()->tableAt(1));
    field(addTable(business, tkNormalTable, "Extra"), fkPrimaryKey, "E", dtLongInt);
    addDatabase(design, "New");
    design->setMode(mLoading);
    applyModelToRuntime(design, model);
    // The merge takes the structure of the design but not its mode: the design is loading while
    // the target keeps operating.
    EXPECT_EQ(model->mode(), mOperating);
    EXPECT_EQ(dumpModel(model), dumpModel(design));
    // Applying the same design again changes nothing.
    applyModelToRuntime(design, model);
    EXPECT_EQ(dumpModel(model), dumpModel(design));
    design->Release();
}

} // namespace ktbmodelstreams_test
