/*
 * Checks the XML the model writer produces, mostly by exact text, for its two output paths: a
 * streaming one that writes to a device and a DOM one that fills QDomElement nodes. Tests build a
 * model with the shared fixture, add tables and fields, switch the model to loading mode where
 * records are filled in, then save and compare. KTBXmlRecordTexts, which turns a record into its
 * comma-separated text, is also tested directly, with its flags choosing the path. The two paths
 * differ on purpose in line ends, indentation, null strings and omitted attributes, so an
 * expectation for one must not be copied to the other.
 */
#include "ktbxmlwriter.h"
#include "ktbxmlfixture.h"
#include "ktbxmlnames.h"
#include "ktbmacrodefs.h"
#include "ktbruledefs.h"
#include "ktbscripts.h"
#include <QFile>
#include <QTemporaryDir>
#include <QDomDocument>
#include <QRegularExpression>
#include "ktbexprfieldschema.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbxmlwriter_test {

using xmlfix::Model;

namespace {
// Saves the model into memory. The buffer writes straight into the array it points to, so the
// result is complete without closing the buffer. Character form and chunking are settings of the
// writer object, while compression belongs to the single save call.
QByteArray streamed(CKTBModel *model, bool compress, bool unicode = false, bool chunked = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    CKTBModelXMLWriter(unicode, chunked).saveToDevice(&buffer, model, compress, false);
    return bytes;
}
} // namespace

