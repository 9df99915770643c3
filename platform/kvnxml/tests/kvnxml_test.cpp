/*
 * Exercises the attribute writers and readers, child lookup, and saving and loading through
 * devices and files. Each test builds its own documents, so no state passes from one to another.
 * The attribute tests work on a single element made by a shared helper, and the file tests work
 * inside a temporary folder that is removed when the test ends. Failures are provoked with real
 * files and folders, and both the reason text and what remains on disk are compared.
 */
#include "kvnxml/kvnxml.h"
#include "ktb/ktbexceptions.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvnxml_test {

// The element becomes the document element of doc, so it can be called once per document.
// QDomElement is a handle to a shared node: changes through the returned copy show in the
// document.
QDomElement freshElement(QDomDocument &doc)
{
    QDomElement e = doc.createElement(QStringLiteral("Cell"));
    doc.appendChild(e);
    return e;
}

// One row of the integer writer table: written says whether the attribute is present afterwards,
// and text is compared just for rows where it is.
struct WriteCase {
    const char *what;
    bool preexisting;
    int value;
    bool written;
    const char *text;
};

TEST(KvnXml, IntegerWritersLeaveOutTheDefaultOnlyOnAFreshElement)
{
    const WriteCase cases[] = {
        {"default on a fresh element", false, 18, false, ""},
        {"default over an existing attribute", true, 18, true, "18"},
        {"other value on a fresh element", false, 20, true, "20"},
        {"negative value", false, -5, true, "-5"},
    };
    for (const WriteCase &c : cases) {
        // A new document for each row keeps an attribute set by one row from changing the
        // fresh-element condition of the next.
        QDomDocument doc = createXMLDocument(true, true);
        QDomElement e = freshElement(doc);
        // With 30 already stored, writing the default 18 has to replace it. Leaving the default
        // out here would keep the old "30", and a reader would get 30 instead of 18.
        if (c.preexisting)
            e.setAttribute(QStringLiteral("Height"), QStringLiteral("30"));
        writeIntToXMLAttr(e, QStringLiteral("Height"), c.value, 18);
        EXPECT_EQ(e.hasAttribute(QStringLiteral("Height")), c.written) << c.what;
        if (c.written)
            EXPECT_EQ(e.attribute(QStringLiteral("Height")), QString::fromLatin1(c.text)) << c.what;
    }
}

TEST(KvnXml, OtherWritersFollowTheSameDefaultRule)
{
    QDomDocument doc = createXMLDocument(true, true);
    QDomElement e = freshElement(doc);
    writeStrToXMLAttr(e, QStringLiteral("Name"), QString(), QString());
    writeBoolToXMLAttr(e, QStringLiteral("Visible"), false, false);
    // The highest unsigned value shows that the number is written unsigned; through a signed int
    // it would come out as "-1".
    writeUIntToXMLAttr(e, QStringLiteral("Color"), 0xFFFFFFFFu, 0);
    writeBoolToXMLAttr(e, QStringLiteral("Bold"), true, false);
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("Name")));
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("Visible")));
    EXPECT_EQ(e.attribute(QStringLiteral("Color")), QStringLiteral("4294967295"));
    // The written form has a capital T, while the reader accepts the word in any letter case.
    EXPECT_EQ(e.attribute(QStringLiteral("Bold")), QStringLiteral("True"));
}

