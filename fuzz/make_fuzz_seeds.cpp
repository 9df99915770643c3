// Writes the starting corpus of every fuzz target into <folder>/<target>/ (default fuzz/seeds):
// a few valid inputs each, made by the engine's own writers so that their bytes are exact.
// Each seed is read back once here, so a writer change that breaks a seed is noticed. The seeds
// are the same from run to run except the zip encryption's, whose header bytes are random.
#include "commandstreammodel.h"
#include "kbinaryio.h"
#include "kcomstream.h"
#include "ktbcalcfieldschema.h"
#include "ktbcommandcenter.h"
#include "ktbcontainer.h"
#include "ktbmodeldata.h"
#include "ktbmodelcommands.h"
#include "ktbrecordcommands.h"
#include "ktbrecordstreams.h"
#include "ktbschemarecords.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodeltables.h"
#include "ktbsubmodelfields.h"
#include "ktbfield.h"
#include "ktestfieldimages.h"
#include "kxpengine.h"
#include "kconvert.h"
#include "kdescipher.h"
#include "kjsonutils.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "kvnxml.h"
#include "ktbjsonmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbxmlwriter.h"
#include "kmemorystream.h"
#include "kstringobjectlist.h"
#include "kvnexception.h"
#include "kxmldocument.h"
#include "kzipcrypt.h"
#include "kzlibdevice.h"
#include "ktbdatabase.h"
#include "ktbexprfieldschema.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodelstreams.h"
#include "ktbmodelstreams2.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtemptable.h"
#include "ktbxmlwriter.h"
#include "text/kgbkcodec.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Builds small valid inputs in memory or in temporary files and stores them as seed files under
// one root folder. main sets the root first and then runs the seed functions one after another;
// what they share is this root and the helper functions. A typical one fills a table or a model,
// lets an engine writer produce the bytes, often reads them back, and hands them to writeSeed,
// behind an options byte where the target expects one. A failed check ends the run at once through
// fail, so exit code 0 means that the checks made here passed.
QString g_root;

// Ends the process with exit code 1 and does not return, so callers go on as if the tested
// condition holds. The caller's locals are not destroyed, and seeds written earlier stay on disk.
void fail(const char *what)
{
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", what);
    std::exit(1);
}

// Needs g_root to be set. The folder is made if it is missing, an older seed of the same name is
// overwritten, and a short write counts as a failure just like a file that does not open.
void writeSeed(const char *target, const char *name, const QByteArray &bytes)
{
    const QString dir = g_root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write a seed");
}

// Collects in memory what a writer puts on a device. The buffer is open for reading too, so a
// writer may go back and patch a length; the result is the whole content, wherever the position
// was left.
QByteArray written(const std::function<void(QIODevice *)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    write(&buffer);
    return buffer.data();
}

// Targets whose input is one options byte followed by UTF-8 text.
QByteArray optionsAndText(char options, const char *utf8) { return QByteArray(1, options) + QByteArray(utf8); }

// Eight characters, seven Chinese and one space: 15 bytes in GBK, 22 in UTF-8. Since the encodings
// differ for it, a seed shows which text form it carries. Several functions cut prefixes from it.
const QString kChinese = QString::fromUtf8("定额子目 人工费");

// The texts are chosen for their tokens and are not read back here. The options byte is 0, 15 (the
// low four bits) or 1, and has to agree with what the tokenizer target makes of it.
void tokenizerSeeds()
{
    writeSeed("tokenizer", "expression", optionsAndText(0, "Abs(a + 1) * 2.5e3 - 'it''s' <> b"));
    writeSeed("tokenizer", "groups", optionsAndText(0x0F, "(a, [b, {c}]) /* note */ d // tail"));
    writeSeed("tokenizer", "list", optionsAndText(1, "1, 'x, y', \"2020-01-01\", NullInteger, {6B29FC40-CA47-1067-B31D-00DD010662DA}"));
}

void exprparserSeeds()
{
    writeSeed("exprparser", "arithmetic", optionsAndText(0, "(a + 2) * -bc - 3!"));
    writeSeed("exprparser", "boolean", optionsAndText(1, "Not (ab = 3) And (b1 Or bb) || x <> y"));
    writeSeed("exprparser", "delimiters", optionsAndText(6, "Abs(a - 12) {skipped} # note # + 1.5 * 2"));
    writeSeed("exprparser", "is_null", optionsAndText(0, "a Is Null Or Abs(-2.5) == 2.5"));
}

// The program target builds its expression from the bytes themselves: a depth byte, then
// choices of operators, functions and operands.
void exprprogramSeeds()
{
    writeSeed("exprprogram", "arithmetic", QByteArray::fromHex("0503020104010002060503070802"));
    writeSeed("exprprogram", "functions", QByteArray::fromHex("04030011020300a1010503000700"));
    writeSeed("exprprogram", "nulls", QByteArray::fromHex("13040a15020400150b0313"));
}

