#include "kbinaryio.h"
#include "kmemorystream.h"
#include "ktbcontainer.h"
#include "ktbfileforms.h"
#include "ktbpersisttestmodel.h"
#include "ktbrecord.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include "kvnxml.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbfileforms_test {

namespace {

QByteArray binaryHeader(const QByteArray &marker, int kind)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    device.putChar(char(marker.size()));
    device.write(marker);
    writeToStream(&device, kind);
    device.write("rest of the stream");
    return bytes;
}

QByteArray enciphered(const QByteArray &image)
{
    KBlockMemoryStream source;
    source.write(image);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadWrite);
    packEncipheredStream(&source, &device);
    return bytes;
}

QByteArray xmlDocument(const char *version)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel DataFormatVersion=\"";
    doc += version;
    doc += "\" Name=\"m\">\r\n  <c:Databases/>\r\n</KTBModel>\r\n";
    return doc;
}

// Records which reader the dispatch chose.
struct RecordingHandler : IKTBModelFormHandler {
    QString calls;
    bool force = false;
    bool loading = false;
    bool loadingDuringRead = false;
    int simple = -1;
    QByteArray seenAtRead;

    void setSimpleDataIntf(bool value) override { simple = value; }
    bool forceDocumentReader() const override { return force; }
    void setLoading(bool value) override { loading = value; }
    void note(const QString &what, int mode, QIODevice *device)
    {
        calls = what + QLatin1Char(':') + QString::number(mode);
        loadingDuringRead = loading;
        if (device) {
            EXPECT_EQ(device->pos(), 0);
            seenAtRead = device->readAll();
        }
    }
    void loadBinaryStream1(QIODevice *d, bool, int mode, bool) override { note("bin1", mode, d); }
    void loadBinaryStream2(QIODevice *d, bool, int mode, bool) override { note("bin2", mode, d); }
    void loadDocument(const KVNXMLDocument &document, int mode, bool) override
    {
        EXPECT_FALSE(document.isNull());
        note("doc", mode, nullptr);
    }
    void loadStreaming(QIODevice *d, int mode, bool) override { note("sax", mode, d); }

    XmlSaveOptions saved{};
    QString savedPath;
    void saveXml(const QString &path, const XmlSaveOptions &options) override
    {
        calls = QStringLiteral("xml");
        savedPath = path;
        saved = options;
    }
    void saveBinaryStream1(QIODevice *device) override { device->write("B1"); calls = "save1"; }
    void saveBinaryStream2(QIODevice *device) override { device->write("B2"); calls = "save2"; }
};

QString load(QByteArray bytes, bool simple = false, bool force = false, int mode = -2,
             QByteArray *seen = nullptr)
{
    RecordingHandler handler;
    handler.force = force;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    if (mode == -2) {
        loadModelStream(handler, &device, simple, false);
    } else {
        loadModelStreamInMode(handler, &device, mode, false);
    }
    EXPECT_TRUE(handler.loadingDuringRead);
    EXPECT_FALSE(handler.loading);
    EXPECT_EQ(handler.simple, mode == -2 ? int(simple) : 0);
    if (seen)
        *seen = handler.seenAtRead;
    return handler.calls;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = ktest::tempDir() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

} // namespace

TEST(KTBFileForms, FormatVersionTable)
{
    const KTBFormatVersions &v = ktbFormatVersions();
    EXPECT_EQ(v.v1_11_21, 68373);
    EXPECT_EQ(v.current, 132364);
    EXPECT_EQ(v.v2_3_8, 2 * 65536 + 3 * 256 + 8);
    const int32_t ordered[] = {v.v1_0_1,  v.v1_0_2,   v.v1_1_7,   v.v1_2_7,   v.v1_3_8,  v.v1_4_9,
                               v.v1_5_11, v.v1_7_14,  v.v1_8_16,  v.v1_9_17,  v.v1_10_18, v.v1_11_21,
                               v.v1_12_22, v.v1_14_25, v.v1_15_26, v.v1_16_30, v.v2_0_0,  v.v2_0_3,
                               v.v2_0_9,  v.v2_1_0,   v.v2_1_2,   v.v2_3_8,   v.current};
    for (size_t i = 1; i < sizeof ordered / sizeof *ordered; ++i)
        EXPECT_LT(ordered[i - 1], ordered[i]) << i;
}

