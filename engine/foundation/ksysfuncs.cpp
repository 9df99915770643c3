/*
 * Offers free functions over Qt and Linux for path texts, files and folders, child processes,
 * timing, special folders and memory figures. Path functions work mostly on the text alone; they
 * recognise both slash and backslash as separators and add a slash where one is needed. Failure
 * shows as false, zero or an empty result instead of an exception, and runProcess also reports it
 * through its exit code. No state is kept between calls.
 */
#include "ksysfuncs.h"

#include "kregistry.h"
#include "text/kgbkcodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>

#include <cstring>
#include <ctime>
#include <memory>

namespace {

const QChar kBackslash(u'\\');
const QChar kSlash(u'/');

// Windows matches "*.*" against every name, with or without a point.
QStringList normalisedFilters(const QStringList &filters)
{
    QStringList out;
    out.reserve(filters.size());
    for (const QString &f : filters)
        out << (f == QLatin1String("*.*") ? QStringLiteral("*") : f);
    return out;
}

// An empty path would become "/", the root folder, so callers test for emptiness first.
QString withTrailingSlash(QString path)
{
    path.replace(kBackslash, kSlash);
    if (!path.endsWith(kSlash))
        path += kSlash;
    return path;
}

// MemTotal and MemAvailable in bytes; 0 when unknown.
void readMemInfo(qint64 &total, qint64 &available)
{
    total = 0;
    available = 0;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Read in place: every decompression asks, and splitting the text into lists cost more
    // than the rest of a small model's load.
    const QByteArray text = file.readAll();
    const char *p = text.constData(), *const end = p + text.size();
    // Parses the number after a label without reading past the buffer, and converts the file's kB
    // units to bytes: "  16 kB" gives 16 * 1024 = 16384.
    auto number = [&](const char *at) {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
        qint64 value = 0;
        const char *digits = at;
        while (at < end && *at >= '0' && *at <= '9')
            value = value * 10 + (*at++ - '0');
        // A number followed by anything but a blank or the line's end is no number.
        if (at == digits || (at < end && *at != ' ' && *at != '\t' && *at != '\n' && *at != '\r'))
            return qint64(0);
        return value * 1024;
    };
    while (p < end) {
        const char *lineEnd = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const qint64 length = lineEnd - p;
        // The length test keeps memcmp within the line; 9 and 13 are the lengths of the two
        // labels.
        if (length > 9 && memcmp(p, "MemTotal:", 9) == 0)
            total = number(p + 9);
        else if (length > 13 && memcmp(p, "MemAvailable:", 13) == 0)
            available = number(p + 13);
        p = lineEnd + 1;
    }
}

// Lists a folder's matching files first, then descends into its subfolders in name order. The
// filters apply to files only, so a subfolder is searched whatever its name. Results keep the
// spelling of the folder passed in, not the resolved path.
void findFilesIn(const QString &folder, const QStringList &filters, QStringList &list,
                 QSet<QString> &visited)
{
    // The resolved path identifies a folder however it was reached, so one reachable through
    // several links is listed once. It is empty for a folder that does not exist.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return; // a link cycle would otherwise never end
    visited.insert(canonical);
    const QDir dir(folder);
    const QString prefix = includeTrailingPathDelimiter(folder);
    const QDir::SortFlags sort = QDir::Name | QDir::IgnoreCase;
    const QStringList files = dir.entryList(filters, QDir::Files | QDir::Hidden | QDir::System, sort);
    for (const QString &name : files)
        list << prefix + name;
    const QStringList dirs = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, sort);
    for (const QString &name : dirs)
        findFilesIn(prefix + name, filters, list, visited);
}

} // namespace

// Path texts

QChar pathDelim()
{
    return kSlash;
}

QChar driveDelim()
{
    return QChar(u':');
}

QChar slashDelim()
{
    return kSlash;
}

// Position 0 does not count as a delimiter here, so excludeTrailingPathDelimiter leaves a lone "/"
// intact.
bool isPathDelimiter(const QString &text, int index)
{
    if (index < 1 || index >= text.size())
        return false;
    const QChar c = text.at(index);
    return c == kBackslash || c == kSlash;
}

QString includeTrailingPathDelimiter(const QString &text)
{
    if (text.size() < 2 || !isPathDelimiter(text, text.size() - 1))
        return text + pathDelim();
    return text;
}

QString includeTrailingBackslash(const QString &text)
{
    return includeTrailingPathDelimiter(text);
}

