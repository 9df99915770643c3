/*
 * Feeds short XML inputs to the document loader and compares the resulting tree, or the message of
 * the raised exception, with an expected string. Most tests hold a table of cases and load each
 * into a document through the shared helpers, then flatten the tree with rootDump so that one
 * comparison covers kinds, names, attributes and text. Where earlier state matters, a document is
 * loaded twice, which shows what a later load replaces and what a failed one leaves alone. Byte
 * input goes through encoding detection, while a QString passed to setContent is taken as decoded
 * characters.
 */
#include "kxmlparser.h"
#include "kmemorystream.h"
#include "ktestsupport.h"
#include "kxmltesthelpers.h"
#include "text/kgbkcodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxmlparser_test {

using namespace kxmltest;

namespace {

// An input without a root is a valid result here, so a null root becomes a marker string that can
// be compared like a tree.
QString rootDump(CKVNXMLDocument *doc) { return doc->root() ? dump(doc->root()) : QStringLiteral("<none>"); }

TEST(KXMLParser, LoadsTreesAsWritten)
{
    // The trees are in the notation of dump. Blank runs between elements give no text node, a
    // DOCTYPE gives no node, and a comment after the root element ends up as a child of the root.
    // References are decoded once: &amp;quot; becomes the text &quot; and not a quote.
    const struct {
        const char *xml;
        const char *tree;
    } cases[] = {
        {"<a>hello</a>", "E(a|T(hello))"},
        {"<a x=\"1>2\"/>", "E(a x=[1>2]|)"},
        {"<a x='1>2' y=\"it's>\"/>", "E(a x=[1>2] y=[it's>]|)"},
        {"<a><b/>  <c>t</c>\r\n</a>", "E(a|E(b|)E(c|T(t)))"},
        {"<a>&amp;quot;</a>", "E(a|T(&quot;))"},
        {"<a><!-- c > d --><![CDATA[x>y<z]]></a>", "E(a|C( c > d )D(x>y<z))"},
        {"<!DOCTYPE a [<!ENTITY e \"v\">]><a/>", "E(a|)"},
        {"<a>x<b/>y</a>", "E(a|T(x)E(b|)T(y))"},
        {"<a\tx=\"1\"\r\n/>", "E(a x=[1]|)"},
        {"<a/><!-- after -->", "E(a|C( after ))"},
        {"", "<none>"},
        {"  \r\n ", "<none>"},
    };
    for (const auto &c : cases) {
        auto doc = newDocument();
        // Stops at the first case that raises, because the dump after it would only show a
        // document that was not loaded. Input that is empty or blank raises nothing and leaves no
        // root.
        ASSERT_EQ(loadError(doc.get(), c.xml), QString()) << c.xml;
        EXPECT_EQ(rootDump(doc.get()), QString::fromUtf8(c.tree)) << c.xml;
    }
}

TEST(KXMLParser, ElementTextAndQuotedGreaterThan)
{
    auto doc = newDocument();
    load(doc.get(), "<a>hello</a>");
    EXPECT_EQ(doc->root()->text(), QStringLiteral("hello"));

    load(doc.get(), "<a x=\"1>2\"/>");
    // Ref takes over the reference that attributeNode returns and releases it when the test ends.
    Ref<IKVNXMLNodeAttribute> x(doc->root()->attributeNode(QStringLiteral("x")));
    // The raw value is the escaped form, even though the source had a bare > inside the quotes;
    // value() decodes it again.
    EXPECT_EQ(x->rawValue(), QStringLiteral("1&gt;2"));
    EXPECT_EQ(x->value(), QStringLiteral("1>2"));

    // The stream handed to the parser stays as it was.
    const QByteArray source("<a x=\"1>2\"/>");
    // Opened for writing as well, so that a parser which altered its source would succeed in doing
    // so and the comparison below would show it.
    QBuffer buffer;
    buffer.setData(source);
    buffer.open(QIODevice::ReadWrite);
    runXMLParser(&buffer, doc.get());
    EXPECT_EQ(buffer.data(), source);
}

TEST(KXMLParser, MalformedInputRaisesWithThePosition)
{
    // Positions count from 0 and name the start of the offending tag, lines count from 1. In
    // <a><b></a> the closing tag at 6 is reported, but in <a><b>, where nothing closes b, it is
    // the open tag at 3. The messages are compared exactly, down to the blank after XML that the
    // CDATA message has and the comment message lacks. The nesting case has one <a> more than the
    // limit; at three bytes each, the one refused starts at 768, so the limit is 256.
    const struct {
        QByteArray xml;
        const char *message;
    } cases[] = {
        {"</a>", "XML标识符不匹配，错误位置 0（第 1 行）"},
        {"<a", "XML标识符号不匹配，错误位置 0（第 1 行）"},
        {"<a x='1>", "XML标识符号不匹配，错误位置 0（第 1 行）"},
        {"<>", "XML节点内容不能为空，错误位置 0（第 1 行）"},
        {"<a><!-- x", "XML标识符号不匹配，错误位置 3（第 1 行）"},
        {"<a><![CDATA[x", "XML 标识符号不匹配，错误位置 3（第 1 行）"},
        {"<a></b>", "XML标识符不匹配，错误位置 3（第 1 行）"},
        {"<a><b></a>", "XML标识符不匹配，错误位置 6（第 1 行）"},
        {"<a><b>", "XML标识符不匹配，错误位置 3（第 1 行）"},
        {"<a/><b/>", "XML 文档只能有一个顶层节点，错误位置 4（第 1 行）"},
        {"<a></a>\r\n<a/>", "XML 文档只能有一个顶层节点，错误位置 9（第 2 行）"},
        // Lines as the stream reader counts them: a carriage return before a line feed or alone.
        {"<a>\n</a>\r\n</b>", "XML标识符不匹配，错误位置 10（第 3 行）"},
        {"<a>\r</a>\r</b>", "XML标识符不匹配，错误位置 9（第 3 行）"},
        {"<?xml version=\"1.0\"?></xml>", "XML标识符不匹配，错误位置 21（第 1 行）"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "this is not an not know encoding xml file"},
        {"<?xml version='1.0' encoding='GBK'?><a/>", "this is not an not know encoding xml file"},
        {QByteArray("<a>").repeated(kMaxXMLNestingDepth + 1), "XML节点嵌套层次过深，错误位置 768（第 1 行）"},
    };
    // Each document first gets a valid tree, so that a load which cleared or half filled it before
    // raising would show in the dump. The encoding is checked too, since two cases fail on the
    // name in their declaration.
    for (const auto &c : cases) {
        auto doc = newDocument();
        load(doc.get(), "<keep/>");
        EXPECT_EQ(loadError(doc.get(), c.xml), QString::fromUtf8(c.message)) << c.xml.left(60).constData();
        // A failed load leaves the document as it was.
        EXPECT_EQ(rootDump(doc.get()), QStringLiteral("E(keep|)")) << c.xml.left(60).constData();
        EXPECT_EQ(doc->encoding(), QStringLiteral("utf-8"));
    }
    // Nesting exactly as deep as the limit still loads, which fixes the boundary from the other
    // side.
    auto doc = newDocument();
    EXPECT_EQ(loadError(doc.get(), QByteArray("<a>").repeated(kMaxXMLNestingDepth) +
                                       QByteArray("</a>").repeated(kMaxXMLNestingDepth)),
              QString());
}

TEST(KXMLParser, DetectsEncodings)
{
    // found is true for a byte order mark or a leading declaration, mark for a byte order mark
    // alone. Blanks may precede the declaration, but an element may not. A declaration that names
    // no encoding is still found, with an empty name. Inputs with zero bytes carry their length,
    // as a plain literal would end at the first zero.
    const struct {
        QByteArray head;
        bool found;
        bool mark;
        const char *encoding;
    } cases[] = {
        {"<a/>", false, false, ""},
        {"\xEF\xBB\xBF<a/>", true, true, "utf-8"},
        {QByteArray("\xFF\xFE<\0a\0", 6), true, true, "utf-16"},
        {"\r\n \t<?XML version='1.0'?><a/>", true, false, ""},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes'?>", true, false, "utf-8"},
        {"<?xml version='1.0' encoding='GB2312' standalone=\"no\"?>", true, false, "GB2312"},
        {"<?xml encoding= \"x\"?>", true, false, "x"},
        {QByteArray("\xFE\xFF\0<\0a", 6), true, true, "utf-16be"},
        {QByteArray("<\0?\0x\0", 6), true, false, "utf-16le"},
        {"<root><?xml encoding='a'?></root>", false, false, ""},
        {"      ", false, false, ""},
    };
    for (const auto &c : cases) {
        QBuffer buffer;
        buffer.setData(c.head);
        buffer.open(QIODevice::ReadOnly);
        // Both outputs start with values that a case without mark or declaration must overwrite,
        // so a return that leaves them untouched fails.
        bool mark = true;
        QString encoding = QStringLiteral("stale");
        EXPECT_EQ(detectXMLEncoding(&buffer, &mark, &encoding), c.found) << c.head.constData();
        EXPECT_EQ(mark, c.mark) << c.head.constData();
        EXPECT_EQ(encoding, QString::fromLatin1(c.encoding)) << c.head.constData();
    }
}

TEST(KXMLParser, LoadsEveryAcceptedEncoding)
{
    const QString text = QStringLiteral("中文 汉字");
    const QString xml = QStringLiteral("<a t=\"%1\">%1</a>").arg(text);
    QByteArray utf16("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    QByteArray utf16le;
    // Splits each UTF-16 unit into its two bytes, in both orders. For 中, which is 0x4E2D, utf16
    // gets 2D 4E and utf16be gets 4E 2D.
    for (QChar c : xml) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() & 0xFF));
    }
    // Dropping the two mark bytes leaves little-endian text with neither mark nor declaration,
    // which has to be recognised from its content.
    utf16le = utf16.mid(2);
    // A GBK text long enough that a two-byte character straddles the converter's 4000-byte pieces.
    const QByteArray gbkDecl("<?xml version=\"1.0\" encoding=\"GB2312\"?>");
    // The declaration has 39 bytes and <a> has 3, so 3957 x's fill the input up to byte 3999. The
    // first 中 then takes bytes 3999 and 4000, one on each side of the boundary. Changing the
    // declaration moves no boundary, since the count is derived from its size.
    QByteArray gbkBody = kgbk::encode(QStringLiteral("<a>") + QString(3999 - gbkDecl.size() - 3, QLatin1Char('x')) +
                                      QStringLiteral("中文中文</a>"));
    const struct {
        QByteArray bytes;
        const char *encoding;
        QString expected;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF") + xml.toUtf8(), "utf-8", text},
        {utf16, "utf-16", text},
        // Either order of bytes, with or without a mark, as the stream reader reads them.
        {utf16be, "utf-16", text},
        {utf16le, "utf-16", text},
        {kgbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>") + xml), "gb2312", text},
        {gbkDecl + gbkBody, "GB2312", QString(3999 - gbkDecl.size() - 3, QLatin1Char('x')) + QStringLiteral("中文中文")},
        {QByteArray("<?xml version='1.0' encoding=\"utf-8\" standalone='yes'?>") + xml.toUtf8(), "utf-8", text},
    };
    for (const auto &c : cases) {
        auto doc = newDocument();
        ASSERT_EQ(loadError(doc.get(), c.bytes), QString()) << c.encoding;
        // The name is kept in the spelling of the declaration, gb2312 or GB2312, whereas both byte
        // orders of UTF-16 report plain utf-16.
        EXPECT_EQ(doc->encoding(), QString::fromLatin1(c.encoding));
        EXPECT_EQ(doc->root()->text(), c.expected) << c.encoding;
    }
}

