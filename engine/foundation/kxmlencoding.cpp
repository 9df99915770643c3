/*
 * Judges from a text's first bytes how its characters are stored and which encoding its
 * declaration names, and recodes 16-bit and 32-bit texts as UTF-8. The storage form is settled
 * first, since the declaration can be searched only once the bytes have become characters.
 * xmlWideTextInUtf8 relies on that result for the codec and the length of the mark, then searches
 * its own decoded text again to find the name it replaces. Nothing is kept between calls.
 */
#include "kxmlencoding.h"
#include "kmemorystream.h"
#include <QIODevice>
#include <QTextCodec>
#include <memory>

namespace {

// A declaration has no business being longer.
constexpr int kxeMaxDeclarationChars = 4096;
// What the first bytes must show of the form: Qt's stream reader looks at four.
constexpr int kxeHeadBytes = 4096;

// Only XML's four blanks count; QChar::isSpace would also accept others, such as the no-break
// space.
bool kxeBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}

} // namespace

KXMLDeclaredEncoding xmlDeclaredEncoding(QStringView text)
{
    KXMLDeclaredEncoding out;
    int i = 0;
    while (i < text.size() && kxeBlank(text.at(i)))
        ++i;
    // "<?xml" and a blank or the end of the instruction: "<?xml-stylesheet" is another one.
    if (text.size() - i < 6 || text.mid(i, 5).compare(QLatin1String("<?xml"), Qt::CaseInsensitive) != 0 ||
        !(kxeBlank(text.at(i + 5)) || text.at(i + 5) == QLatin1Char('?')))
        return out;
    out.declared = true;
    const int start = i + 5;
    int end = text.indexOf(QLatin1Char('>'), start);
    if (end < 0)
        end = int(std::min<qsizetype>(text.size(), start + kxeMaxDeclarationChars));
    // An "encoding" not followed by "=" is passed over and the search goes on. In <?xml
    // version="1.0" encoding = "GBK"?> the word stands at 20, "=" at 29 and the opening quote at
    // 31, which gives from 32 and length 3.
    for (int at = text.indexOf(QLatin1String("encoding"), start); at >= 0 && at < end;
         at = text.indexOf(QLatin1String("encoding"), at + 1)) {
        int p = at + 8;
        while (p < end && kxeBlank(text.at(p)))
            ++p;
        if (p >= end || text.at(p) != QLatin1Char('='))
            continue;
        ++p;
        while (p < end && kxeBlank(text.at(p)))
            ++p;
        int from = p;
        int to = p;
        if (p < end && (text.at(p) == QLatin1Char('"') || text.at(p) == QLatin1Char('\''))) {
            // The value ends at its own closing quote, whatever follows it.
            from = p + 1;
            to = text.indexOf(text.at(p), from);
            // A value whose closing quote is missing or lies beyond the declaration is cut at the
            // declaration's end.
            if (to < 0 || to > end)
                to = end;
        } else {
            while (to < end && !kxeBlank(text.at(to)) && text.at(to) != QLatin1Char('?'))
                ++to;
        }
        while (from < to && kxeBlank(text.at(from)))
            ++from;
        while (to > from && kxeBlank(text.at(to - 1)))
            --to;
        // The position counts from the start of the text, leading blanks included, so a caller can
        // replace the name in place. An empty value still sets it, with length 0, which tells it
        // from a declaration without an encoding.
        out.from = from;
        out.length = to - from;
        out.name = text.mid(from, to - from).toString();
        break;
    }
    return out;
}

QTextCodec *KXMLTextEncoding::wideCodec() const
{
    return form == Bytes ? nullptr : QTextCodec::codecForName(wideName().toLatin1());
}

QString KXMLTextEncoding::wideName() const
{
    switch (form) {
    case Utf16LE: return QStringLiteral("UTF-16LE");
    case Utf16BE: return QStringLiteral("UTF-16BE");
    case Utf32LE: return QStringLiteral("UTF-32LE");
    case Utf32BE: return QStringLiteral("UTF-32BE");
    case Bytes: break;
    }
    return QString();
}

