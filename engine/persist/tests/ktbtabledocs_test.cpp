// Temporary-table documents: the table's persistence entries and the text form of a table value.
#include "kvnexception.h"
#include "kzlibdevice.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbmodeldata.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtables.h"
#include "ktbtabletext.h"
#include "ktbtemptable.h"
#include "ktbxmldocreader.h"
#include "ktbxmlwriter.h"
#include "ktbfileforms.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtabledocs_test {

namespace {
// Returns the message of a KVNException, or a null string when nothing is thrown. The code is
// written only on an exception, so the caller's variable keeps its old value otherwise.
QString messageOf(const std::function<void()> &run, int *code = nullptr)
{
    try {
        run();
    } catch (const KVNException &e) {
        if (code)
            *code = e.code();
        return e.message();
    }
    return QString();
}

// Owns one counted reference to a temporary table that belongs to no model, so each one starts
// empty and independent.
struct Temp {
    CKTBTempTable *t;
    Temp() : t(newTempTable(nullptr, nullptr)) { t->AddRef(); }
    ~Temp() { t->Release(); }
};

void addField(CKTBTable *table, const char *name, int kind, int type)
{
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    CKTBFieldSchema *fs = fields->insertField(fields->count(), kind);
    fs->setFieldName(QString::fromLatin1(name));
    fs->setDataType(type);
}

// Code, Name and Qty with two records, in the operating period.
void fill(CKTBTable *table)
{
    table->schema()->setName(QStringLiteral("Result"));
    addField(table, "Code", fkNormalData, dtLongInt);
    addField(table, "Name", fkNormalData, dtString);
    addField(table, "Qty", fkNormalData, dtDouble);
    // The fields are complete before the first record is created; records go in under the loading
    // mode and the table is switched to operating once they are all there.
    table->setMode(CKTBTable::mdLoading);
    const QVariantList rows[] = {{1, QString::fromUtf8("砂浆"), 2.5}, {2, QStringLiteral("Brick"), QVariant()}};
    for (const QVariantList &values : rows) {
        CKTBRecord *r = table->createRecord();
        // Null values are not stored at all, so the second record's Qty stays untouched. The
        // position in the row is also the index of the field.
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull())
                r->storeVariant(table->schema()->fieldSchemaAt(i), values[i]);
        table->attachRecord(-1, r);
        // Gives up the reference that came with createRecord; from here the table alone keeps the
        // record.
        r->Release();
    }
    table->setMode(CKTBTable::mdOperating);
}

// Turns a table into text so that two tables can be compared in one step: the name, then a line
// name:kind:type for each field, then a line of values joined by | for each record. With three
// fields the records start at line index 4. A null value prints as <null>, which keeps it apart
// from an empty string.
QString dump(CKTBTable *table)
{
    QStringList out;
    out << table->schema()->name();
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    for (int f = 0; f < fields->count(); ++f)
        out << QStringLiteral("%1:%2:%3").arg(fields->fieldAt(f)->fieldName()).arg(fields->fieldAt(f)->fieldKind())
                   .arg(fields->fieldAt(f)->dataType());
    for (int r = 0; r < table->recordCount(); ++r) {
        QStringList values;
        for (int f = 0; f < fields->count(); ++f) {
            const QVariant v = table->recordAt(r)->fieldAsVariant(fields->fieldAt(f));
            values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        out << values.join('|');
    }
    return out.join('\n');
}

struct TableDocs : ::testing::Test {
    IKTBEngine *engine = nullptr;
    void SetUp() override { ASSERT_EQ(ktbGetEngine(&engine), 0); }
    void TearDown() override { engine->Release(); }
};
} // namespace

