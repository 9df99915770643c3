#include "kxpexception.h"

KXPException::~KXPException() = default;

void kxpError(const QString &message, int code)
{
    throw KXPException(message, code);
}

void kxpErrorFmt(const QString &message, const QString &arg, int code)
{
    throw KXPException(kvnFillPlaceholder(message, QStringLiteral("%s"), arg), code);
}
