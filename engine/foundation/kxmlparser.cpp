#include "kxmlparser.h"
#include "kxmlencoding.h"
#include "ki18n.h"
#include "kbinaryio.h"
#include "kmemorystream.h"
#include "ktextfuncs.h"
#include "kvnexception.h"
#include "kxmldocument.h"
#include <QIODevice>
#include <QTextCodec>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr qint64 kDeviceThreshold = 4000;
constexpr int kMaxDeclarationBytes = 4096;

inline bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// XML's end-of-line handling: a carriage return, alone or before a line feed, is a line feed.
void normaliseLineEnds(QByteArray &bytes)
{
    if (bytes.indexOf('\r') < 0)
        return;
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
}

// Attribute values read their blanks as spaces; outside the values blanks only separate.
void normaliseTagBlanks(QByteArray &tag)
{
    if (tag.indexOf('\r') < 0 && tag.indexOf('\n') < 0 && tag.indexOf('\t') < 0)
        return;
    tag.replace("\r\n", " ");
    for (char &c : tag)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
}

bool allXmlBlanks(const QString &text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            return false;
    return true;
}

// An open element's character data not yet given to it, in the character-data mode: blanks wait
// until something not blank follows them, or the element closes without element children.
struct OpenElement {
    qint64 at;
    QByteArray blanks;
    bool hasChild = false;
};

// Holds one reference and gives it back, also when parsing throws.
struct NodeRef {
    CKVNXMLNode *node = nullptr;
    NodeRef() = default;
    explicit NodeRef(CKVNXMLNode *n) : node(n) { node->AddRef(); }
    ~NodeRef() { reset(); }
    NodeRef(const NodeRef &) = delete;
    NodeRef &operator=(const NodeRef &) = delete;
    void reset(CKVNXMLNode *n = nullptr)
    {
        if (n)
            n->AddRef();
        if (node)
            node->Release();
        node = n;
    }
};
} // namespace

// A read window over the stream: single bytes and searches at any position without reading the
// stream byte by byte from the device.
class KXMLParser::Window {
public:
    explicit Window(QIODevice *device) : m_device(device), m_size(device->size()) {}

    qint64 size() const { return m_size; }

    char at(qint64 pos) { return ensure(pos) ? m_buf.constData()[pos - m_start] : 0; }

    qint64 find(char c, qint64 from)
    {
        while (ensure(from)) {
            const char *b = m_buf.constData();
            const qint64 off = from - m_start;
            const void *hit = std::memchr(b + off, c, size_t(m_buf.size() - off));
            if (hit)
                return m_start + (static_cast<const char *>(hit) - b);
            from = m_start + m_buf.size();
        }
        return -1;
    }

    qint64 find(const char *pattern, qint64 from)
    {
        const int len = int(std::strlen(pattern));
        for (;;) {
            const qint64 p = find(pattern[0], from);
            if (p < 0 || p + len > m_size)
                return -1;
            int k = 1;
            while (k < len && at(p + k) == pattern[k])
                ++k;
            if (k == len)
                return p;
            from = p + 1;
        }
    }

    bool startsWith(qint64 pos, const char *pattern)
    {
        for (int k = 0; pattern[k]; ++k)
            if (pos + k >= m_size || at(pos + k) != pattern[k])
                return false;
        return true;
    }

    QByteArray mid(qint64 from, qint64 len)
    {
        if (len <= 0)
            return QByteArray();
        if (from >= m_start && from + len <= m_start + m_buf.size())
            return m_buf.mid(int(from - m_start), int(len));
        m_device->seek(from);
        return m_device->read(len);
    }

    // Whether [from, to) holds a byte other than blanks.
    bool hasContent(qint64 from, qint64 to)
    {
        for (qint64 p = from; p < to; ++p)
            if (!isBlankByte(at(p)))
                return true;
        return false;
    }

private:
    bool ensure(qint64 pos)
    {
        if (pos >= m_start && pos < m_start + m_buf.size())
            return true;
        if (pos < 0 || pos >= m_size)
            return false;
        m_device->seek(pos);
        m_buf = m_device->read(kWindowSize);
        m_start = pos;
        if (m_buf.isEmpty()) {
            m_size = pos; // the device gave less than it claimed
            return false;
        }
        return true;
    }

