#include "vastoxmlparser.h"
#include "text/kgbkcodec.h"
#include <QVarLengthArray>
#include <cstring>

// ---- reader

TXMLParser::TXMLParser(const QByteArray &text, uint16_t options, TXMLNode *top, const TXMLDialect *dialect)
    : m_text(text), m_data(m_text.constData()), m_length(m_text.size()), m_options(options), m_top(top), m_loadNode(top),
      m_dialect(dialect), m_model(dialect && dialect->model)
{
}

void TXMLParser::fail(const char *message, int position) const
{
    throw EXMLException(QStringLiteral("%1，错误位置 %2").arg(QString::fromUtf8(message)).arg(position + 1 + m_positionOffset));
}

void TXMLParser::close()
{
    // Whatever follows the end tag of a loaded node belongs to its parent, not to the load; the
    // model dialect reads on, as after a document's top element.
    if (m_current == m_loadNode && !m_model)
        m_done = true;
    m_current = m_current == m_top.get() ? nullptr : m_current->parent();
    --m_depth;
}

int TXMLParser::quotedTagEnd(int p) const
{
    bool quoted = false;
    for (int i = p; i < m_length; ++i) {
        if (m_data[i] == '"')
            quoted = !quoted;
        else if (m_data[i] == '>' && !quoted)
            return i;
    }
    return -1;
}

void TXMLParser::startTag(int begin, int end, int position)
{
    TXMLTextCache *cache = m_model ? nullptr : &m_cache;
    if (!m_current && m_top) {
        // The loaded node, or a document's closed top element taking a second one in.
        m_top->applyStartTag(m_data + begin, m_data + end, cache);
        // A comment or CDATA section ahead of the top element becomes that element, so that
        // the element is not written back as a comment.
        if (m_top.get() != m_loadNode && m_top->type() != xntElement) {
            m_top->SetNodeType(xntElement);
            m_top->setRawText(QByteArray());
        }
        m_current = m_top.get();
        m_depth = 1;
    } else {
        if (m_model && m_depth >= m_dialect->maxDepth)
            throw EXMLException(QStringLiteral("XML 节点嵌套超过 %1 层，错误位置 %2").arg(m_dialect->maxDepth).arg(position + 1 + m_positionOffset));
        if (m_depth >= kXMLMaxDepth && !m_model)
            throw EXMLException(QStringLiteral("XML 节点层次超过 %1 层，错误位置 %2").arg(kXMLMaxDepth).arg(position + 1 + m_positionOffset));
        KIntfPtr<TXMLNode> node(TXMLNode::create(xntElement, m_options, m_dialect));
        node->applyStartTag(m_data + begin, m_data + end, cache);
        if (m_current)
            m_current->children().append(node.get());
        else
            m_top = node;
        m_current = node.get();
        ++m_depth;
    }
    // Names that the writer could not write back as a start tag.
    const QByteArray &name = m_current->name();
    if (name.isEmpty())
        fail("XML 节点内容不能为空", position);
    if (name[0] == '/' || name[0] == '?' || name[0] == '!' || name[name.size() - 1] == '/')
        fail("XML 标识符号不匹配", position);
    // A name that opens a quote it does not close swallowed the tag's own quotes.
    if (m_model && name.count('"') % 2)
        fail("XML 标识符号不匹配", position);
}

void TXMLParser::addSpecial(uint8_t type, int begin, int end, int position)
{
    if (!m_current && m_top)
        fail("节点内容非法", position);
    // The model dialect keeps what stands before the top element out of the tree, so that the
    // top stays an element.
    if (!m_current && m_model)
        return;
    KIntfPtr<TXMLNode> node(TXMLNode::create(type, m_options, m_dialect));
    node->setName(type == xntComment ? QByteArrayLiteral("#comment") : QByteArrayLiteral("#cdata-section"));
    node->setRawText(QByteArray(m_data + begin, end - begin));
    if (m_current)
        m_current->children().append(node.get());
    else
        m_top = node;
}