KXMLTextEncoding xmlTextEncoding(const QByteArray &head)
{
    KXMLTextEncoding e;
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    const int n = head.size();
    if (n >= 4) {
        const auto is = [b](uchar b0, uchar b1, uchar b2, uchar b3) {
            return b[0] == b0 && b[1] == b1 && b[2] == b2 && b[3] == b3;
        };
        // The four-byte patterns have to be tried before the two-byte ones: FF FE 00 00 also
        // starts with UTF-16's FF FE, and 3C 00 00 00 with its 3C 00.
        if (is(0x00, 0x00, 0xFE, 0xFF)) {
            e.form = KXMLTextEncoding::Utf32BE;
            e.mark = 4;
        } else if (is(0xFF, 0xFE, 0x00, 0x00)) {
            e.form = KXMLTextEncoding::Utf32LE;
            e.mark = 4;
        } else if (is(0x3C, 0x00, 0x00, 0x00)) {
            e.form = KXMLTextEncoding::Utf32LE;
        } else if (is(0x00, 0x00, 0x00, 0x3C)) {
            e.form = KXMLTextEncoding::Utf32BE;
        } else if (b[0] == 0xFE && b[1] == 0xFF) {
            e.form = KXMLTextEncoding::Utf16BE;
            e.mark = 2;
        } else if (b[0] == 0xFF && b[1] == 0xFE) {
            e.form = KXMLTextEncoding::Utf16LE;
            e.mark = 2;
        } else if (b[0] == 0x3C && b[1] == 0x00) {
            e.form = KXMLTextEncoding::Utf16LE;
        } else if (b[0] == 0x00 && b[1] == 0x3C) {
            e.form = KXMLTextEncoding::Utf16BE;
        }
    }
    if (e.wide()) {
        const int unit = e.form == KXMLTextEncoding::Utf16LE || e.form == KXMLTextEncoding::Utf16BE ? 2 : 4;
        // Only whole units are decoded: 11 bytes with a 2-byte mark leave 9, of which 8 are used.
        const int bytes = (std::min(n, kxeHeadBytes) - e.mark) / unit * unit;
        // The mark has already been stepped over, so the codec is told not to look for one.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = e.wideCodec()->toUnicode(head.constData() + e.mark, bytes, &state);
        e.declaration = xmlDeclaredEncoding(text);
        return e;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        e.mark = 3;
    // Latin-1 turns each byte into exactly one character, so no byte fails to decode and positions
    // in the declaration are byte offsets counted from behind the mark.
    e.declaration = xmlDeclaredEncoding(QString::fromLatin1(head.constData() + e.mark, std::min(n, kxeHeadBytes) - e.mark));
    return e;
}

KXMLTextEncoding xmlTextEncoding(QIODevice *device)
{
    if (!device)
        return KXMLTextEncoding();
    const qint64 position = device->pos();
    device->seek(0);
    const QByteArray head = device->read(kxeHeadBytes);
    device->seek(position);
    return xmlTextEncoding(head);
}

// The caller owns the returned stream. The source is read to its end and not moved back.
KBlockMemoryStream *xmlWideTextInUtf8(QIODevice *source, const KXMLTextEncoding &encoding, bool declareUtf8)
{
    QTextCodec *codec = source ? encoding.wideCodec() : nullptr;
    if (!codec)
        return nullptr;
    const std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder(QTextCodec::IgnoreHeader));
    std::unique_ptr<KBlockMemoryStream> out(new KBlockMemoryStream(QIODevice::ReadWrite));
    source->seek(encoding.mark);
    // The head is held until it shows the declaration's end, which it renames.
    QString head;
    bool headDone = !declareUtf8;
    for (;;) {
        const QByteArray piece = source->read(1 << 16);
        QString text = decoder->toUnicode(piece);
        if (!headDone) {
            head += text;
            // Reading goes on until a ">" arrives, the head is long enough or the source ends, so
            // a name split between two reads is still found whole.
            if (!piece.isEmpty() && head.size() < kxeMaxDeclarationChars && !head.contains(QLatin1Char('>')))
                continue;
            const KXMLDeclaredEncoding declared = xmlDeclaredEncoding(head);
            // Without a named encoding the head goes out unchanged; none is added.
            if (declared.from >= 0)
                head.replace(declared.from, declared.length, QStringLiteral("UTF-8"));
            // All that was held becomes this round's text; later pieces are written as they come.
            text.swap(head);
            headDone = true;
        }
        out->write(text.toUtf8());
        // The end is tested only after writing, so a short text without any ">" still gets out of
        // the held head.
        if (piece.isEmpty())
            break;
    }
    out->seek(0);
    return out.release();
}
