/*
 * Drives a table object through its three levels (design, loading and operating) and checks keys,
 * record order, stream forms and what becomes of records across a schema change. The Table fixture
 * builds a schema, fills it with fields and then sets the level; tests add records through it and
 * read the order back with ids(). Expected refusals go through failureOf and codeOf, which turn a
 * thrown KVNException into a number and a message to compare. Records are reference counted by
 * hand throughout, so each test releases the references it takes. Each test builds its own tables,
 * and no records pass from one test to another.
 */
#include "ktbtable.h"
#include "kmemorystream.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtablecompanions.h"
#include "ktbtableschema.h"
#include "kzlibdevice.h"
#include "text/kgbkcodec.h"
#include <QBuffer>
#include <QStringList>
#include <memory>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtable_test {

namespace {

// A length of 0 means that addFields does not call setStrLength, so the schema keeps whatever
// length it has by itself.
struct FieldDef {
    const char *name;
    int kind;
    int dataType;
    int length = 0;
};

// A free table (no database, no model) named Bill with the given fields.
struct Table {
    CKTBTable *t = nullptr;

    // The level is set last, so the fields are in place before the table leaves design.
    explicit Table(const std::vector<FieldDef> &defs, int level = CKTBTable::mdLoading)
    {
        t = new CKTBTable(nullptr);
        // This is the fixture's own reference, given back in the destructor.
        // DestroyedTableLeavesHeldRecordsWithoutTable relies on it being the last one.
        t->AddRef();
        t->createSchema();
        t->schema()->setName(QStringLiteral("Bill"));
        addFields(defs);
        t->setMode(level);
    }
    ~Table() { t->Release(); }

    void addFields(const std::vector<FieldDef> &defs)
    {
        CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
        for (const FieldDef &d : defs) {
            // Inserting at the current count appends, so the schema's field order follows the
            // order of defs.
            CKTBFieldSchema *fs = list->insertField(list->count(), d.kind);
            fs->setFieldName(QString::fromUtf8(d.name));
            fs->setDataType(d.dataType);
            if (d.length)
                fs->setStrLength(static_cast<int16_t>(d.length));
        }
    }
    // The name is looked up afresh on each call, so after a rename a field answers under its new
    // name.
    CKTBFieldSchema *fs(const char *name) { return t->schema()->fieldSchemaList()->findField(QString::fromUtf8(name)); }
    // A new detached record with a key; the caller holds one reference.
    CKTBRecord *make() { return t->newRecordChecked(); }
    // Appends a new record; the table keeps it.
    CKTBRecord *add()
    {
        // make() hands over one reference. Once the table has taken the record that reference is
        // released, so the returned pointer is borrowed and stays good only while the table keeps
        // the record, unless the caller adds a reference.
        CKTBRecord *r = make();
        t->insertAt(-1, r);
        r->Release();
        return r;
    }
    // A record built bare (no key handed out) with an explicit key.
    CKTBRecord *addWithKey(int key)
    {
        CKTBRecord *r = new CKTBRecord(t);
        r->AddRef();
        // The key is stored before the insert. A record that reaches insertAt without a key would
        // be given the next ID instead.
        r->storeInteger(fs("ID"), key);
        t->insertAt(-1, r);
        r->Release();
        return r;
    }
    // Besides collecting the keys in table order, this checks that each record's number equals its
    // position, so every call also verifies the renumbering after an insert, move or removal.
    std::vector<int> ids()
    {
        std::vector<int> out;
        for (int i = 0; i < t->recordCount(); ++i) {
            EXPECT_EQ(t->recordAt(i)->recNo64(), i);
            out.push_back(t->recordAt(i)->id());
        }
        return out;
    }
};

// A code of 0 stands for "nothing was thrown". Stream failures report -1, so they stay distinct
// from it.
struct Failure {
    int code = 0;
    QString message;
};

// Only KVNException is turned into a result; any other exception passes through and fails the test
// that called.
Failure failureOf(const std::function<void()> &f)
{
    Failure result;
    try {
        f();
    } catch (const KVNException &e) {
        result.code = e.code();
        result.message = e.message();
    }
    return result;
}

int codeOf(const std::function<void()> &f)
{
    return failureOf(f).code;
}

const std::vector<FieldDef> kIntKeyed = {{"ID", fkPrimaryKey, dtLongInt}, {"Name", fkNormalData, dtString, 20}};

} // namespace

