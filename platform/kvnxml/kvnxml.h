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
