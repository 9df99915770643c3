// The look at XML text before a document model is built: how deep its elements nest (markup in
// comments, sections, quotes and declarations does not count; entities that add levels do) and
// whether its bytes are valid in the encoding it declares.
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace kvnxmlcheck_test {

// Puts head first, then depth start tags, the leaf and as many end tags: a depth of 2 with the
// leaf "x" gives "<a><a>x</a></a>". The head is not wrapped, so a document type can stand there.
QByteArray nested(int depth, const QByteArray &head = QByteArray(), const QByteArray &leaf = QByteArray())
{
    QByteArray text = head;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += leaf;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// Used by both the nesting and the encoding table; where a row is accepted, the nesting test also
// expects an empty reason.
struct DepthCase {
    const char *what;
    QByteArray text;
    bool accepted;
};

TEST(DeepNesting, TheCheckCountsOnlyRealElementLevels)
{
    // Nine start tags that are no elements, followed by one real empty element. Repeated 100 times
    // inside 250 levels, they would pass the limit of 256 if they were counted; the real one
    // reaches just level 251.
    const QByteArray noise = "<!-- <a><a><a> --><![CDATA[<a><a><a>]]><?pi <a><a>?><b x=\"<a>\" y='>'/>";
    // The entity's own text nests 10 levels, which add to the depth where it is used: 240 + 10
    // stays within 256, while 250 + 10 does not.
    const QByteArray entity = "<!DOCTYPE a [<!ENTITY d \"" + nested(10) + "\">]>";
    // The row cut short shows that the check judges depth and not well-formedness: unclosed tags
    // pass here and are left to the parser.
    const DepthCase cases[] = {
        {"at the limit", nested(256), true},
        {"one beyond", nested(257), false},
        {"30,000 deep", nested(30000), false},
        {"empty elements do not nest", "<r>" + QByteArray(1000, ' ').replace(' ', "<a/>") + "</r>", true},
        {"markup inside comments, sections, instructions and quotes", nested(250, QByteArray(), noise.repeated(100)), true},
        {"behind a document type", nested(100000, "<!DOCTYPE a [<!ELEMENT a ANY> <!-- ] > --> ]>"), false},
        {"an entity within the limit", nested(240, entity, "&d;"), true},
        {"an entity that reaches beyond it", nested(250, entity, "&d;"), false},
        {"a start tag cut short", nested(300).left(10), true},
    };
    for (const DepthCase &c : cases) {
        QString reason;
        EXPECT_EQ(checkXMLText(c.text, &reason), c.accepted) << c.what << ": " << reason.toStdString();
        EXPECT_EQ(reason.isEmpty(), c.accepted) << c.what;
        // The variant for decoded text must agree on each row, and it is called with a null error
        // pointer, which has to be accepted.
        EXPECT_EQ(checkXMLNesting(QString::fromUtf8(c.text), nullptr), c.accepted) << c.what;
    }
    QString reason;
    checkXMLText("<r>\n" + nested(300), &reason);
    EXPECT_EQ(reason, QStringLiteral("elements nest deeper than 256 levels (line 2)"));
}

TEST(DeepNesting, ADocumentBeyondTheLimitIsNeverBuilt)
{
    QDomDocument document;
    QString reason;
    EXPECT_FALSE(setCheckedXMLContent(document, nested(100000, "<!DOCTYPE a>"), &reason));
    EXPECT_TRUE(document.documentElement().isNull());
    EXPECT_TRUE(reason.startsWith(QStringLiteral("elements nest deeper"))) << reason.toStdString();
    // The document and reason of the refused call are used again, so a failure must not spoil a
    // later success.
    EXPECT_TRUE(setCheckedXMLContent(document, "<Unit><a/></Unit>", &reason, QStringLiteral("Unit")));
    // Well-formed text with another root is refused as well, and the document filled by the call
    // before must end up empty.
    EXPECT_FALSE(setCheckedXMLContent(document, "<Foo/>", &reason, QStringLiteral("Unit")));
    EXPECT_EQ(reason, QStringLiteral("the document element is \"Foo\", not \"Unit\""));
    EXPECT_TRUE(document.documentElement().isNull());
}

TEST(InvalidEncoding, TextInvalidInItsDeclaredEncodingIsRefused)
{
    // The same bytes serve two rows: accepted where GBK is declared, refused where UTF-8 is, so
    // the declaration decides and not a guess from the content.
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8("<r>工程</r>"));
    QByteArray utf16 = "\xFF\xFE";
    const QString wide = QStringLiteral("<r>x</r>");
    // Each UTF-16 unit takes two bytes, so the 8 characters add 16. They are copied in the host's
    // byte order behind a little-endian mark, so the row presumes a little-endian host.
    utf16.append(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    const DepthCase cases[] = {
        {"UTF-8 Chinese", "<r>\xE5\xB7\xA5\xE7\xA8\x8B</r>", true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<r>x</r>", true},
        {"a stray continuation byte", "<r>\x80</r>", false},
        {"a sequence cut short", "<r>\xE5\xB7</r>", false},
        {"an overlong form", "<r>\xC0\xBC</r>", false},
        {"a surrogate", "<r>\xED\xA0\x80</r>", false},
        {"beyond U+10FFFF", "<r>\xF4\x90\x80\x80</r>", false},
        {"GBK declared and given", "<?xml version=\"1.0\" encoding=\"GBK\"?>" + gbk, true},
        {"GBK declared, a lead byte alone", "<?xml version=\"1.0\" encoding=\"GBK\"?><r>\x81</r>", false},
        {"UTF-8 declared, GBK given", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + gbk, false},
        {"Latin-1 takes every byte", "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9\x80</r>", true},
        {"ASCII refuses the high half", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>\xE9</r>", false},
        {"UTF-16 with its mark", utf16, true},
        {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><r/>", false},
    };
    for (const DepthCase &c : cases) {
        QString reason;
        EXPECT_EQ(checkXMLText(c.text, &reason), c.accepted) << c.what << ": " << reason.toStdString();
    }
    QString reason;
    // The byte position counts from 0: "<r>ab" fills bytes 0 to 4, and the bad byte is number 5.
    checkXMLText("<r>ab\xFF</r>", &reason);
    EXPECT_EQ(reason, QStringLiteral("the text is not valid UTF-8 (byte 5)"));
}

} // namespace kvnxmlcheck_test
