#include "kxmlstreamwriter.h"
#include "kbinaryio.h"
#include "kconvert.h"
#include "ktextfuncs.h"
#include <QIODevice>
#include <cstring>

namespace {
const char kLineBreak[] = "\r\n";
constexpr int kIndentBufferSize = 1020;
} // namespace

CVastoXMLNodeStack::CVastoXMLNodeStack() : m_startTagOpen(false) {}

CVastoXMLNodeStack::~CVastoXMLNodeStack() = default;

void CVastoXMLNodeStack::push(const QByteArray &name)
{
    m_entries.append(name);
    m_startTagOpen = true;
}

QByteArray CVastoXMLNodeStack::pop()
{
    m_startTagOpen = false;
    if (m_entries.isEmpty())
        return QByteArray();
    QByteArray name = m_entries.last();
    m_entries.removeLast();
    return name;
}

QByteArray CVastoXMLNodeStack::top() const
{
    return m_entries.isEmpty() ? QByteArray() : m_entries.last();
}

int CVastoXMLNodeStack::count() const { return m_entries.size(); }

bool CVastoXMLNodeStack::startTagOpen() const { return m_startTagOpen; }

void CVastoXMLNodeStack::setStartTagOpen(bool open) { m_startTagOpen = open; }

KVNXMLWriter::KVNXMLWriter(QIODevice *device, bool formatted)
    : m_convertsEncoding(false), m_device(device), m_formatted(formatted), m_depth(0)
{
}

KVNXMLWriter::~KVNXMLWriter() = default;

void KVNXMLWriter::writeRaw(const char *data, int size, bool lineBreak)
{
    if (!m_device)
        return;
    if (size > 0)
        m_device->write(data, size);
    if (lineBreak && m_formatted)
        m_device->write(kLineBreak, 2);
}

void KVNXMLWriter::writeUtf8(const QString &text, bool lineBreak)
{
    writeRaw(text.toUtf8(), lineBreak);
}

void KVNXMLWriter::writeIndent(int offset)
{
    if (!m_formatted || !m_device)
        return;
    int count = (m_depth + offset) * 4;
    if (count <= 0)
        return;
    static const QByteArray spaces(kIndentBufferSize, ' ');
    if (count <= kIndentBufferSize) {
        m_device->write(spaces.constData(), count);
        return;
    }
    const QByteArray run(count, ' ');
    m_device->write(run);
}

void KVNXMLWriter::writeStartDocument(const QString &version, const QString &encoding, const QString &standalone)
{
    QString line = QStringLiteral("<?xml ");
    line += QStringLiteral("version=\"%1\" ").arg(version.isEmpty() ? QStringLiteral("1.0") : version);
    line += QStringLiteral("encoding=\"%1\" ").arg(encoding.isEmpty() ? QStringLiteral("utf-8") : encoding);
    if (!standalone.isEmpty())
        line += QStringLiteral("standalone=\"%1\" ").arg(standalone);
    line += QStringLiteral("?>");
    writeUtf8(line, true);
}

void KVNXMLWriter::writeStartElement(const QByteArray &name)
{
    if (m_stack.count() > 0 && m_stack.startTagOpen()) {
        writeRaw(">", 1, true);
        m_stack.setStartTagOpen(false);
    }
    writeIndent(0);
    writeRaw("<", 1);
    writeRaw(name);
    m_stack.push(name);
    ++m_depth;
}

void KVNXMLWriter::writeAttributes(const QStringList &names, const QStringList &values)
{
    const int n = qMin(names.size(), values.size());
    for (int i = 0; i < n; ++i)
        writeAttribute(names.at(i), values.at(i));
}

void KVNXMLWriter::writeStartElement(const QByteArray &name, const QStringList &attrNames,
                                     const QStringList &attrValues)
{
    writeStartElement(name);
    writeAttributes(attrNames, attrValues);
}

void KVNXMLWriter::writeEndElement(bool indentClose)
{
    const bool open = m_stack.startTagOpen();
    const QByteArray name = m_stack.pop();
    if (open) {
        writeRaw("/>", 2, true);
    } else {
        if (indentClose)
            writeIndent(-1);
        QByteArray tag;
        tag.reserve(name.size() + 3);
        tag.append("</", 2).append(name).append('>');
        writeRaw(tag, true);
    }
    --m_depth;
}

void KVNXMLWriter::writeAttribute(const QString &name, const QString &value)
{
    QString text;
    text.reserve(name.size() + value.size() + 4);
    text += QLatin1Char(' ');
    text += name;
    text += QLatin1String("=\"");
    text += xmlEscape(value, false);
    text += QLatin1Char('"');
    writeUtf8(text);
}

void KVNXMLWriter::writeAttribute(const QString &name, const char *value)
{
    writeAttribute(name, QString::fromUtf8(value));
}

void KVNXMLWriter::writeAttribute(const QString &name, bool value) { writeAttribute(name, boolToStr(value)); }

void KVNXMLWriter::writeAttribute(const QString &name, int value) { writeAttribute(name, intToStr(value)); }

void KVNXMLWriter::writeAttribute(const QString &name, qint64 value) { writeAttribute(name, int64ToStr(value)); }

void KVNXMLWriter::writeAttribute(const QString &name, quint64 value)
{
    writeAttribute(name, uint64ToStr(value));
}

void KVNXMLWriter::writeAttribute(const QString &name, double value) { writeAttribute(name, floatToStr(value)); }

void KVNXMLWriter::writeAttribute(const QString &name, const QVariant &value)
{
    writeAttribute(name, QString::fromLatin1(base64Encode(value.toByteArray())));
}

void KVNXMLWriter::writeTextElement(const QByteArray &name, const QString &text)
{
    writeTextElement(name, text, QStringList(), QStringList());
}

void KVNXMLWriter::writeTextElement(const QByteArray &name, const QString &text, const QStringList &attrNames,
                                    const QStringList &attrValues)
{
    writeStartElement(name, attrNames, attrValues);
    if (!text.isEmpty()) {
        closeStartTag();
        writeUtf8(xmlEscape(text, false));
    }
    writeEndElement(false);
}

void KVNXMLWriter::writeTextElementKeepingCR(const QByteArray &name, const QString &text)
{
    writeStartElement(name);
    if (!text.isEmpty()) {
        closeStartTag();
        writeUtf8(xmlEscape(text, false).replace(QLatin1Char('\r'), QLatin1String("&#xD;")));
    }
    writeEndElement(false);
}

void KVNXMLWriter::writeEmptyElement(const QByteArray &name, const QStringList &attrNames,
                                     const QStringList &attrValues)
{
    writeStartElement(name, attrNames, attrValues);
    writeEndElement(false);
}

void KVNXMLWriter::writeStreamElement(const QByteArray &name, QIODevice *content)
{
    writeStartElement(name);
    if (content && m_device && content->bytesAvailable() > 0) {
        closeStartTag();
        copyStreamData(m_device, content, -1);
    }
    writeEndElement(false);
}

void KVNXMLWriter::closeStartTag()
{
    if (!m_stack.startTagOpen())
        return;
    writeRaw(">", 1);
    m_stack.setStartTagOpen(false);
}
