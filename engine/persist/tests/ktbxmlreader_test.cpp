/*
 * Checks the XML reader by loading documents into fresh models and looking at what arrives. Some
 * documents come from the writer, and the loaded records are compared with the source's as record
 * streams; others are put together as text by doc and tableT and then altered to reach one case.
 * load lets a refusal out as an exception, loadError turns it into its message, and outcome turns
 * a whole load into one text that can be compared. The positions in expected messages depend on
 * the exact text that doc writes.
 */
#include "ktbxmlreader.h"
#include "ktbexprfieldschema.h"
#include "ktbfileforms.h"
#include "ktbmodelstreams2.h"
#include "ktbforeignkeyschema.h"
#include "ktbxmlfixture.h"
#include "ktbxmlwriter.h"
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbxmlreader_test {

using xmlfix::Model;

namespace {
// A mode of -1 asks for none in particular: the document's a:Mode then decides, or the model's
// present mode if the document has no such item. The text is copied because QBuffer wants a
// pointer to an array that is not const.
void load(CKTBModel *model, const QByteArray &text, int mode = -1)
{
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CKTBModelSAXReader::readModel(&buffer, model, mode, false);
}

QString loadError(CKTBModel *model, const QByteArray &text)
{
    // Just KVNException counts as a refusal; an exception of another type leaves this function and
    // fails the test. The text "no error" stands for a load that went through, so tests compare
    // with it in both directions.
    try {
        load(model, text);
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// A refusal without the place the streaming reader says at its end (" (line L, column C)").
QString reasonOf(const QString &message)
{
    // The last " (line " is the one to cut at, because a message may name another place earlier,
    // as the refusal of a record in a design-period model does with the place of the mode. A
    // message that has no such ending comes back unchanged.
    const int at = message.lastIndexOf(QLatin1String(" (line "));
    return at < 0 || !message.endsWith(QLatin1Char(')')) ? message : message.left(at);
}

// A document of the given version around one database body.
QByteArray doc(const char *version, const QByteArray &inner, const QByteArray &modelItems = QByteArray())
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<KTBModel KTBModelNode=\"True\" DataFormatVersion=\"")
           + version + "\" xmlns:a=\"attribute\" xmlns:c=\"collection\" xmlns:o=\"object\">" + modelItems
           + "<c:Databases><o:Database><a:Name>D</a:Name>" + inner + "</o:Database></c:Databases></KTBModel>";
}

// Table T (key ID, a long integer Qty, a string Name) with the given data element content.
QByteArray tableT(const QByteArray &data, const char *extraFields = "")
{
    // ID, Qty and Name get the indexes 0, 1 and 2, so whatever extraFields adds begins at index 3.
    // Name carries no a:DataType and gets its string type from the reader's default.
    return QByteArray("<c:Tables><o:Table TableKind=\"0\"><o:TableSchema><a:Name>T</a:Name><c:FieldSchemas>"
                      "<o:FieldSchema FieldKind=\"0\"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>"
                      "<o:FieldSchema FieldKind=\"2\"><a:FieldName>Qty</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>"
                      "<o:FieldSchema FieldKind=\"2\"><a:FieldName>Name</a:FieldName></o:FieldSchema>")
           + extraFields + "</c:FieldSchemas></o:TableSchema><o:TableData>" + data
           + "</o:TableData></o:Table></c:Tables>";
}

CKTBTable *tableOf(CKTBModel *model, int db = 0, int table = 0)
{
    return model->databaseAt(db)->tableList()->tableAt(table);
}
} // namespace

TEST(XmlReader, EncipheredSaveReloadsEveryRecordStream)
{
    QTemporaryDir dir;
    Model m;
    // This table gets three records with just their keys, 100 to 102, so its remaining fields are
    // null throughout. Having two tables also shows whether the records of one end where those of
    // the next begin.
    CKTBTable *second = m.addBill(QStringLiteral("Bill2"));
    m.model->setMode(mLoading);
    m.fillBill(25);
    for (int i = 0; i < 3; ++i) {
        CKTBRecord *r = Model::append(second);
        r->storeInteger(second->schema()->fieldSchemaAt(0), 100 + i);
    }
    m.model->setMode(mOperating);
    // Unicode strings in chunks, and 8-bit strings in whole-table blocks, also when chunks are
    // asked for (chunks carry no header that could tell their strings' form).
    const struct {
        bool unicode;
        bool chunked;
    } forms[] = {{true, true}, {false, false}, {false, true}};
    for (const auto &form : forms) {
        const bool unicode = form.unicode;
        const QString path = dir.filePath(QStringLiteral("m.ktb"));
        CKTBModelXMLWriter(unicode, form.chunked).saveToFile(path, m.model, true, true);
        // The unpacked device belongs to the caller, and the unique_ptr below takes it over as
        // soon as the assertion has passed. It has to outlive readModel, which reads from it.
        QIODevice *plain = nullptr;
        ASSERT_TRUE(unpackEncipheredFile(path, plain));
        std::unique_ptr<QIODevice> owned(plain);
        // The target starts in design mode with one empty database called Business. Operating
        // mode, the two tables and a database count that is still 1 therefore show that the load
        // replaced the content and did not add to it.
        Model target(false);
        CKTBModelSAXReader::readModel(plain, target.model, -1, false);
        EXPECT_EQ(target.model->mode(), mOperating);
        EXPECT_EQ(target.model->name(), QStringLiteral("Cost"));
        ASSERT_EQ(target.model->databaseCount(), 1);
        CKTBTables *tables = target.model->databaseAt(0)->tableList();
        ASSERT_EQ(tables->count(), 2);
        EXPECT_EQ(tables->tableAt(0)->recordCount(), 25);
        EXPECT_EQ(xmlfix::recordStream(tables->tableAt(0)), xmlfix::recordStream(m.bill)) << unicode;
        EXPECT_EQ(xmlfix::recordStream(tables->tableAt(1)), xmlfix::recordStream(second)) << unicode;
    }
}

// The compressed form's record blocks count their integer keys as the binary load does: the
// loaded records, the next key and the key a record appended afterwards takes are the binary
// load's, whatever order or gaps the stored keys have.
TEST(XmlReader, CompressedBlocksKeepTheKeysTheBinaryLoadKeeps)
{
    // The sets are ascending keys, keys out of order with gaps, no records at all, and zero
    // followed by a negative key. For 7, 3, 40 the number of records, the last key and the place
    // of the largest key tell different ways of counting apart.
    const std::vector<std::vector<int>> keySets = {{1, 2, 3, 4, 5}, {7, 3, 40}, {}, {0, -5}};
    for (const std::vector<int> &keys : keySets) {
        Model m;
        m.model->setMode(mLoading);
        for (int key : keys)
            Model::append(m.bill)->storeInteger(m.bill->schema()->fieldSchemaAt(0), key);
        m.model->setMode(mOperating);
        // Both buffers are written first and read afterwards, hence ReadWrite, and the seek to 0
        // further down makes the loads begin at the first byte.
        QByteArray xml, binary;
        QBuffer xmlOut(&xml), binaryOut(&binary);
        xmlOut.open(QIODevice::ReadWrite);
        binaryOut.open(QIODevice::ReadWrite);
        CKTBModelXMLWriter(true, true).saveToDevice(&xmlOut, m.model, true, false);
        CKTBModelStreamBuilder2().saveToDevice(&binaryOut, m.model, true, true);
        Model fromXml(false), fromBinary(false);
        xmlOut.seek(0);
        binaryOut.seek(0);
        CKTBModelSAXReader::readModel(&xmlOut, fromXml.model, -1, false);
        CKTBModelStreamBuilder2().loadFromDevice(&binaryOut, fromBinary.model, false, -1, false);
        CKTBTable *x = tableOf(fromXml.model), *b = tableOf(fromBinary.model);
        ASSERT_EQ(x->recordCount(), int(keys.size()));
        // The two loads are measured against each other and not against fixed numbers, so what the
        // next key should be for a given set is left to the binary load.
        EXPECT_EQ(xmlfix::recordStream(x), xmlfix::recordStream(b)) << keys.size();
        EXPECT_EQ(x->nextID(), b->nextID()) << keys.size();
        // Appending comes after the stream and next-key comparisons because it changes both
        // tables. The new record is given no key here, so the idValue compared below is the one
        // its table assigned.
        for (CKTBTable *t : {x, b})
            Model::append(t);
        EXPECT_EQ(x->recordAt(x->recordCount() - 1)->idValue(), b->recordAt(b->recordCount() - 1)->idValue()) << keys.size();
    }
}

TEST(XmlReader, PlainSaveReloadsValuesAndSchema)
{
    Model m;
    m.bill->schema()->setRemark(QStringLiteral("first\rsecond"));
    m.model->setMode(mLoading);
    m.fillBill(4);
    // With just its key stored, this row carries nulls in the other nine fields through the save
    // and the load. Its key 99 also leaves a gap after the keys 1 to 4 that fillBill gave.
    CKTBRecord *nulls = Model::append(m.bill);
    nulls->storeInteger(m.bill->schema()->fieldSchemaAt(0), 99);
    m.model->setMode(mOperating);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::ReadWrite);
    CKTBModelXMLWriter(false, false).saveToDevice(&out, m.model, false, false);

    Model target(false);
    out.seek(0);
    CKTBModelSAXReader::readModel(&out, target.model, -1, false);
    CKTBTable *t = tableOf(target.model);
    ASSERT_EQ(t->recordCount(), 5);
    CKTBTableSchema *ts = t->schema();
    EXPECT_EQ(ts->fieldSchemaAt(1)->strLength(), 40);
    EXPECT_EQ(ts->fieldSchemaAt(4)->precision(), 2);
    EXPECT_EQ(dynamic_cast<IKTBEnumFieldSchema *>(ts->fieldSchemaAt(7))->enumNames(), QStringLiteral("A\rB\rC"));
    // Going value by value names the row and field that differ, which the comparison of whole
    // streams below cannot do. The expected side reads the source through the source's own field
    // schemas, since a field schema belongs to one table.
    for (int row = 0; row < 5; ++row)
        for (int f = 0; f < ts->fieldCount(); ++f)
            EXPECT_EQ(t->recordAt(row)->fieldAsVariant(ts->fieldSchemaAt(f)),
                      m.bill->recordAt(row)->fieldAsVariant(m.bill->schema()->fieldSchemaAt(f)))
                << row << " " << f;
    EXPECT_EQ(xmlfix::recordStream(t), xmlfix::recordStream(m.bill));
}

