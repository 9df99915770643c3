// The stand-in service and the HTTP client need an application object for the whole run. It is
// kept to the end of the process, as in the other extraction tests: destroyed among the static
// objects, it would clean up after Qt's own globals are gone (its last warning then formats
// through a freed locale).
#include <QCoreApplication>

namespace {
int g_argc = 1;
char g_arg0[] = "extractor_civil_tests";
char *g_argv[] = {g_arg0, nullptr};
QCoreApplication *const g_app = new QCoreApplication(g_argc, g_argv);
} // namespace
