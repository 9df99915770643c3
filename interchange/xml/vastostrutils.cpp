/*
 * Cuts, counts and splices 8-bit texts and finds where a loaded module lies on disk. Positions
 * taken or returned are 1-based, with 0 for "not found", and are turned into Qt's 0-based indexes
 * inside each function. Out-of-range input is clamped or gives an empty or zero result.
 */
#include "vastostrutils.h"
#include "vastosysutils.h"
#include <QFileInfo>
#include <dlfcn.h>

QByteArray IfThenStr(bool condition, const QByteArray &a, const QByteArray &b) { return condition ? a : b; }

QByteArray GetToken(const QByteArray &text, char separator, int n)
{
    if (n < 1 || text.isEmpty())
        return QByteArray();
    int start = 0;
    // Each turn steps past one separator. For "a;b;c" and n = 2, start becomes 2, end is 3 and the
    // field is "b".
    for (int k = 1; k < n; ++k) {
        const int at = text.indexOf(separator, start);
        if (at < 0)
            return QByteArray();
        start = at + 1;
    }
    int end = text.indexOf(separator, start);
    if (end < 0)
        end = text.size();
    return vsys::trim(text.mid(start, end - start));
}

bool IsFloatText(const QByteArray &text)
{
    if (vsys::trim(text).isEmpty())
        return false;
    try {
        double value = 0;
        return vsys::tryTextToFloat(text, value);
    } catch (...) {
        return false;
    }
}

int CountChar(char c, const QByteArray &text) { return int(text.count(c)); }

int CountSubStr(const QByteArray &sub, const QByteArray &text)
{
    if (sub.isEmpty())
        return 0;
    if (sub.size() == 1)
        return CountChar(sub[0], text);
    int count = 0;
    for (int at = text.indexOf(sub); at >= 0; at = text.indexOf(sub, at + sub.size()))
        ++count;
    return count;
}

int NthCharPos(char c, const QByteArray &text, int n)
{
    if (n < 1)
        return 0;
    int at = -1;
    for (int k = 0; k < n; ++k) {
        at = text.indexOf(c, at + 1);
        if (at < 0)
            return 0;
    }
    return at + 1;
}

QByteArray StuffText(const QByteArray &text, int start, int length, const QByteArray &sub)
{
    if (start < 1)
        start = 1;
    if (start > text.size() + 1)
        start = text.size() + 1;
    if (length < 0)
        length = 0;
    // With "abcdef", start 2, length 3 and sub "X" this joins "a", "X" and "ef".
    return text.left(start - 1) + sub + text.mid(start - 1 + length);
}

QByteArray MidText(const QByteArray &text, int start, int count)
{
    if (count <= 0)
        return QByteArray();
    if (start < 1) {
        // Positions before the text use up part of the count: start -1 with count 5 leaves the
        // first 3 characters.
        count += start - 1;
        start = 1;
        if (count <= 0)
            return QByteArray();
    }
    return text.mid(start - 1, count);
}

QString ModuleFileName(const void *addressInModule)
{
    // A function of this library serves as the address, so dladdr reports this library's own file.
    if (!addressInModule)
        addressInModule = reinterpret_cast<const void *>(&ModuleFileName);
    Dl_info info{};
    QString name;
    if (dladdr(addressInModule, &info) && info.dli_fname)
        name = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
    if (name.startsWith(QLatin1String("\\\\?\\")))
        name.remove(0, 4);
    return name;
}

QString ModuleRelativePath(const QString &name)
{
    const QString self = ModuleFileName();
    if (name.isEmpty())
        return self;
    const int slash = self.lastIndexOf(QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, left(0) is empty and the name is returned alone.
    return self.left(slash + 1) + name;
}
