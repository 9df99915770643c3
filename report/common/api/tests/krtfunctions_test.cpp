/*
 * Checks the library's free functions: type code tables, quoting, the stored text form of
 * pictures, and the mapping of alignments and font styles to Qt. Tables pair inputs with expected
 * results, and the input is printed so that a failing row can be found. Picture tests go from an
 * image to text or bytes and back, and bad input has to end in a KRTException. The pixel cap is a
 * setting that outlives a call, so the test that changes it puts it back.
 */
#include "krterrors.h"
#include "krtfunctions.h"
#include "krtformathelpers.h"
#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

namespace krtfunctions_test {

// Expected results for one type code. The two bases differ just for types that hold dates: 6 has
// base 3, the same as a floating number, but 6 when dates are kept apart.
struct TypeCase {
    int code;
    int base;
    int baseWithDate;
    bool list;
    bool record;
    int kxp;
    KTBDataType ktb;
    const char *name;
};

// One row per type code; "默认" marks the types without a name of their own.
const TypeCase kTypes[] = {
    {1, 1, 1, false, false, 0, dtString, "默认"},
    {2, 2, 2, false, false, 10, dtLongInt, "整形"},
    {3, 3, 3, false, false, 11, dtDouble, "浮点"},
    {4, 4, 4, false, false, 12, dtText, "字符串"},
    {5, 5, 5, false, false, 13, dtBoolean, "布尔"},
    {6, 3, 6, false, false, 14, dtDateTime, "日期"},
    {7, 2, 2, true, false, 20, dtString, "整形列表"},
    {11, 3, 6, true, false, 24, dtString, "日期列表"},
    {12, 12, 12, false, false, 18, dtString, "默认"},
    {13, 13, 13, false, false, 19, dtGUID, "GUID"},
    {14, 14, 14, false, false, 17, dtInt64, "有符合长整数"},
    {15, 15, 15, false, false, 70, dtUInt64, "无符号长整数"},
    {16, 13, 13, true, false, 29, dtString, "默认"},
    {18, 15, 15, true, false, 71, dtString, "默认"},
    {101, 3, 3, false, true, 101, dtString, "浮点记录"},
    {104, 3, 6, false, true, 104, dtString, "日期记录"},
    {109, 3, 6, true, false, 109, dtString, "日期记录列表"},
    {114, 3, 6, true, false, 114, dtString, "日期组"},
    {115, 115, 115, false, false, 1, dtString, "空"},
    {116, 1, 1, true, false, 2, dtString, "空列表"},
    {117, 4, 4, false, false, 117, dtString, "图片"},
    {118, 12, 12, false, false, 118, dtString, "矢量图"},
    {119, 4, 4, false, false, 119, dtString, "统计图"},
    {122, 13, 13, true, false, 122, dtString, "默认"},
    {125, 13, 13, false, true, 125, dtString, "GUID记录"},
    {127, 15, 15, true, false, 127, dtString, "64位无符号整形组"},
    {99, 1, 1, false, false, 99, dtString, "默认"},
};

TEST(KrtApiBaseValues, TypeTableGivesBasesFlagsMappingsAndNames)
{
    for (const TypeCase &c : kTypes) {
        const auto t = static_cast<KRTDataType>(c.code);
        EXPECT_EQ(krt::baseDataTypeOf(t), c.base) << c.code;
        EXPECT_EQ(krt::baseDataTypeIncludeDateTimeOf(t), c.baseWithDate) << c.code;
        EXPECT_EQ(krt::dataTypeIsList(t), c.list) << c.code;
        EXPECT_EQ(krt::dataTypeIsRecord(t), c.record) << c.code;
        EXPECT_EQ(krt::krtDataTypeToKXPDataType(t), c.kxp) << c.code;
        EXPECT_EQ(krt::krtDataTypeToKTBDataType(t), c.ktb) << c.code;
        EXPECT_EQ(krt::dataTypeDisplayName(t), QString::fromUtf8(c.name)) << c.code;
        // Code 99 is left out of the way back; its row shows the fallbacks for a code without a
        // mapping: base 1, the number itself, dtString and the default name.
        if (c.code != 99) {
            EXPECT_EQ(krt::kxpDataTypeToKRTDataType(static_cast<quint8>(c.kxp)), t) << c.code;
        }
    }
    EXPECT_EQ(krt::kxpDataTypeToKRTDataType(55), 55);
}

TEST(KrtApiBaseValues, DisplayNamesListThirtyNineTypesInPickerOrder)
{
    // Position matters here, not just membership: 6 and 11 come near the end, after 116, instead
    // of beside their numeric neighbours.
    const int order[] = {1, 2, 14, 15, 13, 3, 4, 5, 7, 8, 9, 10, 100, 123, 124, 125, 101, 102, 103, 104,
                         105, 106, 107, 108, 109, 110, 126, 127, 111, 112, 113, 114, 115, 116, 6, 11, 117, 118, 119};
    ASSERT_EQ(krt::displayDataTypeCount(), 39);
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(krt::displayDataType(i), order[i]) << i;
    EXPECT_THROW(krt::displayDataType(39), KRTException);
}

TEST(KrtApiBaseValues, EditStylesMapToTheGridCodes)
{
    // The last two rows, 0 and 9, are outside the styles 1 to 6 and fall back to 1.
    const int expected[][2] = {{1, 1}, {2, 1}, {3, 15}, {4, 8}, {5, 12}, {6, 14}, {0, 1}, {9, 1}};
    for (const auto &e : expected)
        EXPECT_EQ(krt::krtCellToGridEditStyle(static_cast<KRTCellEditStyle>(e[0])), e[1]) << e[0];
}

TEST(KrtApiBaseValues, QuotingBetweenConstantsAndExpressions)
{
    // A whole quoted constant loses its quotes, and other non-empty text becomes an expression
    // with a leading equals sign. 'a'+'b' begins and ends with a quote but is not one constant, so
    // it must not be cut to a'+'b. A lone quote has no partner and counts as an expression too.
    const char *const delQuote[][2] = {
        {"'abc'", "abc"}, {"'a'+'b'", "='a'+'b'"}, {"", ""}, {"f(1)", "=f(1)"}, {"'", "='"}, {"''", ""}};
    for (const auto &c : delQuote)
        EXPECT_EQ(krt::delQuoteAddEqual(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
    // The reverse direction removes one equals sign at most, so == leaves =, and text without one
    // is quoted. Empty text stays empty both ways.
    const char *const addQuote[][2] = {{"=x", "x"}, {"x", "'x'"}, {"", ""}, {"==", "="}};
    for (const auto &c : addQuote)
        EXPECT_EQ(krt::addQuoteDelEqual(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
    EXPECT_EQ(krt::dequotedString(QStringLiteral("'"), '\''), QString());
    EXPECT_EQ(krt::dequotedString(QStringLiteral("\"a"), '"'), QStringLiteral("a"));
    EXPECT_EQ(krt::quoteString(QStringLiteral("a"), '"'), QStringLiteral("\"a\""));
}

TEST(KrtApiBaseValues, StoredImageTexts)
{
    // The stored form is class name, semicolon, path, equals sign, then the bytes in Base64; QUJD
    // decodes to ABC.
    EXPECT_EQ(krt::imagePath(QStringLiteral("TPngImage;/p/a.png=QUJD")), QStringLiteral("/p/a.png"));
    EXPECT_TRUE(krt::imagePath(QString()).isNull());
    EXPECT_EQ(krt::imageData(QStringLiteral("TPngImage;/p/a.png=QUJD")), QByteArray("ABC"));
    EXPECT_TRUE(krt::imageData(QString()).isEmpty());
    // The first text lacks the equals sign, the second the semicolon, and the third has both but
    // no valid Base64 after them. Since a text may get past imagePath and fail in imageData, both
    // calls share one try.
    const char *const bad[] = {"TPngImage;/p/a.png", "TPngImage/p/a.png=QUJD", "TBitmap;a.bmp=@@@@"};
    for (const char *text : bad) {
        try {
            const QString stored = QString::fromUtf8(text);
            krt::imagePath(stored);
            krt::imageData(stored);
            FAIL() << text;
        } catch (const KRTException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("图形的存储格式非法")) << text;
        }
    }
    // The class follows from the extension, whatever its letter case. An empty name gives an empty
    // class, unlike a name without an extension, which is refused below.
    const char *const names[][2] = {{"a.JpEg", "TJPEGImage"}, {"b.jpg", "TJPEGImage"}, {"c.Png", "TPngImage"},
                                    {"d.bmp", "TBitmap"}, {"", ""}};
    for (const auto &n : names)
        EXPECT_EQ(krt::imageClassName(QString::fromUtf8(n[0])), QString::fromUtf8(n[1])) << n[0];
    for (const char *name : {"x.gif", "noext"}) {
        try {
            krt::imageClassName(QString::fromUtf8(name));
            FAIL() << name;
        } catch (const KRTException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("图片格式不正确"));
        }
    }
}

TEST(KrtApiBaseValues, GraphicTextOfAPictureDecodesBackToItsPixels)
{
    EXPECT_EQ(krt::graphicText(QImage(), QStringLiteral("a.png")), QString());
    EXPECT_TRUE(krt::isImageEmpty(nullptr));
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xFFFF0000);
    image.setPixel(1, 0, 0xFF00FF00);
    image.setPixel(0, 1, 0xFF0000FF);
    // Half-transparent white shows whether the alpha channel survives the trip.
    image.setPixel(1, 1, 0x80FFFFFF);
    EXPECT_FALSE(krt::isImageEmpty(&image));
    const QString text = krt::graphicText(image, QStringLiteral("/p/a.png"));
    ASSERT_FALSE(text.isEmpty());
    // graphicText returns just the part after the equals sign, so the class name and path are put
    // in front by hand.
    const QString stored = QStringLiteral("TPngImage;/p/a.png=") + text;
    const QImage back = krt::pictureFromData(krt::imageData(stored)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), QSize(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
}

TEST(KrtApiBaseValues, BadPictureDataIsAnErrorNeverAnEmptyPicture)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png, jpeg, bmp;
    krt::pictureToText(png, QStringLiteral("a.png"), image);
    krt::pictureToText(jpeg, QStringLiteral("a.jpg"), image);
    krt::pictureToText(bmp, QStringLiteral("a.bmp"), image);
    ASSERT_FALSE(png.isEmpty());
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_EQ(krt::pictureFromData(jpeg).size(), image.size());
    EXPECT_EQ(krt::pictureFromData(bmp).size(), image.size());
    // A PNG header that claims a picture far above the cap.
    QByteArray huge = png;
    // Bytes 16 and 20 are the top bytes of the big-endian width and height, so 40 x 30 turns into
    // more than two billion each way.
    huge[16] = 0x7F;
    huge[20] = 0x7F;
    // Truncated files matter because an image decoder can return a partly filled picture instead
    // of failing; here each one must raise.
    const QByteArray bad[] = {png.left(png.size() / 2), jpeg.left(jpeg.size() - 10), bmp.left(bmp.size() / 2),
                              QByteArray("GIF89a...."), QByteArray(), huge};
    for (const QByteArray &data : bad) {
        try {
            const QImage decoded = krt::pictureFromData(data);
            FAIL() << "decoded " << decoded.width() << "x" << decoded.height() << " from " << data.size() << " bytes";
        } catch (const KRTException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("加载图形内容发生异常"));
        }
    }
    // The pixel cap is a setting: 40 x 30 passes at first and is refused under a cap of 1000.
    EXPECT_EQ(krt::pictureFromData(png).size(), image.size());
    const qint64 cap = krt::maxPicturePixels();
    EXPECT_EQ(cap, 100000000);
    krt::setMaxPicturePixels(1000);
    // 40 x 30 is 1200 pixels, above 1000. A failed check here does not abort the test, so the old
    // cap is restored either way.
    EXPECT_THROW(krt::pictureFromData(png), KRTException);
    krt::setMaxPicturePixels(cap);
    EXPECT_EQ(krt::pictureFromData(png).size(), image.size());
}

TEST(KrtApiBaseValues, AlignmentsAndFontStylesMapToQt)
{
    struct Case {
        int horz;
        int vert;
        Qt::Alignment combined;
        Qt::Alignment h;
        Qt::Alignment v;
    };
    // Horizontal 0 adds nothing while vertical 0 means centred, so the pair gives AlignVCenter
    // alone. Value 4 gives no flag in either direction.
    const Case cases[] = {
        {0, 0, Qt::AlignVCenter, {}, Qt::AlignVCenter},
        {1, 1, Qt::AlignLeft | Qt::AlignTop, Qt::AlignLeft, Qt::AlignTop},
        {2, 2, Qt::AlignRight | Qt::AlignBottom, Qt::AlignRight, Qt::AlignBottom},
        {3, 3, Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignHCenter, Qt::AlignVCenter},
        {4, 4, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const auto h = static_cast<KRTHorzAlignment>(c.horz);
        const auto v = static_cast<KRTVertAlignment>(c.vert);
        EXPECT_EQ(krt::krtAlignmentToQtAlignment(h, v), c.combined) << c.horz << c.vert;
        EXPECT_EQ(krt::horzAlignmentToQtAlignment(h), c.h) << c.horz;
        EXPECT_EQ(krt::vertAlignmentToQtAlignment(v), c.v) << c.vert;
    }

    QFont font;
    // All four styles start switched on so that a call with 0 has to clear each of them.
    font.setBold(true);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    krt::setFontStyles(font, 0);
    EXPECT_EQ(font.weight(), 50);
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    // The sum 27 turns on bold and underline alone; 260 below turns on italic and strike-out and
    // takes bold away again, as each call replaces the whole set.
    krt::setFontStyles(font, 2 + 16 + 1 + 8);
    EXPECT_EQ(font.weight(), 75);
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.strikeOut());
    krt::setFontStyles(font, 4 + 256);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_EQ(font.weight(), 50);
}

} // namespace krtfunctions_test
