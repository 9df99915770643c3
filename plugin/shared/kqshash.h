#pragma once
// MD5 (RFC 1321) and SHA-1 (FIPS 180-1) digests of bytes, raw digest bytes out. Streams are
// read from their current position to their end in 1,024-byte pieces and left at the end.
#include <QtGlobal>

class QIODevice;

void Md5OfBuffer(quint8 digest[16], const void *data, qint64 length);
void Md5OfStream(quint8 digest[16], QIODevice *stream);
void Sha1OfStream(quint8 digest[20], QIODevice *stream);

namespace KQSHashDetail {
// SHA-1 uses the processor's SHA instructions where it has them; tests turn them off to check
// the portable rounds as well.
void SetSha1Instructions(bool allowed);
} // namespace KQSHashDetail