TEST(KXMLParser, DeclarationAndLeadingNode)
{
    auto doc = newDocument();
    load(doc.get(), "<?xml version=\"2.0\"?>\r\n<!-- c --><a/>");
    // The document's own version stays 1.0 whatever the declaration says; the written 2.0 is found
    // only as an attribute of the leading node.
    EXPECT_EQ(doc->version(), QStringLiteral("1.0"));
    EXPECT_TRUE(doc->declarationPresent());
    ASSERT_NE(doc->leadingNode(), nullptr);
    EXPECT_EQ(doc->leadingNode()->nodeType(), kxnkProcessingInstruction);
    EXPECT_EQ(doc->leadingNode()->nodeName(), QStringLiteral("xml"));
    EXPECT_EQ(doc->leadingNode()->attribute(QStringLiteral("version"), QString()), QStringLiteral("2.0"));
    // Neither the declaration nor the comment ahead of the root becomes a child of the root,
    // unlike a comment that follows it.
    EXPECT_EQ(rootDump(doc.get()), QStringLiteral("E(a|)"));

    // Loading input without a declaration into the same document must clear the leading node left
    // by the previous load.
    load(doc.get(), "<a/>");
    EXPECT_EQ(doc->leadingNode(), nullptr);
    EXPECT_FALSE(doc->declarationPresent());
}