TEST(XmlNames, LineBreakRewrites)
{
    // Each code rewrites exactly one kind of break and leaves the others alone: CrLfToLfSpace
    // turns "x\r\ny\rz" into "x\n y\rz", so the lone CR survives. The blank after LF is part of
    // the output.
    struct Case {
        KTBXmlBreaks code;
        const char *in;
        const char *out;
    } cases[] = {
        {KTBXmlBreaks::None, "x\ry\r\nz", "x\ry\r\nz"},
        {KTBXmlBreaks::CrToLfSpace, "x\ry", "x\n y"},
        {KTBXmlBreaks::CrToCrLf, "x\ry", "x\r\ny"},
        {KTBXmlBreaks::CrLfToLfSpace, "x\r\ny\rz", "x\n y\rz"},
        {KTBXmlBreaks::LfToCrLf, "x\ny", "x\r\ny"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ktbXmlRewriteBreaks(QString::fromLatin1(c.in), c.code), QString::fromLatin1(c.out)) << c.in;
    // Reading a flag ignores case, but a number is not accepted as true.
    EXPECT_TRUE(ktbXmlReadBool(QStringLiteral("tRUE")));
    EXPECT_FALSE(ktbXmlReadBool(QStringLiteral("1")));
    EXPECT_EQ(ktbXmlEnumNamesText(QStringLiteral("A\rB\rC")), QStringLiteral("A|B|C"));
    EXPECT_EQ(ktbXmlLocalName(QStringLiteral("a:Name")), QStringLiteral("Name"));
}

TEST(XmlWriter, PlainDocumentText)
{
    Model m;
    m.model->setMode(mLoading);
    m.fillBill(1);
    const QString text = QString::fromUtf8(streamed(m.model, false));
    // The streaming writer ends lines with CR LF, so splitting on that pair gives one entry per
    // line. With bare LF the text would stay in one piece and the size check below would stop the
    // test before any index is used.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>"));
    EXPECT_EQ(lines[1], QStringLiteral("<KTBModel KTBModelNode=\"True\" DataFormatVersion=\"2.5.12\" BizVersion=\"\" "
                                       "SimpleDataIntf=\"False\" xmlns:a=\"attribute\" xmlns:c=\"collection\" "
                                       "xmlns:o=\"object\">"));
    EXPECT_EQ(lines[2], QStringLiteral("    <a:Version>2.5.12</a:Version>"));
    // Loading mode is written as 1; design mode gives 0, as the next test shows.
    EXPECT_EQ(lines[4], QStringLiteral("    <a:Mode>1</a:Mode>"));
    // Two escapes are stacked here. The value O'Brien, 0 first gets its quote doubled and is
    // wrapped in quotes, then every apostrophe becomes an XML entity. The comma inside the value
    // needs no escape because the quotes enclose it.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n                        <c:Records Format=\"1\">\r\n"
                                             "                            <o:Record>1,&apos;O&apos;&apos;Brien, 0&apos;,")));
    EXPECT_TRUE(text.contains(QStringLiteral(",1.5,12.25,0,YWJj,0,")));
    // A string field keeps its length, a text field has none; decimals carry their precision.
    EXPECT_TRUE(text.contains(QStringLiteral("<a:FieldName>Name</a:FieldName>\r\n"
                                             "                                <a:StrLength>40</a:StrLength>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<a:EnumNames>A|B|C</a:EnumNames>")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</KTBModel>\r\n")));
}

TEST(XmlWriter, EmptyCollectionsAndDefaults)
{
    // The bare fixture still has a database but no tables, so the empty collection appears as a
    // self-closing tag instead of being left out.
    Model bare(false);
    QString text = QString::fromUtf8(streamed(bare.model, false));
    EXPECT_TRUE(text.contains(QStringLiteral("<c:Tables/>"))) << qPrintable(text);
    Model none(false);
    // Removing the only database moves the empty collection one level up, to the model itself.
    none.model->deleteByIndex(0);
    text = QString::fromUtf8(streamed(none.model, false));
    EXPECT_TRUE(text.contains(QStringLiteral("    <c:Databases/>\r\n</KTBModel>")));

    Model m;
    CKTBTable *t = m.addTable(QStringLiteral("Rates"));
    Model::field(t, "ID", fkPrimaryKey, dtLongInt);
    // Length 0, no declared length, is written as nothing for a string as for a text: a 255 in
    // its place would refuse the longer texts the field takes when the file is read.
    Model::field(t, "Code", fkNormalData, dtString);
    Model::field(t, "Memo", fkNormalData, dtText);
    text = QString::fromUtf8(streamed(m.model, false));
    EXPECT_TRUE(text.contains(QStringLiteral("<a:FieldName>Code</a:FieldName>\r\n"
                                             "                            </o:FieldSchema>")))
        << qPrintable(text);
    // The text field states its data type, 10, whereas the string field above goes from its name
    // straight to the end tag, so the string type is implied by absence.
    EXPECT_TRUE(text.contains(QStringLiteral("<a:FieldName>Memo</a:FieldName>\r\n"
                                             "                                <a:DataType>10</a:DataType>\r\n"
                                             "                            </o:FieldSchema>")));
    // Design mode with data on writes mode 0; a table without rules has no rule collections.
    EXPECT_TRUE(text.contains(QStringLiteral("<a:Mode>0</a:Mode>")));
    EXPECT_FALSE(text.contains(QStringLiteral("RuleDefs")));
}

TEST(XmlWriter, FieldTexts)
{
    // Runs before any field of kind fkExpr or fkNullExprData is created, since the cast below
    // relies on the field implementing the null-expression interface.
    installExprFieldSchemaKinds();
    Model m(false);
    CKTBTable *t = m.addTable(QStringLiteral("T"));
    CKTBFieldSchema *key = Model::field(t, "ID", fkPrimaryKey, dtLongInt);
    CKTBFieldSchema *s = Model::field(t, "S", fkNormalData, dtString);
    CKTBFieldSchema *x = Model::field(t, "X", fkExpr, dtLongInt);
    CKTBFieldSchema *n = Model::field(t, "N", fkNullExprData, dtLongInt);
    dynamic_cast<IKTBNullExprDataFieldSchema *>(n)->setNullExpr(QStringLiteral("1"));
    m.model->setMode(mLoading);
    CKTBRecord *r = Model::append(t);
    r->storeInteger(key, 7);
    r->storeInteger(x, 3);
    // An expression field is written as value, colon, quoted expression: 3 and a+b give 3:'a+b'.
    r->storeExpressionText(x, QStringLiteral("a+b"));
    r->storeInteger(n, 5);
    // The null flag is written in front of the value and does not erase it, so the stored 5 comes
    // out as 1:5.
    r->setNullFlag(n, true);
    KTBXmlRecordTexts stream, dom;
    dom.domWriter = true;
    // A null string: quotes from the streaming writer, nothing from the DOM writer.
    EXPECT_EQ(stream.recordText(r), QStringLiteral("7,'',3:'a+b',1:5"));
    EXPECT_EQ(dom.recordText(r), QStringLiteral("7,,3:'a+b',1:5"));
    r->storeString(s, QStringLiteral("it's"));
    EXPECT_EQ(stream.fieldText(r, s), QStringLiteral("'it''s'"));
    // An invalid value: blank from the DOM writer for data kinds, an error otherwise.
    r->setInvalid(s, true);
    EXPECT_EQ(dom.fieldText(r, s), QString());
    // A try block is used instead of EXPECT_THROW because the error code matters too; ADD_FAILURE
    // reports the case where nothing is thrown.
    try {
        stream.fieldText(r, s);
        ADD_FAILURE();
    } catch (const KVNException &e) {
        EXPECT_EQ(e.code(), 7010);
    }
    // The flag must be cleared first: an invalid value and a forbidden character raise the same
    // code, 7010, so a leftover flag would let the next check pass for the wrong reason.
    r->setInvalid(s, false);
    // A character XML cannot carry is refused by the XML writers; the JSON form's texts carry it.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    r->storeString(s, withNul);
    for (KTBXmlRecordTexts *texts : {&stream, &dom}) {
        try {
            texts->fieldText(r, s);
            ADD_FAILURE();
        } catch (const KVNException &e) {
            EXPECT_EQ(e.code(), 7010);
        }
    }
    KTBXmlRecordTexts json;
    json.domWriter = true;
    // With xmlText off, the check for characters XML cannot hold is skipped, even though the DOM
    // rules stay on.
    json.xmlText = false;
    EXPECT_EQ(json.fieldText(r, s), QStringLiteral("'") + withNul + QStringLiteral("'"));
    // Tab, CR and LF are control characters that XML does allow, so they pass through unchanged
    // and raise nothing.
    r->storeString(s, QStringLiteral("x\ty\r\nz"));
    EXPECT_EQ(stream.fieldText(r, s), QStringLiteral("'x\ty\r\nz'"));
}

TEST(XmlWriter, CompressedLayouts)
{
    Model m;
    // A property table sits beside the bill so that the chunked document can show both layouts at
    // once.
    CKTBTable *props = m.addTable(QStringLiteral("Props"), tkPropTable);
    Model::field(props, "Rate", fkNormalData, dtDouble);
    m.model->setMode(mLoading);
    m.fillBill(3);
    Model::append(props)->storeFloat(props->schema()->fieldSchemaAt(0), 0.5, false);
    // Without chunking, the records of a table form one encoded block in an o:Records element.
    const QString whole = QString::fromUtf8(streamed(m.model, true, true, false));
    EXPECT_TRUE(whole.contains(QStringLiteral("<a:CompressData>True</a:CompressData>\r\n")));
    EXPECT_TRUE(whole.contains(QStringLiteral("<o:Records>"))) << qPrintable(whole);
    // The raw block is followed by the end tag after the indentation, on the same line.
    EXPECT_TRUE(whole.contains(QRegularExpression(QStringLiteral("<o:Records>[A-Za-z0-9+/=]+ +</o:Records>\r\n"))));
    const QString chunked = QString::fromUtf8(streamed(m.model, true, true, true));
    // With chunking, the bill gets a c:Records collection instead, holding one o:Record per chunk
    // rather than per record: its three small records share a single element.
    EXPECT_TRUE(chunked.contains(QRegularExpression(QStringLiteral("<c:Records>\r\n +<o:Record>[A-Za-z0-9+/=]+</o:Record>\r\n +</c:Records>"))));
    // The property table keeps its whole-table block.
    EXPECT_TRUE(chunked.contains(QStringLiteral("<o:Records>")));

    // A chunk closes on the record that brings it to 4 MiB: five records of 2.1 MiB give three.
    Model big(false);
    CKTBTable *t = big.addTable(QStringLiteral("Big"));
    Model::field(t, "ID", fkPrimaryKey, dtLongInt);
    CKTBFieldSchema *blob = Model::field(t, "B", fkNormalData, dtBlob);
    big.model->setMode(mLoading);
    // The limit is 4194304 bytes. One blob of 2200000 stays below it and two make 4400000, so
    // chunks close after the second and fourth records and the fifth is left for a third. Runs of
    // a single letter compress to very little, so the limit has to be measured before compression.
    for (int i = 0; i < 5; ++i) {
        CKTBRecord *r = Model::append(t);
        r->storeInteger(t->schema()->fieldSchemaAt(0), i);
        r->storeBlob(blob, QByteArray(2200000, char('a' + i)));
    }
    const QString chunks = QString::fromUtf8(streamed(big.model, true, true, true));
    // This model holds no other table, so counting over the whole document counts the chunks of
    // this one.
    EXPECT_EQ(chunks.count(QStringLiteral("<o:Record>")), 3);
}

TEST(XmlWriter, FileSaves)
{
    QTemporaryDir dir;
    Model m;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/m.xml"));
    // A path that cannot be written raises, through the writer and through the model's save entry.
    EXPECT_THROW(CKTBModelXMLWriter().saveToFile(missing, m.model, false, false), KVNException);
    for (int format : {0, 1, 4, 8})
        EXPECT_THROW(m.model->saveAs(missing, format), KVNException) << format;
    // A failed save must not leave a file behind either.
    EXPECT_FALSE(QFile::exists(missing));

    const QString path = dir.filePath(QStringLiteral("m.ktb"));
    ktbSaveModelXmlFile(m.model, path, true, true, true, false, false);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4);
    // The length is given explicitly because the array starts with zero bytes, and a plain C
    // string would end at the first of them.
    EXPECT_EQ(head, QByteArray("\x00\x00\x00\x01", 4));
    file.close();
    // Records as text: a plain document.
    const QString plain = dir.filePath(QStringLiteral("p.xml"));
    ktbSaveModelXmlFile(m.model, plain, false, false, false, true, false);
    QFile text(plain);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<KTBModel KTBModelNode=\"True\" "));

    // A failing save leaves the old file as it was.
    m.model->setMode(mLoading);
    m.fillBill(1);
    // The invalid field makes the streaming writer raise while it writes the records, so the save
    // fails partway through and not on opening the path.
    m.bill->recordAt(0)->setInvalid(m.bill->schema()->fieldSchemaAt(1), true);
    QFile::remove(path);
    {
        // The inner scope destroys the file object, which flushes and closes it, before the save
        // touches the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_THROW(CKTBModelXMLWriter(false, false).saveToFile(path, m.model, false, false), KVNException);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));
}

