// The binary form of a book: the workbook stream of BIFF8 records (the globals, then one
// substream per sheet), which save() wraps in a compound document.
#include "kxlsxbook.h"

#include <QCryptographicHash>
#include <QHash>
#include <QVector>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace kxlsbiff {

// The largest record body; longer data goes on in continuation records.
constexpr int kMaxBody = 8224;
// Style records 0-14 and the default cell format 15 come first; a book's own formats follow.
constexpr int kDefaultXf = 15;
// Style s of the book takes cell format 15 + s, so styles up to 4034 get a record of their own.
// The loop that writes the formats and xfOf() in biffSheet() apply the same bound; if one of them
// changed alone, cells could name formats that were not written.
constexpr int kMaxXf = 4050;
// Font index 4 does not exist in the format: the fifth record is font 5.
constexpr int kFirstOwnFont = 5;

// Record numbers as they stand in the file. Their order here means nothing: the order of records
// in the stream comes from the calls in biffWorkbook() and biffSheet(), and that order is part of
// the format.
enum Type : quint16 {
    tEof = 0x000A,
    tCalcCount = 0x000C,
    tCalcMode = 0x000D,
    tPrecision = 0x000E,
    tRefMode = 0x000F,
    tDelta = 0x0010,
    tIteration = 0x0011,
    tProtect = 0x0012,
    tPassword = 0x0013,
    tHeader = 0x0014,
    tFooter = 0x0015,
    tWindowProtect = 0x0019,
    tHorizontalBreaks = 0x001B,
    tDateMode = 0x0022,
    tLeftMargin = 0x0026,
    tRightMargin = 0x0027,
    tTopMargin = 0x0028,
    tBottomMargin = 0x0029,
    tPrintHeaders = 0x002A,
    tPrintGrid = 0x002B,
    tFont = 0x0031,
    tFormat = 0x041E,
    tContinue = 0x003C,
    tWindow1 = 0x003D,
    tBackup = 0x0040,
    tCodePage = 0x0042,
    tDefColWidth = 0x0055,
    tWriteAccess = 0x005C,
    tSaveRecalc = 0x005F,
    tColInfo = 0x007D,
    tGuts = 0x0080,
    tWsBool = 0x0081,
    tGridSet = 0x0082,
    tHCenter = 0x0083,
    tVCenter = 0x0084,
    tBoundSheet = 0x0085,
    tCountry = 0x008C,
    tHideObj = 0x008D,
    tPalette = 0x0092,
    tSetup = 0x00A1,
    tMms = 0x00C1,
    tDbCell = 0x00D7,
    tBookBool = 0x00DA,
    tXf = 0x00E0,
    tInterfaceHdr = 0x00E1,
    tInterfaceEnd = 0x00E2,
    tMergeCells = 0x00E5,
    tDrawingGroup = 0x00EB,
    tDrawing = 0x00EC,
    tObj = 0x005D,
    tSst = 0x00FC,
    tLabelSst = 0x00FD,
    tExtSst = 0x00FF,
    tTabId = 0x013D,
    tDsf = 0x0161,
    tRefreshAll = 0x01B7,
    tDimensions = 0x0200,
    tBlank = 0x0201,
    tNumber = 0x0203,
    tBoolErr = 0x0205,
    tRow = 0x0208,
    tIndex = 0x020B,
    tDefaultRowHeight = 0x0225,
    tWindow2 = 0x023E,
    tStyle = 0x0293,
    tBof = 0x0809,
};

// Little-endian record bodies.
struct Body {
    // The body so far, without the four header bytes that record() puts in front of it. The
    // appending methods return the object, so a whole body can be built within one call of
    // record().
    QByteArray d;
    Body &u8(unsigned v)
    {
        // Keeps the low byte only. The palette record relies on that when it passes c >> 16, c >>
        // 8 and c one after another.
        d.append(char(v & 0xFF));
        return *this;
    }
    Body &u16(unsigned v)
    {
        char b[2];
        // Only the low 16 bits are stored, whatever the caller passes, so a range has to be
        // settled before the call.
        qToLittleEndian(quint16(v), b);
        d.append(b, 2);
        return *this;
    }
    Body &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        d.append(b, 4);
        return *this;
    }
    Body &f64(double v)
    {
        quint64 bits;
        // The bits are copied rather than read through a cast pointer, which the language leaves
        // undefined for a double seen as an integer.
        memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        d.append(b, 8);
        return *this;
    }
    Body &bytes(const QByteArray &b)
    {
        d.append(b);
        return *this;
    }
};

// Appends one record: type, body length, body. The length field has 16 bits, but the format's own
// limit is lower, and the assertion guards it in debug builds only. Data that can grow past
// kMaxBody has to be split before it comes here, as continued() and stringTable() do.
void record(QByteArray &out, quint16 type, const QByteArray &body = QByteArray())
{
    Q_ASSERT(body.size() <= kMaxBody);
    Body head;
    head.u16(type).u16(unsigned(body.size()));
    out.append(head.d);
    out.append(body);
}

void record(QByteArray &out, quint16 type, const Body &body) { record(out, type, body.d); }

// Overwrites four bytes that are already in the stream, for positions that become known only
// later. The bytes from at to at + 3 must exist; nothing is appended.
void putU32(QByteArray &out, int at, quint32 v) { qToLittleEndian(v, out.data() + at); }