TEST(KTBFileForms, ModelStreamHeader)
{
    const struct {
        const char *name;
        QByteArray bytes;
        bool found;
        int kind;
    } cases[] = {
        {"layout 1", binaryHeader("KTBModel File", 1), true, 1},
        {"layout 2", binaryHeader("KTBModel File", 2), true, 2},
        {"lower-case marker", binaryHeader("ktbmodel file", 7), true, 7},
        {"other marker", binaryHeader("KTBModel Fil_", 1), false, 0},
        {"longer marker", binaryHeader("KTBModel File!", 1), false, 0},
        {"kind cut short", binaryHeader("KTBModel File", 1).left(16), false, 0},
        {"empty", QByteArray(), false, 0},
    };
    for (const auto &c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        int kind = -5;
        EXPECT_EQ(checkModelStreamHeader(&device, kind), c.found) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(device.pos(), 0) << c.name;
    }
}

TEST(KTBFileForms, TextAndPlainStreamsAreNotContainers)
{
    const QByteArray mark = ktest::hex("00 00 00 01");
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"bom, blank lines, declaration", "\xEF\xBB\xBF\r\n\t \n<?xml " + mark},
        {"bare model element", "<KTBModel " + mark},
        {"bare cluster element", "<KTBCluster>" + mark},
        {"lower-case element falls to the header test", "<ktbmodel " + mark},
        {"binary stream", binaryHeader("KTBModel File", 2)},
        {"three bytes", ktest::hex("00 00 00")},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        QIODevice *plain = reinterpret_cast<QIODevice *>(&device);
        EXPECT_FALSE(unpackEncipheredStream(&device, plain)) << c.name;
        EXPECT_EQ(plain, &device) << c.name;
    }
}

TEST(KTBFileForms, DeviceStartsWithIsCaseSensitiveAndKeepsThePosition)
{
    QByteArray bytes = "xx<KTBModel a";
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    device.seek(2);
    EXPECT_TRUE(deviceStartsWith(&device, QStringLiteral("<KTBModel ")));
    EXPECT_FALSE(deviceStartsWith(&device, QStringLiteral("<ktbmodel ")));
    EXPECT_FALSE(deviceStartsWith(&device, QStringLiteral("<KTBModel a and more")));
    EXPECT_EQ(device.pos(), 2);
}

TEST(KTBFileForms, LoadDispatchesByFormAndVersion)
{
    const QByteArray bin1 = binaryHeader("KTBModel File", 1);
    const QByteArray bin2 = binaryHeader("KTBModel File", 2);
    const struct {
        const char *name;
        QByteArray bytes;
        bool simple;
        bool force;
        const char *reader;
    } cases[] = {
        {"layout 1", bin1, false, false, "bin1:-1"},
        {"layout 2", bin2, false, false, "bin2:-1"},
        {"other kind is layout 2", binaryHeader("KTBModel File", 9), false, false, "bin2:-1"},
        {"enciphered layout 1", enciphered(bin1), false, false, "bin1:-1"},
        {"enciphered layout 2", enciphered(bin2), false, false, "bin2:-1"},
        {"version 2.3.8", xmlDocument("2.3.8"), false, false, "doc:-1"},
        {"version 1.16.30", xmlDocument("1.16.30"), false, false, "doc:-1"},
        {"version 2.5.12", xmlDocument("2.5.12"), false, false, "sax:-1"},
        {"enciphered 2.5.12", enciphered(xmlDocument("2.5.12")), false, false, "sax:-1"},
        {"simple data forces the document", xmlDocument("2.5.12"), true, false, "doc:-1"},
        {"option forces the document", xmlDocument("2.5.12"), false, true, "doc:-1"},
        {"short document judged by its root", "<KTBModel DataFormatVersion=\"2.5.12\"/>", false, false,
         "sax:-1"},
    };
    for (const auto &c : cases) {
        try {
            EXPECT_EQ(load(c.bytes, c.simple, c.force), QString::fromLatin1(c.reader)) << c.name;
        } catch (const KVNException &e) {
            ADD_FAILURE() << c.name << ": " << e.message().toStdString();
        }
    }

    QByteArray seen;
    load(enciphered(bin1), false, false, -2, &seen);
    EXPECT_EQ(seen, bin1);
}

