// The regional fee-file updater on arbitrary replies: a server on the loopback address answers the
// download with the fuzzer's bytes (status line, headers and body) and closes. The first byte
// picks the file: "update.json", "zzs.FY" or "yys.FY". Whatever the reply, the download ends, and
// it leaves either nothing or a whole file that holds what its name says, and no partial file.
#include "core/updatemanager.h"
#include "core/ygzproject.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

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

const char *const kNames[] = {"update.json", "zzs.FY", "yys.FY"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_taxreform_updater";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        qInstallMessageHandler(quiet);
        auto *created = new QCoreApplication(argc, argv);
        // Fee files are checked with the engine the build made.
        YGZProject::setApplicationFolder(QStringLiteral(KTB_ENGINE_DIR));
        UpdateDownloadFile::setTransferTimeout(2000);
        return created;
    }();
    static ReplyServer *server = [] {
        auto *created = new ReplyServer;
        if (!created->listen(QHostAddress::LocalHost))
            abort();
        return created;
    }();
    static QTemporaryDir dir;
    (void)app;
    if (size < 1)
        return 0;
    const QString file = QString::fromLatin1(kNames[data[0] % 3]);
    server->reply = QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    {
        UpdateDownloadFile download;
        download.setTargetFolder(dir.path() + QLatin1Char('/'));
        download.setBaseUrl(QStringLiteral("http://127.0.0.1:%1/download/").arg(server->serverPort()));
        download.setFiles({file});
        QEventLoop loop;
        QObject::connect(&download, &UpdateDownloadFile::sig_finished, &loop, &QEventLoop::quit);
        download.start();
        loop.exec();
    }
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (left.size() > 1 || (left.size() == 1 && left.first() != file))
        abort();
    if (!left.isEmpty() && !UpdateDownloadFile::holdsWhatItsNameSays(file, dir.filePath(file)))
        abort();
    QCoreApplication::processEvents();
    return 0;
}
