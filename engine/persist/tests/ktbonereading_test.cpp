// One model or table document, read on every road that takes it: the streaming reader, the
// document reader (whole tree and record batches, older versions, the simple data flag), and the
// temporary-table documents (files, devices, a table value's text). Every road gives the same
// values, or the same refusal naming the element and its line with the held model or table left
// as it was.
#include "ktbmodelfixture.h"
#include "kdomhelpers.h"
#include "text/kgbkcodec.h"
#include "kvnexception.h"
#include "kzlibdevice.h"
#include "ktbmodeldata.h"
#include "ktbxmldocreader.h"
#include "ktbtemptable.h"
#include "ktbenumfieldschema.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbextprops.h"
#include "ktbmacrodefs.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace ktbonereading_test {

using ktbtest::dumpModel;

namespace {

// The places a case writes into: the root's first children, the table schema, one field
// schema, the table's data, the table before its schema and the field schemas before the first;
// in a model document only, the database after its tables and the root after the databases. The
// root's own line is the document's. The table schema's name element is replaced by its slot's
// text when there is one.
enum Slot {
    RootSlot,
    SchemaSlot,
    FieldSlot,
    DataSlot,
    DatabaseSlot,
    TailSlot,
    TableSlot,
    FieldsSlot,
    DocumentSlot,
    NameSlot,
    SlotCount
};

struct Parts {
    QByteArray slots[SlotCount];
    QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    QByteArray version = "2.5.12";
    QByteArray extraNamespace; // declared on the root
    QByteArray database = "<a:Name>D</a:Name>"; // the database's texts, on one line
    QByteArray tableRoot = "KTBTempTable";
    QByteArray rootFirst; // the root's first attributes
};

// Records 1|Steel|钢 and 2|Wood|Oak in value lines.
const QByteArray kPlainRecords = "<c:Records Format=\"1\">\n"
                                 "<o:Record>1,'Steel','钢'</o:Record>\n"
                                 "<o:Record>2,'Wood','Oak'</o:Record>\n"
                                 "</c:Records>";

// The table T (ID, Name, Memo) and its data, one element a line; the slots' texts stand on lines
// of their own. `slotLine` gets the line each slot's text starts on.
QByteArray tableLines(const Parts &p, int firstLine, int *slotLine)
{
    QByteArray out;
    int line = firstLine;
    const auto add = [&](const QByteArray &text) {
        out += text + "\n";
        line += 1 + text.count('\n');
    };
    const auto slot = [&](Slot s) {
        slotLine[s] = line;
        if (!p.slots[s].isEmpty())
            add(p.slots[s]);
    };
    slot(TableSlot);
    add("<o:TableSchema>");
    slotLine[NameSlot] = line;
    add(p.slots[NameSlot].isEmpty() ? QByteArray("<a:Name>T</a:Name>") : p.slots[NameSlot]);
    slot(SchemaSlot);
    add("<c:FieldSchemas>");
    slot(FieldsSlot);
    add("<o:FieldSchema FieldKind=\"0\"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>");
    add("<o:FieldSchema FieldKind=\"2\"><a:FieldName>Name</a:FieldName><a:DataType>0</a:DataType>"
        "<a:TrimSpace>False</a:TrimSpace></o:FieldSchema>");
    add("<o:FieldSchema FieldKind=\"2\">");
    add("<a:FieldName>Memo</a:FieldName>");
    slot(FieldSlot);
    add("<a:DataType>10</a:DataType><a:TrimSpace>False</a:TrimSpace>");
    add("</o:FieldSchema>");
    add("</c:FieldSchemas>");
    add("</o:TableSchema>");
    add("<o:TableData>");
    slot(DataSlot);
    add("</o:TableData>");
    return out;
}

QByteArray rootAttributes(const Parts &p)
{
    return "DataFormatVersion=\"" + p.version + "\" xmlns:a=\"attribute\" xmlns:c=\"collection\" xmlns:o=\"object\"" +
           p.extraNamespace;
}

// A model document: model M, database D, table T.
QByteArray modelDocument(const Parts &p, int *slotLine)
{
    QByteArray head = p.declaration + "\n<KTBModel " + p.rootFirst + "KTBModelNode=\"True\" BizVersion=\"\" SimpleDataIntf=\"False\" " +
                      rootAttributes(p) + ">\n<a:Name>M</a:Name>\n";
    int line = 4;
    slotLine[RootSlot] = line;
    if (!p.slots[RootSlot].isEmpty()) {
        head += p.slots[RootSlot] + "\n";
        line += 1 + p.slots[RootSlot].count('\n');
    }
    slotLine[DocumentSlot] = 2;
    head += "<c:Databases>\n<o:Database>\n" + p.database + "\n<c:Tables>\n<o:Table TableKind=\"0\">\n";
    QByteArray body = head + tableLines(p, line + 5, slotLine) + "</o:Table>\n</c:Tables>\n";
    slotLine[DatabaseSlot] = 1 + body.count('\n');
    if (!p.slots[DatabaseSlot].isEmpty())
        body += p.slots[DatabaseSlot] + "\n";
    body += "</o:Database>\n</c:Databases>\n";
    slotLine[TailSlot] = 1 + body.count('\n');
    if (!p.slots[TailSlot].isEmpty())
        body += p.slots[TailSlot] + "\n";
    return body + "</KTBModel>\n";
}

// The temporary-table document of the same table.
QByteArray tableDocument(const Parts &p, int *slotLine)
{
    QByteArray head = p.declaration + "\n<" + p.tableRoot + " " + p.rootFirst + rootAttributes(p) + ">\n";
    int line = 3;
    slotLine[DocumentSlot] = 2;
    slotLine[RootSlot] = line;
    if (!p.slots[RootSlot].isEmpty()) {
        head += p.slots[RootSlot] + "\n";
        line += 1 + p.slots[RootSlot].count('\n');
    }
    return head + tableLines(p, line, slotLine) + "</" + p.tableRoot + ">\n";
}

QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

QString rowsOf(CKTBTable *table)
{
    QStringList out;
    CKTBTableSchema *schema = table->schema();
    out << QStringLiteral("schema %1|%2|%3|%4").arg(schema->name(), schema->aliasName(), schema->remark(), schema->extData());
    for (int r = 0; r < table->recordCount(); ++r) {
        QStringList values;
        for (int f = 0; f < schema->fieldCount(); ++f) {
            // A nested table is no value of its own.
            if (schema->fieldSchemaAt(f)->fieldKind() == fkNestedTable)
                continue;
            const QVariant v = table->recordAt(r)->fieldAsVariant(schema->fieldSchemaAt(f));
            values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        out << values.join('|');
    }
    return out.join('\n');
}

// What a schema holds beyond its texts and values: every field's name, kind and type, the
// items of one field, and the definitions.
QString detailOf(CKTBTable *table, const QString &fieldName)
{
    CKTBTableSchema *schema = table->schema();
    QStringList fields;
    QString field;
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        fields << QStringLiteral("%1:%2:%3").arg(fs->fieldName()).arg(fs->fieldKind()).arg(fs->dataType());
        if (fs->fieldName() != fieldName)
            continue;
        auto *e = dynamic_cast<IKTBEnumFieldSchema *>(fs);
        const bool text = fs->dataType() == dtString || fs->dataType() == dtText;
        field = QStringLiteral("%1%2 required %3 message %4 remark %5%6")
                    .arg(fs->fieldName(),
                         text ? QStringLiteral(" length %1 trim %2").arg(fs->strLength()).arg(int(fs->trimSpace())) : QString())
                    .arg(int(fs->required()))
                    .arg(fs->constraintErrMsg(), fs->remark(), e ? QStringLiteral(" enum ") + e->enumNames().replace('\r', '/') : QString());
    }
    QStringList defs;
    if (CKVNExtPropDefs *props = schema->extPropDefsObject())
        for (int i = 0; i < props->count(); ++i)
            defs << QStringLiteral("prop %1=%2").arg(props->itemAt(i)->code(), props->itemAt(i)->value());
    if (CKTBTableConstDefs *constants = schema->constDefsObject())
        for (int i = 0; i < constants->count(); ++i)
            defs << QStringLiteral("const %1=%2").arg(constants->constAt(i)->code(), constants->constAt(i)->value());
    if (CKTBCustomMacroDefs *macros = schema->customMacroDefsObject())
        for (int i = 0; i < macros->count(); ++i)
            defs << QStringLiteral("macro %1=%2").arg(macros->macroAt(i)->code(), macros->macroAt(i)->expression());
    return fields.join(',') + QLatin1Char('\n') + field + QLatin1Char('\n') + defs.join(',');
}

// A temporary table that holds what the text gives, with a reference of the caller's.
CKTBTempTable *heldTableFrom(QByteArray text)
{
    CKTBTempTable *held = newTempTable(nullptr, nullptr);
    held->AddRef();
    QBuffer device(&text);
    device.open(QIODevice::ReadOnly);
    held->loadFromDevice(&device, 0);
    return held;
}

// All a held table shows: its mode, its schema's texts and fields, its records.
QString heldTableOf(CKTBTable *table)
{
    QStringList fields;
    CKTBTableSchema *schema = table->schema();
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        fields << QStringLiteral("%1:%2:%3:%4").arg(fs->fieldName()).arg(fs->fieldKind()).arg(fs->dataType()).arg(fs->aliasName());
    }
    return QStringLiteral("mode %1 fields %2\n").arg(table->mode()).arg(fields.join(',')) + rowsOf(table);
}

