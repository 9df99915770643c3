// The XML text dialect: reading, writing, encodings and the mends of the reader and writer.
#include "interchangexml_testutil.h"
#include "vasto/vastoxmlparser.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangexml_text_test {

namespace {
KIntfPtr<IXMLDocument> parsed(const QByteArray &text, uint16_t options = 0)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument(false, false);
    doc->SetOptions(options);
    doc->LoadFromXML(text);
    return doc;
}

QByteArray saved(IXMLDocument *doc)
{
    TBytesStream out;
    doc->SaveToStream(&out);
    return out.bytes();
}

KIntfPtr<IXMLDocument> loadedBytes(const QByteArray &bytes, const QByteArray &encoding = "utf-8", uint16_t options = 0)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->SetEncoding(encoding);
    doc->SetOptions(options);
    TBytesStream in(bytes);
    doc->LoadFromStream(&in);
    return doc;
}
} // namespace

TEST(InterchangeXmlText, TheDialectReadsAsItAlwaysDid)
{
    struct Case {
        const char *text, *tree;
        uint16_t options;
    } cases[] = {
        {"<a>x<b/>y</a>", "a\"y\"{b}", 0},      // the last run of character data wins
        {"<a></b>", "a", 0},                   // end-tag names are not compared
        {"<a/><b x='1'/>", "b[x=1]", 0},       // a second top-level element merges into the first
        {"<a><b><c>", "a{b{c}}", 0},           // unclosed elements are not reported
        {"<a>abc", "a\"abc\"", 0},             // character data to the end keeps its last byte
        {"<a><!--c--><b/></a>", "a{#comment\"c\" b}", 0},
        {"<a><!--c--><b/></a>", "a{b}", xoDropComments},
        {"<a><![CDATA[<x>&]]></a>", "a{#cdata-section\"<x>&\"}", 0},
        {"<a><![CDATA[<x>]]></a>", "a", xoDropCData},
        {"<!--c--><a x=\"1\"/>", "a[x=1]", 0},       // a comment ahead of the top element becomes it
        {"<a><!DOCTYPE x><b/></a>", "a{b}", 0},
        {"<a x=\"1\" x='2' X=\"3\"/>", "a[x=3]", 0},
        {"<a x='say \"hi\"' y=\"it's\"/>", "a[x=say \"hi\",y=it's]", 0},
        {"<a>&amp;&lt;</a>", "a\"&amp;&lt;\"", 0}, // texts stay as written
        {"  <a/>  ", "a", 0},
        {"<a><b>1</b>tail", "a\"tail\"{b\"1\"}", 0},
    };
    for (const Case &c : cases) {
        KIntfPtr<IXMLDocument> doc = parsed(c.text, c.options);
        EXPECT_EQ(dumpDocument(doc.get()), QByteArray(c.tree)) << c.text;
    }
}

TEST(InterchangeXmlText, BadInputGetsItsMessageAndNoTopNode)
{
    struct Case {
        const char *fixture;
        const char *message;
    } cases[] = {
        {"malformed-unclosed-tag.xml", "XML 标识符号不匹配，错误位置 1"},
        {"malformed-attribute-gt.xml", "XML 属性标识符号不匹配"},
        {"malformed-empty-tag.xml", "XML 节点内容不能为空，错误位置 4"},
        {"malformed-end-without-start.xml", "XML 标识符号不匹配，错误位置 1"},
        {"malformed-unterminated-comment.xml", "XML 标识符号不匹配，错误位置 4"},
        {"malformed-comment-outside.xml", "节点内容非法，错误位置 5"},
        {"malformed-bad-utf8.xml", "XML 文本不是有效的 UTF-8 编码，错误位置 45"},
    };
    for (const Case &c : cases) {
        KIntfPtr<IXMLDocument> doc = NewXMLDocument();
        doc->LoadFromXML("<old/>");
        EXPECT_EQ(errorOf([&] { doc->LoadFromFile(fixturePath(c.fixture)); }), QString::fromUtf8(c.message)) << c.fixture;
        EXPECT_TRUE(doc->IsEmpty()) << c.fixture;
    }
    // Names the writer could not give back are refused as well.
    EXPECT_EQ(errorOf([] { parsed("< >"); }), QStringLiteral("XML 节点内容不能为空，错误位置 1"));
    EXPECT_EQ(errorOf([] { parsed("<a>< /b></a>"); }), QStringLiteral("XML 标识符号不匹配，错误位置 4"));
    EXPECT_EQ(errorOf([] { parsed("<a/ >>"); }), QStringLiteral("XML 标识符号不匹配，错误位置 1"));
}

