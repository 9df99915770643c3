// The project check through the library's exports: the generated rebar and civil-works packages,
// the real engine and adapters, the reports taken by a window of this process as the main
// program's message filter takes them.
#include "kmxlibraryexports.h"
#include "ktestsupport.h"
#include "kmxreportreceiver.h"
#include "text/kgbkcodec.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcheckendtoend_test {

namespace {

QCoreApplication &app()
{
    static QTemporaryDir runtime;
    return ktest::application<QCoreApplication>(
        "extractor_library_tests", [] { qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8()); });
}

QJsonObject obj(const char *json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

TEST(ExtractorCheckEndToEnd, ChecksReportProgressThenTheCheckDataAndACancelForgetsThem)
{
    app();
    KMXLibraryExports mx;
    ASSERT_TRUE(mx.load()) << mx.library.errorString().toStdString();
    KMXReportReceiver window(QStringLiteral("KMXCheckEndToEnd-%1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(window.isRegistered());
    const QByteArray title = window.title().toLatin1();
    mx.InitializeData();

    struct Case {
        const char *id;
        const char *kind;
        const char *package;
        QList<int> percents;
    };
    const Case cases[] = {
        // The rebar checker's own 50 follows the package test's 52.
        {"e2e-krb", "KRB", "project.KRB", {0, 8, 24, 40, 42, 40, 56, 80, 84, 100}},
        {"e2e-kvq", "KVQ", "project.KVQ9", {0, 8, 24, 40, 42, 48, 56, 64, 80, 84, 100}},
    };
    const QJsonObject floors = obj(u8R"({"floor":[
        {"floorname":"基础层","area":"1800.25","Order":0,"ID":1,"pos":0},
        {"floorname":"首层","area":"1800.25","Order":1,"ID":2,"pos":1}]})");
    for (const Case &c : cases) {
        window.clear();
        const QByteArray path = QByteArray(KMX_FIXTURES "/") + c.package;
        ASSERT_TRUE(mx.ProjectCheck(title.constData(), "http://127.0.0.1:9/", c.id, c.kind, path.constData()));
        ASSERT_TRUE(window.waitFor(5215, 120000)) << c.kind;
        EXPECT_EQ(window.percents(), c.percents) << c.kind;
        ASSERT_EQ(window.finals(), QList<int>({5215})) << c.kind;

        // The check data: GBK text, the record's length counting the terminating zero.
        const KMXReport &data = window.reports().last();
        EXPECT_TRUE(data.terminated);
        EXPECT_TRUE(data.text.contains(kgbk::encode(QStringLiteral("示例住宅楼")))) << data.text.constData();
        EXPECT_FALSE(data.text.contains('\0'));
        QJsonObject expected{{"projid", c.id},
                             {"name", QStringLiteral("示例住宅楼")},
                             {"floorarea", "3600.5"},
                             {"underarea", "1800.25"},
                             {"floor", floors.value("floor")}};
        EXPECT_EQ(data.json, expected) << data.text.constData();
        for (const KMXReport &r : window.reports()) {
            if (r.code == 5214) {
                EXPECT_EQ(r.json, (QJsonObject{{"projid", c.id}, {"step", 0}, {"percent", r.percent()}}));
            }
        }

        // The checked project waits for its extraction; a cancel now answers at once.
        window.clear();
        EXPECT_TRUE(mx.CancelTask(c.id));
        ASSERT_EQ(window.reports().size(), 1);
        EXPECT_EQ(window.reports().first().code, 5216);
        EXPECT_EQ(window.reports().first().text, QByteArray("{\"projid\":\"") + c.id + "\"}");
        EXPECT_FALSE(mx.CancelTask(c.id)); // forgotten
    }
    mx.UnInitilizeData();
}

TEST(ExtractorCheckEndToEnd, AnExtractionOfACheckedProjectEndsWithOneFinalReport)
{
    app();
    KMXLibraryExports mx;
    ASSERT_TRUE(mx.load());
    KMXReportReceiver window(QStringLiteral("KMXExtractEndToEnd-%1").arg(QCoreApplication::applicationPid()));
    const QByteArray title = window.title().toLatin1();
    mx.InitializeData();
    const QByteArray path = KMX_FIXTURES "/project.KRB";
    ASSERT_TRUE(mx.ProjectCheck(title.constData(), "http://127.0.0.1:9/", "e2e-x", "KRB", path.constData()));
    ASSERT_TRUE(window.waitFor(5215));
    window.clear();
    EXPECT_FALSE(mx.StartExtractor("{x"));
    ASSERT_TRUE(mx.StartExtractor(R"({"projid":"e2e-x","categorycode":"01","tenantid":"t","autosave":true})"));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window.finals().isEmpty(); }));
    KMXReportReceiver::spin(100); // no time bound: shows that no second final report follows
    // No service at that address: the index definitions cannot be loaded, and the task ends with
    // one report of error 3, never with one of success.
    EXPECT_EQ(window.finals(), QList<int>({5213}));
    EXPECT_EQ(window.reports().last().json.value("errorid").toInt(), 3);
    EXPECT_EQ(window.percents(), QList<int>({0, 1, 2}));
    EXPECT_FALSE(mx.CancelTask("e2e-x")); // the extraction forgot the state
    mx.UnInitilizeData();
}


// The host may unload the library while a task thread still runs (the program frees it on
// quitting): the library stays loaded, so the thread's code does not go from under it.
TEST(ExtractorCheckEndToEnd, AnUnloadWhileATaskThreadRunsLeavesTheLibraryLoaded)
{
    // Alone in a process of its own: an earlier test's load would keep the library anyway.
    if (ktest::rerunAlone())
        return;
    app();
    void *handle = ::dlopen(KMX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Init = void (*)();
    using Check = bool (*)(const char *, const char *, const char *, const char *, const char *);
    auto initialize = reinterpret_cast<Init>(::dlsym(handle, "InitializeData"));
    auto check = reinterpret_cast<Check>(::dlsym(handle, "ProjectCheck"));
    ASSERT_TRUE(initialize && check);
    KMXReportReceiver window(QStringLiteral("KMXUnload-%1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(window.isRegistered());
    const QByteArray title = window.title().toLatin1();
    initialize();
    const QByteArray path = QByteArray(KMX_FIXTURES "/project.KRB");
    ASSERT_TRUE(check(title.constData(), "http://127.0.0.1:9/", "unload-krb", "KRB", path.constData()));
    ASSERT_EQ(::dlclose(handle), 0);
    void *still = ::dlopen(KMX_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(still, nullptr) << "the library was unloaded under its task thread";
    // The thread runs on to its report, and the library ends as the program's quit ends it.
    ASSERT_TRUE(window.waitFor(5215, 120000));
    auto uninitialize = reinterpret_cast<Init>(::dlsym(still, "UnInitilizeData"));
    ASSERT_NE(uninitialize, nullptr);
    uninitialize();
    ::dlclose(still);
}

} // namespace kmxcheckendtoend_test
