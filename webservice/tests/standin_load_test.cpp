// The stand-in under load, as its own program: bodies sent without a credential are never
// opened (or only within a small cap), what it keeps of requests and of uploads of no account
// stays within its cap, requests never sent whole are answered 408 and their connections closed,
// and through all of it a user's page is served. Its memory stays under a bound named here.
#include "kwebservicestandin.h"
#include "kwstestclient.h"
#include "ktestsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <functional>
#include <vector>
#include <zlib.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_load_test {

constexpr qint64 kMiB = qint64(1) << 20;

// The program, started with the caps the test names, and what it printed.
struct Program {
    QProcess process;
    QString address;
    quint16 port = 0;
    QByteArray control;

    bool start(const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KWS_PROGRAM), QStringList{QStringLiteral("--quiet")} + arguments);
        if (!process.waitForStarted(ktest::kEventWaitMs))
            return false;
        QByteArray said;
        while (!(said.contains("control credential: ") && said.endsWith('\n')) && process.waitForReadyRead(ktest::kEventWaitMs))
            said += process.readAllStandardOutput();
        const int at = said.indexOf("listening on 127.0.0.1:");
        const int c = said.indexOf("control credential: ");
        if (at < 0 || c < 0)
            return false;
        port = quint16(said.mid(at + 23).split('\n').value(0).toUInt());
        address = QStringLiteral("127.0.0.1:%1").arg(port);
        control = said.mid(c + 20).split('\n').value(0).trimmed();
        return port != 0 && !control.isEmpty();
    }
    ~Program()
    {
        process.terminate();
        if (!process.waitForFinished(ktest::kEventWaitMs))
            process.kill();
        process.waitForFinished(ktest::kEventWaitMs);
    }
    // "VmRSS" or "VmHWM" of the process, in bytes.
    qint64 memory(const char *field) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
        return -1;
    }
};

// Raises this process's descriptor limit to its hard limit, and puts it back at the end.
struct DescriptorRoom {
    rlimit before {};
    DescriptorRoom()
    {
        ::getrlimit(RLIMIT_NOFILE, &before);
        rlimit raised = before;
        raised.rlim_cur = raised.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    ~DescriptorRoom() { ::setrlimit(RLIMIT_NOFILE, &before); }
    static qint64 soft()
    {
        rlimit now {};
        ::getrlimit(RLIMIT_NOFILE, &now);
        return now.rlim_cur == RLIM_INFINITY ? (qint64(1) << 20) : qint64(now.rlim_cur);
    }
};

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A guard against a stand-in that never answers; no expectation relies on it.
    const timeval guard{120, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    for (int at = 0; at < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += int(n);
    }
    return true;
}

// The next reply on the connection (its length given); its status, 0 when the connection ended.
int readReply(int fd, QByteArray &buffer)
{
    char chunk[65536];
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray head = buffer.left(end);
            qint64 length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() >= end + 4 + length) {
                const int status = head.mid(9, 3).toInt();
                buffer.remove(0, int(end + 4 + length));
                if (status != 100)
                    return status;
                continue;
            }
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        buffer.append(chunk, int(n));
    }
}

