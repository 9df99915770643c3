// The search service as a real program in a folder whose name holds a blank, with the loader's
// stand-in beside it and a service manager stand-in (a systemctl on PATH) that answers or not.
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
        stub.write("#!/bin/sh\n"
                   "echo \"$*\" >> \"$STUB_SYSTEMCTL_LOG\"\n"
                   "[ \"$STUB_SYSTEMCTL_MODE\" = up ] && exit 0\n"
                   "echo 'Failed to connect to bus: No medium found' >&2\n"
                   "exit 1\n");
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", bin + ":" + env.value("PATH"));
        env.insert("XDG_CONFIG_HOME", m_root.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", m_root.path() + "/run");
        env.insert("KTB_STANDIN_RECORD", loaderRecord);
        env.insert("STUB_SYSTEMCTL_LOG", systemctlLog);
        env.insert("STUB_SYSTEMCTL_MODE", managerUp ? "up" : "down");
        // This process reads the registration from the same registry.
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toUtf8());
    }

    ~HostScene()
    {
        if (m_host && m_host->state() != QProcess::NotRunning) {
            m_host->kill();
            m_host->waitForFinished();
        }
        for (const QJsonObject &s : ktest::recordsOf(loaderRecord, "start"))
            ::kill(pid_t(s.value("pid").toInt()), SIGKILL);
    }

    // A registration run to its end: exit code, and what it wrote to standard error.
    int registration(const QString &option, QByteArray *errors = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(host, {option});
        if (!p.waitForFinished(30000))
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
        return m_host->waitForStarted(10000) && waitForOutput("Tarvik Service Start Successfully~!");
    }

    bool waitForOutput(const QByteArray &text)
    {
        QElapsedTimer t;
        t.start();
        while (!m_errors.contains(text) && t.elapsed() < 10000) {
            m_host->waitForReadyRead(50);
            m_output += m_host->readAllStandardOutput();
            m_errors += m_host->readAllStandardError();
        }
        return m_errors.contains(text);
    }

    // SIGTERM; the exit code.
    int stopHost()
    {
        m_host->terminate();
        if (!m_host->waitForFinished(10000))
            return -100;
        m_output += m_host->readAllStandardOutput();
        m_errors += m_host->readAllStandardError();
        return m_host->exitStatus() == QProcess::NormalExit ? m_host->exitCode() : -101;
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

    QString folder, host, loaderRecord, systemctlLog;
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
    QThread::msleep(300);
    const QList<QJsonObject> starts = scene.loaderStarts();
    ASSERT_EQ(starts.size(), 1);
    const QJsonArray argv = starts[0].value("argv").toArray();
    ASSERT_EQ(argv.size(), 1);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(argv[0].toString().toLatin1())), scene.folder + "/LocatorLoader");
    EXPECT_EQ(scene.stopHost(), 0);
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
    QThread::msleep(300);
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

} // namespace locatorhost_test
