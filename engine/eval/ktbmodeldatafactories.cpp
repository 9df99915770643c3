/*
 * Supplies the working parts of the value factories: one macro line per factory gives it a method
 * that creates its value object and two static lists of type codes. The shared base walks those
 * lists to grade how well a factory's value fits a wanted type. The lists end with 0 and carry no
 * length, so the walk relies on that end mark being there.
 */
#include "ktbmodeldatafactories.h"
#include "ktbmodeldata.h"
#include "ktbproviderdata.h"
#include <new>

// With CKXPIntegerProviderFactory, a targetType of 30 is in the exact list and gives dmtExact, 14
// is only in the converted list and gives dmtConvertible, and 12 is in neither and gives dmtNone.
int32_t CKTBModelDataFactory::matchType(uint8_t targetType)
{
    // The exact list is searched first, so a code placed in both lists would count as exact. The
    // loop stops at 0 before comparing, so a targetType of 0 can't match.
    for (const uint8_t *code = exactTypes(); *code; ++code)
        if (*code == targetType)
            return dmtExact;
    for (const uint8_t *code = convertedTypes(); *code; ++code)
        if (*code == targetType)
            return dmtConvertible;
    return dmtNone;
}

// Exact and Converted must expand to braced initializers. The arrays are static, so the returned
// pointers stay valid after the call, and the nothrow new makes doCreateData return null when
// memory runs out.
#define K_MODEL_DATA_FACTORY(Name, Value, Exact, Converted)                                         \
    CKXPCustomData *Name::doCreateData() { return new (std::nothrow) Value; }                     \
    const uint8_t *Name::exactTypes()                                                             \
    {                                                                                             \
        static const uint8_t codes[] = Exact;                                                     \
        return codes;                                                                             \
    }                                                                                             \
    const uint8_t *Name::convertedTypes()                                                         \
    {                                                                                             \
        static const uint8_t codes[] = Converted;                                                 \
        return codes;                                                                             \
    }

// K_TYPES(10, 30) becomes {10, 30, 0}, so the end mark can't be forgotten in a table line. K_NONE
// holds just the end mark, which makes the loop in matchType finish at once.
#define K_TYPES(...) {__VA_ARGS__, 0}
#define K_NONE {0}

// Conversion need not work both ways: the integer factory lists 11 as convertible, while the float
// factory lists neither 10 nor 30.
K_MODEL_DATA_FACTORY(CKXPIntegerProviderFactory, CKXPIProviderData, K_TYPES(10, 30), K_TYPES(11, 14, 31, 34))
K_MODEL_DATA_FACTORY(CKXPInt64ProviderFactory, CKXPInt64ProviderData, K_TYPES(17, 35), K_TYPES(10, 11, 14, 30, 31, 34))
K_MODEL_DATA_FACTORY(CKXPUInt64ProviderFactory, CKXPUInt64ProviderData, K_TYPES(38, 70), K_TYPES(10, 11, 14, 30, 31, 34))
K_MODEL_DATA_FACTORY(CKXPGUIDProviderFactory, CKXPGUIDProviderData, K_TYPES(19, 37), K_NONE)
K_MODEL_DATA_FACTORY(CKXPFloatProviderFactory, CKXPFProviderData, K_TYPES(11, 31), K_TYPES(14, 34))
K_MODEL_DATA_FACTORY(CKXPDateTimeProviderFactory, CKXPDProviderData, K_TYPES(14, 34), K_TYPES(11, 31))
K_MODEL_DATA_FACTORY(CKXPBooleanProviderFactory, CKXPBProviderData, K_TYPES(13, 33), K_NONE)
K_MODEL_DATA_FACTORY(CKXPStringProviderFactory, CKXPSProviderData, K_TYPES(12, 32), K_NONE)
K_MODEL_DATA_FACTORY(CKXPBlobProviderFactory, CKXPBlobProviderData, K_TYPES(18, 36), K_NONE)
K_MODEL_DATA_FACTORY(CKXPIntegerProviderListFactory, CKXPIProviderListData, K_TYPES(10, 20, 40), K_TYPES(11, 21, 24, 41, 44))
K_MODEL_DATA_FACTORY(CKXPInt64ProviderListFactory, CKXPInt64ProviderListData, K_TYPES(17, 27, 45),
                     K_TYPES(10, 11, 20, 21, 24, 40, 41, 44))
K_MODEL_DATA_FACTORY(CKXPUInt64ProviderListFactory, CKXPUInt64ProviderListData, K_TYPES(48, 70, 71),
                     K_TYPES(10, 11, 20, 21, 24, 40, 41, 44))
K_MODEL_DATA_FACTORY(CKXPGUIDProviderListFactory, CKXPGUIDProviderListData, K_TYPES(19, 29, 47), K_NONE)
K_MODEL_DATA_FACTORY(CKXPFloatProviderListFactory, CKXPFProviderListData, K_TYPES(11, 21, 41), K_TYPES(24, 44))
K_MODEL_DATA_FACTORY(CKXPDateTimeProviderListFactory, CKXPDProviderListData, K_TYPES(24, 44), K_TYPES(21, 41))
K_MODEL_DATA_FACTORY(CKXPBooleanProviderListFactory, CKXPBProviderListData, K_TYPES(23, 43), K_NONE)
K_MODEL_DATA_FACTORY(CKXPStringProviderListFactory, CKXPSProviderListData, K_TYPES(22, 42), K_NONE)
K_MODEL_DATA_FACTORY(CKXPBlobProviderListFactory, CKXPBlobProviderListData, K_TYPES(28, 46), K_NONE)
K_MODEL_DATA_FACTORY(CKXPModelDataFactory, CKXPModelData, K_TYPES(50), K_NONE)
K_MODEL_DATA_FACTORY(CKXPDatabaseDataFactory, CKXPDatabaseData, K_TYPES(51), K_NONE)
K_MODEL_DATA_FACTORY(CKXPTableDataFactory, CKXPTableData, K_TYPES(52), K_NONE)
K_MODEL_DATA_FACTORY(CKXPRecordDataFactory, CKXPRecordData, K_TYPES(53), K_NONE)
K_MODEL_DATA_FACTORY(CKXPFieldDataFactory, CKXPFieldData, K_TYPES(54), K_NONE)
K_MODEL_DATA_FACTORY(CKXPDataIntfDataFactory, CKXPDataIntfData, K_TYPES(55), K_NONE)
K_MODEL_DATA_FACTORY(CKXPViewDataFactory, CKXPViewData, K_TYPES(56), K_NONE)
K_MODEL_DATA_FACTORY(CKXPDatabaseDynArrayDataFactory, CKXPDatabaseDynArrayData, K_TYPES(60), K_NONE)
K_MODEL_DATA_FACTORY(CKXPTableDynArrayDataFactory, CKXPTableDynArrayData, K_TYPES(61), K_NONE)
K_MODEL_DATA_FACTORY(CKXPRecordDynArrayDataFactory, CKXPRecordDynArrayData, K_TYPES(62), K_NONE)
