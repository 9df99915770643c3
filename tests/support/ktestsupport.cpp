#include "ktestsupport.h"
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <sys/resource.h>

namespace ktest {

QByteArray hex(const char *text)
{
    QByteArray compact(text);
    compact.replace(' ', "");
    return QByteArray::fromHex(compact);
}

QString tempDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A "VmHWM:" or "VmRSS:" line of the process status in bytes; -1 when there is none.
qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

double cpuNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

qint64 peakBytes()
{
    // The kernel's high-water mark of this address space; getrusage keeps exited threads' too.
    const qint64 hwm = statusBytes("VmHWM:");
    if (hwm >= 0)
        return hwm;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

KCostProbe::KCostProbe()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the peak to what is resident now
    const qint64 resident = statusBytes("VmRSS:");
    m_startPeak = resident >= 0 ? resident : peakBytes();
    m_startCpu = cpuNow();
    m_startNs = nowNs();
}

double KCostProbe::cpuSeconds() const
{
    return cpuNow() - m_startCpu;
}

double KCostProbe::seconds() const
{
    return double(nowNs() - m_startNs) / 1e9;
}

qint64 KCostProbe::peakGrowthBytes() const
{
    return qMax<qint64>(0, peakBytes() - m_startPeak);
}

} // namespace ktest
