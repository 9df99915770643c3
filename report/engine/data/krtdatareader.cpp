#include "krtdatareader.h"
#include "krterrors.h"
#include "krtfunctions.h"

namespace {

[[noreturn]] void readerNoData() { krtError(QStringLiteral("DataReader.Data = nil")); }

} // namespace

HRESULT CKRTDataReader::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTDataReader || iid == IID_IKRTDataReader2) {
        *out = static_cast<IKRTDataReader2 *>(this);
        return S_OK;
    }
    if (iid == IID_IKRTListData) {
        *out = static_cast<IKRTListData *>(this);
        return S_OK;
    }
    if (iid == IID_IKXPData) {
        *out = static_cast<IKXPData *>(this);
        return S_OK;
    }
    if (iid == IID_IKXPListData) {
        *out = static_cast<IKXPListData *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

IKXPData *CKRTDataReader::need() const
{
    if (!m_data)
        readerNoData();
    return m_data;
}

IKXPListData *CKRTDataReader::dataAsList() const
{
    if (!m_data || !m_data->isList())
        return nullptr;
    IKXPListData *list = nullptr;
    if (m_data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) != S_OK)
        return nullptr;
    // Borrowed: the data keeps the list alive.
    list->Release();
    return list;
}

IKXPListData *CKRTDataReader::list() const
{
    IKXPListData *list = dataAsList();
    if (!list)
        readerNoData();
    return list;
}

bool CKRTDataReader::asBoolean() { return need()->asBoolean(); }
double CKRTDataReader::asDateTime() { return need()->asFloat(); }
double CKRTDataReader::asFloat() { return need()->asFloat(); }
int32_t CKRTDataReader::asInteger() { return need()->asInteger(); }
QString CKRTDataReader::asString() { return need()->asString(); }
QVariant CKRTDataReader::asVariant() { return need()->asVariant(); }
KRTDataType CKRTDataReader::krtDataType() { return krt::kxpDataTypeToKRTDataType(need()->dataType()); }
bool CKRTDataReader::isAssigned() { return need()->isAssigned(); }
bool CKRTDataReader::isNull() { return need()->isNull(); }
void CKRTDataReader::saveToStream(IStream *stream) { need()->saveToStream(stream); }
IKXPData *CKRTDataReader::data() { return need(); }

int32_t CKRTDataReader::count()
{
    IKXPListData *list = dataAsList();
    return list ? list->count() : 0;
}
