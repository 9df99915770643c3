// Linked into every test program. A program whose application object is still alive once main
// has returned ends with a failure naming it: such an object is destroyed among the static
// objects, after Qt's own globals, or never, while a network manager's bearer thread still runs
// under the static destructors. One made by ktest::application() is deleted in time. A second
// application made while one lives fails the test that makes it: it takes over Qt's globals of
// the first, which is then never deleted.
#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace kapplicationexitcheck {

namespace {

// Only a run that reached the end of its tests is judged: a test that ends its own process on
// purpose (a child it started of itself, a death test) leaves before the environments' teardown.
bool g_testsEnded = false;

class TestsEnded : public ::testing::Environment {
public:
    void TearDown() override { g_testsEnded = true; }
};

// The threads of the process whose name begins so (a network manager's HTTP thread is
// "QNetworkAccessManager thread", cut to "QNetworkAccessM").
int threadsNamed(const char *prefix)
{
    int count = 0;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (const dirent *task = readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
            if (FILE *comm = std::fopen(path, "r")) {
                char name[32] = {};
                if (std::fgets(name, sizeof name, comm) && std::strncmp(name, prefix, std::strlen(prefix)) == 0)
                    ++count;
                std::fclose(comm);
            }
        }
        closedir(tasks);
    }
    return count;
}

// Made before main, so destroyed after it has returned and after every static made later.
struct ApplicationGoneAtExit {
    ~ApplicationGoneAtExit()
    {
        if (!g_testsEnded)
            return;
        if (QCoreApplication::instance()) {
            std::fprintf(stderr,
                         "%s: the application object outlived main: make it with "
                         "ktest::application()\n",
                         program_invocation_short_name);
            std::fflush(stderr);
            _exit(1);
        }
        // A network manager that outlives the application runs its HTTP thread on while the
        // static destructors tear down Qt's globals under it. A manager deleted in time has seen
        // its thread finish, but Qt's threads are detached and leave the process a moment later,
        // longer on a loaded machine: such a thread is waited for until it has gone; one that
        // still runs its event loop never goes, and the guard only bounds the wait for it.
        int managers = threadsNamed("QNetworkAccessM");
        for (int waited = 0; managers > 0 && waited < 200; ++waited) {
            usleep(10000);
            managers = threadsNamed("QNetworkAccessM");
        }
        if (managers > 0) {
            std::fprintf(stderr,
                         "%s: %d network manager thread(s) still run after the application was deleted: "
                         "end the manager with the application\n",
                         program_invocation_short_name, managers);
            std::fflush(stderr);
            _exit(1);
        }
    }
};

void checkTheOnlyApplication()
{
    static QPointer<QCoreApplication> last;
    if (last && last != QCoreApplication::instance())
        ADD_FAILURE() << "a second application object is made while one lives: make it with "
                         "ktest::application(), which takes the one that lives";
    last = QCoreApplication::instance();
}

::testing::Environment *const g_ended = ::testing::AddGlobalTestEnvironment(new TestsEnded);
ApplicationGoneAtExit g_check;

} // namespace

// Run by every application object as it is made.
Q_COREAPP_STARTUP_FUNCTION(checkTheOnlyApplication)

} // namespace kapplicationexitcheck
