#pragma once
// The four-part version text a program carries in its ".kversion" section, put there at build
// time by ktb_add_version_section(target "1.0.0.1").
#include <QString>

class QIODevice;

namespace kversion {

// "" when the file is no ELF file of this platform, has no such section, or holds anything
// but four dot-separated numbers there. Reads a bounded amount whatever the file declares.
QString readVersionSection(const QString &file);
QString readVersionSection(QIODevice *device);

} // namespace kversion
