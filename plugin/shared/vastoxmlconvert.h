#pragma once
// The plug-in's XML documents: the shared document unit in its model dialect, whose written
// bytes are stable (digests of saved documents are stored in models), with the text forms behind
// the typed accessors of its nodes and attributes. Stored forms do not depend on the locale: "."
// is always the decimal separator, Booleans are "True" / "False". Texts are 8-bit (GBK) bytes.
#include <QByteArray>
#include <QVariant>

#include "vasto/vastoxmlintf.h"

namespace VastoXML {
enum NodeType : quint8 { Element = xntElement, Text = xntText, CData = xntCData, Comment = xntComment };
enum Option : quint16 {
    DecodeLineBreaks = xoResolveLineBreaks,
    EncodeLineBreaks = xoEscapeLineBreaks,
    DropCData = xoDropCData,
    DropComments = xoDropComments,
};
// Deeper element nesting is refused by the parser.
constexpr int MaxDepth = 1024;
} // namespace VastoXML

using XMLNodePtr = TIntf<IXMLNode>;

TIntf<IXMLDocument> CreateXMLDocument(bool includeHeader, bool autoIndent);
// Rotate left by 2 and XOR each byte, ASCII capitals taken as small letters.
quint32 NameHash(const QByteArray &name);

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