TEST(InterchangeXmlText, NestingDeeperThanAThousandLevelsIsRefused)
{
    QByteArray deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    EXPECT_NO_THROW(parsed(deep));
    deep += "<b>";
    EXPECT_EQ(errorOf([&] { parsed(deep); }), QStringLiteral("XML 节点层次超过 1000 层，错误位置 3001"));
}

TEST(InterchangeXmlText, EncodingsAreSniffedAndOnlyUtf8IsConverted)
{
    const QByteArray name = gbk("项目"), item = gbk("平整场地");
    // UTF-8 with a declaration, GBK with a declaration, a mark: the same tree of GBK bytes.
    KIntfPtr<IXMLDocument> utf8 = loadedBytes(fixtureBytes("utf8-chinese.xml"), "GBK");
    KIntfPtr<IXMLDocument> gbkDoc = loadedBytes(fixtureBytes("gbk-declared.xml"));
    EXPECT_EQ(utf8->GetEncoding(), QByteArray("utf-8"));
    EXPECT_EQ(gbkDoc->GetEncoding(), QByteArray("GBK"));
    EXPECT_EQ(dumpDocument(utf8.get()), dumpDocument(gbkDoc.get()));
    KIntfPtr<IXMLNode> top = gbkDoc->GetDocumentElement();
    EXPECT_EQ(top->GetNodeName(), name);
    EXPECT_EQ(top->GetChildNodes()->GetNode(0)->GetRawText(), item);

    KIntfPtr<IXMLDocument> bom = NewXMLDocument();
    bom->SetEncoding("GBK");
    bom->LoadFromFile(fixturePath("bom.xml"));
    EXPECT_EQ(dumpDocument(bom.get()), QByteArray("a"));
    EXPECT_EQ(bom->GetEncoding(), QByteArray("utf-8"));
    EXPECT_EQ(bom->GetFileName(), fixturePath("bom.xml"));

    // Without a declaration the document's own encoding decides.
    const QByteArray raw = "<a>" + name + "</a>";
    EXPECT_EQ(loadedBytes(raw, "GBK")->GetDocumentElement()->GetRawText(), name);
    EXPECT_EQ(loadedBytes("<a>" + QString::fromUtf8("项目").toUtf8() + "</a>", "UTF-8")->GetDocumentElement()->GetRawText(), name);
    EXPECT_THROW(loadedBytes(raw, "utf-8"), EXMLException);

    // An empty encoding names none: the saved file declares UTF-8 and reads back.
    KIntfPtr<IXMLDocument> unnamed = loadedBytes("<?xml version=\"1.0\" encoding=\"\"?><a>" + name + "</a>", "GBK");
    EXPECT_EQ(unnamed->GetEncoding(), QByteArray("utf-8"));
    const QByteArray written = saved(unnamed.get());
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_EQ(loadedBytes(written, "GBK")->GetDocumentElement()->GetRawText(), name);

    // An empty stream is an empty document.
    KIntfPtr<IXMLDocument> empty = loadedBytes(QByteArray(), "GBK");
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(empty->GetVersion(), QByteArray("1.0"));
    EXPECT_EQ(empty->GetEncoding(), QByteArray("utf-8"));
}

TEST(InterchangeXmlText, Utf8TextsBecomeTheirGbkBytesWhereverTheyStand)
{
    // Characters at each place of an eight-byte word, after long plain runs, one after another,
    // beyond GBK, and behind a byte-order mark.
    const char *texts[] = {"平", "a平", "abcdefg平", "abcdefgh平", "abcdefghi平整", "平整场地abcdefghijklmnop挖土方qrstuvwxyz",
                           "x\xF0\x9F\x98\x80y", "\xC2\xA7\xC3\xA9"};
    for (const char *t : texts) {
        const QByteArray utf8(t);
        for (const QByteArray &mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            KIntfPtr<IXMLDocument> doc = loadedBytes(mark + "<a v=\"" + utf8 + "\">" + utf8 + utf8 + "</a>");
            KIntfPtr<IXMLNode> top = doc->GetDocumentElement();
            const QByteArray expected = kgbk::encode(QString::fromUtf8(utf8));
            EXPECT_EQ(top->GetRawText(), expected + expected) << t;
            EXPECT_EQ(top->GetAttributes()->GetAttribute("v")->GetRawText(), expected) << t;
        }
    }
}

