/*
 * Converts a picture, with its path and kind name, to and from stored text and XML attributes, and
 * paints it. Text and XML both go through applyDescriptor(), which splits "kind;path", decodes the
 * Base64 data and only then sets the fields; loadFromFile() takes the picture straight from a
 * file. Saving encodes the held pixels afresh and picks the encoder by the suffix of the path, so
 * the path is more than a label. Bad input raises through imageFail(), while a failed encoding
 * gives an empty string.
 */
#include "krtimage.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include "kvnxml/kvnxml.h"
#include <QBuffer>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

namespace {

const QString kImgGraphic = QStringLiteral("graphic");
const QString kImgPath = QStringLiteral("path");
const QString kImgData = QStringLiteral("data");
const char *const kImgBadText = "图形的存储格式非法";
const char *const kImgBadFormat = "存储的图形格式非法";
const char *const kImgBadPath = "存储的文件路径非法";
const char *const kImgBadPicture = "加载图形内容发生异常";

[[noreturn]] void imageFail(const char *text) { krtError(QString::fromUtf8(text), -1); }

// The picture of Base64 text; empty text is an empty picture.
QImage imageDecode(const QString &data)
{
    if (data.isEmpty())
        return QImage();
    // Tested before the text is copied and decoded. Four characters give three bytes, so the 48
    // MiB limit admits at most 36 MiB of picture data.
    if (data.size() > CKRTImage::maxDataLength)
        imageFail(kImgBadPicture);
    // The default mode skips characters that are not Base64 and would pass damaged bytes on;
    // aborting turns them into an error.
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty())
        imageFail(kImgBadPicture);
    return krt::pictureFromData(bytes.decoded);
}

} // namespace

const QString CKRTImage::pngClass = QStringLiteral("TPngImage");
const QString CKRTImage::jpegClass = QStringLiteral("TJPEGImage");
const QString CKRTImage::bitmapClass = QStringLiteral("TBitmap");

CKRTImage::~CKRTImage() = default;

bool CKRTImage::isEmpty() const { return !m_picture || krt::isImageEmpty(m_picture.get()); }

void CKRTImage::setText(const QString &text)
{
    if (text.isEmpty())
        return;
    // The first "=" is the cut, so padding at the end of the Base64 text stays in the data:
    // "TPngImage;a.png=QUI=" gives "TPngImage;a.png" and "QUI=".
    const int equal = text.indexOf(QLatin1Char('='));
    if (equal < 0)
        imageFail(kImgBadText);
    applyDescriptor(text.left(equal), text.mid(equal + 1), nullptr);
}

void CKRTImage::applyDescriptor(const QString &descriptor, const QString &data, const QString *pathOverride)
{
    const int p = descriptor.indexOf(QLatin1Char(';'));
    QString format, path;
    if (p == 0) {
        format = descriptor;
    } else {
        // The kind must have 1 to 16 characters. In "TPngImage;a.png" p is 9, giving "TPngImage"
        // and "a.png"; without a ";" p is -1 and the call raises.
        if (p < 1 || p > maxFormatLength)
            imageFail(kImgBadFormat);
        format = descriptor.left(p);
        path = descriptor.mid(p + 1);
    }
    // The path from XML replaces the one in the descriptor even when it is empty, and the length
    // limit applies to the path that is kept.
    if (pathOverride)
        path = *pathOverride;
    if (path.size() > maxPathLength)
        imageFail(kImgBadPath);
    // Decoded before anything changes, so a bad picture leaves the image as it was.
    QImage picture = imageDecode(data);
    m_path = path;
    m_format = format;
    m_picture.reset(new QImage(std::move(picture)));
}

QString CKRTImage::formatPath() const
{
    // An image never given a picture still yields its format and path, a bare ";" when both are
    // empty; one that holds an empty picture yields empty text.
    if (m_picture && isEmpty())
        return QString();
    return m_format + QLatin1Char(';') + m_path;
}