// One zlib stream of `mebibytes` MiB of one byte, made a MiB at a time: about 1 KiB per MiB.
QByteArray zlibOfOneByte(int mebibytes)
{
    z_stream stream = {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const QByteArray piece(int(kMiB), '[');
    QByteArray out;
    char chunk[65536];
    for (int i = 0; i <= mebibytes; ++i) {
        const bool last = i == mebibytes;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        stream.avail_in = last ? 0 : uInt(piece.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk);
            stream.avail_out = sizeof chunk;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(chunk, int(sizeof chunk - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// A pricing project's head under a made-up tenant (no account's), with a name of random text
// that does not compress much: `bytes` of it.
QByteArray uploadOfNoAccount(int index, int bytes)
{
    QByteArray name;
    QRandomGenerator random(quint32(index) + 17);
    while (name.size() < bytes)
        name += QByteArray::number(random.generate64(), 36);
    const QJsonArray tables{QJsonObject{
        {"tbname", "tb_mcisingleproj"},
        {"data", QJsonArray{QJsonObject{{"mcisingleprojid", QStringLiteral("p-load-%1").arg(index)},
                                        {"name", QString::fromLatin1(name)},
                                        {"tenantid", QStringLiteral("t-made-up-%1").arg(index)}}}}}};
    return kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
}

QByteArray post(const QByteArray &path, const QByteArray &body, const QByteArray &headers = QByteArray())
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n" + headers +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

TEST(StandinHoldsUnderLoad, BodiesWithoutACredentialAndHalfSentRequestsLeaveItsMemoryBoundedAndItServes)
{
    kwstest::ensureApplication();
    const DescriptorRoom room;
    // The caps this test names: what is kept, and the time a request begun has to arrive whole.
    const qint64 keepCap = 16 * kMiB;
    Program standin;
    ASSERT_TRUE(standin.start({"--keep-bytes", QString::number(keepCap), "--request-timeout-ms", "400"}));

    // A user's page, as the user's program asks for it.
    QFile accounts(QStringLiteral(KWS_FIXTURE_DIR "/accounts.json"));
    ASSERT_TRUE(accounts.open(QIODevice::ReadOnly));
    const QJsonObject client = QJsonDocument::fromJson(accounts.readAll()).object().value("client").toObject();
    const QByteArray basic = (client.value("key").toString() + ':' + client.value("secret").toString()).toLatin1().toBase64();
    auto userPage = [&] {
        const kwstest::Reply token = kwstest::post("http://" + standin.address + "/sso/oauth/token",
                                                   "username=demo&password=demo-pass-1", {{"Authorization", "Basic " + basic}});
        const QByteArray access = QJsonDocument::fromJson(token.body).object().value("access_token").toString().toLatin1();
        return kwstest::get("http://" + standin.address + "/kmx/personal/personal!querypages.do",
                            {{"Authorization", "Bearer " + access}});
    };
    const kwstest::Reply before = userPage();
    ASSERT_EQ(before.status, 200);
    const qint64 resident = standin.memory("VmRSS");
    ASSERT_GT(resident, 0);

    // 1,000 large bodies without a valid credential. Inflated, each bomb is 200 MiB; kept, they
    // are 200 MB of raw bodies and more of uploads.
    static_assert(300 + 300 + 100 + 150 + 150 == 1000, "a thousand bodies");
    const QByteArray bomb = zlibOfOneByte(200);
    ASSERT_LT(bomb.size(), 300 * 1024);
    const QByteArray upload = "/kmx/api/ndb!insertZlibObjs.do";
    const struct {
        const char *what;
        int times;
        QByteArray request;
        int status;
    } cases[] = {
        {"a path no route answers", 300, post("/kmx/api/ndb!noSuchRoute.do", bomb), 404},
        {"a route that needs an account's token", 300, post("/sso/authorizing/location?location=x", bomb), 401},
        {"an upload with a token never issued", 100,
         post(upload, bomb, "Authorization: Bearer 00000000000000000000000000000000\r\n"), 401},
        {"an upload without a credential whose body opens past its cap", 150, post(upload, bomb), 400},
        {"an upload of no account's project", 150, QByteArray(), 200},
    };
    for (const auto &c : cases) {
        const int fd = connectTo(standin.port);
        ASSERT_GE(fd, 0) << c.what;
        QByteArray buffer;
        int wrong = 0;
        int lastStatus = 0;
        for (int i = 0; i < c.times; ++i) {
            const QByteArray request = c.request.isEmpty() ? post(upload, uploadOfNoAccount(i, 300 * 1024)) : c.request;
            ASSERT_TRUE(sendAll(fd, request)) << c.what << " #" << i;
            lastStatus = readReply(fd, buffer);
            wrong += lastStatus != c.status;
        }
        ::close(fd);
        EXPECT_EQ(wrong, 0) << c.what << ": the last answered " << lastStatus;
    }
    // What it keeps stays within the cap: the requests' and the uploads' of no account each,
    // the newest of each whatever its size.
    const kwstest::Reply kept = kwstest::get("http://" + standin.address + "/_standin/kept", {{"Authorization", "Bearer " + standin.control}});
    ASSERT_EQ(kept.status, 200);
    const QJsonObject keptNow = QJsonDocument::fromJson(kept.body).object();
    EXPECT_LE(keptNow.value("bytes").toDouble(), double(2 * keepCap + 4 * kMiB)) << kept.body.constData();
    EXPECT_LE(keptNow.value("requests").toInt(), 2000);

    // 2,000 requests never sent whole, open together as far as descriptors allow.
    const struct {
        const char *what;
        QByteArray bytes;
        QByteArray answer;
    } halves[] = {
        {"half a request line", "GET /kmx/api/ndb!in", "HTTP/1.1 408"},
        {"a header block without its end", "GET /kmx/api/ndb!init.do HTTP/1.1\r\nHost: 127.0.0.1\r\n", "HTTP/1.1 408"},
        {"a body shorter than its length", "POST /kmx/api/ndb!insertZlibObjs.do HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n" +
                                               QByteArray(1000, 'x'), "HTTP/1.1 408"},
        {"a chunked body without its last chunk",
         "POST /kmx/api/ndb!insertZlibObjs.do HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n",
         "HTTP/1.1 408"},
        {"a body that waits for its go-ahead",
         "POST /kmx/api/ndb!insertZlibObjs.do HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 408"},
    };
    const int total = 2000;
    const int perWave = int(qMin<qint64>(total, DescriptorRoom::soft() - 256));
    ASSERT_GT(perWave, 100) << "too few file descriptors";
    int ended = 0;
    int answered = 0;
    QByteArray firstWrong;
    bool served = false;
    for (int sent = 0; sent < total;) {
        struct Open {
            int fd;
            int kind;
            QByteArray received;
        };
        std::vector<Open> open;
        for (; sent < total && int(open.size()) < perWave; ++sent) {
            const int kind = sent % int(sizeof halves / sizeof halves[0]);
            const int fd = connectTo(standin.port);
            ASSERT_GE(fd, 0) << "connection " << sent << ": " << std::strerror(errno);
            ASSERT_TRUE(sendAll(fd, halves[kind].bytes)) << halves[kind].what;
            open.push_back(Open{fd, kind, QByteArray()});
        }
        // While they are open, the user's page is served.
        if (!served) {
            const kwstest::Reply page = userPage();
            EXPECT_EQ(page.status, 200);
            EXPECT_EQ(page.body, before.body);
            served = true;
        }
        // Each ends as the stand-in answers and closes it: waited for, one event after another.
        std::vector<pollfd> polled;
        for (;;) {
            polled.clear();
            for (const Open &o : open)
                if (o.fd >= 0)
                    polled.push_back(pollfd{o.fd, POLLIN, 0});
            if (polled.empty())
                break;
            // A guard against a stand-in that never closes them; no expectation relies on it.
            const int rc = ::poll(polled.data(), nfds_t(polled.size()), 120000);
            ASSERT_GT(rc, 0) << polled.size() << " connections neither answered nor closed";
            for (const pollfd &p : polled) {
                if (!p.revents)
                    continue;
                Open &o = *std::find_if(open.begin(), open.end(), [&](const Open &x) { return x.fd == p.fd; });
                char chunk[4096];
                const ssize_t n = ::recv(o.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0) {
                    o.received.append(chunk, int(n));
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                ::close(o.fd);
                o.fd = -1;
                ++ended;
                if (o.received.startsWith(halves[o.kind].answer))
                    ++answered;
                else if (firstWrong.isEmpty())
                    firstWrong = halves[o.kind].what + QByteArray(": ") + o.received.left(120);
            }
        }
    }
    EXPECT_EQ(ended, total);
    EXPECT_EQ(answered, total) << firstWrong.constData();

    // It still serves, and its memory stayed under the bound: what it held at the start, the
    // two kept caps, a body opened within the cap for requests without a credential (twice, as
    // it grows) and room for the connections and the bodies being read.
    const kwstest::Reply after = userPage();
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.body, before.body);
    if (ktest::underSanitizer()) {
        // Their allocators keep what was freed: a peak says nothing there; the count above does.
        return;
    }
    const qint64 openedWithoutCredential = KWsDecodeLimits().maxInflatedWithoutCredential;
    const qint64 bound = resident + 2 * keepCap + 2 * openedWithoutCredential + 16 * kMiB;
    const qint64 peak = standin.memory("VmHWM");
    EXPECT_GT(peak, 0);
    EXPECT_LE(peak, bound) << "peak " << peak / kMiB << " MiB, at the start " << resident / kMiB << " MiB";
}

// An account's sign-on token from the program.
QByteArray signOn(const Program &standin, const QByteArray &user, const QByteArray &password)
{
    QFile accounts(QStringLiteral(KWS_FIXTURE_DIR "/accounts.json"));
    if (!accounts.open(QIODevice::ReadOnly))
        return QByteArray();
    const QJsonObject client = QJsonDocument::fromJson(accounts.readAll()).object().value("client").toObject();
    const QByteArray basic = (client.value("key").toString() + ':' + client.value("secret").toString()).toLatin1().toBase64();
    const kwstest::Reply token = kwstest::post("http://" + standin.address + "/sso/oauth/token", "username=" + user + "&password=" + password,
                                               {{"Authorization", "Basic " + basic}});
    return QJsonDocument::fromJson(token.body).object().value("access_token").toString().toLatin1();
}

// A pricing project of `indices` index rows under the tenant, named by its number.
QByteArray pricingProjectOf(const QString &id, const QString &tenant, int number, int indices)
{
    QByteArray text = R"([{"tbname":"tb_mcisingleproj","data":[{"mcisingleprojid":")" + id.toUtf8() + R"(","name":"工程)" +
                      QByteArray::number(number) + R"(","tenantid":")" + tenant.toUtf8() +
                      R"(","categorycode1":"101","floorarea":1200}]},{"tbname":"tb_mciprojpbselement","data":[)";
    for (int i = 0; i < indices; ++i)
        text += (i ? ",{" : "{") + QByteArray(R"("mcisingleprojid":")") + id.toUtf8() + R"(","pbselementcode":"01)" +
                QByteArray::number(i) + R"(","pbselementname":"土石方工程","unit":"元/m2","unitindex":120.5})";
    return kwstest::zlibCompress(text + "]}]");
}

