#pragma once
// The text forms behind the typed accessors of XML nodes and attributes. Stored forms do not
// depend on the locale: "." is always the decimal separator, Booleans are "True" / "False".
// Texts are 8-bit (GBK) bytes.
#include <QByteArray>
#include <QVariant>

#include "vasto/vastostrutils.h"

bool XMLTextToBool(const QByteArray &text);
QByteArray BoolToXMLText(bool value);
double XMLTextToFloat(const QByteArray &text);
QByteArray FloatToXMLText(double value);
int XMLTextToInt(const QByteArray &text);
QByteArray IntToXMLText(int value);
// The five entities, then (only with decodeLineBreaks) "&#xA;" and "&#xD;"; a character made by
// one step is never read again by a later one.
QByteArray DecodeXMLText(const QByteArray &text, bool decodeLineBreaks);
QByteArray EncodeXMLText(const QByteArray &text, bool encodeLineBreaks);
// Null for an empty text; a byte array (QByteArray) otherwise. False, with value Null, when the
// text is no base64 (a single character left over).
bool Base64TextToVariant(const QByteArray &text, QVariant &value);
// Null gives ""; anything but a byte array raises EXMLException.
QByteArray VariantToBase64Text(const QVariant &value);
// Characters from..to (1-based, to may be INT_MAX) without blanks (codes up to 32) at both ends.
QByteArray TrimCopy(const QByteArray &text, int from, int to);
