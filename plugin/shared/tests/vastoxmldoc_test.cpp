// The XML document: golden bytes of the documents whose digests models store, the tolerant
// parser's cases and failures, the value conversions, and the parent links of moved and
// orphaned nodes.
#include "shared/ktbutils.h"
#include "shared/vastoxmlconvert.h"
#include "vasto/vastostrutils.h"
#include "text/kgbkcodec.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <cstdlib>
#include <iterator>

namespace vastoxmldoc_test {

// Texts inside a document are GBK bytes, while the literals in this file are UTF-8.
QByteArray Gbk(const char *utf8)
{
    return kgbk::encode(QString::fromUtf8(utf8));
}

// The directory is a macro holding a string literal, joined to the slash at compile time. A file
// that can't be opened is reported by name and yields empty bytes, so the comparison fails as
// well.
QByteArray Fixture(const char *name)
{
    QFile f(QStringLiteral(KCE4_FIXTURE_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Gives the stream form of a document, which is UTF-8 in these tests, unlike the text from XML().
QByteArray Saved(IXMLDocument *doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc->SaveToStream(&buffer);
    return buffer.data();
}

// Builds the small document behind both golden files. The flags choose the XML header and the
// indentation; the content stays the same, so a difference between the files comes from the flags
// alone.
TIntf<IXMLDocument> NormItemDocument(bool header, bool indent)
{
    TIntf<IXMLDocument> doc = CreateXMLDocument(header, indent);
    XMLNodePtr detail = doc->AddChild("NormItem")->AddChild("LMMDetail");
    detail->Attributes()->Add("RootCode")->SetAsString(Gbk("材料01"));
    // Stored as the text 2.5, with a point whatever the locale.
    detail->Attributes()->Add("Usage")->SetAsFloat(2.5);
    return doc;
}

// The message of the EXMLException that f raises ("" when none).
template <class F>
QString XmlFailure(F f)
{
    // Other exception types are not caught and fail the test, so an empty result means the call
    // went through.
    try {
        f();
    } catch (const EXMLException &e) {
        return e.Message();
    }
    return QString();
}

// The comparison is byte for byte, because digests are taken over these bytes: even a changed
// blank or attribute order would give stored documents a different digest.
TEST(PluginSharedXml, SavedNormItemDocumentsMatchTheirGoldenBytes)
{
    EXPECT_EQ(Saved(NormItemDocument(false, false).get()), Fixture("normitem_compact.xml"));
    EXPECT_EQ(Saved(NormItemDocument(true, true).get()), Fixture("normitem_indented.xml"));
    // Text forms are never converted to UTF-8.
    EXPECT_EQ(NormItemDocument(false, false)->XML(), kgbk::encode(QString::fromUtf8(Fixture("normitem_compact.xml"))));
}

// Comparing the writer with its own reader could hide an error that both share. Qt's reader checks
// first that the golden files are well formed and decode to the right characters.
TEST(PluginSharedXml, GoldenDocumentsReadBackThroughAnIndependentReader)
{
    for (const char *name : {"normitem_compact.xml", "normitem_indented.xml"}) {
        QXmlStreamReader reader(Fixture(name));
        QStringList seen;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement) {
                seen << reader.name().toString();
                if (reader.name() == QLatin1String("LMMDetail")) {
                    EXPECT_EQ(reader.attributes().value(QLatin1String("RootCode")).toString(), QString::fromUtf8("材料01"));
                    EXPECT_EQ(reader.attributes().value(QLatin1String("Usage")).toString(), QStringLiteral("2.5"));
                }
            }
        }
        EXPECT_FALSE(reader.hasError()) << name << " " << reader.errorString().toStdString();
        // Also catches a file that read as empty, where the attribute checks inside the loop would
        // never have run.
        EXPECT_EQ(seen, QStringList({QStringLiteral("NormItem"), QStringLiteral("LMMDetail")})) << name;
        // And through our own reader, back to the same bytes.
        TIntf<IXMLDocument> doc = CreateXMLDocument(QByteArray(name).contains("indented"), QByteArray(name).contains("indented"));
        QBuffer in;
        in.setData(Fixture(name));
        in.open(QIODevice::ReadOnly);
        doc->LoadFromStream(&in);
        // Adding a name that already exists returns the existing attribute, so Add serves as a
        // lookup here. Node 0 is the detail element in the indented file too, because the blanks
        // between tags make no nodes.
        EXPECT_EQ(doc->DocumentElement()->ChildNodes()->Nodes(0)->Attributes()->Add("RootCode")->AsString(), Gbk("材料01"));
        EXPECT_EQ(Saved(doc.get()), Fixture(name)) << name;
    }
}

// Positions count from 1 and point at the opening bracket of the offending tag: an unfinished tag
// b after a three-character tag a is reported at 4. Attribute failures carry no position. The
// parser is tolerant in fixed ways: a closing tag may bear another name, elements may stay open at
// the end, and a comment before the top element is dropped while one after it is refused.
TEST(PluginSharedXml, ParserCasesAndFailuresCarryTheTagPosition)
{
    const struct {
        const char *text;
        const char *failure; // UTF-8; empty when the text parses
        const char *written; // XML() of a (False, False) document after parsing
    } cases[] = {
        {"", "", ""},
        {"<>", "XML 节点内容不能为空，错误位置 1", ""},
        {"<a><b x=\"1\"", "XML 标识符号不匹配，错误位置 4", ""},
        {"<", "XML 标识符号不匹配，错误位置 1", ""},
        {"<a></b>", "", "<a/>"},
        {"</a>", "XML 标识符号不匹配，错误位置 1", ""},
        {"<a/>", "", "<a/>"},
        {"<a x=\"p>q\">text</a>", "", "<a x=\"p>q\">text</a>"},
        {"<a>\r\n  <b>1</b>\r\n</a>", "", "<a><b>1</b></a>"},
        {"<a><!--c--><![CDATA[d]]></a>", "", "<a><!--c--><![CDATA[d]]></a>"},
        {"<a><!-- x > y --></a>", "", "<a><!-- x > y --></a>"},
        {"<!--before--><a/>", "", "<a/>"},
        {"<a/><!--after-->", "节点内容非法，错误位置 5", ""},
        {"<a><!--open</a>", "XML 标识符号不匹配，错误位置 4", ""},
        {"<a\tb=\"1\"/>", "", "<a\tb=\"1\"/>"},
        {"<a x='\"' y='\"'/>", "", "<a x=\"&quot;\" y=\"&quot;\"/>"},
        {"<a x='\"' y>z='\"'/>", "XML 属性标识符号不匹配", ""},
        {"<r><a\"b>c\" x='\"'/></r>", "XML 标识符号不匹配，错误位置 4", ""},
        {"<a>< !--c--></a>", "XML 标识符号不匹配，错误位置 4", ""},
        {"<a/ >", "XML 标识符号不匹配，错误位置 1", ""},
        {"< >", "XML 节点内容不能为空，错误位置 1", ""},
        {"<a x=1/>", "XML 属性标识符号不匹配", ""},
        {"<?xml version=\"1.0\"?><r>&amp;lt;</r>", "", "<r>&amp;lt;</r>"},
        {"<r><a>say \"hi</a><b/></r>", "", "<r><a>say \"hi</a><b/></r>"},
        {"<a><b/>x", "", "<a><b/></a>"},
    };
    for (const auto &c : cases) {
        // A new document for each case, so nothing parsed earlier can show up in a later result.
        TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
        const QString failure = XmlFailure([&] { doc->SetXML(c.text); });
        EXPECT_EQ(failure, QString::fromUtf8(c.failure)) << c.text;
        // A failed parse leaves the document empty, not filled up to the point of failure.
        if (failure.isEmpty())
            EXPECT_EQ(doc->XML(), QByteArray(c.written)) << c.text;
        else
            EXPECT_TRUE(doc->IsEmpty()) << c.text;
    }
}

TEST(PluginSharedXml, OptionsDropCommentsAndCDataAndLeafValuesKeepTheirRuns)
{
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    // Options act while a text is parsed, so they are set before SetXML.
    doc->SetOptions(VastoXML::DropComments);
    doc->SetXML("<a><!--c--><![CDATA[d]]></a>");
    EXPECT_EQ(doc->XML(), QByteArray("<a><![CDATA[d]]></a>"));
    // This replaces the earlier options instead of adding to them, which is why the comment is
    // back in the result.
    doc->SetOptions(VastoXML::DropCData);
    doc->SetXML("<a><!--c--><![CDATA[d]]></a>");
    EXPECT_EQ(doc->XML(), QByteArray("<a><!--c--></a>"));

    doc->SetOptions(0);
    doc->SetXML("<a>\r\n  <b>1</b>\r\n</a>");
    XMLNodePtr a = doc->DocumentElement();
    // The text before b is a line break with two spaces, the text after it a bare line break, and
    // the value equals the latter. The node still answers with it although XML() leaves such
    // blanks out.
    EXPECT_EQ(a->Value(), QByteArray("\r\n"));
    EXPECT_EQ(a->ChildNodes()->Nodes(0)->AsInteger(), 1);
    // The top element is level 0.
    EXPECT_EQ(a->ChildNodes()->Nodes(0)->Level(), 1);
    // A second top-level element is read into the root.
    doc->SetXML("<a x=\"1\"/><B y=\"2\"/>");
    // Name and attributes of the first element are both gone. Adding a second top node through
    // AddChild is an error instead.
    EXPECT_EQ(doc->XML(), QByteArray("<B y=\"2\"/>"));
}

TEST(PluginSharedXml, DocumentAndListFailures)
{
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    XMLNodePtr root = doc->AddChild("r");
    EXPECT_EQ(XmlFailure([&] { doc->AddChild("s"); }), QString::fromUtf8("XML 文档只能有一个顶层节点"));
    root->AddChild("a");
    root->AddChild("b");
    // Reading outside the list raises, while the Delete with the same index further down is
    // ignored and leaves both nodes.
    EXPECT_EQ(XmlFailure([&] { root->ChildNodes()->Nodes(5); }), QString::fromUtf8("访问索引越界"));
    EXPECT_EQ(XmlFailure([&] { root->Attributes()->Items(0); }), QString::fromUtf8("访问索引越界"));
    root->ChildNodes()->Delete(5);
    EXPECT_EQ(root->ChildNodes()->Count(), 2);
    TIntf<IXMLNodeAttribute> x = root->Attributes()->Add("x");
    // Attribute names are unique without regard to case, so this returns the object made for x.
    EXPECT_EQ(root->Attributes()->Add("X").get(), x.get());
    // Here the root would go below its own child. Without the refusal the tree would contain a
    // loop, and a walk down the children would not end.
    EXPECT_EQ(XmlFailure([&] { root->ChildNodes()->Nodes(0)->ChildNodes()->Add(root.get()); }),
              QString::fromUtf8("XML 节点不能成为自身的子节点"));
}

// A byte order mark is accepted even behind leading blanks, a declared name is reported with its
// own spelling, and without either the text counts as UTF-8. The value comes out as GBK in each
// case.
TEST(PluginSharedXml, EncodingIsDetectedFromMarkOrDeclaration)
{
    const struct {
        QByteArray bytes;
        QByteArray encoding;
        QByteArray value; // of the root, GBK
    } cases[] = {
        {"\xEF\xBB\xBF<a>\xE6\x9D\x90</a>", "utf-8", Gbk("材")},
        {" \r\n\xEF\xBB\xBF<a>x</a>", "utf-8", "x"},
        {"<?xml version=\"1.0\" encoding=\"GBK\"?><a>" + Gbk("材") + "</a>", "GBK", Gbk("材")},
        {"<a>\xE6\x9D\x90</a>", "utf-8", Gbk("材")},
    };
    for (const auto &c : cases) {
        TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
        QBuffer in;
        in.setData(c.bytes);
        in.open(QIODevice::ReadOnly);
        doc->LoadFromStream(&in);
        EXPECT_EQ(doc->Encoding(), c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(doc->DocumentElement()->Value(), c.value) << c.bytes.toHex().constData();
    }
}

TEST(PluginSharedXml, NestingDeeperThanTheLimitIsRefusedWithAPosition)
{
    // The tags are never closed, which the parser accepts, so the depth is the one thing that can
    // fail. Building from the constant keeps the test at the exact limit.
    QByteArray deep;
    for (int i = 0; i < VastoXML::MaxDepth; ++i)
        deep += "<a>";
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    EXPECT_EQ(XmlFailure([&] { doc->SetXML(deep); }), QString());
    // With 1024 tags of three characters, the tag too many begins at 3072 + 1 = 3073.
    EXPECT_EQ(XmlFailure([&] { doc->SetXML(deep + "<b>"); }),
              QString::fromUtf8("XML 节点嵌套超过 1024 层，错误位置 %1").arg(deep.size() + 1));
}

TEST(PluginSharedXml, MovedNodesLeaveTheirOldListAndOrphansLoseTheirParent)
{
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    XMLNodePtr root = doc->AddChild("r");
    XMLNodePtr a = root->AddChild("a");
    XMLNodePtr b = root->AddChild("b");
    XMLNodePtr child = a->AddChild("c");
    // Adding a node that already has a parent moves it; the old list must let go of it, or the
    // node would be written twice.
    b->ChildNodes()->Add(child.get());
    EXPECT_EQ(a->ChildNodes()->Count(), 0);
    EXPECT_EQ(child->ParentNode(), b.get());
    EXPECT_EQ(doc->XML(), QByteArray("<r><a/><b><c/></b></r>"));
    // Moving within one list keeps one entry.
    root->ChildNodes()->Insert(0, b.get());
    // The entry for b was taken out before it was put in at the front, so the node isn't listed
    // twice.
    EXPECT_EQ(doc->XML(), QByteArray("<r><b><c/></b><a/></r>"));

    // The parent goes while its child lives on.
    root->ChildNodes()->Remove(b.get());
    // Removal from the list clears the link at once, although the local reference keeps b alive.
    EXPECT_EQ(b->ParentNode(), nullptr);
    // This drops the last reference to b while its child is still held. The parent link doesn't
    // keep the parent alive, so it has to be cleared as the parent goes, or it would point at
    // freed memory.
    b.reset();
    EXPECT_EQ(child->ParentNode(), nullptr);
    // Without a parent the node counts as a top node, and it has no siblings to look up.
    EXPECT_EQ(child->Level(), 0);
    EXPECT_FALSE(child->NextSibling());
    // So does a child list that outlives its owner.
    TIntf<IXMLNodeList> list = a->ChildNodes();
    XMLNodePtr d = a->AddChild("d");
    // The root gives up its reference here and the local one goes on the next line; the list held
    // above is then without an owner.
    root->ChildNodes()->Clear();
    a.reset();
    EXPECT_EQ(d->ParentNode(), nullptr);
    // A list without an owner still takes nodes but has no parent to give them.
    list->Add(child.get());
    EXPECT_EQ(child->ParentNode(), nullptr);
}

TEST(PluginSharedXml, NodesCloneAndLoadThemselves)
{
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    doc->SetXML("<a k=\"v\"><b>1</b><!--n--></a>");
    // The deep copy carries attributes, children and comments, so it saves to the same text. The
    // text is plain ASCII, which makes the stream bytes and XML() comparable.
    XMLNodePtr copy = doc->DocumentElement()->CloneNode(true);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    copy->SaveToStream(&out);
    EXPECT_EQ(out.data(), doc->XML());
    EXPECT_EQ(doc->DocumentElement()->CloneNode(false)->XML(), QByteArray("<a k=\"v\">"));

    // The node comes from the document but isn't placed in it, and loading replaces its name,
    // attributes and children with those read.
    XMLNodePtr node = doc->CreateNode("x", VastoXML::Element);
    QBuffer in;
    in.setData("<y q=\"1\"><z/></y>");
    in.open(QIODevice::ReadOnly);
    node->LoadFromStream(&in);
    EXPECT_EQ(node->NodeName(), QByteArray("y"));
    EXPECT_EQ(node->ChildNodes()->Count(), 1);
    // Attribute lookup ignores case.
    EXPECT_TRUE(node->HasAttribute("Q"));
}

// The plug-in's documents and the interchange's are one unit in two dialects, chosen where a
// document is made; the nodes a document makes keep its dialect.
TEST(PluginSharedXml, TheInterchangeDialectOfTheSameUnitReadsAndMovesOtherwise)
{
    // Each text is read in both dialects. The prefix E: marks a failure, so a message can't be
    // mistaken for a written document.
    const struct {
        const char *text;
        const char *model;       // XML() after SetXML, or "E:" and the failure
        const char *interchange; // the same in the interchange's dialect
    } cases[] = {
        // Between double quotes a '>' ends no tag; the interchange's tag ends inside the value.
        {"<a x=\"p>q\"/>", "<a x=\"p>q\"/>", "E:XML 属性标识符号不匹配"},
        // Before the top element: dropped, against kept as the top node.
        {"<!--c-->", "", "<!--c-->"},
    };
    for (const auto &c : cases) {
        TIntf<IXMLDocument> model = CreateXMLDocument(false, false);
        TIntf<IXMLDocument> interchange = NewXMLDocument(false, false);
        // The pairs hold plain pointers; the two documents declared above own the objects for the
        // length of the loop.
        for (auto [doc, expected] : {std::make_pair(model.get(), c.model), std::make_pair(interchange.get(), c.interchange)}) {
            const QString failure = XmlFailure([&] { doc->SetXML(c.text); });
            EXPECT_EQ(failure.isEmpty() ? QString::fromUtf8(doc->XML()) : QStringLiteral("E:") + failure, QString::fromUtf8(expected))
                << c.text;
        }
    }

    // A node added to a second list leaves the first only in the model dialect, also when it was
    // made by a clone; a child list held beyond its node keeps the node only in the interchange's.
    for (const bool isModel : {true, false}) {
        // From here both dialects run the same steps, and the flag picks the expected outcome.
        TIntf<IXMLDocument> doc = isModel ? CreateXMLDocument(false, false) : TIntf<IXMLDocument>(NewXMLDocument(false, false));
        XMLNodePtr root = doc->AddChild("r");
        // This variable holds the clone, not the node added to the root, so after the next line
        // the root has two children named a.
        XMLNodePtr a = root->AddChild("a")->CloneNode(true);
        root->ChildNodes()->Add(a.get());
        XMLNodePtr b = root->AddChild("b");
        XMLNodePtr c = b->AddChild("c");
        // Node c already sits below b. In the model dialect it leaves b, which is then written
        // empty; in the interchange's it appears under both.
        a->ChildNodes()->Add(c.get());
        EXPECT_EQ(doc->XML(), QByteArray(isModel ? "<r><a/><a><c/></a><b/></r>" : "<r><a/><a><c/></a><b><c/></b></r>"));
        TIntf<IXMLNodeList> held = a->ChildNodes();
        // Clearing the root and resetting the local pointer leave the held list as the one thing
        // that could keep the clone alive.
        root->ChildNodes()->Clear();
        a.reset();
        // In the model dialect the clone is gone and the link cleared; in the interchange's the
        // list keeps it, so c still has a parent.
        EXPECT_EQ(c->ParentNode() == nullptr, isModel);
        // The list keeps its entry in both dialects, whatever becomes of the node it came from.
        EXPECT_EQ(held->Count(), 1);
    }
}

TEST(PluginSharedXmlValues, TextFormsDoNotFollowTheLocale)
{
    const QLocale saved;
    // German writes 2,5, so a conversion that followed the locale would fail here. Qt's default
    // and the C library's setting are separate, hence both are changed; where the system lacks
    // that C locale, setlocale changes nothing and the Qt half still counts.
    QLocale::setDefault(QLocale(QLocale::German));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FloatToXMLText(2.5), QByteArray("2.5"));
    EXPECT_DOUBLE_EQ(XMLTextToFloat("2.5"), 2.5);
    // Restored because later tests read figures with strtod, which expects the decimal sign of
    // this setting and would stop at the point under a German one.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);

    // Only the word true counts as true, in upper or lower case; 1 does not. Integers may have
    // outer blanks and a hexadecimal prefix, so $1F is 16 + 15 = 31, but a trailing letter makes
    // the result 0, not the digits read so far.
    const struct {
        QByteArray text;
        bool asBool;
        int asInt;
    } cases[] = {
        {"true", true, 0}, {"TRUE", true, 0}, {"1", false, 1}, {"yes", false, 0}, {"", false, 0},
        {" -12", false, -12}, {"$1F", false, 31}, {"0x10", false, 16}, {"12a", false, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(XMLTextToBool(c.text), c.asBool) << c.text.constData();
        EXPECT_EQ(XMLTextToInt(c.text), c.asInt) << c.text.constData();
    }
    EXPECT_EQ(BoolToXMLText(true), QByteArray("True"));
    EXPECT_EQ(BoolToXMLText(false), QByteArray("False"));
    EXPECT_DOUBLE_EQ(XMLTextToFloat(""), 0);
}

// A figure attribute is written to its fifteen significant digits, trailing zeros dropped, a
// whole figure as an integer, a small one with its exponent in three digits: each typed figure
// of up to fifteen digits comes back as typed, in the saved document and read again.
TEST(PluginSharedXmlValues, FigureAttributesKeepTheirFifteenDigits)
{
    // A double keeps any decimal figure of up to fifteen significant digits, so none of these may
    // come back changed. The last row is the one with an exponent, padded to three digits.
    const struct {
        const char *typed, *written;
    } cases[] = {
        {"2.5", "2.5"},
        {"1000.25", "1000.25"},
        {"123456.789", "123456.789"},
        {"-98765.4321", "-98765.4321"},
        {"0.000123456", "0.000123456"},
        {"3.14159265358979", "3.14159265358979"},
        {"12345678901.2345", "12345678901.2345"},
        {"2000000", "2000000"},
        {"0.1", "0.1"},
        {"1.5e-7", "1.5e-007"},
    };
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    XMLNodePtr root = doc->AddChild("NormItem");
    // Grows along with the document, so the complete saved text is compared once at the end.
    QByteArray expected = "<NormItem>";
    for (const auto &c : cases) {
        const double value = std::strtod(c.typed, nullptr);
        EXPECT_EQ(FloatToXMLText(value), QByteArray(c.written)) << c.typed;
        root->AddChild("LMMDetail")->Attributes()->Add("Usage")->SetAsFloat(value);
        expected += QByteArray("<LMMDetail Usage=\"") + c.written + "\"/>";
    }
    expected += "</NormItem>";
    EXPECT_EQ(Saved(doc.get()), expected);
    QXmlStreamReader reader(Saved(doc.get()));
    int at = 0;
    // The first element found is the root, and going on without skipping it lets the next call
    // step into its children.
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("LMMDetail"))
            continue;
        // Fatal, because an extra element would otherwise index past the cases.
        ASSERT_LT(at, int(std::size(cases)));
        // Compared exactly, not within a tolerance: the written text must lead back to the same
        // double.
        EXPECT_EQ(reader.attributes().value(QLatin1String("Usage")).toDouble(), std::strtod(cases[at].typed, nullptr)) << cases[at].typed;
        ++at;
        // Reads on past the element's end. Without it the next call would meet that end, answer
        // false and finish the loop after one child.
        reader.skipCurrentElement();
    }
    // Catches elements missing from the saved text, for which the loop would just stop early.
    EXPECT_EQ(at, int(std::size(cases)));
}

TEST(PluginSharedXmlValues, EntitiesAndLineBreaks)
{
    const struct {
        QByteArray plain;
        bool lineBreaks;
        QByteArray encoded;
    } encodings[] = {
        {"a<b & \"c\"", false, "a&lt;b &amp; &quot;c&quot;"},
        {"it's >", false, "it&apos;s &gt;"},
        {"a\nb\r", false, "a\nb\r"},
        {"a\nb\r", true, "a&#xA;b&#xD;"},
        {"", true, ""},
    };
    // Each row is run in both directions, so encoding and decoding with the same flag must undo
    // each other.
    for (const auto &c : encodings) {
        EXPECT_EQ(EncodeXMLText(c.plain, c.lineBreaks), c.encoded) << c.plain.constData();
        EXPECT_EQ(DecodeXMLText(c.encoded, c.lineBreaks), c.plain) << c.encoded.constData();
    }
    // Decoding makes one pass: the ampersand that comes out isn't read again as the start of
    // another entity.
    EXPECT_EQ(DecodeXMLText("&amp;lt;", false), QByteArray("&lt;"));
    // Decimal references stay as they are even with the flag on. Hexadecimal line breaks need the
    // flag, and entity names count in lower case only.
    EXPECT_EQ(DecodeXMLText("&#60;", true), QByteArray("&#60;"));
    EXPECT_EQ(DecodeXMLText("&#xA;", false), QByteArray("&#xA;"));
    EXPECT_EQ(DecodeXMLText("&LT;", false), QByteArray("&LT;"));

    // The node options choose the line-break forms.
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    doc->SetOptions(VastoXML::EncodeLineBreaks | VastoXML::DecodeLineBreaks);
    XMLNodePtr root = doc->AddChild("r");
    root->SetAsString("1\r\n2");
    // Value returns the stored, encoded text, while AsString decodes it; each direction has its
    // own option bit.
    EXPECT_EQ(root->Value(), QByteArray("1&#xD;&#xA;2"));
    EXPECT_EQ(root->AsString(), QByteArray("1\r\n2"));
}

TEST(PluginSharedXmlValues, Base64Variants)
{
    QVariant v;
    // Two bytes fill three of the four characters, and one equals sign pads the rest. Three bytes,
    // as in QUJD below, need no padding.
    EXPECT_EQ(VariantToBase64Text(QVariant(QByteArray("\x41\x42"))), QByteArray("QUI="));
    EXPECT_TRUE(Base64TextToVariant("QUI=", v));
    EXPECT_EQ(v.toByteArray(), QByteArray("\x41\x42"));
    EXPECT_TRUE(Base64TextToVariant("QUJD", v));
    EXPECT_EQ(v.toByteArray().size(), 3);
    EXPECT_FALSE(Base64TextToVariant("Q", v));
    // A failed conversion clears the variant, which still held the three bytes from before.
    EXPECT_FALSE(v.isValid());
    // An empty text is a success without a value, the counterpart of the invalid variant that is
    // written as an empty text below.
    EXPECT_TRUE(Base64TextToVariant("", v));
    EXPECT_FALSE(v.isValid());
    EXPECT_EQ(VariantToBase64Text(QVariant()), QByteArray());
    // An integer isn't converted through its text form but refused.
    EXPECT_THROW(VariantToBase64Text(QVariant(5)), EXMLException);
}

TEST(PluginSharedXmlValues, ParserHelpers)
{
    // The search starts at position 3, so the b at 2 is passed over, and the result still counts
    // from the start of the text.
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosFrom("", "abc", 1), 0);
    EXPECT_EQ(PosFrom("bcd", "abc", 2), 0);
    // The third argument is an end position, not a length, and is cut to the text, so INT_MAX
    // means up to the end.
    EXPECT_EQ(TrimCopy(" a b ", 1, INT_MAX), QByteArray("a b"));
    // Positions 2 to 4 hold two blanks and the y. Taken as a length, the 4 would have brought in
    // the z as well.
    EXPECT_EQ(TrimCopy("x  yz", 2, 4), QByteArray("y"));
    EXPECT_EQ(NameHash("Ab"), NameHash("aB"));
    // Letters are folded to lower case, and each step shifts the hash by two bits before mixing in
    // the next: 97 * 4 = 388, and 388 xor 98 = 486.
    EXPECT_EQ(NameHash("ab"), (quint32('a') << 2) ^ quint32('b'));
}

} // namespace vastoxmldoc_test
