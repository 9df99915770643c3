#include "krtxmltext.h"
#include "kvnxml/kvnxml.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cstring>

namespace krt {

namespace {

// Byte classes, one pass for every rule: what a byte means outside tags, inside a tag and inside
// a quoted value.
enum : uchar { kPlain = 0, kRefused, kOpen, kNameStart, kNameMore, kSeparator, kQuote, kClose };

struct Classes {
    std::array<uchar, 256> outside{}; // kPlain, kOpen or kRefused
    std::array<uchar, 256> tag{};     // kRefused unless listed
    std::array<uchar, 256> quoted{};  // kPlain, kQuote or kRefused
};

const Classes &classes()
{
    static const Classes k = [] {
        Classes c;
        for (int b = 0; b < 0x20; ++b)
            c.outside[size_t(b)] = c.quoted[size_t(b)] = kRefused;
        c.outside['\t'] = c.outside['\n'] = c.outside['\r'] = kPlain;
        c.outside['<'] = kOpen;
        c.quoted['<'] = kRefused;
        c.quoted['"'] = c.quoted['\''] = kQuote;
        c.tag.fill(kRefused);
        for (int b = 'A'; b <= 'Z'; ++b)
            c.tag[size_t(b)] = c.tag[size_t(b + 'a' - 'A')] = kNameStart;
        c.tag['_'] = c.tag[':'] = kNameStart;
        for (int b = '0'; b <= '9'; ++b)
            c.tag[size_t(b)] = kNameMore;
        c.tag['.'] = c.tag['-'] = kNameMore;
        c.tag[' '] = c.tag['\t'] = c.tag['\n'] = c.tag['\r'] = c.tag['='] = c.tag['/'] = kSeparator;
        c.tag['"'] = c.tag['\''] = kQuote;
        c.tag['>'] = kClose;
        return c;
    }();
    return k;
}

} // namespace

bool xmlReadsAlikeInBothParsers(const QByteArray &text)
{
    const Classes &k = classes();
    const uchar *p = reinterpret_cast<const uchar *>(text.constData());
    const uchar *const end = p + text.size();
    // Comments, character data and instructions are skipped whole, their bytes checked alone.
    const auto skipPast = [&](const char *mark, size_t length) {
        const uchar *found = std::search(p, end, mark, mark + length);
        const uchar *next = found == end ? end : found + length;
        for (; p < next; ++p)
            if (k.outside[*p] == kRefused)
                return false;
        return true;
    };
    while (p < end) {
        const uchar kind = k.outside[*p];
        if (kind == kPlain) {
            ++p;
            continue;
        }
        if (kind == kRefused)
            return false;
        const size_t left = size_t(end - p);
        if (left >= 4 && memcmp(p, "<!--", 4) == 0) {
            if (!skipPast("-->", 3))
                return false;
        } else if (left >= 9 && memcmp(p, "<![CDATA[", 9) == 0) {
            if (!skipPast("]]>", 3))
                return false;
        } else if (left >= 2 && p[1] == '?') {
            if (!skipPast("?>", 2))
                return false;
        } else if (left >= 2 && p[1] == '!') {
            return false;
        } else {
            // A tag: names of plain ASCII, and quoted values without a raw tab, break or "<".
            for (++p; p < end;) {
                switch (k.tag[*p]) {
                case kNameStart:
                    do
                        ++p;
                    while (p < end && (k.tag[*p] == kNameStart || k.tag[*p] == kNameMore));
                    continue;
                case kSeparator:
                    ++p;
                    continue;
                case kQuote: {
                    const uchar quote = *p;
                    for (++p; p < end; ++p) {
                        const uchar q = k.quoted[*p];
                        if (q == kPlain)
                            continue;
                        if (q == kRefused)
                            return false;
                        if (*p == quote)
                            break;
                    }
                    if (p < end)
                        ++p;
                    continue;
                }
                case kClose:
                    break;
                default: // a digit, "." or "-" that starts no name, or any other byte
                    return false;
                }
                break;
            }
            if (p < end)
                ++p;
        }
    }
    return true;
}

bool xmlCutShort(const QByteArray &text, qint64 *line, qint64 *column)
{
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&device);
    r.setNamespaceProcessing(false);
    bool rooted = false;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement)
            rooted = true;
    if (!rooted || r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return false;
    if (line)
        *line = r.lineNumber();
    if (column)
        *column = r.columnNumber();
    return true;
}

QString xmlFaultReason(const QByteArray &text, std::initializer_list<const char *> roots, const QString &parserError,
                       int line, int column)
{
    const int maxDepth = 256;
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&device);
    r.setNamespaceProcessing(false);
    int depth = 0;
    bool rooted = false;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!rooted) {
            rooted = true;
            const QString name = r.qualifiedName().toString();
            if (std::none_of(roots.begin(), roots.end(), [&](const char *root) { return name == QLatin1String(root); }))
                return QCoreApplication::translate("KRT", "根元素为 %1").arg(name);
        }
        if (++depth > maxDepth)
            return QCoreApplication::translate("KRT", "元素嵌套超过 %1 层（第 %2 行）").arg(maxDepth).arg(r.lineNumber());
    }
    if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && rooted)
        return QCoreApplication::translate("KRT", "文件不完整，在第 %1 行被截断").arg(r.lineNumber());
    if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return QCoreApplication::translate("KRT", "已损坏（第 %1 行第 %2 列）：%3")
            .arg(r.lineNumber())
            .arg(r.columnNumber())
            .arg(r.errorString());
    if (!rooted)
        return QCoreApplication::translate("KRT", "没有根元素");
    // What the stream reader takes and the document check or parser does not (entities it cannot
    // expand, names it refuses).
    QString reason;
    if (!checkXMLText(text, &reason, maxDepth))
        return QCoreApplication::translate("KRT", "已损坏：%1").arg(reason);
    if (!parserError.isEmpty())
        return QCoreApplication::translate("KRT", "已损坏（第 %1 行第 %2 列）：%3").arg(line).arg(column).arg(parserError);
    return QString();
}

} // namespace krt
