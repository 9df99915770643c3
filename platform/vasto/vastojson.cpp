#include "vastojson.h"
#include "vasto/vastosysutils.h"
#include "vastoxmlparser.h"
#include <cstring>

namespace {

// '"', '\' and control bytes escaped, so that the output is valid JSON.
void appendEscaped(QByteArray &out, const QByteArray &text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const uint8_t b = uint8_t(c);
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (b < 0x20) {
            const char e[6] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]};
            out.append(e, 6);
        } else {
            out.append(c);
        }
    }
}

// Attribute values go out resolved, the line-break references left as they are.
inline QByteArray attributeValue(const TXMLNodeAttributes::Entry &a)
{
    return XMLResolve(QByteArray(a.value, a.valueLength), 0);
}

inline bool hasText(const TXMLNode *node)
{
    const QByteArray &t = node->rawText();
    return !t.isEmpty() && t[0] != '\r';
}

void appendNodeText(QByteArray &out, TXMLNode *node, bool last)
{
    out.append("{\"", 2);
    appendEscaped(out, node->name());
    out.append("\":[", 3);
    TXMLNodeAttributes &attributes = node->attributes();
    TXMLNodeList &children = node->children();
    const bool block = attributes.count() > 0 || children.count() > 0;
    if (hasText(node)) {
        out.append('"');
        appendEscaped(out, node->rawText());
        out.append('"');
        if (block)
            out.append(',');
    }
    if (block) {
        out.append('{');
        int i = 0;
        attributes.forEach([&](const TXMLNodeAttributes::Entry &a) {
            out.append('"');
            appendEscaped(out, QByteArray::fromRawData(a.name, a.nameLength));
            out.append("\":\"", 3);
            appendEscaped(out, attributeValue(a));
            out.append('"');
            if (++i < attributes.count())
                out.append(',');
        });
        out.append('}');
        if (children.count() > 0)
            out.append(',');
    }
    for (int i = 0; i < children.count(); ++i)
        appendNodeText(out, children.at(i), i + 1 == children.count());
    out.append("]}", 2);
    if (!last)
        out.append(',');
}

} // namespace

TJSONBuilder::TJSONBuilder(TStream *stream, bool formatted) : m_stream(stream), m_formatted(formatted)
{
    kAssert(stream != nullptr);
}

void TJSONBuilder::Flush()
{
    if (!m_buffer.isEmpty()) {
        m_stream->WriteBuffer(m_buffer.constData(), m_buffer.size());
        m_buffer.resize(0);
    }
}

void TJSONBuilder::indent(int level)
{
    if (m_formatted && level > 0)
        m_buffer.append(QByteArray(level * 4, ' '));
}

void TJSONBuilder::lineBreak()
{
    if (m_formatted)
        m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= (1 << 16))
        Flush();
}

void TJSONBuilder::quoted(const QByteArray &text)
{
    m_buffer.append('"');
    appendEscaped(m_buffer, text);
    m_buffer.append('"');
}

void TJSONBuilder::WriteNode(TXMLNode *node)
{
    // The node written last has no sibling in this text.
    writeNode(node, node->GetLevel(), true);
}

void TJSONBuilder::writeNode(TXMLNode *node, int level, bool last)
{
    indent(level);
    m_buffer.append("{", 1);
    quoted(node->name());
    m_buffer.append(":[", 2);
    lineBreak();
    TXMLNodeAttributes &attributes = node->attributes();
    TXMLNodeList &children = node->children();
    const bool block = attributes.count() > 0 || children.count() > 0;
    if (hasText(node)) {
        indent(level);
        quoted(node->rawText());
        if (block)
            m_buffer.append(',');
        lineBreak();
    }
    if (block) {
        indent(level + 1);
        m_buffer.append('{');
        lineBreak();
        int i = 0;
        attributes.forEach([&](const TXMLNodeAttributes::Entry &a) {
            indent(level + 1);
            quoted(QByteArray::fromRawData(a.name, a.nameLength));
            m_buffer.append(':');
            quoted(attributeValue(a));
            if (++i < attributes.count())
                m_buffer.append(',');
            lineBreak();
        });
        indent(level + 1);
        m_buffer.append('}');
        // The comma only where children follow.
        if (children.count() > 0)
            m_buffer.append(',');
        lineBreak();
    }
    for (int i = 0; i < children.count(); ++i)
        writeNode(children.at(i), level + 1, i + 1 == children.count());
    indent(level);
    m_buffer.append("]}", 2);
    if (!last)
        m_buffer.append(',');
    lineBreak();
}

