/*
 * Checks XML text for valid encoding and bounded element nesting before a parser that recurses per
 * level sees it, and prepares text for that parser. Bytes in ASCII-compatible encodings are
 * scanned directly and others are decoded to UTF-16 first; the same templates serve both widths.
 * The scan fills an XmlScan, and finishScan turns it into a reason, reading the text again with a
 * stream reader only if entity texts might add elements. An empty reason means success throughout.
 * setCheckedXMLContent joins the steps in the order they need: check, resolve wide character
 * references, parse, compare the root name.
 */
#include "kxmlcheck.h"
#include "kxmlencoding.h"
#include <QDomDocument>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <cstring>

namespace {

// The first three can be scanned as raw bytes, because markup characters in them are the same
// single bytes as in ASCII. Other means the text has to be decoded before the scan.
enum class XmlCharset { Utf8, Ascii, Latin1, Other };

// State of one scan, to be created afresh for each text. depth is the number of elements open at
// the current position, and line stays 1 until the limit is exceeded.
struct XmlScan {
    int depth = 0;
    qint64 line = 1;
    bool tooDeep = false;
    // An internal entity whose text holds markup or references: its elements are counted by a
    // reader that expands it.
    bool entityMarkup = false;
};

// Returns end, not null, when the character is absent, so callers test the result against end
// before reading through it.
template <class C> const C *findChar(const C *p, const C *end, C c)
{
    while (p < end && *p != c)
        ++p;
    return p;
}

// The byte version hands the search to memchr, whose null result is mapped to end to keep the same
// contract. It needs p <= end, as the length would otherwise wrap to a huge size.
template <> const uchar *findChar(const uchar *p, const uchar *end, uchar c)
{
    const void *found = memchr(p, c, size_t(end - p));
    return found ? static_cast<const uchar *>(found) : end;
}

template <class C> bool startsWith(const C *p, const C *end, const char *text)
{
    // The bound is tested before each read, so a text that stops after "<!-" simply does not match
    // "<!--".
    for (; *text; ++text, ++p)
        if (p >= end || *p != C(uchar(*text)))
            return false;
    return true;
}

// Just past the first `mark` at or after p, or end.
template <class C> const C *pastMark(const C *p, const C *end, const char *mark)
{
    // Only places where the first character matches are compared in full, so long comments and
    // sections are crossed at the speed of findChar.
    const C first = C(uchar(mark[0]));
    for (p = findChar(p, end, first); p < end; p = findChar(p + 1, end, first))
        if (startsWith(p, end, mark))
            return p + strlen(mark);
    return end;
}

// Past a markup declaration "<!..." (a document type with its internal subset, brackets and
// quotes honoured); notes entity texts that hold markup.
template <class C> const C *pastDeclaration(const C *p, const C *end, XmlScan &scan)
{
    // Counts open square brackets so that a '>' inside the internal subset does not end the
    // declaration. In <!DOCTYPE a [<!ENTITY b "c">]> the first '>' is met with brackets at 1 and
    // passed over; the second is met at 0 and ends it.
    int brackets = 0;
    for (p += 2; p < end; ++p) {
        const C c = *p;
        if (c == C('"') || c == C('\'')) {
            const C *close = findChar(p + 1, end, c);
            // Only quoted text inside the subset can define an entity, so an '&' in a system
            // identifier before the bracket sets nothing. Attribute defaults are caught too, which
            // merely costs the extra stream reading.
            if (brackets > 0)
                for (const C *q = p + 1; q < close; ++q)
                    if (*q == C('<') || *q == C('&') || *q == C('%'))
                        scan.entityMarkup = true;
            p = close;
            if (p >= end)
                return end;
        } else if (c == C('[')) {
            ++brackets;
        } else if (c == C(']')) {
            --brackets;
        } else if (c == C('<') && startsWith(p, end, "<!--")) {
            // Comments are skipped whole because an apostrophe in one would otherwise open a quote
            // and swallow the markup after it. The minus one makes up for the loop's own ++p.
            p = pastMark(p + 4, end, "-->") - 1;
        } else if (c == C('<') && startsWith(p, end, "<?")) {
            p = pastMark(p + 2, end, "?>") - 1;
        } else if (c == C('>') && brackets <= 0) {
            return p + 1;
        }
    }
    return end;
}

// One pass over the markup: element depth, without building anything. Text the parser would
// refuse is left to the parser; only the depth reached before it counts.
template <class C> void scanMarkup(const C *p, const C *end, int maxDepth, XmlScan &scan)
{
    // Lines are counted only once the limit is exceeded, which spares ordinary documents the work.
    const C *counted = p;
    const auto countLines = [&](const C *upTo) {
        for (; counted < upTo; ++counted)
            if (*counted == C('\n'))
                ++scan.line;
    };
    while (p < end) {
        p = findChar(p, end, C('<'));
        if (p >= end)
            return;
        // The order of these tests matters: "<!--" and "<![CDATA[" also begin with "<!", so the
        // general declaration case has to come after them.
        if (startsWith(p, end, "<!--")) {
            p = pastMark(p + 4, end, "-->");
        } else if (startsWith(p, end, "<![CDATA[")) {
            p = pastMark(p + 9, end, "]]>");
        } else if (startsWith(p, end, "<?")) {
            p = pastMark(p + 2, end, "?>");
        } else if (startsWith(p, end, "<!")) {
            p = pastDeclaration(p, end, scan);
        } else if (startsWith(p, end, "</")) {
            // Names are not matched against the opening tag; an end tag just lowers the depth, and
            // mismatches are for the parser to refuse.
            --scan.depth;
            p = findChar(p + 2, end, C('>'));
        } else {
            const C *tag = p;
            C last = 0;
            for (++p; p < end && *p != C('>'); ++p) {
                // Quoted values are jumped over, since a '>' is allowed in them. After the jump p
                // is on the closing quote, so last becomes the quote and <a b="/"> is not mistaken
                // for an empty element.
                if (*p == C('"') || *p == C('\'')) {
                    p = findChar(p + 1, end, *p);
                    if (p >= end)
                        return;
                }
                last = *p;
            }
            // A tag ending in "/>" opens nothing. With maxDepth 2, <a><b/><c><d> counts a as 1,
            // skips b, counts c as 2 and stops at d with 3.
            if (p < end && last != C('/') && ++scan.depth > maxDepth) {
                countLines(tag);
                scan.tooDeep = true;
                return;
            }
        }
    }
}

// Returns the offset of the first byte of the first invalid sequence, or -1 when the whole range
// is valid UTF-8.
int utf8Invalid(const uchar *p, const uchar *end)
{
    const uchar *start = p;
    while (p < end) {
        // Runs of ASCII go eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            // Copied rather than read through a cast pointer, because p need not be aligned for a
            // 64-bit read. The mask tests the top bit of all eight bytes at once.
            memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        // The fast loop can end exactly at end, for instance on 16 ASCII bytes, and the read below
        // would then be out of range.
        if (p >= end)
            break;
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        uint code = 0;
        uint least = 0;
        // Sets the count of continuation bytes, the payload bits of the lead byte and the smallest
        // code this length may encode. Lead bytes C0 and C1 could only start overlong forms, so
        // they fall to the error case with stray continuation bytes and F5 upwards.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, code = c & 0x1F, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, code = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, code = c & 0x07, least = 0x10000;
        } else {
            return int(p - start);
        }
        // A sequence cut off by the end of the text is invalid: E2 82 leaves 2 bytes where more is
        // 2, so a third byte is missing.
        if (end - p <= more)
            return int(p - start);
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return int(p - start);
            code = code << 6 | (p[i] & 0x3F);
        }
        // Catches what the byte patterns let through: E0 80 80 decodes to 0, below 0x800; ED A0 80
        // gives the surrogate D800; F4 90 80 80 gives 0x110000, past the last character.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return int(p - start);
        p += more + 1;
    }
    return -1;
}

