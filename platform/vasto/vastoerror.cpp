#include "vasto/vastoerror.h"

EVastoError::EVastoError(const QString &message) : m_message(message), m_utf8(message.toUtf8())
{
}