void binaryioSeeds()
{
    writeSeed("binaryio", "unicode_text", written([](QIODevice *d) { writeStrToStream(d, kChinese, true); }));
    writeSeed("binaryio", "gbk_text", written([](QIODevice *d) {
                  writeStrToStream(d, kChinese, false);
                  writeShortStrToStream(d, kChinese, false);
              }));
    writeSeed("binaryio", "bytes_guid", written([](QIODevice *d) {
                  // The length is given because the data starts with a zero byte; without it the
                  // constructor would stop there and the array would be empty.
                  writeByteArrayToStream(d, QByteArray("\x00\x01\xFE\xFF", 4));
                  writeGUIDToStream(d, strToGUID(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}")));
              }));
    writeSeed("binaryio", "variant_record", written([](QIODevice *d) {
                  // 1 << 40 lies beyond 32 bits and ~0ULL beyond the signed 64-bit range, so a
                  // reader that narrows either of them returns another value.
                  const QVariant values[] = {QVariant(42), QVariant(-1.5), QVariant(kChinese), QVariant(true),
                                             QVariant(qlonglong(1) << 40), QVariant(QByteArray("ab")),
                                             QVariant(qulonglong(~0ULL))};
                  for (const QVariant &v : values)
                      writeVariantToStream(d, v);
              }));
    writeSeed("binaryio", "numbers", written([](QIODevice *d) {
                  // The type of the argument decides what is written, so the casts are part of the
                  // seed: without its cast the 7 would be an int like -123456 below.
                  writeToStream(d, char(7));
                  writeToStream(d, qint16(-2));
                  writeToStream(d, -123456);
                  writeToStream(d, -(qint64(1) << 50));
                  writeToStream(d, quint64(~0ULL));
                  writeToStream(d, 3.25);
              }));
}

// The source is 15 bytes of GBK text forty times and a 4-byte tail, 604 bytes in all and very
// repetitive. Only the form with the header is expanded again here, and it is compared by size,
// not by content.
void zlibSeeds()
{
    const QByteArray plain = kgbk::encode(kChinese).repeated(40) + QByteArray("tail");
    QByteArray source = plain;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QBuffer withHeader, bare;
    withHeader.open(QIODevice::ReadWrite);
    bare.open(QIODevice::ReadWrite);
    if (!CKVNZlib::compress(&in, &withHeader, true) || !compressWithoutHeader(&in, &bare))
        fail("zlib compress");
    withHeader.seek(0);
    KBlockMemoryStream back;
    if (!CKVNZlib::uncompress(&withHeader, &back) || back.size() != plain.size())
        fail("zlib seed does not expand");
    writeSeed("zlib", "with_header", withHeader.data());
    writeSeed("zlib", "without_header", bare.data());
    QByteArray empty;
    QBuffer emptyIn(&empty), emptyOut;
    emptyIn.open(QIODevice::ReadOnly);
    emptyOut.open(QIODevice::ReadWrite);
    CKVNZlib::compress(&emptyIn, &emptyOut, true);
    writeSeed("zlib", "empty", emptyOut.data());
}

void desSeeds()
{
    // The key the des target deciphers with.
    static const quint8 key[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    // DES works on blocks of 8 bytes. The first text fills exactly one, the GBK text has 15 bytes
    // and the last has 1, so two of the three end in a partial block.
    const QByteArray texts[] = {QByteArray("8 bytes!"), kgbk::encode(kChinese), QByteArray("a")};
    const char *names[] = {"one_block", "gbk_text", "short"};
    for (int i = 0; i < 3; ++i) {
        const QByteArray cipher = tripleDesCryptData(texts[i].constData(), texts[i].size(), key, true);
        // The comparison covers the length too: for the last text a single byte must come back,
        // with no padding left on it.
        if (tripleDesCryptData(cipher.constData(), cipher.size(), key, false) != texts[i])
            fail("des seed does not decipher");
        // The target seeks the stream form to data[0] % (size + 1); a zero first byte keeps it whole.
        writeSeed("des", names[i], cipher);
    }
}

// A model-like document read from source in the declared encoding (none, "UTF-8" or "GB2312") and
// saved in the given one.
QByteArray xmlDocument(const char *declared, const QString &encoding, bool formatted)
{
    // An empty declared gives a declaration without the encoding attribute. XML then defaults to
    // UTF-8, which is why the text below becomes UTF-8 bytes in that case and GBK bytes only for
    // GB2312.
    const QString declaration = *declared ? QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(declared))
                                          : QStringLiteral("<?xml version=\"1.0\"?>");
    // The document has an entity in an attribute, Chinese in an attribute and in text, an empty
    // element, a comment, and a CDATA section whose <raw> must not be taken for a tag.
    const QString text = declaration +
                         QString::fromUtf8("<Model Name=\"定额\" Version=\"3\">"
                                           "<Items><Item ID=\"1\" Code=\"A&amp;B\">人工费</Item><Item ID=\"2\"/>"
                                           "<!-- note --><Text><![CDATA[<raw>]]></Text></Items></Model>");
    const QByteArray source = qstrcmp(declared, "GB2312") == 0 ? kgbk::encode(text) : text.toUtf8();
    auto *doc = new CKVNXMLDocument;
    doc->AddRef();
    QByteArray out;
    try {
        doc->setContent(source);
        doc->setEncoding(encoding);
        doc->setFormatted(formatted);
        doc->setWritesDeclaration(true);
        out = written([&](QIODevice *d) { doc->saveToDevice(d); });
        // A second document reads the output back. It is enough that it has a root: names,
        // attributes and text are not compared.
        auto *again = new CKVNXMLDocument;
        again->AddRef();
        QBuffer in(&out);
        in.open(QIODevice::ReadOnly);
        again->loadFromDevice(&in);
        if (again->root() == nullptr)
            fail("xml seed has no root");
        again->Release();
    } catch (const KVNException &e) {
        fail(qPrintable(e.message()));
    }
    doc->Release();
    return out;
}

void xmlSeeds()
{
    const QByteArray utf8 = xmlDocument("UTF-8", QStringLiteral("UTF-8"), true);
    const QByteArray gbk = xmlDocument("GB2312", QStringLiteral("GB2312"), false);
    const QByteArray utf16 = xmlDocument("", QStringLiteral("UTF-16"), true);
    writeSeed("xmlparser", "utf8.xml", utf8);
    writeSeed("xmlparser", "gbk.xml", gbk);
    writeSeed("xmlparser", "utf16.xml", utf16);
    // The stream reader's target takes an options byte first.
    writeSeed("xmlstreamreader", "utf8.xml", QByteArray(1, 0) + utf8);
    writeSeed("xmlstreamreader", "gbk.xml", QByteArray(1, 1) + gbk);
    writeSeed("xmlstreamreader", "utf16.xml", QByteArray(1, 2) + utf16);
}

void jsonSeeds()
{
    QJsonObject object;
    writeStrToJSON(object, QStringLiteral("Name"), kChinese, QString());
    writeBoolToJSON(object, QStringLiteral("Locked"), true, false);
    writeIntToJSON(object, QStringLiteral("Count"), -7, 0);
    writeFloatToJSON(object, QStringLiteral("Price"), 12.5, 0.0);
    // 2 to the power 53, 9007199254740992, ends the range in which a double holds each whole
    // number exactly. The value on the next line, with all 64 bits set, is far beyond it.
    writeInt64ToJSON(object, QStringLiteral("Big"), qint64(1) << 53, 0);
    writeUInt64ToJSON(object, QStringLiteral("Mask"), ~0ULL, 0);
    writeBase64StrToJSON(object, QStringLiteral("Note"), kChinese, QString());
    QJsonObject inner;
    writeStrToJSON(inner, QStringLiteral("Unit"), QStringLiteral("m\u00B3"), QString());
    object.insert(QStringLiteral("Inner"), inner);
    const QString file = QDir::tempPath() + QStringLiteral("/make_fuzz_seeds.json");
    saveJSONDocument(QJsonDocument(object), file);
    if (loadJSONDocument(file).object() != object)
        fail("json seed does not load back");
    QFile saved(file);
    saved.open(QIODevice::ReadOnly);
    writeSeed("json", "object.json", saved.readAll());
    saved.close();
    QFile::remove(file);
    // A hand-written text with an array at the top, since the object saved above cannot give that
    // form.
    writeSeed("json", "array.json", QByteArray("[1, -2.5e3, \"x\", null, true, {\"a\": [ ]}]"));
}

// A model document: one database with a keyed table of text records, a property table and
// definitions at every level; the packed form carries a whole-table block instead.
QByteArray jsonModelDocument(const QString &billData)
{
    // In the raw string \n stays a backslash and an n, so it is a JSON escape and not a line
    // break. %1 stands in two places, the Region value and the record of Info; %2 is the whole
    // TableData object of Bill.
    const QString text = QStringLiteral(R"({"KTBModel": {"KTBModelNode": true, "DataFormatVersion": "2.5.12", "a:Version": "2.5.12",
 "SimpleDataIntf": "False", "a:Name": "Cost", "a:Mode": 2, "a:Remark": "line\n two",
 "c:ExtPropDefs": [{"a:Code": "Region", "a:Value": "%1"}], "c:ConstDefs": [{"a:Code": "Rate", "a:Value": "3"}],
 "c:Databases": [{"a:Name": "Business", "a:LogCommand": false, "c:Scripts": [{"a:Name": "Init", "a:Value": "a;\n b;"}],
  "c:Tables": [
   {"TableKind": 0, "o:TableSchema": {"a:Name": "Bill", "a:ApplyUpdateEnabled": false,
     "c:FieldSchemas": [{"FieldKind": 0, "a:FieldName": "ID", "a:DataType": 2},
                        {"FieldKind": 2, "a:FieldName": "Name", "a:StrLength": 255}],
     "c:InsertRuleDefs": {"c:RuleDefs": [{"a:Name": "Named", "a:Constraint": "Name <> ''", "a:ConstraintErrMsg": "No name"}]},
     "c:ReadOnlyRulesDefs": {"c:ReadOnlyRuleDefs": [{"a:Name": "Locked", "a:RecordConstraint": "ID > 100", "a:ConstraintErrMsg": "Locked"}]}},
    "o:TableData": %2},
   {"TableKind": 1, "o:TableSchema": {"a:Name": "Info",
     "c:FieldSchemas": [{"FieldKind": 2, "a:FieldName": "Title", "a:DataType": 10}]},
    "o:TableData": {"RecordsFormat": 1, "c:Records": ["'%1'"]}}]}]}})");
    // Both texts go in with one call, which replaces in a single pass: a %1 inside billData would
    // stay as it is. Callers must fill such places in beforehand.
    return text.arg(kChinese, billData).toUtf8();
}

