#include "kwebservicestandin.h"
#include "kwsrequestparser.h"
#include "kwstestclient.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_request_test {

namespace {

struct Parsed {
    KWsRequestParser::State state;
    int status = 0;
    QList<KWsHttpRequest> requests;
};

Parsed parse(const QByteArray &bytes, int step = 0, KWsRequestParser::Limits limits = KWsRequestParser::Limits())
{
    KWsRequestParser parser(limits);
    Parsed out;
    if (step <= 0) {
        out.state = parser.feed(bytes);
    } else {
        for (int i = 0; i < bytes.size(); i += step)
            out.state = parser.feed(bytes.mid(i, step));
    }
    KWsHttpRequest r;
    while (parser.takeRequest(r))
        out.requests.append(r);
    out.status = parser.errorStatus();
    out.state = parser.state();
    return out;
}

// The bytes on a plain socket, without Qt, and what comes back until the server closes the
// connection; a guard bounds the wait for a server that never answers.
QByteArray exchangeOnAPlainSocket(quint16 port, const QByteArray &bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return QByteArray();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray received;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size()) {
        pollfd readable{fd, POLLIN, 0};
        char buffer[4096];
        while (::poll(&readable, 1, ktest::kEventWaitMs) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.append(buffer, int(n));
        }
    }
    ::close(fd);
    return received;
}

} // namespace

