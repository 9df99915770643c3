/*
 * Holds a workbook in memory and turns it into the bytes of an xlsx package, or passes it to the
 * binary writer for the older form. Writing a cell records its value and a style number, which
 * styleOf() finds from a snapshot of the format, so later changes to a format leave written cells
 * alone. On saving, toBytes() builds the parts either afresh or by adding the new sheets to a
 * package read by load(), packs them, and writeFile() puts the result on disk. The style numbers,
 * the order of the style lists and the offsets for a loaded package have to agree, since cells
 * refer to formats by position only. Failures are reported by the return value, with a text in
 * m_strError where saving or loading goes wrong.
 */
#include "kxlsxbook.h"
#include "kcompounddoc.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include "kvnxml/kvnxml.h"
#include <algorithm>
#include <cstring>
#include <iterator>

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

QString escaped(const QString &text)
{
    // Used for attribute values as well as element text, which is why quotes are replaced too.
    // Control characters become the spreadsheet's own notation: U+0001 turns into _x0001_ and
    // U+001F into _x001F_, with upper-case digits and a lower-case x.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // A character reference survives the line-end normalisation of XML readers.
        case '\r': out += QLatin1String("&#13;"); break;
        default:
            // Control characters other than tab and line feed are not allowed in XML.
            if (u < 0x20 && u != '\t' && u != '\n')
                out += QStringLiteral("_x%1_").arg(u, 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("_X"), QLatin1String("_x"));
            else
                out += c;
        }
    }
    return out;
}