// Data longer than a record goes on in continuation records.
void continued(QByteArray &out, quint16 type, const QByteArray &data)
{
    // The test for 0 makes empty data still give one record with an empty body. 20000 bytes give
    // three records of 8224, 8224 and 3552 bytes, the first with the given type and the other two
    // as continuations.
    for (int at = 0; at == 0 || at < data.size(); at += kMaxBody)
        record(out, at ? quint16(tContinue) : type, data.mid(at, kMaxBody));
}

// A drawing record: version, instance, type and length, then the body.
QByteArray art(unsigned version, unsigned instance, unsigned type, const QByteArray &body = QByteArray())
{
    Body b;
    // Version and instance share the first 16 bits: the low four for the version, the upper twelve
    // for the instance. art(2, 6, ...) starts with 0x0062. The length counts the body without this
    // 8-byte header, so nested records are built from the inside out, each body finished before
    // its header is written.
    b.u16((version & 0x0F) | (instance & 0x0FFF) << 4).u16(type).u32(quint32(body.size())).bytes(body);
    return b.d;
}

// A sheet holds up to 1023 pictures: the shape identifiers of one cluster.
constexpr int kMaxPictures = 1023;

// Texts of Latin-1 characters are stored one byte a character, others as UTF-16.
bool wide(const QString &text)
{
    // One character above 0xFF turns the whole text to two bytes a character. "é" (0xE9) still
    // fits in one byte, while a single "ő" (0x151) makes the text wide.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

QByteArray characters(const QString &text, bool isWide)
{
    // With isWide false the upper byte of a character is dropped. The flag must therefore come
    // from wide() on this text, or on the longer text it was cut from, as in stringTable().
    QByteArray out;
    out.reserve(text.size() * (isWide ? 2 : 1));
    for (const QChar c : text) {
        if (isWide) {
            char b[2];
            qToLittleEndian(c.unicode(), b);
            out.append(b, 2);
        } else {
            out.append(char(c.unicode()));
        }
    }
    return out;
}

// A text with a one-byte (sheet names, fonts) or two-byte count (headers and footers).
QByteArray unicodeString(const QString &text, bool longCount)
{
    // The count is in UTF-16 units, not in bytes, and the flag byte after it says how wide they
    // are: "Abc" with a short count becomes 03 00 41 62 63. A short count holds at most 255, which
    // is why callers cut sheet and font names to 31 characters first.
    const bool w = wide(text);
    Body b;
    if (longCount)
        b.u16(unsigned(text.size()));
    else
        b.u8(unsigned(text.size()));
    b.u8(w ? 1 : 0).bytes(characters(text, w));
    return b.d;
}

// The 56 colours of indices 8 to 63; colours the book needs and the palette lacks take the
// places of unneeded ones, from the end.
struct Palette {
    // Counted from 0 here, while the file's colour numbers start at 8, hence the 8 + i wherever a
    // place becomes an index.
    unsigned rgb[56];
    // Set once a default colour has been replaced. Without that the palette record is left out and
    // the reader's default palette applies.
    bool changed = false;
    // The needed colours that have an exact place, by their number in the file. A colour that
    // found no place is absent, and of() then searches for a near one.
    QHash<unsigned, int> index;

    Palette()
    {
        for (int i = 0; i < 56; ++i)
            rgb[i] = KXlsxFormat::paletteRgb(8 + i);
    }
    // Works in two passes, so that a default colour the book uses is marked as kept before any
    // place is given away. Among equal default colours only the first counts as kept, so its
    // double further back may still be replaced. It has to run before the first call of of(),
    // since it changes the table that of() reads.
    void place(const QList<unsigned> &needed)
    {
        QList<unsigned> missing;
        QVector<bool> kept(56, false);
        for (unsigned c : needed) {
            bool found = false;
            for (int i = 0; i < 56 && !found; ++i)
                if (rgb[i] == c) {
                    kept[i] = true;
                    found = true;
                    index.insert(c, 8 + i);
                }
            if (!found && !missing.contains(c))
                missing << c;
        }
        // Goes down from index 63 and skips kept places. If none but the first default colour is
        // kept, the first missing colour gets index 63 and the next one 62. When the slots run
        // out, the remaining colours are left to the nearest match in of().
        int slot = 55;
        for (unsigned c : qAsConst(missing)) {
            while (slot >= 0 && kept[slot])
                --slot;
            if (slot < 0)
                break;
            rgb[slot] = c;
            kept[slot] = true;
            index.insert(c, 8 + slot);
            changed = true;
            --slot;
        }
    }
    // More colours than places: the nearest one.
    int of(unsigned c) const
    {
        // Exact places are answered from the hash. Otherwise the squared distance over red, green
        // and blue decides, and on a tie the lowest index wins because only a smaller distance
        // replaces the best one.
        const auto found = index.constFind(c);
        if (found != index.cend())
            return *found;
        int best = 8;
        long bestDistance = -1;
        for (int i = 0; i < 56; ++i) {
            const long dr = long((rgb[i] >> 16) & 0xFF) - long((c >> 16) & 0xFF);
            const long dg = long((rgb[i] >> 8) & 0xFF) - long((c >> 8) & 0xFF);
            const long db = long(rgb[i] & 0xFF) - long(c & 0xFF);
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = 8 + i;
            }
        }
        return best;
    }
};

Body bof(unsigned kind)
{
    // Always 16 bytes, which biffSheet() counts on when it computes its head size in advance. The
    // callers pass 0x0005 for the globals and 0x0010 for a sheet.
    Body b;
    b.u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06);
    return b;
}