    static constexpr qint64 kWindowSize = 256 * 1024;
    QIODevice *m_device;
    qint64 m_size;
    QByteArray m_buf;
    qint64 m_start = 0;
};

bool detectXMLEncoding(QIODevice *stream, bool *byteOrderMark, QString *encoding)
{
    if (byteOrderMark)
        *byteOrderMark = false;
    if (encoding)
        encoding->clear();
    if (!stream || stream->size() < 5)
        return false;
    stream->seek(0);
    const KXMLTextEncoding e = xmlTextEncoding(stream->peek(kMaxDeclarationBytes));
    QString name;
    if (e.form == KXMLTextEncoding::Utf16LE && e.mark)
        name = QStringLiteral("utf-16");
    else if (e.wide())
        name = e.wideName().toLower();
    else if (e.mark)
        name = QStringLiteral("utf-8");
    else if (!e.declaration.declared)
        return false;
    else
        name = e.declaration.name;
    if (byteOrderMark)
        *byteOrderMark = e.mark > 0;
    if (encoding)
        *encoding = name;
    return true;
}

KXMLParser::KXMLParser(CKVNXMLDocument *document, unsigned char options)
    : m_owner(this), m_firstNode(nullptr), m_root(nullptr), m_declarationSeen(false), m_startPosition(0),
      m_currentNode(nullptr), m_device(nullptr), m_position(0), m_encoding(QStringLiteral("utf-8")),
      m_version(QStringLiteral("1.0")), m_options(options), m_lastNode(nullptr), m_document(document), m_depth(0)
{
}

KXMLParser::~KXMLParser()
{
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
        (*it)->Release();
    kSafeRelease(m_firstNode);
    kSafeRelease(m_root);
}

void KXMLParser::check(QIODevice *stream)
{
    m_treeless = true;
    parse(stream);
}

void KXMLParser::fail(const char *message, qint64 position)
{
    // The line as the stream reader counts it (a line feed, a carriage return before one or
    // alone), which is where every other reader of a file says it failed.
    qint64 line = 1;
    if (m_device && m_device->seek(0)) {
        char previous = 0;
        char piece[65536];
        for (qint64 left = position; left > 0;) {
            const qint64 got = m_device->read(piece, std::min<qint64>(left, sizeof piece));
            if (got <= 0)
                break;
            for (qint64 i = 0; i < got; ++i) {
                const char c = piece[i];
                if (c == '\n' ? previous != '\r' : c == '\r')
                    ++line;
                previous = c;
            }
            left -= got;
        }
    }
    throw KVNException(getKVNi18nStr(KVNXMLMsg::ErrorAt)
                           .arg(getKVNi18nStr(message), QString::number(position), QString::number(line)),
                       -1);
}

void KXMLParser::addSpecialNode(CKVNXMLNode *node)
{
    NodeRef hold(node);
    m_lastNode = node;
    if (m_currentNode) {
        m_currentNode->d()->children->addNode(node);
    } else if (!m_root) {
        // In front of the root: the node is the leading one and takes what follows until the
        // root begins.
        node->AddRef();
        kSafeRelease(m_firstNode);
        m_firstNode = node;
        m_currentNode = node;
    } else {
        // Behind the root: kept under it, without reopening it.
        m_root->d()->children->addNode(node);
    }
}

