#include "klocatorhostmodule.h"
#include "kloginsessions.h"
#include "ksessionlauncher.h"

#include "kregistry.h"
#include "kuserfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

const QString CLocatorHostModule::kServiceName = QStringLiteral("LocatorHost");
const QString CLocatorHostModule::kDescription = QString::fromUtf8("LocatorServer服务测试！");
const QString CLocatorHostModule::kAppIdKey =
    QStringLiteral("HKEY_CLASSES_ROOT\\AppID\\{D8204EC3-7198-438D-BE7B-5A9A933F39F3}");

namespace {

const QString kUnitName = QStringLiteral("LocatorHost.service");
const QString kLocalService = QStringLiteral("LocalService");

void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// systemctl --user with the arguments; its exit code, -1 when it cannot be run or hangs.
int systemctl(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
    if (!p.waitForStarted(10000))
        return -1;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool managerAnswers()
{
    return systemctl({QStringLiteral("show-environment")}) == 0;
}

// Quoted for ExecStart: C escapes inside double quotes, "%" and "$" doubled.
QString execStartWord(const QString &word)
{
    QString out = QStringLiteral("\"");
    for (QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            out += c;
        out += c;
    }
    return out + QLatin1Char('"');
}

QString wantsLink()
{
    return QFileInfo(CLocatorHostModule::unitFile()).path() + QLatin1String("/default.target.wants/") + kUnitName;
}

// Deletes the unit and the link that enables it; false when either stays.
bool deleteUnit()
{
    const QString link = wantsLink();
    if (QFileInfo(link).isSymLink() || QFile::exists(link))
        QFile::remove(link);
    if (QFile::exists(CLocatorHostModule::unitFile()))
        QFile::remove(CLocatorHostModule::unitFile());
    return !QFile::exists(CLocatorHostModule::unitFile()) && !QFileInfo(link).isSymLink();
}

// Stops and disables an installed unit, then removes it.
bool removeInstalledUnit(bool manager)
{
    if (!QFile::exists(CLocatorHostModule::unitFile()))
        return true;
    if (manager) {
        if (systemctl({QStringLiteral("stop"), kUnitName}) != 0)
            printError(QStringLiteral("Could not stop service"));
        systemctl({QStringLiteral("disable"), kUnitName});
    }
    if (!deleteUnit()) {
        printError(QStringLiteral("Could not delete service"));
        return false;
    }
    if (manager)
        systemctl({QStringLiteral("daemon-reload")});
    return true;
}

int g_stopPipe[2] = {-1, -1};

void onSigterm(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}

// logind writes a session's file anew at every change of its state: a burst of renames.
constexpr int kSettleMs = 250;

} // namespace

CLocatorHostModule::CLocatorHostModule() = default;
CLocatorHostModule::~CLocatorHostModule() = default;

QString CLocatorHostModule::unitFile()
{
    return kuser::configFolder() + QLatin1String("/systemd/user/") + kUnitName;
}

QString CLocatorHostModule::loaderPath()
{
    const QString exe = QCoreApplication::applicationFilePath();
    const int cut = exe.lastIndexOf(QLatin1Char('/'));
    return (cut < 0 ? QString() : exe.left(cut)) + QLatin1String("/LocatorLoader");
}

QString CLocatorHostModule::unitText(const QString &program)
{
    return QLatin1String("[Unit]\nDescription=") + kDescription + QLatin1String("\n\n") +
           QLatin1String("[Service]\nType=simple\nExecStart=") + execStartWord(program) +
           QLatin1String("\nKillMode=process\n\n") +
           QLatin1String("[Install]\nWantedBy=default.target\n");
}

bool CLocatorHostModule::runsAsService() const
{
    return kreg::contains(kAppIdKey, kLocalService);
}

void CLocatorHostModule::logEvent(const QString &text) const
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (!m_service) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}

int CLocatorHostModule::RegisterAppId(bool service)
{
    const bool manager = managerAnswers();
    // Whatever was installed before goes first, stopped.
    if (!removeInstalledUnit(manager))
        return 1;
    kreg::setValue(kAppIdKey, QString(), kServiceName);
    kreg::removeValue(kAppIdKey, kLocalService);
    if (!service)
        return 0;
    if (!kreg::setValue(kAppIdKey, kLocalService, kServiceName)) {
        printError(QStringLiteral("Could not write the registration to %1").arg(kreg::registryFile()));
        return 1;
    }

    const QString unit = unitFile();
    QDir().mkpath(QFileInfo(unit).path());
    QSaveFile file(unit);
    if (!file.open(QIODevice::WriteOnly) || file.write(unitText(QCoreApplication::applicationFilePath()).toUtf8()) < 0 ||
        !file.commit()) {
        printError(QStringLiteral("Could not write the service unit %1").arg(unit));
        return 1;
    }
    // A unit that is written but not enabled is not a registration.
    if (!manager) {
        printError(QStringLiteral("Could not open Service Manager"));
        return 1;
    }
    if (systemctl({QStringLiteral("daemon-reload")}) != 0 || systemctl({QStringLiteral("enable"), kUnitName}) != 0) {
        printError(QStringLiteral("Could not open service"));
        return 1;
    }
    return 0;
}