// The size is stored in twentieths of a point, so 11 points become 220. The colour is a palette
// index, not an RGB value; callers pass 0x7FFF for a font without a colour of its own.
Body fontBody(double size, bool bold, bool italic, bool strike, bool underline, unsigned color, const QString &name)
{
    Body b;
    // The old bold flag too, which some readers still take instead of the weight.
    b.u16(unsigned(std::lround(size * 20))).u16((bold ? 0x01 : 0) | (italic ? 0x02 : 0) | (strike ? 0x08 : 0)).u16(color);
    b.u16(bold ? 700 : 400).u16(0).u8(underline ? 1 : 0).u8(0).u8(1).u8(0);
    b.bytes(unicodeString(name.left(31), false));
    return b;
}

// The record for index 0 differs from the fourteen after it in one byte of attribute flags.
Body styleXf(bool first)
{
    Body b;
    b.u16(0).u16(0).u16(0xFFF5).u8(0x20).u8(0).u8(0).u8(first ? 0x00 : 0xF4).u32(0).u32(0).u16(0x20C0);
    return b;
}

// Positions of the strings in the table, for the index record that follows it.
struct StringTable {
    // The finished record bodies: the first goes out as the string table record, the others as its
    // continuations. No body exceeds kMaxBody.
    QList<QByteArray> bodies;
    // Per bucket: the record and the offset in its body where the bucket's first string starts.
    QList<QPair<int, int>> buckets;
    // How many strings share one index entry. biffWorkbook() writes this number in front of the
    // entries, so it must be the one the buckets were made with.
    int bucketSize = 8;
};

// Packs the strings into record bodies and splits long ones by the format's rules. total counts
// the cells that use a string, while the list holds each text once, so the two header numbers
// usually differ. Plain continued() would not do here, because a string cut in two needs its flag
// byte repeated.
StringTable stringTable(const QStringList &strings, quint32 total)
{
    StringTable t;
    // Keeps the index at no more than 128 entries. 500 strings stay at the minimum of 8 per
    // bucket, which gives 63 buckets; 2000 strings give (2000 + 127) / 128 = 16 per bucket and 125
    // buckets.
    t.bucketSize = qMax(8, (strings.size() + 127) / 128);
    Body first;
    first.u32(total).u32(quint32(strings.size()));
    QByteArray current = first.d;
    auto flush = [&] {
        t.bodies << current;
        current.clear();
    };
    for (int n = 0; n < strings.size(); ++n) {
        const QString &s = strings.at(n);
        // Decided once for the whole string, so that its pieces in different records have the same
        // width.
        const bool w = wide(s);
        const int unit = w ? 2 : 1;
        // The count and flags stay with at least the first character.
        if (current.size() + 3 + unit > kMaxBody)
            flush();
        // Taken after the possible flush above, so the position is where this string's count
        // really lands and not the end of the record before.
        if (n % t.bucketSize == 0)
            t.buckets << qMakePair(t.bodies.size(), current.size());
        Body head;
        head.u16(unsigned(s.size())).u8(w ? 1 : 0);
        current.append(head.d);
        int pos = 0;
        while (pos < s.size()) {
            // Whole characters only: with 5 bytes left a wide string puts 2 characters here and
            // leaves one byte unused, so no character is split between two records.
            int room = (kMaxBody - current.size()) / unit;
            // Reached when a string fills the record exactly or to within one byte. The new record
            // opens with the flag byte, which is why its room is one byte less than kMaxBody.
            if (room <= 0) {
                flush();
                // A string going on in the next record repeats its flags there.
                current.append(char(w ? 1 : 0));
                room = (kMaxBody - 1) / unit;
            }
            const int take = qMin(room, s.size() - pos);
            current.append(characters(s.mid(pos, take), w));
            pos += take;
        }
    }
    // Also emits the last, partly filled body. Without any strings this gives one body holding
    // just the two counts.
    flush();
    return t;
}

} // namespace kxlsbiff