// Pushes each connection's bytes as far as it takes them, all at once, until every one is sent
// (or, with `untilSent` false, until none takes more at once); the connections that failed.
int pushAll(std::vector<std::pair<int, QByteArray>> &sends, bool untilSent)
{
    std::vector<qint64> at(sends.size(), 0);
    int failed = 0;
    for (;;) {
        std::vector<pollfd> polled;
        std::vector<size_t> which;
        for (size_t i = 0; i < sends.size(); ++i)
            if (sends[i].first >= 0 && at[i] < sends[i].second.size()) {
                polled.push_back(pollfd{sends[i].first, POLLOUT, 0});
                which.push_back(i);
            }
        if (polled.empty())
            return failed;
        // A guard against a stand-in that reads nothing more; with untilSent false, the end of
        // what the system takes at once.
        const int rc = ::poll(polled.data(), nfds_t(polled.size()), untilSent ? 120000 : 0); // no time bound: as said
        if (rc <= 0)
            return untilSent ? failed + int(polled.size()) : failed;
        for (size_t k = 0; k < polled.size(); ++k) {
            if (!polled[k].revents)
                continue;
            const size_t i = which[k];
            const QByteArray &bytes = sends[i].second;
            const ssize_t n = ::send(sends[i].first, bytes.constData() + at[i], size_t(qMin<qint64>(bytes.size() - at[i], 1 << 20)),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                at[i] += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                ++failed;
                at[i] = bytes.size();
            }
        }
    }
}

