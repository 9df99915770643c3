/*
 * Offers typed helpers for two document models, and the type of the first argument picks the
 * model. A caller creates or loads a document, reaches its elements with findChildNode or
 * addChild, reads or writes values by name, then hands the document to a save function. Because a
 * writer skips a value equal to its default, reader and writer must agree on that default: 5
 * written with default 5 to a fresh element leaves nothing behind, so only a reader that also
 * passes 5 gets it back.
 */
#pragma once
// Typed values in XML, as attributes (...XMLAttr) or as the text of a child element (...XMLNode),
// over Qt's DOM and over the engine's own document model. Writers skip a value equal to its
// default unless the attribute or child already exists.
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVariant>

class QIODevice;
// Forward declarations are enough to name these as return types, but code that calls a function
// returning one by value must include the full definition first.
class KVNXMLNode;
class KVNXMLDocument;

// ---- Qt DOM ----
QDomElement findChildNode(const QDomElement &element, const QString &name);
// QDomElement is a handle onto a shared node, so values written through the result land in the
// tree that node belongs to, with nothing to copy back.
QDomElement addChild(const QDomElement &element, const QString &name);

QString readStrFromXMLNode(const QDomElement &element, const QString &name, const QString &defaultValue);
bool readBoolFromXMLNode(const QDomElement &element, const QString &name, bool defaultValue);
int readIntFromXMLNode(const QDomElement &element, const QString &name, int defaultValue);
qint64 readInt64FromXMLNode(const QDomElement &element, const QString &name, qint64 defaultValue);
// Needed beside the qint64 reader because values from 9223372036854775808 up do not fit in a
// qint64.
quint64 readUInt64FromXMLNode(const QDomElement &element, const QString &name, quint64 defaultValue);
// A double holds integers exactly only up to 2^53, so a large integer belongs with the 64-bit
// readers: 9007199254740993 as a double becomes 9007199254740992.
double readFloatFromXMLNode(const QDomElement &element, const QString &name, double defaultValue);

QString readStrFromXMLAttr(const QDomElement &element, const QString &name, const QString &defaultValue);
bool readBoolFromXMLAttr(const QDomElement &element, const QString &name, bool defaultValue);
int readIntFromXMLAttr(const QDomElement &element, const QString &name, int defaultValue);
qint64 readInt64FromXMLAttr(const QDomElement &element, const QString &name, qint64 defaultValue);
quint64 readUInt64FromXMLAttr(const QDomElement &element, const QString &name, quint64 defaultValue);
double readFloatFromXMLAttr(const QDomElement &element, const QString &name, double defaultValue);

// The element is const in all these writers, yet the document still changes: const covers the
// handle, not the node it points to.
void writeStrToXMLNode(const QDomElement &element, const QString &name, const QString &value,
                       const QString &defaultValue);
void writeBoolToXMLNode(const QDomElement &element, const QString &name, bool value, bool defaultValue);
void writeIntToXMLNode(const QDomElement &element, const QString &name, int value, int defaultValue);
void writeInt64ToXMLNode(const QDomElement &element, const QString &name, qint64 value, qint64 defaultValue);
void writeUInt64ToXMLNode(const QDomElement &element, const QString &name, quint64 value, quint64 defaultValue);
void writeFloatToXMLNode(const QDomElement &element, const QString &name, double value, double defaultValue);

void writeStrToXMLAttr(const QDomElement &element, const QString &name, const QString &value,
                       const QString &defaultValue);
void writeBoolToXMLAttr(const QDomElement &element, const QString &name, bool value, bool defaultValue);
void writeIntToXMLAttr(const QDomElement &element, const QString &name, int value, int defaultValue);
// Covers values up to 4294967295. Read them back with a 64-bit attribute reader, since 3000000000
// is past the int limit of 2147483647.
void writeUIntToXMLAttr(const QDomElement &element, const QString &name, uint value, uint defaultValue);
void writeFloatToXMLAttr(const QDomElement &element, const QString &name, double value, double defaultValue);

void clearNodes(const QDomElement &element);