// What a model road read: the model's own texts, then table T.
QString readingOf(CKTBModel *model)
{
    QString props;
    for (int i = 0; i < model->extPropDefsObj()->count(); ++i)
        props += QLatin1Char(' ') + model->extPropDefsObj()->itemAt(i)->code();
    const QString head = QStringLiteral("model %1|%2|%3|%4|%5%6")
                             .arg(model->name(), model->aliasName(), model->displayName(), model->extData(), model->remark(), props);
    if (model->databaseCount() != 1 || model->databaseAt(0)->tableList()->count() != 1)
        return head + QStringLiteral("\nno table T");
    return head + QLatin1Char('\n') + rowsOf(model->databaseAt(0)->tableList()->tableAt(0));
}

struct ModelRoad {
    const char *name;
    std::function<void(CKTBModel *, const QString &)> load;
    bool version238 = false; // the file is read as one of format version 2.3.8
    bool simple = false;     // the simple-data flag, which reads no custom macros
    bool readerAlone = false; // the document reader without the model entries' recognition of forms
};

void documentReader(CKTBModel *m) { m->setOption(QVariant(2), QVariant(true)); }

// The document reader of one whole tree, the model kept as it was when it refuses.
void wholeTree(CKTBModel *m, const QString &path, bool simple)
{
    m->loadKeepingOnFailure(0, [&] { CKTBModelXMLReader(simple).loadModelFromFile(path, m, false); });
}

// Every entry of a model that reads a text model file.
const ModelRoad kModelRoads[] = {
    {"streaming loadFromFile", [](CKTBModel *m, const QString &p) { m->loadFromFile(p); }},
    {"streaming loadXmlFile", [](CKTBModel *m, const QString &p) { m->loadXmlFile(p, false); }},
    {"document batches", [](CKTBModel *m, const QString &p) { documentReader(m); m->loadFromFile(p); }},
    {"document loadXmlFile", [](CKTBModel *m, const QString &p) { documentReader(m); m->loadXmlFile(p, false); }},
    {"version 2.3.8", [](CKTBModel *m, const QString &p) { m->loadFromFile(p); }, true},
    {"simple data batches", [](CKTBModel *m, const QString &p) { m->loadFromFile(p, true, 0); }, false, true},
    {"simple data loadXmlFile", [](CKTBModel *m, const QString &p) { m->loadXmlFile(p, true); }, false, true},
    // The document reader over the whole tree, as the model's entries read none now.
    {"document tree", [](CKTBModel *m, const QString &p) { wholeTree(m, p, false); }, false, false, true},
    {"simple data tree", [](CKTBModel *m, const QString &p) { wholeTree(m, p, true); }, false, true, true},
};

struct TableRoad {
    const char *name;
    std::function<void(CKTBTempTable *, const QString &, const QByteArray &)> load;
};

// Every entry of a temporary table that reads its document.
const TableRoad kTableRoads[] = {
    {"table file", [](CKTBTempTable *t, const QString &p, const QByteArray &) { t->loadFromFile(p, 0); }},
    {"table file device", [](CKTBTempTable *t, const QString &p, const QByteArray &) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::ReadOnly));
         t->loadFromDevice(&f, 0);
     }},
    {"table text batches", [](CKTBTempTable *t, const QString &, const QByteArray &text) {
         QByteArray bytes = text;
         QBuffer b(&bytes);
         b.open(QIODevice::ReadOnly);
         t->loadFromDevice(&b, 0);
     }},
    {"table value text", [](CKTBTempTable *t, const QString &, const QByteArray &text) {
         QByteArray plain = text;
         QBuffer in(&plain);
         in.open(QIODevice::ReadOnly);
         QByteArray packed;
         QBuffer out(&packed);
         out.open(QIODevice::WriteOnly);
         ASSERT_TRUE(CKVNZlib::compress(&in, &out));
         CKXPTableData *value = new CKXPTableData;
         value->AddRef();
         struct Release {
             CKXPTableData *v;
             ~Release() { v->Release(); }
         } release{value};
         value->setAsString(QString::fromLatin1(packed.toBase64()));
         IUnknown *held = value->asInterface();
         IKTBTable *table = nullptr;
         ASSERT_EQ(held->QueryInterface(IID_IKTBTable, reinterpret_cast<void **>(&table)), S_OK);
         held->Release();
         // The table the text gave, read into the held one through its own document.
         QByteArray again;
         QBuffer device(&again);
         device.open(QIODevice::ReadWrite);
         dynamic_cast<CKTBTable *>(table)->saveToDevice(&device);
         table->Release();
         device.seek(0);
         t->loadFromDevice(&device, 0);
     }},
};

struct ModelFileOneReading : ktbtest::ModelFixture {
    QTemporaryDir dir;
    QString write(const char *name, const QByteArray &text)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
};

struct Case {
    const char *name;
    Parts parts;
    // The reading every road gives (table T's schema texts and rows; the model's texts before
    // them on the model roads), or the refusal: its text and the slot and line within it of the
    // element it names.
    const char *modelTexts;
    const char *rows;
    const char *refusal = nullptr;
    Slot slot = DataSlot;
    int lineInSlot = 0;
    // Line feeds written as carriage return and line feed.
    bool crlf = false;
    // A refusal of the table document that the model roads read as modelTexts and rows.
    bool modelReads = false;
    // Only a model document holds what the case writes.
    bool modelOnly = false;
    // The database's name every model road reads, and when set, the detail of table T (detailOf)
    // with the items of field detailField.
    const char *database = "D";
    const char *detail = nullptr;
    const char *detailField = "Memo";
    // The case is one of custom macros, which the simple-data roads pass by.
    bool macros = false;
    // The refusal of the model roads, where the form recognition refuses the file first.
    const char *modelRefusal = nullptr;
    // The bytes the documents are written in.
    enum Form { Utf8Bytes, Utf16BigEndianMarked, Utf16LittleEndian } form = Utf8Bytes;
    // The documents end right after the first place that holds this text.
    const char *cutAfter = nullptr;
    // When set, the display name of the database every model road reads.
    const char *databaseDisplayName = nullptr;
};