// Many clients send large bodies, hold half-sent ones and both accounts upload project after
// project: the stand-in's resident memory stays under the bound named here, each account's
// oldest projects go first, and the account is told: 我的指标 lists them as gone, and their pages
// say so; the other account's pages show nothing of it.
TEST(StandinHoldsUnderLoad, ResidentMemoryStaysUnderItsBoundWhileClientsSendBodiesAndBothAccountsUpload)
{
    kwstest::ensureApplication();
    const DescriptorRoom room;
    // The caps the stand-in is given, and the bound on its memory this test holds it to: the
    // cap of all it holds, the bodies being read and one body read whole beyond them (the one
    // whose request began first is read whatever the others hold).
    const qint64 residentCap = 160 * kMiB, accountCap = 32 * kMiB, readingCap = 32 * kMiB;
    const qint64 bound = residentCap + readingCap + 64 * kMiB;
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    Program standin;
    ASSERT_TRUE(standin.start({"--resident-bytes", QString::number(residentCap), "--account-bytes", QString::number(accountCap),
                               "--reading-bytes", QString::number(readingCap), "--keep-bytes", QString::number(8 * kMiB), "--store",
                               store.path()}));
    const QByteArray demo = signOn(standin, "demo", "demo-pass-1");
    const QByteArray firm = signOn(standin, "firm", "firm-pass-2");
    ASSERT_FALSE(demo.isEmpty());
    ASSERT_FALSE(firm.isEmpty());

    // Twelve bodies of 48 MiB at once to a path no route answers: read one after another within
    // the cap, each answered.
    {
        const QByteArray request = post("/kmx/api/ndb!noSuchRoute.do", QByteArray(int(48 * kMiB), 'x'));
        std::vector<std::pair<int, QByteArray>> sends;
        for (int i = 0; i < 12; ++i) {
            const int fd = connectTo(standin.port);
            ASSERT_GE(fd, 0);
            sends.emplace_back(fd, request);
        }
        EXPECT_EQ(pushAll(sends, true), 0);
        for (auto &s : sends) {
            QByteArray buffer;
            EXPECT_EQ(readReply(s.first, buffer), 404);
            ::close(s.first);
        }
    }

    // Forty bodies begun and held half-sent while the accounts upload.
    std::vector<std::pair<int, QByteArray>> held;
    const QByteArray halfSent = "POST /kmx/api/ndb!insertZlibObjs.do HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                QByteArray::number(48 * kMiB) + "\r\n\r\n" + QByteArray(int(4 * kMiB), 'y');
    for (int i = 0; i < 40; ++i) {
        const int fd = connectTo(standin.port);
        ASSERT_GE(fd, 0);
        held.emplace_back(fd, halfSent);
    }
    pushAll(held, false);

    // Thirty projects of each account, each some MiB once opened.
    const int projects = 30;
    for (int i = 0; i < projects; ++i)
        for (const auto &account : {std::make_pair(demo, QStringLiteral("t-2001")), std::make_pair(firm, QStringLiteral("t-3001"))}) {
            const QString id = QStringLiteral("p-%1-%2").arg(account.second).arg(i);
            const kwstest::Reply reply = kwstest::post("http://" + standin.address + "/kmx/api/ndb!insertZlibObjs.do",
                                                       pricingProjectOf(id, account.second, i, 6000), {{"Authorization", "Bearer " + account.first}});
            ASSERT_EQ(reply.status, 200) << id.toStdString() << ": " << reply.body.constData();
        }
    const qint64 residentWhileHeld = standin.memory("VmRSS");
    for (auto &h : held)
        ::close(h.first);

    // Each account's newest project is there, its oldest has gone and it is told so; neither
    // account reads the other's.
    // Under the sanitizers their allocators hold what was freed: what goes then depends on them,
    // not on the bound; the uploads were answered all the same.
    if (ktest::underSanitizer())
        return;
    const QString product = "http://" + standin.address + "/kmx/";
    auto page = [&](const QString &path, const QByteArray &token) {
        return QString::fromUtf8(kwstest::get(product + path, {{"Authorization", "Bearer " + token}}).body);
    };
    for (const auto &account : {std::make_pair(demo, QStringLiteral("t-2001")), std::make_pair(firm, QStringLiteral("t-3001"))}) {
        const QString other = account.second == QLatin1String("t-2001") ? QStringLiteral("t-3001") : QStringLiteral("t-2001");
        // What fits stays: no more goes than the bound asks for (an account's share here holds some
        // of its projects).
        for (int last = projects - 3; last < projects; ++last) {
            const QString newest = page("mci/mci-examine!examine.do?mcisingleprojid=p-" + account.second + "-" + QString::number(last), account.first);
            EXPECT_TRUE(newest.contains(QStringLiteral("<b id=\"kws-name\">工程%1</b>").arg(last))) << account.second.toStdString() << " " << last;
        }
        const QString oldest = page("mci/mci-examine!examine.do?mcisingleprojid=p-" + account.second + "-0", account.first);
        EXPECT_TRUE(oldest.contains(QStringLiteral("kws-gone"))) << account.second.toStdString() << oldest.toStdString();
        EXPECT_TRUE(oldest.contains(QStringLiteral("工程“工程0”的指标数据已不在服务上"))) << oldest.toStdString();
        const QString mine = page("personal/personal!querypages.do", account.first);
        EXPECT_TRUE(mine.contains(QStringLiteral("已清理的工程"))) << account.second.toStdString();
        EXPECT_TRUE(mine.contains(QStringLiteral("<td>工程0</td>"))) << account.second.toStdString();
        // The other's project that went reads as one that never arrived.
        const QString othersGone = page("mci/mci-examine!examine.do?mcisingleprojid=p-" + other + "-0", account.first);
        EXPECT_FALSE(othersGone.contains(QStringLiteral("kws-gone"))) << othersGone.toStdString();
        EXPECT_TRUE(othersGone.contains(QStringLiteral("kws-empty"))) << othersGone.toStdString();
        // Its save is refused as gone; the other's as a project that never arrived.
        auto save = [&](const QString &tenant) {
            return QJsonDocument::fromJson(kwstest::post(product + "api/ndb!saveIndexLibrary.do", "projid=p-" + tenant.toUtf8() + "-0",
                                                         {{"Authorization", "Bearer " + account.first},
                                                          {"Content-Type", "application/x-www-form-urlencoded"}})
                                               .body)
                .object();
        };
        EXPECT_EQ(save(account.second).value("msg").toString(), QStringLiteral("这个工程的指标数据已不在服务上，请在客户端重新计算并上传后再保存"));
        EXPECT_EQ(save(other), (QJsonObject{{"result", "fail"}, {"msg", "no such project"}}));
    }
    const qint64 peak = standin.memory("VmHWM");
    EXPECT_LE(residentWhileHeld, residentCap + readingCap) << residentWhileHeld / kMiB << " MiB";
    EXPECT_LE(peak, bound) << "peak " << peak / kMiB << " MiB";
}