// "A", "B", ... "Z", "AA", ... for a column from 0.
QString columnName(int col)
{
    // Base 26 without a zero digit, hence the n - 1 in both places. Column 25 is "Z", 26 is "AA"
    // and 701 is "ZZ".
    QString name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

QString rgbText(unsigned rgb)
{
    // Opaque alpha first, then six digits with leading zeros: 0x00FF00 gives "FF00FF00". Bits
    // above the colour are masked off so that the length stays at eight.
    return QStringLiteral("FF%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Indexed by the format's alignment values, so the order must follow the enumerations. A null
// entry is the default, for which styleParts() writes no attribute.
const char *const kHAlign[] = {nullptr, "left", "center", "right", "justify"};
const char *const kVAlign[] = {nullptr, "top", "center", "justify"};

const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Any other value, no border among them, gives an empty name, which styleParts() takes as a side
// without a line.
QString borderName(int style)
{
    switch (style) {
    case KXlsxFormat::BorderThin: return QStringLiteral("thin");
    case KXlsxFormat::BorderMedium: return QStringLiteral("medium");
    case KXlsxFormat::BorderThick: return QStringLiteral("thick");
    default: return QString();
    }
}

QString number(double v)
{
    // The shortest text that reads back as the same double, always with a point whatever the
    // locale: 0.1 stays "0.1".
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Limits for reading a package from outside: a part, the whole, and the packing ratio of a
// large part (a zip bomb).
constexpr qint64 kMaxPart = 64 * 1024 * 1024;
// Compared with the running sum of the unpacked sizes, so many parts that are each within bounds
// cannot add up without limit.
constexpr qint64 kMaxPackage = 256 * 1024 * 1024;
// Applied from 1 MB upwards, since small repetitive parts can rightly pack very tightly. A 10 MB
// part must take at least 52429 packed bytes.
constexpr qint64 kMaxRatio = 200;

// Number formats below this id are the spreadsheet's own.
constexpr int kFirstCustomNumFmt = 164;

// The highest number the pattern's first group captures in any of the texts, or 0 without a match.
// Callers add 1 to get a free number, so numbering starts at 1 when nothing was found.
int maxNumber(const QStringList &texts, const QRegularExpression &pattern)
{
    int most = 0;
    for (const QString &t : texts) {
        auto it = pattern.globalMatch(t);
        while (it.hasNext())
            most = qMax(most, it.next().captured(1).toInt());
    }
    return most;
}

} // namespace

unsigned KXlsxFormat::paletteRgb(int index)
{
    // The default palette, from index 8.
    static const unsigned palette[] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    // Indices outside 8 to 63 give white. The binary writer fills its palette from here, so this
    // order is the one it may leave unwritten.
    const int i = index - 8;
    if (i < 0 || i >= int(sizeof(palette) / sizeof(palette[0])))
        return 0xFFFFFF;
    return palette[i];
}

// Fields in a fixed order with separators. It forms part of the format's key, so a field missing
// here would let two different fonts share one style.
QString KXlsxFont::key() const
{
    return QStringLiteral("%1%2%3%4|%5|%6|%7")
        .arg(int(m_bBold))
        .arg(int(m_bItalic))
        .arg(int(m_bStrike))
        .arg(int(m_bUnderline))
        .arg(m_strName)
        .arg(m_dSize)
        .arg(m_nColor);
}

// The text by which styleOfKey() recognises equal formats. Everything that shows in a cell has to
// be in it. The number format comes last because it is free text that may contain the separator
// itself.
QString KXlsxFormat::key() const
{
    return QStringLiteral("%1|%2|%3|%4,%5,%6,%7|%8|%9|%10|%11|%12")
        .arg(m_hAlign)
        .arg(m_vAlign)
        .arg(m_bFill ? int(m_nFill) : -1)
        .arg(m_borders[0])
        .arg(m_borders[1])
        .arg(m_borders[2])
        .arg(m_borders[3])
        .arg(m_bDiagonal)
        .arg(m_bWrap)
        .arg(m_nIndent)
        .arg(m_pFont ? m_pFont->key() : QString())
        .arg(m_strNumberFormat);
}

// Gives the fixed id of a code that spreadsheets know by number, or -1 for one that must be
// defined in the file. An empty code and "General" both mean 0, so a format without a number
// format never needs a definition. The match is exact, letter case included.
int KXlsxFormat::builtinNumberFormatId(const QString &format)
{
    static const struct {
        const char *code;
        int id;
    } builtins[] = {{"", 0}, {"General", 0}, {"0", 1}, {"0.00", 2}, {"#,##0", 3}, {"#,##0.00", 4}, {"0%", 9}, {"0.00%", 10}, {"@", 49}};
    for (const auto &b : builtins)
        if (format == QLatin1String(b.code))
            return b.id;
    return -1;
}

bool KXlsxSheet::writeString(int row, int col, const QString &text, KXlsxFormat *format)
{
    // The sheet limits of the format.
    if (!inSheet(row, col))
        return false;
    // A fresh cell replaces whatever stood there, value and style alike; a null format puts the
    // cell back to style 0. The text is cut to 32767 characters, the most a cell can hold.
    Cell cell;
    cell.text = text.left(32767);
    cell.style = m_pBook->styleOf(format);
    m_cells[row][col] = cell;
    return true;
}

// The limits come from the book because the two file forms differ in size. Row and column count
// from 0.
bool KXlsxSheet::inSheet(int row, int col) const
{
    return row >= 0 && col >= 0 && row < m_pBook->maxRows() && col < m_pBook->maxCols();
}

// The cells that lie under a merge without being its top-left one. Both writers drop their values
// but keep their formats. Only existing cells are visited, by way of lowerBound(), so a merge over
// a whole column costs no more than the cells in it.
QSet<qint64> KXlsxSheet::coveredCells() const
{
    QSet<qint64> covered;
    for (const QRect &m : m_merges)
        for (auto row = m_cells.lowerBound(m.top()); row != m_cells.cend() && row.key() <= m.bottom(); ++row)
            for (auto cell = row->lowerBound(m.left()); cell != row->cend() && cell.key() <= m.right(); ++cell)
                if (row.key() != m.top() || cell.key() != m.left())
                    covered.insert(qint64(row.key()) << 16 | cell.key());
    return covered;
}

bool KXlsxSheet::writeBool(int row, int col, bool value, KXlsxFormat *format)
{
    if (!inSheet(row, col))
        return false;
    Cell cell;
    // The value is kept in the number field; isBool tells the writers to read it as a truth value.
    cell.number = value ? 1 : 0;
    cell.isBool = true;
    cell.style = m_pBook->styleOf(format);
    m_cells[row][col] = cell;
    return true;
}

bool KXlsxSheet::writeNumber(int row, int col, double value, KXlsxFormat *format)
{
    // A spreadsheet holds no infinity or NaN.
    if (!inSheet(row, col) || !qIsFinite(value))
        return false;
    Cell cell;
    cell.number = value;
    // Without this flag the writers would take the cell for an empty text, also when the number is
    // 0.
    cell.isNumber = true;
    cell.style = m_pBook->styleOf(format);
    m_cells[row][col] = cell;
    return true;
}

bool KXlsxSheet::setCellFormat(int row, int col, KXlsxFormat *format)
{
    if (!inSheet(row, col))
        return false;
    // Changes the style only. A cell that does not exist yet is created without a value, so that a
    // border or fill shows on it.
    m_cells[row][col].style = m_pBook->styleOf(format);
    return true;
}

void KXlsxSheet::setRowHeight(int row, double points)
{
    // Rows outside the sheet are ignored without a report. The height is held between 0 and 409
    // points, and 0 hides the row in the binary form.
    if (row >= 0 && row < m_pBook->maxRows())
        m_heights[row] = qBound(0.0, points, 409.0);
}

void KXlsxSheet::setColumnWidth(int col, double characters)
{
    // Held to 255 characters, which also keeps the binary form's width in range: 255 * 256 = 65280
    // fits in 16 bits.
    if (col >= 0 && col < m_pBook->maxCols())
        m_widths[col] = qBound(0.0, characters, 255.0);
}

void KXlsxSheet::setName(const QString &name)
{
    // The sheet's own present name is left out of the taken ones. Otherwise setting the same name
    // again would add a "(2)" to it.
    m_strName = KXlsxBook::validSheetName(name, m_pBook->takenNames(this));
}

bool KXlsxSheet::setMerge(int firstRow, int lastRow, int firstCol, int lastCol)
{
    if (!inSheet(firstRow, firstCol) || !inSheet(lastRow, lastCol) || lastRow < firstRow || lastCol < firstCol)
        return false;
    // Columns are x and rows are y. Built from two corner points, the rectangle includes its last
    // row and column, so B2:C3 has width 2 and right() is column 2.
    const QRect range(QPoint(firstCol, firstRow), QPoint(lastCol, lastRow));
    if (range.width() == 1 && range.height() == 1)
        return false;
    // A range that touches an earlier merge is refused as a whole, so the list never holds two
    // that overlap. getMerge() relies on this when it stops at the first hit.
    for (const QRect &r : qAsConst(m_merges))
        if (r.intersects(range))
            return false;
    m_merges << range;
    return true;
}

bool KXlsxSheet::getMerge(int row, int col, int *firstRow, int *lastRow, int *firstCol, int *lastCol) const
{
    // The outputs are written only when a merge is found; after false they still hold what the
    // caller put there.
    for (const QRect &r : m_merges) {
        if (r.contains(col, row)) {
            *firstRow = r.top();
            *lastRow = r.bottom();
            *firstCol = r.left();
            *lastCol = r.right();
            return true;
        }
    }
    return false;
}

bool KXlsxSheet::setPicture(int row, int col, const QByteArray &image, int widthPx, int heightPx, int offsetX, int offsetY)
{
    // The kind is told from the first bytes of the data, not from a name. It decides the part's
    // file extension and, in the binary form, the type of the store entry, so anything but PNG and
    // JPEG is refused.
    QString extension;
    if (image.startsWith("\x89PNG"))
        extension = QStringLiteral("png");
    else if (image.startsWith("\xFF\xD8"))
        extension = QStringLiteral("jpeg");
    if (!inSheet(row, col) || extension.isEmpty() || widthPx <= 0 || heightPx <= 0)
        return false;
    // Offsets and size are in pixels, and negative offsets become 0. Each writer converts them to
    // its own units.
    m_pictures << Picture{row, col, widthPx, heightPx, qMax(0, offsetX), qMax(0, offsetY), image, extension};
    return true;
}

void KXlsxSheet::setMargins(double left, double right, double top, double bottom)
{
    // In the order left, right, top, bottom, which both writers take up by index. Values are in
    // inches, as both file forms store them.
    m_margins[0] = qMax(0.0, left);
    m_margins[1] = qMax(0.0, right);
    m_margins[2] = qMax(0.0, top);
    m_margins[3] = qMax(0.0, bottom);
}

void KXlsxSheet::setHeader(const QString &text, double margin)
{
    // The format allows 255 characters.
    m_strHeader = text.left(255);
    m_dHeaderMargin = qMax(0.0, margin);
}

void KXlsxSheet::setFooter(const QString &text, double margin)
{
    m_strFooter = text.left(255);
    m_dFooterMargin = qMax(0.0, margin);
}

void KXlsxSheet::setHorPageBreak(int row, bool on)
{
    // A break stands above its row, so row 0 has nothing to separate and is refused. The set keeps
    // repeated calls from adding a second break.
    if (row <= 0 || row >= m_pBook->maxRows())
        return;
    if (on)
        m_breaks.insert(row);
    else
        m_breaks.remove(row);
}

KXlsxBook::KXlsxBook()
{
    // Style 0 is the plain default and has to exist before any format is used: a cell without a
    // format refers to it, and both writers take it for the default entry. The other constructors
    // delegate here for that reason.
    m_lstStyleKeys << QString();
    m_lstStyles << Style();
}

KXlsxBook::KXlsxBook(Kind kind)
    : KXlsxBook()
{
    m_kind = kind;
}

KXlsxBook::KXlsxBook(const QString &path)
    : KXlsxBook()
{
    m_strPath = path;
}

KXlsxBook::~KXlsxBook() = default;

QString KXlsxBook::validSheetName(const QString &name, const QStringList &taken)
{
    // Makes a name a spreadsheet will accept. Forbidden characters turn into underscores, a name
    // with nothing left becomes "Sheet", and at most 31 characters stay.
    QString valid;
    for (const QChar c : name)
        valid += QStringLiteral("[]:*?/\\").contains(c) ? QChar(QLatin1Char('_')) : c;
    // Apostrophes may not begin or end a name.
    while (valid.startsWith(QLatin1Char('\'')))
        valid.remove(0, 1);
    while (valid.endsWith(QLatin1Char('\'')))
        valid.chop(1);
    if (valid.isEmpty())
        valid = QStringLiteral("Sheet");
    valid = valid.left(31);
    QString candidate = valid;
    // Names that differ only in case count as equal. The number is added within the 31 characters:
    // "Data" becomes "Data(2)", and a name of full length is cut to 28 characters to make room for
    // it.
    for (int n = 2; taken.contains(candidate, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        candidate = valid.left(31 - suffix.size()) + suffix;
    }
    return candidate;
}

QStringList KXlsxBook::takenNames(const KXlsxSheet *except) const
{
    // Names from a loaded package count too, as the new sheets will stand beside them in one
    // workbook.
    QStringList names = m_lstLoadedNames;
    for (const auto &s : m_lstSheets)
        if (s.get() != except)
            names << s->m_strName;
    return names;
}

KXlsxSheet *KXlsxBook::addSheet(const QString &name)
{
    const QString valid = validSheetName(name, takenNames(nullptr));
    // The book owns the sheet and the caller gets a bare pointer. It stays valid while the list
    // grows, because the list holds shared pointers and not the sheets themselves.
    m_lstSheets << std::shared_ptr<KXlsxSheet>(new KXlsxSheet(this, valid));
    return m_lstSheets.last().get();
}

KXlsxSheet *KXlsxBook::getSheet(int index) const
{
    // Indices run over the loaded sheets first and the added ones after them. With 3 loaded
    // sheets, index 3 is the first added one and 0 to 2 give null, since a loaded sheet exists as
    // package bytes only.
    const int own = index - m_lstLoadedNames.size();
    return own >= 0 && own < m_lstSheets.size() ? m_lstSheets.at(own).get() : nullptr;
}

QString KXlsxBook::sheetName(int index) const
{
    if (index >= 0 && index < m_lstLoadedNames.size())
        return m_lstLoadedNames.at(index);
    const KXlsxSheet *sheet = getSheet(index);
    return sheet ? sheet->m_strName : QString();
}

KXlsxFormat *KXlsxBook::addFormat()
{
    m_lstFormats << std::make_shared<KXlsxFormat>();
    // Remembers that this address belongs to the book and lives as long as it does. Only for such
    // formats does styleOf() keep an entry by pointer.
    m_ownFormats.insert(m_lstFormats.last().get());
    return m_lstFormats.last().get();
}

KXlsxFont *KXlsxBook::addFont()
{
    m_lstFonts << std::make_shared<KXlsxFont>();
    return m_lstFonts.last().get();
}

int KXlsxBook::styleOf(const KXlsxFormat *format)
{
    // Finds the number under which a format's present settings are stored, and makes a new one if
    // needed. This runs for every cell written, so three lookups follow each other from cheap to
    // costly: by pointer and version, by packed fields, and by text key.
    if (!format)
        return 0;
    // The entry holds only while the format, the font it points to and that font are all
    // unchanged. The pointers are compared first, so the version is read from the font the format
    // uses now, and not at all when there is none.
    const auto known = m_known.constFind(format);
    if (known != m_known.cend() && known->version == format->m_nVersion && known->font == format->m_pFont
        && (!known->font || known->fontVersion == known->font->m_nVersion))
        return known->style;
    const int style = styleOfKey(format);
    // A format from elsewhere may be destroyed and its address used again by another one, which
    // could then match an old entry. Those go through the field key every time.
    if (m_ownFormats.contains(format))
        m_known.insert(format, Known{format->m_nVersion, format->m_pFont, format->m_pFont ? format->m_pFont->m_nVersion : 0, style});
    return style;
}

QByteArray KXlsxBook::fieldsKey(const KXlsxFormat *format)
{
    // A plain block of numbers that can be copied into the key as bytes. A setting added to the
    // format or the font needs a field here as well as in key(), or formats that differ in it
    // alone would get the same style.
    struct Fields {
        int hAlign, vAlign, fill, borders[4], diagonal, wrap, indent, font, bold, italic, strike, underline, color, numberFormat;
        double size;
    } fields;
    // Clears the padding as well. The 17 integers take 68 bytes and the double usually starts at
    // 72, so stray bytes in between could make equal formats look different.
    std::memset(&fields, 0, sizeof fields);
    fields.hAlign = format->m_hAlign;
    fields.vAlign = format->m_vAlign;
    // -1 stands for no fill, which keeps it apart from a black one, whose colour is 0.
    fields.fill = format->m_bFill ? int(format->m_nFill) : -1;
    std::copy(std::begin(format->m_borders), std::end(format->m_borders), fields.borders);
    fields.diagonal = format->m_bDiagonal;
    fields.wrap = format->m_bWrap;
    fields.indent = format->m_nIndent;
    // The number format's length keeps its text apart from the font name's in the key.
    fields.numberFormat = format->m_strNumberFormat.size();
    const QString &numberFormat = format->m_strNumberFormat;
    QByteArray key;
    if (const KXlsxFont *font = format->m_pFont) {
        // Tells a format with a font from one without, even where the font's other fields are all
        // 0.
        fields.font = 1;
        fields.bold = font->m_bBold;
        fields.italic = font->m_bItalic;
        fields.strike = font->m_bStrike;
        fields.underline = font->m_bUnderline;
        fields.color = font->m_nColor;
        fields.size = font->m_dSize;
        key.reserve(int(sizeof fields) + font->m_strName.size() * 2);
        key.append(reinterpret_cast<const char *>(&fields), int(sizeof fields));
        key.append(reinterpret_cast<const char *>(font->m_strName.utf16()), font->m_strName.size() * 2);
        key.append(reinterpret_cast<const char *>(numberFormat.utf16()), numberFormat.size() * 2);
        return key;
    }
    key.append(reinterpret_cast<const char *>(&fields), int(sizeof fields));
    key.append(reinterpret_cast<const char *>(numberFormat.utf16()), numberFormat.size() * 2);
    return key;
}

int KXlsxBook::styleOfKey(const KXlsxFormat *format)
{
    // Looks by the packed bytes first and builds the text key only on a miss. Both maps lead to
    // the same numbers.
    const QByteArray fields = fieldsKey(format);
    const auto same = m_styleOfFields.constFind(fields);
    if (same != m_styleOfFields.cend())
        return *same;
    const QString key = format->key();
    // Different bytes can still give the same text: a size of 10 and one of 10.00000001 both print
    // as 10. Such a format joins the existing style, and its bytes are noted so that the next
    // lookup is quick.
    const auto known = m_styleOfKey.constFind(key);
    if (known != m_styleOfKey.cend()) {
        m_styleOfFields.insert(fields, *known);
        return *known;
    }
    // The style keeps what the format and its font said when the cell was written.
    Style style;
    style.format = *format;
    // The font is copied by value beside the format and the pointer dropped, so a stored style
    // does not depend on a font object that may change or go away.
    style.format.m_pFont = nullptr;
    if (format->m_pFont) {
        style.font = *format->m_pFont;
        style.hasFont = true;
    }
    m_lstStyleKeys << key;
    m_lstStyles << style;
    // Styles are only ever appended. Cells hold these positions, so removing or reordering entries
    // would give them other formats.
    const int made = m_lstStyles.size() - 1;
    m_styleOfKey.insert(key, made);
    m_styleOfFields.insert(fields, made);
    return made;
}

QString KXlsxBook::fontXml(const KXlsxFont *font) const
{
    // A null font gives the default, 11 point Calibri, the same values the binary writer falls
    // back to. The text doubles as the font's identity in styleParts(), so equal fonts must always
    // come out letter for letter the same.
    QString xml = QStringLiteral("<font>");
    if (font && font->m_bBold)
        xml += QStringLiteral("<b/>");
    if (font && font->m_bItalic)
        xml += QStringLiteral("<i/>");
    if (font && font->m_bStrike)
        xml += QStringLiteral("<strike/>");
    if (font && font->m_bUnderline)
        xml += QStringLiteral("<u/>");
    xml += QStringLiteral("<sz val=\"%1\"/>").arg(number(font && font->m_dSize > 0 ? font->m_dSize : 11));
    if (font && font->m_nColor >= 0)
        xml += QStringLiteral("<color rgb=\"%1\"/>").arg(rgbText(unsigned(font->m_nColor)));
    const QString name = font && !font->m_strName.isEmpty() ? font->m_strName : QStringLiteral("Calibri");
    xml += QStringLiteral("<name val=\"%1\"/></font>").arg(escaped(name));
    return xml;
}

void KXlsxBook::styleParts(QStringList &fonts, QStringList &fills, QStringList &borders, QStringList &xfs, QStringList &numFmts,
                           const Offsets &at, int firstNumFmtId) const
{
    // Fills the lists of the style sheet for all styles at once. Fonts, fills, borders and number
    // formats are shared by comparing text, while xfs gets exactly one entry per style, in order,
    // so that a cell's style number is its position there. With a loaded package, at shifts the
    // shared ids past the package's own entries.
    numFmts.clear();
    fonts = QStringList{fontXml(nullptr)};
    // The first two fills are reserved by the format, which expects "none" and "gray125" there
    // whatever a file says. The first real fill is therefore number 2.
    fills = QStringList{QStringLiteral("<fill><patternFill patternType=\"none\"/></fill>"),
                        QStringLiteral("<fill><patternFill patternType=\"gray125\"/></fill>")};
    borders = QStringList{QStringLiteral("<border><left/><right/><top/><bottom/><diagonal/></border>")};
    xfs.clear();
    for (const Style &s : m_lstStyles) {
        const KXlsxFormat &f = s.format;
        // Without a font the default text is reused, so the search below finds entry 0.
        QString font = s.hasFont ? fontXml(&s.font) : fonts.first();
        int fontId = fonts.indexOf(font);
        if (fontId < 0) {
            fonts << font;
            fontId = fonts.size() - 1;
        }
        int fillId = 0;
        if (f.m_bFill) {
            const QString fill = QStringLiteral("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"%1\"/><bgColor indexed=\"64\"/>"
                                                "</patternFill></fill>")
                                     .arg(rgbText(f.m_nFill));
            fillId = fills.indexOf(fill);
            if (fillId < 0) {
                fills << fill;
                fillId = fills.size() - 1;
            }
        }
        QString border = f.m_bDiagonal ? QStringLiteral("<border diagonalDown=\"1\">") : QStringLiteral("<border>");
        static const char *const sides[] = {"left", "right", "top", "bottom"};
        for (int i = 0; i < 4; ++i) {
            const QString style = borderName(f.m_borders[i]);
            if (style.isEmpty())
                border += QStringLiteral("<%1/>").arg(QLatin1String(sides[i]));
            else
                border += QStringLiteral("<%1 style=\"%2\"><color auto=\"1\"/></%1>").arg(QLatin1String(sides[i]), style);
        }
        // The element closes the border whether or not there is a diagonal. diagonalDown above
        // only names the direction; the line itself comes from the style given here.
        border += f.m_bDiagonal ? QStringLiteral("<diagonal style=\"thin\"><color auto=\"1\"/></diagonal></border>")
                                : QStringLiteral("<diagonal/></border>");
        int borderId = borders.indexOf(border);
        if (borderId < 0) {
            borders << border;
            borderId = borders.size() - 1;
        }
        int numFmtId = KXlsxFormat::builtinNumberFormatId(f.m_strNumberFormat);
        if (numFmtId < 0) {
            int k = numFmts.indexOf(f.m_strNumberFormat);
            if (k < 0) {
                numFmts << f.m_strNumberFormat;
                k = numFmts.size() - 1;
            }
            // Already a final id: the caller picks the first one past those in use, so no offset
            // from at is applied to it.
            numFmtId = firstNumFmtId + k;
        }
        // The numbered places are filled from the lowest up, so the arguments follow %1 to %4 and
        // not the order in the text. Id 0 is never shifted, because it means the package's
        // default. Take a package with 3 fonts, where at.fonts is 2: our font 1 becomes 3, right
        // behind the package's 0 to 2.
        QString xml = QStringLiteral("<xf numFmtId=\"%4\" fontId=\"%1\" fillId=\"%2\" borderId=\"%3\" xfId=\"0\"")
                          .arg(fontId + (fontId ? at.fonts : 0))
                          .arg(fillId + (fillId ? at.fills : 0))
                          .arg(borderId + (borderId ? at.borders : 0))
                          .arg(numFmtId);
        // Readers may ignore an id whose apply attribute is missing, so each part that differs
        // from the default is announced.
        if (numFmtId)
            xml += QStringLiteral(" applyNumberFormat=\"1\"");
        if (fontId)
            xml += QStringLiteral(" applyFont=\"1\"");
        if (fillId)
            xml += QStringLiteral(" applyFill=\"1\"");
        if (borderId)
            xml += QStringLiteral(" applyBorder=\"1\"");
        const bool aligned = f.m_hAlign != KXlsxFormat::AlignGeneral || f.m_vAlign != KXlsxFormat::VAlignBottom || f.m_bWrap
                             || f.m_nIndent > 0;
        if (!aligned) {
            // An entry with default alignment closes itself; the others get an alignment child
            // below. Either way exactly one entry is added, which keeps positions and style
            // numbers in step.
            xfs << xml + QStringLiteral("/>");
            continue;
        }
        xml += QStringLiteral(" applyAlignment=\"1\"><alignment");
        if (kHAlign[f.m_hAlign])
            xml += QStringLiteral(" horizontal=\"%1\"").arg(QLatin1String(kHAlign[f.m_hAlign]));
        if (kVAlign[f.m_vAlign])
            xml += QStringLiteral(" vertical=\"%1\"").arg(QLatin1String(kVAlign[f.m_vAlign]));
        if (f.m_bWrap)
            xml += QStringLiteral(" wrapText=\"1\"");
        if (f.m_nIndent > 0)
            xml += QStringLiteral(" indent=\"%1\"").arg(f.m_nIndent);
        xfs << xml + QStringLiteral("/></xf>");
    }
}

QByteArray KXlsxBook::stylesXml() const
{
    QStringList fonts, fills, borders, xfs, numFmts;
    // A fresh file has nothing in front of ours, so the offsets are the default ones and custom
    // number formats start at 164.
    styleParts(fonts, fills, borders, xfs, numFmts, Offsets(), kFirstCustomNumFmt);
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"%1\">")
                      .arg(QLatin1String(kMainNs));
    // Left out when empty. The order of the lists in this document is laid down by the schema,
    // with number formats first and cell styles last.
    if (!numFmts.isEmpty()) {
        xml += QStringLiteral("<numFmts count=\"%1\">").arg(numFmts.size());
        for (int k = 0; k < numFmts.size(); ++k)
            xml += QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(kFirstCustomNumFmt + k).arg(escaped(numFmts.at(k)));
        xml += QStringLiteral("</numFmts>");
    }
    xml += QStringLiteral("<fonts count=\"%1\">%2</fonts>").arg(fonts.size()).arg(fonts.join(QString()));
    xml += QStringLiteral("<fills count=\"%1\">%2</fills>").arg(fills.size()).arg(fills.join(QString()));
    xml += QStringLiteral("<borders count=\"%1\">%2</borders>").arg(borders.size()).arg(borders.join(QString()));
    xml += QStringLiteral("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
    xml += QStringLiteral("<cellXfs count=\"%1\">%2</cellXfs>").arg(xfs.size()).arg(xfs.join(QString()));
    xml += QStringLiteral("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                          "</styleSheet>");
    return xml.toUtf8();
}

QByteArray KXlsxBook::sheetXml(const KXlsxSheet &sheet, int styleOffset, const QString &drawingRel) const
{
    // The elements are written in the order the schema prescribes, from the views to the drawing;
    // spreadsheets reject or repair a sheet whose parts are out of order. styleOffset is 0 in a
    // fresh file, and drawingRel is empty for a sheet without pictures.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<worksheet xmlns=\"%1\" xmlns:r=\"%2\">")
                      .arg(QLatin1String(kMainNs), QLatin1String(kRelNs));
    xml += QStringLiteral("<sheetViews><sheetView workbookViewId=\"0\" showGridLines=\"%1\"/></sheetViews>").arg(sheet.m_bGrid ? 1 : 0);
    xml += QStringLiteral("<sheetFormatPr defaultRowHeight=\"15\"/>");
    if (!sheet.m_widths.isEmpty()) {
        xml += QStringLiteral("<cols>");
        for (auto it = sheet.m_widths.cbegin(); it != sheet.m_widths.cend(); ++it)
            xml += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>").arg(it.key() + 1).arg(it.value());
        xml += QStringLiteral("</cols>");
    }
    xml += QStringLiteral("<sheetData>");
    // Rows that have only a height are written as well, and the list is sorted again because rows
    // must appear in ascending order.
    QList<int> rows = sheet.m_cells.keys();
    for (int r : sheet.m_heights.keys())
        if (!sheet.m_cells.contains(r))
            rows << r;
    std::sort(rows.begin(), rows.end());
    // Cells a merge covers keep their formats; only the top-left one keeps its value.
    const QSet<qint64> covered = sheet.coveredCells();
    // Style 0 is the package's default; ours follow the package's own.
    auto styleIndex = [styleOffset](int style) { return style ? style + styleOffset : 0; };
    for (int r : qAsConst(rows)) {
        xml += QStringLiteral("<row r=\"%1\"").arg(r + 1);
        if (sheet.m_heights.contains(r))
            xml += QStringLiteral(" ht=\"%1\" customHeight=\"1\"").arg(sheet.m_heights.value(r));
        xml += QLatin1Char('>');
        const QMap<int, KXlsxSheet::Cell> cells = sheet.m_cells.value(r);
        const QString rowText = QString::number(r + 1);
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            // Plain appends: this runs once per cell.
            xml += QLatin1String("<c r=\"");
            xml += columnName(it.key());
            xml += rowText;
            xml += QLatin1Char('"');
            // Style 0 is the default, so the attribute is left out. With styleOffset 3, meaning a
            // package with 4 cell formats, our style 1 is written as 4.
            if (it->style) {
                xml += QLatin1String(" s=\"");
                xml += QString::number(styleIndex(it->style));
                xml += QLatin1Char('"');
            }
            // The check for an empty set spares the lookup for each cell in a sheet without
            // merges. The cell is closed with its style only.
            if (!covered.isEmpty() && covered.contains(qint64(r) << 16 | it.key())) {
                xml += QLatin1String("/>");
            } else if (it->isBool) {
                xml += it->number != 0 ? QLatin1String(" t=\"b\"><v>1</v></c>") : QLatin1String(" t=\"b\"><v>0</v></c>");
            } else if (it->isNumber) {
                xml += QLatin1String("><v>");
                xml += number(it->number);
                xml += QLatin1String("</v></c>");
            } else if (it->text.isEmpty()) {
                xml += QLatin1String("/>");
            } else {
                // Texts stand in the cell itself, so this form needs no shared string part. The
                // space attribute keeps blanks at either end from being dropped.
                xml += QLatin1String(" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
                xml += escaped(it->text);
                xml += QLatin1String("</t></is></c>");
            }
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData>");
    if (!sheet.m_merges.isEmpty()) {
        xml += QStringLiteral("<mergeCells count=\"%1\">").arg(sheet.m_merges.size());
        for (const QRect &m : sheet.m_merges)
            xml += QStringLiteral("<mergeCell ref=\"%1%2:%3%4\"/>")
                       .arg(columnName(m.left()))
                       .arg(m.top() + 1)
                       .arg(columnName(m.right()))
                       .arg(m.bottom() + 1);
        xml += QStringLiteral("</mergeCells>");
    }
    if (sheet.m_bCentered)
        xml += QStringLiteral("<printOptions horizontalCentered=\"1\" verticalCentered=\"1\"/>");
    else if (sheet.m_bHCenter)
        xml += QStringLiteral("<printOptions horizontalCentered=\"1\"/>");
    xml += QStringLiteral("<pageMargins left=\"%1\" right=\"%2\" top=\"%3\" bottom=\"%4\" header=\"%5\" footer=\"%6\"/>")
               .arg(number(sheet.m_margins[0]), number(sheet.m_margins[1]), number(sheet.m_margins[2]), number(sheet.m_margins[3]),
                    number(sheet.m_dHeaderMargin), number(sheet.m_dFooterMargin));
    // Without a paper and without landscape the element is left out and the reader's own settings
    // apply.
    if (sheet.m_nPaper > 0 || sheet.m_bLandscape) {
        xml += QStringLiteral("<pageSetup");
        if (sheet.m_nPaper > 0)
            xml += QStringLiteral(" paperSize=\"%1\"").arg(sheet.m_nPaper);
        xml += QStringLiteral(" orientation=\"%1\"/>").arg(sheet.m_bLandscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    }
    if (!sheet.m_strHeader.isEmpty() || !sheet.m_strFooter.isEmpty()) {
        xml += QStringLiteral("<headerFooter>");
        if (!sheet.m_strHeader.isEmpty())
            xml += QStringLiteral("<oddHeader>%1</oddHeader>").arg(escaped(sheet.m_strHeader));
        if (!sheet.m_strFooter.isEmpty())
            xml += QStringLiteral("<oddFooter>%1</oddFooter>").arg(escaped(sheet.m_strFooter));
        xml += QStringLiteral("</headerFooter>");
    }
    if (!sheet.m_breaks.isEmpty()) {
        QList<int> breaks = sheet.m_breaks.values();
        std::sort(breaks.begin(), breaks.end());
        // The breaks come from an unordered set and are sorted first. Each one spans the columns
        // up to 16383, the last one of an xlsx sheet.
        xml += QStringLiteral("<rowBreaks count=\"%1\" manualBreakCount=\"%1\">").arg(breaks.size());
        for (int b : qAsConst(breaks))
            xml += QStringLiteral("<brk id=\"%1\" max=\"16383\" man=\"1\"/>").arg(b);
        xml += QStringLiteral("</rowBreaks>");
    }
    if (!drawingRel.isEmpty())
        xml += QStringLiteral("<drawing r:id=\"%1\"/>").arg(drawingRel);
    xml += QStringLiteral("</worksheet>");
    return xml.toUtf8();
}

// Builds the drawing part and, through rels, the list that links it to the image parts.
// Relationship ids start again at 1 in each drawing, while firstImage continues over the whole
// package. The caller has to store the images under the same numbers, in the order of m_pictures.
QByteArray KXlsxBook::drawingXml(const KXlsxSheet &sheet, int firstImage, QByteArray *rels) const
{
    // Lengths in drawings are counted in units of 1/914400 inch, which is 9525 to a pixel at 96
    // pixels an inch: 100 pixels are 952500. The 64-bit type carries over into the products below.
    constexpr qint64 emu = 9525;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                                 "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"%1\">")
                      .arg(QLatin1String(kRelNs));
    QString rel = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (int i = 0; i < sheet.m_pictures.size(); ++i) {
        const KXlsxSheet::Picture &p = sheet.m_pictures.at(i);
        const QString cx = QString::number(p.width * emu), cy = QString::number(p.height * emu);
        xml += QStringLiteral("<xdr:oneCellAnchor><xdr:from><xdr:col>%1</xdr:col><xdr:colOff>%2</xdr:colOff><xdr:row>%3</xdr:row>"
                              "<xdr:rowOff>%4</xdr:rowOff></xdr:from><xdr:ext cx=\"%5\" cy=\"%6\"/>")
                   .arg(p.col)
                   .arg(p.dx * emu)
                   .arg(p.row)
                   .arg(p.dy * emu)
                   .arg(cx, cy);
        // %1 occurs several times and takes the same number each time, so the shape's id and its
        // image relationship always belong together.
        xml += QStringLiteral("<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"%1\" name=\"Picture %1\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
                              "</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId%1\"/><a:stretch><a:fillRect/></a:stretch>"
                              "</xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%2\" cy=\"%3\"/></a:xfrm>"
                              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>")
                   .arg(i + 1)
                   .arg(cx, cy);
        rel += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/image\" Target=\"../media/kxlsx%3.%4\"/>")
                   .arg(i + 1)
                   .arg(QLatin1String(kRelNs))
                   .arg(firstImage + i)
                   .arg(p.extension);
    }
    *rels = (rel + QStringLiteral("</Relationships>")).toUtf8();
    return (xml + QStringLiteral("</xdr:wsDr>")).toUtf8();
}

// Packs the parts in list order into a zip archive held in memory. On failure bytes is emptied, so
// a half-built archive never reaches the caller.
bool KXlsxBook::packageBytes(const QList<QPair<QString, QByteArray>> &parts, QByteArray *bytes)
{
    QBuffer buffer(bytes);
    QuaZip zip(&buffer);
    bool ok = zip.open(QuaZip::mdCreate);
    for (const auto &part : parts) {
        if (!ok)
            break;
        QuaZipFile file(&zip);
        // A part counts as written only if the full number of bytes was accepted.
        ok = file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first)) && file.write(part.second) == part.second.size();
        file.close();
        // Read after close(), because closing finishes the entry and can itself fail.
        ok = ok && file.getZipError() == 0;
    }
    if (zip.isOpen())
        zip.close();
    // The directory at the end of the archive is written by close(), so its result shows only now.
    ok = ok && zip.getZipError() == 0;
    if (!ok) {
        m_strError = QStringLiteral("the workbook could not be written (error %1)").arg(zip.getZipError());
        bytes->clear();
    }
    return ok;
}

bool KXlsxBook::save()
{
    if (m_bSaved)
        return true;
    m_bSaved = true;
    return save(m_strPath);
}

bool KXlsxBook::save(const QString &path)
{
    if (path.isEmpty()) {
        m_strError = QStringLiteral("the workbook has no path");
        return false;
    }
    // An xlsx package under another ending would be refused or misread by spreadsheets, so this is
    // checked before anything is built.
    if (m_kind == Xlsx && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        m_strError = QStringLiteral("an xlsx workbook is written only under a name ending in .xlsx");
        return false;
    }
    const QByteArray bytes = toBytes();
    // Empty bytes mean that building failed, and m_strError already tells why; the file at path is
    // then not touched.
    return !bytes.isEmpty() && writeFile(path, bytes);
}

QByteArray KXlsxBook::toBytes()
{
    // A workbook needs at least one sheet.
    if (m_lstSheets.isEmpty() && !isLoaded())
        addSheet(QStringLiteral("Sheet1"));
    // The binary form has a path of its own and never meets loaded parts, since load() refuses
    // such a book.
    if (m_kind == Xls)
        return kcompound::document(QStringLiteral("Workbook"), biffWorkbook());
    // With a loaded package the new sheets are merged into it, otherwise all parts are made from
    // nothing. Packing starts only when that has worked.
    QList<QPair<QString, QByteArray>> parts;
    QByteArray bytes;
    if (!(isLoaded() ? mergedParts(&parts) : freshParts(&parts)) || !packageBytes(parts, &bytes))
        return QByteArray();
    return bytes;
}

bool KXlsxBook::writeFile(const QString &path, const QByteArray &bytes)
{
    // Written beside the target and renamed, so a failure never leaves a short file in its place.
    const QString temp = path + QStringLiteral(".part");
    QFile file(temp);
    // A short write, on a full disk for instance, shows in the count. The flush below runs even
    // after a failure and can still turn success into failure, because buffered data may reach the
    // disk only then.
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    ok = file.flush() && ok;
    file.close();
    if (ok) {
        QFile::remove(path);
        ok = QFile::rename(temp, path);
    }
    if (!ok) {
        m_strError = QStringLiteral("the workbook could not be written");
        QFile::remove(temp);
    }
    return ok;
}

bool KXlsxBook::freshParts(QList<QPair<QString, QByteArray>> *out)
{
    // Makes a complete package. The content types, the workbook and its relationships grow
    // together in one loop over the sheets, so part name, sheet id and relationship id all come
    // from the same number n.
    QList<QPair<QString, QByteArray>> parts;
    QString types = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                   "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                                   "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                                   "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
    QString book = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>")
                       .arg(QLatin1String(kMainNs), QLatin1String(kRelNs));
    QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    // A workbook needs at least one sheet.
    if (m_lstSheets.isEmpty())
        addSheet(QStringLiteral("Sheet1"));
    // Runs on over all sheets, because the images share one folder.
    int image = 1;
    for (int i = 0; i < m_lstSheets.size(); ++i) {
        const KXlsxSheet &sheet = *m_lstSheets.at(i);
        const QString n = QString::number(i + 1);
        types += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
                                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                     .arg(n);
        book += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(escaped(sheet.m_strName), n);
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet%1.xml\"/>").arg(n, QLatin1String(kRelNs));
        // Stays empty for a sheet without pictures, and sheetXml() then writes no drawing element.
        QString drawing;
        if (!sheet.m_pictures.isEmpty()) {
            drawing = QStringLiteral("rId1");
            QByteArray drawingRels;
            // Has to come before the loop that stores the images. drawingXml() numbers its targets
            // from the present value of image, and the loop below then moves it on by one per
            // picture, giving the same names.
            parts << qMakePair(QStringLiteral("xl/drawings/drawing%1.xml").arg(n), drawingXml(sheet, image, &drawingRels));
            parts << qMakePair(QStringLiteral("xl/drawings/_rels/drawing%1.xml.rels").arg(n), drawingRels);
            parts << qMakePair(QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(n),
                               QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                              "<Relationship Id=\"rId1\" Type=\"%1/drawing\" Target=\"../drawings/drawing%2.xml\"/></Relationships>")
                                   .arg(QLatin1String(kRelNs), n)
                                   .toUtf8());
            for (const KXlsxSheet::Picture &p : sheet.m_pictures)
                parts << qMakePair(QStringLiteral("xl/media/kxlsx%1.%2").arg(image++).arg(p.extension), p.bytes);
            types += QStringLiteral("<Override PartName=\"/xl/drawings/drawing%1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>")
                         .arg(n);
        }
        parts << qMakePair(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), sheetXml(sheet, 0, drawing));
    }
    // The sheets have taken rId1 to rIdN, so the styles get the next one: rId4 in a book of three
    // sheets.
    rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/styles\" Target=\"styles.xml\"/></Relationships>")
                .arg(m_lstSheets.size() + 1)
                .arg(QLatin1String(kRelNs));
    types += QStringLiteral("</Types>");
    book += QStringLiteral("</sheets></workbook>");
    // Each call puts its part in front, so they end up in reverse order of these lines, with the
    // content types as the first entry of the archive.
    parts.prepend(qMakePair(QStringLiteral("xl/styles.xml"), stylesXml()));
    parts.prepend(qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels.toUtf8()));
    parts.prepend(qMakePair(QStringLiteral("xl/workbook.xml"), book.toUtf8()));
    parts.prepend(qMakePair(QStringLiteral("_rels/.rels"),
                            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                           "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
                                .arg(QLatin1String(kRelNs))
                                .toUtf8()));
    parts.prepend(qMakePair(QStringLiteral("[Content_Types].xml"), types.toUtf8()));
    *out = parts;
    return true;
}

