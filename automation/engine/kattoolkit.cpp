#include "kattoolkit.h"
#include "katclassgroup.h"
#include "katexceptions.h"
#include "katinput.h"
#include "katlog.h"
#include "katregistry.h"
#include "katsupport.h"

#include "kinput.h"
#include "knativewin.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <memory>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a window asked to close may stay on screen before it counts as refusing.
constexpr int kForeignCloseWaitMs = 3000;

} // namespace

KATToolKitAdapter::KATToolKitAdapter(QObject *toolKit) : IToolKit(toolKit)
{
    setOwnsObject(true);
}

void KATToolKitAdapter::setMousePos(int nX, int nY)
{
    QCursor::setPos(nX, nY);
}

void KATToolKitAdapter::killProcess(QString strAName)
{
    kat::killProcessByName(strAName);
}

void KATToolKitAdapter::closeWindow(QString strACaption)
{
    // The program's own windows close through Qt, those of other processes through the window
    // manager; either may refuse, and a window still shown after the wait is reported.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->windowTitle() == strACaption) {
            const QPointer<QWidget> guard(window);
            window->close();
            if (guard && guard->isVisible())
                throwAdapterException(QStringLiteral("closeWindow: the window \"%1\" did not close").arg(strACaption));
            return;
        }
    }
    knativewin::Backend *native = knativewin::backend();
    const QList<HWND> natives = native->windowsTitled(strACaption);
    if (natives.isEmpty())
        return;
    QList<HWND> asked;
    for (HWND window : natives)
        if (native->requestClose(window))
            asked << window;
    if (asked.size() < natives.size())
        throwAdapterException(QStringLiteral("closeWindow: the window \"%1\" takes no close request").arg(strACaption));
    const QDeadlineTimer deadline(kForeignCloseWaitMs);
    for (;;) {
        bool open = false;
        for (HWND window : asked)
            open = open || native->isShown(window);
        if (!open)
            return;
        if (deadline.hasExpired())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    throwAdapterException(QStringLiteral("closeWindow: the window \"%1\" did not close").arg(strACaption));
}

QString KATToolKitAdapter::canUseControlInfos()
{
    KATIniClassGroup *groups = KATIniClassGroup::instance();
    return kat::controlInfoListing(groups ? groups->sections() : QStringList());
}

QString KATToolKitAdapter::getExePath()
{
    return kat::applicationDir();
}

QString KATToolKitAdapter::getVersion(QString strAFileName)
{
    Q_UNUSED(strAFileName)
    return kat::fileVersionText(kat::applicationFilePath(), false);
}

void KATToolKitAdapter::deleteFolder(QString strADir)
{
    if (!kat::isBelowFolderRoot(strADir))
        // The path is not repeated: the log keeps every error text.
        throwAdapterException(QStringLiteral("deleteFolder: the folder is not below an allowed folder"));
    kat::deleteFolderTree(strADir);
}

void KATToolKitAdapter::createFolder(QString strADir)
{
    if (!kat::isBelowFolderRoot(strADir))
        throwAdapterException(QStringLiteral("createFolder: the folder is not below an allowed folder"));
    kat::ensureFolder(strADir);
}

void KATToolKitAdapter::chDir(QString strADir)
{
    Q_UNUSED(strADir)
    throwAdapterException(QStringLiteral("方法没有实现"));
}

void KATToolKitAdapter::closePopupmenu()
{
    kinput::SystemInput &input = kinput::systemInput();
    const int escape = kat::virtualKeyCode(QStringLiteral("esc"));
    input.key(escape, true);
    input.key(escape, false);
}

void KATToolKitAdapter::refreshActionList() {}

void KATToolKitAdapter::shortCutKey(QString strAKey, QString strAACKey)
{
    throwAdapterException(QStringLiteral("method") + strAKey + strAACKey);
}

void KATToolKitAdapter::setMainformFront() {}

void KATToolKitAdapter::executeCmd(QString strACmdLine)
{
    // Never runs anything a client sends.
    Q_UNUSED(strACmdLine)
}

QString KATToolKitAdapter::getWindowName()
{
    return kat::topWindowNames();
}

namespace kat {

namespace {

QString typeText(const QByteArray &typeName)
{
    if (typeName == "QString" || typeName == "QDate")
        return QStringLiteral("string");
    if (typeName == "bool")
        return QStringLiteral("Boolean");
    if (typeName == "int")
        return QStringLiteral("Integer");
    if (typeName == "void")
        return QString();
    return QString::fromLatin1(typeName);
}

uint ownerOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return uint(-1);
    return st.st_uid;
}

// The first process of this user whose executable has the name; 0 when none.
qint64 ownProcessByName(const QString &name)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || ownerOf(QStringLiteral("/proc/") + entry) != ::geteuid())
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (!exe.isEmpty() && QFileInfo(exe).fileName() == name)
            return pid;
    }
    return 0;
}

