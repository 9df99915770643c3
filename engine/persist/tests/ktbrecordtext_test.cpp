/*
 * Tests the text form of a table record in both directions: records are written to comma-separated
 * pieces, one per field, and such texts are read into a loading table. Most tests build a fresh
 * eight-field table, then compare the written text, the values read back or the error raised.
 * Others cover a table of one field, tables nested inside a record, and the block text that
 * carries a whole table's records. A text refused by the reader must raise KVNException and leave
 * the record count as it was.
 */
#include "ktbrecordtext.h"
#include "kvnexception.h"
#include "ktbenumfieldschema.h"
#include "ktbexprfieldschema.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelenums.h"
#include "ktbnestedtableschema.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbxmlwriter.h"
#include "ktbpersisttestmodel.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordtext_test {

namespace {

// These values are field positions, so they must follow the order of the add calls in Table. Count
// comes out as 8, the number of pieces a record text of this table needs.
enum Col { ID, S, B, L, E, X, N, D, Count };

// A loading table of a model with one field of each kind and type the record text spells
// differently.
struct Table {
    ktest::PersistModel m;
    // Borrowed from m: no reference is taken here, so the pointer is good only while this struct
    // lives.
    CKTBTable *table = nullptr;
    Table()
    {
        table = m.addTable("Bill");
        add("ID", fkPrimaryKey, dtLongInt);
        add("S", fkNormalData, dtString);
        add("B", fkNormalData, dtBoolean);
        add("L", fkNormalData, dtBlob);
        dynamic_cast<IKTBEnumFieldSchema *>(add("E", fkEnum, dtLongInt))->setEnumNames(QStringLiteral("Low|Mid|High"));
        add("X", fkExpr, dtDateTime);
        dynamic_cast<IKTBNullExprDataFieldSchema *>(add("N", fkNullExprData, dtDouble))->setNullExpr(QStringLiteral("0"));
        add("D", fkNormalData, dtDateTime);
        m.model->setMode(mLoading);
    }
    CKTBFieldSchema *add(const char *name, int kind, int type) { return ktest::PersistModel::addField(table, name, kind, type); }
    CKTBFieldSchema *fs(int i) { return table->schema()->fieldSchemaAt(i); }
    // Appends a record and drops the creator's reference. The pointer returned is borrowed and
    // stays usable because the table holds the record once it is attached.
    CKTBRecord *newRecord()
    {
        CKTBRecord *r = table->createRecord();
        table->attachRecord(-1, r);
        r->Release();
        return r;
    }
};

// The record text as the DOM writer spells it.
QString ktbRecordText(CKTBRecord *record)
{
    KTBXmlRecordTexts texts;
    texts.domWriter = true;
    return texts.recordText(record);
}

// Latin-1 is enough because the block is base64, which TableBlockRoundTrip checks.
QString ktbTableBlockText(CKTBTable *table) { return QString::fromLatin1(ktbXmlTableRecordBlock(table, true)); }

} // namespace

TEST(RecordText, FieldTextsOfTheWriterThatTheReaderTakes)
{
    Table t;
    CKTBRecord *r = t.newRecord();
    r->storeInteger(t.fs(ID), 7);
    r->storeString(t.fs(S), QStringLiteral("O'Brien"));
    r->storeBoolean(t.fs(B), 1);
    r->storeBlob(t.fs(L), QByteArray("abc"));
    // An enum field is written as its stored number, so the text gets 2 and not the name High.
    r->storeInteger(t.fs(E), 2);
    r->storeVariant(t.fs(X), QVariant(45292.5)); // 2024-01-01 12:00:00
    r->storeExpressionText(t.fs(X), QStringLiteral("a+b"));
    r->storeFloat(t.fs(N), 5, false);
    // The flag does not wipe the value stored before it: the text carries both, as 1:5.
    r->setNullFlag(t.fs(N), true);
    const QString text = ktbRecordText(r);
    // The quote inside the string is doubled, the blob abc becomes base64 YWJj, and the expression
    // follows its value after a colon. D was never stored, so its piece is empty and the text ends
    // in a comma.
    EXPECT_EQ(text, QStringLiteral("7,'O''Brien',1,YWJj,2,2024-01-01 12:00:00:'a+b',1:5,"));

    // Null values: empty texts, but an expression field keeps its own text.
    CKTBRecord *empty = t.newRecord();
    // The section call cuts off the key, which this test does not set, and leaves seven pieces. X
    // still gives :'' and N still gives 1: although neither holds a value.
    EXPECT_EQ(ktbRecordText(empty).section(QLatin1Char(','), 1), QStringLiteral(",,,,:'',1:,"));
}

