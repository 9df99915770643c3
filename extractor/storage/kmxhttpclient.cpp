/*
 * Runs a GET or POST to its end before returning: both entry points go into run(), which starts
 * the request on its own network manager and spins a local event loop. The size cap, the deadline
 * and the cancel poll all stop it by aborting the reply, whose finished signal ends the loop, and
 * each leaves a flag that later picks the error text. The cap is process-wide and read once per
 * request, so a change does not touch one already running.
 */
#include "storage/kmxhttpclient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

namespace {

constexpr qint64 kDefaultReplyCap = qint64(64) << 20;
std::atomic<qint64> g_replyCap{kDefaultReplyCap};

TKMXHttpReply run(bool post, const QString &url, const QByteArray &body, int timeoutMs,
                  const TKMXCancelTest &cancelled, const QByteArray &bearer = QByteArray())
{
    TKMXHttpReply result;
    const QUrl target(url, QUrl::TolerantMode);
    if (!target.isValid() || target.scheme().isEmpty()) {
        result.Error = QStringLiteral("invalid address %1").arg(url);
        return result;
    }
    if (cancelled && cancelled()) {
        result.Error = QStringLiteral("cancelled");
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    // Declared after the manager so that it is deleted first; the manager is the parent of the
    // reply and would otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply;
    if (post) {
        // The network manager would otherwise claim a form body.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        reply.reset(manager.post(request, body));
    } else {
        reply.reset(manager.get(request));
    }
    QEventLoop loop;
    bool timedOut = false;
    bool stopped = false;
    bool tooLarge = false;
    const qint64 cap = KMXHttpReplyCap();
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply is never held beyond the cap: a declared length above it is refused before the
    // body comes, a body that grows past it is cut off.
    auto checkSize = [&](qint64 size) {
        // A reply of exactly the cap passes. The flag is set before abort(), which emits signals
        // itself, so a nested call does not abort again.
        if (!tooLarge && size > cap) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A chunked reply declares no length; the progress signal below then does the checking.
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64) { checkSize(received); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // Covers the whole request: arriving data does not restart it.
    deadline.start(timeoutMs > 0 ? timeoutMs : 60000);
    QTimer poll;
    if (cancelled) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancelled()) {
                stopped = true;
                reply->abort();
            }
        });
        poll.start(50);
    }
    // If the reply had already finished, its quit signal would be past and exec() would wait in
    // vain. While the loop runs, other events of the calling thread are handled too.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    poll.stop();

    result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!tooLarge)
        checkSize(reply->bytesAvailable());
    if (!tooLarge)
        result.Body = reply->read(cap);
    // Own flags go first, because an aborted reply also carries an error and its general text
    // would hide the real cause.
    if (tooLarge)
        result.Error = QStringLiteral("reply larger than %1 bytes").arg(cap);
    else if (timedOut)
        result.Error = QStringLiteral("time-out after %1 ms").arg(timeoutMs);
    else if (stopped)
        result.Error = QStringLiteral("cancelled");
    else if (reply->error() != QNetworkReply::NoError)
        result.Error = reply->errorString();
    // The status is tested as well, since a reply can carry no error text and still lie outside
    // 200 to 299.
    result.Succeeded = result.Error.isEmpty() && result.Status >= 200 && result.Status < 300;
    return result;
}

} // namespace

qint64 KMXHttpReplyCap()
{
    return g_replyCap.load();
}

void KMXSetHttpReplyCap(qint64 bytes)
{
    // Zero or a negative value restores the default of 64 << 20, which is 67108864 bytes.
    g_replyCap.store(bytes > 0 ? bytes : kDefaultReplyCap);
}

TKMXHttpReply KMXHttpGet(const QString &url, int timeoutMs, const TKMXCancelTest &cancelled)
{
    return run(false, url, QByteArray(), timeoutMs, cancelled);
}

TKMXHttpReply KMXHttpPost(const QString &url, const QByteArray &body, int timeoutMs, const TKMXCancelTest &cancelled,
                          const QByteArray &bearer)
{
    return run(true, url, body, timeoutMs, cancelled, bearer);
}
