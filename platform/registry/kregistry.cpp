#include "kregistry.h"
#include "kuserfolders.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace kreg {

namespace {

QString keyPart(const QString &keyPath)
{
    QString path = keyPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

bool readable() { return iniFileReadable(registryFile()); }

bool synced(QSettings &settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

bool iniFileReadable(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    static const QByteArray kSerialised("@Variant(");
    for (int at = text.indexOf(kSerialised); at >= 0; at = text.indexOf(kSerialised, at + 1))
        if (at == 0 || text.at(at - 1) != '@')
            return false;
    return true;
}

QString registryFile()
{
    return kuser::configFolder() + QLatin1String("/Bexmoor/registry.ini");
}

QString settingsKey(const QString &keyPath, const QString &valueName)
{
    const QString key = keyPart(keyPath);
    const QString name = valueName.isEmpty() ? QStringLiteral("Default") : valueName;
    return key.isEmpty() ? name : key + QLatin1Char('/') + name;
}

QVariant value(const QString &keyPath, const QString &valueName, const QVariant &defaultValue)
{
    if (!readable())
        return defaultValue;
    QSettings settings(registryFile(), QSettings::IniFormat);
    return settings.value(settingsKey(keyPath, valueName), defaultValue);
}

bool contains(const QString &keyPath, const QString &valueName)
{
    if (!readable())
        return false;
    QSettings settings(registryFile(), QSettings::IniFormat);
    return settings.contains(settingsKey(keyPath, valueName));
}

bool setValue(const QString &keyPath, const QString &valueName, const QVariant &value)
{
    if (!readable())
        return false;
    QSettings settings(registryFile(), QSettings::IniFormat);
    settings.setValue(settingsKey(keyPath, valueName), value);
    return synced(settings);
}

bool removeValue(const QString &keyPath, const QString &valueName)
{
    if (!readable())
        return false;
    QSettings settings(registryFile(), QSettings::IniFormat);
    const QString key = settingsKey(keyPath, valueName);
    // QSettings removes a group of the same name with the value; a sub-key that shares the
    // value's name is not part of the value, so it is put back.
    settings.beginGroup(key);
    QVariantMap below;
    for (const QString &k : settings.allKeys())
        below.insert(k, settings.value(k));
    settings.endGroup();
    settings.remove(key);
    for (auto it = below.cbegin(); it != below.cend(); ++it)
        settings.setValue(key + QLatin1Char('/') + it.key(), it.value());
    return synced(settings);
}

bool removeKey(const QString &keyPath)
{
    const QString key = keyPart(keyPath);
    if (key.isEmpty() || !readable())
        return false;
    QSettings settings(registryFile(), QSettings::IniFormat);
    settings.remove(key);
    return synced(settings);
}

} // namespace kreg
