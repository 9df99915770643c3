// The stand-in's record of a request against what the request changed and what it answered:
// whoever sees what a request changed (its upload, a save into an index library, a token it
// issued) sees its record too, and a client that has its reply finds the request in the log,
// while other clients' requests are answered on the other handler threads at the same time.
#include "kwebservicestandin.h"
#include "kwstestclient.h"
#include "ktestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_records_test {

const QString kTenant = QStringLiteral("t-records");
const QString kUpload = QStringLiteral("api/ndb!insertZlibObjs.do");
const QString kSave = QStringLiteral("api/ndb!saveIndexLibrary.do");
const QString kSignOn = QStringLiteral("oauth/token");

// One request on a connection of its own, answered and closed by the stand-in; the status of
// the reply, 0 when none came. Blocking, for a thread of its own; a reply that never comes ends
// it at the tests' bound of a wait for an event.
int exchange(quint16 port, const QByteArray &method, const QString &url, const QByteArray &body,
             const QByteArray &extraHeaders = QByteArray())
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    timeval bound{ktest::kEventWaitMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray received;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const QUrl parsed(url);
        const QByteArray request = method + ' ' + parsed.path(QUrl::FullyEncoded).toLatin1() +
                                   (parsed.hasQuery() ? '?' + parsed.query(QUrl::FullyEncoded).toLatin1() : QByteArray()) +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                                   QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
        qint64 sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            received.append(chunk, int(n));
        }
    }
    ::close(fd);
    if (!received.startsWith("HTTP/1.1 "))
        return 0;
    return received.mid(9, 3).toInt();
}

QByteArray projectUpload(const QString &project)
{
    const QJsonArray tables{QJsonObject{
        {"tbname", "tb_mcisingleproj"},
        {"data", QJsonArray{QJsonObject{{"mcisingleprojid", project}, {"name", "一号楼"}, {"tenantid", kTenant}}}}}};
    return kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
}

// The records of the path that the client sent (its requests carry "client=N").
int recordsOf(const KWebServiceStandin &standin, const QString &path, KWsService service, int client)
{
    int count = 0;
    for (const KWsRecordedRequest &r : standin.requests(path, service))
        if (r.queryValue(QStringLiteral("client")) == QString::number(client))
            ++count;
    return count;
}

} // namespace standin_records_test

// Clients send at once on threads of their own, each a round after the other; the test's thread
// reads, again and again until they are done, what the requests changed and then their records:
// each time there are at least as many records as changes seen. Each client, as soon as it has a
// reply, finds its request among the records, and in the log as a line.
TEST(StandinRecords, ARequestIsRecordedBeforeWhatItChangedIsSeenAndBeforeItsReply)
{
    using namespace standin_records_test;
    kwstest::ensureApplication();
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    const quint16 port = standin.port();
    const QByteArray basic = "Authorization: Basic " + (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64() + "\r\n";
    const KWebServiceStandin::Account demo = standin.demoAccount();

    constexpr int kClients = 4;
    constexpr int kRounds = 150;
    const struct Case {
        const char *name;
        KWsService service;
        QString path;
        // One round of a client: its requests, each answered 200, the last the one observed.
        std::function<bool(int client, int round)> round;
        // What the requests changed so far, as a count of the rounds it shows.
        std::function<int()> changes;
    } cases[] = {
        {"upload", KWsService::Product, kUpload,
         [&](int client, int round) {
             return exchange(port, "POST", standin.url(KWsService::Product, kUpload) + QStringLiteral("?client=%1").arg(client),
                             projectUpload(QStringLiteral("up-%1-%2").arg(client).arg(round))) == 200;
         },
         [&] { return standin.projectIdsOf(kTenant).size(); }},
        {"save", KWsService::Product, kSave,
         [&](int client, int round) {
             const QString project = QStringLiteral("save-%1-%2").arg(client).arg(round);
             return exchange(port, "POST", standin.url(KWsService::Product, kUpload), projectUpload(project)) == 200 &&
                    exchange(port, "POST", standin.url(KWsService::Product, kSave) + QStringLiteral("?client=%1").arg(client),
                             "projid=" + project.toLatin1() + "&tenantid=" + kTenant.toLatin1(),
                             "Content-Type: application/x-www-form-urlencoded\r\n") == 200;
         },
         [&] { return standin.indexLibrary(kTenant).size(); }},
        {"sign-on", KWsService::Account, kSignOn,
         [&](int client, int) {
             return exchange(port, "POST", standin.url(KWsService::Account, kSignOn) + QStringLiteral("?client=%1").arg(client),
                             "username=" + demo.user.toUtf8() + "&password=" + demo.password.toUtf8(),
                             basic + "Content-Type: application/x-www-form-urlencoded\r\n") == 200;
         },
         // An access and a refresh token each.
         [&] { return standin.issuedTokens().size() / 2; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standin.clearRequests();
        const int changedBefore = c.changes();
        std::atomic<int> running{kClients};
        std::atomic<int> failedRounds{0};
        std::atomic<int> unrecordedReplies{0};
        std::atomic<int> unloggedReplies{0};
        std::vector<std::thread> clients;
        for (int client = 0; client < kClients; ++client) {
            clients.emplace_back([&, client] {
                for (int round = 1; round <= kRounds; ++round) {
                    if (!c.round(client, round)) {
                        ++failedRounds;
                        continue;
                    }
                    if (recordsOf(standin, c.path, c.service, client) < round)
                        ++unrecordedReplies;
                    const QString line = QStringLiteral("/%1?client=%2 -> 200").arg(c.path).arg(client);
                    int logged = 0;
                    for (const QString &l : standin.logLines())
                        logged += l.contains(line) ? 1 : 0;
                    if (logged < round)
                        ++unloggedReplies;
                }
                --running;
            });
        }
        // Polled until the clients are done, which ends the loop; the changes are read first.
        int polls = 0;
        int seenAhead = 0;
        QString firstAhead;
        while (running.load() > 0) {
            const int changed = c.changes() - changedBefore;
            const int recorded = standin.requests(c.path, c.service).size();
            ++polls;
            if (recorded < changed) {
                if (seenAhead++ == 0)
                    firstAhead = QStringLiteral("%1 changes seen, %2 records").arg(changed).arg(recorded);
            }
        }
        for (std::thread &t : clients)
            t.join();
        EXPECT_EQ(failedRounds.load(), 0);
        EXPECT_EQ(seenAhead, 0) << "of " << polls << " reads, first: " << firstAhead.toStdString();
        EXPECT_EQ(unrecordedReplies.load(), 0);
        EXPECT_EQ(unloggedReplies.load(), 0);
        EXPECT_EQ(c.changes() - changedBefore, kClients * kRounds);
        EXPECT_EQ(standin.requests(c.path, c.service).size(), kClients * kRounds);
    }
}
