// Template version updates: version texts and the rim-setting step from 4.0.0 to 4.1.0.
#include "krterrors.h"
#include "krtgridfixture.h"
#include "krtrimsetting.h"
#include "krtupdate.h"
#include <QDomDocument>
#include <gtest/gtest.h>

namespace krtupdate_test {

// An indent of -1 adds no line breaks or blanks, so two texts differ only where the documents do.
QString serialised(const QDomDocument &doc) { return doc.toString(-1); }

TEST(ReportVersionUpdate, VersionTextsPackThreePartsOrRaise)
{
    // Each part takes one byte: 4 × 65536 + 1 × 256 + 0 = 262400. Packed this way, versions
    // compare as plain integers.
    EXPECT_EQ(versionNumber("4.1.0"), 262400);
    EXPECT_EQ(versionNumber(" 4 . 0 . 0 "), 262144);
    EXPECT_EQ(versionNumber("0.0.255"), 255);
    // Too few parts give 0 without raising, while a fourth part raises, as the list below shows.
    EXPECT_EQ(versionNumber("4.0"), 0);
    EXPECT_EQ(versionNumber(""), 0);
    // 256 does not fit the byte of its part; the others have a part that is no number, a negative
    // part or one part too many.
    for (const char *bad : {"4.256.0", "a.b.c", "1.2.3.4", "4.-1.0", "4.0.x"}) {
        try {
            versionNumber(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const KVNException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("不合法的版本号: %1").arg(bad));
            EXPECT_EQ(e.code(), -1);
        }
    }
}

TEST(ReportVersionUpdate, AVersionFourOptionBecomesAnEnabledOuterRim)
{
    QDomDocument doc = krtParseGridDocument(
        "<Report><Detail/><Option BodyLeftLineWidth=\"2\" PrintTree=\"False\"/></Report>");
    // Cuts out the attribute text of the Option element. The added <TKRTRimOption does not contain
    // "<Option", so the same cut still finds the old element after the update.
    const QString optionBefore = serialised(doc).section("<Option", 1).section("/>", 0, 0);
    EXPECT_TRUE(updateTemplate(doc.documentElement(), "4.0.0"));

    // The step appends the rim setting as the last child of the root.
    const QDomElement rims = doc.documentElement().lastChildElement();
    ASSERT_EQ(rims.tagName(), "RimSetting");
    const QDomElement rim = rims.firstChildElement();
    ASSERT_EQ(rim.tagName(), "TKRTRimOption");
    EXPECT_EQ(rim.attribute("Left"), "2");
    EXPECT_EQ(rim.attribute("Enabled"), "True");
    EXPECT_EQ(rim.attribute("Caption"), "OuterRim");
    EXPECT_EQ(rim.attribute("RangeLeft"), "-1");
    EXPECT_EQ(rim.attribute("RangeTop"), "-1");
    EXPECT_EQ(rim.attribute("RangeRight"), "2147483647");
    EXPECT_EQ(rim.attribute("RangeBottom"), "2147483647");
    // Only the left width was in the option, so the other three get no attribute instead of a 0.
    for (const char *absent : {"Top", "Right", "Bottom"})
        EXPECT_FALSE(rim.hasAttribute(absent)) << absent;
    EXPECT_EQ(serialised(doc).section("<Option", 1).section("/>", 0, 0), optionBefore);

    // The rim setting reads what the step wrote, bounds below 1 included.
    CKRTRimSetting setting;
    setting.AddRef();
    setting.loadFromXMLNode(rims);
    ASSERT_EQ(setting.count(), 1);
    EXPECT_EQ(setting.optionObj(0)->rangeLeft(), -1);
    // The cell at (0, 0) is inside the range only because the bound of -1 survived loading. Its
    // left side becomes 2; the absent top width leaves the cell's own 1.
    const KRTCellRims out = setting.calcCellRims({KRTCellRim{0, 0, 1, 1, 1, 1}}, 1);
    EXPECT_EQ(out[0].left, 2);
    EXPECT_EQ(out[0].top, 1);
}

TEST(ReportVersionUpdate, OtherVersionsAndFilesWithoutOptionStayUnchanged)
{
    const char *withOption = "<Report><Option BodyTopLineWidth=\"3\"/></Report>";
    // "4.0" and the empty text both pack to 0, and 3.9.9 lies below 4.0.0, so none of them starts
    // the step. The call still returns true, which therefore does not mean that something changed.
    for (const char *version : {"4.1.0", "3.9.9", "4.0", ""}) {
        QDomDocument doc = krtParseGridDocument(withOption);
        const QString before = serialised(doc);
        EXPECT_TRUE(updateTemplate(doc.documentElement(), version));
        EXPECT_EQ(serialised(doc), before) << version;
    }
    // The tag must match as a whole: Options is not Option.
    QDomDocument doc = krtParseGridDocument("<Report><Detail><Options/></Detail></Report>");
    const QString before = serialised(doc);
    EXPECT_TRUE(upgradeTemplate(doc.documentElement(), "4.0.0", "4.1.0"));
    EXPECT_EQ(serialised(doc), before);

    // Found anywhere below the root, ignoring the case of the tag.
    QDomDocument nested = krtParseGridDocument("<Report><A><B/><OPTION BodyBottomLineWidth=\"5\"/></A></Report>");
    // The rim setting goes below the root even though the option sits inside A.
    updateTemplate(nested.documentElement(), "4.0.0");
    EXPECT_EQ(nested.documentElement().lastChildElement().firstChildElement().attribute("Bottom"), "5");

    // A bad version changes nothing before it raises.
    QDomDocument bad = krtParseGridDocument(withOption);
    const QString badBefore = serialised(bad);
    EXPECT_THROW(updateTemplate(bad.documentElement(), "4.0.0.0"), KVNException);
    EXPECT_EQ(serialised(bad), badBefore);
}

} // namespace krtupdate_test
