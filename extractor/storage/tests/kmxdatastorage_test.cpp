/*
 * Drives the blocking HTTP client and the data storage built on it against a scripted loopback
 * server. A test scripts a reply, makes the call, then compares the outcome with the requests the
 * server recorded. Client and server share the test's thread, so the server answers while the
 * client's event loop runs. The storage is one instance for the process: a test that takes it sets
 * its address and time-out first and frees it at the end, so no setting reaches the next test.
 */
#include "storage/kmxdatastorage.h"
#include "ktestsupport.h"
#include "storage/kmxhttpclient.h"

#include "kmxtesthttpserver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>


// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxdatastorage_test {

namespace {

// Overwrites both settings of the shared instance, so a test depends on nothing set before it. A
// test that waits for a time-out passes a shorter one.
TKMXDataStorage *storageFor(const QString &baseUrl, int timeout = 5000)
{
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    storage->SetServerUrl(baseUrl.toLatin1());
    storage->SetRequestTimeout(timeout);
    return storage;
}

} // namespace

TEST(ExtractorStorage, ServerGetDecodesUtf8IntoGbkAndGivesNothingOnFailure)
{
    KTestHttpServer server;
    TKMXDataStorage *storage = storageFor(server.baseUrl());
    // The source text is UTF-8, the expected text GBK: the two Chinese characters take six bytes
    // in the body and four in the result. FF never occurs in valid UTF-8, so the last body must
    // give nothing at all, not its readable part.
    const struct {
        int status;
        QByteArray body;
        QByteArray expected;
    } cases[] = {
        {200, QByteArray(), QByteArray()},
        {200, "[{\"name\":\"钢筋\"}]", "[{\"name\":\"\xB8\xD6\xBD\xEE\"}]"},
        {200, "plain", "plain"},
        {500, "{\"error\":\"failed\"}", QByteArray()},
        {404, "missing", QByteArray()},
        {200, "broken \xFF\xFE utf-8", QByteArray()},
    };
    for (const auto &c : cases) {
        server.reply(c.status, c.body);
        EXPECT_EQ(storage->ServerGet("krb/data.do", "?projid=7"), c.expected) << c.status << " " << c.body.constData();
    }
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().last().method, QByteArray("GET"));
    // The base URL ends with a slash and the name has none in front, so the parts join with a
    // single slash.
    EXPECT_EQ(server.requests().last().path, QByteArray("/krb/data.do?projid=7"));

    storage->SetServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(KTestHttpServer::closedPort()).toLatin1());
    EXPECT_EQ(storage->ServerGet("krb/data.do", ""), QByteArray());
    TKMXDataStorage::FreeInstance();
}

TEST(ExtractorStorage, RepliesAboveTheCapFailWithoutBeingHeld)
{
    KTestHttpServer server;
    // The limit itself still passes: 1000 bytes succeed, 1001 fail with an empty body and an error
    // text.
    KMXSetHttpReplyCap(1000);
    const struct {
        int size;
        bool succeeds;
    } cases[] = {{1000, true}, {1001, false}, {300000, false}};
    for (const auto &c : cases) {
        server.reply(200, QByteArray(c.size, 'x'));
        const TKMXHttpReply reply = KMXHttpGet(server.baseUrl() + "big.do", 5000);
        EXPECT_EQ(reply.Succeeded, c.succeeds) << c.size;
        EXPECT_EQ(reply.Body.size(), c.succeeds ? c.size : 0) << c.size;
        EXPECT_EQ(reply.Error.isEmpty(), c.succeeds) << c.size << " " << reply.Error.toStdString();
    }
    // The cap holds for the whole process, so it is set back for the tests that follow. A failed
    // EXPECT does not leave the function, so this line is still reached.
    KMXSetHttpReplyCap(0);
    EXPECT_EQ(KMXHttpReplyCap(), qint64(64) << 20);
}

