// Characters beyond the basic plane (CJK Extension B) given to a template or a parameter list as
// text: written as themselves or as character references (hexadecimal and decimal), every one is
// read back.
#include "krtcomptr.h"
#include "krtmetadata.h"
#include "krtparameters.h"
#include <QTextCodec>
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

// The text with its declaration, if it has one, replaced by the one given.
QString withDeclaration(const char *declaration, const QString &text)
{
    QString body = text;
    if (body.startsWith(QLatin1String("<?xml")))
        body.remove(0, body.indexOf(QLatin1String("?>")) + 2);
    while (body.startsWith(QLatin1Char('\n')) || body.startsWith(QLatin1Char(' ')))
        body.remove(0, 1);
    return QString::fromLatin1(declaration) + body;
}

const char *const kGbkDeclaration = "<?xml version=\"1.0\" encoding=\"GBK\"?>";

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
    // A file in GBK holds the wide characters as references only; one with a document type is read
    // by the document parser.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    ASSERT_NE(gbk, nullptr);
    for (const char *doctype : {"", "<!DOCTYPE Report>"}) {
        for (int i = 1; i < texts.size(); ++i) {
            const QByteArray file = gbk->fromUnicode(withDeclaration(kGbkDeclaration, texts[i]).replace(
                QStringLiteral("?><"), QStringLiteral("?>") + QLatin1String(doctype) + QStringLiteral("<")));
            // 价 is BC DB in GBK.
            ASSERT_TRUE(file.contains("\xBC\xDB")) << file.left(300).constData();
            CKRTMetaData read;
            read.loadFromBytes(file);
            EXPECT_EQ(read.name(), kName) << file.left(300).constData();
        }
    }
}

// A text is decoded already: whatever encoding its declaration names, a template and a parameter
// list read its characters as they are.
TEST(SetXmlOfADeclaredEncoding, EveryRoadReadsTheCharactersAsTheyAre)
{
    CKRTMetaData report;
    report.setName(kName);
    KComPtr<CKRTParameters> parameters(new CKRTParameters);
    parameters->add(kName, rdtString);
    const QStringList reports = spellings(report.xML());
    const QStringList lists = spellings(parameters->xML());
    for (const char *declaration : {kGbkDeclaration, "<?xml version='1.0' encoding='GB2312'?>",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""}) {
        for (int i = 0; i < reports.size(); ++i) {
            const QString text = withDeclaration(declaration, reports[i]);
            ASSERT_TRUE(text.startsWith(QLatin1String(declaration) + QStringLiteral("<Report")));
            CKRTMetaData read;
            read.setXML(text);
            EXPECT_EQ(read.name(), kName) << declaration << " " << i;
            KComPtr<CKRTParameters> list(new CKRTParameters);
            list->setXML(withDeclaration(declaration, lists[i]));
            ASSERT_EQ(list->count(), 1) << declaration << " " << i;
            EXPECT_EQ(list->itemObj(0)->name(), kName) << declaration << " " << i;
        }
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
