#pragma once
// Expression data type codes and their enumeration names, as stored in model and config files.
#include <QString>
#include <cstdint>

enum KXPDataType : uint8_t {
    edtUnknown = 0,
    edtNull = 1,
    edtNullList = 2,
    edtInteger = 10,
    edtFloat = 11,
    edtString = 12,
    edtBoolean = 13,
    edtDateTime = 14,
    edtInterface = 15,
    edtInt64 = 17,
    edtBlob = 18,
    edtGUID = 19,
    edtIntegerList = 20,
    edtFloatList = 21,
    edtStringList = 22,
    edtBooleanList = 23,
    edtDateTimeList = 24,
    edtInterfaceList = 25,
    edtInt64List = 27,
    edtGUIDList = 29,
    edtIntegerProvider = 30,
    edtFloatProvider = 31,
    edtStringProvider = 32,
    edtBooleanProvider = 33,
    edtDateTimeProvider = 34,
    edtInt64Provider = 35,
    edtBlobProvider = 36,
    edtGUIDProvider = 37,
    edtUInt64Provider = 38,
    edtIntegerProviderList = 40,
    edtFloatProviderList = 41,
    edtStringProviderList = 42,
    edtBooleanProviderList = 43,
    edtDateTimeProviderList = 44,
    edtInt64ProviderList = 45,
    edtBlobProviderList = 46,
    edtGUIDProviderList = 47,
    edtUInt64ProviderList = 48,
    edtModel = 50,
    edtDatabase = 51,
    edtTable = 52,
    edtRecord = 53,
    edtField = 54,
    edtData = 55,
    edtView = 56,
    edtDatabaseDynArray = 60,
    edtTableDynArray = 61,
    edtRecordDynArray = 62,
    edtUInt64 = 70,
    edtUInt64List = 71,
};

// Case-insensitive; an unknown name gives edtUnknown.
uint8_t strToExprDataType(const QString &text);
// A code without a name gives "edtUnknown".
QString exprDataTypeToStr(uint8_t code);
