// The JSON form of trees: the written form, the reader's rules and the mends of both.
#include "interchangexml_testutil.h"
#include "vasto/vastojson.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangexml_json_test {

namespace {
// Loads into a fresh document, so a text that yields no node comes back as a document without a
// top node. A format error leaves as an exception and the document is lost with it; tests that
// look at the document after a failure therefore load by themselves.
KIntfPtr<IXMLDocument> fromJSON(const QByteArray &text)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    TBytesStream in(text);
    JSONDocumentOf(doc.get())->LoadFromJSONStream(&in);
    return doc;
}

// Gives the stream form, indented and broken with CRLF. GetJSON gives the same content on one
// line, so the two cannot be compared byte for byte.
QByteArray toJSON(IXMLDocument *doc)
{
    TBytesStream out;
    JSONDocumentOf(doc)->SaveToJSONStream(&out);
    return out.bytes();
}
} // namespace

TEST(InterchangeXmlJson, TheEightLineExample)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    KIntfPtr<IXMLNode> bid = doc->CreateRootNode("bid");
    // Attributes go out together as one object at the head of the node's array, and a child
    // follows as an object of its own with the child's name as key.
    bid->GetAttributes()->Add("id")->SetText("1");
    bid->AddChild("item")->SetText("5");
    EXPECT_EQ(toJSON(doc.get()), QByteArray("{\"bid\":[\r\n"
                                            "    {\r\n"
                                            "    \"id\":\"1\"\r\n"
                                            "    },\r\n"
                                            "    {\"item\":[\r\n"
                                            "    \"5\"\r\n"
                                            "    ]}\r\n"
                                            "]}\r\n"));
    EXPECT_EQ(JSONNodeOf(bid.get())->GetJSON(), QByteArray("{\"bid\":[{\"id\":\"1\"},{\"item\":[\"5\"]}]}"));
    // Trees are compared by their dumps, so this checks that line breaks and indents of the
    // written form add nothing when read back.
    EXPECT_EQ(dumpDocument(fromJSON(toJSON(doc.get())).get()), dumpDocument(doc.get()));
}

TEST(InterchangeXmlJson, WrittenFormsAreValidJSON)
{
    // A node with children but neither attributes nor text still gets an empty object first, as in
    // "a":[{},{"b":[]}], while a node with nothing at all gets an empty array. A text stands
    // before the attribute object.
    struct Case {
        const char *xml, *json;
    } cases[] = {
        // the attribute block takes a comma only where children follow
        {"<a x=\"1\"/>", "{\"a\":[{\"x\":\"1\"}]}"},
        {"<a><b/><c/></a>", "{\"a\":[{},{\"b\":[]},{\"c\":[]}]}"},
        {"<a>t</a>", "{\"a\":[\"t\"]}"},
        {"<a>\r\n<b/></a>", "{\"a\":[{},{\"b\":[]}]}"}, // a text that begins with CR is not written
        // attribute values go out resolved, texts as stored, specials escaped
        {"<a v=\"&lt;&amp;&#xA;\">x&amp;y</a>", "{\"a\":[\"x&amp;y\",{\"v\":\"<&&#xA;\"}]}"},
        {"<a v='say \"hi\" \\ ok'/>", "{\"a\":[{\"v\":\"say \\\"hi\\\" \\\\ ok\"}]}"},
    };
    for (const Case &c : cases) {
        KIntfPtr<IXMLDocument> doc = NewXMLDocument();
        doc->LoadFromXML(c.xml);
        EXPECT_EQ(JSONNodeOf(doc.get())->GetJSON(), QByteArray(c.json)) << c.xml;
    }
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    KIntfPtr<IXMLNode> top = doc->CreateRootNode("a");
    top->SetRawText(QByteArray("tab\tbell\x07", 9));
    EXPECT_EQ(JSONNodeOf(top.get())->GetJSON(), QByteArray("{\"a\":[\"tab\\u0009bell\\u0007\"]}"));
    EXPECT_EQ(fromJSON(JSONNodeOf(top.get())->GetJSON())->GetDocumentElement()->GetRawText(), top->GetRawText());
}

