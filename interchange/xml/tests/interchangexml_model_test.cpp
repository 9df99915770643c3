// The document model: escaping, typed values, attributes, node lists and their mends, and the
// text and stream utilities beside it.
#include "vasto/vastostreamutils.h"
#include "vasto/vastofileutils.h"
#include "vasto/vastostrutils.h"
#include "vasto/vastosysutils.h"
#include "vasto/vastoxmldoc.h"
#include "vasto/vastoxmlparser.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <random>
#include <cstring>
#include <cmath>
#include <vector>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangexml_model_test {

namespace {
// Sets the options before the node is made, so that the node is created under them. The local
// document pointer ends with this call, so callers work with a node that has no parent and stands
// in no list.
KIntfPtr<IXMLNode> element(const QByteArray &name, uint16_t options = 0)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->SetOptions(options);
    return doc->CreateNode(name, xntElement);
}
} // namespace

TEST(InterchangeXmlModel, SetTextStoresReferencesAndGetTextGivesTheInput)
{
    // Without options, line breaks are stored as they are. In the last row one option turns them
    // into references and the other turns these back; with the first alone, GetText would give
    // "x&#xA;y&#xD;" and not the input.
    struct Case {
        const char *given, *stored;
        uint16_t options;
    } cases[] = {
        {"a<b&c\"d\"", "a&lt;b&amp;c&quot;d&quot;", 0},
        {"plain", "plain", 0},
        {"it's > 1", "it&apos;s &gt; 1", 0},
        {"x\ny\r", "x\ny\r", 0},
        {"x\ny\r", "x&#xA;y&#xD;", xoEscapeLineBreaks | xoResolveLineBreaks},
    };
    for (const Case &c : cases) {
        KIntfPtr<IXMLNode> node = element("n", c.options);
        node->SetText(c.given);
        EXPECT_EQ(node->GetRawText(), QByteArray(c.stored)) << c.given;
        EXPECT_EQ(node->GetText(), QByteArray(c.given)) << c.given;
        KIntfPtr<IXMLNodeAttribute> a = node->GetAttributes()->Add("v");
        a->SetText(c.given);
        EXPECT_EQ(a->GetRawText(), QByteArray(c.stored)) << c.given;
        EXPECT_EQ(a->GetText(), QByteArray(c.given)) << c.given;
    }
}

TEST(InterchangeXmlModel, GetTextResolvesEachReferenceOnce)
{
    // References are resolved in one pass: "&amp;lt;" becomes "&lt;" and stops there, where a
    // second pass would make it "<". The numeric reference &#65; is left alone even when line
    // breaks are resolved.
    struct Case {
        const char *stored, *resolved;
        uint16_t options;
    } cases[] = {
        {"&amp;lt;", "&lt;", 0},           // an escaped ampersand before "lt;" stays a reference
        {"&amp;amp;", "&amp;", 0},
        {"a&#xA;b&#xD;", "a&#xA;b&#xD;", 0}, // line-break references only with bit 0x0002
        {"a&#xA;b&#xD;", "a\nb\r", xoResolveLineBreaks},
        {"&#65;", "&#65;", xoResolveLineBreaks},
    };
    for (const Case &c : cases) {
        KIntfPtr<IXMLNode> node = element("n", c.options);
        node->SetRawText(c.stored);
        EXPECT_EQ(node->GetText(), QByteArray(c.resolved)) << c.stored;
    }
    KIntfPtr<IXMLNode> node = element("n");
    // The length is given because the zero byte would otherwise end the text after "a". GetText
    // drops that byte.
    node->SetRawText(QByteArray("a\0b", 3));
    EXPECT_EQ(node->GetText(), QByteArray("ab"));
}

TEST(InterchangeXmlModel, TypedGettersReadTheStoredText)
{
    // The integer getter takes the number at the start and ignores what follows, so "12abc" gives
    // 12 and "2.5" gives 2; "$" and "0x" start a hex number. The float getter wants the whole text
    // to be a number and gives 0 otherwise. For the boolean, "true" counts in either case shown,
    // but "1" does not.
    struct Case {
        const char *stored;
        int32_t integer;
        bool boolean;
        double number;
    } cases[] = {
        {"12abc", 12, false, 0},
        {"$1F", 31, false, 0},
        {"0x1F", 31, false, 0},
        {"", 0, false, 0},
        {"  -7", -7, false, -7},
        {"1", 1, false, 1},
        {"TRUE", 0, true, 0},
        {"true", 0, true, 0},
        {"2.5", 2, false, 2.5},
        {"4294967297", 1, false, 4294967297.0}, // the low 32 bits
    };
    // One stored text goes through all three getters. None of them throws on a text it cannot
    // read; the answer is then zero or false.
    for (const Case &c : cases) {
        KIntfPtr<IXMLNode> node = element("n");
        node->SetRawText(c.stored);
        EXPECT_EQ(node->GetAsInteger(), c.integer) << c.stored;
        EXPECT_EQ(node->GetAsBoolean(), c.boolean) << c.stored;
        EXPECT_DOUBLE_EQ(node->GetAsFloat(), c.number) << c.stored;
    }
}