TEST_F(TableDocs, TemporaryTablesRoundTripThroughFilesAndDevices)
{
    Temp source;
    fill(source.t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.xml"));
    // Both runs write the same path and load with the same call, which is told nothing about
    // compression: the loader has to find that out from the content.
    for (bool compress : {false, true}) {
        CKTBModelXMLWriter().saveTempTableToFile(path, source.t, compress, false);
        Temp copy;
        copy.t->loadFromFile(path, 0);
        EXPECT_EQ(dump(copy.t), dump(source.t)) << compress;
        EXPECT_EQ(copy.t->mode(), CKTBTable::mdOperating);
    }

    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadWrite);
    source.t->saveToDevice(&device);
    EXPECT_TRUE(bytes.contains("<KTBTempTable")) << bytes.left(200).toStdString();
    // The save left the shared position at the end of the buffer, so the load would find nothing
    // without this.
    device.seek(0);
    Temp copy;
    copy.t->loadFromDevice(&device, 0);
    EXPECT_EQ(dump(copy.t), dump(source.t));

    // A document with another root is not a temporary-table document: refused, the table as it was.
    QByteArray other("<?xml version=\"1.0\"?>\n<KTBModel/>");
    QBuffer otherDevice(&other);
    otherDevice.open(QIODevice::ReadOnly);
    Temp untouched;
    // The root stands on the second line, and column 11 is the end of the 11 characters of
    // <KTBModel/>.
    EXPECT_EQ(messageOf([&] { untouched.t->loadFromDevice(&otherDevice, 0); }).toStdString(),
              "Invalid XML model document: unknown element \"KTBModel\" (line 2, column 11)");
    EXPECT_EQ(untouched.t->schema()->fieldCount(), 0);

    // A file holding no element leaves the table that was there, and says why.
    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    const std::pair<QByteArray, const char *> texts[] = {
        {QByteArray(), "Invalid configuration file"},
        {"<?xml version=\"1.0\"?>\n", "Invalid XML model document: Premature end of document. (line 2, column 0)"},
    };
    for (const auto &[text, refusal] : texts) {
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        Temp held;
        fill(held.t);
        const QString before = dump(held.t);
        EXPECT_EQ(messageOf([&] { held.t->loadFromFile(empty, 0); }).toStdString(), refusal) << text.size();
        // The table was filled before the load, so equal dumps show that the refusal comes before
        // anything is cleared.
        EXPECT_EQ(dump(held.t), before);
    }
}

