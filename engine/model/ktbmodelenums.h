#pragma once
// The model's kinds and types: their names as model and configuration files write them, and
// the rules tying field data types to the expression engine's value types.
#include "ktbenums.h"
#include "ktbtypeinterfaces.h"
#include <QString>
#include <cstdint>

enum KTBLookupKind : int32_t { lkNone = 0, lkTable = 1, lkList = 2, lkSQL = 3 };

enum KTBMasterDetailRelation : int32_t { mdrOneToMany = 0, mdrOneToOne = 1 };

// Value categories of the data types.
enum KTBDataCategory : int32_t {
    dcNone = 0,
    dcInteger = 1,
    dcFloat = 2,
    dcText = 3,
    dcBoolean = 4,
    dcDateTime = 5,
    dcTable = 6,
    dcInt64 = 7,
    dcBlob = 8,
    dcGUID = 9,
};

// Sort item suffixes, with their leading blank.
constexpr const char *kSortAscSuffix = " ASC";
constexpr const char *kSortDescSuffix = " DESC";

// Name conversions never fail; unknown input falls back.
KTBTableKind strToTableKind(const QString &text); // a decimal number gives its value
KTBDataType strToDataType(const QString &text);
QString dataTypeToStr(KTBDataType dataType);
KTBFieldKind strToFieldKind(const QString &text);
QString fieldKindToStr(KTBFieldKind kind); // unknown kinds give "fkNormalData"
KTBLookupKind strToLookupKind(const QString &text);
QString lookupKindToStr(KTBLookupKind kind);
KTBMasterDetailRelation strToMasterDetailRelation(const QString &text);
QString masterDetailRelationToStr(KTBMasterDetailRelation relation);

// Data type rules
KTBDataCategory dataTypeCategory(KTBDataType dataType);
uint8_t dataTypeToExprType(KTBDataType dataType);
uint8_t dataTypeToProviderType(KTBDataType dataType);
KTBDataType exprTypeToDataType(uint8_t exprType);
uint8_t categoryToProviderListType(int category);
uint8_t providerToValueType(uint8_t exprType);
bool isProviderType(uint8_t exprType);
bool isProviderListType(uint8_t exprType);
bool isKeyProviderType(uint8_t exprType);
bool isKeyValueType(uint8_t exprType);
bool isIntegerOutOfRange(KTBDataType dataType, int32_t value);
// Whether a value of type b may be stored in a field of type a (not symmetric).
bool isDataTypeCompatible(KTBDataType a, KTBDataType b);
bool isExprTypeAssignable(uint8_t exprType, KTBDataType dataType);
bool isValidTextForDataType(const QString &text, KTBDataType dataType);
// Digits 0 to 8; raises code 14 for more, code 15 when the value cannot be rounded.
double roundToDigits(double value, int digits);
// "a.b.c" as a * 65536 + b * 256 + c, parts counted from the right; raises on a bad part.
int32_t evaluateVersion(const QString &text);
// Strips a trailing " ASC" or " DESC" from the item; true for ascending.
bool parseSortDirection(QString &item);
int textSizeMeasure(const QString &text);
bool isInRange(int low, int high, int value);
