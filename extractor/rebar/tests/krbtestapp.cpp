// The stand-in service and the HTTP client need an application object for the whole run. It is
// deleted when the tests have run, before main returns: destroyed among the static objects, it
// would clean up after Qt's own globals are gone (its last warning then formats through a freed
// locale); never destroyed, the network manager's bearer thread would race those destructors.
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
class KrbTestApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char arg0[] = "extractor_rebar_tests";
        static char *argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete QCoreApplication::instance(); }
};
::testing::Environment *const g_app = ::testing::AddGlobalTestEnvironment(new KrbTestApplication);
} // namespace