Parts withSlot(Slot s, const QByteArray &text, Parts p = Parts())
{
    p.slots[s] = text;
    return p;
}

Parts withRecords(const QByteArray &records) { return withSlot(DataSlot, records); }

Parts declared(const QByteArray &encoding, const QByteArray &records = kPlainRecords)
{
    Parts p = withRecords(records);
    p.declaration = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
    return p;
}

const char *const kSteelRows = "schema T|||\n1|Steel|钢\n2|Wood|Oak";
const char *const kModelTexts = "model M||||";

std::vector<Case> cases()
{
    std::vector<Case> out;
    out.push_back({"as written", withRecords(kPlainRecords), kModelTexts, kSteelRows});
    out.push_back({"field elements", withRecords("<c:Records>\n<o:Record><ID>1</ID><Name>Steel</Name><Memo>钢</Memo></o:Record>\n"
                                                 "<o:Record><ID>2</ID><Name>Wood</Name><Memo>Oak</Memo></o:Record>\n</c:Records>"),
                   kModelTexts, kSteelRows});
    out.push_back({"an unknown element between two records",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'Steel','钢'</o:Record>\n<o:Foo/>\n"
                               "<o:Record>2,'Wood','Oak'</o:Record>\n</c:Records>"),
                   nullptr, nullptr, "unknown element \"o:Foo\"", DataSlot, 2});
    out.push_back({"an unknown element before the records",
                   withRecords("<a:Colour>red</a:Colour>\n" + kPlainRecords), nullptr, nullptr,
                   "unknown element \"a:Colour\"", DataSlot, 0});
    out.push_back({"an unknown element inside a field's value",
                   withRecords("<c:Records>\n<o:Record><ID>1</ID><Name>Steel</Name><Memo>钢<z>9</z></Memo></o:Record>\n</c:Records>"),
                   nullptr, nullptr, "unknown element \"z\"", DataSlot, 1});
    out.push_back({"an element inside a value line",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'Steel',<b>'钢'</b></o:Record>\n</c:Records>"), nullptr,
                   nullptr, "unknown element \"b\"", DataSlot, 1});
    out.push_back({"character data in a value line",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'S<![CDATA[te]]>el','<![CDATA[钢]]>'</o:Record>\n"
                               "<o:Record>2,'Wo<!--a-->  <!--b-->od','Oak'</o:Record>\n</c:Records>"),
                   kModelTexts, "schema T|||\n1|Steel|钢\n2|Wo  od|Oak"});
    out.push_back({"character data in field elements",
                   withRecords("<c:Records>\n<o:Record><ID>1</ID><Name>S<![CDATA[t<e>]]>el</Name><Memo>钢</Memo></o:Record>\n"
                               "<o:Record><ID>2</ID><Name>Wo<!--a--> <!--b-->od</Name><Memo><!--a-->  </Memo></o:Record>\n"
                               "</c:Records>"),
                   kModelTexts, "schema T|||\n1|St<e>el|钢\n2|Wo od|  "});
    {
        Case c{"a raw line feed in a file of carriage returns and line feeds",
               withRecords("<c:Records Format=\"1\">\n<o:Record>1,'Steel','line1\nline2'</o:Record>\n</c:Records>"), kModelTexts,
               "schema T|||\n1|Steel|line1\nline2"};
        c.crlf = true;
        out.push_back(c);
    }
    {
        Parts p = withRecords("<c:Records Format=\"1\">\n<x:Record>1,'Steel','钢'</x:Record>\n</c:Records>");
        p.extraNamespace = " xmlns:x=\"object\"";
        out.push_back({"records under another prefix of the object namespace", p, nullptr, nullptr,
                       "unknown element \"x:Record\"", DataSlot, 1});
    }
    out.push_back({"declared GBK", declared("GBK"), kModelTexts, kSteelRows});
    out.push_back({"declared UTF8", declared("UTF8"), kModelTexts, kSteelRows});
    out.push_back({"declared GB2312", declared("GB2312"), kModelTexts, kSteelRows});
    out.push_back({"declared UTF-16, written in UTF-8", declared("UTF-16"), nullptr, nullptr,
                   "The document declares the encoding UTF-16 but is not written in it", RootSlot, -1});
    {
        // The model level passes by what it does not know, next to the databases.
        Case c{"an unknown element in the root", withSlot(RootSlot, "<o:Stray/>\n<o:Other/>", withRecords(kPlainRecords)),
               kModelTexts, kSteelRows, "unknown element \"o:Stray\"", RootSlot, 0};
        c.modelReads = true;
        out.push_back(c);
    }
    out.push_back({"an unknown element in the table schema", withSlot(SchemaSlot, "<a:Owner>me</a:Owner>", withRecords(kPlainRecords)),
                   nullptr, nullptr, "unknown element \"a:Owner\"", SchemaSlot, 0});
    out.push_back({"an unknown element in a field schema", withSlot(FieldSlot, "<a:Width>3</a:Width>", withRecords(kPlainRecords)),
                   nullptr, nullptr, "unknown element \"a:Width\"", FieldSlot, 0});
    // Deep inside what the readers pass by (a text holds no elements at all).
    out.push_back({"elements nested more than 256 levels deep",
                   withRecords("<c:Records>\n<o:nestTableRecords>\n" + QByteArray("<b>").repeated(300) +
                               QByteArray("</b>").repeated(300) + "\n</o:nestTableRecords>\n</c:Records>"),
                   nullptr, nullptr, "elements are nested more than 256 levels deep", DataSlot, 2});
    // A record the document refuses after others have been read: every table road leaves the
    // table it loads into as it was.
    out.push_back({"a value line short of a value",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'Steel','钢'</o:Record>\n<o:Record>2,'Wood'</o:Record>\n</c:Records>"),
                   nullptr, nullptr, "Table [T] 's record data and the number of fields does not match", DataSlot, -1});
    out.push_back({"a value line with a value too many",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'Steel','钢'</o:Record>\n<o:Record>2,'Wood','Oak',''</o:Record>\n</c:Records>"),
                   nullptr, nullptr, "Table [T] 's record data and the number of fields does not match", DataSlot, -1});
    // The name as its setter takes it, blanks around it dropped: the streaming reader finds the
    // table's records by it.
    out.push_back({"a table's name between line breaks", withSlot(NameSlot, "<a:Name>\n  T \n</a:Name>", withRecords(kPlainRecords)),
                   kModelTexts, kSteelRows});
    // An empty line is no record of three fields (one with a key the table would make up).
    out.push_back({"an empty value line",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'Steel','钢'</o:Record>\n<o:Record></o:Record>\n</c:Records>"),
                   nullptr, nullptr, "Table [T] 's record data and the number of fields does not match", DataSlot, -1});
    // Of two lists one reader would read the first, another the last.
    out.push_back({"a second list of records", withRecords(kPlainRecords + "\n<c:Records Format=\"1\">\n</c:Records>"), nullptr,
                   nullptr, "element \"c:Records\" is given twice", DataSlot, 4});
    out.push_back({"a value line with a value its field cannot hold",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'Steel','钢'</o:Record>\n<o:Record>x,'Wood','Oak'</o:Record>\n</c:Records>"),
                   nullptr, nullptr, "Invalid integer [x]", DataSlot, -1});
    out.push_back({"a field element its field cannot hold",
                   withRecords("<c:Records>\n<o:Record><ID>1</ID><Name>Steel</Name><Memo>钢</Memo></o:Record>\n"
                               "<o:Record><ID>y</ID><Name>Wood</Name><Memo>Oak</Memo></o:Record>\n</c:Records>"),
                   nullptr, nullptr, "Invalid integer [y]", DataSlot, -1});
    out.push_back({"a character beyond the basic plane as a reference",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'&#x20000;','&#x1F600;x'</o:Record>\n</c:Records>"),
                   kModelTexts, "schema T|||\n1|\U00020000|\U0001F600x"});
    // One object's property given twice: one reader would take the first, the other the last.
    out.push_back({"a schema text given twice",
                   withSlot(SchemaSlot, "<a:AliasName>one</a:AliasName>\n<a:AliasName>two</a:AliasName>", withRecords(kPlainRecords)),
                   nullptr, nullptr, "element \"a:AliasName\" is given twice", SchemaSlot, 1});
    out.push_back({"a field schema text given twice",
                   withSlot(FieldSlot, "<a:AliasName>one</a:AliasName>\n<a:ALIASNAME>two</a:ALIASNAME>", withRecords(kPlainRecords)),
                   nullptr, nullptr, "element \"a:ALIASNAME\" is given twice", FieldSlot, 1});
    // The streaming reader reads a schema's texts before its collections.
    out.push_back({"a schema text after a collection",
                   withSlot(SchemaSlot,
                            "<c:ConstDefs><o:ConstDef><a:Code>K</a:Code><a:Value>1</a:Value></o:ConstDef></c:ConstDefs>\n"
                            "<a:AliasName>late</a:AliasName>",
                            withRecords(kPlainRecords)),
                   nullptr, nullptr, "element \"a:AliasName\" after \"c:ConstDefs\"", SchemaSlot, 1});
    out.push_back({"schema texts in another order around their properties",
                   withSlot(SchemaSlot,
                            "<a:ExtData>e</a:ExtData>\n<c:ExtPropDefs><o:ExtPropDef><a:Code>X</a:Code><a:Value>1</a:Value>"
                            "</o:ExtPropDef></c:ExtPropDefs>\n<a:AliasName>al</a:AliasName>",
                            withRecords(kPlainRecords)),
                   kModelTexts, "schema T|al||e\n1|Steel|钢\n2|Wood|Oak"});
    // The model's own texts: each once, before the databases.
    const auto modelCase = [&out](const char *name, Slot slot, const QByteArray &text, const char *modelTexts,
                                  const char *refusal = nullptr, int lineInSlot = 0) {
        Case c{name, withSlot(slot, text, withRecords(kPlainRecords)), modelTexts, kSteelRows, refusal, slot, lineInSlot};
        c.modelOnly = true;
        out.push_back(c);
    };
    modelCase("model texts in another order, a stray element among them", RootSlot,
              "<a:Remark>r</a:Remark>\n<o:Stray/>\n<a:AliasName>al</a:AliasName>\n<a:ExtData>e</a:ExtData>", "model M|al||e|r");
    modelCase("a model text given twice", RootSlot, "<a:ExtData>one</a:ExtData>\n<a:ExtData>two</a:ExtData>", nullptr,
              "element \"a:ExtData\" is given twice", 1);
    modelCase("a model text given twice about a stray element", RootSlot,
              "<a:Remark>one</a:Remark>\n<o:Stray/>\n<a:Remark>two</a:Remark>", nullptr, "element \"a:Remark\" is given twice", 2);
    modelCase("the model's name given twice", RootSlot, "<a:Name>N</a:Name>", nullptr, "element \"a:Name\" is given twice");
    modelCase("the model's constant before an alias the rules refuse", RootSlot,
              "<c:ConstDefs><o:ConstDef><a:Code>1x</a:Code><a:Value>1</a:Value></o:ConstDef></c:ConstDefs>\n"
              "<a:AliasName>a b</a:AliasName>",
              nullptr, "[a b] errorModel AliasCan only contain letter/figure/underline/Chinese", -1);
    modelCase("the model's mode given twice", RootSlot, "<a:Mode>2</a:Mode>\n<a:Mode>0</a:Mode>", nullptr,
              "element \"a:Mode\" is given twice", 1);
    modelCase("the model's property definitions given twice", RootSlot,
              "<c:ExtPropDefs><o:ExtPropDef><a:Code>A</a:Code></o:ExtPropDef></c:ExtPropDefs>\n"
              "<c:ExtPropDefs><o:ExtPropDef><a:Code>B</a:Code></o:ExtPropDef></c:ExtPropDefs>",
              nullptr, "element \"c:ExtPropDefs\" is given twice", 1);
    modelCase("a model text after the databases", TailSlot, "<a:ExtData>late</a:ExtData>", nullptr,
              "element \"a:ExtData\" after \"c:Databases\"");
    modelCase("the model's mode after the databases", TailSlot, "<a:Mode>0</a:Mode>", nullptr,
              "element \"a:Mode\" after \"c:Databases\"");
    modelCase("the model's property definitions after the databases", TailSlot,
              "<c:ExtPropDefs><o:ExtPropDef><a:Code>B</a:Code></o:ExtPropDef></c:ExtPropDefs>", nullptr,
              "element \"c:ExtPropDefs\" after \"c:Databases\"");
    modelCase("the databases given twice", TailSlot, "<c:Databases><o:Database><a:Name>E</a:Name><c:Tables/></o:Database></c:Databases>",
              nullptr, "element \"c:Databases\" is given twice");
    modelCase("a stray element after the databases", TailSlot, "<o:Stray><a:ExtData>x</a:ExtData></o:Stray>", kModelTexts);
    modelCase("a database text after the tables", DatabaseSlot, "<a:ExtData>late</a:ExtData>", nullptr,
              "element \"a:ExtData\" after \"c:Tables\"");
    // An element inside a text is no item of the vocabulary: refused wherever it stands among the
    // text's characters, as one inside a record's field is.
    const auto elementInText = [&](const char *name, const QByteArray &text, const char *element) {
        modelCase(name, RootSlot, text, nullptr, element, 0);
    };
    elementInText("a blank after the last element of a text", "<a:ExtData>x<b/> </a:ExtData>", "unknown element \"b\"");
    elementInText("a blank between elements of a text", "<a:ExtData>x<b/> <c/></a:ExtData>", "unknown element \"b\"");
    elementInText("a blank as a reference after an element of a text", "<a:ExtData>x<b/>&#32;</a:ExtData>",
                  "unknown element \"b\"");
    elementInText("a blank as a reference before an element of a text", "<a:ExtData>&#32;<b/>x</a:ExtData>",
                  "unknown element \"b\"");
    elementInText("only blanks, one a reference, beside an element", "<a:ExtData>&#32;<b/> </a:ExtData>",
                  "unknown element \"b\"");
    elementInText("an element inside the model's remark", "<a:Remark>备<z>9</z>注</a:Remark>", "unknown element \"z\"");
    elementInText("an element inside a text of the model's property", "<c:ExtPropDefs><o:ExtPropDef><a:Code>K<z/></a:Code>"
                  "</o:ExtPropDef></c:ExtPropDefs>", "unknown element \"z\"");
    modelCase("a text of blanks and references without elements", RootSlot, "<a:ExtData> &#32; </a:ExtData>", "model M|||   |");

    // A database's texts go through the database's own checks on every road.
    const auto databaseCase = [&out](const char *name, const QByteArray &texts, const char *database, const char *refusal) {
        Parts p = withRecords(kPlainRecords);
        p.database = texts;
        Case c{name, p, kModelTexts, kSteelRows, refusal, DataSlot, -1};
        c.modelOnly = true;
        c.database = database;
        out.push_back(c);
    };
    databaseCase("a database name the name rules refuse", "<a:Name>Busine's</a:Name>", "",
                 "[Busine's] errorDatabase NameCan only contain letter/figure/underline");
    databaseCase("a database alias the name rules refuse", "<a:Name>D</a:Name><a:AliasName>a b</a:AliasName>", "",
                 "[a b] errorDatabase AliasCan only contain letter/figure/underline/Chinese");
    databaseCase("a database name between blanks", "<a:Name> D2 </a:Name>", "D2", nullptr);
    // The texts and definitions are set in one order whatever order they stand in: the alias is
    // judged before the constants on every road.
    databaseCase("a database's constant before an alias the rules refuse",
                 "<a:Name>D</a:Name><c:ConstDefs><o:ConstDef><a:Code>1x</a:Code><a:Value>1</a:Value></o:ConstDef></c:ConstDefs>"
                 "<a:AliasName>a b</a:AliasName>",
                 "", "[a b] errorDatabase AliasCan only contain letter/figure/underline/Chinese");
    {
        // Read as no table, the table left as it was, it was a failure reported as success.
        Parts p = withRecords(kPlainRecords);
        p.tableRoot = "KTBModel";
        Case c{"a table document of another root", p, kModelTexts, kSteelRows, "unknown element \"KTBModel\"", DocumentSlot, 0};
        c.modelReads = true;
        out.push_back(c);
    }

    // A field schema's items in any order, those of another kind passed by, its numbers numbers.
    const auto detailCase = [&out](const char *name, Slot slot, const QByteArray &text, const char *detail,
                                   const QByteArray &records = kPlainRecords, const char *field = "Memo") {
        Case c{name, withSlot(slot, text, withRecords(records)), kModelTexts, kSteelRows};
        c.detail = detail;
        c.detailField = field;
        out.push_back(c);
    };
    detailCase("a data item before the data type", FieldSlot, "<a:Required>True</a:Required>",
               "ID:0:2,Name:2:0,Memo:2:10\nMemo length 0 trim 0 required 1 message  remark \n");
    detailCase("an item of another kind before a data item", FieldSlot,
               "<a:CalcExpr>1</a:CalcExpr>\n<a:ConstraintErrMsg>bad</a:ConstraintErrMsg>\n<a:Remark>r</a:Remark>",
               "ID:0:2,Name:2:0,Memo:2:10\nMemo length 0 trim 0 required 0 message bad remark r\n");
    detailCase("a truth value written as 1", FieldSlot, "<a:Required>1</a:Required>",
               "ID:0:2,Name:2:0,Memo:2:10\nMemo length 0 trim 0 required 1 message  remark \n");
    {
        const QByteArray elements = "<c:Records>\n<o:Record><ID>1</ID><Name>Steel</Name><Memo>钢</Memo></o:Record>\n"
                                    "<o:Record><ID>2</ID><Name>Wood</Name><Memo>Oak</Memo></o:Record>\n</c:Records>";
        detailCase("a nested-table field before the others", FieldsSlot,
                   "<o:FieldSchema FieldKind=\"7\"><a:FieldName>Sub</a:FieldName><a:DataType>12</a:DataType><o:TableSchema>"
                   "<a:Name>Sub</a:Name><c:FieldSchemas><o:FieldSchema FieldKind=\"0\"><a:FieldName>K</a:FieldName>"
                   "<a:DataType>2</a:DataType></o:FieldSchema></c:FieldSchemas></o:TableSchema></o:FieldSchema>",
                   "Sub:7:12,ID:0:2,Name:2:0,Memo:2:10\nMemo length 0 trim 0 required 0 message  remark \n", elements);
        Case c{"an enumeration's names on lines of their own",
               withSlot(FieldsSlot,
                        "<o:FieldSchema FieldKind=\"3\"><a:FieldName>E</a:FieldName><a:DataType>2</a:DataType>"
                        "<a:EnumNames>A\nB|C</a:EnumNames></o:FieldSchema>",
                        withRecords(elements)),
               kModelTexts, "schema T|||\n<null>|1|Steel|钢\n<null>|2|Wood|Oak"};
        c.detail = "E:3:2,ID:0:2,Name:2:0,Memo:2:10\nE required 0 message  remark  enum A/B/C\n";
        c.detailField = "E";
        out.push_back(c);
    }
    out.push_back({"a length that is no number", withSlot(FieldSlot, "<a:StrLength>x</a:StrLength>", withRecords(kPlainRecords)),
                   nullptr, nullptr, "Invalid integer [x]", FieldSlot, -1});
    out.push_back({"a key's least value that is no number",
                   withSlot(SchemaSlot, "<a:PrimaryKeyMinVal>x</a:PrimaryKeyMinVal>", withRecords(kPlainRecords)), nullptr, nullptr,
                   "Invalid integer [x]", SchemaSlot, -1});
    out.push_back({"a field text after its nested schema",
                   withSlot(FieldSlot, "<o:TableSchema><a:Name>N</a:Name></o:TableSchema>", withRecords(kPlainRecords)), nullptr,
                   nullptr, "element \"a:DataType\" after \"o:TableSchema\"", FieldSlot, 1});
    {
        // The streaming reader reads a table's schema before its data.
        Case c{"a table's data before its schema",
               withSlot(TableSlot, "<o:TableData><c:Records Format=\"1\"><o:Record>7,'A','B'</o:Record></c:Records></o:TableData>",
                        withRecords(kPlainRecords)),
               nullptr, nullptr, "element \"o:TableSchema\" after \"o:TableData\"", TableSlot, 1};
        c.modelOnly = true;
        out.push_back(c);
    }
    // A definition's items in any order, those it does not read passed by; every item of a
    // collection one of its items.
    detailCase("a definition item's text it does not read, before those it reads", SchemaSlot,
               "<c:ExtPropDefs><o:ExtPropDef><a:Description>d</a:Description><a:Code>K</a:Code><a:Value>V</a:Value>"
               "</o:ExtPropDef></c:ExtPropDefs>",
               "ID:0:2,Name:2:0,Memo:2:10\nMemo length 0 trim 0 required 0 message  remark \nprop K=V");
    detailCase("an item of another name in a collection", SchemaSlot,
               "<c:ConstDefs><o:ExtPropDef><a:Code>K</a:Code><a:Value>1</a:Value></o:ExtPropDef></c:ConstDefs>",
               "ID:0:2,Name:2:0,Memo:2:10\nMemo length 0 trim 0 required 0 message  remark \nconst K=1");
    detailCase("a custom macro's text it does not read, before those it reads", SchemaSlot,
               "<c:TableCustomMacroDefs><o:CustomMacroDef><a:Value>v</a:Value><a:Code>K</a:Code><a:ValueExpr>1</a:ValueExpr>"
               "</o:CustomMacroDef></c:TableCustomMacroDefs>",
               "ID:0:2,Name:2:0,Memo:2:10\nMemo length 0 trim 0 required 0 message  remark \nmacro K=1");
    out.back().macros = true;
    out.push_back({"a custom macro's index that is no number",
                   withSlot(SchemaSlot,
                            "<c:TableCustomMacroDefs><o:CustomMacroDef index=\"x\"><a:Code>K</a:Code><a:ValueExpr>1</a:ValueExpr>"
                            "</o:CustomMacroDef></c:TableCustomMacroDefs>",
                            withRecords(kPlainRecords)),
                   nullptr, nullptr, "Invalid integer [x]", SchemaSlot, -1});
    out.back().macros = true;
    {
        // The document parser would pass by what stands before the root, which the stream reader
        // refuses there.
        Parts p = withRecords(kPlainRecords);
        p.declaration = "junk" + p.declaration;
        Case c{"bytes before the declaration", p, nullptr, nullptr,
               "Invalid XML model document: Start tag expected. (line 1, column 1)", RootSlot, -1};
        c.modelRefusal = "The file is not a model file";
        out.push_back(c);
    }
    // The stream reader takes a control character in a name, which XML allows nowhere and the
    // document parser reads otherwise.
    {
        Parts p = withRecords(kPlainRecords);
        p.rootFirst = "x\x0f" + QByteArray(3, '\0') + "=\"1\" ";
        out.push_back({"control characters in an attribute's name", p, nullptr, nullptr, "holds a control character", DocumentSlot, 0});
    }
    modelCase("a mode no model has", RootSlot, "<a:Mode>3</a:Mode>", nullptr, "Invalid model mode [3] in the XML model document", -1);
    out.back().parts.slots[DataSlot] = "<c:Records Format=\"1\">\n<o:Record>1,'Steel'</o:Record>\n</c:Records>";
    // An instruction ends at its first "?>", a quote in it or not.
    out.push_back({"a quote in an instruction before the root",
                   declared("UTF-8", kPlainRecords), kModelTexts, kSteelRows});
    out.back().parts.declaration += "<?note say \"hi?>";
    // A document that gives no mode does not vouch for its data: its rules are checked.
    out.push_back({"a value twice in a unique field, the document giving no mode",
                   withSlot(FieldSlot, "<a:IsUnique>True</a:IsUnique>",
                            withRecords("<c:Records Format=\"1\">\n<o:Record>1,'Steel','x'</o:Record>\n"
                                        "<o:Record>2,'Wood','x'</o:Record>\n</c:Records>")),
                   nullptr, nullptr, "Table[T] in error: data in field[Memo] are not unique", DataSlot, -1});

    // Written in 16-bit units: every road reads the characters the units are, whatever the order
    // of their bytes and whether a mark says it.
    out.push_back({"written in UTF-16, big-endian with its mark", declared("UTF-16"), kModelTexts, kSteelRows});
    out.back().form = Case::Utf16BigEndianMarked;
    out.push_back({"written in UTF-16, little-endian without a mark", declared("UTF-16"), kModelTexts, kSteelRows});
    out.back().form = Case::Utf16LittleEndian;

    // A record's field elements are the table's fields, each once, in any order.
    out.push_back({"a field element named after no field",
                   withRecords("<c:Records>\n<o:Record><ID>1</ID><Nam>x</Nam></o:Record>\n"
                               "<o:Record><ID>2</ID><Name>y</Name></o:Record>\n</c:Records>"),
                   nullptr, nullptr, "unknown element \"Nam\"", DataSlot, 1});
    out.push_back({"field elements in another order than the fields",
                   withRecords("<c:Records>\n<o:Record><Memo>钢</Memo><ID>1</ID><Name>Steel</Name></o:Record>\n"
                               "<o:Record><Name>Wood</Name><Memo>Oak</Memo><ID>2</ID></o:Record>\n</c:Records>"),
                   kModelTexts, kSteelRows});
    out.push_back({"a field element given twice",
                   withRecords("<c:Records>\n<o:Record><ID>1</ID><Name>Steel</Name><Memo>钢</Memo><name>Iron</name></o:Record>\n"
                               "</c:Records>"),
                   nullptr, nullptr, "element \"name\" is given twice", DataSlot, 1});
    {
        // A nested table's records hold its own fields, not its owner's.
        const QByteArray sub = "<o:FieldSchema FieldKind=\"7\"><a:FieldName>Sub</a:FieldName><a:DataType>12</a:DataType>"
                               "<o:TableSchema><a:Name>Sub</a:Name><c:FieldSchemas><o:FieldSchema FieldKind=\"0\">"
                               "<a:FieldName>K</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema></c:FieldSchemas>"
                               "</o:TableSchema></o:FieldSchema>";
        out.push_back({"a nested table's record holding an element named after none of its fields",
                       withSlot(FieldsSlot, sub,
                                withRecords("<c:Records>\n<o:Record><Sub><c:Records><o:Record><K>1</K></o:Record></c:Records>"
                                            "</Sub><ID>1</ID><Name>Steel</Name><Memo>钢</Memo></o:Record>\n"
                                            "<o:Record><Sub><c:Records><o:Record><K>2</K><Name>x</Name></o:Record></c:Records>"
                                            "</Sub><ID>2</ID><Name>Wood</Name><Memo>Oak</Memo></o:Record>\n</c:Records>")),
                       nullptr, nullptr, "unknown element \"Name\"", DataSlot, 2});
        out.push_back({"a nested table's records read with their own fields",
                       withSlot(FieldsSlot, sub,
                                withRecords("<c:Records>\n<o:Record><Sub><c:Records><o:Record><K>1</K></o:Record></c:Records>"
                                            "</Sub><ID>1</ID><Name>Steel</Name><Memo>钢</Memo></o:Record>\n"
                                            "<o:Record><ID>2</ID><Name>Wood</Name><Memo>Oak</Memo></o:Record>\n</c:Records>")),
                       kModelTexts, "schema T|||\n1|Steel|钢\n2|Wood|Oak"});
    }

    // Entities a document type declares are no document's business here: the model roads refuse
    // them, an external one is never fetched.
    {
        Parts p = withRecords("<c:Records Format=\"1\">\n<o:Record>1,'&co;','钢'</o:Record>\n</c:Records>");
        p.declaration += "<!DOCTYPE KTBModel [<!ENTITY co \"Co\">]>";
        out.push_back({"a document type declaring an internal entity", p, nullptr, nullptr,
                       "The file is not a model file: its document type declares entities", RootSlot, -1});
        p.declaration = declared("UTF-8").declaration + "<!DOCTYPE KTBModel [<!ENTITY ext SYSTEM \"ext.txt\">]>";
        p.slots[DataSlot].replace("&co;", "&ext;");
        out.push_back({"a document type declaring an external entity", p, nullptr, nullptr,
                       "The file is not a model file: its document type declares entities", RootSlot, -1});
    }

    // An element inside a schema's text, as inside a record's field.
    out.push_back({"an element inside a field's name",
                   withSlot(FieldsSlot,
                            "<o:FieldSchema FieldKind=\"2\"><a:FieldName>E<z>9</z></a:FieldName><a:DataType>0</a:DataType>"
                            "</o:FieldSchema>",
                            withRecords(kPlainRecords)),
                   nullptr, nullptr, "unknown element \"z\"", FieldsSlot, 0});
    out.push_back({"an element inside the table's name", withSlot(NameSlot, "<a:Name>T<z>9</z></a:Name>", withRecords(kPlainRecords)),
                   nullptr, nullptr, "unknown element \"z\"", NameSlot, 0});
    out.push_back({"an element inside the table's remark",
                   withSlot(SchemaSlot, "<a:Remark>备<z>9</z>注</a:Remark>", withRecords(kPlainRecords)), nullptr, nullptr,
                   "unknown element \"z\"", SchemaSlot, 0});

    // A text that begins with U+FEFF keeps it on every road: only the file's first bytes can be
    // its byte-order mark. Two marks stay two; after a comment, in a character-data section and
    // in a text longer than a node keeps in memory, alike.
    {
        const QByteArray mark = "\xEF\xBB\xBF";
        modelCase("a mark starting the model's remark", RootSlot, "<a:Remark>" + mark + "r</a:Remark>",
                  "model M||||\xEF\xBB\xBFr");
        Parts p = withSlot(RootSlot, "<a:Remark>" + mark + mark + "r</a:Remark>", withRecords(kPlainRecords));
        p.declaration = mark + p.declaration;
        Case c{"a file's mark, then two starting the model's remark", p, "model M||||\xEF\xBB\xBF\xEF\xBB\xBFr", kSteelRows};
        c.modelOnly = true;
        out.push_back(c);
        out.push_back({"a mark starting the table's remark and data",
                       withSlot(SchemaSlot, "<a:Remark>" + mark + "r</a:Remark>\n<a:ExtData>" + mark + "e</a:ExtData>",
                                withRecords(kPlainRecords)),
                       kModelTexts, "schema T||\xEF\xBB\xBFr|\xEF\xBB\xBF" "e\n1|Steel|钢\n2|Wood|Oak"});
        out.push_back({"a mark starting the table's alias",
                       withSlot(SchemaSlot, "<a:AliasName>" + mark + "al</a:AliasName>", withRecords(kPlainRecords)),
                       kModelTexts, "schema T|\xEF\xBB\xBF" "al||\n1|Steel|钢\n2|Wood|Oak"});
        detailCase("a mark starting a field's remark", FieldSlot, "<a:Remark>" + mark + "r</a:Remark>",
                   "ID:0:2,Name:2:0,Memo:2:10\nMemo length 0 trim 0 required 0 message  remark \xEF\xBB\xBFr\n");
        Parts d = withRecords(kPlainRecords);
        d.database = "<a:Name>D</a:Name><a:DisplayName>" + mark + "shown</a:DisplayName>";
        Case shown{"a mark starting a database's display name", d, kModelTexts, kSteelRows};
        shown.modelOnly = true;
        shown.databaseDisplayName = "\xEF\xBB\xBFshown";
        out.push_back(shown);
        out.push_back({"a mark starting values in a value line",
                       withRecords("<c:Records Format=\"1\">\n<o:Record>1,'" + mark + "Steel','" + mark + "'</o:Record>\n"
                                   "<o:Record>2,'Wood','Oak'</o:Record>\n</c:Records>"),
                       kModelTexts, "schema T|||\n1|\xEF\xBB\xBFSteel|\xEF\xBB\xBF\n2|Wood|Oak"});
        out.push_back({"a mark starting field elements",
                       withRecords("<c:Records>\n<o:Record><ID>1</ID><Name>" + mark + "Steel</Name><Memo>" + mark + mark +
                                   "</Memo></o:Record>\n<o:Record><ID>2</ID><Name>W<!--a-->" + mark +
                                   "ood</Name><Memo><![CDATA[" + mark + "Oak]]></Memo></o:Record>\n</c:Records>"),
                       kModelTexts, "schema T|||\n1|\xEF\xBB\xBFSteel|\xEF\xBB\xBF\xEF\xBB\xBF\n2|W\xEF\xBB\xBFood|\xEF\xBB\xBFOak"});
        static const std::string longRows = "schema T|||\n1|Steel|\xEF\xBB\xBF" + std::string(5000, 'x') + "\n2|Wood|Oak";
        out.push_back({"a mark starting a field element longer than a node holds in memory",
                       withRecords("<c:Records>\n<o:Record><ID>1</ID><Name>Steel</Name><Memo>" + mark + QByteArray(5000, 'x') +
                                   "</Memo></o:Record>\n<o:Record><ID>2</ID><Name>Wood</Name><Memo>Oak</Memo></o:Record>\n"
                                   "</c:Records>"),
                       kModelTexts, longRows.c_str()});
    }

    // A lone surrogate has no place in an XML text, neither as a reference nor as the bytes UTF-8
    // would give it: refused on every road, never read as "?".
    out.push_back({"a lone surrogate as a character reference",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'a&#xD800;b','钢'</o:Record>\n</c:Records>"), nullptr,
                   nullptr, "Invalid character reference.", DataSlot, 1});
    out.push_back({"a lone surrogate's bytes in a value line",
                   withRecords("<c:Records Format=\"1\">\n<o:Record>1,'a\xED\xA0\x80b','钢'</o:Record>\n</c:Records>"),
                   nullptr, nullptr, "is no character of it", DataSlot, 1});
    out.push_back({"a lone surrogate's bytes in a field element",
                   withRecords("<c:Records>\n<o:Record><ID>1</ID><Name>\xED\xB0\x80</Name><Memo>x</Memo></o:Record>\n</c:Records>"),
                   nullptr, nullptr, "is no character of it", DataSlot, 1});

    // A file broken off part-way: every road names the line where it ends.
    out.push_back({"a file cut part-way through a record", withRecords(kPlainRecords), nullptr, nullptr,
                   "Premature end of document.", DataSlot, 2});
    out.back().cutAfter = "<o:Record>2,'Wo";
    return out;
}

