#pragma once
// Paths, files, folders, processes and facts about the machine.
// Both "/" and the backslash split paths; paths built here use "/", the separator this platform
// can open.
#include <QString>
#include <QStringList>

class QFile;
class QIODevice;

// Path texts
QChar pathDelim();
QChar driveDelim();
QChar slashDelim();
bool isPathDelimiter(const QString &text, int index);
QString includeTrailingPathDelimiter(const QString &text);
QString includeTrailingBackslash(const QString &text);
QString excludeTrailingPathDelimiter(const QString &text);
QString excludeTrailingBackslash(const QString &text);
int lastDelimiterPos(const QString &path);
QString extractFilePath(const QString &path);
QString extractFileDir(const QString &path);
QString extractFileName(const QString &path);
QString extractFileNameOnly(const QString &path);
QString extractFileExt(const QString &path);
QString changeFileExt(const QString &path, const QString &newExt);
QString expandFileName(const QString &path);
QString validFileName(const QString &text);
QString userDataPath(const QString &folder, const QString &product, const QString &subFolder);

// Files and folders
bool fileExists(const QString &path);
bool directoryExists(const QString &path);
bool forceDirectories(const QString &path);
bool createDir(const QString &path);
qint64 fileSize(const QString &path);
bool copyFile(const QString &source, const QString &destination, bool failIfExists);
bool deleteFile(const QString &path);
bool setReadOnly(const QString &path, bool readOnly);
// Symbolic links inside are removed as links; what they point to is left alone.
bool deleteDirectory(const QString &path);
void subDirectories(const QString &folder, QStringList &list);
void findFiles(const QString &folder, const QString &nameFilter, QStringList &list);
void listFiles(const QString &folder, const QStringList &nameFilters, QStringList &list,
               bool withFolders);
void listFiles(const QString &folder, QStringList &list, const QString &nameFilter);
QString readFileText(const QString &path);
QFile *newFile(const QString &path);
QString tempFileName(const QString &prefix, const QString &folder);
// True when all count bytes were read and written.
bool copyStream(QIODevice *destination, QIODevice *source, int pieceSize, qint64 count);

// Program, process and environment
QString exeName();
QString exePath();
QString exePathWithDelim();
bool isLibrary();
QString currentPath();
QString environmentVariable(const QString &name);
QString registryPath(const QString &keyPath, const QString &valueName);
// Runs the program with its arguments (no shell) in the folder and waits for it; exitCode is -2
// when it could not be run and -1 when it crashed, the output then being empty.
QString runProcess(const QString &program, const QStringList &arguments,
                   const QString &workingFolder, int &exitCode);
qint64 performanceCounter();
double elapsedMilliseconds(qint64 counter);

// Special folders ("/" separators, trailing "/")
QString specialFolderPath(int csidl);
QString getAppDataPath();
QString getCommonDocumentsPath();
QString getDocumentsPath();

// The machine
QString userName();
QString computerName();
int processorCount();
qint64 availablePhysicalMemory();
int memoryLoad();