// Removes one delimiter at most.
QString excludeTrailingPathDelimiter(const QString &text)
{
    if (text.size() >= 2 && isPathDelimiter(text, text.size() - 1))
        return text.left(text.size() - 1);
    return text;
}

QString excludeTrailingBackslash(const QString &text)
{
    return excludeTrailingPathDelimiter(text);
}

// Gives -1 when there is no delimiter. Callers add 1, so a bare file name yields an empty folder
// part and the full name.
int lastDelimiterPos(const QString &path)
{
    return qMax(path.lastIndexOf(kBackslash), path.lastIndexOf(kSlash));
}

QString extractFilePath(const QString &path)
{
    return path.left(lastDelimiterPos(path) + 1);
}

QString extractFileDir(const QString &path)
{
    const int pos = lastDelimiterPos(path);
    if (pos < 0)
        return QString();
    // A drive root keeps its delimiter: for "C:\a" the last one is at 2 with the colon before it,
    // so the result is "C:\" and not "C:".
    if (pos > 0 && path.at(pos - 1) == driveDelim())
        return path.left(pos + 1);
    return path.left(pos);
}

QString extractFileName(const QString &path)
{
    return path.mid(lastDelimiterPos(path) + 1);
}

QString extractFileNameOnly(const QString &path)
{
    const QString name = extractFileName(path);
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString extractFileExt(const QString &path)
{
    const int dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot);
}

QString changeFileExt(const QString &path, const QString &newExt)
{
    // Only the suffix of the name changes: folders that contain the same letters keep them.
    const QString name = extractFileName(path);
    const int dot = name.lastIndexOf(u'.');
    // A name without a point, or with nothing after its last one, is returned unchanged.
    if (dot < 0 || dot == name.size() - 1)
        return path;
    const int suffixLength = name.size() - dot - 1;
    // The point itself is kept, so newExt is given without one: "a/b.txt" with "dat" drops three
    // characters and becomes "a/b.dat".
    return path.left(path.size() - suffixLength) + newExt;
}

QString expandFileName(const QString &path)
{
    // Relative paths are taken from the current directory. The file need not exist, and links are
    // not resolved.
    QString out = QFileInfo(path).absoluteFilePath();
    out.replace(kSlash, pathDelim());
    return out;
}

// Replaces each listed sequence with one underscore, so "a:b?" becomes "a_b_" and a CR LF pair
// becomes a single underscore. It is meant for a bare name: separators are replaced too.
QString validFileName(const QString &text)
{
    static const char *const bad[] = {"\\", "/", ":", "\"", ">", "<", "\r\n", "|", "?", "*"};
    QString out = text;
    for (const char *b : bad)
        out.replace(QLatin1String(b), QLatin1String("_"));
    return out;
}

QString userDataPath(const QString &folder, const QString &product, const QString &subFolder)
{
    // Passing the three strings in one arg call substitutes them in a single pass, so a percent
    // sign followed by a digit inside a folder name is not taken for a placeholder.
    return QStringLiteral("%1Bexmoor/%2/%3")
        .arg(includeTrailingPathDelimiter(folder), product, subFolder);
}

// Files and folders

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool directoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Creates missing parents as well, and an existing folder counts as success.
bool forceDirectories(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString dir = excludeTrailingPathDelimiter(path);
    if (directoryExists(dir))
        return true;
    return QDir().mkpath(dir);
}

// Creates the last level only: the parent must exist, and an existing folder gives false.
bool createDir(const QString &path)
{
    return !path.isEmpty() && QDir().mkdir(path);
}

// Zero may mean an empty file, a missing one or a folder.
qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

bool copyFile(const QString &source, const QString &destination, bool failIfExists)
{
    if (QFileInfo::exists(destination)) {
        if (failIfExists)
            return false;
        // QFile::copy does not overwrite, so an existing destination has to go first.
        QFile::remove(destination);
    }
    return QFile::copy(source, destination);
}

// Folders give false; they need deleteDirectory.
bool deleteFile(const QString &path)
{
    return fileExists(path) && QFile::remove(path);
}

bool setReadOnly(const QString &path, bool readOnly)
{
    // Only the write bits change: the owner must still be able to read the file.
    QFile::Permissions perms = QFile::permissions(path);
    const QFile::Permissions write =
        QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
    // Read-only clears the write bits of everyone, while making a file writable again restores
    // them for the owner alone.
    if (readOnly)
        perms &= ~write;
    else
        perms |= QFile::WriteOwner | QFile::WriteUser;
    return QFile::setPermissions(path, perms);
}