TEST(InterchangeXmlModel, TypedSettersWriteTheirFixedForms)
{
    // The separator is a process-wide setting. With a comma set, the checks below show that floats
    // are still written and read with a point. It is put back afterwards, since later tests run in
    // the same process.
    const char saved = vsys::decimalSeparator();
    vsys::setDecimalSeparator(',');
    KIntfPtr<IXMLNode> node = element("n");
    node->SetAsFloat(2.5);
    EXPECT_EQ(node->GetRawText(), QByteArray("2.5"));
    EXPECT_DOUBLE_EQ(node->GetAsFloat(), 2.5);
    node->SetAsFloat(1e15);
    EXPECT_EQ(node->GetRawText(), QByteArray("1E15"));
    node->SetAsFloat(1.5e-7);
    EXPECT_EQ(node->GetRawText(), QByteArray("1.5E-7"));
    // The sum is 0.30000000000000004 as a double. The expected "0.3" shows that fewer digits are
    // written than would be needed to get the same double back.
    node->SetAsFloat(0.1 + 0.2);
    EXPECT_EQ(node->GetRawText(), QByteArray("0.3"));
    vsys::setDecimalSeparator(saved);

    // Written with a capital letter, which the getter accepts because it ignores case.
    node->SetAsBoolean(true);
    EXPECT_EQ(node->GetRawText(), QByteArray("True"));
    node->SetAsInteger(-42);
    EXPECT_EQ(node->GetRawText(), QByteArray("-42"));
    // 2 to the power of 40 does not fit into 32 bits, so a setter that narrowed its value would
    // store 0 here.
    node->SetAsInt64(int64_t(1) << 40);
    EXPECT_EQ(node->GetRawText(), QByteArray("1099511627776"));
}

TEST(InterchangeXmlModel, BinaryValuesAreBase64)
{
    KIntfPtr<IXMLNode> node = element("n");
    // The explicit length keeps the leading zero byte. Five bytes make one full group of three and
    // one of two, hence eight characters with a single "=" at the end.
    node->SetAsBinary(QVariant(QByteArray("\x00\x01\xFFhi", 5)));
    EXPECT_EQ(node->GetRawText(), QByteArray("AAH/aGk="));
    QVariant v;
    ASSERT_TRUE(node->GetAsBinary(v));
    EXPECT_EQ(v.toByteArray(), QByteArray("\x00\x01\xFFhi", 5));

    // Blanks and line breaks between the characters are skipped. A last group of two or three
    // characters still holds whole bytes, but a single character carries just 6 bits, less than a
    // byte, so "aGlqa" is refused.
    struct Case {
        const char *stored;
        bool ok;
        QByteArray bytes;
    } cases[] = {
        {"", true, QByteArray()},
        {"aGk=", true, "hi"},
        {"aGk", true, "hi"}, // an unpadded last group gives what its padded form gives
        {"a G\nk=", true, "hi"},
        {"aGlq", true, "hij"},
        {"aGlqa", false, QByteArray()}, // a last group of one character
    };
    for (const Case &c : cases) {
        node->SetRawText(c.stored);
        // Starts with a value that is not null. The empty text must succeed and leave a null
        // variant, which shows that the getter really replaced the 42.
        QVariant out(42);
        EXPECT_EQ(node->GetAsBinary(out), c.ok) << c.stored;
        if (c.ok) {
            EXPECT_EQ(out.toByteArray(), c.bytes) << c.stored;
            EXPECT_EQ(out.isNull(), c.bytes.isEmpty()) << c.stored;
        }
    }
    node->SetAsBinary(QVariant());
    EXPECT_EQ(node->GetRawText(), QByteArray());
}

