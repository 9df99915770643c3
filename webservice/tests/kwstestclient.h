#pragma once
// Clients of the stand-in tests: QNetworkAccessManager as the suite's code uses it, curl for the
// raw cases, and a raw socket for what no well-behaved client sends.
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kwstest {

// The process's QCoreApplication, made on first use.
void ensureApplication();

struct Reply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One request through a fresh QNetworkAccessManager on this thread; the URL is parsed in
// tolerant mode as the suite's clients do. transferTimeoutMs 0: none.
Reply request(const QByteArray &method, const QString &url, const QByteArray &body = QByteArray(),
              const Headers &headers = Headers(), int transferTimeoutMs = 0);
inline Reply get(const QString &url, const Headers &headers = Headers(), int transferTimeoutMs = 0)
{
    return request("GET", url, QByteArray(), headers, transferTimeoutMs);
}
inline Reply post(const QString &url, const QByteArray &body, const Headers &headers = Headers())
{
    return request("POST", url, body, headers);
}

struct CurlResult {
    int exitCode = -1;
    QByteArray output;   // with -i: status line, headers and body as received
};
CurlResult curl(const QStringList &arguments, const QByteArray &input = QByteArray());

// Writes the bytes on a fresh connection and reads until the server closes it or the time is up.
struct RawResult {
    QByteArray received;
    bool closedByServer = false;
};
RawResult raw(quint16 port, const QByteArray &bytes, int timeoutMs = 3000);

// Bytes compressed as one zlib stream.
QByteArray zlibCompress(const QByteArray &bytes);
// Bytes compressed as raw deflate data, as a zip entry holds them.
QByteArray rawDeflate(const QByteArray &bytes);
// Little-endian fields of a record: two and four bytes.
void put16(QByteArray &b, quint32 v);
void put32(QByteArray &b, quint32 v);
// A one-entry zip archive; sizes may be declared other than they are.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool deflate = true;
    qint64 declaredSize = -1;        // -1: the real size
    qint64 declaredCompressed = -1;  // -1: the real compressed size
    quint16 flags = 0;
};
QByteArray zipArchive(const ZipEntry &entry);

// Peak resident size of the process in kilobytes.
long peakRssKb();

} // namespace kwstest
