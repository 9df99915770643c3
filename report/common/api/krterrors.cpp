/*
 * Defines the report exception and the helpers that throw it, with either a ready message or a
 * pattern filled with one value.
 */
#include "krterrors.h"

KRTException::KRTException() : KVNException() {}
KRTException::KRTException(const QString &message) : KVNException(message) {}
KRTException::KRTException(const QString &message, int code) : KVNException(message, code) {}
KRTException::KRTException(const KRTException &other) = default;
KRTException &KRTException::operator=(const KRTException &other) = default;
KRTException::~KRTException() = default;

namespace {

// "Row %d of %d" with 5 gives "Row 5 of %d". The inserted value is not scanned again, so a "%s"
// inside it stays as text. Without the marker, "File %1" is filled by arg.
QString fillFirst(const QString &pattern, const QString &marker, const QString &value)
{
    const int at = pattern.indexOf(marker);
    if (at < 0)
        return pattern.arg(value);
    QString result = pattern;
    return result.replace(at, marker.size(), value);
}

} // namespace

void krtError(const QString &message, int code)
{
    throw KRTException(message, code);
}

void krtValueError(const QString &message, int code)
{
    throw KRTException(message, code);
}

void krtErrorFmt(const QString &pattern, const QString &arg, int code)
{
    throw KRTException(fillFirst(pattern, QStringLiteral("%s"), arg), code);
}

void krtErrorFmt(const QString &pattern, int arg, int code)
{
    throw KRTException(fillFirst(pattern, QStringLiteral("%d"), QString::number(arg)), code);
}