// Every byte until the server closes the connection.
QByteArray readToTheEnd(int fd)
{
    QByteArray received;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return received;
        received.append(chunk, int(n));
    }
}

// The bodies of the whole replies (by their lengths) in what arrived, in order.
QList<QByteArray> replyBodies(const QByteArray &received)
{
    QList<QByteArray> bodies;
    for (int at = 0;;) {
        const int end = received.indexOf("\r\n\r\n", at);
        if (end < 0)
            return bodies;
        qint64 length = -1;
        for (const QByteArray &line : received.mid(at, end - at).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (length < 0 || end + 4 + length > received.size())
            return bodies;
        bodies.append(received.mid(end + 4, int(length)));
        at = int(end + 4 + length);
    }
}

// A client that shuts its sending side once it has asked gets every reply it asked in full:
// replies larger than the stand-in queues for a client at once, several asked together, one held
// back by a delay; only a reply held without end is not waited for.
TEST(StandinHoldsUnderLoad, AClientThatShutsItsSendingSideGetsEveryReplyItAskedInFull)
{
    kwstest::ensureApplication();
    QByteArray big(8 << 20, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char('a' + (i * 7 + i / 4096) % 26);
    KWebServiceStandin standin;
    standin.addRoute(KWsService::Product, "big.do", "GET", [big](const KWsRecordedRequest &) {
        KWsReply reply;
        reply.contentType = "application/octet-stream";
        reply.body = big;
        return reply;
    });
    ASSERT_TRUE(standin.start());
    const QByteArray get = "GET /kmx/big.do HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct {
        const char *what;
        int asked;
        std::function<void()> script;
        int whole;
    } cases[] = {
        {"one reply of 8 MiB", 1, [] {}, 1},
        {"three replies asked together", 3, [] {}, 3},
        {"a reply held back by a delay", 1, [&] { standin.scriptFault("big.do", KWsFault::Delay, 1, 300); }, 1},
        {"a reply held back, then two more", 3, [&] { standin.scriptFault("big.do", KWsFault::Delay, 1, 300); }, 3},
        {"a reply held without end", 1, [&] { standin.scriptFault("big.do", KWsFault::Never, 1); }, 0},
    };
    for (const auto &c : cases) {
        c.script();
        const int fd = connectTo(standin.port());
        ASSERT_GE(fd, 0) << c.what;
        QByteArray asked;
        for (int i = 0; i < c.asked; ++i)
            asked += get;
        ASSERT_TRUE(sendAll(fd, asked)) << c.what;
        ASSERT_EQ(::shutdown(fd, SHUT_WR), 0) << c.what;
        const QByteArray received = readToTheEnd(fd);
        ::close(fd);
        const QList<QByteArray> bodies = replyBodies(received);
        EXPECT_EQ(bodies.size(), c.whole) << c.what << ": " << received.size() << " bytes arrived";
        for (const QByteArray &body : bodies)
            EXPECT_TRUE(body == big) << c.what << ": a body of " << body.size() << " bytes";
        standin.clearFaults();
    }
}

// A form of a hundred thousand items makes one line of the log and of the requests' view, its
// first items shown (a password among them masked) and the rest counted; the log of a stand-in
// that keeps two thousand lines stays small whatever its bodies held.
TEST(StandinHoldsUnderLoad, ALogLineStaysALineWhateverTheFormHeld)
{
    kwstest::ensureApplication();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    QByteArray form = "user=demo&passwd=not-shown";
    for (int i = 0; i < 100000; ++i)
        form += "&a=b";
    ASSERT_EQ(kwstest::post(standin.productUrl() + "login!oatutoken.do", form).status, 200);
    const QString line = standin.logLines().last();
    EXPECT_LT(line.size(), 4096) << line.left(200).toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("user=demo&passwd=***&a=b"))) << line.left(200).toStdString();
    // 100,002 items, 40 of them shown.
    EXPECT_TRUE(line.endsWith(QStringLiteral("&... (99962 more)"))) << line.right(200).toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("not-shown")));
}

