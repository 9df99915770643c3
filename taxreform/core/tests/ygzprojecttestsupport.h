#pragma once
// What the project tests share: an application object, the debug output of the library caught
// while a test runs, and a private user data folder for the fallback work folders.
#include <QString>
#include <QStringList>

namespace ygzprojecttest {

// Once per process: an application object and a user data folder of the test's own.
void setUpProcess();

// Collects the debug output while it lives.
class DebugLog {
public:
    DebugLog();
    ~DebugLog();
    QString text() const;
};

// Every path below the folder, relative to it, sorted.
QStringList listTree(const QString &folder);

} // namespace ygzprojecttest
