#include "ktbrecordinput.h"

#include "kbinaryio.h"
#include "kconvert.h"
#include "text/kgbkcodec.h"
#include "ktbmessages.h"
#include "ktbtable.h"
#include "kzlibdevice.h"
#include <QIODevice>
#include <algorithm>

namespace {
constexpr int kWindowBytes = 64 * 1024;

[[noreturn]] void streamError(CKTBTable *table)
{
    ktbErrorFmt(QString::fromUtf8(KTBMsg::TableStreamReadError), table ? table->fullName() : QString(),
                KTBCode::Unnumbered);
}
} // namespace

CKTBRecordInput::CKTBRecordInput(QIODevice *device, CKTBTable *table) : m_device(device), m_table(table)
{
    // A device that expands as it is read restarts its expansion on every step back, so the
    // window would cost more than it saves there.
    m_windowed = device && !device->isSequential() && !dynamic_cast<KInflateDevice *>(device);
    if (m_windowed) {
        m_window.reset(new uchar[kWindowBytes]);
        m_cur = m_end = m_window.get();
        m_windowPos = device->pos();
    }
}

CKTBRecordInput::CKTBRecordInput(KInflateReader *source, CKTBTable *table)
    : m_device(nullptr), m_source(source), m_table(table), m_windowed(true)
{
    m_window.reset(new uchar[kWindowBytes]);
    m_cur = m_end = m_window.get();
}

CKTBRecordInput::~CKTBRecordInput()
{
    if (!m_source)
        sync();
}

// An empty window means the device itself is at the position: readers of the device (the
// fallbacks, nested blocks) may have moved it since the last sync.
qint64 CKTBRecordInput::pos() const
{
    if (m_source)
        return m_windowPos + (m_cur - m_window.get());
    if (!m_windowed || m_end == m_window.get())
        return m_device ? m_device->pos() : 0;
    return m_windowPos + (m_cur - m_window.get());
}

QIODevice *CKTBRecordInput::device() { return sync(); }

QIODevice *CKTBRecordInput::sync()
{
    if (m_source)
        throw Unanswered();
    if (m_windowed && m_end != m_window.get()) {
        const qint64 at = pos();
        m_device->seek(at);
        m_windowPos = at;
        m_cur = m_end = m_window.get();
    }
    return m_device;
}

bool CKTBRecordInput::fill(int n)
{
    if (!m_windowed || n > kWindowBytes)
        return false;
    uchar *base = m_window.get();
    const int kept = int(m_end - m_cur);
    if (kept >= n)
        return true;
    if (m_end == base && !m_source)
        m_windowPos = m_device->pos();
    std::memmove(base, m_cur, size_t(kept));
    m_windowPos += m_cur - base;
    m_cur = base;
    m_end = base + kept;
    while (m_end - m_cur < n) {
        // Reads grow from small ones, so that a block of a few records (a nested table's) does
        // not fetch a whole window it must step back over.
        const qint64 room = kWindowBytes - (m_end - base);
        const qint64 want = std::min<qint64>(room, std::max<qint64>(n - (m_end - m_cur), m_readSize));
        m_readSize = std::min(m_readSize * 2, kWindowBytes);
        char *to = reinterpret_cast<char *>(const_cast<uchar *>(m_end));
        // An inflating source fills what room there is: it costs nothing to step back over.
        const qint64 got = m_source ? m_source->read(to, room) : m_device->read(to, want);
        if (got <= 0)
            return false;
        m_end += got;
    }
    return true;
}

void CKTBRecordInput::readExact(void *data, qint64 n)
{
    QIODevice *device = sync();
    if (!device)
        streamError(m_table);
    char *p = static_cast<char *>(data);
    qint64 got = 0;
    while (got < n) {
        const qint64 r = device->read(p + got, n - got);
        if (r <= 0) {
            if (r == 0 && device->waitForReadyRead(0))
                continue;
            streamError(m_table);
        }
        got += r;
    }
}

QString CKTBRecordInput::textFromWindow(int32_t count, bool unicode)
{
    if (count <= 0)
        return QString();
    if (!unicode)
        return kgbk::decode(reinterpret_cast<const char *>(m_cur), count);
    QString text(count, Qt::Uninitialized);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    qFromLittleEndian<quint16>(m_cur, count, text.data());
#else
    std::memcpy(text.data(), m_cur, size_t(count) * 2);
#endif
    return text;
}

