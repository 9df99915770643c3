#include "kxpdatafactory.h"
#include "kxpscalardata.h"

HRESULT CKXPCustomDataFactory::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPDataFactory) {
        AddRef();
        *out = static_cast<IKXPDataFactory *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKXPData *CKXPCustomDataFactory::createData()
{
    CKXPCustomData *data = doCreateData();
    if (!data)
        return nullptr;
    data->AddRef();
    return static_cast<IKXPData *>(data);
}

namespace {
int32_t exactOrConvertible(uint8_t target, std::initializer_list<uint8_t> exact,
                           std::initializer_list<uint8_t> convertible)
{
    for (uint8_t t : exact)
        if (t == target)
            return dmtExact;
    for (uint8_t t : convertible)
        if (t == target)
            return dmtConvertible;
    return dmtNone;
}
} // namespace

#define K_DEFINE_DATA_FACTORY(Name, Code, Create, Exact, Convertible)                              \
    uint8_t Name::doDataType() { return Code; }                                                   \
    CKXPCustomData *Name::doCreateData() { return Create; }                                       \
    int32_t Name::matchType(uint8_t targetType) { return exactOrConvertible(targetType, Exact, Convertible); } \
    uint8_t Name##Class::dataType() { return Code; }

#define K_TYPES(...) std::initializer_list<uint8_t>{__VA_ARGS__}

K_DEFINE_DATA_FACTORY(CKXPIntegerDataFactory, edtInteger, new CKXPIntegerData, K_TYPES(edtInteger),
                      K_TYPES(edtFloat, edtDateTime, edtInt64))
K_DEFINE_DATA_FACTORY(CKXPInt64DataFactory, edtInt64, new CKXPInt64Data, K_TYPES(edtInt64),
                      K_TYPES(edtFloat, edtDateTime))
K_DEFINE_DATA_FACTORY(CKXPUInt64DataFactory, edtUInt64, new CKXPUInt64Data, K_TYPES(edtUInt64),
                      K_TYPES(edtInteger, edtFloat, edtDateTime))
K_DEFINE_DATA_FACTORY(CKXPFloatDataFactory, edtFloat, new CKXPFloatData, K_TYPES(edtFloat), K_TYPES(edtDateTime))
K_DEFINE_DATA_FACTORY(CKXPDateTimeDataFactory, edtDateTime, new CKXPDateTimeData, K_TYPES(edtDateTime),
                      K_TYPES(edtFloat))
K_DEFINE_DATA_FACTORY(CKXPGUIDDataFactory, edtGUID, new CKXPGUIDData, K_TYPES(edtGUID, edtString, edtInt64),
                      K_TYPES(edtFloat, edtDateTime))
K_DEFINE_DATA_FACTORY(CKXPStringDataFactory, edtString, new CKXPStringData, K_TYPES(edtString), K_TYPES())
K_DEFINE_DATA_FACTORY(CKXPBooleanDataFactory, edtBoolean, new CKXPBooleanData, K_TYPES(edtBoolean), K_TYPES())
K_DEFINE_DATA_FACTORY(CKXPInterfaceDataFactory, edtInterface, new CKXPInterfaceData, K_TYPES(edtInterface),
                      K_TYPES())
K_DEFINE_DATA_FACTORY(CKXPBlobDataFactory, edtBlob, new CKXPBlobData, K_TYPES(edtBlob), K_TYPES())

// The unknown and null factories stand in for every type.
uint8_t CKXPUnknownDataFactory::doDataType() { return edtUnknown; }
CKXPCustomData *CKXPUnknownDataFactory::doCreateData() { return nullptr; }
int32_t CKXPUnknownDataFactory::matchType(uint8_t) { return dmtExact; }
uint8_t CKXPUnknownDataFactoryClass::dataType() { return edtUnknown; }

uint8_t CKXPNullDataFactory::doDataType() { return edtNull; }
CKXPCustomData *CKXPNullDataFactory::doCreateData() { return new CKXPNullData; }
int32_t CKXPNullDataFactory::matchType(uint8_t) { return dmtExact; }
uint8_t CKXPNullDataFactoryClass::dataType() { return edtNull; }
