// Settings of the programs under test go to a folder of this test process, never to the user's.
#include "ktestsupport.h"
#include <QByteArray>
#include <QDir>
#include <QFile>

namespace {
const bool kConfigFolderSet = [] {
    const QString folder = ktest::tempDir() + QStringLiteral("/config");
    QDir().mkpath(folder);
    return qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
}();
} // namespace