TEST(TableLevels, DesignRefusesRecordsAndStepsCheckTheirLevel)
{
    Table table(kIntKeyed, CKTBTable::mdDesign);
    CKTBTable *t = table.t;
    EXPECT_EQ(codeOf([&] { t->newRecordChecked(); }), 43);
    EXPECT_EQ(codeOf([&] { t->clear(); }), 43);
    EXPECT_EQ(codeOf([&] { t->move(0, 1); }), 43);
    EXPECT_EQ(codeOf([&] { t->enterOperating(); }), 44);
    EXPECT_EQ(codeOf([&] { t->clearLoaded(); }), 44);
    t->setMode(CKTBTable::mdLoading);
    // The step before took the table to loading, so a step that starts from design is now refused.
    // Calling the step directly bypasses setMode, which treats the current level as nothing to do.
    EXPECT_EQ(codeOf([&] { t->enterLoadingFromDesign(); }), 45);
    t->setMode(CKTBTable::mdLoading); // the current level: nothing happens
    EXPECT_EQ(t->mode(), CKTBTable::mdLoading);
    t->setAttached(true);
    // While the table is marked as attached it may not go back to design.
    EXPECT_EQ(codeOf([&] { t->setMode(CKTBTable::mdDesign); }), 4021);
    t->setAttached(false);
}

TEST(TableLevels, OperatingAndBackKeepsRecords)
{
    Table table(kIntKeyed);
    table.add();
    table.add();
    table.t->setMode(CKTBTable::mdOperating);
    EXPECT_EQ(table.t->mode(), CKTBTable::mdOperating);
    // The schema carries a level of its own, which has to move together with the table's.
    EXPECT_EQ(table.t->schema()->mode(), CKTBTable::mdOperating);
    ASSERT_NE(table.t->findRecordByID(1), nullptr);
    table.t->setMode(CKTBTable::mdLoading);
    // The emptied ID index gives way to a scan.
    EXPECT_EQ(table.t->findRecordByID(1), table.t->recordAt(1));
    EXPECT_EQ(table.ids(), (std::vector<int>{0, 1}));
}

TEST(TableLevels, DuplicateKeyKeepsLoadingLevel)
{
    Table table(kIntKeyed);
    table.addWithKey(5);
    CKTBRecord *second = table.addWithKey(7);
    // The comma operator joins two steps in one lambda: the second record's key becomes 5, the
    // same as the first one's, and then the level change is tried. A failure in either step ends
    // up in f.
    Failure f = failureOf([&] { second->storeInteger(table.fs("ID"), 5), table.t->setMode(CKTBTable::mdOperating); });
    EXPECT_EQ(f.code, 4034);
    EXPECT_EQ(f.message, QStringLiteral("Record of ID=5 has existed"));
    // The refused change must leave table and schema at the same level, not one of them already
    // switched.
    EXPECT_EQ(table.t->mode(), CKTBTable::mdLoading);
    EXPECT_EQ(table.t->schema()->mode(), CKTBTable::mdLoading);
    // Mended, the table enters operating level and its index holds both records.
    second->storeInteger(table.fs("ID"), 6);
    table.t->setMode(CKTBTable::mdOperating);
    EXPECT_EQ(table.t->findRecordByID(6), second);
}

// The first key depends on the key field's data type: long integers start at 0, 64-bit integers at
// 1, and strings get a new GUID each time.
TEST(TableKeys, FirstKeysByCategory)
{
    struct Case {
        int dataType;
        QVariant first, second;
    };
    const Case cases[] = {
        {dtLongInt, 0, 1},
        {dtInt64, QVariant(qulonglong(1)), QVariant(qulonglong(2))},
    };
    for (const Case &c : cases) {
        Table table({{"ID", fkPrimaryKey, c.dataType}});
        CKTBRecord *a = table.make();
        CKTBRecord *b = table.make();
        // Both sides are widened to the same unsigned type, so that one comparison serves int and
        // 64-bit variants alike.
        EXPECT_EQ(a->idValue().toULongLong(), c.first.toULongLong()) << c.dataType;
        EXPECT_EQ(b->idValue().toULongLong(), c.second.toULongLong()) << c.dataType;
        EXPECT_FALSE(a->isFieldNull(table.fs("ID")));
        // A record outside the table's list has number -1, even though it already has a key.
        EXPECT_EQ(a->recNo64(), -1);
        a->Release();
        b->Release();
    }
    Table texts({{"ID", fkPrimaryKey, dtString, 40}});
    CKTBRecord *a = texts.make();
    CKTBRecord *b = texts.make();
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters, which fit the field length
    // of 40.
    EXPECT_EQ(a->idValue().toString().size(), 38); // a GUID in braces
    EXPECT_NE(a->idValue(), b->idValue());
    a->Release();
    b->Release();
}

