// One application for the comparison tests (the workbook reader runs as a process), made before
// the first test and deleted once the tests have run.
#include "ktestsupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ktest::application<QCoreApplication>("kce5_compare_tests"); }
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