// The document of a case as a model file, as one of format version 2.3.8, and as a table
// document; each with the lines its slots start on.
struct Texts {
    QByteArray model, model238, table;
    int modelLine[SlotCount], tableLine[SlotCount];
};

Texts textsOf(const Case &c)
{
    Texts t;
    Parts old = c.parts;
    old.version = "2.3.8";
    int unused[SlotCount];
    t.model = modelDocument(c.parts, t.modelLine);
    t.model238 = modelDocument(old, unused);
    t.table = tableDocument(c.parts, t.tableLine);
    for (QByteArray *text : {&t.model, &t.model238, &t.table}) {
        if (c.cutAfter)
            text->truncate(text->indexOf(c.cutAfter) + int(qstrlen(c.cutAfter)));
        if (c.crlf)
            text->replace("\n", "\r\n");
        if (c.parts.declaration.contains("GB")) {
            *text = kgbk::encode(QString::fromUtf8(*text));
        }
        if (c.form != Case::Utf8Bytes) {
            const QString chars = QString::fromUtf8(*text);
            QByteArray units;
            if (c.form == Case::Utf16BigEndianMarked)
                units = "\xFE\xFF";
            for (const QChar ch : chars) {
                const char high = char(ch.unicode() >> 8), low = char(ch.unicode() & 0xFF);
                if (c.form == Case::Utf16BigEndianMarked)
                    units.append(high).append(low);
                else
                    units.append(low).append(high);
            }
            *text = units;
        }
    }
    return t;
}