TEST(InterchangeXmlModel, AttributeLookupIgnoresAsciiCaseAndKeepsTheFirstSpelling)
{
    KIntfPtr<IXMLNode> node = element("n");
    KIntfPtr<IXMLNodeAttributes> attributes = node->GetAttributes();
    KIntfPtr<IXMLNodeAttribute> first = attributes->Add("Qty");
    first->SetRawText("3");
    // Adding a name that is already there, in whatever case, gives back the existing attribute
    // with its value. No second entry is made, and the spelling stays "Qty".
    KIntfPtr<IXMLNodeAttribute> again = attributes->Add("QTY");
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(attributes->GetCount(), 1);
    EXPECT_EQ(again->GetName(), QByteArray("Qty"));
    EXPECT_EQ(attributes->IndexOf("qty"), 0);
    EXPECT_TRUE(node->HasAttribute("qTy"));
    EXPECT_EQ(attributes->IndexOf("Price"), -1);
    // GetAttribute is no plain lookup: a missing name is added with an empty value, which is why
    // the count is 2 below. IndexOf, just above, answers -1 and adds nothing.
    EXPECT_EQ(attributes->GetAttribute("price")->GetName(), QByteArray("price"));
    EXPECT_EQ(attributes->GetXMLText(), QByteArray("Qty=\"3\" price=\"\""));
    // An index out of range is ignored by Delete but raises an exception in GetItem.
    attributes->Delete(7);
    EXPECT_EQ(attributes->GetCount(), 2);
    try {
        attributes->GetItem(2);
        FAIL();
    } catch (const EXMLException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("访问索引越界"));
    }
}

TEST(InterchangeXmlModel, NodesOfOneLoadKeepTheirAttributesApart)
{
    // Loaded nodes share the room their attribute lists were read into: each change, copy and
    // lifetime must still be a node's own.
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->LoadFromXML("<top><n Code=\"A1\" Qty=\"1.5\"/><n Code=\"A2\" Qty=\"2\"/><n Code=\"A3\"/></top>");
    KIntfPtr<IXMLNodeList> nodes = doc->GetDocumentElement()->GetChildNodes();
    KIntfPtr<IXMLNode> first = nodes->GetNode(0), second = nodes->GetNode(1), third = nodes->GetNode(2);
    auto text = [](IXMLNode *node) { return node->GetAttributes()->GetXMLText(); };

    // Found without regard to case; the value changes, the spelling "Qty" stays.
    first->GetAttributes()->GetAttribute("qty")->SetRawText("9");
    // SetXMLText replaces the whole list: "Qty" is gone afterwards and "Unit" is new.
    second->GetAttributes()->SetXMLText("Code=\"B2\" Unit=\"m3\"");
    // The copy changes one attribute and gains another. Neither may show up in the third node,
    // which is still expected to hold "A3" alone.
    KIntfPtr<IXMLNode> copy = third->CloneNode(false);
    copy->GetAttributes()->GetAttribute("Code")->SetRawText("C3");
    copy->GetAttributes()->GetAttribute("Price")->SetRawText("4");
    EXPECT_EQ(text(first.get()), QByteArray("Code=\"A1\" Qty=\"9\""));
    EXPECT_EQ(text(second.get()), QByteArray("Code=\"B2\" Unit=\"m3\""));
    EXPECT_EQ(text(third.get()), QByteArray("Code=\"A3\""));
    EXPECT_EQ(text(copy.get()), QByteArray("Code=\"C3\" Price=\"4\""));

    // A node kept past its document and the rest of its load reads what it was given.
    nodes = nullptr;
    doc = nullptr;
    // The list and the document were released above, now the siblings go too. The third node's
    // attributes must not depend on any of them for their memory.
    first = second = nullptr;
    EXPECT_EQ(text(third.get()), QByteArray("Code=\"A3\""));
    EXPECT_EQ(third->GetAttributes()->GetAttribute("CODE")->GetRawText(), QByteArray("A3"));
}