// The records of a one-entry zip, each of which may say its own method, check sum and sizes.
struct ZipRecords {
    QByteArray data;                 // the entry's bytes
    bool deflate = true;
    bool descriptor = false;         // the sizes follow the data (flag 8)
    int localMethodDelta = 0;        // the entry's record says another method
    quint32 localCrcXor = 0, localCompressedDelta = 0, localSizeDelta = 0;
    quint32 centralCrcXor = 0, centralCompressedDelta = 0, centralSizeDelta = 0;
    quint32 descriptorCrcXor = 0, descriptorSizeDelta = 0;
};

using kwstest::put16;
using kwstest::put32;

QByteArray zipOf(const ZipRecords &z)
{
    const QByteArray packed = z.deflate ? kwstest::rawDeflate(z.data) : z.data;
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(z.data.constData()), uInt(z.data.size())));
    const quint16 method = z.deflate ? 8 : 0;
    const quint16 flags = z.descriptor ? 0x0008 : 0;
    const QByteArray name = "data.json";
    QByteArray zip;
    put32(zip, 0x04034b50);
    put16(zip, 20);
    put16(zip, flags);
    put16(zip, quint32(method + z.localMethodDelta));
    put32(zip, 0);
    // With a descriptor the entry's own record leaves the sizes at zero.
    put32(zip, z.descriptor ? 0 : crc ^ z.localCrcXor);
    put32(zip, z.descriptor ? 0 : quint32(packed.size()) + z.localCompressedDelta);
    put32(zip, z.descriptor ? 0 : quint32(z.data.size()) + z.localSizeDelta);
    put16(zip, quint32(name.size()));
    put16(zip, 0);
    zip += name + packed;
    if (z.descriptor) {
        put32(zip, 0x08074b50);
        put32(zip, crc ^ z.descriptorCrcXor);
        put32(zip, quint32(packed.size()));
        put32(zip, quint32(z.data.size()) + z.descriptorSizeDelta);
    }
    const quint32 cdOffset = quint32(zip.size());
    QByteArray cd;
    put32(cd, 0x02014b50);
    put16(cd, 20);
    put16(cd, 20);
    put16(cd, flags);
    put16(cd, method);
    put32(cd, 0);
    put32(cd, crc ^ z.centralCrcXor);
    put32(cd, quint32(packed.size()) + z.centralCompressedDelta);
    put32(cd, quint32(z.data.size()) + z.centralSizeDelta);
    put16(cd, quint32(name.size()));
    for (int i = 0; i < 4; ++i)
        put16(cd, 0);
    put32(cd, 0);
    put32(cd, 0);
    cd += name;
    zip += cd;
    put32(zip, 0x06054b50);
    put32(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, quint32(cd.size()));
    put32(zip, cdOffset);
    put16(zip, 0);
    return zip;
}

