#pragma once
// The model-aware functions of the expression language: record trees and details, value
// readers, navigation and evaluation, table and record attributes.
#include "kxpfunction.h"
#include "kxpfunctioncenterinterfaces.h"

// {E1CF908A-CB26-B0FE-6091-30472CF94DA6}
constexpr GUID IID_IKTBFunction = {0xE1CF908A, 0xCB26, 0xB0FE, {0x60, 0x91, 0x30, 0x47, 0x2C, 0xF9, 0x4D, 0xA6}};

struct IKTBFunction : IUnknown {
    virtual bool isTableFunction() = 0; // false for every model function
    virtual bool isModelFunction() = 0; // true for every model function

protected:
    ~IKTBFunction() = default;
};

constexpr int KTBModelFunctionTotal = 32;

// A new factory of the model function at a registration position (0 to 31), or null.
IKXPFunctionBaseFactory *ktbCreateModelFunctionFactory(int position);

// Whether a function object is model-aware (answers IKTBFunction with isModelFunction): its field
// arguments are bound as providers, so a tree function reaches the record of the field it gets.
bool ktbIsModelFunction(IUnknown *function);