TEST(XmlWriter, DomDocuments)
{
    QTemporaryDir dir;
    Model m;
    m.model->setMode(mLoading);
    m.fillBill(2);
    const QString path = dir.filePath(QStringLiteral("schema.xml"));
    CKTBModelXMLWriter().saveSchemaToFile(path, m.model, false);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The DOM output differs from the streamed one even here: no blank before the closing ?>, LF
    // instead of CR LF, and an indent of one blank per level instead of four.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KTBModel "))) << qPrintable(text.left(200));
    EXPECT_TRUE(text.contains(QStringLiteral("\n <a:Version>2.5.12</a:Version>\n")));
    // The model has two records and is in loading mode, so these checks show that a schema save
    // drops both the data and the mode.
    EXPECT_FALSE(text.contains(QStringLiteral("o:TableData")));
    EXPECT_FALSE(text.contains(QStringLiteral("a:Mode")));
    EXPECT_TRUE(text.contains(QStringLiteral("<c:FieldSchemas>")));

    // Only temporary tables make temporary-table documents.
    const QString temp = dir.filePath(QStringLiteral("t.xml"));
    try {
        CKTBModelXMLWriter().saveTempTableToFile(temp, m.bill, true, false);
        ADD_FAILURE();
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Only temporary table can use current operation"));
        EXPECT_EQ(e.code(), -1);
    }
    // The table is refused before the target file is created.
    EXPECT_FALSE(QFile::exists(temp));

    // A fragment of a normal table is an o:Table child with schema and records.
    QDomDocument doc;
    QDomElement host = doc.createElement(QStringLiteral("Host"));
    doc.appendChild(host);
    CKTBModelXMLWriter().writeTable(host, m.bill, false);
    const QDomElement table = host.firstChildElement(QStringLiteral("o:Table"));
    ASSERT_FALSE(table.isNull());
    EXPECT_EQ(table.attribute(QStringLiteral("TableKind")), QStringLiteral("0"));
    const QDomElement records = table.firstChildElement(QStringLiteral("o:TableData")).firstChildElement(QStringLiteral("c:Records"));
    EXPECT_EQ(records.attribute(QStringLiteral("Format")), QStringLiteral("1"));
    EXPECT_EQ(records.elementsByTagName(QStringLiteral("o:Record")).count(), 2);
    // Qt silently ignores children added to a null element, so the writer has to raise or the
    // table would be lost without notice.
    QDomElement nullElement;
    EXPECT_THROW(CKTBModelXMLWriter().writeTable(nullElement, m.bill, false), KVNException);
    // The table's own entry writes the same fragment; its option is the compress flag.
    QDomElement other = doc.createElement(QStringLiteral("Other"));
    m.bill->saveToXMLNode(other, 1);
    // Compression shows in the element name: o:Records here, against c:Records with a Format
    // attribute in the uncompressed fragment above.
    EXPECT_EQ(other.firstChildElement(QStringLiteral("o:Table")).firstChildElement(QStringLiteral("o:TableData"))
                  .firstChildElement(QStringLiteral("o:Records")).isNull(),
              false);
}