// The reader is chosen by the root element's version, wherever the root stands; a root that is no
// model's, a document type that declares entities and a prolog without end are refused.
TEST(ModelDocumentRoot, DecidesTheReaderAndRefusesWhatIsNoModel)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    const QByteArray prolog = decl + "<!-- saved by hand -->\r\n<?editor keep?>\r\n<!DOCTYPE KTBModel>\r\n";
    auto model = [](const char *version) {
        return QByteArray("<KTBModel\r\n  KTBModelNode=\"True\" DataFormatVersion=\"") + version +
               "\">\r\n<c:Databases/>\r\n</KTBModel>\r\n";
    };
    const QByteArray entities = decl + "<!DOCTYPE KTBModel [<!ENTITY db \"<o:Database/>\">]>\r\n" + model("2.5.12");
    const QString notModel = QStringLiteral("The file is not a model file");
    // Each refusal says where the reader stood: behind the document type on line 2, whose 20
    // characters "<!DOCTYPE KTBModel [", 28 of the entity and "]>" end at column 50; a
    // parameter entity's 17 characters end it at 39; a foreign root's start tag ends at its own
    // length, "<Workbook" 9, a blank, 26 of its version, "/>", at 38.
    const QString declaresEntities = notModel + QStringLiteral(": its document type declares entities (line 2, column 50)");
    const struct {
        const char *name;
        QByteArray bytes;
        QString outcome; // the reader, or the error
    } cases[] = {
        {"root after comments, a PI and a DOCTYPE", prolog + model("2.5.12"), "sax:-1"},
        {"older root after them", prolog + model("2.3.8"), "doc:-1"},
        {"root on the first line", model("2.5.12"), "sax:-1"},
        {"root without a version", decl + "<KTBModel Name=\"m\"/>", "doc:-1"},
        {"cluster root", decl + "<KTBCluster DataFormatVersion=\"2.5.12\"/>", "sax:-1"},
        {"entity declarations", entities, declaresEntities},
        {"enciphered entity declarations", enciphered(entities), declaresEntities},
        {"parameter entity", decl + "<!DOCTYPE KTBModel [<!ENTITY % p \"x\">]>\r\n" + model("2.3.8"),
         notModel + ": its document type declares entities (line 2, column 39)"},
        {"foreign root", decl + "<Workbook DataFormatVersion=\"2.5.12\"/>",
         notModel + ": its root element is Workbook (line 2, column 38)"},
        {"temporary-table root", enciphered(decl + "<KTBTempTable/>"),
         notModel + ": its root element is KTBTempTable (line 2, column 15)"},
        // Refused where the megabyte a prolog may take ends.
        {"a prolog of two megabytes", decl + "<!--" + QByteArray(2 << 20, 'x') + "-->" + model("2.5.12"),
         notModel + " (byte 1048576)"},
        {"malformed prolog, left to the reader", decl + "<!DOCTYPE", QString()},
    };
    for (const auto &c : cases) {
        QString outcome;
        try {
            outcome = load(c.bytes);
        } catch (const KVNException &e) {
            outcome = c.outcome.isEmpty() && !e.message().startsWith(notModel) ? QString() : e.message();
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
    // Into a given mode the same roots are refused.
    QString refused;
    try {
        load(enciphered(entities), false, false, 1);
    } catch (const KVNException &e) {
        refused = e.message();
    }
    EXPECT_EQ(refused, declaresEntities);
}

TEST(KTBFileForms, LoadIntoModeSendsDeciphered)
{
    EXPECT_EQ(load(enciphered(xmlDocument("1.0.2")), false, false, 2), QStringLiteral("sax:2"));
    EXPECT_EQ(load(xmlDocument("2.5.12"), false, false, 1), QStringLiteral("doc:1"));
    EXPECT_EQ(load(binaryHeader("KTBModel File", 1), false, false, 0), QStringLiteral("bin1:0"));
}

TEST(KTBFileForms, LoadFailuresClearTheLoadingMark)
{
    const struct {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"not a document", "neither binary nor text", "The file is not a model file"},
        {"four-part version", xmlDocument("2.5.12.1"), "Invalid version number"},
        {"part above 255", xmlDocument("2.256.1"), "Invalid version number"},
        {"damaged container", ktest::hex("00 00 00 01") + QByteArray(16, '1') + "junk", nullptr},
    };
    for (const auto &c : cases) {
        RecordingHandler handler;
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        try {
            loadModelStream(handler, &device, false, false);
            ADD_FAILURE() << c.name;
        } catch (const KVNException &e) {
            if (c.message) {
                EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.message))) << c.name;
            }
            EXPECT_EQ(e.code(), -1) << c.name;
        }
        EXPECT_FALSE(handler.loading) << c.name;
        EXPECT_TRUE(handler.calls.isEmpty()) << c.name;
    }
}

