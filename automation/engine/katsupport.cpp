#include "katconstants.h"
#include "katsupport.h"
#include "katexceptions.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QMetaMethod>
#include <QScrollBar>
#include <QSet>

namespace kat {

const QString kNotNeedFind = QStringLiteral(KAT_NO_ADDRESS_MARKER);

bool isIntegerText(const QString &text)
{
    for (const QChar c : text)
        if (c != QLatin1Char('-') && !c.isDigit())
            return false;
    return true;
}

void removeSpaces(QString &text)
{
    text.remove(QLatin1Char(' '));
}

bool textMatches(const QString &subject, const QString &pattern, bool partial)
{
    return partial ? subject.contains(pattern, Qt::CaseSensitive) : subject == pattern;
}

QString methodSignatureText(const QMetaMethod &method)
{
    return QString::fromLatin1(method.methodSignature());
}

QString methodNameOf(const QString &signature)
{
    const int at = signature.indexOf(QLatin1Char('('));
    return at < 0 ? QString() : signature.left(at);
}

bool textToBool(const QString &text)
{
    return text.toLower() == QLatin1String("true");
}

bool ensureFolder(const QString &path)
{
    return QDir(path).exists() || QDir().mkpath(path);
}

QString applicationDir()
{
    return QCoreApplication::applicationDirPath();
}

namespace {

QString &groupFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString groupFileFolder()
{
    const QString &given = groupFolderOverride();
    return given.isEmpty() ? applicationDir() : given;
}

void setGroupFileFolder(const QString &folder)
{
    groupFolderOverride() = folder;
}

QString applicationFilePath()
{
    return QCoreApplication::arguments().value(0);
}

bool isPlainWidgetClass(const QObject *object)
{
    if (!object)
        return false;
    const QLatin1String name(object->metaObject()->className());
    return name == QLatin1String("QWidget") || name == QLatin1String("QSizeGrip");
}

bool isIndexCentreVisible(const QAbstractItemView *view, const QModelIndex &index)
{
    if (!view || !index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return false;
    const QRect r = view->visualRect(index);
    QPoint centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    const QWidget *viewport = view->viewport();
    centre += viewport->pos();
    return viewport->geometry().contains(centre);
}

void ensureIndexVisible(QAbstractItemView *view, const QModelIndex &index)
{
    if (view && !isIndexCentreVisible(view, index))
        view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

QDate parseDate(const QString &text, const QString &format)
{
    QDate date;
    if (!format.isEmpty()) {
        date = QDate::fromString(text, format);
    } else {
        date = QDate::fromString(text, QStringLiteral(KAT_DATE_FORMAT));
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral(KAT_FALLBACK_DATE_FORMAT));
    }
    if (!date.isValid())
        throwEngineError(QCoreApplication::translate("KATEngine", "【ParaTypeError】Now only support date characters format like %1 and%2")
                                 .arg(QStringLiteral(KAT_DATE_FORMAT), QStringLiteral(KAT_FALLBACK_DATE_FORMAT)) +
                             QLatin1Char('\n'),
                         ParseError);
    return date;
}

QString collapseRepeatedText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    const QSet<QString> distinct(parts.begin(), parts.end());
    return distinct.size() == 1 ? parts.first() : text;
}

QString formatAttributes(const QMap<QString, QString> &attributes, bool header)
{
    QString out = header ? QStringLiteral("---") : QString();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        out += QStringLiteral("\r\n%1: %2").arg(it.key(), it.value());
    return out;
}

QString formatAttributeList(const QList<QMap<QString, QString>> &list, bool header)
{
    QString out = header ? QStringLiteral("---") : QString();
    for (int i = 0; i < list.size(); ++i)
        out += QStringLiteral("\r\n%1: %2").arg(QString::number(i), formatAttributes(list.at(i), false));
    return out;
}

} // namespace kat