TEST(RecordText, ReadsBackWhatItWrites)
{
    Table source;
    CKTBRecord *r = source.newRecord();
    r->storeInteger(source.fs(ID), 3);
    // The string holds the comma, quote and brackets that the record text itself uses as marks, so
    // reading it back shows that quoted text is not split at them.
    r->storeString(source.fs(S), QStringLiteral("it's, [quoted] (text)"));
    r->storeBoolean(source.fs(B), 0);
    // Bytes that are not UTF-8 must come back as they were.
    r->storeBlob(source.fs(L), QByteArray("\xff\x00\x80z", 4));
    r->storeInteger(source.fs(E), 1);
    r->storeVariant(source.fs(X), QVariant(45292.5));
    // Here the colon and comma sit inside the expression, where they must not be taken for the
    // mark between value and expression or between fields.
    r->storeExpressionText(source.fs(X), QStringLiteral("If(a>1,'x:y',b)"));
    r->storeFloat(source.fs(N), 9, false);
    // The fraction .25 is 06:00, a whole number of seconds, so a text that spells seconds loses
    // nothing.
    r->storeVariant(source.fs(D), QVariant(45000.25));
    const QString text = ktbRecordText(r);

    Table target;
    KTBRecordTextReader reader(target.table, -1, false);
    reader.readRecordText(text);
    ASSERT_EQ(target.table->recordCount(), 1);
    CKTBRecord *back = target.table->recordAt(0);
    EXPECT_EQ(back->fieldAsInteger(target.fs(ID)), 3);
    EXPECT_EQ(back->fieldAsString(target.fs(S)), QStringLiteral("it's, [quoted] (text)"));
    // A stored false is not a null, so the two are checked apart.
    EXPECT_FALSE(back->isFieldNull(target.fs(B)));
    EXPECT_FALSE(back->fieldAsBoolean(target.fs(B)));
    // The length 4 is needed: without it the constructor would stop at the zero byte and compare
    // one byte only.
    EXPECT_EQ(back->fieldAsByteArray(target.fs(L)), QByteArray("\xff\x00\x80z", 4));
    EXPECT_EQ(back->fieldAsInteger(target.fs(E)), 1);
    EXPECT_DOUBLE_EQ(back->fieldAsFloat(target.fs(X)), 45292.5);
    EXPECT_EQ(back->expressionText(target.fs(X)), QStringLiteral("If(a>1,'x:y',b)"));
    EXPECT_DOUBLE_EQ(back->fieldAsFloat(target.fs(N)), 9);
    EXPECT_FALSE(back->statusByte(target.fs(N)) & KTBSlot::DataNull);
    EXPECT_DOUBLE_EQ(back->fieldAsFloat(target.fs(D)), 45000.25);
    // Writing the record again must give the same text, which also covers details the field checks
    // above pass over.
    EXPECT_EQ(ktbRecordText(back), text);
}

