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
    ~CKTBRecordLayoutScope();
    CKTBRecordLayoutScope(const CKTBRecordLayoutScope &) = delete;
    CKTBRecordLayoutScope &operator=(const CKTBRecordLayoutScope &) = delete;

private:
    CKTBRecordLayout *m_layout;
    CKTBRecordLayout *m_outer;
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
