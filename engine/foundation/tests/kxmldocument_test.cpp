/*
 * Exercises the XML document, node and attribute classes through their interfaces, together with
 * the free functions that escape, decode and search text. The node tests share a fixture with a
 * fresh document and a root element that is not yet the document's own root; a test that needs it
 * there attaches it itself. Interface calls that hand out objects give the caller a reference, so
 * their results go into Ref, while the raw implementation pointers used beside them own nothing.
 * Many cases sit in tables that pair an input with its expected reading, and the clone test
 * compares whole trees by their dumps.
 */
#include "kxmldocument.h"
#include "kmemorystream.h"
#include "kxmltesthelpers.h"

#include <QPointer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxmldocument_test {

using namespace kxmltest;

namespace {

// doc is declared before root because root's initialiser calls it. Members are destroyed in
// reverse order, so root is released before the document that created it.
struct KXMLNodeTest : ::testing::Test {
    Ref<CKVNXMLDocument> doc = newDocument();
    Ref<IKVNXMLNode> root{doc->createElement(QStringLiteral("root"))};

    CKVNXMLNode *rootImpl() const { return impl(root.get()); }
    // Appends a child through the interface and returns it without a reference.
    CKVNXMLNode *add(const QString &name, int kind = kxnkElement)
    {
        // Both references end with this function. The returned pointer stays valid because the
        // root's child list keeps the node, so it must not be used once the node has left the tree
        // unless something else holds it.
        Ref<IKVNXMLNode> n(doc->createNode(name, kind));
        Ref<IKVNXMLNode> back(root->appendChild(n.get()));
        return impl(n.get());
    }
    // Reads the implementation's child list directly, so the order checks do not depend on the
    // list interface that the tests also exercise.
    QString childNames() const
    {
        QStringList names;
        for (int i = 0; i < rootImpl()->d()->children->size(); ++i)
            names << rootImpl()->d()->children->node(i)->nodeName();
        return names.join(QLatin1Char(','));
    }
};

TEST(KXMLText, DecodingTurnsEachReferenceOnceAndKeepsTheRest)
{
    // Decoding is a single pass: &amp;quot; becomes &quot; and is not decoded again to a quote. A
    // reference that names no character stays as written, such as an unknown name, an empty number
    // or the lone surrogate D800. 1F600 lies above FFFF and takes two UTF-16 units in the string.
    const struct {
        const char *stored;
        const char *text;
    } cases[] = {
        {"plain", "plain"},
        {"a&lt;b&gt;c", "a<b>c"},
        {"&amp;quot;", "&quot;"},
        {"&amp;amp;", "&amp;"},
        {"&apos;&quot;", "'\""},
        {"x&#xA;y&#xd;z", "x\ny\rz"},
        {"&#60;&#x41;", "<A"},
        {"a & b", "a & b"},
        {"&bogus; &#xD800; &#; &", "&bogus; &#xD800; &#; &"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xmlDecodeText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.text)) << c.stored;
}

TEST(KXMLText, AttributeValuesKeepLineBreaksAndControlsAsReferences)
{
    // An XML parser turns a raw line break or tab inside an attribute value into a space, so these
    // are written as numeric references to survive reading.
    EXPECT_EQ(xmlEscapeAttributeValue(QStringLiteral("a\nb\r\tc\x01<")),
              QStringLiteral("a&#xA;b&#xD;&#x9;c&#x1;&lt;"));
    const QString odd = QStringLiteral("l1\r\nl2\t\x02\"'&<>");
    EXPECT_EQ(xmlDecodeText(xmlEscapeAttributeValue(odd)), odd);
}

TEST(KXMLText, PatternSearch)
{
    // The b at index 1 lies before the start position 2, so the answer is 3.
    EXPECT_EQ(indexOfText(QStringLiteral("b"), QStringLiteral("abcb"), 2), 3);
    // An empty pattern counts as not found, unlike QString::indexOf, which would return the start
    // position.
    EXPECT_EQ(indexOfText(QString(), QStringLiteral("abc"), 0), -1);
    EXPECT_EQ(indexOfText(QStringLiteral("x"), QStringLiteral("abc"), 0), -1);

    KBlockMemoryStream s(QIODevice::ReadWrite);
    QByteArray data(70000, 'a');
    // The three characters take offsets 65535 to 65537 and so straddle the 64 KiB mark at 65536. A
    // search that looked at each piece alone would miss them. Starting at 65536 leaves just the
    // last two, hence -1 below.
    data.replace(65535, 3, "-->");
    s.write(data);
    EXPECT_EQ(indexOfTextInDevice(QStringLiteral("-->"), &s, 0), 65535); // across a read piece
    EXPECT_EQ(indexOfTextInDevice(QStringLiteral("-->"), &s, 65536), -1);
    EXPECT_EQ(indexOfTextInDevice(QStringLiteral("a"), nullptr, 0), -1);
}

TEST_F(KXMLNodeTest, NodeTextSettersStoreEscapedAndGettersDecode)
{
    root->setText(QStringLiteral("a<b"));
    EXPECT_EQ(root->rawText(), QStringLiteral("a&lt;b"));
    EXPECT_EQ(root->text(), QStringLiteral("a<b"));
    // Raw text made of blanks alone is stored as empty.
    root->setRawText(QStringLiteral("   "));
    EXPECT_EQ(root->rawText(), QString());
    root->setBoolean(true);
    EXPECT_EQ(root->rawText(), QStringLiteral("true"));
    EXPECT_TRUE(root->asBoolean());
    // The value is beyond the 32-bit range, so a detour through int would change it.
    root->setInt64(-9000000000LL);
    EXPECT_EQ(root->asInt64(), -9000000000LL);
    root->setRawText(QStringLiteral("abc"));
    EXPECT_THROW(root->asInteger(), KVNException);

    // The option belongs to the document and is set before n is created. With it, element text
    // keeps its line break as a reference, and text() still decodes it back.
    doc->setOptions(kxoEscapeLineBreaks);
    Ref<IKVNXMLNode> n(doc->createElement(QStringLiteral("n")));
    n->setText(QStringLiteral("1\n2"));
    EXPECT_EQ(n->rawText(), QStringLiteral("1&#xA;2"));
    EXPECT_EQ(n->text(), QStringLiteral("1\n2"));
}

TEST_F(KXMLNodeTest, AttributeListTextParsing)
{
    // A name without a value is dropped, and a repeated name keeps the last value. A missing name
    // ends the parse, so b is lost as well. In the unclosed case the value of a runs to the next
    // quote, giving 1 b= and discarding the rest.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {R"(a="1" b)", "a=1"},
        {R"( x = "v w"  y='2'  )", "x=v w;y=2"},
        {R"(a='say "hi"' b="it's")", "a=say \"hi\";b=it's"},
        {R"(a="1" a="2")", "a=2"},
        {R"(="1" b="2")", ""},
        {R"(a="1 b="2")", "a=1 b="},
        {"", ""},
    };
    Ref<IKVNXMLNodeAttributes> list(root->attributes());
    for (const auto &c : cases) {
        // The same list serves all cases, so setText must replace the old content; otherwise the
        // cases that expect an empty result would still show earlier attributes.
        list->setText(QString::fromUtf8(c.text));
        QStringList got;
        for (int i = 0; i < list->count(); ++i) {
            Ref<IKVNXMLNodeAttribute> a(list->item(i));
            got << a->name() + QLatin1Char('=') + a->rawValue();
        }
        EXPECT_EQ(got.join(QLatin1Char(';')), QString::fromUtf8(c.expected)) << c.text;
    }
    // The last case left the list empty, so index 5 is out of range and gives null.
    EXPECT_EQ(list->item(5), nullptr);
    list->removeAt(7); // ignored
}

TEST_F(KXMLNodeTest, AttributeOwnTextNameHashAndTypedValues)
{
    Ref<IKVNXMLNodeAttribute> a(doc->createAttribute(QStringLiteral("x")));
    // Blanks are trimmed around the name, around the equals sign and also inside the quotes, so
    // the value is v without its spaces.
    a->setText(QStringLiteral("  name  =  \" v \"  "));
    EXPECT_EQ(a->name(), QStringLiteral("name"));
    EXPECT_EQ(a->rawValue(), QStringLiteral("v"));
    a->setText(QStringLiteral("lonely"));
    EXPECT_EQ(a->name(), QStringLiteral("lonely"));
    EXPECT_EQ(a->rawValue(), QString());

    // The hash ignores case: ab and AB both give 486, which equals 97 * 4 + 98. Characters count
    // as signed 8-bit values, so 00ff gives -1. One outside Latin-1 counts as 0, not as its low
    // byte.
    const struct {
        const char16_t *name;
        int hash;
    } hashes[] = {{u"", 0}, {u"a", 97}, {u"ab", 486}, {u"AB", 486}, {u"\u00ff", -1}, {u"\u4e2d", 0}};
    for (const auto &h : hashes) {
        a->setName(QString::fromUtf16(h.name));
        EXPECT_EQ(a->nameHash(), h.hash) << QString::fromUtf16(h.name).toStdString();
    }

    a->setBoolean(true);
    // Attributes write True with a capital, whereas setBoolean on a node writes true.
    EXPECT_EQ(a->rawValue(), QStringLiteral("True"));
    EXPECT_TRUE(a->asBoolean());
    // The explicit length 3 is needed because the data begins with a zero byte, which would
    // otherwise end it at once.
    a->setBlob(QVariant(QByteArray("\x00\x01\xff", 3)));
    EXPECT_EQ(a->asBlob().toByteArray(), QByteArray("\x00\x01\xff", 3));
    a->setValue(QStringLiteral("a<\"b"));
    EXPECT_EQ(a->rawValue(), QStringLiteral("a&lt;&quot;b"));
    EXPECT_EQ(a->value(), QStringLiteral("a<\"b"));
    a->setName(QStringLiteral("k"));
    a->setRawValue(QStringLiteral("say \"hi\""));
    EXPECT_EQ(a->text(), QStringLiteral("k=\"say &quot;hi&quot;\"")); // never ends early
}

TEST_F(KXMLNodeTest, TagText)
{
    // Tag text is accepted with or without brackets, with a closing slash, and with tabs or line
    // breaks as separators. Attributes are written back in double quotes whichever quotes came in.
    // Each call also replaces the attributes of the previous case.
    const struct {
        const char *tag;
        const char *name;
        const char *attributes;
    } cases[] = {
        {R"(<a x="1" y='2'/>)", "a", R"(x="1" y="2")"},
        {"< a >", "a", ""},
        {"<a/>", "a", ""},
        {"<a\tx=\"1\"\n>", "a", R"(x="1")"},
        {"b", "b", ""},
    };
    for (const auto &c : cases) {
        root->setTagText(QString::fromUtf8(c.tag));
        Ref<IKVNXMLNodeAttributes> attrs(root->attributes());
        EXPECT_EQ(root->nodeName(), QString::fromUtf8(c.name)) << c.tag;
        EXPECT_EQ(attrs->text(), QString::fromUtf8(c.attributes)) << c.tag;
    }
    root->setTagText(QStringLiteral("<a x=\"1\">"));
    EXPECT_EQ(root->tagText(), QStringLiteral("<a x=\"1\">"));
}

TEST_F(KXMLNodeTest, ChildNavigation)
{
    // The children end up as comment 0, B 1, text 2 and c 3. The lookups below differ in whether
    // they skip other kinds and whether they ignore case.
    add(QStringLiteral("#comment"), kxnkComment);
    CKVNXMLNode *b = add(QStringLiteral("B"));
    add(QStringLiteral("#text"), kxnkText);
    CKVNXMLNode *c = add(QStringLiteral("c"));

    Ref<IKVNXMLNode> first(root->firstChildElement(QString()));
    EXPECT_EQ(first->nodeType(), kxnkComment); // any kind
    Ref<IKVNXMLNode> byName(root->firstChildElement(QStringLiteral("b")));
    EXPECT_EQ(impl(byName.get()), b); // ignoring case
    Ref<IKVNXMLNode> next(b->nextSiblingElement(QString()));
    EXPECT_EQ(impl(next.get()), c); // the text node is skipped
    EXPECT_EQ(b->nextSiblingElement(QStringLiteral("C")), nullptr); // exact name
    Ref<IKVNXMLNode> prev(b->previousSibling());
    EXPECT_EQ(prev->nodeType(), kxnkComment);
    EXPECT_EQ(c->nextSibling(), nullptr);
    // childByName compares exactly, so b does not find B, although firstChildElement does.
    EXPECT_EQ(root->childByName(QStringLiteral("b")), nullptr);
    EXPECT_EQ(c->depth(), 1);

    Ref<IKVNXMLNodeList> list(root->childNodes());
    EXPECT_EQ(list->indexOfName(QString()), 0);
    // The list lookup ignores case again and finds c at index 3.
    EXPECT_EQ(list->indexOfName(QStringLiteral("C")), 3);
    EXPECT_EQ(list->item(4), nullptr);
}

TEST_F(KXMLNodeTest, InsertMoveReplaceAndRemove)
{
    CKVNXMLNode *a = add(QStringLiteral("a"));
    CKVNXMLNode *b = add(QStringLiteral("b"));
    CKVNXMLNode *c = add(QStringLiteral("c"));
    // a is already a child, so inserting it moves it: a,b,c becomes b,c,a with no second entry.
    Ref<IKVNXMLNode> r1(root->insertAfter(a, c));
    EXPECT_EQ(childNames(), QStringLiteral("b,c,a"));
    Ref<IKVNXMLNode> r2(root->insertBefore(a, b)); // a list move from 2 to 0
    EXPECT_EQ(childNames(), QStringLiteral("a,b,c"));
    Ref<IKVNXMLNode> d(doc->createElement(QStringLiteral("d")));
    // A null reference node means the front of the list for insertAfter.
    Ref<IKVNXMLNode> r3(root->insertAfter(d.get(), nullptr));
    EXPECT_EQ(childNames(), QStringLiteral("d,a,b,c"));
    // c is a child too, so it leaves the end and takes the place of a: d,a,b,c becomes d,c,b.
    Ref<IKVNXMLNode> r4(root->replaceChild(c, a));
    EXPECT_EQ(childNames(), QStringLiteral("d,c,b"));
    EXPECT_EQ(root->replaceChild(d.get(), a), nullptr); // a is no longer a child
    Ref<IKVNXMLNodeList> list(root->childNodes());
    list->move(0, 2);
    EXPECT_EQ(childNames(), QStringLiteral("c,b,d"));
    list->exchange(0, 2);
    EXPECT_EQ(childNames(), QStringLiteral("d,b,c"));
    // The target 9 is out of range, so nothing moves; had d gone to the end, the next check would
    // see c,d.
    list->move(0, 9);
    EXPECT_EQ(list->removeByName(QStringLiteral("B")), 1);
    EXPECT_EQ(childNames(), QStringLiteral("d,c"));

    // A node that leaves its parent keeps no pointer to it.
    Ref<IKVNXMLNode> kept(root->removeChild(d.get()));
    EXPECT_EQ(kept->parentNode(), nullptr);
    // A node cannot go below itself.
    Ref<IKVNXMLNode> inner(c->addChild(QStringLiteral("inner")));
    // root is an ancestor of inner. Accepting it would make a cycle in the tree, so both calls
    // return null and change nothing.
    EXPECT_EQ(inner->appendChild(root.get()), nullptr);
    EXPECT_EQ(root->appendChild(root.get()), nullptr);
    EXPECT_EQ(list->add(nullptr), -1);
}

TEST_F(KXMLNodeTest, ChildrenOutlivingParentAndDocument)
{
    Ref<IKVNXMLNode> child(root->addChild(QStringLiteral("child")));
    Ref<IKVNXMLNode> grand(child->addChild(QStringLiteral("g")));
    // The result is compared as a raw pointer, so its reference must be released by hand below;
    // otherwise root would outlive the document and child would keep its parent.
    EXPECT_EQ(doc->setDocumentElement(root.get()), root.get());
    root->Release(); // the caller's reference from setDocumentElement
    root.reset();
    doc.reset(); // the document and the root go
    EXPECT_EQ(child->parentNode(), nullptr);
    // child is held by its own Ref, so it survives, but its links to the freed parent and document
    // must be cleared or they would dangle. grand keeps its parent because child is still alive.
    EXPECT_EQ(child->ownerDocument(), nullptr);
    Ref<IKVNXMLNode> p(grand->parentNode());
    EXPECT_EQ(p.get(), child.get());
}

TEST_F(KXMLNodeTest, ElementsByTagNameFollowsOnlyEqualNames)
{
    Ref<IKVNXMLNode> a1(root->addChild(QStringLiteral("a")));
    Ref<IKVNXMLNode> a2(a1->addChild(QStringLiteral("a")));
    Ref<IKVNXMLNode> b(a1->addChild(QStringLiteral("b")));
    Ref<IKVNXMLNode> a3(b->addChild(QStringLiteral("a"))); // below a b: not found
    // The search goes down only through nodes that match the name themselves: a1 matches and leads
    // to a2, while b does not match and hides a3.
    Ref<IKVNXMLNodeList> found(root->elementsByTagName(QStringLiteral("a")));
    ASSERT_EQ(found->count(), 2);
    Ref<IKVNXMLNode> p(a2->parentNode());
    EXPECT_EQ(p.get(), a1.get()); // parents unchanged by the result list
}

TEST_F(KXMLNodeTest, KindsAndDocumentRoot)
{
    Ref<IKVNXMLNode> n(doc->createElement(QStringLiteral("x")));
    n->setNodeType(kxnkComment);
    EXPECT_EQ(n->nodeName(), QStringLiteral("#comment"));
    // A processing instruction has no fixed name to take, so the earlier #comment stays.
    n->setNodeType(kxnkProcessingInstruction);
    EXPECT_EQ(n->nodeName(), QStringLiteral("#comment"));
    EXPECT_EQ(n->toElement(), nullptr);

    Ref<IKVNXMLNode> r(doc->setDocumentElement(root.get()));
    try {
        doc->setDocumentElement(n.get());
        FAIL();
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("XML 文档只能有一个顶层节点"));
        EXPECT_EQ(e.code(), -1);
    }
    // Unlike setDocumentElement, this swaps an existing root. The lookups after it show that n is
    // found ignoring case and the old root is gone.
    doc->replaceDocumentElement(n.get());
    Ref<IKVNXMLNode> now(doc->documentElementNamed(QStringLiteral("#COMMENT")));
    EXPECT_EQ(now.get(), n.get());
    EXPECT_EQ(doc->documentElementNamed(QStringLiteral("root")), nullptr);

