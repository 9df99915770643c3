// Attribute sets: defaults, typed loading, saving, text filling and conversions.
#include "krtattribs.h"
#include "krterrors.h"
#include <QDomDocument>
#include <gtest/gtest.h>
#include <stdexcept>

namespace krtattribs_test {

// Replaces whatever the caller's document held, so one document can serve several loads.
QDomElement element(QDomDocument &doc, const QString &xml)
{
    doc.setContent(xml);
    return doc.documentElement();
}

// Tests the concrete class behind the interface; a name other than "int" or "bool" asks for the
// string class.
bool isClass(IKRTAttrib *attrib, const char *which)
{
    const QString c = which;
    if (c == "int")
        return dynamic_cast<CKRTIntAttrib *>(attrib) != nullptr;
    if (c == "bool")
        return dynamic_cast<CKRTBoolAttrib *>(attrib) != nullptr;
    return dynamic_cast<CKRTStrAttrib *>(attrib) != nullptr;
}

TEST(ReportAttribs, PredefinedSetsAndLookups)
{
    CKRTPageBuilderAttribs builder;
    EXPECT_EQ(builder.count(), 2);
    EXPECT_EQ(builder.intValue(0), 18);
    EXPECT_TRUE(builder.boolValue(1));
    // An unknown name yields a null attribute instead of a null pointer, so the result can be used
    // directly; its text is a single blank.
    EXPECT_EQ(builder.itemsByName("NoSuchName")->asString(), " ");
    EXPECT_EQ(builder.itemsByName("defemptyrowheight")->asInteger(), 18);
    // The two kinds of access fail differently: the typed getters and attribObj raise
    // KRTException, while items raises std::out_of_range.
    EXPECT_THROW(builder.intValue(2), KRTException);
    EXPECT_THROW(builder.attribObj(-1), KRTException);
    EXPECT_THROW(builder.items(2), std::out_of_range);
    builder.itemsByName("NoSuchName")->setAsInteger(5); // the null attribute ignores writes
    EXPECT_EQ(builder.itemsByName("NoSuchName")->asInteger(), 0);

    CKRTPageAttribs page;
    EXPECT_EQ(page.count(), 4);
    EXPECT_EQ(page.indexOf("StepPageNum"), 3);
    page.setIntValue(3, 7);
    page.clear();
    // Index 3 can still be read after clear, so clearing resets the values and keeps the
    // predefined attributes.
    EXPECT_EQ(page.intValue(3), 0);

    void *out = nullptr;
    EXPECT_EQ(page.QueryInterface(IID_IXMLPersistent, &out), S_OK);
    EXPECT_EQ(page.QueryInterface(IID_IKRTAttribs, &out), S_OK);
}

TEST(ReportAttribs, LoadKeepsTypesAndAppendsUnknownNames)
{
    QDomDocument doc;
    CKRTPageBuilderAttribs builder;
    builder.loadFromXMLNode(element(doc, "<B DefEmptyRowHeight=\"24\" UseDefEmptyRowHeight=\"False\"/>"));
    EXPECT_EQ(builder.intValue(0), 24);
    EXPECT_FALSE(builder.boolValue(1));
    // Loading fills the existing typed attributes; it must not replace them with string ones.
    EXPECT_TRUE(isClass(builder.items(0), "int"));
    EXPECT_TRUE(isClass(builder.items(1), "bool"));

    CKRTPageAttribs page;
    // The 9 is set first so that the later 0 proves that an attribute absent from the XML is reset
    // by loading.
    page.setIntValue(0, 9);
    page.loadFromXMLNode(element(doc, "<P Extra=\" x \"/>"));
    ASSERT_EQ(page.count(), 5);
    EXPECT_EQ(page.intValue(0), 0);
    // The unknown name goes behind the four predefined ones as a string attribute, with its value
    // trimmed.
    EXPECT_TRUE(isClass(page.items(4), "str"));
    EXPECT_EQ(page.items(4)->name(), "Extra");
    EXPECT_EQ(page.items(4)->asString(), "x");
}

TEST(ReportAttribs, SaveAndFromText)
{
    QDomDocument doc;
    QDomElement saved = doc.createElement("C");
    CKRTPageContainerAttribs container;
    container.saveToXMLNode(saved);
    // Values still at their defaults are written out too, so all three attributes appear.
    EXPECT_EQ(saved.attribute("PrePageIndex"), "0");
    EXPECT_EQ(saved.attribute("PrePageCount"), "0");
    EXPECT_EQ(saved.attribute("AllowRePrint"), "False");
    EXPECT_EQ(saved.attributes().count(), 3);

    CKRTAttribs bare;
    bare.fromText("a=1;b=2;");
    // The trailing semicolon produces a third, empty piece. It is kept as an attribute without a
    // name, which saving leaves out, hence two XML attributes below.
    ASSERT_EQ(bare.count(), 3);
    EXPECT_EQ(bare.items(0)->name(), "a");
    EXPECT_EQ(bare.items(1)->asInteger(), 2);
    EXPECT_EQ(bare.items(2)->name(), "");
    QDomElement text = doc.createElement("T");
    bare.saveToXMLNode(text);
    EXPECT_EQ(text.attributes().count(), 2);

    // Pairs on lines of their own, blanks trimmed, a piece without "=" naming itself.
    bare.fromText(" x = 5 \r\nflag\r\ny=");
    ASSERT_EQ(bare.count(), 3);
    EXPECT_EQ(bare.items(0)->name(), "x");
    EXPECT_EQ(bare.items(0)->asInteger(), 5);
    EXPECT_EQ(bare.items(1)->asString(), "flag");
    // Text that is no number raises when read as an integer, unlike writing "abc" to an integer
    // attribute, which gives 0.
    EXPECT_THROW(bare.items(1)->asInteger(), KRTException);
    EXPECT_EQ(bare.items(2)->asString(), "");
}

TEST(ReportAttribs, Conversions)
{
    CKRTBoolAttrib flag;
    CKRTIntAttrib number;
    CKRTStrAttrib text;
    struct Case {
        const char *name;
        IKRTAttrib *attrib;
        double input;
        QString want;
    } cases[] = {
        {"bool tiny", &flag, 1e-13, "False"}, {"bool half", &flag, 0.5, "True"},
        {"int 2.7", &number, 2.7, "2"},       {"int -0.5", &number, -0.5, "-1"},
        {"text 0.1", &text, 0.1, "0.1"},      {"text 3e9", &text, 3e9, "3000000000"},
    };
    for (const Case &c : cases) {
        c.attrib->setAsFloat(c.input);
        EXPECT_EQ(c.attrib->asString(), c.want) << c.name;
    }
    text.setAsString("true");
    EXPECT_TRUE(text.asBoolean());
    flag.setAsString("yes");
    // A word the boolean attribute does not accept as true gives False without raising.
    EXPECT_FALSE(flag.asBoolean());
    number.setAsString("abc");
    EXPECT_EQ(number.asInteger(), 0);
    EXPECT_DOUBLE_EQ(CKRTStrAttrib().asFloat(), 0.0);
}

} // namespace krtattribs_test