TEST(XmlReader, VersionGates)
{
    // No version anywhere counts as 0 and is refused.
    Model a(false);
    // Said at the root, on the document's second line.
    const QString refused = loadError(a.model, doc("", tableT("")));
    EXPECT_EQ(reasonOf(refused), QStringLiteral("Current data version is [], read type is not supported"));
    EXPECT_TRUE(refused.contains(QLatin1String("(line 2, column "))) << refused.toStdString();
    // a:Version stands in for an empty attribute of the root.
    Model b(false);
    load(b.model, doc("", tableT(""), "<a:Version>2.4.0</a:Version>"));
    EXPECT_EQ(tableOf(b.model)->name(), QStringLiteral("T"));
    // Below 1.9.17 the tables are "c:DataSets". The other name, which no reader of that version
    // reads, is refused where it stands, never read as a database without tables: one changed
    // digit of the version would drop them all.
    QByteArray old = tableT("");
    // This changes the opening and the closing tag together, since replace works on each
    // occurrence; changing one alone would give a tag mismatch in place of the version check that
    // is wanted.
    old.replace("c:Tables", "c:DataSets");
    Model c(false);
    load(c.model, doc("1.9.5", old));
    ASSERT_EQ(c.model->databaseAt(0)->tableList()->count(), 1);
    Model d(false);
    EXPECT_EQ(reasonOf(loadError(d.model, doc("1.9.5", tableT("")))).toStdString(),
              "Invalid XML model document: element \"c:Tables\" in a document of a version that names its tables \"c:DataSets\"");
    Model e(false);
    // 1.9.17 is itself the first version with the newer name. The pair also shows that version
    // parts compare as numbers: 5 is below 17, whereas as text "1.9.5" would sort after "1.9.17"
    // and be expected to use c:Tables.
    load(e.model, doc("1.9.17", tableT("")));
    EXPECT_EQ(e.model->databaseAt(0)->tableList()->count(), 1);
    Model g(false);
    EXPECT_EQ(reasonOf(loadError(g.model, doc("1.9.17", old))).toStdString(),
              "Invalid XML model document: element \"c:DataSets\" in a document of a version that names its tables \"c:Tables\"");
    // Below 1.1.7 the model is named "Model".
    Model f(false);
    // The document does name its model, Mine, yet the loaded model is called Model, so the item
    // has no effect at this version. The database body is empty because tables play no part in the
    // check.
    load(f.model, doc("1.0.9", "", "<a:Name>Mine</a:Name>"));
    EXPECT_EQ(f.model->name(), QStringLiteral("Model"));
}