// A temporary-table text in memory is read with its record items parsed a batch at a time; the
// table, or the error, is the one the whole tree gives.
TEST_F(TableDocs, RecordBatchesReadAsTheWholeTree)
{
    Temp source;
    fill(source.t);
    const auto saved = [&](bool compress) {
        QByteArray bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::WriteOnly);
        CKTBModelXMLWriter().saveTempTableToDevice(&device, source.t, compress);
        return bytes;
    };
    // The saved text's schema, with records of one's own.
    const QByteArray plain = saved(false);
    const QByteArray head = plain.left(plain.indexOf("<c:Records"));
    // head stops just before the record list, with the root and o:TableData still open, so the
    // text put together here has to close both. Whatever is passed as tail lands after the first
    // list, which is how the case with two lists is made.
    const auto lines = [&](const QByteArray &records, const QByteArray &tail = QByteArray()) {
        return head + "<c:Records Format=\"1\">" + records + "</c:Records>" + tail + "</o:TableData></KTBTempTable>";
    };
    // 700 records cross two batch boundaries; the last is "700,'n700',0.5".
    QByteArray many;
    for (int i = 1; i <= 700; ++i)
        many += "\n <o:Record>" + QByteArray::number(i) + ",'n" + QByteArray::number(i) + "',0.5</o:Record>";
    // batched says whether loadTempTableText deals with the text itself, by loading it or by
    // raising; when false it returns false and leaves the text to the whole-tree reader. loads
    // says whether the text yields a table at all. A text can be batched and still be refused, as
    // with a wrong number of fields.
    const struct {
        const char *what;
        QByteArray text;
        bool batched;
        bool loads = true;
    } cases[] = {
        {"saved", plain, true},
        {"saved compressed", saved(true), false},
        {"many", lines(many), true},
        {"entities, comments", lines("<o:Record>1,'a&amp;b&gt;',1</o:Record><!-- <o:Record>9,'x',9</o:Record> -->"
                                     "<o:Record>3,'&#x4E2D;&lt;',2</o:Record>"), true},
        // An empty item is no record of three fields.
        {"an empty item", lines("<o:Record>1,'a',1</o:Record><o:Record/>"), true, false},
        {"field elements", head + "<c:Records><o:Record><Code>4</Code><Name>d</Name><Qty>1.5</Qty></o:Record><o:Record><Name>e</Name>"
                                  "</o:Record></c:Records></o:TableData></KTBTempTable>", true},
        // The tree takes the text that comes first in a list or the root for its first child: the
        // whole tree is read, which takes no text for a record.
        {"text before the first item", lines("x<o:Record>1,'a',1</o:Record>"), false},
        {"text first in the root", QByteArray(lines("<o:Record>1,'a',1</o:Record>")).replace("<o:TableSchema>", "A <o:TableSchema>"), false},
        // Of two lists one reader would read the first, another the last.
        {"two lists", lines("<o:Record>1,'a',1</o:Record>", "<c:Records Format=\"1\"><o:Record>2,'b',2</o:Record></c:Records>"), true, false},
        {"field count mismatch", lines("<o:Record>1,'a',1</o:Record><o:Record>2</o:Record>"), true, false},
        {"document type", "<!DOCTYPE KTBTempTable>" + lines("<o:Record>1,'a',1</o:Record>").mid(plain.indexOf("?>") + 2), false},
        // Refused before either road, with the place the stream reader stops at.
        {"not well formed", lines("<o:Record>1,'a',1</o:Recor>"), true, false},
        {"another root", "<KTBModel><o:TableData><c:Records Format=\"1\"><o:Record>1,'a'</o:Record></c:Records></o:TableData></KTBModel>", true, false},
        // No element at all: refused as the model roads refuse it, never an empty table.
        {"no element", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", true, false},
        {"nothing", "", false, false},
    };
    // Each text goes three ways: through the whole document tree, through the batch reader, and
    // through loadFromDevice. The tree's result is the measure for the other two, in error text as
    // well as in content.
    for (const auto &c : cases) {
        Temp whole;
        QByteArray text = c.text;
        QBuffer device(&text);
        device.open(QIODevice::ReadOnly);
        const QString wholeError = messageOf([&] {
            const KVNXMLDocument document = readTableKVNXMLDocument(&device);
            CKTBFormatVersion(QStringLiteral("1.0.0"), false).loadTempTableDocument(document, whole.t);
        });
        Temp batched;
        bool took = false;
        // If the call raises, the assignment never happens and took stays false, which is why the
        // check below also looks at the error text.
        const QString batchedError = messageOf([&] { took = CKTBFormatVersion(QStringLiteral("1.0.0"), false).loadTempTableText(text, batched.t); });
        Temp loaded;
        // The tree reader has already read this device, so it is set back to the start.
        device.seek(0);
        const QString loadedError = messageOf([&] { loaded.t->loadFromDevice(&device, 0); });
        // A load that raises took the batches when it got that far.
        EXPECT_EQ(took || !batchedError.isEmpty(), c.batched) << c.what;
        // A text the batch reader declines leaves its error empty even when the tree refuses it,
        // so in that case the error of loadFromDevice is compared instead.
        EXPECT_EQ((c.batched ? batchedError : loadedError).toStdString(), wholeError.toStdString()) << c.what;
        EXPECT_EQ(loadedError.toStdString(), wholeError.toStdString()) << c.what;
        EXPECT_EQ(wholeError.isEmpty(), c.loads) << c.what << ": " << wholeError.toStdString();
        if (!c.batched)
            continue;
        // Refused texts come here too, so after an error the batch reader must leave the table in
        // the same state as the tree does.
        EXPECT_EQ(dump(batched.t).toStdString(), dump(whole.t).toStdString()) << c.what;
        EXPECT_EQ(dump(loaded.t).toStdString(), dump(whole.t).toStdString()) << c.what;
        EXPECT_EQ(batched.t->mode(), whole.t->mode()) << c.what;
    }
    // The figures themselves, worked out from the texts above.
    Temp t;
    QByteArray text = lines(many);
    ASSERT_TRUE(CKTBFormatVersion(QStringLiteral("1.0.0"), false).loadTempTableText(text, t.t));
    ASSERT_EQ(t.t->recordCount(), 700);
    EXPECT_EQ(dump(t.t).section('\n', -1).toStdString(), "700|n700|0.5");
    // The references decoded: a&b> and 中< (U+4E2D).
    text = lines("<o:Record>1,'a&amp;b&gt;',1</o:Record><o:Record>3,'&#x4E2D;&lt;',2</o:Record>");
    Temp e;
    ASSERT_TRUE(CKTBFormatVersion(QStringLiteral("1.0.0"), false).loadTempTableText(text, e.t));
    // Section 4 onwards skips the name and the three field lines. The escaped bytes are the UTF-8
    // form of U+4E2D.
    EXPECT_EQ(dump(e.t).section('\n', 4).toStdString(), std::string("1|a&b>|1\n3|\xE4\xB8\xAD<|2"));
}

