/*
 * Runs KVNXMLWriter against in-memory buffers and compares the bytes it produces. Most tests pass
 * a function body to written(), which sets up buffer and writer, lets the body make its calls and
 * returns the output. The writer keeps a stack of open elements and leaves a start tag unfinished
 * until content or an end arrives, which is how an element without content becomes an
 * empty-element tag. Formatted output puts elements on lines of their own with four spaces per
 * level, and unformatted output adds no blanks.
 */
#include "kxmlstreamwriter.h"
#include <QBuffer>
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxmlstreamwriter_test {

namespace {

// The bytes are taken while the writer still exists, so a body has to close its own elements;
// nothing done on destruction would show in the result.
QByteArray written(bool formatted, const std::function<void(KVNXMLWriter &)> &body)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    KVNXMLWriter writer(&buffer, formatted);
    body(writer);
    return buffer.data();
}

} // namespace

TEST(KVNXMLWriter, FormattedDocumentLines)
{
    const QByteArray out = written(true, [](KVNXMLWriter &w) {
        // Empty arguments fall back to version 1.0 and utf-8, and leave the standalone part out.
        w.writeStartDocument(QString(), QString(), QString());
        w.writeStartElement("a");
        w.writeTextElement("b", QStringLiteral("x"));
        w.writeEndElement(true);
    });
    EXPECT_EQ(out, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
                              "<a>\r\n"
                              "    <b>x</b>\r\n"
                              "</a>\r\n"));
}

TEST(KVNXMLWriter, ElementTextKeepsCarriageReturnsAsReferences)
{
    // An XML parser turns a literal carriage return and line feed into a single line feed, so the
    // return survives only as a reference. The line feed needs none and stays as it is.
    const QByteArray out = written(false, [](KVNXMLWriter &w) { w.writeTextElementKeepingCR("b", QStringLiteral("1\r\n2<")); });
    EXPECT_EQ(out, QByteArray("<b>1&#xD;\n2&lt;</b>"));
}

TEST(KVNXMLWriter, FormattedNestingAndEmptyElements)
{
    const QByteArray out = written(true, [](KVNXMLWriter &w) {
        // Attribute names and values come as two lists, matched by position.
        w.writeStartElement("r", {QStringLiteral("n")}, {QStringLiteral("1")});
        w.writeStartElement("t");
        w.writeEmptyElement("e", {QStringLiteral("a")}, {QStringLiteral("v")});
        w.writeTextElement("f", QString());
        w.writeEndElement(true);
        // Nothing is written between this start and its end, so the tag that is still open is
        // finished as <u/> instead of getting an end tag.
        w.writeStartElement("u");
        w.writeEndElement(true);
        w.writeEndElement(false);
    });
    EXPECT_EQ(out, QByteArray("<r n=\"1\">\r\n"
                              "    <t>\r\n"
                              "        <e a=\"v\"/>\r\n"
                              "        <f/>\r\n"
                              "    </t>\r\n"
                              "    <u/>\r\n"
                              "</r>\r\n"));
}