TEST(InterchangeXmlModel, AttributeNamesAndTexts)
{
    // The element is a temporary and is released at the end of this statement; the attribute is
    // used on its own from here on.
    KIntfPtr<IXMLNodeAttribute> a = element("n")->GetAttributes()->Add("x");
    a->SetName(" \tCode\n");
    EXPECT_EQ(a->GetName(), QByteArray("Code"));
    // The hash of "Code" equals that of "code". Lookups ignore case, so names that differ in case
    // alone must have equal hashes.
    EXPECT_EQ(uint32_t(a->GetHashCode()), XMLNameHash(QByteArray("code")));
    // SetXMLText splits at the first equals sign outside apostrophes, so 'x=y' stays whole as a
    // name. Unlike SetName it does not trim: the blank before the sign stays in "a ". Double
    // quotes around the value are taken off and blanks inside them are kept.
    struct Case {
        const char *text, *name, *value;
    } cases[] = {
        {"a=\"1\"", "a", "1"},
        {"a = \" 1 \" ", "a ", " 1 "},
        {"a='it'", "a", "'it'"}, // apostrophes are kept
        {"'x=y'=\"2\"", "'x=y'", "2"},
        {"alone", "alone", ""},
    };
    for (const Case &c : cases) {
        a->SetXMLText(c.text);
        EXPECT_EQ(a->GetName(), QByteArray(c.name)) << c.text;
        EXPECT_EQ(a->GetRawText(), QByteArray(c.value)) << c.text;
        // A new name must bring a new hash with it, whichever setter changed the name; an old hash
        // would make lookups miss the attribute.
        EXPECT_EQ(uint32_t(a->GetHashCode()), XMLNameHash(QByteArray(c.name)));
    }
    a->SetName("q");
    a->SetRawText("say \"hi\"");
    // The raw value holds bare quotes. They are escaped on the way out, since they would otherwise
    // end the value early.
    EXPECT_EQ(a->GetXMLText(), QByteArray("q=\"say &quot;hi&quot;\""));
}

TEST(InterchangeXmlModel, NodeTypesAndTheirNames)
{
    KIntfPtr<IXMLNode> node = element("Bill");
    // Setting the type that the node already has leaves its name alone, here and again below with
    // "kept". A change to comment, CDATA or text brings that type's fixed name, and a change back
    // to element brings none, so "#text" remains at the end.
    node->SetNodeType(xntElement);
    EXPECT_EQ(node->GetNodeName(), QByteArray("Bill"));
    node->SetNodeType(xntComment);
    EXPECT_EQ(node->GetNodeName(), QByteArray("#comment"));
    node->SetNodeName("kept");
    node->SetNodeType(xntComment);
    EXPECT_EQ(node->GetNodeName(), QByteArray("kept"));
    node->SetNodeType(xntCData);
    EXPECT_EQ(node->GetNodeName(), QByteArray("#cdata-section"));
    node->SetNodeType(xntText);
    EXPECT_EQ(node->GetNodeName(), QByteArray("#text"));
    node->SetNodeType(xntElement);
    EXPECT_EQ(node->GetNodeName(), QByteArray("#text"));
}

TEST(InterchangeXmlModel, ChildListsAndSiblings)
{
    KIntfPtr<IXMLNode> root = element("r");
    KIntfPtr<IXMLNode> a = root->AddChild("a"), b = root->AddChild("B"), c = root->AddChild("c");
    KIntfPtr<IXMLNodeList> list = root->GetChildNodes();
    // A null node is not added and not an error; the answer is -1 and the count stays at 3.
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(a->GetParentNode().get(), root.get());
    EXPECT_EQ(b->GetLevel(), 1);
    EXPECT_EQ(a->NextSibling().get(), b.get());
    EXPECT_EQ(c->NextSibling(), nullptr);
    EXPECT_EQ(a->PreviousSibling(), nullptr);
    EXPECT_EQ(list->FindNode("b").get(), b.get());
    EXPECT_EQ(list->IndexOfName("C"), 2);
    EXPECT_EQ(list->IndexOf(c.get()), 2);

    // Remove answers with the index at which the node stood, or -1 if it is not in the list.
    EXPECT_EQ(list->Remove(b.get()), 1);
    EXPECT_EQ(list->Remove(b.get()), -1);
    EXPECT_EQ(list->RemoveByName("x"), -1);
    list->Delete(9);
    EXPECT_EQ(list->GetCount(), 2);
    // The order is now B, a, c. Exchange(0, 2) makes it c, a, B, and Move(0, 2) then gives a, B,
    // c: Exchange touches two places, while Move shifts the nodes in between.
    list->Insert(0, b.get());
    EXPECT_EQ(list->GetNode(0).get(), b.get());
    list->Exchange(0, 2);
    EXPECT_EQ(list->GetNode(0).get(), c.get());
    list->Move(0, 2);
    EXPECT_EQ(list->GetNode(2).get(), c.get());
    // With three nodes, Insert takes positions up to 3, the end. The two failures differ in class:
    // Insert raises the list error, GetNode the XML one.
    EXPECT_THROW(list->Insert(5, b.get()), EListError);
    EXPECT_THROW(list->GetNode(3), EXMLException);
    list->Clear();
    EXPECT_FALSE(root->HasChildNodes());
}

