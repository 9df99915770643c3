// Characters beyond the basic plane (CJK Extension B) given to a template or a parameter list as
// text: written as themselves or as character references (hexadecimal and decimal), every one is
// read back.
#include "krtcomptr.h"
#include "krtmetadata.h"
#include "krtparameters.h"
#include <gtest/gtest.h>

namespace krtwidechars_test {

// U+20000, U+20BB7 and U+2A6D6 between plain CJK characters.
const QString kName = QString::fromUcs4(U"\U00020000\u4EF7\U00020BB7\u683C\U0002A6D6");

// The text as written, and with each wide character as a hexadecimal and as a decimal reference.
QStringList spellings(const QString &text)
{
    QString hex = text, dec = text;
    for (const char32_t code : {U'\U00020000', U'\U00020BB7', U'\U0002A6D6'}) {
        const QString c = QString::fromUcs4(&code, 1);
        hex.replace(c, QStringLiteral("&#x%1;").arg(uint(code), 0, 16));
        dec.replace(c, QStringLiteral("&#%1;").arg(uint(code)));
    }
    return {text, hex, dec};
}

TEST(SetXmlBeyondBasicPlane, ATemplateKeepsEveryCharacter)
{
    CKRTMetaData written;
    written.setName(kName);
    const QStringList texts = spellings(written.xML());
    ASSERT_TRUE(texts[1].contains(QStringLiteral("&#x20bb7;"))) << qPrintable(texts[1]);
    for (const QString &text : texts) {
        CKRTMetaData read;
        read.setXML(text);
        EXPECT_EQ(read.name(), kName) << qPrintable(text.left(300));
    }
}

TEST(SetXmlBeyondBasicPlane, AParameterListKeepsEveryCharacter)
{
    KComPtr<CKRTParameters> written(new CKRTParameters);
    written->add(kName, rdtString);
    written->itemObj(0)->setPrompt(QStringLiteral("P") + kName);
    const QStringList texts = spellings(written->xML());
    ASSERT_TRUE(texts[2].contains(QStringLiteral("&#134071;"))) << qPrintable(texts[2]);
    for (const QString &text : texts) {
        KComPtr<CKRTParameters> read(new CKRTParameters);
        read->setXML(text);
        ASSERT_EQ(read->count(), 1) << qPrintable(text);
        EXPECT_EQ(read->itemObj(0)->name(), kName) << qPrintable(text);
        EXPECT_EQ(read->itemObj(0)->prompt(), QStringLiteral("P") + kName) << qPrintable(text);
    }
}

} // namespace krtwidechars_test
