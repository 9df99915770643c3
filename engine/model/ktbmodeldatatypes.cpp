// Registration of the model's value types and functions with the expression engine.
#include "ktbmodeldatatypes.h"
#include "ktbmodeldatafactories.h"
#include "ktbmodelfunctions.h"
#include "ktbmodelparser.h"
#include "kxpdatatypecenter.h"
#include "kxpregistration.h"
#include <memory>
#include <mutex>

namespace {

// The codes stand in the order of the registerClass calls in registerModelDataTypes: 30 pairs with
// the first call, 62 with the last. Nothing in the code ties the two lists together, so a new type
// needs its call, its code at the same position and a higher ModelDataTypeCount. A list shorter
// than the count still compiles and ends in zeros.
const uint8_t kModelCodes[ModelDataTypeCount] = {30, 35, 38, 37, 31, 34, 33, 32, 36, 40, 45, 48, 47, 41,
                                                 44, 43, 42, 46, 50, 51, 52, 53, 54, 55, 56, 60, 61, 62};

template <class T> void registerClass()
{
    // A refused registration leaves the class with us.
    std::unique_ptr<IKXPDataFactoryClass> c(new T);
    // While this call runs, c still owns the object; if the call throws, release is not reached
    // and c deletes it.
    registerDataFactoryClass(c.get());
    // The registered object has to outlive this function, so c gives it up without deleting it.
    // Releasing before the call would leak the object on an exception.
    c.release();
}

// The names of the factory classes in registration order; the factories themselves come from
// ktbCreateModelFunctionFactory.
const KTBModelFunctionEntry kModelFunctions[ModelFunctionCount] = {
    {"CKXPIsChildRecordFuncFactory", nullptr},     {"CKXPIsParentRecordFuncFactory", nullptr},
    {"CKXPHasDetailRecordFuncFactory", nullptr},   {"CKXPHasChildRecordFuncFactory", nullptr},
    {"CKXPHasBrotherRecordFuncFactory", nullptr},  {"CKXPAsStringFuncFactory", nullptr},
    {"CKXPAsIntegerFuncFactory", nullptr},         {"CKXPAsInt64FuncFactory", nullptr},
    {"CKXPAsFloatFuncFactory", nullptr},           {"CKXPAsBooleanFuncFactory", nullptr},
    {"CKXPAsExprFuncFactory", nullptr},            {"CKXPLookupFuncFactory", nullptr},
    {"CKXPDataIsNullFuncFactory", nullptr},        {"CKXPExtStatusFuncFactory", nullptr},
    {"CKXPEvalExprFuncFactory", nullptr},          {"CKXPFindDatabaseFuncFactory", nullptr},
    {"CKXPFindTableFuncFactory", nullptr},         {"CKXPFindRecordFuncFactory", nullptr},
    {"CKXPFindFieldFuncFactory", nullptr},         {"CKXPGetRecordFuncFactory", nullptr},
    {"CKXPGetTableFuncFactory", nullptr},          {"CKXPGetPrimaryKeyNameFuncFactory", nullptr},
    {"CKXPGetRecordCountFuncFactory", nullptr},    {"CKXPGetTableNameFuncFactory", nullptr},
    {"CKXPGetTableTagFuncFactory", nullptr},       {"CKXPCanDeleteFuncFactory", nullptr},
    {"CKXPGetRecordIDFuncFactory", nullptr},       {"CKXPGetRecordTagFuncFactory", nullptr},
    {"CKXPGetRecnoFuncFactory", nullptr},          {"CKXPRecordIsLeafFuncFactory", nullptr},
    {"CKXPRecordIsRootFuncFactory", nullptr},      {"CKXPGetRecordLevelFuncFactory", nullptr},
};

} // namespace

// The pointer carries no length, so callers bound their loops with ModelDataTypeCount. The array
// is constant and static: it can be read before any registration and must not be freed.
const uint8_t *modelDataTypeCodes() { return kModelCodes; }

// Valid indexes run from 0 to ModelFunctionCount - 1, the same numbers registerModelFunctions
// passes to ktbCreateModelFunctionFactory.
const KTBModelFunctionEntry *modelFunctionEntries() { return kModelFunctions; }

void registerModelDataTypes()
{
    // Threads arriving during the first call wait until the lambda has finished; later calls do
    // nothing. An exception leaves the flag unset, and the next call runs the lambda from its
    // first line.
    static std::once_flag once;
    std::call_once(once, [] {
        registerClass<CKXPIntegerProviderFactoryClass>();
        registerClass<CKXPInt64ProviderFactoryClass>();
        registerClass<CKXPUInt64ProviderFactoryClass>();
        registerClass<CKXPGUIDProviderFactoryClass>();
        registerClass<CKXPFloatProviderFactoryClass>();
        registerClass<CKXPDateTimeProviderFactoryClass>();
        registerClass<CKXPBooleanProviderFactoryClass>();
        registerClass<CKXPStringProviderFactoryClass>();
        registerClass<CKXPBlobProviderFactoryClass>();
        // The list classes repeat the order of the nine single providers above, each with a code
        // ten higher: 30 and 40 for integer, 35 and 45 for Int64.
        registerClass<CKXPIntegerProviderListFactoryClass>();
        registerClass<CKXPInt64ProviderListFactoryClass>();
        registerClass<CKXPUInt64ProviderListFactoryClass>();
        registerClass<CKXPGUIDProviderListFactoryClass>();
        registerClass<CKXPFloatProviderListFactoryClass>();
        registerClass<CKXPDateTimeProviderListFactoryClass>();
        registerClass<CKXPBooleanProviderListFactoryClass>();
        registerClass<CKXPStringProviderListFactoryClass>();
        registerClass<CKXPBlobProviderListFactoryClass>();
        registerClass<CKXPModelDataFactoryClass>();
        registerClass<CKXPDatabaseDataFactoryClass>();
        registerClass<CKXPTableDataFactoryClass>();
        registerClass<CKXPRecordDataFactoryClass>();
        registerClass<CKXPFieldDataFactoryClass>();
        registerClass<CKXPDataIntfDataFactoryClass>();
        registerClass<CKXPViewDataFactoryClass>();
        registerClass<CKXPDatabaseDynArrayDataFactoryClass>();
        registerClass<CKXPTableDynArrayDataFactoryClass>();
        registerClass<CKXPRecordDynArrayDataFactoryClass>();
    });
}

void registerModelFunctions()
{
    // This flag is separate from the one in registerModelDataTypes, so neither function triggers
    // or blocks the other.
    static std::once_flag once;
    std::call_once(once, [] {
        // Must stay a reference: factories appended to a copy would be lost when the lambda ends.
        KXPFunctionFactoryList &list = functionFactories();
        for (int i = 0; i < ModelFunctionCount; ++i)
            list.append(ktbCreateModelFunctionFactory(i));
        // With the functions, the parser learns which of them take their fields as providers.
        CKTBParser::setModelFunctionTest(ktbIsModelFunction);
    });
}
