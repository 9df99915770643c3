// One application for the comparison tests (the workbook reader runs as a process).
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char arg0[] = "kce5_compare_tests";
        static char *argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            m_app = new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QCoreApplication *m_app = nullptr;
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
