// The extraction library's HTTP client on arbitrary replies: a server on the loopback address
// answers the request with the fuzzer's bytes and closes. Whatever the bytes, the call returns,
// holds no more than the reply cap, and reports success only for a 2xx status without an error.
#include "storage/kmxhttpclient.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Answers each connection with the current reply once its request's header block is in.
class ReplyServer : public QTcpServer {
public:
    QByteArray reply;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            socket->write(reply);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_extractor_httpclient";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        qInstallMessageHandler(quiet);
        auto *created = new QCoreApplication(argc, argv);
        // A small cap, so that replies meet it.
        KMXSetHttpReplyCap(4096);
        return created;
    }();
    static ReplyServer *server = [] {
        auto *created = new ReplyServer;
        if (!created->listen(QHostAddress::LocalHost))
            abort();
        return created;
    }();
    (void)app;
    if (size < 1)
        return 0;
    server->reply = QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QString url = QStringLiteral("http://127.0.0.1:%1/kmx/api/x.do").arg(server->serverPort());
    const TKMXHttpReply reply = (data[0] & 1) ? KMXHttpPost(url, QByteArray("{\"a\":1}"), 2000) : KMXHttpGet(url, 2000);
    if (reply.Body.size() > KMXHttpReplyCap())
        abort();
    if (reply.Succeeded && (!reply.Error.isEmpty() || reply.Status < 200 || reply.Status > 299))
        abort();
    // Connections the client left behind go before the next input.
    QCoreApplication::processEvents();
    return 0;
}
