#include "kwsrequestparser.h"

#include <cstring>

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

QByteArray trimmedOws(const QByteArray &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.mid(begin, end - begin);
}

// Longest chunk-size line (size and extensions) taken before giving up on the stream.
constexpr int kMaxChunkLine = 1024;

} // namespace

QByteArray KWsHttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

bool KWsHttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool KWsHttpRequest::keepAlive() const
{
    const QByteArray connection = header("Connection").toLower();
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

QByteArray KWsHttpRequest::rawPath() const
{
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray KWsHttpRequest::rawQuery() const
{
    const int q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

bool KWsHttpRequest::hasQuery() const
{
    return target.contains('?');
}

KWsRequestParser::KWsRequestParser(const Limits &limits) : m_limits(limits) {}

KWsRequestParser::State KWsRequestParser::state() const
{
    if (m_phase == Phase::Failed)
        return State::Failed;
    return m_ready.isEmpty() ? State::NeedMore : State::Ready;
}

KWsRequestParser::State KWsRequestParser::feed(const char *data, qint64 size)
{
    if (m_phase == Phase::Failed)
        return State::Failed;
    if (size > 0)
        m_buffer.append(data, int(size));
    run();
    compact();
    return state();
}

bool KWsRequestParser::takeRequest(KWsHttpRequest &out)
{
    if (m_ready.isEmpty())
        return false;
    out = m_ready.takeFirst();
    return true;
}

qint64 KWsRequestParser::heldBytes() const
{
    qint64 held = m_buffer.capacity() + m_current.body.capacity();
    for (const KWsHttpRequest &r : m_ready)
        held += r.body.capacity();
    return held;
}

bool KWsRequestParser::takeContinueRequest()
{
    const bool due = m_continueDue;
    m_continueDue = false;
    return due;
}

void KWsRequestParser::fail(int status, const char *why)
{
    m_phase = Phase::Failed;
    m_errorStatus = status;
    m_errorText = why;
    m_buffer.clear();
    m_pos = 0;
    m_continueDue = false;
}

int KWsRequestParser::findEnd(const char *terminator)
{
    // What was searched before is not searched again: a head that comes a byte at a time is read
    // in time linear in its bytes.
    const int overlap = int(qstrlen(terminator)) - 1;
    const int from = int(qMax<qint64>(m_pos, m_searched - overlap));
    const int end = m_buffer.indexOf(terminator, from);
    m_searched = end < 0 ? m_buffer.size() : 0;
    return end;
}

void KWsRequestParser::compact()
{
    // A buffer read through lets its memory go: a connection kept alive after a large body
    // holds no more than its next request.
    if (m_pos > 0 && m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
        m_searched = 0;
    } else if (m_pos > 65536) {
        m_buffer.remove(0, int(m_pos));
        m_searched = qMax<qint64>(0, m_searched - m_pos);
        m_pos = 0;
        if (m_buffer.capacity() > 2 * m_buffer.size() + 65536)
            m_buffer.squeeze();
    }
}

// Moves what is buffered of the fixed body or the current chunk; true once all of it is in.
bool KWsRequestParser::takeBody(qint64 available)
{
    const qint64 take = qMin(available, m_remaining);
    if (take > 0) {
        m_current.body.append(m_buffer.constData() + m_pos, int(take));
        m_pos += take;
        m_remaining -= take;
    }
    return m_remaining <= 0;
}

void KWsRequestParser::finishRequest()
{
    // Grown a piece at a time, the body may hold twice its size.
    if (m_current.body.capacity() > m_current.body.size() + m_current.body.size() / 4 + 4096)
        m_current.body.squeeze();
    m_ready.append(m_current);
    m_current = KWsHttpRequest();
    m_phase = Phase::Head;
    m_continueDue = false;
    m_trailerBytes = 0;
}

void KWsRequestParser::run()
{
    for (;;) {
        const qint64 available = m_buffer.size() - m_pos;
        switch (m_phase) {
        case Phase::Failed:
            return;
        case Phase::Head: {
            // Empty lines before a request line are allowed.
            while (m_buffer.size() - m_pos >= 2 && m_buffer[int(m_pos)] == '\r' && m_buffer[int(m_pos) + 1] == '\n')
                m_pos += 2;
            const int end = findEnd("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() - m_pos > m_limits.maxHeaderBytes)
                    fail(413, "header block too large");
                return;
            }
            if (end + 4 - m_pos > m_limits.maxHeaderBytes) {
                fail(413, "header block too large");
                return;
            }
            const QByteArray head = m_buffer.mid(int(m_pos), end - int(m_pos));
            m_pos = end + 4;
            if (!parseHead(head))
                return;
            break;
        }
        case Phase::FixedBody: {
            if (!takeBody(available))
                return;
            finishRequest();
            break;
        }
        case Phase::ChunkSize: {
            const int end = findEnd("\r\n");
            if (end < 0) {
                if (available > kMaxChunkLine)
                    fail(400, "chunk size line too long");
                return;
            }
            const QByteArray line = m_buffer.mid(int(m_pos), end - int(m_pos));
            m_pos = end + 2;
            int digits = 0;
            qint64 size = 0;
            while (digits < line.size()) {
                const char c = line[digits];
                int v;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                else
                    break;
                if (size > (qint64(1) << 40)) {
                    fail(413, "chunk too large");
                    return;
                }
                size = size * 16 + v;
                ++digits;
            }
            const QByteArray rest = line.mid(digits);
            if (digits == 0 || line.size() > kMaxChunkLine ||
                !(rest.isEmpty() || rest[0] == ';' || rest[0] == ' ' || rest[0] == '\t')) {
                fail(400, "malformed chunk size");
                return;
            }
            if (size > m_limits.maxBodyBytes - m_current.body.size()) {
                fail(413, "body too large");
                return;
            }
            if (size == 0) {
                m_phase = Phase::Trailer;
            } else {
                m_remaining = size;
                m_phase = Phase::ChunkData;
            }
            break;
        }
        case Phase::ChunkData: {
            if (!takeBody(available))
                return;
            m_phase = Phase::ChunkDataEnd;
            break;
        }
        case Phase::ChunkDataEnd:
            if (available < 2)
                return;
            if (m_buffer[int(m_pos)] != '\r' || m_buffer[int(m_pos) + 1] != '\n') {
                fail(400, "chunk not followed by CRLF");
                return;
            }
            m_pos += 2;
            m_phase = Phase::ChunkSize;
            break;
        case Phase::Trailer: {
            const int end = findEnd("\r\n");
            if (end < 0) {
                if (m_trailerBytes + available > m_limits.maxHeaderBytes)
                    fail(413, "trailer too large");
                return;
            }
            const int length = end - int(m_pos);
            m_trailerBytes += length + 2;
            if (m_trailerBytes > m_limits.maxHeaderBytes) {
                fail(413, "trailer too large");
                return;
            }
            const QByteArray line = m_buffer.mid(int(m_pos), length);
            m_pos = end + 2;
            if (line.isEmpty()) {
                finishRequest();
            } else if (!line.contains(':') || !isToken(line.left(line.indexOf(':')))) {
                fail(400, "malformed trailer");
                return;
            }
            break;
        }
        }
    }
}

bool KWsRequestParser::parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    QList<QByteArray> clean;
    clean.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Every line but the last ends in CR (the block's last CRLF was cut off).
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r')) {
                fail(400, "bare LF in header block");
                return false;
            }
            line.chop(1);
        }
        if (line.contains('\r') || line.contains('\0')) {
            fail(400, "control character in header block");
            return false;
        }
        clean.append(line);
    }

    const QList<QByteArray> parts = clean[0].split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[0].size() > 32 || parts[1].isEmpty() ||
        parts[1][0] != '/') {
        fail(400, "malformed request line");
        return false;
    }
    for (char c : parts[1]) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            fail(400, "malformed request target");
            return false;
        }
    }
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
        fail(400, "unsupported HTTP version");
        return false;
    }
    m_current = KWsHttpRequest();
    m_current.method = parts[0];
    m_current.target = parts[1];
    m_current.version = parts[2];

    QByteArray contentLength;
    bool haveLength = false;
    bool chunked = false;
    bool haveCoding = false;
    for (int i = 1; i < clean.size(); ++i) {
        const QByteArray &line = clean[i];
        if (line.isEmpty() || line[0] == ' ' || line[0] == '\t') {
            fail(400, "folded or empty header line");
            return false;
        }
        const int colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) {
            fail(400, "malformed header line");
            return false;
        }
        const QByteArray name = line.left(colon);
        const QByteArray value = trimmedOws(line.mid(colon + 1));
        m_current.headers.append(qMakePair(name, value));
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (value.isEmpty() || value.size() > 18) {
                fail(value.size() > 18 ? 413 : 400, "bad Content-Length");
                return false;
            }
            for (char c : value) {
                if (c < '0' || c > '9') {
                    fail(400, "bad Content-Length");
                    return false;
                }
            }
            if (haveLength && value != contentLength) {
                fail(400, "conflicting Content-Length");
                return false;
            }
            haveLength = true;
            contentLength = value;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            if (haveCoding || value.toLower() != "chunked") {
                fail(400, "unsupported Transfer-Encoding");
                return false;
            }
            haveCoding = true;
            chunked = true;
        }
    }
    if (haveLength && haveCoding) {
        fail(400, "both Content-Length and Transfer-Encoding");
        return false;
    }
    const bool wantsContinue = m_current.header("Expect").toLower().contains("100-continue");
    if (chunked) {
        m_phase = Phase::ChunkSize;
        m_continueDue = wantsContinue;
        return true;
    }
    const qint64 length = haveLength ? contentLength.toLongLong() : 0;
    if (length > m_limits.maxBodyBytes) {
        fail(413, "body too large");
        return false;
    }
    if (length == 0) {
        finishRequest();
        return true;
    }
    m_remaining = length;
    m_phase = Phase::FixedBody;
    m_continueDue = wantsContinue;
    return true;
}
