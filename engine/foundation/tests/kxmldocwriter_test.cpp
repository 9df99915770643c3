/*
 * Builds or loads documents, saves them and compares the bytes, covering layout, declaration,
 * encodings and files. Where exact bytes are not the point, the result is loaded again and the two
 * trees are compared by their dumps. The last test does this for 200 generated trees and then
 * saves the reloaded document once more, so that writer and parser check each other. Each tree
 * depends on its seed alone, so the seed printed on failure is enough to rebuild it.
 */
#include "kxmldocwriter.h"
#include "ktestsupport.h"
#include "kxmltesthelpers.h"
#include "text/kgbkcodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxmldocwriter_test {

using namespace kxmltest;

namespace {

// The local references end here, and the returned document keeps the tree through its root.
Ref<CKVNXMLDocument> rootWithTwoEmptyChildren(bool formatted)
{
    auto doc = newDocument();
    doc->setFormatted(formatted);
    Ref<IKVNXMLNode> root(doc->createElement(QStringLiteral("r")));
    Ref<IKVNXMLNode> a(root->addChild(QStringLiteral("a")));
    Ref<IKVNXMLNode> b(root->addChild(QStringLiteral("b")));
    b->setAttribute(QStringLiteral("x"), 1);
    doc->replaceDocumentElement(root.get());
    return doc;
}

TEST(KXMLDocWriter, FormattedAndPlainLayout)
{
    // Formatted output ends each line with CR LF and indents by four spaces per level. Plain
    // output puts a single space where the line break and indent would be.
    EXPECT_EQ(save(rootWithTwoEmptyChildren(true).get()),
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<r>\r\n    <a/>\r\n    <b x=\"1\"/>\r\n</r>\r\n"));
    EXPECT_EQ(save(rootWithTwoEmptyChildren(false).get()),
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?> <r> <a/> <b x=\"1\"/> </r> "));

    auto doc = rootWithTwoEmptyChildren(true);
    // An empty version still writes 1.0, while an empty encoding is left out and leaves the blank
    // before the closing mark.
    doc->setEncoding(QString());
    doc->setVersion(QString());
    doc->setWritesDeclaration(true);
    EXPECT_TRUE(save(doc.get()).startsWith("<?xml version=\"1.0\" ?>\r\n"));
    doc->setWritesDeclaration(false);
    EXPECT_TRUE(save(doc.get()).startsWith("<r>"));
}

TEST(KXMLDocWriter, LoadedDocumentsWriteBackTheirShape)
{
    // A missing declaration is added, and an existing standalone is kept. An element holding just
    // text stays on one line, and a comment before the root keeps its place. A value in single
    // quotes comes back in double quotes, so the quote inside it must be escaped.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"<a>hello</a>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>hello</a>\r\n"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><a><b>t</b><!--c--></a>",
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<a>\r\n    <b>t</b>\r\n    <!--c-->\r\n</a>\r\n"},
        {"<!--lead--><a x='q\"'/>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!--lead-->\r\n<a x=\"q&quot;\"/>\r\n"},
    };
    for (const auto &c : cases) {
        auto doc = newDocument();
        load(doc.get(), c.in);
        EXPECT_EQ(save(doc.get()), QByteArray(c.out)) << c.in;
    }
}