// Three adds take 0, 1 and 2, so the next ID is 3. An explicit 10 raises it to 11, an explicit 4
// leaves it there, and the next new record gets 11.
TEST(TableKeys, ExplicitKeyRaisesNextID)
{
    Table table(kIntKeyed);
    table.add();
    table.add();
    table.add();
    ASSERT_EQ(table.t->nextID().toInt(), 3);
    table.addWithKey(10);
    EXPECT_EQ(table.t->nextID().toInt(), 11);
    table.addWithKey(4); // below the next ID: unchanged
    EXPECT_EQ(table.t->nextID().toInt(), 11);
    EXPECT_EQ(table.add()->id(), 11);
}

TEST(TableKeys, GeneratorMayReplaceTheKey)
{
    // The generator receives the key the table proposes and may overwrite it in place. It is
    // declared before the table and therefore outlives it.
    struct Plus100 : KNoRefInterfaceObject, IKTBIDGenerator {
        K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
        void generate(IKTBRecord *, QVariant &value) override { value = value.toInt() + 100; }
    } generator;
    Table table(kIntKeyed);
    table.t->setIDGenerator(&generator);
    // The table proposes 0 and the generator makes it 100. The next ID follows the replaced key,
    // so the second proposal is 101, which becomes 201.
    EXPECT_EQ(table.add()->id(), 100);
    EXPECT_EQ(table.add()->id(), 201); // nextID moved to 101
    table.t->setIDGenerator(nullptr);
}

TEST(TableRecords, InsertPositionsAndChecks)
{
    Table table(kIntKeyed);
    table.add();
    table.add();
    CKTBRecord *r = table.make();
    // With two records the accepted positions are 0 to 2, plus -1 for appending. The refused calls
    // leave r untouched, so it can still be inserted below.
    EXPECT_EQ(codeOf([&] { table.t->insertAt(3, r); }), 50);
    EXPECT_EQ(codeOf([&] { table.t->insertAt(-2, r); }), 50);
    EXPECT_EQ(table.t->insertAt(0, r), 0);
    // r got its key 2 when it was made, not when it was inserted, so it keeps that key at the
    // front.
    EXPECT_EQ(table.ids(), (std::vector<int>{2, 0, 1}));
    // r is in the table by now, and a record may not be inserted twice.
    EXPECT_EQ(codeOf([&] { table.t->insertAt(0, r); }), 4033);
    EXPECT_EQ(codeOf([&] { table.t->insertAt(0, nullptr); }), 52);
    CKTBRecord *appended = table.make();
    EXPECT_EQ(table.t->insertAt(3, appended), 3); // the count appends
    appended->Release();
    r->Release();

    Table other(kIntKeyed);
    CKTBRecord *foreign = other.make();
    // A record belongs to the table it was made for. An equal schema does not make it acceptable
    // to another table.
    EXPECT_EQ(codeOf([&] { table.t->insertAt(-1, foreign); }), 4031);
    foreign->Release();
}

// A bare record gets its key at insertion: the first record took 0, so this one gets 1 and the
// next ID becomes 2.
TEST(TableRecords, KeylessRecordGetsNextID)
{
    Table table(kIntKeyed);
    table.add();
    CKTBRecord *r = new CKTBRecord(table.t); // no key
    r->AddRef();
    table.t->insertAt(-1, r);
    EXPECT_EQ(r->id(), 1);
    EXPECT_EQ(table.t->nextID().toInt(), 2);
    r->Release();
}

TEST(TableRecords, RemoveMoveAndClearInLoading)
{
    Table table(kIntKeyed);
    for (int i = 0; i < 4; ++i)
        table.add();
    CKTBTable *t = table.t;
    t->move(0, 2);
    // The target is the position after the record has been lifted out: from 0,1,2,3 record 0 is
    // removed, leaving 1,2,3, and goes in at index 2, giving 1,2,0,3.
    EXPECT_EQ(table.ids(), (std::vector<int>{1, 2, 0, 3}));
    t->move(3, 0);
    EXPECT_EQ(table.ids(), (std::vector<int>{3, 1, 2, 0}));
    t->move(1, 1);
    EXPECT_EQ(table.ids(), (std::vector<int>{3, 1, 2, 0}));
    // Unlike insertAt, move does not take the count as a target: with four records the last valid
    // index is 3. Source and target have different error codes.
    EXPECT_EQ(codeOf([&] { t->move(0, 4); }), 38);
    EXPECT_EQ(codeOf([&] { t->move(-1, 0); }), 37);
    EXPECT_EQ(codeOf([&] { t->removeAt(4); }), 4013);

    CKTBRecord *kept = t->recordAt(1);
    // The extra reference keeps the record alive once the table lets go of it, so its number can
    // still be read after the removal.
    kept->AddRef();
    t->removeAt(1);
    EXPECT_EQ(kept->recNo64(), -1);
    EXPECT_EQ(table.ids(), (std::vector<int>{3, 2, 0}));
    kept->Release();

    CKTBRecord *held = t->recordAt(0);
    // Clearing has to detach records held elsewhere too, just as removeAt does.
    held->AddRef();
    t->clear();
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_EQ(held->recNo64(), -1);
    held->Release();
}