QByteArray JSONNodeText(TXMLNode *node)
{
    QByteArray out;
    appendNodeText(out, node, true);
    return out;
}

void JSONWriteStream(TXMLNode *top, TStream *stream)
{
    TJSONBuilder builder(stream, true);
    builder.WriteNode(top);
    builder.Flush();
}

// ---- reader

TJSONParser::TJSONParser(const QByteArray &text, TXMLNode *top)
    : m_text(text), m_data(m_text.constData()), m_length(m_text.size()), m_top(top), m_current(top)
{
}

void TJSONParser::fail() const { throw Exception(QStringLiteral("错误的JSON格式")); }

void TJSONParser::enter()
{
    if (++m_depth > kXMLMaxDepth)
        throw EXMLException(QStringLiteral("JSON 节点层次超过 %1 层，错误位置 %2").arg(kXMLMaxDepth).arg(m_position + 1));
}

void TJSONParser::skipBlanks()
{
    while (m_position < m_length) {
        const char c = m_data[m_position];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++m_position;
    }
}

int TJSONParser::stringEnd(int openQuote) const
{
    for (int i = openQuote + 1; i < m_length; ++i) {
        if (m_data[i] == '\\')
            ++i;
        else if (m_data[i] == '"')
            return i;
    }
    return -1;
}

namespace {
QByteArray unescape(const QByteArray &text)
{
    if (text.indexOf('\\') < 0)
        return text;
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out.append(c);
            continue;
        }
        const char n = text[i + 1];
        if (n == '"' || n == '\\') {
            out.append(n);
            ++i;
        } else if (n == 'u' && i + 5 < text.size() && text[i + 2] == '0' && text[i + 3] == '0') {
            bool ok = false;
            const int v = text.mid(i + 4, 2).toInt(&ok, 16);
            if (ok && v < 0x80) {
                out.append(char(v));
                i += 5;
            } else {
                out.append(c);
            }
        } else {
            // Any other escape is taken literally, as older files were written without them.
            out.append(c);
        }
    }
    return out;
}

bool digitsAndStops(const QByteArray &text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    return true;
}
} // namespace

// The trimmed value of [begin, end), checked and without its quotes when it is a string.
QByteArray TJSONParser::scalar(int begin, int end) const
{
    const QByteArray value = vsys::trim(QByteArray::fromRawData(m_data + begin, end - begin));
    if (!value.isEmpty() && value[0] == '"') {
        if (value.size() < 2 || value[value.size() - 1] != '"')
            fail();
        return unescape(value.mid(1, value.size() - 2));
    }
    bool b = false;
    if (!digitsAndStops(value) && !vsys::tryStrToBool(value, b))
        fail();
    return QByteArray(value.constData(), value.size());
}

