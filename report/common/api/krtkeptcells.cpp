/*
 * Keeps the text of "Cells" elements and hands it out again by DOM element. KRTDeferredCells pairs
 * elements with texts in a per-thread stack of tables, of which textOf searches the newest.
 * KeptCellsSlicer turns reader offsets into byte offsets and cuts the content straight from the
 * bytes where the encoding allows it; otherwise the tokens are copied through copyElementContent.
 * A false result leaves the reader moved on and the output possibly half written, so that output
 * must be dropped.
 */
#include "krtkeptcells.h"
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstring>

namespace {

// Head of the chain linked by m_previous. Tables must end in the reverse order of their creation,
// on the thread that made them, or the destructor would restore the wrong table.
thread_local KRTDeferredCells *t_currentDeferredCells = nullptr;

bool kcIsSpace(QStringRef text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    return true;
}

} // namespace

KRTDeferredCells::KRTDeferredCells() : m_previous(t_currentDeferredCells) { t_currentDeferredCells = this; }
KRTDeferredCells::~KRTDeferredCells() { t_currentDeferredCells = m_previous; }

void KRTDeferredCells::add(const QDomElement &cells, const QByteArray &text) { m_items.emplace_back(cells, text); }

const QByteArray *KRTDeferredCells::textOf(const QDomElement &cells)
{
    // Two null elements compare equal, so without this test a null argument could match a null
    // entry.
    if (cells.isNull() || !t_currentDeferredCells)
        return nullptr;
    // Elements are equal when they refer to the same DOM node, not when their content matches.
    // Outer tables are not searched, and the returned pointer holds until this table's list next
    // changes.
    for (const auto &item : t_currentDeferredCells->m_items)
        if (item.first == cells)
            return &item.second;
    return nullptr;
}

namespace krt {

KeptCellsSlicer::KeptCellsSlicer(const QByteArray &bytes) : m_bytes(bytes)
{
    // The reader's offsets count UTF-16 units of the decoded text; without a byte-order mark
    // and with UTF-8 declared or implied they map onto the bytes one character at a time.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        (bytes.size() >= 2 && (bytes.at(0) == 0 || bytes.at(1) == 0)))
        return;
    m_sliced = true;
    if (!bytes.startsWith("<?xml"))
        return;
    const int close = bytes.indexOf("?>");
    const int at = close < 0 ? -1 : bytes.left(close).indexOf("encoding");
    if (close < 0 || at < 0) {
        m_sliced = close >= 0;
        return;
    }
    // Steps over the 8 letters of "encoding" to the opening quote; the same quote character must
    // close the name. A declared UTF-8 is sliced, a declared GBK sends keep to the rewriting
    // branch.
    int open = at + 8;
    while (open < close && bytes.at(open) != '"' && bytes.at(open) != '\'')
        ++open;
    const int end = open < close ? bytes.indexOf(bytes.at(open), open + 1) : -1;
    const QByteArray name = end < 0 ? QByteArray() : bytes.mid(open + 1, end - open - 1).trimmed().toLower();
    m_sliced = name == "utf-8" || name == "utf8";
}

// Walks on from where the last call stopped, so an offset smaller than the last one gives -1, as
// does one inside a surrogate pair or past the end. For "a中<" offset 2 gives byte 4: one byte for
// the letter, three for the ideograph.
qint64 KeptCellsSlicer::byteAt(qint64 units)
{
    const qint64 size = m_bytes.size();
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData());
    while (m_byte < size) {
        // Runs of ASCII go eight bytes at a time.
        if (units - m_units >= 8 && size - m_byte >= 8) {
            quint64 word;
            memcpy(&word, p + m_byte, 8);
            if (!(word & 0x8080808080808080ull)) {
                m_units += 8;
                m_byte += 8;
                continue;
            }
        }
        const uchar b = p[m_byte];
        if ((b & 0xC0) == 0x80) {
            ++m_byte;
            continue;
        }
        if (m_units >= units)
            break;
        // A character beyond the first plane is two units.
        m_units += b >= 0xF0 ? 2 : 1;
        ++m_byte;
    }
    return m_units == units ? m_byte : -1;
}

bool KeptCellsSlicer::keep(QXmlStreamReader &r, QByteArray &out)
{
    if (!m_sliced)
        return writeKeptCellsText(r, out);
    const qint64 from = byteAt(r.characterOffset());
    // The start offset has to be taken before this call, which moves the reader to the end tag.
    r.skipCurrentElement();
    if (r.hasError() || from < 0)
        return false;
    const qint64 past = byteAt(r.characterOffset());
    const qint64 to = past < 0 ? -1 : m_bytes.lastIndexOf('<', int(past - 1));
    if (to < from)
        return false;
    const char *p = m_bytes.constData() + from;
    const char *const end = m_bytes.constData() + to;
    // 15 is the 7 bytes of the opening tag plus the 8 of the closing one. Attributes of the
    // original start tag are not carried over.
    out.reserve(int(to - from) + 15);
    out += "<Cells>";
    // The slice as the reader reads it, without the runs of blanks between tags that the
    // document parser drops too; comments and character data stay as they are.
    const char *run = p;
    const auto beyond = [&](const char *mark) {
        const char *found = std::search(p, end, mark, mark + strlen(mark));
        return found == end ? end : found + strlen(mark);
    };
    while (p < end) {
        const char c = *p;
        // Breaks of two characters and instructions: the document road reads them its own way.
        if (c == '\r' || (c == '<' && end - p >= 2 && p[1] == '?'))
            return false;
        if (c == '<' && end - p >= 4 && memcmp(p, "<!--", 4) == 0) {
            p = beyond("-->");
            continue;
        }
        if (c == '<' && end - p >= 9 && memcmp(p, "<![CDATA[", 9) == 0) {
            p = beyond("]]>");
            continue;
        }
        ++p;
        if (c != '>')
            continue;
        const char *q = p;
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\n'))
            ++q;
        // Cuts a line break and indent between two tags by ending the run at p and starting the
        // next at q. Blanks followed by text, or reaching the end of the slice, stay.
        if (q > p && q < end && *q == '<') {
            out.append(run, int(p - run));
            run = p = q;
        }
    }
    out.append(run, int(end - run));
    out += "</Cells>";
    return true;
}

bool writeKeptCellsText(QXmlStreamReader &r, QByteArray &out)
{
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("Cells"));
    return copyElementContent(r, w);
}

bool copyElementContent(QXmlStreamReader &r, QXmlStreamWriter &w)
{
    QString text;
    // The reader may deliver one text in several pieces, so blankness is judged on the joined run:
    // "a" and " " give "a ", while " " alone is dropped.
    const auto flush = [&] {
        if (!text.isEmpty() && !kcIsSpace(QStringRef(&text)))
            w.writeCharacters(text);
        text.clear();
    };
    // Depth starts at 1 for the start tag the caller has written; the matching end tag is written
    // here and ends the loop.
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::Characters && !r.isCDATA()) {
            if (r.text().contains(QLatin1Char('\r')))
                return false;
            text.append(r.text());
            continue;
        }
        flush();
        switch (token) {
        case QXmlStreamReader::StartElement:
            w.writeStartElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : r.attributes()) {
                for (const QChar c : a.value())
                    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                        return false;
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            w.writeCDATA(r.text().toString());
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(r.text().toString());
            break;
        default:
            return false;
        }
    }
    return !w.hasError();
}

} // namespace krt