void jsonmodelSeeds()
{
    // In record text a quote inside a string is doubled, and a comma there does not separate:
    // 1,'O''Brien, Ltd' is two values, 1 and O'Brien, Ltd. The table built below holds the same
    // two records, so both documents describe the same data.
    const QByteArray plain = jsonModelDocument(
        QStringLiteral(R"({"RecordsFormat": 1, "c:Records": ["1,'O''Brien, Ltd'", "2,'%1'"]})").arg(kChinese));
    // The same records as a whole-table block.
    CKTBTable *table = new CKTBTable(nullptr);
    table->AddRef();
    table->createSchema();
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    CKTBFieldSchema *key = fields->insertField(-1, fkPrimaryKey);
    key->setFieldName(QStringLiteral("ID"));
    key->setDataType(dtLongInt);
    CKTBFieldSchema *name = fields->insertField(-1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    table->setMode(CKTBTable::mdLoading);
    for (int i = 1; i <= 2; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeInteger(key, i);
        r->storeString(name, i == 1 ? QStringLiteral("O'Brien, Ltd") : kChinese);
        // Index -1 adds at the end. The table keeps its own reference, so the one from
        // createRecord can be given back right away.
        table->attachRecord(-1, r);
        r->Release();
    }
    const QByteArray packed = jsonModelDocument(
        QStringLiteral(R"({"a:CompressData": true, "o:Records": "%1"})").arg(QString::fromLatin1(ktbXmlTableRecordBlock(table, true))));
    table->Release();
    // Both documents must parse to an object and then go through the model check; no model is
    // built from them here.
    for (const QByteArray &document : {plain, packed}) {
        const QJsonDocument parsed = ktbParseModelJson(document);
        if (!parsed.isObject())
            fail("json model seed does not parse");
        ktbCheckModelJson(parsed.object());
    }
    writeSeed("jsonmodel", "text_records", QByteArray(1, 0) + plain);
    writeSeed("jsonmodel", "simple_data", QByteArray(1, 1) + plain);
    writeSeed("jsonmodel", "packed_records", QByteArray(1, 2) + packed);
}

// Temporary-table documents as the table writes them, plain and with a record block.
void tabledocSeeds()
{
    CKTBTempTable *table = newTempTable(nullptr, nullptr);
    table->AddRef();
    table->schema()->setName(QStringLiteral("Result"));
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    CKTBFieldSchema *code = fields->insertField(-1, fkNormalData);
    code->setFieldName(QStringLiteral("Code"));
    code->setDataType(dtLongInt);
    CKTBFieldSchema *name = fields->insertField(-1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    table->setMode(CKTBTable::mdLoading);
    for (int i = 1; i <= 2; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeInteger(code, i);
        r->storeString(name, i == 1 ? QStringLiteral("O'Brien, Ltd") : kChinese);
        table->attachRecord(-1, r);
        r->Release();
    }
    table->setMode(CKTBTable::mdOperating);
    for (bool compress : {false, true}) {
        const QByteArray document = written([&](QIODevice *d) { CKTBModelXMLWriter().saveTempTableToDevice(d, table, compress); });
        CKTBTempTable *check = newTempTable(nullptr, nullptr);
        check->AddRef();
        // QBuffer wants a pointer to a non-const array. As it is opened for reading only, nothing
        // is written through that pointer.
        QBuffer buffer(const_cast<QByteArray *>(&document));
        buffer.open(QIODevice::ReadOnly);
        check->loadFromDevice(&buffer, 0);
        const int count = check->recordCount();
        check->Release();
        if (count != 2)
            fail("table document seed does not read back");
        writeSeed("tabledoc", compress ? "packed_records.xml" : "text_records.xml", document);
    }
    table->Release();
}

// Model documents for both XML readers: the current version with text records and with a
// whole-table block, and an older one with element records and renumbered field kinds.
void xmldocreaderSeeds()
{
    // %1 is the whole content of TableData: text records, a whole-table block or, further down,
    // field images. The version 2.5.12 stands here twice, as an attribute and as an element.
    const QString current = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<KTBModel KTBModelNode="True" DataFormatVersion="2.5.12" BizVersion="" SimpleDataIntf="False" xmlns:a="attribute" xmlns:c="collection" xmlns:o="object">
 <a:Version>2.5.12</a:Version><a:Name>Cost</a:Name><a:Mode>2</a:Mode>
 <c:ConstDefs><o:ConstDef><a:Code>Rate</a:Code><a:Value>3</a:Value></o:ConstDef></c:ConstDefs>
 <c:Databases><o:Database><a:Name>Business</a:Name>
  <c:Scripts><o:Script a:Name="Init">a;</o:Script></c:Scripts>
  <c:Tables><o:Table TableKind="0"><o:TableSchema><a:Name>Bill</a:Name>
   <c:InsertRuleDefs><o:RuleDef><a:Name>Named</a:Name><a:Constraint>Name &lt;&gt; ''</a:Constraint><a:ConstraintErrMsg>No name</a:ConstraintErrMsg></o:RuleDef></c:InsertRuleDefs>
   <c:FieldSchemas><o:FieldSchema FieldKind="0"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
   <o:FieldSchema FieldKind="2"><a:FieldName>Name</a:FieldName><a:StrLength>255</a:StrLength></o:FieldSchema></c:FieldSchemas>
  </o:TableSchema><o:TableData>%1</o:TableData></o:Table></c:Tables></o:Database></c:Databases>
</KTBModel>
)");
    const QByteArray text = current.arg(QString::fromUtf8(R"(<c:Records Format="1"><o:Record>1,'O''Brien, Ltd'</o:Record><o:Record>2,'定额'</o:Record></c:Records>)")).toUtf8();
    CKTBTable *table = new CKTBTable(nullptr);
    table->AddRef();
    table->createSchema();
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    CKTBFieldSchema *key = fields->insertField(-1, fkPrimaryKey);
    key->setFieldName(QStringLiteral("ID"));
    key->setDataType(dtLongInt);
    CKTBFieldSchema *name = fields->insertField(-1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    table->setMode(CKTBTable::mdLoading);
    for (int i = 1; i <= 2; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeInteger(key, i);
        r->storeString(name, i == 1 ? QStringLiteral("O'Brien, Ltd") : kChinese);
        table->attachRecord(-1, r);
        r->Release();
    }
    const QByteArray packed = current.arg(QStringLiteral("<a:CompressData>True</a:CompressData><o:Records>%1</o:Records>")
                                               .arg(QString::fromLatin1(ktbXmlTableRecordBlock(table, true)))).toUtf8();
    table->Release();
    // Unlike the document above, this one keeps its tables under c:DataSets, its first field has
    // no FieldKind, and a record is an element with one child per field. The record gives no Up,
    // so a reader also meets a field without a value, and the MasterDef names its own table.
    const QByteArray older = QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<KTBModel DataFormatVersion="1.8.16"><c:Databases><o:Database><a:Name>D</a:Name><c:DataSets>
<o:Table><o:TableSchema><a:Name>Head</a:Name><c:FieldSchemas>
 <o:FieldSchema><a:FieldName>HID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
 <o:FieldSchema FieldKind="2"><a:FieldName>Up</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>
 <o:FieldSchema FieldKind="4"><a:FieldName>E</a:FieldName><a:EnumNames>A;B</a:EnumNames></o:FieldSchema>
</c:FieldSchemas><c:MasterDefs><o:MasterDef><a:MasterName>Head</a:MasterName></o:MasterDef></c:MasterDefs></o:TableSchema>
<o:TableData><c:Records><o:R><HID>1</HID><E>B</E></o:R></c:Records></o:TableData></o:Table>
</c:DataSets></o:Database></c:Databases></KTBModel>
)");
    // Format 2.0.9 keeps its records as field images: length, calculated-values byte, then per
    // record a state byte and the value of each field (the name in its 8-bit form).
    QByteArray images;
    // A record is a state byte 0 and the number, then a state byte 0, a length byte and the name.
    // The name part takes 1 + 1 + 12 = 14 bytes in the first record and 1 + 1 + 15 = 17 in the
    // second. The single length byte limits a name to 255 bytes.
    for (int i = 1; i <= 2; ++i) {
        const QByteArray name = i == 1 ? QByteArray("O'Brien, Ltd") : kgbk::encode(kChinese);
        images += QByteArray(1, 0) + written([i](QIODevice *d) { writeIntToStream(d, i); });
        images += QByteArray(1, 0) + QByteArray(1, char(name.size())) + name;
    }
    // The length in front counts the calculated-values byte too, hence size() + 1, but not itself.
    images = written([&](QIODevice *d) { writeIntToStream(d, images.size() + 1); }) + QByteArray(1, 1) + images;
    // A copy of current is changed, since replace works in place; both mentions of the version
    // become 2.0.9. qCompress puts a 4-byte length before its data, and mid(4) drops it so that
    // the Base64 text holds the zlib stream alone.
    const QByteArray fieldImages =
        QString(current)
            .replace(QStringLiteral("2.5.12"), QStringLiteral("2.0.9"))
            .arg(QStringLiteral("<a:CompressData>True</a:CompressData><o:Records>%1</o:Records>")
                     .arg(QString::fromLatin1(qCompress(images).mid(4).toBase64())))
            .toUtf8();
    // This shows that the four documents are well-formed XML, no more: no model is loaded from
    // them here, so a wrong field kind or record would pass.
    for (const QByteArray &document : {text, packed, older, fieldImages})
        if (QBuffer buffer(const_cast<QByteArray *>(&document)); !buffer.open(QIODevice::ReadOnly) || readKVNXMLDocument(&buffer).isNull())
            fail("xml model seed does not parse");
    writeSeed("xmldocreader", "text_records.xml", text);
    writeSeed("xmldocreader", "packed_records.xml", packed);
    writeSeed("xmldocreader", "older.xml", older);
    writeSeed("xmldocreader", "field_images.xml", fieldImages);
}

void stringlistSeeds()
{
    KStringObjectList list;
    list.add(QStringLiteral("Name=") + kChinese);
    list.add(QStringLiteral("Unit=m"));
    list.add(QString());
    list.add(QStringLiteral("tail"));
    const QByteArray saved = written([&](QIODevice *d) { list.saveToStream(d); });
    writeSeed("stringlist", "name_values", QByteArray(1, 0) + saved);
    // The line ends are mixed: \n, \r\n, a lone \r and \n again. If each of them counts, the lines
    // are b, A, a and c, two of them equal but for case. Options 3 sets bits 0 and 1.
    writeSeed("stringlist", "sorted", QByteArray(1, 3) + QByteArray("b\nA\r\na\rc\n"));
    writeSeed("stringlist", "duplicates_refused", QByteArray(1, 9) + QByteArray("x\r\ny\r\nx\r\n"));
}

void zipcryptSeeds()
{
    struct Entry {
        const char *name;
        QByteArray password;
        quint32 check;
        QByteArray plain;
    } entries[] = {
        {"text", QByteArray("secret"), 0x12345678u, kgbk::encode(kChinese)},
        {"no_password", QByteArray(), 0xCAFEBABEu, QByteArray("data")},
        {"header_only", QByteArray("p"), 0x00FF00FFu, QByteArray()},
    };
    for (const Entry &e : entries) {
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        {
            // The braces end the encrypting stream's life before its output is read and before the
            // decrypting stream is set on the same buffer.
            KVNZipEncryptStream stream(&out, e.check, QString::fromLatin1(e.password));
            stream.write(e.plain);
        }
        // The seed tells the target what it needs: one byte of password length, the password, the
        // check value as four little-endian bytes (0x12345678 becomes 78 56 34 12), then the
        // stream. For "secret" the stream starts at byte 1 + 6 + 4 = 11.
        QByteArray seed(1, char(e.password.size()));
        seed += e.password;
        char check[4];
        qToLittleEndian<quint32>(e.check, check);
        seed += QByteArray(check, 4);
        seed += out.data();

        out.seek(0);
        KVNZipDecryptStream back(&out, e.check, QString::fromLatin1(e.password));
        // The header is checked first; readAll runs only if that succeeds and must give back the
        // plain bytes, for header_only an empty array.
        if (!back.checkHeader() || back.readAll() != e.plain)
            fail("zip seed does not decipher");
        writeSeed("zipcrypt", e.name, seed);
    }
}

void listdataSeeds()
{
    // The first byte chooses the list type: 0 integer, 1 int64, 2 uint64, 3 float, 4 date-time,
    // 5 string, 6 Boolean, 7 GUID.
    writeSeed("listdata", "integer", optionsAndText(0, "1, , NullInteger, -2147483648"));
    // The last number is the smallest a signed 64-bit integer can hold. Its digits without the
    // sign are already one too many for the type, so a parser that reads them as signed and
    // negates afterwards overflows.
    writeSeed("listdata", "int64", optionsAndText(1, "1099511627776, NullInt64, -9223372036854775808"));
    writeSeed("listdata", "uint64", optionsAndText(2, "18446744073709551615, 0"));
    writeSeed("listdata", "float", optionsAndText(3, "1.5, -2.25e-3, NullFloat"));
    writeSeed("listdata", "datetime", optionsAndText(4, "\"2020-01-01\", \"\", \"2020-1-5 08:30:00\""));
    // The comma in 'x, y' belongs to the string, so this list has five items, not six.
    writeSeed("listdata", "string", optionsAndText(5, "'a', 'it''s', '', 'x, y', NullString"));
    writeSeed("listdata", "boolean", optionsAndText(6, "True, false, 1, NullBoolean"));
    writeSeed("listdata", "guid", optionsAndText(7, "{6b29fc40-ca47-1067-b31d-00dd010662da}, NullGUID"));
}

// A model of one database "D" with a keyed table "T" holding two records, in loading mode; one
// reference for the caller.
CKTBModel *seedModel(IKTBEngine *engine)
{
    CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
    model->setMode(0);
    model->setName(QStringLiteral("Seed"));
    IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
    model->add(d);
    // The model keeps the database it was given. The local reference goes back here, and the next
    // line fetches the same database as its concrete class.
    d->Release();
    CKTBDatabase *db = model->databaseAt(0);
    CKTBTable *table = db->tableList()->newTable(0);
    table->setName(QStringLiteral("T"));
    CKTBFieldSchema *key = table->schema()->fieldSchemaList()->insertField(-1, 0);
    key->setFieldName(QStringLiteral("ID"));
    key->setDataType(2);
    CKTBFieldSchema *name = table->schema()->fieldSchemaList()->insertField(-1, 2);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(10);
    db->tableList()->add(table);
    table->Release();
    // Mode 1 begins once database, table and fields are in place; the records are made after that,
    // with names of two and four characters. The caller gets the model still in this mode.
    model->setMode(1);
    for (int i = 1; i <= 2; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeVariant(key, i);
        r->storeText(name, kChinese.left(i * 2));
        table->attachRecord(-1, r);
        r->Release();
    }
    return model;
}

void modelstreamSeeds()
{
    IKTBEngine *engine = nullptr;
    if (ktbGetEngine(&engine) != 0 || !engine)
        fail("no engine for the model stream seeds");
    CKTBModel *model = seedModel(engine);
    struct Form {
        const char *name;
        int layout;
        bool blocks;
    };
    for (const Form &f : {Form{"layout1_blocks", 1, true}, Form{"layout1_inline", 1, false},
                          Form{"layout2_blocks", 2, true}, Form{"layout2_inline", 2, false}}) {
        const QByteArray seed = written([&](QIODevice *d) {
            if (f.layout == 1)
                CKTBModelStreamBuilder().saveToDevice(d, model, true, f.blocks);
            else
                CKTBModelStreamBuilder2().saveToDevice(d, model, true, f.blocks);
        });
        // QBuffer needs a non-const array, and seed is const. The read-back goes into a new model
        // in mode 0, not into the source.
        QByteArray copy = seed;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        CKTBModel *back = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
        back->setMode(0);
        try {
            if (f.layout == 1)
                CKTBModelStreamBuilder().loadFromDevice(&in, back, false, -1, false);
            else
                CKTBModelStreamBuilder2().loadFromDevice(&in, back, false, -1, false);
        } catch (const KVNException &) {
            fail("model stream seed does not read back");
        }
        // The count is tested first, so databaseAt(0) is asked only if there is exactly one
        // database. The check covers the number of records, not their values.
        if (back->databaseCount() != 1 || back->databaseAt(0)->tableList()->tableAt(0)->recordCount() != 2)
            fail("model stream seed reads back wrong");
        back->Release();
        writeSeed("modelstream", f.name, seed);
    }
    // The same model in design with a table without fields, which no other period holds: its
    // readers check its data section instead of reading records.
    model->setMode(0);
    // The model now has two tables, T with its two records and Bare, hence the 2 in the check
    // below.
    CKTBTable *bare = model->databaseAt(0)->tableList()->newTable(0);
    bare->setName(QStringLiteral("Bare"));
    model->databaseAt(0)->tableList()->add(bare);
    bare->Release();
    for (const int layout : {1, 2}) {
        const QByteArray seed = written([&](QIODevice *d) {
            if (layout == 1)
                CKTBModelStreamBuilder().saveToDevice(d, model, true, false);
            else
                CKTBModelStreamBuilder2().saveToDevice(d, model, true, false);
        });
        QByteArray copy = seed;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        CKTBModel *back = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
        back->setMode(0);
        try {
            if (layout == 1)
                CKTBModelStreamBuilder().loadFromDevice(&in, back, false, -1, false);
            else
                CKTBModelStreamBuilder2().loadFromDevice(&in, back, false, -1, false);
        } catch (const KVNException &) {
            fail("design model stream seed does not read back");
        }
        if (back->mode() != 0 || back->databaseCount() != 1 || back->databaseAt(0)->tableList()->count() != 2)
            fail("design model stream seed reads back wrong");
        back->Release();
        writeSeed("modelstream", layout == 1 ? "layout1_design_bare" : "layout2_design_bare", seed);
    }
    model->Release();
    engine->Release();
}


// ---- seeds of the readers that had none ----

// The engine, and a model whose database D holds table T (ID, Name) with rows records; the model
// is left operating. One reference for the caller.
CKTBModel *rowsModel(int rows, bool recordCommands = false)
{
    CKTBModel *model = createModel(recordCommands, nullptr);
    CKTBTable *table = fuzzTable(fuzzDatabase(model), "T");
    CKTBFieldSchema *key = fuzzField(table->schema(), "ID", fkPrimaryKey, dtLongInt);
    CKTBFieldSchema *name = fuzzField(table->schema(), "Name", fkNormalData, dtString);
    // Mode 1 is for loading the records and mode 2 for operating afterwards; the fields have to
    // exist before the records. With rows 0 the result is a model with its schema and an empty
    // table.
    model->setMode(1);
    for (int i = 1; i <= rows; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeInteger(key, i);
        // Odd records get the Chinese text, even ones the ASCII text with a quote and a comma, so
        // two rows already hold both.
        r->storeString(name, i % 2 ? kChinese : QStringLiteral("O'Brien, Ltd"));
        table->attachRecord(-1, r);
        r->Release();
    }
    model->setMode(2);
    return model;
}

// Fetches what an engine writer saved under a temporary path. A file that does not open ends the
// run, so it cannot pass for an empty seed.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("a seed file cannot be read");
    return file.readAll();
}