// A zip whose records disagree with each other or with the entry (its check sum, its sizes, its
// method) is refused and kept nowhere, however the records that agree would read it; one whose
// records all agree is taken, with its sizes after the data or before.
TEST(StandinHoldsUnderLoad, AZipWhoseCheckSumOrSizesDisagreeIsRefusedAndKeptNowhere)
{
    kwstest::ensureApplication();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const auto rows = [](const QString &id) {
        return QJsonDocument(QJsonArray{QJsonObject{{"tbname", "tb_mcisingleproj"},
                                                    {"data", QJsonArray{QJsonObject{{"mcisingleprojid", id}, {"name", "工程"}}}}}})
            .toJson(QJsonDocument::Compact);
    };
    struct Case {
        const char *what;
        std::function<void(ZipRecords &)> lie;
        bool taken;
    };
    const Case cases[] = {
        {"every record agreeing", [](ZipRecords &) {}, true},
        {"every record agreeing, stored", [](ZipRecords &z) { z.deflate = false; }, true},
        {"the sizes after the data, agreeing", [](ZipRecords &z) { z.descriptor = true; }, true},
        {"the entry's record with another check sum", [](ZipRecords &z) { z.localCrcXor = 1; }, false},
        {"the directory with another check sum", [](ZipRecords &z) { z.centralCrcXor = 0x80000000u; }, false},
        {"both records with the same wrong check sum", [](ZipRecords &z) { z.localCrcXor = z.centralCrcXor = 4; }, false},
        {"the entry's record with a larger size", [](ZipRecords &z) { z.localSizeDelta = 1; }, false},
        {"the entry's record with a smaller compressed size", [](ZipRecords &z) { z.localCompressedDelta = quint32(-1); }, false},
        {"the directory with a larger size", [](ZipRecords &z) { z.centralSizeDelta = 10; }, false},
        {"the directory with a smaller size", [](ZipRecords &z) { z.centralSizeDelta = quint32(-10); }, false},
        {"both records with the same smaller size",
         [](ZipRecords &z) { z.localSizeDelta = z.centralSizeDelta = quint32(-10); }, false},
        {"the directory with a smaller compressed size", [](ZipRecords &z) { z.centralCompressedDelta = quint32(-2); }, false},
        {"the entry's record with another method", [](ZipRecords &z) { z.localMethodDelta = -8; }, false},
        {"the descriptor with another check sum", [](ZipRecords &z) { z.descriptor = true; z.descriptorCrcXor = 2; }, false},
        {"the descriptor with a larger size", [](ZipRecords &z) { z.descriptor = true; z.descriptorSizeDelta = 3; }, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("p-zip-%1").arg(++n);
        ZipRecords z;
        z.data = rows(id);
        c.lie(z);
        const kwstest::Reply reply = kwstest::post(standin.productUrl() + "api/ndb!insertObjs.do", zipOf(z));
        EXPECT_EQ(reply.status, c.taken ? 200 : 400) << c.what << ": " << reply.body.constData();
        EXPECT_EQ(standin.uploads(id).size(), c.taken ? 1 : 0) << c.what;
        if (!c.taken)
            EXPECT_EQ(standin.requests().last().body.kind, KWsDecodedBody::Kind::Undecodable) << c.what;
    }
}

} // namespace standin_load_test