void TXMLParser::ReadDeclaration(const char *begin, const char *end, QByteArray &encoding, QByteArray &version)
{
    QByteArray tag(begin, int(end - begin));
    tag.remove(1, 1);
    if (tag.size() >= 2)
        tag.remove(tag.size() - 2, 1);
    KIntfPtr<TXMLNode> scratch(new TXMLNode(xntElement, 0));
    scratch->applyStartTag(tag.constData(), tag.constData() + tag.size());
    TXMLNodeAttributes &attributes = scratch->attributes();
    QByteArray value;
    // An empty encoding names none: the document keeps to UTF-8, which its saved form declares.
    if (attributes.rawValueOf("encoding", 8, value) && !value.isEmpty())
        encoding = value;
    if (attributes.rawValueOf("version", 7, value))
        version = value;
}

void TXMLParser::declaration(int begin, int end)
{
    if (m_model)
        modelDeclaration(begin, end);
    else
        ReadDeclaration(m_data + begin, m_data + end, m_encoding, m_version);
}

void TXMLParser::modelDeclaration(int begin, int end)
{
    // Read as a start tag without its '?' marks; the values are taken resolved, empty ones too.
    QByteArray tag(m_data + begin, end - begin);
    tag.remove(1, 1);
    if (tag.size() >= 2 && tag[tag.size() - 2] == '?')
        tag.remove(tag.size() - 2, 1);
    KIntfPtr<TXMLNode> scratch(TXMLNode::create(xntElement, m_options, m_dialect));
    scratch->applyStartTag(tag.constData(), tag.constData() + tag.size());
    TXMLNodeAttributes &attributes = scratch->attributes();
    QByteArray value;
    if (attributes.rawValueOf("encoding", 8, value))
        m_encoding = XMLResolve(value, m_options);
    if (attributes.rawValueOf("version", 7, value))
        m_version = XMLResolve(value, m_options);
}

void TXMLParser::Parse(int startPosition, int positionOffset)
{
    m_positionOffset = positionOffset;
    static const char *const mismatch = "XML 标识符号不匹配";
    int p = startPosition - 1;
    while (p < m_length && !m_done) {
        if (m_data[p] != '<') {
            const void *lt = std::memchr(m_data + p, '<', size_t(m_length - p));
            // Character data that runs to the end keeps its last byte.
            const int q = lt ? int(static_cast<const char *>(lt) - m_data) : m_length;
            if (m_current)
                m_current->setRawText(m_model ? QByteArray(m_data + p, q - p) : m_cache.get(m_data + p, q - p));
            p = q;
            continue;
        }
        int e;
        if (m_model) {
            e = quotedTagEnd(p);
        } else {
            const void *gt = p + 1 < m_length ? std::memchr(m_data + p + 1, '>', size_t(m_length - p - 1)) : nullptr;
            e = gt ? int(static_cast<const char *>(gt) - m_data) : -1;
        }
        if (e < 0)
            fail(mismatch, p);
        const int tagLength = e - p + 1;
        if (tagLength <= 2)
            fail("XML 节点内容不能为空", p);
        const char kind = m_data[p + 1];
        if (kind == '/') {
            if (!m_current)
                fail(mismatch, p);
            close();
            p = e + 1;
        } else if (kind == '?') {
            // "<?" ... "?>": a tag cut off at a '>' before its end would have its values read
            // otherwise than the load chose its encoding by.
            if (!m_model && (tagLength < 4 || m_data[e - 1] != '?'))
                fail(mismatch, p);
            declaration(p, e + 1);
            p = e + 1;
        } else if (kind == '!' && tagLength >= 7 && std::memcmp(m_data + p, "<!--", 4) == 0) {
            int textEnd, next;
            if (m_data[e - 1] == '-' && m_data[e - 2] == '-') {
                textEnd = e - 2;
                next = e + 1;
            } else {
                // After the tag: in the model dialect the tag may hold quoted marks.
                const int from = m_model ? e + 1 : p + 4;
                const void *hit = memmem(m_data + from, size_t(m_length - from), "-->", 3);
                if (!hit)
                    fail(mismatch, p);
                textEnd = int(static_cast<const char *>(hit) - m_data);
                next = textEnd + 3;
            }
            if (!(m_options & xoDropComments))
                addSpecial(xntComment, p + 4, textEnd, p);
            p = next;
        } else if (kind == '!' && tagLength >= 12 && std::memcmp(m_data + p, "<![CDATA[", 9) == 0) {
            int textEnd, next;
            if (m_data[e - 1] == ']' && m_data[e - 2] == ']') {
                textEnd = e - 2;
                next = e + 1;
            } else {
                const int from = m_model ? e + 1 : p + 9;
                const void *hit = memmem(m_data + from, size_t(m_length - from), "]]>", 3);
                if (!hit)
                    fail(mismatch, p);
                textEnd = int(static_cast<const char *>(hit) - m_data);
                next = textEnd + 3;
            }
            if (!(m_options & xoDropCData))
                addSpecial(xntCData, p + 9, textEnd, p);
            p = next;
        } else if (kind == '!') {
            p = e + 1;
        } else {
            startTag(p, e + 1, p);
            if (m_data[e - 1] == '/')
                close();
            p = e + 1;
        }
    }
}

