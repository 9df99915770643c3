#pragma once
// The maker's XML helpers over Qt's DOM: documents, child lookup (ASCII letters without regard
// to case) and typed attributes whose writers leave out a default value on an element that does
// not hold the attribute yet. The foundation's helpers are compiled into this library; this
// header names the part it exports.
#include "kvnxmlexport.h"
#include <QDomDocument>
#include <QDomElement>
#include <QString>

class QIODevice;

KVNXML_EXPORT QDomDocument createXMLDocument(bool flag1, bool flag2);
KVNXML_EXPORT QDomDocument loadXMLDocument(QIODevice *device);
KVNXML_EXPORT void saveXMLDocument(const QDomDocument &document, QIODevice *device);
// An empty document when the file cannot be read or parsed.
KVNXML_EXPORT QDomDocument loadXMLDocument(const QString &fileName);
// Through a temporary file and a rename: a failed write keeps the old file whole and raises
// KVNException.
KVNXML_EXPORT void saveXMLDocument(const QDomDocument &document, const QString &fileName);
// As loadXMLDocument(fileName), but a file that gives no document says why in *error: missing,
// unreadable, or not well-formed (with the file name, line and column). A file cut short is
// such an error, never an empty document.
// A file larger than maxBytes is refused before it is read.
KVNXML_EXPORT QDomDocument loadXMLDocumentReporting(const QString &fileName, QString *error,
                                                    qint64 maxBytes = qint64(64) << 20);
// The first steps of loadXMLDocumentReporting, for a reader of its own: the file's bytes once they
// pass checkXMLText; otherwise empty, with the same reasons in *error.
KVNXML_EXPORT QByteArray readCheckedXMLFile(const QString &fileName, QString *error,
                                            qint64 maxBytes = qint64(64) << 20);
// Text a document model may be built from: elements nested no deeper than maxDepth, text valid
// in its declared encoding; one pass that builds nothing. The reason goes to *error.
KVNXML_EXPORT bool checkXMLText(const QByteArray &bytes, QString *error, int maxDepth = 256);
// The nesting part of checkXMLText for text already decoded.
KVNXML_EXPORT bool checkXMLNesting(const QString &text, QString *error, int maxDepth = 256);
// The text with character references beyond the basic plane (which the DOM parser reads as other
// characters) written as the characters themselves; bytes in another code page than UTF-8 come
// back, when a reference was resolved, as xmlTextAsUtf8 of their decoded text.
KVNXML_EXPORT QString withWideCharReferencesResolved(const QString &text);
KVNXML_EXPORT QByteArray withWideCharReferencesResolved(const QByteArray &bytes);
// The UTF-8 bytes of a text already decoded, a declared encoding other than UTF-8 renamed UTF-8,
// so that a parser of bytes reads the characters as they are.
KVNXML_EXPORT QByteArray xmlTextAsUtf8(const QString &text);
// checkXMLText, then the DOM parser; with a root name, another document element is refused too.
// False leaves the document empty and the reason (in English) in *error.
KVNXML_EXPORT bool setCheckedXMLContent(QDomDocument &document, const QByteArray &bytes, QString *error,
                                        const QString &rootName = QString());
KVNXML_EXPORT QDomElement addChild(const QDomElement &element, const QString &name);
KVNXML_EXPORT QDomElement findChildNode(const QDomElement &element, const QString &name);
KVNXML_EXPORT void clearNodes(const QDomElement &element);

KVNXML_EXPORT QString readStrFromXMLAttr(const QDomElement &element, const QString &name, const QString &defaultValue);
KVNXML_EXPORT int readIntFromXMLAttr(const QDomElement &element, const QString &name, int defaultValue);
KVNXML_EXPORT bool readBoolFromXMLAttr(const QDomElement &element, const QString &name, bool defaultValue);

KVNXML_EXPORT void writeStrToXMLAttr(const QDomElement &element, const QString &name, const QString &value,
                                     const QString &defaultValue);
KVNXML_EXPORT void writeIntToXMLAttr(const QDomElement &element, const QString &name, int value, int defaultValue);
KVNXML_EXPORT void writeUIntToXMLAttr(const QDomElement &element, const QString &name, uint value, uint defaultValue);
KVNXML_EXPORT void writeBoolToXMLAttr(const QDomElement &element, const QString &name, bool value, bool defaultValue);
