#pragma once
// Message translation: English keys looked up in one of three contexts at raise time.
#include <QString>

QString getKVNi18nStr(const char *key);
QString getKTBi18nStr(const char *key);
QString getKXPi18nStr(const char *key);

// The foundation's shared message keys.
namespace KVNMsg {
constexpr const char *UnsupportedVariantType = "Does not support the type of variable data type %d";
constexpr const char *InvalidInteger = "Invalid integer [%s]";
constexpr const char *IllegalFloat = "Illegal floating number [%s]";
constexpr const char *TypesDontMatch = "Types dosn`t match";
constexpr const char *ExtAttrCodeNull = "Extended attribute code cannot be null";
constexpr const char *ExtAttrCodeRepeated = "Extended attribute code[%1] is repeated";
constexpr const char *InvalidEditFieldName = "Invalid Edit Field Name[%1] of Table[%2]";
constexpr const char *InvalidConfigFile = "Invalid configuration file";
constexpr const char *XMLNodeFieldNull = "XML Node field cannot be null";
constexpr const char *InvalidBinFile = "InvalidBinFile";
// Raised for a file that is neither a binary model nor a model document (empty, plain text).
constexpr const char *NotModelFile = "The file is not a model file";
} // namespace KVNMsg