TEST(RecordText, PiecesOfSingleFields)
{
    struct Case {
        const char *piece;
        int column;
        QVariant value; // null QVariant: the field is null
        // A nullptr means the expression is not checked; an empty string means it must be empty.
        const char *expression;
        // Compared for column N only.
        bool mark;
    } cases[] = {
        {"1:5", N, 5, nullptr, true},
        {"5", N, 5, nullptr, false},
        {"1:", N, QVariant(), nullptr, true},
        {":'a+b'", X, QVariant(), "a+b", false},
        {"", X, QVariant(), "", false},
        {"1", B, true, nullptr, false},
        {"0", B, false, nullptr, false},
        {"''", S, QVariant(), nullptr, false},
        {"'x'", S, QStringLiteral("x"), nullptr, false},
        {"", S, QVariant(), nullptr, false},
        {"0", E, 0, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.piece);
        Table t;
        QStringList pieces;
        // Every field but the key starts out empty, so only the piece under test varies. For 1:5
        // in column N the text becomes 1,,,,,,1:5, with eight pieces.
        for (int i = 0; i < Count; ++i)
            pieces << (i == ID ? QStringLiteral("1") : QString());
        pieces[c.column] = QString::fromUtf8(c.piece);
        KTBRecordTextReader reader(t.table, -1, false);
        reader.readRecordText(pieces.join(QLatin1Char(',')));
        CKTBRecord *r = t.table->recordAt(0);
        CKTBFieldSchema *fs = t.fs(c.column);
        // Being null is separate from the DataNull mark: 1:5 sets the mark, yet the field still
        // holds 5. For a string, '' and an empty piece both read as null.
        if (c.value.isNull()) {
            EXPECT_TRUE(r->isFieldNull(fs));
        } else {
            ASSERT_FALSE(r->isFieldNull(fs));
            EXPECT_EQ(r->fieldAsVariant(fs), c.value);
        }
        if (c.expression)
            EXPECT_EQ(r->expressionText(fs), QString::fromUtf8(c.expression));
        if (c.column == N)
            EXPECT_EQ(bool(r->statusByte(fs) & KTBSlot::DataNull), c.mark);
    }
}

TEST(RecordText, RefusedTexts)
{
    struct Case {
        const char *text;
        const char *message;
        // Rows that give no code expect -1; the date rows expect 29.
        int code = -1;
    } cases[] = {
        {"1,'a'", "Table [Bill] 's record data and the number of fields does not match"},
        {"1,,,,,5,,", "Table Bill 's Expr Field X has invalid storage content"},
        {"1,,,,,1:2:3,,", "Table Bill 's Expr Field X has invalid storage content"},
        {"1,,,,Mid,,,", "Invalid integer [Mid]"},
        // A flag's text that is no truth value: never the false it would read as.
        {"1,,yes,,,,,", "Value [yes] of field [B] is no truth value"},
        // An empty text is no record of eight fields (one with a key the table would make up).
        {"", "Table [Bill] 's record data and the number of fields does not match"},
        // A date no calendar has, a time of no day, a word: never the day 0 they would convert to.
        {"1,,,,,,,2024-02-30", "Invalid date format[2024-02-30]", 29},
        {"1,,,,,,,24:30", "Invalid date format[24:30]", 29},
        {"1,,,,,,,yesterday", "Invalid date format[yesterday]", 29},
    };
    // The first text has two pieces for eight fields. A piece for X that is not empty needs
    // exactly one colon outside quotes, so both 5 and 1:2:3 fail, and an enum piece must be a
    // number, so the name Mid fails too.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Table t;
        KTBRecordTextReader reader(t.table, -1, false);
        try {
            reader.readRecordText(QString::fromUtf8(c.text));
            // The checks on the error stand in the catch block and would be skipped silently if
            // the reader took the text.
            ADD_FAILURE() << "accepted";
        } catch (const KVNException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.code(), c.code);
        }
        EXPECT_EQ(t.table->recordCount(), 0) << "a refused text left a record behind";
    }
}

// The writer spells a record of one field whose value is null as the empty text (a property
// table's, which has no key): the reader reads it back as that value.
TEST(RecordText, EmptyTextIsTheNullValueOfARecordOfOneField)
{
    ktest::PersistModel m;
    CKTBTable *table = m.addTable("Notes", tkPropTable);
    CKTBFieldSchema *note = ktest::PersistModel::addField(table, "Note", fkNormalData, dtString);
    m.model->setMode(mLoading);
    // The test needs exactly one record, so one is added only if the table has none after the mode
    // change.
    if (table->recordCount() == 0) {
        CKTBRecord *r = table->createRecord();
        table->attachRecord(-1, r);
        r->Release();
    }
    ASSERT_EQ(table->recordCount(), 1);
    CKTBRecord *record = table->recordAt(0);
    ASSERT_EQ(ktbRecordText(record), QString());
    // Without a value to clear, the null check at the end would pass even if the reader did
    // nothing.
    record->storeString(note, QStringLiteral("x"));
    KTBRecordTextReader reader(table, -1, false);
    reader.readRecordText(QString());
    // The count stays at 1: for this table the reader does not add a second record. The record is
    // then looked up afresh, so the test does not depend on it being the same object.
    ASSERT_EQ(table->recordCount(), 1);
    EXPECT_TRUE(table->recordAt(0)->isFieldNull(note));
}