// Builds the globals first and the sheets after them. The tables that cells refer to by number
// (fonts, number formats, cell formats, colours, strings) are settled here, and the sheets only
// use the numbers. Sheet positions are unknown while the globals are written, so zeros are put
// down first and patched at the end.
QByteArray KXlsxBook::biffWorkbook() const
{
    using namespace kxlsbiff;
    // Colours of fonts and fills, in the palette.
    QList<unsigned> colors;
    for (const Style &s : m_lstStyles) {
        if (s.hasFont && s.font.m_nColor >= 0 && !colors.contains(unsigned(s.font.m_nColor)))
            colors << unsigned(s.font.m_nColor);
        if (s.format.m_bFill && !colors.contains(s.format.m_nFill))
            colors << s.format.m_nFill;
    }
    Palette palette;
    // Must come before the font and cell format records, which store palette indices; a colour
    // placed later would change the meaning of indices already written.
    palette.place(colors);

    // The shared strings of every sheet, each once.
    QHash<QString, int> sst;
    QStringList strings;
    quint32 total = 0;
    // A cell counts as a string here under the same conditions that make biffSheet() write a
    // string reference. If the two drifted apart, the lookup there would give 0 for an unknown
    // text and the cell would show the first string.
    for (const auto &sheet : m_lstSheets) {
        const QSet<qint64> covered = sheet->coveredCells();
        for (auto row = sheet->m_cells.cbegin(); row != sheet->m_cells.cend(); ++row)
            for (auto cell = row->cbegin(); cell != row->cend(); ++cell) {
                if (cell->isNumber || cell->isBool || cell->text.isEmpty() || covered.contains(qint64(row.key()) << 16 | cell.key()))
                    continue;
                // Counts each use, also of a text already in the table.
                ++total;
                if (!sst.contains(cell->text)) {
                    sst.insert(cell->text, strings.size());
                    strings << cell->text;
                }
            }
    }

    QByteArray out;
    record(out, tBof, bof(0x0005));
    record(out, tInterfaceHdr, Body().u16(1200));
    record(out, tMms, Body().u16(0));
    record(out, tInterfaceEnd);
    {
        Body access;
        access.bytes(unicodeString(QString(), true));
        // Padded with spaces to 112 bytes, the fixed length of this record.
        access.d.append(112 - access.d.size(), ' ');
        record(out, tWriteAccess, access);
    }
    record(out, tCodePage, Body().u16(1200));
    record(out, tDsf, Body().u16(0));
    {
        Body tabs;
        for (int i = 0; i < m_lstSheets.size(); ++i)
            tabs.u16(unsigned(i + 1));
        record(out, tTabId, tabs);
    }
    record(out, tWindowProtect, Body().u16(0));
    record(out, tProtect, Body().u16(0));
    record(out, tPassword, Body().u16(0));
    record(out, tWindow1, Body().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258));
    record(out, tBackup, Body().u16(0));
    record(out, tHideObj, Body().u16(0));
    record(out, tDateMode, Body().u16(0));
    record(out, tPrecision, Body().u16(1));
    record(out, tRefreshAll, Body().u16(0));
    record(out, tBookBool, Body().u16(0));

    // Fonts: four defaults, then each distinct font of the book's formats.
    const QString defaultName = QStringLiteral("Calibri");
    for (int i = 0; i < 4; ++i)
        record(out, tFont, fontBody(11, false, false, false, false, 0x7FFF, defaultName));
    QStringList fontKeys;
    // Stays 0, the first default font, for styles without a font and for style 0.
    std::vector<int> fontOfStyle(size_t(m_lstStyles.size()), 0);
    for (int s = 1; s < m_lstStyles.size(); ++s) {
        const Style &style = m_lstStyles.at(s);
        if (!style.hasFont)
            continue;
        const KXlsxFont &f = style.font;
        const QString key = f.key();
        // The place in fontKeys is also the order of the records, so a new font must be written at
        // the moment it joins the list. The first own font follows the four defaults and is number
        // 5, the next one 6.
        int k = fontKeys.indexOf(key);
        if (k < 0) {
            k = fontKeys.size();
            fontKeys << key;
            record(out, tFont,
                   fontBody(f.m_dSize > 0 ? f.m_dSize : 11, f.m_bBold, f.m_bItalic, f.m_bStrike, f.m_bUnderline,
                            f.m_nColor >= 0 ? unsigned(palette.of(unsigned(f.m_nColor))) : 0x7FFF,
                            f.m_strName.isEmpty() ? defaultName : f.m_strName));
        }
        fontOfStyle[size_t(s)] = kFirstOwnFont + k;
    }

    // Number formats: the built-in ones by their index, each other one defined once from 164.
    QStringList customFormats;
    std::vector<unsigned> formatOfStyle(size_t(m_lstStyles.size()), 0);
    for (int s = 1; s < m_lstStyles.size(); ++s) {
        const QString &code = m_lstStyles.at(s).format.m_strNumberFormat;
        int id = KXlsxFormat::builtinNumberFormatId(code);
        if (id < 0) {
            // Works like the fonts: the place in the list gives the id, so the second custom code
            // is always 165.
            int k = customFormats.indexOf(code);
            if (k < 0) {
                k = customFormats.size();
                customFormats << code;
                record(out, tFormat, Body().u16(unsigned(164 + k)).bytes(unicodeString(code, true)));
            }
            id = 164 + k;
        }
        formatOfStyle[size_t(s)] = unsigned(id);
    }

    // Fifteen style records and then the default cell format, which thus gets index 15. The loop
    // below goes on from there and style s lands on 15 + s, the number xfOf() in biffSheet() works
    // out again.
    for (int i = 0; i < kDefaultXf; ++i)
        record(out, tXf, styleXf(i == 0));
    record(out, tXf, Body().u16(0).u16(0).u16(0x0001).u8(0x20).u8(0).u8(0).u8(0).u32(0).u32(0).u16(0x20C0));
    // From the book's alignment values to the file's codes. The vertical table starts with 2
    // because the book's value 0 is bottom, while the file counts from top.
    static const unsigned hAlign[] = {0, 1, 2, 3, 5};
    static const unsigned vAlign[] = {2, 0, 1, 3};
    for (int s = 1; s < m_lstStyles.size() && kDefaultXf + s < kMaxXf; ++s) {
        const KXlsxFormat &f = m_lstStyles.at(s).format;
        auto line = [](int style) { return unsigned(style) & 0x0F; };
        auto lineColor = [](int style) { return style ? 64u : 0u; };
        // Four line styles of 4 bits each, then the left and right colours of 7 bits. The border
        // values go in unmapped, so the numbers of the enumeration are the file's own line codes.
        // Colour 64 stands for the automatic line colour and is set only where there is a line.
        const quint32 border1 = line(f.m_borders[KXlsxFormat::Left]) | line(f.m_borders[KXlsxFormat::Right]) << 4
                                | line(f.m_borders[KXlsxFormat::Top]) << 8 | line(f.m_borders[KXlsxFormat::Bottom]) << 12
                                | lineColor(f.m_borders[KXlsxFormat::Left]) << 16 | lineColor(f.m_borders[KXlsxFormat::Right]) << 23
                                | (f.m_bDiagonal ? 1u << 30 : 0u);
        const quint32 border2 = lineColor(f.m_borders[KXlsxFormat::Top]) | lineColor(f.m_borders[KXlsxFormat::Bottom]) << 7
                                | (f.m_bDiagonal ? (64u << 14 | 1u << 21) : 0u) | (f.m_bFill ? 1u << 26 : 0u);
        // Two 7-bit colours, foreground below and background above. Without a fill that is 64 | 65
        // << 7 = 0x20C0, the same value the style records and the default cell format carry.
        const unsigned fill = (f.m_bFill ? unsigned(palette.of(f.m_nFill)) : 64u) | 65u << 7;
        Body xf;
        xf.u16(unsigned(fontOfStyle[size_t(s)])).u16(formatOfStyle[size_t(s)]).u16(0x0001);
        // Horizontal code in the low three bits, wrap in bit 3, vertical code from bit 4. Centred
        // both ways with wrapping gives 2 | 8 | 1 << 4 = 0x1A. The indent has four bits, so 15 is
        // the largest it can hold.
        xf.u8(hAlign[f.m_hAlign] | (f.m_bWrap ? 0x08 : 0) | vAlign[f.m_vAlign] << 4).u8(0).u8(unsigned(f.m_nIndent) & 0x0F).u8(0xFC);
        xf.u32(border1).u32(border2).u16(fill);
        record(out, tXf, xf);
    }
    record(out, tStyle, Body().u16(0x8000).u8(0).u8(0xFF));
    if (palette.changed) {
        Body colorsBody;
        colorsBody.u16(56);
        for (unsigned c : palette.rgb)
            colorsBody.u8(c >> 16).u8(c >> 8).u8(c).u8(0);
        record(out, tPalette, colorsBody);
    }
    QList<int> sheetOffsets;
    for (const auto &sheet : m_lstSheets) {
        // The position of the body, past the 4-byte header of the record about to be written. Its
        // first four bytes are the zeros that putU32() later replaces with the start of the sheet.
        sheetOffsets << out.size() + 4;
        Body b;
        b.u32(0).u8(0).u8(0).bytes(unicodeString(sheet->m_strName.left(31), false));
        record(out, tBoundSheet, b);
    }
    record(out, tCountry, Body().u16(1).u16(1));

    // The pictures of all sheets in one store; each sheet with pictures is one drawing.
    std::vector<int> drawingOf(size_t(m_lstSheets.size()), 0), firstPictureOf(size_t(m_lstSheets.size()), 0);
    {
        QByteArray store, clusters;
        int drawings = 0, pictures = 0, shapes = 0;
        quint32 spidMax = 0;
        for (int i = 0; i < m_lstSheets.size(); ++i) {
            const KXlsxSheet &sheet = *m_lstSheets.at(i);
            // biffDrawing() applies the same limit. Both must agree, or the shapes of later sheets
            // would point at the wrong pictures in the store.
            const int count = qMin(sheet.m_pictures.size(), kMaxPictures);
            if (!count)
                continue;
            // Numbered from 1 over the sheets that have pictures; 0 stays for a sheet without any,
            // and biffSheet() then writes no drawing.
            drawingOf[size_t(i)] = ++drawings;
            // The number of pictures stored before this sheet. biffDrawing() adds the place within
            // the sheet and 1 to get the store number: with 3 pictures before it, a sheet's first
            // picture is number 4.
            firstPictureOf[size_t(i)] = pictures;
            for (int k = 0; k < count; ++k) {
                const KXlsxSheet::Picture &p = sheet.m_pictures.at(k);
                const bool png = p.extension == QLatin1String("png");
                const QByteArray uid = QCryptographicHash::hash(p.bytes, QCryptographicHash::Md4);
                // The picture's bytes go in unchanged after their 16-byte digest and one marker
                // byte. The size field of the entry covers this whole record including its header,
                // which is why the blip is built first.
                const QByteArray blip = art(0, png ? 0x6E0 : 0x46A, png ? 0xF01E : 0xF01D, uid + QByteArray(1, char(0xFF)) + p.bytes);
                const unsigned type = png ? 6 : 5;
                Body entry;
                entry.u8(type).u8(type).bytes(uid).u16(0xFF).u32(quint32(blip.size())).u32(1).u32(0).u8(0).u8(0).u8(0).u8(0).bytes(blip);
                store.append(art(2, type, 0xF007, entry.d));
            }
            pictures += count;
            shapes += count + 1;
            // Each drawing owns 1024 shape identifiers starting at its number times 1024, so the
            // value of the last drawing is also the largest. For drawing 2 with 3 pictures that is
            // 2048 + 3 + 1 = 2052.
            spidMax = quint32(drawings) * 1024 + quint32(count) + 1;
            clusters.append(Body().u32(quint32(drawings)).u32(quint32(count) + 2).d);
        }
        if (pictures) {
            Body dgg;
            dgg.u32(spidMax).u32(quint32(drawings) + 1).u32(quint32(shapes)).u32(quint32(drawings)).bytes(clusters);
            continued(out, tDrawingGroup, art(0xF, 0, 0xF000, art(0, 0, 0xF006, dgg.d) + art(0xF, unsigned(pictures), 0xF001, store)));
        }
    }

    const StringTable table = stringTable(strings, total);
    QList<int> recordStarts;
    for (int i = 0; i < table.bodies.size(); ++i) {
        // Taken before the record is appended, so it points at the header; the 4 added below leads
        // to the body.
        recordStarts << out.size();
        record(out, i ? tContinue : tSst, table.bodies.at(i));
    }
    Body ext;
    ext.u16(unsigned(table.bucketSize));
    for (const auto &bucket : table.buckets) {
        // Readers need both the place in the stream and the place in the record, header included.
        // The first string stands after the two counts, at 4 + 8 = 12.
        const int inRecord = 4 + bucket.second;
        ext.u32(quint32(recordStarts.at(bucket.first) + inRecord)).u16(unsigned(inRecord)).u16(0);
    }
    // The index is only a help to readers: one that would not fit in a record is left short.
    ext.d.truncate(qMin(ext.d.size(), kMaxBody - (kMaxBody - 2) % 8));
    record(out, tExtSst, ext);
    record(out, tEof);

    for (int i = 0; i < m_lstSheets.size(); ++i) {
        // The stream's present end is where the sheet begins. It has to be patched in before the
        // append, and biffSheet() gets the same number because its index holds positions from the
        // start of the stream.
        putU32(out, sheetOffsets.at(i), quint32(out.size()));
        out.append(biffSheet(*m_lstSheets.at(i), quint32(out.size()), sst, i == 0, drawingOf[size_t(i)], firstPictureOf[size_t(i)]));
    }
    return out;
}