TEST(InterchangeXmlModel, ARemovedNodeForgetsItsParent)
{
    // Declared outside the block so that it outlives its former parent. A parent link left
    // standing would then point to a node that is gone.
    KIntfPtr<IXMLNode> kept;
    {
        KIntfPtr<IXMLNode> root = element("r");
        KIntfPtr<IXMLNode> other = element("o");
        kept = root->AddChild("a");
        KIntfPtr<IXMLNode> moved = root->AddChild("b");
        // Add does not take the node out of its first list, but it does turn the parent link to
        // the new owner.
        other->GetChildNodes()->Add(moved.get()); // now in two lists, naming "o"
        // Removal clears the parent link just when it names the owner of this list. Here it names
        // "o", so it has to stay.
        root->GetChildNodes()->Remove(moved.get());
        EXPECT_EQ(moved->GetParentNode().get(), other.get()); // the link names another list's owner
        root->GetChildNodes()->Remove(kept.get());
        EXPECT_EQ(kept->GetParentNode(), nullptr);
        root->GetChildNodes()->Add(kept.get());
        // Clear must cut the parent links as Remove does, and not just empty the list.
        root->GetChildNodes()->Clear();
        EXPECT_EQ(kept->GetParentNode(), nullptr);
    }
    // The former parent is gone; the node is whole and answers without a parent.
    EXPECT_EQ(kept->GetLevel(), 0);
    EXPECT_EQ(kept->NextSibling(), nullptr);
}

TEST(InterchangeXmlModel, ANodeCannotGoBelowItselfOrItsDescendants)
{
    KIntfPtr<IXMLNode> root = element("r");
    KIntfPtr<IXMLNode> child = root->AddChild("c");
    KIntfPtr<IXMLNode> grandchild = child->AddChild("g");
    // A node below itself would close a ring: walks down the tree, or up to the top as for
    // GetLevel, would never end. The check therefore covers the node itself, a distant ancestor
    // and the direct parent, for Add as well as Insert.
    EXPECT_THROW(root->GetChildNodes()->Add(root.get()), EXMLException);
    EXPECT_THROW(grandchild->GetChildNodes()->Add(root.get()), EXMLException);
    EXPECT_THROW(grandchild->GetChildNodes()->Insert(0, child.get()), EXMLException);
    // The refusal comes before any change: both lists hold what they held before.
    EXPECT_EQ(child->GetChildNodes()->GetCount(), 1);
    EXPECT_EQ(grandchild->GetChildNodes()->GetCount(), 0);
}

TEST(InterchangeXmlModel, CloneCopiesStoredValues)
{
    KIntfPtr<IXMLNode> root = element("r");
    // A reference next to a bare quote shows whether the raw value is copied. A copy made by way
    // of GetText and SetText would turn the quote into &quot;.
    root->GetAttributes()->Add("v")->SetRawText("a&amp;\"b");
    root->SetRawText("t");
    // AddChild returns the new child, so "d" goes below "c" and the deep copy has two levels to
    // carry over.
    root->AddChild("c")->AddChild("d");
    KIntfPtr<IXMLNode> shallow = root->CloneNode(false), deep = root->CloneNode(true);
    EXPECT_EQ(shallow->GetParentNode(), nullptr);
    EXPECT_FALSE(shallow->HasChildNodes());
    EXPECT_EQ(shallow->GetAttributes()->GetItem(0)->GetRawText(), QByteArray("a&amp;\"b"));
    EXPECT_EQ(deep->GetRawText(), QByteArray("t"));
    ASSERT_EQ(deep->GetChildNodes()->GetCount(), 1);
    KIntfPtr<IXMLNode> c = deep->GetChildNodes()->GetNode(0);
    // Copied children must name the copy as their parent, not the node they were copied from.
    EXPECT_EQ(c->GetParentNode().get(), deep.get());
    EXPECT_EQ(c->GetChildNodes()->GetNode(0)->GetNodeName(), QByteArray("d"));
}

