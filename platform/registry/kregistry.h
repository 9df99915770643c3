#pragma once
// The registry of this platform: one ini file under the user's configuration folder, read and
// written through QSettings. Key paths keep their form ("HKEY_CURRENT_USER\\Software\\X"); "\\"
// and "/" both separate keys, and the roots stay the top groups.
#include <QString>
#include <QVariant>

class QSettings;

namespace kreg {

// <configuration folder>/Bexmoor/registry.ini
QString registryFile();

// The settings key of a value: the key path's parts joined by "/", then the value name. An
// empty value name stands for the key's default value, stored as "Default".
QString settingsKey(const QString &keyPath, const QString &valueName);

QVariant value(const QString &keyPath, const QString &valueName, const QVariant &defaultValue = QVariant());
bool contains(const QString &keyPath, const QString &valueName);
// Both report whether the file was written.
bool setValue(const QString &keyPath, const QString &valueName, const QVariant &value);
bool removeValue(const QString &keyPath, const QString &valueName);
// Removes the key with its values and sub-keys.
bool removeKey(const QString &keyPath);

// Whether QSettings may read the ini file at path: it is absent, or it can be read and holds no
// value in Qt's serialised-object form "@Variant(...)". Qt decodes such a value when it reads
// the file, and a crafted count in it asks for all of memory and ends the process; the suite
// writes texts and numbers only, never that form ("@" at the start of a text is written "@@").
bool iniFileReadable(const QString &path);

} // namespace kreg
