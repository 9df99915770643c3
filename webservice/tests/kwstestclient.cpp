#include "kwstestclient.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

namespace kwstest {

void ensureApplication() { ktest::application<QCoreApplication>("standin_tests"); }

Reply request(const QByteArray &method, const QString &url, const QByteArray &body, const Headers &headers,
              int transferTimeoutMs)
{
    ensureApplication();
    QNetworkAccessManager manager;
    QNetworkRequest req(QUrl(url, QUrl::TolerantMode));
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    if (method == "POST" && req.header(QNetworkRequest::ContentTypeHeader).isNull() && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    if (transferTimeoutMs > 0)
        req.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = nullptr;
    if (method == "GET")
        reply = manager.get(req);
    else if (method == "POST")
        reply = manager.post(req, body);
    else if (method == "DELETE")
        reply = manager.deleteResource(req);
    else
        reply = manager.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A guard against a test that would otherwise hang; no expectation relies on it.
    QTimer::singleShot(ktest::kEventWaitMs, &loop, [reply] { reply->abort(); });
    if (!reply->isFinished())
        loop.exec();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.error = reply->error();
    out.body = reply->readAll();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    delete reply;
    return out;
}

CurlResult curl(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*")} + arguments);
    CurlResult out;
    if (!process.waitForStarted(ktest::kEventWaitMs))
        return out;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(ktest::kEventWaitMs);
    out.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    out.output = process.readAllStandardOutput();
    return out;
}

RawResult raw(quint16 port, const QByteArray &bytes, int timeoutMs)
{
    ensureApplication();
    RawResult out;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(ktest::kEventWaitMs))
        return out;
    socket.write(bytes);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(50); // no time bound: steps of the loop, bounded by the caller
        if (socket.waitForReadyRead(50)) // no time bound: as above
            out.received += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) {
            out.received += socket.readAll();
            out.closedByServer = true;
            break;
        }
    }
    return out;
}

QByteArray zlibCompress(const QByteArray &bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.constData()),
              uLong(bytes.size()), Z_BEST_COMPRESSION);
    out.resize(int(size));
    return out;
}

QByteArray rawDeflate(const QByteArray &bytes)
{
    z_stream stream = {};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

QByteArray zipArchive(const ZipEntry &entry)
{
    const QByteArray packed = entry.deflate ? rawDeflate(entry.data) : entry.data;
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size())));
    const quint32 size = quint32(entry.declaredSize >= 0 ? entry.declaredSize : entry.data.size());
    const quint32 csize = quint32(entry.declaredCompressed >= 0 ? entry.declaredCompressed : packed.size());
    const quint16 method = entry.deflate ? 8 : 0;
    QByteArray zip;
    put32(zip, 0x04034b50);
    put16(zip, 20);
    put16(zip, entry.flags);
    put16(zip, method);
    put16(zip, 0);
    put16(zip, 0x21);
    put32(zip, crc);
    put32(zip, csize);
    put32(zip, size);
    put16(zip, quint32(entry.name.size()));
    put16(zip, 0);
    zip += entry.name;
    zip += packed;
    const quint32 cdOffset = quint32(zip.size());
    QByteArray cd;
    put32(cd, 0x02014b50);
    put16(cd, 20);
    put16(cd, 20);
    put16(cd, entry.flags);
    put16(cd, method);
    put16(cd, 0);
    put16(cd, 0x21);
    put32(cd, crc);
    put32(cd, csize);
    put32(cd, size);
    put16(cd, quint32(entry.name.size()));
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put32(cd, 0);
    put32(cd, 0);
    cd += entry.name;
    zip += cd;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, quint32(cd.size()));
    put32(zip, cdOffset);
    put16(zip, 0);
    return zip;
}

long peakRssKb()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace kwstest