TEST(InterchangeXmlModel, DocumentHoldsOneTopNode)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument(false, false);
    EXPECT_TRUE(doc->IsEmpty());
    EXPECT_FALSE(doc->GetWithDeclaration());
    EXPECT_EQ(doc->GetEncoding(), QByteArray("utf-8"));
    EXPECT_EQ(doc->GetVersion(), QByteArray("1.0"));
    // Set before the top node is made: the node takes them from the document and passes them to
    // its child, where the line break is then stored as a reference.
    doc->SetOptions(xoEscapeLineBreaks);
    KIntfPtr<IXMLNode> top = doc->CreateRootNode("bid");
    top->AddChild("c")->SetText("a\nb");
    EXPECT_EQ(top->GetChildNodes()->GetNode(0)->GetRawText(), QByteArray("a&#xA;b")); // options go down
    try {
        doc->CreateRootNode("other");
        FAIL();
    } catch (const EXMLException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("XML 文档只能有一个顶层节点"));
    }
    // The refused call must leave the first top node in place.
    EXPECT_EQ(doc->GetDocumentElement().get(), top.get());
}

TEST(InterchangeXmlModel, BlockMemoryStream)
{
    // Blocks of 8 bytes: 20 bytes need three of them, the last one partly filled.
    TBlockMemoryStream s(8);
    const QByteArray data = "0123456789ABCDEFGHIJ";
    EXPECT_EQ(s.Write(data.constData(), 20), 20);
    EXPECT_EQ(s.size(), 20);
    EXPECT_EQ(s.blockCount(), 3);
    EXPECT_EQ(s.position(), 20);
    EXPECT_EQ(s.Seek(5, soBeginning), 5);
    char buffer[16] = {};
    // The read covers positions 5 to 14 and so crosses from the first block, 0 to 7, into the
    // second. The result must join both parts without a gap.
    EXPECT_EQ(s.Read(buffer, 10), 10);
    EXPECT_EQ(QByteArray(buffer, 10), QByteArray("56789ABCDE"));
    EXPECT_EQ(s.Seek(0, soEnd), 20);
    EXPECT_EQ(s.Read(buffer, 4), 0);
    // A negative position is accepted by Seek itself. Reads and writes there move no bytes, and
    // the content stays as it was.
    EXPECT_EQ(s.Seek(-1, soBeginning), -1);
    EXPECT_EQ(s.Read(buffer, 4), 0);
    EXPECT_EQ(s.Write(buffer, 4), 0);
    EXPECT_EQ(s.Seek(3, 7), -1); // an unknown origin changes nothing
    EXPECT_EQ(s.bytes(), data);
    s.Seek(0, soEnd);
    // Shrinking gives back the blocks that are no longer needed and pulls a position beyond the
    // new end back to it, here from 20 to 4.
    s.SetSize(4);
    EXPECT_EQ(s.position(), 4);
    EXPECT_EQ(s.blockCount(), 1);
    // A zero-byte write past the end extends the size to the position.
    s.Seek(12, soBeginning);
    // The size grows from 4 to 12 although no byte is written, and the first four bytes must
    // survive the growth.
    EXPECT_EQ(s.Write(buffer, 0), 0);
    EXPECT_EQ(s.size(), 12);
    EXPECT_EQ(s.bytes().left(4), QByteArray("0123"));
    EXPECT_THROW(TBlockMemoryStream(7), EAssertionFailed);
}

TEST(InterchangeXmlModel, BlockMemoryStreamPositionsAre64Bit)
{
    TBlockMemoryStream s(4096);
    const char byte = 'x';
    // An end past 2^31-1 writes nothing instead of wrapping to a negative size.
    s.Seek(int64_t(INT32_MAX), soBeginning);
    EXPECT_EQ(s.Write(&byte, 1), 0);
    EXPECT_EQ(s.size(), 0);
    s.Seek(int64_t(1) << 33, soBeginning);
    EXPECT_EQ(s.position(), int64_t(1) << 33);
    EXPECT_EQ(s.Write(&byte, 1), 0);
    EXPECT_EQ(s.Read(const_cast<char *>(&byte), 1), 0);
    // Refused writes must not reserve memory either: a position far beyond the end costs no block.
    EXPECT_EQ(s.blockCount(), 0);
}