TEST(XmlReader, ModesAroundTheDataPass)
{
    const QByteArray rows = "<c:Records Format=\"1\"><o:Record>1,5,'a'</o:Record></c:Records>";
    // before is the model's mode ahead of the load, requested the mode passed to the reader, and
    // mode the one expected afterwards. A records value of 0 also makes the loop leave the rows
    // out of the document, and -1 skips the count check.
    struct Case {
        const char *modeItem;
        int before;
        int requested;
        int mode;
        int records;
    } cases[] = {
        {"<a:Mode>0</a:Mode>", mOperating, -1, mDesign, 0},
        {"<a:Mode>0</a:Mode>", mOperating, mLoading, mLoading, 0},
        {"", mDesign, -1, mDesign, -1},
        {"", mOperating, -1, mOperating, 1},
        {"<a:Mode>2</a:Mode>", mDesign, -1, mOperating, 1},
        {"<a:Mode>2</a:Mode>", mDesign, mLoading, mLoading, 1},
    };
    // The cases give an order of precedence. A requested mode is the one the model ends in;
    // without it the document's mode wins, so 0 turns an operating model to design and 2 turns a
    // design model to operating and loads its row; with neither, the model keeps the mode it had.
    for (const Case &k : cases) {
        Model m(false);
        m.model->setMode(k.before);
        // A document of the design period holds no records.
        load(m.model, doc("2.4.0", tableT(k.records == 0 ? QByteArray() : rows), k.modeItem), k.requested);
        EXPECT_EQ(m.model->mode(), k.mode) << k.modeItem << k.before;
        if (k.records >= 0)
            EXPECT_EQ(tableOf(m.model)->recordCount(), k.records) << k.modeItem;
    }
    // One that does, or a mode that is none of the three (which the readers would read as 0, the
    // design period), is refused where it stands: the records would be dropped.
    const struct {
        const char *modeItem;
        const char *refusal;
    } refused[] = {
        {"<a:Mode>0</a:Mode>", "Invalid XML model document: a record in a model whose mode (line 2, column 122) is 0, the design "
                               "period, which holds no records (line 2, column "},
        {"<a:Mode></a:Mode>", "Invalid model mode [] in the XML model document (line 2, column 122)"},
        {"<a:Mode>x</a:Mode>", "Invalid model mode [x] in the XML model document (line 2, column 122)"},
        {"<a:Mode>3</a:Mode>", "Invalid model mode [3] in the XML model document (line 2, column 122)"},
        {"<a:Mode>2</a:Mode><a:Mode>0</a:Mode>", "Invalid XML model document: element \"a:Mode\" is given twice (line 2, column "},
    };
    // Column 122 is the end of the first mode item's opening tag: with a version of five
    // characters, such as 2.4.0, the root tag takes 114 columns and the opening tag of a:Mode
    // eight more. A longer version would move it.
    for (const auto &r : refused) {
        Model m(false);
        const QString error = loadError(m.model, doc("2.4.0", tableT(rows), r.modeItem));
        // Comparing the start alone leaves open the column that ends some of these messages, which
        // depends on the length of the text ahead of the refused element.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(r.refusal))) << r.modeItem << ": " << error.toStdString();
    }
}

TEST(XmlReader, ValueLines)
{
    // The tests that use expression or nested-table fields make this call before they build or
    // load them.
    installExprFieldSchemaKinds();
    const char *extra = "<o:FieldSchema FieldKind=\"4\"><a:FieldName>X</a:FieldName><a:DataType>9</a:DataType></o:FieldSchema>"
                        "<o:FieldSchema FieldKind=\"6\"><a:FieldName>N</a:FieldName><a:DataType>2</a:DataType>"
                        "<a:NullExpr>1</a:NullExpr></o:FieldSchema>";
    Model m(false);
    // The doubled quote stands for one and the comma inside the quotes does not split, so Name
    // becomes O'Brien, x. X is cut into the value 2023-03-15 12:00:00 and the quoted expression
    // a:b. For N, 1:7 gives the value 7 with the data marked null. In the second line nothing
    // stands between the commas of Qty, which makes it null.
    load(m.model, doc("2.5.12", tableT("<c:Records Format=\"1\"><o:Record>1,5,'O''Brien, x',"
                                       "2023-03-15 12:00:00:'a:b',1:7</o:Record>"
                                       "<o:Record>2,,'',:'',</o:Record></c:Records>",
                                       extra),
                         "<a:Mode>1</a:Mode>"));
    CKTBTable *t = tableOf(m.model);
    ASSERT_EQ(t->recordCount(), 2);
    CKTBRecord *r = t->recordAt(0);
    CKTBTableSchema *ts = t->schema();
    EXPECT_EQ(r->fieldAsString(ts->fieldSchemaAt(2)), QStringLiteral("O'Brien, x"));
    // The expression keeps the colon inside its quotes; the value its own colons.
    EXPECT_EQ(r->expressionText(ts->fieldSchemaAt(3)), QStringLiteral("a:b"));
    EXPECT_EQ(r->fieldAsString(ts->fieldSchemaAt(3)), QStringLiteral("2023-03-15 12:00:00"));
    EXPECT_EQ(r->fieldAsInteger(ts->fieldSchemaAt(4)), 7);
    EXPECT_TRUE(r->dataIsNull(ts->fieldSchemaAt(4)));
    CKTBRecord *empty = t->recordAt(1);
    EXPECT_TRUE(empty->isFieldNull(ts->fieldSchemaAt(1)));
    // N was left empty at the end of the second line. Several outcomes are accepted; the one ruled
    // out is data marked as null while the field itself does not count as null.
    EXPECT_FALSE(empty->dataIsNull(ts->fieldSchemaAt(4)) && !empty->isFieldNull(ts->fieldSchemaAt(4)));

    // Each said with the record's line, the document's second.
    Model few(false);
    // The line holds two values, 1 and 5, for the three fields of T. The message names the table
    // and no field, since a wrong count cannot be laid to one of them.
    const QString fewFields = loadError(few.model, doc("2.5.12", tableT("<c:Records Format=\"1\"><o:Record>1,5</o:Record></c:Records>")));
    EXPECT_EQ(reasonOf(fewFields), QStringLiteral("Table [T] 's record data and the number of fields does not match"));
    EXPECT_TRUE(fewFields.contains(QLatin1String("(line 2, column "))) << fewFields.toStdString();
    Model bad(false);
    // X is given as a bare 3, without the colon and quoted expression that follow its value in the
    // good lines above. The number of values is right, five for five fields, so the refusal comes
    // from the content of X.
    const QString badText = loadError(bad.model, doc("2.5.12", tableT("<c:Records Format=\"1\"><o:Record>1,5,'a',3,</o:Record></c:Records>",
                                                                     extra)));
    EXPECT_EQ(reasonOf(badText), QStringLiteral("Table T 's Expr Field X has invalid storage content"));
    EXPECT_TRUE(badText.contains(QLatin1String("(line 2, column "))) << badText.toStdString();
}

