// The stand-in service and the HTTP client need an application object for the whole run.
#include <QCoreApplication>

namespace {
int g_argc = 1;
char g_arg0[] = "extractor_rebar_tests";
char *g_argv[] = {g_arg0, nullptr};
QCoreApplication g_app(g_argc, g_argv);
} // namespace