TEST(KVNXMLWriter, UnformattedOutput)
{
    struct Case {
        const char *what;
        std::function<void(KVNXMLWriter &)> body;
        QByteArray expected;
    };
    // The bits of FB FF split into the values 62, 63 and 60, so its Base64 form +/8= covers both
    // special characters of the standard alphabet and the padding.
    const QVariant blob(QByteArray("\xFB\xFF", 2));
    const Case cases[] = {
        {"declaration with all parts",
         [](KVNXMLWriter &w) { w.writeStartDocument("1.1", "GBK", "yes"); },
         "<?xml version=\"1.1\" encoding=\"GBK\" standalone=\"yes\" ?>"},
        {"nested, no blanks", [](KVNXMLWriter &w) {
             w.writeStartElement("a");
             w.writeStartElement("b");
             w.writeTextElement("c", "1");
             // The argument true adds no line break or indentation when the writer is unformatted.
             w.writeEndElement(true);
             w.writeEndElement(true);
         }, "<a><b><c>1</c></b></a>"},
        {"empty text", [](KVNXMLWriter &w) { w.writeTextElement("b", QString()); }, "<b/>"},
        {"escaped attribute", [](KVNXMLWriter &w) {
             w.writeStartElement("e");
             // In an attribute the quotes are escaped along with < and &, while the line feed is
             // written as it is.
             w.writeAttribute("v", QStringLiteral("a<b&\"c\"\n"));
             w.writeEndElement(false);
         }, "<e v=\"a&lt;b&amp;&quot;c&quot;\n\"/>"},
        {"escaped text keeps line breaks",
         [](KVNXMLWriter &w) { w.writeTextElement("t", QStringLiteral("1>0\r\n")); }, "<t>1&gt;0\r\n</t>"},
        {"typed attributes", [blob](KVNXMLWriter &w) {
             w.writeStartElement("e");
             w.writeAttribute("b", true);
             w.writeAttribute("f", false);
             w.writeAttribute("i", -7);
             // This value needs more than 32 bits and the next is the largest quint64, so a detour
             // through int or a signed type would change the output.
             w.writeAttribute("l", qint64(-9000000000LL));
             w.writeAttribute("u", quint64(18446744073709551615ULL));
             w.writeAttribute("d", 2.5);
             // A double with a whole value is written without a decimal point, as 3.
             w.writeAttribute("w", 3.0);
             w.writeAttribute("v", blob);
             // A literal needs handling of its own: in C++ a character pointer converts to bool in
             // preference to QString, and the result would then be True.
             w.writeAttribute("s", "lit");
             w.writeEndElement(false);
         }, "<e b=\"True\" f=\"False\" i=\"-7\" l=\"-9000000000\" u=\"18446744073709551615\" d=\"2.5\" "
            "w=\"3\" v=\"+/8=\" s=\"lit\"/>"},
        {"unicode as UTF-8", [](KVNXMLWriter &w) {
             w.writeTextElement("t", QStringLiteral("表格"), {QStringLiteral("名")}, {QStringLiteral("值")});
         }, QStringLiteral("<t 名=\"值\">表格</t>").toUtf8()},
        {"element name written byte for byte",
         [](KVNXMLWriter &w) { w.writeTextElement(QByteArray("n\xE9"), "x"); }, QByteArray("<n\xE9>x</n\xE9>")},
        {"raw content after closeStartTag", [](KVNXMLWriter &w) {
             w.writeStartElement("r");
             w.closeStartTag();
             // The second call must have no effect, or a second > would land in the content.
             w.closeStartTag();
             // Writing to the device goes around the writer, so the start tag has to be closed
             // first; otherwise these bytes would end up inside the tag. Having been closed, the
             // element gets a real end tag below.
             w.device()->write("<raw/>");
             w.writeEndElement(false);
         }, "<r><raw/></r>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(false, c.body), c.expected) << c.what;
}

TEST(KVNXMLWriter, StreamElement)
{
    QBuffer content;
    content.setData("<a>&amp;</a>");
    content.open(QIODevice::ReadOnly);
    // Copying starts at the current position, so the leading <a> is left out. The rest is copied
    // as it stands: &amp; is not escaped again and the unmatched </a> is kept.
    content.seek(3);
    EXPECT_EQ(written(true, [&](KVNXMLWriter &w) { w.writeStreamElement("s", &content); }),
              QByteArray("<s>&amp;</a></s>\r\n"));
    EXPECT_TRUE(content.atEnd());
    // Exhausted or missing content gives an empty-element tag.
    EXPECT_EQ(written(false, [&](KVNXMLWriter &w) { w.writeStreamElement("s", &content); }), QByteArray("<s/>"));
    EXPECT_EQ(written(false, [](KVNXMLWriter &w) { w.writeStreamElement("s", nullptr); }), QByteArray("<s/>"));
}

TEST(KVNXMLWriter, StackAndDeepIndentation)
{
    const int levels = 300; // beyond the fixed run of spaces
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KVNXMLWriter w(&buffer, true);
    for (int i = 0; i < levels; ++i)
        w.writeStartElement("e");
    // Open elements count at once, even though the innermost start tag is not finished yet.
    EXPECT_EQ(w.depth(), levels);
    EXPECT_EQ(w.currentElement(), QByteArray("e"));
    // Marks the place right after the last <e, whose > is still to come.
    const qint64 before = buffer.pos();
    w.writeTextElement("x", "1");
    const QByteArray line = buffer.data().mid(before);
    // The child first finishes the pending start tag and then gets 300 * 4 = 1200 spaces.
    EXPECT_EQ(line, QByteArray(">\r\n") + QByteArray(levels * 4, ' ') + "<x>1</x>\r\n");
    for (int i = 0; i < levels; ++i)
        w.writeEndElement(true);
    // Each end takes one element off the stack, and the indentation shrinks with it: the last but
    // one end tag has four spaces, the outermost none.
    EXPECT_EQ(w.depth(), 0);
    EXPECT_TRUE(buffer.data().endsWith("    </e>\r\n</e>\r\n"));
    EXPECT_FALSE(w.convertsEncoding());
}

} // namespace kxmlstreamwriter_test
