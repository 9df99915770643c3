#include "kxpdata.h"
#include "ki18n.h"
#include "kconvert.h"
#include "kmemorystream.h"
#include "kxpexception.h"

CKXPCustomData::~CKXPCustomData() = default;

void kxpNotImplemented(const char *operation)
{
    kxpErrorFmt(getKTBi18nStr("Fail to implement method[%s]"), QString::fromLatin1(operation), -1);
}

HRESULT CKXPCustomData::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPData) {
        AddRef();
        *out = static_cast<IKXPData *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKXPCustomData::assign(IKXPData *source)
{
    assignObj(static_cast<CKXPCustomData *>(source));
}

bool CKXPCustomData::isEqual(IKXPData *other, bool nullsNeverEqual)
{
    if (isNull())
        return nullsNeverEqual ? false : other->isNull();
    if (other->isNull())
        return false;
    return doCompareEqual(static_cast<CKXPCustomData *>(other));
}

QString CKXPCustomData::asString() { kxpNotImplemented("asString"); }
void CKXPCustomData::setAsString(const QString &) { kxpNotImplemented("setAsString"); }
double CKXPCustomData::asFloat() { kxpNotImplemented("asFloat"); }
void CKXPCustomData::setAsFloat(double) { kxpNotImplemented("setAsFloat"); }
int32_t CKXPCustomData::asInteger() { kxpNotImplemented("asInteger"); }
void CKXPCustomData::setAsInteger(int32_t) { kxpNotImplemented("setAsInteger"); }
int64_t CKXPCustomData::asInt64() { kxpNotImplemented("asInt64"); }
void CKXPCustomData::setAsInt64(int64_t) { kxpNotImplemented("setAsInt64"); }
uint64_t CKXPCustomData::asUInt64() { kxpNotImplemented("asUInt64"); }
void CKXPCustomData::setAsUInt64(uint64_t) { kxpNotImplemented("setAsUInt64"); }
GUID CKXPCustomData::asGUID() { kxpNotImplemented("asGUID"); }
void CKXPCustomData::setAsGUID(const GUID &) { kxpNotImplemented("setAsGUID"); }
bool CKXPCustomData::asBoolean() { kxpNotImplemented("asBoolean"); }
void CKXPCustomData::setAsBoolean(bool) { kxpNotImplemented("setAsBoolean"); }
void *CKXPCustomData::asPointer() { kxpNotImplemented("asPointer"); }
void CKXPCustomData::setAsPointer(void *) { kxpNotImplemented("setAsPointer"); }
void CKXPCustomData::setAsInterface(IUnknown *) { kxpNotImplemented("setAsInterface"); }
IUnknown *CKXPCustomData::asInterfaceObj() { kxpNotImplemented("asInterface"); }

IUnknown *CKXPCustomData::asInterface()
{
    IUnknown *result = asInterfaceObj();
    if (result)
        result->AddRef();
    return result;
}

void CKXPCustomData::assignObj(CKXPCustomData *source)
{
    m_invalid = source->m_invalid;
    m_null = source->m_null;
    m_assigned = source->m_assigned;
    m_ansiNulls = source->m_ansiNulls;
}

CKXPCustomData *CKXPCustomData::clone()
{
    return createNewData();
}

CKXPCustomData *CKXPCustomData::createNewData()
{
    kxpError(QString::fromUtf8("CKXPCustomData::createNewData 方法未实现"), -1);
}

QVariant CKXPCustomData::asVariant()
{
    if (isInvalid())
        kxpError(getKTBi18nStr("Data value invalid"), -1);
    if (isNull())
        return QVariant();
    switch (dataType()) {
    case edtNull:
        return QVariant();
    case edtInteger:
        return QVariant(asInteger());
    case edtFloat:
    case edtDateTime:
        return QVariant(asFloat());
    case edtString:
        return QVariant(asString());
    case edtBoolean:
        return QVariant(asBoolean());
    case edtInterface:
        // The full pointer width; setAsVariant reads it back.
        return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(asInterfaceObj()));
    case edtInt64:
        return QVariant(static_cast<qlonglong>(asInt64()));
    case edtUInt64:
        return QVariant(static_cast<qulonglong>(asUInt64()));
    case edtGUID:
        return GUIDToVariant(asGUID());
    case edtBlob: {
        KBlockMemoryStream stream;
        saveToStream(static_cast<QIODevice *>(&stream));
        stream.seek(0);
        return QVariant(stream.readAll());
    }
    default:
        kxpError(getKTBi18nStr("Invalid data type"), -1);
    }
}

void CKXPCustomData::setAsVariant(const QVariant &value)
{
    if (value.isNull()) {
        setIsNull(true);
        return;
    }
    switch (dataType()) {
    case edtInteger:
        setAsInteger(value.toInt());
        break;
    case edtFloat:
    case edtDateTime:
        setAsFloat(value.toDouble());
        break;
    case edtString:
        setAsString(value.toString());
        break;
    case edtBoolean:
        setAsBoolean(value.toBool());
        break;
    case edtInt64:
        setAsInt64(value.toLongLong());
        break;
    case edtUInt64:
        setAsUInt64(value.toULongLong());
        break;
    case edtGUID:
        setAsGUID(variantToGUID(value));
        break;
    case edtBlob: {
        KMemoryStream stream(new QByteArray(value.toByteArray()), true, QIODevice::ReadWrite);
        stream.seek(0);
        loadFromStream(static_cast<QIODevice *>(&stream));
        break;
    }
    case edtInterface:
        setAsInterface(reinterpret_cast<IUnknown *>(value.value<quintptr>()));
        break;
    default:
        kxpError(getKTBi18nStr("Invalid data type"), -1);
    }
}
