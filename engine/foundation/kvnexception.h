#pragma once
// Root of the engine's exception family: a formatted message and an integer code.
#include <QString>
#include <exception>

class KVNException : public std::exception {
public:
    KVNException() : m_code(-1) {}
    explicit KVNException(const QString &message) : m_message(message), m_code(-1) {}
    KVNException(const QString &message, int code) : m_message(message), m_code(code) {}
    ~KVNException() override;

    QString message() const { return m_message; }
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

[[noreturn]] void kvnError(const QString &message, int code);
// Fills the argument into the first "%s" (text) or "%d" (integer), else into the lowest %n.
[[noreturn]] void kvnErrorFmt(const QString &message, const QString &arg, int code);
[[noreturn]] void kvnErrorFmt(const QString &message, int arg, int code);

// Replaces the first occurrence of placeholder in pattern by value; when the placeholder is
// absent the value goes into the lowest numbered %n placeholder.
QString kvnFillPlaceholder(const QString &pattern, const QString &placeholder, const QString &value);