QString CKTBRecordInput::str(bool unicode)
{
    if (fill(4)) {
        const int32_t count = qFromLittleEndian<int32_t>(m_cur);
        const qint64 bytes = unicode ? qint64(count) * 2 : qint64(count);
        if (count >= 0 && bytes <= kWindowBytes - 4 && fill(int(4 + bytes))) {
            m_cur += 4;
            QString text = textFromWindow(count, unicode);
            m_cur += bytes;
            return text;
        }
    }
    // A stream that ends before a text's count is cut there: no writer ends a record so, and an
    // empty text in its place would read a field of another kind (a plain value taken for an
    // expression's) as whole.
    QIODevice *device = sync();
    if (device && device->peek(4).size() < 4)
        streamError(m_table);
    return readStrFromStream(device, unicode);
}

namespace {
// The bytes ORed together, in the places they take in a little-endian 64-bit word.
inline uint64_t orOfBytes(const uchar *p, size_t n)
{
    uint64_t all = 0;
    for (; n >= 8; p += 8, n -= 8)
        all |= qFromLittleEndian<quint64>(p);
    for (size_t i = 0; i < n; ++i)
        all |= uint64_t(p[i]) << (8 * i);
    return all;
}
} // namespace

uint64_t CKTBRecordInput::textToTail(const uchar *text, int32_t count, bool unicode, CKTBTextTail &tail)
{
    uint64_t word = 0;
    if (!unicode) {
        // Only ASCII reads the same in the code page and as Latin-1.
        uint8_t *to = (orOfBytes(text, size_t(count)) & 0x8080808080808080ull) == 0 ? tail.take(count, true, word) : nullptr;
        if (!to)
            return 0;
        std::memcpy(to, text, size_t(count));
        return word;
    }
    // Most texts are Latin-1: narrowed on the way, and laid out again two bytes a character
    // when a unit turns out wider.
    const size_t mark = tail.end;
    uint8_t *to = tail.take(count, true, word);
    if (!to)
        return 0;
    unsigned high = 0;
    for (int32_t i = 0; i < count; ++i) {
        to[i] = text[2 * i];
        high |= text[2 * i + 1];
    }
    if (high == 0)
        return word;
    tail.end = mark;
    to = tail.take(count, false, word);
    if (!to)
        return 0;
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    qFromLittleEndian<quint16>(text, count, to);
#else
    std::memcpy(to, text, size_t(count) * 2);
#endif
    return word;
}

uint64_t CKTBRecordInput::strToTail(bool unicode, CKTBTextTail &tail)
{
    if (m_end - m_cur < 4 && !fill(4))
        return 0;
    const int32_t count = qFromLittleEndian<int32_t>(m_cur);
    const qint64 bytes = unicode ? qint64(count) * 2 : qint64(count);
    if (count <= 0 || bytes > qint64(CKTBTextTail::kMost) || (m_end - m_cur < 4 + bytes && !fill(int(4 + bytes))))
        return 0;
    const uint64_t word = textToTail(m_cur + 4, count, unicode, tail);
    if (word)
        m_cur += 4 + bytes;
    return word;
}

uint64_t CKTBRecordInput::shortStrToTail(bool unicode, CKTBTextTail &tail)
{
    if (unicode)
        return strToTail(true, tail);
    if (m_end == m_cur && !fill(1))
        return 0;
    const int length = *m_cur;
    if (length == 0 || (m_end - m_cur < 1 + length && !fill(1 + length)))
        return 0;
    const uint64_t word = textToTail(m_cur + 1, length, false, tail);
    if (word)
        m_cur += 1 + length;
    return word;
}

QString CKTBRecordInput::shortStr(bool unicode)
{
    if (unicode)
        return str(true);
    if (fill(1)) {
        const int length = *m_cur;
        if (fill(1 + length)) {
            m_cur += 1;
            QString text = textFromWindow(length, false);
            m_cur += length;
            return text;
        }
    }
    return readShortStrFromStream(sync(), false);
}

QByteArray CKTBRecordInput::byteArray()
{
    if (fill(4)) {
        const int32_t count = qFromLittleEndian<int32_t>(m_cur);
        if (count >= 0 && count <= kWindowBytes - 4 && fill(4 + count)) {
            const QByteArray bytes =
                count > 0 ? QByteArray(reinterpret_cast<const char *>(m_cur + 4), count) : QByteArray();
            m_cur += 4 + count;
            return bytes;
        }
    }
    return readByteArrayFromStream(sync());
}

QByteArray CKTBRecordInput::blob(int32_t length)
{
    if (fill(length)) {
        const QByteArray bytes(reinterpret_cast<const char *>(m_cur), length);
        m_cur += length;
        return bytes;
    }
    // Never more memory than the device can fill.
    QIODevice *device = sync();
    if (!device->isSequential() && length > device->size() - device->pos())
        streamError(m_table);
    QByteArray bytes;
    const qint64 piece = 1 << 16;
    while (bytes.size() < length) {
        const int start = bytes.size();
        const int take = int(std::min<qint64>(piece, length - start));
        bytes.resize(start + take);
        readExact(bytes.data() + start, take);
    }
    return bytes;
}
