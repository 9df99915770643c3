#pragma once
// Programs started at log-in: the per-user "Run" values of the other platform become desktop
// entries in <configuration folder>/autostart/<name>.desktop. Exec holds the absolute program
// path and its arguments, quoted by the desktop-entry rules; no shell ever reads them.
#include <QString>
#include <QStringList>

namespace kreg {

QString autoStartFile(const QString &name);

// False when the name is not a plain file name, the program path is not absolute, or the entry
// cannot be written.
bool setAutoStart(const QString &name, const QString &program, const QStringList &arguments = QStringList());
// True when no entry of that name is left.
bool removeAutoStart(const QString &name);
// True when the entry exists and is neither hidden nor disabled.
bool isAutoStart(const QString &name);
// The program and its arguments as the entry starts them; empty when there is no entry.
QStringList autoStartCommand(const QString &name);

// The Exec value for a command, and back.
QString execValue(const QString &program, const QStringList &arguments);
QStringList parseExecValue(const QString &value);

} // namespace kreg
