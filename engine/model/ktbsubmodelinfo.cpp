#include "ktbsubmodelinfo.h"
#include "kbinaryio.h"
#include "kdomhelpers.h"
#include "kmemorystream.h"
#include "ktbenums.h"
#include "ktbextprops.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodeltables.h"
#include "ktextfuncs.h"
#include "kxmlcheck.h"
#include "kxpengineinterfaces.h"
#include "kxpinterfaces.h"
#include <QBuffer>
#include <QTextStream>
#include <memory>

namespace {
const char *const StreamDamagedMsg = "Sub-model configuration stream is damaged or ends early";
const char *const StreamTextInvalidMsg = "Text does not hold a sub-model configuration stream";
const char *const XMLTextInvalidMsg = "SubModelInfo configuration text is not valid XML: %s";

// Reads a sequential device for a first pass and keeps what it delivered, so the same bytes
// can be read a second time. Unbuffered: it takes from the source only what is asked for.
class KCaptureDevice : public QIODevice {
public:
    explicit KCaptureDevice(QIODevice *source) : m_source(source) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_source->atEnd(); }
    qint64 bytesAvailable() const override { return m_source->bytesAvailable(); }
    const QByteArray &captured() const { return m_bytes; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 got = m_source->read(data, maxSize);
        if (got > 0)
            m_bytes.append(data, int(got));
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_source;
    QByteArray m_bytes;
};

[[noreturn]] void xmlTextInvalid(const QString &detail)
{
    ktbErrorFmt(getKTBi18nStr(XMLTextInvalidMsg), detail, KTBCode::Unnumbered);
}
} // namespace

// ---- checked readers

void subModelStreamEnded()
{
    ktbError(getKTBi18nStr(StreamDamagedMsg), KTBCode::Unnumbered);
}

int32_t readSubModelInt(QIODevice *device)
{
    int value = 0;
    if (readFromStream(device, value) != qint64(sizeof(value)))
        subModelStreamEnded();
    return value;
}

int32_t readSubModelCount(QIODevice *device)
{
    const int32_t count = readSubModelInt(device);
    if (count < 0)
        subModelStreamEnded();
    return count;
}

bool readSubModelBool(QIODevice *device)
{
    bool value = false;
    if (readFromStream(device, value) != 1)
        subModelStreamEnded();
    return value;
}

// The length prefix must be there; a length beyond the data left raises in the text reader.
QString readSubModelStr(QIODevice *device)
{
    if (device->atEnd())
        subModelStreamEnded();
    return readStrFromStream(device, false);
}

QString readSubModelShortStr(QIODevice *device)
{
    if (device->atEnd())
        subModelStreamEnded();
    return readShortStrFromStream(device, false);
}

// ---- KTBSubModelParameter

KTBSubModelParameter::KTBSubModelParameter(KTBSubModelParameters *owner, const QString &code, uint8_t dataType)
    : m_owner(owner), m_code(trim(code))
{
    m_value = createValue(dataType);
}

KTBSubModelParameter::~KTBSubModelParameter()
{
    kSafeRelease(m_value);
}

void KTBSubModelParameter::setCode(const QString &code)
{
    m_code = trim(code);
}

IKXPData *KTBSubModelParameter::createValue(uint8_t dataType) const
{
    CKTBSubModelInfo *info = m_owner ? m_owner->owner() : nullptr;
    IKXPEngine *engine = info ? info->engine() : nullptr;
    if (!engine)
        ktbError(getKTBi18nStr(KTBMsg::ObjectIsNil), KTBCode::ObjectIsNil);
    IKXPDataTypeCenter *center = engine->dataTypeCenter();
    if (!center)
        ktbError(getKTBi18nStr(KTBMsg::ObjectIsNil), KTBCode::ObjectIsNil);
    IKXPData *value = nullptr;
    try {
        value = center->createData(dataType);
    } catch (...) {
        center->Release();
        throw;
    }
    center->Release();
    if (value) {
        try {
            value->setIsNull(true);
        } catch (...) {
            value->Release();
            throw;
        }
    }
    return value;
}

