#pragma once
// The report libraries' exception and the functions that raise it.
#include "krtcommonexport.h"
#include "ktb/ktbexceptions.h"
#include <QString>

class KRTCOMMON_EXPORT KRTException : public KVNException {
public:
    KRTException();
    explicit KRTException(const QString &message);
    KRTException(const QString &message, int code);
    KRTException(const KRTException &other);
    KRTException &operator=(const KRTException &other);
    ~KRTException() override;
};

[[noreturn]] KRTCOMMON_EXPORT void krtError(const QString &message, int code = -1);
[[noreturn]] KRTCOMMON_EXPORT void krtValueError(const QString &message, int code = -1);
// The argument fills the first "%s" (text) or "%d" (integer); a pattern without one gets it
// through QString::arg. Later markers stay as they are.
[[noreturn]] KRTCOMMON_EXPORT void krtErrorFmt(const QString &pattern, const QString &arg, int code = -1);
[[noreturn]] KRTCOMMON_EXPORT void krtErrorFmt(const QString &pattern, int arg, int code = -1);