    // The unary plus turns the lambda into a plain function pointer, so more calls of the same
    // signature can be added to this list.
    for (auto call : {+[](CKVNXMLDocument *d) { d->loadFromString(QStringLiteral("<a/>")); }}) {
        try {
            call(doc.get());
            FAIL();
        } catch (const KVNException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("KXMLParser 传字符串的方法已经废弃，请检查代码"));
        }
    }
    // After the refused load the document reports itself empty, although n was its root just
    // before.
    EXPECT_TRUE(doc->isEmpty());
    EXPECT_THROW(root->setXML(nullptr), KVNException);
}

TEST_F(KXMLNodeTest, LargeTextsLiveInADevice)
{
    auto *big = new KBlockMemoryStream(QIODevice::ReadWrite);
    big->write(QByteArray("xx") + QByteArray(4001, 'a'));
    big->seek(2); // 4001 bytes remain
    // QPointer turns null when its object is deleted, which shows the moment the node disposes of
    // the device it was given.
    QPointer<QIODevice> watch(big);
    root->setValueDevice(big);
    EXPECT_EQ(root->valueDevice(), big);
    EXPECT_EQ(root->rawText().size(), 4003); // the whole content, from its start

    Ref<IKVNXMLNode> copy(root->cloneNode(true));
    // The copy must not share big, because setting the text of root below deletes it.
    EXPECT_NE(copy->valueDevice(), big);
    EXPECT_EQ(copy->rawText(), root->rawText());

    root->setText(QStringLiteral("small"));
    EXPECT_TRUE(watch.isNull()); // setters drop the device

    auto *small = new KBlockMemoryStream(QIODevice::ReadWrite);
    // 4000 bytes are few enough to be read into the node as text, and the device is deleted at
    // once. The 4001 bytes above were enough to keep theirs.
    small->write(QByteArray(4000, 'b'));
    small->seek(0);
    watch = small;
    root->setValueDevice(small);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(root->rawText(), QString(4000, QLatin1Char('b')));
    // The node now holds text, so it supplies a device of its own, which reads from the start.
    QIODevice *cache = root->valueDevice();
    EXPECT_EQ(cache->readAll().size(), 4000);
    root->setValueDevice(root->valueDevice()); // handing back its own cache is harmless
    EXPECT_EQ(root->rawText().size(), 4000);
}

