// The stand-in service and the HTTP client need an application object for the whole run, made
// before the first test and deleted once the tests have run.
#include "ktestsupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
class KvqTestApplication : public ::testing::Environment {
public:
    void SetUp() override { ktest::application<QCoreApplication>("extractor_civil_tests"); }
};
::testing::Environment *const g_app = ::testing::AddGlobalTestEnvironment(new KvqTestApplication);
} // namespace
