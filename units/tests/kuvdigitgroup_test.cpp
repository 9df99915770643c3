/*
 * Checks digit grouping against tables of texts. A parser object made from a class name string
 * puts commas into the whole part of a number, while FormatData and ReverseFormatData change
 * between the internal comma and point and the user's own signs. Those two functions depend on the
 * format KUVMgr holds as current. That state is static and shared, so a test that sets it resets
 * it before it ends.
 */
#include "kuvdigitgroup.h"
#include "kuvmgr.h"
#include <gtest/gtest.h>
#include <memory>

namespace kuvdigitgroup_test {

using namespace KUV;

// One digit format made current for a test, the manager's list given back afterwards.
class CurrentFormat {
public:
    // The list is emptied first so that the appended format sits at index 0, the index made
    // current last. A leftover format would otherwise take that place.
    CurrentFormat(const QString &decimal, const QString &separator)
    {
        KUVMgr::clearUseDigitGroupContainer();
        auto *f = new KDigitFormat;
        f->decimalFormat = decimal;
        f->digitSeparatorFormat = separator;
        KUVMgr::curUseDigitGroupContainer()->append(f);
        KUVMgr::m_curDigitFormatStyleIndex = 0;
    }
    ~CurrentFormat() { KUVMgr::clearUseDigitGroupContainer(); }
};

TEST(KuvDigitGroupTable, GroupsTheWholePartOnly)
{
    struct Case {
        const char *className;
        const char *text;
        const char *grouped;
    };
    // The 23 rows take three digits from the right and then pairs: 12345678.5 splits into 1, 23,
    // 45 and 678, with .5 left as it is. A text of just one full group gets no leading comma.
    const Case cases[] = {
        {"KUV::KDigitGroup3CommaParser", "1000", "1,000"},
        {"KUV::KDigitGroup3CommaParser", "100", "100"},
        {"KUV::KDigitGroup3CommaParser", "1234567", "1,234,567"},
        {"KUV::KDigitGroup3CommaParser", "0.123456", "0.123456"},
        {"KUV::KDigitGroup3CommaParser", "1234567.891", "1,234,567.891"},
        {"KUV::KDigitGroup3CommaParser", "123.45", "123.45"},
        {"KUV::KDigitGroup3CommaParser", ".12345", ".12345"},
        {"KUV::KDigitGroup4CommaParser", "123456789.00", "1,2345,6789.00"},
        {"KUV::KDigitGroup4CommaParser", "12345", "1,2345"},
        {"KUV::KDigitGroup4CommaParser", "1234567.891", "123,4567.891"},
        {"KUV::KDigitGroup4CommaParser", "1234", "1234"},
        {"KUV::KDigitGroup23CommaParser", "123456", "1,23,456"},
        {"KUV::KDigitGroup23CommaParser", "12345678.5", "1,23,45,678.5"},
        {"KUV::KDigitGroup23CommaParser", "1234567.89", "12,34,567.89"},
        {"KUV::KDigitGroup23CommaParser", "1234", "1,234"},
        {"KUV::KDigitGroup23CommaParser", "123", "123"},
        {"KUV::KDigitGroup23CommaParser", "12.5", "12.5"},
        {"KUV::KDigitGroup23CommaParser", "", ""},
        // Only the full registered names group.
        {"KDigitGroup4CommaParser", "123456789", "123456789"},
        {"", "123456789", "123456789"},
        {"KUV::KDigitGroupParser", "123456789", "123456789"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<KDigitGroupParser> parser(
            createDigitGroupParser(QString::fromLatin1(c.className), QString::fromLatin1(c.text)));
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(parser->groupedText(), QString::fromLatin1(c.grouped)) << c.className << " " << c.text;
    }
}

TEST(KuvDigitGroupTable, ParsersCarryTheirFullClassNames)
{
    std::unique_ptr<KDigitGroupParser> four(createDigitGroupParser(QStringLiteral("KUV::KDigitGroup4CommaParser"), {}));
    EXPECT_STREQ(four->metaObject()->className(), "KUV::KDigitGroup4CommaParser");
    EXPECT_STREQ(four->metaObject()->superClass()->className(), "KUV::KDigitGroup3CommaParser");
    // indexOfConstructor gives -1 when no invokable constructor has this signature, so 0 also
    // fixes it as the first one registered.
    EXPECT_EQ(four->metaObject()->indexOfConstructor("KDigitGroup4CommaParser(KString)"), 0);
    // A name without the namespace gives the plain base parser, not null.
    std::unique_ptr<KDigitGroupParser> plain(createDigitGroupParser(QStringLiteral("KDigitGroup4CommaParser"), {}));
    EXPECT_STREQ(plain->metaObject()->className(), "KUV::KDigitGroupParser");
}

TEST(KuvDigitGroupTable, UserSeparatorsGoInAndComeOut)
{
    struct Case {
        const char *decimal;
        const char *separator;
        const char *internal;
        const char *shown;
        const char *readBack;
    };
    // The first row would fail if the signs were swapped one after the other over the whole text:
    // 1,234.5 would become 1.234.5 and then 1,234,5.
    const Case cases[] = {
        {",", ".", "1,234.5", "1.234,5", "1234.5"},
        {".", ",", "1,234.5", "1,234.5", "1234.5"},
        {".", "", "1,234.5", "1234.5", "1234.5"},
        {".", " ", "1,234,567.25", "1 234 567.25", "1234567.25"},
        // An empty decimal format stands for the point, so reading back inserts nothing.
        {"", ",", "1,234.5", "1,234.5", "1234.5"},
    };
    for (const Case &c : cases) {
        CurrentFormat format(QString::fromLatin1(c.decimal), QString::fromLatin1(c.separator));
        EXPECT_EQ(FormatData(QString::fromLatin1(c.internal)), QString::fromLatin1(c.shown)) << c.decimal << c.separator;
        EXPECT_EQ(ReverseFormatData(QString::fromLatin1(c.shown)), QString::fromLatin1(c.readBack))
            << c.decimal << c.separator;
    }
}

TEST(KuvDigitGroupTable, NoCurrentFormatLeavesTextsUnchanged)
{
    KUVMgr::clearUseDigitGroupContainer();
    // Index 1 lies past the end of the emptied list, so this covers a current index without a
    // format behind it. The index is set back to 0 below for later tests.
    KUVMgr::m_curDigitFormatStyleIndex = 1;
    EXPECT_EQ(FormatData(QStringLiteral("1,234.5")), QStringLiteral("1,234.5"));
    EXPECT_EQ(ReverseFormatData(QStringLiteral("1.234,5")), QStringLiteral("1.234,5"));
    KUVMgr::m_curDigitFormatStyleIndex = 0;
}

} // namespace kuvdigitgroup_test
