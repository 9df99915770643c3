#pragma once
// Named locks that tell the first holder of a name from later ones, across the processes of one
// user: a lock file in the user's private run-time folder. A lock whose holder died is taken
// over. A second lock of the same name in the same process is refused like one in another.
#include <QString>

#include <memory>

class QLockFile;

class KInstanceLock {
public:
    enum Result { Acquired, HeldElsewhere, Failed };

    // "Global\\" and "Local\\" prefixes name the same lock as the bare name.
    explicit KInstanceLock(const QString &name);
    ~KInstanceLock();
    KInstanceLock(const KInstanceLock &) = delete;
    KInstanceLock &operator=(const KInstanceLock &) = delete;

    // Does not wait. Failed means the lock file cannot be made (no private folder, no space).
    Result tryLock();
    bool isHeld() const;
    void unlock();
    QString fileName() const { return m_fileName; }

    static QString baseName(const QString &name);

private:
    QString m_fileName;
    std::unique_ptr<QLockFile> m_lock;
};

namespace kinstance {

// Takes the named lock for the rest of the process's life, as a single-instance guard.
KInstanceLock::Result holdForProcess(const QString &name);

} // namespace kinstance