TEST(KXMLDocWriter, EncodingsOfTheFile)
{
    auto doc = newDocument();
    load(doc.get(), kgbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><a>中文</a>")));
    const QByteArray gbk = save(doc.get());
    EXPECT_EQ(gbk, kgbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<a>中文</a>\r\n")));

    auto fresh = newDocument();
    Ref<IKVNXMLNode> root(fresh->createElement(QStringLiteral("a")));
    root->setText(QStringLiteral("中"));
    fresh->replaceDocumentElement(root.get());
    // The encoding is set after the tree is built and still governs the saved bytes. toString
    // returns characters, so there the name appears only in the declaration.
    fresh->setEncoding(QStringLiteral("GB2312"));
    EXPECT_EQ(save(fresh.get()),
              kgbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<a>中</a>\r\n")));
    EXPECT_EQ(fresh->toString(), QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<a>中</a>\r\n"));

    // A UTF-16 file is written as UTF-16 again, so it reads back.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?><a>中</a>")) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    load(doc.get(), utf16);
    const QByteArray written = save(doc.get());
    // The length 6 is given because the expected bytes contain zeros, which would cut a plain
    // literal after the first bracket.
    EXPECT_TRUE(written.startsWith(QByteArray("\xFF\xFE<\0?\0", 6)));
    auto again = newDocument();
    load(again.get(), written);
    EXPECT_EQ(again->root()->text(), QStringLiteral("中"));
}

TEST(KXMLDocWriter, NodeSaveStringsAndFiles)
{
    auto doc = newDocument();
    load(doc.get(), "<a><b k=\"v\">x&amp;y</b><c>中</c></a>");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Saving a single node writes GBK bytes with no declaration and no line breaks, although its
    // document names no encoding.
    doc->root()->saveToDevice(&buffer);
    EXPECT_EQ(buffer.data(), kgbk::encode(QStringLiteral("<a><b k=\"v\">x&amp;y</b><c>中</c></a>")));
    EXPECT_TRUE(doc->toStoredString().contains(QStringLiteral("x&amp;y")));
    // toString decodes the texts on the way out, while toStoredString keeps the references as they
    // are stored.
    EXPECT_TRUE(doc->toString().contains(QStringLiteral("<b k=\"v\">x&y</b>")));
    EXPECT_EQ(doc->xml(false), doc->toStoredString());

    const QString path = QDir(ktest::tempDir()).filePath(QStringLiteral("w.xml"));
    doc->saveToFile(path);
    auto back = newDocument();
    back->loadFromFile(path);
    EXPECT_EQ(dump(back->root()), dump(doc->root()));
    // Missing directories are not created, so the save throws.
    EXPECT_THROW(doc->saveToFile(QDir(ktest::tempDir()).filePath(QStringLiteral("no/such/dir.xml"))), KVNException);
}

// Random trees written and parsed again must come back the same.
class RandomTree {
public:
    // The order of draws from this generator decides the tree. Adding or moving a draw changes
    // what every seed produces.
    explicit RandomTree(unsigned seed) : m_rng(seed) {}

    QString value()
    {
        // Some pieces look like references themselves. They must come back as those same
        // characters, so the writer has to escape their ampersand. Up to five pieces are joined,
        // and none at all gives an empty value.
        static const char16_t *pieces[] = {u"a",     u"<",    u">",  u"&",     u"\"",   u"'",  u"\n",  u"\r\n",
                                           u"\t",    u"\x01", u"中", u"&amp;", u"]]>", u" ",  u"=",   u"&#xA;"};
        QString s;
        const int n = int(m_rng() % 6);
        for (int i = 0; i < n; ++i)
            s += QString::fromUtf16(pieces[m_rng() % (sizeof(pieces) / sizeof(pieces[0]))]);
        return s;
    }
    QString text()
    {
        // Texts read back only when they hold more than blanks, and CDATA and comments have their
        // own terminators.
        QString s = value();
        // The character ] occurs in no other piece, so the removal cannot join the remainder into
        // a new terminator.
        s.remove(QStringLiteral("]]>"));
        return QStringLiteral("t") + s;
    }
    void fill(CKVNXMLDocument *doc, IKVNXMLNode *node, int depth)
    {
        const int attributes = int(m_rng() % 4);
        for (int i = 0; i < attributes; ++i)
            node->setAttribute(QStringLiteral("a%1").arg(i), value());
        // Drawn after the attributes, so an empty element may still carry some. Shape 0 is empty,
        // 1 holds text, 2 and 3 hold children. Calls start at depth 0 and stop adding content at
        // depth 5, which bounds the recursion.
        const int shape = int(m_rng() % 4);
        if (depth > 4 || shape == 0)
            return; // empty element
        if (shape == 1) {
            node->setText(text());
            return;
        }
        const int n = 1 + int(m_rng() % 4);
        for (int i = 0; i < n; ++i) {
            const int kind = int(m_rng() % 6);
            // Comments and CDATA sections are made only where at least two children are planned,
            // so neither is ever an only child.
            if (kind == 0 && n > 1) {
                Ref<IKVNXMLNode> c(doc->createNode(QStringLiteral("#comment"), kxnkComment));
                // Raw text is used because references are not decoded inside a comment. Hyphens
                // are removed because XML forbids two in a row there.
                c->setRawText(QStringLiteral("c") + text().remove(QLatin1Char('-')));
                Ref<IKVNXMLNode> back(node->appendChild(c.get()));
            } else if (kind == 1 && n > 1) {
                Ref<IKVNXMLNode> c(doc->createNode(QStringLiteral("#cdata-section"), kxnkCData));
                c->setRawText(text());
                Ref<IKVNXMLNode> back(node->appendChild(c.get()));
            } else {
                // Just three names are drawn, so siblings often share one.
                Ref<IKVNXMLNode> c(node->addChild(QStringLiteral("e%1").arg(m_rng() % 3)));
                fill(doc, c.get(), depth + 1);
            }
        }
    }

private:
    std::mt19937 m_rng;
};

TEST(KXMLDocWriter, WrittenTreesParseBackUnchanged)
{
    // Even seeds are formatted and multiples of three use GB2312, so seed 6 has both and seed 1
    // neither.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        auto doc = newDocument();
        doc->setFormatted(seed % 2 == 0);
        if (seed % 3 == 0)
            doc->setEncoding(QStringLiteral("GB2312"));
        Ref<IKVNXMLNode> root(doc->createElement(QStringLiteral("root")));
        RandomTree(seed).fill(doc.get(), root.get(), 0);
        doc->replaceDocumentElement(root.get());
        const QByteArray bytes = save(doc.get());

        auto back = newDocument();
        // An empty error means the load succeeded; the assertion stops at the first bad seed,
        // before the trees are compared.
        ASSERT_EQ(loadError(back.get(), bytes), QString()) << "seed " << seed << "\n" << bytes.constData();
        ASSERT_EQ(dump(back->root()), dump(doc->root())) << "seed " << seed << "\n" << bytes.constData();
        // The bytes do not record this flag, so it is copied before saving again. The encoding is
        // not copied, as the declaration carries it.
        back->setFormatted(doc->isFormatted());
        EXPECT_EQ(save(back.get()), bytes) << "seed " << seed;
    }
}

} // namespace

} // namespace kxmldocwriter_test
