// A client process that sends window messages as the extraction library and the launcher do.
// It reads one command a line from standard input and answers each with one line:
//   send <title hex> <message> <wParam> <tag> <data hex or ->   ->  "<status> <handled>"
//   cut <title hex> <message> <wParam> <tag> <declared> <data hex or ->
//       a send frame whose header declares <declared> data bytes but carries only the data
//       given, then the connection closes                        ->  "cut" or "no socket"
//   quit
// Titles travel as hexadecimal UTF-8 so that blanks and CJK text survive the line.
#include "kuserfolders.h"
#include "kwinframe.h"
#include "kwinmsg.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocalSocket>
#include <QTextStream>
#include <QtEndian>

#include <unistd.h>

namespace {

// The tests' bound of a wait for an event (ktest::kEventWaitMs): only a fault reaches it.
constexpr int kEventWaitMs = 120000;

QByteArray bytesOf(const QString &hex) { return hex == QLatin1String("-") ? QByteArray() : QByteArray::fromHex(hex.toLatin1()); }

// The same socket name winmsg gives a title.
QString socketPath(const QString &title)
{
    const QString folder = kuser::privateRuntimeFolder(QLatin1String("kwinmsg-") + QString::number(::geteuid()));
    const QByteArray hash = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(hash.left(24));
}

QString cut(const QStringList &f)
{
    kwin::Frame frame;
    frame.kind = kwin::FrameKind::Send;
    frame.message = f.at(2).toUInt();
    frame.wParam = f.at(3).toULongLong();
    frame.tag = f.at(4).toULongLong();
    frame.data = bytesOf(f.at(6));
    QByteArray bytes = kwin::encodeFrame(frame);
    // The data length sits after magic, version, kind and message.
    qToLittleEndian<quint32>(f.at(5).toUInt(), bytes.data() + 12);
    QLocalSocket socket;
    socket.connectToServer(socketPath(QString::fromUtf8(bytesOf(f.at(1)))));
    if (!socket.waitForConnected(kEventWaitMs))
        return QStringLiteral("no socket");
    socket.write(bytes);
    socket.waitForBytesWritten(kEventWaitMs);
    socket.disconnectFromServer();
    return QStringLiteral("cut");
}

QString send(const QStringList &f)
{
    const kwin::HWND window = kwin::findWindow(QString::fromUtf8(bytesOf(f.at(1))));
    if (!window)
        return QStringLiteral("nowindow 0");
    const quint32 message = f.at(2).toUInt();
    const quintptr wParam = quintptr(f.at(3).toULongLong());
    const kwin::SendResult result =
        message == kwin::WM_COPYDATA ? kwin::sendCopyData(window, wParam, quintptr(f.at(4).toULongLong()), bytesOf(f.at(5)), 10000)
                                     : kwin::sendMessage(window, message, wParam, 0, 10000);
    if (!result.delivered())
        return QStringLiteral("failed 0");
    return QStringLiteral("delivered %1").arg(result.handled ? 1 : 0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    for (;;) {
        const QString line = in.readLine();
        if (line.isNull())
            return 0;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.isEmpty() || f.at(0) == QLatin1String("quit"))
            return 0;
        if (f.at(0) == QLatin1String("send") && f.size() == 6)
            out << send(f) << '\n';
        else if (f.at(0) == QLatin1String("cut") && f.size() == 7)
            out << cut(f) << '\n';
        else
            out << "bad command\n";
        out.flush();
    }
}
