// Model documents with elements the model format does not know, or nested deeper than the
// readers take: refused on every road that reads a text model, naming the element and its line,
// and the model keeps what it held; what the format lets readers pass by still loads.
#include "ktbmodelfixture.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

namespace ktbunknownelements_test {

using ktbtest::dumpModel;

namespace {

// One database D with table T (ID) holding one record; one element a line, so that a line
// inserted after line n stands on line n + 1.
const char *const kLines[] = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",                                                             // 1
    R"(<KTBModel KTBModelNode="True" DataFormatVersion="2.5.12" BizVersion="" SimpleDataIntf="False" )"
    R"(xmlns:a="attribute" xmlns:c="collection" xmlns:o="object">)",                                          // 2
    "  <a:Name>M</a:Name>",                                                                                 // 3
    "  <c:Databases>",                                                                                       // 4
    "    <o:Database>",                                                                                      // 5
    "      <a:Name>D</a:Name>",                                                                              // 6
    "      <c:Tables>",                                                                                      // 7
    R"(        <o:Table TableKind="0">)",                                                                   // 8
    "          <o:TableSchema>",                                                                             // 9
    "            <a:Name>T</a:Name>",                                                                        // 10
    "            <c:FieldSchemas>",                                                                          // 11
    R"(              <o:FieldSchema FieldKind="0">)",                                                       // 12
    "                <a:FieldName>ID</a:FieldName>",                                                         // 13
    "                <a:DataType>2</a:DataType>",                                                            // 14
    "              </o:FieldSchema>",                                                                        // 15
    "            </c:FieldSchemas>",                                                                         // 16
    "          </o:TableSchema>",                                                                            // 17
    "          <o:TableData>",                                                                               // 18
    R"(            <c:Records Format="1">)",                                                                // 19
    "              <o:Record>7</o:Record>",                                                                  // 20
    "            </c:Records>",                                                                              // 21
    "          </o:TableData>",                                                                              // 22
    "        </o:Table>",                                                                                    // 23
    "      </c:Tables>",                                                                                     // 24
    "    </o:Database>",                                                                                     // 25
    "  </c:Databases>",                                                                                      // 26
    "</KTBModel>",                                                                                           // 27
};

// The document with `inserted` put on a line of its own after line `after`, lines `from` to `to`
// left out first when given.
QByteArray document(int after = 0, const QByteArray &inserted = QByteArray(), int from = 0, int to = -1)
{
    QByteArray text;
    int line = 0;
    for (const char *l : kLines) {
        ++line;
        if (line < from || line > to)
            text += QByteArray(l) + "\r\n";
        // This check stands outside the one for dropped lines, so text can also be put where a
        // line was left out. The inserted text is counted as one line, so it should hold no line
        // break of its own.
        if (line == after)
            text += inserted + "\r\n";
    }
    return text;
}

// Turns a refusal into a value the tests can compare: the message of a KVNException, or a null
// string when run comes to its end. An exception of another type is not caught here and fails the
// test by itself.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

// One way of loading a model file. The name only labels failed expectations; load takes the model
// to fill and the path, which lets one loop drive entries with different parameters.
struct Road {
    const char *name;
    std::function<void(CKTBModel *, const QString &)> load;
};

// Every load of a model file that reads text: the streaming reader (the current version) and
// the document reader (the simple-data flag), through both file entries.
const Road kRoads[] = {
    {"loadFromFile", [](CKTBModel *m, const QString &p) { m->loadFromFile(p); }},
    {"loadFromFile simple", [](CKTBModel *m, const QString &p) { m->loadFromFile(p, true, 0); }},
    {"loadXmlFile", [](CKTBModel *m, const QString &p) { m->loadXmlFile(p, false); }},
    {"loadXmlFile simple", [](CKTBModel *m, const QString &p) { m->loadXmlFile(p, true); }},
};

// Googletest builds a new fixture object for each test, so the directory and its file live for one
// test and go when the fixture is destroyed.
struct ModelFileUnknownElements : ktbtest::ModelFixture {
    QTemporaryDir dir;
    // Puts the text into the same file m.xml each time, truncating what an earlier case left, and
    // returns its path. A path from an earlier call therefore names the newest text.
    QString write(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("m.xml"));
        QFile f(path);
        // EXPECT and not ASSERT, because the fatal form returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // The local QFile is destroyed on return, which flushes and closes it, so the loader that
        // gets the path finds the complete text.
        return path;
    }
};

} // namespace