TEST(KXMLParser, OptionsDropCommentsAndCData)
{
    const QByteArray xml("<a><!--c--><![CDATA[d]]><b/></a>");
    const struct {
        unsigned char options;
        const char *tree;
    } cases[] = {
        {0, "E(a|C(c)D(d)E(b|))"},
        {kxoDropComments, "E(a|D(d)E(b|))"},
        {kxoDropCData, "E(a|C(c)E(b|))"},
        {kxoDropComments | kxoDropCData, "E(a|E(b|))"},
    };
    for (const auto &c : cases) {
        auto doc = newDocument();
        // The options have to be set before the load, because they decide which nodes the parser
        // builds.
        doc->setOptions(c.options);
        load(doc.get(), xml);
        EXPECT_EQ(rootDump(doc.get()), QString::fromUtf8(c.tree));
    }
}

TEST(KXMLParser, LargeTextAndManySiblings)
{
    auto doc = newDocument();
    QByteArray xml("<a>");
    xml += QByteArray(5000, 'x') + "<b/>" + QByteArray(10, 'y') + "</a>";
    load(doc.get(), xml);
    CKVNXMLNode *a = doc->root();
    // A text of 5000 characters is held in a device instead of a string. rawText of the element
    // still joins its text runs across the child, x's first and then y's.
    EXPECT_NE(a->d()->valueDevice, nullptr);
    EXPECT_EQ(a->rawText(), QString(5000, QLatin1Char('x')) + QString(10, QLatin1Char('y')));
    // With mixed content the text runs are children too, so child 0 is the run of x's and not the
    // element b.
    EXPECT_NE(a->d()->children->node(0)->d()->valueDevice, nullptr);

    QByteArray many("<r>");
    for (int i = 0; i < 20000; ++i)
        many += "<i v=\"" + QByteArray::number(i) + "\"/>";
    many += "</r>";
    load(doc.get(), many);
    int count = 0;
    Ref<IKVNXMLNode> n(doc->root()->firstChildElement(QString()));
    while (n) {
        ++count;
        // The next sibling is fetched before reset releases the current node, as the argument is
        // evaluated first. The empty name matches elements of any name.
        n.reset(n->nextSiblingElement(QString()));
    }
    EXPECT_EQ(count, 20000);
}