TEST(XmlWriter, WriterDifferences)
{
    Model m;
    // The same text is set as database remark and, further down, as rule remark, because the DOM
    // writer rewrites the two differently.
    m.db->setRemark(QStringLiteral("x\ry"));
    CKTBScript *script = m.db->scriptList()->insertScript(-1);
    script->setText(QStringLiteral("a\r\nb"));
    CKTBRuleDef *rule = m.bill->schema()->insertRuleDefsObject()->insertRule(-1);
    rule->setName(QStringLiteral("R"));
    rule->setRemark(QStringLiteral("x\ry"));
    IKTBCustomMacroDef *macro = m.bill->schema()->customMacroDefsObject()->insert(-1);
    macro->setCode(QStringLiteral("M1"));
    // Gives back the reference that insert returned. The macro stays in the collection, as the
    // documents below show, but this pointer is not to be used again.
    macro->Release();

    // DOM: CR LF in the rule remark, LF and a blank in the database remark, no script name, no
    // macro index.
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("KTBModel"));
    doc.appendChild(root);
    CKTBModelXMLWriter().writeModel(root, m.model, true, true, false);
    const QDomElement db = root.firstChildElement(QStringLiteral("c:Databases")).firstChildElement(QStringLiteral("o:Database"));
    EXPECT_EQ(db.firstChildElement(QStringLiteral("a:Remark")).text(), QStringLiteral("x\n y"));
    const QDomElement s = db.firstChildElement(QStringLiteral("c:Scripts")).firstChildElement(QStringLiteral("o:Script"));
    EXPECT_FALSE(s.hasAttribute(QStringLiteral("a:Name")));
    // Scripts follow the rule that replaces CR LF with LF and a blank, so "a\r\nb" is read back as
    // "a\n b".
    EXPECT_EQ(s.text(), QStringLiteral("a\n b"));
    const QDomElement schema = db.firstChildElement(QStringLiteral("c:Tables")).firstChildElement(QStringLiteral("o:Table"))
                                   .firstChildElement(QStringLiteral("o:TableSchema"));
    EXPECT_EQ(schema.firstChildElement(QStringLiteral("c:InsertRuleDefs")).firstChildElement(QStringLiteral("o:RuleDef"))
                  .firstChildElement(QStringLiteral("a:Remark")).text(),
              QStringLiteral("x\r\ny"));
    const QDomElement m1 = schema.firstChildElement(QStringLiteral("c:TableCustomMacroDefs")).firstChildElement(QStringLiteral("o:CustomMacroDef"));
    ASSERT_FALSE(m1.isNull());
    EXPECT_FALSE(m1.hasAttribute(QStringLiteral("index")));
    // An empty macro collection is left out altogether, unlike the empty table and database
    // collections of a streamed document.
    EXPECT_TRUE(schema.firstChildElement(QStringLiteral("c:RecordCustomMacroDefs")).isNull());

    // Streaming: texts unchanged, the script name and the macro index always there.
    const QString text = QString::fromUtf8(streamed(m.model, false));
    EXPECT_TRUE(text.contains(QStringLiteral("<a:Remark>x\ry</a:Remark>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<o:Script a:Name=\"\">a\r\nb</o:Script>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<o:CustomMacroDef index=\"0\">")));
}

