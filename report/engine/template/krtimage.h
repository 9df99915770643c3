#pragma once
// The picture a report cell carries, with the path it came from and the name of its kind, as
// one line of text (kind ";" path "=" Base64 data) or as three XML attributes.
#include <QImage>
#include <QString>
#include <memory>

class QDomElement;
class QPainter;

class CKRTImage {
public:
    // Longest path and kind name the stored forms accept.
    static constexpr int maxPathLength = 260;
    static constexpr int maxFormatLength = 16;
    // Largest Base64 text and picture file read.
    static constexpr int maxDataLength = 48 * 1024 * 1024;

    // The kind names stored with a picture; files keep them, so they never change.
    static const QString pngClass;
    static const QString jpegClass;
    static const QString bitmapClass;

    CKRTImage() = default;
    virtual ~CKRTImage();
    CKRTImage(const CKRTImage &) = delete;
    CKRTImage &operator=(const CKRTImage &) = delete;

    // An empty text changes nothing; a bad text or picture raises and changes nothing.
    void setText(const QString &text);
    QString text() const;
    QString formatPath() const;
    QString encoded() const;
    // Raises when the file cannot be read or holds no picture; the image is then unchanged.
    void loadFromFile(const QString &path);
    void loadFromXML(const QDomElement &element);
    void saveToXML(QDomElement &element) const;
    void saveTextToFile(const QString &fileName) const;
    // Styles: 0 centred, 1 stretched, 2 tiled; opacity in per cent.
    void draw(QPainter &painter, int x1, int y1, int x2, int y2, const int insets[4], double scale, int style,
              int opacity) const;

    bool isEmpty() const;
    bool hasPicture() const { return bool(m_picture); }
    int width() const { return isEmpty() ? 0 : m_picture->width(); }
    int height() const { return isEmpty() ? 0 : m_picture->height(); }
    const QImage *picture() const { return m_picture.get(); }
    QString path() const { return m_path; }
    QString format() const { return m_format; }

private:
    void applyDescriptor(const QString &descriptor, const QString &data, const QString *pathOverride);

    QString m_path;
    std::unique_ptr<QImage> m_picture;
    QString m_format;
};
