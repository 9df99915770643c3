#pragma once
// The kinds and types that cross the interfaces as plain numbers: status levels, table kinds,
// field data types and field kinds.
#include <cstdint>

// Status levels of models, databases, tables and table schemas.
enum KTBMode : int32_t { mDesign = 0, mLoading = 1, mOperating = 2 };

enum KTBTableKind : int32_t { tkNormalTable = 0, tkPropTable = 1, tkNestedTable = 2, tkTempTable = 3 };

enum KTBDataType : int32_t {
    dtString = 0,
    dtBoolean = 1,
    dtLongInt = 2,
    dtShortInt = 3,
    dtByte = 4,
    dtSmallInt = 5,
    dtWord = 6,
    dtDouble = 7,
    dtDecimal = 8,
    dtDateTime = 9,
    dtText = 10,
    dtBlob = 11,
    dtTable = 12,
    dtInt64 = 13,
    dtGUID = 14,
    dtUInt64 = 15,
};

enum KTBFieldKind : int32_t {
    fkPrimaryKey = 0,
    fkForeignKey = 1,
    fkNormalData = 2,
    fkEnum = 3,
    fkExpr = 4,
    fkCalc = 5,
    fkNullExprData = 6,
    fkNestedTable = 7,
};