void TJSONParser::readObject()
{
    if (m_position >= m_length || m_data[m_position] != '{')
        return;
    enter();
    int q = m_position + 1;
    while (q < m_length && (m_data[q] == ' ' || m_data[q] == '\t' || m_data[q] == '\n' || m_data[q] == '\r'))
        ++q;
    if (q < m_length && m_data[q] == '}') {
        // An empty object: the members after it are still read.
        m_position = q + 1;
        skipBlanks();
        --m_depth;
        return;
    }
    while (m_position < m_length && m_data[m_position] != '}') {
        ++m_position; // the '{' or the ',' before a member
        skipBlanks();
        if (m_position >= m_length)
            break;
        int colonFrom = m_position;
        if (m_data[m_position] == '"') {
            const int close = stringEnd(m_position);
            if (close < 0)
                fail();
            colonFrom = close + 1;
        }
        const void *colonHit = colonFrom < m_length ? std::memchr(m_data + colonFrom, ':', size_t(m_length - colonFrom)) : nullptr;
        if (!colonHit || m_data[m_position] == '}') {
            ++m_position;
            --m_depth;
            return;
        }
        const int colon = int(static_cast<const char *>(colonHit) - m_data);
        QByteArray key = vsys::trim(QByteArray(m_data + m_position, colon - m_position));
        key = key.size() >= 2 ? unescape(key.mid(1, key.size() - 2)) : QByteArray();
        m_position = colon + 1;
        skipBlanks();
        if (m_position < m_length && (m_data[m_position] == '{' || m_data[m_position] == '[')) {
            TXMLNode *owner = m_current;
            KIntfPtr<IXMLNode> child = owner->AddChild(key);
            m_current = TXMLNode::from(child.get());
            if (m_data[m_position] == '{')
                readObject();
            else
                readArray();
            m_current = owner;
            continue;
        }
        int from = m_position;
        if (m_position < m_length && m_data[m_position] == '"') {
            const int close = stringEnd(m_position);
            if (close < 0)
                fail();
            from = close + 1;
        }
        int end = from;
        while (end < m_length && m_data[end] != '}' && m_data[end] != ',')
            ++end;
        if (end >= m_length)
            fail();
        TXMLNodeAttributes &attributes = m_current->attributes();
        const QByteArray stored = XMLEscape(scalar(m_position, end), attributes.options());
        attributes.setRaw(key.constData(), key.size(), stored.constData(), stored.size());
        m_position = end;
        if (m_data[end] == '}') {
            m_position = end + 1;
            skipBlanks();
            --m_depth;
            return;
        }
    }
    // Ends on this object's closing brace, which is taken along.
    if (m_position < m_length && m_data[m_position] == '}') {
        ++m_position;
        skipBlanks();
    }
    --m_depth;
}

void TJSONParser::readArray()
{
    enter();
    ++m_position; // the '['
    while (m_position < m_length) {
        skipBlanks();
        if (m_position < m_length && m_data[m_position] == ',')
            ++m_position;
        skipBlanks();
        if (m_position >= m_length)
            break;
        const char c = m_data[m_position];
        if (c == '}') {
            ++m_position;
            continue;
        }
        if (c == ']') {
            ++m_position;
            skipBlanks();
            break;
        }
        if (c == '{') {
            readObject();
            continue;
        }
        int from = m_position;
        if (c == '"') {
            const int close = stringEnd(m_position);
            if (close < 0)
                fail();
            from = close + 1;
        }
        int end = from;
        while (end < m_length && m_data[end] != ',' && m_data[end] != ']')
            ++end;
        if (end >= m_length)
            fail();
        m_current->setRawText(scalar(m_position, end));
        m_position = end + 1;
        skipBlanks();
        if (m_data[end] == ']')
            break;
    }
    --m_depth;
}

void TJSONParser::Parse()
{
    m_position = 0;
    readObject();
}

void JSONReadInto(TXMLNode *top, const QByteArray &text)
{
    TJSONParser parser(text, top);
    parser.Parse();
}

KIntfPtr<TXMLNode> JSONReadDocument(const QByteArray &text)
{
    KIntfPtr<TXMLNode> scratch(new TXMLNode(xntElement, 0));
    JSONReadInto(scratch.get(), text);
    if (scratch->children().count() == 0)
        return {};
    KIntfPtr<TXMLNode> top(scratch->children().at(0));
    scratch->children().Clear();
    top->setParent(nullptr);
    return top;
}
