#pragma once
// Plain blocking HTTP for the task threads: each request gets its own network manager and
// event loop on the calling thread, a time-out, and is aborted as soon as the task is cancelled.
#include <QByteArray>
#include <QString>
#include <functional>

struct TKMXHttpReply {
    // The request reached the server and came back with a 2xx status.
    bool Succeeded = false;
    int Status = 0;
    QByteArray Body;
    QString Error;
};

// Answers true once the task is to stop.
typedef std::function<bool()> TKMXCancelTest;

// Replies above this many bytes (64 MiB unless set; 0 or less sets the default back) fail
// without being held.
qint64 KMXHttpReplyCap();
void KMXSetHttpReplyCap(qint64 bytes);

TKMXHttpReply KMXHttpGet(const QString &url, int timeoutMs, const TKMXCancelTest &cancelled = TKMXCancelTest());
// A non-empty token goes as "Authorization: Bearer <token>".
TKMXHttpReply KMXHttpPost(const QString &url, const QByteArray &body, int timeoutMs,
                          const TKMXCancelTest &cancelled = TKMXCancelTest(), const QByteArray &bearer = QByteArray());
