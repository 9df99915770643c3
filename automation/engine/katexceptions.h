#pragma once
// The engine's exception kinds. They carry no text: the text goes into the queue of pending
// error texts just before the throw, and the request that catches one takes it from there.
#include <QException>
#include <QString>

#define KAT_DECLARE_EXCEPTION(Name)                                                                \
    class Name : public QException {                                                               \
    public:                                                                                        \
        void raise() const override { throw *this; }                                               \
        Name *clone() const override { return new Name(*this); }                                   \
    };

KAT_DECLARE_EXCEPTION(EAdapterException)
KAT_DECLARE_EXCEPTION(EKATException)
KAT_DECLARE_EXCEPTION(EKAT_NotFoundError)
KAT_DECLARE_EXCEPTION(EKAT_URL_ParseError)
KAT_DECLARE_EXCEPTION(EKAT_NotUniqueError)

#undef KAT_DECLARE_EXCEPTION

namespace kat {

enum ErrorKind {
    AdapterError = 1,  // EAdapterException
    EngineError = 2,   // EKATException
    NotFoundError = 3, // EKAT_NotFoundError
    ParseError = 4,    // EKAT_URL_ParseError
    NotUniqueError = 5 // EKAT_NotUniqueError
};

// Queues the text and throws the exception of the kind (an unknown kind throws EKATException).
[[noreturn]] void throwEngineError(const QString &text, int kind);
// The most recently queued text, removed from the queue; "" when the queue is empty.
QString popLastErrorMessage();
// Empties the queue; called as each request starts.
void clearErrorMessages();
int pendingErrorCount();
// The queue keeps only this many of the newest texts.
constexpr int kMaxPendingErrors = 64;

} // namespace kat
