#include "katexceptions.h"

#include <QMutex>
#include <QStringList>

namespace kat {

namespace {

QMutex g_errorMutex;
QStringList g_errors;

} // namespace

void throwEngineError(const QString &text, int kind)
{
    {
        QMutexLocker lock(&g_errorMutex);
        g_errors.append(text);
        // Nobody takes the texts of exceptions that a caller swallows: keep the newest only.
        while (g_errors.size() > kMaxPendingErrors)
            g_errors.removeFirst();
    }
    switch (kind) {
    case AdapterError: throw EAdapterException();
    case NotFoundError: throw EKAT_NotFoundError();
    case ParseError: throw EKAT_URL_ParseError();
    case NotUniqueError: throw EKAT_NotUniqueError();
    default: throw EKATException();
    }
}

QString popLastErrorMessage()
{
    QMutexLocker lock(&g_errorMutex);
    return g_errors.isEmpty() ? QString() : g_errors.takeLast();
}

void clearErrorMessages()
{
    QMutexLocker lock(&g_errorMutex);
    g_errors.clear();
}

int pendingErrorCount()
{
    QMutexLocker lock(&g_errorMutex);
    return g_errors.size();
}

} // namespace kat
