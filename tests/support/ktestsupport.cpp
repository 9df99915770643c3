/*
 * Gives test programs control over what surrounds a test: the Qt application's life, event
 * processing, process limits, hand-made archives and memory measurement. Work whose memory matters
 * is moved to another process, by fork in runInChild or by a new start in rerunAlone and runProbe,
 * and the result comes back through a pipe or the output. KCostProbe does the measuring on both
 * sides of that split. The limits set here apply to the whole process, so they belong either to a
 * scoped object or to a process that soon ends.
 */
#include "ktestsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ktest {

namespace {
// Constant-initialised, so a request made while another file's statics are initialised holds.
bool g_deleteApplication = false;

// A function's static is built on first use, so a stop can be registered while another file's
// statics are still being initialised.
std::vector<std::function<void()>> &stopsBeforeDeleting()
{
    static std::vector<std::function<void()>> stops;
    return stops;
}

class ApplicationTeardown : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!g_deleteApplication || !QCoreApplication::instance())
            return;
        // The list is emptied before the walk, so a stop that registers another cannot move the
        // elements being walked, and no stop runs twice if the environment is torn down again.
        for (const auto &stop : std::exchange(stopsBeforeDeleting(), {}))
            stop();
        delete QCoreApplication::instance();
    }
};

// Registered while the program loads: most programs ask from inside another environment's SetUp,
// while GoogleTest walks its list of environments, which adding one there would move under it.
::testing::Environment *const g_applicationTeardown = ::testing::AddGlobalTestEnvironment(new ApplicationTeardown);
} // namespace

bool deleteApplicationAfterTests()
{
    g_deleteApplication = true;
    return g_applicationTeardown != nullptr;
}

void beforeDeletingApplication(std::function<void()> stop) { stopsBeforeDeleting().push_back(std::move(stop)); }