TEST(InterchangeXmlText, SavingWritesDeclarationIndentationAndEncoding)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    KIntfPtr<IXMLNode> top = doc->CreateRootNode("a");
    top->GetAttributes()->Add("n")->SetText(gbk("名称"));
    top->AddChild("b")->SetText("t");
    top->AddChild("c")->AddChild("d");
    const QByteArray utf8Name = QString::fromUtf8("名称").toUtf8();
    EXPECT_EQ(saved(doc.get()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a n=\"" + utf8Name +
                                    "\">\r\n    <b>t</b>\r\n    <c>\r\n        <d/>\r\n    </c>\r\n</a>\r\n");
    doc->SetEncoding("GBK");
    EXPECT_TRUE(saved(doc.get()).contains("<a n=\"" + gbk("名称") + "\">"));
    doc->SetEncoding(QByteArray());
    doc->SetVersion(QByteArray());
    doc->SetFormatted(false);
    EXPECT_EQ(saved(doc.get()), "<?xml version=\"1.0\"?><a n=\"" + gbk("名称") + "\"><b>t</b><c><d/></c></a>");
    doc->SetWithDeclaration(false);
    EXPECT_TRUE(saved(doc.get()).startsWith("<a "));
}

TEST(InterchangeXmlText, GetXMLResolvesTextsAndGetRawXMLKeepsThem)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument(false, false);
    KIntfPtr<IXMLNode> top = doc->CreateRootNode("a");
    top->GetAttributes()->Add("v")->SetText("x&y");
    top->SetText("1 & 2");
    EXPECT_EQ(doc->GetRawXML(), QByteArray("<a v=\"x&amp;y\">1 &amp; 2</a>"));
    EXPECT_EQ(doc->GetXML(), QByteArray("<a v=\"x&amp;y\">1 & 2</a>"));

    // Text built across many blocks equals what a stream receives.
    KIntfPtr<IXMLDocument> big = NewXMLDocument();
    big->SetEncoding("GBK");
    KIntfPtr<IXMLNode> root = big->CreateRootNode("bid");
    for (int i = 0; i < 2000; ++i)
        root->AddChild("Bill")->GetAttributes()->Add("Code")->SetAsInteger(i);
    EXPECT_GT(big->GetRawXML().size(), 3 * 4096);
    EXPECT_EQ(big->GetRawXML(), saved(big.get()));
}

TEST(InterchangeXmlText, AQuoteReadInsideApostrophesIsWrittenAsAReference)
{
    KIntfPtr<IXMLDocument> doc = parsed("<a x='say \"hi\"'/>");
    const QByteArray first = doc->GetRawXML();
    EXPECT_EQ(first, QByteArray("<a x=\"say &quot;hi&quot;\"/>"));
    KIntfPtr<IXMLDocument> again = parsed(first);
    EXPECT_EQ(again->GetDocumentElement()->GetAttributes()->GetItem(0)->GetText(), QByteArray("say \"hi\""));
    EXPECT_EQ(again->GetRawXML(), first);
}

TEST(InterchangeXmlText, NodesLoadAndSaveThemselves)
{
    KIntfPtr<IXMLDocument> doc = parsed("<bid><old k=\"v\"><gone/></old><next/></bid>");
    KIntfPtr<IXMLNode> top = doc->GetDocumentElement();
    KIntfPtr<IXMLNode> node = top->GetChildNodes()->GetNode(0);
    node->SetRawText("kept");
    TBytesStream in("<x a=\"1\"><y/></x>tail<z/>");
    node->LoadFromStream(&in);
    // The first start tag renames the node; what follows its end tag is not read.
    EXPECT_EQ(dumpTree(top.get()), QByteArray("bid{x[a=1]\"kept\"{y} next}"));

    TBytesStream out;
    node->SaveToStream(&out);
    EXPECT_EQ(out.bytes(), QByteArray("<x a=\"1\">\r\n<y/>\r\n</x>\r\n").replace("\r\n", ""));

    node->SetXMLText("<Bill Code=\"1\" Qty='2'/>");
    EXPECT_EQ(node->GetNodeName(), QByteArray("Bill"));
    EXPECT_EQ(node->GetXMLText(), QByteArray("<Bill Code=\"1\" Qty=\"2\">"));
    node->SetXMLText("Plain");
    EXPECT_EQ(dumpTree(node.get()), QByteArray("Plain\"kept\"{y}"));
    KIntfPtr<IXMLNodeAttributes> attributes = node->GetAttributes();
    attributes->SetXMLText("a=\"1\" b='x\"y'");
    EXPECT_EQ(attributes->GetCount(), 2);
    EXPECT_EQ(attributes->GetXMLText(), QByteArray("a=\"1\" b=\"x&quot;y\""));
    EXPECT_EQ(errorOf([&] { attributes->SetXMLText("a=\"1\" b"); }), QStringLiteral("XML 属性标识符号不匹配"));
}