// ---- writer

namespace {
constexpr int kFlushSize = 1 << 16;

inline bool isAscii(const char *data, int length)
{
    for (int i = 0; i < length; ++i)
        if (uint8_t(data[i]) >= 0x80)
            return false;
    return true;
}
} // namespace

TXMLBuilder::TXMLBuilder(TStream *stream, bool formatted, bool toUtf8, bool rawTexts, bool model)
    : m_stream(stream), m_formatted(formatted), m_toUtf8(toUtf8 && !model), m_rawTexts(rawTexts),
      m_wholeLines(model && toUtf8), m_model(model)
{
    kAssert(stream != nullptr);
    m_buffer.reserve(kFlushSize + 4096);
}

TXMLBuilder::~TXMLBuilder() = default;

void TXMLBuilder::Flush()
{
    if (!m_buffer.isEmpty()) {
        m_stream->WriteBuffer(m_buffer.constData(), m_buffer.size());
        m_buffer.resize(0);
        m_lineStart = 0;
    }
}

void TXMLBuilder::text(const char *data, int length)
{
    if (!m_toUtf8 || isAscii(data, length))
        m_buffer.append(data, length);
    else
        appendGbkAsUtf8(m_buffer, data, length);
}

void TXMLBuilder::indent(int level)
{
    if (!m_formatted || level <= 0)
        return;
    // From a row of blanks, without an array of its own per line.
    static const char kBlanks[] = "                                                                ";
    constexpr int kRow = int(sizeof kBlanks) - 1;
    for (int n = level * 4; n > 0; n -= kRow)
        m_buffer.append(kBlanks, n < kRow ? n : kRow);
}

void TXMLBuilder::lineBreak()
{
    if (m_wholeLines) {
        const int length = m_buffer.size() - m_lineStart;
        if (!isAscii(m_buffer.constData() + m_lineStart, length)) {
            const QByteArray line = kgbk::decode(m_buffer.constData() + m_lineStart, length).toUtf8();
            m_buffer.resize(m_lineStart);
            m_buffer.append(line);
        }
    }
    if (m_formatted)
        m_buffer.append("\r\n", 2);
    m_lineStart = m_buffer.size();
    if (m_buffer.size() >= kFlushSize)
        Flush();
}

void TXMLBuilder::WriteDeclaration(const QByteArray &version, const QByteArray &encoding)
{
    auto part = [this](const char *name, const QByteArray &value) {
        plain(name, int(std::strlen(name)));
        plain("=\"", 2);
        QByteArray v = value;
        if (!m_model)
            v.replace('"', "&quot;");
        text(v);
        plain("\"", 1);
    };
    plain("<?xml ", 6);
    part("version", version.isEmpty() ? QByteArrayLiteral("1.0") : version);
    if (!encoding.isEmpty()) {
        plain(" ", 1);
        part("encoding", encoding);
    }
    plain("?>", 2);
    lineBreak();
}

void TXMLBuilder::startTag(TXMLNode *node, bool selfClosing)
{
    plain("<", 1);
    text(node->name());
    node->attributes().forEach([this](const TXMLNodeAttributes::Entry &a) {
        plain(" ", 1);
        text(a.name, a.nameLength);
        plain("=\"", 2);
        // A '"' read inside apostrophes would end the value early.
        if (!std::memchr(a.value, '"', size_t(a.valueLength))) {
            text(a.value, a.valueLength);
        } else {
            QByteArray v(a.value, a.valueLength);
            v.replace('"', "&quot;");
            text(v);
        }
        plain("\"", 1);
    });
    if (selfClosing)
        plain("/>", 2);
    else
        plain(">", 1);
}

void TXMLBuilder::WriteNode(TXMLNode *node) { writeNode(node, node->GetLevel()); }

