/*
 * Writes the launcher's start log: writeStartLog stamps a message, passes it through ksecret::mask
 * and hands it to appendLinesToFile, which opens the file anew for each call.
 */
#include "kstartlog.h"

#include "text/kgbkcodec.h"
#include "text/ksecretmask.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

bool appendLinesToFile(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    for (const QString &line : lines)
        file.write(kgbk::encode(line) + "\r\n");
    return true;
}

QString startLogPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/startLog.txt");
}

void writeStartLog(const QString &message)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // The result is ignored, so a log that cannot be opened does not stop the launcher.
    appendLinesToFile(startLogPath(), {QLatin1Char('[') + stamp + QLatin1String("]:") + ksecret::mask(message)});
}
