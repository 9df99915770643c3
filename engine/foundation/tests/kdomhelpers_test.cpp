#include "kdomhelpers.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include "kvnxml.h"
#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdomhelpers_test {

namespace {

QDomElement domRoot(QDomDocument &doc, const char *xml)
{
    EXPECT_TRUE(doc.setContent(QByteArray(xml)));
    return doc.documentElement();
}

KVNXMLNode kvnRoot(KVNXMLDocument &doc, const char *xml)
{
    doc.setContent(QByteArray(xml));
    return doc.documentElement();
}

int countChildren(const QDomElement &e, const QString &name)
{
    int n = 0;
    for (QDomElement c = e.firstChildElement(name); !c.isNull(); c = c.nextSiblingElement(name))
        ++n;
    return n;
}

int countChildren(const KVNXMLNode &e, const QString &name)
{
    int n = 0;
    const KVNXMLNodeList list = e.childNodes();
    for (int i = 0; i < list.count(); ++i)
        n += list.item(i).tagName() == name ? 1 : 0;
    return n;
}

const char kValues[] = "<r s=\"a&lt;b\" b=\"TRUE\" one=\"1\" i=\"-12\" bad=\"abc\" l=\"-9000000000\" "
                       "u=\"18446744073709551615\" f=\"2.5\" e=\"\">"
                       "<S>x&amp;y</S><B>true</B><I>42</I><BadI>abc</BadI><L>9000000000</L>"
                       "<U>18446744073709551615</U><F>-0.125</F><BadF>1.2.3</BadF></r>";

} // namespace

// Both families read the same document the same way.
template <class Node> void expectTypedReads(const Node &r)
{
    EXPECT_EQ(readStrFromXMLAttr(r, "s", "d"), QStringLiteral("a<b"));
    EXPECT_EQ(readStrFromXMLAttr(r, "missing", "d"), QStringLiteral("d"));
    EXPECT_TRUE(readBoolFromXMLAttr(r, "b", false));
    EXPECT_FALSE(readBoolFromXMLAttr(r, "one", true)); // only "True" counts
    EXPECT_TRUE(readBoolFromXMLAttr(r, "missing", true));
    EXPECT_EQ(readIntFromXMLAttr(r, "i", 5), -12);
    EXPECT_EQ(readIntFromXMLAttr(r, "bad", 5), 5);
    EXPECT_EQ(readInt64FromXMLAttr(r, "l", 1), -9000000000LL);
    EXPECT_EQ(readInt64FromXMLAttr(r, "bad", 1), 1);
    EXPECT_EQ(readUInt64FromXMLAttr(r, "u", 1), 18446744073709551615ULL);
    EXPECT_EQ(readUInt64FromXMLAttr(r, "i", 7), 7u);
    EXPECT_DOUBLE_EQ(readFloatFromXMLAttr(r, "f", 1), 2.5);
    EXPECT_DOUBLE_EQ(readFloatFromXMLAttr(r, "e", 1.5), 1.5);

    EXPECT_EQ(readStrFromXMLNode(r, "s", "d"), QStringLiteral("x&y"));
    EXPECT_EQ(readStrFromXMLNode(r, "none", "d"), QStringLiteral("d"));
    EXPECT_TRUE(readBoolFromXMLNode(r, "b", false));
    EXPECT_FALSE(readBoolFromXMLNode(r, "none", false));
    EXPECT_EQ(readIntFromXMLNode(r, "i", 5), 42);
    EXPECT_EQ(readIntFromXMLNode(r, "badi", 5), 0); // unparsable child text reads as 0
    EXPECT_EQ(readIntFromXMLNode(r, "none", 5), 5);
    EXPECT_EQ(readInt64FromXMLNode(r, "L", 1), 9000000000LL);
    EXPECT_EQ(readInt64FromXMLNode(r, "badi", 1), 1);
    EXPECT_EQ(readUInt64FromXMLNode(r, "u", 1), 18446744073709551615ULL);
    EXPECT_DOUBLE_EQ(readFloatFromXMLNode(r, "f", 1), -0.125);
    EXPECT_DOUBLE_EQ(readFloatFromXMLNode(r, "badf", 3), 3);
}

TEST(DomHelpers, TypedReads)
{
    QDomDocument dom;
    expectTypedReads(domRoot(dom, kValues));
    KVNXMLDocument doc;
    expectTypedReads(kvnRoot(doc, kValues));
}

