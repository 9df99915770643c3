#pragma once
// Incremental HTTP/1.1 request parser of the web-service stand-in. It takes the bytes of one
// connection as they arrive and hands out whole requests; nothing it is sent can make it reserve
// more than the limits allow, and every malformed request ends in a status (400 or 413).
#include <QByteArray>
#include <QList>
#include <QPair>

struct KWsHttpRequest {
    QByteArray method;
    QByteArray target;   // the request target as sent: path and query
    QByteArray version;  // "HTTP/1.0" or "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers;  // names as sent, values trimmed
    QByteArray body;     // Content-Length or de-chunked body

    // The first header of that name (ignoring case), or empty.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Whether the connection stays open after the reply.
    bool keepAlive() const;
    QByteArray rawPath() const;   // target before '?'
    QByteArray rawQuery() const;  // target after the first '?', without it
    bool hasQuery() const;
};

class KWsRequestParser {
public:
    struct Limits {
        int maxHeaderBytes = 64 * 1024;
        qint64 maxBodyBytes = qint64(64) << 20;
    };
    enum class State { NeedMore, Ready, Failed };

    KWsRequestParser() : KWsRequestParser(Limits()) {}
    explicit KWsRequestParser(const Limits &limits);

    // Takes the next bytes of the connection; returns Ready while a whole request waits in
    // takeRequest, Failed once the stream cannot go on.
    State feed(const char *data, qint64 size);
    State feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }
    State state() const;

    // The oldest whole request; false when none waits.
    bool takeRequest(KWsHttpRequest &out);

    // After Failed: the status to answer (400 or 413) and why.
    int errorStatus() const { return m_errorStatus; }
    const QByteArray &errorText() const { return m_errorText; }

    // True once per request whose headers asked "Expect: 100-continue" and whose body has not
    // arrived yet; the connection answers "100 Continue".
    bool takeContinueRequest();

    // Bytes held for a request that is not complete yet.
    qint64 pendingBytes() const { return m_buffer.size() - m_pos; }
    // Memory the parser holds for this connection: its buffer, the body being read and the whole
    // requests not taken yet.
    qint64 heldBytes() const;
    // Some of a request has arrived, not all of it.
    bool midRequest() const { return m_phase != Phase::Head || m_buffer.size() > m_pos; }

private:
    enum class Phase { Head, FixedBody, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Failed };

    void run();
    bool parseHead(const QByteArray &head);
    void fail(int status, const char *why);
    void finishRequest();
    bool takeBody(qint64 available);
    void compact();
    // Where the terminator of the present head, chunk-size or trailer line ends in the buffer
    // from m_pos; -1 while it has not come.
    int findEnd(const char *terminator);

    Limits m_limits;
    Phase m_phase = Phase::Head;
    QByteArray m_buffer;
    qint64 m_pos = 0;          // first byte of m_buffer not consumed yet
    qint64 m_searched = 0;     // of m_buffer, searched for the present line's end without finding it
    KWsHttpRequest m_current;
    qint64 m_remaining = 0;    // of the fixed body or of the current chunk
    int m_trailerBytes = 0;
    bool m_continueDue = false;
    QList<KWsHttpRequest> m_ready;
    int m_errorStatus = 0;
    QByteArray m_errorText;
};