TEST(XmlReader, FieldElementRecords)
{
    // Format 0: one element per field; a missing one leaves the field null.
    Model m(false);
    // c:Records has no Format attribute here, which counts as format 0. The first record leaves
    // out Qty, in the middle of the fields, so Name must be matched by its element name and not by
    // its position.
    load(m.model, doc("2.5.12", tableT("<c:Records><o:Record><ID>1</ID><Name>x</Name></o:Record>"
                                       "<o:Record><ID>2</ID><Qty>4</Qty><Name>y</Name></o:Record></c:Records>"),
                         "<a:Mode>2</a:Mode>"));
    CKTBTable *t = tableOf(m.model);
    ASSERT_EQ(t->recordCount(), 2);
    EXPECT_TRUE(t->recordAt(0)->isFieldNull(t->schema()->fieldSchemaAt(1)));
    EXPECT_EQ(t->recordAt(0)->fieldAsString(t->schema()->fieldSchemaAt(2)), QStringLiteral("x"));
    EXPECT_EQ(t->recordAt(1)->fieldAsInteger(t->schema()->fieldSchemaAt(1)), 4);

    // A property table's record element writes its single record. A second one, which would take
    // its place, is refused where it stands.
    QByteArray props = tableT("<c:Records a:Level=\"0\"><o:Record><Qty>2</Qty></o:Record></c:Records>");
    // Table T becomes a property table by a change of its kind to 1 and the removal of the ID
    // field. Qty moves from index 1 to index 0 with that, which is the index used below.
    props.replace("TableKind=\"0\"", "TableKind=\"1\"");
    props.replace("<o:FieldSchema FieldKind=\"0\"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>", "");
    Model p(false);
    load(p.model, doc("2.5.12", props, "<a:Mode>2</a:Mode>"));
    CKTBTable *pt = tableOf(p.model);
    ASSERT_EQ(pt->recordCount(), 1);
    EXPECT_EQ(pt->recordAt(0)->fieldAsInteger(pt->schema()->fieldSchemaAt(0)), 2);
    // The pattern occurs once, as there is one record so far, and the second record with Qty 3
    // lands behind it in the same collection. The document is otherwise the one that has just
    // loaded.
    props.replace("</o:Record></c:Records>", "</o:Record><o:Record><Qty>3</Qty></o:Record></c:Records>");
    Model two(false);
    EXPECT_EQ(reasonOf(loadError(two.model, doc("2.5.12", props, "<a:Mode>2</a:Mode>"))).toStdString(),
              "Invalid XML model document: a second record of a property table, which holds one");
}

TEST(XmlReader, DataEntriesFoundInTableOrder)
{
    // Two tables whose data stand in a later section; a data entry naming another table is passed by.
    const QByteArray schema =
        "<c:FieldSchemas><o:FieldSchema FieldKind=\"0\"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType>"
        "</o:FieldSchema></c:FieldSchemas>";
    const QByteArray inner = "<c:Tables><o:Table><o:TableSchema><a:Name>A</a:Name>" + schema
                             + "</o:TableSchema></o:Table><o:Table><o:TableSchema><a:Name>B</a:Name>" + schema
                             + "</o:TableSchema></o:Table></c:Tables>";
    const QByteArray later = "<Data><o:TableSchema><a:Name>A</a:Name></o:TableSchema><o:TableData><c:Records Format=\"1\">"
                             "<o:Record>1</o:Record><o:Record>2</o:Record></c:Records></o:TableData>"
                             "<o:TableSchema><a:Name>B</a:Name></o:TableSchema><o:TableData><c:Records Format=\"1\">"
                             "<o:Record>3</o:Record></c:Records></o:TableData></Data>";
    QByteArray text = doc("2.5.12", inner, "<a:Mode>2</a:Mode>");
    // The data section becomes a sibling of c:Databases, after it, so the reader has to go on past
    // the databases to find any records. In that section an o:TableSchema holding just a name
    // tells which table the next o:TableData belongs to.
    text.replace("</c:Databases>", "</c:Databases>" + later);
    Model m(false);
    load(m.model, text);
    // The two tables have different numbers of records, 2 and 1, so data given to the wrong table
    // would show in the counts.
    EXPECT_EQ(tableOf(m.model, 0, 0)->recordCount(), 2);
    EXPECT_EQ(tableOf(m.model, 0, 1)->recordCount(), 1);

}

