/*
 * Generates, from one name and one type code, a factory for a value type and a small class object
 * that creates that factory. The common base grades wanted types, using two code lists that each
 * generated factory must supply. The macro here only declares the creation and list methods; their
 * bodies come from the matching macro line in the .cpp, so a new value type needs a line in both
 * places.
 */
#pragma once
// Data factories of the model-bound value types and their class objects: each creates its
// values and tells where a value of its type may stand in for a wanted type.
#include "kxpdatafactory.h"

// Holds the one matching algorithm for the whole family, so that a derived factory adds data and
// not logic.
class CKTBModelDataFactory : public CKXPCustomDataFactory {
public:
    // Answers dmtExact, dmtConvertible or dmtNone.
    int32_t matchType(uint8_t targetType) override;

protected:
    // The wanted types taken exactly and after a conversion, each list ended by 0.
    virtual const uint8_t *exactTypes() = 0;
    // Must not return null, since matchType reads the first element without a test. A factory with
    // no conversions returns a list holding just 0.
    virtual const uint8_t *convertedTypes() = 0;
};

// One Code feeds doDataType, dataType and factoryDataType, so the factory and its class object
// can't disagree. createFactory builds a new factory at each call.
#define K_DECLARE_MODEL_DATA_FACTORY(Name, Code)                                                  \
    class Name : public CKTBModelDataFactory {                                                    \
    public:                                                                                       \
        uint8_t doDataType() override { return Code; }                                            \
        CKXPCustomData *doCreateData() override;                                                  \
                                                                                                  \
    protected:                                                                                    \
        const uint8_t *exactTypes() override;                                                     \
        const uint8_t *convertedTypes() override;                                                 \
    };                                                                                            \
    class Name##Class : public IKXPDataFactoryClass {                                             \
    public:                                                                                       \
        CKXPCustomDataFactory *createFactory() override { return new Name; }                      \
        uint8_t dataType() override { return Code; }                                              \
        uint8_t factoryDataType() override { return Code; }                                       \
    };

// Each code given here also stands in the exact list of the same factory in the .cpp, so a factory
// takes its own type exactly. Keep the two in step when a code changes.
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