TEST(XmlWriter, DateTextsAreTheFieldsOwn)
{
    Model m(false);
    CKTBTable *t = m.addTable(QStringLiteral("D"));
    Model::field(t, "ID", fkPrimaryKey, dtLongInt);
    CKTBFieldSchema *when = Model::field(t, "When", fkNormalData, dtDateTime);
    m.model->setMode(mLoading);
    CKTBRecord *r = Model::append(t);
    // The values cover a whole number, zero, a negative, a repeating fraction and
    // 45000.9999999999, which lies so close to 45001 that rounding could tip it over.
    for (double v : {45000.5, 45000.0, 0.0, -1.25, 45000.9999999999, 2.0 / 3.0, 2958465.99}) {
        r->storeFloat(when, v, false);
        // Comparing with the field's own text, not with literals, ties the two conversions
        // together: a change to one that the other does not follow fails here.
        EXPECT_EQ(KTBXmlRecordTexts::valueText(r, when, false), r->fieldAsString(when)) << v;
    }
    // A null date gives an empty text, although the record still held a value just before.
    r->setNull(when, true);
    EXPECT_EQ(KTBXmlRecordTexts::valueText(r, when, false), QString());
}

TEST(XmlWriter, ItemsLeftOut)
{
    installExprFieldSchemaKinds();
    Model m(false);
    CKTBTable *t = m.addTable(QStringLiteral("C"));
    Model::field(t, "ID", fkPrimaryKey, dtLongInt);
    // The setting is changed on purpose, so that its absence from the output comes from the field
    // being calculated and not from an untouched default.
    Model::field(t, "Total", fkCalc, dtDouble)->setApplyUpdateEnabled(false);
    // A key-value macro without a code field name is not written, whatever its other names.
    t->schema()->keyValueMacroSchema()->setValueFieldName(QStringLiteral("Total"));
    const QString text = QString::fromUtf8(streamed(m.model, false));
    const int calc = text.indexOf(QStringLiteral("<a:FieldName>Total</a:FieldName>"));
    // A missing name gives -1, which would make the slice below meaningless, so the test stops
    // here.
    ASSERT_GT(calc, 0);
    // The search covers only the text from the field's name to its own end tag, so the same tag on
    // another field could not affect the result.
    EXPECT_FALSE(text.mid(calc, text.indexOf(QStringLiteral("</o:FieldSchema>"), calc) - calc)
                     .contains(QStringLiteral("ApplyUpdateEnabled")));
    EXPECT_FALSE(text.contains(QStringLiteral("KeyValueMacroDef")));
}

} // namespace ktbxmlwriter_test
