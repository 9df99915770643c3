#pragma once
// Helpers shared by the test programs.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>

namespace ktest {
// Deletes the application once the program's tests have run, before main returns: its destructor
// stops and joins the network manager's bearer thread, which would otherwise race the static
// destructors at exit. Registered once a program, whichever file asks first; true.
// application() asks for it; nothing else needs to.
bool deleteApplicationAfterTests();
// Runs `stop` once the tests have run, just before the application is deleted (what must end while
// it still lives: a timer's thread, objects left to deleteLater). In the order asked.
void beforeDeletingApplication(std::function<void()> stop);
// Processes this thread's events until a call posted now has run: everything posted before it (a
// queued signal, a zero-time timer's call, a window system event) has had its turn, and what was
// left to deleteLater is deleted. How a test shows that something did not happen: its chance
// came, and went. False when the call did not come within 20 s.
bool afterPostedEvents();
// While it lives, no file of this process grows past `bytes` (RLIMIT_FSIZE), as on a full disk:
// a write past it comes back short, then fails (SIGXFSZ is ignored meanwhile). active() is false
// when the cap could not be set.
class FileSizeCap {
public:
    explicit FileSizeCap(qint64 bytes);
    ~FileSizeCap();
    FileSizeCap(const FileSizeCap &) = delete;
    FileSizeCap &operator=(const FileSizeCap &) = delete;
    bool active() const { return m_active; }

private:
    unsigned long long m_savedSoft = 0;
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};

// How long a test waits for an event that comes when the code is right: far past anything a busy
// machine or the sanitizers delay it by, and short of CTest's time-out. Only a fault reaches it.
constexpr int kEventWaitMs = 120000;
// Processes this thread's events (and what was left to deleteLater) until done() holds; false
// when it did not within timeoutMs.
bool waitFor(const std::function<bool()> &done, int timeoutMs = kEventWaitMs);

// Where a GUI application draws: offscreen unless QT_QPA_PLATFORM names a platform (the
// walkthroughs set xcb for their pictures), or offscreen whatever it names (text measured alike on
// every machine and display).
enum class KPlatform { OffscreenUnlessSet, Offscreen };

namespace detail {
void choosePlatform(KPlatform platform);
// argc and argv with `name` as the program's name, kept for the process: Qt holds on to both.
int &applicationArgc();
char **applicationArgv(const char *name);
[[noreturn]] void wrongApplicationKind(const char *needed, QCoreApplication *existing);
} // namespace detail

// The test program's one application, of kind App (QCoreApplication, QGuiApplication or
// QApplication): the one a file of the program has made already, or one made here and deleted once
// the tests have run. `name` is its argv[0]; `beforeMaking` runs only when it is made here (the
// variables Qt and the code under test read as it starts). A GUI one draws on `platform`, chosen
// only when it is made here. An application of a lesser kind made first ends the program, naming
// both: a second one would take over Qt's globals of the first.
template <class App>
App &application(const char *name, KPlatform platform, const std::function<void()> &beforeMaking = {})
{
    static_assert(std::is_base_of<QCoreApplication, App>::value, "an application kind");
    if (QCoreApplication *existing = QCoreApplication::instance()) {
        if (App *app = qobject_cast<App *>(existing))
            return *app;
        detail::wrongApplicationKind(App::staticMetaObject.className(), existing);
    }
    if (!std::is_same<App, QCoreApplication>::value)
        detail::choosePlatform(platform);
    if (beforeMaking)
        beforeMaking();
    App *app = new App(detail::applicationArgc(), detail::applicationArgv(name));
    deleteApplicationAfterTests();
    return *app;
}

template <class App>
App &application(const char *name, const std::function<void()> &beforeMaking = {})
{
    return application<App>(name, KPlatform::OffscreenUnlessSet, beforeMaking);
}

// Bytes written as hex pairs, optionally separated by blanks: "03 61 62".
QByteArray hex(const char *text);
// A fresh temporary folder path that lives for the process.
QString tempDir();
// Runs a python3 script with a file of these bytes (named `fileName` in a folder of its own) as
// its one argument: its standard output, one line a list entry, empty lines left out. The
// workbooks the tests read back with openpyxl go this way.
QStringList pythonOverFile(const QByteArray &bytes, const QString &script, const QString &fileName = QStringLiteral("book.xlsx"));

// Raw deflate data of `mebibytes` MiB of zeros, made without deflating them all (one flushed
// block of a MiB repeated): about a kilobyte per MiB.
QByteArray deflatedZeros(int mebibytes);
// The zip check sum of that many MiB of zeros.
quint32 zerosCrc(int mebibytes);

// One entry of a zip archive written record by record, so that its sizes may claim anything.
struct KRawZipEntry {
    QByteArray name;
    QByteArray data;  // as stored in the archive
    quint32 declared; // the uncompressed size the records claim
    quint16 method = 8;
    quint32 crc = 0;
};
// The archive: local records, the central directory and the end record.
QByteArray rawZip(const QList<KRawZipEntry> &entries);

// What a piece of work costs the process in memory: the growth of the peak resident memory over
// what was resident when the probe started (the peak is reset first where the kernel allows it,
// so earlier tests of the same process do not hide the growth). Never its time: a test bounds
// the work itself (archive/karchivelimits.h counts what the readers inflated).
class KCostProbe {
public:
    KCostProbe();
    qint64 peakGrowthBytes() const;

private:
    qint64 m_startPeak = 0;
};

// A piece of work run in a forked child, so that a crash or a stack overflow ends only the child;
// its costs are measured there, where earlier work of the test program does not count.
struct KChildRun {
    bool finished = false;       // the work returned; false when the child died
    QByteArray result;           // what the work returned
    // Growth of the child's peak resident memory during the work; -1 under the sanitizers, whose
    // shadow memory and quarantine make a peak meaningless.
    qint64 peakGrowthBytes = -1;
};
KChildRun runInChild(const std::function<QByteArray()> &work);
// True in a process with AddressSanitizer or ThreadSanitizer loaded (the libraries under test
// of the sanitizer tree): their allocators make a memory peak meaningless.
bool underSanitizer();
// Lets this process (a child of runInChild) take at most the given bytes more of address space:
// a larger allocation then fails as it would on a machine out of memory. Not under the
// sanitizers, whose shadow memory needs the address space. A forked child holds the heap of the
// tests before it, whose free room an allocation takes first: a test that bounds the room starts
// with rerunAlone.
void limitAddressSpace(qint64 moreBytes);
// Runs the current test again, alone, in a new process of this program (a fresh heap), and
// reports that run's failure or skip here, and as a failure a run that did not run the test:
// true in the process that asked, whose test then returns; false in the new process, whose test
// goes on.
//     if (ktest::rerunAlone())
//         return;
bool rerunAlone();

// A reader probe is a program of its own that reads one file in a fresh process: a process forked
// from a test program would inherit its heap. Its body: reads the small warm-up file first (what a
// first load sets up once is then in place), bounds the address space to what the process holds
// and the room (not under AddressSanitizer, whose shadow memory needs it), reads the file and
// prints "peak <growth of the peak resident memory>" and the read's outcome on two lines. `read`
// answers "loaded" or what the reader raised. Returns the probe's exit code: 0, or 4 when the
// warm-up file did not load.
int probeRead(const std::function<QByteArray(const QString &path)> &read, const QString &warm, const QString &file,
              qint64 room);
// One run of a probe program, waited for to its end.
struct KProbeRun {
    bool ran = false; // the probe ended normally with code 0
    qint64 peak = -1; // the printed peak growth, when it read a file
    QString outcome;  // the read's outcome
    QByteArray errors; // its standard error, when it did not run
};
KProbeRun runProbe(const QString &program, const QStringList &arguments);
// A run of this test program in a new process.
struct KSelfRun {
    bool finished = false; // it started and ended within the wait
    bool crashed = false;
    int exitCode = -1;
    QByteArray output; // its standard output and error together
    QString error;     // why it did not start
};
// This test program run again with these arguments in the environment given, less GTEST_OUTPUT
// (the new run writes no report over this one's); waited for that long (-1: to its end).
KSelfRun runThisProgram(const QStringList &arguments, QProcessEnvironment environment, int waitMs = -1);
} // namespace ktest