bool afterPostedEvents()
{
    // Events processed here, not in an event loop of its own: once a test has told the
    // application to exit, every new loop ends at once.
    QObject marker;
    bool ran = false;
    // `marker` is the call's context object: should the wait expire first, its destruction drops
    // the pending call, which would otherwise write to `ran` after this function had returned.
    QMetaObject::invokeMethod(&marker, [&ran] { ran = true; }, Qt::QueuedConnection);
    for (QDeadlineTimer guard(kEventWaitMs); !ran && !guard.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // What was left to deleteLater before, as QTest::qWaitFor does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ran;
}

FileSizeCap::FileSizeCap(qint64 bytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_savedSoft = limit.rlim_cur;
    // By default SIGXFSZ ends the process; ignored, it lets the write past the cap fail with an
    // error the code under test can handle.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves, since an unprivileged process could not raise a lowered hard
    // limit again. A negative size counts as 0, and one above the hard limit makes setrlimit fail,
    // leaving active() false.
    limit.rlim_cur = rlim_t(qMax<qint64>(0, bytes));
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeCap::~FileSizeCap()
{
    rlimit limit{};
    // The limit is read afresh so that the hard limit now in force is kept, and it is restored
    // before the signal, so no write meets the cap with the old handler back.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = rlim_t(m_savedSoft);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, m_handler);
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    for (QDeadlineTimer guard(timeoutMs);;) {
        // Tested before any event is processed: a condition that holds already returns at once,
        // and with a time-out of 0 nothing is processed at all.
        if (done())
            return true;
        // One last look, for a condition that came true between the test above and the expiry.
        if (guard.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents alone leaves deleteLater objects alive when no event loop is running, so a
        // condition waiting for a destructor would not come true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Nothing to do: leave the processor to the threads and processes waited for.
        QThread::msleep(2);
    }
}

namespace detail {

void choosePlatform(KPlatform platform)
{
    // A variable that is set but empty counts as unset.
    if (platform == KPlatform::Offscreen || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int &applicationArgc()
{
    static int argc = 1;
    return argc;
}

char **applicationArgv(const char *name)
{
    static std::string arg0;
    // The second entry stays null, the terminator argv needs after its one argument.
    static char *argv[] = {nullptr, nullptr};
    arg0 = name;
    argv[0] = &arg0[0];
    return argv;
}

void wrongApplicationKind(const char *needed, QCoreApplication *existing)
{
    std::fprintf(stderr,
                 "%s: this test needs a %s, but the program's application, made first, is a %s: make the kind the "
                 "program's tests need wherever ktest::application is asked\n",
                 program_invocation_short_name, needed, existing->metaObject()->className());
    std::fflush(stderr);
    std::abort();
}

} // namespace detail

QByteArray hex(const char *text)
{
    // "03 61 62" becomes "036162" and then the three bytes 03, 'a', 'b'.
    QByteArray compact(text);
    compact.replace(' ', "");
    return QByteArray::fromHex(compact);
}

QStringList pythonOverFile(const QByteArray &bytes, const QString &script, const QString &fileName)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // Closing flushes Qt's buffer, so the script finds the whole file. `dir` is declared first and
    // so outlives the process that reads from it.
    file.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file.fileName()});
    python.waitForFinished(ktest::kEventWaitMs);
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString tempDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

QByteArray deflatedZeros(int mebibytes)
{
    static const QByteArray block = [] {
        const QByteArray zeros(1 << 20, '\0');
        QByteArray out(64 << 10, Qt::Uninitialized);
        z_stream z{};
        // Negative window bits give raw deflate, without zlib header or check sum, as zip entries
        // hold it.
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        // A full flush ends on a byte boundary, forgets the earlier data and does not mark the
        // stream's end. That is what lets copies of the block be joined.
        deflate(&z, Z_FULL_FLUSH);
        out.resize(int(out.size() - z.avail_out));
        deflateEnd(&z);
        return out;
    }();
    QByteArray data;
    data.reserve(block.size() * mebibytes + 2);
    for (int i = 0; i < mebibytes; ++i)
        data += block;
    // For 3 MiB the result is the block three times and these two bytes; for 0 it is these two
    // alone, which inflate to nothing.
    return data + QByteArray("\x03\x00", 2); // an empty final block
}

quint32 zerosCrc(int mebibytes)
{
    const QByteArray zeros(1 << 20, '\0');
    const uLong block = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    uLong crc = crc32(0, nullptr, 0);
    // Combining extends the sum by a block from its length and sum alone, without reading the
    // zeros again. With 0 MiB the sum stays 0.
    for (int i = 0; i < mebibytes; ++i)
        crc = crc32_combine(crc, block, z_off_t(zeros.size()));
    return quint32(crc);
}

QByteArray rawZip(const QList<KRawZipEntry> &entries)
{
    QByteArray zip, central;
    auto put16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](QByteArray &b, quint32 v) {
        put16(b, quint16(v & 0xFFFF));
        put16(b, quint16(v >> 16));
    };
    for (const KRawZipEntry &e : entries) {
        // Taken before the local record is written, because the central directory must point at
        // its start. A local header is 30 bytes plus the name, so after a first entry with a
        // 1-byte name and 10 bytes of data the second offset is 41.
        const quint32 offset = quint32(zip.size());
        // These fields lie in the same order in the local and the central record, so both make the
        // same claims. The stored size is the real one; only `declared` and the check sum are the
        // caller's word.
        auto common = [&](QByteArray &b) {
            put16(b, 20); // version needed
            put16(b, 0);  // flags
            put16(b, e.method);
            put16(b, 0);
            put16(b, 0x21); // time, date
            put32(b, e.crc);
            put32(b, quint32(e.data.size()));
            put32(b, e.declared);
            put16(b, quint16(e.name.size()));
            put16(b, 0);
        };
        zip += QByteArray("PK\x03\x04", 4);
        common(zip);
        zip += e.name + e.data;
        central += QByteArray("PK\x01\x02", 4);
        put16(central, 20);
        common(central);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0x20);
        put32(central, offset);
        central += e.name;
    }
    const quint32 centralStart = quint32(zip.size());
    zip += central;
    zip += QByteArray("PK\x05\x06", 4);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint16(entries.size()));
    put16(zip, quint16(entries.size()));
    put32(zip, quint32(central.size()));
    put32(zip, centralStart);
    put16(zip, 0);
    return zip;
}

namespace {

// A "VmHWM:" or "VmRSS:" line of the process status in bytes; -1 when there is none.
qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel gives the figure in kB: "VmHWM: 1234 kB" leaves "1234" after the key and
        // returns 1263616.
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

qint64 peakBytes()
{
    // The kernel's high-water mark of this address space; getrusage keeps exited threads' too.
    const qint64 hwm = statusBytes("VmHWM:");
    if (hwm >= 0)
        return hwm;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB.
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

KCostProbe::KCostProbe()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the peak to what is resident now
    const qint64 resident = statusBytes("VmRSS:");
    // Growth counts from what is resident, not from the old peak. Where the reset is refused, an
    // earlier, higher peak therefore still shows in the growth.
    m_startPeak = resident >= 0 ? resident : peakBytes();
}

qint64 KCostProbe::peakGrowthBytes() const
{
    return qMax<qint64>(0, peakBytes() - m_startPeak);
}

// A weak symbol that nothing defines has a null address, so the program links without the
// sanitizer runtimes and underSanitizer can look for them at run time.
extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

bool underSanitizer() { return &__asan_init || &__tsan_init; }

void limitAddressSpace(qint64 moreBytes)
{
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    // The first figure in statm is the whole address space in pages: 50000 pages of 4096 bytes and
    // 64 MiB more give a limit of 271908864 bytes.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(moreBytes);
    // The hard limit is lowered as well, so an unprivileged process cannot take this back.
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

KChildRun runInChild(const std::function<QByteArray()> &work)
{
    KChildRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    // Text still buffered at the fork would exist in both processes and could be written twice.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Memory the parent freed but kept would be reused without showing as growth.
        malloc_trim(0);
        QByteArray out;
        qint64 peak = 0;
        {
            const KCostProbe probe;
            try {
                out = work();
            } catch (...) {
                // An exception still counts as a finished run, with this text as its result.
                out = "<raised>";
            }
            // Read before the packet is built, so that copying the result is not charged to the
            // work.
            peak = probe.peakGrowthBytes();
        }
        QByteArray packet;
        // The peak goes first at a fixed size, so the parent can split the packet without a
        // separator: the result "ok" makes 10 bytes.
        packet.append(reinterpret_cast<const char *>(&peak), sizeof peak);
        packet.append(out);
        for (qint64 at = 0; at < packet.size();) {
            const ssize_t n = write(fds[1], packet.constData() + at, size_t(packet.size() - at));
            if (n <= 0)
                _exit(1);
            at += n;
        }
        // _exit skips the exit handlers and static destructors, which belong to the parent's copy
        // of the program.
        _exit(0);
    }
    // While the parent held a write end itself, the read loop below would never see the end of the
    // data.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return run;
    }
    QByteArray packet;
    char buffer[65536];
    // The pipe is drained before waitpid: a child with more to send than the pipe holds would
    // block in write while the parent waited for it to exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        packet.append(buffer, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const int head = int(sizeof(qint64));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && packet.size() >= head) {
        run.finished = true;
        memcpy(&run.peakGrowthBytes, packet.constData(), sizeof(qint64));
        run.result = packet.mid(head);
        if (underSanitizer())
            run.peakGrowthBytes = -1;
    }
    return run;
}

