// Project checks over generated packages: the package test, the file managers with the real
// adapters, the check data and the error ids.
#include "kmxtasktestsupport.h"

#include "tasks/kmxprojchecker.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxchecks_test {

using namespace kmxtest;

namespace {

class ExtractorChecks : public ::testing::Test {
protected:
    void SetUp() override { setUp(); }
    void TearDown() override { tearDown(); }
};

// Text that does not parse gives an empty object, so a slip in an expected body shows up as a
// failed comparison.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

// Runs the checks through the exported call and compares the last report of each case whole: code,
// body and terminator. It also looks at whether the task state outlived the check.
TEST_F(ExtractorChecks, OutcomesOverGeneratedPackages)
{
    QTemporaryDir dir;
    const QString notZip = dir.filePath("not_a_package.KRB");
    {
        // The file exists but holds plain text, so the check must fail on its content (error 7)
        // and not on its absence (error 1). The inner scope closes it before the check reads it.
        QFile f(notZip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no zip package");
    }
    struct Case {
        const char *name;
        const char *kind;
        // The paths are checked one after the other under the same project id; code and body
        // describe the report of the last one.
        QStringList paths;
        int code;
        QJsonObject body; // without "projid"
    };
    // In the floor cases the total is 100.5 + 200.25 + 300 + 400 = 1000.75 and the underground
    // part 100.5 + 200.25 = 300.75, the foundation counting as underground. In the fallback cases
    // the floors add up to 0, yet a total area is still expected. The lower-case "kvq" shows that
    // the kind is matched without regard to case.
    const Case cases[] = {
        {"a second path that is no package", "KRB", {fixture("project.KRB"), notZip}, TaskMsgError,
         obj(u8R"({"errorid":7,"errormsg":"文件内容不是算量软件保存的工程"})")},
        {"positions and underground area", "KRB", {fixture("check_floors.KRB")}, TaskMsgCheckData,
         obj(u8R"({"name":"楼层工程","floorarea":"1000.75","underarea":"300.75","floor":[
             {"floorname":"基础层","area":"100.5","Order":0,"ID":1,"pos":0},
             {"floorname":"地下一层","area":"200.25","Order":1,"ID":2,"pos":2},
             {"floorname":"首层","area":"300","Order":2,"ID":3,"pos":1},
             {"floorname":"二层","area":"400","Order":3,"ID":4,"pos":1}]})")},
        {"civil positions", "KVQ", {fixture("check_floors.KVQ9")}, TaskMsgCheckData,
         obj(u8R"({"name":"楼层工程","floorarea":"1000.75","underarea":"300.75","floor":[
             {"floorname":"基础层","area":"100.5","Order":0,"ID":1,"pos":0},
             {"floorname":"地下一层","area":"200.25","Order":1,"ID":2,"pos":2},
             {"floorname":"首层","area":"300","Order":2,"ID":3,"pos":1},
             {"floorname":"二层","area":"400","Order":3,"ID":4,"pos":1}]})")},
        {"rebar fallback area", "KRB", {fixture("check_zero.KRB")}, TaskMsgCheckData,
         obj(u8R"({"name":"零面积工程","floorarea":"5000.5","underarea":"0","floor":[
             {"floorname":"基础层","area":"0","Order":0,"ID":1,"pos":0},
             {"floorname":"首层","area":"0","Order":1,"ID":2,"pos":1}]})")},
        {"civil fallback area", "kvq", {fixture("check_zero.KVQ9")}, TaskMsgCheckData,
         obj(u8R"({"name":"零面积工程","floorarea":"6000.25","underarea":"0","floor":[
             {"floorname":"基础层","area":"0","Order":0,"ID":1,"pos":0},
             {"floorname":"首层","area":"0","Order":1,"ID":2,"pos":1}]})")},
        {"no bar rows", "KRB", {fixture("check_nobars.KRB")}, TaskMsgError, obj(R"({"errorid":2})")},
        {"no quantity rows", "KVQ", {fixture("check_noqty.KVQ9")}, TaskMsgError, obj(R"({"errorid":4})")},
        {"unknown kind", "KXX", {fixture("project.KRB")}, TaskMsgError, obj(R"({"errorid":99})")},
        {"missing file", "KRB", {dir.filePath("missing.KRB")}, TaskMsgError,
         obj(u8R"({"errorid":1,"errormsg":"文件不存在或无法读取"})")},
    };
    // Area texts never take the locale's decimal separator.
    QLocale::setDefault(QLocale(QLocale::German));
    int n = 0;
    for (const Case &c : cases) {
        // A new window and a new id per case keep reports and task state of one case out of the
        // next.
        auto window = receiver();
        const QByteArray id = "check" + QByteArray::number(++n);
        for (const QString &path : c.paths)
            ASSERT_TRUE(check(*window, id.constData(), c.kind, path)) << c.name;
        ASSERT_TRUE(waitIdle()) << c.name;
        // Every check thread sends one final report; the last one is this path list's.
        ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return window->finals().size() >= c.paths.size(); })) << c.name;
        // The wait above ends as soon as enough final reports are in; this catches one too many.
        ASSERT_EQ(window->finals().size(), c.paths.size()) << c.name;
        const KMXReport &last = window->reports().last();
        QJsonObject expected = c.body;
        expected.insert("projid", QString::fromLatin1(id));
        EXPECT_EQ(last.code, c.code) << c.name;
        EXPECT_EQ(last.json, expected) << c.name << "\n" << last.text.constData();
        EXPECT_TRUE(last.terminated) << c.name;
        // A successful check keeps its state for the extraction, a failed one forgets it.
        EXPECT_EQ(bool(kmxtasks::Find(id)), c.code == TaskMsgCheckData) << c.name;
        // A kind without a step table reports no progress.
        const QList<int> percents = window->percents();
        // An empty list yields -1, which is expected for "KXX" alone, the one kind with an X in
        // second place. The other cases must start at 0, even those that end in an error.
        EXPECT_EQ(percents.value(0, -1), c.code == TaskMsgError && c.body.value("errorid") == 99 && c.kind[1] == 'X' ? -1 : 0)
            << c.name;
    }
    // The default locale holds for the whole process, so later tests need it put back.
    QLocale::setDefault(QLocale::c());
}

