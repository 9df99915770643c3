#pragma once
// The expression engine's exception and its raise functions.
#include "kvnexception.h"

class KXPException : public KVNException {
public:
    explicit KXPException(const QString &message) : KVNException(message, -1) {}
    KXPException(const QString &message, int code) : KVNException(message, code) {}
    ~KXPException() override;
};

[[noreturn]] void kxpError(const QString &message, int code);
// Fills arg into the first "%s", else into the lowest %n marker, then throws.
[[noreturn]] void kxpErrorFmt(const QString &message, const QString &arg, int code);
