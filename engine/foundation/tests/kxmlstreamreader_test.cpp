/*
 * Drives KVNXMLSAXReader over small in-memory documents and temporary files and checks where it
 * stands after each call. The reader only moves forward: a search by name consumes what it passes,
 * so the order of calls within a test matters, and restart is the way back to the first element.
 * Running out of input and meeting malformed input look the same to the caller, with empty names
 * and atEnd true, whereas a missing file raises a KVNException.
 */
#include "kvnexception.h"
#include "kxmlstreamreader.h"
#include "ktestsupport.h"
#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxmlstreamreader_test {

namespace {

// Holds two Table elements with a prefixed element between them, so that searches can tell the
// next match from a later one, and an attribute with an empty value.
const QByteArray kModel = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<Model name=\"m\" empty=\"\">\n"
                          "  <Table id=\"1\"><Field>f1</Field></Table>\n"
                          "  <p:Record xmlns:p=\"urn:x\" p:k=\"v\">r</p:Record>\n"
                          "  <Table id=\"2\"/>\n"
                          "</Model>\n";

// Returns the full path. The file is closed when the local QFile goes out of scope, so the bytes
// are on disk before a reader opens it.
QString writeFile(const QByteArray &bytes, const char *name)
{
    const QString path = ktest::tempDir() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST(KVNXMLSAXReader, StandsAfterDeclaration)
{
    struct Case {
        QByteArray input;
        bool startElement, comment;
    };
    // Construction alone moves past the declaration, so the start of the document is not seen as a
    // stop. The reader then stands on whatever comes first, which can be a comment and need not be
    // the root element.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><a/>", true, false},
        {"<?xml version=\"1.0\"?><!--c--><a/>", false, true},
        {"<a/>", true, false},
    };
    for (const Case &c : cases) {
        QBuffer buffer;
        buffer.setData(c.input);
        buffer.open(QIODevice::ReadOnly);
        KVNXMLSAXReader reader(&buffer);
        EXPECT_FALSE(reader.isStartDocument()) << c.input.constData();
        EXPECT_EQ(reader.isStartElement(), c.startElement) << c.input.constData();
        EXPECT_EQ(reader.isComment(), c.comment) << c.input.constData();
    }
}

TEST(KVNXMLSAXReader, MovesForwardByName)
{
    QBuffer buffer;
    buffer.setData(kModel);
    buffer.open(QIODevice::ReadOnly);
    KVNXMLSAXReader reader(&buffer);
    ASSERT_EQ(reader.name(), QStringLiteral("Model"));
    EXPECT_EQ(reader.attribute("name"), QStringLiteral("m"));
    EXPECT_TRUE(reader.hasAttribute("name"));
    EXPECT_FALSE(reader.hasAttribute("empty")); // present but empty counts as absent
    EXPECT_FALSE(reader.hasAttribute("none"));

    // Names are matched without regard to case, but the result has the spelling of the document.
    EXPECT_EQ(reader.readNextStartElement("table"), QStringLiteral("Table"));
    EXPECT_EQ(reader.attribute("id"), QStringLiteral("1"));
    EXPECT_EQ(reader.readNextStartElement(), QStringLiteral("Field"));
    // Reading the text leaves Field behind, so the next search carries on after it and passes the
    // end of the first Table on its way to the record.
    EXPECT_EQ(reader.readElementText(), QStringLiteral("f1"));
    // Qualified name with the prefix; the local name without it.
    EXPECT_EQ(reader.readNextStartElement("P:RECORD"), QStringLiteral("p:Record"));
    EXPECT_EQ(reader.name(), QStringLiteral("Record"));
    EXPECT_EQ(reader.attribute("p:k"), QStringLiteral("v"));
    // Skipping ends on the record's own end tag, where its attributes can no longer be read.
    reader.skipCurrentElement();
    EXPECT_TRUE(reader.isEndElement());
    EXPECT_EQ(reader.attribute("p:k"), QString());

    // The first Table was consumed earlier, so this finds the one with id 2.
    EXPECT_EQ(reader.skipToStartElement("TABLE"), QStringLiteral("Table"));
    EXPECT_EQ(reader.attribute("id"), QStringLiteral("2"));
    // A failed search runs through the rest of the input. From here on each call must give an
    // empty result and leave the reader at the end.
    EXPECT_EQ(reader.skipToStartElement("Missing"), QString());
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.isEndDocument());
    EXPECT_FALSE(reader.hasAttribute("id"));
    EXPECT_EQ(reader.text(), QString());
    EXPECT_EQ(reader.nextStartElementName(), QString());
    EXPECT_EQ(reader.readNextStartElement("Table"), QString());
    EXPECT_TRUE(reader.atEnd());
}