// Whatever loads is saved under a declaration that tells how its bytes are written: a new
// document reads the save back and saves it again byte for byte.
TEST(InterchangeXmlText, InterchangeDeclarationMatchesItsBytes)
{
    const QByteArray utf8 = QString::fromUtf8("项目").toUtf8(), ansi = gbk("项目");
    struct Case {
        QByteArray bytes;
        QByteArray encoding; // the loading document's
        const char *refused; // the error, or null when the text loads
        QByteArray readAs;   // the loaded document's encoding
    };
    const Case cases[] = {
        // An unclosed declaration whose values run into each other.
        {QByteArray::fromBase64("ASA5Lzk8P3htbCB2ZXJzaW9uPSJr5WlzIGVuY29kaW5nPSJhYT51dA=="), "GBK", "XML 标识符号不匹配，错误位置 6", ""},
        {"<?xml version=\"1.0\" encoding=\"GBK\"><a/>", "utf-8", "XML 标识符号不匹配，错误位置 1", ""},
        {"<?><a/>", "GBK", "XML 标识符号不匹配，错误位置 1", ""},
        // Only the declaration names the encoding, by the attribute the reader takes.
        {"<?xml version=\"1.0\"?><a encoding=\"GBK\">" + utf8 + "</a>", "utf-8", nullptr, "utf-8"},
        {"<?xml version='1.0' encoding='GBK'?><a>" + ansi + "</a>", "utf-8", nullptr, "GBK"},
        {"<?xml version=\"x encoding=\" encoding=\"utf-8\"?><a>" + utf8 + "</a>", "GBK", nullptr, "utf-8"},
        {"<?xml version=\"1.0\" encoding=\"GBK\"?><a>" + ansi + "</a>", "utf-8", nullptr, "GBK"},
    };
    for (const Case &c : cases) {
        const std::string label = c.bytes.toHex().toStdString();
        KIntfPtr<IXMLDocument> doc = NewXMLDocument();
        doc->SetEncoding(c.encoding);
        const QString error = errorOf([&] {
            TBytesStream in(c.bytes);
            doc->LoadFromStream(&in);
        });
        if (c.refused) {
            EXPECT_EQ(error, QString::fromUtf8(c.refused)) << label;
            EXPECT_TRUE(doc->IsEmpty()) << label;
            continue;
        }
        ASSERT_EQ(error, QStringLiteral("(no error)")) << label;
        EXPECT_EQ(doc->GetEncoding(), c.readAs) << label;
        EXPECT_EQ(doc->GetDocumentElement()->GetRawText(), ansi) << label;
        const QByteArray first = saved(doc.get());
        KIntfPtr<IXMLDocument> again = loadedBytes(first);
        EXPECT_EQ(again->GetEncoding(), c.readAs) << label;
        EXPECT_EQ(saved(again.get()), first) << label;
    }
}

TEST(InterchangeXmlText, FixturesRoundTrip)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->SetOptions(xoDropComments);
    doc->LoadFromFile(fixturePath("comment-before-root.xml"));
    EXPECT_EQ(dumpDocument(doc.get()), QByteArray("bid[id=1]\"\r\n\"{item[code=010101]}"));
    KIntfPtr<IXMLDocument> kept = LoadXMLDocument(fixturePath("comment-before-root.xml"));
    EXPECT_EQ(kept->GetDocumentElement()->GetNodeName(), QByteArray("bid"));
    EXPECT_EQ(kept->GetDocumentElement()->GetNodeType(), xntElement);
    // The element stays an element when written, also without children.
    KIntfPtr<IXMLDocument> lone = parsed("<!--note--><a x=\"1\"/>");
    EXPECT_EQ(lone->GetRawXML(), QByteArray("<a x=\"1\"/>"));

    for (const char *name : {"gbk-declared.xml", "utf8-chinese.xml"}) {
        KIntfPtr<IXMLDocument> d = LoadXMLDocument(fixturePath(name));
        EXPECT_EQ(saved(d.get()), fixtureBytes(name)) << name;
    }
}

} // namespace interchangexml_text_test