// Writes one sheet's substream. The index at its head holds positions of records that come later,
// so the body is built apart, with its start worked out beforehand from the number of row blocks.
// The parameter at is the sheet's position in the workbook stream, and sst must be the map the
// string table was written from.
QByteArray KXlsxBook::biffSheet(const KXlsxSheet &sheet, quint32 at, const QHash<QString, int> &sst, bool first, int drawing,
                                int firstPicture) const
{
    using namespace kxlsbiff;
    // Rows with a height but no cells need a row record too. They are added behind the sorted
    // keys, so the list is sorted again; the grouping into blocks below depends on ascending rows.
    QList<int> rows = sheet.m_cells.keys();
    for (auto it = sheet.m_heights.cbegin(); it != sheet.m_heights.cend(); ++it)
        if (!sheet.m_cells.contains(it.key()))
            rows << it.key();
    std::sort(rows.begin(), rows.end());
    int firstCol = -1, lastCol = -1;
    for (const auto &cells : sheet.m_cells)
        if (!cells.isEmpty()) {
            firstCol = firstCol < 0 ? cells.firstKey() : qMin(firstCol, cells.firstKey());
            lastCol = qMax(lastCol, cells.lastKey());
        }
    const quint32 firstRow = rows.isEmpty() ? 0 : quint32(rows.first());
    // One past the last row, as the dimensions and the index want it. A sheet without rows gives 0
    // for both ends.
    const quint32 endRow = rows.isEmpty() ? 0 : quint32(rows.last() + 1);
    int blockCount = 0;
    // Rows are grouped by 32, and only groups with a row in them count. Rows 0, 5 and 40 make two
    // blocks, so the head is 4 + 16 + 4 + 16 + 4 * 2 = 48 bytes.
    for (int i = 0, last = -1; i < rows.size(); ++i)
        if (rows.at(i) / 32 != last) {
            last = rows.at(i) / 32;
            ++blockCount;
        }
    // The body follows the start record and the index, whose size the block count fixes.
    const int headSize = 4 + 16 + 4 + 16 + 4 * blockCount;
    const quint32 base = at + quint32(headSize);

    QByteArray body;
    record(body, tCalcMode, Body().u16(1));
    record(body, tCalcCount, Body().u16(100));
    record(body, tRefMode, Body().u16(1));
    record(body, tIteration, Body().u16(0));
    record(body, tDelta, Body().f64(0.001));
    record(body, tSaveRecalc, Body().u16(1));
    record(body, tPrintHeaders, Body().u16(0));
    record(body, tPrintGrid, Body().u16(0));
    record(body, tGridSet, Body().u16(1));
    record(body, tGuts, Body().u16(0).u16(0).u16(0).u16(0));
    record(body, tDefaultRowHeight, Body().u16(0).u16(300));
    record(body, tWsBool, Body().u16(0x04C1));
    if (!sheet.m_breaks.isEmpty()) {
        QList<int> breaks = sheet.m_breaks.values();
        std::sort(breaks.begin(), breaks.end());
        // As many as a sheet of this form keeps.
        breaks = breaks.mid(0, 1026);
        Body b;
        b.u16(unsigned(breaks.size()));
        for (int row : qAsConst(breaks))
            b.u16(unsigned(row)).u16(0).u16(255);
        record(body, tHorizontalBreaks, b);
    }
    if (!sheet.m_strHeader.isEmpty())
        record(body, tHeader, unicodeString(sheet.m_strHeader, true));
    if (!sheet.m_strFooter.isEmpty())
        record(body, tFooter, unicodeString(sheet.m_strFooter, true));
    record(body, tHCenter, Body().u16(sheet.m_bCentered || sheet.m_bHCenter ? 1 : 0));
    record(body, tVCenter, Body().u16(sheet.m_bCentered ? 1 : 0));
    record(body, tLeftMargin, Body().f64(sheet.m_margins[0]));
    record(body, tRightMargin, Body().f64(sheet.m_margins[1]));
    record(body, tTopMargin, Body().f64(sheet.m_margins[2]));
    record(body, tBottomMargin, Body().f64(sheet.m_margins[3]));
    {
        // Without a paper the printer's settings stand.
        const bool paper = sheet.m_nPaper > 0;
        Body setup;
        setup.u16(paper ? unsigned(sheet.m_nPaper) : 0).u16(100).u16(1).u16(1).u16(1);
        setup.u16((sheet.m_bLandscape ? 0 : 0x02) | (paper ? 0 : 0x04)).u16(600).u16(600);
        setup.f64(sheet.m_dHeaderMargin).f64(sheet.m_dFooterMargin).u16(1);
        record(body, tSetup, setup);
    }
    // Kept for the index, so it must be taken directly before the record it points at.
    const quint32 defColWidthAt = base + quint32(body.size());
    record(body, tDefColWidth, Body().u16(8));
    for (auto it = sheet.m_widths.cbegin(); it != sheet.m_widths.cend(); ++it) {
        // Widths are stored in 1/256 of a character: 10 characters become 2560. A width of 0 also
        // sets the hidden flag in the record.
        const unsigned width = unsigned(qBound(0L, std::lround(it.value() * 256), 65535L));
        record(body, tColInfo, Body().u16(unsigned(it.key())).u16(unsigned(it.key())).u16(width).u16(kDefaultXf).u16(width ? 0 : 1).u16(0));
    }
    record(body, tDimensions,
           Body().u32(firstRow).u32(endRow).u16(firstCol < 0 ? 0 : unsigned(firstCol)).u16(lastCol < 0 ? 0 : unsigned(lastCol + 1)).u16(0));

    const QSet<qint64> covered = sheet.coveredCells();
    // Style 0 and styles past the limit get the default cell format, since no record of their own
    // was written for them.
    auto xfOf = [](int style) { return unsigned(style && kDefaultXf + style < kMaxXf ? kDefaultXf + style : kDefaultXf); };
    QList<quint32> dbCells;
    // One round per block: first the row records, then the cells of those rows, then the block's
    // closing record. The positions stored in that last record only work with this order.
    for (int i = 0; i < rows.size();) {
        int end = i;
        while (end < rows.size() && rows.at(end) / 32 == rows.at(i) / 32)
            ++end;
        const int firstRowAt = body.size();
        for (int k = i; k < end; ++k) {
            const int r = rows.at(k);
            const auto cells = sheet.m_cells.constFind(r);
            const bool hasCells = cells != sheet.m_cells.cend() && !cells->isEmpty();
            const bool custom = sheet.m_heights.contains(r);
            // Twentieths of a point: 15 points are 300, which is also the default. A height of 0
            // set on purpose marks the row as hidden.
            const unsigned twips = custom ? unsigned(std::lround(sheet.m_heights.value(r) * 20)) : 300;
            Body row;
            row.u16(unsigned(r)).u16(hasCells ? unsigned(cells->firstKey()) : 0).u16(hasCells ? unsigned(cells->lastKey() + 1) : 0);
            row.u16(twips).u16(0).u16(0).u32(0x000F0100u | (custom ? 0x40 : 0) | (custom && twips == 0 ? 0x20 : 0));
            record(body, tRow, row);
        }
        QList<int> firstCells;
        for (int k = i; k < end; ++k) {
            const int r = rows.at(k);
            const auto cells = sheet.m_cells.constFind(r);
            // Noted before the row's first cell is written. Rows without cells get -1, which
            // becomes a distance of 0 below.
            firstCells << (cells == sheet.m_cells.cend() || cells->isEmpty() ? -1 : body.size());
            if (cells == sheet.m_cells.cend())
                continue;
            for (auto cell = cells->cbegin(); cell != cells->cend(); ++cell) {
                Body b;
                b.u16(unsigned(r)).u16(unsigned(cell.key())).u16(xfOf(cell->style));
                // Comes first, so a cell hidden under a merge keeps its format but not its value.
                // The order of these branches matches the test that collected the shared strings.
                if (covered.contains(qint64(r) << 16 | cell.key())) {
                    record(body, tBlank, b);
                } else if (cell->isNumber) {
                    record(body, tNumber, b.f64(cell->number));
                } else if (cell->isBool) {
                    record(body, tBoolErr, b.u8(cell->number != 0 ? 1 : 0).u8(0));
                } else if (cell->text.isEmpty()) {
                    record(body, tBlank, b);
                } else {
                    record(body, tLabelSst, b.u32(quint32(sst.value(cell->text))));
                }
            }
        }
        Body db;
        db.u32(quint32(body.size() - firstRowAt));
        // The first row's cells from the end of the first row record, each next from the one before.
        int previous = firstRowAt + 20;
        for (int start : qAsConst(firstCells)) {
            if (start < 0) {
                db.u16(0);
                continue;
            }
            db.u16(unsigned(start - previous));
            previous = start;
        }
        // Absolute position of the closing record, gathered for the index. There is one per block,
        // which makes the list as long as blockCount.
        dbCells << base + quint32(body.size());
        record(body, tDbCell, db);
        i = end;
    }
    if (drawing)
        body.append(biffDrawing(sheet, drawing, firstPicture));
    // Only the first sheet of the book carries the bits 0x0600, so that one sheet opens as the
    // selected one.
    unsigned window = 0x00B4 | (sheet.m_bGrid ? 0x02 : 0) | (first ? 0x0600 : 0);
    record(body, tWindow2, Body().u16(window).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u32(0));
    // 1026 ranges of 8 bytes and the count make 8210 bytes, just under kMaxBody; further ranges go
    // into more records of the same type.
    for (int i = 0; i < sheet.m_merges.size(); i += 1026) {
        const QList<QRect> part = sheet.m_merges.mid(i, 1026);
        Body b;
        b.u16(unsigned(part.size()));
        for (const QRect &m : part)
            b.u16(unsigned(m.top())).u16(unsigned(m.bottom())).u16(unsigned(m.left())).u16(unsigned(m.right()));
        record(body, tMergeCells, b);
    }
    record(body, tEof);

    QByteArray out;
    record(out, tBof, bof(0x0010));
    Body index;
    index.u32(0).u32(firstRow).u32(endRow).u32(defColWidthAt);
    for (quint32 p : qAsConst(dbCells))
        index.u32(p);
    record(out, tIndex, index);
    // The positions in the index were computed from headSize. Whoever changes the start record or
    // the index has to change that sum as well.
    Q_ASSERT(out.size() == headSize);
    out.append(body);
    return out;
}