bool KXlsxBook::load(const QString &path)
{
    // Cleared first and filled only after every check has passed, so a failed load leaves no parts
    // and no names behind.
    m_loaded.clear();
    m_lstLoadedNames.clear();
    if (m_kind == Xls) {
        m_strError = QStringLiteral("sheets are added only to an xlsx workbook");
        return false;
    }
    QList<QPair<QString, QByteArray>> parts;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        m_strError = QStringLiteral("the file is no workbook package");
        return false;
    }
    qint64 total = 0;
    bool ok = true;
    for (bool more = zip.goToFirstFile(); more && ok; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        ok = zip.getCurrentFileInfo(&info);
        if (!ok)
            break;
        const qint64 size = qint64(info.uncompressedSize);
        // Added before the check, so the part at hand already counts towards the limit for the
        // package.
        total += size;
        // Declared sizes are checked before anything is read, and the reading stops at them.
        ok = size >= 0 && size <= kMaxPart && total <= kMaxPackage
             && (size < 1024 * 1024 || qint64(info.compressedSize) * kMaxRatio >= size);
        if (!ok)
            break;
        QuaZipFile file(&zip);
        ok = file.open(QIODevice::ReadOnly);
        // One byte more than declared is asked for, so a part that unpacks to more than it claims
        // is noticed: its size then no longer equals the declared one. A shorter one fails the
        // same comparison.
        const QByteArray bytes = ok ? file.read(size + 1) : QByteArray();
        file.close();
        ok = ok && bytes.size() == size && file.getZipError() == 0;
        parts << qMakePair(info.name, bytes);
    }
    ok = ok && zip.getZipError() == 0;
    zip.close();
    QByteArray workbook;
    for (const auto &p : qAsConst(parts))
        if (p.first == QLatin1String("xl/workbook.xml"))
            workbook = p.second;
    QStringList names;
    // Reads the names of the sheets already there, in workbook order. getSheet() and sheetName()
    // use that order for the indices. Broken XML or a workbook without sheets fails the load.
    if (ok) {
        QXmlStreamReader reader(workbook);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("sheet"))
                names << reader.attributes().value(QLatin1String("name")).toString();
        }
        ok = !reader.hasError() && !names.isEmpty();
    }
    bool parts_ok = ok;
    // mergedParts() changes these parts without looking for them again, so a package that lacks
    // one is turned away here.
    for (const char *needed : {"[Content_Types].xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"}) {
        bool found = false;
        for (const auto &p : qAsConst(parts))
            found = found || p.first == QLatin1String(needed);
        parts_ok = parts_ok && found;
    }
    if (!parts_ok) {
        m_strError = QStringLiteral("the workbook package is cut or damaged");
        return false;
    }
    // All parts are kept as they were read, also those of kinds this code does not know, so they
    // pass through to the saved file unchanged.
    m_loaded = parts;
    m_lstLoadedNames = names;
    return true;
}

