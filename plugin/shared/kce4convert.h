#pragma once
// The platform's text-to-integer conversion as the plug-in raises it: the engine foundation's
// conversion, whose error leaves the plug-in as EConvertError (an EVastoError, so its words
// reach the host through what()).
#include "vasto/vastoerror.h"

#include <QString>

class EConvertError : public EVastoError {
public:
    using EVastoError::EVastoError;
};

int ConvertStrToInt(const QString &text);
