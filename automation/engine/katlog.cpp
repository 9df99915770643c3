#include "katconstants.h"
#include "katlog.h"
#include "text/kgbkcodec.h"
#include "text/ksecretmask.h"
#include "kinstancelock.h"
#include "kversionsection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>

namespace {
// Lines come from the connection threads and the GUI thread; one writes or rotates at a time.
QMutex g_katLogLock;
} // namespace

KATLog &KATLog::instance()
{
    static KATLog log;
    return log;
}

KATLog::KATLog() : m_path(QStringLiteral(KAT_LOG_FILE_NAME)) {}

void KATLog::append(const char *prefix, const QString &text)
{
    // A locator or an error text may quote what a test typed into a password field.
    const QByteArray line = QByteArray(prefix) + kgbk::encode(ksecret::mask(text)) + "\r\n";
    QMutexLocker lock(&g_katLogLock);
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (file.size() > 0 && file.size() + line.size() > kMaxSize) {
        file.close();
        const QString previous = m_path + QStringLiteral(".1");
        QFile::remove(previous);
        QFile::rename(m_path, previous);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(line);
}

void KATLog::error(const QString &text)
{
    append("error - ", text);
}

void KATLog::info(const QString &text)
{
    append("info - ", text);
}

void KATLog::clear()
{
    QMutexLocker lock(&g_katLogLock);
    QFile::remove(m_path + QStringLiteral(".1"));
    QFile file(m_path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

namespace kat {

bool namedMutexExists(const QByteArray &names)
{
    const QList<QByteArray> parts = names.split(',');
    for (const QByteArray &part : parts) {
        const QString name = kgbk::decode(part.trimmed());
        if (name.isEmpty())
            continue;
        KInstanceLock lock(name);
        const KInstanceLock::Result result = lock.tryLock();
        if (result == KInstanceLock::Acquired)
            lock.unlock();
        else if (result == KInstanceLock::HeldElsewhere)
            return true;
    }
    return false;
}

void holdNamedMutex(const QByteArray &name)
{
    // One lock serves both the bare and the "Global\" name: the lock treats them as one.
    kinstance::holdForProcess(kgbk::decode(name));
}

quint32 processIdByName(const QString &fileName)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const uint pid = entry.toUInt(&ok);
        if (!ok)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (!exe.isEmpty() && QFileInfo(exe).fileName() == fileName)
            return pid;
    }
    return 0;
}

QString fileVersionText(const QString &fileName, bool full)
{
    QString path = fileName;
    if (path.isEmpty())
        path = QCoreApplication::arguments().value(0);
    if (path.isEmpty())
        return QString();
    // One version text serves as product and file version.
    const QString version = kversion::readVersionSection(path);
    if (version.isEmpty() || full)
        return version;
    const QStringList numbers = version.split(QLatin1Char('.'));
    return numbers.value(0) + QLatin1Char('.') + numbers.value(3);
}

} // namespace kat