TEST_F(KXMLNodeTest, CloneCopiesAttributesAndChildren)
{
    root->setAttribute(QStringLiteral("n"), 5);
    root->setAttribute(QStringLiteral("s"), QStringLiteral("a\"b"));
    Ref<IKVNXMLNode> c(root->addChild(QStringLiteral("c")));
    c->setText(QStringLiteral("t"));
    Ref<IKVNXMLNode> shallow(root->cloneNode(false));
    Ref<IKVNXMLNode> deep(root->cloneNode(true));
    EXPECT_FALSE(shallow->hasChildNodes());
    EXPECT_EQ(shallow->attribute(QStringLiteral("s"), QString()), QStringLiteral("a\"b"));
    // Equal dumps show that the deep copy matches the original, and the null parent below that it
    // stands outside the tree.
    EXPECT_EQ(dump(impl(deep.get())), dump(rootImpl()));
    EXPECT_EQ(deep->parentNode(), nullptr);
    EXPECT_EQ(root->attribute(QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));

    Ref<IKVNXMLNodeAttribute> other(doc->createAttribute(QStringLiteral("n")));
    other->setInteger(7);
    Ref<IKVNXMLNodeAttribute> set(root->setAttributeNode(other.get()));
    // The node stores its own copy of the attribute, so the returned object differs from the one
    // passed in. It replaces the earlier value 5 under the same name.
    EXPECT_NE(set.get(), other.get());
    EXPECT_EQ(root->attribute(QStringLiteral("n"), QString()), QStringLiteral("7"));
    root->removeAttribute(QStringLiteral("n"));
    EXPECT_FALSE(root->hasAttribute(QStringLiteral("n")));
}

} // namespace

} // namespace kxmldocument_test