TEST(KVNXMLSAXReader, WithoutWantedNameReturnsEndElementReached)
{
    QBuffer buffer;
    buffer.setData("<a><b/></a>");
    buffer.open(QIODevice::ReadOnly);
    KVNXMLSAXReader reader(&buffer);
    // An empty-element tag counts as a start and an end, so b is reported twice.
    EXPECT_EQ(reader.readNextStartElement(), QStringLiteral("b"));
    EXPECT_EQ(reader.readNextStartElement(), QStringLiteral("b")); // the end of b
    EXPECT_TRUE(reader.isEndElement());
    EXPECT_EQ(reader.skipToStartElement(QString()), QString());
}

TEST(KVNXMLSAXReader, RestartFromFileAndDevice)
{
    const QString path = writeFile(kModel, "restart.xml");
    KVNXMLSAXReader fromFile(path);
    QBuffer buffer;
    buffer.setData(kModel);
    buffer.open(QIODevice::ReadOnly);
    KVNXMLSAXReader fromDevice(&buffer);
    // Both kinds of source are first read to their end. restart then has to begin again at the
    // start of the file or of the device, and to stop at the root element as a new reader does.
    for (KVNXMLSAXReader *reader : {&fromFile, &fromDevice}) {
        EXPECT_EQ(reader->skipToStartElement("nothing"), QString());
        ASSERT_TRUE(reader->atEnd());
        reader->restart();
        EXPECT_EQ(reader->name(), QStringLiteral("Model"));
        EXPECT_EQ(reader->nextStartElementName(), QStringLiteral("Table"));
    }
}

TEST(KVNXMLSAXReader, MissingFileThrows)
{
    const QString missing = ktest::tempDir() + QStringLiteral("/no/such.xml");
    try {
        KVNXMLSAXReader reader(missing);
        FAIL() << "no exception";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("File not exist"));
        EXPECT_EQ(e.code(), -1);
    }
    KVNXMLSAXReader reader;
    // setFileName checks the file at once, not at the first read.
    EXPECT_THROW(reader.setFileName(missing), KVNException);

    const QString path = writeFile("<a/>", "vanishing.xml");
    reader.setFileName(path);
    EXPECT_EQ(reader.name(), QStringLiteral("a"));
    // restart goes back to the file by its name, so it raises once the file is gone, although
    // reading it worked before.
    QFile::remove(path);
    EXPECT_THROW(reader.restart(), KVNException);
}

TEST(KVNXMLSAXReader, MalformedInputEnds)
{
    // A reader without any source may be restarted and searched; it behaves like one at the end of
    // its document.
    KVNXMLSAXReader empty;
    empty.restart();
    EXPECT_EQ(empty.readNextStartElement("x"), QString());
    EXPECT_TRUE(empty.isEndDocument());

    // Each input breaks off or breaks a rule at another place: a mismatched end tag, an unfinished
    // tag, text without an element, nothing at all, and a repeated attribute.
    const QByteArray inputs[] = {"<a><b></a>", "<a", "garbage", "", "<a><b x='1' x='2'/></a>"};
    for (const QByteArray &input : inputs) {
        QBuffer buffer;
        buffer.setData(input);
        buffer.open(QIODevice::ReadOnly);
        KVNXMLSAXReader reader(&buffer);
        // The name occurs in none of the inputs, so the search runs until the error stops it. No
        // exception is raised, and the empty result does not tell an error from a name that is
        // absent.
        reader.readNextStartElement("never");
        EXPECT_TRUE(reader.atEnd()) << input.constData();
        EXPECT_EQ(reader.skipToStartElement("never"), QString()) << input.constData();
        EXPECT_EQ(reader.nextStartElementName(), QString()) << input.constData();
    }
}

} // namespace kxmlstreamreader_test
