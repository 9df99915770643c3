#pragma once
// Forward-only XML writer: large model files go straight to a device, never through a tree.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QIODevice;

// The open elements of a KVNXMLWriter, innermost last.
class CVastoXMLNodeStack {
public:
    CVastoXMLNodeStack();
    virtual ~CVastoXMLNodeStack();

    void push(const QByteArray &name);
    QByteArray pop();
    QByteArray top() const;
    int count() const;
    bool startTagOpen() const;
    void setStartTagOpen(bool open);

private:
    QVector<QByteArray> m_entries;
    bool m_startTagOpen;
};

class KVNXMLWriter {
public:
    KVNXMLWriter(QIODevice *device, bool formatted);
    virtual ~KVNXMLWriter();

    void writeStartDocument(const QString &version, const QString &encoding, const QString &standalone);

    // Element names are 8-bit and written byte for byte.
    void writeStartElement(const QByteArray &name);
    void writeStartElement(const QByteArray &name, const QStringList &attrNames, const QStringList &attrValues);
    void writeEndElement(bool indentClose);

    void writeAttribute(const QString &name, const QString &value);
    // Keeps a literal from silently picking the bool form.
    void writeAttribute(const QString &name, const char *value);
    void writeAttribute(const QString &name, bool value);
    void writeAttribute(const QString &name, int value);
    void writeAttribute(const QString &name, qint64 value);
    void writeAttribute(const QString &name, quint64 value);
    void writeAttribute(const QString &name, double value);
    void writeAttribute(const QString &name, const QVariant &value);

    // The same, with carriage returns written as references, so that a parser gives them back
    // instead of turning them into line feeds.
    void writeTextElementKeepingCR(const QByteArray &name, const QString &text);
    void writeTextElement(const QByteArray &name, const QString &text);
    void writeTextElement(const QByteArray &name, const QString &text, const QStringList &attrNames,
                          const QStringList &attrValues);
    void writeEmptyElement(const QByteArray &name, const QStringList &attrNames, const QStringList &attrValues);
    // Copies the content's remaining bytes unescaped as the element's content.
    void writeStreamElement(const QByteArray &name, QIODevice *content);

    // Ends a pending start tag with ">" before raw content goes to device().
    void closeStartTag();

    QIODevice *device() const { return m_device; }
    bool convertsEncoding() const { return m_convertsEncoding; }
    bool formatted() const { return m_formatted; }
    void setFormatted(bool formatted) { m_formatted = formatted; }
    int depth() const { return m_depth; }
    QByteArray currentElement() const { return m_stack.top(); }

private:
    void writeUtf8(const QString &text, bool lineBreak = false);
    void writeRaw(const char *data, int size, bool lineBreak = false);
    void writeRaw(const QByteArray &bytes, bool lineBreak = false) { writeRaw(bytes.constData(), bytes.size(), lineBreak); }
    void writeIndent(int offset);
    void writeAttributes(const QStringList &names, const QStringList &values);

    bool m_convertsEncoding;
    QIODevice *m_device;
    CVastoXMLNodeStack m_stack;
    bool m_formatted;
    int m_depth;
};
