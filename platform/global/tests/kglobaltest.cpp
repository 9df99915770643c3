#include "kglobaltest.h"

#include "global/kglobalfuncs.h"

#include <gtest/gtest.h>

namespace {

QGuiApplication *g_app = nullptr;

class AppEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        kglobal::stopNetCheck();
        delete g_app;
        g_app = nullptr;
    }
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace

namespace kgt {

void app()
{
    static int argc = 1;
    static char arg0[] = "global_tests";
    static char *argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        g_app = new QGuiApplication(argc, argv);
    }
}

} // namespace kgt