// Puts a byte string, even an empty one, into the enciphered container. The copy is there because
// QBuffer takes a pointer to a non-const array.
QByteArray containerOf(const QByteArray &image)
{
    QByteArray copy = image;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    return written([&](QIODevice *d) { packEncipheredStream(&in, d); });
}

// The public load path: one byte choosing the road (0 a device, 1 the simple data option, 2 the
// document reader forced, 3 a file into a mode), then a model file of every form.
void loaddispatchSeeds()
{
    CKTBModel *model = rowsModel(3);
    const QString dir = QDir::tempPath() + QStringLiteral("/make_fuzz_seeds_forms");
    QDir().mkpath(dir);
    // The low two bits of the road byte choose the road and, on road 3, the bits above choose the
    // mode: 3 | (2 << 2) is 11, which the target splits into 11 % 4 = 3 and (11 >> 2) % 3 = 2.
    struct Form {
        const char *name;
        int format;
        char road;
    } forms[] = {{"enciphered_xml", 0, 0}, {"plain_xml", 4, 0}, {"binary1", 6, 0}, {"binary2", 7, 0},
                 {"plain_xml_simple", 4, 1}, {"plain_xml_document_reader", 4, 2}, {"enciphered_xml_in_mode", 0, 3 | (2 << 2)}};
    for (const Form &f : forms) {
        const QString path = dir + QStringLiteral("/m");
        model->saveAs(path, f.format);
        const QByteArray bytes = fileBytes(path);
        CKTBModel *back = createModel(false, nullptr);
        // The read-back is a plain loadFromFile without a road or a mode: it checks the file
        // itself, not the way the target will load it.
        try {
            back->loadFromFile(path);
        } catch (const KVNException &) {
            fail("load seed does not load");
        }
        if (back->databaseCount() != 1)
            fail("load seed loads wrong");
        back->Release();
        writeSeed("loaddispatch", f.name, QByteArray(1, f.road) + bytes);
        // A file of layout 1 carries the check of its bytes, which refuses nearly every change
        // before the records: the same file as the writers before the check left it, 8 bytes 0,
        // takes the fuzzer into the readers behind it.
        if (f.format == 6) {
            QByteArray unchecked = bytes;
            // The search text is 7 bytes, a byte 6 and the six characters of _DATA_, and the check
            // starts 4 bytes behind it: found at 100, it covers bytes 111 to 118. Eight zeros
            // replace eight bytes, so the file keeps its length and later data its offsets.
            const int at = unchecked.indexOf(QByteArray("\x06" "_DATA_", 7)) + 7 + 4;
            unchecked.replace(at, 8, QByteArray(8, '\0'));
            writeSeed("loaddispatch", "binary1_without_check", QByteArray(1, f.road) + unchecked);
            // 3 | (1 << 2) is 7, which the target splits into road 3 and mode 1.
            writeSeed("loaddispatch", "binary1_without_check_in_mode", QByteArray(1, char(3 | (1 << 2))) + unchecked);
        }
    }
    // The forms above have a container around XML only; here a binary image is put into one.
    const QByteArray binary = written([&](QIODevice *d) { CKTBModelStreamBuilder().saveToDevice(d, model, true, true); });
    writeSeed("loaddispatch", "enciphered_binary1", QByteArray(1, 0) + containerOf(binary));
    QDir(dir).removeRecursively();
    model->Release();
}