template <class Node> void expectTypedWrites(const Node &r)
{
    // A value equal to its default is skipped while the attribute is absent ...
    writeStrToXMLAttr(r, "a", "x", "x");
    writeBoolToXMLAttr(r, "b", true, true);
    writeIntToXMLAttr(r, "i", 3, 3);
    writeUIntToXMLAttr(r, "u", 3, 3);
    writeFloatToXMLAttr(r, "f", 1.0000000000001, 1.0);
    for (const char *name : {"a", "b", "i", "u", "f"})
        EXPECT_EQ(readStrFromXMLAttr(r, name, "absent"), QStringLiteral("absent")) << name;
    // ... and written otherwise.
    writeStrToXMLAttr(r, "a", "p<q", "x");
    writeBoolToXMLAttr(r, "b", false, true);
    writeIntToXMLAttr(r, "i", -4, 3);
    writeFloatToXMLAttr(r, "f", 3.0, 1.0);
    EXPECT_EQ(readStrFromXMLAttr(r, "a", ""), QStringLiteral("p<q"));
    EXPECT_EQ(readStrFromXMLAttr(r, "b", ""), QStringLiteral("False"));
    EXPECT_EQ(readStrFromXMLAttr(r, "i", ""), QStringLiteral("-4"));
    EXPECT_EQ(readStrFromXMLAttr(r, "f", ""), QStringLiteral("3"));
    // An existing attribute is always updated, also to the default.
    writeStrToXMLAttr(r, "a", "x", "x");
    writeBoolToXMLAttr(r, "b", true, true);
    EXPECT_EQ(readStrFromXMLAttr(r, "a", ""), QStringLiteral("x"));
    EXPECT_EQ(readStrFromXMLAttr(r, "b", ""), QStringLiteral("True"));

    writeStrToXMLNode(r, "S", "v", "v");
    writeIntToXMLNode(r, "I", 0, 0);
    EXPECT_EQ(countChildren(r, "S") + countChildren(r, "I"), 0);
    writeStrToXMLNode(r, "S", "one", "");
    writeStrToXMLNode(r, "s", "two", ""); // found ignoring case: replaced, not appended
    writeBoolToXMLNode(r, "B", true, false);
    writeIntToXMLNode(r, "I", 7, 0);
    writeInt64ToXMLNode(r, "L", -9000000000LL, 0);
    writeUInt64ToXMLNode(r, "U", 18446744073709551615ULL, 0);
    writeFloatToXMLNode(r, "F", 0.5, 0);
    writeIntToXMLNode(r, "I", 0, 0); // existing child takes the default too
    EXPECT_EQ(countChildren(r, "S"), 1);
    EXPECT_EQ(countChildren(r, "I"), 1);
    EXPECT_EQ(readStrFromXMLNode(r, "S", ""), QStringLiteral("two"));
    EXPECT_EQ(readStrFromXMLNode(r, "B", ""), QStringLiteral("True"));
    EXPECT_EQ(readStrFromXMLNode(r, "I", ""), QStringLiteral("0"));
    EXPECT_EQ(readStrFromXMLNode(r, "L", ""), QStringLiteral("-9000000000"));
    EXPECT_EQ(readStrFromXMLNode(r, "U", ""), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(readStrFromXMLNode(r, "F", ""), QStringLiteral("0.5"));
}

TEST(DomHelpers, TypedWrites)
{
    QDomDocument dom;
    expectTypedWrites(domRoot(dom, "<r/>"));
    KVNXMLDocument doc;
    expectTypedWrites(kvnRoot(doc, "<r/>"));
}

TEST(DomHelpers, UnsignedAttributeForms)
{
    QDomDocument dom;
    QDomElement e = domRoot(dom, "<r/>");
    writeUIntToXMLAttr(e, "u", 4294967295u, 0);
    EXPECT_EQ(e.attribute("u"), QStringLiteral("4294967295"));
    KVNXMLDocument doc;
    const KVNXMLNode n = kvnRoot(doc, "<r/>");
    writeUIntToXMLAttr(n, "u", 4294967295u, 0);
    EXPECT_EQ(n.attribute("u"), QStringLiteral("-1"));
}

TEST(DomHelpers, FindChildNodeCaseRules)
{
    QDomDocument dom;
    const QDomElement e = domRoot(dom, "<r>text<NAME>1</NAME><Ä>2</Ä></r>");
    struct Case {
        QString name;
        bool domFound, kvnFound;
    };
    const Case cases[] = {
        {"Name", true, true},  {"name", true, true},  {"NAM", false, false}, {"", false, false},
        {QStringLiteral("Ä"), true, true}, {QStringLiteral("ä"), false, true},
    };
    KVNXMLDocument doc;
    const KVNXMLNode n = kvnRoot(doc, "<r>text<NAME>1</NAME><Ä>2</Ä></r>");
    for (const Case &c : cases) {
        EXPECT_EQ(!findChildNode(e, c.name).isNull(), c.domFound) << c.name.toStdString();
        EXPECT_EQ(!findChildNode(n, c.name).isNull(), c.kvnFound) << c.name.toStdString();
    }
}

TEST(DomHelpers, AddChildAndClearNodes)
{
    QDomDocument dom;
    QDomElement e = domRoot(dom, "<r>t<a/><!--c--><b/></r>");
    EXPECT_EQ(addChild(e, "n").tagName(), QStringLiteral("n"));
    EXPECT_EQ(e.lastChild().nodeName(), QStringLiteral("n"));
    clearNodes(e);
    EXPECT_TRUE(e.firstChildElement().isNull());
    ASSERT_EQ(e.childNodes().count(), 2);
    EXPECT_TRUE(e.firstChild().isText());
    EXPECT_TRUE(e.lastChild().isComment());

    // A node of no document gets a document of its own for its new child.
    KVNXMLDocument doc;
    const KVNXMLNode r = kvnRoot(doc, "<r/>");
    const KVNXMLNode c = addChild(r, "c");
    EXPECT_EQ(c.tagName(), QStringLiteral("c"));
    EXPECT_TRUE(c.parentNode() == r.ptr());
    EXPECT_TRUE(addChild(KVNXMLNode(), "x").isNull());
}

TEST(DomHelpers, QtDocumentsLoadAndSave)
{
    QDomDocument created = createXMLDocument(false, false);
    created.appendChild(created.createElement("root"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    saveXMLDocument(created, &out);
    EXPECT_EQ(out.data().count("<?xml"), 1);
    EXPECT_TRUE(out.data().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));

    // Without a declaration one is added, first in the file even after a leading comment.
    QDomDocument plain;
    plain.setContent(QByteArray("<!--c--><r a=\"1\">表</r>"));
    QBuffer out2;
    out2.open(QIODevice::WriteOnly);
    saveXMLDocument(plain, &out2);
    EXPECT_TRUE(out2.data().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" ?>")) << out2.data().constData();
    out2.close();
    out2.open(QIODevice::ReadOnly);
    const QDomDocument back = loadXMLDocument(&out2);
    EXPECT_EQ(back.documentElement().text(), QStringLiteral("表"));

    const QString path = ktest::tempDir() + "/dom.xml";
    saveXMLDocument(plain, path);
    EXPECT_EQ(loadXMLDocument(path).documentElement().attribute("a"), QStringLiteral("1"));
    EXPECT_TRUE(loadXMLDocument(ktest::tempDir() + "/none.xml").documentElement().isNull());
    QBuffer bad;
    bad.setData("<a><b></a>");
    bad.open(QIODevice::ReadOnly);
    EXPECT_TRUE(loadXMLDocument(&bad).documentElement().isNull());
    EXPECT_TRUE(loadXMLDocument(static_cast<QIODevice *>(nullptr)).documentElement().isNull());

    const QString unwritable = ktest::tempDir() + "/no/such/dir.xml";
    try {
        saveXMLDocument(plain, unwritable);
        FAIL() << "no exception";
    } catch (const KVNException &e) {
        EXPECT_TRUE(e.message().endsWith("\r\n" + unwritable));
        EXPECT_NE(e.code(), 0);
    }
}

TEST(DomHelpers, EngineDocumentsLoadAndSave)
{
    KVNXMLDocument created = createKVNXMLDocument(false, false);
    ASSERT_FALSE(created.isNull());
    EXPECT_FALSE(created.writesDeclaration());
    EXPECT_FALSE(created.isFormatted());

    const QString path = ktest::tempDir() + "/kvn.xml";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><m><t n=\"1\"/></m>");
    }
    KVNXMLDocument doc = loadKVNXMLDocument(path);
    ASSERT_FALSE(doc.isNull());
    writeStrToXMLAttr(findChildNode(doc.documentElement(), "T"), "n", "2", "");
    saveKVNXMLDocument(doc, path);
    EXPECT_EQ(readStrFromXMLAttr(findChildNode(loadKVNXMLDocument(path).documentElement(), "t"), "n", ""),
              QStringLiteral("2"));
    EXPECT_TRUE(loadKVNXMLDocument(ktest::tempDir() + "/none.xml").isNull());
    EXPECT_THROW(saveKVNXMLDocument(doc, ktest::tempDir() + "/no/such/dir.xml"), KVNException);

    QBuffer bad;
    bad.setData("</a>");
    bad.open(QIODevice::ReadOnly);
    EXPECT_THROW(loadKVNXMLDocument(&bad), KVNException);
}