KSelfRun runThisProgram(const QStringList &arguments, QProcessEnvironment environment, int waitMs)
{
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/proc/self/exe"), arguments);
    KSelfRun run;
    // When the start fails only `error` is filled in, which is how callers tell it from a run that
    // failed.
    if (!process.waitForStarted(-1)) {
        run.error = process.errorString();
        return run;
    }
    // After a time-out `finished` is false and the exit code means nothing; the QProcess
    // destructor then kills the run.
    run.finished = process.waitForFinished(waitMs);
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    return run;
}

bool rerunAlone()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return false;
    const QString name = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
    static const char kAlone[] = "KTB_RERUN_ALONE";
    // The variable carries the full test name, so the new process recognises its own test and goes
    // on instead of starting yet another process.
    if (qEnvironmentVariable(kAlone) == name)
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kAlone), name);
    const KSelfRun run =
        runThisProgram({QStringLiteral("--gtest_filter=") + name, QStringLiteral("--gtest_also_run_disabled_tests")}, environment);
    if (!run.error.isEmpty()) {
        ADD_FAILURE() << "cannot run " << name.toStdString() << " alone: " << run.error.toStdString();
        return true;
    }
    // The results are looked up in GoogleTest's own output lines. The blank after the name keeps
    // "Suite.Case" from matching "Suite.Case2", and the lambda is there because GTEST_SKIP returns
    // without a value.
    const QByteArray output = run.output;
    if (run.crashed || run.exitCode != 0)
        ADD_FAILURE() << name.toStdString() << " run alone in a new process failed:\n" << output.toStdString();
    else if (output.contains("[  SKIPPED ] " + name.toUtf8() + ' '))
        [&] { GTEST_SKIP() << "run alone in a new process, it skipped:\n" << output.toStdString(); }();
    // A run that passed without running the test (a filter that matched nothing) proves nothing.
    else if (!output.contains("[       OK ] " + name.toUtf8() + ' '))
        ADD_FAILURE() << name.toStdString() << " run alone in a new process did not run:\n" << output.toStdString();
    return true;
}

int probeRead(const std::function<QByteArray(const QString &path)> &read, const QString &warm, const QString &file,
              qint64 room)
{
    const QByteArray warmed = read(warm);
    if (warmed != "loaded") {
        std::fprintf(stderr, "the warm-up file did not load: %s\n", warmed.constData());
        return 4;
    }
    // Bounded only after the warm-up, so that what the first load sets up does not use up the
    // room.
    if (!underSanitizer())
        limitAddressSpace(room);
    qint64 peak = 0;
    QByteArray outcome;
    {
        const KCostProbe probe;
        outcome = read(file);
        peak = probe.peakGrowthBytes();
    }
    // runProbe reads just the first two lines, so an outcome with a line break is cut at the
    // break.
    std::printf("peak %lld\n%s\n", static_cast<long long>(peak), outcome.constData());
    std::fflush(stdout);
    return 0;
}

KProbeRun runProbe(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    KProbeRun run;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        run.errors = p.errorString().toUtf8() + "\n" + p.readAllStandardError();
        return run;
    }
    run.ran = true;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    // "peak 4096\nloaded\n" gives a peak of 4096 and the outcome "loaded". Other output leaves the
    // peak at -1 although `ran` is true.
    if (lines.size() >= 2 && lines[0].startsWith("peak ")) {
        run.peak = lines[0].mid(5).toLongLong();
        run.outcome = QString::fromUtf8(lines[1]);
    }
    return run;
}

} // namespace ktest
