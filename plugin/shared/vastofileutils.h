#pragma once
// Path macros: a name between two "%" signs stands for the current folder ("cd"), the
// program's folder ("exe") or an environment variable (empty when unset). Each name is
// expanded once; a macro that its own value brings back stays as written.
#include <QString>

QString ExpandPathMacros(const QString &text);
QString PathMacroValue(const QString &name);