TEST(InterchangeXmlModel, FloatTextsReadAsTheStringConversionReadsThem)
{
    // Against QByteArray's conversion of the C form, bit for bit: zeros and signs, overflow to
    // infinity (taken), underflow (refused), the smallest and largest doubles, long mantissas.
    struct Case {
        const char *text;
        bool ok;
        const char *cForm;
    } cases[] = {
        {"0", true, "0"},
        {"-0", true, "-0"},
        {"+1.5", true, "+1.5"},
        {" 2.5\t", true, "2.5"},
        {"0.000", true, "0.000"},
        {"1e400", true, "1e400"},
        {"-1E400", true, "-1e400"},
        {"1e-400", false, nullptr},
        {"4.9e-324", true, "4.9e-324"},
        {"2.2250738585072014e-308", true, "2.2250738585072014e-308"},
        {"1.7976931348623157e308", true, "1.7976931348623157e308"},
        {"0.1", true, "0.1"},
        {"123456789012345678901234567890.123456789", true, "123456789012345678901234567890.123456789"},
        {"9007199254740993", true, "9007199254740993"},
        {".5", true, ".5"},
        {"5.", true, "5."},
        {"", false, nullptr},
        {"e5", false, nullptr},
        {"1e", false, nullptr},
        {"1.5x", false, nullptr},
        {"--1", false, nullptr},
    };
    for (const Case &c : cases) {
        // A starting value that no row expects, so that a call which reports success without
        // storing anything is noticed.
        double value = 12345;
        ASSERT_EQ(vsys::tryParseFloat(c.text, '.', value), c.ok) << c.text;
        if (!c.ok)
            continue;
        bool ok = false;
        const double expected = QByteArray(c.cForm).toDouble(&ok);
        // Compared as bytes because == takes -0 and 0 for equal, and the sign of zero must be
        // kept. The row 9007199254740993, which is 2 to the power of 53 plus 1, has no exact
        // double and checks the rounding.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << c.text << " " << value;
    }
    double comma = 0;
    EXPECT_TRUE(vsys::tryParseFloat("1,25", ',', comma));
    EXPECT_EQ(comma, 1.25);
    // The separator given is the one accepted; the point does not count beside it.
    EXPECT_FALSE(vsys::tryParseFloat("1.25", ',', comma));
    // Numbers of every size and length of mantissa.
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        // The shift leaves 53 bits, the full mantissa of a double. The exponent runs from -1120 to
        // 959, which reaches down into the subnormal numbers and to zero, and stays below
        // overflow.
        const double x = std::ldexp(double(random() >> 11), int(random() % 2080) - 1120);
        // Between 1 and 17 significant digits; 17 are enough to tell any two doubles apart.
        const QByteArray text = QByteArray::number(x, 'g', 1 + int(random() % 17));
        double value = 0;
        bool ok = false;
        const double expected = text.toDouble(&ok);
        ASSERT_EQ(vsys::tryParseFloat(text, '.', value), ok || std::isinf(expected)) << text.constData();
        if (ok)
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text.constData();
    }
}

TEST(InterchangeXmlModel, StringFunctions)
{
    struct Token {
        // Fields are counted from 1 and come back without the blanks around them. A number outside
        // the text, be it 0, 4 of three fields or negative, gives an empty text.
        int n;
        const char *field;
    } tokens[] = {{0, ""}, {1, "a"}, {2, "b"}, {3, "c"}, {4, ""}, {-1, ""}};
    for (const Token &t : tokens)
        EXPECT_EQ(GetToken(" a , b ,c", ',', t.n), QByteArray(t.field)) << t.n;
    EXPECT_EQ(GetToken("", ',', 1), QByteArray());
    EXPECT_EQ(GetToken("whole", ',', 1), QByteArray("whole"));
    // Matches do not overlap: "aa" is found at the first and third characters of "aaaa", where
    // overlapping matches would give 3.
    EXPECT_EQ(CountSubStr("aa", "aaaa a"), 2);
    EXPECT_EQ(CountSubStr("", "abc"), 0);
    EXPECT_EQ(CountSubStr("a", "banana"), 3);
    EXPECT_EQ(CountChar('/', "a/b/c"), 2);
    // Positions count from 1 too, so 0 is free to mean that there is no such occurrence.
    EXPECT_EQ(NthCharPos('/', "a/b/c", 2), 4);
    EXPECT_EQ(NthCharPos('/', "a/b/c", 3), 0);
    // Three characters from position 2, "bcd", give way to "XY"; the new text need not have the
    // same length.
    EXPECT_EQ(StuffText("abcdef", 2, 3, "XY"), QByteArray("aXYef"));
    // Asking for more than is left gives the rest: from position 5 there are two characters, not
    // nine.
    EXPECT_EQ(MidText("abcdef", 5, 9), QByteArray("ef"));
    EXPECT_EQ(IfThenStr(false, "a", "b"), QByteArray("b"));
    EXPECT_FALSE(IsFloatText("  "));
    EXPECT_TRUE(IsFloatText(" -1.5e3 "));
    EXPECT_FALSE(IsFloatText("1.5x"));
}

