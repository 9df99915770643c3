#include "kinstancelock.h"
#include "kuserfolders.h"

#include <QCryptographicHash>
#include <QHash>
#include <QLockFile>
#include <QMutex>

#include <unistd.h>

namespace {

QString lockFolder()
{
    return kuser::privateRuntimeFolder(QLatin1String("klock-") + QString::number(::geteuid()));
}

} // namespace

QString KInstanceLock::baseName(const QString &name)
{
    for (const char *prefix : {"Global\\", "Local\\"})
        if (name.startsWith(QLatin1String(prefix)))
            return name.mid(int(qstrlen(prefix)));
    return name;
}

KInstanceLock::KInstanceLock(const QString &name)
{
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return;
    const QByteArray hash = QCryptographicHash::hash(baseName(name).toUtf8(), QCryptographicHash::Sha1).toHex();
    m_fileName = folder + QLatin1Char('/') + QString::fromLatin1(hash.left(24)) + QLatin1String(".lock");
    m_lock = std::make_unique<QLockFile>(m_fileName);
    // Only a dead holder makes a lock stale, never its age: holders keep it for their whole life.
    m_lock->setStaleLockTime(0);
}

KInstanceLock::~KInstanceLock() = default;

KInstanceLock::Result KInstanceLock::tryLock()
{
    if (!m_lock)
        return Failed;
    if (m_lock->isLocked())
        return Acquired;
    if (m_lock->tryLock(0))
        return Acquired;
    return m_lock->error() == QLockFile::LockFailedError ? HeldElsewhere : Failed;
}

bool KInstanceLock::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

void KInstanceLock::unlock()
{
    if (m_lock)
        m_lock->unlock();
}

namespace kinstance {

KInstanceLock::Result holdForProcess(const QString &name)
{
    static QMutex mutex;
    // Released when the process ends; a killed holder leaves a file the next one takes over.
    static QHash<QString, std::shared_ptr<KInstanceLock>> held;
    QMutexLocker locker(&mutex);
    const QString key = KInstanceLock::baseName(name);
    if (held.contains(key))
        return KInstanceLock::HeldElsewhere;
    auto lock = std::make_shared<KInstanceLock>(name);
    const KInstanceLock::Result result = lock->tryLock();
    if (result == KInstanceLock::Acquired)
        held.insert(key, lock);
    return result;
}

} // namespace kinstance
