#pragma once
// Small stateless helpers the adapters and the request handling share: texts, dates, folders,
// item views and attribute listings.
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

class QAbstractItemView;
class QMetaMethod;
class QModelIndex;
class QObject;

namespace kat {

// Every character "-" or a decimal digit of any script; true for "".
bool isIntegerText(const QString &text);
inline bool isNumberText(const QString &text) { return isIntegerText(text); }
void removeSpaces(QString &text);
// Containment when partial, else equality; both case-sensitive.
bool textMatches(const QString &subject, const QString &pattern, bool partial);
QString methodSignatureText(const QMetaMethod &method);
// The text before the first "("; "" without one.
QString methodNameOf(const QString &signature);
bool textToBool(const QString &text);
bool ensureFolder(const QString &path);
QString applicationDir();
QString applicationFilePath();
// Where the class-group and method-group files go: the program's folder, unless a test program
// gave one of its own before the first engine started.
QString groupFileFolder();
void setGroupFileFolder(const QString &folder);
// "QWidget" and "QSizeGrip" exactly: containers whose children the locator walks instead.
bool isPlainWidgetClass(const QObject *object);
inline bool isPlainContainer(const QObject *object) { return isPlainWidgetClass(object); }
bool isIndexCentreVisible(const QAbstractItemView *view, const QModelIndex &index);
void ensureIndexVisible(QAbstractItemView *view, const QModelIndex &index);
// With an empty format "yyyy/MM/dd", then "yyyy-MM-dd"; no valid date raises EKAT_URL_ParseError.
QDate parseDate(const QString &text, const QString &format = QString());
// Parts split at "|" that are all one text collapse to it; anything else is answered unchanged.
QString collapseRepeatedText(const QString &text);
inline QString collapseRepeatedParts(const QString &text) { return collapseRepeatedText(text); }
// "---" when asked, then "\r\nkey: value" per entry.
QString formatAttributes(const QMap<QString, QString> &attributes, bool header);
// "---" when asked, then "\r\n<i>: " and each map's lines.
QString formatAttributeList(const QList<QMap<QString, QString>> &list, bool header);

// The text that means "no row" or "no column" in a cell address.
extern const QString kNotNeedFind;

} // namespace kat
