#pragma once
// What the project tests share: an application object, the debug output of the library caught
// while a test runs, and a private user data folder for the fallback work folders.
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace ygzprojecttest {

// Once per process: an application object and a user data folder of the test's own.
void setUpProcess();

// Collects the debug output while it lives.
class DebugLog {
public:
    DebugLog();
    ~DebugLog();
    QString text() const;
};

// Every path below the folder, relative to it, sorted.
QStringList listTree(const QString &folder);

} // namespace ygzprojecttest

// The suite of the pricing-file handler and the pricing readers, shared by their test files: one
// process set-up, and after each test no area mapping and the program's own application folder.
class TaxReformPricingReaders : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ygzprojecttest::setUpProcess(); }
    void TearDown() override;
};

// The suite of the fee lines (loaders, macro values, summaries), shared by their test files: after
// each test the program's own application folder and the default time limits.
class TaxReformFeeLines : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ygzprojecttest::setUpProcess(); }
    void TearDown() override;
};

// The suite of the regional rules (mapping, table copy, special cost, import, gross rates),
// shared by their test files: after each test the program's own application folder.
class TaxReformRegionalRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ygzprojecttest::setUpProcess(); }
    void TearDown() override;
};