void KXMLParser::parse(QIODevice *stream)
{
    m_device = stream;
    if (!stream)
        return;
    Window w(stream);
    const bool characterData = (m_options & kxoCharacterData) != 0;
    // Open elements and where their tags began, innermost last.
    std::vector<OpenElement> openAt;
    m_position = 0;
    while (m_position < w.size()) {
        const qint64 pos = m_position;
        if (w.at(pos) != '<') {
            qint64 end = w.find('<', pos);
            if (end < 0)
                end = w.size();
            if (m_treeless) {
                // Nothing of the text is kept.
                m_position = end;
                continue;
            }
            const bool content = m_currentNode && w.hasContent(pos, end);
            if (characterData && !openAt.empty() && !content) {
                QByteArray blanks = w.mid(pos, end - pos);
                normaliseLineEnds(blanks);
                openAt.back().blanks += blanks;
            } else if (content) {
                QByteArray bytes = w.mid(pos, end - pos);
                if (characterData)
                    normaliseLineEnds(bytes);
                if (characterData && !openAt.empty()) {
                    m_currentNode->appendRawBytes(openAt.back().blanks);
                    openAt.back().blanks.clear();
                }
                m_currentNode->appendRawBytes(bytes);
                auto *text = new CKVNXMLNode(m_currentNode, m_options, kxnkText, m_document);
                text->setNodeName(QStringLiteral("#text"));
                if (bytes.size() > kDeviceThreshold) {
                    auto *dev = new KBlockMemoryStream(QIODevice::ReadWrite);
                    dev->write(bytes);
                    dev->seek(0);
                    text->setValueDevice(dev);
                } else {
                    text->setRawText(fromUtf8Text(bytes));
                }
                m_currentNode->d()->children->addNode(text);
                m_lastNode = text;
            }
            m_position = end;
            continue;
        }
        m_startPosition = pos;
        const char second = pos + 1 < w.size() ? w.at(pos + 1) : 0;

        if (second == '!') {
            if (w.startsWith(pos, "<!--")) {
                const qint64 end = w.find("-->", pos + 4);
                if (end < 0)
                    fail(KVNXMLMsg::TagUnmatched, pos);
                if (!m_treeless && !(m_options & kxoDropComments)) {
                    auto *node = new CKVNXMLNode(nullptr, m_options, kxnkComment, m_document);
                    node->setNodeName(QStringLiteral("#comment"));
                    node->setRawText(fromUtf8Text(w.mid(pos + 4, end - pos - 4)));
                    addSpecialNode(node);
                }
                m_position = end + 3;
            } else if (w.startsWith(pos, "<![CDATA[")) {
                const qint64 end = w.find("]]>", pos + 9);
                if (end < 0)
                    fail(KVNXMLMsg::CDataUnmatched, pos);
                QByteArray data = w.mid(pos + 9, end - pos - 9);
                if (!m_treeless && characterData && !openAt.empty()) {
                    // The section's characters are the element's text as much as the text around it.
                    normaliseLineEnds(data);
                    m_currentNode->appendRawBytes(openAt.back().blanks);
                    openAt.back().blanks.clear();
                    m_currentNode->appendRawBytes(xmlEscape(fromUtf8Text(data), false).toUtf8());
                }
                if (!m_treeless && !(m_options & kxoDropCData)) {
                    auto *node = new CKVNXMLNode(nullptr, m_options, kxnkCData, m_document);
                    node->setNodeName(QStringLiteral("#cdata-section"));
                    node->setRawText(fromUtf8Text(data));
                    addSpecialNode(node);
                }
                m_position = end + 3;
            } else {
                // A document type declaration or the like: skipped, with any bracketed or quoted
                // part that holds ">".
                qint64 p = pos + 2;
                int brackets = 0;
                char quote = 0;
                for (;; ++p) {
                    if (p >= w.size())
                        fail(KVNXMLMsg::TagUnmatched, pos);
                    const char c = w.at(p);
                    if (quote) {
                        if (c == quote)
                            quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '[') {
                        ++brackets;
                    } else if (c == ']') {
                        if (brackets > 0)
                            --brackets;
                    } else if (c == '>' && brackets == 0) {
                        break;
                    }
                }
                m_position = p + 1;
            }
            continue;
        }

        if (second == '/') {
            const qint64 end = w.find('>', pos + 1);
            if (end < 0)
                fail(KVNXMLMsg::TagUnmatched, pos);
            const QString name = QString::fromUtf8(w.mid(pos + 2, end - pos - 2)).trimmed();
            if (openAt.empty() || m_currentNode->d()->name != name)
                fail(KVNXMLMsg::ClosingTagUnmatched, pos);
            if (characterData && !m_treeless) {
                const OpenElement &open = openAt.back();
                // Beside elements only a text of nothing but blanks is none; any other text keeps
                // all of its blanks, those after the last element too.
                if (!open.hasChild)
                    m_currentNode->appendRawBytes(open.blanks);
                else if (!m_currentNode->rawText().isEmpty() && allXmlBlanks(m_currentNode->text()))
                    m_currentNode->setRawText(QString());
                else if (!m_currentNode->rawText().isEmpty())
                    m_currentNode->appendRawBytes(open.blanks);
            }
            CKVNXMLNode *closed = m_currentNode;
            m_currentNode = m_currentNode->d()->parent;
            if (!m_held.empty() && m_held.back() == closed) {
                m_held.pop_back();
                closed->Release();
            }
            openAt.pop_back();
            m_depth = int(openAt.size());
            m_position = end + 1;
            continue;
        }

        // A start tag or processing instruction: its ">" is the first one outside quoted values;
        // those inside are kept as "&gt;" in the tag's own text, the stream is left as it is.
        QByteArray tag;
        qint64 chunkStart = pos;
        qint64 end = -1;
        char quote = 0;
        if (second == '?') {
            // An instruction ends at its first "?>", quotes or not, as XML reads it.
            const qint64 close = w.find("?>", pos + 2);
            end = close < 0 ? -1 : close + 1;
        }
        for (qint64 p = pos + 1; second != '?' && p < w.size(); ++p) {
            const char c = w.at(p);
            if (quote) {
                if (c == quote)
                    quote = 0;
                else if (c == '>') {
                    tag.append(w.mid(chunkStart, p - chunkStart));
                    tag.append("&gt;");
                    chunkStart = p + 1;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                end = p;
                break;
            }
        }
        if (end < 0)
            fail(KVNXMLMsg::TagUnmatched, pos);
        if (end - pos + 1 <= 2)
            fail(KVNXMLMsg::EmptyTag, pos);
        tag.append(w.mid(chunkStart, end + 1 - chunkStart));
        if (characterData)
            normaliseTagBlanks(tag);
        m_position = end + 1;

        if (second == '?') {
            // "<?" + inner + "?>" read as the tag "<" + inner + ">".
            QByteArray inner = tag.mid(2, tag.size() - 3);
            if (inner.endsWith('?'))
                inner.chop(1);
            auto *node = new CKVNXMLNode(nullptr, m_options, kxnkProcessingInstruction, nullptr);
            NodeRef hold(node);
            node->setTagText(QLatin1Char('<') + QString::fromUtf8(inner) + QLatin1Char('>'));
            if (node->d()->attributes->hasAttribute(QStringLiteral("version")))
                m_version = QStringLiteral("1.0");
            m_declarationSeen = true;
            m_lastNode = node;
            if (m_currentNode) {
                m_currentNode->d()->children->addNode(node);
            } else if (!m_root) {
                node->AddRef();
                kSafeRelease(m_firstNode);
                m_firstNode = node;
                m_currentNode = node;
            } else {
                m_root->d()->children->addNode(node);
            }
            continue;
        }

        if (openAt.empty() && m_root)
            fail(KVNXMLMsg::OneTopLevelNode, pos);
        if (!m_root)
            m_currentNode = nullptr; // whatever stands in front of the root does not contain it
        if (int(openAt.size()) >= kMaxXMLNestingDepth)
            fail(KVNXMLMsg::NestingTooDeep, pos);
        if (!openAt.empty())
            openAt.back().hasChild = true;
        auto *element = new CKVNXMLNode(m_currentNode, m_options, kxnkElement, m_document);
        NodeRef hold(element);
        element->setTagText(QString::fromUtf8(tag));
        const bool empty = tag.size() >= 2 && tag.at(tag.size() - 2) == '/';
        if (m_currentNode && m_treeless) {
            // Held while open, and gone once closed.
            if (!empty) {
                element->AddRef();
                m_held.push_back(element);
            }
        } else if (m_currentNode) {
            m_currentNode->d()->children->addNode(element);
        } else {
            element->AddRef();
            m_root = element;
        }
        m_lastNode = element;
        if (!empty) {
            m_currentNode = element;
            openAt.push_back(OpenElement{pos, QByteArray(), false});
            m_depth = int(openAt.size());
        }
    }
    if (!openAt.empty())
        fail(KVNXMLMsg::ClosingTagUnmatched, openAt.back().at);
}

void runXMLParser(QIODevice *utf8Stream, CKVNXMLDocument *document)
{
    KXMLParser parser(document, document->options());
    parser.parse(utf8Stream);
    document->replaceDocumentElement(parser.root());
    if (CKVNXMLNode *first = parser.firstNode()) {
        IKVNXMLNode *copy = first->cloneNode(true);
        document->setLeadingNode(CKVNXMLNode::fromInterface(copy));
        copy->Release();
    } else {
        document->setLeadingNode(nullptr);
    }
    document->setDeclarationPresent(parser.declarationSeen());
    document->setVersion(parser.version());
}

bool isGbkEncodingName(const QString &name)
{
    QString key = name.toLower();
    key.remove(QLatin1Char('-'));
    key.remove(QLatin1Char('_'));
    return key == QLatin1String("gbk") || key == QLatin1String("gb2312") || key == QLatin1String("cp936") ||
           key == QLatin1String("ms936") || key == QLatin1String("windows936");
}

namespace {

// Whether the text ends with the end tag of its first element, as a whole document does; one cut
// short does not. Reads the head and the tail alone.
bool endsWithRootEndTag(QIODevice *stream)
{
    const qint64 size = stream->size();
    stream->seek(0);
    const QByteArray head = stream->read(64 * 1024);
    QByteArray name;
    for (int at = head.indexOf('<'); at >= 0 && at + 1 < head.size(); at = head.indexOf('<', at + 1)) {
        const char c = head.at(at + 1);
        if (c == '?' || c == '!' || c == '/')
            continue;
        int end = at + 1;
        while (end < head.size() && !isBlankByte(head.at(end)) && head.at(end) != '>' && head.at(end) != '/')
            ++end;
        name = head.mid(at + 1, end - at - 1);
        break;
    }
    stream->seek(qMax<qint64>(0, size - 4096));
    QByteArray tail = stream->read(4096).trimmed();
    stream->seek(0);
    if (name.isEmpty() || !tail.endsWith('>'))
        return false;
    tail.chop(1);
    return tail.trimmed().endsWith("</" + name);
}

} // namespace

void loadXMLDocument(CKVNXMLDocument *document, QIODevice *device)
{
    KBlockMemoryStream copy(QIODevice::ReadWrite);
    if (device)
        copyStreamData(&copy, device, -1);
    copy.seek(0);

    bool mark = false;
    QString detected;
    QString encoding = document->encoding();
    const KXMLTextEncoding form = xmlTextEncoding(&copy);
    if (detectXMLEncoding(&copy, &mark, &detected) && !detected.isEmpty())
        encoding = detected;
    copy.seek(0);

    std::unique_ptr<QIODevice> converted;
    QIODevice *utf8 = &copy;
    if (form.wide()) {
        // Units of 16 or 32 bits in either order, as the stream reader reads them; the document
        // is saved again in the writer's 16-bit form.
        converted.reset(xmlWideTextInUtf8(&copy, form, false));
        utf8 = converted.get();
        encoding = QStringLiteral("utf-16");
    } else if (encoding.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0) {
    } else if (encoding.compare(QLatin1String("utf-16"), Qt::CaseInsensitive) == 0) {
        converted.reset(utf16StreamToUtf8(&copy, -1));
        utf8 = converted.get();
    } else if (encoding.compare(QLatin1String("GB2312"), Qt::CaseInsensitive) == 0) {
        converted.reset(gbkStreamToUtf8(&copy, -1));
        utf8 = converted.get();
    } else if (!(document->options() & kxoCharacterData)) {
        throw KVNException(getKVNi18nStr(KVNXMLMsg::UnknownEncoding), -1);
    } else if (isGbkEncodingName(encoding)) {
        converted.reset(gbkStreamToUtf8(&copy, -1));
        utf8 = converted.get();
    } else {
        // Whatever the system's codecs read, as a stream reader of the same text reads it.
        QTextCodec *codec = QTextCodec::codecForName(encoding.toLatin1());
        if (!codec)
            throw KVNException(getKVNi18nStr(KVNXMLMsg::UnknownEncoding), -1);
        if (codec->mibEnum() != 106) {
            QTextDecoder decoder(codec);
            auto *out = new KBlockMemoryStream(QIODevice::ReadWrite);
            converted.reset(out);
            while (!copy.atEnd())
                out->write(decoder.toUnicode(copy.read(1 << 16)).toUtf8());
            out->seek(0);
            utf8 = out;
        }
    }
    // A text that does not end as a document does (a file cut short, say) is parsed once without
    // its tree first: it fails there with the parser's own error, without the cost of a tree of
    // all that precedes the cut.
    if (!endsWithRootEndTag(utf8)) {
        KXMLParser probe(document, document->options());
        probe.check(utf8);
        utf8->seek(0);
    }
    // The document changes only once the whole input has parsed.
    runXMLParser(utf8, document);
    document->setEncoding(encoding);
}