uint8_t KTBSubModelParameter::dataType() const
{
    return m_value ? m_value->dataType() : uint8_t(edtUnknown);
}

void KTBSubModelParameter::setDataType(uint8_t dataType)
{
    IKXPData *value = createValue(dataType);
    kSafeRelease(m_value);
    m_value = value;
}

QString KTBSubModelParameter::asString() const
{
    return m_value ? m_value->asString() : QString();
}

QVariant KTBSubModelParameter::asVariant() const
{
    return m_value ? m_value->asVariant() : QVariant();
}

// ---- KTBSubModelParameters

KTBSubModelParameters::~KTBSubModelParameters()
{
    m_items.clear();
}

int32_t KTBSubModelParameters::indexOfCode(const QString &code) const
{
    int32_t index = 0;
    for (const KTBSubModelParameter *parameter : m_items) {
        if (sameText(parameter->m_code, code))
            return index;
        ++index;
    }
    return -1;
}

KTBSubModelParameter *KTBSubModelParameters::find(const QString &code) const
{
    const int32_t index = indexOfCode(code);
    return index >= 0 ? m_items.item(index) : nullptr;
}

KTBSubModelParameter *KTBSubModelParameters::parameter(const QString &code) const
{
    KTBSubModelParameter *found = find(code);
    if (!found)
        ktbErrorFmt(getKTBi18nStr(KTBMsg::ParameterNotExist), code, KTBCode::Unnumbered);
    return found;
}

IKXPData *KTBSubModelParameters::valueOf(const QString &code) const
{
    // A type whose factory makes no value (edtUnknown) leaves the parameter without one.
    IKXPData *value = parameter(code)->m_value;
    if (!value)
        ktbError(getKTBi18nStr(KTBMsg::ObjectIsNil), KTBCode::ObjectIsNil);
    return value;
}

bool KTBSubModelParameters::isNull(const QString &code) const { return valueOf(code)->isNull(); }
bool KTBSubModelParameters::asBoolean(const QString &code) const { return valueOf(code)->asBoolean(); }
double KTBSubModelParameters::asFloat(const QString &code) const { return valueOf(code)->asFloat(); }
int32_t KTBSubModelParameters::asInteger(const QString &code) const { return valueOf(code)->asInteger(); }
QString KTBSubModelParameters::asString(const QString &code) const { return valueOf(code)->asString(); }
QVariant KTBSubModelParameters::asVariant(const QString &code) const { return valueOf(code)->asVariant(); }

void KTBSubModelParameters::setAsBoolean(const QString &code, bool value) { valueOf(code)->setAsBoolean(value); }
void KTBSubModelParameters::setAsFloat(const QString &code, double value) { valueOf(code)->setAsFloat(value); }
void KTBSubModelParameters::setAsInteger(const QString &code, int32_t value) { valueOf(code)->setAsInteger(value); }
void KTBSubModelParameters::setAsString(const QString &code, const QString &value) { valueOf(code)->setAsString(value); }
void KTBSubModelParameters::setAsVariant(const QString &code, const QVariant &value) { valueOf(code)->setAsVariant(value); }
void KTBSubModelParameters::setIsNull(const QString &code, bool value) { valueOf(code)->setIsNull(value); }

void KTBSubModelParameters::saveToStream(QIODevice *device) const
{
    writeToStream(device, int(m_items.count()));
    for (const KTBSubModelParameter *parameter : m_items) {
        writeShortStrToStream(device, parameter->m_code, false);
        writeShortStrToStream(device, exprDataTypeToStr(parameter->dataType()), false);
        IKXPData *value = parameter->m_value;
        writeStrToStream(device, value && !value->isNull() ? value->asString() : QString(), false);
    }
}