bool KXlsxBook::mergedParts(QList<QPair<QString, QByteArray>> *out)
{
    // Works on a copy, so the loaded package stays as it was and the book can be saved more than
    // once. The existing texts are extended at their closing tags, the styles are edited as a
    // document, and new parts are added at the end.
    QList<QPair<QString, QByteArray>> parts = m_loaded;
    // Gives access to the bytes inside parts for changing them in place, or null if no part has
    // that name.
    auto partAt = [&parts](const QString &name) -> QByteArray * {
        for (auto &p : parts)
            if (p.first == name)
                return &p.second;
        return nullptr;
    };
    QStringList names;
    for (const auto &p : qAsConst(parts))
        names << p.first;
    // Continues after the highest number in use, not after the count: with sheet1.xml and
    // sheet7.xml present, the first new part is sheet8.xml.
    const int firstPart = maxNumber(names, QRegularExpression(QStringLiteral("^xl/worksheets/sheet(\\d+)\\.xml$"))) + 1;
    QByteArray *book = partAt(QStringLiteral("xl/workbook.xml"));
    QByteArray *rels = partAt(QStringLiteral("xl/_rels/workbook.xml.rels"));
    QByteArray *types = partAt(QStringLiteral("[Content_Types].xml"));
    QByteArray *styles = partAt(QStringLiteral("xl/styles.xml"));
    QString bookText = QString::fromUtf8(*book), relsText = QString::fromUtf8(*rels), typesText = QString::fromUtf8(*types);
    // Relationship ids and sheet ids are counted apart, as each has its own highest value in the
    // package. Ids of another shape than rId and a number cannot clash with the new ones.
    int relId = maxNumber(QStringList{relsText}, QRegularExpression(QStringLiteral("Id=\"rId(\\d+)\"")));
    int sheetId = maxNumber(QStringList{bookText}, QRegularExpression(QStringLiteral("sheetId=\"(\\d+)\"")));
    // The new entries go in right before these closing tags, which leaves everything else in the
    // text as it was. A missing tag gives -1 and ends in the error below.
    const int sheetsEnd = bookText.lastIndexOf(QLatin1String("</sheets>"));
    const int relsEnd = relsText.lastIndexOf(QLatin1String("</Relationships>"));
    const int typesEnd = typesText.lastIndexOf(QLatin1String("</Types>"));

    // The styles: ours go after the package's own fonts, fills, borders and cell formats.
    QDomDocument doc;
    // The package's styles are outside text; the document parser recurses per level.
    bool ok = sheetsEnd > 0 && relsEnd > 0 && typesEnd > 0 && checkXMLText(*styles, nullptr) &&
              doc.setContent(*styles, true);
    Offsets at;
    QDomElement root = doc.documentElement();
    // Finds a list of the style sheet or appends an empty one. For the four lists used here an
    // empty one does not last: its count of 0 fails the check on the offsets.
    auto list = [&](const char *tag) {
        QDomElement e = root.firstChildElement(QLatin1String(tag));
        if (e.isNull()) {
            e = doc.createElementNS(QLatin1String(kMainNs), QLatin1String(tag));
            root.appendChild(e);
        }
        return e;
    };
    // Counts the elements that are there and does not trust the count attribute, since ids are
    // positions among those elements.
    auto countOf = [](const QDomElement &e) {
        int n = 0;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            ++n;
        return n;
    };
    QDomElement fontsEl, fillsEl, bordersEl, xfsEl;
    if (ok) {
        fontsEl = list("fonts");
        fillsEl = list("fills");
        bordersEl = list("borders");
        xfsEl = list("cellXfs");
        at = Offsets{countOf(fontsEl), countOf(fillsEl), countOf(bordersEl), countOf(xfsEl)};
        // Our entries 0 (the defaults) are replaced by the package's own defaults.
        at.fonts -= 1;
        // Our list starts with two reserved fills, the others with one default entry, and those
        // are not copied. For a package with 5 fills the offset is 3, so our fill 2 becomes number
        // 5.
        at.fills -= 2;
        at.borders -= 1;
        // Ensures the package has the default entries that our id 0 will refer to. at.xfs is still
        // the full count here; the 1 is taken off where sheetXml() is called.
        ok = at.fonts >= 0 && at.fills >= 0 && at.borders >= 0 && at.xfs >= 1;
    }
    if (ok) {
        // Our custom number formats take ids after the package's own.
        QDomElement numFmtsEl = root.firstChildElement(QStringLiteral("numFmts"));
        int firstNumFmtId = kFirstCustomNumFmt;
        // Starts at 164, or one past the highest id found: formats 164 and 170 in the package let
        // ours begin at 171.
        for (QDomElement c = numFmtsEl.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            firstNumFmtId = qMax(firstNumFmtId, c.attribute(QStringLiteral("numFmtId")).toInt() + 1);
        QStringList fonts, fills, borders, xfs, numFmts;
        styleParts(fonts, fills, borders, xfs, numFmts, at, firstNumFmtId);
        // The schema wants the number formats before the fonts, so a new list goes to the front
        // and not to the end.
        if (!numFmts.isEmpty() && numFmtsEl.isNull()) {
            numFmtsEl = doc.createElementNS(QLatin1String(kMainNs), QStringLiteral("numFmts"));
            root.insertBefore(numFmtsEl, root.firstChild());
        }
        for (int k = 0; k < numFmts.size(); ++k) {
            QDomElement f = doc.createElementNS(QLatin1String(kMainNs), QStringLiteral("numFmt"));
            f.setAttribute(QStringLiteral("numFmtId"), firstNumFmtId + k);
            f.setAttribute(QStringLiteral("formatCode"), numFmts.at(k));
            numFmtsEl.appendChild(f);
        }
        if (!numFmts.isEmpty())
            numFmtsEl.setAttribute(QStringLiteral("count"), countOf(numFmtsEl));
        auto append = [&](QDomElement &target, const QStringList &items, int skip) {
            QDomDocument frag;
            // The pieces are bare elements without a namespace. The wrapper gives them one common
            // root to parse and the main namespace, so they match the elements they join.
            const QString text = QStringLiteral("<x xmlns=\"%1\">%2</x>").arg(QLatin1String(kMainNs), items.mid(skip).join(QString()));
            if (!frag.setContent(text, true))
                return false;
            // importNode() copies the element into the target document, since a node belongs to
            // the document that made it. The walk over the fragment goes on undisturbed because
            // its own nodes stay where they are.
            for (QDomElement c = frag.documentElement().firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                target.appendChild(doc.importNode(c, true));
            target.setAttribute(QStringLiteral("count"), countOf(target));
            return true;
        };
        // The numbers of skipped entries equal what was taken off the offsets above. If one side
        // changed without the other, every id in the new cell formats would be off.
        ok = append(fontsEl, fonts, 1) && append(fillsEl, fills, 2) && append(bordersEl, borders, 1) && append(xfsEl, xfs, 1);
        *styles = doc.toByteArray(-1);
    }
    if (!ok) {
        m_strError = QStringLiteral("the workbook package is cut or damaged");
        return false;
    }
    QString newSheets, newRels, newTypes;
    for (int i = 0; i < m_lstSheets.size(); ++i) {
        const KXlsxSheet &sheet = *m_lstSheets.at(i);
        const QString n = QString::number(firstPart + i);
        newTypes += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
                                   "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                        .arg(n);
        // The r prefix is declared on the element itself, as the package's workbook may bind that
        // namespace to another prefix.
        newSheets += QStringLiteral("<sheet xmlns:r=\"%1\" name=\"%2\" sheetId=\"%3\" r:id=\"rId%4\"/>")
                         .arg(QLatin1String(kRelNs), escaped(sheet.m_strName))
                         .arg(++sheetId)
                         .arg(++relId);
        newRels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet%3.xml\"/>")
                       .arg(relId)
                       .arg(QLatin1String(kRelNs), n);
        QString drawing;
        if (!sheet.m_pictures.isEmpty()) {
            drawing = QStringLiteral("rId1");
            // The sheet's part number goes into the names of its images, and that number is new to
            // the package, so they stay apart from images of an earlier save that were loaded with
            // it.
            const QString prefix = QStringLiteral("kxlsx%1_").arg(n);
            QByteArray drawingRels;
            QByteArray drawingPart = drawingXml(sheet, 1, &drawingRels);
            // The drawing was made with plain numbers from 1, so the targets are renamed to match
            // the parts stored below: for sheet 8, "../media/kxlsx1.png" becomes
            // "../media/kxlsx8_1.png".
            drawingRels.replace("../media/kxlsx", ("../media/" + prefix).toUtf8());
            parts << qMakePair(QStringLiteral("xl/drawings/kxlsx%1.xml").arg(n), drawingPart);
            parts << qMakePair(QStringLiteral("xl/drawings/_rels/kxlsx%1.xml.rels").arg(n), drawingRels);
            parts << qMakePair(QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(n),
                               QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                              "<Relationship Id=\"rId1\" Type=\"%1/drawing\" Target=\"../drawings/kxlsx%2.xml\"/></Relationships>")
                                   .arg(QLatin1String(kRelNs), n)
                                   .toUtf8());
            int k = 1;
            for (const KXlsxSheet::Picture &p : sheet.m_pictures)
                parts << qMakePair(QStringLiteral("xl/media/%1%2.%3").arg(prefix).arg(k++).arg(p.extension), p.bytes);
            newTypes += QStringLiteral("<Override PartName=\"/xl/drawings/kxlsx%1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>")
                            .arg(n);
        }
        // The package's cell formats come first and our style 0 is not copied, hence the minus 1:
        // with 4 formats in the package, style 1 becomes 4.
        parts << qMakePair(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), sheetXml(sheet, at.xfs - 1, drawing));
    }
    // An extension may be declared only once in the content types, so it is added only where the
    // package lacks it. The comparison ignores case, as extensions do there.
    for (const char *ext : {"png", "jpeg"})
        if (!typesText.contains(QStringLiteral("Extension=\"%1\"").arg(QLatin1String(ext)), Qt::CaseInsensitive))
            newTypes += QStringLiteral("<Default Extension=\"%1\" ContentType=\"image/%1\"/>").arg(QLatin1String(ext));
    *book = (bookText.left(sheetsEnd) + newSheets + bookText.mid(sheetsEnd)).toUtf8();
    *rels = (relsText.left(relsEnd) + newRels + relsText.mid(relsEnd)).toUtf8();
    *types = (typesText.left(typesEnd) + newTypes + typesText.mid(typesEnd)).toUtf8();
    *out = parts;
    return true;
}