TEST(XmlReader, OlderFieldKindsAndSchemaItems)
{
    installExprFieldSchemaKinds();
    // The number stored for a field kind means different things by version: 4 is fkCalc in 1.0.9
    // but fkExpr in 1.8.16, and 2, an ordinary data field in the current documents above, is a
    // foreign key in 1.5.11. stored is what the document says and kind what the loaded schema must
    // report.
    struct Case {
        const char *version;
        int stored;
        int kind;
    } cases[] = {
        {"1.0.9", 4, fkCalc}, {"1.0.9", 5, fkCalc}, {"1.0.9", 3, fkNormalData},
        {"1.5.11", 7, fkNullExprData}, {"1.5.11", 2, fkForeignKey}, {"1.8.16", 4, fkExpr},
    };
    for (const Case &k : cases) {
        // The field under test follows the three of tableT, hence index 3 below. The table
        // collection is renamed to c:DataSets for the load because the versions listed are all
        // below 1.9.17.
        const QByteArray field = "<o:FieldSchema FieldKind=\"" + QByteArray::number(k.stored)
                                 + "\"><a:FieldName>F</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>";
        Model m(false);
        try {
            // Mode 0: the structure alone, the schemas stay uncompiled.
            load(m.model, doc(k.version, tableT("", field.constData()).replace("c:Tables", "c:DataSets"),
                              "<a:Mode>0</a:Mode>"));
        } catch (const std::exception &e) {
            // The failure is recorded and the loop goes on, so one refused version does not hide
            // the results of the others. The continue is needed because the checks below use a
            // table that a failed load has not delivered.
            ADD_FAILURE() << k.version << " " << k.stored << " " << e.what();
            continue;
        }
        CKTBFieldSchema *fs = tableOf(m.model)->schema()->fieldSchemaAt(3);
        EXPECT_EQ(fs->fieldKind(), k.kind) << k.version << " " << k.stored;
        // A foreign key read from the older form gets its further properties without any item for
        // them in the document: the master table is T, the very table the field stands in, and the
        // key is aggregate and not required.
        if (k.stored == 2 && k.kind == fkForeignKey) {
            auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs);
            EXPECT_EQ(fk->masterTableName(), QStringLiteral("T"));
            EXPECT_TRUE(fk->aggregate());
            EXPECT_FALSE(fs->required());
        }
    }
    // Names in any letter case; defaults of string and decimal fields by version; the older
    // friend-table name after the newer one is passed by and later items are still read.
    const char *items =
        "<o:FieldSchema FieldKind=\"3\"><A:FIELDNAME>D</A:FIELDNAME><a:DataType>8</a:DataType></o:FieldSchema>";
    QByteArray text = doc("1.2.7", tableT("", items).replace("c:Tables", "c:DataSets"), "<a:Mode>0</a:Mode>");
    text.replace("<a:Name>T</a:Name>", "<a:Name>T</a:Name><a:KeyValueMacroFriendTableNames>K</a:KeyValueMacroFriendTableNames>"
                                       "<a:RecordMacroFriendTableNames>R</a:RecordMacroFriendTableNames>"
                                       "<a:RowRefEnable>True</a:RowRefEnable>");
    Model m(false);
    // The load is expected to succeed, but going through loadError puts the reader's message into
    // the test output if it does not.
    const QString error = loadError(m.model, text);
    ASSERT_EQ(error, QStringLiteral("no error"));
    CKTBTableSchema *ts = tableOf(m.model)->schema();
    EXPECT_EQ(ts->keyValueMacroFriendTableNames(), QStringLiteral("K"));
    EXPECT_TRUE(ts->rowRefEnable());
    // The document has no item for commandEnable, ignoreZero or trimSpace, so the three values
    // expected here arise without one. Index 3 is the decimal field D and index 2 the string field
    // Name.
    EXPECT_TRUE(ts->commandEnable());
    EXPECT_EQ(ts->fieldSchemaAt(3)->fieldName(), QStringLiteral("D"));
    EXPECT_TRUE(ts->fieldSchemaAt(3)->ignoreZero());
    EXPECT_TRUE(ts->fieldSchemaAt(2)->trimSpace());
}

TEST(XmlReader, FailedLoadLeavesTheModelAsItWas)
{
    Model m;
    m.model->setMode(mLoading);
    // The model needs content of its own for this test: three records in Bill, the name Cost and
    // operating mode are what a half-finished load would disturb.
    m.fillBill(3);
    m.model->setMode(mOperating);
    // The stream has to be taken before the load, as it is the record of the old state that the
    // last check compares with.
    const QByteArray before = xmlfix::recordStream(m.bill);
    // The structure is read, then the records fail.
    const QString error = loadError(m.model, doc("2.5.12", tableT("<c:Records Format=\"1\"><o:Record>1</o:Record></c:Records>"),
                                                 "<a:Mode>2</a:Mode>"));
    EXPECT_EQ(reasonOf(error), QStringLiteral("Table [T] 's record data and the number of fields does not match"));
    EXPECT_TRUE(error.contains(QLatin1String("(line 2, column "))) << error.toStdString();
    EXPECT_EQ(m.model->mode(), mOperating);
    EXPECT_EQ(m.model->name(), QStringLiteral("Cost"));
    ASSERT_EQ(m.model->databaseCount(), 1);
    // The table is looked up through the model again, so the checks cover what the model holds now
    // and do not depend on m.bill still being that object.
    CKTBTable *t = tableOf(m.model);
    EXPECT_EQ(t->name(), QStringLiteral("Bill"));
    EXPECT_EQ(xmlfix::recordStream(t), before);
}