TEST(TableRecords, NewRecordWithValues)
{
    Table table(kIntKeyed);
    // The returned record carries a reference for the caller, and it is not put into the table.
    IKTBRecord *r = table.t->newRecord(QStringLiteral("Name"), QStringLiteral("abc"));
    EXPECT_EQ(r->asString(QStringLiteral("Name")), QStringLiteral("abc"));
    r->Release();
    // Field names are separated by semicolons, and the number of values must match: two names with
    // one value are refused. An unknown name has its own code.
    EXPECT_EQ(codeOf([&] { table.t->newRecord(QStringLiteral("ID;Name"), QVariantList{7}); }), 23);
    EXPECT_EQ(codeOf([&] { table.t->newRecord(QStringLiteral("Nope"), 1); }), 22);
}

// Explicit keys in a batch count before any keyless record is numbered. The next ID is 2, the
// explicit 5 raises it to 6, and the keyless records then take 6 and 7, although the first of them
// stands ahead of the explicit one.
TEST(TableRecords, BatchInOperatingNumbersKeylessAfterExplicitKeys)
{
    Table table(kIntKeyed);
    table.add();
    table.add();
    table.t->setMode(CKTBTable::mdOperating);
    ASSERT_EQ(table.t->nextID().toInt(), 2);
    std::vector<CKTBRecord *> rs;
    for (int i = 0; i < 3; ++i) {
        rs.push_back(new CKTBRecord(table.t));
        rs.back()->AddRef();
    }
    rs[1]->storeInteger(table.fs("ID"), 5);
    EXPECT_EQ(table.t->insertRecordVector({rs[0], rs[1], rs[2]}), 3);
    EXPECT_EQ(rs[0]->id(), 6);
    EXPECT_EQ(rs[2]->id(), 7);

    // A key already in the table is refused and the batch leaves no key behind.
    CKTBRecord *dup = new CKTBRecord(table.t);
    dup->AddRef();
    CKTBRecord *keyless = new CKTBRecord(table.t);
    keyless->AddRef();
    dup->storeInteger(table.fs("ID"), 5);
    // The keyless record comes first in the batch, so a key given to it before the duplicate is
    // met would have to be withdrawn again.
    EXPECT_EQ(codeOf([&] { table.t->insertRecordVector({keyless, dup}); }), 4001);
    EXPECT_TRUE(keyless->isFieldNull(table.fs("ID")));
    EXPECT_EQ(codeOf([&] { table.t->insertAt(-1, dup); }), 4001);
    for (CKTBRecord *r : rs)
        r->Release();
    dup->Release();
    keyless->Release();
}

// The inner block ends the fixture and with it the table, while held keeps the record alive. The
// record's link to its table must be cleared, or it would point to a destroyed object.
TEST(TableRecords, DestroyedTableLeavesHeldRecordsWithoutTable)
{
    CKTBRecord *held = nullptr;
    {
        Table table(kIntKeyed);
        held = table.add();
        held->AddRef();
    }
    EXPECT_EQ(held->ownerTable(), nullptr);
    held->Release();
}

TEST(TableStream, HeaderFormBytesAndRoundTrip)
{
    Table table(kIntKeyed);
    table.add()->storeString(table.fs("Name"), QStringLiteral("甲"));
    table.add();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The last argument selects the form: true writes the header form, false the form that starts
    // with a length.
    table.t->saveRecordsToStream(&buffer, true, true);
    const QByteArray bytes = buffer.data();
    // Bytes 12 to 15 hold the record count with the low byte first, here 02 00 00 00 for two
    // records. Other tests here alter byte 12 to promise more records than follow.
    EXPECT_EQ(bytes.left(16).toHex(' '), QByteArray("ff ff ff ff 0c 05 02 00 a8 03 00 00 02 00 00 00"));
    EXPECT_EQ(bytes.at(16), 1);

    Table copy(kIntKeyed);
    // Saving leaves the device at the end of the block, so it must be rewound before loading.
    buffer.seek(0);
    copy.t->loadRecordsFromStream(&buffer, false);
    EXPECT_EQ(copy.ids(), (std::vector<int>{0, 1}));
    EXPECT_EQ(copy.t->recordAt(0)->fieldAsString(copy.fs("Name")), QStringLiteral("甲"));
    // The next ID is right after loading as well, so new records cannot collide with the loaded
    // keys 0 and 1.
    EXPECT_EQ(copy.t->nextID().toInt(), 2);
}

