// The search service as a real program in a folder whose name holds a blank, with the loader's
// stand-in beside it, a service manager stand-in (a systemctl on PATH) that answers or not, and a
// login manager stand-in: a loginctl on PATH that prints the answers of a folder, and a state
// folder in which a change stands for logind's.
#include "kloginsessions.h"
#include "kregistry.h"
#include "kstandin.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace locatorhost_test {

namespace {

const char *kAppIdKey = "HKEY_CLASSES_ROOT\\AppID\\{D8204EC3-7198-438D-BE7B-5A9A933F39F3}";

bool copyProgram(const QString &from, const QString &to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool alive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The state follows the name in parentheses; a zombie has ended.
    const QByteArray stat = status.readAll();
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// One active X11 session on seat0, as a user logged in at the machine has it.
const char *const kOneActiveSession = "Id=2\nActive=yes\nState=active\nClass=user\nType=x11\nDisplay=:0\nSeat=seat0\n";

class HostScene {
public:
    explicit HostScene(bool withLoader = true, bool managerUp = false)
    {
        ktest::application<QCoreApplication>("locatorhost_tests");

        folder = m_root.path() + "/my folder";
        const QString bin = m_root.path() + "/bin";
        for (const QString &d : {folder, bin, m_root.path() + "/config", m_root.path() + "/run"})
            QDir().mkpath(d);
        host = folder + "/LocatorHost";
        copyProgram(KTB_BIN_DIR "/LocatorHost", host);
        if (withLoader)
            copyProgram(ktest::standInPath("LocatorLoader"), folder + "/LocatorLoader");
        loaderRecord = m_root.path() + "/loader.jsonl";
        systemctlLog = m_root.path() + "/systemctl.log";

        QFile stub(bin + "/systemctl");
        stub.open(QIODevice::WriteOnly);
        managerEnv = m_root.path() + "/manager.env";
        stub.write("#!/bin/sh\n"
                   "echo \"$*\" >> \"$STUB_SYSTEMCTL_LOG\"\n"
                   "if [ \"$STUB_SYSTEMCTL_MODE\" = up ]; then\n"
                   "  [ \"$2\" = show-environment ] && [ -f \"$STUB_MANAGER_ENV\" ] && cat \"$STUB_MANAGER_ENV\"\n"
                   "  exit 0\n"
                   "fi\n"
                   "echo 'Failed to connect to bus: No medium found' >&2\n"
                   "exit 1\n");
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // loginctl: show-user prints answers/user, show-session N answers/session-N; a missing
        // file is a question logind cannot answer.
        answers = m_root.path() + "/answers";
        loginState = m_root.path() + "/logind";
        runtimePath = m_root.path() + "/run-user";
        for (const QString &d : {answers, loginState + "/sessions", loginState + "/seats", loginState + "/users", runtimePath})
            QDir().mkpath(d);
        loginctlLog = m_root.path() + "/loginctl.log";
        QFile login(bin + "/loginctl");
        login.open(QIODevice::WriteOnly);
        // With answers/hang, it never answers (its pid in answers/hung, for the clean-up).
        login.write("#!/bin/sh\n"
                    "echo \"$*\" >> \"$STUB_LOGINCTL_LOG\"\n"
                    "if [ -f \"$STUB_LOGIND_ANSWERS/hang\" ]; then echo $$ >> \"$STUB_LOGIND_ANSWERS/hung\"; exec sleep 600; fi\n"
                    "case \"$1\" in\n"
                    "show-user) f=\"$STUB_LOGIND_ANSWERS/user\" ;;\n"
                    "show-session) f=\"$STUB_LOGIND_ANSWERS/session-$2\" ;;\n"
                    "*) exit 1 ;;\n"
                    "esac\n"
                    "[ -f \"$f\" ] && exec cat \"$f\"\n"
                    "echo 'Failed to connect to bus: Host is down' >&2\n"
                    "exit 1\n");
        login.close();
        login.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setSessions({{"2", kOneActiveSession}});

        env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", bin + ":" + env.value("PATH"));
        env.insert("XDG_CONFIG_HOME", m_root.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", m_root.path() + "/run");
        env.insert("KTB_STANDIN_RECORD", loaderRecord);
        env.insert("STUB_SYSTEMCTL_LOG", systemctlLog);
        env.insert("STUB_SYSTEMCTL_MODE", managerUp ? "up" : "down");
        env.insert("STUB_MANAGER_ENV", managerEnv);
        env.insert("STUB_LOGINCTL_LOG", loginctlLog);
        env.insert("STUB_LOGIND_ANSWERS", answers);
        env.insert("KTB_LOGIND_STATE_DIR", loginState);
        // This process reads the registration from the same registry.
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toUtf8());
    }

    ~HostScene()
    {
        if (m_host && m_host->state() != QProcess::NotRunning) {
            m_host->kill();
            m_host->waitForFinished(ktest::kEventWaitMs);
        }
        for (const QJsonObject &s : ktest::recordsOf(loaderRecord, "start"))
            ::kill(pid_t(s.value("pid").toInt()), SIGKILL);
        QFile hung(answers + "/hung");
        if (hung.open(QIODevice::ReadOnly))
            for (const QByteArray &pid : hung.readAll().split('\n'))
                if (pid.toInt() > 0)
                    ::kill(pid_t(pid.toInt()), SIGKILL);
    }

    // A registration run to its end: exit code, and what it wrote to standard error.
    int registration(const QString &option, QByteArray *errors = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(host, {option});
        if (!p.waitForFinished(ktest::kEventWaitMs))
            return -100;
        if (errors)
            *errors = p.readAllStandardError();
        return p.exitCode();
    }

    // Starts the host as a service manager would, without a switch.
    bool startHost(const QStringList &args = {})
    {
        m_host = std::make_unique<QProcess>();
        m_host->setProcessEnvironment(env);
        m_host->start(host, args);
        return m_host->waitForStarted(ktest::kEventWaitMs) && waitForOutput("Tarvik Service Start Successfully~!");
    }

    bool waitForOutput(const QByteArray &text)
    {
        return ktest::waitFor([&] {
            m_host->waitForReadyRead(50); // no time bound: a step of the wait around it
            m_output += m_host->readAllStandardOutput();
            m_errors += m_host->readAllStandardError();
            return m_errors.contains(text);
        });
    }

    // SIGTERM; the exit code.
    int stopHost()
    {
        m_host->terminate();
        if (!m_host->waitForFinished(ktest::kEventWaitMs))
            return -100;
        m_output += m_host->readAllStandardOutput();
        m_errors += m_host->readAllStandardError();
        return m_host->exitStatus() == QProcess::NormalExit ? m_host->exitCode() : -101;
    }

    // The user's sessions in the order logind lists them, each with its show-session answer;
    // the user lingers when there is none.
    void setSessions(const QList<QPair<QByteArray, QByteArray>> &sessions)
    {
        QByteArray ids;
        for (const auto &s : sessions) {
            ids += (ids.isEmpty() ? "" : " ") + s.first;
            writeFile(answers + "/session-" + s.first, s.second);
        }
        writeFile(answers + "/user", "Sessions=" + ids + "\nRuntimePath=" + runtimePath.toUtf8() + "\n");
    }
    void loginManagerDown() { QFile::remove(answers + "/user"); }
    // What logind does at a session's change: its state file written anew, renamed into place.
    void sessionStateChanged(const QByteArray &id)
    {
        writeFile(loginState + "/sessions/." + id + ".tmp", "STATE=changed\n");
        QFile::remove(loginState + "/sessions/" + id);
        QFile::rename(loginState + "/sessions/." + id + ".tmp", loginState + "/sessions/" + id);
    }
    QByteArray loginQuestions() const
    {
        QFile f(loginctlLog);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QProcess &hostProcess() { return *m_host; }
    QByteArray output() const { return m_output; }
    QByteArray errors() const { return m_errors; }
    QList<QJsonObject> loaderStarts() const { return ktest::recordsOf(loaderRecord, "start"); }

    QString unitFile() const { return m_root.path() + "/config/systemd/user/LocatorHost.service"; }
    QByteArray unit() const
    {
        QFile f(unitFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray managerCalls() const
    {
        QFile f(systemctlLog);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString folder, host, loaderRecord, systemctlLog, managerEnv, answers, loginState, runtimePath, loginctlLog;
    QProcessEnvironment env;

private:
    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_host;
    QByteArray m_output, m_errors;
};

} // namespace

TEST(LocatorHostStartsLoader, OnceWithoutArgumentsAndSigtermLeavesItRunning)
{
    HostScene scene;
    // An unknown switch is passed over: this is a plain run.
    ASSERT_TRUE(scene.startHost({"-Bogus"}));
    ASSERT_TRUE(ktest::waitForRecord(scene.loaderRecord, [](const QJsonObject &r) { return r.value("event") == "start"; }));
    // Once the host has ended, it starts nothing more.
    EXPECT_EQ(scene.stopHost(), 0);
    const QList<QJsonObject> starts = scene.loaderStarts();
    ASSERT_EQ(starts.size(), 1);
    const QJsonArray argv = starts[0].value("argv").toArray();
    ASSERT_EQ(argv.size(), 1);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(argv[0].toString().toLatin1())), scene.folder + "/LocatorLoader");
    // Not a registered service: the entry goes to standard output too (read in full only once the
    // host has ended; standard error may be read first).
    EXPECT_TRUE(scene.output().contains("Tarvik Service Start Successfully~!"));
    EXPECT_TRUE(scene.errors().contains("Service stopped"));
    EXPECT_TRUE(alive(qint64(starts[0].value("pid").toInt())));
}

TEST(LocatorHostStartsLoader, AMissingLoaderLeavesTheHostRunning)
{
    HostScene scene(false);
    ASSERT_TRUE(scene.startHost());
    // Said in the journal, with the path; the host goes on.
    ASSERT_TRUE(scene.waitForOutput(QString::fromUtf8("LocatorLoader 无法启动：文件不存在").toUtf8())) << scene.errors().toStdString();
    EXPECT_TRUE(scene.errors().contains((scene.folder + "/LocatorLoader").toUtf8()));
    EXPECT_EQ(scene.hostProcess().state(), QProcess::Running);
    EXPECT_EQ(scene.stopHost(), 0);
}

TEST(LocatorHostStartsLoader, ServiceRegistrationWithoutAServiceManager)
{
    HostScene scene;
    QByteArray errors;
    EXPECT_NE(scene.registration("-Service", &errors), 0);
    EXPECT_TRUE(errors.contains("Could not open Service Manager")) << errors.toStdString();
    const QByteArray unit = scene.unit();
    for (const QByteArray &line : {QByteArray("Description=") + QString::fromUtf8("LocatorServer服务测试！").toUtf8(),
                                   "ExecStart=\"" + scene.host.toUtf8() + "\"", QByteArray("KillMode=process"),
                                   QByteArray("WantedBy=default.target")})
        EXPECT_TRUE(unit.contains("\n" + line + "\n")) << line.toStdString() << "\n" << unit.toStdString();
    EXPECT_EQ(kreg::value(kAppIdKey, "LocalService").toString(), "LocatorHost");

    // Registered as a service, a run writes its entries to the journal only.
    ASSERT_TRUE(scene.startHost());
    EXPECT_FALSE(scene.output().contains("Tarvik"));
    EXPECT_TRUE(ktest::waitForRecord(scene.loaderRecord, [](const QJsonObject &r) { return r.value("event") == "start"; }));
    EXPECT_EQ(scene.stopHost(), 0);

    EXPECT_EQ(scene.registration("/unregserver"), 0);
    EXPECT_FALSE(QFile::exists(scene.unitFile()));
    EXPECT_FALSE(kreg::contains(kAppIdKey, "LocalService"));
    EXPECT_FALSE(kreg::contains(kAppIdKey, ""));
}

TEST(LocatorHostStartsLoader, RegistrationsWithAServiceManager)
{
    HostScene scene(true, true);
    ASSERT_EQ(scene.registration("-Service"), 0);
    EXPECT_TRUE(QFile::exists(scene.unitFile()));
    EXPECT_TRUE(scene.managerCalls().contains("--user enable LocatorHost.service"));

    // As a plain local server: the key stays without "LocalService", the unit goes.
    ASSERT_EQ(scene.registration("-RegServer"), 0);
    EXPECT_TRUE(scene.managerCalls().contains("--user stop LocatorHost.service"));
    EXPECT_FALSE(QFile::exists(scene.unitFile()));
    EXPECT_FALSE(kreg::contains(kAppIdKey, "LocalService"));
    EXPECT_EQ(kreg::value(kAppIdKey, "").toString(), "LocatorHost");

    ASSERT_EQ(scene.registration("-UnregServerPerUser"), 0);
    EXPECT_FALSE(kreg::contains(kAppIdKey, ""));
}

namespace {

const QByteArray kNoActiveSession = QString::fromUtf8("用户没有活动的桌面会话").toUtf8();

bool isLoaderStart(const QJsonObject &r) { return r.value("event") == "start"; }

// The variables of a session the loader's stand-in recorded, "name=value" each, in name order.
QStringList sessionVariables(const QJsonObject &start)
{
    QStringList out;
    const QJsonObject env = start.value("env").toObject();
    for (auto it = env.begin(); it != env.end(); ++it)
        out << it.key() + "=" + it.value().toString();
    return out;
}

} // namespace

// The user lingers, so that the service manager starts the service at boot before anyone logs in:
// nothing starts and the host waits; the first desktop session that becomes active starts the
// loader in it, and a later one starts nothing more.
TEST(SearchServiceActiveSession, LingeringAtBootStartsNothingUntilASessionBecomesActive)
{
    HostScene scene(true, true);
    scene.setSessions({});
    ASSERT_TRUE(writeFile(scene.managerEnv, "HOME=/home/u\nXAUTHORITY=/run/user/u/gdm/Xauthority\nLANG=C.UTF-8\n"));
    // Where the host itself was started is no session's display.
    scene.env.insert("DISPLAY", ":99");
    scene.env.insert("WAYLAND_DISPLAY", "wayland-9");
    ASSERT_TRUE(scene.startHost());
    ASSERT_TRUE(scene.waitForOutput(kNoActiveSession)) << scene.errors().toStdString();
    EXPECT_TRUE(scene.loaderStarts().isEmpty());
    EXPECT_EQ(scene.hostProcess().state(), QProcess::Running);

    // A login at the console: a greeter first, then the user's own session, active on seat0.
    scene.setSessions({{"c1", "Id=c1\nActive=yes\nState=active\nClass=greeter\nType=x11\nDisplay=:1\nSeat=seat0\n"}});
    scene.sessionStateChanged("c1");
    scene.setSessions({{"7", "Id=7\nActive=yes\nState=active\nClass=user\nType=x11\nDisplay=:1\nSeat=seat0\nDesktop=xfce\n"}});
    scene.sessionStateChanged("7");
    ASSERT_TRUE(ktest::waitForRecord(scene.loaderRecord, isLoaderStart)) << scene.errors().toStdString();
    const QList<QJsonObject> starts = scene.loaderStarts();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(sessionVariables(starts[0]),
              QStringList({"DISPLAY=:1", "XAUTHORITY=/run/user/u/gdm/Xauthority", "XDG_RUNTIME_DIR=" + scene.runtimePath,
                           "XDG_SEAT=seat0", "XDG_SESSION_CLASS=user", "XDG_SESSION_DESKTOP=xfce", "XDG_SESSION_ID=7",
                           "XDG_SESSION_TYPE=x11"}));
    EXPECT_EQ(starts[0].value("argv").toArray().size(), 1);
    // The waiting was said once, not at every change.
    EXPECT_EQ(scene.errors().count(kNoActiveSession), 1);

    // Once per start of the service: another session later starts nothing.
    const QByteArray asked = scene.loginQuestions();
    scene.setSessions({{"8", "Id=8\nActive=yes\nState=active\nClass=user\nType=x11\nDisplay=:2\nSeat=seat1\n"}});
    scene.sessionStateChanged("8");
    EXPECT_EQ(scene.stopHost(), 0);
    EXPECT_EQ(scene.loaderStarts().size(), 1);
    EXPECT_EQ(scene.loginQuestions(), asked);
}

// Two sessions of the user: the first, on the console, switched away from (online, not active);
// the second, a Wayland desktop, active. The loader starts once, in the second, with its display
// and none of the first's.
TEST(SearchServiceActiveSession, ADisconnectedFirstSessionAndAnActiveSecondStartItOnceInTheSecond)
{
    HostScene scene(true, true);
    scene.setSessions({{"3", "Id=3\nActive=no\nState=online\nClass=user\nType=x11\nDisplay=:0\nSeat=seat0\n"},
                       {"5", "Id=5\nActive=yes\nState=active\nClass=user\nType=wayland\nDisplay=\nSeat=seat0\nDesktop=GNOME\n"}});
    // The desktop exported its display to the user manager as it started.
    ASSERT_TRUE(writeFile(scene.managerEnv, "WAYLAND_DISPLAY=wayland-1\nPATH=/usr/bin\n"));
    scene.env.insert("DISPLAY", ":99");
    ASSERT_TRUE(scene.startHost());
    ASSERT_TRUE(ktest::waitForRecord(scene.loaderRecord, isLoaderStart)) << scene.errors().toStdString();
    EXPECT_EQ(scene.stopHost(), 0);
    const QList<QJsonObject> starts = scene.loaderStarts();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(sessionVariables(starts[0]),
              QStringList({"WAYLAND_DISPLAY=wayland-1", "XDG_RUNTIME_DIR=" + scene.runtimePath, "XDG_SEAT=seat0",
                           "XDG_SESSION_CLASS=user", "XDG_SESSION_DESKTOP=GNOME", "XDG_SESSION_ID=5", "XDG_SESSION_TYPE=wayland"}));
    EXPECT_FALSE(scene.errors().contains(kNoActiveSession));
    EXPECT_TRUE(scene.loginQuestions().contains("show-session 3 ")) << scene.loginQuestions().toStdString();
}

// A login manager that does not answer (no system bus): the journal says so with its words, the
// host keeps running, and the loader starts once it answers with an active session.
TEST(SearchServiceActiveSession, ALoginManagerThatDoesNotAnswerStartsNothingAndTheHostKeepsRunning)
{
    HostScene scene;
    scene.loginManagerDown();
    ASSERT_TRUE(scene.startHost());
    ASSERT_TRUE(scene.waitForOutput("Failed to connect to bus: Host is down")) << scene.errors().toStdString();
    EXPECT_TRUE(scene.errors().contains(QString::fromUtf8("无法向登录管理器查询用户的会话").toUtf8())) << scene.errors().toStdString();
    EXPECT_TRUE(scene.loaderStarts().isEmpty());
    EXPECT_EQ(scene.hostProcess().state(), QProcess::Running);

    scene.setSessions({{"2", kOneActiveSession}});
    scene.sessionStateChanged("2");
    ASSERT_TRUE(ktest::waitForRecord(scene.loaderRecord, isLoaderStart)) << scene.errors().toStdString();
    EXPECT_EQ(scene.stopHost(), 0);
    ASSERT_EQ(scene.loaderStarts().size(), 1);
    EXPECT_TRUE(sessionVariables(scene.loaderStarts()[0]).contains("DISPLAY=:0"));
}

// A login manager that never answers holds no stop: the question is given up at once, the tool
// killed, before its own time-out.
TEST(SearchServiceActiveSession, AStopDuringAQuestionThatHangsEndsTheHostAtOnce)
{
    HostScene scene;
    ASSERT_TRUE(writeFile(scene.answers + "/hang", ""));
    ASSERT_TRUE(scene.startHost());
    // The stub's shell makes the file before its echo writes the pid line: wait for the line.
    const auto hungLine = [&] {
        QFile file(scene.answers + "/hung");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_TRUE(ktest::waitFor([&] { return hungLine().endsWith('\n'); }));
    EXPECT_EQ(scene.stopHost(), 0) << scene.errors().toStdString();
    EXPECT_TRUE(scene.errors().contains("Service stopped")) << scene.errors().toStdString();
    // Stopped before the question's time-out said anything.
    EXPECT_FALSE(scene.errors().contains(QString::fromUtf8("在 10 秒内没有回答").toUtf8())) << scene.errors().toStdString();
    const int pid = hungLine().trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ktest::waitFor([pid] { return ::kill(pid_t(pid), 0) != 0; })) << "loginctl still runs";
}

// Without logind's state folder (no login manager has run yet) the host watches for its making,
// and asks again once it is there: no poll.
TEST(SearchServiceActiveSession, AStateFolderMadeLaterIsSeen)
{
    HostScene scene;
    scene.loginManagerDown();
    const QString later = scene.loginState + "-later";
    scene.env.insert("KTB_LOGIND_STATE_DIR", later + "/systemd");
    ASSERT_TRUE(scene.startHost());
    ASSERT_TRUE(scene.waitForOutput("Failed to connect to bus: Host is down")) << scene.errors().toStdString();
    EXPECT_TRUE(scene.loaderStarts().isEmpty());

    scene.setSessions({{"2", kOneActiveSession}});
    ASSERT_TRUE(QDir().mkpath(later + "/systemd/sessions"));
    ASSERT_TRUE(ktest::waitForRecord(scene.loaderRecord, isLoaderStart)) << scene.errors().toStdString();
    EXPECT_EQ(scene.stopHost(), 0);
    EXPECT_EQ(scene.loaderStarts().size(), 1);
}

// Which of the user's sessions is the active desktop, as logind's answers describe them.
TEST(SearchServiceActiveSession, TheFirstActiveDesktopOfTheListIsChosen)
{
    const auto session = [](const char *text) { return klogin::parseProperties(QByteArray(text)); };
    const klogin::Properties x11Active = session("Id=1\nActive=yes\nState=active\nClass=user\nType=x11\nDisplay=:0\n");
    const klogin::Properties waylandActive = session("Id=2\nActive=yes\nState=active\nClass=user\nType=wayland\n");
    const klogin::Properties x11Online = session("Id=3\nActive=no\nState=online\nClass=user\nType=x11\nDisplay=:0\n");
    const struct {
        const char *what;
        QList<klogin::Properties> sessions;
        const char *chosen;
    } cases[] = {
        {"no session (lingering)", {}, ""},
        {"one active X11 desktop", {x11Active}, "1"},
        {"the first active of two", {waylandActive, x11Active}, "2"},
        {"a disconnected one before the active one", {x11Online, waylandActive}, "2"},
        {"only a disconnected one", {x11Online}, ""},
        {"a greeter is not the user's desktop", {session("Id=4\nActive=yes\nState=active\nClass=greeter\nType=x11\nDisplay=:1\n")}, ""},
        {"nor a lock screen", {session("Id=4\nActive=yes\nState=active\nClass=lock-screen\nType=wayland\n")}, ""},
        {"a text console is no desktop", {session("Id=5\nActive=yes\nState=active\nClass=user\nType=tty\n")}, ""},
        {"nor a remote shell", {session("Id=6\nActive=yes\nState=active\nClass=user\nType=tty\nRemote=yes\n"), x11Active}, "1"},
        {"a closing session is left", {session("Id=7\nActive=yes\nState=closing\nClass=user\nType=x11\nDisplay=:0\n")}, ""},
        {"an unspecified type with a display", {session("Id=8\nActive=yes\nState=active\nType=unspecified\nDisplay=:3\n")}, "8"},
        {"an answer without its id", {session("Active=yes\nState=active\nClass=user\nType=x11\nDisplay=:0\n")}, ""},
        {"blanks and a line without a value", {session("  Id=9 \nnoise\nActive=yes\nState=active\nType=wayland\n")}, "9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(klogin::activeDesktopSession(c.sessions).id, QString::fromLatin1(c.chosen)) << c.what;
}

// The environment the loader gets in the chosen session.
TEST(SearchServiceActiveSession, TheEnvironmentIsTheSessionsOwn)
{
    QProcessEnvironment base;
    for (const char *pair : {"PATH=/usr/bin", "HOME=/home/u", "DISPLAY=:99", "WAYLAND_DISPLAY=wayland-9", "XAUTHORITY=/tmp/old",
                             "XDG_SESSION_ID=c9", "XDG_VTNR=1", "XDG_RUNTIME_DIR=/tmp/host"})
        base.insert(QString::fromLatin1(pair).section('=', 0, 0), QString::fromLatin1(pair).section('=', 1));
    const klogin::Session x11{"1", "x11", ":0", "seat0", ""};
    const klogin::Session wayland{"2", "wayland", "", "seat0", "GNOME"};
    const struct {
        const char *what;
        klogin::Session session;
        const char *manager;
        QStringList entries;
        const char *runtime;
        QStringList expected;
    } cases[] = {
        {"an X11 session: its display, the desktop's X authority", x11, "XAUTHORITY=/run/user/1/Xauth\nWAYLAND_DISPLAY=wayland-0\n", {}, "/run/user/1",
         {"DISPLAY=:0", "XAUTHORITY=/run/user/1/Xauth", "XDG_RUNTIME_DIR=/run/user/1", "XDG_SEAT=seat0", "XDG_SESSION_CLASS=user",
          "XDG_SESSION_ID=1", "XDG_SESSION_TYPE=x11"}},
        {"Wayland: the exported display and the compositor's X server", wayland, "WAYLAND_DISPLAY=wayland-1\nDISPLAY=:1\nXAUTHORITY=/run/user/1/.mutter-Xwaylandauth\n",
         {"wayland-0"}, "/run/user/1",
         {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-1", "XAUTHORITY=/run/user/1/.mutter-Xwaylandauth", "XDG_RUNTIME_DIR=/run/user/1",
          "XDG_SEAT=seat0", "XDG_SESSION_CLASS=user", "XDG_SESSION_DESKTOP=GNOME", "XDG_SESSION_ID=2", "XDG_SESSION_TYPE=wayland"}},
        {"Wayland exported nothing: the compositor's socket, not its lock", wayland, "",
         {"bus", "wayland-1.lock", "wayland-1", "wayland-", "wayland-x", "pulse"}, "/run/user/1",
         {"WAYLAND_DISPLAY=wayland-1", "XDG_RUNTIME_DIR=/run/user/1", "XDG_SEAT=seat0", "XDG_SESSION_CLASS=user",
          "XDG_SESSION_DESKTOP=GNOME", "XDG_SESSION_ID=2", "XDG_SESSION_TYPE=wayland"}},
        {"no run-time folder told: the one the host has stays", klogin::Session{"3", "x11", ":2", "", ""}, "", {}, "",
         {"DISPLAY=:2", "XDG_RUNTIME_DIR=/tmp/host", "XDG_SESSION_CLASS=user", "XDG_SESSION_ID=3", "XDG_SESSION_TYPE=x11"}},
    };
    for (const auto &c : cases) {
        const QProcessEnvironment env = klogin::sessionEnvironment(base, c.session, QString::fromLatin1(c.runtime),
                                                                   klogin::parseProperties(c.manager), c.entries);
        QStringList got;
        for (const QString &name : env.keys())
            if (name != "PATH" && name != "HOME")
                got << name + "=" + env.value(name);
        got.sort();
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(env.value("PATH"), "/usr/bin") << c.what;
    }
}

} // namespace locatorhost_test
