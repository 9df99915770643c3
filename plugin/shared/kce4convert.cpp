/*
 * Converts text to an integer, rethrowing KVNException as EConvertError with its message.
 */
#include "shared/kce4convert.h"

#include "kconvert.h"
#include "kvnexception.h"

int ConvertStrToInt(const QString &text)
{
    try {
        return strToInt(text);
    } catch (const KVNException &e) {
        throw EConvertError(e.message());
    }
}