TEST(TableStream, LengthFormWritesItsLength)
{
    Table table(kIntKeyed);
    table.add();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("xy"); // the block starts where the device stands
    table.t->saveRecordsToStream(&buffer, false, false);
    const QByteArray bytes = buffer.data();
    int32_t length = 0;
    // The length sits at offset 2, behind "xy", and is copied out because that address need not be
    // aligned for an int32_t. It counts only what follows it: the total less 2 bytes of prefix and
    // 4 bytes of length.
    memcpy(&length, bytes.constData() + 2, 4);
    EXPECT_EQ(length, bytes.size() - 6);
    EXPECT_EQ(buffer.pos(), bytes.size());

    Table copy(kIntKeyed);
    // Loading also starts where the device stands, so the prefix has to be skipped first.
    buffer.seek(2);
    copy.t->loadRecordsFromStream(&buffer, false);
    EXPECT_EQ(copy.t->recordCount(), 1);
}

TEST(TableStream, DamagedBlocksLeaveAnEmptyTable)
{
    Table table(kIntKeyed);
    table.add();
    table.add();
    QBuffer lengthForm, headerForm;
    lengthForm.open(QIODevice::ReadWrite);
    headerForm.open(QIODevice::ReadWrite);
    table.t->saveRecordsToStream(&lengthForm, true, false);
    table.t->saveRecordsToStream(&headerForm, true, true);

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QByteArray tooLong = lengthForm.data();
    tooLong[0] = char(tooLong.at(0) + 10); // the length runs past the end
    QByteArray moreRecords = headerForm.data();
    moreRecords[12] = 9; // the header promises nine records
    // The truncated case keeps 7 bytes, fewer than the header needs. The negative length is -2,
    // because four ff bytes would open the header form instead.
    const Case cases[] = {
        {"length past the end", tooLong},
        {"count the stream cannot deliver", moreRecords},
        {"truncated header", headerForm.data().left(7)},
        {"negative length", QByteArray::fromHex("feffffff01")},
    };
    for (const Case &c : cases) {
        Table target(kIntKeyed);
        // The target starts with a record, so a count of 0 afterwards shows that the failed load
        // emptied the table rather than never having filled it.
        target.add();
        QByteArray bytes = c.bytes;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        Failure f = failureOf([&] { target.t->loadRecordsFromStream(&in, false); });
        EXPECT_EQ(f.code, -1) << c.what;
        EXPECT_EQ(f.message, QStringLiteral("表[Bill]流读取错误")) << c.what;
        EXPECT_EQ(target.t->recordCount(), 0) << c.what;
    }
    Table designed(kIntKeyed, CKTBTable::mdDesign);
    // The buffer still stands at its end after the save, yet the answer is the level's code 44 and
    // not the stream error -1.
    EXPECT_EQ(codeOf([&] { designed.t->loadRecordsFromStream(&headerForm, false); }), 44);
}

