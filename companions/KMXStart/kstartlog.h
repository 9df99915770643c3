#pragma once
#include <QString>
#include <QStringList>

// Appends each text and a CR LF, in GBK; false when the file cannot be opened for appending.
bool appendLinesToFile(const QString &path, const QStringList &lines);
// One time-stamped line in the launcher's start log.
void writeStartLog(const QString &message);
// <launcher folder>/startLog.txt
QString startLogPath();
