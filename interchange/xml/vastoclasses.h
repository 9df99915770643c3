#pragma once
// The run-time pieces the interchange units are written against: the general exception class
// and its kinds, and the abstract byte stream with its file and memory forms.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <exception>

// The general error: a message text. what() gives it in UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(const QString &message);
    ~Exception() override;
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A failed check of the program's own assumptions; "Assertion failure" unless a text is given.
class EAssertionFailed : public Exception {
public:
    EAssertionFailed();
    explicit EAssertionFailed(const QString &message) : Exception(message) {}
    ~EAssertionFailed() override;
};

// An index outside a list.
class EListError : public Exception {
public:
    using Exception::Exception;
    ~EListError() override;
};

// Files that cannot be opened or created, and streams that cannot be read or written whole.
class EStreamError : public Exception {
public:
    using Exception::Exception;
    ~EStreamError() override;
};

[[noreturn]] void raiseAssertion();
[[noreturn]] void raiseAssertion(const QString &message);
inline void kAssert(bool condition)
{
    if (!condition)
        raiseAssertion();
}
[[noreturn]] void raiseListIndexError(int64_t index);

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream();
    virtual void SetSize(int64_t newSize) = 0;
    virtual int32_t Read(void *buffer, int32_t count) = 0;
    virtual int32_t Write(const void *buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, int origin) = 0;

    int64_t GetSize();
    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    // Everything from the position to the end.
    QByteArray ReadRest();
    // Writes all bytes or raises EStreamError.
    void WriteBuffer(const void *buffer, int64_t count);
    void WriteBytes(const QByteArray &bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
};

// Modes of TFileStream: create (truncating an existing file) or open for reading, others
// allowed to read but not to write.
enum TFileStreamMode { fmCreate, fmOpenRead };

class TFileStream : public TStream {
public:
    TFileStream(const QString &fileName, TFileStreamMode mode);
    ~TFileStream() override;
    void SetSize(int64_t newSize) override;
    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

private:
    QFile m_file;
};

// A stream over bytes held in memory.
class TBytesStream : public TStream {
public:
    TBytesStream() = default;
    explicit TBytesStream(const QByteArray &bytes) : m_bytes(bytes) {}
    void SetSize(int64_t newSize) override;
    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int64_t m_position = 0;
};