TEST(DomHelpers, IsXMLDevice)
{
    struct Case {
        QByteArray bytes;
        qint64 start;
        bool expected;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><a/>", 0, true},
        {"\xEF\xBB\xBF\r\n\r\n \t<?xml version=\"1.0\"?>", 0, true},
        {"\n\n<?xml ", 0, true},
        {"<?XML version=\"1.0\"?>", 0, false},
        {"<?xml", 0, false},
        {"<?xmlversion", 0, false},
        {"\xEF\xBB", 0, false},
        {"   ", 0, false},
        {"", 0, false},
        {"<a/>", 0, false},
        {"\xEF\xBB\xBF\xEF\xBB\xBF<?xml ", 0, false},
        {"junk<?xml ", 4, true},
        {"junk\xEF\xBB\xBF <?xml ", 4, true},
    };
    for (const Case &c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(c.start);
        EXPECT_EQ(isXMLDevice(&buffer), c.expected) << c.bytes.toHex().constData();
        EXPECT_EQ(buffer.pos(), c.start) << c.bytes.toHex().constData();
    }
    EXPECT_FALSE(isXMLDevice(nullptr));
}

TEST(DomHelpers, RaiseFormattedError)
{
    try {
        raiseFormattedError("Field %s of %d", {QVariant("f"), QVariant(3)});
        FAIL() << "no exception";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field f of 3"));
        EXPECT_EQ(e.code(), -1);
    }
}

} // namespace kdomhelpers_test