// The container target reads a container, then the same bytes as an enciphered stream block.
void containerSeeds()
{
    CKTBModel *model = rowsModel(2);
    const QByteArray xml = written([&](QIODevice *d) { CKTBModelXMLWriter(true, true).saveToDevice(d, model, true, false); });
    const QByteArray binary = written([&](QIODevice *d) { CKTBModelStreamBuilder().saveToDevice(d, model, true, false); });
    writeSeed("container", "xml_model", containerOf(xml));
    writeSeed("container", "binary_model", containerOf(binary));
    writeSeed("container", "empty_image", containerOf(QByteArray()));
    // This seed has no container around it: 20 times 15 bytes of GBK text, 300 in all, go out as
    // one stream block for the target's second way of reading.
    KBlockMemoryStream block;
    block.write(kgbk::encode(kChinese).repeated(20));
    writeSeed("container", "stream_block", written([&](QIODevice *d) { writeStreamBlock(&block, d, true); }));
    model->Release();
}

// The statements are bare text without an options byte. Together they bring keywords, quoted
// strings, @ names, operators such as :=, a list in brackets and both comment forms; none is
// scanned here.
void qlscannerSeeds()
{
    writeSeed("qlscanner", "select", QByteArray("select ID, Name as N from D.T where ID > 1 and Name like 'A%' order by ID desc;"));
    writeSeed("qlscanner", "changes",
              QByteArray("insert into T (ID, Name) values (3, 'x'); update T set Name = Name + '!' where ID in [1, 2]; "
                         "delete from T where ID = 3 /* done */ // tail"));
    writeSeed("qlscanner", "control",
              QByteArray("declare @n integer; @n := 0; for r in (select * from T) do begin @n := @n + 1 end; "
                         "if @n > 1 then select @n else select 0;"));
    writeSeed("qlscanner", "tables",
              QByteArray("create table Tmp (A integer, B string(20)); create view V as select * from T; remove table Tmp;"));
}