int CLocatorHostModule::unregisterServer()
{
    const bool manager = managerAnswers();
    if (manager && QFile::exists(unitFile())) {
        systemctl({QStringLiteral("stop"), kUnitName});
        systemctl({QStringLiteral("disable"), kUnitName});
    }
    if (!deleteUnit()) {
        printError(QStringLiteral("Could not delete service"));
        return 1;
    }
    if (manager)
        systemctl({QStringLiteral("daemon-reload")});
    return kreg::removeKey(kAppIdKey) ? 0 : 1;
}

int CLocatorHostModule::PreMessageLoop()
{
    logEvent(QStringLiteral("Tarvik Service Start Successfully~!"));
    // Watched before the first question, so that a session that becomes active while it is
    // answered is not missed.
    watchSessions();
    sessionsChanged();
    return 0;
}

bool CLocatorHostModule::startLoaderInActiveSession()
{
    QString reason;
    QString note;
    const SessionLauncher::Result result = SessionLauncher(loaderPath(), QString()).start(&reason);
    // Asked to stop while the login manager was asked: its answer was not waited for.
    if (m_stopping)
        return false;
    switch (result) {
    case SessionLauncher::Result::Started:
        return m_loaderTried = true;
    case SessionLauncher::Result::NotCreated:
        // Tried once, as at every start; the host keeps running without it.
        logEvent(QStringLiteral("检索加载程序 %1 无法启动：%2").arg(loaderPath(), reason));
        return m_loaderTried = true;
    case SessionLauncher::Result::NoActiveSession:
        note = QStringLiteral("用户没有活动的桌面会话：检索加载程序在有会话变为活动时启动");
        break;
    case SessionLauncher::Result::NoLoginManager:
        note = QStringLiteral("无法向登录管理器查询用户的会话（%1）：检索加载程序在有会话变为活动时启动").arg(reason);
        break;
    }
    if (note != m_waitingNote) {
        m_waitingNote = note;
        logEvent(note);
    }
    return false;
}

void CLocatorHostModule::watchSessions()
{
    m_settle = std::make_unique<QTimer>();
    m_settle->setSingleShot(true);
    QObject::connect(m_settle.get(), &QTimer::timeout, [this] { sessionsChanged(); });
    m_watcher = std::make_unique<QFileSystemWatcher>();
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, [this](const QString &) {
        // A folder of the state made later is watched from then on.
        watchStateFolders();
        m_settle->start(kSettleMs);
    });
    watchStateFolders();
}

void CLocatorHostModule::watchStateFolders()
{
    const QString state = klogin::stateFolder();
    QStringList wanted;
    for (const QString &folder : {state, state + QLatin1String("/sessions"), state + QLatin1String("/seats"),
                                  state + QLatin1String("/users")})
        if (QFileInfo(folder).isDir())
            wanted << folder;
    if (wanted.isEmpty()) {
        // No login manager has run yet: its folder's making is a change of the parent.
        QString parent = QFileInfo(state).absoluteFilePath();
        while (!QFileInfo(parent).isDir() && parent != QFileInfo(parent).path())
            parent = QFileInfo(parent).path();
        wanted << parent;
    }
    const QStringList watched = m_watcher->directories();
    for (const QString &folder : watched)
        if (!wanted.contains(folder))
            m_watcher->removePath(folder);
    for (const QString &folder : wanted)
        if (!watched.contains(folder))
            m_watcher->addPath(folder);
}

void CLocatorHostModule::sessionsChanged()
{
    // A change while the login manager is being asked is asked about again once it has answered.
    if (m_asking) {
        m_settle->start(kSettleMs);
        return;
    }
    if (m_loaderTried || m_stopping)
        return;
    m_asking = true;
    const bool tried = startLoaderInActiveSession();
    m_asking = false;
    if (!tried)
        return;
    // Once per start of the service: sessions that come later start nothing.
    m_settle->stop();
    m_watcher.reset();
}

int CLocatorHostModule::waitForStop()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_stopPipe) != 0) {
        logEvent(QStringLiteral("Handler not installed"));
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onSigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        logEvent(QStringLiteral("Handler not installed"));
        return 1;
    }
    QSocketNotifier notifier(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [this] {
        if (m_stopping)
            return;
        m_stopping = true;
        logEvent(QStringLiteral("Service stopped"));
        // Ends every event loop of the thread, a question to the login manager included.
        QCoreApplication::exit(0);
    });
    PreMessageLoop();
    // A stop that came during the first question: the loop would not hear of it again.
    if (m_stopping)
        return 0;
    return QCoreApplication::exec();
}

int CLocatorHostModule::run(const QStringList &arguments)
{
    // One switch, after "-" or "/", in any case; others are passed over.
    for (const QString &arg : arguments.mid(1)) {
        if (!arg.startsWith(QLatin1Char('-')) && !arg.startsWith(QLatin1Char('/')))
            continue;
        const QString name = arg.mid(1).toLower();
        if (name == QLatin1String("service"))
            return RegisterAppId(true);
        if (name == QLatin1String("regserver") || name == QLatin1String("regserverperuser"))
            return RegisterAppId(false);
        if (name == QLatin1String("unregserver") || name == QLatin1String("unregserverperuser"))
            return unregisterServer();
    }
    m_service = runsAsService();
    return waitForStop();
}
