// Record data of format "2.1.0" and older: field images read by the stored field kinds.
#include "ktbfieldstreams.h"
#include "kvnexception.h"
#include "ktbexprfieldschema.h"
#include "ktbcalcfieldschema.h"
#include "ktbfileforms.h"
#include "ktbpersisttestmodel.h"
#include "ktbrecord.h"
#include "ktbrecordtext.h"
#include "ktbxmldocreader.h"
#include "ktestfieldimages.h"
#include "ktestsupport.h"
#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbfieldstreams_test {

using ktest::FieldImage;

namespace {
const QByteArray kGbkMortar = QByteArray::fromHex("c9b0bdac"); // "砂浆"

// Bill: ID, Name (string), Memo (text), Qty (double), E (expression), C (calculation of Qty),
// N (null-expression data); in the loading period.
struct Bill : ktest::PersistModel {
    CKTBTable *table;
    Bill()
    {
        table = addTable("Bill");
        addField(table, "ID", fkPrimaryKey, dtLongInt);
        addField(table, "Name", fkNormalData, dtString);
        addField(table, "Memo", fkNormalData, dtText);
        addField(table, "Qty", fkNormalData, dtDouble);
        addField(table, "E", fkExpr, dtDouble);
        dynamic_cast<IKTBCalcFieldSchema *>(addField(table, "C", fkCalc, dtDouble))->setCalcExpr(QStringLiteral("Qty*2"));
        dynamic_cast<IKTBNullExprDataFieldSchema *>(addField(table, "N", fkNullExprData, dtDouble))
            ->setNullExpr(QStringLiteral("Qty+1"));
        model->setMode(mLoading);
    }
    CKTBFieldSchema *fs(int i) { return table->schema()->fieldSchemaAt(i); }
    CKTBRecord *rec(int i) { return table->recordAt(i); }
};

// Two records: every value present, then null, invalid and flagged states.
QByteArray twoRecords()
{
    FieldImage first;
    first.byte(0).int32(1);
    first.byte(0).shortStr(kGbkMortar);
    first.byte(0).longStr("long text");
    first.byte(0).float64(2.5);
    first.byte(0).float64(3).longStr("1+2");
    first.byte(0).float64(5);
    first.byte(0).float64(7);
    FieldImage second;
    second.byte(0).int32(2);
    second.byte(1);          // null: no value follows
    second.byte(2);          // invalid: no value follows
    second.byte(0x20).float64(1.25);
    second.byte(1).longStr(""); // a null expression field still carries its text
    second.byte(1);
    second.byte(0x08 | 0x01); // null-expression mark with a null value: nothing follows
    return first.bytes() + second.bytes();
}

void load(CKTBTable *table, const QByteArray &bytes, int32_t version)
{
    QByteArray data = bytes;
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    CKTBTableStreamBuilder(true).loadRecords(&device, table, version, false);
    EXPECT_EQ(device.pos(), data.size()) << "every byte is taken";
}

void expectTwoRecords(Bill &b)
{
    ASSERT_EQ(b.table->recordCount(), 2);
    CKTBRecord *r = b.rec(0);
    EXPECT_EQ(r->fieldAsInteger(b.fs(0)), 1);
    EXPECT_EQ(r->fieldAsString(b.fs(1)), QString::fromUtf8("砂浆"));
    EXPECT_EQ(r->fieldAsString(b.fs(2)), QStringLiteral("long text"));
    EXPECT_DOUBLE_EQ(r->fieldAsFloat(b.fs(3)), 2.5);
    EXPECT_EQ(r->expressionText(b.fs(4)), QStringLiteral("1+2"));
    EXPECT_DOUBLE_EQ(r->fieldAsFloat(b.fs(4)), 3);
    EXPECT_DOUBLE_EQ(r->fieldAsFloat(b.fs(5)), 5);
    EXPECT_DOUBLE_EQ(r->fieldAsFloat(b.fs(6)), 7);
    r = b.rec(1);
    EXPECT_EQ(r->fieldAsInteger(b.fs(0)), 2);
    EXPECT_TRUE(r->isFieldNull(b.fs(1)));
    EXPECT_TRUE(r->isInvalid(b.fs(2)));
    EXPECT_DOUBLE_EQ(r->fieldAsFloat(b.fs(3)), 1.25);
    EXPECT_TRUE(r->statusByte(b.fs(3)) & KTBSlot::Flag5);
    EXPECT_TRUE(r->isFieldNull(b.fs(4)));
    EXPECT_TRUE(r->isFieldNull(b.fs(6)));
    EXPECT_TRUE(r->statusByte(b.fs(6)) & KTBSlot::DataNull);
}
} // namespace

TEST(FieldImages, SizedRecordDataOfTheMiddleVersions)
{
    const KTBFormatVersions &v = ktbFormatVersions();
    for (int32_t version : {v.v1_11_21, v.v2_0_9, v.v2_1_0}) {
        SCOPED_TRACE(version);
        Bill b;
        load(b.table, ktest::sizedFieldImages(true, twoRecords()), version);
        expectTwoRecords(b);
    }
}

TEST(FieldImages, UnsizedRecordDataOfTheOldestVersions)
{
    const KTBFormatVersions &v = ktbFormatVersions();
    Bill b;
    load(b.table, twoRecords(), v.v1_10_18);
    expectTwoRecords(b);
}

