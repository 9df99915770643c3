/*
 * Answers stateless questions about report values from static tables and converts cell pictures
 * between images, bytes and stored text. The data-type functions look a type up through typeRow
 * and fall back to a default when no row fits. The picture path runs from stored text through
 * imageData to bytes and through pictureFromData to an image, while graphicText goes from an image
 * to Base64. Bad input is mostly reported through krtError, which raises, so the code after such a
 * call relies on the check having passed. The one piece of changeable state is the atomic pixel
 * cap that pictureFromData reads.
 */
#include "krtfunctions.h"
#include "krterrors.h"
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <array>
#include <atomic>

namespace {

// One row holds everything the mapping functions know about a type, so a new type needs a row here
// before its base, list flag and foreign codes come out right.
struct KRTTypeRow {
    KRTDataType type;
    // The element type behind a list, record or group, such as rdtInteger for rdtIntegerGroup; a
    // plain scalar names itself.
    KRTDataType base;
    bool list;
    bool record;
    int kxp; // -1: passes through as its low byte
    KTBDataType ktb;
};

// clang-format off
const KRTTypeRow kTypeRows[] = {
    {rdtDefault, rdtDefault, false, false, 0, dtString},
    {rdtInteger, rdtInteger, false, false, 10, dtLongInt},
    {rdtFloat, rdtFloat, false, false, 11, dtDouble},
    {rdtString, rdtString, false, false, 12, dtText},
    {rdtBoolean, rdtBoolean, false, false, 13, dtBoolean},
    {rdtDateTime, rdtDateTime, false, false, 14, dtDateTime},
    {rdtIntegerList, rdtInteger, true, false, 20, dtString},
    {rdtFloatList, rdtFloat, true, false, 21, dtString},
    {rdtStringList, rdtString, true, false, 22, dtString},
    {rdtBooleanList, rdtBoolean, true, false, 23, dtString},
    {rdtDateTimeList, rdtDateTime, true, false, 24, dtString},
    {rdtBlob, rdtBlob, false, false, 18, dtString},
    {rdtGUID, rdtGUID, false, false, 19, dtGUID},
    {rdtInt64, rdtInt64, false, false, 17, dtInt64},
    {rdtUInt64, rdtUInt64, false, false, 70, dtUInt64},
    {rdtGUIDList, rdtGUID, true, false, 29, dtString},
    {rdtInt64List, rdtInt64, true, false, 27, dtString},
    {rdtUInt64List, rdtUInt64, true, false, 71, dtString},
    {rdtIntegerRecord, rdtInteger, false, true, -1, dtString},
    {rdtFloatRecord, rdtFloat, false, true, -1, dtString},
    {rdtStringRecord, rdtString, false, true, -1, dtString},
    {rdtBooleanRecord, rdtBoolean, false, true, -1, dtString},
    {rdtDateTimeRecord, rdtDateTime, false, true, -1, dtString},
    {rdtIntegerRecordList, rdtInteger, true, false, -1, dtString},
    {rdtFloatRecordList, rdtFloat, true, false, -1, dtString},
    {rdtStringRecordList, rdtString, true, false, -1, dtString},
    {rdtBooleanRecordList, rdtBoolean, true, false, -1, dtString},
    {rdtDateTimeRecordList, rdtDateTime, true, false, -1, dtString},
    {rdtIntegerGroup, rdtInteger, true, false, -1, dtString},
    {rdtFloatGroup, rdtFloat, true, false, -1, dtString},
    {rdtStringGroup, rdtString, true, false, -1, dtString},
    {rdtBooleanGroup, rdtBoolean, true, false, -1, dtString},
    {rdtDateTimeGroup, rdtDateTime, true, false, -1, dtString},
    {rdtNull, rdtNull, false, false, 1, dtString},
    {rdtNullList, rdtDefault, true, false, 2, dtString},
    {rdtImage, rdtString, false, false, -1, dtString},
    {rdtVectorGraphic, rdtBlob, false, false, -1, dtString},
    {rdtChart, rdtString, false, false, -1, dtString},
    {rdtInt64RecordList, rdtInt64, true, false, -1, dtString},
    {rdtUInt64RecordList, rdtUInt64, true, false, -1, dtString},
    {rdtGUIDRecordList, rdtGUID, true, false, -1, dtString},
    {rdtInt64Record, rdtInt64, false, true, -1, dtString},
    {rdtUInt64Record, rdtUInt64, false, true, -1, dtString},
    {rdtGUIDRecord, rdtGUID, false, true, -1, dtString},
    {rdtInt64Group, rdtInt64, true, false, -1, dtString},
    {rdtUInt64Group, rdtUInt64, true, false, -1, dtString},
};

struct KRTTypeName {
    KRTDataType type;
    const char *name;
};

// The order is visible to callers, because displayDataType indexes this table directly. The first
// entry also serves as the fallback name, so rdtDefault has to stay in front.
const KRTTypeName kTypeNames[] = {
    {rdtDefault, "默认"}, {rdtInteger, "整形"}, {rdtInt64, "有符合长整数"}, {rdtUInt64, "无符号长整数"},
    {rdtGUID, "GUID"}, {rdtFloat, "浮点"}, {rdtString, "字符串"}, {rdtBoolean, "布尔"},
    {rdtIntegerList, "整形列表"}, {rdtFloatList, "浮点列表"}, {rdtStringList, "字符串列表"},
    {rdtBooleanList, "布尔列表"}, {rdtIntegerRecord, "整形记录"}, {rdtInt64Record, "有符号64位整形记录"},
    {rdtUInt64Record, "无符号64位整形记录"}, {rdtGUIDRecord, "GUID记录"}, {rdtFloatRecord, "浮点记录"},
    {rdtStringRecord, "字符串记录"}, {rdtBooleanRecord, "布尔记录"}, {rdtDateTimeRecord, "日期记录"},
    {rdtIntegerRecordList, "整形记录列表"}, {rdtFloatRecordList, "浮点记录列表"},
    {rdtStringRecordList, "字符串记录列表"}, {rdtBooleanRecordList, "布尔记录列表"},
    {rdtDateTimeRecordList, "日期记录列表"}, {rdtIntegerGroup, "整形组"}, {rdtInt64Group, "64位有符号整形组"},
    {rdtUInt64Group, "64位无符号整形组"}, {rdtFloatGroup, "浮点组"}, {rdtStringGroup, "字符串组"},
    {rdtBooleanGroup, "布尔组"}, {rdtDateTimeGroup, "日期组"}, {rdtNull, "空"}, {rdtNullList, "空列表"},
    {rdtDateTime, "日期"}, {rdtDateTimeList, "日期列表"}, {rdtImage, "图片"}, {rdtVectorGraphic, "矢量图"},
    {rdtChart, "统计图"},
};
// clang-format on

const KRTTypeRow *typeRow(KRTDataType type)
{
    // Asked for every cell shown: the rows by type value, the first row of a type winning.
    static const std::array<const KRTTypeRow *, 256> byType = [] {
        // Built once on the first call; initialization of a function-local static is thread-safe.
        // Slots without a row stay null, which callers read as an unknown type.
        std::array<const KRTTypeRow *, 256> index{};
        for (const KRTTypeRow &row : kTypeRows) {
            const auto at = static_cast<uint32_t>(row.type);
            // Type values of 256 and above don't fit the index and are left to the linear search
            // below.
            if (at < index.size() && !index[at])
                index[at] = &row;
        }
        return index;
    }();
    const auto at = static_cast<uint32_t>(type);
    if (at < byType.size())
        return byType[at];
    for (const KRTTypeRow &row : kTypeRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

const QString kBadImageText = QStringLiteral("图形的存储格式非法");

// Reads four bytes with the lowest first, so 36 00 00 00 in hex gives 54. The caller must make
// sure that at + 3 lies inside the data. The cast to quint8 keeps bytes above 7F from being
// sign-extended into the result.
quint32 littleEndian32(const QByteArray &data, int at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(data.at(at + i));
    return value;
}

// The bitmap reader fills a cut-off picture and still succeeds; the header tells the full size.
bool bitmapComplete(const QByteArray &data)
{
    // The last header field read below starts at byte 30 and takes four bytes, so 34 bytes are the
    // least that can be examined.
    if (data.size() < 34)
        return false;
    const qint64 size = data.size();
    const quint32 declared = littleEndian32(data, 2);
    // A declared size of 0 is accepted as not stated, and the check then rests on the row
    // calculation.
    if (declared != 0 && declared > size)
        return false;
    const qint64 offset = littleEndian32(data, 10);
    const qint64 width = static_cast<qint32>(littleEndian32(data, 18));
    // The height is signed in a bitmap header: a negative one marks rows stored from the top down,
    // hence qAbs when the size is worked out.
    const qint64 height = static_cast<qint32>(littleEndian32(data, 22));
    const int bits = static_cast<quint8>(data.at(28)) | (static_cast<quint8>(data.at(29)) << 8);
    const quint32 compression = littleEndian32(data, 30);
    // The row length follows from width and depth only for uncompressed pixels, so other
    // compression kinds pass without a size check.
    if (compression != 0 && compression != 3)
        return true;
    // Rows are padded to a multiple of four bytes. With 3 pixels of 24 bits, (72 + 31) / 32 gives
    // 3 words, so a row takes 12 bytes.
    const qint64 row = ((qAbs(width) * bits + 31) / 32) * 4;
    return offset + row * qAbs(height) <= size;
}

} // namespace

namespace krt {

KRTDataType baseDataTypeIncludeDateTimeOf(KRTDataType type)
{
    const KRTTypeRow *row = typeRow(type);
    return row ? row->base : rdtDefault;
}

KRTDataType baseDataTypeOf(KRTDataType type)
{
    // Lists and records are reduced first, so rdtDateTimeList becomes rdtDateTime and then
    // rdtFloat.
    const KRTDataType base = baseDataTypeIncludeDateTimeOf(type);
    return base == rdtDateTime ? rdtFloat : base;
}

bool dataTypeIsList(KRTDataType type)
{
    const KRTTypeRow *row = typeRow(type);
    return row && row->list;
}

// A list of records counts as a list and not as a record: rdtIntegerRecordList gives false here
// and true in dataTypeIsList.
bool dataTypeIsRecord(KRTDataType type)
{
    const KRTTypeRow *row = typeRow(type);
    return row && row->record;
}

quint8 krtDataTypeToKXPDataType(KRTDataType type)
{
    const KRTTypeRow *row = typeRow(type);
    if (row && row->kxp >= 0)
        return static_cast<quint8>(row->kxp);
    // Reached by types without a row and by rows marked -1; bits above the low byte are lost.
    return static_cast<quint8>(static_cast<uint32_t>(type) & 0xFFu);
}

KRTDataType kxpDataTypeToKRTDataType(quint8 type)
{
    // The first row with the code wins. Rows marked -1 can't match, because an unsigned byte is
    // never negative. A code found in no row is taken as the type value itself.
    for (const KRTTypeRow &row : kTypeRows)
        if (row.kxp == type)
            return row.type;
    return static_cast<KRTDataType>(type);
}

KTBDataType krtDataTypeToKTBDataType(KRTDataType type)
{
    const KRTTypeRow *row = typeRow(type);
    return row ? row->ktb : dtString;
}

QString dataTypeDisplayName(KRTDataType type)
{
    for (const KRTTypeName &entry : kTypeNames)
        if (entry.type == type)
            return QString::fromUtf8(entry.name);
    return QString::fromUtf8(kTypeNames[0].name);
}

int displayDataTypeCount() { return static_cast<int>(sizeof kTypeNames / sizeof kTypeNames[0]); }

KRTDataType displayDataType(int index)
{
    // Valid indexes run from 0 to displayDataTypeCount() - 1; anything else raises before the
    // table is touched.
    if (index < 0 || index >= displayDataTypeCount())
        krtError(QStringLiteral("获取元素信息时发生访问越界！"), -1);
    return kTypeNames[index].type;
}

KEditStyle krtCellToGridEditStyle(KRTCellEditStyle style)
{
    // Styles without a grid counterpart in this list fall back to the plain editor.
    switch (style) {
    case cesDropDownList: return esDropDownList;
    case cesDate: return esDate;
    case cesColor: return esColor;
    case cesIncrement: return esIncrement;
    default: return esNormal;
    }
}

QString quoteString(const QString &text, char quote)
{
    const QChar q = QChar::fromLatin1(quote);
    return q + text + q;
}

QString dequotedString(const QString &text, char quote)
{
    if (text.isEmpty())
        return text;
    const QChar q = QChar::fromLatin1(quote);
    QString result = text;
    // Each end is handled on its own and loses at most one quote, so 'ab without a closing quote
    // still gives ab, and a lone quote gives empty text.
    if (result.startsWith(q))
        result.remove(0, 1);
    if (!result.isEmpty() && result.endsWith(q))
        result.chop(1);
    return result;
}

// Turns an expression into what a user edits: the literal 'abc' becomes abc, while A1 becomes =A1.
// Empty text stays empty.
QString delQuoteAddEqual(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    const bool quoted = text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''));
    // A plus sign marks a joined expression: 'a'+'b' also starts and ends with a quote, yet must
    // become ='a'+'b' and not lose its outer quotes.
    if (quoted && text.indexOf(QLatin1Char('+'), 1) < 0)
        return dequotedString(text, '\'');
    return QLatin1Char('=') + text;
}

// The way back from delQuoteAddEqual: =A1 becomes A1 and abc becomes 'abc'.
QString addQuoteDelEqual(const QString &text)
{
    if (text.isEmpty())
        return text;
    if (text.startsWith(QLatin1Char('=')))
        return text.mid(1);
    return quoteString(text, '\'');
}

bool isImageEmpty(const QImage *image)
{
    // The null test has to come first, since the other tests go through the pointer.
    return !image || image->width() == 0 || image->height() == 0 || image->constBits() == nullptr;
}

QString imagePath(const QString &storedText)
{
    if (storedText.isEmpty())
        return QString();
    const int semicolon = storedText.indexOf(QLatin1Char(';'));
    const int equal = storedText.indexOf(QLatin1Char('='));
    if (semicolon < 0 || equal < 0)
        krtError(kBadImageText, -1);
    // An "=" before the ";" leaves no path between them.
    if (equal <= semicolon)
        return QString();
    // The path lies between the first semicolon and the first equals sign. In X;a.png=AAAA they
    // stand at 1 and 7, so five characters from position 2 give a.png.
    return storedText.mid(semicolon + 1, equal - semicolon - 1);
}

QByteArray imageData(const QString &storedText)
{
    if (storedText.isEmpty())
        return QByteArray();
    // The first equals sign separates the data; any later ones are Base64 padding and belong to
    // it.
    const int equal = storedText.indexOf(QLatin1Char('='));
    if (equal < 0)
        krtError(kBadImageText, -1);
    const QByteArray encoded = storedText.mid(equal + 1).toLatin1();
    // With this option a character outside the alphabet makes decoding fail instead of being
    // skipped, so damaged text raises rather than giving altered bytes.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        krtError(kBadImageText, -1);
    return decoded.decoded;
}

QString imageClassName(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    // The suffix is what follows the last dot, compared in upper case; a non-empty name with any
    // other suffix raises.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        return QStringLiteral("TJPEGImage");
    if (ext == QLatin1String("PNG"))
        return QStringLiteral("TPngImage");
    if (ext == QLatin1String("BMP"))
        return QStringLiteral("TBitmap");
    krtError(QStringLiteral("图片格式不正确"), -1);
}

void pictureToText(QByteArray &data, const QString &fileName, const QImage &image)
{
    // Cleared before the first return, so an empty image leaves no bytes of an earlier picture
    // behind.
    data.clear();
    if (isImageEmpty(&image))
        return;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return;
    // The file name only supplies the format through its suffix; the encoded bytes go into data
    // through the buffer and no file is written.
    QImageWriter writer(&buffer, QFileInfo(fileName).suffix().toLatin1());
    writer.write(image);
}

QString graphicText(const QImage &image, const QString &fileName)
{
    // Exceptions end here, so a caller sees an empty string both for an empty image and for an
    // encoding that raised.
    try {
        QByteArray data;
        pictureToText(data, fileName, image);
        return QString::fromLatin1(data.toBase64());
    } catch (...) {
        return QString();
    }
}

namespace {
// Atomic, so the cap may be changed while another thread is decoding; each decode reads it once.
std::atomic<qint64> g_maxPicturePixels{100000000};
}

qint64 maxPicturePixels()
{
    return g_maxPicturePixels.load();
}

void setMaxPicturePixels(qint64 pixels)
{
    g_maxPicturePixels.store(pixels);
}

QImage pictureFromData(const QByteArray &data)
{
    const QString failure = QStringLiteral("加载图形内容发生异常");
    // QBuffer needs a non-const array, and this copy shares its bytes with the argument until one
    // of them is written.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is taken from the bytes alone, so a wrong file suffix has no influence.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "bmp")
        krtError(failure, -1);
    // The size comes from the picture's header, before pixels are decoded, so an oversized picture
    // is refused without allocating its memory. At the initial cap, 20000 by 6000 is refused: both
    // sides fit, but 120 million pixels don't.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > maxPicturePixels())
        krtError(failure, -1);
    // The JPEG reader fills a cut-off picture with grey and still succeeds.
    if ((format == "jpeg" || format == "jpg") && !bytes.endsWith(QByteArray("\xFF\xD9", 2)))
        krtError(failure, -1);
    if (format == "bmp" && !bitmapComplete(bytes))
        krtError(failure, -1);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        krtError(failure, -1);
    return image;
}

Qt::Alignment krtAlignmentToQtAlignment(KRTHorzAlignment horz, KRTVertAlignment vert)
{
    // Each axis adds its own flag, and a value without a mapping adds none. Horizontal 3 with
    // vertical 0 gives AlignHCenter and AlignVCenter together.
    Qt::Alignment result;
    switch (static_cast<int>(vert)) {
    case 1: result |= Qt::AlignTop; break;
    case 2: result |= Qt::AlignBottom; break;
    case 0:
    case 3: result |= Qt::AlignVCenter; break;
    default: break;
    }
    switch (static_cast<int>(horz)) {
    case 1: result |= Qt::AlignLeft; break;
    case 2: result |= Qt::AlignRight; break;
    case 3: result |= Qt::AlignHCenter; break;
    default: break;
    }
    return result;
}

} // namespace krt