TEST(InterchangeXmlModel, ModulePathsPointBesideThisModule)
{
    const QString self = ModuleFileName();
    EXPECT_TRUE(QFileInfo(self).isAbsolute());
    EXPECT_TRUE(QFileInfo::exists(self));
    // An empty relative path gives the module's own file, not its directory; any other is joined
    // to the directory.
    EXPECT_EQ(ModuleRelativePath(QString()), self);
    EXPECT_EQ(ModuleRelativePath(QStringLiteral("Config.ini")), QFileInfo(self).absolutePath() + "/Config.ini");
}

TEST(InterchangeXmlModel, ChildListsStayInOrderUnderAnyEdits)
{
    // The list keeps removals as a gap; checked against a plain vector under random edits.
    KIntfPtr<IXMLNode> root = element("r");
    KIntfPtr<IXMLNodeList> list = root->GetChildNodes();
    // The pool owns all nodes for the whole test, so a node taken out of the list stays alive and
    // can go back in later. The vector repeats each edit and holds the expected order.
    std::vector<KIntfPtr<IXMLNode>> pool, model;
    for (int i = 0; i < 40; ++i)
        pool.push_back(element(QByteArray::number(i)));
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        // A small generator of its own with a fixed seed, so the same edits run each time. The
        // lowest 8 bits are shifted away because they repeat after short periods in a generator of
        // this kind.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int step = 0; step < 5000; ++step) {
        const int op = next(6);
        const int n = int(model.size());
        // An empty list always takes this branch. The others would call next(0), a division by
        // zero.
        if (op == 0 || n == 0) {
            KIntfPtr<IXMLNode> node = pool[size_t(next(40))];
            if (std::find(model.begin(), model.end(), node) != model.end())
                continue; // a node stands in a list once here
            EXPECT_EQ(list->Add(node.get()), n);
            model.push_back(node);
        } else if (op == 1) {
            KIntfPtr<IXMLNode> node = pool[size_t(next(40))];
            if (std::find(model.begin(), model.end(), node) != model.end())
                continue;
            // One more than the count, so that inserting at the very end is tried as well.
            const int at = next(n + 1);
            list->Insert(at, node.get());
            model.insert(model.begin() + at, node);
        } else if (op == 2) {
            const int at = next(n);
            list->Delete(at);
            model.erase(model.begin() + at);
        } else if (op == 3) {
            const int from = next(n), to = next(n);
            list->Move(from, to);
            KIntfPtr<IXMLNode> node = model[size_t(from)];
            // The target index counts in the list after the node was taken out. Moving 0 to 2 in
            // a, b, c therefore gives b, c, a.
            model.erase(model.begin() + from);
            model.insert(model.begin() + to, node);
        } else if (op == 4) {
            const int a = next(n), b = next(n);
            list->Exchange(a, b);
            std::swap(model[size_t(a)], model[size_t(b)]);
        } else {
            // Picks a node that is known to be in the list. Its index is asked for first, as
            // Remove must report the same one.
            KIntfPtr<IXMLNode> node = model[size_t(next(n))];
            const int at = int(std::find(model.begin(), model.end(), node) - model.begin());
            EXPECT_EQ(list->IndexOf(node.get()), at);
            EXPECT_EQ(list->Remove(node.get()), at);
            model.erase(model.begin() + at);
        }
        // Stops at the first step where the counts differ; the later steps would fail just because
        // of that one.
        ASSERT_EQ(list->GetCount(), int(model.size()));
    }
    for (int i = 0; i < int(model.size()); ++i)
        EXPECT_EQ(list->GetNode(i).get(), model[size_t(i)].get());

    // A node held twice by one list is found at its first place.
    KIntfPtr<IXMLNode> twice = element("t");
    KIntfPtr<IXMLNode> other = element("o");
    KIntfPtr<IXMLNodeList> l = other->GetChildNodes();
    l->Add(element("x").get());
    l->Add(twice.get());
    l->Add(element("y").get());
    l->Add(twice.get());
    // The list was x, t, y, t and is now x, t, t. With the deletion right between the two entries,
    // the search must still find the earlier one at 1.
    l->Delete(2);
    EXPECT_EQ(l->IndexOf(twice.get()), 1);
    EXPECT_EQ(l->Remove(twice.get()), 1);
    // Remove took out one entry, not both: the second "t" has moved up to index 1.
    EXPECT_EQ(l->IndexOf(twice.get()), 1);
}

} // namespace interchangexml_model_test