// The encoding the declaration names, or an empty text.
QByteArray declaredEncoding(const KXMLTextEncoding &encoding) { return encoding.declaration.name.toLatin1(); }

// An empty name counts as UTF-8, the XML default when nothing is declared.
XmlCharset charsetOf(const QByteArray &name)
{
    const QByteArray n = name.toLower();
    if (n.isEmpty() || n == "utf-8" || n == "utf8")
        return XmlCharset::Utf8;
    if (n == "us-ascii" || n == "ascii")
        return XmlCharset::Ascii;
    if (n == "iso-8859-1" || n == "latin1" || n == "latin-1" || n == "iso_8859-1")
        return XmlCharset::Latin1;
    return XmlCharset::Other;
}

enum class StreamDepth { Within, TooDeep, Unreadable };

// The nesting the stream reader meets, entities expanded.
StreamDepth streamDepth(const QByteArray &bytes, int maxDepth, qint64 *line)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    // atEnd() also turns true after a parse error, so the loop stops on malformed input, and
    // hasError() afterwards tells the two endings apart.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth) {
            *line = reader.lineNumber();
            return StreamDepth::TooDeep;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return reader.hasError() ? StreamDepth::Unreadable : StreamDepth::Within;
}

// Declared ahead because both checks call it; the definition sits in the reopened unnamed
// namespace, which is the same one within a source file.
void finishScan(const QByteArray &bytes, int maxDepth, XmlScan &scan, QString &reason);

} // namespace

