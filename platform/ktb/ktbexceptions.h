#pragma once
// The engine's own exception classes, as callers catch them: KVNException (message and code),
// its model branch KTBException (with the per-object kinds) and its expression branch
// KXPException. The engine raises them; this library exports their type information, so a
// catch by type works across the loaded engine. The wrapper raises KTBException itself where
// the engine cannot be reached.
#pragma GCC visibility push(default)
#include "kvnexception.h"
#include "ktbexception.h"
#include "kxpexception.h"
#pragma GCC visibility pop

#include "ktbexport.h"
#include <QString>

// Raises KTBException with the code and the message whose first "%s" (without one, its lowest
// "%n") holds the text; a message with neither is raised as it stands.
[[noreturn]] KTB_EXPORT void ktbErrorFmt(const QString &message, const QString &text, int code);
