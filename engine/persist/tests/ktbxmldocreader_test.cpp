/*
 * Checks the reader that loads a model from an XML document as a whole, by writing documents to a
 * temporary file, reading them into fresh models and looking at the structure, the records and the
 * mode that result. For the current format the streaming reader and the model that was saved give
 * the measure. Short documents with an older version number check how former field kinds, names
 * and expressions are converted. Refused input is checked by its message and, in several tests, by
 * what the model still holds afterwards.
 */
#include "ktbxmldocreader.h"
#include "kvnexception.h"
#include "ktbcalcfieldschema.h"
#include "ktbexprfieldschema.h"
#include "ktbextprops.h"
#include "ktbforeignkeyschema.h"
#include "ktbjsonmodel.h"
#include "ktbpersisttestmodel.h"
#include "ktbxmlfixture.h"
#include "ktbxmlreader.h"
#include "ktbxmlwriter.h"
#include "ktestsupport.h"
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbxmldocreader_test {

namespace {

// Names are fixed, so two calls with one name give the same file and the later text replaces the
// earlier.
QString tempPath(const char *name) { return ktest::tempDir() + QLatin1Char('/') + QString::fromUtf8(name); }

// The assertion returns from this helper only; the calling test goes on and then fails when it
// reads. The file is closed when the helper ends, before a reader opens it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The whole model, records included, as the JSON writer lays it out.
QByteArray dump(CKTBModel *model)
{
    // Compared as bytes, so one EXPECT_EQ on two dumps covers structure and records together.
    return QJsonDocument(CKTBModelJSONWriter::modelObject(model, false)).toJson(QJsonDocument::Compact);
}

// A model of the engine, whose expression engine knows the model's data types.
CKTBModel *newModel()
{
    // Created on the first call and then shared by all models made here. It is not released, so it
    // outlives each of them.
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        return e;
    }();
    return dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
}

// Gives the model back at the end of the scope, also when a fatal assertion returns or a loop goes
// on early. It takes over the caller's reference; a copy of it would release the same model twice.
struct Released {
    CKTBModel *model;
    ~Released() { model->Release(); }
};

// Reads a document text through the document reader into a fresh model.
void readDocument(CKTBModel *model, const QByteArray &xml, bool simpleDataIntf = false, int mode = -1)
{
    // Each call overwrites doc.xml, which is harmless because the load is over when this returns.
    // Exceptions of the reader pass through to the test.
    const QString path = tempPath("doc.xml");
    writeFile(path, xml);
    CKTBModelXMLReader(simpleDataIntf).loadModelFromFile(path, model, mode, false);
}

QByteArray document(const char *version, const QByteArray &body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KTBModel DataFormatVersion=\"") + version +
           "\">" + body + "</KTBModel>";
}

// The parameter tells whether the saved file is compressed.
class SameModelAsTheStreamingReader : public ::testing::TestWithParam<bool> {};

} // namespace

// Saves one model and loads the file twice, once with each reader. Comparing the two results alone
// would miss something both lose, so they are also compared with the source.
TEST_P(SameModelAsTheStreamingReader, ForADocumentOfTheCurrentVersion)
{
    const bool compress = GetParam();
    xmlfix::Model source;
    // A second table without records beside the filled one, so that a table with no rows is part
    // of the comparison.
    CKTBTable *info = source.addTable(QStringLiteral("Info"));
    xmlfix::Model::field(info, "ID", fkPrimaryKey, dtLongInt);
    // Records are filled in mLoading and the model is then put into mOperating, the mode the
    // loaded model is expected to have.
    source.model->setMode(mLoading);
    source.fillBill(5);
    source.model->setMode(mOperating);
    // A file name for each layout, so that the two runs of the test do not share a file.
    const QString path = tempPath(compress ? "differential_packed.xml" : "differential_plain.xml");
    CKTBModelXMLWriter().saveToFile(path, source.model, compress, false);

    Released streamed{newModel()};
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CKTBModelSAXReader::readModel(&file, streamed.model, -1, false);
    Released read{newModel()};
    // Kept as a named object, unlike in readDocument, because the version it read is asked for
    // after the load.
    CKTBModelXMLReader reader(false);
    reader.loadModelFromFile(path, read.model, false);
    EXPECT_EQ(reader.versionText(), QStringLiteral("2.5.12"));
    EXPECT_EQ(read.model->mode(), mOperating);
    EXPECT_EQ(dump(read.model), dump(streamed.model));
    EXPECT_EQ(dump(read.model), dump(source.model));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SameModelAsTheStreamingReader, ::testing::Values(false, true));