// Writes the sheet's pictures as shapes, each followed by its object record. The shapes form one
// nested structure whose lengths cover all of it, so every piece is built before the first record
// goes out. The drawing and picture numbers must be the ones biffWorkbook() used for the store.
QByteArray KXlsxBook::biffDrawing(const KXlsxSheet &sheet, int drawing, int firstPicture) const
{
    using namespace kxlsbiff;
    // Sizes in pixels as the sheet shows them: a character of the default font is 7 pixels, a
    // point 4/3 of one; columns and rows without a size of their own are 64 and 20.
    auto colWidth = [&](int c) { return sheet.m_widths.contains(c) ? int(sheet.m_widths.value(c) * 7 + 0.5) : 64; };
    auto rowHeight = [&](int r) { return sheet.m_heights.contains(r) ? int(sheet.m_heights.value(r) * 4 / 3 + 0.5) : 20; };
    // Where a distance from the start of a column or row falls: the cell, and the part of it
    // in 1024ths of its width or 256ths of its height.
    auto place = [](int cell, int offset, int last, int unit, const std::function<int(int)> &size) {
        // Walks over whole cells until the rest falls inside one. With columns of 64 pixels, an
        // offset of 100 ends in the next column with 36 pixels left, stored as 36 * 1024 / 64 =
        // 576. Columns of width 0 are passed over, and past the last cell the part is held at unit
        // - 1.
        while (cell < last && offset >= size(cell)) {
            offset -= size(cell);
            ++cell;
        }
        const int s = size(cell);
        return std::make_pair(cell, s > 0 ? qMin(unit - 1, offset * unit / s) : 0);
    };
    const int count = qMin(sheet.m_pictures.size(), kMaxPictures);
    // The group shape takes the first identifier of the drawing's 1024 and picture k takes group +
    // k + 1, so 1023 pictures exactly fill the range.
    const quint32 group = quint32(drawing) * 1024;
    const QByteArray groupShape =
        art(0xF, 0, 0xF004, art(1, 0, 0xF009, QByteArray(16, '\0')) + art(2, 0, 0xF00A, Body().u32(group).u32(0x0005).d));
    QList<QByteArray> shapes;
    for (int k = 0; k < count; ++k) {
        const KXlsxSheet::Picture &p = sheet.m_pictures.at(k);
        const auto left = place(p.col, p.dx, maxCols() - 1, 1024, colWidth);
        const auto top = place(p.row, p.dy, maxRows() - 1, 256, rowHeight);
        // The far edge is measured from the near one. The stored part is turned back into pixels,
        // the width is added, and the walk starts again at the left cell, not at column 0.
        const auto right = place(left.first, left.second * colWidth(left.first) / 1024 + p.width, maxCols() - 1, 1024, colWidth);
        const auto bottom = place(top.first, top.second * rowHeight(top.first) / 256 + p.height, maxRows() - 1, 256, rowHeight);
        Body anchor;
        anchor.u16(0).u16(unsigned(left.first)).u16(unsigned(left.second)).u16(unsigned(top.first)).u16(unsigned(top.second));
        anchor.u16(unsigned(right.first)).u16(unsigned(right.second)).u16(unsigned(bottom.first)).u16(unsigned(bottom.second));
        // A picture frame with an anchor, showing the store's picture (counted from 1).
        shapes << art(0xF, 0, 0xF004,
                      art(2, 75, 0xF00A, Body().u32(group + quint32(k) + 1).u32(0x0A00).d)
                          + art(3, 1, 0xF00B, Body().u16(0x4104).u32(quint32(firstPicture + k + 1)).d) + art(0, 0, 0xF010, anchor.d)
                          + art(0, 0, 0xF011));
    }
    // Group shape and pictures together. Both enclosing headers state their length up front,
    // though their content is spread over several records.
    int shapeBytes = groupShape.size();
    for (const QByteArray &shape : qAsConst(shapes))
        shapeBytes += shape.size();
    const QByteArray head = art(0, unsigned(drawing), 0xF008, Body().u32(quint32(count) + 1).u32(group + quint32(count)).d);
    // The drawing's records split so that each shape's object record follows its shape.
    Body start;
    // These two headers are written by hand and not with art(), because their bodies do not end in
    // this record. The outer length adds 8 for the header of the inner container.
    start.u16(0x000F).u16(0xF002).u32(quint32(head.size() + 8 + shapeBytes)).bytes(head);
    start.u16(0x000F).u16(0xF003).u32(quint32(shapeBytes)).bytes(groupShape);
    QByteArray out;
    for (int k = 0; k < count; ++k) {
        // The first record carries the opening headers and the group shape as well as the first
        // picture; later ones hold a single shape.
        record(out, tDrawing, k ? shapes.at(k) : start.d + shapes.at(k));
        Body obj;
        obj.u16(0x15).u16(0x12).u16(8).u16(unsigned(k + 1)).u16(0x6011).u32(0).u32(0).u32(0);
        obj.u16(0x07).u16(2).u16(0xFFFF).u16(0x08).u16(2).u16(0x0001).u16(0).u16(0);
        record(out, tObj, obj);
    }
    return out;
}
