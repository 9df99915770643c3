/*
 * Turns a document or a single node into bytes on a device. Markup and strings are encoded into
 * one shared buffer, which goes to the device when it reaches 64 KB and when a public write call
 * finishes its output. writeDocument puts out the byte-order mark, a declaration where one is due,
 * the leading node and then the root; writeNode does one subtree with neither mark nor
 * declaration. Both descend through writeNodeAt, which decides where indents and line breaks may
 * stand without becoming part of a text.
 */
#include "kxmldocwriter.h"
#include "kxmldocument.h"
#include "text/kgbkcodec.h"
#include <QIODevice>

namespace {
constexpr int kFlushSize = 64 * 1024;

QString attrPart(const QString &name, const QString &value)
{
    return QStringLiteral("%1=\"%2\"").arg(name, value);
}
} // namespace

KXMLDocWriter::KXMLDocWriter(QIODevice *device, bool indent, Encoding encoding, const QByteArray &lineBreak,
                             bool storedTexts)
    : m_device(device), m_indent(indent), m_encoding(encoding), m_lineBreak(lineBreak), m_storedTexts(storedTexts)
{
}

KXMLDocWriter::Encoding KXMLDocWriter::encodingFor(const QString &encodingName)
{
    if (encodingName.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
        return Utf8;
    // Written as what the name says, so the file reads back through its byte-order mark.
    if (encodingName.compare(QLatin1String("utf-16"), Qt::CaseInsensitive) == 0)
        return Utf16;
    return Local8Bit;
}

void KXMLDocWriter::write(const QString &text)
{
    switch (m_encoding) {
    case Utf8: m_buffer.append(text.toUtf8()); break;
    case Local8Bit: m_buffer.append(kgbk::encode(text)); break;
    case Utf16:
        // Low byte first, to match the FF FE mark: "<" (0x3C) becomes 3C 00. Characters outside
        // the 16-bit range pass through as their two surrogate units.
        for (QChar c : text) {
            m_buffer.append(char(c.unicode() & 0xFF));
            m_buffer.append(char(c.unicode() >> 8));
        }
        break;
    }
    if (m_buffer.size() >= kFlushSize)
        flush();
}

void KXMLDocWriter::writeLineBreak()
{
    if (m_lineBreak.isEmpty())
        return;
    // The line break is held as single bytes, so UTF-16 has to widen it: "\r\n" becomes 0D 00 0A
    // 00. The other encodings take the bytes unchanged.
    if (m_encoding == Utf16)
        write(QString::fromLatin1(m_lineBreak));
    else
        m_buffer.append(m_lineBreak);
}

void KXMLDocWriter::writeIndent(int depth)
{
    if (m_indent && depth > 0)
        write(QString(depth * 4, QLatin1Char(' ')));
}

void KXMLDocWriter::flush()
{
    if (!m_buffer.isEmpty()) {
        m_device->write(m_buffer);
        m_buffer.clear();
    }
}

void KXMLDocWriter::writeNodeText(CKVNXMLNode *node)
{
    CKVNXMLNodePrivate *d = node->d();
    // The stored bytes can be copied only when the output is UTF-8 too and no unescaped text is
    // wanted; otherwise the text takes the string path below.
    if (d->valueDevice && m_storedTexts && m_encoding == Utf8) {
        // Large texts go across as they are, without a detour through a string.
        flush();
        // What is buffered, such as the element's start tag, has to reach the device before these
        // bytes, hence the flush above. The value device is read from its start and its position
        // is not restored.
        d->valueDevice->seek(0);
        while (!d->valueDevice->atEnd()) {
            const QByteArray piece = d->valueDevice->read(kFlushSize);
            // A read that yields nothing before the end would otherwise loop for ever.
            if (piece.isEmpty())
                break;
            m_device->write(piece);
        }
        return;
    }
    write(m_storedTexts ? node->rawText() : node->text());
}

void KXMLDocWriter::writeDocument(CKVNXMLDocument *document)
{
    if (!m_device || !document)
        return;
    if (m_encoding == Utf16)
        m_buffer.append("\xFF\xFE", 2);
    // A declaration the parser met is kept as a processing instruction node and goes out with the
    // tree; writing one here as well would double it.
    if (document->writesDeclaration() && !document->declarationPresent()) {
        const QString version = document->version().isEmpty() ? QStringLiteral("1.0") : document->version();
        const QString versionPart = attrPart(QStringLiteral("version"), version);
        const QString encoding = document->encoding();
        if (encoding.isEmpty())
            write(QStringLiteral("<?xml %1 ?>").arg(versionPart));
        else
            write(QStringLiteral("<?xml %1 %2?>").arg(versionPart, attrPart(QStringLiteral("encoding"), encoding)));
        writeLineBreak();
    }
    if (CKVNXMLNode *leading = document->leadingNode()) {
        // Nodes in front of the root are written without indents, though still with line breaks.
        // The setting is put back before the root needs it.
        const bool indent = m_indent;
        m_indent = false;
        writeNodeAt(leading, 0);
        m_indent = indent;
    }
    if (CKVNXMLNode *root = document->root())
        writeNodeAt(root, root->depth());
    flush();
}

void KXMLDocWriter::writeNode(CKVNXMLNode *node)
{
    if (!m_device || !node)
        return;
    writeNodeAt(node, node->depth());
    flush();
}

void KXMLDocWriter::writeNodeAt(CKVNXMLNode *node, int depth)
{
    CKVNXMLNodePrivate *d = node->d();
    CKVNXMLNodeList *children = d->children;
    const int n = children->size();
    const int kind = d->kind;
    const bool isText = kind == kxnkText;
    const bool isElement = kind != kxnkText && kind != kxnkCData && kind != kxnkComment &&
                           kind != kxnkProcessingInstruction;
    // Blanks added beside a text would read back as part of it. So an element with a single text
    // child stays on one line, as in <a>x</a>, while two or more children are laid out on lines of
    // their own.
    const bool onlyChild = d->parent && d->parent->d()->children->size() == 1;
    const bool singleTextChild = n == 1 && children->node(0)->d()->kind == kxnkText;
    const bool hasText = d->valueDevice || !d->value.isEmpty();

    if (!(isText && (onlyChild || !d->parent)))
        writeIndent(depth);

    switch (kind) {
    case kxnkText: writeNodeText(node); break;
    case kxnkCData:
        write(QStringLiteral("<![CDATA["));
        writeNodeText(node);
        write(QStringLiteral("]]>"));
        break;
    case kxnkComment:
        write(QStringLiteral("<!--"));
        writeNodeText(node);
        write(QStringLiteral("-->"));
        break;
    case kxnkProcessingInstruction:
        write(QStringLiteral("<?%1 %2?>").arg(d->name, d->attributes->text()));
        break;
    default: {
        QString open = QLatin1Char('<') + d->name;
        if (d->attributes->count() > 0)
            open += QLatin1Char(' ') + d->attributes->text();
        if (n == 0 && !hasText) {
            write(open + QStringLiteral("/>"));
        } else {
            // An element's own text is written only when it has no children. The parser gives an
            // element the text of its text children as well, so writing both would repeat it.
            write(open + QLatin1Char('>'));
            if (n == 0)
                writeNodeText(node);
        }
        break;
    }
    }

    // An element without children gets its line break further down, after its "/>" or end tag.
    if (!((isText && onlyChild) || singleTextChild || (isElement && n == 0)))
        writeLineBreak();

    // Children are written for every kind, not just elements: a leading comment or instruction
    // holds those that follow it in front of the root.
    for (int i = 0; i < n; ++i)
        writeNodeAt(children->node(i), depth + 1);

    if (!isElement)
        return;
    if (n == 0 && !hasText) {
        writeLineBreak();
        return;
    }
    if (!(n == 0 || singleTextChild))
        writeIndent(depth);
    write(QStringLiteral("</%1>").arg(d->name));
    writeLineBreak();
}

void writeXMLDocument(CKVNXMLDocument *document, QIODevice *device, bool storedTexts, bool forceUtf8)
{
    const bool formatted = document->isFormatted();
    KXMLDocWriter writer(device, formatted,
                         forceUtf8 ? KXMLDocWriter::Utf8 : KXMLDocWriter::encodingFor(document->encoding()),
                         formatted ? QByteArray("\r\n") : QByteArray(" "), storedTexts);
    writer.writeDocument(document);
}