bool isGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// The path with the links of its existing part resolved; its missing levels appended as written.
QString resolvedPath(const QString &path)
{
    QString existing = absoluteClean(path);
    QStringList missing;
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    // The last level itself is not followed: a link there is what gets removed.
    QFileInfo info(existing);
    QString base;
    if (missing.isEmpty() && info.isSymLink())
        base = QFileInfo(info.path()).canonicalFilePath() + QLatin1Char('/') + info.fileName();
    else
        base = info.canonicalFilePath();
    if (base.isEmpty())
        return QString();
    for (const QString &level : missing)
        base += QLatin1Char('/') + level;
    return QDir::cleanPath(base);
}

} // namespace

QStringList folderRoots()
{
    QStringList roots;
    const QString setting = QString::fromLocal8Bit(qgetenv("KAT_FOLDER_ROOTS"));
    if (!setting.isEmpty())
        roots = setting.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    else
        roots << applicationDir() << QDir::tempPath();
    return roots;
}

bool isBelowFolderRoot(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString target = resolvedPath(path);
    if (target.isEmpty())
        return false;
    for (const QString &root : folderRoots()) {
        const QString base = QFileInfo(root).canonicalFilePath();
        if (!base.isEmpty() && target.startsWith(base + QLatin1Char('/')) && target.size() > base.size() + 1)
            return true;
    }
    return false;
}

bool deleteFolderTree(const QString &path)
{
    QFileInfo self(path);
    if (self.isSymLink())
        return QFile::remove(path);
    QDir folder(path);
    if (!folder.exists())
        return true;
    // The folder must be writable for its entries to go.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bool ok = true;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::Hidden
                                                       | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString entryPath = QDir::toNativeSeparators(folder.path() + QLatin1Char('/') + entry.fileName());
        if (entry.isSymLink()) {
            // Permissions would follow the link: a link is only removed.
            ok = QFile::remove(entryPath) && ok;
        } else if (entry.isDir()) {
            ok = deleteFolderTree(entryPath) && ok;
        } else {
            QFile::setPermissions(entryPath, QFile::WriteOwner);
            ok = QFile::remove(entryPath) && ok;
        }
    }
    return QDir().rmdir(QDir::toNativeSeparators(folder.path())) && ok;
}

void killProcessByName(const QString &name)
{
    qint64 previous = 0;
    for (qint64 pid = ownProcessByName(name); pid != 0; pid = ownProcessByName(name)) {
        if (pid == previous || ::kill(pid_t(pid), SIGKILL) != 0)
            return;
        previous = pid;
        // The lookup must not meet the process again while it dies.
        QDeadlineTimer deadline(2000);
        while (!isGone(pid) && !deadline.hasExpired())
            QThread::msleep(5);
    }
}

QString controlInfoListing(const QStringList &kinds)
{
    QString text = QStringLiteral("---");
    for (const QString &kind : kinds) {
        text += QStringLiteral("\r\n") + kind.toLower() + QLatin1Char(':');
        const QMetaObject *interface = interfaceMetaObjectByName(QLatin1Char('I') + kind);
        if (!interface)
            continue;
        for (const QMetaObject *m = interface; m && m != &QObject::staticMetaObject; m = m->superClass()) {
            for (int i = m->methodOffset(); i < m->methodCount(); ++i) {
                const QMetaMethod method = m->method(i);
                text += QStringLiteral("\r\n  ") + methodNameOf(QString::fromLatin1(method.methodSignature())).toLower()
                        + QLatin1Char(':');
                const QList<QByteArray> names = method.parameterNames();
                const QList<QByteArray> types = method.parameterTypes();
                for (int p = 0; p < types.size(); ++p) {
                    text += QStringLiteral("\r\n  - - ") + QString::fromLatin1(names.value(p));
                    text += QStringLiteral("\r\n    - ") + typeText(types.at(p));
                }
                text += QStringLiteral("\r\n  - ") + typeText(method.typeName());
            }
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString topWindowNames()
{
    QString names;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // The windows in the order they were made, which is the order the platform keeps them.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        QWidget *widget = nullptr;
        for (QWidget *candidate : widgets)
            if (candidate->windowHandle() == window)
                widget = candidate;
        if (!widget || !widget->isEnabled() || !widget->isVisible() || widget->windowTitle().isEmpty())
            continue;
        std::unique_ptr<IFindAdapter> adapter;
        try {
            adapter.reset(createFindAdapter(widget));
        } catch (const QException &) {
            popLastErrorMessage();
        }
        if (adapter)
            names += adapter->caption() + QLatin1Char(';');
    }
    return names;
}

} // namespace kat