void KTBSubModelParameters::loadFromStream(QIODevice *device)
{
    // Filled aside and swapped in, so a bad stream leaves the parameters as they were.
    const int32_t count = readSubModelCount(device);
    KTBSubModelList<KTBSubModelParameter> loaded;
    for (int32_t i = 0; i < count; ++i) {
        const QString code = readSubModelShortStr(device);
        const QString typeName = readSubModelShortStr(device);
        auto parameter = std::make_unique<KTBSubModelParameter>(this, code, strToExprDataType(typeName));
        loaded.insert(-1, parameter.get());
        KTBSubModelParameter *added = parameter.release();
        const QString text = readSubModelStr(device);
        if (added->m_value)
            added->m_value->setAsString(text);
    }
    m_items.swap(loaded);
}

// ---- KTBSubModelSQLInfo(s)

void KTBSubModelSQLInfo::setSQLText(const QString &text)
{
    m_sqlText = trim(text);
}

void KTBSubModelSQLInfo::assign(KTBSubModelSQLInfo *other)
{
    if (!other || other == this)
        return;
    QDomDocument document = createXMLDocument();
    QDomElement root = document.createElement(QStringLiteral("o:SubModelInfo"));
    document.appendChild(root);
    KTBSubModelCfgXML xml;
    xml.writeSQLInfo(root, other);
    xml.readSQLInfo(root, this);
}

KTBSubModelSQLInfos::~KTBSubModelSQLInfos()
{
    m_items.clear();
}

KTBSubModelSQLInfo *KTBSubModelSQLInfos::insert(int32_t index)
{
    auto info = std::make_unique<KTBSubModelSQLInfo>(this);
    m_items.insert(index, info.get());
    return info.release();
}

void KTBSubModelSQLInfos::saveToStream(QIODevice *device) const
{
    writeToStream(device, int(m_items.count()));
    for (const KTBSubModelSQLInfo *info : m_items) {
        writeStrToStream(device, info->m_description, false);
        writeStrToStream(device, info->m_sqlText, false);
    }
}

void KTBSubModelSQLInfos::loadFromStream(QIODevice *device)
{
    const int32_t count = readSubModelCount(device);
    KTBSubModelList<KTBSubModelSQLInfo> loaded;
    for (int32_t i = 0; i < count; ++i) {
        auto info = std::make_unique<KTBSubModelSQLInfo>(this);
        loaded.insert(-1, info.get());
        KTBSubModelSQLInfo *added = info.release();
        added->setDescription(readSubModelStr(device));
        added->setSQLText(readSubModelStr(device));
    }
    m_items.swap(loaded);
}

// ---- CKTBSubModelInfo

CKTBSubModelInfo::CKTBSubModelInfo(IKXPEngine *engine)
    : m_engine(engine), m_version(subModelCfgCurrentVersion())
{
    try {
        m_parameters = new KTBSubModelParameters(this);
        m_tableInfos = new KTBSubModelTableInfos(this);
        m_preSQLInfos = new KTBSubModelSQLInfos(this);
        m_postSQLInfos = new KTBSubModelSQLInfos(this);
        m_extPropDefs = new CKTBExtPropDefs;
        m_extPropDefs->AddRef();
    } catch (...) {
        delete m_postSQLInfos;
        delete m_preSQLInfos;
        delete m_tableInfos;
        delete m_parameters;
        throw;
    }
}

CKTBSubModelInfo::~CKTBSubModelInfo()
{
    delete m_parameters;
    delete m_tableInfos;
    delete m_preSQLInfos;
    delete m_postSQLInfos;
    kSafeRelease(m_extPropDefs);
}

