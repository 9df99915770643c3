#pragma once
// The error classes of the extraction library. Messages are held as text; what() gives them
// in UTF-8 so that a catch of std::exception at a boundary still has the words.
#include <QByteArray>
#include <QString>
#include <exception>

class EVastoError : public std::exception {
public:
    explicit EVastoError(const QString &message);
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A violated precondition: raised and caught like any other error, never ends the process.
class EAssertionFailed : public EVastoError {
public:
    using EVastoError::EVastoError;
};

// Raises EAssertionFailed with the message when the condition does not hold.
inline void VastoAssert(bool condition, const char *message)
{
    if (!condition)
        throw EAssertionFailed(QString::fromUtf8(message));
}