TEST(XmlReader, BadInputRaises)
{
    // The first text is cut after 200 bytes, which is one byte into the opening tag of c:Tables.
    // The second says its data are compressed but holds text that is not base64. The third breaks
    // off inside a table, the fourth has the table kind 9, and the last two are malformed and
    // empty.
    const QByteArray cases[] = {
        doc("2.5.12", tableT("")).left(200),
        doc("2.5.12", tableT("<o:Records>not base64 at all</o:Records>")).replace("<o:TableData>", "<o:TableData><a:CompressData>True</a:CompressData>"),
        "<KTBModel DataFormatVersion=\"2.5.12\"><a:Mode>x</a:Mode><c:Databases><o:Database><c:Tables><o:Table TableKind=\"3\">",
        doc("2.5.12", tableT("")).replace("TableKind=\"0\"", "TableKind=\"9\""),
        "<<<",
        "",
    };
    // What is checked is that a refusal comes as a KVNException; the wording is left open, since
    // these inputs fail in different ways.
    for (const QByteArray &text : cases) {
        Model m(false);
        EXPECT_NE(loadError(m.model, text), QStringLiteral("no error")) << text.constData();
    }
    // Nested schemas deeper than the limit are refused with a clear error.
    installExprFieldSchemaKinds();
    QByteArray deep = "<o:TableSchema><a:Name>N</a:Name>";
    QByteArray tail = "</o:TableSchema>";
    // Each turn opens three elements, the field collection, the field and its nested schema, and
    // puts their closing tags in front of tail, because what opens last must close first. The
    // document stays well formed that way, and the depth of MaxSchemaDepth + 1 nested schemas is
    // its one defect.
    for (int i = 0; i < CKTBModelSAXReader::MaxSchemaDepth + 1; ++i) {
        deep += "<c:FieldSchemas><o:FieldSchema FieldKind=\"7\"><a:FieldName>F</a:FieldName><a:DataType>12</a:DataType>"
                "<o:TableSchema><a:Name>N</a:Name>";
        tail.prepend("</o:TableSchema></o:FieldSchema></c:FieldSchemas>");
    }
    Model m(false);
    const QString message = loadError(m.model, doc("2.5.12", "<c:Tables><o:Table>" + deep + tail + "</o:Table></c:Tables>"));
    EXPECT_TRUE(message.contains(QStringLiteral("nested more than"))) << qPrintable(message);
}

// The whole document is read: what a parser of the whole document refuses is refused, also when
// the databases hold nothing the reader looks for.
TEST(XmlReader, DocumentsThatAreNotWholeAreRefused)
{
    const QByteArray head = "<KTBModel DataFormatVersion=\"2.5.12\"><c:Databases>";
    // The quotes around x are written as entities, so the record line reads 1,2,'x' once the
    // parser has resolved them.
    const QByteArray whole =
        doc("2.5.12", tableT("<c:Records Format=\"1\"><o:Record>1,2,&apos;x&apos;</o:Record></c:Records>"), "<a:Mode>2</a:Mode>");
    // reason is looked for anywhere in the message, after a start common to all the cases. The
    // deep cases expect the limit of 256 levels to be reported, in the databases and also inside
    // an element that no reader uses, so passing an element by does not exempt it from the count.
    const struct {
        const char *name;
        QByteArray text;
        const char *reason;
    } cases[] = {
        {"never closed", head, "Premature end of document"},
        {"closed too early", head + "<o:Database><a:Name>D</a:Name></c:Databases></KTBModel>", "Opening and ending tag mismatch"},
        {"nested a million deep", head + QByteArray("<x>").repeated(1000000) + QByteArray("</x>").repeated(1000000) +
                                      "</c:Databases></KTBModel>",
         "nested more than 256 levels"},
        {"deep inside what the readers pass by",
         doc("2.5.12", "", "<Extra>" + QByteArray("<b>").repeated(2000) + QByteArray("</b>").repeated(2000) + "</Extra>"),
         "nested more than 256 levels"},
        {"records never closed", whole.left(whole.indexOf("</o:Record>")), "Premature end of document"},
        {"garbage after the model", whole + "garbage", "Extra content at end of document"},
        {"a second model", whole + "<KTBModel/>", "Extra content at end of document"},
    };
    for (const auto &c : cases) {
        Model m(false);
        const QString error = loadError(m.model, c.text);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid XML model document: "))) << c.name << ": " << qPrintable(error);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << qPrintable(error);
        // The document's database is called D and the fixture's Business, so the name shows which
        // of the two the model holds after the refusal. The count is asserted first because
        // databaseAt(0) needs a database to return.
        ASSERT_EQ(m.model->databaseCount(), 1) << c.name;
        EXPECT_EQ(m.model->databaseAt(0)->name(), QStringLiteral("Business")) << "the model is put back: " << c.name;
    }
    // Blanks, comments and instructions may follow the model; elements of other names among the
    // databases are passed by as the document reader passes them.
    QByteArray tolerated = whole + "\r\n<!-- saved -->\r\n<?note done?>\r\n";
    // The added element holds an o:Database of its own, named Not. A count of 1 and the name D
    // show that databases are taken as direct children of the collection and not from inside other
    // elements.
    tolerated.replace("<c:Databases>", "<c:Databases><Other><o:Database><a:Name>Not</a:Name></o:Database></Other>");
    Model m(false);
    load(m.model, tolerated);
    ASSERT_EQ(m.model->databaseCount(), 1);
    EXPECT_EQ(m.model->databaseAt(0)->name(), QStringLiteral("D"));
    EXPECT_EQ(tableOf(m.model)->recordCount(), 1);
}