TEST(KTBFileForms, FilesAreCheckedBeforeLoading)
{
    RecordingHandler handler;
    const QString missing = ktest::tempDir() + QStringLiteral("/missing.ktb");
    try {
        loadModelFile(handler, missing, false, false);
        ADD_FAILURE();
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("File %1 does not exist").arg(missing));
    }
    EXPECT_THROW(loadModelFileInMode(handler, ktest::tempDir(), 2, false), KVNException);

    loadModelFile(handler, writeFile("m.ktb", enciphered(xmlDocument("2.5.12"))), false, false);
    EXPECT_EQ(handler.calls, QStringLiteral("sax:-1"));

    EXPECT_THROW(delete openBinaryModelFile2(writeFile("b1.ktb", binaryHeader("KTBModel File", 1))),
                 KVNException);
    EXPECT_THROW(delete openBinaryModelFile2(writeFile("b2e.ktb", enciphered(binaryHeader("KTBModel File", 2)))),
                 KVNException);
    std::unique_ptr<QIODevice> file(openBinaryModelFile2(writeFile("b2.ktb", binaryHeader("KTBModel File", 2))));
    EXPECT_EQ(file->pos(), 0);
}

TEST(KTBFileForms, DocumentsOpenEncipheredOrPlain)
{
    const QByteArray doc = xmlDocument("2.5.12");
    for (const QByteArray &bytes : {doc, enciphered(doc)}) {
        const QString path = writeFile("d.xml", bytes);
        EXPECT_EQ(readDomDocumentFromFile(path).documentElement().tagName(), QStringLiteral("KTBModel"));
        EXPECT_FALSE(readKVNXMLDocumentFromFile(path).documentElement().isNull());
    }
    EXPECT_TRUE(readDomDocumentFromFile(ktest::tempDir() + "/none.xml").isNull());
    EXPECT_TRUE(readKVNXMLDocumentFromFile(ktest::tempDir() + "/none.xml").isNull());
}