bool checkXMLText(const QByteArray &bytes, QString *error, int maxDepth)
{
    QString reason;
    XmlScan scan;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const auto *end = data + bytes.size();
    const KXMLTextEncoding encoding = xmlTextEncoding(bytes);
    // A byte order mark that is not a wide one settles the encoding as UTF-8, whatever the
    // declaration says.
    const QByteArray name = encoding.mark && !encoding.wide() ? QByteArray("UTF-8") : declaredEncoding(encoding);
    const XmlCharset charset = encoding.wide() ? XmlCharset::Other : charsetOf(name);
    if (charset == XmlCharset::Utf8 || charset == XmlCharset::Ascii || charset == XmlCharset::Latin1) {
        int bad = -1;
        // Latin-1 has no branch here because every byte value is a character in it, so bad stays
        // -1.
        if (charset == XmlCharset::Utf8) {
            bad = utf8Invalid(data, end);
        } else if (charset == XmlCharset::Ascii) {
            for (const uchar *p = data; p < end && bad < 0; ++p)
                if (*p >= 0x80)
                    bad = int(p - data);
        }
        if (bad >= 0)
            reason = QStringLiteral("the text is not valid %1 (byte %2)")
                         .arg(QString::fromLatin1(name.isEmpty() ? QByteArray("UTF-8") : name))
                         .arg(bad);
        else
            scanMarkup(data, end, maxDepth, scan);
    } else {
        QTextCodec *codec = encoding.wide() ? encoding.wideCodec() : QTextCodec::codecForName(name);
        if (!codec) {
            reason = QStringLiteral("the encoding \"%1\" is not known").arg(QString::fromLatin1(name));
        } else {
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
            // Some codecs put U+FFFD in for a bad sequence without counting it.
            if (state.invalidChars > 0 || state.remainingChars > 0 || text.contains(QChar(QChar::ReplacementCharacter))) {
                reason = QStringLiteral("the text is not valid %1").arg(QString::fromLatin1(codec->name()));
            } else {
                const auto *chars = reinterpret_cast<const ushort *>(text.utf16());
                scanMarkup(chars, chars + text.size(), maxDepth, scan);
            }
        }
    }
    // With a reason already set this changes nothing, so an encoding error is reported in
    // preference to a nesting one.
    finishScan(bytes, maxDepth, scan, reason);
    if (error)
        *error = reason;
    return reason.isEmpty();
}

