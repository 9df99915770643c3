// The cell image: its one-line text form, file load, the XML form and the checks on what the
// stored forms may hold.
#include "krterrors.h"
#include "krtimage.h"
#include <QBuffer>
#include <QDomDocument>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace krtimage_test {

// Only a KVNException is turned into text; another exception type would pass through and fail the
// test. The bracketed placeholder keeps a silent return apart from an exception whose message is
// empty.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// The fill comes first because QImage leaves new pixels uninitialised. One odd pixel at (1, 1) in
// a 5 by 3 picture makes a flipped, shifted or transposed copy compare unequal.
QImage picture()
{
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(Qt::green);
    image.setPixel(1, 1, qRgba(10, 20, 30, 255));
    return image;
}

QByteArray pngBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture().save(&buffer, "PNG");
    return bytes;
}

QString data() { return QString::fromLatin1(pngBytes().toBase64()); }

TEST(ReportCellImage, TheTextFormAndItsLimits)
{
    CKRTImage image;
    image.setText("TPngImage;c:/a.png=" + data());
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(image.format(), "TPngImage");
    EXPECT_EQ(image.path(), "c:/a.png");
    // An empty text is accepted quietly and keeps the picture already held; it does not clear the
    // image.
    image.setText("");
    EXPECT_EQ(image.width(), 5);

    const QString seventeen(17, QLatin1Char('F'));
    const QString sixteen(16, QLatin1Char('F'));
    struct Case {
        QString text;
        const char *message;
    };
    // The refusals follow the order of the text: no "=" at all, then a format of 17 characters or
    // one with no ";" after it, then a path of 261 characters, then data that does not decode to a
    // picture.
    const Case cases[] = {
        {"abc", "图形的存储格式非法"},
        {seventeen + ";a.png=" + data(), "存储的图形格式非法"},
        {"TPngImage=" + data(), "存储的图形格式非法"},
        {"TPngImage;" + QString(261, QLatin1Char('p')) + "=" + data(), "存储的文件路径非法"},
        // Data that is no picture, or a picture cut short, is an error and changes nothing.
        {"TPngImage;b.png=!!!", "加载图形内容发生异常"},
        {"TPngImage;b.png=" + QString::fromLatin1(pngBytes().left(40).toBase64()), "加载图形内容发生异常"},
    };
    // One image goes through all the cases, so a refused text that changed only the path or only
    // the picture would show here.
    for (const Case &c : cases) {
        EXPECT_EQ(raised([&] { image.setText(c.text); }), QString::fromUtf8(c.message)) << c.text.left(30).toStdString();
        EXPECT_EQ(image.width(), 5);
        EXPECT_EQ(image.path(), "c:/a.png");
    }
    // The longest values that still pass, 16 characters of format and 260 of path, one less than
    // the refused ones above.
    image.setText(sixteen + ";" + QString(260, QLatin1Char('p')) + "=" + data());
    EXPECT_EQ(image.format(), sixteen);
    // A ";" in first place does not split the text: all nine characters before the "=" become the
    // format and the path stays empty.
    image.setText(";c:/b.png=" + data());
    EXPECT_EQ(image.format(), ";c:/b.png");
    EXPECT_TRUE(image.path().isEmpty());
}

TEST(ReportCellImage, AFileLoadsAndWithoutAnExtensionEncodesToNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString named = dir.filePath("logo.png");
    const QString bare = dir.filePath("logo");
    // Both files hold the same bytes, so any difference in the results below comes from the name
    // alone.
    for (const QString &name : {named, bare}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes());
    }
    CKRTImage image;
    image.loadFromFile(named);
    EXPECT_EQ(image.text(), "TPngImage;" + named + "=" + QString::fromLatin1(image.encoded().toLatin1()));
    EXPECT_FALSE(image.encoded().isEmpty());
    CKRTImage plain;
    plain.loadFromFile(bare);
    // The picture itself loads without an extension; only the encoding has nothing to give, so the
    // text form ends at its "=".
    EXPECT_EQ(plain.width(), 5);
    EXPECT_TRUE(plain.encoded().isEmpty());
    EXPECT_TRUE(plain.text().endsWith("="));
    EXPECT_EQ(raised([&] { plain.loadFromFile(dir.filePath("missing.png")); }),
              QString::fromUtf8("加载图形内容发生异常"));
    EXPECT_EQ(plain.width(), 5);
}

TEST(ReportCellImage, APngSurvivesTheXmlForm)
{
    CKRTImage image;
    image.setText("TPngImage;c:/pictures/logo.png=" + data());
    QDomDocument doc;
    QDomElement e = doc.createElement("BackImage");
    image.saveToXML(e);
    EXPECT_EQ(e.attribute("graphic"), "TPngImage;c:/pictures/logo.png");
    EXPECT_EQ(e.attribute("path"), "c:/pictures/logo.png");
    CKRTImage loaded;
    loaded.loadFromXML(e);
    ASSERT_NE(loaded.picture(), nullptr);
    // QImage compares pixel formats as well as pixels, and the PNG reader may choose another
    // format for an opaque picture, hence the conversion first.
    EXPECT_EQ(loaded.picture()->convertToFormat(QImage::Format_ARGB32), picture());
    EXPECT_EQ(loaded.format(), "TPngImage");
    EXPECT_EQ(loaded.path(), "c:/pictures/logo.png");
    // The "path" attribute wins over the path inside "graphic"; without "graphic" it is an error.
    e.setAttribute("path", "d:/other.png");
    loaded.loadFromXML(e);
    EXPECT_EQ(loaded.path(), "d:/other.png");
    e.removeAttribute("graphic");
    EXPECT_EQ(raised([&] { loaded.loadFromXML(e); }), QString::fromUtf8("存储的图形格式非法"));
    // An image that never got a picture still writes one attribute, not an empty element.
    CKRTImage empty;
    QDomElement none = doc.createElement("BackImage");
    empty.saveToXML(none);
    EXPECT_EQ(none.attributes().count(), 1);
}

} // namespace krtimage_test
