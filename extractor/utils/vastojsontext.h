#pragma once
// JSON written as compact text that is pure ASCII: every character outside ASCII is escaped
// as \u followed by four hexadecimal digits (UTF-16 units, so characters beyond the basic
// plane become two escapes).
#include <QByteArray>
#include <QJsonValue>

QByteArray AsciiJsonText(const QJsonValue &value);