QString expectedRefusal(const Case &c, const int *lines)
{
    if (c.lineInSlot < 0)
        return QString::fromUtf8(c.refusal);
    return QStringLiteral("%1 (line %2,").arg(QString::fromUtf8(c.refusal)).arg(lines[c.slot] + c.lineInSlot);
}

} // namespace

TEST_F(ModelFileOneReading, EveryRoadGivesTheSameValuesOrTheSameRefusal)
{
    for (const Case &c : cases()) {
        const Texts texts = textsOf(c);
        const QString path = write("m.xml", texts.model);
        const QString path238 = write("m238.xml", texts.model238);
        for (const ModelRoad &road : kModelRoads) {
            const std::string what = std::string(c.name) + ", " + road.name;
            CKTBModel *held = makeModel();
            build(held);
            held->setMode(mOperating);
            const QString before = dumpModel(held);
            const QString failure = failureOf([&] { road.load(held, road.version238 ? path238 : path); });
            if (c.macros && road.simple) {
                EXPECT_EQ(failure.toStdString(), "") << what;
                EXPECT_EQ(readingOf(held).toStdString(), std::string(kModelTexts) + "\n" + kSteelRows) << what;
            } else if (c.refusal && !c.modelReads) {
                const QString refusal = c.modelRefusal && !road.readerAlone ? QString::fromUtf8(c.modelRefusal)
                                                                             : expectedRefusal(c, texts.modelLine);
                EXPECT_NE(failure.indexOf(refusal), -1) << what << ": " << failure.toStdString();
                EXPECT_EQ(dumpModel(held).toStdString(), before.toStdString()) << what;
            } else {
                EXPECT_EQ(failure.toStdString(), "") << what;
                EXPECT_EQ(readingOf(held).toStdString(), std::string(c.modelTexts) + "\n" + c.rows) << what;
                if (held->databaseCount() == 1) {
                    EXPECT_EQ(held->databaseAt(0)->name().toStdString(), c.database) << what;
                    if (c.databaseDisplayName)
                        EXPECT_EQ(held->databaseAt(0)->displayName().toStdString(), c.databaseDisplayName) << what;
                    if (c.detail && held->databaseAt(0)->tableList()->count() == 1)
                        EXPECT_EQ(detailOf(held->databaseAt(0)->tableList()->tableAt(0), QLatin1String(c.detailField)).toStdString(),
                                  c.detail)
                            << what;
                }
            }
            held->Release();
        }
        if (c.cutAfter) {
            // The engine's document model, which reads other XML files, names the line as well.
            const QString failure = failureOf([&] { loadKVNXMLDocument(path); });
            const QString line = QStringLiteral("（第 %1 行").arg(texts.modelLine[c.slot] + c.lineInSlot);
            EXPECT_NE(failure.indexOf(line), -1) << c.name << ", the document model: " << failure.toStdString();
        }
        if (c.modelOnly)
            continue;
        const QString tablePath = write("t.xml", texts.table);
        for (const TableRoad &road : kTableRoads) {
            const std::string what = std::string(c.name) + ", " + road.name;
            // What the table held before: another schema and record.
            Parts other = withRecords("<c:Records Format=\"1\"><o:Record>9,'Old','x'</o:Record></c:Records>");
            other.slots[SchemaSlot] = "<a:AliasName>Held</a:AliasName><a:Remark>r</a:Remark><a:ExtData>e</a:ExtData>";
            other.slots[FieldSlot] = "<a:AliasName>HeldMemo</a:AliasName>";
            int unused[SlotCount];
            CKTBTempTable *held = heldTableFrom(tableDocument(other, unused));
            const QString before = heldTableOf(held);
            ASSERT_EQ(before.toStdString(), "mode 2 fields ID:0:2:,Name:2:0:,Memo:2:10:HeldMemo\nschema T|Held|r|e\n9|Old|x");
            const QString failure = failureOf([&] { road.load(held, tablePath, texts.table); });
            if (c.refusal) {
                EXPECT_NE(failure.indexOf(expectedRefusal(c, texts.tableLine)), -1) << what << ": " << failure.toStdString();
                EXPECT_EQ(heldTableOf(held).toStdString(), before.toStdString()) << what;
            } else {
                EXPECT_EQ(failure.toStdString(), "") << what;
                EXPECT_EQ(rowsOf(held).toStdString(), c.rows) << what;
                if (c.detail)
                    EXPECT_EQ(detailOf(held, QLatin1String(c.detailField)).toStdString(), c.detail) << what;
            }
            held->Release();
        }
    }
}