// Deletes a folder with its contents. An empty path is refused, whereas a path that is no folder
// counts as already gone and gives true.
bool deleteDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString folder = includeTrailingPathDelimiter(path);
    // The trailing delimiter is cut so that a link is examined itself; with it, the system would
    // resolve the link to its target.
    const QFileInfo self(excludeTrailingPathDelimiter(path));
    if (self.isSymLink())
        return QFile::remove(self.filePath()); // the link goes, never what it points to
    if (!self.isDir())
        return true;
    // Listing a folder and removing its entries take the owner's read, write and search rights, so
    // they are granted first.
    QFile::setPermissions(self.filePath(), QFile::permissions(self.filePath()) | QFile::ReadOwner |
                                               QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Links are tested before folders because isDir also holds for a link to a folder, and
        // recursing would empty the target.
        if (entry.isSymLink()) {
            QFile::remove(folder + name);
        } else if (entry.isDir()) {
            deleteDirectory(folder + name + kSlash);
        } else {
            if (!(entry.permissions() & QFile::WriteOwner))
                QFile::setPermissions(folder + name, QFile::WriteOwner);
            QFile::remove(folder + name);
        }
    }
    // Failures inside the loop are not returned one by one; a leftover entry makes this rmdir
    // fail, and that gives the false result.
    return QDir().rmdir(self.filePath());
}

// Replaces the list with bare names from one level, whereas findFiles and listFiles append.
void subDirectories(const QString &folder, QStringList &list)
{
    list = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name | QDir::IgnoreCase);
}

// Searches all levels and appends names with their folder in front. An empty filter matches each
// file.
void findFiles(const QString &folder, const QString &nameFilter, QStringList &list)
{
    QStringList filters;
    if (!nameFilter.isEmpty())
        filters << nameFilter;
    QSet<QString> visited;
    findFilesIn(folder, normalisedFilters(filters), list, visited);
}

void listFiles(const QString &folder, const QStringList &nameFilters, QStringList &list,
               bool withFolders)
{
    QStringList filters = nameFilters;
    if (filters.size() == 1 && filters.first().isEmpty())
        filters.clear();
    QDir::Filters kinds = QDir::Files | QDir::Hidden | QDir::System;
    // The filters apply to folder names too when folders are included.
    if (withFolders)
        kinds |= QDir::Dirs | QDir::NoDotAndDotDot;
    // Appends bare names from this folder alone, without descending.
    list << QDir(folder).entryList(normalisedFilters(filters), kinds, QDir::Name | QDir::IgnoreCase);
}

void listFiles(const QString &folder, QStringList &list, const QString &nameFilter)
{
    listFiles(folder, QStringList() << (nameFilter.isEmpty() ? QStringLiteral("*.*") : nameFilter),
              list, false);
}

// Decodes as UTF-8. An unreadable file and an empty one give the same result.
QString readFileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The file is returned unopened and without a parent, so the caller must open and delete it.
QFile *newFile(const QString &path)
{
    return new QFile(path);
}

QString tempFileName(const QString &prefix, const QString &folder)
{
    QTemporaryFile file(includeTrailingPathDelimiter(folder) + prefix + QLatin1String("XXXXXX.tmp"));
    // Opening creates the file under a unique name. Keeping it on disk reserves that name, and
    // removing it becomes the caller's task.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString name = QFileInfo(file.fileName()).absoluteFilePath();
    file.close();
    return name;
}

// Copies exactly count bytes from the current positions: 10 bytes with a piece size of 4 go as 4,
// 4 and 2. If the source ends early the result is false, and what was already written stays.
bool copyStream(QIODevice *destination, QIODevice *source, int pieceSize, qint64 count)
{
    if (!destination || !source || pieceSize <= 0 || count < 0)
        return false;
    // The buffer is no larger than the data needs, and at least one byte when count is zero.
    const qint64 piece = qMin<qint64>(pieceSize, qMax<qint64>(count, 1));
    std::unique_ptr<char[]> buffer(new char[size_t(piece)]);
    while (count > 0) {
        const qint64 want = qMin(piece, count);
        const qint64 got = source->read(buffer.get(), want);
        if (got <= 0)
            return false;
        if (destination->write(buffer.get(), got) != got)
            return false;
        count -= got;
    }
    return true;
}

// Program, process and environment