TEST(RecordText, NestedTableBlocks)
{
    ktest::PersistModel m;
    CKTBTable *table = m.addTable("Bid");
    ktest::PersistModel::addField(table, "ID", fkPrimaryKey, dtLongInt);
    CKTBFieldSchema *items = ktest::PersistModel::addField(table, "Items", fkNestedTable, dtTable);
    CKTBTableSchema *nested = items->nestedTableSchema();
    ASSERT_NE(nested, nullptr);
    CKTBFieldSchema *nestedKey = nested->fieldSchemaList()->insertField(-1, fkPrimaryKey);
    nestedKey->setFieldName(QStringLiteral("ID"));
    nestedKey->setDataType(dtLongInt);
    CKTBFieldSchema *name = nested->fieldSchemaList()->insertField(-1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    m.model->setMode(mLoading);

    KTBRecordTextReader reader(table, -1, false);
    // Empty brackets give a nested table that exists and has no records, not a missing one.
    reader.readRecordText(QStringLiteral("1,[]"));
    CKTBRecord *first = table->recordAt(0);
    ASSERT_NE(first->nestedTable(items), nullptr);
    EXPECT_EQ(first->nestedTable(items)->recordCount(), 0);

    CKTBTable *inner = first->nestedTable(items);
    for (const char *n : {"a", "b"}) {
        CKTBRecord *r = inner->createRecord();
        r->storeString(name, QString::fromLatin1(n));
        inner->attachRecord(-1, r);
        r->Release();
    }
    const QString text = ktbRecordText(first);
    ASSERT_TRUE(text.startsWith(QStringLiteral("1,[")) && text.endsWith(QLatin1Char(']')));
    // The text still carries key 1, and the reader appends a second record instead of replacing
    // the first, so the copy is found at index 1.
    reader.readRecordText(text);
    CKTBTable *copy = table->recordAt(1)->nestedTable(items);
    ASSERT_EQ(copy->recordCount(), 2);
    EXPECT_EQ(copy->recordAt(1)->fieldAsString(name), QStringLiteral("b"));

    // A damaged block raises and leaves the records read before.
    EXPECT_THROW(reader.readRecordText(QStringLiteral("3,[AAAA]")), KVNException);
    // The key piece 3 is good in itself, but no half-read record may stay for it.
    EXPECT_EQ(table->recordCount(), 2);
}

TEST(RecordText, TableBlockRoundTrip)
{
    Table source;
    for (int i = 0; i < 3; ++i) {
        CKTBRecord *r = source.newRecord();
        // These characters lie outside Latin-1, so the block must keep wide text intact.
        r->storeString(source.fs(S), QString::fromUtf8("定额%1").arg(i));
    }
    const QString block = ktbTableBlockText(source.table);
    // Qt's decoder skips characters that are not base64 by default, so only an equal re-encoding
    // proves that the block has no line breaks or other extras.
    EXPECT_EQ(QByteArray::fromBase64(block.toLatin1()).toBase64(), block.toLatin1());
    Table target;
    ktbReadTableBlockText(block, target.table, 0, false);
    ASSERT_EQ(target.table->recordCount(), 3);
    EXPECT_EQ(target.table->recordAt(2)->fieldAsString(target.fs(S)), QString::fromUtf8("定额2"));
    // An empty block text is accepted as holding no records and leaves the three already read in
    // place.
    ktbReadTableBlockText(QString(), target.table, 0, false);
    EXPECT_EQ(target.table->recordCount(), 3);
    try {
        // This text gets through as base64 and fails at the next step, the uncompressing, as the
        // expected message shows.
        ktbReadTableBlockText(QStringLiteral("bm90IHpsaWI="), target.table, 0, false);
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Internal Error: uncompress failed!"));
    }
}

} // namespace ktbrecordtext_test