TEST(StandinRequestParser, MalformedRequestsEndInAStatus)
{
    const QByteArray big(70 * 1024, 'a');
    const struct {
        const char *what;
        QByteArray bytes;
        int status;
    } cases[] = {
        {"no version", "GET /\r\n\r\n", 400},
        {"blank in target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"target without slash", "GET index.html HTTP/1.1\r\n\r\n", 400},
        {"unknown version", "GET / HTTP/2.0\r\n\r\n", 400},
        {"binary method", QByteArray("G\x01T / HTTP/1.1\r\n\r\n"), 400},
        {"bare LF", "GET / HTTP/1.1\nHost: x\r\n\r\n", 400},
        {"folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
        {"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"conflicting lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"length and chunks", "POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 400},
        {"bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"chunk without CRLF", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n", 400},
        {"endless chunk size line", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(2000, '0'), 400},
        {"body above 64 MiB", "POST / HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n", 413},
        {"length of 19 digits", "POST / HTTP/1.1\r\nContent-Length: 1000000000000000000\r\n\r\n", 413},
        {"chunk above 64 MiB", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4000001\r\n", 413},
        {"chunk size overflowing", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n", 413},
        {"header block above 64 KiB", "GET / HTTP/1.1\r\nX: " + big + "\r\n\r\n", 413},
        {"unterminated header block above 64 KiB", "GET / HTTP/1.1\r\nX: " + big, 413},
    };
    for (const auto &c : cases) {
        for (int step : {0, 7}) {
            const Parsed p = parse(c.bytes, step);
            EXPECT_EQ(p.state, KWsRequestParser::State::Failed) << c.what << " step " << step;
            EXPECT_EQ(p.status, c.status) << c.what << " step " << step;
            EXPECT_TRUE(p.requests.isEmpty()) << c.what;
        }
    }
}

TEST(StandinRequestParser, BodiesByLengthAndByChunksInAnyPieces)
{
    const QByteArray stream =
        "POST /a?x=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"
        "POST /b HTTP/1.1\r\ntransfer-encoding: Chunked\r\n\r\n3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nTrailer: t\r\n\r\n"
        "\r\nGET /c HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
    for (int step : {0, 1, 3, 64}) {
        const Parsed p = parse(stream, step);
        ASSERT_EQ(p.requests.size(), 3) << "step " << step;
        EXPECT_EQ(p.requests[0].rawPath(), QByteArray("/a"));
        EXPECT_EQ(p.requests[0].rawQuery(), QByteArray("x=1"));
        EXPECT_EQ(p.requests[0].body, QByteArray("hello"));
        EXPECT_EQ(p.requests[1].body, QByteArray("abcde"));
        EXPECT_FALSE(p.requests[1].hasQuery());
        EXPECT_TRUE(p.requests[2].keepAlive());
        EXPECT_EQ(p.state, KWsRequestParser::State::NeedMore);
    }
    // A head near its limit arriving a byte at a time, then one past it, and a trailer so.
    const QByteArray nearLimit = "GET /big HTTP/1.1\r\nX-Filler: " + QByteArray(60 * 1024, 'f') + "\r\n\r\n";
    const Parsed big = parse(nearLimit + nearLimit, 1);
    ASSERT_EQ(big.requests.size(), 2);
    EXPECT_EQ(big.requests[1].header("X-Filler").size(), 60 * 1024);
    EXPECT_EQ(parse("GET /big HTTP/1.1\r\nX-Filler: " + QByteArray(65 * 1024, 'f') + "\r\n\r\n", 1).status, 413);
    EXPECT_EQ(parse("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nT: " + QByteArray(30 * 1024, 't') + "\r\n\r\n", 1)
                  .requests.size(),
              1);
    EXPECT_FALSE(parse("GET / HTTP/1.0\r\n\r\n").requests[0].keepAlive());
    EXPECT_FALSE(parse("GET / HTTP/1.1\r\nConnection: close\r\n\r\n").requests[0].keepAlive());

    // Chunks adding up beyond the limit stop at it.
    KWsRequestParser::Limits limits;
    limits.maxBodyBytes = 8;
    EXPECT_EQ(parse("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n5\r\nworld\r\n0\r\n\r\n", 0, limits).status, 413);

    KWsRequestParser parser;
    parser.feed("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    EXPECT_TRUE(parser.takeContinueRequest());
    EXPECT_FALSE(parser.takeContinueRequest());
    EXPECT_EQ(parser.feed("abc"), KWsRequestParser::State::Ready);
}

TEST(StandinRequestParser, OnTheWireKeepAliveAndRefusals)
{
    kwstest::ensureApplication();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    ASSERT_TRUE(standin.addReply(QJsonObject{{"path", "ping.do"}, {"body", "pong"}}));

    // Two requests, one sent before the first reply was read, on one connection.
    const kwstest::RawResult two = kwstest::raw(standin.port(),
        "GET /kmx/ping.do HTTP/1.1\r\nHost: x\r\n\r\nGET /kmx//ping.do?q HTTP/1.1\r\nHost: x\r\n\r\n", 500);
    EXPECT_EQ(two.received.count("HTTP/1.1 200 OK"), 2) << two.received.constData();
    EXPECT_FALSE(two.closedByServer);

    const struct {
        const char *what;
        QByteArray bytes;
        const char *statusLine;
    } refusals[] = {
        {"malformed request line", "HELLO\r\n\r\n", "HTTP/1.1 400"},
        {"huge header block", "GET /kmx/ping.do HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'h') + "\r\n\r\n", "HTTP/1.1 413"},
        {"huge declared body", "POST /kmx/ping.do HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\nabc", "HTTP/1.1 413"},
    };
    for (const auto &r : refusals) {
        const kwstest::RawResult result = kwstest::raw(standin.port(), r.bytes);
        EXPECT_TRUE(result.received.startsWith(r.statusLine)) << r.what << ": " << result.received.left(80).constData();
        EXPECT_TRUE(result.received.contains("Connection: close")) << r.what;
        EXPECT_TRUE(result.closedByServer) << r.what;
    }

    // curl sends a chunked body with "Expect: 100-continue".
    const kwstest::CurlResult chunked = kwstest::curl({"-i", "-H", "Transfer-Encoding: chunked", "-H", "Expect: 100-continue",
                                                       "--data-binary", "@-", standin.productUrl() + "ping.do"},
                                                      QByteArray(100000, 'c'));
    EXPECT_EQ(chunked.exitCode, 0);
    EXPECT_TRUE(chunked.output.contains("HTTP/1.1 405")) << chunked.output.left(200).constData();
    ASSERT_FALSE(standin.requests().isEmpty());
    EXPECT_EQ(standin.requests().last().rawBody.size(), 100000);
    EXPECT_EQ(kwstest::get(standin.productUrl() + "ping.do").body, QByteArray("pong"));
}

// The walkthroughs start the stand-in before their program makes its application and stop it
// after that one has gone: it serves whether an application object lives or not.
TEST(StandinWithoutApplication, AnswersWhileNoApplicationObjectLives)
{
    // Alone in a new process, where no other test has made the application.
    if (ktest::rerunAlone())
        return;
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << qPrintable(error);
    ASSERT_TRUE(standin.addReply(QJsonObject{{"path", "ping.do"}, {"body", "pong"}}));
    const QByteArray answer =
        exchangeOnAPlainSocket(standin.port(), "GET /kmx/ping.do HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    EXPECT_TRUE(answer.endsWith("\r\n\r\npong")) << answer.constData();
    standin.stop();
}

} // namespace standin_request_test
