/*
 * Finds files by mask through a folder tree, locates the module that holds a given address, and
 * expands %name% macros in text. The search walks folders recursively and passes one set of
 * visited folders down, with the mask prepared once at the top. The module functions build on each
 * other: the file gives the folder, and the folder gives paths beside the module.
 */
#include "vasto/vastofileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dlfcn.h>

bool IsDotEntry(const QString &name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

namespace {

// A star first takes nothing and grows by one character at each later mismatch. With "abbc" and
// "a*bc", the star is empty at first, "b" matches, then "c" meets the second "b"; the star takes
// the first "b" and the rest fits.
bool matchFrom(const QChar *n, const QChar *nEnd, const QChar *m, const QChar *mEnd)
{
    // Greedy with one back-track point per star: linear enough for file masks.
    const QChar *starM = nullptr;
    const QChar *starN = nullptr;
    while (n < nEnd) {
        if (m < mEnd && *m == QLatin1Char('*')) {
            starM = ++m;
            starN = n;
        } else if (m < mEnd && (*m == QLatin1Char('?') || m->toCaseFolded() == n->toCaseFolded())) {
            ++m;
            ++n;
        } else if (starM) {
            m = starM;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over can stand for nothing, so "ab" fits "ab*"; a leftover "?" still needs a
    // character, so "ab?" fails.
    while (m < mEnd && *m == QLatin1Char('*'))
        ++m;
    return m == mEnd;
}

// Windows reads "*.*" as every file, with or without an extension.
QString searchMask(const QString &mask)
{
    if (mask.isEmpty() || mask == QLatin1String("*.*"))
        return QStringLiteral("*");
    return mask;
}

void findIn(const QString &mask, const QString &folder, QStringList &list, QSet<QString> &entered)
{
    // The canonical path resolves links, so a link back to a parent folder can't cause endless
    // recursion, and a folder reached by two ways is listed once. It is empty for a folder that
    // doesn't exist.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || entered.contains(canonical))
        return;
    entered.insert(canonical);
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QDir dir(base);
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, order)) {
        if (MatchesFileMask(name, mask))
            list.append(base + name);
    }
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, order))
        findIn(mask, base + name, list, entered);
}

} // namespace

bool MatchesFileMask(const QString &name, const QString &mask)
{
    // The mask is taken literally here: "*.*" needs a dot in the name, unlike in
    // FindFilesRecursive.
    return matchFrom(name.constData(), name.constData() + name.size(), mask.constData(),
                     mask.constData() + mask.size());
}

void FindFilesRecursive(const QString &mask, const QString &folder, QStringList &list)
{
    QSet<QString> entered;
    findIn(searchMask(mask), folder, list, entered);
}

QString ModuleFileName(const void *addressInModule)
{
    // Without an address, the function's own address stands in, which gives the module this code
    // is linked into.
    const void *address = addressInModule ? addressInModule : reinterpret_cast<const void *>(&ModuleFileName);
    Dl_info info;
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return QString();
    QString path = QFile::decodeName(info.dli_fname);
    if (path.startsWith(QLatin1String("\\\\?\\")))
        path.remove(0, 4);
    return QFileInfo(path).absoluteFilePath();
}

QString ModuleFolder(const void *addressInModule)
{
    const QString file = ModuleFileName(addressInModule);
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    // The slash is kept so that a name can be appended directly: "/opt/app/libx.so" gives
    // "/opt/app/".
    return slash < 0 ? QString() : file.left(slash + 1);
}

QString ModuleRelativePath(const QString &name)
{
    if (name.isEmpty())
        return ModuleFileName();
    return ModuleFolder() + name;
}

QString PathMacroValue(const QString &name)
{
    if (name.compare(QLatin1String("cd"), Qt::CaseInsensitive) == 0)
        return QDir::currentPath();
    // The running program's file, also where no application object exists.
    if (name.compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0)
        return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    // An unset variable gives an empty text, so its macro disappears from the result.
    return qEnvironmentVariable(name.toUtf8().constData());
}

QString ExpandPathMacros(const QString &text)
{
    QString r = text;
    QSet<QString> expanded;
    int p = r.indexOf(QLatin1Char('%'));
    while (p >= 0) {
        const int q = r.indexOf(QLatin1Char('%'), p + 1);
        if (q < 0)
            break;
        const QString name = r.mid(p + 1, q - p - 1);
        const QString key = name.toLower();
        if (expanded.contains(key)) {
            // Brought back by a value: left as written, the scan goes on after it.
            p = r.indexOf(QLatin1Char('%'), q + 1);
            continue;
        }
        // Each name is expanded once. If A holds "%A%", the replacement brings the macro back, and
        // without this set the loop would never end.
        expanded.insert(key);
        r.replace(QLatin1Char('%') + name + QLatin1Char('%'), PathMacroValue(name), Qt::CaseInsensitive);
        // The scan resumes where the value was put in, not after it, so macros inside the value
        // are expanded too.
        p = r.indexOf(QLatin1Char('%'), p);
    }
    return r;
}