TEST(InterchangeXmlJson, TheReaderFollowsItsRules)
{
    // In the dumps, attributes stand in square brackets, the text in double quotes and children in
    // braces; "(none)" means that no top node was made.
    struct Case {
        const char *json, *tree;
    } cases[] = {
        {"{\"a\":[\"x\",\"y\"]}", "a\"y\""},                      // each item replaces the text
        {"{\"a\":[{\"v\":\"<&>\"}]}", "a[v=&lt;&amp;&gt;]"},      // attribute values are stored escaped
        {"{\"a\":[\"<&>\"]}", "a\"<&>\""},                        // texts are stored as read
        {"{\"a\":[{\"f\":false,\"n\":-1.5e3,\"d\":1.2.3}]}", "a[f=false,n=-1.5e3,d=1.2.3]"},
        {"{\"a\":[{\"x\":\"1\"},]}", "a[x=1]"},                   // the comma of older files
        {"{\"a\":[{\"p\":\"C:\\\\dir\\\\f\",\"q\":\"\\n\\\"\"}]}", "a[p=C:\\dir\\f,q=\\n&quot;]"},
        {"{\"a\":{},\"b\":[\"2\"]}", "a"},                         // members after an empty object still read
        {"{\"a\":{\"b\":[\"1\"]},\"c\":[\"2\"]}", "a{b\"1\"}"},
        {" {\"a\":[]}", "(none)"},                                // not at the very first byte
        {"", "(none)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dumpDocument(fromJSON(c.json).get()), QByteArray(c.tree)) << c.json;
    // The scratch node keeps every member; the document takes the first.
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    KIntfPtr<IXMLNode> holder = doc->CreateRootNode("h");
    // SetJSON appends to the node it is called on, so both members become children of "h". Loaded
    // as a document, the same text gives "a" alone.
    JSONNodeOf(holder.get())->SetJSON("{\"a\":{},\"b\":[\"2\"]}");
    EXPECT_EQ(dumpTree(holder.get()), QByteArray("h{a b\"2\"}"));
}

TEST(InterchangeXmlJson, FormatErrors)
{
    // In order: a null value, a string that never closes, an array cut off after an item, a number
    // cut off by the end of the text, and a stray character after a value.
    for (const char *text : {"{\"a\":[{\"v\":null}]}", "{\"a\":[{\"v\":\"open}]}", "{\"a\":[\"x\"", "{\"a\":[{\"v\":1", "{\"a\":[{\"v\":\"x\" y}]}"}) {
        KIntfPtr<IXMLDocument> doc = NewXMLDocument();
        // The document is filled first so that the dump at the end of the loop can show that a
        // failed load leaves the earlier tree in place.
        doc->LoadFromXML("<kept/>");
        TBytesStream in(text);
        // The handler for EXMLException must stand before the one for Exception: the first match
        // wins, and the general handler would hide the special class.
        try {
            JSONDocumentOf(doc.get())->LoadFromJSONStream(&in);
            ADD_FAILURE() << text;
        } catch (const EXMLException &) {
            ADD_FAILURE() << "not the general class: " << text;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("错误的JSON格式")) << text;
        }
        EXPECT_EQ(dumpDocument(doc.get()), QByteArray("kept")) << text;
    }
    QByteArray deep;
    // One opening is 5 bytes long, so the first 1000 take 5000 bytes and the 1001st, one level too
    // deep, starts at position 5001, counted from 1.
    for (int i = 0; i < 1001; ++i)
        deep += "{\"a\":";
    EXPECT_EQ(errorOf([&] { fromJSON(deep); }), QStringLiteral("JSON 节点层次超过 1000 层，错误位置 5001"));
}

TEST(InterchangeXmlJson, SetJSONOfGetJSONAddsACopyEscapedOnce)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->LoadFromXML("<a v=\"x&amp;y\" w='\"'>t<b c=\"&lt;\"/></a>");
    KIntfPtr<IXMLNode> a = doc->GetDocumentElement();
    // Taken before SetJSON, because that call adds a child to this same node and would change its
    // dump.
    const QByteArray before = dumpTree(a.get());
    KIntfPtr<IJSONNode> json = JSONNodeOf(a.get());
    json->SetJSON(json->GetJSON());
    // The copy stands at index 1, behind the child "b". The stored x&amp;y went out as x&y and was
    // escaped once on the way in; the bare quote of "w" comes back as &quot; for the same reason.
    KIntfPtr<IXMLNode> copy = a->GetChildNodes()->GetNode(1);
    EXPECT_EQ(dumpTree(copy.get()), QByteArray("a[v=x&amp;y,w=&quot;]\"t\"{b[c=&lt;]}"));
    EXPECT_EQ(copy->GetAttributes()->GetItem(0)->GetText(), QByteArray("x&y"));
    EXPECT_TRUE(before.startsWith("a[v=x&amp;y,w=\"]"));
}

TEST(InterchangeXmlJson, DocumentsWithoutATopNode)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    EXPECT_EQ(toJSON(doc.get()), QByteArray());
    KIntfPtr<IJSONNode> json = JSONNodeOf(doc.get());
    EXPECT_EQ(json->GetJSON(), QByteArray());
    // On a document without a top node, SetJSON makes the node it reads the top node.
    json->SetJSON("{\"bid\":[{\"id\":\"1\"}]}");
    EXPECT_EQ(dumpDocument(doc.get()), QByteArray("bid[id=1]"));
    EXPECT_EQ(json->GetJSON(), QByteArray("{\"bid\":[{\"id\":\"1\"}]}"));
}

} // namespace interchangexml_json_test