void TXMLBuilder::writeNode(TXMLNode *node, int level)
{
    TXMLNodeList &children = node->children();
    if (children.count() > 0) {
        indent(level);
        startTag(node, false);
        lineBreak();
        for (int i = 0; i < children.count(); ++i)
            writeNode(children.at(i), level + 1);
        indent(level);
        plain("</", 2);
        text(node->name());
        plain(">", 1);
        lineBreak();
        return;
    }
    const QByteArray value = m_rawTexts ? node->rawText() : XMLResolve(node->rawText(), node->options());
    indent(level);
    switch (node->type()) {
    case xntText:
        text(value);
        break;
    case xntCData:
        plain("<![CDATA[", 9);
        text(value);
        plain("]]>", 3);
        break;
    case xntComment:
        plain("<!--", 4);
        text(value);
        plain("-->", 3);
        break;
    default:
        if (value.isEmpty()) {
            startTag(node, true);
        } else {
            startTag(node, false);
            text(value);
            plain("</", 2);
            text(node->name());
            plain(">", 1);
        }
        break;
    }
    lineBreak();
}

// ---- UTF-8 edges

namespace {
// One strictly formed UTF-8 sequence at s[i]; the code point, or -1.
inline int32_t decodeUtf8(const uint8_t *s, int size, int &i)
{
    const uint8_t b0 = s[i];
    auto cont = [&](int k) { return i + k < size && (s[i + k] & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1))
            return -1;
        const int32_t cp = (b0 & 0x1F) << 6 | (s[i + 1] & 0x3F);
        i += 2;
        return cp;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2))
            return -1;
        const uint8_t b1 = s[i + 1];
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F))
            return -1;
        const int32_t cp = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (s[i + 2] & 0x3F);
        i += 3;
        return cp;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return -1;
        const uint8_t b1 = s[i + 1];
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F))
            return -1;
        const int32_t cp = (b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
        i += 4;
        return cp;
    }
    return -1;
}
} // namespace

namespace {
// The end of the run of ASCII bytes from i on, eight bytes at a time.
inline int asciiRunEnd(const uint8_t *s, int i, int size)
{
    while (i + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    while (i < size && s[i] < 0x80)
        ++i;
    return i;
}
} // namespace

bool utf8ToGbk(QByteArray &bytes, int from, int &errorPosition)
{
    // GBK never needs more bytes than UTF-8 for the same character, so the text is converted
    // where it stands and no second copy of a large document is made.
    char *data = bytes.data();
    const uint8_t *s = reinterpret_cast<const uint8_t *>(data);
    const int size = bytes.size();
    // What stands before from is dropped; without it, nothing moves before the first non-ASCII byte.
    int r = from, w = 0;
    if (from == 0)
        r = w = asciiRunEnd(s, 0, size);
    QVarLengthArray<QChar, 256> run;
    while (r < size) {
        const int j = asciiRunEnd(s, r, size);
        if (j > r) {
            if (w != r)
                std::memmove(data + w, data + r, size_t(j - r));
            w += j - r;
            r = j;
            continue;
        }
        run.resize(0);
        while (r < size && s[r] >= 0x80) {
            const int at = r;
            const int32_t cp = decodeUtf8(s, size, r);
            if (cp < 0) {
                errorPosition = at + 1;
                return false;
            }
            if (cp >= 0x10000) {
                run.append(QChar(ushort(0xD800 + ((cp - 0x10000) >> 10))));
                run.append(QChar(ushort(0xDC00 + ((cp - 0x10000) & 0x3FF))));
            } else {
                run.append(QChar(ushort(cp)));
            }
        }
        // The run's bytes are read by now, and its GBK form is no longer than they were.
        w += kgbk::encodeTo(run.constData(), run.size(), data + w);
    }
    bytes.resize(w);
    return true;
}

void appendGbkAsUtf8(QByteArray &out, const char *data, int size)
{
    const uint8_t *s = reinterpret_cast<const uint8_t *>(data);
    int i = 0;
    while (i < size) {
        int j = i;
        while (j < size && s[j] < 0x80)
            ++j;
        out.append(data + i, j - i);
        if (j == size)
            break;
        int k = j;
        while (k < size && s[k] >= 0x80)
            ++k;
        // A trail byte may be one of the ASCII letters; the decoder pairs it or keeps it as is.
        if (k < size && s[k] >= 0x40 && s[k] <= 0x7E)
            ++k;
        out.append(kgbk::decode(data + j, k - j).toUtf8());
        i = k;
    }
}
