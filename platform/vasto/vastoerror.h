#pragma once
// The maker's error classes. Messages are held as text; what() gives them in UTF-8 so that a
// catch of std::exception at a boundary still has the words.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>

class EVastoError : public std::exception {
public:
    explicit EVastoError(const QString &message);
    const QString &Message() const { return m_message; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The interchange units' name for the general error.
using Exception = EVastoError;

// A violated precondition: raised and caught like any other error, never ends the process.
// "Assertion failure" unless a text is given.
class EAssertionFailed : public EVastoError {
public:
    EAssertionFailed();
    using EVastoError::EVastoError;
};

// An index outside a list.
class EListError : public EVastoError {
public:
    using EVastoError::EVastoError;
};

// Files that cannot be opened or created, and streams that cannot be read or written whole.
class EStreamError : public EVastoError {
public:
    using EVastoError::EVastoError;
};

[[noreturn]] void raiseAssertion();
[[noreturn]] void raiseAssertion(const QString &message);
inline void kAssert(bool condition)
{
    if (!condition)
        raiseAssertion();
}
[[noreturn]] void raiseListIndexError(int64_t index);

// Raises EAssertionFailed with the message when the condition does not hold.
inline void VastoAssert(bool condition, const char *message)
{
    if (!condition)
        throw EAssertionFailed(QString::fromUtf8(message));
}
