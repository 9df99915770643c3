#pragma once
// The model's value types and functions in the expression engine's process-wide registries.
#include "kxpdatafactory.h"

struct IKXPFunctionBaseFactory;

// Factories of the model value types. The value classes they make come with the provider and
// model values of the evaluation layer; until then a factory makes no values.
class CKTBModelDataTypeFactory : public CKXPCustomDataFactory {
public:
    explicit CKTBModelDataTypeFactory(uint8_t code) : m_code(code) {}
    uint8_t doDataType() override { return m_code; }
    CKXPCustomData *doCreateData() override { return nullptr; }
    // A model value matches only its own type.
    int32_t matchType(uint8_t targetType) override { return targetType == m_code ? dmtExact : dmtNone; }

private:
    uint8_t m_code;
};

#define K_DECLARE_MODEL_DATA_FACTORY(Name, Code)                                                  \
    class Name : public CKTBModelDataTypeFactory {                                                \
    public:                                                                                       \
        Name() : CKTBModelDataTypeFactory(Code) {}                                                \
    };                                                                                            \
    class Name##Class : public IKXPDataFactoryClass {                                             \
    public:                                                                                       \
        CKXPCustomDataFactory *createFactory() override { return new Name; }                      \
        uint8_t dataType() override { return Code; }                                              \
        uint8_t factoryDataType() override { return Code; }                                       \
    };

K_DECLARE_MODEL_DATA_FACTORY(CKXPIntegerProviderFactory, 30)
K_DECLARE_MODEL_DATA_FACTORY(CKXPInt64ProviderFactory, 35)
K_DECLARE_MODEL_DATA_FACTORY(CKXPUInt64ProviderFactory, 38)
K_DECLARE_MODEL_DATA_FACTORY(CKXPGUIDProviderFactory, 37)
K_DECLARE_MODEL_DATA_FACTORY(CKXPFloatProviderFactory, 31)
K_DECLARE_MODEL_DATA_FACTORY(CKXPDateTimeProviderFactory, 34)
K_DECLARE_MODEL_DATA_FACTORY(CKXPBooleanProviderFactory, 33)
K_DECLARE_MODEL_DATA_FACTORY(CKXPStringProviderFactory, 32)
K_DECLARE_MODEL_DATA_FACTORY(CKXPBlobProviderFactory, 36)
K_DECLARE_MODEL_DATA_FACTORY(CKXPIntegerProviderListFactory, 40)
K_DECLARE_MODEL_DATA_FACTORY(CKXPInt64ProviderListFactory, 45)
K_DECLARE_MODEL_DATA_FACTORY(CKXPUInt64ProviderListFactory, 48)
K_DECLARE_MODEL_DATA_FACTORY(CKXPGUIDProviderListFactory, 47)
K_DECLARE_MODEL_DATA_FACTORY(CKXPFloatProviderListFactory, 41)
K_DECLARE_MODEL_DATA_FACTORY(CKXPDateTimeProviderListFactory, 44)
K_DECLARE_MODEL_DATA_FACTORY(CKXPBooleanProviderListFactory, 43)
K_DECLARE_MODEL_DATA_FACTORY(CKXPStringProviderListFactory, 42)
K_DECLARE_MODEL_DATA_FACTORY(CKXPBlobProviderListFactory, 46)
K_DECLARE_MODEL_DATA_FACTORY(CKXPModelDataFactory, 50)
K_DECLARE_MODEL_DATA_FACTORY(CKXPDatabaseDataFactory, 51)
K_DECLARE_MODEL_DATA_FACTORY(CKXPTableDataFactory, 52)
K_DECLARE_MODEL_DATA_FACTORY(CKXPRecordDataFactory, 53)
K_DECLARE_MODEL_DATA_FACTORY(CKXPFieldDataFactory, 54)
K_DECLARE_MODEL_DATA_FACTORY(CKXPDataIntfDataFactory, 55)
K_DECLARE_MODEL_DATA_FACTORY(CKXPViewDataFactory, 56)
K_DECLARE_MODEL_DATA_FACTORY(CKXPDatabaseDynArrayDataFactory, 60)
K_DECLARE_MODEL_DATA_FACTORY(CKXPTableDynArrayDataFactory, 61)
K_DECLARE_MODEL_DATA_FACTORY(CKXPRecordDynArrayDataFactory, 62)

#undef K_DECLARE_MODEL_DATA_FACTORY

// The 28 codes in registration order.
const uint8_t *modelDataTypeCodes();
constexpr int ModelDataTypeCount = 28;

// Once per process, before the first expression engine that should know them is created.
void registerModelDataTypes();
void registerModelFunctions();

// The model functions in registration order; a factory maker is null while its function
// class does not exist, and such a function is not registered.
typedef IKXPFunctionBaseFactory *(*KTBModelFunctionFactoryMaker)();
struct KTBModelFunctionEntry {
    const char *factoryClassName;
    KTBModelFunctionFactoryMaker maker;
};
const KTBModelFunctionEntry *modelFunctionEntries();
constexpr int ModelFunctionCount = 32;