TEST_F(ExtractorChecks, ProgressOfBothKinds)
{
    // The rebar checker reports 50 after the package test's 52, so its values dip once.
    struct Case {
        const char *kind;
        const char *package;
        // Values as the window gets them, after weighting: the check's own step weighs 80, so its
        // 10 percent arrives as 8 and its 52 as 41.6, rounded to 42. The closing step adds its 20
        // on top, so its 20 percent arrives as 84.
        QList<int> percents;
    };
    // The package without bars skips 56 but still runs to 100, because the check thread reports
    // its closing step after an error as well.
    const Case cases[] = {
        {"KRB", "project.KRB", {0, 8, 24, 40, 42, 40, 56, 80, 84, 100}},
        {"KVQ", "project.KVQ9", {0, 8, 24, 40, 42, 48, 56, 64, 80, 84, 100}},
        {"KRB", "check_nobars.KRB", {0, 8, 24, 40, 42, 40, 80, 84, 100}},
    };
    int n = 0;
    for (const Case &c : cases) {
        auto window = receiver();
        const QByteArray id = "progress" + QByteArray::number(++n);
        ASSERT_TRUE(check(*window, id.constData(), c.kind, fixture(c.package)));
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window->finals().isEmpty(); })) << c.package;
        // Compares the whole sequence, so a missing, extra or reordered report fails too.
        EXPECT_EQ(window->percents(), c.percents) << c.package;
    }
}

TEST_F(ExtractorChecks, CancelInTheFloorLoop)
{
    auto window = receiver();
    // 64 is the civil check's report just before its floor loop.
    window->setOnReport([](const KMXReport &r) {
        // The value 64 is 80 percent of the step's weight of 80. The sending thread waits until
        // the window has handled the message, so the cancel is in place before the floor loop
        // starts.
        if (r.code == TaskMsgProgress && r.percent() == 64) {
            EXPECT_TRUE(kmxexports::CancelTask("cancelled"));
        }
    });
    ASSERT_TRUE(check(*window, "cancelled", "KVQ", fixture("check_floors.KVQ9")));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window->finals().isEmpty(); }));
    // Exactly one final report may come: the cancel replaces the check data and does not follow
    // it.
    EXPECT_EQ(window->finals(), QList<int>({TaskMsgCancelled}));
    EXPECT_EQ(window->reports().last().json, obj(R"({"projid":"cancelled"})"));
    EXPECT_EQ(window->percents().last(), 64); // no progress after the cancel
    // A cancelled check hands nothing on to an extraction, so its state must be gone.
    EXPECT_FALSE(kmxtasks::Find("cancelled"));
}

TEST(ExtractorCheckNumbers, ShortestFormWithAPoint)
{
    // French writes a decimal comma, so a conversion that followed the default locale would fail
    // the comparisons below.
    QLocale::setDefault(QLocale(QLocale::French));
    EXPECT_EQ(TProjChecker::NumberText(1800.25), "1800.25");
    EXPECT_EQ(TProjChecker::NumberText(0), "0");
    // As a double the sum is 0.30000000000000004; the text must not show that rounding residue.
    EXPECT_EQ(TProjChecker::NumberText(0.1 + 0.2), "0.3");
    // Thirteen significant digits must come out in full, neither rounded nor in exponent form.
    EXPECT_EQ(TProjChecker::NumberText(123456789012.5), "123456789012.5");
    QLocale::setDefault(QLocale::c());
}

} // namespace kmxchecks_test
