#pragma once
// Library file names as other platforms write them ("KTBEngine.dll", "Calculator\\Numa.dll"),
// mapped to this platform's form ("libKTBEngine.so", "Calculator/libNuma.so").
#include <QString>

namespace klib {

// Back-slashes become "/"; a name ending in ".dll" (any case) becomes "lib<name>.so" in the same
// folder ("libN.dll" becomes "libN.so", not "liblibN.so"). Other names keep their letters.
inline QString platformLibraryName(const QString &name)
{
    QString result = name;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = result.lastIndexOf(QLatin1Char('/'));
    const int fileLength = result.size() - slash - 1;
    if (fileLength > 4 && result.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        result.chop(4);
        if (!result.midRef(slash + 1).startsWith(QLatin1String("lib")))
            result.insert(slash + 1, QLatin1String("lib"));
        result += QLatin1String(".so");
    }
    return result;
}

} // namespace klib
