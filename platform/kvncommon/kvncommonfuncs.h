#pragma once
// The common library's text, number and date conversions, comparisons and memory and COM
// stream devices: the engine foundation's own functions, exported from libKVNCommon.so.
// Callers include "kvncommon/kvncommonfuncs.h".
#include "kvncommonexport.h"
#include "kvncommonfoundation.h"

class QWidget;

// The program folder, ending with "/".
KVNCOMMON_EXPORT QString exePath();
// Tests give the program folder here ("/" is appended when missing); an empty text returns to
// the application's folder.
KVNCOMMON_EXPORT void setExePathOverride(const QString &folder);

// The error in the program's message box over parent (modal, through the platform's seam).
KVNCOMMON_EXPORT void showError(const QString &text, QWidget *parent = nullptr);

// An information message in the program's message box over parent (modal, through the
// platform's seam). The flag callers pass is accepted and changes nothing here.
KVNCOMMON_EXPORT void showPrompt(const QString &text, bool flag = true, QWidget *parent = nullptr);

// Texts equal, without regard to letter case.
KVNCOMMON_EXPORT bool sameStr(const QString &a, const QString &b);
// format (pattern, value, marker) is the foundation's: the first marker is replaced, so
// format("Cell %s:%s", name, "%s") keeps the second "%s" for a later call.