TEST(ExtractorStorage, PostObjectsSendsOneEntryOfAsciiJson)
{
    KTestHttpServer server;
    TKMXDataStorage *storage = storageFor(server.baseUrl());
    server.reply(200, "ok");
    // QJsonObject keeps its keys sorted, so "data" comes out before "tbname" and "n" before the
    // Chinese key. The text expected below relies on that order.
    const QJsonArray tables{QJsonObject{{"tbname", "工程"}, {"data", QJsonArray{QJsonObject{{"名称", "一层"}, {"n", 2}}}}}};
    ASSERT_TRUE(storage->PostObjects(tables));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, QByteArray("POST"));
    EXPECT_EQ(server.requests()[0].path, QByteArray("/api/ndb!insertObjs.do?"));

    // A real zip reader opens the body: one entry, named by the seven GBK bytes, holding the
    // JSON in pure ASCII.
    QTemporaryDir dir;
    const QString path = dir.path() + "/body.zip";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(server.requests()[0].body);
    file.close();
    QProcess python;
    // zipfile reads a name without the UTF-8 flag as cp437, so encoding it back gives the raw
    // bytes: seven bytes, fourteen hex digits. A byte above 127 in the entry makes the ASCII
    // decode raise, which leaves the second line empty.
    python.start("/usr/bin/python3",
                 {"-c", "import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "names = z.namelist()\n"
                        "print(len(names), names[0].encode('cp437').hex())\n"
                        "sys.stdout.write(z.read(names[0]).decode('ascii'))\n",
                  path});
    ASSERT_TRUE(python.waitForFinished(ktest::kEventWaitMs));
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    // print ends the first line and write adds no newline, so the split gives exactly two pieces
    // when the JSON holds no line break.
    ASSERT_EQ(lines.size(), 2) << python.readAllStandardError().constData();
    EXPECT_EQ(lines[0], QByteArray("1 a3bd5e305ea3bd"));
    EXPECT_EQ(lines[1], QByteArray("[{\"data\":[{\"n\":2,\"\\u540d\\u79f0\":\"\\u4e00\\u5c42\"}],"
                                   "\"tbname\":\"\\u5de5\\u7a0b\"}]"));
    TKMXDataStorage::FreeInstance();
}

TEST(ExtractorStorage, PostObjectsFailsUnlessTheServiceAccepts)
{
    KTestHttpServer server;
    // The time-out is short because three calls below wait it out in full, about 1.2 seconds
    // together.
    TKMXDataStorage *storage = storageFor(server.baseUrl(), 400);
    const QJsonArray tables{QJsonObject{{"tbname", "t"}, {"data", QJsonArray()}}};
    server.reply(500, "{\"error\":1}");
    EXPECT_FALSE(storage->PostObjects(tables));
    // Success hangs on the 2xx status alone; an empty body is accepted.
    server.reply(204, QByteArray());
    EXPECT_TRUE(storage->PostObjects(tables));

    // A service that never answers: the request reaches it and is given up at its time-out.
    server.neverReply();
    // The count taken before the call shows that the request went out exactly once, without a
    // second try.
    int asked = server.requests().size();
    EXPECT_FALSE(storage->PostObjects(tables));
    EXPECT_EQ(server.requests().size(), asked + 1);
    EXPECT_EQ(storage->ServerGet("x.do", ""), QByteArray());
    EXPECT_EQ(KMXHttpPost(server.baseUrl() + "x.do", "{}", 400).Error, QStringLiteral("time-out after 400 ms"));

    // A task cancelled once its request is out stops it at once: by the cancel, never by a
    // time-out, which here would come only after the test's own.
    const int never = 3600 * 1000;
    // One hour, 3,600,000 ms, still fits an int.
    storage->SetRequestTimeout(never);
    asked = server.requests().size();
    EXPECT_FALSE(storage->PostObjects(tables, [&] { return server.requests().size() > asked; }));
    EXPECT_EQ(server.requests().size(), asked + 1);
    // Counted anew: against the old count the test for cancelling would be true from the start,
    // before this request was sent.
    asked = server.requests().size();
    EXPECT_EQ(KMXHttpPost(server.baseUrl() + "x.do", "{}", never, [&] { return server.requests().size() > asked; }).Error,
              QStringLiteral("cancelled"));

    storage->SetServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(KTestHttpServer::closedPort()).toLatin1());
    EXPECT_FALSE(storage->PostObjects(tables));
    TKMXDataStorage::FreeInstance();
}

TEST(ExtractorStorage, OneInstanceForEveryThread)
{
    TKMXDataStorage *seen[4] = {};
    QThread *threads[4];
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // start. Each thread writes its own slot, so the array needs no lock.
        threads[i] = QThread::create([&seen, i] { seen[i] = TKMXDataStorage::Instance(); });
        threads[i]->start();
    }
    for (QThread *t : threads) {
        // The slots may be read, and the thread object deleted, once the thread has ended.
        t->wait();
        delete t;
    }
    for (TKMXDataStorage *s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_TRUE(seen[0]->ModuleFolder().endsWith('/'));
    EXPECT_EQ(seen[0]->EngineLibraryPath(), seen[0]->ModuleFolder() + "libKTBEngine.so");
    TKMXDataStorage::FreeInstance();
}

} // namespace kmxdatastorage_test