// The target's table: F0 long integer key, then string, text, double, blob, GUID, int64, Boolean.
CKTBTable *recordStreamTable()
{
    CKTBTable *table = new CKTBTable(nullptr);
    table->AddRef();
    table->createSchema();
    table->schema()->setName(QStringLiteral("T"));
    // Field F<i> has types[i], and the store calls below match that order: field 4 takes a blob,
    // field 5 a GUID. A new type must be added to the array, to the loop limit 8 and to the record
    // code together.
    const int types[] = {dtLongInt, dtString, dtText, dtDouble, dtBlob, dtGUID, dtInt64, dtBoolean};
    CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
    for (int i = 0; i < 8; ++i) {
        CKTBFieldSchema *fs = list->insertField(-1, i == 0 ? fkPrimaryKey : fkNormalData);
        fs->setFieldName(QStringLiteral("F%1").arg(i));
        fs->setDataType(types[i]);
    }
    table->setMode(CKTBTable::mdLoading);
    for (int i = 1; i <= 3; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeInteger(list->fieldAt(0), i);
        r->storeString(list->fieldAt(1), kChinese.left(i));
        r->storeText(list->fieldAt(2), QStringLiteral("text %1").arg(i));
        r->storeFloat(list->fieldAt(3), i * 1.5, false);
        r->storeBlob(list->fieldAt(4), QByteArray("\x00\x01\xFF", 3));
        r->storeGUID(list->fieldAt(5), strToGUID(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}")));
        // The values are 2 to the power 31, 32 and 33; the first is already one more than a signed
        // 32-bit integer holds.
        r->storeVariant(list->fieldAt(6), qlonglong(1) << (30 + i));
        r->storeBoolean(list->fieldAt(7), i & 1);
        table->attachRecord(-1, r);
        r->Release();
    }
    table->setMode(CKTBTable::mdOperating);
    return table;
}

void recordstreamsSeeds()
{
    CKTBTable *table = recordStreamTable();
    // The same three records are saved in four forms from here on: Unicode stream, 8-bit stream,
    // chunks and one block. The table does not change in between.
    writeSeed("recordstreams", "unicode_stream", written([&](QIODevice *d) { table->saveRecordsToStream(d, true, true); }));
    writeSeed("recordstreams", "ansi_stream", written([&](QIODevice *d) { table->saveRecordsToStream(d, false, false); }));
    writeSeed("recordstreams", "chunks", written([&](QIODevice *d) { CKTBRecordBlocks::saveRecordChunks(d, table, true, false); }));
    CKTBTableStreamBuilder builder(false);
    writeSeed("recordstreams", "whole_block",
              written([&](QIODevice *d) { CKTBRecordBlocks::saveRecordBlock(d, table, &builder, true); }));
    table->Release();
}

void schemarecordsSeeds()
{
    // The expression kind must be installed before insertField is asked for fkExpr below.
    installExprFieldSchemaKinds();
    CKTBModel *model = rowsModel(0);
    // rowsModel leaves the model in mode 2, while fields are added in design, mode 0. With 0 rows
    // there are no records that would lack the new fields.
    model->setMode(0);
    CKTBTable *table = model->databaseAt(0)->tableList()->tableAt(0);
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    CKTBFieldSchema *calc = fields->insertField(-1, fkCalc);
    calc->setFieldName(QStringLiteral("Twice"));
    calc->setDataType(dtDouble);
    dynamic_cast<IKTBCalcFieldSchema *>(calc)->setCalcExpr(QStringLiteral("ID*2"));
    CKTBFieldSchema *expr = fields->insertField(-1, fkExpr);
    expr->setFieldName(QStringLiteral("E"));
    expr->setDataType(dtDouble);
    // The field names are ASCII; the Chinese remark gives the 8-bit and the Unicode form something
    // to write differently.
    table->schema()->setRemark(kChinese);
    for (bool unicode : {false, true}) {
        const char *suffix = unicode ? "_unicode" : "_ansi";
        // The joined name is a temporary string whose c_str lives until the call ends, which
        // suffices as writeSeed does not keep the pointer.
        writeSeed("schemarecords", (std::string("plain") + suffix).c_str(),
                  written([&](QIODevice *d) { CKTBTableSchemaStreamBuilder(unicode).saveTableSchema(d, table); }));
        writeSeed("schemarecords", (std::string("tagged") + suffix).c_str(),
                  written([&](QIODevice *d) { CKTBTableSchemaStreamBuilder2(unicode).saveToDevice(d, table->schema()); }));
    }
    model->Release();
}

// One engine serves the whole run. It is made on the first call with a reference that stays for
// the life of the process, so callers do not release what they get.
IKXPEngine *seedExpressionEngine()
{
    static CKXPEngine *engine = [] {
        auto *created = new CKXPEngine;
        created->AddRef();
        return created;
    }();
    return engine;
}

// A configuration with parameters, query texts and two table descriptions; one reference.
CKTBSubModelInfo *seedSubModelInfo()
{
    auto *info = new CKTBSubModelInfo(seedExpressionEngine());
    info->AddRef();
    info->setID(QStringLiteral("Sub1"));
    info->preSQLInfos()->add()->setSQLText(QStringLiteral("select 1"));
    info->postSQLInfos()->add()->setSQLText(QStringLiteral("select 2"));
    // This description gets a result name, a display name, a filter, two sort fields (one
    // descending) and a field. The second one, added below, has an empty database name and is
    // otherwise left as add made it.
    KTBSubModelTableInfo *t = info->tableInfos()->add(QStringLiteral("D"), QStringLiteral("T"));
    t->setResultTableName(QStringLiteral("Result.T2"));
    t->setDisplayName(kChinese);
    t->setFilter(QStringLiteral("ID > 1"));
    t->setSortFieldNames({QStringLiteral("ID"), QStringLiteral("Name DESC")});
    t->fieldInfos()->add(QStringLiteral("Name"));
    info->tableInfos()->add(QString(), QStringLiteral("Plain"));
    return info;
}

void submodelSeeds()
{
    CKTBSubModelInfo *info = seedSubModelInfo();
    const QString path = QDir::tempPath() + QStringLiteral("/make_fuzz_seeds_submodel.xml");
    KTBSubModelCfgXML().saveToFile(path, info);
    const QByteArray file = fileBytes(path);
    QFile::remove(path);
    writeSeed("submodelfile", "configuration.xml", file);
    writeSeed("submodelfile", "minimal.xml", QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SubModelInfo/>\n"));
    writeSeed("submodelstream", "configuration", written([&](QIODevice *d) { info->saveToStream(d); }));
    // The XML text serves twice, behind byte 0 and byte 1; byte 2 goes with the stream form as
    // text.
    const QByteArray xml = info->saveToXMLString().toUtf8();
    writeSeed("submodeltext", "xml", QByteArray(1, 0) + xml);
    writeSeed("submodeltext", "variant", QByteArray(1, 1) + xml);
    writeSeed("submodeltext", "stream_text", QByteArray(1, 2) + info->saveToStreamText().toLatin1());
    info->Release();
}

// Field images of old documents; the target's first byte chooses the version (0 "1.10.18",
// 1 "1.11.21", 2 "2.0.9", 3 "2.1.0"), bit 2 the text flag, bit 3 the simple data option, bits 4
// and 5 the table (0 Bill, 1 the property table Info, 2 a nested table of Bill).
void fieldimagesSeeds()
{
    // Bill: ID, Name, Memo, Qty, Data (blob), Key (GUID), E (expression), C (calculation),
    // N (null-expression data), Items (nested; left null).
    auto billRecord = [](int id) {
        // State 0 is followed by the value; Items at the end is a lone state 1 for null. E carries
        // its value and its expression, C only its value. The order must be that of the fields
        // listed above, since nothing in the bytes names a field.
        ktest::FieldImage r;
        r.byte(0).int32(id);
        r.byte(0).shortStr(kgbk::encode(kChinese));
        r.byte(0).longStr("long text");
        r.byte(0).float64(2.5 * id);
        r.byte(0).block(QByteArray("\x01\x02", 2));
        r.byte(0).block("{6b29fc40-ca47-1067-b31d-00dd010662da}");
        r.byte(0).float64(3).longStr("Qty*2");
        r.byte(0).float64(5);
        // 8 is the null-expression mark and 1 marks a null, so N has no bytes after this one. In
        // the fieldstreams seed the mark stands alone, as 8, and a value follows.
        r.byte(0x08 | 0x01);
        r.byte(1);
        return r.bytes();
    };
    const QByteArray two = billRecord(1) + billRecord(2);
    // Version 1.10.18 gets the bare images; the two newer versions below get them through
    // sizedFieldImages.
    writeSeed("fieldimages", "bill_1_10_18", QByteArray(1, 0) + two);
    writeSeed("fieldimages", "bill_2_0_9", QByteArray(1, 2) + ktest::sizedFieldImages(true, two));
    writeSeed("fieldimages", "bill_2_1_0_simple", QByteArray(1, 3 | 8) + ktest::sizedFieldImages(true, two));
    ktest::FieldImage owner;
    owner.byte(0).shortStr("Lee");
    // 1 << 4 is 16, table 1; the 2 << 4 further down is 32, table 2. The version bits stay 0 in
    // both.
    writeSeed("fieldimages", "property_1_10_18", QByteArray(1, 0 | (1 << 4)) + owner.bytes());
    ktest::FieldImage nested;
    nested.int32(0).int32(2);
    // There are two nested records: 10 with 1.5, and 11 whose second field is null, a lone state
    // byte 1.
    nested.byte(0).int32(10).byte(0).float64(1.5);
    nested.byte(0).int32(11).byte(1);
    nested.int32(0);
    writeSeed("fieldimages", "nested_1_10_18", QByteArray(1, 0 | (2 << 4)) + nested.bytes());
}

void exprrewriteSeeds()
{
    writeSeed("exprrewrite", "aggregates", QByteArray("Sum(Items].CNT) + Items].vG * 2"));
    // The closing parenthesis in 'B)' belongs to the string, so the list ends at the one after it.
    // The operator comes in three spellings, in, IN and iN, the last with no space before its
    // list.
    writeSeed("exprrewrite", "in_lists", QByteArray("(Code in ('A', 'B)') or Qty IN (1, 2)) and x iN(3)"));
    writeSeed("exprrewrite", "row_refs", QByteArray("Amt[1,3].Sum + Amt[2..5].Max - Price[1]"));
    writeSeed("exprrewrite", "parent_refs", QByteArray("~Qty * ~Price + Qty"));
}

// The command the model recorded last, if any, as the command-stream seed `name`.
void writeRecordedCommand(CKTBModel *model, const char *name)
{
    // fetchCommand is called only if a command is waiting; otherwise the pointer is null and no
    // seed is written, without a message. A fetch takes the command out of the model and hands
    // over a reference, given back here.
    if (IKTBCommand *command = model->canFetchCommand() ? model->fetchCommand() : nullptr) {
        writeSeed("commandstream", name, written([&](QIODevice *d) { command->saveToDevice(d); }));
        command->Release();
    }
}

// Deletions of records that hold nested records, and a group that builds a bill with its lines
// and parts, changes and moves a part, sorts the lines and deletes a line with its parts and then
// the bill.
void nestedCommandSeeds()
{
    CKTBModel *model = commandStreamModel();
    CKTBTable *bills = model->databaseAt(0)->tableList()->tableAt(1);
    // Serves bills, lines and parts alike, as in each of them field 0 takes the number and field 1
    // the value.
    auto append = [](CKTBTable *table, int id, const QVariant &value) {
        CKTBRecord *r = table->newRecordChecked();
        r->fieldAt(0)->setAsInteger(id);
        r->fieldAt(1)->setAsVariant(value);
        table->append(static_cast<IKTBRecord *>(r));
        r->Release();
    };
    // Finds the record by key and not by position, so it hits the same line after a sort. The
    // record must exist, as it is used at once.
    auto nested = [](CKTBTable *table, int id, const char *name) {
        CKTBRecord *r = table->findRecordByKey(QVariant(id));
        return r->nestedTable(r->schemaByName(QString::fromLatin1(name)));
    };
    auto fill = [&](int bill) {
        append(bills, bill, kChinese);
        CKTBTable *lines = nested(bills, bill, "Lines");
        append(lines, 2, 10);
        append(lines, 1, 20);
        append(nested(lines, 2, "Parts"), 1, QStringLiteral("A"));
        append(nested(lines, 2, "Parts"), 2, kChinese);
    };
    model->beginTransaction();
    fill(1);
    nested(nested(bills, 1, "Lines"), 2, "Parts")->recordAt(1)->fieldAt(1)->setAsString(QStringLiteral("B"));
    nested(nested(bills, 1, "Lines"), 2, "Parts")->move(1, 0);
    nested(bills, 1, "Lines")->sort(QStringLiteral("ID"));
    nested(bills, 1, "Lines")->removeAt(1);
    bills->removeAt(0);
    model->endTransaction();
    writeRecordedCommand(model, "nested_group");
    fill(2);
    // fill(2) ran outside a transaction and left commands of its own. They are fetched and
    // released until none waits, so that the command written below is the deletion.
    while (model->canFetchCommand())
        model->fetchCommand()->Release();
    bills->removeAt(0);
    writeRecordedCommand(model, "nested_delete");
    model->Release();
}

void commandstreamSeeds()
{
    CKTBModel *model = rowsModel(2, true);
    auto *group = new CKTBCommandGroup(model);
    group->AddRef();
    auto *sort = new CKTBTableSortCommand(model);
    sort->setTableName(QStringLiteral("T"));
    sort->setOrders({1, 2}, {2, 1});
    group->append(sort);
    auto *move = new CKTBMoveTableCommand(model);
    move->setDatabaseName(QStringLiteral("D"));
    move->setIndexes(0, 0);
    move->setNote(kChinese);
    group->append(move);
    writeSeed("commandstream", "group", written([&](QIODevice *d) { group->saveToDevice(d); }));
    // sort and move got no AddRef here; the group holds them since append. So sort can be saved
    // alone only while the group lives, before the Release below.
    writeSeed("commandstream", "sort", written([&](QIODevice *d) { sort->saveToDevice(d); }));
    group->Release();
    // What the model records for a change of a value and an inserted record.
    CKTBTable *table = model->databaseAt(0)->tableList()->tableAt(0);
    // A command still waiting is taken out first, so that the next one fetched comes from the
    // change below.
    if (model->canFetchCommand())
        model->fetchCommand()->Release();
    table->recordAt(0)->fieldAt(1)->setAsString(QStringLiteral("changed"));
    writeRecordedCommand(model, "field_change");
    CKTBRecord *r = table->newRecordChecked();
    r->fieldAt(0)->setAsInteger(9);
    table->append(static_cast<IKTBRecord *>(r));
    r->Release();
    writeRecordedCommand(model, "record_insert");
    // A deletion, whose undo reads the record back from its image.
    table->recordAt(0)->fieldAt(1)->setAsString(kChinese);
    if (model->canFetchCommand())
        model->fetchCommand()->Release();
    // The record removed holds the Chinese name set just before. The command of that change has
    // been dropped, so the deletion is what gets written.
    table->removeAt(0);
    writeRecordedCommand(model, "record_delete");
    model->Release();
    nestedCommandSeeds();
}

void tablevaluetextSeeds()
{
    CKTBTempTable *table = newTempTable(nullptr, nullptr);
    table->AddRef();
    table->schema()->setName(QStringLiteral("Result"));
    CKTBFieldSchema *code = table->schema()->fieldSchemaList()->insertField(-1, fkNormalData);
    code->setFieldName(QStringLiteral("Code"));
    code->setDataType(dtLongInt);
    table->setMode(CKTBTable::mdLoading);
    for (int i = 1; i <= 2; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeInteger(code, i);
        table->attachRecord(-1, r);
        r->Release();
    }
    table->setMode(CKTBTable::mdOperating);
    auto *value = new CKXPTableData;
    value->AddRef();
    value->setAsInterface(static_cast<IKTBTable *>(table));
    QByteArray plain = value->asString().toUtf8();
    value->Release();
    table->Release();
    // The text form is made here step by step: UTF-8, compressed, then Base64. The check below
    // only asks that setAsString takes it without an exception; rows are not counted.
    QBuffer in(&plain);
    in.open(QIODevice::ReadOnly);
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    if (!CKVNZlib::compress(&in, &packed))
        fail("table text seed");
    const QByteArray text = packed.data().toBase64();
    auto *check = new CKXPTableData;
    check->AddRef();
    try {
        check->setAsString(QString::fromLatin1(text));
    } catch (const KVNException &) {
        fail("table text seed does not read back");
    }
    check->Release();
    writeSeed("tablevaluetext", "two_rows", text);
}

// Field images of one record of the target's table (the 15 data types in order, then E, C and N);
// the first byte: bit 0 calculated values, bit 1 the text flag, bit 2 simple data, bit 3 the blob
// field's byte stream instead, bit 4 that stream through the stream interface.
void fieldstreamsSeeds()
{
    // The images follow one another without names, so their order must be exactly that of the
    // target's fields; one left out would shift those behind it.
    ktest::FieldImage r;
    r.byte(0).shortStr(kgbk::encode(kChinese)); // string
    r.byte(0).byte(1);                          // Boolean
    r.byte(0).int32(-7);
    r.byte(0).byte(0xF0);                       // short integer
    r.byte(0).byte(200);                        // byte
    r.byte(0).int16(-300);
    // 60000 does not fit a signed 16-bit integer; the same two bytes read as signed would give
    // 60000 - 65536 = -5536.
    r.byte(0).int16(60000);
    r.byte(0).float64(1.25);
    r.byte(0).float64(9.5);                     // decimal
    r.byte(0).float64(45351.5);                 // date-time
    r.byte(0).longStr("long text");
    r.byte(0).block(QByteArray("\x00\x01\x02", 3));
    r.byte(0).int64(qint64(1) << 40);
    r.byte(0).block("{6b29fc40-ca47-1067-b31d-00dd010662da}");
    r.byte(0).int64(-1);                        // unsigned 64-bit, all ones
    r.byte(0).float64(2).longStr("F7*3");       // E with its value and expression
    r.byte(0).float64(2.5);                     // C
    r.byte(0x08);                               // N: null-expression mark, value follows
    r.float64(3.5);
    writeSeed("fieldstreams", "record_with_values", QByteArray(1, 1) + r.bytes());
    // The length 12 is given because of the zero byte at index 5; without it the blob would end
    // after five bytes.
    writeSeed("fieldstreams", "blob_device", QByteArray(1, 8) + QByteArray("blob \x00 bytes", 12));
    writeSeed("fieldstreams", "blob_stream", QByteArray(1, 8 | 16) + kgbk::encode(kChinese));
}

void tablefileSeeds()
{
    CKTBTempTable *table = newTempTable(nullptr, nullptr);
    table->AddRef();
    table->schema()->setName(QStringLiteral("Result"));
    CKTBFieldSchema *code = table->schema()->fieldSchemaList()->insertField(-1, fkNormalData);
    code->setFieldName(QStringLiteral("Code"));
    code->setDataType(dtLongInt);
    CKTBFieldSchema *name = table->schema()->fieldSchemaList()->insertField(-1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    table->setMode(CKTBTable::mdLoading);
    for (int i = 1; i <= 2; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeInteger(code, i);
        r->storeString(name, kChinese);
        table->attachRecord(-1, r);
        r->Release();
    }
    table->setMode(CKTBTable::mdOperating);
    const QString path = QDir::tempPath() + QStringLiteral("/make_fuzz_seeds_table.xml");
    // Both rounds save to one path, the second replacing the first. Each file is loaded into a new
    // table and must bring two records.
    for (bool compress : {false, true}) {
        CKTBModelXMLWriter().saveTempTableToFile(path, table, compress, false);
        CKTBTempTable *check = newTempTable(nullptr, nullptr);
        check->AddRef();
        try {
            check->loadFromFile(path, 0);
        } catch (const KVNException &) {
            fail("table file seed does not load");
        }
        if (check->recordCount() != 2)
            fail("table file seed loads wrong");
        check->Release();
        const QByteArray bytes = fileBytes(path);
        writeSeed("tablefile", compress ? "packed_records.xml" : "text_records.xml", bytes);
        // Only the compressed document is put into a container, so there is one enciphered seed,
        // not two.
        if (compress)
            writeSeed("tablefile", "enciphered.xml", containerOf(bytes));
    }
    QFile::remove(path);
    table->Release();
}

// The target's folder holds libPricing.so and sub/libRegion.so.
void customlibdescriptorSeeds()
{
    writeSeed("customlibdescriptor", "one.xml",
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Extensions><Extension FileName=\"Pricing.dll\"/></Extensions>\n"));
    writeSeed("customlibdescriptor", "several.xml",
              QByteArray("<?xml version=\"1.0\"?>\n<Extensions><Extension FileName=\"Missing.dll\"/><Other/>"
                         "<extension FileName=\"sub\\Region.dll\"/><Extension FileName=\"..\\Escape.dll\"/>"
                         "<Extension FileName=\"C:\\Windows\\Pricing.dll\"/></Extensions>\n"));
}

} // namespace

// Model documents of the streaming writer: plain record lines, a whole-table block, chunked
// blocks with a nested table, and an older document with field elements.
void modelxmlSeeds()
{
    installExprFieldSchemaKinds();
    CKTBModel *model = createModel(false, nullptr);
    CKTBTables *tables = fuzzDatabase(model, "Business");
    CKTBTable *t = tables->newTable(0);
    t->setName(QStringLiteral("Bill"));
    const int types[] = {dtLongInt, dtString, dtDouble, dtBlob, dtBoolean, dtTable};
    CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
    for (int i = 0; i < 6; ++i) {
        CKTBFieldSchema *fs = list->insertField(-1, i == 0 ? fkPrimaryKey : i == 5 ? fkNestedTable : fkNormalData);
        fs->setFieldName(QStringLiteral("F%1").arg(i));
        // The sixth field gets no data type here; its kind, fkNestedTable, already sets it apart.
        if (i < 5)
            fs->setDataType(types[i]);
    }
    // The schema of the nested table belongs to the field, so its key is added through the field,
    // while the model is still in design and before the table joins the list.
    CKTBFieldSchema *nestedKey = list->fieldAt(5)->nestedTableSchema()->fieldSchemaList()->insertField(-1, fkPrimaryKey);
    nestedKey->setFieldName(QStringLiteral("ID"));
    nestedKey->setDataType(dtLongInt);
    tables->add(t);
    t->Release();
    model->setMode(1);
    for (int i = 0; i < 3; ++i) {
        CKTBRecord *r = t->createRecord();
        t->attachRecord(-1, r);
        // Here the record is attached before it is filled. From this line on the table's reference
        // is what keeps r alive while values are stored; n below follows the same order.
        r->Release();
        r->storeInteger(list->fieldAt(0), i + 1);
        r->storeString(list->fieldAt(1), kChinese + QStringLiteral(" 'q', x"));
        r->storeFloat(list->fieldAt(2), 2.5 * i, false);
        r->storeBlob(list->fieldAt(3), QByteArray("abc"));
        r->storeBoolean(list->fieldAt(4), i & 1);
        CKTBTable *nested = r->nestedTable(list->fieldAt(5));
        CKTBRecord *n = nested->createRecord();
        nested->attachRecord(-1, n);
        n->Release();
        n->storeInteger(nestedKey, i);
    }
    // The flags are Unicode text, chunked output and compression. The seeds below save the same
    // three records with different settings.
    auto save = [&](bool unicode, bool chunked, bool compress) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::ReadWrite);
        CKTBModelXMLWriter(unicode, chunked).saveToDevice(&out, model, compress, false);
        return bytes;
    };
    writeSeed("modelxml", "plain", save(false, false, false));
    writeSeed("modelxml", "block", save(false, false, true));
    writeSeed("modelxml", "chunks", save(true, true, true));
    // A hand-written document of version 1.5.11, in which a record's values are elements named
    // after the fields.
    writeSeed("modelxml", "old_field_elements",
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<KTBModel DataFormatVersion=\"1.5.11\"><a:Mode>2</a:Mode>"
              "<c:Databases><o:Database><a:Name>D</a:Name><c:DataSets><o:Table><o:TableSchema><a:Name>T</a:Name>"
              "<c:FieldSchemas><o:FieldSchema FieldKind=\"0\"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType>"
              "</o:FieldSchema><o:FieldSchema FieldKind=\"3\"><a:FieldName>Q</a:FieldName></o:FieldSchema>"
              "</c:FieldSchemas></o:TableSchema><o:TableData><a:CompressData>False</a:CompressData>"
              "<c:Records><o:Record><ID>1</ID><Q>x</Q></o:Record></c:Records></o:TableData></o:Table>"
              "</c:DataSets></o:Database></c:Databases></KTBModel>");
    model->Release();
}

