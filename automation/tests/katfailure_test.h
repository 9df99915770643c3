#pragma once
// The message an adapter command failed with, as the server would answer it.
#include "katexceptions.h"

#include <QException>
#include <QString>

namespace kattest {

// "" when the call went through, else the message it failed with.
template <class F>
QString failure(F &&call)
{
    kat::clearErrorMessages();
    try {
        call();
    } catch (const QException &) {
        return kat::popLastErrorMessage();
    }
    return QString();
}

} // namespace kattest