TEST_F(TableDocs, OnlyTemporaryTablesTakeTheDocuments)
{
    CKTBModel *model = createModel(true, nullptr);
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("DB"), QString());
    model->add(d);
    CKTBDatabase *db = dynamic_cast<CKTBDatabase *>(d);
    CKTBTable *table = db->tableList()->newTable(0);
    table->setName(QStringLiteral("T"));
    addField(table, "ID", fkPrimaryKey, dtLongInt);
    db->tableList()->add(table);
    // The list holds the table from here on, and the model holds the database after the next
    // release. Both plain pointers stay usable until the model itself is released at the end.
    table->Release();
    d->Release();

    Temp source;
    fill(source.t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.xml"));
    CKTBModelXMLWriter().saveTempTableToFile(path, source.t, false, false);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadWrite);
    int code = 0;
    EXPECT_EQ(messageOf([&] { table->saveToDevice(&device); }, &code),
              QStringLiteral("Only temporary table can use current operation"));
    EXPECT_EQ(code, -1);
    // Nothing was written, so the kind of table is checked before the first byte goes out.
    EXPECT_TRUE(bytes.isEmpty());
    // The file at this path is a proper temporary-table document, so the refusal can only be due
    // to the table it is loaded into.
    EXPECT_EQ(messageOf([&] { table->loadFromFile(path, 0); }), QStringLiteral("Only temporary table can use current operation"));
    EXPECT_EQ(table->schema()->fieldCount(), 1);

    const QString missing = dir.filePath(QStringLiteral("none.xml"));
    Temp copy;
    // Here the table is a temporary one, so the load gets past the check of the kind and fails on
    // the file, with its full path in the message.
    EXPECT_EQ(messageOf([&] { copy.t->loadFromFile(missing, 0); }, &code),
              QStringLiteral("File %1 does not exist").arg(missing));
    EXPECT_EQ(code, -1);
    model->Release();
}

TEST_F(TableDocs, TableValueTextCarriesTheTemporaryTable)
{
    Temp source;
    fill(source.t);
    CKXPTableData *value = new CKXPTableData;
    value->AddRef();
    value->setAsInterface(static_cast<IKTBTable *>(source.t));
    const QString text = value->asString();
    EXPECT_TRUE(text.contains(QStringLiteral("<KTBTempTable"))) << text.toStdString();

    // The stored form is the Base64 text of the compressed document.
    QByteArray plain = text.toUtf8();
    QBuffer in(&plain);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(CKVNZlib::compress(&in, &out));
    CKXPTableData *restored = new CKXPTableData;
    restored->AddRef();
    // The same property takes the Base64 text of compressed data, although asString above gave
    // plain XML; the restored value has to unpack it to build its table.
    restored->setAsString(QString::fromLatin1(packed.toBase64()));
    IUnknown *held = restored->asInterface();
    ASSERT_NE(held, nullptr);
    IKTBTable *table = nullptr;
    ASSERT_EQ(held->QueryInterface(IID_IKTBTable, reinterpret_cast<void **>(&table)), S_OK);
    // The cast adds no reference, unlike QueryInterface. So copy is covered by the release of
    // table, held has its own, and copy must not be used after the two.
    CKTBTable *copy = dynamic_cast<CKTBTable *>(table);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tableKind(), tkTempTable);
    EXPECT_EQ(dump(copy), dump(source.t));
    table->Release();
    held->Release();
    restored->Release();
    value->Release();
}

} // namespace ktbtabledocs_test