QString CKRTImage::encoded() const
{
    if (isEmpty())
        return QString();
    try {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return QString();
        // A path without a suffix names no encoder, so the result is empty although there is a
        // picture.
        const QByteArray kind = QFileInfo(m_path).suffix().toLatin1();
        if (kind.isEmpty())
            return QString();
        QImageWriter writer(&buffer, kind);
        if (!writer.write(*m_picture))
            return QString();
        return QString::fromLatin1(bytes.toBase64());
    } catch (...) {
        return QString();
    }
}

QString CKRTImage::text() const
{
    if (isEmpty())
        return QString();
    return formatPath() + QLatin1Char('=') + encoded();
}

void CKRTImage::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxDataLength)
        imageFail(kImgBadPicture);
    QImage picture = krt::pictureFromData(file.readAll());
    m_path = path;
    m_picture.reset(new QImage(std::move(picture)));
    // The text form needs a kind name before the ";".
    if (m_format.isEmpty()) {
        // A kind that cannot be told from the path does not undo the load: the picture stays and
        // the format remains empty.
        try {
            m_format = krt::imageClassName(path);
        } catch (...) {
        }
    }
}

void CKRTImage::loadFromXML(const QDomElement &element)
{
    if (element.isNull())
        return;
    const QString graphic = readStrFromXMLAttr(element, kImgGraphic, QString());
    const QString path = readStrFromXMLAttr(element, kImgPath, QString());
    const QString data = readStrFromXMLAttr(element, kImgData, QString());
    applyDescriptor(graphic, data, &path);
}

void CKRTImage::saveToXML(QDomElement &element) const
{
    writeStrToXMLAttr(element, kImgGraphic, formatPath(), QString());
    writeStrToXMLAttr(element, kImgPath, m_path, QString());
    writeStrToXMLAttr(element, kImgData, encoded(), QString());
}

void CKRTImage::saveTextToFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(text().toUtf8());
}

void CKRTImage::draw(QPainter &painter, int x1, int y1, int x2, int y2, const int insets[4], double scale, int style,
                     int opacity) const
{
    if (isEmpty())
        return;
    // The insets are added on all four sides, so the right and bottom ones must be negative to
    // shrink the area.
    if (insets) {
        x1 += insets[0];
        y1 += insets[1];
        x2 += insets[2];
        y2 += insets[3];
    }
    painter.setOpacity(opacity / 100.0);
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w <= 0 || h <= 0)
        return;
    if (style == 1) {
        painter.drawImage(QRect(x1, y1, w, h), *m_picture);
    } else if (style == 0) {
        const int sw = int(m_picture->width() * scale), sh = int(m_picture->height() * scale);
        if (sw <= 0 || sh <= 0)
            return;
        // Both corners belong to the area: x1 0, x2 99 and a picture 50 wide give (99 - 50 + 1) /
        // 2 = 25. A picture larger than the area starts at the top left corner and the clip cuts
        // the rest.
        const int dx = x2 - x1 >= sw ? (x2 - x1 - sw + 1) / 2 : 0;
        const int dy = y2 - y1 >= sh ? (y2 - y1 - sh + 1) / 2 : 0;
        painter.save();
        painter.setClipRect(QRect(x1, y1, w, h), Qt::IntersectClip);
        painter.drawImage(QRect(x1 + dx, y1 + dy, sw, sh), *m_picture);
        painter.restore();
    } else if (style == 2) {
        const int sw = int(m_picture->width() * scale), sh = int(m_picture->height() * scale);
        // A small scale can round a side down to 0, which would divide by zero in the loops below.
        if (sw <= 0 || sh <= 0)
            return;
        const QImage tile = m_picture->scaled(sw, sh);
        // One tile more than fits whole covers the remainder: w 100 and sw 30 give 4 columns.
        for (int j = 0; j < h / sh + 1; ++j)
            for (int i = 0; i < w / sw + 1; ++i)
                painter.drawImage(x1 + i * sw, y1 + j * sh, tile);
    }
}