// Each block reads a small document of one older version and checks the conversion that version
// calls for. Mode 0 keeps the models in the design period, so no records are needed.
TEST(XmlDocReader, OlderDocuments)
{
    // 1.0.2: the model is "Model"; kind 7 becomes 4 and kind 5 becomes 6, then 5; the tables stand
    // in "c:DataSets".
    {
        Released m{newModel()};
        readDocument(m.model, document("1.0.2", R"(<a:Mode>0</a:Mode><a:Name>Cost</a:Name><c:Databases><o:Database><a:Name>D</a:Name>
            <c:DataSets><o:Table><o:TableSchema><a:Name>T</a:Name><c:FieldSchemas>
            <o:FieldSchema><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
            <o:FieldSchema FieldKind="7"><a:FieldName>X</a:FieldName><a:DataType>7</a:DataType><a:NullExpr>1</a:NullExpr></o:FieldSchema>
            <o:FieldSchema FieldKind="5"><a:FieldName>C</a:FieldName><a:DataType>7</a:DataType><a:StaticExpr>ID</a:StaticExpr><a:CalcExpr>2</a:CalcExpr></o:FieldSchema>
            </c:FieldSchemas></o:TableSchema></o:Table></c:DataSets></o:Database></c:Databases>)"));
        // The document says Cost, but for this version the name read is not kept.
        EXPECT_EQ(m.model->name(), QStringLiteral("Model"));
        CKTBTableSchema *ts = m.model->databaseAt(0)->tableList()->tableAt(0)->schema();
        ASSERT_EQ(ts->fieldCount(), 3);
        // Field X was written with kind 7 and arrives as an expression field, field C with kind 5
        // and arrives as a calculated one. C also carries two expressions, and the one from
        // a:StaticExpr, ID, is taken in place of the 2 in a:CalcExpr.
        EXPECT_EQ(ts->fieldSchemaAt(1)->fieldKind(), fkExpr);
        EXPECT_EQ(ts->fieldSchemaAt(2)->fieldKind(), fkCalc);
        EXPECT_EQ(dynamic_cast<IKTBCalcFieldSchema *>(ts->fieldSchemaAt(2))->calcExpr(), QStringLiteral("ID"));
    }
    // 1.7.14: tables in c:DataSets; foreign keys completed from c:MasterDefs; a former kind 2 is a
    // self reference.
    {
        Released m{newModel()};
        // The key HID in Line says nothing about its master; that comes from the c:MasterDefs
        // entry after the fields. The entry spells the table "head", while the expected name is
        // "Head", so the table is found without regard to case and its own spelling is used.
        readDocument(m.model, document("1.7.14", R"(<a:Mode>0</a:Mode><c:Databases><o:Database><a:Name>D</a:Name><c:DataSets>
            <o:Table><o:TableSchema><a:Name>Head</a:Name><c:FieldSchemas>
              <o:FieldSchema><a:FieldName>HID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
              <o:FieldSchema FieldKind="2"><a:FieldName>Up</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
            </c:FieldSchemas></o:TableSchema></o:Table>
            <o:Table><o:TableSchema><a:Name>Line</a:Name><c:FieldSchemas>
              <o:FieldSchema><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
              <o:FieldSchema FieldKind="1"><a:FieldName>HID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
            </c:FieldSchemas><c:MasterDefs><o:MasterDef><a:MasterName>head</a:MasterName><a:Aggregate>True</a:Aggregate></o:MasterDef></c:MasterDefs>
            </o:TableSchema></o:Table></c:DataSets></o:Database></c:Databases>)"));
        CKTBTables *tables = m.model->databaseAt(0)->tableList();
        ASSERT_EQ(tables->count(), 2);
        // Up has no entry in any c:MasterDefs. That it names its own table Head, with aggregation
        // on, comes from its former kind alone.
        auto *self = dynamic_cast<IKTBForeignKeyFieldSchema *>(tables->tableAt(0)->schema()->fieldSchemaAt(1));
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(self->masterTableName(), QStringLiteral("Head"));
        EXPECT_TRUE(self->aggregate());
        auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(tables->tableAt(1)->schema()->fieldSchemaAt(1));
        ASSERT_NE(fk, nullptr);
        EXPECT_EQ(fk->masterTableName(), QStringLiteral("Head"));
        EXPECT_TRUE(fk->aggregate());
    }
    // 2.1.0: lookup null texts; 1.3.8: enumeration names separated by ";".
    struct Case {
        // Up to some version between 2.1.0 and 2.3.8 the text was read as an expression: a quoted
        // literal loses its quotes, and anything else gets an equals sign in front, so Code
        // becomes =Code. In 2.3.8 the text is taken as it stands, quotes included.
        const char *version;
        const char *nullText;
        const char *expected;
    } cases[] = {{"2.1.0", "'none'", "none"}, {"2.1.0", "Code", "=Code"}, {"2.3.8", "'none'", "'none'"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nullText);
        Released m{newModel()};
        readDocument(m.model, document(c.version, QByteArray(R"(<a:Mode>0</a:Mode><c:Databases><o:Database><a:Name>D</a:Name><c:Tables>
            <o:Table><o:TableSchema><a:Name>T</a:Name><c:FieldSchemas>
            <o:FieldSchema><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
            <o:FieldSchema FieldKind="2"><a:FieldName>N</a:FieldName><a:LookupNullStr>)") + c.nullText +
            "</a:LookupNullStr></o:FieldSchema></c:FieldSchemas></o:TableSchema></o:Table></c:Tables></o:Database></c:Databases>"));
        EXPECT_EQ(m.model->databaseAt(0)->tableList()->tableAt(0)->schema()->fieldSchemaAt(1)->lookupNullStr(),
                  QString::fromUtf8(c.expected));
    }
    {
        Released m{newModel()};
        // The names arrive separated by semicolons and must come out separated by carriage
        // returns, the separator the enumeration field uses now.
        readDocument(m.model, document("1.3.8", R"(<a:Mode>0</a:Mode><c:Databases><o:Database><a:Name>D</a:Name><c:DataSets>
            <o:Table><o:TableSchema><a:Name>T</a:Name><c:FieldSchemas>
            <o:FieldSchema><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
            <o:FieldSchema FieldKind="4"><a:FieldName>E</a:FieldName><a:DataType>2</a:DataType><a:EnumNames>A;B;C</a:EnumNames></o:FieldSchema>
            </c:FieldSchemas></o:TableSchema></o:Table></c:DataSets></o:Database></c:Databases>)"));
        // Kind 4 of that numbering is the enumeration.
        auto *e = dynamic_cast<IKTBEnumFieldSchema *>(m.model->databaseAt(0)->tableList()->tableAt(0)->schema()->fieldSchemaAt(1));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->enumNames(), QStringLiteral("A\rB\rC"));
    }
}

// With the simple data flag a field that computes is split into two plain data fields, so that
// value and expression, or value and null mark, can be read without evaluating anything. Three
// fields in the document become five in the model.
TEST(XmlDocReader, SimpleDataTurnsComputedFieldsIntoData)
{
    // The record has one entry for each of the three fields. For Price, 3:'ID*2' is the value 3
    // with its expression; for Flag, 1:4 is the mark 1 followed by the value 4.
    const QByteArray body = R"(<c:Databases><o:Database><a:Name>D</a:Name><c:Tables>
        <o:Table><o:TableSchema><a:Name>T</a:Name><c:FieldSchemas>
        <o:FieldSchema><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
        <o:FieldSchema FieldKind="4"><a:FieldName>Price</a:FieldName><a:DisplayName>P</a:DisplayName><a:DataType>7</a:DataType><a:NullExpr>1</a:NullExpr></o:FieldSchema>
        <o:FieldSchema FieldKind="6"><a:FieldName>Flag</a:FieldName><a:DataType>7</a:DataType><a:NullExpr>1</a:NullExpr></o:FieldSchema>
        </c:FieldSchemas></o:TableSchema>
        <o:TableData><c:Records Format="1"><o:Record>1,3:'ID*2',1:4</o:Record></c:Records></o:TableData></o:Table>
        </c:Tables></o:Database></c:Databases>)";
    Released m{newModel()};
    readDocument(m.model, document("2.3.8", body), true);
    CKTBTable *t = m.model->databaseAt(0)->tableList()->tableAt(0);
    CKTBTableSchema *ts = t->schema();
    QStringList names;
    // Name and kind are joined into one line, so a single comparison checks number, order, names
    // and kinds of the fields. The added field stands before Price but after Flag.
    for (int i = 0; i < ts->fieldCount(); ++i)
        names << ts->fieldSchemaAt(i)->fieldName() + QLatin1Char('/') + QString::number(ts->fieldSchemaAt(i)->fieldKind());
    EXPECT_EQ(names.join(QLatin1Char(' ')), QStringLiteral("ID/0 _Price_Value/2 Price/2 Flag/2 _Flag_DataIsNull/2"));
    // The field that keeps the name Price holds the expression text and keeps the display name;
    // the added value field in front of it remembers the former kind, 4, as an extended property.
    EXPECT_EQ(ts->fieldSchemaAt(2)->displayName(), QStringLiteral("P"));
    EXPECT_EQ(ts->fieldSchemaAt(1)->extPropDefsObject()->find(QStringLiteral("_OriginFieldKind"))->value(), QStringLiteral("4"));
    ASSERT_EQ(t->recordCount(), 1);
    CKTBRecord *r = t->recordAt(0);
    // The two halves of each entry end in separate fields: 3 and ID*2 for Price, 4 and a true null
    // mark for Flag.
    EXPECT_DOUBLE_EQ(r->fieldAsFloat(ts->fieldSchemaAt(1)), 3);
    EXPECT_EQ(r->fieldAsString(ts->fieldSchemaAt(2)), QStringLiteral("ID*2"));
    EXPECT_DOUBLE_EQ(r->fieldAsFloat(ts->fieldSchemaAt(3)), 4);
    EXPECT_TRUE(r->fieldAsBoolean(ts->fieldSchemaAt(4)));

    // A document of 2.1.0 keeps its expression fields (a design-period one, without records).
    Released old{newModel()};
    QByteArray schemas = body;
    // Cuts from the start of the table data up to the closing tag of the table, which stays. The
    // search for </o:Table> cannot stop at </o:TableSchema>, since the bracket has to follow the
    // word directly.
    schemas.remove(schemas.indexOf("<o:TableData>"), schemas.indexOf("</o:Table>") - schemas.indexOf("<o:TableData>"));
    readDocument(old.model, document("2.1.0", "<a:Mode>0</a:Mode>" + schemas), true);
    // Index 1 is still Price itself; had the fields been split, the added value field would stand
    // there with kind 2.
    EXPECT_EQ(old.model->databaseAt(0)->tableList()->tableAt(0)->schema()->fieldSchemaAt(1)->fieldKind(), fkExpr);
}

// Covers the ways a document lays out records, what the mode in the document does, and record data
// that is refused.
TEST(XmlDocReader, RecordLayoutsAndModes)
{
    auto body = [](const char *records) {
        return QByteArray(R"(<a:Mode>2</a:Mode><c:Databases><o:Database><a:Name>D</a:Name><c:Tables>
        <o:Table><o:TableSchema><a:Name>T</a:Name><c:FieldSchemas>
        <o:FieldSchema><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
        <o:FieldSchema FieldKind="2"><a:FieldName>Name</a:FieldName></o:FieldSchema>
        </c:FieldSchemas></o:TableSchema><o:TableData>)") + records + "</o:TableData></o:Table></c:Tables></o:Database></c:Databases>";
    };
    // In the first layout a record holds one element per field, found without regard to case (NAME
    // fills Name), and a field may be absent, as in the second record. In the second layout a
    // record is one line of values in field order, with texts in quotes.
    struct Case {
        const char *records;
        int count;
        const char *firstName;
    } cases[] = {
        {"<c:Records><o:Record><ID>4</ID><NAME>x</NAME></o:Record><o:Record><ID>5</ID></o:Record></c:Records>", 2, "x"},
        {"<c:Records a:Level=\"1\"><o:Record>4,'y'</o:Record></c:Records>", 1, "y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records);
        Released m{newModel()};
        readDocument(m.model, document("2.5.12", body(c.records)));
        EXPECT_EQ(m.model->mode(), mOperating);
        CKTBTable *t = m.model->databaseAt(0)->tableList()->tableAt(0);
        // Fatal, because record 0 is read next.
        ASSERT_EQ(t->recordCount(), c.count);
        if (c.firstName)
            EXPECT_EQ(t->recordAt(0)->fieldAsString(t->schema()->fieldSchemaAt(1)), QString::fromUtf8(c.firstName));
    }
    // "a:Mode" 0: schemas without records, in the design period.
    Released design{newModel()};
    QByteArray text = body("");
    // The shared body is written with mode 2, so the mode is swapped in the finished text.
    text.replace("<a:Mode>2</a:Mode>", "<a:Mode>0</a:Mode>");
    readDocument(design.model, document("2.5.12", text));
    EXPECT_EQ(design.model->mode(), mDesign);
    EXPECT_EQ(design.model->databaseAt(0)->tableList()->count(), 1);

    // Records the readers would pass by or misread lose data: refused, saying where. Line 6
    // holds the table's data; the column is where the reader stood.
    const struct {
        // A refusal is matched by the start of its message, since the column is not fixed here.
        // The first entry gives one value, 4, for a table of two fields.
        const char *records;
        const char *message;
    } refused[] = {
        {"<c:Records Format=\"1\"><o:Record>4</o:Record></c:Records>",
         "Table [T] 's record data and the number of fields does not match"},
        {"<c:Records Format=\"2\"><o:Record>4,'y'</o:Record></c:Records>",
         "Invalid XML model document: records of the format \"2\", which no reader reads (line 6"},
        {"<c:Records><o:Record>eJxjYGQAAlYgDg==</o:Record></c:Records>",
         "Invalid XML model document: a record of field elements holds the text \"eJxjYGQAAlYgDg==\" (line 6"},
        {"<a:CompressData>Urue</a:CompressData><c:Records><o:Record>eJxj</o:Record></c:Records>",
         "Invalid XML model document: a:CompressData holds \"Urue\", which is no truth value (line 6"},
        {"<o:Records>eJxj</o:Records>", "Invalid XML model document: a block of records in table data that is not compressed (line 6"},
        // An empty value line is no record of two fields (one with a key the table would make up).
        {"<c:Records Format=\"1\"><o:Record></o:Record></c:Records>",
         "Table [T] 's record data and the number of fields does not match"},
        // Records of a model of the design period, which holds none: they would be dropped.
        {"<c:Records Format=\"1\"><o:Record>4,'y'</o:Record></c:Records>",
         "Invalid XML model document: a record in a model whose mode (line 2, column "},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.records);
        Released wrong{newModel()};
        QByteArray text = body(c.records);
        if (QByteArray(c.message).contains("whose mode"))
            text.replace("<a:Mode>2</a:Mode>", "<a:Mode>0</a:Mode>");
        try {
            readDocument(wrong.model, document("2.5.12", text));
            // Reached only if the document loaded, which is the failure here; without it a reader
            // that accepts everything would pass the test.
            ADD_FAILURE() << "accepted";
        } catch (const KVNException &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

// Loads each document into a model that already holds the database Business, and checks that the
// refusal leaves it in place.
TEST(XmlDocReader, RefusedDocumentsLeaveTheModelAlone)
{
    // Version 1.0.1 lies just below 1.0.2, which is still read above, and a missing version is
    // reported as an empty one. The column of the bad mode is 45: the root tag has 37 characters
    // and the a:Mode tag 8.
    struct Case {
        QByteArray xml;
        const char *message;
    } cases[] = {
        {document("1.0.1", "<c:Databases/>"), "Current data version is [1.0.1], read type is not supported"},
        {QByteArray("<KTBModel><c:Databases/></KTBModel>"), "Current data version is [], read type is not supported"},
        {document("2.5.12", "<a:Mode>5</a:Mode>"), "Invalid model mode [5] in the XML model document (line 2, column 45)"},
        {QByteArray("not xml"), "Invalid configuration file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        xmlfix::Model m;
        try {
            readDocument(m.model, c.xml);
            ADD_FAILURE() << "accepted";
        } catch (const KVNException &e) {
            // The whole message is compared, positions included, so a change in the text made by
            // document moves the expected column.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // Had the load begun by clearing the model, or added to it, the count would no longer be
        // one.
        ASSERT_EQ(m.model->databaseCount(), 1);
        EXPECT_EQ(m.model->databaseAt(0)->name(), QStringLiteral("Business"));
    }
}

// The other two entries of the reader: one loads a single database by name, the other loads only
// the records into a model that already has the tables.
TEST(XmlDocReader, DatabaseAndDataEntries)
{
    xmlfix::Model source;
    source.model->setMode(mLoading);
    source.fillBill(3);
    source.model->setMode(mOperating);
    const QString path = tempPath("entries.xml");
    CKTBModelXMLWriter().saveToFile(path, source.model, false, false);

    // One database by name, ignoring case, into a database outside any model.
    xmlfix::Model host(false);
    host.model->setMode(mLoading);
    // Made without a name, so the name checked after the load can only come from the file.
    CKTBDatabase *db = host.model->newDatabase(QString(), QString());
    // A reference of the test's own, held over both loads below and given back after them.
    db->AddRef();
    CKTBModelXMLReader(false).loadDatabaseFromFile(path, db, QStringLiteral("BUSINESS"));
    EXPECT_EQ(db->name(), QStringLiteral("Business"));
    ASSERT_EQ(db->tableList()->count(), 1);
    // The search for BUSINESS must bring the records of the table too, the three filled into the
    // source.
    EXPECT_EQ(db->tableList()->tableAt(0)->recordCount(), 3);
    // A name that is not in the file is an error, not an empty result, and the message repeats the
    // name as it was asked for.
    try {
        CKTBModelXMLReader(false).loadDatabaseFromFile(path, db, QStringLiteral("Other"));
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Fail to find database[Other]"));
    }
    db->Release();

    // The records into a model of the same structure.
    xmlfix::Model target;
    target.model->setMode(mOperating);
    CKTBModelXMLReader(false).loadDataFromFile(path, target.model, false);
    EXPECT_EQ(target.model->mode(), mOperating);
    EXPECT_EQ(dump(target.model), dump(source.model));

    // A structure that does not match is reported, and the model keeps its mode.
    xmlfix::Model other(false);
    other.addTable(QStringLiteral("Missing"));
    xmlfix::Model::field(other.db->tableList()->tableAt(0), "ID", fkPrimaryKey, dtLongInt);
    other.model->setMode(mOperating);
    try {
        CKTBModelXMLReader(false).loadDataFromFile(path, other.model, false);
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Table[Missing] does not exist in current database"));
    }
    // Checked after the failure, so a load that changes the mode while it works has to put it back
    // when it throws as well.
    EXPECT_EQ(other.model->mode(), mOperating);
}

// Documents older than 1.7.14 store row references as Field[rows].Aggregate, and those older
// than 1.8.16 name the parent record's fields as ~Field; both readers rewrite them.
TEST(XmlDocReader, OldRowReferencesAndParentFields)
{
    // Version 1.6.2 is older than both limits, so one document goes through both rewrites. Each
    // record has six entries in field order: in the first, ID is 1, Up is empty, Qty is 2, C and N
    // are empty, and E has the value 0 with its expression after the colon.
    const QByteArray text = document("1.6.2", R"(<a:Mode>1</a:Mode><c:Databases><o:Database><a:Name>D</a:Name><c:DataSets>
        <o:Table><o:TableSchema><a:Name>T</a:Name><c:FieldSchemas>
          <o:FieldSchema><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
          <o:FieldSchema FieldKind="2"><a:FieldName>Up</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
          <o:FieldSchema FieldKind="3"><a:FieldName>Qty</a:FieldName><a:DataType>7</a:DataType></o:FieldSchema>
          <o:FieldSchema FieldKind="6"><a:FieldName>C</a:FieldName><a:DataType>7</a:DataType><a:CalcExpr>~Qty * 2</a:CalcExpr></o:FieldSchema>
          <o:FieldSchema FieldKind="7"><a:FieldName>N</a:FieldName><a:DataType>7</a:DataType><a:NullExpr>~Qty+Qty</a:NullExpr></o:FieldSchema>
          <o:FieldSchema FieldKind="5"><a:FieldName>E</a:FieldName><a:DataType>7</a:DataType></o:FieldSchema>
        </c:FieldSchemas></o:TableSchema>
        <o:TableData><c:Records Format="1">
          <o:Record>1,,2,,,0:'Qty[1,3].Sum + 1'</o:Record>
          <o:Record>2,1,3,,,0:'T.Qty[1:4]'</o:Record>
          <o:Record>3,1,4,,,0:'Qty[x].Sum'</o:Record>
          <o:Record>4,1,5,,,0:'Qty * 2'</o:Record>
        </c:Records></o:TableData></o:Table></c:DataSets></o:Database></c:Databases>)");
    // Rewritten texts come back as the expression parser prints them.
    const char *expected[] = {"sum(Qty1,Qty3) + 1", "sum(T.Qty1:Qty4)", "Qty[x].Sum", "Qty * 2"};
    // Both readers must give the same rewritten texts, so the same checks run on the result of
    // either.
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming);
        Released m{newModel()};
        if (streaming) {
            QByteArray bytes = text;
            // The buffer works on bytes through a pointer, so the array is declared first and
            // outlives it.
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            CKTBModelSAXReader::readModel(&device, m.model, -1, false);
        } else {
            readDocument(m.model, text);
        }
        CKTBTable *t = m.model->databaseAt(0)->tableList()->tableAt(0);
        CKTBTableSchema *ts = t->schema();
        ASSERT_EQ(ts->fieldCount(), 6);
        // The parent is reached through the table's key to itself, the field Up, so ~Qty becomes
        // ~Up.Qty. The plain Qty in the next expression belongs to the same record and gets no
        // prefix.
        EXPECT_EQ(dynamic_cast<IKTBCalcFieldSchema *>(ts->fieldSchemaAt(3))->calcExpr(), QStringLiteral("~Up.Qty * 2"));
        EXPECT_EQ(dynamic_cast<IKTBNullExprDataFieldSchema *>(ts->fieldSchemaAt(4))->nullExpr(), QStringLiteral("~Up.Qty + Qty"));
        ASSERT_EQ(t->recordCount(), 4);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(t->recordAt(r)->expressionText(ts->fieldSchemaAt(5)), QString::fromUtf8(expected[r])) << r;
    }
}

// A former kind 2 in a nested table, at any depth, is a key to the nested table's own rows and
// resolves when the model leaves the design period.
TEST(XmlDocReader, OldSelfKeysOfNestedTables)
{
    // Run with and without a name space on the outer table, since the name of the master table
    // could depend on it.
    for (const char *space : {"", "NS"}) {
        // Table T holds S in its field Sub, and S holds S2 in its field Deep. All three have a key
        // named Up of the former kind 2. Mode 2 makes the load leave the design period, which is
        // when the keys have to resolve.
        QByteArray text = document("1.6.2", R"(<a:Mode>2</a:Mode><c:Databases><o:Database><a:Name>D</a:Name><c:DataSets>
        <o:Table><o:TableSchema><a:NameSpace>SPACE</a:NameSpace><a:Name>T</a:Name><c:FieldSchemas>
          <o:FieldSchema><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
          <o:FieldSchema FieldKind="2"><a:FieldName>Up</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
          <o:FieldSchema FieldKind="8"><a:FieldName>Sub</a:FieldName><a:DataType>12</a:DataType><o:TableSchema><a:Name>S</a:Name><c:FieldSchemas>
             <o:FieldSchema><a:FieldName>SID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
             <o:FieldSchema FieldKind="2"><a:FieldName>Up</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
             <o:FieldSchema FieldKind="8"><a:FieldName>Deep</a:FieldName><a:DataType>12</a:DataType><o:TableSchema><a:Name>S2</a:Name><c:FieldSchemas>
               <o:FieldSchema><a:FieldName>DID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
               <o:FieldSchema FieldKind="2"><a:FieldName>Up</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
             </c:FieldSchemas></o:TableSchema></o:FieldSchema>
          </c:FieldSchemas></o:TableSchema></o:FieldSchema>
        </c:FieldSchemas></o:TableSchema>
        </o:Table></c:DataSets></o:Database></c:Databases>)");
        // The comparison is case sensitive, so only the placeholder changes and the a:NameSpace
        // tags around it stay.
        text.replace("SPACE", space);
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(std::string(space) + (streaming ? " streaming" : " document"));
            Released m{newModel()};
            // Caught here so that a failure in one combination is reported and the loop goes on
            // with the others.
            try {
                if (streaming) {
                    QByteArray bytes = text;
                    QBuffer device(&bytes);
                    device.open(QIODevice::ReadOnly);
                    CKTBModelSAXReader::readModel(&device, m.model, -1, false);
                } else {
                    readDocument(m.model, text);
                }
            } catch (const KVNException &e) {
                ADD_FAILURE() << qPrintable(e.message());
                continue;
            }
            EXPECT_EQ(m.model->mode(), mOperating);
            CKTBTableSchema *top = m.model->databaseAt(0)->tableList()->tableAt(0)->schema();
            // The nested table is the third field at both levels, hence index 2 each time.
            CKTBTableSchema *sub = top->fieldSchemaAt(2)->nestedTableSchema();
            CKTBTableSchema *deep = sub->fieldSchemaAt(2)->nestedTableSchema();
            for (CKTBTableSchema *ts : {top, sub, deep}) {
                auto *key = dynamic_cast<CKTBForeignKeyFieldSchema *>(ts->fieldSchemaAt(1));
                ASSERT_NE(key, nullptr);
                // Compares the schema objects themselves and not names. A key in S that led to the
                // outer T, or to any table but its own, fails here.
                EXPECT_EQ(key->masterTableSchemaObject(), ts) << qPrintable(key->masterTableName());
            }
        }
    }
}

} // namespace ktbxmldocreader_test
