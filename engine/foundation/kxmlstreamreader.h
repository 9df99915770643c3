#pragma once
// Forward-only pull reader for large XML model files.
#include <QString>
#include <QXmlStreamReader>

class QFile;
class QIODevice;

class KVNXMLSAXReader {
public:
    KVNXMLSAXReader();
    explicit KVNXMLSAXReader(const QString &fileName);
    explicit KVNXMLSAXReader(QIODevice *device);
    virtual ~KVNXMLSAXReader();

    KVNXMLSAXReader(const KVNXMLSAXReader &) = delete;
    KVNXMLSAXReader &operator=(const KVNXMLSAXReader &) = delete;

    // The device is not owned.
    void setDevice(QIODevice *device);
    // Throws KVNException "File not exist" when the file cannot be opened.
    void setFileName(const QString &fileName);
    void close();
    void restart();

    QString readNextStartElement(const QString &wantedName = QString());
    QString nextStartElementName();
    QString skipToStartElement(const QString &wantedName);
    void skipCurrentElement();
    QString readElementText(
        QXmlStreamReader::ReadElementTextBehaviour behaviour = QXmlStreamReader::ErrorOnUnexpectedElement);

    QString name() const;
    QString qualifiedName() const;
    QString attribute(const QString &attrName) const;
    bool hasAttribute(const QString &attrName) const;
    QXmlStreamAttributes attributes() const;
    QString text() const;

    bool atEnd() const;
    bool isStartDocument() const;
    bool isEndDocument() const;
    bool isStartElement() const;
    bool isEndElement() const;
    bool isCharacters() const;
    bool isWhitespace() const;
    bool isCDATA() const;
    bool isComment() const;
    bool isDTD() const;
    bool isEntityReference() const;
    bool isProcessingInstruction() const;

private:
    QFile *m_file;
    QXmlStreamReader m_reader;
};
