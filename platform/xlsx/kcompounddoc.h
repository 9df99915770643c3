#pragma once
// A compound document (the structured storage of the binary office formats, version 3 with
// 512-byte sectors) holding one stream under the root storage. Streams below 4096 bytes go to
// the mini stream; a sector table longer than the header's 109 slots continues in DIFAT sectors.
#include <QByteArray>
#include <QString>

namespace kcompound {

// The whole file. The stream name has at most 31 characters.
QByteArray document(const QString &streamName, const QByteArray &stream);

} // namespace kcompound