// Each case runs on each road against the same model, which is not rebuilt in between. The dump
// taken before a load and compared after it proves that a refusal changed nothing, and so also
// that the next case starts from the same state.
TEST_F(ModelFileUnknownElements, AreRefusedWithTheirNameAndLine)
{
    const QByteArray deep = QByteArray("<x>").repeated(1000) + QByteArray("</x>").repeated(1000);
    // Root, an element the model level passes by and 255 levels inside it: 257.
    const QByteArray stray257 = "<Extra>" + QByteArray("<b>").repeated(255) + QByteArray("</b>").repeated(255) + "</Extra>";
    const struct {
        const char *name;
        QByteArray text;
        const char *failure;
    } cases[] = {
        {"a thousand unknown levels and no databases", document(3, deep, 4, 26),
         "Invalid XML model document: elements are nested more than 256 levels deep (line 4,"},
        {"257 levels inside an element the readers pass by", document(3, stray257),
         "Invalid XML model document: elements are nested more than 256 levels deep (line 4,"},
        // A text holds characters alone, as a record's field does.
        {"an element inside a text", document(3, "<a:Remark>备<z>9</z>注</a:Remark>"),
         "Invalid XML model document: unknown element \"z\" (line 4,"},
        {"an unknown element and no databases", document(3, "<Extra><a:Name>x</a:Name></Extra>", 4, 26),
         "Invalid XML model document: unknown element \"Extra\" in a model without databases (line 4,"},
        {"in a database", document(6, "<a:Colour>red</a:Colour>"),
         "Invalid XML model document: unknown element \"a:Colour\" (line 7,"},
        {"in a definition list", document(6, "<c:ConstDefs><o:Const/></c:ConstDefs>"),
         "Invalid XML model document: unknown element \"o:Const\" (line 7,"},
        {"in a table", document(8, "<o:TableNote/>"), "Invalid XML model document: unknown element \"o:TableNote\" (line 9,"},
        {"in a table schema", document(10, "<a:Owner>me</a:Owner>"),
         "Invalid XML model document: unknown element \"a:Owner\" (line 11,"},
        {"among the field schemas", document(11, "<o:Field FieldKind=\"2\"/>"),
         "Invalid XML model document: unknown element \"o:Field\" (line 12,"},
        {"in a field schema", document(13, "<a:Width>3</a:Width>"),
         "Invalid XML model document: unknown element \"a:Width\" (line 14,"},
        {"another document's root", "<?xml version=\"1.0\"?>\r\n<Report EngineVersion=\"4.1.0\"><Cells/></Report>\r\n",
         "The file is not a model file: its root element is Report"},
    };
    for (const Road &road : kRoads)
        for (const auto &c : cases) {
            // Written anew for each pass, since all cases share one file name.
            const QString path = write(c.text);
            const QString before = dumpModel(model);
            const QString failure = failureOf([&] { road.load(model, path); });
            // Only the start is compared, so the test does not depend on the column. A load that
            // wrongly succeeds gives an empty string, which starts with none of the expected texts
            // and fails here.
            EXPECT_TRUE(failure.startsWith(QString::fromUtf8(c.failure)))
                << road.name << ", " << c.name << ": " << qPrintable(failure);
            EXPECT_EQ(dumpModel(model), before) << road.name << ", " << c.name;
        }
}

// A type code beyond the table would load a field no value of which can be read back.
TEST_F(ModelFileUnknownElements, AFieldOfAnUnknownDataTypeIsRefused)
{
    // The codes are kept as text because the same characters go into the document and into the
    // expected message.
    for (const char *code : {"20", "16", "-1"}) {
        const QByteArray field = QByteArray(R"(<o:FieldSchema FieldKind="2"><a:FieldName>B</a:FieldName><a:DataType>)") +
                                 code + "</a:DataType></o:FieldSchema>";
        const QString path = write(document(15, field));
        for (const Road &road : kRoads) {
            const QString before = dumpModel(model);
            const QString failure = failureOf([&] { road.load(model, path); });
            // Searched for anywhere in the message, unlike the checks above, so that words around
            // this part do not matter.
            EXPECT_TRUE(failure.contains(QStringLiteral("Data type [%1] of field [B] invalid").arg(QLatin1String(code))))
                << road.name << ", " << code << ": " << qPrintable(failure);
            EXPECT_EQ(dumpModel(model), before) << road.name << ", " << code;
        }
    }
}

// The counterpart of the refusals: each document must load without an error and still give exactly
// one database, one table and one record, with nothing taken from the elements passed by.
TEST_F(ModelFileUnknownElements, WhatReadersPassByStillLoads)
{
    // Root, Extra and 254 inner levels make 256, the deepest nesting that loads. One more level is
    // the 257 the refusal test uses, so the two tests fix the limit from both sides.
    const QByteArray stray256 = "<Extra>" + QByteArray("<b>").repeated(254) + QByteArray("</b>").repeated(254) + "</Extra>";
    // The database inside Other must not be counted, which the count of one below checks. In the
    // letter case document the replaced texts occur in opening and closing tags alike, so the tags
    // still pair up; o:Database> does not occur in the c:Databases tags, which stay as they were.
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"as written", document()},
        {"256 levels inside an element the readers pass by", document(3, stray256)},
        {"an unknown element beside the databases", document(3, "<Extra><a:Name>x</a:Name></Extra>")},
        {"an unknown element among the databases", document(4, "<Other><o:Database><a:Name>No</a:Name></o:Database></Other>")},
        {"an unknown element before the first table", document(7, "<o:View><a:Name>V</a:Name></o:View>")},
        {"names in other letter cases", document().replace("a:DataType", "A:DATATYPE").replace("o:Database>", "O:DATABASE>")},
    };
    for (const Road &road : kRoads)
        for (const auto &c : cases) {
            // A new model for each load, so that the counts below come from this document alone
            // and not from an earlier one.
            CKTBModel *copy = makeModel();
            copy->setMode(mOperating);
            const QString failure = failureOf([&] { road.load(copy, write(c.text)); });
            EXPECT_EQ(failure, QString()) << road.name << ", " << c.name;
            // Fatal, because the next lines index the first database, which exists only if the
            // count is right. The table and record counts are fatal for the same reason.
            ASSERT_EQ(copy->databaseCount(), 1) << road.name << ", " << c.name;
            EXPECT_EQ(copy->databaseAt(0)->name(), QStringLiteral("D")) << road.name << ", " << c.name;
            ASSERT_EQ(copy->databaseAt(0)->tableList()->count(), 1) << road.name << ", " << c.name;
            CKTBTable *t = copy->databaseAt(0)->tableList()->tableAt(0);
            EXPECT_EQ(t->name(), QStringLiteral("T")) << road.name << ", " << c.name;
            ASSERT_EQ(t->recordCount(), 1) << road.name << ", " << c.name;
            EXPECT_EQ(t->recordAt(0)->fieldAsVariant(t->schema()->fieldSchemaAt(0)).toInt(), 7) << road.name << ", " << c.name;
            copy->Release();
        }
}

} // namespace ktbunknownelements_test