namespace {
// Table Order (ID, Items nested: ID, Qty) with two orders of one and two items.
struct NestedModel : Model {
    CKTBTable *order = nullptr;
    CKTBFieldSchema *items = nullptr;
    NestedModel() : Model(false)
    {
        installExprFieldSchemaKinds();
        order = addTable(QStringLiteral("Order"));
        field(order, "ID", fkPrimaryKey, dtLongInt);
        items = field(order, "Items", fkNestedTable, dtTable);
        // The nested schema belongs to the Items field and not to a table, and the field helper
        // takes a table, so the two nested fields are inserted by hand here.
        CKTBTableSchema *nested = items->nestedTableSchema();
        CKTBFieldSchema *id = nested->fieldSchemaList()->insertField(-1, fkPrimaryKey);
        id->setFieldName(QStringLiteral("ID"));
        id->setDataType(dtLongInt);
        CKTBFieldSchema *qty = nested->fieldSchemaList()->insertField(-1, fkNormalData);
        qty->setFieldName(QStringLiteral("Qty"));
        qty->setDataType(dtLongInt);
        // The structure is complete before the mode changes; records are then appended in loading
        // mode, and operating mode is set once all of them are in.
        model->setMode(mLoading);
        for (int i = 0; i < 2; ++i) {
            CKTBRecord *r = append(order);
            r->storeInteger(order->schema()->fieldSchemaAt(0), i + 1);
            CKTBTable *t = r->nestedTable(items);
            // Order i + 1 gets i + 1 items with the key 10 * i + j and the quantity j + 5. The
            // first order thus holds the pair 0, 5 and the second the pairs 10, 5 and 11, 6, which
            // the round-trip test looks for in the saved text.
            for (int j = 0; j <= i; ++j) {
                CKTBRecord *n = append(t);
                n->storeInteger(t->schema()->fieldSchemaAt(0), 10 * i + j);
                n->storeInteger(t->schema()->fieldSchemaAt(1), j + 5);
            }
        }
        model->setMode(mOperating);
    }
};

QByteArray saved(CKTBModel *model, bool compress, bool unicode, bool chunked, bool nestedRecords = false)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::ReadWrite);
    // A new writer is made for each call, so the nested-records setting of one save does not carry
    // over to the next.
    CKTBModelXMLWriter writer(unicode, chunked);
    writer.setNestedRecords(nestedRecords);
    writer.saveToDevice(&out, model, compress, false);
    return bytes;
}
} // namespace

TEST(XmlReader, NestedTablesRoundTrip)
{
    NestedModel m;
    // One stream of the source serves both turns of the loop: the compressed and the plain
    // document must each give back these same bytes, nested records included.
    const QByteArray source = xmlfix::recordStream(m.order);
    for (bool compress : {false, true}) {
        Model target(false);
        load(target.model, saved(m.model, compress, true, true));
        CKTBTable *t = tableOf(target.model);
        ASSERT_EQ(t->recordCount(), 2) << compress;
        EXPECT_EQ(t->recordAt(1)->nestedTable(t->schema()->fieldSchemaAt(1))->recordCount(), 2);
        EXPECT_EQ(xmlfix::recordStream(t), source) << compress;
    }
    // Nested-records mode spells the nested records out and writes "[]" in the record line.
    const QString text = QString::fromUtf8(saved(m.model, false, false, false, true));
    EXPECT_TRUE(text.contains(QStringLiteral("<o:Record>2,[]</o:Record>\r\n"
                                             "                            <o:nestTableRecords>\r\n"
                                             "                                <o:nestRecords>\r\n"
                                             "                                    <o:nestRecord>10,5</o:nestRecord>\r\n"
                                             "                                    <o:nestRecord>11,6</o:nestRecord>\r\n")))
        << qPrintable(text);
    // The next save without the mode writes blocks again.
    EXPECT_FALSE(QString::fromUtf8(saved(m.model, false, false, false)).contains(QStringLiteral(",[]")));
}

TEST(XmlReader, StructureEdgeCases)
{
    // An unknown model element is passed by, and the model's texts after it still read, as the
    // document reader reads them.
    // A database with an empty table collection is followed by the next one; enum names on
    // several lines are kept with carriage returns.
    const QByteArray text =
        "<KTBModel DataFormatVersion=\"2.5.12\"><a:Name>M</a:Name><Unknown><a:Name>no</a:Name></Unknown>"
        "<a:AliasName>after</a:AliasName><c:Databases>"
        "<o:Database><a:Name>First</a:Name><c:Tables/></o:Database>"
        "<o:Database><a:Name>Second</a:Name><c:Tables><o:Table><o:TableSchema><a:Name>E</a:Name><c:FieldSchemas>"
        "<o:FieldSchema FieldKind=\"0\"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>"
        "<o:FieldSchema FieldKind=\"3\"><a:FieldName>K</a:FieldName><a:EnumNames>A\nB|C</a:EnumNames></o:FieldSchema>"
        "</c:FieldSchemas></o:TableSchema></o:Table></c:Tables></o:Database></c:Databases></KTBModel>";
    Model m(false);
    // The document has no mode item, so the design mode asked for here is the one the load ends
    // in.
    load(m.model, text, mDesign);
    // The unknown element holds an a:Name of its own, with the text no. That the model is still
    // called M shows that names inside a passed-by element are not taken for the model's.
    EXPECT_EQ(m.model->name(), QStringLiteral("M"));
    EXPECT_EQ(m.model->aliasName(), QStringLiteral("after"));
    ASSERT_EQ(m.model->databaseCount(), 2);
    EXPECT_EQ(m.model->databaseAt(0)->name(), QStringLiteral("First"));
    EXPECT_EQ(m.model->databaseAt(0)->tableList()->count(), 0);
    CKTBTable *t = tableOf(m.model, 1, 0);
    // The table element has no TableKind attribute, which makes it a normal table.
    EXPECT_EQ(t->tableKind(), tkNormalTable);
    // The document separates A from B with a line feed and B from C with a vertical bar; both come
    // back as a carriage return.
    EXPECT_EQ(dynamic_cast<IKTBEnumFieldSchema *>(t->schema()->fieldSchemaAt(1))->enumNames(), QStringLiteral("A\rB\rC"));
}

namespace {
// The model's tables and records as one text, or the load's error.
QByteArray outcome(const QByteArray &text, bool twoPass)
{
    Model m(false);
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // A refusal is returned as its full message, place included, so two ways of reading count as
    // equal just when they also name the same line and column. On success the name, the mode and
    // the tables' records go into the text.
    try {
        if (twoPass)
            CKTBModelSAXReader::readModelTwoPass(&buffer, m.model, -1);
        else
            CKTBModelSAXReader::readModel(&buffer, m.model, -1, false);
    } catch (const KVNException &e) {
        return "error: " + e.message().toUtf8();
    }
    QByteArray out = m.model->name().toUtf8() + " mode " + QByteArray::number(m.model->mode());
    for (int d = 0; d < m.model->databaseCount(); ++d)
        for (int t = 0; t < m.model->databaseAt(d)->tableList()->count(); ++t) {
            CKTBTable *table = tableOf(m.model, d, t);
            // The records go in as hex digits, so none of their bytes can be mistaken for the
            // newline put before each table's name. The test below counts those newlines to count
            // tables.
            out += "\n" + table->name().toUtf8() + ": " + xmlfix::recordStream(table).toHex();
        }
    return out;
}
} // namespace

