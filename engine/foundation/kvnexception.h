#pragma once
// Root of the engine's exception family: a formatted message and an integer code.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <exception>

// The UTF-8 form of an exception's message, made on first use. Copies start empty and make their
// own; two threads asking at once may both make it, and the first one stored is kept.
class KVNExceptionText {
public:
    KVNExceptionText() = default;
    KVNExceptionText(const KVNExceptionText &) {}
    KVNExceptionText &operator=(const KVNExceptionText &)
    {
        delete m_text.exchange(nullptr);
        return *this;
    }
    ~KVNExceptionText() { delete m_text.load(); }

    const char *get(const QString &message) const noexcept
    {
        QByteArray *text = m_text.load(std::memory_order_acquire);
        if (!text) {
            try {
                auto *made = new QByteArray(message.toUtf8());
                if (m_text.compare_exchange_strong(text, made, std::memory_order_acq_rel))
                    text = made;
                else
                    delete made;
            } catch (...) {
                return "";
            }
        }
        return text->constData();
    }

private:
    mutable std::atomic<QByteArray *> m_text{nullptr};
};

class KVNException : public std::exception {
public:
    KVNException() : m_code(-1) {}
    explicit KVNException(const QString &message) : m_message(message), m_code(-1) {}
    KVNException(const QString &message, int code) : m_message(message), m_code(code) {}
    ~KVNException() override;

    QString message() const { return m_message; }
    int code() const { return m_code; }
    // The message in UTF-8, kept with the exception once asked for.
    const char *what() const noexcept override { return m_what.get(m_message); }

private:
    QString m_message;
    int m_code;
    // Last, so that the message and the code keep their places for code built before it.
    KVNExceptionText m_what;
};

[[noreturn]] void kvnError(const QString &message, int code);
// Fills the argument into the first "%s" (text) or "%d" (integer), else into the lowest %n.
[[noreturn]] void kvnErrorFmt(const QString &message, const QString &arg, int code);
[[noreturn]] void kvnErrorFmt(const QString &message, int arg, int code);

// Replaces the first occurrence of placeholder in pattern by value; when the placeholder is
// absent the value goes into the lowest numbered %n placeholder.
QString kvnFillPlaceholder(const QString &pattern, const QString &placeholder, const QString &value);