TEST(KTBFileForms, SaveAsChoosesTheWriter)
{
    using O = IKTBModelFormHandler::XmlSaveOptions;
    const struct {
        int code;
        O options;
    } xmlCases[] = {
        {0, {true, true, true, false, false}},  {2, {true, true, true, false, false}},
        {5, {true, true, true, false, false}},  {1, {true, false, false, false, false}},
        {4, {false, false, false, true, false}}, {8, {false, false, false, true, true}},
    };
    for (const auto &c : xmlCases) {
        RecordingHandler handler;
        saveModelAs(handler, QStringLiteral("p.xml"), c.code);
        EXPECT_EQ(handler.calls, QStringLiteral("xml")) << c.code;
        EXPECT_EQ(handler.savedPath, QStringLiteral("p.xml"));
        EXPECT_EQ(handler.saved.enciphered, c.options.enciphered) << c.code;
        EXPECT_EQ(handler.saved.unicode, c.options.unicode) << c.code;
        EXPECT_EQ(handler.saved.chunked, c.options.chunked) << c.code;
        EXPECT_EQ(handler.saved.recordsAsText, c.options.recordsAsText) << c.code;
        EXPECT_EQ(handler.saved.nestedRecords, c.options.nestedRecords) << c.code;
    }

    RecordingHandler handler;
    const QString path = writeFile("s.ktb", "old content that is longer");
    saveModelAs(handler, path, 3);
    EXPECT_TRUE(handler.calls.isEmpty());
    QFile kept(path);
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), QByteArray("old content that is longer"));
    kept.close();
    for (int code : {6, 7}) {
        saveModelAs(handler, path, code);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        EXPECT_EQ(file.readAll(), code == 6 ? QByteArray("B1") : QByteArray("B2"));
    }
    EXPECT_THROW(saveModelAs(handler, path, 9), KVNException);
    EXPECT_THROW(saveModelAs(handler, path, -1), KVNException);
    EXPECT_THROW(saveModelAs(handler, ktest::tempDir() + "/no/such/dir/f.ktb", 7), KVNException);
}

// A key given twice is refused naming the first record whose key came before, whatever order
// the keys stand in: rising, falling or mixed, a long key (read from its slot) or a short one.
TEST(KTBFileForms, TableKeysGivenTwiceAreRefusedInAnyOrder)
{
    struct Case {
        std::vector<int32_t> keys;
        const char *refusal; // nullptr: the keys are distinct
    } cases[] = {
        {{1}, nullptr},
        {{1, 2, 3, 40}, nullptr},
        {{40, 3, 2, 1}, nullptr},
        {{-5, 7, 0, 6}, nullptr},
        {{2, 2}, "Record of ID=2 has existed"},
        {{1, 2, 3, 1}, "Record of ID=1 has existed"},
        {{5, 3, 9, 3, 5}, "Record of ID=3 has existed"},
        {{7, 1, 8, 2, 7, 1}, "Record of ID=7 has existed"},
    };
    for (const int type : {int(dtLongInt), int(dtSmallInt)}) {
        for (const Case &c : cases) {
            ktest::PersistModel m;
            CKTBTable *table = m.addTable("Bill");
            CKTBFieldSchema *key = ktest::PersistModel::addField(table, "ID", fkPrimaryKey, type);
            m.model->setMode(mLoading);
            for (const int32_t k : c.keys) {
                CKTBRecord *r = table->createRecord();
                r->storeInteger(key, k);
                table->attachRecord(-1, r);
                r->Release();
            }
            ASSERT_EQ(table->recordCount(), int(c.keys.size()));
            QString refusal;
            try {
                ktbCheckTableKeys(table);
            } catch (const KVNException &e) {
                refusal = e.message();
            }
            if (c.refusal)
                EXPECT_TRUE(refusal.contains(QString::fromLatin1(c.refusal))) << type << " " << refusal.toStdString();
            else
                EXPECT_TRUE(refusal.isEmpty()) << type << " " << refusal.toStdString();
        }
    }
}

} // namespace ktbfileforms_test
