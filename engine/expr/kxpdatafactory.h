#pragma once
// Data factories (one per value type, held by a data-type centre) and their class objects
// (one per type code, held by the engine's registry).
#include "kinterfaceobject.h"
#include "kxpinterfaces.h"
#include "ktbenums.h"

class CKXPCustomData;

class CKXPCustomDataFactory : public KInterfaceObject, public IKXPDataFactory {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPDataFactory
    uint8_t supportDataType() override { return doDataType(); }
    IKXPData *createData() override;
    int32_t matchType(uint8_t) override { return dmtNone; }

    virtual uint8_t doDataType() = 0;
    // A new value with no reference taken, or null.
    virtual CKXPCustomData *doCreateData() = 0;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

// Class object of one data type; not reference-counted.
class IKXPDataFactoryClass {
public:
    virtual ~IKXPDataFactoryClass() = default;
    // A new factory with no reference taken.
    virtual CKXPCustomDataFactory *createFactory() = 0;
    virtual uint8_t dataType() = 0;
    virtual uint8_t factoryDataType() { return dataType(); }
};

#define K_DECLARE_DATA_FACTORY(Name)                                                               \
    class Name : public CKXPCustomDataFactory {                                                   \
    public:                                                                                       \
        uint8_t doDataType() override;                                                            \
        CKXPCustomData *doCreateData() override;                                                  \
        int32_t matchType(uint8_t targetType) override;                                           \
    };                                                                                            \
    class Name##Class : public IKXPDataFactoryClass {                                             \
    public:                                                                                       \
        CKXPCustomDataFactory *createFactory() override { return new Name; }                      \
        uint8_t dataType() override;                                                              \
    };

K_DECLARE_DATA_FACTORY(CKXPUnknownDataFactory)
K_DECLARE_DATA_FACTORY(CKXPNullDataFactory)
K_DECLARE_DATA_FACTORY(CKXPIntegerDataFactory)
K_DECLARE_DATA_FACTORY(CKXPFloatDataFactory)
K_DECLARE_DATA_FACTORY(CKXPStringDataFactory)
K_DECLARE_DATA_FACTORY(CKXPBooleanDataFactory)
K_DECLARE_DATA_FACTORY(CKXPDateTimeDataFactory)
K_DECLARE_DATA_FACTORY(CKXPInterfaceDataFactory)
K_DECLARE_DATA_FACTORY(CKXPInt64DataFactory)
K_DECLARE_DATA_FACTORY(CKXPBlobDataFactory)
K_DECLARE_DATA_FACTORY(CKXPGUIDDataFactory)
K_DECLARE_DATA_FACTORY(CKXPUInt64DataFactory)
