#pragma once
// Expression data type codes and their enumeration names, as stored in model and config files.
#include "kxpdatatypes.h"
#include <QString>
#include <cstdint>

// Case-insensitive; an unknown name gives edtUnknown.
uint8_t strToExprDataType(const QString &text);
// A code without a name gives "edtUnknown".
QString exprDataTypeToStr(uint8_t code);
