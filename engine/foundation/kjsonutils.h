#pragma once
// Members written only when they differ from a default and read back with the same default,
// plus JSON documents from and to files (8-bit GBK text).
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

class QTextStream;

QString readStrFromJSON(const QJsonObject &object, const QString &name, const QString &defaultValue);
bool readBoolFromJSON(const QJsonObject &object, const QString &name, bool defaultValue);
int readIntFromJSON(const QJsonObject &object, const QString &name, int defaultValue);
double readFloatFromJSON(const QJsonObject &object, const QString &name, double defaultValue);
qint64 readInt64FromJSON(const QJsonObject &object, const QString &name, qint64 defaultValue);
quint64 readUInt64FromJSON(const QJsonObject &object, const QString &name, quint64 defaultValue);
QString readBase64StrFromJSON(const QJsonObject &object, const QString &name, const QString &defaultValue);

void writeStrToJSON(QJsonObject &object, const QString &name, const QString &value, const QString &defaultValue);
void writeBoolToJSON(QJsonObject &object, const QString &name, bool value, bool defaultValue);
void writeIntToJSON(QJsonObject &object, const QString &name, int value, int defaultValue);
void writeFloatToJSON(QJsonObject &object, const QString &name, double value, double defaultValue);
void writeInt64ToJSON(QJsonObject &object, const QString &name, qint64 value, qint64 defaultValue);
void writeUInt64ToJSON(QJsonObject &object, const QString &name, quint64 value, quint64 defaultValue);
void writeBase64StrToJSON(QJsonObject &object, const QString &name, const QString &value, const QString &defaultValue);

// A null document for a missing, empty or unreadable file and for a parse error.
QJsonDocument loadJSONDocument(const QString &fileName);
QJsonDocument loadJSONFromTextStream(QTextStream &stream);
// Replaces the file's content with the indented JSON text; does nothing when it cannot open.
void saveJSONDocument(const QJsonDocument &document, const QString &fileName);
void writeJSONToTextStream(const QJsonDocument &document, QTextStream &stream);
