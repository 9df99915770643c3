/*
 * Each function fixes one translation context; a key with no translation comes back as its own
 * text.
 */
#include "ki18n.h"
#include <QCoreApplication>

QString getKVNi18nStr(const char *key) { return QCoreApplication::translate("KVN", key); }
QString getKTBi18nStr(const char *key) { return QCoreApplication::translate("KTB", key); }
QString getKXPi18nStr(const char *key) { return QCoreApplication::translate("KXPEngine", key); }
