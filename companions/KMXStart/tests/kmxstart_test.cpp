// The launcher as a real program beside a stand-in of the main program, each scene in a folder,
// run-time folder and configuration folder of its own.
#include "kstandin.h"
#include "ktestsupport.h"
#include "kwinmsg.h"
#include "text/kgbkcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxstart_test {

namespace {

void initApplication()
{
    ktest::application<QCoreApplication>("kmxstart_tests");
    // Arguments pass to the programs as UTF-8 whatever the test's own locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

bool copyProgram(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A launcher folder with its own run-time and configuration folders. The main program there is
// the stand-in, recording to one file whoever starts it.
class Scene {
public:
    explicit Scene(bool withMainProgram = true)
    {
        initApplication();
        folder = m_root.path() + "/app";
        QDir().mkpath(folder);
        QDir().mkpath(m_root.path() + "/run");
        QDir().mkpath(m_root.path() + "/config");
        launcher = folder + "/KMXStart";
        copyProgram(KTB_BIN_DIR "/KMXStart", launcher);
        if (withMainProgram)
            copyProgram(ktest::standInPath("KMXMain"), folder + "/KMXMain");
        record = m_root.path() + "/main.jsonl";
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_root.path() + "/run");
        env.insert("XDG_CONFIG_HOME", m_root.path() + "/config");
        env.insert("KTB_STANDIN_RECORD", record);
        env.insert("LC_ALL", "C.UTF-8");
        // This process finds the scene's windows too.
        qputenv("XDG_RUNTIME_DIR", (m_root.path() + "/run").toUtf8());
    }

    ~Scene()
    {
        for (const QJsonObject &s : ktest::recordsOf(record, "start"))
            ::kill(pid_t(s.value("pid").toInt()), SIGKILL);
        for (QProcess *p : {m_first.get(), m_direct.get()}) {
            if (p && !p->waitForFinished(ktest::kEventWaitMs)) {
                p->kill();
                p->waitForFinished(ktest::kEventWaitMs);
            }
        }
    }

    // The main program runs, started by hand.
    bool mainRunning(const QStringList &titles)
    {
        m_direct = std::make_unique<QProcess>();
        return startMain(*m_direct, folder + "/KMXMain", {}, titles);
    }

    // A first launcher runs and has started the main program.
    bool firstLauncherRunning(const QStringList &titles, const QStringList &args = {})
    {
        m_first = std::make_unique<QProcess>();
        if (!startMain(*m_first, launcher, args, titles))
            return false;
        // The launcher writes its line after asking for the start, which may be after the main
        // program is up; a later launcher would empty the log before it.
        QElapsedTimer timer;
        timer.start();
        while (!log().contains("startKMXMain ok.") && timer.elapsed() < ktest::kEventWaitMs)
            QThread::msleep(5);
        return true;
    }
    QProcess *firstLauncher() { return m_first.get(); }

    // A later launcher, run to its end; its exit code.
    int runLauncher(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(launcher, args);
        if (!p.waitForFinished(ktest::kEventWaitMs)) {
            p.kill();
            p.waitForFinished(ktest::kEventWaitMs);
            return -100;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
    }

    QList<QJsonObject> messages() const { return ktest::recordsOf(record, "message"); }

    // The arguments the main program was started with, after its own name.
    QStringList mainArguments() const
    {
        QStringList out;
        const auto starts = ktest::recordsOf(record, "start");
        if (starts.isEmpty())
            return {"<not started>"};
        const QJsonArray argv = starts.last().value("argv").toArray();
        for (int i = 1; i < argv.size(); ++i)
            out << QString::fromUtf8(QByteArray::fromHex(argv.at(i).toString().toLatin1()));
        return out;
    }

    QByteArray log() const
    {
        QFile f(folder + "/startLog.txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    // Ends the main program the first launcher waits for, and that launcher with it.
    int endFirstLauncher()
    {
        const kwin::HWND main = kwin::findWindow("KMXMain");
        if (!main || !kwin::sendMessage(main, 0x1400, 0, 0).delivered())
            return -102;
        if (!m_first->waitForFinished(ktest::kEventWaitMs))
            return -100;
        return m_first->exitCode();
    }

    QString folder, launcher, record;
    QProcessEnvironment env;

private:
    bool startMain(QProcess &p, const QString &program, const QStringList &args, const QStringList &titles)
    {
        QProcessEnvironment e = env;
        e.insert("KTB_STANDIN_TITLES", titles.join('|'));
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, args);
        return p.waitForStarted(ktest::kEventWaitMs) &&
               ktest::waitForRecord(record, [](const QJsonObject &r) { return r.value("event") == "ready"; });
    }

    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_first, m_direct;
};

// The argument JSON as written: keys in ascending order of their text, "argc" last, one blank.
QByteArray argumentJson(const QStringList &all)
{
    QStringList keys;
    for (int i = 0; i < all.size(); ++i)
        keys << QString::number(i);
    keys.sort();
    QByteArray out = "{";
    for (const QString &k : keys)
        out += "\"" + k.toUtf8() + "\":\"" + all.at(k.toInt()).toUtf8() + "\",";
    return out + "\"argc\":" + QByteArray::number(all.size()) + "} ";
}

QByteArray argumentText(const QString &joined)
{
    return kgbk::encode(joined) + '\0';
}

} // namespace

TEST(KMXStartHandOver, WhoGetsWhatAndHow)
{
    enum Setup { NothingRuns, MainRuns, LauncherRuns };
    const QString chinese = QString::fromUtf8("中文");
    const QStringList eleven = {"kce", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    struct Case {
        const char *what;
        Setup setup;
        QStringList titles; // of the running main program
        QStringList args;   // of the launcher under test
        QString to;         // the window that gets the one message, empty for none
        quintptr tag;
        QByteArray bytes;      // "" for the argument JSON of the launcher's own command line
        QStringList startedWith; // the main program's arguments when this launcher starts it
    };
    const Case cases[] = {
        {"nothing runs", NothingRuns, {"KMXMain"}, {}, "", 0, "", {""}},
        {"main window runs", MainRuns, {"KMXMain"}, {}, "KMXMain", 10, "", {}},
        {"second launcher, no argument", LauncherRuns, {"KMXMain"}, {}, "", 0, "", {}},
        {"second launcher, KCE, no calculation window", LauncherRuns, {"KMXMain"}, {"KCE", "x"}, "", 0, "", {}},
        {"second launcher, KCE", LauncherRuns, {"KMXMain", "KCECalculateWindow"}, {"KCE", "x", "y"},
         "KCECalculateWindow", 0, argumentText("KCE|||x|||y"), {}},
        {"second launcher, KVQ", LauncherRuns, {"KMXMain"}, {"KVQ", "p"}, "KMXMain", 0, argumentText("KVQ|||p"), {}},
        {"second launcher, KRB with a blank", LauncherRuns, {"KMXMain"}, {"KRB", "a b", "c"}, "KMXMain", 0,
         QByteArray("KRB|||a b|||c\0", 14), {}},
        {"second launcher, KRB calculation window first", LauncherRuns, {"KMXMain", "KRBCalculateWindow"}, {"KRB", "f"},
         "KRBCalculateWindow", 0, argumentText("KRB|||f"), {}},
        {"second launcher, Chinese", LauncherRuns, {"KMXMain"}, {"KVQ", chinese}, "KMXMain", 0,
         QByteArray("KVQ|||\xD6\xD0\xCE\xC4\0", 11), {}},
        {"second launcher, separators and empties kept", LauncherRuns, {"KMXMain"}, {"KVQ", "a|||b", ""}, "KMXMain", 0,
         argumentText("KVQ|||a|||b|||"), {}},
        {"second launcher, other kind", LauncherRuns, {"KMXMain"}, {"x"}, "KMXMain", 10, "", {}},
        {"lower-case kind, main window runs", MainRuns, {"KMXMain"}, {"kce", "x", "y"}, "KMXMain", 10, "", {}},
        {"eleven arguments", MainRuns, {"KMXMain"}, eleven, "KMXMain", 10, "", {}},
        {"lower-case kind, nothing runs", NothingRuns, {"KMXMain"}, {"kce", "x", "y"}, "", 0, "", {"kce"}},
        {"KRB with a blank, nothing runs", NothingRuns, {"KMXMain"}, {"KRB", "a b", "c"}, "", 0, "", {"KRB", "a b", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        if (c.setup == MainRuns) {
            ASSERT_TRUE(scene.mainRunning(c.titles));
        } else if (c.setup == LauncherRuns) {
            ASSERT_TRUE(scene.firstLauncherRunning(c.titles));
        }

        if (c.setup == NothingRuns) {
            // This launcher starts the main program and waits for it.
            ASSERT_TRUE(scene.firstLauncherRunning(c.titles, c.args));
            EXPECT_EQ(scene.mainArguments(), c.startedWith) << scene.mainArguments().join(",").toStdString();
            const QByteArray log = scene.log();
            EXPECT_TRUE(QRegularExpression(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]:startKMXMain ok\.\r\n$)")
                            .match(QString::fromLatin1(log)).hasMatch()) << log.toStdString();
            EXPECT_EQ(scene.endFirstLauncher(), 0);
            EXPECT_TRUE(scene.messages().size() == 1 && scene.messages()[0].value("message").toInt() == 0x1400);
            continue;
        }

        EXPECT_EQ(scene.runLauncher(c.args), 0);
        const QList<QJsonObject> got = scene.messages();
        if (c.to.isEmpty()) {
            EXPECT_TRUE(got.isEmpty());
            continue;
        }
        ASSERT_EQ(got.size(), 1);
        const QByteArray expected = c.bytes.isEmpty() ? argumentJson(QStringList{scene.launcher} + c.args) : c.bytes;
        EXPECT_EQ(got[0].value("title").toString(), c.to);
        EXPECT_EQ(got[0].value("message").toInt(), int(kwin::WM_COPYDATA));
        EXPECT_EQ(got[0].value("wParam").toInt(), 0);
        EXPECT_EQ(got[0].value("tag").toInt(), int(c.tag));
        EXPECT_EQ(got[0].value("count").toInt(), expected.size());
        EXPECT_EQ(ktest::recordedBytes(got[0]), expected);
        // A launcher that only hands over leaves the emptied log empty.
        EXPECT_EQ(scene.log(), QByteArray()) << scene.log().toStdString();
    }
}

TEST(KMXStartHandOver, AMainProgramThatCannotStartEndsTheLauncher)
{
    Scene scene(false);
    EXPECT_EQ(scene.runLauncher({}), 1);
    const QList<QByteArray> lines = scene.log().split('\n');
    ASSERT_EQ(lines.size(), 3) << scene.log().toStdString();
    EXPECT_TRUE(lines[0].endsWith("]:startKMXMain ok.\r"));
    EXPECT_TRUE(lines[1].contains("]:startKMXMain failed: "));
    EXPECT_TRUE(lines[1].endsWith('\r'));
}

TEST(KMXStartHandOver, AReceiverThatNeverAnswersEndsTheLauncherWithAnError)
{
    Scene scene;
    ASSERT_TRUE(scene.firstLauncherRunning({"KMXMain"}));
    const auto starts = ktest::recordsOf(scene.record, "start");
    ASSERT_EQ(starts.size(), 1);
    const pid_t main = pid_t(starts[0].value("pid").toInt());
    ASSERT_EQ(::kill(main, SIGSTOP), 0);
    EXPECT_EQ(scene.runLauncher({"KVQ", "p"}), 1);
    ::kill(main, SIGCONT);
}

} // namespace kmxstart_test