bool checkXMLNesting(const QString &text, QString *error, int maxDepth)
{
    XmlScan scan;
    QString reason;
    const auto *chars = reinterpret_cast<const ushort *>(text.utf16());
    scanMarkup(chars, chars + text.size(), maxDepth, scan);
    // The UTF-8 copy is made only when the stream reader will run, as finishScan does not look at
    // the bytes otherwise.
    finishScan(scan.entityMarkup ? xmlTextAsUtf8(text) : QByteArray(), maxDepth, scan, reason);
    if (error)
        *error = reason;
    return reason.isEmpty();
}

namespace {

void finishScan(const QByteArray &bytes, int maxDepth, XmlScan &scan, QString &reason)
{
    if (reason.isEmpty() && !scan.tooDeep && scan.entityMarkup) {
        // Entities may add levels the plain scan does not see; the stream reader expands them.
        qint64 line = 0;
        const StreamDepth depth = streamDepth(bytes, maxDepth, &line);
        if (depth == StreamDepth::TooDeep) {
            scan.tooDeep = true;
            scan.line = line;
        } else if (depth == StreamDepth::Unreadable) {
            reason = QStringLiteral("its entities cannot be expanded");
        }
    }
    if (reason.isEmpty() && scan.tooDeep)
        reason = QStringLiteral("elements nest deeper than %1 levels (line %2)").arg(maxDepth).arg(scan.line);
}

} // namespace

