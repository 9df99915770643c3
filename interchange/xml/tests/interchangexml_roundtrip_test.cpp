// Generated trees with hostile texts, saved in every form, read back by lxml, by python's json
// and by our own reader.
#include "interchangexml_testutil.h"
#include "ktestsupport.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <random>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangexml_roundtrip_test {

namespace {

// The table has nine names and the test picks top nodes with t % 9, while fill takes the length
// from sizeof. A name added here reaches the children at once, but the top nodes only when that 9
// changes too.
const char *const kNames[] = {"Bill", "bid", "Item", "清单", "项目", "a", "x-y", "n.1", "_u"};
// fill indexes this table modulo a literal 7, which must stay equal to the number of names.
const char *const kAttributeNames[] = {"Code", "名称", "Qty", "v", "x", "单位", "a.b"};
// Pieces are joined at random, so neighbours can form something new: "\r" followed by "\n" reads
// as one line end, and "&" followed by "a" looks like the start of a reference.
const char *const kPieces[] = {"&amp;", "&lt;", "&#65;", "&#xA;", "&", "<", ">", "'", "\"", "\t", "\n", "\r\n",
                               "\r", "平整场地", "土方", " ", "]]>", "--", "a", "1234.567", "\\", "&quot;"};

QString unicode(const QByteArray &gbkText) { return kgbk::decode(gbkText); }

// What an XML reader sees of a text it reads: line ends folded, and in attributes white space
// made blanks. References written for line breaks are not folded.
QString normalised(QString text, bool attribute)
{
    // Pairs go first: "a\r\nb" becomes "a\nb", while folding the lone "\r" first would leave two
    // line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (attribute)
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// Draws trees from one random engine. The same seed gives the same trees on every run, because the
// output of std::mt19937 is fixed by the standard and is reduced with % instead of a library
// distribution. An extra draw anywhere shifts all values after it.
class Generator {
public:
    explicit Generator(uint32_t seed) : m_random(seed) {}

    QByteArray text()
    {
        QByteArray out;
        // Zero to five pieces, so empty texts and empty attribute values occur as well.
        const int n = int(m_random() % 6);
        for (int i = 0; i < n; ++i)
            out += gbk(kPieces[m_random() % (sizeof kPieces / sizeof *kPieces)]);
        return out;
    }

    // Fills node with attributes, a text when it stays a leaf, and children; returns the
    // description the independent readers are held to.
    QJsonObject fill(IXMLNode *node, int depth, bool escapedBreaks)
    {
        QJsonObject expected;
        expected[QStringLiteral("name")] = unicode(node->GetNodeName());
        QJsonArray attrs, jattrs;
        const int attributeCount = int(m_random() % 4);
        // Up to three neighbouring names are taken from a random start, so a node never gets the
        // same attribute twice. With start 6 and a count of 3 the indices are 6, 0 and 1.
        const int start = int(m_random() % 7);
        for (int i = 0; i < attributeCount; ++i) {
            const QByteArray name = gbk(kAttributeNames[(start + i) % 7]);
            const QByteArray value = text();
            KIntfPtr<IXMLNodeAttribute> a = node->GetAttributes()->Add(name);
            a->SetText(value);
            // When breaks are written as references, a reader gets them back unfolded, and only
            // the tabs of an attribute still turn into blanks. Otherwise the full normalisation
            // applies.
            const QString seen = escapedBreaks ? QString(unicode(value)).replace(QLatin1Char('\t'), QLatin1Char(' '))
                                               : normalised(unicode(value), true);
            attrs.append(QJsonArray{unicode(name), seen});
            // The values for the JSON side come from the stored text with its references resolved,
            // without the folding of line ends that an XML reader does.
            jattrs.append(QJsonArray{unicode(name), unicode(XMLResolve(a->GetRawText(), 0))});
        }
        expected[QStringLiteral("attrs")] = attrs;
        expected[QStringLiteral("jattrs")] = jattrs;
        QJsonArray children;
        // The top node has depth 0 and nodes at depth 4 get no children, so a tree has at most
        // five levels.
        const int childCount = depth < 4 ? int(m_random() % 4) : 0;
        for (int i = 0; i < childCount; ++i) {
            KIntfPtr<IXMLNode> child = node->AddChild(gbk(kNames[m_random() % (sizeof kNames / sizeof *kNames)]));
            // The child already hangs in the tree when it is filled. The recursion goes on with
            // the same engine, so the order of these calls is part of what the seed determines.
            children.append(fill(child.get(), depth + 1, escapedBreaks));
        }
        expected[QStringLiteral("children")] = children;
        // Only leaves get a text and the "text" key; a node with children has neither.
        if (childCount == 0) {
            const QByteArray value = text();
            node->SetText(value);
            expected[QStringLiteral("text")] = escapedBreaks ? unicode(value) : normalised(unicode(value), false);
            const QByteArray stored = node->GetRawText();
            // The "jtext" key is left out when the stored text is empty or begins with a carriage
            // return.
            if (!stored.isEmpty() && stored[0] != '\r')
                expected[QStringLiteral("jtext")] = unicode(stored);
        }
        return expected;
    }

private:
    std::mt19937 m_random;
};

// Names, stored attribute values and the texts of leaves, as our reader keeps them.
QByteArray structure(IXMLNode *node)
{
    // A leaf a with Code=1 and the text x gives a[Code=1;]"x"; as the only child of bid it gives
    // bid[]{a[Code=1;]"x" }.
    QByteArray out = node->GetNodeName() + '[';
    KIntfPtr<IXMLNodeAttributes> attributes = node->GetAttributes();
    for (int i = 0; i < attributes->GetCount(); ++i)
        out += attributes->GetItem(i)->GetName() + '=' + attributes->GetItem(i)->GetRawText() + ';';
    out += ']';
    KIntfPtr<IXMLNodeList> children = node->GetChildNodes();
    // The text of a node with children is left out, as the line breaks and indentation of a
    // formatted file stand there and would make the formatted and unformatted saves differ.
    if (children->GetCount() == 0)
        return out + '"' + node->GetRawText() + '"';
    out += '{';
    for (int i = 0; i < children->GetCount(); ++i)
        out += structure(children->GetNode(i).get()) + ' ';
    return out + '}';
}

} // namespace

TEST(InterchangeXmlRoundTrip, IndependentReadersSeeWhatWasWritten)
{
    const QString dir = ktest::tempDir();
    Generator generator(20240611);
    QJsonArray manifest;
    int files = 0;
    for (int t = 0; t < 300; ++t) {
        // Trees 0, 3, 6 and so on, 100 of the 300, are written with escaped line breaks.
        const bool escapedBreaks = t % 3 == 0;
        KIntfPtr<IXMLDocument> doc = NewXMLDocument();
        if (escapedBreaks)
            doc->SetOptions(xoEscapeLineBreaks | xoResolveLineBreaks);
        KIntfPtr<IXMLNode> top = doc->CreateRootNode(gbk(kNames[t % 9]));
        QJsonObject tree = generator.fill(top.get(), 0, escapedBreaks);
        // Taken once before saving, so that all four files of a tree are held to the same picture.
        const QByteArray want = structure(top.get());

        QJsonArray xmlFiles;
        for (const char *encoding : {"utf-8", "GBK"}) {
            for (const bool formatted : {true, false}) {
                // The flag is written as 1 or 0, so tree 7 gives names such as t7-GBK-1.xml.
                const QString path = QStringLiteral("%1/t%2-%3-%4.xml").arg(dir).arg(t).arg(QLatin1String(encoding)).arg(formatted);
                doc->SetEncoding(encoding);
                doc->SetFormatted(formatted);
                doc->SaveToFile(path);
                xmlFiles.append(path);
                ++files;
                KIntfPtr<IXMLDocument> back = NewXMLDocument();
                // The reader gets the writer's options, so breaks written as references under
                // xoEscapeLineBreaks are read under xoResolveLineBreaks.
                back->SetOptions(doc->GetOptions());
                back->LoadFromFile(path);
                ASSERT_FALSE(back->IsEmpty()) << path.toStdString();
                EXPECT_EQ(structure(back->GetDocumentElement().get()), want) << path.toStdString();
            }
        }
        const QString jsonPath = QStringLiteral("%1/t%2.json").arg(dir).arg(t);
        JSONDocumentOf(doc.get())->SaveToJSONFile(jsonPath);
        KIntfPtr<IXMLDocument> fromJson = NewXMLDocument();
        JSONDocumentOf(fromJson.get())->LoadFromJSONFile(jsonPath);
        ASSERT_FALSE(fromJson->IsEmpty());
        // Only the top name is compared here; the path of the JSON file goes into the manifest
        // beside the expected tree.
        EXPECT_EQ(fromJson->GetDocumentElement()->GetNodeName(), top->GetNodeName());

        QJsonObject entry;
        entry[QStringLiteral("tree")] = tree;
        entry[QStringLiteral("xml")] = xmlFiles;
        entry[QStringLiteral("json")] = jsonPath;
        manifest.append(entry);
    }
    // 300 trees in two encodings, each formatted and unformatted.
    EXPECT_EQ(files, 1200);
    const QString manifestPath = dir + QStringLiteral("/manifest.json");
    QFile m(manifestPath);
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write(QJsonDocument(manifest).toJson());
    // Closing flushes the manifest to disk before the script is started on it.
    m.close();

    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral(KTB_PYTHON3), {QStringLiteral(INTERCHANGE_XML_TEST_DIR "/roundtrip_check.py"), manifestPath});
    // False after two minutes, and also when the interpreter could not be started.
    ASSERT_TRUE(python.waitForFinished(120000));
    const QByteArray output = python.readAll();
    EXPECT_EQ(python.exitCode(), 0) << output.left(4000).toStdString();
    // The exit code alone would not show how many trees were compared. The 300 must follow the
    // loop bound above.
    EXPECT_TRUE(output.contains("checked 300 trees, 0 differences")) << output.left(4000).toStdString();
}

} // namespace interchangexml_roundtrip_test