TEST(KXMLParser, FilesAndContent)
{
    auto doc = newDocument();
    const QString missing = QDir(ktest::tempDir()).filePath(QStringLiteral("missing.xml"));
    try {
        doc->loadFromFile(missing);
        FAIL();
    } catch (const KVNException &e) {
        // The path is appended on a line of its own after the error text. The code differs from
        // the -1 that KVNXMLSAXReader gives for a missing file.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\r\n") + missing));
        EXPECT_NE(e.code(), -1);
    }
    const QString path = QDir(ktest::tempDir()).filePath(QStringLiteral("doc.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a>1</a>");
    // Closing flushes the bytes to disk; without it the load below could find an empty file.
    f.close();
    doc->loadFromFile(path);
    EXPECT_EQ(doc->fileName(), path);
    EXPECT_EQ(doc->root()->asInteger(), 1);

    EXPECT_TRUE(doc->setContent(QStringLiteral("<b>中</b>")));
    EXPECT_EQ(doc->root()->text(), QStringLiteral("中"));
    EXPECT_TRUE(doc->setContent(QByteArray("<c/>")));
    EXPECT_EQ(doc->root()->nodeName(), QStringLiteral("c"));
}

// A text is decoded already: whatever encoding its declaration names, or the document last read
// in, its characters are read as they are, and the document writes what reads back the same.
TEST(KXMLParser, ATextIsReadAsItsCharactersWhateverEncodingItNames)
{
    // Element name, attribute name, value and text are all outside ASCII, so decoding these
    // characters a second time would garble the dump.
    const QString body = QStringLiteral("<价目 名称=\"单价\">金额</价目>");
    const QString tree = QStringLiteral("E(价目 名称=[单价]|T(金额))");
    const QByteArray gb2312File = QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>") + kgbk::encode(body);
    const struct {
        const char *declaration;
        bool afterAGb2312File;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"GBK\"?>", false},
        {"<?xml version='1.0' encoding='GB2312'?>", false},
        {"<?xml version=\"1.0\" encoding = \"gb2312\" standalone=\"yes\"?>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false},
        {"<?xml version=\"1.0\"?>", false},
        {"", false},
        {"", true},
        {"<?xml version=\"1.0\" encoding=\"GBK\"?>", true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.declaration) + body;
        auto doc = newDocument();
        // Leaves GB2312 behind as the document's encoding, which the following setContent must not
        // apply to its text.
        if (c.afterAGb2312File) {
            load(doc.get(), gb2312File);
            ASSERT_EQ(rootDump(doc.get()), tree);
        }
        EXPECT_TRUE(doc->setContent(text)) << c.declaration;
        EXPECT_EQ(rootDump(doc.get()), tree) << c.declaration << " " << c.afterAGb2312File;
        // The saved bytes go into a fresh document, which knows only what the output declares.
        // This fails if the bytes and the declared encoding disagree, or if the output names an
        // encoding that byte input refuses, such as GBK.
        auto again = newDocument();
        load(again.get(), save(doc.get()));
        EXPECT_EQ(rootDump(again.get()), tree) << c.declaration << " " << c.afterAGb2312File;
    }
}

} // namespace

} // namespace kxmlparser_test
