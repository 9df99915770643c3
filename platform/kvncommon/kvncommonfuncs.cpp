/*
 * Finds the program folder, shows messages through kmodal and compares texts without case. A
 * folder given by setExePathOverride takes precedence in exePath until it is cleared.
 */
#include "kvncommonfuncs.h"

#include "modal/kmodal.h"

#include <QCoreApplication>

namespace {
// Held inside a function so that it is constructed on first use, whatever the order of static
// initialization.
QString &exePathOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString exePath()
{
    const QString &given = exePathOverride();
    if (!given.isEmpty())
        return given;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void setExePathOverride(const QString &folder)
{
    QString path = folder;
    // An empty text must stay empty: with "/" added it would count as an override and name the
    // root folder.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    exePathOverride() = path;
}

void showError(const QString &text, QWidget *parent)
{
    kmodal::messageBox(parent, QMessageBox::Critical, QCoreApplication::translate("KVN", "错误"), text);
}

void showPrompt(const QString &text, bool flag, QWidget *parent)
{
    Q_UNUSED(flag)
    kmodal::messageBox(parent, QMessageBox::Information, QCoreApplication::translate("KVN", "提示"), text);
}

bool sameStr(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

