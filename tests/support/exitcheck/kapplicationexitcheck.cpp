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

// Made before main, so destroyed after it has returned and after every static made later.
struct ApplicationGoneAtExit {
    ~ApplicationGoneAtExit()
    {
        if (!g_testsEnded || !QCoreApplication::instance())
            return;
        std::fprintf(stderr,
                     "%s: the application object outlived main: make it with "
                     "ktest::application()\n",
                     program_invocation_short_name);
        std::fflush(stderr);
        _exit(1);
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