TEST(FieldImages, WithoutCalculatedValues)
{
    // Without D the expression field has its state and text, the calculation nothing, and a
    // null-expression mark means no value.
    FieldImage record;
    record.byte(0).int32(9).byte(0).shortStr("a").byte(1).byte(0).float64(4);
    record.byte(0x20).longStr("Qty*3");
    record.byte(0x08);
    Bill b;
    load(b.table, ktest::sizedFieldImages(false, record.bytes()), ktbFormatVersions().v2_0_9);
    ASSERT_EQ(b.table->recordCount(), 1);
    CKTBRecord *r = b.rec(0);
    EXPECT_EQ(r->fieldAsInteger(b.fs(0)), 9);
    EXPECT_EQ(r->expressionText(b.fs(4)), QStringLiteral("Qty*3"));
    EXPECT_TRUE(r->statusByte(b.fs(4)) & KTBSlot::Flag5);
    EXPECT_TRUE(r->isFieldNull(b.fs(6)));
}

TEST(FieldImages, PropertyTablesFillTheirOneRecord)
{
    ktest::PersistModel m;
    CKTBTable *info = m.addTable("Info", tkPropTable);
    m.addField(info, "Owner", fkNormalData, dtString);
    m.model->setMode(mLoading);
    FieldImage record;
    record.byte(0).shortStr("Lee");
    load(info, record.bytes(), ktbFormatVersions().v1_10_18);
    ASSERT_EQ(info->recordCount(), 1);
    EXPECT_EQ(info->recordAt(0)->fieldAsString(info->schema()->fieldSchemaAt(0)), QStringLiteral("Lee"));
}

TEST(FieldImages, DamagedDataIsRefused)
{
    const KTBFormatVersions &v = ktbFormatVersions();
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"length beyond the data", ktest::sizedFieldImages(true, twoRecords()).left(40)},
        {"record cut short", ktest::sizedFieldImages(true, twoRecords().left(30))},
        {"negative length", FieldImage().int32(-5).byte(1).bytes()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bill b;
        QByteArray data = c.bytes;
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        try {
            CKTBTableStreamBuilder(true).loadRecords(&device, b.table, v.v2_0_9, false);
            ADD_FAILURE() << "accepted";
        } catch (const KVNException &e) {
            EXPECT_EQ(e.code(), -1);
            EXPECT_EQ(e.message(), QString::fromUtf8("表[Bill]流读取错误"));
        }
    }
}

TEST(FieldImages, OldDocumentsCarryThemInTheirRecordBlocks)
{
    const QByteArray block = ktest::recordBlockText(ktest::sizedFieldImages(true, twoRecords())).toLatin1();
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KTBModel DataFormatVersion=\"2.0.9\">"
                                      "<a:Mode>1</a:Mode><c:Databases><o:Database><a:Name>Business</a:Name><c:Tables>"
                                      "<o:Table><o:TableSchema><a:Name>Bill</a:Name><c:FieldSchemas>"
                                      "<o:FieldSchema FieldKind=\"0\"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>"
                                      "<o:FieldSchema FieldKind=\"2\"><a:FieldName>Name</a:FieldName><a:DataType>0</a:DataType></o:FieldSchema>"
                                      "<o:FieldSchema FieldKind=\"2\"><a:FieldName>Memo</a:FieldName><a:DataType>10</a:DataType></o:FieldSchema>"
                                      "<o:FieldSchema FieldKind=\"2\"><a:FieldName>Qty</a:FieldName><a:DataType>7</a:DataType></o:FieldSchema>"
                                      "<o:FieldSchema FieldKind=\"4\"><a:FieldName>E</a:FieldName><a:DataType>7</a:DataType></o:FieldSchema>"
                                      "<o:FieldSchema FieldKind=\"5\"><a:FieldName>C</a:FieldName><a:DataType>7</a:DataType><a:CalcExpr>Qty*2</a:CalcExpr></o:FieldSchema>"
                                      "<o:FieldSchema FieldKind=\"6\"><a:FieldName>N</a:FieldName><a:DataType>7</a:DataType><a:NullExpr>Qty+1</a:NullExpr></o:FieldSchema>"
                                      "</c:FieldSchemas></o:TableSchema><o:TableData><a:CompressData>True</a:CompressData><o:Records>") +
                            block + "</o:Records></o:TableData></o:Table></c:Tables></o:Database></c:Databases></KTBModel>";
    const QString path = ktest::tempDir() + QStringLiteral("/old209.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml);
    }
    ktest::PersistModel m;
    m.model->Release();
    m.model = dynamic_cast<CKTBModel *>(m.engine->createModel(false, nullptr));
    CKTBModelXMLReader(false).loadModelFromFile(path, m.model, mLoading, false);
    ASSERT_EQ(m.model->databaseCount(), 1);
    CKTBTable *table = m.model->databaseAt(0)->tableList()->tableAt(0);
    ASSERT_EQ(table->recordCount(), 2);
    EXPECT_EQ(table->recordAt(0)->fieldAsString(table->schema()->fieldSchemaAt(1)), QString::fromUtf8("砂浆"));
    EXPECT_EQ(table->recordAt(0)->expressionText(table->schema()->fieldSchemaAt(4)), QStringLiteral("1+2"));
}

} // namespace ktbfieldstreams_test