namespace {

// Calls put(from, to, code) for each run of text to copy as it is, followed by the character of
// a wide reference (code 0 after the last run).
template <class C, class Put> void resolveWideReferences(const C *p, const C *end, Put put)
{
    // Start of the text not yet handed to put; it moves only when a reference is resolved, so
    // everything else is copied in long runs.
    const C *copied = p;
    XmlScan unused;
    while (p < end) {
        // Comments, sections, instructions and declarations are jumped over, but an ordinary tag
        // is entered one character at a time so that references in its attribute values are found.
        if (*p == C('<')) {
            if (startsWith(p, end, "<!--"))
                p = pastMark(p + 4, end, "-->");
            else if (startsWith(p, end, "<![CDATA["))
                p = pastMark(p + 9, end, "]]>");
            else if (startsWith(p, end, "<?"))
                p = pastMark(p + 2, end, "?>");
            else if (startsWith(p, end, "<!"))
                p = pastDeclaration(p, end, unused);
            else
                ++p;
            continue;
        }
        // The shortest complete reference, such as "&#9;", has four characters, so with fewer left
        // there is nothing to find and p[2] below stays in range.
        if (*p != C('&') || end - p < 4 || p[1] != C('#')) {
            ++p;
            continue;
        }
        const bool hex = p[2] == C('x');
        const C *q = p + (hex ? 3 : 2);
        uint code = 0;
        const C *digits = q;
        for (; q < end; ++q) {
            const uint c = uint(*q);
            int d = -1;
            if (c >= '0' && c <= '9')
                d = int(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                d = int(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                d = int(c - 'A' + 10);
            if (d < 0)
                break;
            // Past the last character the value only needs to stay past it.
            code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + uint(d);
        }
        // Resolves only a closed reference with at least one digit and a code beyond the basic
        // plane. "&#65;" and "&#;" stay as written for the parser to handle. Holding code once it
        // passes 0x10FFFF keeps long digit strings from wrapping back into the range.
        if (q < end && *q == C(';') && q > digits && code >= 0x10000 && code <= 0x10FFFF) {
            put(copied, p, code);
            p = copied = q + 1;
            continue;
        }
        ++p;
    }
    put(copied, end, 0u);
}

} // namespace

QString withWideCharReferencesResolved(const QString &text)
{
    if (!text.contains(QLatin1String("&#")))
        return text;
    QString out;
    out.reserve(text.size());
    const auto *chars = reinterpret_cast<const ushort *>(text.utf16());
    resolveWideReferences(chars, chars + text.size(), [&](const ushort *from, const ushort *to, uint code) {
        out.append(reinterpret_cast<const QChar *>(from), int(to - from));
        if (code) {
            // UTF-16 needs two units here: 0x1F600 becomes D83D followed by DE00.
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        }
    });
    return out;
}

QByteArray withWideCharReferencesResolved(const QByteArray &bytes)
{
    if (!bytes.contains("&#"))
        return bytes;
    const KXMLTextEncoding encoding = xmlTextEncoding(bytes);
    if (encoding.wide())
        return bytes;
    const QByteArray name = declaredEncoding(encoding);
    if (!encoding.mark && charsetOf(name) != XmlCharset::Utf8) {
        // Another code page (GBK, say): resolved in the decoded text, which then goes on as UTF-8.
        QTextCodec *codec = QTextCodec::codecForName(name);
        if (!codec)
            return bytes;
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return bytes;
        const QString resolved = withWideCharReferencesResolved(text);
        // The shortest reference that qualifies, "&#65536;", shrinks from 8 units to 2, so an
        // equal size proves that nothing was resolved and the original bytes can be kept.
        return resolved.size() == text.size() ? bytes : xmlTextAsUtf8(resolved);
    }
    QByteArray out;
    out.reserve(bytes.size());
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    resolveWideReferences(data, data + bytes.size(), [&](const uchar *from, const uchar *to, uint code) {
        out.append(reinterpret_cast<const char *>(from), int(to - from));
        if (code) {
            // Codes from 0x10000 to 0x10FFFF take exactly four bytes in UTF-8; 0x1F600 becomes F0
            // 9F 98 80.
            const char utf8[4] = {char(0xF0 | (code >> 18)), char(0x80 | ((code >> 12) & 0x3F)),
                                  char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
            out.append(utf8, 4);
        }
    });
    return out;
}

QByteArray xmlTextAsUtf8(const QString &text)
{
    // The declaration is looked for after a leading byte order mark, so its position is relative
    // to that point and start is added back for the replacement.
    const int start = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const KXMLDeclaredEncoding declared = xmlDeclaredEncoding(QStringView(text).mid(start));
    if (declared.from < 0 || charsetOf(declared.name.toLatin1()) == XmlCharset::Utf8)
        return text.toUtf8();
    QString declaredUtf8 = text;
    declaredUtf8.replace(start + declared.from, declared.length, QStringLiteral("UTF-8"));
    return declaredUtf8.toUtf8();
}

bool setCheckedXMLContent(QDomDocument &document, const QByteArray &bytes, QString *error, const QString &rootName)
{
    document = QDomDocument();
    QString reason;
    // The check has to come before setContent, as the parser's recursion follows the nesting of
    // its input.
    if (checkXMLText(bytes, &reason, kXMLMaxNesting)) {
        int line = 0;
        int column = 0;
        QString message;
        // Line numbers match the caller's bytes because resolving adds or removes no line breaks,
        // though a column can be smaller after a reference on the same line. The message is filled
        // in last, so a percent sign in it is not taken for a placeholder.
        if (!document.setContent(withWideCharReferencesResolved(bytes), &message, &line, &column))
            reason = QStringLiteral("not well-formed XML (line %1, column %2): %3").arg(line).arg(column).arg(message);
        else if (document.documentElement().isNull())
            reason = QStringLiteral("no document element");
        else if (!rootName.isEmpty() && document.documentElement().tagName() != rootName)
            reason = QStringLiteral("the document element is \"%1\", not \"%2\"")
                         .arg(document.documentElement().tagName(), rootName);
    }
    // A parse that succeeded but has the wrong root has already filled the document, so it is
    // emptied again here.
    if (!reason.isEmpty())
        document = QDomDocument();
    if (error)
        *error = reason;
    return reason.isEmpty();
}