TEST(KvnXml, ReadersGiveTheDefaultForAMissingAttributeAndTrueInAnyCase)
{
    QDomDocument doc = createXMLDocument(true, true);
    QDomElement e = freshElement(doc);
    e.setAttribute(QStringLiteral("A"), QStringLiteral("tRuE"));
    // A text other than "true" that is present reads as false even though the default passed below
    // is true: for booleans the default stands in for a missing attribute, not for an unknown
    // word.
    e.setAttribute(QStringLiteral("B"), QStringLiteral("yes"));
    e.setAttribute(QStringLiteral("N"), QStringLiteral("42"));
    // Integers differ from booleans here: a text that is no number gives the default, so "x1"
    // reads as 7.
    e.setAttribute(QStringLiteral("Bad"), QStringLiteral("x1"));
    EXPECT_TRUE(readBoolFromXMLAttr(e, QStringLiteral("A"), false));
    EXPECT_FALSE(readBoolFromXMLAttr(e, QStringLiteral("B"), true));
    EXPECT_TRUE(readBoolFromXMLAttr(e, QStringLiteral("Missing"), true));
    EXPECT_EQ(readIntFromXMLAttr(e, QStringLiteral("N"), 7), 42);
    EXPECT_EQ(readIntFromXMLAttr(e, QStringLiteral("Missing"), 7), 7);
    EXPECT_EQ(readIntFromXMLAttr(e, QStringLiteral("Bad"), 7), 7);
    EXPECT_EQ(readStrFromXMLAttr(e, QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(KvnXml, ChildLookupIgnoresLetterCaseAndClearingRemovesTheChildElements)
{
    QDomDocument doc = createXMLDocument(true, true);
    QDomElement e = freshElement(doc);
    // Two children whose names differ in letter case alone: the lookup has to give the earlier
    // one. Comparing QDomElement values tests for the same node, so the second child would not
    // pass as equal.
    QDomElement first = addChild(e, QStringLiteral("ExtProp"));
    addChild(e, QStringLiteral("extprop"));
    EXPECT_EQ(findChildNode(e, QStringLiteral("EXTPROP")), first);
    EXPECT_TRUE(findChildNode(e, QStringLiteral("Other")).isNull());
    clearNodes(e);
    EXPECT_TRUE(e.firstChildElement().isNull());
}

TEST(KvnXml, DocumentsRoundTripThroughADeviceAndNonXmlGivesNoRoot)
{
    QDomDocument doc = createXMLDocument(true, true);
    QDomElement root = doc.createElement(QStringLiteral("Report"));
    doc.appendChild(root);
    writeStrToXMLAttr(root, QStringLiteral("Name"), QStringLiteral("月报"), QString());
    QByteArray bytes;
    // The buffer writes straight into bytes, which is why the result can be examined and read back
    // from the same array after closing.
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    saveXMLDocument(doc, &out);
    out.close();
    EXPECT_TRUE(bytes.startsWith("<?xml"));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    const QDomDocument back = loadXMLDocument(&in);
    EXPECT_EQ(back.documentElement().attribute(QStringLiteral("Name")), QStringLiteral("月报"));

    // Through the device overload, text that is not XML raises nothing; the caller sees it by the
    // null document element.
    QByteArray junk("not xml at all");
    QBuffer junkIn(&junk);
    junkIn.open(QIODevice::ReadOnly);
    EXPECT_TRUE(loadXMLDocument(&junkIn).documentElement().isNull());
}

TEST(KvnXml, FileLoadSaysWhyThereIsNoDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.xml"));
    QDomDocument doc = createXMLDocument(true, true);
    QDomElement root = doc.createElement(QStringLiteral("Unit"));
    doc.appendChild(root);
    addChild(root, QStringLiteral("TemplateConfig")).setAttribute(QStringLiteral("CurConfigIndex"), 2);
    saveXMLDocument(doc, good);
    // Starts with a text in it to prove that a successful load empties the reason.
    QString reason = QStringLiteral("stale");
    EXPECT_EQ(loadXMLDocumentReporting(good, &reason).documentElement().firstChildElement().attribute(
                  QStringLiteral("CurConfigIndex")),
              QStringLiteral("2"));
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_EQ(loadXMLDocument(good).documentElement().tagName(), QStringLiteral("Unit"));

    // Cut short on its third line.
    const QString cut = dir.filePath(QStringLiteral("cut.xml"));
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<Unit>\n <TemplateConfig CurConf");
    f.close();
    struct Case {
        QString path;
        const char *reasonPart;
    };
    // The folder itself is one of the paths: it exists but is no regular file, so it gets a
    // different reason from a missing path.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.xml")), "does not exist"},
        {QString(), "does not exist"},
        {dir.path(), "cannot be read"},
        {cut, "line 3"},
    };
    for (const Case &c : cases) {
        reason.clear();
        EXPECT_TRUE(loadXMLDocumentReporting(c.path, &reason).isNull()) << qPrintable(c.path);
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonPart))) << qPrintable(reason);
        EXPECT_TRUE(reason.contains(c.path)) << qPrintable(reason);
    }
}

TEST(KvnXml, FailedFileSaveRaisesAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDomDocument doc = createXMLDocument(true, true);
    doc.appendChild(doc.createElement(QStringLiteral("Unit")));
    // A regular file where the folder should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    // A path below a regular file cannot be created by any user, so the save fails even where the
    // tests run with rights that would override file permissions.
    EXPECT_THROW(saveXMLDocument(doc, blocker + QStringLiteral("/a.xml")), KVNException);
    // The same QFile is opened again, which works because it was closed above. Its content shows
    // that the failed save did not replace the file standing in the way.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

} // namespace kvnxml_test
