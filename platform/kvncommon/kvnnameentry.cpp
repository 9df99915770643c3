/*
 * Refuses a name over the limit, counted in code points.
 */
#include "kvnnameentry.h"

namespace knameentry {

namespace {
int characterCount(const QString &name) { return name.toUcs4().size(); }
} // namespace

// UTF-16 units never number fewer than code points, so short names skip the UCS-4 conversion.
bool tooLong(const QString &name) { return name.size() > kLongestName && characterCount(name) > kLongestName; }

QString tooLongText(const QString &name, const QString &what)
{
    if (!tooLong(name))
        return QString();
    return QStringLiteral("%1有 %2 个字，最多 %3 个字").arg(what).arg(characterCount(name)).arg(kLongestName);
}

} // namespace knameentry
