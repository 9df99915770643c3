#include "kxmlstreamreader.h"
#include "kvnexception.h"
#include <QCoreApplication>
#include <QFile>

KVNXMLSAXReader::KVNXMLSAXReader() : m_file(nullptr) {}

KVNXMLSAXReader::KVNXMLSAXReader(const QString &fileName) : m_file(nullptr) { setFileName(fileName); }

KVNXMLSAXReader::KVNXMLSAXReader(QIODevice *device) : m_file(nullptr) { setDevice(device); }

KVNXMLSAXReader::~KVNXMLSAXReader()
{
    // The parser must let go of the file before it is deleted.
    m_reader.setDevice(nullptr);
    close();
}

void KVNXMLSAXReader::setDevice(QIODevice *device)
{
    m_reader.setDevice(device);
    m_reader.setNamespaceProcessing(false);
    m_reader.readNext();
    if (m_reader.isStartDocument())
        m_reader.readNext();
}

void KVNXMLSAXReader::setFileName(const QString &fileName)
{
    m_reader.setDevice(nullptr);
    close();
    m_file = new QFile(fileName);
    if (!m_file->open(QIODevice::ReadOnly)) {
        delete m_file;
        m_file = nullptr;
        kvnError(QCoreApplication::translate("KVNXMLSAXReader", "File not exist"), -1);
    }
    setDevice(m_file);
}

void KVNXMLSAXReader::close()
{
    if (!m_file)
        return;
    if (m_reader.device() == m_file)
        m_reader.setDevice(nullptr);
    m_file->close();
    delete m_file;
    m_file = nullptr;
}

void KVNXMLSAXReader::restart()
{
    if (m_file) {
        const QString fileName = m_file->fileName();
        m_reader.clear();
        close();
        setFileName(fileName);
        return;
    }
    QIODevice *device = m_reader.device();
    if (device)
        device->seek(0);
    m_reader.clear();
    setDevice(device);
}

QString KVNXMLSAXReader::readNextStartElement(const QString &wantedName)
{
    while (!m_reader.atEnd()) {
        m_reader.readNextStartElement();
        const QString taken = qualifiedName();
        if (wantedName.isEmpty() || taken.compare(wantedName, Qt::CaseInsensitive) == 0)
            return taken;
        if (m_reader.hasError() || m_reader.tokenType() == QXmlStreamReader::NoToken)
            return taken;
    }
    return QString();
}

QString KVNXMLSAXReader::nextStartElementName()
{
    if (m_reader.atEnd())
        return QString();
    m_reader.readNextStartElement();
    return name();
}

QString KVNXMLSAXReader::skipToStartElement(const QString &wantedName)
{
    if (wantedName.isEmpty())
        return QString();
    while (!m_reader.atEnd()) {
        const QString found = nextStartElementName();
        if (found.compare(wantedName, Qt::CaseInsensitive) == 0)
            return found;
    }
    return QString();
}

void KVNXMLSAXReader::skipCurrentElement() { m_reader.skipCurrentElement(); }

QString KVNXMLSAXReader::readElementText(QXmlStreamReader::ReadElementTextBehaviour behaviour)
{
    return m_reader.readElementText(behaviour);
}

QString KVNXMLSAXReader::name() const { return m_reader.name().toString(); }

QString KVNXMLSAXReader::qualifiedName() const
{
    const QStringRef prefix = m_reader.prefix();
    if (prefix.isEmpty())
        return m_reader.name().toString();
    return prefix.toString() + QLatin1Char(':') + m_reader.name().toString();
}

QString KVNXMLSAXReader::attribute(const QString &attrName) const
{
    if (!m_reader.isStartElement())
        return QString();
    return m_reader.attributes().value(attrName).toString();
}

bool KVNXMLSAXReader::hasAttribute(const QString &attrName) const
{
    if (m_reader.atEnd())
        return false;
    return !m_reader.attributes().value(attrName).isEmpty();
}

QXmlStreamAttributes KVNXMLSAXReader::attributes() const { return m_reader.attributes(); }

QString KVNXMLSAXReader::text() const
{
    if (m_reader.atEnd())
        return QString();
    return m_reader.text().toString();
}

bool KVNXMLSAXReader::atEnd() const { return m_reader.atEnd(); }
bool KVNXMLSAXReader::isStartDocument() const { return m_reader.isStartDocument(); }
bool KVNXMLSAXReader::isEndDocument() const { return m_reader.isEndDocument() || m_reader.atEnd(); }
bool KVNXMLSAXReader::isStartElement() const { return m_reader.isStartElement(); }
bool KVNXMLSAXReader::isEndElement() const { return m_reader.isEndElement(); }
bool KVNXMLSAXReader::isCharacters() const { return m_reader.isCharacters(); }
bool KVNXMLSAXReader::isWhitespace() const { return m_reader.isWhitespace(); }
bool KVNXMLSAXReader::isCDATA() const { return m_reader.isCDATA(); }
bool KVNXMLSAXReader::isComment() const { return m_reader.isComment(); }
bool KVNXMLSAXReader::isDTD() const { return m_reader.isDTD(); }
bool KVNXMLSAXReader::isEntityReference() const { return m_reader.isEntityReference(); }
bool KVNXMLSAXReader::isProcessingInstruction() const { return m_reader.isProcessingInstruction(); }