QString exeName()
{
    // This link points to the running program's file; resolving it gives the real path.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString exePath()
{
    const QString name = exeName();
    int pos = name.lastIndexOf(kBackslash);
    if (pos < 0)
        pos = name.lastIndexOf(kSlash);
    return pos < 0 ? QString() : name.left(pos);
}

QString exePathWithDelim()
{
    return exePath() + pathDelim();
}

bool isLibrary()
{
    // A shared library here ends in ".so" where the original's ended in ".dll".
    const QString ext = extractFileExt(exeName());
    return ext.compare(QLatin1String(".so"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String(".dll"), Qt::CaseInsensitive) == 0;
}

QString currentPath()
{
    return QDir::currentPath();
}

QString environmentVariable(const QString &name)
{
    return QString::fromUtf8(qgetenv(name.toUtf8().constData()));
}

QString registryPath(const QString &keyPath, const QString &valueName)
{
    const QString out = kreg::value(keyPath, valueName).toString();
    // An empty value stays empty, so a missing setting is not turned into the root folder.
    return out.isEmpty() ? QString() : withTrailingSlash(out);
}

// Blocks without a time limit until the program ends. exitCode is -2 if it could not be started or
// waited for and -1 if it crashed, both with empty text; otherwise it is the program's own code.
// The arguments go over as a list, with no shell to split them.
QString runProcess(const QString &program, const QStringList &arguments,
                   const QString &workingFolder, int &exitCode)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // Keeps error output apart, so only standard output reaches the returned text.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1)) {
        exitCode = -2;
        return QString();
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        exitCode = -1;
        return QString();
    }
    exitCode = process.exitCode();
    return kgbk::decode(process.readAllStandardOutput());
}

// Nanoseconds on a clock that does not jump when the system time is set. Only differences between
// two readings mean anything.
qint64 performanceCounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Takes an earlier performanceCounter reading; a difference of 2500000 gives 2.5.
double elapsedMilliseconds(qint64 counter)
{
    return double(performanceCounter() - counter) / 1e6;
}

// Special folders

QString specialFolderPath(int csidl)
{
    QStandardPaths::StandardLocation location;
    switch (csidl) {
    case 0x00: // desktop
    case 0x10: location = QStandardPaths::DesktopLocation; break;
    case 0x05: location = QStandardPaths::DocumentsLocation; break; // personal documents
    case 0x0D: location = QStandardPaths::MusicLocation; break;
    case 0x0E: location = QStandardPaths::MoviesLocation; break;
    case 0x14: location = QStandardPaths::FontsLocation; break;
    case 0x27: location = QStandardPaths::PicturesLocation; break;
    case 0x20: location = QStandardPaths::GenericCacheLocation; break; // internet cache
    // Application data, local and shared, and the documents shared by all users: this platform
    // keeps such data per user under the generic data folder.
    case 0x1A:
    case 0x1C:
    case 0x23:
    case 0x2E: location = QStandardPaths::GenericDataLocation; break;
    // An unlisted number gives an empty string, so callers must test the result before appending a
    // name to it.
    default: return QString();
    }
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QString() : withTrailingSlash(path);
}

QString getAppDataPath()
{
    // 26 is 0x1A in the switch above, and 46 in the next function is 0x2E; both lead to the same
    // generic data folder.
    return specialFolderPath(26);
}

QString getCommonDocumentsPath()
{
    return specialFolderPath(46);
}

QString getDocumentsPath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return path.isEmpty() ? QString() : withTrailingSlash(path);
}

// The machine

QString userName()
{
    // USER is this platform's name for the same variable.
    QString name = environmentVariable(QStringLiteral("USERNAME"));
    if (name.isEmpty())
        name = environmentVariable(QStringLiteral("USER"));
    return name;
}

QString computerName()
{
    // Goes through Latin-1 and is cut to at most 255 characters.
    return QString::fromLatin1(QSysInfo::machineHostName().toLatin1().left(255));
}

int processorCount()
{
    return QThread::idealThreadCount();
}

qint64 availablePhysicalMemory()
{
    qint64 total, available;
    readMemInfo(total, available);
    return available;
}

int memoryLoad()
{
    qint64 total, available;
    readMemInfo(total, available);
    // The total is zero when it could not be read, and dividing by it would fail.
    if (total <= 0)
        return 0;
    // Percentage in use, rounded down: with 1000 in total and 337 available, 66300 / 1000 gives
    // 66.
    return int((total - available) * 100 / total);
}
