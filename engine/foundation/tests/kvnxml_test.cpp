/*
 * Checks the value wrappers around reference-counted XML objects: what a null one answers, when
 * one creates its document, and how counts move as wrappers are copied, assigned and cleared. The
 * refs helpers go through a wrapper's pointer to the implementation object and read its count,
 * which makes each retain and release visible. After the first test, documents come from calling
 * setContent or createElement on a null wrapper, and nodes are then reached from there.
 */
#include "kvnexception.h"
#include "kvnxml.h"
#include <QBuffer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvnxml_test {

namespace {

// Needs a wrapper that holds an object, because the count is read from the object itself.
int refs(const KVNXMLNode &node) { return CKVNXMLNode::fromInterface(node.ptr())->refCount(); }
int refs(const KVNXMLDocument &doc) { return CKVNXMLDocument::fromInterface(doc.ptr())->refCount(); }

} // namespace

TEST(KVNXMLWrappers, NullWrappersAnswerEmpty)
{
    const KVNXMLDocument doc;
    EXPECT_TRUE(doc.isNull());
    EXPECT_TRUE(doc.documentElement().isNull());
    EXPECT_TRUE(doc.toString().isEmpty());
    EXPECT_FALSE(doc.isFormatted());
    doc.saveToDevice(nullptr);

    const KVNXMLNode node;
    EXPECT_TRUE(node.isNull());
    EXPECT_EQ(node.attribute("a", "x"), QString()); // not the default
    EXPECT_FALSE(node.hasAttribute("a"));
    EXPECT_EQ(node.text(), QString());
    EXPECT_EQ(node.asInteger(), 0);
    EXPECT_EQ(node.asInt64(), 0);
    EXPECT_TRUE(node.firstChildElement("a").isNull());
    EXPECT_TRUE(node.ownerDocument().isNull());
    EXPECT_TRUE(node.appendChild(KVNXMLNode()).isNull());
    EXPECT_EQ(node.childNodes().count(), 0);
    EXPECT_EQ(node.valueDevice(), nullptr);
    node.setText("t");
    node.setAttribute("a", 1);
    EXPECT_EQ(KVNXMLNodeAttribute().value(), QString());
    EXPECT_EQ(KVNXMLNodeAttributes().count(), 0);
}

TEST(KVNXMLWrappers, DocumentCreatedOnDemand)
{
    KVNXMLDocument doc;
    EXPECT_TRUE(doc.setContent(QByteArray("<m a=\"1&amp;2\"><t>x&lt;y</t><t/></m>")));
    ASSERT_FALSE(doc.isNull());
    EXPECT_TRUE(doc.isFormatted());
    EXPECT_TRUE(doc.writesDeclaration());
    EXPECT_EQ(refs(doc), 1);
    const KVNXMLNode root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("m"));
    EXPECT_EQ(root.attribute("a", "d"), QStringLiteral("1&2"));
    EXPECT_EQ(root.attribute("b", "d"), QStringLiteral("d"));
    EXPECT_EQ(root.childNodes().count(), 2);
    // The tag is stored as t and asked for as T, so this lookup ignores case. Of the two t
    // elements it returns the first, the one with text.
    EXPECT_EQ(root.firstChildElement("T").text(), QStringLiteral("x<y"));
    EXPECT_TRUE(root.ownerDocument() == doc.ptr());

    // A document already held is kept.
    IKVNXMLDocument *held = doc.ptr();
    doc.setContent(QStringLiteral("<n/>"));
    EXPECT_TRUE(doc == held);
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("n"));

    KVNXMLDocument other;
    // createElement on a null wrapper makes the document first, so other holds one afterwards.
    const KVNXMLNode e = other.createElement("e");
    ASSERT_FALSE(other.isNull());
    e.setAttribute("i", -3);
    e.setAttribute("s", "a<b");
    e.setText("1 & 2");
    other.setDocumentElement(e);
    // e is already the root, so a second call throws instead of replacing it.
    EXPECT_THROW(other.setDocumentElement(other.createElement("f")), KVNException);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    other.saveToDevice(&out);
    EXPECT_TRUE(out.data().contains("<e i=\"-3\" s=\"a&lt;b\">1 &amp; 2</e>")) << out.data().constData();
}

TEST(KVNXMLWrappers, ReferenceCounting)
{
    KVNXMLDocument doc;
    doc.setContent(QByteArray("<m><c/></m>"));
    KVNXMLNode root = doc.documentElement();
    const int base = refs(root); // the document's and ours
    {
        KVNXMLNode copy(root);
        EXPECT_EQ(refs(root), base + 1);
        KVNXMLNode other;
        other = copy;
        EXPECT_EQ(refs(root), base + 2);
        // Assigning a wrapper to itself, or to another one with the same node, must leave the
        // count alone. Releasing before retaining could free a node whose count is one.
        other = other;
        other = root;
        EXPECT_EQ(refs(root), base + 2);
        other.clear();
        EXPECT_TRUE(other.isNull());
        EXPECT_EQ(refs(root), base + 1);
        KVNXMLNode fromPointer(root.ptr());
        EXPECT_EQ(refs(root), base + 2);
        // The true flag makes the wrapper take over a reference that already exists. AddRef lifts
        // the count from base + 2 to base + 3 and adopting adds nothing, so a fourth count here
        // would be a leak.
        root.ptr()->AddRef();
        KVNXMLNode adopting(root.ptr(), true);
        EXPECT_EQ(refs(root), base + 3);
    }
    EXPECT_EQ(refs(root), base);

    // Re-pointing releases the old object and holds the new one.
    KVNXMLNode child = root.firstChildElement("c");
    const int childBase = refs(child);
    // This lifts the child's count to childBase + 1; the assignment below must drop it again while
    // root gains one.
    KVNXMLNode moving = child;
    moving = root;
    EXPECT_EQ(refs(child), childBase);
    EXPECT_EQ(refs(root), base + 1);
}

TEST(KVNXMLWrappers, ChildOutlivesItsLastWrapper)
{
    KVNXMLDocument doc;
    doc.setContent(QByteArray("<m/>"));
    const KVNXMLNode root = doc.documentElement();
    {
        KVNXMLNode child = root.addChild("c");
        child.setText("kept");
    }
    const KVNXMLNode again = root.firstChildElement("c");
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.text(), QStringLiteral("kept"));
    EXPECT_TRUE(again.parentNode() == root.ptr());
}

} // namespace kvnxml_test
