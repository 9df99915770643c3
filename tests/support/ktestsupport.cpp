#include "ktestsupport.h"
#include <QTemporaryDir>

namespace ktest {

QByteArray hex(const char *text)
{
    QByteArray compact(text);
    compact.replace(' ', "");
    return QByteArray::fromHex(compact);
}

QString tempDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

} // namespace ktest
