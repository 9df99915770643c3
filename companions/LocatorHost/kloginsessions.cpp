#include "kloginsessions.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

namespace klogin {

namespace {

// The variables that belong to one session: none of them is passed on from another.
const char *const kSessionVariables[] = {"DISPLAY",         "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_SESSION_ID",
                                         "XDG_SESSION_TYPE", "XDG_SESSION_CLASS", "XDG_SEAT", "XDG_VTNR",
                                         "XDG_SESSION_DESKTOP"};

// Runs a tool to its end; false with the reason when it cannot be run, hangs or fails. It waits
// in an event loop of its own, so the caller's events (a stop above all) are served meanwhile;
// QCoreApplication::exit ends the wait at once, the tool killed.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output, QString *reason)
{
    QProcess p;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    p.start(program, arguments);
    limit.start(10000);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.error() == QProcess::FailedToStart) {
        *reason = program + QStringLiteral("：") + p.errorString();
        return false;
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        *reason = timedOut ? program + QStringLiteral(" 在 10 秒内没有回答") : program + QStringLiteral(" 的回答未等到：服务已停止");
        return false;
    }
    *output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        *reason = program + QStringLiteral(" ") + arguments.value(0) + QStringLiteral("：") +
                  (said.isEmpty() ? QStringLiteral("退出码 %1").arg(p.exitCode()) : said);
        return false;
    }
    return true;
}

bool isGraphicalType(const QString &type)
{
    return type == QLatin1String("x11") || type == QLatin1String("wayland") || type == QLatin1String("mir");
}

// wayland-0, wayland-1, ...: a compositor's socket (its lock file beside it is not).
bool isWaylandSocketName(const QString &name)
{
    if (!name.startsWith(QLatin1String("wayland-")) || name.size() == 8)
        return false;
    for (int i = 8; i < name.size(); ++i)
        if (!name.at(i).isDigit())
            return false;
    return true;
}

} // namespace

Properties parseProperties(const QByteArray &text)
{
    Properties out;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

Session activeDesktopSession(const QList<Properties> &sessions)
{
    for (const Properties &p : sessions) {
        if (p.value(QStringLiteral("Id")).isEmpty() || p.value(QStringLiteral("Active")) != QLatin1String("yes") ||
            p.value(QStringLiteral("State")) != QLatin1String("active"))
            continue;
        const QString kind = p.value(QStringLiteral("Class"));
        if (!kind.isEmpty() && kind != QLatin1String("user"))
            continue;
        const QString type = p.value(QStringLiteral("Type"));
        const QString display = p.value(QStringLiteral("Display"));
        if (!isGraphicalType(type) && display.isEmpty())
            continue;
        return Session{p.value(QStringLiteral("Id")), type, display, p.value(QStringLiteral("Seat")),
                       p.value(QStringLiteral("Desktop"))};
    }
    return Session();
}

QProcessEnvironment sessionEnvironment(const QProcessEnvironment &base, const Session &session, const QString &runtimePath,
                                       const Properties &managerEnvironment, const QStringList &runtimeEntries)
{
    QProcessEnvironment env = base;
    for (const char *name : kSessionVariables)
        env.remove(QLatin1String(name));
    if (!runtimePath.isEmpty())
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimePath);
    env.insert(QStringLiteral("XDG_SESSION_ID"), session.id);
    env.insert(QStringLiteral("XDG_SESSION_CLASS"), QStringLiteral("user"));
    const auto set = [&env](const char *name, const QString &value) {
        if (!value.isEmpty())
            env.insert(QLatin1String(name), value);
    };
    set("XDG_SESSION_TYPE", session.type);
    set("XDG_SEAT", session.seat);
    set("XDG_SESSION_DESKTOP", session.desktop);

    QString display = session.display;
    if (session.type == QLatin1String("wayland")) {
        QString wayland = managerEnvironment.value(QStringLiteral("WAYLAND_DISPLAY"));
        if (wayland.isEmpty()) {
            QStringList sockets;
            for (const QString &name : runtimeEntries)
                if (isWaylandSocketName(name))
                    sockets << name;
            sockets.sort();
            wayland = sockets.value(0);
        }
        set("WAYLAND_DISPLAY", wayland);
        // The compositor's X server for older programs, when the session has one.
        if (display.isEmpty())
            display = managerEnvironment.value(QStringLiteral("DISPLAY"));
    }
    set("DISPLAY", display);
    if (!display.isEmpty())
        set("XAUTHORITY", managerEnvironment.value(QStringLiteral("XAUTHORITY")));
    return env;
}

Answer ask()
{
    Answer answer;
    const QString loginctl = QStringLiteral("loginctl");
    QByteArray output;
    if (!runTool(loginctl,
                 {QStringLiteral("show-user"), QString::number(::getuid()), QStringLiteral("--property=Sessions"),
                  QStringLiteral("--property=RuntimePath")},
                 &output, &answer.reason))
        return answer;
    answer.answered = true;
    const Properties user = parseProperties(output);
    answer.runtimePath = user.value(QStringLiteral("RuntimePath"));
    QList<Properties> sessions;
    for (const QString &id : user.value(QStringLiteral("Sessions")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString reason;
        // A session that ended between the two questions is no longer one of the user's.
        if (runTool(loginctl,
                    {QStringLiteral("show-session"), id, QStringLiteral("--property=Id"), QStringLiteral("--property=Active"),
                     QStringLiteral("--property=State"), QStringLiteral("--property=Class"), QStringLiteral("--property=Type"),
                     QStringLiteral("--property=Display"), QStringLiteral("--property=Seat"), QStringLiteral("--property=Desktop")},
                    &output, &reason))
            sessions << parseProperties(output);
    }
    answer.session = activeDesktopSession(sessions);
    return answer;
}

Properties managerEnvironment()
{
    QByteArray output;
    QString reason;
    if (!runTool(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("show-environment")}, &output, &reason))
        return Properties();
    Properties env = parseProperties(output);
    // A value the manager had to quote ($'...') is not one a display name or a path has.
    for (auto it = env.begin(); it != env.end();) {
        if (it.value().startsWith(QLatin1String("$'")))
            it = env.erase(it);
        else
            ++it;
    }
    return env;
}

QString stateFolder()
{
    const QString standin = qEnvironmentVariable("KTB_LOGIND_STATE_DIR");
    return standin.isEmpty() ? QStringLiteral("/run/systemd") : standin;
}

} // namespace klogin
