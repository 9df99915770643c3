#pragma once
// The byte source of record streams. A random-access device is read a window at a time and the
// values are taken from that memory; a value that does not lie whole in the window, or a length
// the window cannot vouch for, is read from the device at the same position by the device
// readers, so damaged streams fail exactly as they do there. A sequential device is read value
// by value. An inflating source is read forward only: what its window cannot answer ends the
// read with CKTBRecordInput::Unanswered, for the caller to read the block another way.
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <memory>

class QIODevice;
class CKTBTable;
class CKTBTableSchema;
class KInflateReader;
struct CKTBRecordLayout;

// While one lives, the records this thread makes of the schema copy the slot layout the first
// of them was checked and laid out with: the records of a block share one schema that does not
// change while they are read.
class CKTBRecordLayoutScope {
public:
    explicit CKTBRecordLayoutScope(CKTBTableSchema *schema);
    // The same with a layout the caller keeps, for records made one at a time.
    explicit CKTBRecordLayoutScope(CKTBRecordLayout *kept);
    ~CKTBRecordLayoutScope();
    CKTBRecordLayoutScope(const CKTBRecordLayoutScope &) = delete;
    CKTBRecordLayoutScope &operator=(const CKTBRecordLayoutScope &) = delete;

private:
    CKTBRecordLayout *m_layout;
    CKTBRecordLayout *m_outer;
    bool m_owned = true;
};

// While one lives, the records this thread makes for the table are not listed among its
// unlinked records: the caller attaches or releases each of them before the scope ends.
class CKTBRecordAttachScope {
public:
    explicit CKTBRecordAttachScope(CKTBTable *table);
    ~CKTBRecordAttachScope();
    CKTBRecordAttachScope(const CKTBRecordAttachScope &) = delete;
    CKTBRecordAttachScope &operator=(const CKTBRecordAttachScope &) = delete;

private:
    CKTBTable *m_outer;
};

// The texts of a record being read, laid out as the tail of its value block is to hold them: a
// text that fits is written here straight from the stream instead of becoming a string first.
struct CKTBTextTail {
    // The tail's length lives in 8 bits.
    static constexpr size_t kMost = 255;
    explicit CKTBTextTail(size_t blockBytes) : base(blockBytes), end(blockBytes) {}
    // Room for a text of n characters, one byte each (latin1) or two: where to write them and
    // the cell word that finds them; null when the tail has no room left for it.
    uint8_t *take(int n, bool latin1, uint64_t &word)
    {
        const size_t at = latin1 ? end : (end + 1) & ~size_t(1);
        const size_t next = at + size_t(n) * (latin1 ? 1 : 2);
        if (n <= 0 || ((next + 7) & ~size_t(7)) - base > kMost)
            return nullptr;
        word = (uint64_t(at) << 32) | (uint64_t(n) << 2) | (latin1 ? 2u : 0u) | 1u;
        end = next;
        return bytes + (at - base);
    }

    size_t base; // bytes of the block before the tail
    size_t end;  // base and what was taken
    uint8_t bytes[kMost + 8];
};

class CKTBRecordInput {
public:
    struct Unanswered {};

    CKTBRecordInput(QIODevice *device, CKTBTable *table);
    CKTBRecordInput(KInflateReader *source, CKTBTable *table);
    // The device is left at pos().
    ~CKTBRecordInput();
    CKTBRecordInput(const CKTBRecordInput &) = delete;
    CKTBRecordInput &operator=(const CKTBRecordInput &) = delete;

    qint64 pos() const;
    // No byte left (only asked of an inflating source, whose size is not known before its end).
    bool atEnd() { return m_cur == m_end && !fill(1); }
    // The device at pos(), for readers of their own (nested record blocks); the window starts
    // again from where they leave it.
    QIODevice *device();

    template <class T> T fixed()
    {
        if (m_end - m_cur < qptrdiff(sizeof(T)) && !fill(int(sizeof(T))))
            return fixedFromDevice<T>();
        const T v = qFromLittleEndian<T>(m_cur);
        m_cur += sizeof(T);
        return v;
    }
    // The forms of the binary field readers: a text with a 32-bit count, a short text, a byte
    // array with a 32-bit length.
    QString str(bool unicode);
    QString shortStr(bool unicode);
    // The same texts into the tail when they are not empty, lie whole in the window, fit the
    // tail and need no decoding beyond narrowing: the cell word, or 0 with nothing read.
    uint64_t strToTail(bool unicode, CKTBTextTail &tail);
    uint64_t shortStrToTail(bool unicode, CKTBTextTail &tail);
    QByteArray byteArray();
    // A blob body of length bytes (length >= 0), checked against what the device holds.
    QByteArray blob(int32_t length);

private:
    // At least n bytes in the window; false when the window cannot take them or the device
    // has no more.
    bool fill(int n);
    template <class T> T fixedFromDevice()
    {
        unsigned char bytes[sizeof(T)];
        readExact(bytes, sizeof(T));
        return qFromLittleEndian<T>(bytes);
    }
    void readExact(void *data, qint64 n);
    // Drops the window and puts the device at the logical position.
    QIODevice *sync();
    QString textFromWindow(int32_t count, bool unicode);
    uint64_t textToTail(const uchar *text, int32_t count, bool unicode, CKTBTextTail &tail);

    QIODevice *m_device;
    KInflateReader *m_source = nullptr;
    CKTBTable *m_table;
    std::unique_ptr<uchar[]> m_window;
    const uchar *m_cur = nullptr;
    const uchar *m_end = nullptr;
    qint64 m_windowPos = 0; // device position of the window's first byte
    bool m_windowed = false;
    int m_readSize = 256;
};