HRESULT CKTBSubModelInfo::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBSubModelInfo) {
        if (!out)
            return E_POINTER;
        *out = static_cast<IKTBSubModelInfo *>(this);
        _AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBSubModelInfo::setID(const QString &id)
{
    m_id = trim(id);
}

void CKTBSubModelInfo::loadFromXMLString(const QString &text)
{
    QDomDocument document = createXMLDocument();
    QString error;
    int line = 0;
    int column = 0;
    // A text that does not parse would otherwise empty the configuration; the document parser
    // recurses per level, so the nesting is checked first.
    if (!checkXMLNesting(text, &error, kXMLMaxNesting))
        xmlTextInvalid(error);
    // Qt's DOM parser keeps only the low 16 bits of a character reference.
    if (!document.setContent(withWideCharReferencesResolved(text), true, &error, &line, &column))
        xmlTextInvalid(QStringLiteral("%1 (%2:%3)").arg(error).arg(line).arg(column));
    KTBSubModelCfgXML().readDocument(document, this);
}

QString CKTBSubModelInfo::saveToXMLString()
{
    QDomDocument document = createXMLDocument();
    KTBSubModelCfgXML().writeDocument(document, this);
    return document.toString(1);
}

QVariant CKTBSubModelInfo::toVariant()
{
    QDomDocument document = createXMLDocument();
    KTBSubModelCfgXML().writeDocument(document, this);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QTextStream stream(&buffer);
        stream.setCodec("UTF-8");
        document.save(stream, 4);
        stream.flush();
    }
    buffer.seek(0);
    QByteArray bytes = buffer.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QVariant(QString::fromUtf8(bytes));
}

void CKTBSubModelInfo::fromVariant(const QVariant &value)
{
    KMemoryStream stream(QIODevice::ReadWrite);
    stream.write(withWideCharReferencesResolved(value.toByteArray()));
    stream.seek(0);
    QDomDocument document = createXMLDocument();
    QString error;
    int line = 0;
    int column = 0;
    if (!checkXMLText(value.toByteArray(), &error, kXMLMaxNesting))
        xmlTextInvalid(error);
    if (!document.setContent(&stream, false, &error, &line, &column))
        xmlTextInvalid(QStringLiteral("%1 (%2:%3)").arg(error).arg(line).arg(column));
    KTBSubModelCfgXML().readDocument(document, this);
}

void CKTBSubModelInfo::saveToStream(QIODevice *device)
{
    writeShortStrToStream(device, m_id, false);
    m_parameters->saveToStream(device);
    m_preSQLInfos->saveToStream(device);
    m_tableInfos->saveToStream(device);
    m_postSQLInfos->saveToStream(device);
    m_extPropDefs->saveToStream(device);
}

void CKTBSubModelInfo::readStream(QIODevice *device)
{
    m_id = readSubModelShortStr(device);
    m_parameters->loadFromStream(device);
    m_preSQLInfos->loadFromStream(device);
    m_tableInfos->loadFromStream(device);
    m_postSQLInfos->loadFromStream(device);
    m_extPropDefs->loadFromStream(device);
}

void CKTBSubModelInfo::loadFromStream(QIODevice *device)
{
    // A first pass into a scratch configuration proves the stream readable; only then is this
    // one read, from the same bytes, so a failure leaves it as it was.
    CKTBSubModelInfo scratch(m_engine);
    if (!device->isSequential()) {
        const qint64 start = device->pos();
        try {
            scratch.readStream(device);
        } catch (...) {
            device->seek(start);
            throw;
        }
        if (!device->seek(start))
            subModelStreamEnded();
        readStream(device);
        return;
    }
    KCaptureDevice capture(device);
    scratch.readStream(&capture);
    QBuffer replay;
    replay.setData(capture.captured());
    replay.open(QIODevice::ReadOnly);
    readStream(&replay);
}

QString CKTBSubModelInfo::saveToStreamText()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    saveToStream(&buffer);
    return QString::fromLatin1(buffer.data().constData(), buffer.data().size());
}

void CKTBSubModelInfo::loadFromStreamText(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i) {
        const ushort unit = text.at(i).unicode();
        if (unit > 0xFF)
            ktbError(getKTBi18nStr(StreamTextInvalidMsg), KTBCode::Unnumbered);
        bytes[i] = char(unit);
    }
    KMemoryStream stream(QIODevice::ReadWrite);
    stream.write(bytes);
    stream.seek(0);
    loadFromStream(&stream);
}