// A block read as it inflates holds what the whole read holds, or, when that read fails or the
// block needs more than a forward read (values longer than the reader's window), it declines
// and leaves the table as it found it.
TEST(TableStream, InflatingLoadAgreesWithTheWholeRead)
{
    const std::vector<FieldDef> defs = {{"ID", fkPrimaryKey, dtLongInt},
                                        {"Name", fkNormalData, dtString},
                                        {"Memo", fkNormalData, dtText},
                                        {"Data", fkNormalData, dtBlob},
                                        {"Amount", fkNormalData, dtDouble}};
    // Renders all values as text so that two tables can be compared at once. Nulls get a marker of
    // their own to keep them apart from empty strings, and the next ID is included because a load
    // must agree on that too.
    auto dump = [](Table &table) {
        QStringList rows;
        CKTBFieldSchemas *fields = table.t->schema()->fieldSchemaList();
        for (int r = 0; r < table.t->recordCount(); ++r) {
            QStringList values;
            for (int f = 0; f < fields->count(); ++f) {
                const QVariant v = table.t->recordAt(r)->fieldAsVariant(fields->fieldAt(f));
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            rows << values.join('|');
        }
        return rows.join('\n') + QStringLiteral(" next ") + table.t->nextID().toString();
    };
    auto compress = [](const QByteArray &plain) {
        QByteArray copy = plain;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        std::unique_ptr<QIODevice> out(compressStream(&in));
        out->seek(0);
        return out->readAll();
    };
    // A table that never loaded anything gives the text that a declined load must still match.
    Table fresh(defs);
    const QString untouched = dump(fresh);
    for (const char *variant : {"plain", "long text", "long blob"}) {
        Table source(defs);
        for (int i = 0; i < 3000; ++i) {
            CKTBRecord *r = source.add();
            r->storeString(source.fs("Name"), QStringLiteral("Item %1").arg(i));
            // Rows divisible by 7 get no memo, so the block mixes nulls with values.
            if (i % 7)
                r->storeText(source.fs("Memo"), QString::fromUtf8("备注 %1").arg(i));
            r->storeFloat(source.fs("Amount"), i * 0.5, false);
            // Blob lengths vary from 0 to 49 bytes: row 11 gets 11 bytes, while row 550 stores an
            // empty blob.
            if (i % 11 == 0)
                r->storeBlob(source.fs("Data"), QByteArray(i % 50, char(i)));
        }
        // The character at index 5 tells the variants apart: 't' in "long text", 'b' in "long
        // blob", and the closing zero of "plain", which matches neither condition.
        if (variant[5] == 't')
            source.t->recordAt(1500)->storeText(source.fs("Memo"), QString(40000, QChar(0x4E2D)));
        if (variant[5] == 'b')
            source.t->recordAt(2000)->storeBlob(source.fs("Data"), QByteArray(70000, 'x'));
        for (bool unicode : {true, false}) {
            QBuffer image;
            image.open(QIODevice::ReadWrite);
            source.t->saveRecordsToStream(&image, true, unicode);
            const QByteArray plain = image.data();
            // These blocks are damaged before compression, so they inflate without error and only
            // the record data is wrong. The flipped and cut blocks further down damage the
            // compressed bytes themselves.
            std::vector<std::pair<std::string, QByteArray>> blocks = {
                {"whole", compress(plain)},
                {"cut short", compress(plain.left(plain.size() - 3))},
                {"cut in the header", compress(plain.left(9))},
                {"one more byte", compress(plain + "x")},
            };
            QByteArray counted = plain;
            // The low byte of the count is at 12 in the header form, and the low byte of the
            // length is at 0 in the other. With 3000 records the header then promises 3001.
            counted[unicode ? 12 : 0] = char(counted.at(unicode ? 12 : 0) + 1); // one record or byte more
            blocks.push_back({"count past the data", compress(counted)});
            QByteArray flipped = compress(plain);
            // XOR with a nonzero value changes the byte whatever it was.
            flipped[flipped.size() / 2] = char(flipped.at(flipped.size() / 2) ^ 0x21);
            blocks.push_back({"flipped compressed byte", flipped});
            const QByteArray whole = compress(plain);
            blocks.push_back({"compressed data cut", whole.left(whole.size() - 2)});
            for (const auto &block : blocks) {
                const std::string what = std::string(variant) + (unicode ? ", header form, " : ", length form, ") + block.first;
                Table expected(defs);
                bool wholeOk = true;
                try {
                    QByteArray z = block.second;
                    QBuffer zin(&z);
                    zin.open(QIODevice::ReadOnly);
                    std::unique_ptr<QIODevice> expanded(uncompressStream(&zin));
                    expected.t->loadRecordsFromStream(expanded.get(), false);
                } catch (...) {
                    // The kind of failure does not matter here. If the whole read throws in any
                    // way, the inflating read must not report success.
                    wholeOk = false;
                }
                Table target(defs);
                QByteArray z = block.second;
                QBuffer zin(&z);
                zin.open(QIODevice::ReadOnly);
                KInflateReader reader(&zin, z.size(), 1 << 30);
                const bool ok = target.t->loadRecordsInflating(reader);
                // The check runs one way: success requires the whole read to have succeeded with
                // equal content, while declining is allowed even for a good block, provided the
                // table is unchanged.
                if (ok) {
                    EXPECT_TRUE(wholeOk) << what;
                    EXPECT_EQ(dump(target), dump(expected)) << what;
                } else {
                    EXPECT_EQ(dump(target), untouched) << what;
                }
                // Without this check a reader that declined everything would pass.
                if (variant[0] == 'p' && block.first == "whole")
                    EXPECT_TRUE(ok) << what;
            }
        }
    }
}

// Texts are read straight into their record's block where they fit, one byte a character when
// they can be, and as strings of their own where they do not; each must read back as written,
// whichever reader and stream form, also where the room runs out half way through a record.
TEST(TableStream, TextsOfEveryFormReadBackAsWritten)
{
    const std::vector<FieldDef> defs = {{"ID", fkPrimaryKey, dtLongInt},
                                        {"Name", fkNormalData, dtString, 40},
                                        {"Memo", fkNormalData, dtText},
                                        {"Note", fkNormalData, dtText}};
    // The characters é and ÿ lie below U+0100 and fit one byte, while 中 and € do not. The note "备注
    // ÿ" mixes both kinds, so one wide character decides for the whole text.
    const struct {
        const char *what;
        QString name, memo, note;
    } rows[] = {
        {"empty", QString(), QString(), QString()},
        {"ASCII", QStringLiteral("a"), QStringLiteral("memo"), QStringLiteral("x y")},
        {"one byte a character", QString::fromUtf8("café"), QString::fromUtf8("ÿ end"), QString::fromUtf8("é")},
        {"two bytes a character", QString::fromUtf8("中文"), QString::fromUtf8("€ 5"), QString::fromUtf8("备注 ÿ")},
        {"the room runs out", QStringLiteral("n"), QString(250, QLatin1Char('m')), QStringLiteral("no room")},
        {"wide text runs out", QStringLiteral("n"), QString(120, QLatin1Char('m')), QString(70, QChar(0x4E2D))},
        {"too long for the room", QString(), QString(300, QLatin1Char('z')), QStringLiteral("fits")},
    };
    auto compress = [](const QByteArray &plain) {
        QByteArray copy = plain;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        std::unique_ptr<QIODevice> out(compressStream(&in));
        out->seek(0);
        return out->readAll();
    };
    Table source(defs);
    for (const auto &row : rows) {
        CKTBRecord *r = source.add();
        // A null name or memo is not stored at all, which leaves the field null. The note is
        // stored in every row, even when its string is null.
        if (!row.name.isNull())
            r->storeString(source.fs("Name"), row.name);
        if (!row.memo.isNull())
            r->storeText(source.fs("Memo"), row.memo);
        r->storeText(source.fs("Note"), row.note);
    }
    for (bool unicode : {true, false}) {
        QBuffer image;
        image.open(QIODevice::ReadWrite);
        source.t->saveRecordsToStream(&image, true, unicode);
        const QByteArray plain = image.data();
        for (bool inflating : {true, false}) {
            Table target(defs);
            if (inflating) {
                QByteArray z = compress(plain);
                QBuffer zin(&z);
                zin.open(QIODevice::ReadOnly);
                KInflateReader reader(&zin, z.size(), 1 << 30);
                // Declining is not acceptable here, unlike in the agreement test: each of these
                // texts has to come through the inflating reader.
                ASSERT_TRUE(target.t->loadRecordsInflating(reader));
            } else {
                QByteArray copy = plain;
                QBuffer in(&copy);
                in.open(QIODevice::ReadOnly);
                target.t->loadRecordsFromStream(&in, false);
            }
            // A wrong count must stop the test, since the loop uses the same index for rows,
            // source and target.
            ASSERT_EQ(target.t->recordCount(), int(sizeof rows / sizeof rows[0]));
            for (int i = 0; i < target.t->recordCount(); ++i) {
                CKTBRecord *r = target.t->recordAt(i);
                CKTBRecord *written = source.t->recordAt(i);
                for (const char *field : {"Name", "Memo", "Note"}) {
                    // The code page form carries what it can encode.
                    QString expected = written->fieldAsString(source.fs(field));
                    // The expected text takes the same trip through the code page, so a character
                    // it cannot carry changes on both sides of the comparison.
                    if (!unicode)
                        expected = kgbk::decode(kgbk::encode(expected));
                    EXPECT_EQ(r->fieldAsString(target.fs(field)), expected)
                        << rows[i].what << ", " << field << (unicode ? ", header form" : ", length form")
                        << (inflating ? ", inflating" : ", whole");
                    // Null must survive as null, which comparing the texts alone would not show.
                    EXPECT_EQ(r->isFieldNull(target.fs(field)), written->isFieldNull(source.fs(field))) << rows[i].what;
                }
            }
        }
    }
}

TEST(TableDesign, RecordsSurviveADesignPeriod)
{
    Table table(kIntKeyed);
    table.add()->storeString(table.fs("Name"), QStringLiteral("one"));
    table.add()->storeString(table.fs("Name"), QStringLiteral("two"));
    table.t->setMode(CKTBTable::mdDesign);
    // In design the table shows no records, but their content is kept aside and comes back when
    // the level returns to loading.
    EXPECT_EQ(table.t->recordCount(), 0);
    table.t->setMode(CKTBTable::mdLoading);
    ASSERT_EQ(table.ids(), (std::vector<int>{0, 1}));
    EXPECT_EQ(table.t->recordAt(1)->fieldAsString(table.fs("Name")), QStringLiteral("two"));
}

TEST(TableDesign, ChangedSchemaConvertsByName)
{
    Table table(kIntKeyed);
    table.add()->storeString(table.fs("Name"), QStringLiteral("one"));
    table.t->setMode(CKTBTable::mdDesign);
    // Changing the length from 20 to 30 means the kept records no longer fit the new layout and
    // have to be converted. Extra had no value before, so it comes back null.
    table.fs("Name")->setStrLength(30); // a different layout
    table.addFields({{"Extra", fkNormalData, dtLongInt}});
    table.t->setMode(CKTBTable::mdLoading);
    ASSERT_EQ(table.t->recordCount(), 1);
    CKTBRecord *r = table.t->recordAt(0);
    EXPECT_EQ(r->id(), 0);
    EXPECT_EQ(r->fieldAsString(table.fs("Name")), QStringLiteral("one"));
    EXPECT_TRUE(r->isFieldNull(table.fs("Extra")));
}

TEST(TableDesign, RenamedFieldsKeepTheirValues)
{
    struct Case {
        const char *newName;
        int length;
    };
    // The first case changes only the letter case, the second the whole name, and the third the
    // name and the length together, so neither the old name nor an unchanged layout is enough to
    // find the value in all of them.
    const Case cases[] = {{"NAME", 20}, {"Title", 20}, {"Title", 25}};
    for (const Case &c : cases) {
        Table table(kIntKeyed);
        table.add()->storeString(table.fs("Name"), QStringLiteral("one"));
        table.t->setMode(CKTBTable::mdDesign);
        // The field is fetched before it is renamed; afterwards it is looked up by its new name.
        CKTBFieldSchema *fs = table.fs("Name");
        fs->setFieldName(QString::fromLatin1(c.newName));
        fs->setStrLength(static_cast<int16_t>(c.length));
        table.t->setMode(CKTBTable::mdLoading);
        ASSERT_EQ(table.t->recordCount(), 1) << c.newName;
        EXPECT_EQ(table.t->recordAt(0)->fieldAsString(table.fs(c.newName)), QStringLiteral("one")) << c.newName;
    }
}

// The table starts in design with nothing kept aside, so entering loading must give an empty table
// whose first key is still 0.
TEST(TableDesign, NeverLoadedTableHasNoImage)
{
    Table table(kIntKeyed, CKTBTable::mdDesign);
    table.t->setMode(CKTBTable::mdLoading);
    EXPECT_EQ(table.t->recordCount(), 0);
    EXPECT_EQ(table.add()->id(), 0);
}

TEST(TableNames, MatchesName)
{
    Table table(kIntKeyed);
    EXPECT_TRUE(table.t->matchesName(QString()));
    // A table outside a database answers only for an empty name.
    EXPECT_FALSE(table.t->matchesName(QStringLiteral("Bill")));
    EXPECT_EQ(table.t->fullName(), QStringLiteral("Bill"));
    EXPECT_EQ(table.t->version(), QStringLiteral("2.5.12"));
}

TEST(TableCompanions, PositionFilter)
{
    struct Case {
        int kind, limit;
        int64_t recNo;
        bool skipped;
    };
    // Kind 0 skips records below the limit: with limit 2, record 1 is skipped and record 2 is not.
    // Kind 1 keeps only those below it, so limit 0 skips both 0 and 9, while limit 3 keeps 2. Kind
    // 2 skips nothing in its one row.
    const Case cases[] = {
        {0, 0, 0, false}, {0, 0, 5, false}, {0, 2, 1, true}, {0, 2, 2, false},
        {1, 0, 0, true},  {1, 0, 9, true},  {1, 3, 2, false}, {2, 0, 0, false},
    };
    for (const Case &c : cases) {
        // The filter takes the limit first and the kind second, the reverse of the order in Case.
        KTBPositionFilter filter{c.limit, c.kind};
        EXPECT_EQ(CKTBTableBeforeMatchRecordDelegate::skips(&filter, c.recNo), c.skipped)
            << c.kind << " " << c.limit << " " << c.recNo;
    }
    // Without a filter no record is skipped.
    EXPECT_FALSE(CKTBTableBeforeMatchRecordDelegate::skips(nullptr, 0));
}

} // namespace ktbtable_test