// A QDomDocument is not a QDomElement, so pass its documentElement() to the helpers above. Copies
// of the returned document share one tree.
QDomDocument createXMLDocument(bool flag1 = true, bool flag2 = true);
QDomDocument loadXMLDocument(QIODevice *device);
QDomDocument loadXMLDocument(const QString &fileName);
void saveXMLDocument(const QDomDocument &document, QIODevice *device);
void saveXMLDocument(const QDomDocument &document, const QString &fileName);

// True when the device, after an optional UTF-8 byte-order mark and blanks, starts with "<?xml ".
// The device's position is left as it was.
bool isXMLDevice(QIODevice *device);

// ---- the engine's own document model ----
KVNXMLNode findChildNode(const KVNXMLNode &node, const QString &name);
KVNXMLNode addChild(const KVNXMLNode &node, const QString &name);

QString readStrFromXMLAttr(const KVNXMLNode &node, const QString &name, const QString &defaultValue);
bool readBoolFromXMLAttr(const KVNXMLNode &node, const QString &name, bool defaultValue);
int readIntFromXMLAttr(const KVNXMLNode &node, const QString &name, int defaultValue);
qint64 readInt64FromXMLAttr(const KVNXMLNode &node, const QString &name, qint64 defaultValue);
quint64 readUInt64FromXMLAttr(const KVNXMLNode &node, const QString &name, quint64 defaultValue);
double readFloatFromXMLAttr(const KVNXMLNode &node, const QString &name, double defaultValue);

void writeStrToXMLAttr(const KVNXMLNode &node, const QString &name, const QString &value,
                       const QString &defaultValue);
void writeBoolToXMLAttr(const KVNXMLNode &node, const QString &name, bool value, bool defaultValue);
// A 64-bit argument narrows to int without an error: 4294967297 arrives as 1. Wide values go
// through writeInt64ToXMLNode or writeUInt64ToXMLNode, which store them as child text.
void writeIntToXMLAttr(const KVNXMLNode &node, const QString &name, int value, int defaultValue);
void writeUIntToXMLAttr(const KVNXMLNode &node, const QString &name, uint value, uint defaultValue);
void writeFloatToXMLAttr(const KVNXMLNode &node, const QString &name, double value, double defaultValue);

QString readStrFromXMLNode(const KVNXMLNode &node, const QString &name, const QString &defaultValue);
bool readBoolFromXMLNode(const KVNXMLNode &node, const QString &name, bool defaultValue);
int readIntFromXMLNode(const KVNXMLNode &node, const QString &name, int defaultValue);
qint64 readInt64FromXMLNode(const KVNXMLNode &node, const QString &name, qint64 defaultValue);
quint64 readUInt64FromXMLNode(const KVNXMLNode &node, const QString &name, quint64 defaultValue);
double readFloatFromXMLNode(const KVNXMLNode &node, const QString &name, double defaultValue);

void writeStrToXMLNode(const KVNXMLNode &node, const QString &name, const QString &value,
                       const QString &defaultValue);
void writeBoolToXMLNode(const KVNXMLNode &node, const QString &name, bool value, bool defaultValue);
void writeIntToXMLNode(const KVNXMLNode &node, const QString &name, int value, int defaultValue);
void writeInt64ToXMLNode(const KVNXMLNode &node, const QString &name, qint64 value, qint64 defaultValue);
void writeUInt64ToXMLNode(const KVNXMLNode &node, const QString &name, quint64 value, quint64 defaultValue);
void writeFloatToXMLNode(const KVNXMLNode &node, const QString &name, double value, double defaultValue);

// Both flags must be given, unlike in createXMLDocument, and as neighbouring bools they can be
// swapped without the compiler noticing.
KVNXMLDocument createKVNXMLDocument(bool writeDeclaration, bool formatted);
KVNXMLDocument loadKVNXMLDocument(QIODevice *device);
KVNXMLDocument loadKVNXMLDocument(const QString &fileName);
void saveKVNXMLDocument(const KVNXMLDocument &document, const QString &fileName);

// Control never comes back to the caller, so a branch ending in this call needs no return value.
// The QVariant list lets one message mix argument types.
[[noreturn]] void raiseFormattedError(const QString &format, const QList<QVariant> &args);