// The structure pass steps over the tables' data; whatever the data holds, a load gives what
// two passes that tokenize everything give: the same model, or the same error.
TEST(XmlReader, SteppingOverDataGivesWhatTwoFullPassesGive)
{
    Model m;
    CKTBTable *second = m.addBill(QStringLiteral("Second"));
    m.model->setMode(mLoading);
    m.fillBill(800); // the document spans many pieces of the reader's feed
    // fillBill writes to the table m.bill points at, so exchanging the two pointers makes the next
    // call fill Second. The tables keep their places in the model, and second points at Bill from
    // here on.
    std::swap(m.bill, second);
    m.fillBill(300);
    m.model->setMode(mOperating);
    QByteArray saved;
    QBuffer out(&saved);
    out.open(QIODevice::WriteOnly);
    CKTBModelXMLWriter(true, true).saveToDevice(&out, m.model, false, false);
    out.close();
    // If the saved text shrank to 196608 bytes or less, the test would stop here and not pass on a
    // document too short to be read in several pieces.
    ASSERT_GT(saved.size(), 3 * 65536);
    // The position is that of the first record's closing tag, which is 11 characters long, so
    // firstRecord + 11 is the point right behind that record, among the records of the first
    // table.
    const int firstRecord = saved.indexOf("</o:Record>");
    ASSERT_GT(firstRecord, 0);
    // insert and replace change the array they are called on, so both lambdas work on a copy and
    // saved remains the common starting point. replaced changes each occurrence, which here means
    // the data of both tables.
    auto insertAt = [&](int at, const QByteArray &what) { return QByteArray(saved).insert(at, what); };
    auto replaced = [&](const char *from, const QByteArray &to) { return QByteArray(saved).replace(from, to); };
    const QByteArray deep = QByteArray("<x>").repeated(1100) + QByteArray("</x>").repeated(1100);
    // Several cases put the characters of the data's closing tag, or a lone closing bracket, where
    // they are not markup: in a comment, a character data section, an instruction, an attribute
    // value or the value of an entity. Stepping over the data by looking for those characters
    // alone would stop too early there.
    const struct {
        const char *name;
        // The case with a non-ASCII name makes positions differ by the unit they are counted in:
        // its three characters take 10 bytes in UTF-8 but 4 units in UTF-16. The byte order mark
        // likewise adds three bytes ahead of the first tag.
        QByteArray text;
    } cases[] = {
        {"as saved", saved},
        {"comment among the records", insertAt(firstRecord + 11, "<!-- </o:TableData> -->")},
        {"section among the records", insertAt(firstRecord + 11, "<![CDATA[</o:TableData>]]>")},
        {"instruction among the records", insertAt(firstRecord + 11, "<?note </o:TableData>?>")},
        {"a table inside the data", insertAt(firstRecord + 11, "<o:Table TableKind=\"0\"/>")},
        {"a database inside the data", insertAt(firstRecord + 11, "<o:Database><a:Name>X</a:Name></o:Database>")},
        {"empty elements inside the data", insertAt(firstRecord + 11, "<x/><y a='>'/>")},
        {"data names in another case", replaced("o:TableData", "o:tabledata")},
        {"blank in the end tag", replaced("</o:TableData>", "</o:TableData >")},
        {"attribute on the data", replaced("<o:TableData>", "<o:TableData a=\"1>2\">")},
        {"empty data", replaced("<o:TableData>", "<o:TableData/><o:TableData>")},
        {"non-ASCII before the data", replaced("<a:Name>Cost</a:Name>", QString::fromUtf8("<a:Name>成本𝄞</a:Name>").toUtf8())},
        {"byte order mark", "\xEF\xBB\xBF" + saved},
        {"declared entity", replaced("<KTBModel ", "<!DOCTYPE KTBModel [<!ENTITY e \"</o:TableData>\">]><KTBModel ")},
        {"mismatched tags in the data", replaced("</o:Record>", "</o:Recor>")},
        {"data end tag misspelt", replaced("</o:TableData>", "</o:TableDatum>")},
        {"too deep inside the data", insertAt(firstRecord + 11, deep)},
        {"undeclared entity in the data", insertAt(firstRecord + 11, "<o:Record>&bogus;</o:Record>")},
        {"data never closed", saved.left(saved.lastIndexOf("</o:TableData>"))},
        {"garbage after the model", saved + "garbage"},
        {"garbage far behind a model read whole",
         replaced("o:TableData", "o:tabledata") + QByteArray(70000, ' ') + "garbage"},
        {"blanks and a comment far behind the model", saved + QByteArray(70000, ' ') + "<!-- x -->\r\n"},
        {"bad record line", replaced("<o:Record>1,", "<o:Record>1,2,")},
        {"bad record line and a tag mismatch after it", QByteArray(saved).replace("<o:Record>1,", "<o:Record>1,2,").replace("</o:TableData>", "</o:TableDatum>")},
    };
    // The two-pass reading serves as the yardstick. Nothing here says whether a case loads or
    // fails, just that both ways give the same text, so a case may be added without working out
    // its result.
    for (const auto &c : cases) {
        const QByteArray expected = outcome(c.text, true);
        EXPECT_EQ(outcome(c.text, false), expected) << c.name;
    }
    // One newline for each of the two tables shows that the saved document really loads; otherwise
    // the comparisons above could hold with both ways refusing it.
    EXPECT_EQ(outcome(saved, false).count("\n"), 2);
    // The cases are picked by how their names begin, so renaming one can drop it from this check.
    // It covers the two garbage cases and the one with mismatched tags, and makes sure they agree
    // on an error and not on a successful load.
    for (const auto &c : cases)
        if (QByteArray(c.name).startsWith("garbage") || QByteArray(c.name).startsWith("mismatched"))
            EXPECT_TRUE(outcome(c.text, false).startsWith("error: Invalid XML model document: ")) << c.name;
}

} // namespace ktbxmlreader_test
