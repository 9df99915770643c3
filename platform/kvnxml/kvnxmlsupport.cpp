// The foundation's error raisers that its helpers call; the exception type itself, with its
// type information, comes from libKTB.so so that callers catch it by type.
#include "ktb/ktbexceptions.h"
#include "kvnxml/kvnxml.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// The first occurrence of the placeholder alone is replaced: "%s in %s" with "a" becomes "a in
// %s". Without the placeholder, a pattern holding a marker such as "%1" goes through arg, and a
// pattern with neither comes back unchanged, so value is dropped.
QString kvnFillPlaceholder(const QString &pattern, const QString &placeholder, const QString &value)
{
    const int at = pattern.indexOf(placeholder);
    if (at >= 0) {
        QString result = pattern;
        return result.replace(at, placeholder.size(), value);
    }
    // Tested first because QString::arg prints a run-time warning when the pattern has no marker
    // to replace.
    if (QRegularExpression(QStringLiteral("%\\d")).match(pattern).hasMatch())
        return pattern.arg(value);
    return pattern;
}

void kvnError(const QString &message, int code) { throw KVNException(message, code); }

void kvnErrorFmt(const QString &message, const QString &arg, int code)
{
    throw KVNException(kvnFillPlaceholder(message, QStringLiteral("%s"), arg), code);
}

// The number goes in as decimal text, so a "%1" pattern works here as well as "%d".
void kvnErrorFmt(const QString &message, int arg, int code)
{
    throw KVNException(kvnFillPlaceholder(message, QStringLiteral("%d"), QString::number(arg)), code);
}

namespace {

// The bytes of a file within maxBytes; otherwise empty, with the reason in reason.
QByteArray xmlFileBytes(const QString &fileName, QString &reason, qint64 maxBytes)
{
    // The order of the tests matters: a folder exists but is no regular file, so it counts as
    // unreadable, and the size is asked once open has succeeded. The file is closed by its
    // destructor.
    QFileInfo info(fileName);
    QFile file(fileName);
    if (fileName.isEmpty() || !info.exists())
        reason = QStringLiteral("The file \"%1\" does not exist.").arg(fileName);
    else if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        reason = QStringLiteral("The file \"%1\" cannot be read.").arg(fileName);
    else if (file.size() > maxBytes)
        reason = QStringLiteral("The file \"%1\" is too large (%2 bytes, at most %3).").arg(fileName).arg(file.size()).arg(maxBytes);
    else
        return file.readAll();
    return QByteArray();
}

} // namespace

QByteArray readCheckedXMLFile(const QString &fileName, QString *error, qint64 maxBytes)
{
    QString reason;
    QString message;
    QByteArray bytes = xmlFileBytes(fileName, reason, maxBytes);
    // An empty reason, not non-empty bytes, marks a successful read, so a file of zero bytes still
    // goes to the check.
    if (reason.isEmpty() && !checkXMLText(bytes, &message)) {
        reason = QStringLiteral("The file \"%1\" is not read: %2").arg(fileName, message);
        bytes = QByteArray();
    }
    // Written on success too, which clears a text left from an earlier call; a null pointer is
    // allowed.
    if (error)
        *error = reason;
    return bytes;
}

QDomDocument loadXMLDocumentReporting(const QString &fileName, QString *error, qint64 maxBytes)
{
    QString reason;
    QString message;
    QDomDocument document;
    const QByteArray bytes = xmlFileBytes(fileName, reason, maxBytes);
    // The parser's own message goes into the reason behind the file name, so a caller sees both.
    if (reason.isEmpty() && !setCheckedXMLContent(document, bytes, &message))
        reason = QStringLiteral("The file \"%1\" is not read: %2").arg(fileName, message);
    if (error)
        *error = reason;
    return document;
}