// A plain model document with the nested tables' records spelled out after their owners'
// records, two levels deep, for both XML readers.
void nestedRecordsSeeds()
{
    CKTBModel *model = createModel(false, nullptr);
    CKTBTables *tables = fuzzDatabase(model, "Business");
    CKTBTable *t = tables->newTable(0);
    t->setName(QStringLiteral("Orders"));
    // The loop fills this as it goes: level 0 creates Items and puts its schema at 1, level 1
    // creates Parts and puts its schema at 2. So the levels must run upward from 0.
    CKTBTableSchema *schemas[3] = {t->schema(), nullptr, nullptr};
    for (int level = 0; level < 3; ++level) {
        CKTBFieldSchemas *list = schemas[level]->fieldSchemaList();
        CKTBFieldSchema *key = list->insertField(-1, fkPrimaryKey);
        key->setFieldName(QStringLiteral("ID"));
        key->setDataType(dtLongInt);
        CKTBFieldSchema *name = list->insertField(-1, fkNormalData);
        name->setFieldName(QStringLiteral("Name"));
        if (level < 2) {
            CKTBFieldSchema *nested = list->insertField(-1, fkNestedTable);
            nested->setFieldName(level == 0 ? QStringLiteral("Items") : QStringLiteral("Parts"));
            schemas[level + 1] = nested->nestedTableSchema();
        }
    }
    tables->add(t);
    t->Release();
    model->setMode(1);
    // A plain lambda cannot call itself by name, hence std::function. Each table gets two records,
    // which makes 2 + 4 + 8 = 14. A name starts with the path of numbers: item 2 of order 1 begins
    // with 1.2.
    std::function<void(CKTBTable *, int, const QString &)> fill = [&](CKTBTable *table, int level, const QString &path) {
        for (int i = 1; i <= 2; ++i) {
            CKTBRecord *r = table->createRecord();
            table->attachRecord(-1, r);
            r->Release();
            r->storeInteger(table->schema()->fieldSchemaAt(0), i);
            r->storeString(table->schema()->fieldSchemaAt(1), path + QString::number(i) + QStringLiteral(" 'q', ") + kChinese);
            // The fields are taken by index, so the nested field has to stay third, after ID and
            // Name, on the two upper levels.
            if (level < 2)
                fill(r->nestedTable(table->schema()->fieldSchemaAt(2)), level + 1, path + QString::number(i) + QLatin1Char('.'));
        }
    };
    fill(t, 0, QString());
    model->setMode(2);
    CKTBModelXMLWriter writer(false, false);
    // Must be set before the save. The check below looks for the nested element in the output, as
    // without it the seed would be an ordinary document.
    writer.setNestedRecords(true);
    const QByteArray bytes = written([&](QIODevice *device) { writer.saveToDevice(device, model, false, false); });
    if (!bytes.contains("<o:nestTableRecords>"))
        fail("nested records seed has no nested records");
    writeSeed("modelxml", "nested_records", bytes);
    writeSeed("xmldocreader", "nested_records.xml", bytes);
    model->Release();
}

