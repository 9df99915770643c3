/*
 * Builds and throws the errors; the UTF-8 text is made in the constructor because what() only
 * hands out a pointer into it.
 */
#include "vasto/vastoerror.h"

EVastoError::EVastoError(const QString &message) : m_message(message), m_utf8(message.toUtf8())
{
}

EAssertionFailed::EAssertionFailed() : EVastoError(QStringLiteral("Assertion failure")) {}

void raiseAssertion() { throw EAssertionFailed(); }
void raiseAssertion(const QString &message) { throw EAssertionFailed(message); }
void raiseListIndexError(int64_t index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