namespace {
// A temporary-table document of one table Free (Memo, no key field) and the records it holds.
QByteArray keylessDocument(const QByteArray &records)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KTBTempTable DataFormatVersion=\"2.5.12\" xmlns:a=\"attribute\" "
           "xmlns:c=\"collection\" xmlns:o=\"object\">\n<o:TableSchema><a:Name>Free</a:Name><c:FieldSchemas>\n"
           "<o:FieldSchema FieldKind=\"2\"><a:FieldName>Memo</a:FieldName><a:DataType>0</a:DataType></o:FieldSchema>\n"
           "</c:FieldSchemas></o:TableSchema>\n<o:TableData><c:Records Format=\"1\">" +
           records + "</c:Records></o:TableData>\n</KTBTempTable>\n";
}
} // namespace

// A temporary table without a key field (as a query's result is) reads a document, or keeps what
// it held when the document is refused, as one with a key does; so does a keyed one reading a
// document without a key.
TEST_F(ModelFileOneReading, TablesWithoutAKeyAreReadAndKeptAlike)
{
    int lines[SlotCount];
    const QByteArray keyed = tableDocument(withRecords(kPlainRecords), lines);
    const QByteArray keyedRefused = tableDocument(withRecords("<c:Records Format=\"1\"><o:Record>1,'Steel','钢'</o:Record>"
                                                              "<o:Record>2,'Wood'</o:Record></c:Records>"),
                                                  lines);
    const struct {
        const char *name;
        QByteArray held;
    } helds[] = {{"keyed", keyed}, {"keyless", keylessDocument("<o:Record>'old'</o:Record>")}};
    const struct {
        const char *name;
        QByteArray text;
        const char *reading; // null: refused, the held table unchanged
    } documents[] = {
        {"keyed", keyed, kSteelRows},
        {"keyed, refused", keyedRefused, nullptr},
        {"keyless", keylessDocument("<o:Record>'a'</o:Record><o:Record>'b'</o:Record>"), "schema Free|||\na\nb"},
        {"keyless, refused", keylessDocument("<o:Record>'a'</o:Record><o:Record>'b','c'</o:Record>"), nullptr},
    };
    for (const auto &h : helds) {
        for (const auto &d : documents) {
            const QString path = write("t.xml", d.text);
            for (const TableRoad &road : kTableRoads) {
                const std::string what = std::string(h.name) + " table, " + d.name + " document, " + road.name;
                CKTBTempTable *held = heldTableFrom(h.held);
                const QString before = heldTableOf(held);
                const QString failure = failureOf([&] { road.load(held, path, d.text); });
                if (d.reading) {
                    EXPECT_EQ(failure.toStdString(), "") << what;
                    EXPECT_EQ(rowsOf(held).toStdString(), d.reading) << what;
                } else {
                    EXPECT_NE(failure.indexOf(QLatin1String("'s record data and the number of fields does not match")), -1)
                        << what << ": " << failure.toStdString();
                    EXPECT_EQ(heldTableOf(held).toStdString(), before.toStdString()) << what;
                }
                held->Release();
            }
        }
    }
}

// A model file without the optional texts, loaded over a model that holds them: the model holds
// what the file holds and nothing of what it held.
TEST_F(ModelFileOneReading, TextsTheFileLeavesOutAreNotKept)
{
    int lines[SlotCount];
    const QString path = write("m.xml", modelDocument(withRecords(kPlainRecords), lines));
    for (const ModelRoad &road : kModelRoads) {
        if (road.version238)
            continue;
        CKTBModel *held = makeModel();
        build(held);
        held->setMode(mDesign);
        held->setExtData(QStringLiteral("ext"));
        held->setDisplayName(QStringLiteral("Shown"));
        held->setMode(mOperating);
        ASSERT_EQ(readingOf(held).section('\n', 0, 0).toStdString(), "model Project|P|Shown|ext|备注 Owner");
        EXPECT_EQ(failureOf([&] { road.load(held, path); }).toStdString(), "") << road.name;
        EXPECT_EQ(readingOf(held).toStdString(), std::string(kModelTexts) + "\n" + kSteelRows) << road.name;
        EXPECT_EQ(held->bizVersion(), QString()) << road.name;
        held->Release();
    }
}

} // namespace ktbonereading_test
