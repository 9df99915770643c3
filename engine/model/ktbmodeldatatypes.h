#pragma once
// The model's value types and functions in the expression engine's process-wide registries.
#include "kxpdatafactory.h"

struct IKXPFunctionBaseFactory;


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
