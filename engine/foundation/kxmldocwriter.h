#pragma once
// Writing documents and nodes of the engine's XML document model to a device.
#include <QByteArray>
#include <QString>

class QIODevice;
class CKVNXMLNode;
class CKVNXMLDocument;

class KXMLDocWriter {
public:
    enum Encoding { Utf8, Local8Bit, Utf16 };

    KXMLDocWriter(QIODevice *device, bool indent, Encoding encoding, const QByteArray &lineBreak,
                  bool storedTexts);

    // The encoding a document's encoding name calls for.
    static Encoding encodingFor(const QString &encodingName);

    void writeDocument(CKVNXMLDocument *document);
    void writeNode(CKVNXMLNode *node);

private:
    void write(const QString &text);
    void writeNodeText(CKVNXMLNode *node);
    void writeLineBreak();
    void flush();
    void writeIndent(int depth);
    void writeNodeAt(CKVNXMLNode *node, int depth);

    QIODevice *m_device;
    bool m_indent;
    Encoding m_encoding;
    QByteArray m_lineBreak;
    bool m_storedTexts;
    QByteArray m_buffer;
};

// The writer set up as a document saves itself; texts meant to be read back as UTF-8 (rather than
// stored in the document's encoding) ask for forceUtf8.
void writeXMLDocument(CKVNXMLDocument *document, QIODevice *device, bool storedTexts, bool forceUtf8 = false);