// The seed functions build their own tables and models. A failed check exits inside fail, so the
// return at the end is reached only when they have all run through.
int main(int argc, char **argv)
{
    // Attributes keep one order from run to run (the DOM keeps them in a hash).
    qSetGlobalQHashSeed(0);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // A folder given as the first argument replaces the default, which is relative to the working
    // directory. The root must be set before the first seed function, since writeSeed builds its
    // paths from it.
    g_root = args.size() > 1 ? args.at(1) : QStringLiteral("fuzz/seeds");
    tokenizerSeeds();
    exprparserSeeds();
    exprprogramSeeds();
    binaryioSeeds();
    zlibSeeds();
    desSeeds();
    xmlSeeds();
    jsonSeeds();
    jsonmodelSeeds();
    xmldocreaderSeeds();
    tabledocSeeds();
    stringlistSeeds();
    zipcryptSeeds();
    listdataSeeds();
    modelxmlSeeds();
    nestedRecordsSeeds();
    modelstreamSeeds();
    loaddispatchSeeds();
    containerSeeds();
    qlscannerSeeds();
    recordstreamsSeeds();
    schemarecordsSeeds();
    submodelSeeds();
    fieldimagesSeeds();
    exprrewriteSeeds();
    commandstreamSeeds();
    tablevaluetextSeeds();
    fieldstreamsSeeds();
    tablefileSeeds();
    customlibdescriptorSeeds();
    return 0;
}
