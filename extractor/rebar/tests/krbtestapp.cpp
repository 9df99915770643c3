// The stand-in service and the HTTP client need an application object for the whole run, made
// before the first test and deleted once the tests have run.
#include "ktestsupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
class KrbTestApplication : public ::testing::Environment {
public:
    void SetUp() override { ktest::application<QCoreApplication>("extractor_rebar_tests"); }
};
::testing::Environment *const g_app = ::testing::AddGlobalTestEnvironment(new KrbTestApplication);
} // namespace
