#pragma once
// The maker's zip helpers: one-entry archives held in memory devices, as template and bundle
// files are stored. Errors (a damaged, truncated or oversized archive) raise KVNException and
// leave the devices as they were.
#include <QString>

class QIODevice;

#define KVNZIP_EXPORT __attribute__((visibility("default")))

// Whether the device's content starts with the local-file signature "PK\3\4"; the position
// is left where it was.
KVNZIP_EXPORT bool isZipStream(QIODevice *device);
// Replaces the device's whole content by the first entry's bytes, position at the start; true
// when done (an empty entry gives empty content). Works on QBuffer and KBlockMemoryStream.
KVNZIP_EXPORT bool unZipStream(QIODevice *device, const QString &password);
// The first entry of source's whole content, written to target at its position.
KVNZIP_EXPORT bool unZipStream(QIODevice *source, QIODevice *target, const QString &password);
// Replaces the device's content by an archive of one entry holding the old content.
KVNZIP_EXPORT bool zipStream(QIODevice *device, const QString &password);
// An archive of one entry holding source's whole content, written to target at its position.
KVNZIP_EXPORT bool zipStream(QIODevice *source, QIODevice *target, const QString &password);
